// CUSBSplit: display state and row layout.
//
// A split row can be expanded to its transaction rows and to its decoding
// rows, and drawn at full or half height. Explicit states live in the state
// word (whose bit places differ from the transaction's); without one the
// view's level flags decide (bit 2 full height, bit 3 decoding rows, bit 6
// transaction rows). The plain wrapper (type 9), or any split while the view
// hides the split level, has no row of its own: only its transactions'
// rows.
#include "app/model/USBSplit.h"

#include "app/model/DisplaySettings.h"
#include "app/model/HLDFieldBlockList.h"
#include "app/model/ItemRowLayout.h"
#include "app/model/ItemRows.h"
#include "app/model/USBTransaction.h"

namespace {

// Bits of the transfer state word that ResetTransferExpandState sets (the
// transfer's child-rows value and explicit bit).
constexpr DWORD kTransferChildSet = 0x2;
constexpr DWORD kTransferChildShown = 0x40;

} // namespace

// --- flags ------------------------------------------------------------------------------------

void CUSBSplit::SetLevelFlags(BYTE levelFlags)
{
    m_nLevelFlags = levelFlags;
    for (CObject* transaction : m_transactions)
        static_cast<CUSBTransaction*>(transaction)->SetLevelFlags(levelFlags);
}

void CUSBSplit::ResetDecodingState(BYTE levelFlags)
{
    resetOwnDecodingState(levelFlags);
    for (CObject* transaction : m_transactions)
        static_cast<CUSBTransaction*>(transaction)->ResetDecodingState(levelFlags);
}

void CUSBSplit::SetFullHeight(BOOL on)
{
    SetFullHeightExplicit(on);
    for (CObject* transaction : m_transactions)
        static_cast<CUSBTransaction*>(transaction)->SetFullHeight(on);
}

void CUSBSplit::ResetRowHeight(BYTE levelFlags)
{
    resetOwnRowHeight(levelFlags);
    for (CObject* transaction : m_transactions)
        static_cast<CUSBTransaction*>(transaction)->ResetRowHeight(levelFlags);
}

void CUSBSplit::ResetTransferExpandState(BYTE levelFlags)
{
    m_nLevelFlags = levelFlags;
    m_dwTransferState = itemrows::ResetToLevel(m_dwTransferState, kTransferChildSet, kTransferChildShown, levelFlags,
                                               LevelTransfersExpanded);
}

// --- rows --------------------------------------------------------------------------------------

BOOL CUSBSplit::HasOwnRow(const CDisplaySettings* settings) const
{
    return (m_nType != TypePlain && itemrows::Settings(settings).IsSplitLevelVisible()) ? TRUE : FALSE;
}

int CUSBSplit::GetDecodingRowCount(const CDisplaySettings* settings)
{
    const CDisplaySettings& s = itemrows::Settings(settings);
    DecodeIfNeeded();
    if (m_decoding.Get().items.IsEmpty())
        return 0;
    // The layout the split holds, else the one its row built, else a new
    // one; the split owns it and the row draws it.
    if (!m_pDecodingLayout && m_pRowRenderer)
        m_pDecodingLayout = m_pRowRenderer->GetDecodedBlocks();
    if (!m_pDecodingLayout)
        m_pDecodingLayout = itemrows::BuildLayout(m_decoding.Make().items, m_pInterpreter);
    if (m_pRowRenderer)
        m_pRowRenderer->SetDecodedBlocks(m_pDecodingLayout);
    return itemrows::DecodingRowsForHeight(itemrows::LayoutHeight(m_pDecodingLayout, s), itemrows::LineHeight(s));
}

namespace {

// The head of a split's rows and whether its transaction rows follow.
struct SSplitRows
{
    itemrows::SHead head;
    bool transactionsShown = false;
};

SSplitRows splitRows(CUSBSplit& split, const CDisplaySettings& s, BOOL bFull)
{
    SSplitRows rows;
    rows.head.ownRow = split.HasOwnRow(&s);
    rows.head.rowPitch = itemrows::LineHeight(s) + 5;
    if (rows.head.ownRow) {
        rows.head.ownHeight = itemrows::RowHeight(s, split.IsFullHeight() || bFull);
        if (itemrows::kSubItemBlocksDrawn && split.IsDecodingExpanded() && itemrows::IsDecodingCellShown(s))
            rows.head.decodingRows = split.GetDecodingRowCount(&s);
    }
    rows.transactionsShown = !rows.head.ownRow || split.IsExpanded();
    return rows;
}

} // namespace

int CUSBSplit::GetRowCount(const CDisplaySettings* settings)
{
    const CDisplaySettings& s = itemrows::Settings(settings);
    const SSplitRows rows = splitRows(*this, s, FALSE);
    int count = rows.head.GetRowCount();
    if (rows.transactionsShown)
        for (CObject* object : m_transactions) {
            auto* transaction = static_cast<CUSBTransaction*>(object);
            if (!transaction->IsHidden())
                count += transaction->GetRowCount(&s);
        }
    return count;
}

int CUSBSplit::GetHeight(const CDisplaySettings* settings, BOOL bFull)
{
    const CDisplaySettings& s = itemrows::Settings(settings);
    const SSplitRows rows = splitRows(*this, s, bFull);
    int height = rows.head.GetHeight();
    if (rows.transactionsShown)
        for (CObject* object : m_transactions) {
            auto* transaction = static_cast<CUSBTransaction*>(object);
            if (!transaction->IsHidden())
                height += transaction->GetHeight(&s, bFull);
        }
    return height;
}

BOOL CUSBSplit::HitTest(int& pixels, int& rows, const CDisplaySettings* settings, BOOL bFull)
{
    const CDisplaySettings& s = itemrows::Settings(settings);
    const SSplitRows layout = splitRows(*this, s, bFull);
    if (itemrows::HitTest(layout.head, pixels, rows))
        return TRUE;
    return layout.transactionsShown &&
           itemrows::AnyVisibleChild(GetTransactionCount(), [this](int i) { return transactionAt(i); },
                                     [&](CUSBTransaction* transaction, int) {
                                         return transaction->HitTest(pixels, rows, &s, bFull);
                                     });
}

BOOL CUSBSplit::GetRowOffset(int& rows, int& pixels, const CDisplaySettings* settings, BOOL bFull)
{
    if (rows <= 0)
        return TRUE;
    const CDisplaySettings& s = itemrows::Settings(settings);
    const SSplitRows layout = splitRows(*this, s, bFull);
    if (itemrows::Offset(layout.head, rows, pixels))
        return TRUE;
    return layout.transactionsShown &&
           itemrows::AnyVisibleChild(GetTransactionCount(), [this](int i) { return transactionAt(i); },
                                     [&](CUSBTransaction* transaction, int) {
                                         return transaction->GetRowOffset(rows, pixels, &s, bFull);
                                     });
}

BOOL CUSBSplit::FindRow(int& rows, CTracePosition& position, const CDisplaySettings* settings)
{
    const CDisplaySettings& s = itemrows::Settings(settings);
    position.SetTransactionIndex(-1);
    position.SetPacketIndex(-1);
    const SSplitRows layout = splitRows(*this, s, FALSE);
    if (itemrows::Find(layout.head, rows))
        return TRUE;
    if (!layout.transactionsShown)
        return FALSE;
    if (itemrows::AnyVisibleChild(GetTransactionCount(), [this](int i) { return transactionAt(i); },
                                  [&](CUSBTransaction* transaction, int i) {
                                      position.SetTransactionIndex(i);
                                      return transaction->FindRow(rows, position, &s);
                                  }))
        return TRUE;
    position.SetTransactionIndex(-1);
    position.SetPacketIndex(-1);
    return FALSE;
}

int CUSBSplit::GetRowsHeight(const CDisplaySettings* settings, int firstRow, int& rows)
{
    const CDisplaySettings& s = itemrows::Settings(settings);
    SSplitRows layout = splitRows(*this, s, FALSE);
    // Here the own row follows the row mode, not the full-height state.
    layout.head.ownHeight = itemrows::RowHeight(s, !itemrows::IsCompactMode(s));
    int height = itemrows::HeightFrom(layout.head, firstRow, rows);
    if (layout.transactionsShown)
        for (CObject* object : m_transactions) {
            auto* transaction = static_cast<CUSBTransaction*>(object);
            if (!transaction->IsHidden())
                height += transaction->GetRowsHeight(&s, firstRow, rows);
        }
    return height;
}
