/*
 * Stores an ordered array of owned transfers and checks or rewrites the DATA0/DATA1 sequence of
 * their data packets. The editing methods keep null pointers out of the array, which lets the
 * toggle walk use its transfers without testing them. That walk goes through transfers and splits
 * in list order, sorts each split into a direction, and compares its data packet with the toggle
 * expected for that address, endpoint and direction. A mismatch either ends the walk with its
 * position or is rewritten in place, depending on the fix argument.
 */
#include "app/tracedoc/TransferList.h"

#include "app/model/TracePosition.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"

#include <cstring>

CTransferList::CTransferList() = default;

CTransferList::~CTransferList()
{
    RemoveAll();
}

CUSBTransfer* CTransferList::GetAt(int i) const
{
    // An index of -1 gives nullptr, which is what GetLast relies on for an empty list.
    return i >= 0 && i < GetCount() ? m_transfers.GetAt(i) : nullptr;
}

void CTransferList::Add(CUSBTransfer* transfer)
{
    if (transfer)
        m_transfers.Add(transfer);
}

void CTransferList::InsertAt(int i, CUSBTransfer* transfer)
{
    if (!transfer)
        return;
    if (i < 0)
        i = 0;
    if (i > GetCount())
        i = GetCount();
    m_transfers.InsertAt(i, transfer);
}

CUSBTransfer* CTransferList::AddNew()
{
    auto* transfer = new CUSBTransfer;
    m_transfers.Add(transfer);
    // The list already owns the new transfer, so the caller may fill it but must not delete it.
    return transfer;
}

CUSBTransfer* CTransferList::InsertNew(int i)
{
    if (i < 0 || i > GetCount())
        return nullptr;
    auto* transfer = new CUSBTransfer;
    m_transfers.InsertAt(i, transfer);
    return transfer;
}

void CTransferList::RemoveAt(int i)
{
    if (i < 0 || i >= GetCount())
        return;
    // The array holds plain pointers and deletes nothing itself, so the object has to go before
    // its slot is removed and the pointer is lost.
    delete m_transfers.GetAt(i);
    m_transfers.RemoveAt(i);
}

void CTransferList::RemoveAll()
{
    for (int i = 0; i < GetCount(); ++i)
        delete m_transfers.GetAt(i);
    m_transfers.RemoveAll();
}

int CTransferList::UpdateDataToggles(int index, int mode)
{
    return ProcessDataToggles(nullptr, TRUE, mode, index);
}

namespace {

constexpr int kAddresses = 128;
constexpr int kEndpoints = 16;

enum Direction
{
    Untouched,
    // Leaves the expected toggles alone and only cancels a pending resync in both directions.
    ResyncOnly,
    DataIn,
    DataOut,
    Setup
};

// Which table a split's data uses.
Direction splitDirection(const CUSBSplit* split)
{
    switch (split->GetType()) {
    case CUSBSplit::TypeBulkIn:
    case CUSBSplit::TypeIntIn:
        return DataIn;
    case CUSBSplit::TypeBulkOut:
    case CUSBSplit::TypeIntOut:
        return DataOut;
    case CUSBSplit::TypeSetup:
        return Setup;
    case CUSBSplit::TypeIsoIn:
    case CUSBSplit::TypeIsoOut:
        return ResyncOnly;
    // A plain split has no direction of its own, so its first transaction decides below.
    case CUSBSplit::TypePlain:
        break;
    default:
        return Untouched;
    }
    const CUSBTransaction* transaction = split->GetTransactionAt(0);
    if (!transaction)
        return Untouched;
    switch (transaction->GetType()) {
    case 0:
    case 6:
    case 10:
    case 21:
    case 24:
        return DataIn;
    case 1:
    case 7:
    case 11:
    case 22:
    case 26:
        return DataOut;
    case 4:
    case 12:
    case 23:
        return Setup;
    case 2:
    case 3:
    case 5:
    case 8:
    case 9:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 25:
    case 27:
        return ResyncOnly;
    default:
        return Untouched;
    }
}

// Gives a data packet the PID of the expected toggle; a packet with payload
// gets an open CRC16, which the program builder computes again.
void setToggle(CUSBPacket* packet, int toggle)
{
    const int pid = toggle ? CUSBPacket::PidData1 : CUSBPacket::PidData0;
    packet->SetFieldText(CUSBPacket::FieldPid, FormatString("%d", pid), 0);
    // The check field is the ones' complement of the four-bit PID, so a PID of 3 gets 12.
    packet->SetFieldText(CUSBPacket::FieldCheck, FormatString("%d", 15 - pid), 0);
    if (packet->GetPayloadByteCount() > 0)
        packet->SetFieldText(CUSBPacket::FieldCRC16, "XXXX", 3);
}

} // namespace

int CTransferList::ProcessDataToggles(CTracePosition* position, BOOL fix, int mode, int index)
{
    if (!m_bAutoToggle && index == -1)
        return 0;
    if (mode < 0 || mode > 2)
        return 0;
    // Limits only the rewriting. Transfers outside the scope are still walked and advance the
    // tables, so a single corrected transfer continues the sequence of those before it.
    auto inScope = [&](int transfer) { return m_bAutoToggle || transfer == index; };
    auto report = [&](int transfer, int split, int transaction, int packet) {
        if (position) {
            position->SetTransferIndex(transfer);
            position->SetSplitIndex(split & 0xFF);
            position->SetTransactionIndex(transaction & 0xFF);
            position->SetPacketIndex(packet & 0xFF);
        }
        return 0;
    };

    // 0: DATA0 expected next, 1: DATA1.
    static_assert(kAddresses * kEndpoints == 2048);
    BYTE outTable[kAddresses][kEndpoints];
    BYTE inTable[kAddresses][kEndpoints];
    BYTE seen[kAddresses][kEndpoints];
    std::memset(outTable, mode == 1 ? 1 : 0, sizeof(outTable));
    std::memset(inTable, mode == 1 ? 1 : 0, sizeof(inTable));
    std::memset(seen, 0, sizeof(seen));
    bool resyncIn = mode == 2;
    bool resyncOut = mode == 2;
    bool changed = false;

    for (int t = 0; t < GetCount(); ++t) {
        const CUSBTransfer* transfer = GetAt(t);
        const int splits = transfer->GetSplitCount() % 256;
        for (int s = 0; s < splits; ++s) {
            const CUSBSplit* split = transfer->GetSplitAt(s);
            const int address = split->GetFieldValue(CUSBPacket::FieldAddress);
            const int endpoint = split->GetFieldValue(CUSBPacket::FieldEndpoint);
            if (address < 0 || address >= kAddresses || endpoint < 0 || endpoint >= kEndpoints)
                continue;
            // In mode 2 the first split of an address and endpoint requests a resync, so its data
            // packet sets the starting toggle instead of being checked.
            if (mode == 2 && !seen[address][endpoint]) {
                seen[address][endpoint] = 1;
                resyncIn = resyncOut = true;
            }
            int transactionIndex = -1;
            int packetIndex = -1;
            const int pid = split->FindDataPid(&transactionIndex, &packetIndex) & 0xFF;
            const CUSBTransaction* transaction = split->GetTransactionAt(transactionIndex);
            // A PID of 0 counts as no data packet; the split is then never reported or rewritten.
            CUSBPacket* packet = pid && transaction ? transaction->GetPacketAt(packetIndex) : nullptr;

            const Direction direction = splitDirection(split);
            if (direction == ResyncOnly) {
                resyncIn = resyncOut = false;
                continue;
            }
            if (direction == Setup) {
                if (packet && pid != CUSBPacket::PidData0) {
                    if (!fix)
                        return report(t, s, transactionIndex, packetIndex);
                    if (inScope(t)) {
                        setToggle(packet, 0);
                        changed = true;
                    }
                }
                // The setup itself carries DATA0, so the next data packet in either direction must
                // be DATA1. Clearing the resync flags makes that packet be checked, not adopted.
                outTable[address][endpoint] = inTable[address][endpoint] = 1;
                resyncIn = resyncOut = false;
                continue;
            }
            if (direction != DataIn && direction != DataOut)
                continue;

            BYTE& expected = direction == DataIn ? inTable[address][endpoint] : outTable[address][endpoint];
            bool& resync = direction == DataIn ? resyncIn : resyncOut;
            // Any other data PID ends the walk even when fixing; corrections already made stay,
            // and later transfers are not reached.
            if (packet && pid != CUSBPacket::PidData0 && pid != CUSBPacket::PidData1)
                return report(t, s, transactionIndex, packetIndex);
            if (resync) {
                // The packet is accepted as it is and the opposite toggle comes next: DATA1 here
                // means DATA0 is expected.
                if (packet)
                    expected = pid == CUSBPacket::PidData1 ? 0 : 1;
                resync = false;
                continue;
            }
            const int found = pid == CUSBPacket::PidData1 ? 1 : 0;
            if (packet && found != expected) {
                if (!fix)
                    return report(t, s, transactionIndex, packetIndex);
                if (inScope(t)) {
                    setToggle(packet, expected);
                    changed = true;
                }
            }
            // Flips from the expected value, not the one found, so one wrong packet does not shift
            // the rest. In mode 0, IN packets DATA0, DATA0, DATA1 on one endpoint become DATA0,
            // DATA1, DATA0.
            expected ^= 1;
        }
    }
    // A mismatch outside the scope does not count as a change, so fixing one transfer can return 1
    // while another still has a wrong toggle.
    return changed ? 0 : 1;
}
