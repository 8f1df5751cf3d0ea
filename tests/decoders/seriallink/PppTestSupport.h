// Decoding PPP frames and reading back what the decoder made of them.
#pragma once

#include "PppPacketChecks.h"

#include "decoders/seriallink/PPPSpec.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace kelvadectest {

using PppBytes = std::vector<BYTE>;

// A frame: the protocol number, most significant octet first, then the
// information.
inline PppBytes PppFrame(WORD protocol, const PppBytes& information)
{
    PppBytes out = {static_cast<BYTE>(protocol >> 8), static_cast<BYTE>(protocol)};
    out.insert(out.end(), information.begin(), information.end());
    return out;
}

// A control protocol's packet: Code, Identifier, Length (the octets from
// Code to the end), then the data.
inline PppBytes PppControl(BYTE code, BYTE id, const PppBytes& data)
{
    const size_t length = 4 + data.size();
    PppBytes out = {code, id, static_cast<BYTE>(length >> 8), static_cast<BYTE>(length)};
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

inline PppBytes Joined(std::initializer_list<PppBytes> parts)
{
    PppBytes out;
    for (const PppBytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The bytes as a data stage hands them to the decoder.
struct ByteArrayOf
{
    explicit ByteArrayOf(const PppBytes& bytes)
    {
        for (BYTE b : bytes)
            array.Add(b);
    }
    operator const CByteArray&() const { return array; }

    CByteArray array;
};

// A field: its id, its width in bits and the number it holds (its low 64
// bits).
struct PppField
{
    WORD id;
    DWORD width;
    ULONGLONG value;
    bool operator==(const PppField&) const = default;
};

inline void PrintTo(const PppField& f, std::ostream* os)
{
    *os << "{" << f.id << ", " << f.width << ", 0x" << std::hex << f.value << std::dec << "}";
}

inline std::vector<PppField> PppFields(const CPPPPacket& packet)
{
    std::vector<PppField> out;
    for (int n = 1; n <= packet.GetNumberOfFields(); ++n) {
        CAdvAnlzData value;
        packet.GetFieldData(static_cast<BYTE>(n), value);
        out.push_back({packet.GetFieldId(static_cast<BYTE>(n)), value.GetLength(), value.Cast64Bits()});
    }
    return out;
}

inline std::vector<WORD> PppErrors(const CPPPPacket& packet)
{
    CWordArray codes;
    packet.GetPErrors(codes);
    return std::vector<WORD>(codes.begin(), codes.end());
}

// The packet of the bits as the main program builds it, checked against the
// rules every packet keeps.
inline std::unique_ptr<CPPPPacket> DecodePppBits(const CAdvAnlzData& bits)
{
    auto packet = std::make_unique<CPPPPacket>(bits);
    const std::string fault = PppPacketFault(*packet, bits);
    EXPECT_TRUE(fault.empty()) << fault;
    return packet;
}

inline std::unique_ptr<CPPPPacket> DecodePpp(const PppBytes& bytes)
{
    return DecodePppBits(CAdvAnlzData(ByteArrayOf(bytes).array));
}

// The spec's result for the bytes decoded into a packet of its own.
inline int PppResult(const PppBytes& bytes)
{
    CPPPPacket packet;
    return CAdvAnlzPPPSpec::GetInstance()->InterpretPacketData(CAdvAnlzData(ByteArrayOf(bytes).array), packet, 0);
}

} // namespace kelvadectest
