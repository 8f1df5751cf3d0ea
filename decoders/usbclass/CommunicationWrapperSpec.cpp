#include "decoders/usbclass/CommunicationWrapperSpec.h"

#include "decoders/DecoderTables.h"

namespace {

const SFieldRow kCommunicationWrapperFields[] = {
    {WrapperSize, "Size", "bSize", "Size of wrapper in byte.", 0, 16},
    {WrapperDestination, "Destination Protocol ID", "bDstProtocol", "Destination protocol ID.", 16, 8},
    {WrapperSource, "Source Protocol ID", "bSrcProtocol", "Source protocol ID.", 24, 8},
    {WrapperData, "Data", "bData", "Data payload bytes.", 32, 65535},
};

const CFieldBlock kCommunicationWrapperFieldBlock(kCommunicationWrapperFields);

// The header bytes that the size counts besides the payload.
constexpr WORD kHeaderBytes = 4;

} // namespace

CCommunicationWrapperSpec::CCommunicationWrapperSpec() : CFieldBlockSpec(kCommunicationWrapperFieldBlock)
{
}

CCommunicationWrapperSpec::~CCommunicationWrapperSpec() = default;

int CCommunicationWrapperSpec::InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int /*flag*/)
{
    CReqRespProtocolPacket* wrapper = StartDecoding(packet);
    if (!wrapper)
        return 0;
    ReadElements(data, *wrapper);
    wrapper->SetNumberOfRequestFields(wrapper->GetNumberOfFields());
    return 1;
}

DWORD CCommunicationWrapperSpec::ReadElements(const CAdvAnlzData& data, CReqRespProtocolPacket& packet)
{
    if (data.GetLength() == 0)
        return 0;
    packet.SetRequestName("CommunicationWrapper");
    SFieldCursor cursor(data, packet);
    const DWORD startBit = cursor.startBit;

    ULONGLONG size = 0;
    ReadNextField(cursor, WrapperSize, FieldBytesAsCaptured, &size);
    if (!cursor.DataRemains())
        return cursor.startBit - startBit;
    const WORD sizeBytes = static_cast<WORD>(size);
    const DWORD payloadBits = sizeBytes >= kHeaderBytes ? 8u * (sizeBytes - kHeaderBytes) : 0;

    ReadNextField(cursor, WrapperDestination);
    if (!cursor.DataRemains())
        return cursor.startBit - startBit;
    ReadNextField(cursor, WrapperSource);
    if (!cursor.DataRemains())
        return cursor.startBit - startBit;
    // A payload of no announced length takes the field's default.
    if (payloadBits)
        ReadNextField(cursor, WrapperData, payloadBits);
    else
        ReadNextField(cursor, WrapperData);
    return cursor.startBit - startBit;
}

// --- CCommunicationWrapperPacket ----------------------------------------------------------

CCommunicationWrapperPacket::CCommunicationWrapperPacket()
    : CReqRespProtocolPacket(CCommunicationWrapperSpec::GetInstance())
{
}

CCommunicationWrapperPacket::CCommunicationWrapperPacket(const CAdvAnlzData& data) : CCommunicationWrapperPacket()
{
    RestructBy(data);
}

CCommunicationWrapperPacket::CCommunicationWrapperPacket(const CByteArray& bytes) : CCommunicationWrapperPacket()
{
    RestructBy(CAdvAnlzData(bytes));
}

CCommunicationWrapperPacket::~CCommunicationWrapperPacket() = default;
