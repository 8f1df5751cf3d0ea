/*
 * Decodes bulk-only mass storage traffic in two ways. Interpret recognises command and status
 * wrappers by their signature and adds a caption for the transfer. InterpretToPackets builds the
 * detailed packets through DecodeItem, which unpacks the wrapper and lets gatherDataStage append
 * the data that follows a command. Both use NewCommandPacket, where the assignment's protocol type
 * selects the SCSI, ATAPI or RBC decoder.
 */
#include "app/hld/MassStorageInterpreter.h"

#include "app/hld/ClassInterpreters.h"
#include "app/model/HLDProtocolEndPoints.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "common/AdvAnlzData.h"
#include "decoders/massstorage/AtapiProtocolSpec.h"
#include "decoders/massstorage/BulkOnlyWrapperSpec.h"
#include "decoders/massstorage/RbcProtocolSpec.h"
#include "decoders/massstorage/ScsiProtocolSpec.h"

#include <algorithm>
#include <memory>

namespace {

constexpr ULONGLONG kCommandSignature = 0x55534243;  // "USBC"
constexpr ULONGLONG kStatusSignature = 0x55534253;   // "USBS"
constexpr int kScsi = 0;
constexpr int kAtapi = 1;
constexpr int kRbc = 14;
constexpr WORD kScsiOperationCode = 22000;
constexpr WORD kAtapiOperationCode = 26500;
constexpr WORD kRbcOperationCode = 28000;
// Lies outside the range of USB endpoint numbers, which end at 15, so it cannot be mistaken for an
// assigned endpoint.
constexpr int kNoEndpoint = 0xFF;

// The signature the bytes start with; 0 when they are shorter than one.
ULONGLONG signatureOf(const CByteArray& data)
{
    // Bytes 0 to 3 are read in the order they are sent, so 55 53 42 43 gives 0x55534243 and
    // matches the constant directly. The 0 for short data equals neither signature.
    int failed = 0;
    const ULONGLONG value = CHLDInterpreter::ReadBigEndian(data, 0, 3, &failed);
    return failed ? 0 : value;
}

// Bits of a wrapper field read from the request side; empty when the
// wrapper lacks it.
CAdvAnlzData wrapperField(const CReqRespProtocolPacket& wrapper, WORD fieldId)
{
    CAdvAnlzData data;
    if (const BYTE index = wrapper.GetFieldIndex(fieldId))
        wrapper.GetFieldData(index, data, RequestSide);
    return data;
}

} // namespace

// The caller owns the new packet. The bytes may be the command alone, as Interpret passes them, or
// the command followed by its data stage, as InterpretToPackets does.
CReqRespProtocolPacket* CHLDMassStorageInterpreter::NewCommandPacket(const CByteArray& bytes) const
{
    switch (GetProtocolEntry() ? GetProtocolEntry()->GetProtocolType() : -1) {
    case kScsi:
        return new CSCSIProtocolPacket(bytes);
    case kRbc:
        return new CRBCProtocolPacket(bytes);
    case kAtapi:
        return new CATAPIPacket(bytes);
    default:
        return nullptr;
    }
}

void CHLDMassStorageInterpreter::Interpret(CTracePosition position)
{
    CUSBTransfer* transfer = TransferOf(position);
    // The FindItem test keeps a transfer that already has an item from getting a second one when
    // it is interpreted again.
    if (!transfer || transfer->GetType() != CUSBTransfer::TypeNone || FindItem(position))
        return;
    CUSBSplit* first = transfer->GetSplitAt(0);
    if (!first)
        return;
    // A plain transfer is read from its first transaction, and a single transaction is passed
    // over. Otherwise direction and data come from the split as a whole.
    const bool plain = first->GetType() == CUSBSplit::TypePlain;
    int direction = 0;
    CByteArray data;
    if (plain) {
        CUSBTransaction* transaction = first->GetTransactionAt(0);
        if (!transaction || transaction->GetType() == CUSBTransaction::TypeSingle)
            return;
        direction = transaction->GetDirection();
        transaction->GetDataBytes(data);
    } else {
        direction = first->GetDirection();
        first->GetDataBytes(data, FALSE);
    }
    if (data.GetSize() == 0)
        return;

    if (direction == CUSBTransaction::DirectionIn) {
        // IN data without the status signature, such as the data stage of a read, gets no caption.
        if (signatureOf(data) != kStatusSignature)
            return;
        const CMassStorageBulkOnlyWrapperPacket wrapper(data);
        AddItem(position, "Status: " + BriefFieldText(wrapper, BotStatus), CString());
        return;
    }
    if (direction != CUSBTransaction::DirectionOut || signatureOf(data) != kCommandSignature)
        return;
    int failed = 0;
    // The low five bits of byte 14 give the command length, and the command starts at byte 15.
    // With 0x0A there, bytes 15 to 24 are copied, both ends included. A length of 0 leaves the
    // command empty and the transfer without an item.
    const UINT length = static_cast<UINT>(ReadBigEndian(data, 14, 14, &failed) & 0x1F);
    CByteArray command;
    if (length > 0)
        CopyBytes(data, command, 15, 14 + length);
    if (command.GetSize() == 0)
        return;
    const int type = GetProtocolEntry() ? GetProtocolEntry()->GetProtocolType() : -1;
    const std::unique_ptr<CReqRespProtocolPacket> packet(NewCommandPacket(command));
    CString caption;
    if (packet) {
        caption = BriefFieldText(*packet, type == kScsi ? kScsiOperationCode
                                          : type == kAtapi ? kAtapiOperationCode
                                                           : kRbcOperationCode);
        // A command the ATAPI or RBC decoder hands over to SCSI names its
        // operation in the SCSI field.
        if (plain && caption.IsEmpty() && type != kScsi)
            caption = BriefFieldText(*packet, kScsiOperationCode);
    }
    // The item is added even when the caption is empty, for example for an operation the decoder
    // does not name.
    AddItem(position, caption, CString());
}

// Direction alone decides how the item is read: IN data becomes a status wrapper and OUT data a
// command wrapper, without the signature test Interpret makes. The output arguments are reset
// first, so an early nullptr leaves an empty command and isCommand FALSE.
std::unique_ptr<CReqRespProtocolPacket> CHLDMassStorageInterpreter::DecodeItem(const CTracePosition& position,
                                                                               CByteArray& command,
                                                                               BOOL& isCommand) const
{
    command.RemoveAll();
    isCommand = FALSE;
    IHLDTrace* trace = GetTrace();
    if (!trace)
        return nullptr;
    int direction = 0;
    int endpoint = -1;
    CByteArray data;
    switch (position.GetLevelMask()) {
    case 15:
    case 7: {
        CUSBSplit* split = nullptr;
        if (position.GetLevelMask() == 15) {
            CUSBTransfer* transfer = trace->GetHLDTransfer(position.GetPage(), position.GetTransferIndex());
            split = transfer ? transfer->GetSplitAt(0) : nullptr;
        } else {
            split = trace->GetHLDSplit(position.GetPage(), position.GetSplitIndex());
        }
        if (!split)
            return nullptr;
        direction = split->GetDirection();
        endpoint = split->GetFieldValue(CUSBPacket::FieldEndpoint);
        split->GetDataBytes(data, FALSE);
        break;
    }
    case 3: {
        CUSBTransaction* transaction = trace->GetHLDTransaction(position.GetPage(), position.GetTransactionIndex());
        if (!transaction)
            return nullptr;
        direction = transaction->GetDirection();
        endpoint = transaction->GetFieldValue(CUSBPacket::FieldEndpoint);
        transaction->GetDataBytes(data);
        break;
    }
    default:
        return nullptr;
    }

    // The assignment's other endpoint: with exactly two endpoints, the one
    // the item is not on.
    const CHLDProtocolEndPoints* entry = GetProtocolEntry();
    // With endpoints 1 and 2 assigned, an item on 2 gets 1 as the other endpoint. With one
    // endpoint, or three or more, there is no clear partner and the value stays kNoEndpoint.
    int otherEndpoint = kNoEndpoint;
    if (entry && entry->GetEndpointCount() > 0) {
        BYTE unused = 0;
        const int firstEndpoint = entry->GetEndpoint(0, unused);
        const bool two = entry->GetEndpointCount() == 2;
        if (firstEndpoint == endpoint)
            otherEndpoint = two ? entry->GetEndpoint(1, unused) : kNoEndpoint;
        else
            otherEndpoint = two ? firstEndpoint : kNoEndpoint;
    }
    if (direction != CUSBTransaction::DirectionIn && direction != CUSBTransaction::DirectionOut)
        return nullptr;

    auto wrapper = std::make_unique<CMassStorageBulkOnlyWrapperPacket>(data);
    if (direction == CUSBTransaction::DirectionIn)
        return wrapper;
    isCommand = TRUE;

    // The wrapper announces how many bytes the data stage should carry; 0 means the command has
    // none, and nothing is gathered below.
    const DWORD total = wrapperField(*wrapper, BotDataTransferLength).Cast32Bits();
    DWORD commandLength = wrapperField(*wrapper, BotCommandBlockLength).Cast8Bits();
    const CAdvAnlzData block = wrapperField(*wrapper, BotCommandBlock);
    CByteArray blockBytes;
    block.GetStream(blockBytes);
    // GetLength counts bits, so dividing by 8 cuts the stream to the whole bytes the field really
    // has; 128 bits leave at most 16 bytes.
    blockBytes.SetSize(std::min<INT_PTR>(blockBytes.GetSize(), block.GetLength() / 8));
    const int stageDirection = wrapperField(*wrapper, BotFlagsDirection).Cast8Bits() ? CUSBTransaction::DirectionIn
                                                                                     : CUSBTransaction::DirectionOut;
    int stageEndpoint = endpoint;
    // The command travels OUT, but its data may come back IN on the partner endpoint. For a
    // command on 2 with partner 1, the search runs on 1 and treats 2 as the other endpoint. An OUT
    // stage, or an assignment without a partner, stays on the command's endpoint.
    if (stageDirection == CUSBTransaction::DirectionIn && otherEndpoint != kNoEndpoint) {
        stageEndpoint = otherEndpoint;
        otherEndpoint = endpoint;
    }

    // The command set's own length of the operation, where it knows one.
    if (blockBytes.GetSize() > 0) {
        BYTE known = 0;
        const int type = entry ? entry->GetProtocolType() : -1;
        if (type == kScsi)
            known = CSCSIProtocolSpec::GetCommandLength(blockBytes[0]);
        else if (type == kRbc)
            known = CRBCProtocolSpec::GetCommandLength(blockBytes[0]);
        // A length known to the command set overrides the wrapper's: if it is 10 and the wrapper
        // says 12, ten bytes are copied. ATAPI commands and unknown operations keep the wrapper's
        // length.
        if (known != 0)
            commandLength = known;
    }
    // The second condition stops at the end of the block when the stated length is longer than the
    // bytes captured.
    for (DWORD i = 0; i < commandLength && i < static_cast<DWORD>(blockBytes.GetSize()); ++i)
        command.Add(blockBytes[static_cast<INT_PTR>(i)]);

    // The data goes directly behind the command bytes, so the command decoder sees one continuous
    // array. An announced 36 bytes gives a limit of 36, while 4096 is reduced to 550.
    if (total != 0)
        gatherDataStage(position, stageDirection, stageEndpoint, otherEndpoint, std::min(total, kDataStageLimit),
                        command);
    return wrapper;
}

// Old packets are cleared before anything can fail, so an item that cannot be decoded leaves the
// array without stale results. The wrapper comes first and the command second, and the array takes
// over both pointers.
void CHLDMassStorageInterpreter::InterpretToPackets(CTracePosition position, CTracePosition*, CObArray* packets)
{
    EmptyDecodedPackets(packets);
    if (!packets)
        return;
    CByteArray command;
    BOOL isCommand = FALSE;
    std::unique_ptr<CReqRespProtocolPacket> wrapper = DecodeItem(position, command, isCommand);
    if (!wrapper)
        return;
    packets->Add(wrapper.release());
    if (isCommand)
        if (CReqRespProtocolPacket* packet = NewCommandPacket(command))
            packets->Add(packet);
}

// Relies on DecodeItem having checked that a trace is set, as the pointer is used here without a
// test.
void CHLDMassStorageInterpreter::gatherDataStage(const CTracePosition& position, int direction, int endpoint,
                                                 int otherEndpoint, DWORD limit, CByteArray& gathered) const
{
    IHLDTrace* trace = GetTrace();
    // The array already holds the command, so the limit is measured from this size. With a 10-byte
    // command and a limit of 36, gathering stops once the array reaches 46 bytes.
    const INT_PTR start = gathered.GetSize();
    SHLDEndpointSearch search;
    search.address = GetDeviceAddress();
    search.direction = direction;
    search.endpoint = endpoint;
    search.otherEndpoint = otherEndpoint;
    search.stopOnOthers = TRUE;
    CTracePosition at = position;
    // The limit is tested between chunks and never cuts one: with a limit of 550 and chunks of 512
    // bytes, the second is still added whole, giving 1024 bytes.
    while (static_cast<DWORD>(gathered.GetSize() - start) < limit) {
        CTracePosition next;
        trace->FindHLDNextEndpointTransfer(next, at, search);
        if (next.GetPage() < 0 || next.GetTransferIndex() < 0)
            return;
        // Each step starts after the transfer found, so the walk ends.
        at = next;
        CUSBTransfer* transfer = trace->GetHLDTransfer(next.GetPage(), next.GetTransferIndex());
        CUSBSplit* split = transfer ? transfer->GetSplitAt(0) : nullptr;
        if (!split)
            continue;
        if (split->GetType() == CUSBSplit::TypePlain) {
            const CUSBTransaction* transaction = split->GetTransactionAt(0);
            if (!transaction || transaction->GetType() == CUSBTransaction::TypeSingle)
                continue;
        }
        const int chunkEndpoint = split->GetFieldValue(CUSBPacket::FieldEndpoint);
        // The negative test has to come before the cast, which would turn -1 into 255. Chunks of
        // another device or an unassigned endpoint are skipped without ending the walk.
        if (split->GetFieldValue(CUSBPacket::FieldAddress) != GetDeviceAddress() || chunkEndpoint < 0 ||
            !IsEndpointAssigned(static_cast<BYTE>(chunkEndpoint), 0))
            continue;
        // A STALL ends the data stage. ACK and NYET both mean the data was accepted; chunks with
        // another handshake are skipped, since data that was not accepted is sent again and would
        // be counted twice.
        const int handshake = split->GetHandshake();
        if (handshake == CUSBPacket::PidStall)
            return;
        if (handshake != CUSBPacket::PidAck && handshake != CUSBPacket::PidNyet)
            continue;
        CByteArray chunk;
        split->GetDataBytes(chunk, FALSE);
        if (chunk.GetSize() == 0)
            continue;
        // A chunk too short for a signature cannot be a wrapper: it is data.
        const ULONGLONG signature = signatureOf(chunk);
        // A wrapper on the same endpoint marks the end of this command's data, even when fewer
        // bytes than announced have arrived, and its own bytes are not added.
        if (signature == kCommandSignature || signature == kStatusSignature)
            return;
        gathered.Append(chunk);
    }
}
