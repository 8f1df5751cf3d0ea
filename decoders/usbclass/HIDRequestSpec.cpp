#include "decoders/usbclass/HIDRequestSpec.h"

#include "decoders/DecoderTables.h"
#include "decoders/usbclass/HIDClassTexts.h"

namespace {

const CFieldBlock kHIDRequestFieldBlock(HIDRequestFieldRows());

} // namespace

CUSBHIDRequestSpec::CUSBHIDRequestSpec() : CFieldBlockSpec(kHIDRequestFieldBlock)
{
    InitOptions();
}

CUSBHIDRequestSpec::~CUSBHIDRequestSpec() = default;

void CUSBHIDRequestSpec::InitOptions()
{
    for (const SOptionListRows& list : HIDRequestOptionLists())
        AddFieldOptionList(NewOptionList(list));
}

CString CUSBHIDRequestSpec::GetLayerFieldName(WORD fieldId) const
{
    return fieldId == HidRequestUnexpected ? CString() : CFieldBlockSpec::GetLayerFieldName(fieldId);
}

int CUSBHIDRequestSpec::InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int /*flag*/)
{
    CReqRespProtocolPacket* request = StartDecoding(packet);
    if (!request)
        return 0;
    ReadElements(data, *request);
    return CheckProtocol(*request) == 0 ? 1 : 0;
}

DWORD CUSBHIDRequestSpec::ReadElements(const CAdvAnlzData& data, CReqRespProtocolPacket& packet)
{
    SFieldCursor cursor(data, packet);
    const DWORD startBit = cursor.startBit;
    if (!cursor.DataRemains())
        return 0;
    int fields = 0;
    // One field of its default length, or of length bits; false when the
    // packet took none.
    const auto read = [&](WORD fieldId, ULONGLONG* number = nullptr, DWORD length = 0) {
        const BYTE added = length ? ReadNextField(cursor, fieldId, length, FieldBytesAsCaptured, number)
                                  : ReadNextField(cursor, fieldId, FieldBytesAsCaptured, number);
        if (added)
            ++fields;
        return added != 0;
    };

    ULONGLONG code = 0;
    ULONGLONG length = 0;
    read(HidRequestRecipient);
    read(HidRequestType);
    read(HidRequestDirection);
    read(HidRequestCode, &code);
    switch (code) {
    case HidGetReport:
    case HidSetReport:
        read(HidRequestReportId);
        read(HidRequestReportType);
        break;
    case HidGetIdle:
        read(HidRequestReportId);
        read(HidRequestZero);
        break;
    case HidSetIdle:
        read(HidRequestReportId);
        read(HidRequestDuration);
        break;
    case HidSetProtocol:
        read(HidRequestProtocolValue);
        break;
    default:
        read(HidRequestValue);
        break;
    }
    read(HidRequestIndex);
    read(HidRequestLength, &length);
    switch (code) {
    case HidGetReport:
    case HidSetReport:
        // wLength bytes; a wLength of 0 keeps the default of one byte.
        read(HidRequestReportData, nullptr, 8u * static_cast<DWORD>(length));
        break;
    case HidGetIdle:
        read(HidRequestIdleRate);
        break;
    case HidGetProtocol:
        read(HidRequestProtocolData);
        break;
    default:
        break;
    }
    // bRequest's option abbreviation, read from its rows by number.
    packet.SetRequestName(HIDRequestShortName(code));
    if (cursor.DataRemains())
        read(HidRequestUnexpected, nullptr, RestOfData);
    packet.SetNumberOfRequestFields(static_cast<BYTE>(fields));
    return cursor.startBit - startBit;
}
