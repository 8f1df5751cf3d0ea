// What every packet decoded by the class decoders must be, whatever the
// input: shared by the tests and the fuzz target.
#pragma once

#include "common/ProtocolPacket.h"
#include "decoders/usbclass/CommunicationClassSpec.h"
#include "decoders/usbclass/CommunicationNotificationSpec.h"
#include "decoders/usbclass/CommunicationWrapperSpec.h"
#include "decoders/usbclass/HubClassSpec.h"
#include "decoders/usbclass/HIDReportSpec.h"
#include "decoders/usbclass/HubNotificationSpec.h"
#include "decoders/usbclass/PrinterClassSpec.h"

#include <initializer_list>
#include <string>

namespace kelvadectest {

// How a decoder sets the response flag: exactly when the packet has
// response fields (class requests, wrappers), or at least then
// (notifications and hub requests set it for some messages without
// response fields and keep the earlier decoding's for others).
enum class ResponseFlag
{
    FollowsFields,
    SetWithFields
};

// The first way the packet decoded from data breaks the rules, or empty:
// - the request and response counts add up to the fields the packet holds,
//   which are at most CAdvAnlzPacket::MaxFields, and the response flag is
//   set as the decoder sets it;
// - every field has an attribute whose start bit is where the field lies
//   (the fields lie end to end from bit 0) and whose length is the field's;
// - the fields joined are the front of the data, in the order captured.
inline std::string PacketFault(const CReqRespProtocolPacket& packet, const CAdvAnlzData& data,
                               ResponseFlag flag = ResponseFlag::FollowsFields)
{
    const int fields = packet.GetNumberOfFields();
    if (fields > CAdvAnlzPacket::MaxFields)
        return "more fields than a packet holds";
    if (packet.GetNumberOfRequestFields() + packet.GetNumberOfResponseFields() != fields)
        return "counts " + std::to_string(packet.GetNumberOfRequestFields()) + " + " +
               std::to_string(packet.GetNumberOfResponseFields()) + " for " + std::to_string(fields) + " fields";
    const bool hasResponse = packet.GetHasResponse() != 0;
    const bool responseFields = packet.GetNumberOfResponseFields() > 0;
    if (flag == ResponseFlag::FollowsFields && hasResponse != responseFields)
        return "response flag without response fields, or the reverse";
    if (responseFields && !hasResponse)
        return "response fields without the response flag";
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

// The first way a HID report descriptor's packet breaks the rules, or
// empty: those of every packet, and a listing of at most one line per item
// whose values together hold every bit of the fields, each line once.
inline std::string HidReportFault(const CUSBHIDPacket& packet, const CAdvAnlzData& data)
{
    std::string found = PacketFault(packet, data);
    if (!found.empty())
        return found;
    const int lines = packet.GetNumberOfReportItems();
    if (lines < 0 || lines > packet.GetNumberOfFields())
        return std::to_string(lines) + " lines for " + std::to_string(packet.GetNumberOfFields()) + " fields";
    DWORD bits = 0;
    for (int i = 0; i < lines; ++i) {
        if (packet.GetReportItem(i).IsEmpty())
            return "line " + std::to_string(i) + " is empty";
        bits += packet.GetReportValue(i).GetLength();
    }
    if (bits != packet.GetPacketLength())
        return "the lines hold " + std::to_string(bits) + " bits of " + std::to_string(packet.GetPacketLength());
    return {};
}

// Decodes the input as a class request, a wrapper, a notification, a hub
// request, a hub status-change report, a printer request and a HID
// packet of each kind (the report descriptor's with its listing), whole and cut to a bit count that is not a whole number of bytes
// (the first byte's low three bits say how many bits to drop) decoded again
// into the same packets; the first broken rule, or empty.
inline std::string InputFault(const BYTE* bytes, size_t size)
{
    CByteArray array;
    array.SetSize(static_cast<INT_PTR>(size));
    for (size_t i = 0; i < size; ++i)
        array[static_cast<INT_PTR>(i)] = bytes[i];
    const CAdvAnlzData whole(array);
    CCommunicationClassPacket request(array);
    CCommunicationWrapperPacket wrapper(array);
    CCommunicationNotificationPacket notification(array);
    CHubClassPacket hubRequest(array);
    CHubNotificationPacket hubReport(array);
    CPrinterClassPacket printer(array);
    CUSBHIDPacket hidReport(CUSBHIDPacket::ReportDescriptorKind, array);
    CUSBHIDPacket hidOthers[] = {CUSBHIDPacket(CUSBHIDPacket::ClassRequestKind, array),
                                 CUSBHIDPacket(CUSBHIDPacket::ClassDescriptorKind, array),
                                 CUSBHIDPacket(CUSBHIDPacket::PhysicalDescriptorKind, array)};
    const auto fault = [&](const CAdvAnlzData& data) {
        std::string found = PacketFault(request, data);
        if (found.empty())
            found = PacketFault(wrapper, data);
        if (found.empty())
            found = PacketFault(notification, data, ResponseFlag::SetWithFields);
        if (found.empty())
            found = PacketFault(hubRequest, data, ResponseFlag::SetWithFields);
        if (found.empty())
            found = PacketFault(hubReport, data);
        if (found.empty())
            found = PacketFault(printer, data, ResponseFlag::SetWithFields);
        if (found.empty())
            found = HidReportFault(hidReport, data);
        for (const CUSBHIDPacket& other : hidOthers)
            if (found.empty() && other.GetNumberOfReportItems() != -1)
                found = "a HID packet of kind " + std::to_string(other.GetKind()) + " has a listing";
        for (const CUSBHIDPacket& other : hidOthers)
            if (found.empty())
                found = PacketFault(other, data);
        return found;
    };
    const std::string found = fault(whole);
    if (!found.empty() || size == 0 || (bytes[0] & 7) == 0)
        return found;
    const CAdvAnlzData cut(array, static_cast<DWORD>(size * 8 - (bytes[0] & 7)));
    for (CReqRespProtocolPacket* packet :
         std::initializer_list<CReqRespProtocolPacket*>{&request, &wrapper, &notification, &hubRequest, &hubReport,
                                                        &printer})
        packet->RestructBy(cut);
    hidReport.RestructBy(cut);
    for (CUSBHIDPacket& other : hidOthers)
        other.RestructBy(cut);
    return fault(cut);
}

} // namespace kelvadectest
