/*
 * Builds the Trace menu from the command table, puts it in a menu bar, and carries out the
 * commands that reach the trace view from menus and tool bars. Menu events and idle updates turn
 * the wx id back into a command number. An update gathers a fresh state and asks the command's
 * rule how the item looks; a menu event runs the command only if that same rule still enables it.
 * Go-to and print-range code reaches the pane and engine through one adapter, which looks both up
 * again on each call. Menu ownership moves between this object and the bar, tracked by m_bInBar.
 */
#include "app/viewer/TraceViewMenus.h"

#include "app/model/USBTransfer.h"
#include "app/render/DisplaySettingDlg.h"
#include "app/viewer/ViewerHost.h"
#include "app/model/DisplaySettings.h"
#include "app/controls/CommandIds.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/BookmarkDlgs.h"
#include "app/viewer/RowLayout.h"
#include "app/viewer/TracePrintout.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/TransfersView.h"
#include "app/viewer/TransfersViewChildFrame.h"
#include "app/viewer/ViewerTransfers.h"
#include "app/viewer/ViewerWiring.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <algorithm>
#include <cstdlib>

#include <wx/app.h>
#include <wx/docview.h>
#include <wx/frame.h>
#include <wx/utils.h>
#include <wx/menu.h>
#include <wx/print.h>

namespace viewer {

namespace {

// The framework's ids of print and print preview (its document manager
// knows them); every other command takes the main frame's id of its
// number, so that the frame's menus and tool bars reach the same handlers.
constexpr std::pair<int, int> kStandardIds[] = {{57607, wxID_PRINT}, {57609, wxID_PREVIEW}};

// The print set-up the program keeps between print jobs (printer, paper).
wxPrintDialogData& printDialogData()
{
    // Created on the first call and shared by all trace views; a successful print writes the
    // user's choices back here, so the next job or preview starts from them.
    static wxPrintDialogData data;
    return data;
}

// The items of the Trace menu, in order. Copy Selection is the Edit menu's
// Copy; the reports are on the Report menu; the filters follow (filtering
// commands).
constexpr int kMenuItems[] = {57607, 57609, 0,     1003,  33403, 33604, 33690, 33609, 0,     33240, 33241, 33242,
                              33282, 33285, 0,     33448, 33449, 33450, 33451, 0,     33294, 33291, 33292,
                              33290, 33410, 0,     33307, 33308, 33306, 33302, 33353, 33219, 0,     kHeadersSubmenu,
                              33378, 33379, 33380, 0,     33376};
// These go into the submenu that kHeadersSubmenu stands for in kMenuItems. That entry is a marker
// and not a command, just as 0 there means a separator: the list starts with print, preview, a
// separator, then 1003.
constexpr int kHeaderItems[] = {33503, 33504, 33505};
// The items that carry a check mark (their update rule checks them).
constexpr int kCheckItems[] = {33378, 33379, 33380, 33306};

// Asked for anew at each use and may be null, so callers test it before touching the frame.
IViewerFrame* mainFrame()
{
    return viewerhost::Frame();
}

} // namespace

std::span<const int> TraceMenuItems()
{
    return kMenuItems;
}

std::span<const int> TraceHeaderMenuItems()
{
    return kHeaderItems;
}

// The standard ids are tried first: 57607 gives wxID_PRINT, while 1003 is in no pair and goes
// through commandids::WxId. CommandOfMenuId is the way back, so a new pair in kStandardIds serves
// both directions.
int MenuIdOfCommand(int commandId)
{
    for (const auto& [command, menu] : kStandardIds)
        if (command == commandId)
            return menu;
    return commandids::WxId(commandId);
}

// Gives 0 for an id whose number has no row in the command table. The two standard ids return
// before that table check, so wxID_PREVIEW yields 57609 either way.
int CommandOfMenuId(int menuId)
{
    for (const auto& [command, menu] : kStandardIds)
        if (menu == menuId)
            return command;
    const int command = commandids::CommandOf(menuId);
    return FindTraceViewCommand(command) ? command : 0;
}

// What going to an item and the print range read of the pane and engine.
class CTraceViewMenus::CPaneAdapter : public IGoToView, public IPrintRangeSource
{
public:
    // Keeps only the owner, not its pane or engine. The constructor of CTraceViewMenus can
    // therefore create it while that object is still being built, as nothing is read until a
    // method is called.
    explicit CPaneAdapter(CTraceViewMenus& owner) : m_owner(owner) {}

    CTracePosition GetTriggerCursor() override { return cursor(0); }
    CTracePosition GetXCursor() override { return cursor(1); }
    CTracePosition GetYCursor() override { return cursor(2); }
    void SetXCursor(const CTracePosition& pos) override
    {
        if (CTraceViewerPane* p = m_owner.pane())
            p->SetXCursor(pos);
    }
    void SetYCursor(const CTracePosition& pos) override
    {
        if (CTraceViewerPane* p = m_owner.pane())
            p->SetYCursor(pos);
    }
    // With no pane, or for a null position, the answer is hidden. The null test comes before the
    // pane's own check, so the pane is asked about real positions only. Callers that must tell
    // unset from hidden have to test IsNull first, as GatherState does.
    bool IsPositionHidden(const CTracePosition& pos, int level, int flag) override
    {
        CTraceViewerPane* p = m_owner.pane();
        return !p || pos.IsNull() || p->IsPositionHidden(pos, level, flag);
    }
    void ShowPosition(const CTracePosition& pos) override
    {
        if (CTraceViewerPane* p = m_owner.pane())
            p->ShowPosition(pos, 0);
    }
    void ExpandPathTo(const CTracePosition& pos) override
    {
        if (CTraceViewerPane* p = m_owner.pane())
            p->ExpandPathTo(pos);
    }
    int GetVisibleLevels() override
    {
        CTraceViewerPane* p = m_owner.pane();
        // 15 is also the default of STraceViewState::levelMask, so a missing pane reads the same
        // in both places.
        return p ? p->GetVisibleLevels() : 15;
    }
    // Prefers the application's settings to the pane's current levels, and falls back to the
    // latter when the pane has none to offer.
    int GetAppLevelMask() override
    {
        CTraceViewerPane* p = m_owner.pane();
        if (p && p->GetAppDisplaySettings())
            return p->GetAppDisplaySettings()->m_nVisibleLevels;
        return GetVisibleLevels();
    }
    int GetItemCount(int kind) override
    {
        CTraceEngine* engine = this->engine();
        return engine ? engine->GetItemCount(kind) : 0;
    }
    // The level mask is set even when nothing can be looked up. A negative number or a missing
    // engine returns the reset position, so callers have to be ready for one that points at no
    // item.
    CTracePosition PositionFromNumber(int kind, int number, int mask) override
    {
        CTracePosition out;
        out.Reset();
        out.SetLevelMask(static_cast<DWORD>(mask));
        if (CTraceEngine* engine = this->engine(); engine && number >= 0)
            engine->PositionFromNumber(out, kind, number, static_cast<DWORD>(mask));
        return out;
    }
    // The non-control transfers view: its positions stand for the trace's
    // at the transfer level.
    bool IsFilterActive() override
    {
        CTraceEngine* engine = this->engine();
        return engine && viewersearch::engineview::IsFilterActive(*engine);
    }
    // Same mapping as ToFilteredView under a second name; change it there so that the two cannot
    // drift apart.
    CTracePosition ToFilteredPosition(const CTracePosition& pos) override { return ToFilteredView(pos); }
    // Works on a copy, as the engine converts in place; the caller's position stays as it was.
    // Without an engine the position comes back unchanged.
    CTracePosition ToFilteredView(const CTracePosition& pos) override
    {
        CTracePosition out = pos;
        if (CTraceEngine* engine = this->engine())
            viewersearch::engineview::ToFilteredView(*engine, out);
        return out;
    }

    // Starts from a reset position and asks the engine for the next visible item, which makes the
    // first match the first item of the mask. Without an engine the reset position is returned.
    CTracePosition FirstItem(int mask) override
    {
        CTracePosition out;
        out.Reset();
        out.SetLevelMask(static_cast<DWORD>(mask));
        if (CTraceEngine* engine = this->engine())
            engine->NextVisibleItem(out, static_cast<DWORD>(mask), 0, -1);
        return out;
    }
    CTracePosition LastItem(int mask) override
    {
        CTraceViewerPane* p = m_owner.pane();
        CTracePosition out;
        out.Reset();
        return p ? p->GetLastPosition(mask) : out;
    }
    CTracePosition GetCursor(int which) override { return cursor(which); }

private:
    // 0 is the trigger cursor, 1 the X cursor and any other number the Y cursor. The result is a
    // copy, so it stays valid when the pane later moves the cursor; a missing pane or cursor gives
    // a reset position.
    CTracePosition cursor(int which)
    {
        CTracePosition none;
        none.Reset();
        CTraceViewerPane* p = m_owner.pane();
        if (!p)
            return none;
        const CTracePosition* pos = which == 0 ? p->GetTriggerCursor() : which == 1 ? p->GetXCursor() : p->GetYCursor();
        return pos ? *pos : none;
    }
    CTraceEngine* engine()
    {
        CTraceViewerPane* p = m_owner.pane();
        return p ? p->GetTraceEngine() : nullptr;
    }

    CTraceViewMenus& m_owner;
};

// The menu is built even without a view; only the event binding needs one. Until Install hands it
// to a bar, the menu belongs to this object.
CTraceViewMenus::CTraceViewMenus(CTransfersView* view)
    : m_pView(view), m_exports(view ? view->GetTraceDocument() : nullptr),
      m_adapter(std::make_unique<CPaneAdapter>(*this))
{
    m_pMenu = new wxMenu;
    for (int command : TraceMenuItems()) {
        if (!command) {
            m_pMenu->AppendSeparator();
            continue;
        }
        if (command == kHeadersSubmenu) {
            auto* headers = new wxMenu;
            for (int item : TraceHeaderMenuItems())
                if (const STraceViewCommand* row = FindTraceViewCommand(item))
                    headers->Append(MenuIdOfCommand(item), wxString::FromUTF8(row->text));
            // The submenu's title comes from the row of 33501, which itself becomes no item; the
            // literal is used only if that row is absent.
            const STraceViewCommand* row = FindTraceViewCommand(33501);
            m_pMenu->AppendSubMenu(headers, wxString::FromUTF8(row ? row->text : "Show\\Hide Headers"));
            continue;
        }
        const STraceViewCommand* row = FindTraceViewCommand(command);
        // A number in kMenuItems without a table row gives no item and no message, so a new entry
        // needs its row as well.
        if (!row)
            continue;
        // wx can only tick an item that was created as checkable. A command whose rule sets
        // checked to 0 or 1 must therefore be in kCheckItems if it is on this menu.
        const bool check = std::find(std::begin(kCheckItems), std::end(kCheckItems), command) != std::end(kCheckItems);
        if (check)
            m_pMenu->AppendCheckItem(MenuIdOfCommand(command), wxString::FromUTF8(row->text));
        else
            m_pMenu->Append(MenuIdOfCommand(command), wxString::FromUTF8(row->text));
    }
    if (m_pView) {
        // Goes over the whole table and not just the menu's items, so commands found only on a
        // tool bar or another menu reach the same handlers. Actions that handles() refuses stay
        // unbound here and are left to other handlers.
        for (const STraceViewCommand& row : TraceViewCommands()) {
            if (!handles(row.action))
                continue;
            const int id = MenuIdOfCommand(row.id);
            m_pView->Bind(wxEVT_MENU, &CTraceViewMenus::onMenu, this, id);
            m_pView->Bind(wxEVT_UPDATE_UI, &CTraceViewMenus::onUpdate, this, id);
        }
    }
}

// Uninstall takes the menu back from a living bar and clears m_bInBar. If the flag is still set
// afterwards, the bar was destroyed and deleted the menu with it, so deleting it here would free
// it twice.
CTraceViewMenus::~CTraceViewMenus()
{
    Uninstall();
    if (!m_bInBar)
        delete m_pMenu;
}

// Calling it again with the same bar does nothing; another bar first gives up the menu. The menu
// goes before Help, or before Window if that comes earlier, or at the end if neither exists. With
// File, Edit, View, Window, Help, Help is at 4 and Window at 3, so the menu is inserted at 3,
// between View and Window.
void CTraceViewMenus::Install(wxMenuBar* bar)
{
    if (!bar || (m_bInBar && m_pBar.get() == bar))
        return;
    Uninstall();
    if (m_bInBar)
        return;  // the menu went with a bar that is gone
    int at = bar->FindMenu("&Help");
    if (at == wxNOT_FOUND)
        at = bar->FindMenu("Help");
    if (at == wxNOT_FOUND)
        at = static_cast<int>(bar->GetMenuCount());
    // The AUI frame puts its Window menu before Help: the Trace menu goes
    // before that.
    const int window = bar->FindMenu("&Window");
    if (window != wxNOT_FOUND && window < at)
        at = window;
    bar->Insert(static_cast<size_t>(at), m_pMenu, kMenuTitle);
    m_pBar = bar;
    m_bInBar = true;
}

// Leaves m_bInBar set when the bar no longer exists. Install and the destructor read that as the
// sign that the menu is gone too, so don't clear the flag on this early return.
void CTraceViewMenus::Uninstall()
{
    wxMenuBar* bar = m_pBar.get();
    if (!m_bInBar || !bar)
        return;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        if (bar->GetMenu(i) == m_pMenu) {
            // Remove hands the menu back without deleting it, so this object owns it again. The
            // loop stops at once because the indexes after it have shifted.
            bar->Remove(i);
            break;
        }
    m_pBar = nullptr;
    m_bInBar = false;
}

CTraceViewerPane* CTraceViewMenus::pane() const
{
    return m_pView ? m_pView->GetPane() : nullptr;
}

// Decides both what the constructor binds and what Execute accepts. A new action needs an entry
// here and a case in Execute: without the entry it is never bound, without the case Execute
// returns false for it.
bool CTraceViewMenus::handles(TraceAction action) const
{
    switch (action) {
    case TraceAction::Print:
    case TraceAction::PrintPreview:
    case TraceAction::ExportToText:
    case TraceAction::SaveAsNrzi:
    case TraceAction::SaveAsRamFormat:
    case TraceAction::FileInformation:
    case TraceAction::GoToXCursor:
    case TraceAction::GoToYCursor:
    case TraceAction::GoToTriggerCursor:
    case TraceAction::GoToObject:
    case TraceAction::ExpandDataFields:
    case TraceAction::ExpandTransactions:
    case TraceAction::ExpandSplits:
    case TraceAction::ExpandTransfers:
    case TraceAction::InterpretData:
    case TraceAction::ShowHideTransfers:
    case TraceAction::ShowHideSplits:
    case TraceAction::ShowHideTransactions:
    case TraceAction::CopySelection:
    case TraceAction::SelectAll:
    case TraceAction::Search:
    case TraceAction::SearchNext:
    case TraceAction::SearchPrevious:
    case TraceAction::SearchForBookmark:
    case TraceAction::SearchForDataPattern:
    case TraceAction::NoteToSmp:
    case TraceAction::ToggleWaveForm:
    case TraceAction::ZoomIn:
    case TraceAction::ZoomOut:
    case TraceAction::FilteringDialog:
    case TraceAction::FullScreen:
    case TraceAction::DisplaySetting:
    case TraceAction::SaveFilteredData:
        return true;
    default:
        return false;
    }
}

// Reads everything afresh, and runs for each update event and each Execute call, so it should stay
// cheap. Fields not assigned here keep the defaults of STraceViewState; without a pane, for
// example, fontHeight stays -12 and filteringEnabled stays true.
STraceViewState CTraceViewMenus::GatherState() const
{
    STraceViewState s;
    CTraceViewerPane* p = pane();
    s.hasPane = p != nullptr;
    if (p) {
        CPaneAdapter& a = *m_adapter;
        const CTracePosition x = a.GetXCursor();
        s.xCursorSet = !x.IsNull();
        // The adapter reports a null position as hidden, so the first test keeps an unset cursor
        // from counting as a hidden one.
        s.xCursorHidden = s.xCursorSet && a.IsPositionHidden(x, 2, 1);
        s.yCursorSet = !a.GetYCursor().IsNull();
        s.triggerCursorSet = !a.GetTriggerCursor().IsNull();
        s.levelMask = p->GetVisibleLevels();
        s.notHighSpeed = p->IsNotHighSpeed();
        s.expandFlags = p->GetExpandFlags();
        if (const CDisplaySettings* settings = p->GetDisplaySettings()) {
            s.fontHeight = settings->GetLogFont().lfHeight;
            s.filteringEnabled = settings->m_nViewerFiltering != 0;
        }
        s.canGoToObject = CanGoToObject(a);
        s.waveFormShown = p->IsWaveFormShown() != FALSE;
        if (viewerwiring::CPaneController* controller = viewerwiring::PaneControllerOf(*p)) {
            s.nextSearchEnabled = controller->GetSearch().IsNextEnabled();
            s.previousSearchEnabled = controller->GetSearch().IsPreviousEnabled();
        }
    }
    // These are read outside the pane block because they depend on the view, the document's
    // exports and the exporter, and hold even when there is no pane.
    s.reportPaneShown = m_pView && m_pView->IsReportPaneShown();
    s.canSaveRamFormat = m_exports.CanSaveRamFormat();
    s.hasNrziExporter = HasNrziExporter();
    return s;
}

void CTraceViewMenus::onUpdate(wxUpdateUIEvent& event)
{
    // While the trace's file is written on a worker, the trace is not
    // read here, and no command may change it.
    if (CTransfersDoc* doc = m_pView ? m_pView->GetTraceDocument() : nullptr; doc && doc->IsWritingInBackground()) {
        event.Enable(false);
        return;
    }
    const int command = CommandOfMenuId(event.GetId());
    const SCommandUi ui = UpdateTraceViewCommand(command, GatherState());
    event.Enable(ui.enabled);
    // -1 marks an item without a check mark; Check is left out for it, since wx would otherwise
    // try to tick a plain item.
    if (ui.checked >= 0)
        event.Check(ui.checked == 1);
    ShowButtonImage(command, ui);
}

void ShowButtonImage(int command, const SCommandUi& ui)
{
    // An image of -1 means the rule picks no picture, so the frame isn't even looked up. The bars
    // are addressed by command number, not by the wx id of the event.
    IViewerFrame* frame = ui.image >= 0 ? mainFrame() : nullptr;
    if (!frame)
        return;
    if (ui.bar == ImageBar::Expand)
        frame->SetViewerBarButtonImage(static_cast<UINT>(command), ui.image);
    else if (ui.bar == ImageBar::Filter)
        frame->SetFilteringBarButtonImage(static_cast<UINT>(command), ui.image);
}

void CTraceViewMenus::onMenu(wxCommandEvent& event)
{
    // Skip passes the event on when Execute did not take the command, so another handler up the
    // chain can still see it.
    if (!Execute(CommandOfMenuId(event.GetId())))
        event.Skip();
}

// Returns true when the command is taken, even if there was nothing to act on, and false when it
// is unknown, not handled here or disabled by its rule.
bool CTraceViewMenus::Execute(int commandId)
{
    const STraceViewCommand* row = FindTraceViewCommand(commandId);
    // While the file is being written, a handled command is reported as taken but does nothing.
    // Returning true keeps onMenu from skipping the event to another handler. This has to come
    // before GatherState, which reads the trace.
    if (CTransfersDoc* doc = m_pView ? m_pView->GetTraceDocument() : nullptr; doc && doc->IsWritingInBackground())
        return row && handles(row->action);
    // The rule is applied again because the state may have changed since the last idle update, and
    // because Execute can be called without one.
    if (!row || !handles(row->action) || !UpdateTraceViewCommand(commandId, GatherState()).enabled)
        return false;
    CTraceViewerPane* p = pane();
    switch (row->action) {
    case TraceAction::Print:
        print(false);
        return true;
    case TraceAction::PrintPreview:
        print(true);
        return true;
    case TraceAction::ExportToText:
        m_exports.ExportToText();
        return true;
    case TraceAction::SaveAsNrzi: {
        // Passes the selected rows as (page, index) pairs; the list is empty when there is no row
        // window or no selection.
        std::vector<std::pair<int, int>> rows;
        if (p && p->GetRowWindow())
            for (const SRowKey& key : p->GetRowWindow()->GetRowSelection().Keys())
                rows.emplace_back(key.page, key.index);
        m_exports.SaveAsNrzi(rows);
        return true;
    }
    case TraceAction::SaveAsRamFormat:
        m_exports.SaveAsRamFormat();
        return true;
    case TraceAction::FileInformation:
        m_exports.ShowFileInformation();
        return true;
    case TraceAction::GoToXCursor:
        GoToCursorPosition(*m_adapter, GoToCursor::X);
        return true;
    case TraceAction::GoToYCursor:
        GoToCursorPosition(*m_adapter, GoToCursor::Y);
        return true;
    case TraceAction::GoToTriggerCursor:
        GoToCursorPosition(*m_adapter, GoToCursor::Trigger);
        return true;
    case TraceAction::GoToObject:
        goToObject();
        return true;
    case TraceAction::ExpandTransfers:
        if (p)
            p->OnExpandCommand(2584);
        return true;
    case TraceAction::ExpandSplits:
        if (p)
            p->OnExpandCommand(2575);
        return true;
    case TraceAction::ExpandTransactions:
        if (p)
            p->OnExpandCommand(2576);
        return true;
    case TraceAction::ExpandDataFields:
        if (p)
            p->OnExpandCommand(2581);
        return true;
    case TraceAction::InterpretData:
        if (p)
            p->OnOpenCloseInterpretedData();
        return true;
    case TraceAction::ShowHideTransfers:
        if (p)
            p->OnShowHideTransfers();
        return true;
    case TraceAction::ShowHideSplits:
        if (p)
            p->OnShowHideSplits();
        return true;
    case TraceAction::ShowHideTransactions:
        if (p)
            p->OnShowHideTransactions();
        return true;
    case TraceAction::CopySelection:
        if (viewerwiring::CRowWindowController* rows = p && p->GetRowWindow()
                                                            ? viewerwiring::RowControllerOf(*p->GetRowWindow())
                                                            : nullptr) {
            // Lives until the end of this block, so the wait cursor covers the whole copy and is
            // then restored.
            wxBusyCursor wait;
            rows->CopySelection();
        }
        return true;
    case TraceAction::SelectAll:
        // Accepted; a trace has no select-all.
        return true;
    case TraceAction::Search:
    case TraceAction::SearchNext:
    case TraceAction::SearchPrevious:
        search(row->action);
        return true;
    case TraceAction::SearchForBookmark:
        if (viewerwiring::CPaneController* controller = p ? viewerwiring::PaneControllerOf(*p) : nullptr)
            controller->OnGoToBookmark();
        return true;
    case TraceAction::SearchForDataPattern:
        if (viewerwiring::CPaneController* controller = p ? viewerwiring::PaneControllerOf(*p) : nullptr)
            controller->OnSearchDataPattern();
        return true;
    case TraceAction::NoteToSmp:
        if (viewerwiring::CPaneController* controller = p ? viewerwiring::PaneControllerOf(*p) : nullptr)
            controller->OnSmpNotes();
        return true;
    case TraceAction::ToggleWaveForm:
        if (p)
            p->OnToggleWaveForm();
        return true;
    case TraceAction::ZoomIn:
    case TraceAction::ZoomOut:
        if (viewerwiring::CPaneController* controller = p ? viewerwiring::PaneControllerOf(*p) : nullptr)
            controller->OnZoom(row->action == TraceAction::ZoomIn);
        return true;
    case TraceAction::FilteringDialog:
        if (p)
            p->OnFilteringDialog();
        return true;
    case TraceAction::FullScreen:
        if (IViewerFrame* frame = mainFrame())
            frame->ToggleFullScreen();
        return true;
    case TraceAction::DisplaySetting:
        displaySetting();
        return true;
    case TraceAction::SaveFilteredData:
        // The filter settings are the pane's own object, passed by address; without a pane the
        // document gets null in their place.
        if (CTransfersDoc* doc = m_pView->GetTraceDocument())
            doc->OnSaveFilteredDataAs(p ? &p->GetFilterSettings() : nullptr);
        return true;
    default:
        return false;
    }
}

void CTraceViewMenus::GoToReportRow(const SReportSelection& selection, const ReportRowFinder& find)
{
    // The qualifier is needed: inside the class the plain name finds this member first, which
    // hides the free function of the same name.
    viewer::GoToReportRow(*m_adapter, selection, find);
}

// A controller is only looked up on an existing pane, so once it is known to be non-null, p is
// too.
void CTraceViewMenus::search(TraceAction action)
{
    CTraceViewerPane* p = pane();
    viewerwiring::CPaneController* controller = p ? viewerwiring::PaneControllerOf(*p) : nullptr;
    // A search started while one runs (its progress pumps the events) is
    // ignored.
    if (!controller || p->IsSearchCommandRunning())
        return;
    if (action == TraceAction::Search) {
        controller->OnSearch();
        return;
    }
    // The flag covers the whole run of next or previous, so a command arriving through the events
    // pumped meanwhile is dropped. It has to be cleared again after the call, or every later
    // search would be ignored.
    p->SetSearchCommandRunning(TRUE);
    if (action == TraceAction::SearchNext)
        controller->OnSearchNext();
    else
        controller->OnSearchPrevious();
    p->SetSearchCommandRunning(FALSE);
}

// The break leaves only the loop over views. Within a document the first view with settings
// counts, and a later trace document replaces the result of an earlier one. With no such view, or
// no manager, the mode is 0.
int HeaderModeOfOpenViews(wxDocManager* manager)
{
    int mode = 0;
    if (!manager)
        return mode;
    for (wxDocument* doc : manager->GetDocumentsVector()) {
        if (!dynamic_cast<CTransfersDoc*>(doc))
            continue;
        for (wxView* view : doc->GetViewsVector()) {
            auto* trace = dynamic_cast<CTransfersView*>(view);
            if (trace && trace->GetPane() && trace->GetPane()->GetDisplaySettings()) {
                mode = trace->GetPane()->GetDisplaySettings()->m_nHeaderMode;
                break;
            }
        }
    }
    return mode;
}

// The dialog works on its own settings, so Cancel leaves the program's untouched. On OK they are
// changed in place and the frame is then told to apply them.
void CTraceViewMenus::displaySetting()
{
    IViewerHost* app = viewerhost::Get();
    if (!app)
        return;
    CDisplaySettingDlg dialog(m_pView ? m_pView->GetFrame() : nullptr);
    dialog.Load(*app->GetDisplaySettings());
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The header mode is the open views' (the last trace's counts), not the
    // dialog's: the header commands keep it.
    const int headerMode = HeaderModeOfOpenViews(m_pView ? m_pView->GetDocumentManager() : nullptr);
    CDisplaySettings& settings = *app->GetDisplaySettings();
    settings.Copy(dialog.GetSettings());
    // Must follow Copy, which would otherwise leave the dialog's header mode in place.
    settings.m_nHeaderMode = headerMode;
    if (IViewerFrame* frame = mainFrame())
        frame->ApplyDisplaySettings(nullptr);
}

std::optional<SPrintRange> CTraceViewMenus::ResolveRange(const SPrintRangeChoice& choice)
{
    return ResolvePrintRange(choice, *m_adapter);
}

// The counts are given to the dialog before it opens. The kind, 0 to 4, is the index into both the
// counts and the dialog, and the chosen kind goes back to GoToObject in the same numbering.
void CTraceViewMenus::goToObject()
{
    CGoToDlg dialog(m_pView->GetFrame());
    const std::array<int, 5> counts = GoToObjectCounts(*m_adapter);
    for (int kind = 0; kind < 5; ++kind)
        dialog.SetObjectCount(kind, static_cast<UINT>(counts[static_cast<size_t>(kind)]));
    if (dialog.ShowModal() != wxID_OK)
        return;
    GoToObject(*m_adapter, dialog.m_nKind, static_cast<int>(dialog.m_nNumber), dialog.m_bMoveXCursor != FALSE);
}

// Asks for the range, resolves it to positions, then either opens a preview window or prints.
// Cancelling the dialog or a choice that gives no range ends it without a job.
void CTraceViewMenus::print(bool preview)
{
    CTraceViewerPane* p = pane();
    if (!p)
        return;
    wxWindow* frame = m_pView->GetFrame();
    CPrintRangeDlg dialog(frame, preview);
    // The counts follow the levels now visible in the pane, so they can differ from one call to
    // the next for the same trace.
    const std::array<int, 5> counts = ObjectCountsForMask(p->GetVisibleLevels(), [&](int kind) {
        return m_adapter->GetItemCount(kind);
    });
    for (int kind = 0; kind < 5; ++kind)
        dialog.SetObjectCount(kind, counts[static_cast<size_t>(kind)]);
    dialog.EnableSelectedSamples(p->GetRowWindow() && p->GetRowWindow()->HasSelection());
    dialog.SetChoice(m_lastChoice);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Stored before the range is resolved, so the next dialog opens with this choice even if it
    // led to no range.
    m_lastChoice = dialog.GetChoice();
    const std::optional<SPrintRange> range = ResolveRange(m_lastChoice);
    if (!range)
        return;
    const wxString title = m_pView->GetDocument() ? m_pView->GetDocument()->GetUserReadableName() : "Trace";
    if (preview) {
        // A preview needs two printouts, one to draw on screen and one for its Print button.
        // wxPrintPreview takes ownership of both, so they must be on the heap and must not be
        // deleted here.
        auto* shown = new CTracePrintout(p, *range, m_lastChoice.fitToPage, title);
        auto* printing = new CTracePrintout(p, *range, m_lastChoice.fitToPage, title);
        // The preview's Print button prints through a printer made from
        // these print data.
        printing->SetSystemPrintData(printDialogData().GetPrintData());
        auto* previewer = new wxPrintPreview(shown, printing, &printDialogData());
        if (!previewer->IsOk()) {
            // Deleting the previewer also deletes both printouts. Once the preview frame is
            // created, it owns the previewer and destroys it on closing.
            delete previewer;
            return;
        }
        auto* window = new wxPreviewFrame(previewer, frame, "Print Preview", wxDefaultPosition, wxSize(900, 700));
        window->Initialize();
        window->Show();
        return;
    }
    wxPrinter printer(&printDialogData());
    // Can live on the stack, unlike the preview's printouts, because Print returns only after the
    // job has run or been cancelled.
    CTracePrintout printout(p, *range, m_lastChoice.fitToPage, title);
    printout.SetSystemPrintData(printer.GetPrintDialogData().GetPrintData());
    // The last argument makes wx show its print dialog. The printer works on its own copy of the
    // data, so the user's choices are copied back here, and only after a successful job; a
    // cancelled one keeps the former set-up.
    if (printer.Print(frame, &printout, true))
        printDialogData() = printer.GetPrintDialogData();
}

} // namespace viewer
