// The trace commands on the main frame's menus while a trace view is
// active: the view's "Trace" menu goes into the main frame's menu bar when
// the view activates and leaves it when the view deactivates or goes. The
// commands reach the view through the document manager; this class binds
// their handlers and update rules (TraceViewCommands.h) on the view and
// carries out those whose parts exist: printing and print preview, the
// exports, the go-to commands and the expand commands. Commands of parts
// still to come stay off the menu.
#pragma once

#include "app/viewer/PrintSetupDlg.h"
#include "app/viewer/TraceExports.h"
#include "app/viewer/TraceGoTo.h"
#include "app/viewer/TraceViewCommands.h"

#include <memory>
#include <span>

#include <wx/menu.h>
#include <wx/weakref.h>

class CTransfersView;
class CTraceViewerPane;
class wxCommandEvent;
class wxDocManager;
class wxUpdateUIEvent;

namespace viewer {

// The menu id of a command id: the framework's own ids for print and print
// preview, the main frame's id of the number for every other command (menu
// ids stay below 32767); the reverse gives 0 for an id that is no trace
// command.
int MenuIdOfCommand(int commandId);
int CommandOfMenuId(int menuId);

// The header mode of the open trace views: the trace documents walked in
// order, each giving the mode of its first view with a pane; the one read
// last counts (0 when none is open).
int HeaderModeOfOpenViews(wxDocManager* manager);

// The items of the Trace menu in order: command ids (their texts are the
// rows of TraceViewCommands), 0 for a separator and kHeadersSubmenu for the
// Show\Hide Headers submenu, whose items are TraceHeaderMenuItems().
constexpr int kHeadersSubmenu = -1;
std::span<const int> TraceMenuItems();
std::span<const int> TraceHeaderMenuItems();

class CTraceViewMenus
{
public:
    // Alt+A: Alt+T belongs to Tools.
    static constexpr const char* kMenuTitle = "Tr&ace";

    explicit CTraceViewMenus(CTransfersView* view);
    ~CTraceViewMenus();
    CTraceViewMenus(const CTraceViewMenus&) = delete;
    CTraceViewMenus& operator=(const CTraceViewMenus&) = delete;

    // Puts the Trace menu into the menu bar (before its Help menu) or takes
    // it out again.
    void Install(wxMenuBar* bar);
    void Uninstall();
    bool IsInstalled() const { return m_bInBar; }
    wxMenu* GetMenu() const { return m_pMenu; }

    // Runs a command as its menu item does; false when the command has no
    // handler here or is disabled.
    bool Execute(int commandId);
    // What the update rules read now.
    STraceViewState GatherState() const;

    CTraceExports& GetExports() { return m_exports; }
    // The statistical report's jump from its selected row.
    void GoToReportRow(const SReportSelection& selection, const ReportRowFinder& find);
    // The range of a print choice over the view's pane.
    std::optional<SPrintRange> ResolveRange(const SPrintRangeChoice& choice);

private:
    class CPaneAdapter;

    bool handles(TraceAction action) const;
    void onMenu(wxCommandEvent& event);
    void onUpdate(wxUpdateUIEvent& event);
    void print(bool preview);
    // The search commands, each ignored while a search runs.
    void search(TraceAction action);
    // The Display Setting dialog over the application's settings.
    void displaySetting();
    // To Object Number: the Go To dialog, then the chosen item shown.
    void goToObject();
    CTraceViewerPane* pane() const;

    CTransfersView* m_pView;
    CTraceExports m_exports;
    std::unique_ptr<CPaneAdapter> m_adapter;
    // The menu: owned while it is out of the bar, the bar's while in it
    // (a bar that goes takes its menus along).
    wxMenu* m_pMenu = nullptr;
    wxWeakRef<wxMenuBar> m_pBar;
    bool m_bInBar = false;
    SPrintRangeChoice m_lastChoice;
};

} // namespace viewer
