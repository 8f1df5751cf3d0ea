// EAP frames (0xC227): Code, Identifier and Length read as LCP's header,
// the Type and data after them as one "Lcp Data" field of Length - 4
// octets, so that the frame is whole and the next frame starts after it.
// The check is an undefined frame's over these ids.
#include "decoders/seriallink/PPPSpec.h"

DWORD CAdvAnlzPPPSpec::ReadEAPPacket(SDecoding& d)
{
    if (d.Left() < 8)
        return 0;
    const DWORD start = d.At();
    ReadField(d, PppLcpCode, 8);
    ReadField(d, PppLcpId, 8);
    ULONGLONG length = 0;
    ReadField(d, PppLcpLength, 16, &length);
    // As an undefined frame's data: below 4 all that is left, 4 none.
    ReadField(d, PppLcpData, (static_cast<DWORD>(length) - 4) * 8);
    return d.At() - start;
}
