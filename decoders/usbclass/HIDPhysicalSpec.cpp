#include "decoders/usbclass/HIDPhysicalSpec.h"

#include "decoders/DecoderTables.h"
#include "decoders/usbclass/HIDClassTexts.h"

namespace {

const CFieldBlock kHIDPhysicalFieldBlock(HIDPhysicalFieldRows());

// Four fields of set 0, then three per entry: the entries whose first field
// a packet can still hold.
constexpr int kMostEntries = (CAdvAnlzPacket::MaxFields - 4 + 2) / 3;

SSpecFieldAttr NamedCopy(WORD fieldId, const char* format, int entry)
{
    SSpecFieldAttr attr(*kHIDPhysicalFieldBlock.Find(fieldId));
    attr.m_strName.Format(format, entry);
    return attr;
}

} // namespace

CUSBHIDPhysicalSpec::CUSBHIDPhysicalSpec() : CFieldBlockSpec(kHIDPhysicalFieldBlock)
{
    InitOptions();
    m_EntryAttrs.reserve(kMostEntries);
    for (int entry = 1; entry <= kMostEntries; ++entry)
        m_EntryAttrs.push_back({NamedCopy(HidPhysDesignator, kHidPhysicalDesignatorName, entry),
                                NamedCopy(HidPhysEffort, kHidPhysicalEffortName, entry),
                                NamedCopy(HidPhysQualifier, kHidPhysicalQualifierName, entry)});
}

CUSBHIDPhysicalSpec::~CUSBHIDPhysicalSpec() = default;

void CUSBHIDPhysicalSpec::InitOptions()
{
    for (const SOptionListRows& list : HIDPhysicalOptionLists())
        AddFieldOptionList(NewOptionList(list));
}

int CUSBHIDPhysicalSpec::InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int /*flag*/)
{
    CReqRespProtocolPacket* descriptor = StartDecoding(packet);
    if (!descriptor)
        return 0;
    ReadElements(data, *descriptor);
    return CheckProtocol(*descriptor) == 0 ? 1 : 0;
}

DWORD CUSBHIDPhysicalSpec::ReadElements(const CAdvAnlzData& data, CReqRespProtocolPacket& packet)
{
    SFieldCursor cursor(data, packet);
    const DWORD startBit = cursor.startBit;
    if (!cursor.DataRemains())
        return 0;
    packet.SetRequestName("Physical Descriptor");
    int fields = 0;
    const auto finish = [&] {
        packet.SetNumberOfRequestFields(static_cast<BYTE>(fields));
        return cursor.startBit - startBit;
    };
    const auto read = [&](WORD fieldId, ULONGLONG* number = nullptr) {
        const BYTE added = ReadNextField(cursor, fieldId, FieldBytesAsCaptured, number);
        if (added)
            ++fields;
        return added != 0;
    };
    const auto readNamed = [&](const SSpecFieldAttr& attr) {
        const BYTE added = ReadNamedField(cursor, attr, attr.m_dwLength);
        if (added)
            ++fields;
        return added != 0;
    };

    ULONGLONG entries = 0;
    read(HidPhysNumber, &entries);
    read(HidPhysLength);
    read(HidPhysPreference);
    read(HidPhysBias);
    for (ULONGLONG entry = 1; entry <= entries; ++entry) {
        if (!cursor.DataRemains())
            return finish();
        // Past the last entry a packet can hold nothing more is read.
        if (entry > m_EntryAttrs.size())
            break;
        const SEntryAttrs& attrs = m_EntryAttrs[static_cast<size_t>(entry - 1)];
        if (!readNamed(attrs.designator) || !readNamed(attrs.effort) || !readNamed(attrs.qualifier))
            break;
    }
    if (cursor.DataRemains() && ReadNextField(cursor, HidPhysUnexpected, RestOfData))
        ++fields;
    return finish();
}
