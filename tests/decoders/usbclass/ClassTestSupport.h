// Building class requests and notifications and reading back what the
// decoders made of them.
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
    Bytes all;
    all.reserve(setup.size() + data.size());
    all.insert(all.end(), setup.begin(), setup.end());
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

// The packet of a message, decoded from its bytes as the main program does,
// checked against the rules every packet keeps.
template <class TPacket>
TPacket DecodeAs(const Bytes& bytes, ResponseFlag flag = ResponseFlag::FollowsFields)
{
    CByteArray array;
    ToByteArray(bytes, array);
    TPacket packet(array);
    const std::string fault = PacketFault(packet, CAdvAnlzData(array), flag);
    EXPECT_TRUE(fault.empty()) << fault;
    return packet;
}

// A communication-device class request.
inline CCommunicationClassPacket Decode(const Bytes& bytes)
{
    return DecodeAs<CCommunicationClassPacket>(bytes);
}

inline CCommunicationClassPacket Decode(const Bytes& setup, const Bytes& data)
{
    return Decode(Request(setup, data));
}

// The value of the first field with the id (its low 64 bits); 0 when there
// is none.
inline ULONGLONG FieldValue(const CProtocolPacket& packet, WORD id)
{
    CAdvAnlzData value;
    packet.FindFieldData(id, value);
    return value.Cast64Bits();
}

// The brief text of field k of a side: the option abbreviation of its
// value, or its hexadecimal text when no option names it.
inline std::string Brief(const CReqRespProtocolPacket& packet, int k, FieldSide side)
{
    DWORD bytes = 0;
    return packet.GetFieldBriefPattern(static_cast<BYTE>(k), RadixBCD, bytes, side).c_str();
}

} // namespace kelvadectest
