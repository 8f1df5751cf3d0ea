// What every packet the HCI decoder makes must be, whatever the input:
// shared by the tests and the fuzz target.
#pragma once

#include "common/ProtocolPacket.h"
#include "decoders/bluetooth/HCISpec.h"

#include <string>

namespace kelvadectest {

// The first way the packet decoded from data breaks the rules, or empty:
// - at most CAdvAnlzPacket::MaxFields fields, all of them request fields,
//   no response flag;
// - every field has an attribute of the decoder's ids whose start bit is
//   where the field lies and whose length is the field's;
// - the fields together hold the whole data in the order captured: nothing
//   is lost;
// - the OCF field the packet names is 0 or one of its fields; a command
//   names one, an event only "UnExpected" (an opcode outside groups 1 to 6
//   with more data after it).
inline std::string HciPacketFault(const CHCIPacket& packet, const CAdvAnlzData& data, HCIPacketType type)
{
    const int fields = packet.GetNumberOfFields();
    if (fields > CAdvAnlzPacket::MaxFields)
        return "more fields than a packet holds";
    if (packet.GetNumberOfRequestFields() != fields || packet.GetNumberOfResponseFields() != 0)
        return "counts " + std::to_string(packet.GetNumberOfRequestFields()) + " + " +
               std::to_string(packet.GetNumberOfResponseFields()) + " for " + std::to_string(fields) + " fields";
    if (packet.GetHasResponse())
        return "a response flag";
    DWORD at = 0;
    for (int n = 1; n <= fields; ++n) {
        const BYTE k = static_cast<BYTE>(n);
        const std::string field = "field " + std::to_string(n);
        const SSpecFieldAttr* attr = packet.GetFieldExtraAttr(k);
        if (!attr)
            return field + " has no attribute";
        if (attr->m_wFieldId < HCIFirstField || attr->m_wFieldId > HCILastField)
            return field + " has id " + std::to_string(attr->m_wFieldId);
        if (attr->m_dwStartBit != at)
            return field + " starts at " + std::to_string(attr->m_dwStartBit) + ", not " + std::to_string(at);
        if (attr->m_dwLength != packet.GetFieldLength(k))
            return field + "'s attribute has another length";
        at += attr->m_dwLength;
    }
    const bool known = type >= HCICommandPacket && type <= HCIEventPacket;
    if (known && at != data.GetLength())
        return "the fields hold " + std::to_string(at) + " of " + std::to_string(data.GetLength()) + " bits";
    if (!known && fields != 0)
        return "fields for a type no reader takes";
    CAdvAnlzData joined;
    packet.GetPacketData(joined);
    if (!(joined == data.GetBits(0, at)))
        return "the fields are not the data in the order captured";
    const int ocf = packet.GetOpCodeOCF();
    const bool names = type == HCICommandPacket || (type == HCIEventPacket && ocf == HCIUnexpected);
    if (ocf != 0 && (!names || !packet.GetFieldIndex(static_cast<WORD>(ocf))))
        return "names OCF field " + std::to_string(ocf) + ", which is not in the packet";
    return {};
}

// Decodes the input as an HCI packet, its first byte choosing the type (0
// to 5, 5 being none) and the rest the data; whole, then cut to a bit count
// that is not a whole number of bytes (the first byte's bits 3 to 5 say how
// many bits to drop) decoded again into the same packet. The first broken
// rule, or empty.
inline std::string HciInputFault(const BYTE* bytes, size_t size)
{
    if (size == 0)
        return {};
    const auto type = static_cast<HCIPacketType>(bytes[0] % 6);
    CByteArray array;
    array.SetSize(static_cast<INT_PTR>(size - 1));
    for (size_t i = 1; i < size; ++i)
        array[static_cast<INT_PTR>(i - 1)] = bytes[i];
    const CAdvAnlzData whole(array);
    CHCIPacket packet(array, type);
    std::string found = HciPacketFault(packet, whole, type);
    const DWORD drop = (bytes[0] >> 3) & 7;
    if (!found.empty() || drop == 0 || whole.GetLength() < drop)
        return found;
    const CAdvAnlzData cut(array, whole.GetLength() - drop);
    packet.RestructBy(cut, type);
    return HciPacketFault(packet, cut, type);
}

} // namespace kelvadectest
