// Building class requests and reading back what the decoder made of them.
#pragma once

#include "PacketChecks.h"

#include "decoders/usbclass/CommunicationClassSpec.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvadectest {

using Bytes = std::vector<BYTE>;

inline void ToByteArray(const Bytes& bytes, CByteArray& out)
{
    out.RemoveAll();
    for (BYTE b : bytes)
        out.Add(b);
}

// SETUP packet and data stage, joined.
inline Bytes Request(const Bytes& setup, const Bytes& data = {})
{
    Bytes all = setup;
    all.insert(all.end(), data.begin(), data.end());
    return all;
}

inline CAdvAnlzData Bits(const Bytes& bytes)
{
    CByteArray array;
    ToByteArray(bytes, array);
    return CAdvAnlzData(array);
}

// A class request to interface 0: bmRequestType 0x21, the code, wValue and
// wLength little-endian.
inline Bytes ClassSetup(BYTE code, WORD value, WORD length, WORD index = 0, BYTE requestType = 0x21)
{
    return {requestType,          code, static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
            static_cast<BYTE>(index), static_cast<BYTE>(index >> 8), static_cast<BYTE>(length),
            static_cast<BYTE>(length >> 8)};
}

struct Field
{
    WORD id;
    DWORD start;
    DWORD length;
    ULONGLONG value;  // the low 64 bits

    bool operator==(const Field&) const = default;
};

inline void PrintTo(const Field& f, std::ostream* os)
{
    *os << "{" << f.id << ", start " << f.start << ", " << f.length << " bits, 0x" << std::hex << f.value << std::dec
        << "}";
}

// The fields of one side, in order.
inline std::vector<Field> Fields(const CReqRespProtocolPacket& packet, FieldSide side)
{
    std::vector<Field> out;
    const int count = side == RequestSide ? packet.GetNumberOfRequestFields() : packet.GetNumberOfResponseFields();
    for (int k = 1; k <= count; ++k) {
        const BYTE n = packet.GetSideFieldNumber(static_cast<BYTE>(k), side);
        CAdvAnlzData value;
        packet.GetFieldData(n, value);
        out.push_back({packet.GetFieldId(n), packet.GetFieldExtraAttr(n)->m_dwStartBit, value.GetLength(),
                       value.Cast64Bits()});
    }
    return out;
}

// The ids of one side, in order.
inline std::vector<WORD> Ids(const CReqRespProtocolPacket& packet, FieldSide side)
{
    std::vector<WORD> ids;
    for (const Field& f : Fields(packet, side))
        ids.push_back(f.id);
    return ids;
}

// The packet of a request, decoded from its bytes as the main program does,
// checked against the rules every packet keeps.
inline CCommunicationClassPacket Decode(const Bytes& bytes)
{
    CByteArray array;
    ToByteArray(bytes, array);
    CCommunicationClassPacket packet(array);
    const std::string fault = PacketFault(packet, CAdvAnlzData(array));
    EXPECT_TRUE(fault.empty()) << fault;
    return packet;
}

inline CCommunicationClassPacket Decode(const Bytes& setup, const Bytes& data)
{
    return Decode(Request(setup, data));
}

} // namespace kelvadectest
