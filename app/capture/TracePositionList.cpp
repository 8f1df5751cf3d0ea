#include "app/capture/TracePositionList.h"

#include "app/capture/TransferList.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"

CTracePositionEntry::CTracePositionEntry()
{
    m_position.Reset();
}

void CTracePositionEntry::SetFlag(int bit, BOOL on)
{
    if (bit < 0 || bit > 31)
        return;
    if (on)
        m_dwFlags |= 1u << bit;
    else
        m_dwFlags &= ~(1u << bit);
}

BOOL CTracePositionEntry::TestFlag(int bit) const
{
    if (bit < 0 || bit > 31)
        return FALSE;
    return (m_dwFlags >> bit) & 1u ? TRUE : FALSE;
}

CTracePositionList::~CTracePositionList()
{
    RemoveAll();
}

CTracePositionEntry* CTracePositionList::entryAt(int i) const
{
    return (i >= 0 && i < GetCount()) ? m_entries.GetAt(i) : nullptr;
}

int CTracePositionList::Find(const CTracePosition& pos) const
{
    for (int i = 0; i < GetCount(); ++i) {
        if (m_entries.GetAt(i)->GetPosition().IsSameItem(pos))
            return i;
    }
    return -1;
}

void CTracePositionList::SetFlag(const CTracePosition& pos, int bit, BOOL on)
{
    const int i = Find(pos);
    if (i < 0) {
        if (!on)
            return;
        auto* entry = new CTracePositionEntry;
        entry->SetPosition(pos);
        entry->SetFlag(bit, TRUE);
        if (entry->IsEmpty()) {
            // A bit outside 0 to 31 leaves nothing to keep.
            delete entry;
            return;
        }
        m_entries.Add(entry);
        return;
    }
    CTracePositionEntry* entry = m_entries.GetAt(i);
    entry->SetFlag(bit, on);
    if (entry->IsEmpty()) {
        delete entry;
        m_entries.RemoveAt(i);
    }
}

CTracePosition CTracePositionList::GetPosition(int i) const
{
    if (const CTracePositionEntry* entry = entryAt(i))
        return entry->GetPosition();
    CTracePosition reset;
    reset.Reset();
    return reset;
}

BOOL CTracePositionList::TestFlag(int i, int bit) const
{
    const CTracePositionEntry* entry = entryAt(i);
    return entry ? entry->TestFlag(bit) : FALSE;
}

void CTracePositionList::RemoveAll()
{
    for (CTracePositionEntry* entry : m_entries)
        delete entry;
    m_entries.RemoveAll();
}

void CTracePositionList::SetFlagForKind(int kind, int bit, BOOL on)
{
    // Walk by index and stay on the same index when the entry was removed,
    // so that the entry moved into its place is not skipped.
    int i = 0;
    while (i < GetCount()) {
        const CTracePosition pos = m_entries.GetAt(i)->GetPosition();
        if (pos.GetItemKind() != kind) {
            ++i;
            continue;
        }
        const int before = GetCount();
        SetFlag(pos, bit, on);
        if (GetCount() == before)
            ++i;
    }
}

void CTracePositionList::ApplyTo(CTransferList& transfers) const
{
    if (transfers.GetCount() == 0)
        return;
    for (const CTracePositionEntry* entry : m_entries) {
        const CTracePosition& pos = entry->GetPosition();
        const BOOL expanded = entry->TestFlag(kFlagExpanded);
        const BOOL decoding = entry->TestFlag(kFlagDecodingShown);
        CUSBTransfer* transfer = transfers.GetAt(pos.GetTransferIndex());
        if (!transfer)
            continue;
        const int kind = pos.GetItemKind();
        if (kind == kTraceKindTransfer) {
            // A single item outside any transfer, named at the level of
            // decoded items, keeps the state in its split's copy of the
            // transfer's state word.
            const BOOL force =
                (pos.GetLevelMask() == 31 && transfer->GetType() == CUSBTransfer::TypeNone) ? TRUE : FALSE;
            transfer->SetExpanded(expanded, force);
            transfer->SetDecodingExpanded(decoding, force);
            continue;
        }
        CUSBSplit* split = transfer->GetSplitAt(pos.GetSplitIndex());
        if (!split)
            continue;
        if (kind == kTraceKindSplit) {
            split->SetExpanded(expanded);
            split->SetDecodingExpanded(decoding);
            continue;
        }
        CUSBTransaction* transaction = split->GetTransactionAt(pos.GetTransactionIndex());
        if (!transaction)
            continue;
        if (kind == kTraceKindTransaction) {
            transaction->SetExpanded(expanded);
            transaction->SetDecodingExpanded(decoding);
            continue;
        }
        if (kind == kTraceKindPacket) {
            if (CUSBPacket* packet = transaction->GetPacketAt(pos.GetPacketIndex()))
                packet->SetDataExpanded(expanded);
        }
    }
}
