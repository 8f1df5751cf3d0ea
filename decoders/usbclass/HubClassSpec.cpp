#include "decoders/usbclass/HubClassSpec.h"

#include "decoders/DecoderTables.h"
#include "decoders/usbclass/HubClassTexts.h"

#include <algorithm>
#include <array>
#include <span>

namespace {

const CFieldBlock kFieldBlock(HubClassFieldRows());

// The recipients whose requests have layouts of their own.
constexpr ULONGLONG kToHub = 0;   // the device: the hub itself
constexpr ULONGLONG kToPort = 3;  // other: one of its ports

// The SETUP fields after the header. A port's CLEAR_FEATURE splits wIndex
// into the port and a selector, a port's CLEAR_TT_BUFFER wValue into the
// buffer's address; other requests and recipients read them whole.
constexpr WORD kPlainSetup[] = {HubValue, HubIndex, HubLength};
constexpr WORD kPortFeatureSetup[] = {HubValue, HubPort, HubSelector, HubLength};
constexpr WORD kTtBufferSetup[] = {HubTtEndpoint, HubTtDeviceAddress, HubTtEndpointType, HubTtReserved,
                                   HubTtDirection,  HubIndex,          HubLength};

enum class Setup : BYTE
{
    Plain,
    PortFeature,  // to a port
    TtBuffer      // to a port
};

// What the data stage holds.
enum class Stage : BYTE
{
    None,
    Status,      // the hub's or a port's status words
    Descriptor,  // the hub descriptor, to the hub
    TtState      // the translator's state
};

// When the response flag (and the response name, where the row gives one)
// is written: before the SETUP fields, as not set or as set, or only once
// data follows wLength, as set. The name of a row without one is kept.
enum class Response : BYTE
{
    No,
    Yes,
    OnceDataFollows
};

struct SHubRequestRow
{
    BYTE code;
    const char* requestName;
    Setup setup;
    Stage stage;
    Response response;
    // Null: kept (GET_STATUS names its response by its status words).
    const char* responseName;
};

const SHubRequestRow kRequests[] = {
    {0, "Get Status", Setup::Plain, Stage::Status, Response::OnceDataFollows, nullptr},
    {1, "Clear Feature", Setup::PortFeature, Stage::None, Response::No, "Fselector"},
    {2, "Reserved For Get State", Setup::Plain, Stage::None, Response::No, nullptr},
    {3, "Set Feature", Setup::Plain, Stage::None, Response::No, nullptr},
    {4, "Reserved For Feature", Setup::Plain, Stage::None, Response::No, nullptr},
    {5, "Reserved For Feature", Setup::Plain, Stage::None, Response::No, nullptr},
    {6, "Get Descriptor", Setup::Plain, Stage::Descriptor, Response::Yes, "Descriptor"},
    {7, "Set Descriptor", Setup::Plain, Stage::Descriptor, Response::Yes, "Descriptor"},
    {8, "Clear TT Buffer", Setup::TtBuffer, Stage::None, Response::No, "TT Buffer"},
    {9, "Reset TT", Setup::Plain, Stage::None, Response::No, nullptr},
    {10, "Get TT State", Setup::Plain, Stage::TtState, Response::OnceDataFollows, "TT State"},
    {11, "Stop TT", Setup::Plain, Stage::None, Response::No, nullptr},
};

// Every code from 12 up, whatever its low bits.
const SHubRequestRow kUnknownRequest = {12, "UnKnown", Setup::Plain, Stage::None, Response::No, nullptr};

const SHubRequestRow& RequestRow(BYTE code)
{
    static const std::array<const SHubRequestRow*, 256> rows = [] {
        std::array<const SHubRequestRow*, 256> byCode;
        byCode.fill(&kUnknownRequest);
        for (const SHubRequestRow& row : kRequests)
            byCode[row.code] = &row;
        return byCode;
    }();
    return *rows[code];
}

// GET_STATUS's data by recipient: the status word, then the change word,
// each bit by bit.
struct SStatusWords
{
    ULONGLONG recipient;
    const char* responseName;
    // The first 0 ends them.
    WORD fields[18];
};

const SStatusWords kStatusWords[] = {
    {kToHub,
     "Hub Status",
     {HubLocalPower, HubOverCurrent, HubStatusReserved, HubLocalPowerChange, HubOverCurrentChange,
      HubChangeReserved}},
    {kToPort,
     "Port Status",
     {HubPortConnection, HubPortEnable, HubPortSuspend, HubPortOverCurrent, HubPortReset, HubPortStatusReserved,
      HubPortPower, HubPortLowSpeed, HubPortHighSpeed, HubPortTest, HubPortIndicator, HubPortStatusHighReserved,
      HubPortConnectionChange, HubPortEnableChange, HubPortSuspendChange, HubPortOverCurrentChange,
      HubPortResetChange, HubPortChangeReserved}},
};

const SStatusWords* StatusWords(ULONGLONG recipient)
{
    for (const SStatusWords& words : kStatusWords)
        if (words.recipient == recipient)
            return &words;
    return nullptr;
}

// The hub descriptor before its port bitmaps: length, type, the number of
// ports, wHubCharacteristics in its parts, the power-on time and the
// controller's current.
constexpr WORD kDescriptorHead[] = {HubDescLength,     HubDescType,      HubPortCount,   HubPowerSwitching,
                                    HubCompound,       HubOverCurrentMode, HubTtThinkTime, HubPortIndicators,
                                    HubCharacteristicsReserved, HubPowerOnToGood, HubControllerCurrent};

} // namespace

// A decoding under way: where it reads, and the fields it has counted on
// each side.
struct CHubClassSpec::SDecoding
{
    SFieldCursor cursor;
    CReqRespProtocolPacket& packet;
    bool dataStage = false;
    int requestFields = 0;
    int responseFields = 0;
};

// One port bitmap of the hub descriptor: its reserved bit 0 (and pad) and
// its per-port field, named after the port.
struct CHubClassSpec::SPortBitmap
{
    int index;
    WORD reservedId;
    WORD portId;
    const char* portName;
};

// --- CHubClassSpec ----------------------------------------------------------------------

CHubClassSpec::CHubClassSpec() : CFieldBlockSpec(kFieldBlock)
{
    InitOptions();
}

CHubClassSpec::~CHubClassSpec() = default;

void CHubClassSpec::InitOptions()
{
    for (const SOptionListRows& list : HubClassOptionLists())
        AddFieldOptionList(NewOptionList(list));
}

int CHubClassSpec::InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int /*flag*/)
{
    CReqRespProtocolPacket* request = StartDecoding(packet);
    if (!request)
        return 0;
    ReadElements(data, *request);
    return CheckProtocol(*request) == 0 ? 1 : 0;
}

bool CHubClassSpec::Read(SDecoding& decoding, const SSpecFieldAttr& attr, ULONGLONG* number, DWORD length)
{
    // The per-port fields' ids are read with their names, so that every
    // port keeps records of its own; the other ids are never renamed.
    const bool named = attr.m_wFieldId == HubRemovable || attr.m_wFieldId == HubPowerMask;
    if (!ReadFieldMatching(decoding.cursor, attr, length ? length : attr.m_dwLength,
                           named ? KeptCopyMatch::LayoutAndName : KeptCopyMatch::Layout, FieldBytesAsCaptured,
                           number))
        return false;
    ++(decoding.dataStage ? decoding.responseFields : decoding.requestFields);
    return decoding.cursor.DataRemains();
}

bool CHubClassSpec::Read(SDecoding& decoding, WORD fieldId, ULONGLONG* number, DWORD length)
{
    const SSpecFieldAttr* attr = kFieldBlock.Find(fieldId);
    return attr && Read(decoding, *attr, number, length);
}

DWORD CHubClassSpec::ReadElements(const CAdvAnlzData& data, CReqRespProtocolPacket& packet)
{
    SDecoding decoding{SFieldCursor(data, packet), packet};
    const DWORD startBit = decoding.cursor.startBit;
    ReadRequest(decoding);
    packet.SetNumberOfRequestFields(static_cast<BYTE>(decoding.requestFields));
    packet.SetNumberOfResponseFields(static_cast<BYTE>(decoding.responseFields));
    return decoding.cursor.startBit - startBit;
}

void CHubClassSpec::ReadRequest(SDecoding& decoding)
{
    if (!decoding.cursor.DataRemains())
        return;
    ULONGLONG recipient = 0;
    ULONGLONG code = 0;
    if (!Read(decoding, HubRecipient, &recipient) || !Read(decoding, HubType) || !Read(decoding, HubDirection) ||
        !Read(decoding, HubRequest, &code))
        return;
    const SHubRequestRow& row = RequestRow(static_cast<BYTE>(code));
    CReqRespProtocolPacket& packet = decoding.packet;
    packet.SetRequestName(row.requestName);
    if (row.response != Response::OnceDataFollows) {
        packet.SetHasResponse(row.response == Response::Yes ? 1 : 0);
        if (row.responseName)
            packet.SetResponseName(row.responseName);
    }

    std::span<const WORD> setup = kPlainSetup;
    if (recipient == kToPort && row.setup == Setup::PortFeature)
        setup = kPortFeatureSetup;
    else if (recipient == kToPort && row.setup == Setup::TtBuffer)
        setup = kTtBufferSetup;
    for (WORD id : setup)
        if (!Read(decoding, id))
            return;

    // Data follows wLength.
    decoding.dataStage = true;
    const SStatusWords* status = row.stage == Stage::Status ? StatusWords(recipient) : nullptr;
    if (row.response == Response::OnceDataFollows) {
        packet.SetHasResponse(1);
        const char* name = row.stage == Stage::Status ? (status ? status->responseName : nullptr) : row.responseName;
        if (name)
            packet.SetResponseName(name);
    }
    switch (row.stage) {
    case Stage::None:
        break;
    case Stage::Status:
        if (status)
            for (WORD id : status->fields)
                if (id == 0 || !Read(decoding, id))
                    break;
        break;
    case Stage::Descriptor:
        if (recipient == kToHub)
            ReadHubDescriptor(decoding);
        break;
    case Stage::TtState:
        if (Read(decoding, HubTtReturnFlag))
            Read(decoding, HubTtState);
        break;
    }
}

bool CHubClassSpec::ReadHubDescriptor(SDecoding& decoding)
{
    static const SPortBitmap removable{0, HubRemovableReserved, HubRemovable, kRemovablePortName};
    static const SPortBitmap powerMask{1, HubPowerMaskReserved, HubPowerMask, kPowerMaskPortName};
    ULONGLONG ports = 0;
    for (WORD id : kDescriptorHead)
        if (!Read(decoding, id, id == HubPortCount ? &ports : nullptr))
            return false;
    // One field per port in both bitmaps while the packet holds them all;
    // else each bitmap has half of the room left.
    const auto room = [&] { return CAdvAnlzPacket::MaxFields - decoding.packet.GetNumberOfFields(); };
    return ReadPortBitmap(decoding, removable, static_cast<int>(ports), room() / 2) &&
           ReadPortBitmap(decoding, powerMask, static_cast<int>(ports), room());
}

bool CHubClassSpec::ReadPortBitmap(SDecoding& decoding, const SPortBitmap& bitmap, int ports, int maxFields)
{
    // Bit 0 is reserved, bit p is port p's, and pad bits fill the last byte.
    const int pad = (8 - (ports + 1) % 8) % 8;
    if (!Read(decoding, bitmap.reservedId, nullptr, 1))
        return false;
    const int allFields = 1 + ports + (pad ? 1 : 0);
    // Too many ports: the last field takes the ports left and the pad.
    const int named = allFields <= maxFields ? ports : std::max(0, maxFields - 2);
    for (int port = 1; port <= named; ++port)
        if (!Read(decoding, PortAttr(bitmap, port)))
            return false;
    if (named < ports)
        return Read(decoding, bitmap.portId, nullptr, static_cast<DWORD>(ports - named + pad));
    return pad == 0 || Read(decoding, bitmap.reservedId, nullptr, static_cast<DWORD>(pad));
}

const SSpecFieldAttr& CHubClassSpec::PortAttr(const SPortBitmap& bitmap, int port)
{
    std::lock_guard<std::mutex> guard(m_PortAttrsLock);
    std::vector<std::unique_ptr<SSpecFieldAttr>>& attrs = m_PortAttrs[bitmap.index];
    if (attrs.size() <= static_cast<size_t>(port))
        attrs.resize(static_cast<size_t>(port) + 1);
    std::unique_ptr<SSpecFieldAttr>& attr = attrs[static_cast<size_t>(port)];
    if (!attr) {
        attr = std::make_unique<SSpecFieldAttr>(*kFieldBlock.Find(bitmap.portId));
        attr->m_strName.Format(bitmap.portName, port);
    }
    return *attr;
}

// --- CHubClassPacket --------------------------------------------------------------------

CHubClassPacket::CHubClassPacket() : CReqRespProtocolPacket(CHubClassSpec::GetInstance())
{
}

CHubClassPacket::CHubClassPacket(const CAdvAnlzData& data) : CHubClassPacket()
{
    RestructBy(data);
}

CHubClassPacket::CHubClassPacket(const CByteArray& bytes) : CHubClassPacket()
{
    RestructBy(CAdvAnlzData(bytes));
}

CHubClassPacket::~CHubClassPacket() = default;
