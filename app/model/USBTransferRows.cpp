// CUSBTransfer: display state, row layout, text export of the decoding rows
// and the search for the trigger packet.
//
// A transfer row can be bookmarked, selected, expanded to its split rows and
// to its decoding rows (the descriptor tables of a standard request and the
// high-level decoding blocks), and drawn at full or half height. Explicit
// states live in a state word; without one the view's level flags decide
// (bit 2 full height, bit 3 decoding rows, bit 7 split rows). A single-item
// transfer (types 5 to 10) outside transfer-data mode keeps its flags in the
// transfer state word of its split, so that the transfer row and the split
// row show one item. A transfer of type 4, or any transfer while the view
// hides the transfer level, has no row of its own: only its splits' rows.
#include "app/model/USBTransfer.h"

#include "app/model/DescriptorTable.h"
#include "app/model/DisplaySettings.h"
#include "app/model/HLDFieldBlockList.h"
#include "app/model/HLDInterpreter.h"
#include "app/model/ItemRowLayout.h"
#include "app/model/ItemRows.h"
#include "app/model/USBTransaction.h"
#include "platform/File.h"

namespace {

BOOL isSingleItemType(int type)
{
    return (type >= CUSBTransfer::TypeIsoIn && type <= CUSBTransfer::TypeIntOut) ? TRUE : FALSE;
}

void writeText(CFile* file, const CString& text)
{
    if (!text.IsEmpty())
        file->Write(text.c_str(), static_cast<UINT>(text.GetLength()));
}

} // namespace

// --- which state word ------------------------------------------------------------------------

namespace {

// The split whose transfer state word holds the transfer's flags, or
// nullptr when the transfer's own word does.
CUSBSplit* flagSplit(const CUSBTransfer& transfer, BOOL bForce)
{
    CUSBSplit* split = transfer.GetSplitAt(0);
    if (!split)
        return nullptr;
    if (bForce)
        return split;
    return (isSingleItemType(transfer.GetType()) && !transfer.IsTransferDataMode()) ? split : nullptr;
}

DWORD flagWord(const CUSBTransfer& transfer)
{
    const CUSBSplit* split = flagSplit(transfer, FALSE);
    return split ? split->GetTransferState() : transfer.GetState();
}

void setFlag(CUSBTransfer& transfer, DWORD bit, BOOL on, BOOL bForce = FALSE)
{
    auto apply = [&](DWORD word) { return on ? (word | bit) : (word & ~bit); };
    if (CUSBSplit* split = flagSplit(transfer, bForce))
        split->SetTransferState(apply(split->GetTransferState()));
    else
        transfer.SetState(apply(transfer.GetState()));
}

BOOL testFlag(const CUSBTransfer& transfer, DWORD bit)
{
    return (flagWord(transfer) & bit) ? TRUE : FALSE;
}

} // namespace

// --- flags ----------------------------------------------------------------------------------------

BOOL CUSBTransfer::HasBookmark() const
{
    return testFlag(*this, StateBookmark);
}

void CUSBTransfer::SetBookmark(BOOL on)
{
    setFlag(*this, StateBookmark, on);
}

BOOL CUSBTransfer::IsSelected() const
{
    if (m_nType == TypeNone)
        if (const CUSBSplit* split = GetSplitAt(0))
            return split->IsSelected();
    return testFlag(*this, StateSelected);
}

void CUSBTransfer::SetSelected(BOOL on)
{
    if (m_nType == TypeNone)
        if (CUSBSplit* split = GetSplitAt(0))
            split->SetSelected(on);
    setFlag(*this, StateSelected, on);
}

BOOL CUSBTransfer::IsExpanded() const
{
    const DWORD word = flagWord(*this);
    return itemrows::ExplicitOrLevel(word, StateChildSet, StateChildShown, m_nLevelFlags, LevelTransfersExpanded);
}

void CUSBTransfer::SetExpanded(BOOL on, BOOL bForce)
{
    setFlag(*this, StateChildShown, on, bForce);
    setFlag(*this, StateChildSet, TRUE, bForce);
}

void CUSBTransfer::ResetExpandState(BYTE levelFlags)
{
    m_nLevelFlags = levelFlags;
    m_dwState = itemrows::ResetToLevel(m_dwState, StateChildSet, StateChildShown, levelFlags, LevelTransfersExpanded);
    // Each split resets its copy of the transfer's flags (a single-item
    // transfer's own).
    for (int i = 0; i < GetSplitCount(); ++i)
        splitAt(i)->ResetTransferExpandState(levelFlags);
}

void CUSBTransfer::SetLevelFlags(BYTE levelFlags)
{
    m_nLevelFlags = levelFlags;
    for (int i = 0; i < GetSplitCount(); ++i)
        splitAt(i)->SetLevelFlags(levelFlags);
}

BOOL CUSBTransfer::IsDecodingExpanded() const
{
    const DWORD word = flagWord(*this);
    return itemrows::ExplicitOrLevel(word, StateDecodingSet, StateDecodingShown, m_nLevelFlags, LevelDecodingRows);
}

void CUSBTransfer::SetDecodingExpanded(BOOL on, BOOL bForce)
{
    setFlag(*this, StateDecodingShown, on, bForce);
    setFlag(*this, StateDecodingSet, TRUE, bForce);
}

void CUSBTransfer::ResetDecodingState(BYTE levelFlags)
{
    m_nLevelFlags = levelFlags;
    if (CUSBSplit* split = flagSplit(*this, FALSE)) {
        split->SetTransferState(itemrows::ResetToLevel(split->GetTransferState(), StateDecodingSet, StateDecodingShown,
                                                       levelFlags, LevelDecodingRows));
    } else {
        m_dwState =
            itemrows::ResetToLevel(m_dwState, StateDecodingSet, StateDecodingShown, levelFlags, LevelDecodingRows);
    }
    for (int i = 0; i < GetSplitCount(); ++i)
        splitAt(i)->ResetDecodingState(levelFlags);
}

BOOL CUSBTransfer::IsFullHeight() const
{
    const DWORD word = flagWord(*this);
    if (word & StateAlwaysFullHeight)
        return TRUE;
    return itemrows::ExplicitOrLevel(word, StateHeightSet, StateFullHeight, m_nLevelFlags, LevelFullHeight);
}

void CUSBTransfer::SetFullHeight(BOOL on)
{
    setFlag(*this, StateFullHeight, on);
    setFlag(*this, StateHeightSet, TRUE);
    for (int i = 0; i < GetSplitCount(); ++i)
        splitAt(i)->SetFullHeight(on);
}

void CUSBTransfer::ResetRowHeight(BYTE levelFlags)
{
    m_nLevelFlags = levelFlags;
    setFlag(*this, StateFullHeight, (levelFlags & LevelFullHeight) ? TRUE : FALSE);
    setFlag(*this, StateHeightSet, FALSE);
    for (int i = 0; i < GetSplitCount(); ++i)
        splitAt(i)->ResetRowHeight(levelFlags);
}

void CUSBTransfer::SetAlwaysFullHeight(BOOL on)
{
    setFlag(*this, StateAlwaysFullHeight, on);
}

BOOL CUSBTransfer::IsAlwaysFullHeight() const
{
    return testFlag(*this, StateAlwaysFullHeight);
}

// --- decoding rows ----------------------------------------------------------------------------------

int CUSBTransfer::GetRowHeight(const CDisplaySettings* settings) const
{
    const CDisplaySettings& s = itemrows::Settings(settings);
    return itemrows::RowHeight(s, !itemrows::IsCompactMode(s));
}

int CUSBTransfer::GetDecodingRowCount(const CDisplaySettings* settings)
{
    const CDisplaySettings& s = itemrows::Settings(settings);
    CObArray& items = GetDecodedItems();
    if (items.IsEmpty())
        return 0;
    // The layout the transfer holds, else the one its row keeps, else a new
    // one; the transfer owns it and the row draws it.
    CHLDFieldBlockList* layout = m_pDecodingLayout;
    if (!layout && m_pRowRenderer)
        layout = m_pRowRenderer->GetDecodedBlocks();
    if (!layout)
        layout = itemrows::BuildLayout(items, GetDecodingInterpreter());
    SetDecodingLayout(layout);
    if (m_pRowRenderer)
        m_pRowRenderer->SetDecodedBlocks(layout);
    return itemrows::DecodingRowsForHeight(itemrows::LayoutHeight(layout, s), itemrows::LineHeight(s));
}

int CUSBTransfer::GetDescriptorRowCount(const CDisplaySettings* settings)
{
    if (GetDescriptorCaption().IsEmpty())
        return 0;
    const CDisplaySettings& s = itemrows::Settings(settings);
    CDescriptorTable table;
    table.SetDisplaySettings(&s);
    table.SetTransfer(this);
    return table.GetLineCount(&s);
}

BOOL CUSBTransfer::HasDecodingRows(const CDisplaySettings* settings)
{
    const CDisplaySettings& s = itemrows::Settings(settings);
    if (s.GetViewerKind() != CDisplaySettings::TraceViewer || !itemrows::IsDecodingCellShown(s))
        return FALSE;
    // The decoding rows hold the descriptor tables of a standard request's
    // data stage and the blocks of a decoding result; either gives rows.
    if (!GetDescriptorCaption().IsEmpty()) {
        DWORD length = 0;
        GetControlDataStage(length, nullptr, TRUE);
        if (length > 0)
            return TRUE;
    }
    return m_pDecodingResult ? TRUE : FALSE;
}

namespace {

// The decoding rows of a transfer whose decoding rows are shown: the
// descriptor tables' lines and the decoding blocks' rows, both when both
// exist (the row draws both).
int transferDecodingRows(CUSBTransfer& transfer, const CDisplaySettings& s, CDescriptorTable* table)
{
    int rows = 0;
    if (itemrows::kDescriptorTablesDrawn && !transfer.GetDescriptorCaption().IsEmpty()) {
        if (table) {
            table->SetDisplaySettings(&s);
            if (!table->IsValid())
                table->SetTransfer(&transfer);
            rows += table->GetLineCount(&s);
        } else {
            rows += transfer.GetDescriptorRowCount(&s);
        }
    }
    if (transfer.GetDecodingResult())
        rows += transfer.GetDecodingRowCount(&s);
    return rows;
}

// The head of a transfer's rows and whether its split rows follow.
struct STransferRows
{
    itemrows::SHead head;
    bool splitsShown = false;
};

STransferRows transferRows(CUSBTransfer& transfer, const CDisplaySettings& s, BOOL bFull,
                           CDescriptorTable* table = nullptr)
{
    STransferRows rows;
    rows.head.ownRow =
        (transfer.GetType() != CUSBTransfer::TypeNone && s.IsTransferLevelVisible()) ? TRUE : FALSE;
    rows.head.rowPitch = itemrows::LineHeight(s) + 5;
    if (rows.head.ownRow) {
        rows.head.ownHeight = itemrows::RowHeight(s, transfer.IsFullHeight() || bFull);
        if (itemrows::kDecodingRowsDrawn && transfer.IsDecodingExpanded() && itemrows::IsDecodingCellShown(s))
            rows.head.decodingRows = transferDecodingRows(transfer, s, table);
    }
    rows.splitsShown = !rows.head.ownRow || transfer.IsExpanded();
    return rows;
}

} // namespace

// --- rows ----------------------------------------------------------------------------------------------

int CUSBTransfer::GetRowCount(const CDisplaySettings* settings, CDescriptorTable* table)
{
    const CDisplaySettings& s = itemrows::Settings(settings);
    const STransferRows rows = transferRows(*this, s, FALSE, table);
    int count = rows.head.GetRowCount();
    if (rows.splitsShown)
        for (int i = 0; i < GetSplitCount(); ++i)
            if (!splitAt(i)->IsHidden())
                count += splitAt(i)->GetRowCount(&s);
    return count;
}

int CUSBTransfer::GetRowsHeight(const CDisplaySettings* settings, int firstRow)
{
    const CDisplaySettings& s = itemrows::Settings(settings);
    STransferRows layout = transferRows(*this, s, FALSE);
    // Here the own row follows the row mode, not the full-height state.
    layout.head.ownHeight = GetRowHeight(&s);
    int rows = 0;
    int height = itemrows::HeightFrom(layout.head, firstRow, rows);
    if (layout.splitsShown)
        for (int i = 0; i < GetSplitCount(); ++i)
            if (!splitAt(i)->IsHidden())
                height += splitAt(i)->GetRowsHeight(&s, firstRow, rows);
    return height;
}

BOOL CUSBTransfer::HitTest(int& pixels, int& rows, const CDisplaySettings* settings, BOOL bFull)
{
    const CDisplaySettings& s = itemrows::Settings(settings);
    const STransferRows layout = transferRows(*this, s, bFull);
    if (itemrows::HitTest(layout.head, pixels, rows))
        return TRUE;
    return layout.splitsShown &&
           itemrows::AnyVisibleChild(GetSplitCount(), [this](int i) { return splitAt(i); }, [&](CUSBSplit* split, int) {
               return split->HitTest(pixels, rows, &s, bFull);
           });
}

BOOL CUSBTransfer::GetRowOffset(int& rows, int& pixels, const CDisplaySettings* settings, BOOL bFull)
{
    if (rows <= 0)
        return TRUE;
    const CDisplaySettings& s = itemrows::Settings(settings);
    const STransferRows layout = transferRows(*this, s, bFull);
    if (itemrows::Offset(layout.head, rows, pixels))
        return TRUE;
    return layout.splitsShown &&
           itemrows::AnyVisibleChild(GetSplitCount(), [this](int i) { return splitAt(i); }, [&](CUSBSplit* split, int) {
               return split->GetRowOffset(rows, pixels, &s, bFull);
           });
}

BOOL CUSBTransfer::FindRow(int& rows, CTracePosition& position, const CDisplaySettings* settings)
{
    const CDisplaySettings& s = itemrows::Settings(settings);
    position.SetSplitIndex(-1);
    position.SetTransactionIndex(-1);
    position.SetPacketIndex(-1);
    const STransferRows layout = transferRows(*this, s, FALSE);
    if (itemrows::Find(layout.head, rows))
        return TRUE;
    if (!layout.splitsShown)
        return FALSE;
    if (itemrows::AnyVisibleChild(GetSplitCount(), [this](int i) { return splitAt(i); },
                                  [&](CUSBSplit* split, int i) {
                                      position.SetSplitIndex(i);
                                      return split->FindRow(rows, position, &s);
                                  }))
        return TRUE;
    position.SetSplitIndex(-1);
    position.SetTransactionIndex(-1);
    position.SetPacketIndex(-1);
    return FALSE;
}

// --- text export and trigger ------------------------------------------------------------------------------

void CUSBTransfer::ExportDecodingText(CFile* file, const CDisplaySettings* settings)
{
    const CDisplaySettings& s = itemrows::Settings(settings);
    if (!file || !itemrows::IsDecodingCellShown(s))
        return;
    const CString caption = GetDescriptorCaption();
    if (!caption.IsEmpty()) {
        CString line;
        line.Format("Interpreted Data : %s  \r\n", caption.c_str());
        writeText(file, line);
        CDescriptorTable table;
        table.SetDisplaySettings(&s);
        table.SetTransfer(this);
        table.WriteText(file);
    }
    if (m_pDecodingResult) {
        const CString protocol = m_pDecodingResult->GetProtocolText();
        if (!protocol.IsEmpty()) {
            CString line;
            line.Format("%s : %s  \r\n", (CString("Interpreted ") + protocol).c_str(),
                        m_pDecodingResult->GetShortCommandName().c_str());
            writeText(file, line);
        }
    }
}

BOOL CUSBTransfer::LocateTrigger(CTracePosition& position) const
{
    // Hidden items before the trigger are not counted; the item that holds
    // the trigger is, hidden or not.
    int visible = 0;
    for (int i = 0; i < GetSplitCount(); ++i) {
        const CUSBSplit* split = splitAt(i);
        if (split->FindTriggerPacket(position)) {
            position.SetSplitIndex(visible);
            return TRUE;
        }
        if (!split->IsHidden())
            ++visible;
    }
    position.SetSplitIndex(-1);
    position.SetTransactionIndex(-1);
    position.SetPacketIndex(-1);
    return FALSE;
}
