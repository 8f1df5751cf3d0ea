// What every packet decoded by the class decoders must be, whatever the
// input: shared by the tests and the fuzz target.
#pragma once

#include "common/ProtocolPacket.h"
#include "decoders/usbclass/CommunicationClassSpec.h"
#include "decoders/usbclass/CommunicationWrapperSpec.h"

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

// Decodes the input as a class request and as a wrapper, whole and cut to a
// bit count that is not a whole number of bytes (the first byte's low three
// bits say how many bits to drop) decoded again into the same packets; the
// first broken rule, or empty.
inline std::string InputFault(const BYTE* bytes, size_t size)
{
    CByteArray array;
    array.SetSize(static_cast<INT_PTR>(size));
    for (size_t i = 0; i < size; ++i)
        array[static_cast<INT_PTR>(i)] = bytes[i];
    const CAdvAnlzData whole(array);
    CCommunicationClassPacket request(array);
    CCommunicationWrapperPacket wrapper(array);
    std::string fault = PacketFault(request, whole);
    if (fault.empty())
        fault = PacketFault(wrapper, whole);
    if (!fault.empty() || size == 0 || (bytes[0] & 7) == 0)
        return fault;
    const CAdvAnlzData cut(array, static_cast<DWORD>(size * 8 - (bytes[0] & 7)));
    request.RestructBy(cut);
    wrapper.RestructBy(cut);
    fault = PacketFault(request, cut);
    return fault.empty() ? PacketFault(wrapper, cut) : fault;
}

} // namespace kelvadectest
