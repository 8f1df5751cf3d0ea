#include "app/viewer/TraceViewerPane.h"

#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/render/ColourRef.h"
#include "app/shell/OstrelvaApp.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TraceNavigator.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/RowLayout.h"
#include "app/viewer/ViewerTransfersBorder.h"

#include <wx/scrolbar.h>
#include <wx/stattext.h>

namespace {

// The label of the cursor times: blue text.
constexpr COLORREF kLabelColour = 0xFF0000;

// Level codes of the store's item counts.
constexpr int kLevelEvents = 0;
constexpr int kLevelPackets = 1;
constexpr int kLevelTransactions = 2;
constexpr int kLevelSplits = 3;
constexpr int kLevelTransfers = 4;

} // namespace

CTraceViewerPane::CTraceViewerPane(CTransfersDoc* document, CTraceNavigator* navigator, CTraceStore* store,
                                   CTraceEngine* engine, CString* notes, CString* notesTime, int creation)
    : CViewerPane(document, notes, notesTime, creation), m_pTraceDoc(document), m_pNavigator(navigator),
      m_pStore(store), m_pEngine(engine)
{
    if (COstrelvaApp* app = COstrelvaApp::Get())
        m_pAppSettings = &app->GetSettings().GetDisplaySettings();
}

CTraceViewerPane::~CTraceViewerPane()
{
    // The rows go while the document's items still exist; the engine stops
    // reading the pane's settings.
    ClearRows();
    if (m_pEngine && m_pEngine->GetDisplaySettings() == &m_ownSettings)
        m_pEngine->SetDisplaySettings(nullptr);
    if (m_pNavigator)
        m_pNavigator->SetDisplaySettings(nullptr);
}

CViewerTransfersBorder* CTraceViewerPane::GetTraceRowWindow() const
{
    return static_cast<CViewerTransfersBorder*>(m_pRowWindow);
}

bool CTraceViewerPane::OnInitDialog()
{
    const bool result = CViewerPane::OnInitDialog();
    if (m_pTraceDoc)
        m_pInventory = &m_pTraceDoc->GetInventory();
    // The engine and the navigator read the pane's settings from now on.
    if (m_pEngine) {
        m_pEngine->SetDisplaySettings(m_pSettings);
        m_pEngine->SetLevelFlagsByte(GetExpandFlags());
    }
    if (m_pNavigator)
        m_pNavigator->SetDisplaySettings(m_pSettings);
    if (m_pAppSettings)
        m_pSettings->m_nViewerFiltering = m_pAppSettings->m_nViewerFiltering;

    // The row window.
    auto* rows = new CViewerTransfersBorder;
    rows->Create(this, IdRowWindow, wxPoint(0, 0), wxSize(50, 50), wxBORDER_SIMPLE | wxCLIP_CHILDREN | wxTAB_TRAVERSAL);
    SetRowWindow(rows);
    rows->AttachPane(this);
    rows->CreateChildControls();

    if (wxWindow* parent = GetParent()) {
        const wxSize size = parent->GetClientSize();
        SetSize(0, 0, size.x, std::max(0, size.y - 1));
    }
    SetResizeRefresh(TRUE);
    SetUpTraceDisplay();

    // The view filter: the application's viewer filter, the pane's own copy
    // without an application.
    if (m_pEngine) {
        COstrelvaApp* app = COstrelvaApp::Get();
        m_pEngine->SetViewFilter(app ? &app->GetSettings().GetViewFilter() : &m_filter);
    }

    // The trigger on the first packet of the first transfer when the trace
    // has none, the X and Y cursors on the trigger when they have no place.
    const int mask = m_pSettings->m_nVisibleLevels;
    if (m_pNavigator && GetTriggerCursor()->IsNull() && GetTotalRowCount() != 0) {
        CTracePosition first;
        first.SetPage(0);
        first.SetLevelMask(15);
        first.SetTransferIndex(0);
        first.SetSplitIndex(0);
        first.SetTransactionIndex(0);
        first.SetPacketIndex(0);
        CTracePosition converted;
        m_pNavigator->ConvertLevel(converted, first, static_cast<DWORD>(mask));
        m_pNavigator->SetTriggerCursor(converted);
    }
    if (m_pNavigator) {
        if (GetXCursor()->IsNull())
            SetXCursor(*GetTriggerCursor());
        if (GetYCursor()->IsNull())
            SetYCursor(*GetTriggerCursor());
    }

    CalcLayout();
    MoveChildren();
    if (m_pNavigator && GetTriggerCursor()->GetPage() != -1) {
        const int total = GetTotalRowCount();
        m_pVScroll->SetScrollbar(0, 1, std::max(total, 1), 1);
        SetVisibleLevels(mask);
        ShowPosition(*GetTriggerCursor(), 0);
    } else {
        FillRows(TRUE, FALSE);
    }
    m_bWaveFormShown = FALSE;
    return result;
}

void CTraceViewerPane::SetUpTraceDisplay()
{
    CDisplaySettings& s = *m_pSettings;
    // Transfer rows need the transfer row renderer; without it the trace
    // opens at the split level.
    BYTE levels = GetVisibleLevels();
    if (levels == 15 && !TransferRowsAvailable()) {
        levels = 7;
        SetVisibleLevels(levels);
    }
    s.m_nVisibleLevels = levels;
    if (m_pNavigator) {
        SetYCursor(*GetTriggerCursor());
        SetXCursor(*GetTriggerCursor());
    }
    s.SetTraceMode(TRUE);
    s.SetViewerKind(kTraceViewer);

    for (int i = 0; i < s.GetPacketFieldCellCount(); ++i)
        s.GetPacketFieldCell(i)->m_bVisible = TRUE;
    for (int i = 0; i < s.GetPacketTypeCellCount(); ++i) {
        s.GetPacketTypeCell(i)->m_bVisible = TRUE;
        s.GetPacketTypeCell(i)->m_nDrawKind = 0;
    }
    for (int i = 0; i < s.GetEventTypeCellCount(); ++i)
        s.GetEventTypeCell(i)->m_bVisible = TRUE;
    for (int i = 0; i < s.GetTransactionTypeCellCount(); ++i)
        s.GetTransactionTypeCell(i)->m_bVisible = TRUE;
    for (int i = 0; i < s.GetSplitTypeCellCount(); ++i)
        s.GetSplitTypeCell(i)->m_bVisible = TRUE;
    for (int i : {0, 1})
        if (CDisplayCell* cell = s.GetPacketFieldCell(i))
            cell->m_bVisible = FALSE;
    if (CDisplayCell* in = s.GetTransactionTypeCell(0))
        in->m_strTip = "In";
    if (CDisplayCell* out = s.GetTransactionTypeCell(1))
        out->m_strTip = "Out";
    for (int i : {1, 5, 13, 9})
        if (CDisplayCell* cell = s.GetEventTypeCell(i))
            cell->m_nGapSize = 5;
    for (int i : {20, 21})
        if (CDisplayCell* cell = s.GetPacketFieldCell(i)) {
            cell->m_bVisible = TRUE;
            cell->m_nGapSize = 5;
        }
    s.GetProtocolErrorCell()->m_bVisible = TRUE;
    s.GetProtocolErrorCell()->m_nGapSize = 5;

    // The pane's own buttons are hidden: their commands reach the trace
    // pane from the trace view's menus.
    for (auto& [id, control] : m_controls) {
        if (id == IdLabelXT || id == IdLabelYT || id == IdLabelXY)
            continue;
        control->Hide();
    }
    auto* yt = static_cast<wxStaticText*>(GetControl(IdLabelYT));
    auto* xt = static_cast<wxStaticText*>(GetControl(IdLabelXT));
    auto* xy = static_cast<wxStaticText*>(GetControl(IdLabelXY));
    if (yt && xt && xy) {
        const wxColour blue(GetRValue(kLabelColour), GetGValue(kLabelColour), GetBValue(kLabelColour));
        for (wxStaticText* label : {yt, xt, xy})
            label->SetForegroundColour(blue);
        yt->Move(0, 0);
        xt->Move(yt->GetSize().x + 2, 0);
        xy->Move(yt->GetSize().x + xt->GetSize().x + 4, 0);
    }
}

// --- scrolling and showing a position ---------------------------------------------------------

int CTraceViewerPane::GetFirstItem() const
{
    return m_pVScroll ? m_pVScroll->GetThumbPosition() : 0;
}

void CTraceViewerPane::SetFirstItem(int item)
{
    if (m_pVScroll)
        m_pVScroll->SetThumbPosition(std::max(item, 0));
}

void CTraceViewerPane::ShowPosition(const CTracePosition& position, int)
{
    if (!m_pEngine || position.IsNull())
        return;
    CTracePosition shown = position;
    const DWORD mask = static_cast<DWORD>(m_pSettings->m_nVisibleLevels);
    if (m_pNavigator && shown.GetLevelMask() != mask)
        m_pNavigator->ConvertLevel(shown, position, mask);
    // The top item of the position starts the window.
    CTracePosition top;
    top.Set(shown.GetPage(), viewer::TopIndexOf(shown, mask), mask);
    SetFirstItem(m_pEngine->GetRowNumber(top, FALSE));
    FillRows(TRUE, FALSE);
}

void CTraceViewerPane::OnRowsVScroll(wxEventType type, int position)
{
    if (!m_pVScroll)
        return;
    // Line steps move one top-level item, page steps one window of items;
    // the positions are the engine's row numbers.
    const int total = GetTotalRowCount();
    if (total <= 0)
        return;
    int first = GetFirstItem();
    const DWORD mask = static_cast<DWORD>(m_pSettings->m_nVisibleLevels);
    auto step = [&](bool forward) {
        CTracePosition at;
        m_pEngine->PositionFromRowNumber(at, first, mask);
        CTracePosition next;
        if (forward)
            m_pEngine->NextVisibleItem(next, mask, at.GetPage(), at.GetIndex());
        else
            m_pEngine->PreviousVisibleItem(next, mask, at.GetPage(), at.GetIndex());
        if (!next.IsNull())
            first = m_pEngine->GetRowNumber(next, FALSE);
    };
    if (type == wxEVT_SCROLL_LINEDOWN) {
        step(true);
    } else if (type == wxEVT_SCROLL_LINEUP) {
        step(false);
    } else if (type == wxEVT_SCROLL_PAGEDOWN || type == wxEVT_SCROLL_PAGEUP) {
        const int rows = std::max(1, static_cast<int>(m_rows.size()) - 1);
        for (int i = 0; i < rows; ++i)
            step(type == wxEVT_SCROLL_PAGEDOWN);
    } else if (type == wxEVT_SCROLL_TOP) {
        first = 0;
    } else if (type == wxEVT_SCROLL_BOTTOM) {
        first = total - 1;
    } else if (type == wxEVT_SCROLL_THUMBRELEASE || type == wxEVT_SCROLL_THUMBTRACK) {
        first = position;
    }
    SetFirstItem(viewer::ClampFirstItem(first, total));
    FillRows(TRUE, FALSE);
}

// --- answers from the engine ---------------------------------------------------------------------

int CTraceViewerPane::MapToViewNumber(int number)
{
    return number;
}

int CTraceViewerPane::MapToTraceNumber(int number)
{
    return number;
}

int CTraceViewerPane::GetTotalCount()
{
    return GetItemCountForMask(m_pSettings ? m_pSettings->m_nVisibleLevels : 15);
}

CTracePosition CTraceViewerPane::GetNextVisiblePosition(const CTracePosition& position)
{
    if (!m_pEngine)
        return position;
    CTracePosition out;
    m_pEngine->NextVisibleItem(out, position.GetLevelMask(), position.GetPage(), position.GetIndex());
    return out.IsNull() ? position : out;
}

CTracePosition CTraceViewerPane::GetPrevVisiblePosition(const CTracePosition& position)
{
    if (!m_pEngine)
        return position;
    CTracePosition out;
    m_pEngine->PreviousVisibleItem(out, position.GetLevelMask(), position.GetPage(), position.GetIndex());
    return out.IsNull() ? position : out;
}

void CTraceViewerPane::UnloadCurrentPage()
{
    if (m_pEngine)
        m_pEngine->ReleaseSearchPage();
}

int CTraceViewerPane::GetNumberBefore(int mask, int page, int index, BOOL useFilter)
{
    return m_pEngine ? m_pEngine->GetPreviousItemRow(static_cast<DWORD>(mask), page, index, useFilter) : 0;
}

int CTraceViewerPane::GetNumberAfter(int mask, int page, int index, BOOL useFilter)
{
    return m_pEngine ? m_pEngine->GetNextItemRow(static_cast<DWORD>(mask), page, index, useFilter) : 0;
}

int CTraceViewerPane::GetItemCountForMask(int mask)
{
    if (!m_pEngine)
        return 0;
    switch (mask) {
    case 1:
        return m_pEngine->GetItemCount(kLevelPackets) + m_pEngine->GetItemCount(kLevelEvents);
    case 3:
        return m_pEngine->GetItemCount(kLevelTransactions);
    case 7:
        return m_pEngine->GetItemCount(kLevelSplits);
    default:
        return m_pEngine->GetItemCount(kLevelTransfers);
    }
}

CTracePosition CTraceViewerPane::GetLastPosition(int mask)
{
    CTracePosition out;
    if (m_pEngine)
        m_pEngine->GetLastVisibleItem(out, static_cast<DWORD>(mask));
    return out;
}

BOOL CTraceViewerPane::IsNotHighSpeed()
{
    return m_pNavigator && m_pNavigator->GetAnalyzerSpeed() != 0 ? TRUE : FALSE;
}

CTracePosition* CTraceViewerPane::GetTriggerCursor()
{
    static CTracePosition none;
    return m_pNavigator ? m_pNavigator->GetTriggerCursor() : &none;
}

CTracePosition* CTraceViewerPane::GetXCursor()
{
    static CTracePosition none;
    return m_pNavigator ? m_pNavigator->GetXCursor() : &none;
}

CTracePosition* CTraceViewerPane::GetYCursor()
{
    static CTracePosition none;
    return m_pNavigator ? m_pNavigator->GetYCursor() : &none;
}

BYTE CTraceViewerPane::GetVisibleLevels()
{
    return m_pNavigator ? m_pNavigator->GetLevelMask() : static_cast<BYTE>(15);
}

void CTraceViewerPane::SetVisibleLevels(int mask)
{
    if (m_pNavigator)
        m_pNavigator->SetLevelMask(static_cast<BYTE>(mask));
    if (m_pSettings)
        m_pSettings->m_nVisibleLevels = mask;
}

int CTraceViewerPane::GetTotalRowCount()
{
    return m_pEngine && m_pSettings ? m_pEngine->GetTotalRows(static_cast<DWORD>(m_pSettings->m_nVisibleLevels)) : 0;
}

void CTraceViewerPane::SetXCursor(const CTracePosition& position)
{
    if (m_pNavigator)
        m_pNavigator->SetXCursor(position);
}

void CTraceViewerPane::SetYCursor(const CTracePosition& position)
{
    if (m_pNavigator)
        m_pNavigator->SetYCursor(position);
}

int CTraceViewerPane::FindItems(int first, int rows, int& workEstimate, int mask, BOOL headersHidden)
{
    workEstimate = 0;
    return m_pEngine ? m_pEngine->PrepareRows(first, rows, workEstimate, static_cast<DWORD>(mask), headersHidden) : 0;
}

CUSBTransfer* CTraceViewerPane::FindTransferAt(int i, int& page, int& index)
{
    return m_pEngine ? m_pEngine->GetTransferRow(i, page, index) : nullptr;
}

CUSBSplit* CTraceViewerPane::FindSplitAt(int i, int& page, int& index)
{
    return m_pEngine ? m_pEngine->GetSplitRow(i, page, index) : nullptr;
}

CUSBTransaction* CTraceViewerPane::FindTransactionAt(int i, int& page, int& index)
{
    return m_pEngine ? m_pEngine->GetTransactionRow(i, page, index) : nullptr;
}

CUSBPacket* CTraceViewerPane::FindPacketAt(int i, int& page, int& index)
{
    return m_pEngine ? m_pEngine->GetPacketRow(i, page, index) : nullptr;
}

int CTraceViewerPane::ConvertPositionToView(const CTracePosition& position)
{
    return m_pEngine ? m_pEngine->GetRowNumber(position, FALSE) : 0;
}

CUSBTransfer* CTraceViewerPane::GetTransfer(int page, int index, int)
{
    return m_pEngine ? m_pEngine->GetTransfer(page, index, CTraceEngine::HoldBrowse) : nullptr;
}

CUSBSplit* CTraceViewerPane::GetSplit(int page, int index, int)
{
    return m_pEngine ? m_pEngine->GetSplit(page, index, CTraceEngine::HoldBrowse) : nullptr;
}

CUSBTransaction* CTraceViewerPane::GetTransaction(int page, int index, int)
{
    return m_pEngine ? m_pEngine->GetTransaction(page, index, CTraceEngine::HoldBrowse) : nullptr;
}

CUSBPacket* CTraceViewerPane::GetPacket(int page, int index, int)
{
    return m_pEngine ? m_pEngine->GetPacket(page, index, CTraceEngine::HoldBrowse) : nullptr;
}

int CTraceViewerPane::GetPageCount()
{
    return m_pEngine ? m_pEngine->GetPageCount() : 0;
}

int CTraceViewerPane::GetTransferCount(int page)
{
    return m_pEngine ? m_pEngine->GetPageTransferCount(page) : 0;
}

int CTraceViewerPane::GetSplitCount(int page)
{
    return m_pEngine ? m_pEngine->GetPageSplitCount(page) : 0;
}

int CTraceViewerPane::GetTransactionCount(int page)
{
    return m_pEngine ? m_pEngine->GetPageTransactionCount(page) : 0;
}

int CTraceViewerPane::GetPacketCount(int page)
{
    return m_pEngine ? m_pEngine->GetPageRowCount(page) : 0;
}

BOOL CTraceViewerPane::IsTransferFilteredOut(const CUSBTransfer* item)
{
    return CDisplaySettings::IsFilteredOut(item);
}

BOOL CTraceViewerPane::IsPacketFilteredOut(const CUSBPacket* item)
{
    return CDisplaySettings::IsPacketFilteredOut(item);
}

BOOL CTraceViewerPane::IsSplitFilteredOut(const CUSBSplit* item)
{
    return CDisplaySettings::IsSplitFilteredOut(item);
}

BOOL CTraceViewerPane::IsTransactionFilteredOut(const CUSBTransaction* item)
{
    return CDisplaySettings::IsFilteredOut(item);
}

BOOL CTraceViewerPane::IsPositionHidden(const CTracePosition& position, int, BOOL)
{
    if (!m_pEngine || position.IsNull())
        return TRUE;
    const DWORD mask = position.GetLevelMask() == 31 ? 15 : position.GetLevelMask();
    void* top = m_pEngine->ItemAt(mask, position.GetPage(), position.GetIndex(), CTraceEngine::HoldBrowse);
    if (!top)
        return TRUE;
    // Down the levels the position names: any item missing or hidden hides
    // it.
    CUSBSplit* split = nullptr;
    CUSBTransaction* transaction = nullptr;
    switch (mask) {
    case 15: {
        auto* x = static_cast<CUSBTransfer*>(top);
        if (x->IsHidden())
            return TRUE;
        if (position.GetSplitIndex() == -1)
            return FALSE;
        split = x->GetSplitAt(position.GetSplitIndex());
        if (!split)
            return TRUE;
        [[fallthrough]];
    }
    case 7:
        if (!split)
            split = static_cast<CUSBSplit*>(top);
        if (split->IsHidden() && split->GetType() != CUSBSplit::TypePlain)
            return TRUE;
        if (position.GetTransactionIndex() == -1)
            return FALSE;
        transaction = split->GetTransactionAt(position.GetTransactionIndex());
        if (!transaction)
            return TRUE;
        [[fallthrough]];
    case 3:
        if (!transaction)
            transaction = static_cast<CUSBTransaction*>(top);
        if (transaction->IsHidden())
            return TRUE;
        if (position.GetPacketIndex() == -1)
            return FALSE;
        if (CUSBPacket* packet = transaction->GetPacketAt(position.GetPacketIndex()))
            return packet->IsHidden();
        return TRUE;
    case 1:
        return static_cast<CUSBPacket*>(top)->IsHidden();
    default:
        return TRUE;
    }
}

// --- expansion ------------------------------------------------------------------------------------

BYTE CTraceViewerPane::GetExpandFlags()
{
    return m_pNavigator ? m_pNavigator->GetViewFlags() : 0;
}

void CTraceViewerPane::SetExpandFlags(BYTE flags)
{
    if (m_pNavigator)
        m_pNavigator->SetViewFlags(flags);
    if (m_pEngine)
        m_pEngine->SetLevelFlagsByte(flags);
}

void CTraceViewerPane::applyPendingExpand(BYTE pending)
{
    // Pages in memory take the new state now, the others when they load.
    if (!m_pStore)
        return;
    for (int p = 0; p < m_pStore->GetPageCount(); ++p) {
        CTracePage* page = m_pStore->GetPage(p);
        if (!page)
            continue;
        page->m_nPending = static_cast<BYTE>(page->m_nPending | pending);
        if (CTracePage::IsInMemoryState(page->m_nState))
            m_pStore->ApplyPendingExpand(page);
    }
}

void CTraceViewerPane::ExpandCloseTransfers()
{
    applyPendingExpand(CTracePage::kPendingTransferExpand);
}

void CTraceViewerPane::ExpandCloseSplits()
{
    applyPendingExpand(CTracePage::kPendingSplitExpand);
}

void CTraceViewerPane::ExpandCloseTransactions()
{
    applyPendingExpand(CTracePage::kPendingTransactionExpand);
}

void CTraceViewerPane::ExpandCloseDataFields()
{
    applyPendingExpand(CTracePage::kPendingPacketExpand);
}

void CTraceViewerPane::ExpandCloseInterpretedData()
{
    applyPendingExpand(CTracePage::kPendingTransferDataExpand);
}

// --- the rest -------------------------------------------------------------------------------------

BOOL CTraceViewerPane::IsTraceSaved()
{
    return m_pEngine ? m_pEngine->IsTraceSaved() : TRUE;
}

void CTraceViewerPane::GetSearchSource(CSearchPattern*, CTransferList*& list, CTracePosition& position)
{
    list = m_pEngine ? m_pEngine->GetPageTransfers(position.GetPage(), CTraceEngine::HoldSearch, TRUE) : nullptr;
}

CBookmarkList* CTraceViewerPane::GetBookmarks()
{
    return m_pNavigator ? m_pNavigator->GetBookmarks() : nullptr;
}
