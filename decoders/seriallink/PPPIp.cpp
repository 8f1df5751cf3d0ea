// IPv4 datagrams (0x0021): the twenty-octet header field by field (the
// fields narrower than an octet, and the Fragment Offset, hold the numbers
// their bits of the RFC 791 layout form), then the options within the
// header length that IHL gives, then the payload as one "Data" field.
//
// Options: End of Option List and No Operation are one octet; Security
// (130), the route options (Loose Source Route 131, Strict Source Route 137,
// Record Route 7), Stream Identifier (136) and Internet Timestamp (68) have
// their fields, by the type numbers of RFC 791; every other type of the
// known ones a "Length" and its data as one "Data". An option of an
// unknown type, or whose Length leaves it shorter than its Type and Length,
// ends the options: the rest of the header is one "Data". The frame ends
// where the Total Length says (the PPP frame loop sees to that).
#include "decoders/seriallink/PPPSpec.h"

#include <algorithm>

namespace {

enum IpOptionGroup
{
    GroupSingle,  // one octet
    GroupData,    // Length and data
    GroupRoute,
    GroupTimeStamp,
    GroupSecurity,
    GroupStreamId,
    GroupNone
};

IpOptionGroup GroupOf(DWORD type)
{
    switch (type) {
    case 0:
    case 1:
        return GroupSingle;
    case 10:
    case 11:
    case 12:
    case 15:
    case 25:
    case 31:
    case 82:
    case 132:
    case 133:
    case 134:
    case 135:
    case 142:
    case 144:
    case 145:
    case 147:
    case 148:
    case 149:
    case 150:
    case 151:
    case 152:
    case 205:
        return GroupData;
    case 7:
    case 131:
    case 137:
        return GroupRoute;
    case 68:
        return GroupTimeStamp;
    case 130:
        return GroupSecurity;
    case 136:
        return GroupStreamId;
    default:
        return GroupNone;
    }
}

constexpr DWORD kHeaderOctets = 20;

// The octets of options that IHL gives.
DWORD OptionOctets(DWORD ihl)
{
    return ihl > 5 ? ihl * 4 - kHeaderOctets : 0;
}

} // namespace

// --- reading ------------------------------------------------------------------------------------

void CAdvAnlzPPPSpec::ReadPackedWord(SDecoding& d, std::initializer_list<std::pair<WORD, DWORD>> fields)
{
    const DWORD at = d.At();
    const bool room = d.cursor.packet.GetNumberOfFields() + static_cast<int>(fields.size()) <
                      CAdvAnlzPacket::MaxFields - 1;
    if (d.Left() >= 16 && !d.full && room) {
        const CAdvAnlzData octets = d.cursor.data.GetBits(at, 16);
        const DWORD number = (DWORD{octets[0]} << 8) | octets[1];
        CAdvAnlzData shadow = d.cursor.data.GetBits(0, at + 16);
        DWORD offset = 0;
        for (const auto& [id, width] : fields) {
            const DWORD value = (number >> (16 - offset - width)) & ((1u << width) - 1);
            for (DWORD bit = 0; bit < width; ++bit)
                shadow.SetBits(static_cast<int>((value >> bit) & 1), at + offset + bit, at + offset + bit + 1);
            offset += width;
        }
        SFieldCursor cursor(shadow, d.cursor.packet);
        cursor.startBit = d.cursor.startBit;
        for (const auto& [id, width] : fields)
            ReadNextField(cursor, id, width);
        d.cursor.startBit = cursor.startBit;
        return;
    }
    if (d.Left() >= 8 && !d.full && room && fields.size() == 2) {
        // The first octet holds the first field and the top of the second.
        const auto first = *fields.begin();
        const auto second = *(fields.begin() + 1);
        ReadPackedOctet(d, {first, {second.first, 8 - first.second}});
        if (d.Left() > 0)
            ReadField(d, second.first, d.Left());
        return;
    }
    if (d.Left() >= 8) {
        // No room (the packet's last field takes the rest) or another
        // layout: as ReadPackedOctet reads an octet.
        ReadPackedOctet(d, {*fields.begin()});
        return;
    }
    for (const auto& [id, width] : fields) {
        if (d.Left() == 0 || d.full)
            break;
        ReadField(d, id, width);
    }
}

DWORD CAdvAnlzPPPSpec::ReadIPPacket(SDecoding& d)
{
    if (d.Left() == 0)
        return 0;
    const DWORD start = d.At();
    const auto more = [&] { return d.Left() > 0 && !d.full; };
    const DWORD versionAt = d.At();
    ReadPackedOctet(d, {{PppIpVersion, 4}, {PppIpIhl, 4}});
    // IHL: the low nibble of the first octet, when it is there.
    const CAdvAnlzData first = d.cursor.data.GetBits(versionAt, 8);
    const DWORD ihl = first.GetLength() == 8 ? (first.Cast8Bits() & 0x0F) : 0;
    if (more())
        ReadPackedOctet(d, {{PppIpPrecedence, 3},
                            {PppIpDelay, 1},
                            {PppIpThroughput, 1},
                            {PppIpReliability, 1},
                            {PppIpMonetary, 1},
                            {PppIpTosReserved, 1}});
    for (WORD id : {PppIpTotalLength, PppIpIdentification}) {
        if (more())
            ReadField(d, id, 16);
    }
    if (more())
        ReadPackedWord(d, {{PppIpFlags, 3}, {PppIpFragmentOffset, 13}});
    for (const auto& [id, width] : {std::pair<WORD, DWORD>{PppIpTtl, 8},
                                    {PppIpProtocol, 8},
                                    {PppIpChecksum, 16},
                                    {PppSourceAddress, 32},
                                    {PppDestinationAddress, 32}}) {
        if (more())
            ReadField(d, id, width);
    }
    // The options, within the header length IHL gives.
    const DWORD frameLimit = d.limit;
    d.limit = std::min(frameLimit, d.At() + OptionOctets(ihl) * 8);
    while (more()) {
        ULONGLONG type = 0;
        ReadField(d, PppIpOptionType, 8, &type);
        ReadIPOption(d, static_cast<BYTE>(type));
    }
    d.limit = frameLimit;
    if (more())
        ReadField(d, PppIpData, d.Left());
    return d.At() - start;
}

void CAdvAnlzPPPSpec::ReadIPOption(SDecoding& d, BYTE type)
{
    const IpOptionGroup group = GroupOf(type);
    if (group == GroupSingle || d.Left() == 0 || d.full)
        return;
    if (group == GroupNone) {
        // Nothing says how long it is: the rest of the options.
        ReadField(d, PppIpData, d.Left());
        return;
    }
    ULONGLONG length = 0;
    ReadField(d, PppIpOptionLength, 8, &length);
    if (length < 2) {
        if (d.Left() > 0)
            ReadField(d, PppIpData, d.Left());
        return;
    }
    // Nothing of the option is read past its Length.
    const DWORD optionLimit = d.limit;
    d.limit = std::min(optionLimit, d.At() + static_cast<DWORD>(length - 2) * 8);
    const auto more = [&] { return d.Left() > 0 && !d.full; };
    switch (group) {
    case GroupRoute:
        ReadField(d, PppIpPointer, 8);
        if (more())
            ReadField(d, PppIpRouteData, d.Left());
        break;
    case GroupTimeStamp: {
        ReadField(d, PppIpPointer, 8);
        if (!more())
            break;
        const CAdvAnlzData octet = d.cursor.data.GetBits(d.At(), 8);
        const DWORD flag = octet.GetLength() == 8 ? (octet.Cast8Bits() & 0x0F) : 0xFF;
        ReadPackedOctet(d, {{PppIpOverflow, 4}, {PppIpFlag, 4}});
        // Flag 0: time stamps; 1 and 3: address and time stamp pairs.
        bool address = flag == 1 || flag == 3;
        if (flag == 0 || address) {
            while (more()) {
                ReadField(d, address && (flag != 0) ? PppIpInternetAddress : PppIpTimeStamp, 32);
                if (flag != 0)
                    address = !address;
            }
        }
        break;
    }
    case GroupSecurity:
        for (const auto& [id, width] : {std::pair<WORD, DWORD>{PppIpSecurity, 16},
                                        {PppIpCompartments, 16},
                                        {PppIpHandling, 16},
                                        {PppIpTcc, 24}}) {
            if (more())
                ReadField(d, id, width);
        }
        break;
    case GroupStreamId:
        ReadField(d, PppIpStreamId, d.Left());
        break;
    default:
        ReadField(d, PppIpData, d.Left());
        break;
    }
    // Octets of the option that its layout leaves over.
    if (more())
        ReadField(d, PppIpData, d.Left());
    d.limit = optionLimit;
}

// --- the check ----------------------------------------------------------------------------------

int CAdvAnlzPPPSpec::CheckIPProtocol(SCheck& c) const
{
    int broken = 0;
    bool ended = false;
    // Examines the field at the position as the element of id: another id
    // is counted (0x36) and the check goes on with it; then the width, and
    // the value rule when the width is right. A datagram's fields end at the
    // next frame's protocol number: a field missing is counted once (0x35)
    // and ends the check. Returns the value, 0 once ended.
    const auto element = [&](WORD id, DWORD width, bool (*valid)(DWORD) = nullptr) -> DWORD {
        if (ended)
            return 0;
        if (c.Remaining() < 1 || c.Id() == PppHeader) {
            broken += c.Raise(PppErrorMissingField);
            ended = true;
            return 0;
        }
        if (c.Id() != id)
            broken += c.Raise(PppErrorOtherField);
        const DWORD value = c.Value();
        if (width != 0 && c.Width() != width)
            broken += c.Raise(PppErrorWidth);
        else if (valid && !valid(value))
            broken += c.Raise(PppErrorIpValue);
        ++c.p;
        return value;
    };
    element(PppIpVersion, 4, [](DWORD v) { return v == 0 || (v >= 4 && v <= 9); });
    const DWORD ihl = element(PppIpIhl, 4, [](DWORD v) { return v >= 5; });
    element(PppIpPrecedence, 3);
    for (WORD id : {PppIpDelay, PppIpThroughput, PppIpReliability, PppIpMonetary, PppIpTosReserved})
        element(id, 1);
    element(PppIpTotalLength, 16);
    element(PppIpIdentification, 16);
    element(PppIpFlags, 3, [](DWORD v) { return v <= 3; });
    element(PppIpFragmentOffset, 13);
    element(PppIpTtl, 8);
    element(PppIpProtocol, 8, [](DWORD v) { return v <= 134 || v == 255; });
    element(PppIpChecksum, 16);
    element(PppSourceAddress, 32);
    element(PppDestinationAddress, 32);

    // The options: as many octets as IHL gives.
    const long long budget = static_cast<long long>(OptionOctets(ihl)) * 8;
    long long seen = 0;
    const auto width = [&] { return c.Remaining() > 0 ? static_cast<long long>(c.Width()) : 0; };
    while (!ended && seen < budget) {
        seen += width();
        const DWORD type = element(PppIpOptionType, 8);
        if (ended)
            break;
        const IpOptionGroup group = GroupOf(type);
        if (group == GroupSingle)
            continue;
        if (group == GroupNone) {
            broken += c.Raise(PppErrorIpValue);
            seen += width();
            element(PppIpData, 0);
            break;
        }
        seen += width();
        const DWORD length = element(PppIpOptionLength, 8);
        if (ended)
            break;
        if (length < 2) {
            broken += c.Raise(PppErrorWidth);
            seen += width();
            element(PppIpData, 0);
            break;
        }
        // The option's fields after Length must fill it.
        const long long optionBits = static_cast<long long>(length - 2) * 8;
        long long inOption = 0;
        const auto take = [&](WORD id, DWORD w, bool (*valid)(DWORD) = nullptr) {
            const long long fieldWidth = width();
            const DWORD value = element(id, w, valid);
            inOption += fieldWidth;
            return value;
        };
        switch (group) {
        case GroupRoute:
            take(PppIpPointer, 8);
            if (length > 3)
                take(PppIpRouteData, (length - 3) * 8);
            break;
        case GroupTimeStamp: {
            if (length > 40)
                broken += c.Raise(PppErrorWidth);
            take(PppIpPointer, 8);
            take(PppIpOverflow, 4);
            const DWORD flag = take(PppIpFlag, 4, [](DWORD v) { return v == 0 || v == 1 || v == 3; });
            bool address = flag == 1 || flag == 3;
            if (flag == 0 || address) {
                while (!ended && inOption < optionBits) {
                    take(address ? PppIpInternetAddress : PppIpTimeStamp, 32);
                    if (flag != 0)
                        address = !address;
                }
            }
            break;
        }
        case GroupSecurity:
            if (length != 11)
                broken += c.Raise(PppErrorWidth);
            take(PppIpSecurity, 16);
            take(PppIpCompartments, 16);
            take(PppIpHandling, 16);
            take(PppIpTcc, 24);
            break;
        case GroupStreamId:
            if (length != 4)
                broken += c.Raise(PppErrorWidth);
            take(PppIpStreamId, 16);
            break;
        default:
            if (length > 2)
                take(PppIpData, static_cast<DWORD>(optionBits));
            break;
        }
        // Octets the layout leaves over are one "Data" field.
        if (!ended && inOption < optionBits && c.Remaining() > 0 && c.Id() == PppIpData)
            take(PppIpData, static_cast<DWORD>(optionBits - inOption));
        if (!ended && inOption != optionBits)
            broken += c.Raise(PppErrorWidth);
        seen += inOption;
    }
    // The payload.
    if (!ended && c.Remaining() > 0 && c.Id() == PppIpData)
        ++c.p;
    return broken;
}
