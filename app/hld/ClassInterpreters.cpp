/*
 * Turns USB transfers into captions and decoded packets for the class decoders. The request
 * decoders share one path: ClassRequestOf filters the transfer, the concrete Decode builds a
 * packet, Caption names it and AddItem records the row. InterpretToPackets works apart from that,
 * emptying the given array and decoding the payload anew. The encapsulated decoders run the
 * communication class path first and then append the message found in the data stage.
 * Notifications go through notificationData instead, which takes the transfers of TypeNone that
 * the request path turns away.
 */
#include "app/hld/ClassInterpreters.h"

#include "app/model/HLDProtocolEndPoints.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "decoders/usbclass/CommunicationClassSpec.h"
#include "decoders/usbclass/CommunicationNotificationSpec.h"
#include "app/descriptors/USBDescriptors.h"
#include "common/AdvAnlzData.h"
#include "decoders/seriallink/ATCommandSpec.h"
#include "decoders/seriallink/PPPSpec.h"
#include "decoders/usbclass/HIDReportSpec.h"
#include "decoders/usbclass/HubClassSpec.h"
#include "decoders/usbclass/HubNotificationSpec.h"
#include "decoders/usbclass/PrinterClassSpec.h"

namespace {

// Setup type of a class request (bits 5 and 6 of bmRequestType).
constexpr BYTE kClassRequest = 1;

} // namespace

// The array holds plain pointers, so each packet is deleted before RemoveAll drops the pointers. A
// null array is accepted, which lets the InterpretToPackets methods call this before they test
// their argument.
void EmptyDecodedPackets(CObArray* packets)
{
    if (!packets)
        return;
    for (INT_PTR i = 0; i < packets->GetSize(); ++i)
        delete packets->GetAt(i);
    packets->RemoveAll();
}

CString BriefFieldText(const CReqRespProtocolPacket& packet, WORD fieldId)
{
    const BYTE index = packet.GetFieldIndex(fieldId);
    // Index 0 means that the packet lacks the field, so it must not be passed on as a field
    // position.
    if (index == 0)
        return CString();
    DWORD bytes = 0;
    return packet.GetFieldBriefPattern(index, RadixBCD, bytes, RequestSide, BitTextMsbLeft, 0);
}

// --- class requests ----------------------------------------------------------------------------

CUSBTransfer* CHLDClassRequestInterpreter::ClassRequestOf(const CTracePosition& position, CByteArray& setup) const
{
    // Emptied first so that an early return leaves no bytes of a former transfer. A request that
    // is not of the class type still leaves its setup bytes here, so callers must go by the
    // returned pointer and not by the array.
    setup.RemoveAll();
    CUSBTransfer* transfer = TransferOf(position);
    if (!transfer || transfer->GetType() == CUSBTransfer::TypeNone)
        return nullptr;
    const CUSBSplit* first = transfer->GetSplitAt(0);
    if (!first)
        return nullptr;
    const int address = first->GetFieldValue(CUSBPacket::FieldAddress);
    const int endpoint = first->GetFieldValue(CUSBPacket::FieldEndpoint);
    // The sign test comes before the cast because a value of -1 would become endpoint 255 as a
    // BYTE. Direction 0 is passed for the control endpoint, whereas the notification path passes
    // the direction of its split.
    if (address != GetDeviceAddress() || endpoint < 0 || !IsEndpointAssigned(static_cast<BYTE>(endpoint), 0))
        return nullptr;
    first->GetDataBytes(setup, FALSE);
    // A bmRequestType of 0x21 has 01 in bits 5 and 6 and passes; 0x80, a standard request, has 00
    // there and is turned away.
    if (setup.GetSize() == 0 || transfer->GetSetupType() != kClassRequest)
        return nullptr;
    return transfer;
}

CString CHLDClassRequestInterpreter::Caption(const CReqRespProtocolPacket& packet, const CUSBTransfer&) const
{
    return BriefFieldText(packet, RequestField());
}

void CHLDClassRequestInterpreter::Interpret(CTracePosition position)
{
    CByteArray setup;
    const CUSBTransfer* transfer = ClassRequestOf(position, setup);
    if (!transfer)
        return;
    // The packet is decoded from the setup bytes alone, as the caption needs just the request
    // name, and it is freed once the row is added. A Caption that wants the data stage has to
    // fetch it from the transfer.
    const std::unique_ptr<CReqRespProtocolPacket> packet(Decode(setup));
    AddItem(position, Caption(*packet, *transfer), CString());
}

void CHLDClassRequestInterpreter::InterpretToPackets(CTracePosition position, CTracePosition*, CObArray* packets)
{
    // Emptied before the tests below, so a position without a transfer leaves an empty array and
    // not the packets of the former one.
    EmptyDecodedPackets(packets);
    CUSBTransfer* transfer = TransferOf(position);
    if (!transfer || !packets)
        return;
    CByteArray bytes;
    transfer->GetPayload(bytes, FALSE);
    // The array now owns the packet; the next EmptyDecodedPackets on it deletes it.
    packets->Add(Decode(bytes));
}

CReqRespProtocolPacket* CHLDHubInterpreter::Decode(const CByteArray& bytes) const
{
    return new CHubClassPacket(bytes);
}

CReqRespProtocolPacket* CHLDCommClassInterpreter::Decode(const CByteArray& bytes) const
{
    return new CCommunicationClassPacket(bytes);
}

CReqRespProtocolPacket* CHLDPrinterInterpreter::Decode(const CByteArray& bytes) const
{
    return new CPrinterClassPacket(bytes);
}

// --- HID ------------------------------------------------------------------------------------------

CReqRespProtocolPacket* CHLDHIDInterpreter::Decode(const CByteArray& bytes) const
{
    // This decoder is built in two steps: the constructor sets the kind and RestructBy then
    // decodes the bytes, while the hub, printer and communication packets take their bytes in the
    // constructor.
    auto* packet = new CUSBHIDPacket(CUSBHIDPacket::ClassRequestKind);
    packet->RestructBy(CAdvAnlzData(bytes));
    return packet;
}

void CHLDHIDInterpreter::InterpretDescriptorObject(CTracePosition position, CObArray* packets,
                                                   CUSBDesNonStandard* descriptor)
{
    CTracePosition at;
    if (!descriptor || !packets || !TransferOf(position, &at))
        return;
    int kind = -1;
    // Each accepted type picks the decoder kind. The default case leaves without a packet or a
    // row, so kind is set whenever the code below the switch runs.
    switch (descriptor->GetRequestedType()) {
    case 0x21:
        kind = CUSBHIDPacket::ClassDescriptorKind;
        break;
    case 0x22:
        kind = CUSBHIDPacket::ReportDescriptorKind;
        break;
    case 0x23:
        kind = CUSBHIDPacket::PhysicalDescriptorKind;
        break;
    default:
        return;
    }
    CByteArray bytes;
    descriptor->GetData(bytes);
    auto packet = std::make_unique<CUSBHIDPacket>(kind);
    packet->RestructBy(CAdvAnlzData(bytes));
    // A packet of one field holds nothing decoded; one of none comes from
    // a kind whose decoder this library lacks.
    if (packet->GetNumberOfFields() <= 1)
        return;
    // The caption must be read before release, which hands the packet to the array and leaves the
    // smart pointer null.
    const CString caption = packet->GetRequestName();
    packets->Add(packet.release());
    AddItem(position, caption, CString());
}

void CHLDHIDInterpreter::DecodeClassDescriptor(const CByteArray& bytes, BYTE type, BYTE, BYTE, BYTE,
                                               CObArray& packets) const
{
    if (type != 0x21)
        return;
    auto packet = std::make_unique<CUSBHIDPacket>(CUSBHIDPacket::ClassDescriptorKind);
    packet->RestructBy(CAdvAnlzData(bytes));
    // Adds to whatever the caller's array already holds and records no row, unlike
    // InterpretDescriptorObject.
    packets.Add(packet.release());
}

// --- AT commands and PPP in encapsulated requests -----------------------------------------------

namespace {

// This id has to stay equal to the one CHLDCommClassInterpreter::RequestField returns: that one
// gives the caption its request name, this one decides whether a carried message follows it.
constexpr WORD kCdcRequestField = 25003;
constexpr WORD kCdcDataStageField = 25014;

// Whether the CDC packet is an encapsulated command or response request.
bool isEncapsulated(const CReqRespProtocolPacket& packet)
{
    CAdvAnlzData value;
    const BYTE index = packet.GetFieldIndex(kCdcRequestField);
    // A missing or empty field must be caught here, since a value read as 0 would count as an
    // encapsulated command.
    if (index == 0 || packet.GetFieldData(index, value, RequestSide) == 0)
        return false;
    const BYTE request = value.Cast8Bits();
    // In the communication class 0 sends an encapsulated command and 1 gets an encapsulated
    // response. SET_LINE_CODING, 0x20, yields false and keeps its plain caption.
    return request == 0 || request == 1;
}

} // namespace

CString CHLDEncapsulatedInterpreter::Caption(const CReqRespProtocolPacket& packet, const CUSBTransfer& transfer) const
{
    CString caption = CHLDCommClassInterpreter::Caption(packet, transfer);
    if (!isEncapsulated(packet))
        return caption;
    // The packet was decoded from setup bytes only, so the carried message is taken from the
    // transfer. Without a data stage the caption stays the bare request name.
    CByteArray data;
    transfer.GetDataStagePayload(data);
    if (data.GetSize() > 0)
        caption += CarriedCaption(data);
    return caption;
}

void CHLDEncapsulatedInterpreter::InterpretToPackets(CTracePosition position, CTracePosition* second,
                                                     CObArray* packets)
{
    // The base call empties the array and puts the class request at index 0, where the code below
    // looks for it. The array stays empty when the position has no transfer.
    CHLDCommClassInterpreter::InterpretToPackets(position, second, packets);
    if (!packets || packets->GetSize() == 0)
        return;
    const auto* cdc = dynamic_cast<const CReqRespProtocolPacket*>(packets->GetAt(0));
    if (!cdc || !isEncapsulated(*cdc) || !cdc->GetHasResponse())
        return;
    CAdvAnlzData stage;
    if (const BYTE index = cdc->GetFieldIndex(kCdcDataStageField))
        cdc->GetFieldData(index, stage, RequestSide);
    CByteArray bytes;
    stage.GetStream(bytes);
    // The length is in bits, so a stage of 80 bits gives 10 bytes. Setting the size makes the
    // array exactly as long as the stage, whatever length GetStream left it.
    bytes.SetSize(static_cast<INT_PTR>(stage.GetLength() / 8));
    packets->Add(DecodeCarried(bytes));
}

CString CHLDATCommandInterpreter::CarriedCaption(const CByteArray& data) const
{
    return "-" + CATCommandPacket(data).GetATFormatName();
}

CReqRespProtocolPacket* CHLDATCommandInterpreter::DecodeCarried(const CByteArray& bytes) const
{
    return new CATCommandPacket(bytes);
}

// The bytes are not looked at: every data stage that is not empty gets the same text.
CString CHLDPPPInterpreter::CarriedCaption(const CByteArray&) const
{
    return "- PPP Packet";
}

CReqRespProtocolPacket* CHLDPPPInterpreter::DecodeCarried(const CByteArray& bytes) const
{
    return new CPPPPacket(bytes);
}

// --- communication notifications ----------------------------------------------------------------

BOOL CHLDCommNotificationInterpreter::notificationData(const CTracePosition& position, CByteArray& data) const
{
    data.RemoveAll();
    CUSBTransfer* transfer = TransferOf(position);
    if (!transfer || transfer->GetType() != CUSBTransfer::TypeNone)
        return FALSE;
    const CUSBSplit* first = transfer->GetSplitAt(0);
    if (!first)
        return FALSE;
    const int address = first->GetFieldValue(CUSBPacket::FieldAddress);
    const int endpoint = first->GetFieldValue(CUSBPacket::FieldEndpoint);
    const int direction = first->GetDirection();
    // The direction counts here, so the assignment is asked about the endpoint together with the
    // way the split runs.
    if (address != GetDeviceAddress() || endpoint < 0 ||
        !IsEndpointAssigned(static_cast<BYTE>(endpoint), static_cast<BYTE>(direction)))
        return FALSE;
    CUSBTransaction* transaction = first->GetTransactionAt(0);
    if (first->GetType() != CUSBSplit::TypePlain || !transaction ||
        transaction->GetType() == CUSBTransaction::TypeSingle ||
        transaction->GetDirection() != CUSBTransaction::DirectionIn)
        return FALSE;
    transaction->GetDataBytes(data);
    // A transaction without data, such as an IN that the device answered with NAK, passes the
    // tests above but gives no notification.
    return data.GetSize() > 0;
}

void CHLDCommNotificationInterpreter::Interpret(CTracePosition position)
{
    CByteArray data;
    if (!notificationData(position, data))
        return;
    const CCommunicationNotificationPacket packet(data);
    // If the decoded packet lacks this field the caption is empty, yet the row is still added.
    AddItem(position, BriefFieldText(packet, 27503), CString());
}

void CHLDCommNotificationInterpreter::InterpretToPackets(CTracePosition position, CTracePosition*, CObArray* packets)
{
    EmptyDecodedPackets(packets);
    CByteArray data;
    if (!packets || !notificationData(position, data))
        return;
    packets->Add(new CCommunicationNotificationPacket(data));
}

// --- hub notifications ------------------------------------------------------------------------

void CHLDHubNotificationInterpreter::Interpret(CTracePosition position)
{
    if (!GetProtocolEntry() || GetProtocolEntry()->GetProtocolType() != 3)
        return;
    CByteArray data;
    if (!notificationData(position, data))
        return;
    bool changed = false;
    // Data of 00 02 reads "Is Changed". Data of 00 00 00 04 reads "No Changes", because the fourth
    // byte lies past the limit.
    for (INT_PTR i = 0; i < data.GetSize() && i < 3; ++i)
        changed = changed || data[i] != 0;
    AddItem(position, changed ? "Is Changed" : "No Changes", CString());
}

void CHLDHubNotificationInterpreter::InterpretToPackets(CTracePosition position, CTracePosition*, CObArray* packets)
{
    EmptyDecodedPackets(packets);
    CByteArray data;
    if (!packets || !notificationData(position, data))
        return;
    // Cut to the three bytes that Interpret looks at, so the packet and the caption rest on the
    // same data. Shorter data is left alone, since SetSize would lengthen it.
    if (data.GetSize() > 3)
        data.SetSize(3);
    packets->Add(new CHubNotificationPacket(data));
}
