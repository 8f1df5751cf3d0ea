// LCP frames (0xC021): Code, Identifier and Length, then what the Code
// carries. Configure-Request, -Ack, -Nak and -Reject carry options (Type,
// Length, data); the types the decoder knows have their data read as fields
// of their own, the others as one "Lcp Data" field of the declared length.
// Echo-Request and -Reply, Discard-Request, Identification and
// Time-Remaining carry a Magic-Number and then "Lcp Data"; every other Code
// its data as one "Lcp Data". Octets the reading leaves inside the Length
// become one "Unexpected Field".
//
// The readers of types of a fixed width take that width whatever the
// option's Length says; the next option then starts where they stopped.
//
// The check follows the same layout. The options' octets, Type and Length
// included, must fill the Length: the walk over them stops when their
// widths reach it.
#include "decoders/seriallink/PPPSpec.h"

namespace {

enum LcpCode : BYTE
{
    LcpConfigureRequest = 1,
    LcpConfigureReject = 4,
    LcpEchoRequest = 9,
    LcpTimeRemaining = 13,
    LcpLastCode = 13
};

enum LcpType : BYTE
{
    LcpVendorSpecific = 0,
    LcpMru = 1,
    LcpAuthentication = 3,
    LcpQuality = 4,
    LcpMagicNumber = 5,
    LcpProtocolCompression = 7,
    LcpAddressCompression = 8,
    LcpFcsAlternatives = 9,
    LcpSelfDescribingPad = 10,
    LcpNumberedMode = 11,
    LcpCallback = 13,
    LcpCompoundFrames = 15,
    LcpMrru = 17,
    LcpShortSequence = 18,
    LcpEndpointDiscriminator = 19,
    LcpMpPlus = 22,
    LcpLinkDiscriminator = 23,
    LcpPrefixElision = 26,
    LcpHeaderFormat = 27,
    LcpInternationalization = 28,
    LcpSimpleDataLink = 29,
    LcpLastType = 30
};

constexpr WORD kChapProtocol = 0xC223;

bool CarriesOptions(DWORD code)
{
    return code >= LcpConfigureRequest && code <= LcpConfigureReject;
}

bool CarriesMagicNumber(DWORD code)
{
    return code >= LcpEchoRequest && code <= LcpTimeRemaining;
}

// The data length of an option in bits from its Length octet: wraps to a
// huge count for a Length of 0 or 1, so that such data takes all bits left.
DWORD OptionBits(DWORD lengthOctet)
{
    return lengthOctet * 8 - 16;
}

} // namespace

// --- reading ------------------------------------------------------------------------------------

DWORD CAdvAnlzPPPSpec::ReadLCPPacket(SDecoding& d)
{
    if (d.Left() == 0)
        return 0;
    const DWORD start = d.At();
    ULONGLONG code = 0;
    ReadField(d, PppLcpCode, 8, &code);
    if (d.Left() == 0)
        return d.At() - start;
    ReadField(d, PppLcpId, 8);
    if (d.Left() == 0)
        return d.At() - start;
    ULONGLONG length = 0;
    ReadField(d, PppLcpLength, 16, &length);
    // Octets after the header, as the Length declares them.
    int rem = static_cast<int>(length) - 4;
    if (rem > 0 && CarriesOptions(static_cast<DWORD>(code))) {
        while (d.Left() > 0 && !d.full) {
            ULONGLONG type = 0;
            if (ReadField(d, PppLcpType, 8, &type) == 0)
                break;
            --rem;
            if (d.Left() == 0 || rem == 0)
                break;
            ULONGLONG lengthOctet = 0;
            ReadField(d, PppLcpDataLength, 8, &lengthOctet);
            --rem;
            const int dataOctets = static_cast<int>(lengthOctet) - 2;
            if (d.Left() > 0) {
                ReadLCPOption(d, static_cast<BYTE>(type), OptionBits(static_cast<DWORD>(lengthOctet)));
                rem -= dataOctets;
            }
            // An option shorter than its own Type and Length ends the list.
            if (rem <= 0 || dataOctets < 0)
                break;
        }
    } else if (rem > 0 && CarriesMagicNumber(static_cast<DWORD>(code))) {
        ReadField(d, PppLcpMagicNumber, 32);
        if (rem > 4 && d.Left() > 0)
            ReadField(d, PppLcpData, static_cast<DWORD>(rem - 4) * 8);
    } else if (rem > 0 && d.Left() > 0) {
        ReadField(d, PppLcpData, static_cast<DWORD>(rem) * 8);
    }
    if (d.Left() > 0)
        ReadField(d, PppUnexpectedField, d.Left());
    return d.At() - start;
}

void CAdvAnlzPPPSpec::ReadLCPOption(SDecoding& d, BYTE type, DWORD b)
{
    // The fields after the first are read while bits are left.
    const auto more = [&] { return d.Left() > 0; };
    switch (type) {
    case LcpVendorSpecific:
        ReadField(d, PppLcpVendorOui, 24);
        if (more())
            ReadField(d, PppLcpVendorKind, 8);
        if (more() && b > 32)
            ReadField(d, PppLcpVendorValues, b - 32);
        break;
    case LcpMru:
        ReadField(d, PppLcpMru, 16);
        break;
    case LcpAuthentication: {
        ULONGLONG protocol = 0;
        ReadField(d, PppLcpAuthProtocol, 16, &protocol);
        if (!more())
            break;
        if (protocol == kChapProtocol)
            ReadField(d, PppLcpAuthAlgorithm, 8);
        else if (b > 16)
            ReadField(d, PppLcpAuthData, b - 16);
        break;
    }
    case LcpQuality:
        ReadField(d, PppLcpQualityProtocol, 16);
        if (more() && b > 16)
            ReadField(d, PppLcpQualityData, b - 16);
        break;
    case LcpMagicNumber:
        ReadField(d, PppLcpMagicNumber, 32);
        break;
    case LcpFcsAlternatives:
        ReadField(d, PppLcpFcsAlternatives, 8);
        break;
    case LcpSelfDescribingPad:
        ReadField(d, PppLcpPadMaximum, 8);
        break;
    case LcpNumberedMode:
        ReadField(d, PppLcpNumberedWindow, 8);
        if (more() && b > 8)
            ReadField(d, PppLcpNumberedAddress, b - 8);
        break;
    case LcpCallback:
        ReadField(d, PppLcpCallbackOperation, 8);
        if (more() && b > 8)
            ReadField(d, PppLcpCallbackMessage, b - 8);
        break;
    case LcpMrru:
        ReadField(d, PppLcpMrru, 16);
        break;
    case LcpEndpointDiscriminator:
        ReadField(d, PppLcpEndpointClass, 8);
        if (more() && b > 8)
            ReadField(d, PppLcpEndpointAddress, b - 8);
        break;
    case LcpMpPlus:
        ReadField(d, PppLcpMpPlus, 16);
        break;
    case LcpLinkDiscriminator:
        ReadField(d, PppLcpLinkDiscriminator, 16);
        break;
    case LcpPrefixElision:
        ReadLCPPrefixElisionFields(d, b);
        break;
    case LcpHeaderFormat:
        ReadField(d, PppLcpHeaderCode, 8);
        if (more())
            ReadField(d, PppLcpHeaderClass, 8);
        break;
    case LcpInternationalization:
        // The character set number, then the language tag.
        ReadField(d, PppCharacterSet, 32);
        if (more() && b > 32)
            ReadField(d, PppLanguage, b - 32);
        break;
    default:
        if (b != 0)
            ReadField(d, PppLcpData, b);
        break;
    }
}

void CAdvAnlzPPPSpec::ReadLCPPrefixElisionFields(SDecoding& d, DWORD b)
{
    // Classes of Class, Prefix length and Prefix while the option's data
    // lasts; a class that runs past it ends the list.
    long long r = b;
    while (r > 0 && d.Left() > 0 && !d.full) {
        r -= ReadField(d, PppLcpPrefixClass, 8);
        if (d.Left() == 0 || r <= 0)
            break;
        ULONGLONG prefixLength = 0;
        r -= ReadField(d, PppLcpPrefixLength, 8, &prefixLength);
        if (d.Left() == 0 || r <= 0)
            break;
        // A Prefix length of 0 asks for the catalogue's one octet.
        const DWORD read = ReadField(d, PppLcpPrefix, static_cast<DWORD>(prefixLength) * 8);
        if (read == 0)
            break;
        r -= read;
    }
}

// --- the check ----------------------------------------------------------------------------------

DWORD CAdvAnlzPPPSpec::SWalk::Expect(WORD id, DWORD width)
{
    if (!ok)
        return 0;
    if (c.Remaining() < 1) {
        broken += c.Raise(PppErrorMissingField);
        ok = false;
        return 0;
    }
    if (c.Id() != id) {
        broken += c.Raise(PppErrorOtherField);
        ok = false;
        return 0;
    }
    const DWORD actual = c.Width();
    if (actual != width)
        broken += c.Raise(PppErrorWidth);
    count += actual;
    const DWORD value = c.Value();
    ++c.p;
    return value;
}

void CAdvAnlzPPPSpec::SWalk::FixedLength(DWORD lengthOctet, DWORD dataBits)
{
    if (ok && lengthOctet * 8 != dataBits + 16)
        broken += c.Raise(PppErrorWidth);
}

bool CAdvAnlzPPPSpec::CheckControlHeader(SWalk& w, const WORD ids[3], BYTE maxCode, WORD codeError,
                                         DWORD& length) const
{
    SCheck& c = w.c;
    if (c.Remaining() < 3) {
        c.p = c.fields;
        w.broken += c.Raise(PppErrorMissingField);
        return false;
    }
    // A Code out of range is counted for that alone.
    if (c.Id() == ids[0] && c.Value() > maxCode) {
        w.broken += c.Raise(codeError);
        ++c.p;
    } else {
        w.Expect(ids[0], 8);
    }
    w.Expect(ids[1], 8);
    length = w.Expect(ids[2], 16);
    w.count = 0;
    return w.ok;
}

int CAdvAnlzPPPSpec::CheckLCPProtocol(SCheck& c) const
{
    static const WORD kHeader[3] = {PppLcpCode, PppLcpId, PppLcpLength};
    SWalk w{c};
    const int first = c.p;
    DWORD length = 0;
    if (!CheckControlHeader(w, kHeader, LcpLastCode, PppErrorLcpCode, length))
        return w.broken;
    const DWORD code = SCheck{c.packet, c.fields, first}.Value();
    // The bits after the header that the Length declares.
    const DWORD budget = length > 4 ? (length - 4) * 8 : 0;
    if (CarriesOptions(code)) {
        while (w.More() && w.count < budget) {
            if (c.Remaining() < 2) {
                w.broken += c.Raise(PppErrorMissingField);
                break;
            }
            if (c.Id() != PppLcpType) {
                w.broken += c.Raise(PppErrorOtherField);
                break;
            }
            const DWORD type = c.Value();
            if (type > LcpLastType)
                w.broken += c.Raise(PppErrorLcpType);
            w.Expect(PppLcpType, 8);
            const DWORD lengthOctet = w.Expect(PppLcpDataLength, 8);
            if (!w.More())
                break;
            CheckLCPOption(w, static_cast<BYTE>(type), static_cast<BYTE>(lengthOctet), OptionBits(lengthOctet));
        }
    } else if (CarriesMagicNumber(code)) {
        w.Expect(PppLcpMagicNumber, 32);
        if (budget > 32)
            w.Expect(PppLcpData, budget - 32);
    } else if (budget > 0) {
        w.Expect(PppLcpData, budget);
    }
    return w.broken;
}

void CAdvAnlzPPPSpec::CheckLCPOption(SWalk& w, BYTE type, BYTE lengthOctet, DWORD b) const
{
    switch (type) {
    case LcpVendorSpecific:
        w.Expect(PppLcpVendorOui, 24);
        w.Expect(PppLcpVendorKind, 8);
        if (b > 32)
            w.Expect(PppLcpVendorValues, b - 32);
        return;
    case LcpMru:
        w.Expect(PppLcpMru, 16);
        w.FixedLength(lengthOctet, 16);
        return;
    case LcpAuthentication: {
        const DWORD protocol = w.Expect(PppLcpAuthProtocol, 16);
        if (b <= 16)
            return;
        if (protocol == kChapProtocol) {
            // CHAP names its algorithm in one octet: the option is 5 long.
            w.Expect(PppLcpAuthAlgorithm, 8);
            if (w.More() && b != 24)
                w.broken += w.c.Raise(PppErrorWidth);
        } else {
            w.Expect(PppLcpAuthData, b - 16);
        }
        return;
    }
    case LcpQuality:
        w.Expect(PppLcpQualityProtocol, 16);
        if (b > 16)
            w.Expect(PppLcpQualityData, b - 16);
        return;
    case LcpMagicNumber:
        w.Expect(PppLcpMagicNumber, 32);
        w.FixedLength(lengthOctet, 32);
        return;
    case LcpFcsAlternatives:
        w.Expect(PppLcpFcsAlternatives, 8);
        w.FixedLength(lengthOctet, 8);
        return;
    case LcpSelfDescribingPad:
        w.Expect(PppLcpPadMaximum, 8);
        w.FixedLength(lengthOctet, 8);
        return;
    case LcpNumberedMode:
        w.Expect(PppLcpNumberedWindow, 8);
        if (b > 8)
            w.Expect(PppLcpNumberedAddress, b - 8);
        return;
    case LcpCallback:
        w.Expect(PppLcpCallbackOperation, 8);
        if (b > 8)
            w.Expect(PppLcpCallbackMessage, b - 8);
        return;
    case LcpMrru:
        w.Expect(PppLcpMrru, 16);
        w.FixedLength(lengthOctet, 16);
        return;
    case LcpEndpointDiscriminator:
        w.Expect(PppLcpEndpointClass, 8);
        if (b > 8)
            w.Expect(PppLcpEndpointAddress, b - 8);
        return;
    case LcpMpPlus:
        w.Expect(PppLcpMpPlus, 16);
        w.FixedLength(lengthOctet, 16);
        return;
    case LcpLinkDiscriminator:
        w.Expect(PppLcpLinkDiscriminator, 16);
        w.FixedLength(lengthOctet, 16);
        return;
    case LcpPrefixElision: {
        long long r = b;
        while (r > 0 && w.More()) {
            if (w.c.Remaining() < 3) {
                w.broken += w.c.Raise(PppErrorMissingField);
                w.ok = false;
                return;
            }
            const DWORD before = w.count;
            w.Expect(PppLcpPrefixClass, 8);
            const DWORD prefixLength = w.Expect(PppLcpPrefixLength, 8);
            w.Expect(PppLcpPrefix, prefixLength * 8);
            r -= w.count - before;
        }
        // The classes must end where the option does.
        if (w.More() && r != 0)
            w.broken += w.c.Raise(PppErrorWidth);
        return;
    }
    case LcpHeaderFormat:
        w.Expect(PppLcpHeaderCode, 8);
        w.Expect(PppLcpHeaderClass, 8);
        w.FixedLength(lengthOctet, 16);
        return;
    case LcpInternationalization:
        w.Expect(PppCharacterSet, 32);
        if (b > 32)
            w.Expect(PppLanguage, b - 32);
        return;
    case LcpProtocolCompression:
    case LcpAddressCompression:
    case LcpCompoundFrames:
    case LcpShortSequence:
    case LcpSimpleDataLink:
        // Options that carry no data.
        if (lengthOctet != 2)
            w.broken += w.c.Raise(PppErrorLcpEmptyOption);
        [[fallthrough]];
    default:
        // The data of a type without fields of its own: one field of the
        // declared length.
        if (b != 0)
            w.Expect(PppLcpData, b);
        return;
    }
}
