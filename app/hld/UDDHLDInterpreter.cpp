/*
 * Decodes USB traffic with a user's script. The constructor compiles the script and takes its
 * transfer definition and endpoint requirement from the engine; BindEndpoints then fits that
 * requirement to the device's real endpoints, which the stage tests compare against.
 * InterpretToPackets sorts a trace item into a standard descriptor request, a control command or a
 * staged command. A staged command is gathered by walking the device's items through command, data
 * and status stages (numbered 0, 1 and 2), joining their bytes into one message. The script engine
 * turns the bytes into a packet, and record lists the result and hands the packet to the caller's
 * array.
 */
#include "app/hld/UDDHLDInterpreter.h"

#include "app/descriptors/USBDescriptors.h"
#include "app/exerciser/EndpointConfig.h"
#include "app/hld/ClassInterpreters.h"
#include "app/hld/ScriptLogPath.h"
#include "app/hld/UDDFieldFormatStore.h"
#include "app/model/HLDProtocolEndPoints.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "asl/ProtocolTransferDefinition.h"
#include "asl/UDDInterpreterEngine.h"
#include "asl/UDDPacket.h"
#include "asl/UDDTransferRequirement.h"

#include <memory>
#include <vector>

namespace {

// Passed to stepDevice as the endpoint filter when a walk is not confined to one endpoint number.
constexpr BYTE kAnyEndpoint = 0xFF;
// Script endpoint types.
constexpr BYTE kScriptInterrupt = 2;
constexpr BYTE kScriptIsochronous = 3;

constexpr int kGetDescriptor = 6;
constexpr int kSetDescriptor = 7;

// Adds to the end and leaves the target's existing bytes in place, so a caller wanting a plain
// copy empties the target first.
void Append(CByteArray& target, const CByteArray& bytes)
{
    for (INT_PTR i = 0; i < bytes.GetSize(); ++i)
        target.Add(bytes[i]);
}

// NYET counts as accepted: a high-speed device answers with it when it took the data but is not
// ready for the next packet.
bool Acked(int handshake)
{
    return handshake == CUSBPacket::PidAck || handshake == CUSBPacket::PidNyet;
}

// The script's endpoint type for the configuration's (isochronous 1, bulk
// 2, interrupt 3).
BYTE ScriptTypeOf(BYTE configType)
{
    // The two numberings overlap with different meanings: 1 becomes 3, 2 becomes 1 and 3 becomes
    // 2. An interrupt endpoint's 3 passed on unmapped would read as isochronous, and
    // acceptsEndpointCommand would then stop asking for its acknowledgement.
    switch (configType) {
    case CEndpointConfig::kTypeIsochronous:
        return kScriptIsochronous;
    case CEndpointConfig::kTypeBulk:
        return 1;
    case CEndpointConfig::kTypeInterrupt:
        return kScriptInterrupt;
    default:
        // Equals neither the interrupt nor the isochronous constant, so such an endpoint is walked
        // without an endpoint filter and its commands need an acknowledgement.
        return 0xFF;
    }
}

} // namespace

// The script is compiled once, here, and its parameters can be fetched only after that. The
// parameters, definition and requirement are borrowed from the engine; the destructor deletes the
// engine alone.
CUDDHLDInterpreter::CUDDHLDInterpreter(const CString& scriptPath)
    : m_pEngine(new CUDDInterpreterEngine(ZEMProductUSB)), m_strScriptPath(scriptPath)
{
    m_pEngine->Reset();
    m_pEngine->LoadAndCompileScript(scriptPath, hld::ScriptLogPath(scriptPath), 1);
    m_pParameters = m_pEngine->GetUDDUSBExtractionParameters();
    // When the engine yields no parameters, the definition and requirement are not fetched. The
    // public entry points that need them test for null, while the private decoding methods rely on
    // InterpretToPackets having done so.
    if (m_pParameters) {
        m_pDefinition = m_pParameters->GetTransferDefinition();
        m_pRequirement = m_pParameters->GetTransferRequirment();
    }
}

CUDDHLDInterpreter::~CUDDHLDInterpreter()
{
    delete m_pEngine;
}

// Null stands for "no errors" as well as for "no engine", so a caller can test the pointer alone.
const CErrorHandler* CUDDHLDInterpreter::GetScriptErrors() const
{
    return m_pEngine && m_pEngine->GetNumberOfErrors() > 0 ? m_pEngine->GetErrorHandler() : nullptr;
}

CString CUDDHLDInterpreter::GetProtocolName() const
{
    return m_pParameters ? m_pParameters->GetProtocolName() : CString();
}

// The settings are looked up by script path, so they belong to the script and not to this
// interpreter. Without a store the result is null, which CUDDFieldTree::Build accepts.
CUDDScriptFieldFormats* CUDDHLDInterpreter::GetFieldFormats() const
{
    return m_pFormatStore ? m_pFormatStore->FindOrAddScript(m_strScriptPath) : nullptr;
}

// --- endpoint binding ---------------------------------------------------------------------

void CUDDHLDInterpreter::BindEndpoints()
{
    // Works in three ways, tried in order: by the ids already stored in the entry, by being the
    // sole endpoint, or, for two endpoints, by direction. With three or more endpoints nothing is
    // bound unless all of them have ids.
    CHLDProtocolEndPoints* entry = GetProtocolEntry();
    if (!entry || !m_pRequirement)
        return;
    struct SAssigned
    {
        BYTE number;
        BYTE direction;
        CString id;
    };
    std::vector<SAssigned> assigned;
    CStringArray& ids = entry->GetEndpointIds();
    for (int i = 0; i < entry->GetEndpointCount(); ++i) {
        BYTE direction = 0;
        const BYTE number = entry->GetEndpoint(i, direction);
        // Endpoint 0 is the control endpoint and is not one the script's requirement is matched
        // with. The id list may be shorter than the endpoint list; a missing id is taken as empty.
        if (number != 0)
            assigned.push_back({number, direction, i < ids.GetSize() ? ids[i] : CString()});
    }
    const size_t m = assigned.size();
    // The counts must agree exactly: two assigned endpoints against a script that asks for three
    // leave the requirement as it was.
    if (m == 0 || static_cast<int>(m) != m_pRequirement->GetEndPointCount())
        return;

    const BYTE address = GetDeviceAddress();
    // An endpoint the configuration does not know keeps the script's own
    // type and maximum packet size.
    const auto bind = [&](int index, const CString& id, const SAssigned& endpoint) {
        // A negative index means the stored id is not one the script defines; that endpoint is
        // passed over and the others are still bound.
        if (index < 0)
            return;
        // Type and size are read under the id the slot has now, before SetEndpoint overwrites the
        // slot.
        const CString current = m_pRequirement->GetEndPointId(index);
        BYTE type = m_pRequirement->GetEndPointType(current);
        DWORD size = m_pRequirement->GetMaximumPacketSize(current);
        if (m_pEndpointConfig && m_pEndpointConfig->GetType(address, endpoint.number, endpoint.direction) !=
                                     CEndpointConfig::kTypeNone) {
            type = ScriptTypeOf(m_pEndpointConfig->GetType(address, endpoint.number, endpoint.direction));
            size = static_cast<DWORD>(m_pEndpointConfig->GetMaxPacketSize(address, endpoint.number,
                                                                          endpoint.direction));
        }
        m_pRequirement->SetEndpoint(index, id, endpoint.number, type, size, endpoint.direction);
    };
    // Stores the chosen id in the entry, at the endpoint's place in the entry's own list. That
    // place can differ from its index in assigned, since endpoint 0 was left out there. With ids
    // stored for all endpoints, the next call binds by id.
    const auto writeId = [&](const SAssigned& endpoint, const CString& id) {
        for (int i = 0; i < entry->GetEndpointCount(); ++i) {
            BYTE direction = 0;
            if (entry->GetEndpoint(i, direction) == endpoint.number && direction == endpoint.direction) {
                ids.SetAtGrow(i, id);
                return;
            }
        }
    };

    bool allNamed = true;
    for (const SAssigned& endpoint : assigned)
        allNamed = allNamed && !endpoint.id.IsEmpty();
    // One missing id is enough to drop the stored ids and go on to matching by count and
    // direction.
    if (allNamed) {
        for (const SAssigned& endpoint : assigned)
            bind(m_pRequirement->GetEndPointIndex(endpoint.id), endpoint.id, endpoint);
        return;
    }
    if (m == 1) {
        const CString id = m_pRequirement->GetEndPointId(0);
        bind(0, id, assigned[0]);
        ids.SetAtGrow(0, id);
        return;
    }
    if (m != 2)
        return;
    const CString first = m_pRequirement->GetEndPointId(0);
    const CString second = m_pRequirement->GetEndPointId(1);
    // Read before the first bind, which replaces the direction held in slot 0.
    const BYTE firstDirection = m_pRequirement->GetEndPointDirection(first);
    int chosen = -1;
    // The first assigned endpoint with the direction of the script's first endpoint takes slot 0.
    // If both have that direction, the earlier one in the entry wins.
    for (size_t i = 0; i < assigned.size() && chosen < 0; ++i)
        if (assigned[i].direction == firstDirection)
            chosen = static_cast<int>(i);
    if (chosen >= 0) {
        const SAssigned& a = assigned[static_cast<size_t>(chosen)];
        // With exactly two endpoints, 1 - chosen is the other one: chosen 0 gives 1, chosen 1
        // gives 0.
        const SAssigned& b = assigned[static_cast<size_t>(1 - chosen)];
        bind(0, first, a);
        writeId(a, first);
        bind(1, second, b);
        writeId(b, second);
        return;
    }
    // Neither endpoint has the direction of the script's first one, so the entry's order decides.
    bind(0, first, assigned[0]);
    bind(1, second, assigned[1]);
}

BOOL CUDDHLDInterpreter::MatchesCommandEndpoint(BYTE endpoint, BYTE direction) const
{
    if (!m_pDefinition || !m_pRequirement)
        return FALSE;
    const unsigned char kind = m_pDefinition->GetProtocolCommandType();
    // Endpoint 0 carries control transfers, so it matches when the script puts its command there,
    // and also when the command type is undefined. The direction is not looked at.
    if (endpoint == 0)
        return kind == CommandInControlTransfer || kind == CommandInControlDataStage || kind == CommandUndefined
                   ? TRUE
                   : FALSE;
    const CString& command = m_pDefinition->GetProtocolCommandEndPointId();
    // A direction of 0 acts as a wildcard: the endpoint number alone then decides.
    return endpoint == m_pRequirement->GetEndPointNumber(command) &&
                   (direction == 0 || direction == m_pRequirement->GetEndPointDirection(command))
               ? TRUE
               : FALSE;
}

// --- the trace -------------------------------------------------------------------------------

bool CUDDHLDInterpreter::readItem(const CTracePosition& at, SItem& item) const
{
    // Everything is reset first, so a reused SItem keeps nothing from the item before. An endpoint
    // of -1 equals no byte value in the toggle list.
    item.transfer = nullptr;
    item.address = item.endpoint = -1;
    item.direction = 0;
    item.splitType = item.transactionType = -1;
    item.handshake = 0;
    item.hasTransaction = false;
    item.data.RemoveAll();
    IHLDTrace* trace = GetTrace();
    if (!trace || at.GetPage() < 0)
        return false;
    item.transfer = trace->GetHLDTransfer(at.GetPage(), at.GetTransferIndex());
    const CUSBSplit* split = item.transfer ? item.transfer->GetSplitAt(0) : nullptr;
    if (!split)
        return false;
    item.address = split->GetFieldValue(CUSBPacket::FieldAddress);
    item.splitType = split->GetType();
    CUSBTransaction* transaction = split->GetTransactionAt(0);
    // A split without a transaction still counts as read: the result is true, with the address
    // set, the endpoint at -1 and no data. Callers that need a transaction test hasTransaction.
    // The values come from the first transaction of the first split.
    if (transaction) {
        item.hasTransaction = true;
        item.endpoint = transaction->GetFieldValue(CUSBPacket::FieldEndpoint);
        item.direction = transaction->GetDirection();
        item.transactionType = transaction->GetType();
        item.handshake = transaction->GetHandshakePid();
        transaction->GetDataBytes(item.data);
    }
    return true;
}

// Moves to the device's next item, or to the previous one when forward is false. On failure the
// position stays where it was, so the caller still holds the last valid item.
bool CUDDHLDInterpreter::stepDevice(CTracePosition& at, int endpointFilter, bool forward) const
{
    IHLDTrace* trace = GetTrace();
    if (!trace)
        return false;
    CTracePosition next;
    trace->FindHLDDeviceTransfer(next, at, GetDeviceAddress(), endpointFilter, forward ? TRUE : FALSE);
    // A negative page is how the search reports that nothing was found.
    if (next.GetPage() < 0)
        return false;
    at = next;
    return true;
}

// --- decoding --------------------------------------------------------------------------------

void CUDDHLDInterpreter::InterpretToPackets(CTracePosition position, CTracePosition*, CObArray* packets)
{
    // Earlier results are cleared before any check, so a call that decodes nothing does not leave
    // the packets of the previous item behind.
    EmptyDecodedPackets(packets);
    if (!packets || !m_pDefinition || !m_pRequirement)
        return;
    CTracePosition at;
    CUSBTransfer* transfer = TransferOf(position, &at);
    if (!transfer)
        return;
    // Items that are no control transfer, and control transfers whose setup type is not 0, may
    // carry the script's commands. What remains is standard requests, of which the descriptor ones
    // are decoded below.
    if (transfer->GetType() == CUSBTransfer::TypeNone || transfer->GetSetupType() != 0) {
        if (m_pDefinition->GetProtocolCommandType() == CommandInControlTransfer)
            DecodeControlCommand(position, transfer, packets);
        else
            DecodeStagedCommand(at, transfer, packets);
        return;
    }
    const BYTE request = transfer->GetSetupRequest();
    if (request != kGetDescriptor && request != kSetDescriptor)
        return;
    const BYTE type = transfer->GetSetupDescriptorType();
    // Descriptor types the script does not define are skipped, so they do not produce a runtime
    // error item.
    if (!m_pEngine->IsDescriptorTypeDefined(type))
        return;
    CByteArray bytes;
    transfer->GetDataStagePayload(bytes);
    if (!bytes.IsEmpty())
        DecodeDescriptorBytes(position, bytes, packets, type);
}

// Decodes a descriptor the caller already holds. The position serves as the place to list the
// result under and must belong to a transfer. Packets are added to those already in the array, and
// the script needs no transfer definition here.
void CUDDHLDInterpreter::InterpretDescriptorObject(CTracePosition position, CObArray* packets,
                                                   CUSBDesNonStandard* descriptor)
{
    CTracePosition at;
    if (!descriptor || !packets || !TransferOf(position, &at))
        return;
    CByteArray bytes;
    descriptor->GetData(bytes);
    DecodeDescriptorBytes(position, bytes, packets, descriptor->GetDescriptorType());
}

// Decodes for the caller alone: no item is listed and m_lastBytes is left untouched. The caller's
// array receives ownership of the packet; one without fields is deleted here.
void CUDDHLDInterpreter::DecodeClassDescriptor(const CByteArray& bytes, BYTE type, BYTE interfaceClass,
                                               BYTE subClass, BYTE protocol, CObArray& packets) const
{
    if (!m_pEngine)
        return;
    auto packet = std::make_unique<CUDDPacket>();
    m_pEngine->InterpretDescriptor(bytes, *packet, type, interfaceClass, subClass, protocol);
    if (packet->GetNumberOfFileds() != 0)
        packets.Add(packet.release());
}

void CUDDHLDInterpreter::DecodeControlCommand(const CTracePosition& position, CUSBTransfer* transfer,
                                              CObArray* packets)
{
    // The setup type must be the one the script names; the request number is not compared on this
    // path, unlike in acceptsDataStageCommand.
    if (transfer->GetType() == CUSBTransfer::TypeNone ||
        transfer->GetSetupType() != m_pRequirement->GetControlTransferType())
        return;
    CByteArray bytes;
    transfer->GetPayload(bytes, FALSE);
    if (!bytes.IsEmpty())
        DecodePacketBytes(position, bytes, packets);
}

void CUDDHLDInterpreter::DecodeStagedCommand(const CTracePosition& position, CUSBTransfer* transfer,
                                             CObArray* packets)
{
    const unsigned char kind = m_pDefinition->GetProtocolCommandType();
    if (kind != CommandOnEndpoint && kind != CommandInControlDataStage)
        return;
    // Two choices are made here: whether the script defines the command alone or also later
    // stages, and whether the command travels in a control data stage or on an endpoint of its
    // own.
    if (m_pDefinition->IsCommandOnlyDefined()) {
        if (kind == CommandInControlDataStage)
            DecodeDataStageCommandOnly(position, transfer, packets);
        else
            DecodeEndpointCommandOnly(position, packets);
    } else if (kind == CommandInControlDataStage) {
        DecodeDataStageCommandTransfer(position, transfer, packets);
    } else {
        DecodeEndpointCommandTransfer(position, packets);
    }
}

// Fills bytes only when the transfer is accepted. Acceptance does not promise data: a transfer
// with an empty data stage passes, and the callers test for that.
bool CUDDHLDInterpreter::acceptsDataStageCommand(CUSBTransfer* transfer, CByteArray& bytes) const
{
    const CUSBSplit* split = transfer->GetSplitAt(0);
    if (transfer->GetType() == CUSBTransfer::TypeNone || !split ||
        split->GetFieldValue(CUSBPacket::FieldAddress) != GetDeviceAddress() ||
        transfer->GetSetupType() != m_pRequirement->GetControlTransferType() ||
        !IsListedControlRequest(transfer->GetSetupRequest()))
        return false;
    transfer->GetDataStagePayload(bytes);
    return true;
}

void CUDDHLDInterpreter::DecodeDataStageCommandOnly(const CTracePosition& position, CUSBTransfer* transfer,
                                                    CObArray* packets)
{
    CByteArray bytes;
    if (acceptsDataStageCommand(transfer, bytes) && !bytes.IsEmpty())
        DecodePacketBytes(position, bytes, packets);
}

void CUDDHLDInterpreter::DecodeDataStageCommandTransfer(const CTracePosition& position, CUSBTransfer* transfer,
                                                        CObArray* packets)
{
    CByteArray message;
    if (!acceptsDataStageCommand(transfer, message))
        return;
    CTracePosition p = position;
    // The control transfer is the whole command stage, so the search for the next stage starts one
    // item later. If the trace ends here, the command is decoded by itself.
    if (!stepDevice(p, kAnyEndpoint, true)) {
        if (!message.IsEmpty())
            DecodePacketBytes(position, message, packets);
        return;
    }
    CollectAfterCommand(position, p, message, packets);
}

// Tells whether the item at the position begins a command on the script's command endpoint. The
// cheap tests on the item come first; IsCommandStart, which walks back through the trace, comes
// last.
bool CUDDHLDInterpreter::acceptsEndpointCommand(const CTracePosition& position, bool refusePing) const
{
    const CString& command = m_pDefinition->GetProtocolCommandEndPointId();
    SItem item;
    if (!readItem(position, item) || !item.hasTransaction)
        return false;
    // Not null here: readItem succeeds only with a split, and hasTransaction was tested above.
    const CUSBSplit* split = item.transfer->GetSplitAt(0);
    if (item.transfer->GetType() != CUSBTransfer::TypeNone || item.address != GetDeviceAddress() ||
        split->GetFieldValue(CUSBPacket::FieldEndpoint) != m_pRequirement->GetEndPointNumber(command) ||
        item.splitType != CUSBSplit::TypePlain || item.direction != m_pRequirement->GetEndPointDirection(command) ||
        item.transactionType == CUSBTransaction::TypeSingle)
        return false;
    // A PING carries no data. It is refused when a whole transfer is to be followed, so that
    // decoding starts at the packet holding the command bytes.
    if (refusePing && item.transactionType == CUSBTransaction::TypePing)
        return false;
    // Isochronous transactions have no handshake, so an acknowledgement can be demanded from the
    // other types only.
    if (m_pRequirement->GetEndPointType(command) != kScriptIsochronous && !Acked(item.handshake))
        return false;
    return IsCommandStart(position, GetDeviceAddress()) ? true : false;
}

void CUDDHLDInterpreter::DecodeEndpointCommandOnly(const CTracePosition& position, CObArray* packets)
{
    if (!acceptsEndpointCommand(position, false))
        return;
    CTracePosition p = position;
    CByteArray bytes;
    bool incomplete = false;
    // The incomplete flag is not looked at afterwards: with no later stage to find, whatever was
    // collected is decoded, even if the trace ended early.
    CollectStage(0, m_pDefinition->GetProtocolCommandEndPointId(), p, bytes, incomplete);
    if (!bytes.IsEmpty())
        DecodePacketBytes(position, bytes, packets);
}

void CUDDHLDInterpreter::DecodeEndpointCommandTransfer(const CTracePosition& position, CObArray* packets)
{
    if (!acceptsEndpointCommand(position, true))
        return;
    CTracePosition p = position;
    CByteArray message;
    bool incomplete = false;
    CollectStage(0, m_pDefinition->GetProtocolCommandEndPointId(), p, message, incomplete);
    // The command broke off or a required stage was missed, so later stages are not searched; the
    // bytes collected so far are still decoded.
    if (incomplete) {
        if (!message.IsEmpty())
            DecodePacketBytes(position, message, packets);
        return;
    }
    // CollectStage has moved p past the command, to the item where the search for the next stage
    // begins; position still names the command's item, under which the result is listed.
    CollectAfterCommand(position, p, message, packets);
}

// Adds the data and status stages to the command's bytes in message and decodes the sum. Every way
// out goes through finish, so a transfer cut short at any point still shows what was gathered. The
// walk changes its own copy of the position.
void CUDDHLDInterpreter::CollectAfterCommand(const CTracePosition& position, CTracePosition p,
                                             CByteArray& message, CObArray* packets)
{
    const auto finish = [&] {
        if (!message.IsEmpty())
            DecodePacketBytes(position, message, packets);
    };
    SItem item;
    bool incomplete = false;
    // The data stage, or the status stage when the status comes first.
    bool dataFound = false;
    for (;;) {
        // A toggle endpoint marks the end of the transfer, as does an item that cannot be read.
        if (!readItem(p, item) || IsToggleEndpoint(item.endpoint)) {
            finish();
            return;
        }
        if (IsStageEndpoint(item.endpoint, item.direction, 1)) {
            dataFound = true;
            break;
        }
        // A status item sets no incomplete flag and leads straight to the status search, which
        // finds it again at the unchanged p. A command item means a new transfer has begun, so
        // this one ends.
        if (IsOtherStageEndpoint(item.endpoint, item.direction, 1, incomplete)) {
            if (incomplete) {
                finish();
                return;
            }
            break;
        }
        if (!stepDevice(p, kAnyEndpoint, true)) {
            finish();
            return;
        }
    }
    if (dataFound) {
        CString id;
        const int count = m_pDefinition->GetNumberOfProtocolDataEndPointIds();
        // Finds which of the script's data ids fits the item, because the id decides the packet
        // size and filter CollectStage uses. The last id is taken if none before it fits.
        for (int i = 0; i < count && id.IsEmpty(); ++i) {
            const CString candidate = m_pDefinition->GetProtocolDataEndPointId(static_cast<unsigned char>(i));
            if (isEndpointOf(candidate, item.endpoint, item.direction) || i == count - 1)
                id = candidate;
        }
        CByteArray bytes;
        CollectStage(1, id, p, bytes, incomplete);
        Append(message, bytes);
        if (incomplete) {
            finish();
            return;
        }
    }
    // The status search.
    for (;;) {
        if (!readItem(p, item) || IsToggleEndpoint(item.endpoint)) {
            finish();
            return;
        }
        if (IsStageEndpoint(item.endpoint, item.direction, 2))
            break;
        // A new command or more data before the status ends the transfer without a status stage.
        // Items of endpoints the script does not use are stepped over.
        if (IsOtherStageEndpoint(item.endpoint, item.direction, 2, incomplete) ||
            !stepDevice(p, kAnyEndpoint, true)) {
            finish();
            return;
        }
    }
    CByteArray bytes;
    CollectStage(2, m_pDefinition->GetProtocolStatusEndPointId(), p, bytes, incomplete);
    Append(message, bytes);
    finish();
}

// Gathers one stage's bytes from p onward. On a normal end p rests on the first item after the
// stage, ready for the next search. The flag is raised when the stage breaks off; it is not
// cleared at the start, so callers pass it in as false.
void CUDDHLDInterpreter::CollectStage(BYTE stage, const CString& id, CTracePosition& p, CByteArray& bytes,
                                      bool& incomplete) const
{
    bytes.RemoveAll();
    SItem item;
    if (!readItem(p, item)) {
        incomplete = true;
        return;
    }
    const int address = item.address;
    int endpoint = item.endpoint;
    int direction = item.direction;
    // An interrupt endpoint is followed by its own number, so traffic of other endpoints between
    // its packets is not seen. For other types all of the device's items are visited, which lets a
    // change of stage be noticed.
    const int filter =
        m_pRequirement->GetEndPointType(id) == kScriptInterrupt ? m_pRequirement->GetEndPointNumber(id) : kAnyEndpoint;
    const UINT stageMax = m_pDefinition->GetStageMaxSize(stage);
    const DWORD packetSize = m_pRequirement->GetMaximumPacketSize(id);
    bool skip = false;
    for (;;) {
        if (!skip) {
            // The stage's own endpoint is tested first: where one endpoint serves two stages, its
            // packets count for the stage being collected.
            if (IsStageEndpoint(endpoint, direction, stage)) {
                // A packet that would exceed the script's limit is left out whole. With a limit of
                // 1000 and 512 bytes held, another 512 would make 1024, so the stage ends
                // incomplete with 512.
                if (static_cast<UINT>(bytes.GetSize()) + static_cast<UINT>(item.data.GetSize()) > stageMax) {
                    incomplete = true;
                    return;
                }
                Append(bytes, item.data);
                // With a packet size of 512, packets of 512, 512 and 31 bytes give 1055 bytes and
                // the third ends the stage. After 512 and 512 alone the walk goes on until a
                // zero-length packet, another stage or a break.
                if (static_cast<DWORD>(item.data.GetSize()) != packetSize) {
                    // A short packet, zero-length included, ends the stage.
                    if (!stepDevice(p, filter, true))
                        incomplete = true;
                    return;
                }
            } else if (IsOtherStageEndpoint(endpoint, direction, stage, incomplete)) {
                return;
            }
        }
        skip = false;
        const int previousDirection = direction;
        if (!stepDevice(p, filter, true) || !readItem(p, item)) {
            incomplete = true;
            return;
        }
        endpoint = item.endpoint;
        direction = item.direction;
        // An item in the same direction goes back to the top, where it is added, ends the stage or
        // is ignored. A toggle endpoint or a change of direction has to be explained first.
        if (!IsToggleEndpoint(endpoint) && direction == previousDirection)
            continue;
        // The item belongs to another stage; the top of the loop meets it again and returns with p
        // resting on it.
        if (IsOtherStageEndpoint(endpoint, direction, stage, incomplete))
            continue;
        incomplete = true;
        // For these addresses the break is final, and the interrupt exception below is not tried.
        if (m_pEndpointConfig && m_pEndpointConfig->IsNoBreakAddress(address))
            return;
        if (m_pEndpointConfig &&
            m_pEndpointConfig->GetType(address, endpoint, direction) == CEndpointConfig::kTypeInterrupt) {
            // Interleaved interrupt traffic of another endpoint.
            direction = previousDirection;
            incomplete = false;
            skip = true;
            continue;
        }
        return;
    }
}

// Walks backward from the position until an earlier item settles whether a command can begin here.
// Reaching the start of the trace, or an item without a transaction, counts as a start.
BOOL CUDDHLDInterpreter::IsCommandStart(const CTracePosition& position, BYTE address) const
{
    const CString& command = m_pDefinition->GetProtocolCommandEndPointId();
    const int number = m_pRequirement->GetEndPointNumber(command);
    const int direction = m_pRequirement->GetEndPointDirection(command);
    const int filter = m_pRequirement->GetEndPointType(command) == kScriptInterrupt ? number : kAnyEndpoint;
    CTracePosition p = position;
    for (;;) {
        SItem item;
        if (!stepDevice(p, filter, false))
            return TRUE;
        if (!readItem(p, item) || !item.hasTransaction)
            return TRUE;
        if (item.address != address)
            continue;
        const bool ping = item.transactionType == CUSBTransaction::TypePing;
        if (!ping && item.endpoint == number && item.direction == direction) {
            const DWORD n = static_cast<DWORD>(item.data.GetSize());
            // A full packet before this one means the command is still running. With a packet size
            // of 64, an earlier 64-byte packet makes this item its continuation, while one of 31
            // bytes had already ended its command. Sizes above the script's command limit do not
            // count as a command's part.
            if (n >= m_pRequirement->GetMaximumPacketSize(command) && n <= m_pDefinition->GetMaxCommandSize())
                return FALSE;
            // The earlier command still waits for its required status, so this packet belongs to
            // that transfer, for example as outgoing data on the endpoint that also carries
            // commands.
            if (m_pDefinition->IsStageDefined(2) && !m_pDefinition->IsStageOptional(2) &&
                !isEndpointOf(m_pDefinition->GetProtocolStatusEndPointId(), item.endpoint, item.direction))
                return FALSE;
            return TRUE;
        }
        if (ping)
            continue;
        if (IsToggleEndpoint(item.endpoint))
            return TRUE;
        // Data in another direction or endpoint, or a status, closes the command before it, so the
        // packet at the position opens a new one.
        if (isDataEndpoint(item.endpoint, item.direction) ||
            isEndpointOf(m_pDefinition->GetProtocolStatusEndPointId(), item.endpoint, item.direction))
            return TRUE;
    }
}

// --- stage classification ----------------------------------------------------------------------

BOOL CUDDHLDInterpreter::IsListedControlRequest(BYTE request) const
{
    const int count = m_pRequirement->GetNumberOfControlTransferRequests();
    for (int i = 0; i < count; ++i)
        if (m_pRequirement->GetControlTransferRequest(static_cast<BYTE>(i)) == request)
            return TRUE;
    return FALSE;
}

// Compares endpoint numbers without the direction, so a listed number covers both IN and OUT.
BOOL CUDDHLDInterpreter::IsToggleEndpoint(int endpoint) const
{
    CByteArray toggles;
    m_pDefinition->GetToggleEndPoints(toggles);
    for (INT_PTR i = 0; i < toggles.GetSize(); ++i)
        if (toggles[i] == endpoint)
            return TRUE;
    return FALSE;
}

bool CUDDHLDInterpreter::isEndpointOf(const CString& id, int endpoint, int direction) const
{
    // The index is tested before number and direction are fetched, so an empty id, or one the
    // requirement does not know, matches no endpoint.
    return !id.IsEmpty() && m_pRequirement->GetEndPointIndex(id) >= 0 &&
           m_pRequirement->GetEndPointNumber(id) == endpoint && m_pRequirement->GetEndPointDirection(id) == direction;
}

bool CUDDHLDInterpreter::isDataEndpoint(int endpoint, int direction) const
{
    const int count = m_pDefinition->GetNumberOfProtocolDataEndPointIds();
    for (int i = 0; i < count; ++i)
        if (isEndpointOf(m_pDefinition->GetProtocolDataEndPointId(static_cast<unsigned char>(i)), endpoint,
                         direction))
            return true;
    return false;
}

// For a command in the control data stage, any item on endpoint 0 fits stage 0, whatever its
// direction. A script whose command is a plain control transfer has no stage 0 here.
BOOL CUDDHLDInterpreter::IsStageEndpoint(int endpoint, int direction, BYTE stage) const
{
    switch (stage) {
    case 0:
        switch (m_pDefinition->GetProtocolCommandType()) {
        case CommandInControlDataStage:
            return endpoint == 0 ? TRUE : FALSE;
        case CommandOnEndpoint:
            return isEndpointOf(m_pDefinition->GetProtocolCommandEndPointId(), endpoint, direction) ? TRUE : FALSE;
        default:
            return FALSE;
        }
    case 1:
        return isDataEndpoint(endpoint, direction) ? TRUE : FALSE;
    case 2:
        return isEndpointOf(m_pDefinition->GetProtocolStatusEndPointId(), endpoint, direction) ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

// Tells whether the endpoint belongs to a stage other than the given one, and whether meeting it
// now breaks the transfer's order. The flag is only ever raised, so a caller must start it at
// false.
BOOL CUDDHLDInterpreter::IsOtherStageEndpoint(int endpoint, int direction, BYTE stage, bool& incomplete) const
{
    const bool command = isEndpointOf(m_pDefinition->GetProtocolCommandEndPointId(), endpoint, direction);
    const bool data = isDataEndpoint(endpoint, direction);
    const bool status = isEndpointOf(m_pDefinition->GetProtocolStatusEndPointId(), endpoint, direction);
    switch (stage) {
    case 0:
        // Data is tested before status, so an endpoint serving both is taken as data and does not
        // raise the flag.
        if (data)
            return TRUE;
        if (status) {
            // Status right after the command is in order when the data stage is undefined or
            // optional; a required data stage has been missed.
            if (m_pDefinition->IsStageDefined(1) && !m_pDefinition->IsStageOptional(1))
                incomplete = true;
            return TRUE;
        }
        return FALSE;
    case 1:
        // A command during the data stage means a new transfer began before this one finished,
        // whereas a status is the regular way for the data stage to end.
        if (command) {
            incomplete = true;
            return TRUE;
        }
        return status ? TRUE : FALSE;
    case 2:
        if (command || data) {
            incomplete = true;
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// --- the engine --------------------------------------------------------------------------------

void CUDDHLDInterpreter::record(const CTracePosition& position, int ok, CObject* object, CObArray* packets)
{
    std::unique_ptr<CUDDPacket> packet(static_cast<CUDDPacket*>(object));
    const CString protocol = GetProtocolName();
    if (!ok) {
        AddItem(position, "Run Time Error", protocol);
        return;
    }
    if (packet->GetNumberOfFileds() == 0)
        return;
    AddItem(position, packet->GetPacketName(), protocol);
    packets->Add(packet.release());
}

void CUDDHLDInterpreter::DecodePacketBytes(const CTracePosition& position, const CByteArray& bytes,
                                           CObArray* packets)
{
    // Keeps the bytes last handed to the engine, replacing the previous ones; this happens before
    // the run, so they are kept even if the script fails.
    m_lastBytes.RemoveAll();
    Append(m_lastBytes, bytes);
    auto packet = std::make_unique<CUDDPacket>();
    const int ok = m_pEngine->InterpretPacket(bytes, *packet);
    record(position, ok, packet.release(), packets);
}

void CUDDHLDInterpreter::DecodeDescriptorBytes(const CTracePosition& position, const CByteArray& bytes,
                                               CObArray* packets, BYTE type)
{
    m_lastBytes.RemoveAll();
    Append(m_lastBytes, bytes);
    auto packet = std::make_unique<CUDDPacket>();
    // No interface is known on this path, so class, subclass and protocol are all passed as 0xFF;
    // DecodeClassDescriptor passes the caller's values instead.
    const int ok = m_pEngine->InterpretDescriptor(bytes, *packet, type, 0xFF, 0xFF, 0xFF);
    record(position, ok, packet.release(), packets);
}
