#include "decoders/usbclass/CommunicationClassSpec.h"

#include "decoders/DecoderTables.h"
#include "decoders/usbclass/CommunicationClassTexts.h"

#include <array>
#include <cstdint>

namespace {

const CFieldBlock kFieldBlock(CommunicationClassFieldRows());

// How a field of the data stage finds its length.
enum class Length : BYTE
{
    Default,           // the attribute's default length
    Bits,              // a fixed number of bits
    RequestBytes,      // wLength bytes
    RequestAddresses,  // wLength six-byte addresses
    MaskBytes,         // as many bytes as the field before says
    Rest               // all that remains
};

struct SRead
{
    WORD id = 0;
    Length rule = Length::Default;
    WORD bits = 0;
};

// What the data stage holds.
enum class Stage : BYTE
{
    Fields,             // the row's fields
    ByFeatureSelector,  // the communication feature that wValue selects
    LineStatus          // the line status with its call states
};

struct SRequestRow
{
    BYTE code;
    const char* requestName;
    // The parts of wValue, low bits first; the first 0 ends them. wIndex
    // (the interface) and the length field follow.
    WORD value[6];
    WORD lengthField;
    // The data stage's fields; the first without an id ends them.
    SRead data[4];
    // The name of the data stage; set when it gave fields.
    const char* responseName = nullptr;
    Stage stage = Stage::Fields;
};

const SRequestRow kRequests[] = {
    {0x00, "SendEncapsulatedCommand", {CdcValue}, CdcLength, {{CdcEncapsulatedCommand, Length::RequestBytes}},
     "EncapsulatedCommand"},
    {0x01, "GetEncapsulatedResponse", {CdcValue}, CdcLength, {{CdcEncapsulatedResponse, Length::RequestBytes}},
     "EncapsulatedResponse"},
    {0x02, "SetCommFeature", {CdcFeatureSelector}, CdcLength, {}, "CommFeature", Stage::ByFeatureSelector},
    {0x03, "GetCommFeature", {CdcFeatureSelector}, CdcLength, {}, "CommFeature", Stage::ByFeatureSelector},
    {0x04, "ClearCommFeature", {CdcFeatureSelector}, CdcLength, {}},
    {0x10, "SetAuxLineState", {CdcAuxLineState}, CdcLength, {}},
    {0x11, "SetHookState", {CdcRelayConfiguration}, CdcLength, {}},
    {0x12, "PulseSetup", {CdcPulseSetup}, CdcLength, {}},
    {0x13, "SendPulse", {CdcPulseCycles}, CdcLength, {}},
    {0x14, "SetPulseTime", {CdcPulseTiming}, CdcLength, {}},
    {0x15, "RingAuxJack", {CdcRings}, CdcLength, {}},
    {0x20, "SetLineCoding", {CdcValue}, CdcStructureSize,
     {{CdcDteRate}, {CdcCharFormat}, {CdcParityType}, {CdcDataBits}}, "LineCoding"},
    {0x21, "GetLineCoding", {CdcValue}, CdcStructureSize,
     {{CdcDteRate}, {CdcCharFormat}, {CdcParityType}, {CdcDataBits}}, "LineCoding"},
    {0x22, "SetControlLineState", {CdcPresentStatus, CdcCarrierActivity, CdcControlLineReserved}, CdcLength, {}},
    {0x23, "SendBreak", {CdcBreakDuration}, CdcLength, {}},
    {0x30, "SetRingerParms", {CdcValue}, CdcLength,
     {{CdcRingerPattern}, {CdcRingerVolume}, {CdcRingerReserved}, {CdcRingerExists}}, "RingerParms"},
    {0x31, "GetRingerParms", {CdcValue}, CdcLength,
     {{CdcRingerPattern}, {CdcRingerVolume}, {CdcRingerReserved}, {CdcRingerExists}}, "RingerParms"},
    {0x32, "SetOperationParms", {CdcOperationMode}, CdcLength, {}},
    {0x33, "GetOperationParms", {CdcValue}, CdcLength, {{CdcCurrentOperationMode}}, "OperationParms"},
    {0x34, "SetLineParms", {CdcLineStateChange}, CdcLength, {{CdcData, Length::RequestBytes}}, "LineParamsData"},
    {0x35, "GetLineParms", {CdcValue}, CdcStructureSize, {}, "LineParms", Stage::LineStatus},
    {0x36, "DialDigits", {CdcValue}, CdcLength, {{CdcDialingString, Length::RequestBytes}}, "DialDigits"},
    {0x37, "SetUnitParameter", {CdcEntityId, CdcParameterIndex}, CdcLength,
     {{CdcUnitParameter, Length::RequestBytes}}, "UnitParameterStructure"},
    {0x38, "GetUnitParameter", {CdcEntityId, CdcParameterIndex}, CdcLength,
     {{CdcUnitParameter, Length::RequestBytes}}, "UnitParameter"},
    {0x39, "ClearUnitParameter", {CdcEntityId, CdcParameterIndex}, CdcLength, {}},
    {0x3A, "GetProfile", {CdcValue}, CdcLength, {{CdcProfile, Length::Bits, 64}}, "Profile"},
    {0x40, "SetEthernetMulticastFilters", {CdcFilterNumber}, CdcLength,
     {{CdcMulticastAddresses, Length::RequestAddresses}}, "EthernetMulticastfilterData"},
    // The pattern takes the rest of the data stage: it is its last field.
    {0x41, "SetEthernetPowerManagementPatternFilter", {CdcFilterNumber}, CdcStructureSize,
     {{CdcMaskSize}, {CdcMask, Length::MaskBytes}, {CdcPattern, Length::Rest}},
     "EthernetPowerManagementPatternFilter"},
    {0x42, "GetEthernetPowerManagementPatternFilter", {CdcFilterNumber}, CdcLength,
     {{CdcPatternActive, Length::Bits, 16}}, "EthernetPowerManagementPatternFilter"},
    {0x43, "SetEthernetPacketFilter",
     {CdcPacketPromiscuous, CdcPacketAllMulticast, CdcPacketDirected, CdcPacketBroadcast, CdcPacketMulticast,
      CdcPacketFilterReserved},
     CdcLength, {}},
    {0x44, "GetEthernetStatistic", {CdcEthernetStatistic}, CdcLength, {{CdcData, Length::Bits, 32}},
     "EthernetStatistic"},
    {0x50, "SetAtmDataFormat", {CdcAtmDataFormat}, CdcLength, {}},
    {0x51, "GetAtmDeviceStatistics", {CdcAtmDeviceStatistic}, CdcLength, {{CdcData, Length::Bits, 32}},
     "AtmDeviceStatistics"},
    {0x52, "SetAtmDefaultVc", {CdcValue}, CdcLength, {{CdcVpiVci, Length::Bits, 24}}, "AtmDefaultVc"},
    {0x53, "GetAtmVcStatistics", {CdcAtmVcStatistic}, CdcLength, {{CdcData, Length::Bits, 32}},
     "AtmVcStatistics"},
};

// Every other request code.
const SRequestRow kReservedRequest = {0x00, "Reserved", {CdcValue}, CdcLength, {}};

const SRequestRow& RequestRow(BYTE code)
{
    static const std::array<const SRequestRow*, 256> rows = [] {
        std::array<const SRequestRow*, 256> byCode;
        byCode.fill(&kReservedRequest);
        for (const SRequestRow& row : kRequests)
            byCode[row.code] = &row;
        return byCode;
    }();
    return *rows[code];
}

// The length to read a data-stage field with, given wLength and the value
// of the field before; 0 for its default length.
DWORD LengthOf(const SRead& read, WORD requestLength, WORD previous)
{
    switch (read.rule) {
    case Length::Default:
        return 0;
    case Length::Bits:
        return read.bits;
    case Length::RequestBytes:
        return ScaledLength(requestLength, 8);
    case Length::RequestAddresses:
        return ScaledLength(requestLength, 48);
    case Length::MaskBytes:
        return ScaledLength(previous, 8);
    case Length::Rest:
        return CProtocolSpec::RestOfData;
    }
    return 0;
}

// The fields of one call state.
constexpr WORD kCallStateFields[] = {CdcCallStateValue, CdcCallStateChange, CdcCallStateReserved, CdcCallActive};
// The fields of the line status before its call states.
constexpr WORD kLineStatusFields[] = {CdcLineStatusLength, CdcRingerBitmap, CdcLineStateIndex, CdcLineStateReserved,
                                      CdcLineActive};
// The bytes of the line status before its call states.
constexpr int kLineStatusBytes = 10;

constexpr BYTE kAbstractState = 1;
constexpr BYTE kCountrySetting = 2;

} // namespace

// --- CCommunicationClassSpec ------------------------------------------------------------

CCommunicationClassSpec::CCommunicationClassSpec() : CFieldBlockSpec(kFieldBlock)
{
    InitOptions();
}

CCommunicationClassSpec::~CCommunicationClassSpec() = default;

void CCommunicationClassSpec::InitOptions()
{
    for (const SOptionListRows& list : CommunicationClassOptionLists())
        AddFieldOptionList(NewOptionList(list));
}

int CCommunicationClassSpec::InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int /*flag*/)
{
    CReqRespProtocolPacket* request = StartDecoding(packet);
    if (!request)
        return 0;
    ReadRequestFields(data, *request);
    return CheckProtocol(*request) == 0 ? 1 : 0;
}

BYTE CCommunicationClassSpec::ReadField(SFieldCursor& cursor, WORD fieldId, ULONGLONG* number, DWORD length)
{
    return length == 0 ? ReadNextField(cursor, fieldId, FieldBytesAsCaptured, number)
                       : ReadNextField(cursor, fieldId, length, FieldBytesAsCaptured, number);
}

DWORD CCommunicationClassSpec::ReadRequestFields(const CAdvAnlzData& data, CReqRespProtocolPacket& packet)
{
    const int before = packet.GetNumberOfFields();
    SFieldCursor cursor(data, packet);
    const DWORD startBit = cursor.startBit;
    if (data.GetLength() == 0) {
        packet.SetNumberOfRequestFields(0);
        packet.SetNumberOfResponseFields(0);
        return 0;
    }
    // bmRequestType low bits first, then bRequest.
    ULONGLONG request = 0;
    ReadField(cursor, CdcRecipient);
    ReadField(cursor, CdcType);
    ReadField(cursor, CdcDirection);
    ReadField(cursor, CdcRequest, &request);
    const SRequestRow& row = RequestRow(static_cast<BYTE>(request));

    ULONGLONG selector = 0;
    for (WORD id : row.value) {
        if (id == 0)
            break;
        ReadField(cursor, id, id == CdcFeatureSelector ? &selector : nullptr);
    }
    ULONGLONG length = 0;
    ReadField(cursor, CdcInterface);
    ReadField(cursor, row.lengthField, &length);
    const int requestFields = packet.GetNumberOfFields() - before;

    switch (row.stage) {
    case Stage::Fields: {
        ULONGLONG previous = 0;
        for (const SRead& read : row.data) {
            if (read.id == 0)
                break;
            const DWORD bits = LengthOf(read, static_cast<WORD>(length), static_cast<WORD>(previous));
            ReadField(cursor, read.id, &previous, bits);
        }
        break;
    }
    case Stage::ByFeatureSelector:
        ReadCommFeatureFields(cursor, static_cast<BYTE>(selector));
        break;
    case Stage::LineStatus:
        ReadLineParamFields(cursor);
        break;
    }

    // The counts are the fields the packet took, which a packet can hold.
    const int responseFields = packet.GetNumberOfFields() - before - requestFields;
    packet.SetNumberOfRequestFields(static_cast<BYTE>(requestFields));
    packet.SetNumberOfResponseFields(static_cast<BYTE>(responseFields));
    packet.SetHasResponse(responseFields > 0 ? 1 : 0);
    if (responseFields > 0 && row.responseName)
        packet.SetResponseName(row.responseName);
    packet.SetRequestName(row.requestName);
    return cursor.startBit - startBit;
}

void CCommunicationClassSpec::ReadCommFeatureFields(SFieldCursor& cursor, BYTE selector)
{
    if (selector == kAbstractState) {
        for (WORD id : {CdcIdleSetting, CdcDataMultiplexed, CdcAbstractStateReserved})
            ReadField(cursor, id);
    } else if (selector == kCountrySetting) {
        ReadField(cursor, CdcCountryCode);
    }
}

void CCommunicationClassSpec::ReadLineParamFields(SFieldCursor& cursor)
{
    ULONGLONG structureLength = 0;
    for (WORD id : kLineStatusFields)
        ReadField(cursor, id, id == CdcLineStatusLength ? &structureLength : nullptr);
    // The call states the structure's length announces, four bytes each,
    // a part of one counting whole. They are read while data remains: a
    // length that runs past the data makes no empty entries. At the
    // packet's field limit its last field holds the rest of the call states.
    const int16_t extra = static_cast<int16_t>(static_cast<WORD>(structureLength) - kLineStatusBytes);
    int callStates = extra > 0 ? (extra + 3) / 4 : 0;
    for (; callStates > 0 && cursor.DataRemains(); --callStates)
        for (WORD id : kCallStateFields)
            ReadField(cursor, id);
}

// --- CCommunicationClassPacket ----------------------------------------------------------

CCommunicationClassPacket::CCommunicationClassPacket() : CReqRespProtocolPacket(CCommunicationClassSpec::GetInstance())
{
}

CCommunicationClassPacket::CCommunicationClassPacket(const CAdvAnlzData& data) : CCommunicationClassPacket()
{
    RestructBy(data);
}

CCommunicationClassPacket::CCommunicationClassPacket(const CByteArray& bytes) : CCommunicationClassPacket()
{
    RestructBy(CAdvAnlzData(bytes));
}

CCommunicationClassPacket::~CCommunicationClassPacket() = default;
