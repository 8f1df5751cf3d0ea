// CUSBTransaction: display state and row layout.
//
// A transaction row can be expanded to its packet rows and to its decoding
// rows, and drawn at full or half height. Explicit states live in the state
// word; without one the view's level flags decide (bit 2 full height, bit 3
// decoding rows, bit 5 packet rows). A lone-packet transaction (type 20), or
// any transaction while the view hides the transaction level, has no row of
// its own: only its packets' rows.
#include "app/model/USBTransaction.h"

#include "app/model/DisplaySettings.h"
#include "app/model/HLDFieldBlockList.h"
#include "app/model/ItemRowLayout.h"
#include "app/model/ItemRows.h"

// --- flags ------------------------------------------------------------------------------------

void CUSBTransaction::SetLevelFlags(BYTE levelFlags)
{
    m_nLevelFlags = levelFlags;
    for (CUSBPacket* packet : m_packets)
        packet->SetLevelFlags(levelFlags);
}

void CUSBTransaction::ResetDecodingState(BYTE levelFlags)
{
    resetOwnDecodingState(levelFlags);
}

void CUSBTransaction::SetFullHeight(BOOL bOn)
{
    SetFullHeightExplicit(bOn);
    for (CUSBPacket* packet : m_packets)
        packet->SetRowExpanded(bOn);
}

void CUSBTransaction::ResetRowHeight(BYTE levelFlags)
{
    resetOwnRowHeight(levelFlags);
    for (CUSBPacket* packet : m_packets)
        packet->SetRowDefaults(levelFlags);
}

// --- rows --------------------------------------------------------------------------------------

namespace {

// The head of a transaction's rows and whether its packet rows follow.
struct STransactionRows
{
    itemrows::SHead head;
    bool packetsShown = false;
};

// The row count of a packet that the view shows.
int packetRows(const CUSBPacket* packet, const CDisplaySettings& settings)
{
    return packet->GetDataRowCount(&settings);
}

} // namespace

int CUSBTransaction::GetDecodingRowCount(const CDisplaySettings* settings)
{
    const CDisplaySettings& s = itemrows::Settings(settings);
    DecodeIfNeeded();
    if (m_decoding.Get().items.IsEmpty())
        return 0;
    // The layout the transaction holds, else the one its row keeps, else a
    // new one; the transaction owns it and the row draws it.
    CHLDFieldBlockList* layout = m_pDecodingLayout;
    if (!layout && m_pRowRenderer)
        layout = m_pRowRenderer->GetDecodedBlocks();
    if (!layout)
        layout = itemrows::BuildLayout(m_decoding.Make().items, m_pInterpreter);
    SetDecodingLayout(layout);
    if (m_pRowRenderer)
        m_pRowRenderer->SetDecodedBlocks(layout);
    return itemrows::DecodingRowsForHeight(itemrows::LayoutHeight(layout, s), itemrows::LineHeight(s));
}

namespace {

STransactionRows transactionRows(CUSBTransaction& transaction, const CDisplaySettings& s, BOOL bFull)
{
    STransactionRows rows;
    rows.head.ownRow =
        transaction.GetType() != CUSBTransaction::TypeSingle && s.IsTransactionLevelVisible() ? TRUE : FALSE;
    rows.head.rowPitch = itemrows::LineHeight(s) + 5;
    if (rows.head.ownRow) {
        rows.head.ownHeight = itemrows::RowHeight(s, transaction.IsFullHeight() || bFull);
        if (itemrows::kTransactionBlocksDrawn && transaction.IsDecodingExpanded() &&
            itemrows::IsDecodingCellShown(s))
            rows.head.decodingRows = transaction.GetDecodingRowCount(&s);
    }
    rows.packetsShown = !rows.head.ownRow || transaction.IsExpanded();
    return rows;
}

} // namespace

int CUSBTransaction::GetRowCount(const CDisplaySettings* settings)
{
    const CDisplaySettings& s = itemrows::Settings(settings);
    const STransactionRows rows = transactionRows(*this, s, FALSE);
    int count = rows.head.GetRowCount();
    if (rows.packetsShown)
        for (const CUSBPacket* packet : m_packets)
            if (!packet->IsHidden())
                count += packetRows(packet, s);
    return count;
}

int CUSBTransaction::GetHeight(const CDisplaySettings* settings, BOOL bFull)
{
    const CDisplaySettings& s = itemrows::Settings(settings);
    const STransactionRows rows = transactionRows(*this, s, bFull);
    int height = rows.head.GetHeight();
    if (rows.packetsShown)
        for (const CUSBPacket* packet : m_packets)
            if (!packet->IsHidden())
                height += packet->GetRowsHeight(&s, bFull);
    return height;
}

BOOL CUSBTransaction::HitTest(int& pixels, int& rows, const CDisplaySettings* settings, BOOL bFull)
{
    const CDisplaySettings& s = itemrows::Settings(settings);
    const STransactionRows layout = transactionRows(*this, s, bFull);
    if (itemrows::HitTest(layout.head, pixels, rows))
        return TRUE;
    return layout.packetsShown &&
           itemrows::AnyVisibleChild(GetPacketCount(), [this](int i) { return m_packets[i]; },
                                     [&](const CUSBPacket* packet, int) {
                                         return packet->HitTestRows(pixels, rows, &s, bFull);
                                     });
}

BOOL CUSBTransaction::GetRowOffset(int& rows, int& pixels, const CDisplaySettings* settings, BOOL bFull)
{
    if (rows <= 0)
        return TRUE;
    const CDisplaySettings& s = itemrows::Settings(settings);
    const STransactionRows layout = transactionRows(*this, s, bFull);
    if (itemrows::Offset(layout.head, rows, pixels))
        return TRUE;
    // A packet that uses up the counter holds the row too.
    return layout.packetsShown &&
           itemrows::AnyVisibleChild(GetPacketCount(), [this](int i) { return m_packets[i]; },
                                     [&](const CUSBPacket* packet, int) {
                                         return packet->AdvanceRows(rows, pixels, &s, bFull) || rows == 0;
                                     });
}

BOOL CUSBTransaction::FindRow(int& rows, CTracePosition& position, const CDisplaySettings* settings)
{
    const CDisplaySettings& s = itemrows::Settings(settings);
    position.SetPacketIndex(-1);
    const STransactionRows layout = transactionRows(*this, s, FALSE);
    if (itemrows::Find(layout.head, rows))
        return TRUE;
    if (!layout.packetsShown)
        return FALSE;
    for (int i = 0; i < GetPacketCount(); ++i) {
        const CUSBPacket* packet = m_packets[i];
        if (packet->IsHidden())
            continue;
        const int n = packetRows(packet, s);
        if (rows < n) {
            position.SetPacketIndex(i);
            return TRUE;
        }
        rows -= n;
    }
    return FALSE;
}

int CUSBTransaction::GetRowsHeight(const CDisplaySettings* settings, int firstRow, int& rows)
{
    const CDisplaySettings& s = itemrows::Settings(settings);
    STransactionRows layout = transactionRows(*this, s, FALSE);
    // Here the own row follows the row mode, not the full-height state.
    layout.head.ownHeight = itemrows::RowHeight(s, !itemrows::IsCompactMode(s));
    int height = itemrows::HeightFrom(layout.head, firstRow, rows);
    if (!layout.packetsShown)
        return height;
    const int pitch = itemrows::LineHeight(s) + 5;
    for (const CUSBPacket* packet : m_packets) {
        if (packet->IsHidden())
            continue;
        height += packet->GetRowHeightAt(&s, firstRow, rows);
        // The payload rows below an expanded packet's first row count as the
        // packet's row count does.
        for (int i = 1; i < packetRows(packet, s); ++i, ++rows)
            if (rows >= firstRow)
                height += pitch;
    }
    return height;
}
