// The HDLC-like framing decoder: PPP frames as RFC 1662 frames them become
// a packet of fields: "Flag", "Address", "Control", "Information" and
// "FCS", with "Data" for what comes before the first flag. It has no packet
// class of its own: callers hand it any CProtocolPacket.
//
//   CAdvAnlzHDLCSpec  the process-wide spec: field ids 5500 to 5507 and
//                     their texts, the decoding and the protocol check
//
// The int argument of InterpretPacketData chooses the link's framing, and
// with it the transparency to remove:
//   HdlcOctetStuffed (0, what packets pass): asynchronous framing, octets
//     0x7E are flags and 0x7D escapes the next octet (its value XOR 0x20);
//     a 0x7D without an octet after it stays as it is;
//   HdlcBitStuffed (1): bit-synchronous framing, the bit pattern 01111110
//     at any bit position is a flag, and between flags a 0 after five 1
//     bits is removed; nothing is un-escaped.
// The fields hold the frame with its transparency removed, end to end: a
// flag is 0x7E in eight bits, and the fields joined are the data as the
// sender framed it.
//
// After a flag, an octet 0xFF (not escaped) is the address, and the octet
// after it the control unless it is 0x00 (not escaped) or a flag. The
// octets up to the next flag, or to the end of the data, are the frame's
// information, its last two the FCS, which is shown (low octet first) and
// not computed; a single octet is information alone. Octets before the
// first flag are "Data"; data without any flag is one "Information".
//
// The check records 0xB4 when no flag is there, 0xB5 when no FCS is, 0x35
// when the first flag or the first address is the last field, 0x36 when the
// first address is not followed by a control, 0x37 for a first flag,
// address or control not 8 bits long or a first FCS not 16 bits long.
//
// A decode keeps its state in the call; the spec keeps the attributes its
// packets point to without a lock: decode on one thread at a time.
#pragma once

#include "common/ProtocolPacket.h"
#include "common/ProtocolSpec.h"
#include "decoders/DecoderTables.h"

// The spec's field ids.
enum HDLCField : WORD
{
    HdlcInformation = 5500,
    HdlcFlag = 5501,
    HdlcAddress = 5502,
    HdlcControl = 5503,
    HdlcProtocolHigh = 5504,
    HdlcProtocolLow = 5505,
    HdlcFcs = 5506,
    HdlcData = 5507,
    HdlcFirstField = HdlcInformation,
    HdlcLastField = HdlcData
};

// The protocol errors the check records.
enum HDLCError : WORD
{
    HdlcErrorLastField = 0x35,
    HdlcErrorOtherField = 0x36,
    HdlcErrorFieldLength = 0x37,
    HdlcErrorNoFlag = 0xB4,
    HdlcErrorNoFcs = 0xB5
};

// The framing InterpretPacketData reads (its int argument); any other
// value reads octet-stuffed framing.
enum HDLCFraming : int
{
    HdlcOctetStuffed = 0,
    HdlcBitStuffed = 1
};

class CAdvAnlzHDLCSpec : public CFieldBlockSpec<CAdvAnlzHDLCSpec>
{
public:
    ~CAdvAnlzHDLCSpec() override;

    using CProtocolSpec::InterpretPacketData;
    // Decodes the data into the packet in the framing, then checks it. 1
    // when the check found no broken rule, else 0.
    int InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int framing) override;
    // Records the protocol errors of the decoded packet (its earlier ones
    // are cleared); the number of checks that failed.
    BYTE CheckProtocol(CProtocolPacket& packet) const;

private:
    friend class CSingleProtocolSpec<CAdvAnlzHDLCSpec>;
    struct SDecoding;

    // Made by GetInstance only.
    CAdvAnlzHDLCSpec();

    // The fields of the frames in the octets the transparency left.
    void ReadFrames(SDecoding& d);
    // Appends a field of the next bits; false when the packet takes no
    // more: its last field then holds the rest of the data as
    // "Information".
    bool Append(SDecoding& d, WORD fieldId, DWORD bits);
};
