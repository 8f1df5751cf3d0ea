#include "decoders/usbclass/CommunicationNotificationSpec.h"

#include "decoders/DecoderTables.h"
#include "decoders/usbclass/CommunicationNotificationTexts.h"

#include <array>

namespace {

const CFieldBlock kFieldBlock(CommunicationNotificationFieldRows());

// What the notification's data holds.
enum class Stage : BYTE
{
    Fields,     // the row's fields, each of its default length
    CallState,  // the extra bytes the call state change value announces
    LineState   // the line state structure, wLength bytes
};

struct SNotificationRow
{
    BYTE code;
    // Also the response name of a notification with data.
    const char* name;
    // The parts of wValue, low bits first; the first 0 ends them. wIndex
    // (the interface) and the length field follow.
    WORD value[2];
    WORD lengthField;
    // The data's fields; the first 0 ends them.
    WORD data[8];
    Stage stage = Stage::Fields;
};

const SNotificationRow kNotifications[] = {
    {0x00, "NetworkConnection", {NotifyNetworkConnection}, NotifyLength, {}},
    {0x01, "ResponseAvailable", {NotifyValue}, NotifyLength, {}},
    {0x08, "AuxJackHookState", {NotifyHookState}, NotifyLength, {}},
    {0x09, "RingDetect", {NotifyValue}, NotifyLength, {}},
    // The UART state bitmap: seven state bits, nine reserved.
    {0x20, "SerialState", {NotifyValue}, NotifyLength,
     {NotifyRxCarrier, NotifyTxCarrier, NotifyBreak, NotifyRingSignal, NotifyFraming, NotifyParity, NotifyOverRun,
      NotifyUartReserved}},
    // The change value in the low byte of wValue, the call index in the
    // high one.
    {0x28, "CallStateChange", {NotifyCallStateChange, NotifyCallIndex}, NotifyLength, {}, Stage::CallState},
    {0x29, "LineStateChange", {NotifyLineStateChange}, NotifyDataLength, {}, Stage::LineState},
    {0x2A, "ConnectionSpeedChange", {NotifyValue}, NotifyLength, {NotifyUpstreamRate, NotifyDownstreamRate}},
};

// Every other code.
const SNotificationRow kReservedNotification = {0x00, "Reserved", {NotifyValue}, NotifyLength, {}};

const SNotificationRow& NotificationRow(BYTE code)
{
    static const std::array<const SNotificationRow*, 256> rows = [] {
        std::array<const SNotificationRow*, 256> byCode;
        byCode.fill(&kReservedNotification);
        for (const SNotificationRow& row : kNotifications)
            byCode[row.code] = &row;
        return byCode;
    }();
    return *rows[code];
}

// The extra bytes of a call state change, by its value; other values have
// none. The strings whose sizes an incoming call gives are not decoded.
struct SCallStateData
{
    BYTE value;
    WORD fields[4];
};

const SCallStateData kCallStateData[] = {
    {3, {NotifyRingback}},
    {4, {NotifyConnection}},
    {5, {NotifyRingingPattern, NotifyCallTimeSize, NotifyCallingNumberSize, NotifyCallingNameSize}},
};

} // namespace

// --- CCommunicationNotificationSpec -----------------------------------------------------

CCommunicationNotificationSpec::CCommunicationNotificationSpec() : CFieldBlockSpec(kFieldBlock)
{
    InitOptions();
}

CCommunicationNotificationSpec::~CCommunicationNotificationSpec() = default;

void CCommunicationNotificationSpec::InitOptions()
{
    for (const SOptionListRows& list : CommunicationNotificationOptionLists())
        AddFieldOptionList(NewOptionList(list));
}

int CCommunicationNotificationSpec::InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet,
                                                        int /*flag*/)
{
    CReqRespProtocolPacket* notification = StartDecoding(packet);
    if (!notification)
        return 0;
    ReadRequestFields(data, *notification);
    return CheckProtocol(*notification) == 0 ? 1 : 0;
}

DWORD CCommunicationNotificationSpec::ReadRequestFields(const CAdvAnlzData& data, CReqRespProtocolPacket& packet)
{
    const int before = packet.GetNumberOfFields();
    SFieldCursor cursor(data, packet);
    const DWORD startBit = cursor.startBit;
    if (data.GetLength() == 0) {
        packet.SetNumberOfRequestFields(0);
        packet.SetNumberOfResponseFields(0);
        return 0;
    }
    // bmRequestType low bits first, then bNotification; an empty code
    // counts as 0.
    ULONGLONG code = 0;
    ReadNextField(cursor, NotifyRecipient);
    ReadNextField(cursor, NotifyType);
    ReadNextField(cursor, NotifyDirection);
    ReadNextField(cursor, NotifyCode, FieldBytesAsCaptured, &code);
    const SNotificationRow& row = NotificationRow(static_cast<BYTE>(code));

    ULONGLONG changeValue = 0;
    for (WORD id : row.value) {
        if (id == 0)
            break;
        ReadNextField(cursor, id, FieldBytesAsCaptured, id == NotifyCallStateChange ? &changeValue : nullptr);
    }
    ULONGLONG length = 0;
    ReadNextField(cursor, NotifyInterface);
    ReadNextField(cursor, row.lengthField, FieldBytesAsCaptured, &length);
    const int requestFields = packet.GetNumberOfFields() - before;

    const bool hasData = row.stage != Stage::Fields || row.data[0] != 0;
    switch (row.stage) {
    case Stage::Fields:
        for (WORD id : row.data) {
            if (id == 0)
                break;
            ReadNextField(cursor, id);
        }
        break;
    case Stage::CallState:
        for (const SCallStateData& extra : kCallStateData) {
            if (extra.value != changeValue)
                continue;
            for (WORD id : extra.fields)
                if (id != 0)
                    ReadNextField(cursor, id);
        }
        break;
    case Stage::LineState: {
        // wLength bytes; a length of 0 keeps the field's default.
        const DWORD bits = ScaledLength(static_cast<WORD>(length), 8);
        if (bits == 0)
            ReadNextField(cursor, NotifyLineStateStructure);
        else
            ReadNextField(cursor, NotifyLineStateStructure, bits);
        break;
    }
    }

    // The counts are the fields the packet took. A notification with data
    // has a response, even when the data holds no field (a call state
    // change without extra bytes); one without keeps its earlier response
    // name.
    packet.SetNumberOfRequestFields(static_cast<BYTE>(requestFields));
    packet.SetNumberOfResponseFields(static_cast<BYTE>(packet.GetNumberOfFields() - before - requestFields));
    packet.SetHasResponse(hasData ? 1 : 0);
    if (hasData)
        packet.SetResponseName(row.name);
    packet.SetRequestName(row.name);
    return cursor.startBit - startBit;
}

// --- CCommunicationNotificationPacket ---------------------------------------------------

CCommunicationNotificationPacket::CCommunicationNotificationPacket()
    : CReqRespProtocolPacket(CCommunicationNotificationSpec::GetInstance())
{
}

CCommunicationNotificationPacket::CCommunicationNotificationPacket(const CAdvAnlzData& data)
    : CCommunicationNotificationPacket()
{
    RestructBy(data);
}

CCommunicationNotificationPacket::CCommunicationNotificationPacket(const CByteArray& bytes)
    : CCommunicationNotificationPacket()
{
    RestructBy(CAdvAnlzData(bytes));
}

CCommunicationNotificationPacket::~CCommunicationNotificationPacket() = default;
