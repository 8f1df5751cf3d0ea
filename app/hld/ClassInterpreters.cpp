#include "app/hld/ClassInterpreters.h"

#include "app/model/HLDProtocolEndPoints.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "decoders/usbclass/CommunicationClassSpec.h"
#include "decoders/usbclass/CommunicationNotificationSpec.h"
#include "decoders/usbclass/HubClassSpec.h"

namespace {

// Setup type of a class request (bits 5 and 6 of bmRequestType).
constexpr BYTE kClassRequest = 1;

void emptyPackets(CObArray* packets)
{
    if (!packets)
        return;
    for (INT_PTR i = 0; i < packets->GetSize(); ++i)
        delete packets->GetAt(i);
    packets->RemoveAll();
}

} // namespace

CString BriefFieldText(const CReqRespProtocolPacket& packet, WORD fieldId)
{
    const BYTE index = packet.GetFieldIndex(fieldId);
    if (index == 0)
        return CString();
    DWORD bytes = 0;
    return packet.GetFieldBriefPattern(index, RadixBCD, bytes, RequestSide, BitTextMsbLeft, 0);
}

// --- class requests ----------------------------------------------------------------------------

void CHLDClassRequestInterpreter::Interpret(CTracePosition position)
{
    CUSBTransfer* transfer = TransferOf(position);
    if (!transfer || transfer->GetType() == CUSBTransfer::TypeNone)
        return;
    const CUSBSplit* first = transfer->GetSplitAt(0);
    if (!first)
        return;
    const int address = first->GetFieldValue(CUSBPacket::FieldAddress);
    const int endpoint = first->GetFieldValue(CUSBPacket::FieldEndpoint);
    if (address != GetDeviceAddress() || endpoint < 0 || !IsEndpointAssigned(static_cast<BYTE>(endpoint), 0))
        return;
    CByteArray setup;
    first->GetDataBytes(setup, FALSE);
    if (setup.GetSize() == 0 || transfer->GetSetupType() != kClassRequest)
        return;
    const std::unique_ptr<CReqRespProtocolPacket> packet(Decode(setup));
    AddItem(position, BriefFieldText(*packet, RequestField()), CString());
}

void CHLDClassRequestInterpreter::InterpretToPackets(CTracePosition position, CTracePosition*, CObArray* packets)
{
    emptyPackets(packets);
    CUSBTransfer* transfer = TransferOf(position);
    if (!transfer || !packets)
        return;
    CByteArray bytes;
    transfer->GetPayload(bytes, FALSE);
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
    if (address != GetDeviceAddress() || endpoint < 0 ||
        !IsEndpointAssigned(static_cast<BYTE>(endpoint), static_cast<BYTE>(direction)))
        return FALSE;
    CUSBTransaction* transaction = first->GetTransactionAt(0);
    if (first->GetType() != CUSBSplit::TypePlain || !transaction ||
        transaction->GetType() == CUSBTransaction::TypeSingle ||
        transaction->GetDirection() != CUSBTransaction::DirectionIn)
        return FALSE;
    transaction->GetDataBytes(data);
    return data.GetSize() > 0;
}

void CHLDCommNotificationInterpreter::Interpret(CTracePosition position)
{
    CByteArray data;
    if (!notificationData(position, data))
        return;
    const CCommunicationNotificationPacket packet(data);
    AddItem(position, BriefFieldText(packet, 27503), CString());
}

void CHLDCommNotificationInterpreter::InterpretToPackets(CTracePosition position, CTracePosition*, CObArray* packets)
{
    emptyPackets(packets);
    CByteArray data;
    if (!packets || !notificationData(position, data))
        return;
    packets->Add(new CCommunicationNotificationPacket(data));
}
