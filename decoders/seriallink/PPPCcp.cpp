// CCP frames (0x80FD): Code, Identifier and Length, then what the Code
// carries. Configure-Request, -Ack, -Nak and -Reject carry options (Type,
// Length, data); the compression methods with a published layout have their
// data read as fields of their own, the others (FZA among them) as one "Ccp
// Data" field of the declared length. Every other Code carries its data as
// one "Ccp Data". Octets the reading leaves inside the Length become one
// "Unexpected Field".
//
// Fields narrower than an octet (BSD, MVRCA, Deflate, MPPC/MPPE) take the
// bits of the published layout, from the octet's most significant bit down:
// the decoder reads such an octet as its fields, each holding the number its
// bits form, and lays them end to end where the octet was.
//
// The check follows the same layout; at its end the fields' widths after the
// header must add up to the Length (0xE7 when they do not).
#include "decoders/seriallink/PPPSpec.h"

namespace {

enum CcpCode : BYTE
{
    CcpConfigureRequest = 1,
    CcpConfigureReject = 4,
    CcpLastCode = 15
};

enum CcpType : BYTE
{
    CcpOui = 0,
    CcpLzs = 17,
    CcpMpp = 18,
    CcpBsd = 21,
    CcpLzsDcp = 23,
    CcpMvrca = 24,
    CcpDce = 25,
    CcpDeflate = 26
};

bool CarriesOptions(DWORD code)
{
    return code >= CcpConfigureRequest && code <= CcpConfigureReject;
}

} // namespace

// --- reading ------------------------------------------------------------------------------------

DWORD CAdvAnlzPPPSpec::ReadCCPPacket(SDecoding& d)
{
    if (d.Left() == 0)
        return 0;
    const DWORD start = d.At();
    ULONGLONG code = 0;
    ReadField(d, PppCcpCode, 8, &code);
    if (d.Left() == 0)
        return d.At() - start;
    ReadField(d, PppCcpId, 8);
    if (d.Left() == 0)
        return d.At() - start;
    ULONGLONG length = 0;
    ReadField(d, PppCcpLength, 16, &length);
    int rem = static_cast<int>(length) - 4;
    if (rem > 0 && CarriesOptions(static_cast<DWORD>(code))) {
        while (d.Left() > 0 && !d.full) {
            ULONGLONG type = 0;
            if (ReadField(d, PppCcpType, 8, &type) == 0)
                break;
            --rem;
            if (d.Left() == 0 || rem == 0)
                break;
            ULONGLONG lengthOctet = 0;
            ReadField(d, PppCcpDataLength, 8, &lengthOctet);
            --rem;
            // A Length of 0 or 1 leaves the option without data; the next
            // octet is the next option's Type.
            if (lengthOctet >= 2 && d.Left() > 0) {
                const DWORD dataOctets = static_cast<DWORD>(lengthOctet) - 2;
                ReadCCPOption(d, static_cast<BYTE>(type), dataOctets * 8);
                rem -= static_cast<int>(dataOctets);
            }
            if (rem <= 0)
                break;
        }
    } else if (rem > 0 && d.Left() > 0) {
        ReadField(d, PppCcpData, static_cast<DWORD>(rem) * 8);
    }
    if (d.Left() > 0)
        ReadField(d, PppUnexpectedField, d.Left());
    return d.At() - start;
}

void CAdvAnlzPPPSpec::ReadCCPOption(SDecoding& d, BYTE type, DWORD b)
{
    const auto more = [&] { return d.Left() > 0; };
    switch (type) {
    case CcpOui:
        ReadField(d, PppCcpOui, 24);
        if (more())
            ReadField(d, PppCcpSubtype, 8);
        if (more() && b > 32)
            ReadField(d, PppCcpValues, b - 32);
        break;
    case CcpLzs:
        ReadField(d, PppCcpLzsHistory, 16);
        if (more())
            ReadField(d, PppCcpLzsCheckMode, 8);
        break;
    case CcpMpp:
        // Four octets, most significant first: H is bit 24 of the number,
        // M, S, L and D bits 7 to 4 and C bit 0.
        ReadPackedOctet(d, {{PppCcpMppUndefined, 7}, {PppCcpMppH, 1}});
        if (more())
            ReadField(d, PppCcpMppUndefined, 16);
        if (more())
            ReadPackedOctet(d, {{PppCcpMppM, 1},
                                {PppCcpMppS, 1},
                                {PppCcpMppL, 1},
                                {PppCcpMppD, 1},
                                {PppCcpMppUndefined, 3},
                                {PppCcpMppC, 1}});
        break;
    case CcpBsd:
        ReadPackedOctet(d, {{PppCcpBsdVersion, 3}, {PppCcpBsdDictionary, 5}});
        break;
    case CcpLzsDcp:
        ReadField(d, PppCcpDcpHistory, 16);
        if (more())
            ReadField(d, PppCcpDcpCheckMode, 8);
        if (more())
            ReadField(d, PppCcpDcpProcessMode, 8);
        break;
    case CcpMvrca:
        ReadPackedOctet(d, {{PppCcpMvrcaFe, 2}, {PppCcpMvrcaP, 1}, {PppCcpMvrcaHistory, 5}});
        if (more())
            ReadField(d, PppCcpMvrcaContexts, 8);
        break;
    case CcpDce:
        ReadField(d, PppCcpDceMode, 8);
        break;
    case CcpDeflate:
        ReadPackedOctet(d, {{PppCcpDeflateWindow, 4}, {PppCcpDeflateMethod, 4}});
        if (more())
            ReadPackedOctet(d, {{PppCcpDeflateMbz, 6}, {PppCcpDeflateCheck, 2}});
        break;
    default:
        if (b != 0)
            ReadField(d, PppCcpData, b);
        break;
    }
}

void CAdvAnlzPPPSpec::ReadPackedOctet(SDecoding& d, std::initializer_list<std::pair<WORD, DWORD>> fields)
{
    const DWORD at = d.At();
    // Room for every field of the octet, the packet's last field kept for
    // the rest of the data.
    const bool room = d.cursor.packet.GetNumberOfFields() + static_cast<int>(fields.size()) <
                      CAdvAnlzPacket::MaxFields - 1;
    if (d.Left() >= 8 && !d.full && !room) {
        // The packet's last field takes the rest of the data.
        d.full = true;
        const DWORD rest = d.end - at;
        ReadNextField(d.cursor, PppUnexpectedField, rest, rest > 8 && rest % 8 == 0 ? FieldBytesReversed : FieldBytesAsCaptured);
        return;
    }
    if (d.Left() < 8 || d.full) {
        for (const auto& [id, width] : fields) {
            if (d.Left() == 0 || d.full)
                break;
            ReadField(d, id, width);
        }
        return;
    }
    // The octet rewritten so that each field's bits, read in the suite's
    // order from the lowest bit up, form its number.
    const DWORD octet = d.cursor.data.GetBits(at, 8).Cast8Bits();
    CAdvAnlzData shadow = d.cursor.data.GetBits(0, at + 8);
    DWORD offset = 0;
    for (const auto& [id, width] : fields) {
        const DWORD value = (octet >> (8 - offset - width)) & ((1u << width) - 1);
        for (DWORD bit = 0; bit < width; ++bit)
            shadow.SetBits(static_cast<int>((value >> bit) & 1), at + offset + bit, at + offset + bit + 1);
        offset += width;
    }
    SFieldCursor cursor(shadow, d.cursor.packet);
    cursor.startBit = d.cursor.startBit;
    for (const auto& [id, width] : fields)
        ReadNextField(cursor, id, width);
    d.cursor.startBit = cursor.startBit;
}

// --- the check ----------------------------------------------------------------------------------

int CAdvAnlzPPPSpec::CheckCCPProtocol(SCheck& c) const
{
    static const WORD kHeader[3] = {PppCcpCode, PppCcpId, PppCcpLength};
    SWalk w{c};
    const int first = c.p;
    DWORD length = 0;
    if (!CheckControlHeader(w, kHeader, CcpLastCode, PppErrorCcpCode, length))
        return w.broken;
    const DWORD code = SCheck{c.packet, c.fields, first}.Value();
    const DWORD budget = length > 4 ? (length - 4) * 8 : 0;
    if (CarriesOptions(code)) {
        while (w.More() && w.count < budget) {
            if (c.Remaining() < 2) {
                w.broken += c.Raise(PppErrorMissingField);
                return w.broken;
            }
            if (c.Id() != PppCcpType) {
                w.broken += c.Raise(PppErrorOtherField);
                return w.broken;
            }
            const DWORD type = w.Expect(PppCcpType, 8);
            const DWORD lengthOctet = w.Expect(PppCcpDataLength, 8);
            if (!w.More())
                return w.broken;
            // An option is at least its Type and Length.
            if (lengthOctet < 2)
                w.broken += c.Raise(PppErrorWidth);
            else
                CheckCCPOption(w, static_cast<BYTE>(type), static_cast<BYTE>(lengthOctet), (lengthOctet - 2) * 8);
        }
    } else if (budget > 0) {
        w.Expect(PppCcpData, budget);
    }
    if (w.More() && w.count != budget)
        w.broken += c.Raise(PppErrorCcpLength);
    return w.broken;
}

void CAdvAnlzPPPSpec::CheckCCPOption(SWalk& w, BYTE type, BYTE lengthOctet, DWORD b) const
{
    switch (type) {
    case CcpOui:
        w.Expect(PppCcpOui, 24);
        w.Expect(PppCcpSubtype, 8);
        if (b > 32)
            w.Expect(PppCcpValues, b - 32);
        return;
    case CcpLzs:
        w.Expect(PppCcpLzsHistory, 16);
        w.Expect(PppCcpLzsCheckMode, 8);
        w.FixedLength(lengthOctet, 24);
        return;
    case CcpMpp:
        w.Expect(PppCcpMppUndefined, 7);
        w.Expect(PppCcpMppH, 1);
        w.Expect(PppCcpMppUndefined, 16);
        for (WORD id : {PppCcpMppM, PppCcpMppS, PppCcpMppL, PppCcpMppD})
            w.Expect(id, 1);
        w.Expect(PppCcpMppUndefined, 3);
        w.Expect(PppCcpMppC, 1);
        w.FixedLength(lengthOctet, 32);
        return;
    case CcpBsd:
        w.Expect(PppCcpBsdVersion, 3);
        w.Expect(PppCcpBsdDictionary, 5);
        w.FixedLength(lengthOctet, 8);
        return;
    case CcpLzsDcp:
        w.Expect(PppCcpDcpHistory, 16);
        w.Expect(PppCcpDcpCheckMode, 8);
        w.Expect(PppCcpDcpProcessMode, 8);
        w.FixedLength(lengthOctet, 32);
        return;
    case CcpMvrca:
        w.Expect(PppCcpMvrcaFe, 2);
        w.Expect(PppCcpMvrcaP, 1);
        w.Expect(PppCcpMvrcaHistory, 5);
        w.Expect(PppCcpMvrcaContexts, 8);
        w.FixedLength(lengthOctet, 16);
        return;
    case CcpDce:
        w.Expect(PppCcpDceMode, 8);
        w.FixedLength(lengthOctet, 8);
        return;
    case CcpDeflate:
        w.Expect(PppCcpDeflateWindow, 4);
        w.Expect(PppCcpDeflateMethod, 4);
        w.Expect(PppCcpDeflateMbz, 6);
        w.Expect(PppCcpDeflateCheck, 2);
        w.FixedLength(lengthOctet, 16);
        return;
    default:
        if (b != 0)
            w.Expect(PppCcpData, b);
        return;
    }
}
