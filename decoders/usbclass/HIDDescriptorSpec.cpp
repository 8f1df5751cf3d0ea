#include "decoders/usbclass/HIDDescriptorSpec.h"

#include "decoders/DecoderTables.h"
#include "decoders/usbclass/HIDClassTexts.h"

namespace {

const CFieldBlock kHIDDescriptorFieldBlock(HIDDescriptorFieldRows());

// The fixed part, in order.
constexpr WORD kFixedFields[] = {HidDescLength, HidDescType, HidDescVersion, HidDescCountry};

} // namespace

CUSBHIDSpec::CUSBHIDSpec() : CFieldBlockSpec(kHIDDescriptorFieldBlock)
{
    InitOptions();
}

CUSBHIDSpec::~CUSBHIDSpec() = default;

void CUSBHIDSpec::InitOptions()
{
    for (const SOptionListRows& list : HIDDescriptorOptionLists())
        AddFieldOptionList(NewOptionList(list));
}

int CUSBHIDSpec::InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int /*flag*/)
{
    CReqRespProtocolPacket* descriptor = StartDecoding(packet);
    if (!descriptor)
        return 0;
    ReadElements(data, *descriptor);
    return CheckProtocol(*descriptor) == 0 ? 1 : 0;
}

DWORD CUSBHIDSpec::ReadElements(const CAdvAnlzData& data, CReqRespProtocolPacket& packet)
{
    SFieldCursor cursor(data, packet);
    const DWORD startBit = cursor.startBit;
    if (!cursor.DataRemains())
        return 0;
    packet.SetRequestName("HID Descriptor");
    int fields = 0;
    const auto read = [&](WORD fieldId, ULONGLONG* number = nullptr, DWORD length = 0) {
        const BYTE added = length ? ReadNextField(cursor, fieldId, length, FieldBytesAsCaptured, number)
                                  : ReadNextField(cursor, fieldId, FieldBytesAsCaptured, number);
        if (added)
            ++fields;
        return added != 0;
    };

    for (WORD id : kFixedFields)
        read(id);
    ULONGLONG announced = 0;
    read(HidDescNumDescriptors, &announced);
    // The pairs as announced, past the end of the data too; the packet's
    // field limit ends them.
    for (ULONGLONG pair = 0; pair < announced; ++pair)
        if (!read(HidDescType) || !read(HidDescClassLength))
            break;
    if (cursor.DataRemains())
        read(HidDescUnexpected, nullptr, RestOfData);
    packet.SetNumberOfRequestFields(static_cast<BYTE>(fields));
    return cursor.startBit - startBit;
}
