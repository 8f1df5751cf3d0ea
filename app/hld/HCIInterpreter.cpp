/*
 * Turns USB transfers into Bluetooth HCI packets, as captions for the trace view or as packet
 * objects. The endpoint and the protocol type of the interpreter's entry decide what a transfer
 * carries: endpoint 0 gives command data, the others give event, ACL or SCO data. Interpret and
 * InterpretToPackets both get their bytes through itemBytes, which has gather join a packet spread
 * over several transfers. gather reads the expected length from the packet header, then alternates
 * NextFragment and CheckFragment until that length is reached, and gives no bytes at all if it
 * can't be.
 */
#include "app/hld/HCIInterpreter.h"

#include "app/hld/ClassInterpreters.h"
#include "app/model/HLDProtocolEndPoints.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "decoders/bluetooth/HCISpec.h"

namespace {

// Compared with the protocol type of the interpreter's entry, so these must stay equal to the
// numbers the entries carry.
constexpr int kCommandType = 9;
constexpr int kEventType = 10;
constexpr int kAclType = 11;
constexpr int kScoType = 12;
constexpr BYTE kClassRequest = 1;

// Gives -1 without an entry, which matches none of the types above and so takes the default branch
// in the callers' switches.
int protocolType(const CHLDInterpreter& interpreter)
{
    return interpreter.GetProtocolEntry() ? interpreter.GetProtocolEntry()->GetProtocolType() : -1;
}

} // namespace

// The direction matters only for ACL data; without a protocol entry the kind falls back to a
// command packet.
int CHLDHCIInterpreter::PacketKind(int direction) const
{
    switch (protocolType(*this)) {
    case kEventType:
        return HCIEventPacket;
    case kAclType:
        // An OUT transfer carries data from the host to the controller.
        return direction == CUSBTransaction::DirectionOut ? HCIAclHostToControllerPacket
                                                          : HCIAclControllerToHostPacket;
    case kScoType:
        return HCIScoDataPacket;
    default:
        return HCICommandPacket;
    }
}

// Reads the position's page and transfer index as they are, so callers pass a position already
// resolved by TransferOf. The result is 0 with empty bytes when there is no such transfer or it
// isn't a class request.
int CHLDHCIInterpreter::GetCommandData(const CTracePosition& position, CByteArray& bytes) const
{
    bytes.RemoveAll();
    IHLDTrace* trace = GetTrace();
    const CUSBTransfer* transfer = trace ? trace->GetHLDTransfer(position.GetPage(), position.GetTransferIndex())
                                         : nullptr;
    if (transfer && transfer->GetSetupType() == kClassRequest)
        transfer->GetDataStagePayload(bytes);
    return static_cast<int>(bytes.GetSize());
}

// Looks for the next transfer with the same address, endpoint and direction as the first
// transaction here. A page of -1 in the result means there is none.
CTracePosition CHLDHCIInterpreter::NextFragment(const CTracePosition& position) const
{
    CTracePosition none;
    none.SetPage(-1);
    CTracePosition at;
    const CUSBTransfer* transfer = TransferOf(position, &at);
    const CUSBSplit* first = transfer ? transfer->GetSplitAt(0) : nullptr;
    const CUSBTransaction* transaction = first ? first->GetTransactionAt(0) : nullptr;
    if (!transaction)
        return none;
    SHLDEndpointSearch search;
    search.address = first->GetFieldValue(CUSBPacket::FieldAddress);
    search.endpoint = first->GetFieldValue(CUSBPacket::FieldEndpoint);
    search.direction = transaction->GetDirection();
    search.otherEndpoint = 0xFF;
    search.stopOnOthers = FALSE;
    CTracePosition next;
    GetTrace()->FindHLDNextEndpointTransfer(next, at, search);
    if (next.GetPage() < 0 || next.GetTransferIndex() < 0)
        return none;
    return next;
}

// Every fragment but the last must be exactly maximum bytes long. With total 40 and maximum 16, a
// second 16 makes 32 and more is expected, then 8 makes 40 and is the last; an 8 right after the
// first 16 is bad.
int CHLDHCIInterpreter::CheckFragment(const CTracePosition* fragment, int total, int gathered, int maximum) const
{
    const CUSBTransfer* transfer = fragment ? TransferOf(*fragment) : nullptr;
    if (!transfer)
        return FragmentBad;
    CByteArray payload;
    transfer->GetPayload(payload, FALSE);
    const int size = static_cast<int>(payload.GetSize());
    if (size == 0 || size > maximum)
        return FragmentBad;
    if (gathered + size == total)
        return FragmentLast;
    return size == maximum ? FragmentMore : FragmentBad;
}

// Returns the full packet length, or 0 with bytes emptied on any failure, so a caller never sees
// part of a packet.
int CHLDHCIInterpreter::gather(const CTracePosition& position, CByteArray& bytes, Kind kind) const
{
    bytes.RemoveAll();
    const BOOL whole = kind == Kind::Sco ? TRUE : FALSE;
    const CUSBTransfer* transfer = TransferOf(position);
    if (!transfer)
        return 0;
    transfer->GetPayload(bytes, whole);
    const int first = static_cast<int>(bytes.GetSize());
    int total = 0;
    switch (kind) {
    case Kind::Event:
        if (first < 3)
            break;
        // Byte 1 counts the parameters after the two header bytes: a value of 14 makes a total of
        // 16.
        total = 2 + bytes[1];
        break;
    case Kind::Acl:
        if (first < 4)
            break;
        // The length is little-endian in bytes 2 and 3: 0x1B and 0x01 give 4 + 283 = 287.
        total = 4 + (bytes[2] | (bytes[3] << 8));
        break;
    case Kind::Sco:
        if (first < 3)
            break;
        total = 3 + bytes[2];
        break;
    }
    // A total of 0 means the header was too short to read; a total below first means the transfer
    // holds more than its header announces.
    if (total == 0 || total < first) {
        bytes.RemoveAll();
        return 0;
    }
    CTracePosition last = position;
    while (static_cast<int>(bytes.GetSize()) < total) {
        const CTracePosition next = NextFragment(last);
        if (next.GetPage() < 0) {
            bytes.RemoveAll();
            return 0;
        }
        // The first transfer's size serves as the full fragment size, and the gathered count must
        // be the one before this payload is appended.
        const int check = CheckFragment(&next, total, static_cast<int>(bytes.GetSize()), first);
        if (check == FragmentBad) {
            bytes.RemoveAll();
            return 0;
        }
        CByteArray payload;
        TransferOf(next)->GetPayload(payload, whole);
        bytes.Append(payload);
        // The next search starts from this fragment; without the step it would find the same one
        // again.
        last = next;
        if (check == FragmentLast)
            break;
    }
    // A full-size fragment that overshoots passes as FragmentMore, such as 32 + 16 against a total
    // of 40, and is caught here.
    if (static_cast<int>(bytes.GetSize()) != total) {
        bytes.RemoveAll();
        return 0;
    }
    return total;
}

int CHLDHCIInterpreter::GatherEvent(const CTracePosition& position, CByteArray& bytes) const
{
    return gather(position, bytes, Kind::Event);
}

int CHLDHCIInterpreter::GatherACL(const CTracePosition& position, CByteArray& bytes) const
{
    return gather(position, bytes, Kind::Acl);
}

int CHLDHCIInterpreter::GatherSCO(const CTracePosition& position, CByteArray& bytes) const
{
    return gather(position, bytes, Kind::Sco);
}

// FALSE means there was no transfer or split, and the two outputs are then left unset. TRUE can
// still come with empty bytes when gathering failed.
BOOL CHLDHCIInterpreter::itemBytes(const CTracePosition& position, CByteArray& bytes, int& direction,
                                   int& transferType) const
{
    bytes.RemoveAll();
    CTracePosition at;
    const CUSBTransfer* transfer = TransferOf(position, &at);
    const CUSBSplit* first = transfer ? transfer->GetSplitAt(0) : nullptr;
    if (!first)
        return FALSE;
    direction = first->GetDirection();
    transferType = transfer->GetType();
    if (first->GetFieldValue(CUSBPacket::FieldEndpoint) == 0) {
        GetCommandData(at, bytes);
        return TRUE;
    }
    switch (protocolType(*this)) {
    case kEventType:
        GatherEvent(at, bytes);
        break;
    case kAclType:
        GatherACL(at, bytes);
        break;
    case kScoType:
        GatherSCO(at, bytes);
        break;
    default:
        // Commands travel only on the control endpoint.
        break;
    }
    return TRUE;
}

// Adds at most one item per position; the FindItem test keeps repeated calls from adding it twice.
void CHLDHCIInterpreter::Interpret(CTracePosition position)
{
    CTracePosition at;
    const CUSBTransfer* transfer = TransferOf(position, &at);
    if (!transfer || FindItem(position))
        return;
    const CUSBSplit* first = transfer->GetSplitAt(0);
    if (!first)
        return;
    const int type = protocolType(*this);
    // A command is captioned only when its transfer itself is asked for.
    if (first->GetFieldValue(CUSBPacket::FieldEndpoint) == 0 && position.GetLevelMask() != 15)
        return;
    if (first->GetFieldValue(CUSBPacket::FieldEndpoint) != 0 && type == kCommandType)
        return;
    CByteArray bytes;
    int direction = 0;
    int transferType = 0;
    if (!itemBytes(at, bytes, direction, transferType) || bytes.GetSize() == 0)
        return;
    // The size test above has to come first, as it guarantees that byte 0 exists. An event with
    // code 0 gets no caption.
    if (type == kEventType && bytes[0] == 0)
        return;
    const CHCIPacket packet(bytes, static_cast<HCIPacketType>(PacketKind(direction)));
    CString caption;
    switch (type) {
    case kCommandType:
        caption = BriefFieldText(packet, static_cast<WORD>(packet.GetOpCodeOCF()));
        break;
    case kEventType:
        caption = BriefFieldText(packet, HCIEventCode);
        break;
    default:
        caption = packet.GetRequestName();
        break;
    }
    // An unrecognised command is still listed when its transfer has a known type; only one without
    // a type is dropped.
    if (type == kCommandType && caption == "UnKnown" && transferType == CUSBTransfer::TypeNone)
        return;
    AddItem(position, caption, CString());
}

// Clears what an earlier call left in the array, then adds exactly one packet, even when no bytes
// could be gathered.
void CHLDHCIInterpreter::InterpretToPackets(CTracePosition position, CTracePosition*, CObArray* packets)
{
    EmptyDecodedPackets(packets);
    if (!packets)
        return;
    CByteArray bytes;
    int direction = 0;
    int transferType = 0;
    itemBytes(position, bytes, direction, transferType);
    packets->Add(new CHCIPacket(bytes, static_cast<HCIPacketType>(PacketKind(direction))));
}
