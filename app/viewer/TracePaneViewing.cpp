// What the trace pane shows of a trace beyond its rows: the visible
// levels, the cursors and their time texts, the vertical scrolling and the
// header rows. The rules live in plain components (TraceLevels,
// TraceCursors, TraceScroll, TraceHeaderRows); this file hands them the
// pane's document, settings and window.
#include "app/render/BitViewDlg.h"
#include "app/render/TraceRowRenderer.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TraceNavigator.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/model/USBPacket.h"
#include "app/viewer/PaneViewCommands.h"
#include "app/viewer/TraceCursors.h"
#include "app/viewer/TraceLevels.h"
#include "app/viewer/TraceViewMenus.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/TransfersView.h"
#include "app/viewer/ViewerHost.h"
#include "app/viewer/ViewerTransfersBorder.h"

#include "platform/wx/WindowMessage.h"

#include <wx/scrolbar.h>

#include <cstring>
#include <wx/stattext.h>
#include <wx/utils.h>

using namespace tracescroll;

// --- components -----------------------------------------------------------------------------------

CTraceScroller* CTraceViewerPane::GetScroller()
{
    if (!m_pScroller && m_pEngine && m_pSettings) {
        m_pScrollItems = std::make_unique<CEngineScrollItems>(*m_pEngine, *m_pSettings);
        m_pScroller = std::make_unique<CTraceScroller>(*m_pScrollItems);
    }
    return m_pScroller.get();
}

CTraceScroller* CTraceViewerPane::scroller()
{
    // Counting the rows takes the range into the scroll state.
    GetTotalRowCount();
    return GetScroller();
}

CTraceCursors* CTraceViewerPane::GetCursors()
{
    if (!m_pCursors && m_pEngine && m_pNavigator && m_pSettings)
        m_pCursors = std::make_unique<CTraceCursors>(*m_pEngine, *m_pNavigator, *m_pSettings);
    return m_pCursors.get();
}

CTraceItemAccess* CTraceViewerPane::GetItemAccess()
{
    if (!m_pItemAccess && m_pEngine)
        m_pItemAccess = std::make_unique<CTraceItemAccess>(*m_pEngine);
    return m_pItemAccess.get();
}

// --- scrolling -----------------------------------------------------------------------------------

void CTraceViewerPane::OnRowsVScroll(wxEventType type, int position)
{
    int code = -1;
    if (type == wxEVT_SCROLL_LINEUP)
        code = kLineUp;
    else if (type == wxEVT_SCROLL_LINEDOWN)
        code = kLineDown;
    else if (type == wxEVT_SCROLL_PAGEUP)
        code = kPageUp;
    else if (type == wxEVT_SCROLL_PAGEDOWN)
        code = kPageDown;
    else if (type == wxEVT_SCROLL_THUMBRELEASE)
        code = kThumbPosition;
    else if (type == wxEVT_SCROLL_THUMBTRACK)
        code = kThumbTrack;
    else if (type == wxEVT_SCROLL_TOP)
        code = kTop;
    else if (type == wxEVT_SCROLL_BOTTOM)
        code = kBottom;
    CTraceScroller* s = code >= 0 && m_pVScroll ? scroller() : nullptr;
    if (!s)
        return;
    // The scroll bar moves its own thumb before it reports a line or a page;
    // the scroll state, not the thumb, says where the window stands.
    s->SetFirstRowOffset(m_nFirstRowOffset);
    const BOOL dragging = code == kThumbTrack && wxGetMouseState().LeftIsDown() && !IsTraceSaved();
    const BOOL hideRepeated = m_pSettings->m_nHeaderMode == headerrows::kHideRepeatedHeaders;
    const CTraceScroller::SResult result = s->Scroll(code, m_rcRows.Height(), hideRepeated, position, dragging);
    m_nFirstRowOffset = s->GetFirstRowOffset();
    SetFirstItem(s->GetBarPosition());
    if (!result.moved)
        return;
    if (result.reload) {
        FillRows(FALSE, result.keepOffset);
    } else {
        MarkRepeatedHeaders();
    }
    RefreshRows();
}

void CTraceViewerPane::ShowPosition(const CTracePosition& position, int select)
{
    if (!m_pEngine || !m_pNavigator || !m_pSettings || position.GetPage() == -1 || position.IsNull())
        return;
    const DWORD mask = static_cast<DWORD>(m_pSettings->m_nVisibleLevels);
    CTracePosition shown = position;
    if (shown.GetLevelMask() != mask)
        m_pNavigator->ConvertLevel(shown, position, mask);
    CTracePosition top;
    top.Set(shown.GetPage(), shown.GetIndex(), mask);
    CTraceScroller* s = scroller();
    if (!s || !s->ShowNumber(ConvertPositionToView(top), GetRowOffsetOfPosition(shown, select)))
        return;
    m_nFirstRowOffset = s->GetFirstRowOffset();
    SetFirstItem(s->GetBarPosition());
    FillRows(FALSE, TRUE);
    RefreshRows();
    Refresh();
}

void CTraceViewerPane::SyncTimingAnalyzer(const CTracePosition& position)
{
    if (position.GetPacketIndex() == -1 || !m_pTraceDoc || !m_pTraceDoc->HasTALink())
        return;
    IViewerFrame* frame = viewerhost::Frame();
    CTraceCursors* cursors = GetCursors();
    const CUSBPacket* packet = cursors ? cursors->GetPacketAtPosition(position) : nullptr;
    if (!frame || !packet)
        return;
    paneview::SRecord record;
    record.packet = packet->IsPacket() != FALSE;
    record.code = record.packet ? packet->GetPid() : packet->GetEventCode();
    record.time = packet->GetTime();
    const paneview::STimingLink link = paneview::TimingLinkOf(record, packet->GetDuration());
    // The identifier's words are little-endian in the link's 16 bytes.
    SRunIdentifier id;
    m_pTraceDoc->GetTALinkId(id);
    BYTE bytes[16];
    std::memcpy(bytes, &id.data1, 4);
    std::memcpy(bytes + 4, &id.data2, 2);
    std::memcpy(bytes + 6, &id.data3, 2);
    std::memcpy(bytes + 8, id.data4, 8);
    frame->SyncTimingViewsToTime(link.time, link.code, bytes);
}

int CTraceViewerPane::MapToViewNumber(int number)
{
    CTraceScroller* s = GetScroller();
    return s ? static_cast<int>(s->GetScale().ToItem(number)) : number;
}

int CTraceViewerPane::MapToTraceNumber(int number)
{
    CTraceScroller* s = GetScroller();
    return s ? s->GetScale().ToBar(number) : number;
}

void CTraceViewerPane::afterRowsLoaded()
{
    // A load may have moved the window (a position past the end, a new
    // level): the scroll state follows the bar.
    if (CTraceScroller* s = GetScroller(); s && m_pVScroll) {
        const int bar = m_pVScroll->GetThumbPosition();
        if (bar != s->GetBarPosition())
            s->SetPosition(s->GetScale().ToItem(bar));
        s->SetFirstRowOffset(m_nFirstRowOffset);
    }
    applyHeaderRows();
}

// --- levels --------------------------------------------------------------------------------------

void CTraceViewerPane::OnShowHideTransfers()
{
    ApplyLevelCommand(tracelevels::kShowHideTransfers);
}

void CTraceViewerPane::OnShowHideSplits()
{
    ApplyLevelCommand(tracelevels::kShowHideSplits);
}

void CTraceViewerPane::OnShowHideTransactions()
{
    ApplyLevelCommand(tracelevels::kShowHideTransactions);
}

void CTraceViewerPane::ApplyLevelCommand(int command)
{
    if (!m_pTraceDoc || !m_pSettings || !tracelevels::FindLevelCommand(command))
        return;
    SetPageLoadMode(1);
    m_bNextSearchEnabled = FALSE;
    m_bPrevSearchEnabled = FALSE;
    wxBusyCursor wait;
    if (m_pRowWindow) {
        while (m_pRowWindow->HasSelection())
            m_pRowWindow->RemoveFromSelection(m_pRowWindow->GetSelection().front());
    }
    ClearRows();
    if (m_pRowWindow)
        m_pRowWindow->EndEditing();
    CTraceLevelSwitch levels(*m_pTraceDoc, *m_pSettings, m_pAppSettings);
    BYTE mask = levels.Apply(command);
    // Without transfer rows the split level stands in for the transfers.
    if (mask == tracelevels::kTransfers && !TransferRowsAvailable()) {
        mask = tracelevels::kSplits;
        levels.ApplyMask(mask);
    }
    updateLevelButtons(mask);
    FillRows(TRUE, FALSE);
    UpdateCursorTexts();
}

void CTraceViewerPane::updateLevelButtons(BYTE mask)
{
    for (const tracelevels::SLevelButtonState& state : tracelevels::LevelButtonStates(mask, IsNotHighSpeed(), FALSE)) {
        wxWindow* dependent = GetControl(state.dependent);
        if (dependent && state.dependentEnabled >= 0)
            dependent->Enable(state.dependentEnabled != 0);
    }
}

void CTraceViewerPane::expandClose(int operation)
{
    if (!m_pTraceDoc || !m_pSettings)
        return;
    CTraceLevelSwitch levels(*m_pTraceDoc, *m_pSettings, m_pAppSettings);
    levels.ApplyExpandClose(static_cast<tracelevels::ExpandClose>(operation), GetExpandFlags());
}

// --- cursors -------------------------------------------------------------------------------------

BOOL CTraceViewerPane::IsPositionHidden(const CTracePosition& position, int loadMode, BOOL useFilteredView)
{
    CTraceCursors* cursors = GetCursors();
    return cursors ? cursors->IsPositionHidden(position, loadMode, useFilteredView) : TRUE;
}

void CTraceViewerPane::setLabel(int id, const CString& text)
{
    auto* label = dynamic_cast<wxStaticText*>(GetControl(id));
    const wxString value(static_cast<const char*>(text));
    if (label && label->GetLabel() != value)
        label->SetLabel(value);
}

void CTraceViewerPane::layOutLabels()
{
    // One line at the top of the pane, each label at its own size.
    wxWindow* yt = GetControl(IdLabelYT);
    wxWindow* xt = GetControl(IdLabelXT);
    wxWindow* xy = GetControl(IdLabelXY);
    if (!yt || !xt || !xy)
        return;
    for (wxWindow* label : {yt, xt, xy})
        label->SetSize(label->GetBestSize());
    yt->Move(0, 0);
    xt->Move(yt->GetSize().x + 2, 0);
    xy->Move(yt->GetSize().x + xt->GetSize().x + 4, 0);
}

void CTraceViewerPane::UpdateXTText()
{
    if (CTraceCursors* cursors = GetCursors())
        setLabel(IdLabelXT, cursors->GetXTText());
}

void CTraceViewerPane::UpdateYTText()
{
    if (CTraceCursors* cursors = GetCursors())
        setLabel(IdLabelYT, cursors->GetYTText());
}

void CTraceViewerPane::UpdateXYText()
{
    if (CTraceCursors* cursors = GetCursors())
        setLabel(IdLabelXY, cursors->GetXYText());
}

void CTraceViewerPane::UpdateCursorTexts()
{
    UpdateXYText();
    UpdateXTText();
    UpdateYTText();
    layOutLabels();
}

BOOL CTraceViewerPane::stepXCursor(BOOL forward)
{
    CTraceCursors* cursors = GetCursors();
    if (!cursors || !cursors->StepXCursor(forward))
        return FALSE;
    loadWaveFormPacket();
    if (m_pBitView && m_bWaveFormShown)
        m_pBitView->Setup();
    ShowPosition(*GetXCursor(), 0);
    UpdateCursorTexts();
    return TRUE;
}

// --- the wave form and the keys ------------------------------------------------------------------

void CTraceViewerPane::bindViewingEvents()
{
    Bind(wxEVT_CHAR_HOOK, &CTraceViewerPane::onCharHook, this);
    Bind(EVT_WINDOW_MESSAGE, [this](CWindowMessageEvent& event) {
        if (event.GetMessage() == CBitViewDlg::WM_BITVIEW_NEXT_PACKET)
            OnWaveFormNextPacket();
        else if (event.GetMessage() == CBitViewDlg::WM_BITVIEW_PREVIOUS_PACKET)
            OnWaveFormPrevPacket();
        else if (event.GetMessage() == CBitViewDlg::WM_BITVIEW_CLOSE) {
            if (m_bWaveFormShown)
                OnToggleWaveForm();
        }
        else
            event.Skip();
    });
}

void CTraceViewerPane::onCharHook(wxKeyEvent& event)
{
    // Keys typed into the row window's editors go their own way.
    if (event.GetEventObject() != m_pRowWindow && event.GetEventObject() != this) {
        event.Skip();
        return;
    }
    const bool traceViewer = m_pSettings && m_pSettings->GetViewerKind() == kTraceViewer;
    const bool ctrl = event.ControlDown() && !event.AltDown();
    switch (event.GetKeyCode()) {
    case 'F':
        // Ctrl+F opens the Filtering dialog, as the Trace menu's Filtering
        // Dialog does while filtering is on; F never reaches the pane's
        // other keys.
        if (ctrl && traceViewer && m_pSettings->m_nViewerFiltering != 0)
            OnFilteringDialog();
        return;
    case 'W':
        if (ctrl && traceViewer)
            OnToggleWaveForm();
        break;
    default:
        break;
    }
    event.Skip();
}

void CTraceViewerPane::OnToggleWaveForm()
{
    m_bWaveFormShown = m_bWaveFormShown ? FALSE : TRUE;
    ShowWaveForm();
}

void CTraceViewerPane::loadWaveFormPacket()
{
    m_bitStream.SetDisplaySettings(m_pSettings);
    CTraceCursors* cursors = GetCursors();
    const CTracePosition* x = GetXCursor();
    if (!cursors || !x || cursors->IsPositionHidden(*x, kLoadView, TRUE) || x->GetPage() == -1)
        m_bitStream.Clear();
    else if (const CUSBPacket* packet = cursors->GetPacketAtPosition(*x))
        m_bitStream.SetPacket(packet);
    else
        m_bitStream.Clear();
}

void CTraceViewerPane::ReloadWaveForm()
{
    loadWaveFormPacket();
    if (m_pBitView && m_bWaveFormShown) {
        m_pBitView->Setup();
        m_pBitView->Refresh();
    }
}

void CTraceViewerPane::ShowWaveForm()
{
    if (m_bWaveFormShown && !m_pBitView && m_pSettings && m_pSettings->IsTraceMode()) {
        m_pBitView = new CBitViewDlg(this, &m_bitStream, m_pSettings);
        m_nWaveFormHeight = m_pBitView->GetSize().y;
    }
    if (!m_pBitView)
        m_bWaveFormShown = FALSE;
    CalcLayout();
    MoveChildren();
    if (m_pBitView) {
        if (m_bWaveFormShown) {
            loadWaveFormPacket();
            // The wave form is a window of its own: it takes the panel
            // below the rows in screen coordinates.
            const wxPoint at = ClientToScreen(wxPoint(m_rcWaveForm.left, m_rcWaveForm.top));
            m_pBitView->SetSize(at.x, at.y, std::max(m_rcWaveForm.Width(), 200), m_rcWaveForm.Height());
            m_pBitView->Setup();
            m_pBitView->Show();
            m_pBitView->Refresh();
        } else {
            m_pBitView->Hide();
        }
    }
    FillRows(TRUE, FALSE);
}

void CTraceViewerPane::destroyWaveForm()
{
    // The wave form reads the pane's bit decomposition: it goes first.
    delete m_pBitView;
    m_pBitView = nullptr;
}

BOOL CTraceViewerPane::OnWaveFormNextPacket()
{
    return stepXCursor(TRUE);
}

BOOL CTraceViewerPane::OnWaveFormPrevPacket()
{
    return stepXCursor(FALSE);
}

// --- header rows ---------------------------------------------------------------------------------

void CTraceViewerPane::SetHeaderMode(int mode)
{
    if (!m_pSettings)
        return;
    m_pSettings->m_nHeaderMode = mode;
    if (m_pAppSettings)
        m_pAppSettings->m_nHeaderMode = mode;
    ApplyHeaderMode();
}

void CTraceViewerPane::ApplyHeaderMode()
{
    if (!m_pSettings)
        return;
    wxBusyCursor wait;
    SetExpandFlags(headerrows::ViewFlagsForHeaderMode(GetExpandFlags(), m_pSettings->m_nHeaderMode));
    FillRows(TRUE, FALSE);
}

void CTraceViewerPane::applyHeaderRows()
{
    if (!m_pSettings)
        return;
    switch (m_pSettings->m_nHeaderMode) {
    case headerrows::kShowAllHeaders:
    case headerrows::kHideAllHeaders:
        for (auto& row : m_rows)
            if (row)
                row->SetRowExpanded(m_pSettings->m_nHeaderMode == headerrows::kShowAllHeaders);
        break;
    case headerrows::kHideRepeatedHeaders:
        MarkRepeatedHeaders();
        break;
    default:
        break;
    }
}

void CTraceViewerPane::MarkRepeatedHeaders()
{
    if (!m_pSettings || m_pSettings->m_nHeaderMode != headerrows::kHideRepeatedHeaders)
        return;
    std::vector<headerrows::SHeaderRowFacts> facts;
    std::vector<CTraceRowRenderer*> reported;
    for (auto& row : m_rows) {
        if (!row)
            continue;
        CTraceRowRenderer* shownRow = nullptr;
        facts.push_back(headerrows::DescribeRenderer(*row, shownRow));
        reported.push_back(shownRow);
    }
    const std::vector<BOOL> shown = headerrows::MarkRepeatedHeaders(facts, m_nFirstRowOffset);
    for (size_t i = 0; i < reported.size(); ++i)
        reported[i]->SetShowHeaders(shown[i]);
    RestoreTopHeaders();
}

void CTraceViewerPane::RestoreTopHeaders()
{
    // The row that showed its header for an earlier top line goes back.
    if (m_pRestoredHeaderRow) {
        m_pRestoredHeaderRow->SetShowHeaders(m_bRestoredHeaderShown);
        m_pRestoredHeaderRow = nullptr;
    }
    if (m_nFirstRowOffset <= 0 || m_rows.empty() || !m_rows.front())
        return;
    int line = m_nFirstRowOffset;
    CTraceRowRenderer* top = m_rows.front()->GetRowAtLine(line);
    if (!top || top == m_rows.front().get() || top->GetShowHeaders())
        return;
    m_pRestoredHeaderRow = top;
    m_bRestoredHeaderShown = top->GetShowHeaders();
    top->SetShowHeaders(TRUE);
}

void CTraceViewerPane::MarkRepeatedHeaderOfRow(CTraceRowRenderer* renderer)
{
    if (!renderer || m_rows.empty())
        return;
    CTraceRowRenderer* shownRow = nullptr;
    const headerrows::SHeaderRowFacts facts = headerrows::DescribeRenderer(*renderer, shownRow);
    shownRow->SetShowHeaders(m_printedHeaders.Judge(facts));
    m_printedHeaders.Follow(facts);
}

// --- the view's commands -------------------------------------------------------------------------

namespace {

// The header-mode items of the Show/Hide Headers drop-down.
constexpr int kHeaderModeIds[] = {33503, 33504, 33505};

} // namespace

void BindTraceHeaderCommands(CTransfersView& view)
{
    for (int mode = 0; mode < 3; ++mode)
        view.Bind(
            wxEVT_MENU,
            [&view, mode](wxCommandEvent&) {
                if (CTraceViewerPane* pane = view.GetPane())
                    pane->SetHeaderMode(mode);
            },
            viewer::MenuIdOfCommand(kHeaderModeIds[mode]));
}
