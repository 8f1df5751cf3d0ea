// IPCP frames (0x8021): Code, Id and Length, then what the Code carries.
// Configure-Request, -Ack, -Nak and -Reject carry options (Type, Length,
// value); Code 0 (Vendor Specific) a Magic Number, OUI, Kind and values;
// every other Code its data as one "Data" field. Octets the reading leaves
// inside the Length become one "Unexpected Field".
//
// The address options read 32 bits whatever their Length says; the check
// then reports the Length. The IP header compression parameters (protocol
// 0x0061) end in suboptions of Type (8 bits), Length (8 bits: the
// suboption's octets) and Length - 2 octets of parameters, read within the
// option's own Length; IPV6CP reads and checks the same parameters.
#include "decoders/seriallink/PPPSpec.h"

#include <algorithm>

namespace {

enum IpcpCode : BYTE
{
    IpcpVendorSpecific = 0,
    IpcpConfigureRequest = 1,
    IpcpConfigureReject = 4,
    IpcpLastCode = 7
};

enum IpcpType : BYTE
{
    IpcpAddresses = 1,
    IpcpCompression = 2,
    IpcpAddress = 3,
    IpcpMobileIpv4 = 4,
    IpcpPrimaryDns = 129,
    IpcpPrimaryNbns = 130,
    IpcpSecondaryDns = 131,
    IpcpSecondaryNbns = 132
};

constexpr DWORD kVanJacobson = 0x002D;
constexpr DWORD kIpHeaderCompression = 0x0061;
// Type, Length, Protocol and the five 16-bit parameters.
constexpr DWORD kIphcFixedOctets = 14;

bool CarriesOptions(DWORD code)
{
    return code >= IpcpConfigureRequest && code <= IpcpConfigureReject;
}

// The field of a 32-bit address option, 0 for another type.
WORD AddressField(DWORD type)
{
    switch (type) {
    case IpcpAddress:
        return PppIpcpAddress;
    case IpcpMobileIpv4:
        return PppIpcpMobileHome;
    case IpcpPrimaryDns:
        return PppIpcpPrimaryDns;
    case IpcpPrimaryNbns:
        return PppIpcpPrimaryNbns;
    case IpcpSecondaryDns:
        return PppIpcpSecondaryDns;
    case IpcpSecondaryNbns:
        return PppIpcpSecondaryNbns;
    default:
        return 0;
    }
}

} // namespace

// --- reading ------------------------------------------------------------------------------------

DWORD CAdvAnlzPPPSpec::ReadIPCPPacket(SDecoding& d)
{
    if (d.Left() == 0)
        return 0;
    const DWORD start = d.At();
    ULONGLONG code = 0;
    ReadField(d, PppIpcpCode, 8, &code);
    if (d.Left() == 0)
        return d.At() - start;
    ReadField(d, PppIpcpId, 8);
    if (d.Left() == 0)
        return d.At() - start;
    ULONGLONG length = 0;
    ReadField(d, PppIpcpLength, 16, &length);
    // The octets after the header (the frame ends where the Length says, so
    // a Length below 4 leaves nothing to read).
    const DWORD rest = length > 4 ? static_cast<DWORD>(length) - 4 : 0;
    if (rest > 0 && d.Left() > 0) {
        if (code == IpcpVendorSpecific) {
            ReadField(d, PppIpcpMagicNumber, 32);
            if (d.Left() > 0)
                ReadField(d, PppIpcpOui, 24);
            if (d.Left() > 0)
                ReadField(d, PppIpcpKind, 8);
            if (d.Left() > 0 && rest > 8)
                ReadField(d, PppIpcpValues, (rest - 8) * 8);
        } else if (CarriesOptions(static_cast<DWORD>(code))) {
            ReadIPCPOptions(d, rest);
        } else {
            ReadField(d, PppIpcpData, rest * 8);
        }
    }
    if (d.Left() > 0)
        ReadField(d, PppUnexpectedField, d.Left());
    return d.At() - start;
}

void CAdvAnlzPPPSpec::ReadIPCPOptions(SDecoding& d, DWORD length)
{
    // The options' Length octets count down what the packet's Length
    // declares; a walk whose Lengths overshoot goes on to the frame's end.
    DWORD remaining = length;
    while (remaining != 0 && d.Left() > 0 && !d.full) {
        ULONGLONG type = 0;
        ReadField(d, PppIpcpType, 8, &type);
        if (d.Left() == 0)
            break;
        ULONGLONG optionLength = 0;
        ReadField(d, PppIpcpOptionLength, 8, &optionLength);
        const DWORD l = static_cast<DWORD>(optionLength);
        if (d.Left() > 0) {
            if (const WORD address = AddressField(static_cast<DWORD>(type))) {
                ReadField(d, address, 32);
            } else if (type == IpcpCompression) {
                ULONGLONG protocol = 0;
                ReadField(d, PppIpcpCompression, 16, &protocol);
                if (d.Left() > 0) {
                    if (protocol == kVanJacobson) {
                        ReadField(d, PppIpcpMaxSlotId, 8);
                        if (d.Left() > 0)
                            ReadField(d, PppIpcpCompSlotId, 8);
                    } else if (protocol == kIpHeaderCompression) {
                        ReadIPCPUnCompressedTCP(d, l);
                    } else if (l > 4) {
                        ReadField(d, PppIpcpData, (l - 4) * 8);
                    }
                }
            } else if (l > 2) {
                // Type 1 (IP-Addresses) as "Data", any other as an
                // "Unexpected Field" of the declared length.
                ReadField(d, type == IpcpAddresses ? PppIpcpData : PppUnexpectedField, (l - 2) * 8);
            }
        }
        remaining = (remaining - l) & 0xFFFF;
    }
}

void CAdvAnlzPPPSpec::ReadIPCPUnCompressedTCP(SDecoding& d, DWORD optionLength)
{
    for (WORD id : {PppIphcTcpSpace, PppIphcNonTcpSpace, PppIphcFMaxPeriod, PppIphcFMaxTime, PppIphcMaxHeader}) {
        if (d.Left() == 0 || d.full)
            return;
        ReadField(d, id, 16);
    }
    if (optionLength <= kIphcFixedOctets)
        return;
    // The suboptions lie within the option: nothing of them is read past
    // its Length.
    const DWORD frameLimit = d.limit;
    d.limit = std::min(frameLimit, d.At() + (optionLength - kIphcFixedOctets) * 8);
    while (d.Left() > 0 && !d.full) {
        ReadField(d, PppIphcSubType, 8);
        if (d.Left() == 0)
            break;
        ULONGLONG subLength = 0;
        ReadField(d, PppIphcSubLength, 8, &subLength);
        if (subLength < 2)
            break;
        if (subLength > 2 && d.Left() > 0)
            ReadField(d, PppIphcSubParameters, static_cast<DWORD>(subLength - 2) * 8);
    }
    d.limit = frameLimit;
}

// --- the check ----------------------------------------------------------------------------------

bool CAdvAnlzPPPSpec::ExpectGroup(SWalk& w, std::initializer_list<std::pair<WORD, DWORD>> fields, DWORD* values,
                                  WORD otherCode) const
{
    if (!w.ok)
        return false;
    SCheck& c = w.c;
    bool widths = true;
    int i = 0;
    for (const auto& [id, width] : fields) {
        if (c.Remaining() < 1) {
            w.broken += c.Raise(PppErrorMissingField);
            w.ok = false;
            return false;
        }
        if (c.Id() != id) {
            w.broken += c.Raise(otherCode);
            w.ok = false;
            return false;
        }
        const DWORD actual = c.Width();
        widths = widths && actual == width;
        w.count += actual;
        if (values)
            values[i] = c.Value();
        ++i;
        ++c.p;
    }
    if (!widths)
        w.broken += c.Raise(PppErrorWidth);
    return true;
}

int CAdvAnlzPPPSpec::CheckIPCPProtocol(SCheck& c) const
{
    SWalk w{c};
    DWORD header[3] = {};
    if (!ExpectGroup(w, {{PppIpcpCode, 8}, {PppIpcpId, 8}, {PppIpcpLength, 16}}, header))
        return w.broken;
    const DWORD code = header[0] & 0xFF;
    const DWORD length = header[2];
    if (code > IpcpLastCode)
        w.broken += c.Raise(PppErrorIpcpCode);
    else if (length < 4 || (code == IpcpVendorSpecific && length < 12))
        w.broken += c.Raise(PppErrorIpcpLength);
    const DWORD rest = length > 4 ? length - 4 : 0;
    if (rest == 0)
        return w.broken;
    if (code == IpcpVendorSpecific) {
        ExpectGroup(w, {{PppIpcpMagicNumber, 32}, {PppIpcpOui, 24}, {PppIpcpKind, 8}});
        if (length > 12)
            w.Expect(PppIpcpValues, (length - 12) * 8);
    } else if (CarriesOptions(code)) {
        CheckIPCPOptions(w, rest);
    } else {
        w.Expect(PppIpcpData, rest * 8);
    }
    return w.broken;
}

void CAdvAnlzPPPSpec::CheckIPCPOptions(SWalk& w, DWORD length) const
{
    SCheck& c = w.c;
    DWORD total = 0;
    while (w.ok && total < length && c.Remaining() > 0) {
        DWORD head[2] = {};
        if (!ExpectGroup(w, {{PppIpcpType, 8}, {PppIpcpOptionLength, 8}}, head, PppErrorWidth))
            return;
        const DWORD type = head[0] & 0xFF;
        const DWORD l = head[1] & 0xFF;
        total += l;
        if (const WORD address = AddressField(type)) {
            if (l != 6)
                w.broken += c.Raise(PppErrorIpcpLength);
            if (c.Remaining() < 1) {
                w.broken += c.Raise(PppErrorMissingField);
                w.ok = false;
                return;
            }
            // An address of another id is counted, and passed over.
            if (c.Id() != address)
                w.broken += c.Raise(PppErrorOtherField);
            if (c.Width() != 32)
                w.broken += c.Raise(PppErrorWidth);
            ++c.p;
        } else if (type == IpcpAddresses) {
            if (l > 2)
                w.Expect(PppIpcpData, (l - 2) * 8);
        } else if (type == IpcpCompression) {
            if (l < 4)
                w.broken += c.Raise(PppErrorIpcpLength);
            const DWORD protocol = w.Expect(PppIpcpCompression, 16);
            if (!w.ok)
                return;
            if (protocol == kVanJacobson) {
                if (l != 6)
                    w.broken += c.Raise(PppErrorWidth);
                DWORD slots[2] = {};
                if (ExpectGroup(w, {{PppIpcpMaxSlotId, 8}, {PppIpcpCompSlotId, 8}}, slots) && slots[1] > 1)
                    w.broken += c.Raise(PppErrorIpcpCompSlot);
            } else if (protocol == kIpHeaderCompression) {
                if (l < kIphcFixedOctets)
                    w.broken += c.Raise(PppErrorWidth);
                CheckIPCPNonCompressedTCP(w, l);
            } else if (l > 4) {
                w.Expect(PppIpcpData, (l - 4) * 8);
            }
        } else {
            // A type without a rule; its value, which the reader took as one
            // field, is passed over so that the next option is checked.
            w.broken += c.Raise(PppErrorIpcpType);
            w.broken += c.Raise(PppErrorIpcpNoRule);
            if (l > 2 && c.Remaining() > 0 && c.Id() == PppUnexpectedField)
                ++c.p;
        }
    }
}

void CAdvAnlzPPPSpec::CheckIPCPNonCompressedTCP(SWalk& w, DWORD optionLength) const
{
    if (!ExpectGroup(w, {{PppIphcTcpSpace, 16},
                         {PppIphcNonTcpSpace, 16},
                         {PppIphcFMaxPeriod, 16},
                         {PppIphcFMaxTime, 16},
                         {PppIphcMaxHeader, 16}}))
        return;
    if (optionLength <= kIphcFixedOctets)
        return;
    // The suboptions must fill the option's octets after the parameters.
    SCheck& c = w.c;
    const long long budget = static_cast<long long>(optionLength - kIphcFixedOctets) * 8;
    long long seen = 0;
    while (w.ok && seen < budget) {
        DWORD head[2] = {};
        const DWORD before = w.count;
        if (!ExpectGroup(w, {{PppIphcSubType, 8}, {PppIphcSubLength, 8}}, head))
            return;
        const DWORD subLength = head[1] & 0xFF;
        if (subLength < 2) {
            w.broken += c.Raise(PppErrorWidth);
            return;
        }
        if (subLength > 2)
            w.Expect(PppIphcSubParameters, (subLength - 2) * 8);
        seen += w.count - before;
    }
    if (w.ok && seen != budget)
        w.broken += c.Raise(PppErrorWidth);
}
