// What a decoded packet shows, as one text that two decodings can be
// compared by: each field's id, start bit, length, value and name.
#pragma once

#include "common/ProtocolPacket.h"

#include <string>

namespace testsupport {

// ";id@start+length=value name" for each field, in order.
inline std::string FieldsShown(const CProtocolPacket& packet)
{
    std::string out;
    for (BYTE n = 1; n <= packet.GetNumberOfFields(); ++n) {
        CAdvAnlzData value;
        packet.GetFieldData(n, value);
        const SSpecFieldAttr* attr = packet.GetFieldExtraAttr(n);
        out += ";" + std::to_string(attr->m_wFieldId) + "@" + std::to_string(attr->m_dwStartBit) + "+" +
               std::to_string(attr->m_dwLength) + "=" + std::to_string(value.Cast64Bits()) + " " +
               attr->m_strName.c_str();
    }
    return out;
}

// A request/response packet decoded from bytes: its names, field counts and
// response flag, then its fields.
template <class TPacket>
std::string PacketShown(const CByteArray& bytes)
{
    TPacket packet(bytes);
    return std::string(packet.GetRequestName()) + "|" + packet.GetResponseName().c_str() + "|" +
           std::to_string(packet.GetNumberOfRequestFields()) + "/" +
           std::to_string(packet.GetNumberOfResponseFields()) + "/" + std::to_string(packet.GetHasResponse()) +
           FieldsShown(packet);
}

} // namespace testsupport
