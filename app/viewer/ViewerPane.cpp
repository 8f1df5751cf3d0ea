/*
 * Builds and runs a pane that shows trace items as rows, with its buttons, two scroll bars and an
 * optional wave form below. Create makes the window, binds its events and calls OnInitDialog,
 * which copies the program's settings and makes the children; the row window is handed in through
 * SetRowWindow. The pane owns the row renderers, while items keep plain pointers back to them, so
 * ClearRows cuts those links first. Changes of size, settings or expansion end in FillRows, and
 * sideways scrolling only redraws. The row arithmetic turns positions into row offsets and rows
 * into item numbers, using the same filters and expansion states.
 */
#include "app/viewer/ViewerPane.h"
#include "app/viewer/ViewerWiring.h"

#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/render/DisplaySettingDlg.h"
#include "app/render/PacketRowRenderer.h"
#include "app/render/SplitRowRenderer.h"
#include "app/render/TransactionRowRenderer.h"
#include "app/render/TransferRowRenderer.h"
#include "app/viewer/ViewerHost.h"
#include "app/model/DisplaySettings.h"
#include "app/capture/SplitsFilterData.h"
#include "app/viewer/RowLayout.h"
#include "app/viewer/ViewerCommands.h"
#include "app/viewer/ViewerTransfers.h"

#include <algorithm>
#include <cstdlib>
#include <type_traits>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/scrolbar.h>
#include <wx/stattext.h>
#include <wx/utils.h>

namespace {

// The pane's buttons along its top edge: id and tip. The program editor
// shows them; the trace pane hides them all and offers their commands
// through the trace view's menus.
struct SPaneButton
{
    int id;
    const char* tip;
};

constexpr SPaneButton kButtons[] = {
    {2567, "Enable/Disable Filtering"},
    {1098, "Refresh"},
    {2584, "Expand/Close Transfers"},
    {2583, "Show/Hide Transfers"},
    {2581, "Expand/Close All Data Fields"},
    {2580, "SMP Notes"},
    {2579, "Go To Bookmark"},
    {2576, "Expand/Close Transactions"},
    {2575, "Expand/Close Splits"},
    {2574, "Show/Hide Transactions"},
    {2572, "Show/Hide Splits"},
    {1014, "Delete"},
    {2570, "Previous Match"},
    {2571, "Next Match"},
    {1002, "Add/Insert Toggle Button"},
    {2561, "Transaction"},
    {2562, "Split Transaction"},
    {2565, "Search"},
    {2563, "Full View/Back From Full View(Ctrl+U)"},
    {2566, "Filtering(Ctrl+F)"},
    {2560, "Event"},
    {2559, "Packet"},
    {2564, "Display Configuration"},
    {2568, "Add/Insert Transfer"},
    {1101, "Define/Modify Endpoint Setting"},
    {2577, ""},
    {2578, ""},
    {2582, "Show/Hide Wave Form(Ctrl+W)"},
    {1099, ""},
    {1100, ""},
};

// Button size of the pane's top row.
constexpr int kButtonWidth = 24;
constexpr int kButtonHeight = 22;
constexpr int kScrollBarWidth = 15;

// A renderer of a row class that is a trace row; nullptr while the class
// is not one yet.
template <class Row>
CTraceRowRenderer* newRowOf()
{
    // The test is made at compile time, and the branch not taken is never instantiated, so a class
    // that does not convert to CTraceRowRenderer still compiles here.
    if constexpr (std::is_base_of_v<CTraceRowRenderer, Row>)
        return new Row;
    else
        return nullptr;
}

} // namespace

// The settings pointer aims at the pane's own copy from the start, so it is valid even before
// Create has run.
CViewerPane::CViewerPane(wxDocument* document, CString* notes, CString* notesTime, int creation)
    : m_pNotes(notes), m_pNotesTime(notesTime), m_pSettings(&m_ownSettings), m_pDocument(document),
      m_nCreation(creation)
{
}

CViewerPane::~CViewerPane()
{
    // The rows point at items of the document; they go before the items
    // could.
    ClearRows();
    // A pane closed while full screen takes its frame along.
    if (m_pFullScreenFrame)
        m_pFullScreenFrame->Destroy();
}

bool CViewerPane::Create(int, wxWindow* parent)
{
    // Nothing is bound or built when the window itself cannot be made, and the caller gets false.
    if (!wxPanel::Create(parent, wxID_ANY, wxDefaultPosition, parent ? parent->GetClientSize() : wxDefaultSize,
                         wxTAB_TRAVERSAL | wxWANTS_CHARS | wxCLIP_CHILDREN | wxNO_BORDER))
        return false;
    Bind(wxEVT_SIZE, &CViewerPane::OnSize, this);
    Bind(wxEVT_MOUSEWHEEL, &CViewerPane::OnMouseWheel, this);
    Bind(wxEVT_BUTTON, &CViewerPane::OnButton, this);
    // View > Full Screen.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ToggleFullScreen(); }, viewer::CommandWxId(kFullScreenCommand));
    return OnInitDialog();
}

void CViewerPane::ToggleFullScreen()
{
    if (m_pRowWindow)
        m_pRowWindow->EndEditing();
    if (!m_bFullScreen) {
        // The parent has to be noted before Reparent below changes it; the way back relies on it.
        m_pHomeParent = GetParent();
        m_homeRect = GetRect();
        auto* frame = new wxFrame(wxGetTopLevelParent(this), wxID_ANY, "Full Screen", wxDefaultPosition,
                                  wxDefaultSize, wxDEFAULT_FRAME_STYLE | wxFRAME_NO_TASKBAR);
        // Closing the frame (its own keys) brings the pane back.
        frame->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
            // A close that can be refused is turned into a return from full screen. The toggle
            // waits until this handler is done, because it destroys the frame that is handling the
            // event, and it looks at the flag again in case another toggle came first.
            if (m_bFullScreen && event.CanVeto()) {
                event.Veto();
                CallAfter([this] {
                    if (m_bFullScreen)
                        ToggleFullScreen();
                });
                return;
            }
            // A close that cannot be refused takes its normal course.
            event.Skip();
        });
        m_pFullScreenFrame = frame;
        Reparent(frame);
        frame->ShowFullScreen(true);
        SetSize(frame->GetClientSize());
        m_bFullScreen = TRUE;
    } else {
        m_bFullScreen = FALSE;
        wxFrame* frame = m_pFullScreenFrame;
        m_pFullScreenFrame = nullptr;
        // The pane has to leave the frame before the frame is destroyed, since a window destroys
        // its children with it. It takes the home parent's present size, which may have changed
        // during full screen.
        if (m_pHomeParent) {
            Reparent(m_pHomeParent);
            SetSize(m_pHomeParent->GetClientSize());
        }
        if (frame)
            frame->Destroy();
    }
    Show();
    SetFocus();
    FillRows(TRUE, FALSE);
}

void CViewerPane::OnDisplayConfiguration()
{
    if (m_pRowWindow)
        m_pRowWindow->EndEditing();
    IViewerHost* app = viewerhost::Get();
    if (!app || !m_pSettings)
        return;
    CDisplaySettingDlg dialog(this);
    // The dialog is loaded from the pane's settings, and nothing is written back unless it ends
    // with OK.
    dialog.Load(*m_pSettings);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The program's settings change first, because both branches below take them from there:
    // nullptr tells the frame to apply them as they stand, and ReloadDisplaySettings copies them.
    app->GetDisplaySettings()->Copy(dialog.GetSettings());
    // The main frame hands them to every viewer, this one among them.
    if (IViewerFrame* frame = viewerhost::Frame())
        frame->ApplyDisplaySettings(nullptr);
    else
        ReloadDisplaySettings();
}

void CViewerPane::ReloadDisplaySettings()
{
    IViewerHost* app = viewerhost::Get();
    if (!app || !m_pSettings)
        return;
    // Read before the copy overwrites the settings, so the choice below rests on the mode the pane
    // had until now.
    const BOOL traceMode = m_pSettings->IsTraceMode();
    m_ownSettings.Copy(*app->GetDisplaySettings());
    // From here on the pane uses its own copy, even if the pointer was aimed at other settings
    // before.
    m_pSettings = &m_ownSettings;
    if (m_pRowWindow) {
        // The character size of the (perhaps new) font.
        m_pRowWindow->MeasureRows();
        m_pRowWindow->EndEditing();
    }
    if (traceMode)
        SetUpDisplay();
    FillRows(TRUE, FALSE);
}

bool CViewerPane::OnInitDialog()
{
    // The pane stays hidden while its children are made and placed, and is shown once at the end.
    Hide();
    // The pane's own copies of the application's display and filter
    // settings.
    if (IViewerHost* app = viewerhost::Get()) {
        m_ownSettings.Copy(*app->GetDisplaySettings());
        m_filter = *app->GetViewFilter();
    }
    m_pSettings = &m_ownSettings;
    // The settings are given the address of the pane's own filter, and UpdateCellVisibility reads
    // the filter back through them. Without a host both keep their constructed values.
    m_pSettings->SetFilterData(&m_filter);
    m_pSettings->m_nVisibleLevels = GetVisibleLevels();
    m_pidFields.Build();

    m_pVScroll = new wxScrollBar(this, IdVScroll, wxDefaultPosition, wxSize(kScrollBarWidth, 50), wxSB_VERTICAL);
    // With a range and a thumb of 1 there is nothing to scroll yet.
    m_pVScroll->SetScrollbar(0, 1, 1, 1);
    m_pHScroll = new wxScrollBar(this, IdHScroll, wxDefaultPosition, wxSize(50, kScrollBarWidth), wxSB_HORIZONTAL);
    // The highest position a bar can reach is its range minus its thumb: kHorizontalMax + 1 - 1.
    // That is the same upper limit ScrollSideways clamps to.
    m_pHScroll->SetScrollbar(0, 1, viewer::kHorizontalMax + 1, viewer::kHorizontalPage);
    m_pVScroll->Bind(wxEVT_SCROLL_TOP, &CViewerPane::OnVScroll, this);
    m_pVScroll->Bind(wxEVT_SCROLL_BOTTOM, &CViewerPane::OnVScroll, this);
    m_pVScroll->Bind(wxEVT_SCROLL_LINEUP, &CViewerPane::OnVScroll, this);
    m_pVScroll->Bind(wxEVT_SCROLL_LINEDOWN, &CViewerPane::OnVScroll, this);
    m_pVScroll->Bind(wxEVT_SCROLL_PAGEUP, &CViewerPane::OnVScroll, this);
    m_pVScroll->Bind(wxEVT_SCROLL_PAGEDOWN, &CViewerPane::OnVScroll, this);
    m_pVScroll->Bind(wxEVT_SCROLL_THUMBRELEASE, &CViewerPane::OnVScroll, this);
    m_pVScroll->Bind(wxEVT_SCROLL_THUMBTRACK, &CViewerPane::OnVScroll, this);
    m_pHScroll->Bind(wxEVT_SCROLL_TOP, &CViewerPane::OnHScroll, this);
    m_pHScroll->Bind(wxEVT_SCROLL_BOTTOM, &CViewerPane::OnHScroll, this);
    m_pHScroll->Bind(wxEVT_SCROLL_LINEUP, &CViewerPane::OnHScroll, this);
    m_pHScroll->Bind(wxEVT_SCROLL_LINEDOWN, &CViewerPane::OnHScroll, this);
    m_pHScroll->Bind(wxEVT_SCROLL_PAGEUP, &CViewerPane::OnHScroll, this);
    m_pHScroll->Bind(wxEVT_SCROLL_PAGEDOWN, &CViewerPane::OnHScroll, this);
    m_pHScroll->Bind(wxEVT_SCROLL_THUMBRELEASE, &CViewerPane::OnHScroll, this);
    m_pHScroll->Bind(wxEVT_SCROLL_THUMBTRACK, &CViewerPane::OnHScroll, this);

    for (const SPaneButton& b : kButtons) {
        auto* button = new wxButton(this, b.id, wxEmptyString, wxDefaultPosition, wxSize(kButtonWidth, kButtonHeight),
                                    wxBU_EXACTFIT);
        // Buttons with an empty tip get no tooltip at all.
        if (*b.tip)
            button->SetToolTip(b.tip);
        // The map only finds the controls by id; the pane, as their parent window, destroys them.
        m_controls[b.id] = button;
    }
    // The buttons stand in table order, 25 pixels apart (24 for the button and 1 between): the
    // first at 0, the second at 25, the third at 50. Reordering the table moves them.
    int x = 0;
    for (const SPaneButton& b : kButtons) {
        m_controls[b.id]->Move(x, 0);
        x += kButtonWidth + 1;
    }
    for (int id : {IdLabelYT, IdLabelXT, IdLabelXY})
        m_controls[id] = new wxStaticText(this, id, wxEmptyString, wxPoint(0, 0));

    // The signs on the expand buttons start from the stored flags, so the first click toggles from
    // the state that is shown.
    const BYTE flags = GetExpandFlags();
    for (const viewer::SExpandCommand& c : viewer::ExpandCommands())
        SetExpandButtonState(c.command, (flags & c.bit) != 0);
    EnableDeleteButton(FALSE);
    // Both match buttons start disabled.
    if (wxWindow* next = GetControl(2571))
        next->Disable();
    if (wxWindow* previous = GetControl(2570))
        previous->Disable();

    Show();
    // The flag is set and the helpers are attached only now, when the scroll bars and all controls
    // exist for them to find.
    m_bInitialised = TRUE;
    // Search, notes, bookmarks, zoom and the pane's keys.
    viewerwiring::AttachPane(*this);
    return true;
}

void CViewerPane::SetRowWindow(CViewerTransfers* window)
{
    // The pointer is stored before the attaching, so code called from there already finds the row
    // window. Passing nullptr only clears the pointer.
    m_pRowWindow = window;
    // Selection, copy, popups and their commands.
    if (window)
        viewerwiring::AttachRowWindow(*this, *window);
}

wxWindow* CViewerPane::GetControl(int id) const
{
    // A lookup with the index operator would add an empty entry for an unknown id; find leaves the
    // map as it is.
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

void CViewerPane::SetViewerKind(int kind)
{
    if (m_pSettings)
        m_pSettings->SetViewerKind(kind);
}

void CViewerPane::EnableDeleteButton(BOOL enable)
{
    if (wxWindow* button = GetControl(IdDelete))
        button->Enable(enable != FALSE);
}

// A command that has no button is passed over, since the cast of a null pointer gives null as
// well.
void CViewerPane::SetExpandButtonState(int command, bool expanded)
{
    // The button shows the state it switches to: "+" opens, "-" closes.
    if (auto* button = dynamic_cast<wxButton*>(GetControl(command)))
        button->SetLabel(expanded ? "-" : "+");
}

// --- layout -----------------------------------------------------------------------------

void CViewerPane::CalcLayout()
{
    const wxSize size = GetClientSize();
    m_rcClient = CRect(0, 0, size.x, size.y);
    int buttonHeight = kButtonHeight;
    if (wxWindow* button = GetControl(IdAddInsertToggle))
        buttonHeight = button->GetClientSize().y;
    // In a client area of 800 by 600 with buttons 22 high, the rows reach from (1, 24) to (784,
    // 584), which leaves the right and bottom strips to the scroll bars.
    m_rcRows = CRect(m_rcClient.left + 1, m_rcClient.top + buttonHeight + 2, m_rcClient.right - kScrollBarWidth - 1,
                     m_rcClient.bottom - kScrollBarWidth - 1);
    // In that example a wave form 100 high takes 500 to 600, and the rows end at 584 - 103 = 481.
    // The horizontal bar then fills 481 to 496, clear of the wave form.
    if (m_bWaveFormShown) {
        m_rcWaveForm = CRect(m_rcRows.left, m_rcClient.bottom - m_nWaveFormHeight, m_rcClient.right, m_rcClient.bottom);
        m_rcRows.bottom -= m_nWaveFormHeight + 3;
    }
    // This band is measured from the top of the rows and not of the pane. It is set last because
    // its height needs the bottom edge left after the wave form took its share.
    m_rcLeftMargin = CRect(0, 1, viewer::kMarginBandRight, m_rcRows.bottom - m_rcRows.top);
}

void CViewerPane::MoveChildren()
{
    if (!m_pVScroll || !m_pHScroll)
        return;
    // A small pane can give a negative extent: 30 pixels of height put the bottom at 14 and the
    // top at 24, which is -10. Negative sizes must not reach SetSize, where -1 has a meaning of
    // its own.
    const int rowsHeight = std::max(0, m_rcRows.Height());
    const int rowsWidth = std::max(0, m_rcRows.Width());
    m_pVScroll->SetSize(m_rcRows.right, m_rcRows.top, kScrollBarWidth, rowsHeight);
    m_pHScroll->SetSize(m_rcRows.left, m_rcRows.bottom, rowsWidth, kScrollBarWidth);
    if (m_pRowWindow)
        m_pRowWindow->SetSize(m_rcRows.left, m_rcRows.top, rowsWidth, rowsHeight);
    if (m_pWaveForm && m_bWaveFormShown) {
        m_pWaveForm->SetSize(m_rcWaveForm.left, m_rcWaveForm.top, m_rcWaveForm.Width(), m_rcWaveForm.Height());
        m_pWaveForm->Refresh();
    }
}

void CViewerPane::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // A size event may arrive before OnInitDialog has made the bars; there is nothing to lay out
    // then.
    if (!m_pVScroll || !m_pHScroll)
        return;
    CalcLayout();
    MoveChildren();
    // The row window already has its new size here, so the rows are filled for the space they will
    // be drawn in.
    if (m_bResizeRefresh) {
        FillRows(TRUE, FALSE);
        RefreshRows();
    }
}

// --- rows ---------------------------------------------------------------------------------

void CViewerPane::ClearRows()
{
    if (m_pRowWindow) {
        // Editing, the drop-down and the current position may all refer to a row, so they are
        // given up while the rows still exist.
        m_pRowWindow->EndEditing();
        m_pRowWindow->HideDropDown();
        m_pRowWindow->ResetCurrentPosition();
    }
    // Every item forgets the row that showed it before the row goes.
    const int mask = m_pSettings ? m_pSettings->m_nVisibleLevels : 0;
    for (auto& row : m_rows) {
        if (!row)
            continue;
        // The visible levels tell which class the rows have. They must still be the levels the
        // rows were made for: after a change the cast would fail and the items would keep pointers
        // to deleted rows. Packet rows have no link to cut here.
        switch (mask) {
        case 3:
            if (auto* r = dynamic_cast<CTransactionRowRenderer*>(row.get()); r && r->GetTransaction())
                r->GetTransaction()->SetRowRenderer(nullptr);
            break;
        case 7:
            if (auto* r = dynamic_cast<CSplitRowRenderer*>(row.get()); r && r->GetSplit())
                r->GetSplit()->SetRowRenderer(nullptr);
            break;
        case 15:
            if (auto* r = dynamic_cast<CTransferRowRenderer*>(row.get()); r && r->GetTransfer())
                r->GetTransfer()->AttachRowRenderer(nullptr);
            break;
        default:
            break;
        }
    }
    m_rows.clear();
}

void CViewerPane::RefreshRows()
{
    UpdateCellVisibility();
    if (m_pRowWindow)
        m_pRowWindow->Redraw();
    // The rows are drawn at once, before the toolkit has placed the bars'
    // thumbs for their new positions: the bars are drawn again after it has.
    for (wxScrollBar* bar : {m_pVScroll, m_pHScroll})
        if (bar)
            bar->Refresh();
}

void CViewerPane::UpdateCellVisibility()
{
    if (!m_pSettings)
        return;
    CDisplaySettings& s = *m_pSettings;
    // The filter has a say only in a trace viewer with filtering on. In other cases every cell
    // handled here is set visible, which brings back cells hidden by an earlier filter.
    const bool filterDecides = s.GetViewerKind() == kTraceViewer && s.m_nViewerFiltering;
    const IViewFilter* filter = s.GetFilterData();
    auto shown = [&](int fieldId) { return !(filterDecides && filter && filter->HidesField(fieldId)); };
    for (int i = 0; i < s.GetPacketFieldCellCount(); ++i)
        if (CDisplayCell* cell = s.GetPacketFieldCell(i))
            cell->m_bVisible = shown(cell->GetId());
    // These cells are looked up by id and follow the same rule as the packet field cells.
    for (int id : {23, 22, 24, 26})
        if (CDisplayCell* cell = s.FindCell(id))
            cell->m_bVisible = shown(id);
    // The first pair is hidden in the trace viewer, the second in the program editor. This runs
    // last so that it overrides what the filter decided; other kinds hide neither pair.
    const int hidden[2][2] = {{0, 1}, {16, 18}};
    const int kind = s.GetViewerKind();
    if (kind == kTraceViewer || kind == kProgramEditor) {
        for (int id : hidden[kind == kTraceViewer ? 0 : 1])
            for (int i = 0; i < s.GetPacketFieldCellCount(); ++i)
                if (CDisplayCell* cell = s.GetPacketFieldCell(i); cell && cell->GetId() == id)
                    cell->m_bVisible = FALSE;
    }
}

CTraceRowRenderer* CViewerPane::CreatePacketRow()
{
    // The list owns the new row. The returned pointer is for use only until ClearRows empties the
    // list.
    m_rows.emplace_back(new CPacketRowRenderer);
    return m_rows.back().get();
}

CTraceRowRenderer* CViewerPane::CreateTransactionRow()
{
    m_rows.emplace_back(new CTransactionRowRenderer);
    return m_rows.back().get();
}

CTraceRowRenderer* CViewerPane::CreateSplitRow()
{
    m_rows.emplace_back(new CSplitRowRenderer);
    return m_rows.back().get();
}

CTraceRowRenderer* CViewerPane::CreateTransferRow()
{
    CTraceRowRenderer* row = newRowOf<CTransferRowRenderer>();
    // An unavailable row must not enter the list, so the null case leaves before the insertion.
    if (!row)
        return nullptr;
    m_rows.emplace_back(row);
    return row;
}

CTraceRowRenderer* CViewerPane::CreateRowForMask(int mask)
{
    // The masks add up level by level: 1 for packets, 2 for transactions, 4 for splits and 8 for
    // transfers. The highest bit picks the row class, so 7 = 1 + 2 + 4 makes split rows. Other
    // masks make none.
    switch (mask) {
    case 1:
        return CreatePacketRow();
    case 3:
        return CreateTransactionRow();
    case 7:
        return CreateSplitRow();
    case 15:
        return CreateTransferRow();
    default:
        return nullptr;
    }
}

bool CViewerPane::TransferRowsAvailable()
{
    // This is the same compile-time test that newRowOf uses, so the answer agrees with whether
    // CreateTransferRow can return a row.
    return std::is_base_of_v<CTraceRowRenderer, CTransferRowRenderer>;
}

int CViewerPane::GetPositionLevel(const CTracePosition& position)
{
    return viewer::PositionLevel(position);
}

BOOL CViewerPane::IsDeviceResponsePacket(const CUSBPacket* packet)
{
    if (!packet || !packet->IsPacket() || packet->IsHostPacket())
        return FALSE;
    // The values listed are the numbers from 0 to 15 that have bit 1 set, which in USB are the
    // handshake and data PIDs. Other PIDs, tokens among them, give FALSE.
    switch (packet->GetPid()) {
    case 2:
    case 3:
    case 6:
    case 7:
    case 10:
    case 11:
    case 14:
    case 15:
        return TRUE;
    default:
        return FALSE;
    }
}

// --- expansion ----------------------------------------------------------------------------

void CViewerPane::OnExpandCommand(int command)
{
    // A zero bit means the command is not one of the expand commands.
    const BYTE bit = viewer::ExpandBitOf(command);
    if (!bit || !m_pSettings)
        return;
    if (m_pRowWindow)
        m_pRowWindow->EndEditing();
    wxBusyCursor wait;
    CDisplaySettings& s = *m_pSettings;
    // The setting is flipped before the matching ExpandClose method runs, so that method already
    // finds the new state. The switch below must cover the same bits as this one.
    switch (bit) {
    case viewer::ExpandTransfers:
        s.m_bTransferRowsExpanded = !s.m_bTransferRowsExpanded;
        break;
    case viewer::ExpandSplits:
        s.m_bSplitRowsExpanded = !s.m_bSplitRowsExpanded;
        break;
    case viewer::ExpandTransactions:
        s.m_bTransactionRowsExpanded = !s.m_bTransactionRowsExpanded;
        break;
    default:
        s.m_bPayloadRowsExpanded = !s.m_bPayloadRowsExpanded;
        break;
    }
    // The same state is also kept as a bit in the expand flags. Both records are flipped, not set,
    // so they have to agree beforehand.
    const BYTE flags = viewer::ToggleExpandBit(GetExpandFlags(), bit);
    SetExpandButtonState(command, (flags & bit) != 0);
    SetExpandFlags(flags);
    switch (bit) {
    case viewer::ExpandTransfers:
        ExpandCloseTransfers();
        break;
    case viewer::ExpandSplits:
        ExpandCloseSplits();
        break;
    case viewer::ExpandTransactions:
        ExpandCloseTransactions();
        break;
    default:
        ExpandCloseDataFields();
        break;
    }
    FillRows(TRUE, FALSE);
}

void CViewerPane::OnOpenCloseInterpretedData()
{
    if (!m_pSettings)
        return;
    wxBusyCursor wait;
    // The steps match OnExpandCommand: setting, flag, items, then rows. Only the button is
    // missing, as no label is changed here.
    m_pSettings->m_bDecodingRowsExpanded = !m_pSettings->m_bDecodingRowsExpanded;
    SetExpandFlags(viewer::ToggleExpandBit(GetExpandFlags(), viewer::ExpandInterpretedData));
    ExpandCloseInterpretedData();
    FillRows(TRUE, FALSE);
}

void CViewerPane::OnButton(wxCommandEvent& event)
{
    if (viewer::ExpandBitOf(event.GetId())) {
        OnExpandCommand(event.GetId());
        return;
    }
    switch (event.GetId()) {
    case kFullViewButton:
        ToggleFullScreen();
        return;
    case kDisplayConfigurationButton:
        OnDisplayConfiguration();
        return;
    default:
        // Ids not handled here go on to other handlers of the event.
        event.Skip();
    }
}

// --- the row arithmetic ----------------------------------------------------------------------

void CViewerPane::ExpandPathTo(const CTracePosition& position)
{
    // Opens just the containers on the way to the position; an index of -1 ends the path. With
    // mask 7, split 2, transaction 1 and packet 3, split 2 and its transaction 1 are opened. With
    // packet -1 only the split is.
    const int page = position.GetPage();
    // The whole row window is marked for repainting, whichever position changed.
    auto notify = [this](CTracePosition changed) {
        if (m_pRowWindow)
            m_pRowWindow->Refresh(false);
        (void)changed;
    };
    switch (position.GetLevelMask()) {
    case 3: {
        CUSBTransaction* t = GetTransaction(page, position.GetTransactionIndex(), kLoadView);
        if (t && position.GetPacketIndex() != -1) {
            t->SetExpanded(TRUE);
            notify(position);
        }
        break;
    }
    case 7: {
        CUSBSplit* s = GetSplit(page, position.GetSplitIndex(), kLoadView);
        if (!s || position.GetTransactionIndex() == -1)
            break;
        s->SetExpanded(TRUE);
        notify(position);
        if (position.GetPacketIndex() != -1)
            if (CUSBTransaction* t = s->GetTransactionAt(position.GetTransactionIndex()))
                t->SetExpanded(TRUE);
        break;
    }
    case 15:
    case 31: {
        CUSBTransfer* x = GetTransfer(page, position.GetTransferIndex(), kLoadView);
        if (!x || position.GetSplitIndex() == -1)
            break;
        x->SetExpanded(TRUE, FALSE);
        notify(position);
        // Below the transfer, the items are reached through their parent and not through the page,
        // because the indexes count within the parent.
        CUSBSplit* s = x->GetSplitAt(position.GetSplitIndex());
        if (!s || position.GetTransactionIndex() == -1)
            break;
        s->SetExpanded(TRUE);
        if (position.GetPacketIndex() != -1)
            if (CUSBTransaction* t = s->GetTransactionAt(position.GetTransactionIndex()))
                t->SetExpanded(TRUE);
        break;
    }
    default:
        break;
    }
}

namespace {

// Items of these types have no row of their own in the count, so the rows of their children start
// in their place.
constexpr int kTransferWrapper = 4;
constexpr int kSplitWrapper = 9;
constexpr int kTransactionWrapper = 20;

int packetRows(CUSBPacket* p, const CDisplaySettings* s)
{
    return p ? p->GetDataRowCount(s) : 0;
}

} // namespace

int CViewerPane::GetRowOffsetOfPosition(const CTracePosition& position, BOOL)
{
    // The path is opened first, since the row counts below depend on what is expanded. Asking for
    // an offset therefore changes the expansion of the items.
    ExpandPathTo(position);
    const int page = position.GetPage();
    const CDisplaySettings* s = m_pSettings;
    int count = 0;
    // Adds to the shared count and returns false when the named packet cannot be shown, which
    // makes the whole method return 0. For packet 2 of a plain transaction, after packets of 1 and
    // 3 rows, the count is 1 + 3 + 1 = 5: row 0 is the transaction, 1 is packet 0, and 2 to 4 are
    // packet 1.
    auto transactionRows = [&](CUSBTransaction* t, int upTo) {
        // Rows of the packets in front of packet upTo; -1 when a named
        // packet is missing or filtered out.
        for (int p = 0; p < upTo && p < t->GetPacketCount(); ++p)
            if (!IsPacketFilteredOut(t->GetPacketAt(p)))
                count += packetRows(t->GetPacketAt(p), s);
        CUSBPacket* named = t->GetPacketAt(upTo);
        if (!named || IsPacketFilteredOut(named))
            return false;
        ++count;
        return true;
    };
    auto splitRows = [&](CUSBSplit* split, int transaction, int packet) {
        // Transactions in front count with all their visible rows; those filtered out count
        // nothing.
        for (int i = 0; i < transaction && i < split->GetTransactionCount(); ++i)
            if (!IsTransactionFilteredOut(split->GetTransactionAt(i)))
                count += split->GetTransactionAt(i)->GetRowCount(m_pSettings);
        CUSBTransaction* named = split->GetTransactionAt(transaction);
        if (!named || IsTransactionFilteredOut(named))
            return false;
        if (named->GetType() != kTransactionWrapper)
            ++count;
        // A packet index of -1 means the transaction itself is the target, so the count is
        // complete.
        return packet == -1 || transactionRows(named, packet);
    };
    switch (position.GetLevelMask()) {
    case 1:
        return 0;
    case 3: {
        CUSBTransaction* t = GetTransaction(page, position.GetTransactionIndex(), kLoadView);
        if (!t || IsTransactionFilteredOut(t))
            return 0;
        // Starting a wrapper at -1 cancels the 1 added for its first child, which then lands at
        // offset 0.
        count = t->GetType() == kTransactionWrapper ? -1 : 0;
        if (position.GetPacketIndex() != -1 && !transactionRows(t, position.GetPacketIndex()))
            return 0;
        break;
    }
    case 7: {
        CUSBSplit* split = GetSplit(page, position.GetSplitIndex(), kLoadView);
        if (!split || IsSplitFilteredOut(split))
            return 0;
        count = split->GetType() == kSplitWrapper ? -1 : 0;
        if (position.GetTransactionIndex() != -1 &&
            !splitRows(split, position.GetTransactionIndex(), position.GetPacketIndex()))
            return 0;
        break;
    }
    case 15:
    case 31: {
        CUSBTransfer* x = GetTransfer(page, position.GetTransferIndex(), kLoadView);
        if (!x || IsTransferFilteredOut(x))
            return 0;
        count = x->GetType() == kTransferWrapper ? -1 : 0;
        const int si = position.GetSplitIndex();
        if (si == -1)
            break;
        for (int i = 0; i < si && i < x->GetSplitCount(); ++i)
            if (!IsSplitFilteredOut(x->GetSplitAt(i)))
                count += x->GetSplitAt(i)->GetRowCount(m_pSettings);
        CUSBSplit* split = x->GetSplitAt(si);
        if (!split || IsSplitFilteredOut(split))
            return 0;
        // A wrapper split adds no row, so its first transaction takes the place the split would
        // have had.
        if (split->GetType() != kSplitWrapper)
            ++count;
        if (position.GetTransactionIndex() != -1 &&
            !splitRows(split, position.GetTransactionIndex(), position.GetPacketIndex()))
            return 0;
        break;
    }
    default:
        return 0;
    }
    // A wrapper asked for without a child index is still at -1 here and is reported as 0.
    return count < 0 ? 0 : count;
}

int CViewerPane::GetItemNumberAtRow(int row)
{
    if (m_rows.empty() || !m_rows.front() || !m_pSettings)
        return 0;
    const int mask = m_pSettings->m_nVisibleLevels;
    CTraceRowRenderer& first = *m_rows.front();
    CTracePosition position;
    position.Set(first.GetPage(), first.GetRecordIndex(), static_cast<DWORD>(mask));
    // The count starts from the number of the first record in view. With packets only, that number
    // is the answer and the row does not matter.
    int number = ConvertPositionToView(position);
    if (mask == 1)
        return number;
    ++number;
    int rows = 0;
    auto walkTransaction = [&](CUSBTransaction* t) {
        if (!t)
            return;
        if (t->GetType() == kTransactionWrapper || t->IsExpanded()) {
            ++rows;
            for (int p = 0; p < t->GetPacketCount() && rows < row; ++p) {
                CUSBPacket* packet = t->GetPacketAt(p);
                // A packet with open data takes several rows at once, so rows may pass the wanted
                // row; the loop then stops behind that packet.
                rows += packet && packet->IsDataExpanded() ? packetRows(packet, m_pSettings) : 1;
                ++number;
            }
        } else {
            // A closed transaction shows one row, but the numbering passes over all its packets.
            ++rows;
            number += t->GetPacketCount();
        }
    };
    auto walkSplit = [&](CUSBSplit* s) {
        if (!s)
            return;
        if (s->GetType() == kSplitWrapper || s->IsExpanded()) {
            for (int i = 0; i < s->GetTransactionCount() && rows < row; ++i)
                walkTransaction(s->GetTransactionAt(i));
        } else {
            ++rows;
            for (int i = 0; i < s->GetTransactionCount(); ++i)
                number += s->GetTransactionAt(i)->GetPacketCount();
        }
    };
    const int page = first.GetPage();
    const int index = first.GetRecordIndex();
    if (mask == 3) {
        CUSBTransaction* t = GetTransaction(page, index, kLoadView);
        // For a row past a closed transaction only the number advances. From a start of 10 with 3
        // packets, row 2 gives 11 + 3 = 14; rows is still 0, so the step at the end makes it 13.
        if (t && !(t->GetType() == kTransactionWrapper || t->IsExpanded()) && row > 1)
            number += t->GetPacketCount();
        else
            walkTransaction(t);
    } else if (mask == 7) {
        CUSBSplit* s = GetSplit(page, index, kLoadView);
        if (s && !(s->GetType() == kSplitWrapper || s->IsExpanded()) && row > 1) {
            for (int i = 0; i < s->GetTransactionCount(); ++i)
                number += s->GetTransactionAt(i)->GetPacketCount();
        } else {
            walkSplit(s);
        }
    } else if (mask == 15) {
        CUSBTransfer* x = GetTransfer(page, index, kLoadView);
        // The walk stops as soon as the wanted row is reached; a missing transfer adds nothing.
        for (int i = 0; x && i < x->GetSplitCount() && rows < row; ++i)
            walkSplit(x->GetSplitAt(i));
    }
    // The walk ran out of items before the wanted row, so the number stands one past the last
    // packet and is taken back.
    if (rows < row)
        --number;
    return number;
}

// --- scrolling -------------------------------------------------------------------------------

void CViewerPane::OnVScroll(wxScrollEvent& event)
{
    // The event type is passed on unchanged, since it tells a line from a page or a drag.
    OnRowsVScroll(event.GetEventType(), event.GetPosition());
}

void CViewerPane::OnHScroll(wxScrollEvent& event)
{
    // The bar has moved its thumb before it reports any request (a line,
    // a page, a drag, a click into its trough): the rows follow it.
    ScrollSideways(event.GetPosition());
}

void CViewerPane::ScrollSideways(int position)
{
    if (!m_pHScroll)
        return;
    if (m_pRowWindow)
        m_pRowWindow->HideDropDown();
    // Callers may pass any position; it is brought into the bar's range first.
    const int pos = std::clamp(position, 0, viewer::kHorizontalMax);
    if (m_pHScroll->GetThumbPosition() != pos)
        m_pHScroll->SetThumbPosition(pos);
    // A drag reports its last place again when the thumb is released. The position shown is
    // remembered, so such a repeat neither ends an edit nor redraws.
    if (pos == m_nHorizontalShown)
        return;
    m_nHorizontalShown = pos;
    if (m_pRowWindow)
        m_pRowWindow->EndEditing();
    RefreshRows();
}

void CViewerPane::OnMouseWheel(wxMouseEvent& event)
{
    // The division drops any part of a unit, so a smaller turn scrolls nothing. A turn of minus
    // two units gives two line-down steps.
    const int steps = event.GetWheelRotation() / viewer::kWheelUnit;
    for (int i = 0; i < std::abs(steps); ++i)
        OnRowsVScroll(steps < 0 ? wxEVT_SCROLL_LINEDOWN : wxEVT_SCROLL_LINEUP, 0);
}
