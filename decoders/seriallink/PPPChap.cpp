// CHAP frames (0xC223): Code, Identifier and Length; then for a Challenge or
// Response the Value size, the Value and the Name (the octets the Length
// leaves), for a Success or Failure the Message. Names and messages take
// their length in 16 bits, as the Length gives it.
#include "decoders/seriallink/PPPSpec.h"

namespace {

enum ChapCode : BYTE
{
    ChapChallenge = 1,
    ChapResponse = 2,
    ChapSuccess = 3,
    ChapFailure = 4
};

} // namespace

DWORD CAdvAnlzPPPSpec::ReadCHAPPacket(SDecoding& d)
{
    if (d.Left() < 8)
        return 0;
    const DWORD start = d.At();
    ULONGLONG code = 0;
    ULONGLONG length = 0;
    ReadField(d, PppChapCode, 8, &code);
    ReadField(d, PppChapIdentifier, 8);
    ReadField(d, PppChapLength, 16, &length);
    const WORD l = static_cast<WORD>(length);
    if (code == ChapChallenge || code == ChapResponse) {
        ULONGLONG valueSize = 0;
        ReadField(d, PppChapValueSize, 8, &valueSize);
        const WORD v = static_cast<WORD>(valueSize);
        // A Value size of 0 asks for the catalogue's one octet.
        ReadField(d, PppChapValue, DWORD{v} * 8);
        const WORD name = static_cast<WORD>(l - v - 5);
        if (name != 0)
            ReadField(d, PppChapName, DWORD{name} * 8);
    } else if (code == ChapSuccess || code == ChapFailure) {
        const WORD message = static_cast<WORD>(l - 4);
        if (message != 0)
            ReadField(d, PppChapMessage, DWORD{message} * 8);
    }
    return d.At() - start;
}

int CAdvAnlzPPPSpec::CheckCHAPProtocol(SCheck& c) const
{
    int broken = 0;
    WORD length = 0;
    BYTE code = 0;
    // The data is examined only after a whole header.
    if (!CheckCHAPHeader(c, broken, length, code))
        return broken;
    return broken + CheckCHAPData(c, static_cast<WORD>(length - 4), code);
}

bool CAdvAnlzPPPSpec::CheckCHAPHeader(SCheck& c, int& broken, WORD& length, BYTE& code) const
{
    const int first = c.p;
    for (WORD id : {PppChapCode, PppChapIdentifier, PppChapLength}) {
        if (c.Remaining() < 1) {
            broken += c.Raise(PppErrorMissingField);
            return false;
        }
        if (c.Id() != id) {
            broken += c.Raise(PppErrorOtherField);
            return false;
        }
        ++c.p;
    }
    const auto at = [&](int offset) { return SCheck{c.packet, c.fields, first + offset}; };
    if (at(0).Width() != 8 || at(1).Width() != 8 || at(2).Width() != 16)
        broken += c.Raise(PppErrorWidth);
    code = static_cast<BYTE>(at(0).Value());
    if (code == 0 || code > ChapFailure)
        broken += c.Raise(PppErrorChapCode);
    length = static_cast<WORD>(at(2).Value());
    return true;
}

int CAdvAnlzPPPSpec::CheckCHAPData(SCheck& c, WORD n, BYTE code) const
{
    int broken = 0;
    if (code == ChapChallenge || code == ChapResponse) {
        const int first = c.p;
        for (WORD id : {PppChapValueSize, PppChapValue, PppChapName}) {
            if (c.Remaining() < 1)
                return broken + c.Raise(PppErrorMissingField);
            if (c.Id() != id)
                return broken + c.Raise(PppErrorOtherField);
            ++c.p;
        }
        const auto at = [&](int offset) { return SCheck{c.packet, c.fields, first + offset}; };
        const WORD v = static_cast<BYTE>(at(0).Value());
        const WORD name = static_cast<WORD>(n - 1 - v);
        if (at(0).Width() != 8 || at(1).Width() != DWORD{v} * 8 || at(2).Width() != DWORD{name} * 8)
            broken += c.Raise(PppErrorWidth);
    } else if ((code == ChapSuccess || code == ChapFailure) && n > 0) {
        if (c.Remaining() < 1)
            return broken + c.Raise(PppErrorMissingField);
        if (c.Id() != PppChapMessage)
            return broken + c.Raise(PppErrorOtherField);
        if (c.Width() != DWORD{n} * 8)
            broken += c.Raise(PppErrorWidth);
        ++c.p;
    }
    return broken;
}
