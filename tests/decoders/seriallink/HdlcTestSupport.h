// Framing PPP frames as RFC 1662 does, for the HDLC-like framing decoder's
// tests: the 16-bit FCS, octet stuffing and bit stuffing; decoding and
// reading back what the decoder made.
#pragma once

#include "HdlcPacketChecks.h"
#include "ObexTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvadectest {

using Octets = std::vector<uint8_t>;

// RFC 1662's FCS-16 of the octets (the value sent, low octet first).
inline uint16_t Fcs16(const Octets& octets)
{
    uint16_t fcs = 0xFFFF;
    for (uint8_t octet : octets) {
        fcs ^= octet;
        for (int bit = 0; bit < 8; ++bit)
            fcs = static_cast<uint16_t>(fcs & 1 ? (fcs >> 1) ^ 0x8408 : fcs >> 1);
    }
    return static_cast<uint16_t>(~fcs);
}

// The frame's octets followed by their FCS, low octet first.
inline Octets WithFcs(Octets frame)
{
    const uint16_t fcs = Fcs16(frame);
    frame.push_back(static_cast<uint8_t>(fcs));
    frame.push_back(static_cast<uint8_t>(fcs >> 8));
    return frame;
}

// Octet stuffing: the flag and the escape, and every octet below 0x20 (the
// default async control character map), sent as 0x7D and the octet XOR
// 0x20; a flag before and after.
inline Octets OctetStuffed(const Octets& frame)
{
    Octets out{0x7E};
    for (uint8_t octet : frame) {
        if (octet == 0x7E || octet == 0x7D || octet < 0x20) {
            out.push_back(0x7D);
            out.push_back(static_cast<uint8_t>(octet ^ 0x20));
        } else {
            out.push_back(octet);
        }
    }
    out.push_back(0x7E);
    return out;
}

// Bits in the order they are sent: each octet least significant bit first.
using Bits = std::vector<uint8_t>;

inline Bits BitsOf(const Octets& octets)
{
    Bits bits;
    for (uint8_t octet : octets)
        for (int k = 0; k < 8; ++k)
            bits.push_back(static_cast<uint8_t>((octet >> k) & 1));
    return bits;
}

// Bit stuffing: a 0 after every five 1 bits in a row.
inline Bits Stuffed(const Bits& bits)
{
    Bits out;
    int ones = 0;
    for (uint8_t bit : bits) {
        out.push_back(bit);
        ones = bit ? ones + 1 : 0;
        if (ones == 5) {
            out.push_back(0);
            ones = 0;
        }
    }
    return out;
}

// Bit-synchronous framing of frames: each frame's bits stuffed between
// flags, one flag between two frames.
inline Bits BitStuffedFrames(const std::vector<Octets>& frames)
{
    const Bits flag = BitsOf(Octets{0x7E});
    Bits out = flag;
    for (const Octets& frame : frames) {
        const Bits body = Stuffed(BitsOf(frame));
        out.insert(out.end(), body.begin(), body.end());
        out.insert(out.end(), flag.begin(), flag.end());
    }
    return out;
}

inline CAdvAnlzData DataOfBits(const Bits& bits)
{
    CByteArray octets;
    for (size_t i = 0; i < bits.size(); i += 8) {
        BYTE octet = 0;
        for (size_t k = 0; k < 8 && i + k < bits.size(); ++k)
            octet |= static_cast<BYTE>(bits[i + k] << k);
        octets.Add(octet);
    }
    return CAdvAnlzData(octets, static_cast<DWORD>(bits.size()));
}

inline CAdvAnlzData DataOfOctets(const Octets& octets)
{
    CByteArray array;
    for (uint8_t octet : octets)
        array.Add(octet);
    return CAdvAnlzData(array);
}

// A field: its id and its octets as hex text ("7E", "C0 21").
struct HdlcField
{
    WORD id;
    std::string hex;
    bool operator==(const HdlcField&) const = default;
};

inline void PrintTo(const HdlcField& f, std::ostream* os)
{
    *os << "{" << f.id << ", \"" << f.hex << "\"}";
}

inline std::vector<HdlcField> HdlcFields(const CProtocolPacket& packet)
{
    std::vector<HdlcField> out;
    for (int n = 1; n <= packet.GetNumberOfFields(); ++n) {
        CAdvAnlzData value;
        packet.CProtocolPacket::GetFieldData(static_cast<BYTE>(n), value);
        out.push_back({packet.CProtocolPacket::GetFieldId(static_cast<BYTE>(n)), HexOf(value)});
    }
    return out;
}

// The packet of the data in the framing, checked against the rules every
// packet keeps; result receives what the decoding returned.
inline std::unique_ptr<CProtocolPacket> DecodeHdlc(const CAdvAnlzData& data, int framing, int* result = nullptr)
{
    auto packet = std::make_unique<CProtocolPacket>();
    const int returned = CAdvAnlzHDLCSpec::GetInstance()->InterpretPacketData(data, *packet, framing);
    const std::string fault = HdlcPacketFault(*packet, data, framing, returned);
    EXPECT_TRUE(fault.empty()) << fault;
    if (result)
        *result = returned;
    return packet;
}

inline HdlcField Flag() { return {HdlcFlag, "7E"}; }
inline HdlcField Address() { return {HdlcAddress, "FF"}; }
inline HdlcField Control(const std::string& hex = "03") { return {HdlcControl, hex}; }
inline HdlcField Info(const std::string& hex) { return {HdlcInformation, hex}; }
inline HdlcField Fcs(const std::string& hex) { return {HdlcFcs, hex}; }
inline HdlcField Before(const std::string& hex) { return {HdlcData, hex}; }

} // namespace kelvadectest
