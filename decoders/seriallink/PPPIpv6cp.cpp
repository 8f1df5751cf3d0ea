// IPV6CP frames (0x8057): Code, Id and Length, then what the Code carries.
// Configure-Request, -Ack, -Nak and -Reject carry options: Type, Length
// (the option's octets, Type and Length included), then type 1 a 64-bit
// interface identifier, type 2 a compression protocol and its parameters
// (0x0061: the IP header compression parameters as IPCP reads them), any
// other type its data as one "IPV6CP Data". Every other Code carries its
// data as one "IPV6CP Data". An option Length below 2 ends the list;
// octets the reading leaves inside the Length become one "Unexpected
// Field".
//
// The check counts every option octet, the interface identifier's and an
// unknown option's data included, against the Length less the header.
#include "decoders/seriallink/PPPSpec.h"

namespace {

enum Ipv6cpCode : BYTE
{
    Ipv6cpConfigureRequest = 1,
    Ipv6cpConfigureReject = 4,
    Ipv6cpLastCode = 7
};

enum Ipv6cpType : BYTE
{
    Ipv6cpInterfaceId = 1,
    Ipv6cpCompression = 2
};

constexpr DWORD kIpHeaderCompression = 0x0061;

bool CarriesOptions(DWORD code)
{
    return code >= Ipv6cpConfigureRequest && code <= Ipv6cpConfigureReject;
}

} // namespace

// --- reading ------------------------------------------------------------------------------------

DWORD CAdvAnlzPPPSpec::ReadIPV6CPPacket(SDecoding& d)
{
    if (d.Left() == 0)
        return 0;
    const DWORD start = d.At();
    ULONGLONG code = 0;
    ReadField(d, PppIpv6cpCode, 8, &code);
    if (d.Left() == 0)
        return d.At() - start;
    ReadField(d, PppIpv6cpId, 8);
    if (d.Left() == 0)
        return d.At() - start;
    ULONGLONG length = 0;
    ReadField(d, PppIpv6cpLength, 16, &length);
    long long rest = static_cast<long long>(length) - 4;
    if (rest > 0 && d.Left() > 0 && !CarriesOptions(static_cast<DWORD>(code))) {
        ReadField(d, PppIpv6cpData, static_cast<DWORD>(rest) * 8);
    } else {
        while (rest > 0 && d.Left() > 0 && !d.full) {
            ULONGLONG type = 0;
            ReadField(d, PppIpv6cpType, 8, &type);
            --rest;
            if (d.Left() == 0 || rest == 0)
                break;
            ULONGLONG dataLength = 0;
            ReadField(d, PppIpv6cpDataLength, 8, &dataLength);
            --rest;
            if (dataLength < 2)
                break;
            const DWORD k = static_cast<DWORD>(dataLength) - 2;
            if (d.Left() > 0) {
                if (type == Ipv6cpInterfaceId) {
                    ReadField(d, PppIpv6cpInterfaceId, 64);
                } else if (type == Ipv6cpCompression) {
                    ULONGLONG protocol = 0;
                    ReadField(d, PppIpv6cpCompression, 16, &protocol);
                    if (d.Left() > 0) {
                        if (protocol == kIpHeaderCompression)
                            ReadIPCPUnCompressedTCP(d, k + 2);
                        else if (k > 2)
                            ReadField(d, PppIpv6cpData, (k - 2) * 8);
                    }
                } else if (k > 0) {
                    ReadField(d, PppIpv6cpData, k * 8);
                }
            }
            rest -= k;
        }
    }
    if (d.Left() > 0)
        ReadField(d, PppUnexpectedField, d.Left());
    return d.At() - start;
}

// --- the check ----------------------------------------------------------------------------------

int CAdvAnlzPPPSpec::CheckIPV6CPProtocol(SCheck& c) const
{
    SWalk w{c};
    if (c.Remaining() < 3) {
        c.p = c.fields;
        return c.Raise(PppErrorMissingField);
    }
    // Code, Id and Length: a field of another id is counted and passed over.
    const DWORD code = c.Value();
    if (c.Id() != PppIpv6cpCode)
        w.broken += c.Raise(PppErrorOtherField);
    if (code > Ipv6cpLastCode)
        w.broken += c.Raise(PppErrorIpv6cpCode);
    else if (c.Width() != 8)
        w.broken += c.Raise(PppErrorWidth);
    ++c.p;
    if (c.Id() != PppIpv6cpId)
        w.broken += c.Raise(PppErrorOtherField);
    if (c.Width() != 8)
        w.broken += c.Raise(PppErrorWidth);
    ++c.p;
    const DWORD length = c.Value();
    if (c.Id() != PppIpv6cpLength)
        w.broken += c.Raise(PppErrorOtherField);
    if (c.Width() != 16)
        w.broken += c.Raise(PppErrorWidth);
    ++c.p;
    const DWORD budget = length > 4 ? (length - 4) * 8 : 0;
    if (budget == 0)
        return w.broken;
    if (!CarriesOptions(code)) {
        w.Expect(PppIpv6cpData, budget);
        return w.broken;
    }
    while (w.ok && w.count < budget && c.Remaining() > 0) {
        if (c.Remaining() < 2) {
            w.broken += c.Raise(PppErrorMissingField);
            return w.broken;
        }
        if (c.Id() != PppIpv6cpType) {
            w.broken += c.Raise(PppErrorOtherField);
            return w.broken;
        }
        const DWORD type = c.Value();
        if (type > Ipv6cpCompression)
            w.broken += c.Raise(PppErrorIpv6cpType);
        w.Expect(PppIpv6cpType, 8);
        const DWORD d = w.Expect(PppIpv6cpDataLength, 8);
        if (!w.ok)
            return w.broken;
        if (d < 2) {
            // The reader ended the list here.
            w.broken += c.Raise(PppErrorWidth);
            return w.broken;
        }
        const DWORD k = d - 2;
        if (type == Ipv6cpInterfaceId) {
            w.Expect(PppIpv6cpInterfaceId, 64);
            if (w.ok && k != 8)
                w.broken += c.Raise(PppErrorWidth);
        } else if (type == Ipv6cpCompression) {
            const DWORD protocol = w.Expect(PppIpv6cpCompression, 16);
            if (!w.ok)
                return w.broken;
            if (protocol == kIpHeaderCompression) {
                if (d < 14)
                    w.broken += c.Raise(PppErrorWidth);
                CheckIPCPNonCompressedTCP(w, d);
            } else if (k > 2) {
                w.Expect(PppIpv6cpData, (k - 2) * 8);
            }
        } else if (k > 0) {
            w.Expect(PppIpv6cpData, k * 8);
        }
    }
    return w.broken;
}
