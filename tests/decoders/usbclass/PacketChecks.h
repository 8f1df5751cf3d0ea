// What every packet decoded by the class decoders must be, whatever the
// input: shared by the tests and the fuzz target.
#pragma once

#include "common/ProtocolPacket.h"

#include <string>

namespace kelvadectest {

// The first way the packet decoded from data breaks the rules, or empty:
// - the request and response counts add up to the fields the packet holds,
//   which are at most CAdvAnlzPacket::MaxFields, and the response flag says
//   whether there are response fields;
// - every field has an attribute whose start bit is where the field lies
//   (the fields lie end to end from bit 0) and whose length is the field's;
// - the fields joined are the front of the data, in the order captured.
inline std::string PacketFault(const CReqRespProtocolPacket& packet, const CAdvAnlzData& data)
{
    const int fields = packet.GetNumberOfFields();
    if (fields > CAdvAnlzPacket::MaxFields)
        return "more fields than a packet holds";
    if (packet.GetNumberOfRequestFields() + packet.GetNumberOfResponseFields() != fields)
        return "counts " + std::to_string(packet.GetNumberOfRequestFields()) + " + " +
               std::to_string(packet.GetNumberOfResponseFields()) + " for " + std::to_string(fields) + " fields";
    if ((packet.GetHasResponse() != 0) != (packet.GetNumberOfResponseFields() > 0))
        return "response flag without response fields, or the reverse";
    DWORD at = 0;
    for (int n = 1; n <= fields; ++n) {
        const SSpecFieldAttr* attr = packet.GetFieldExtraAttr(static_cast<BYTE>(n));
        if (!attr)
            return "field " + std::to_string(n) + " has no attribute";
        if (attr->m_dwStartBit != at)
            return "field " + std::to_string(n) + " starts at " + std::to_string(attr->m_dwStartBit) + ", not " +
                   std::to_string(at);
        if (attr->m_dwLength != packet.GetFieldLength(static_cast<BYTE>(n)))
            return "field " + std::to_string(n) + "'s attribute has another length";
        at += attr->m_dwLength;
    }
    CAdvAnlzData joined;
    packet.GetPacketData(joined);
    if (!(joined == data.GetBits(0, at)))
        return "the fields are not the front of the data";
    return {};
}

} // namespace kelvadectest
