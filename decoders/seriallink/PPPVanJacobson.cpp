// Van Jacobson TCP/IP header compression frames: a compressed frame (0x002D)
// carries no length of its own and takes the rest of the data; an
// uncompressed one (0x002F) is a whole IPv4 datagram, whose Total Length the
// frame loop took as the frame's length. Each is one "Data" field, which
// must hold at least the headers: 3 octets of a compressed header, the 40
// of an IPv4 and a TCP header.
#include "decoders/seriallink/PPPSpec.h"

DWORD CAdvAnlzPPPSpec::ReadCompTCPIPPacket(SDecoding& d)
{
    d.limit = d.end;
    if (d.Left() < 8)
        return 0;
    return ReadField(d, PppVjData, d.Left());
}

DWORD CAdvAnlzPPPSpec::ReadUncompTCPIPPacket(SDecoding& d)
{
    if (d.Left() < 8)
        return 0;
    return ReadField(d, PppVjData, d.Left());
}

int CAdvAnlzPPPSpec::CheckProtocolTCPIP(SCheck& c, DWORD minBits) const
{
    if (c.Remaining() < 1)
        return c.Raise(PppErrorMissingField);
    int broken = 0;
    if (c.Id() != PppVjData)
        broken += c.Raise(PppErrorOtherField);
    if (c.Width() < minBits)
        broken += c.Raise(PppErrorWidth);
    ++c.p;
    return broken;
}
