// What the viewer pane and its row window do with the user's keys, clicks
// and commands beyond drawing and scrolling: selecting rows with the mouse
// (click, Ctrl, rubber band), copying the selection to the clipboard, the
// right-button popups and their commands, the pane's search, note, go-to-
// bookmark and zoom commands and its keyboard shortcuts.
//
// Each window gets a controller that lives as long as the window (kept as
// the window's client object) and binds its handlers on it; the logic it
// runs is that of the display-free components (RowSelection, ItemClipboard,
// ViewerSearch, RowContextMenus, PaneCommands).
#pragma once

#include "app/search/HwSearchDefinitions.h"
#include "app/controls/SearchProgressDlg.h"
#include "app/viewer/ItemClipboard.h"
#include "app/viewer/PaneCommands.h"
#include "app/viewer/RowDisplayHost.h"
#include "app/viewer/RowContextMenus.h"
#include "app/viewer/RowSelection.h"
#include "app/viewer/ViewerSearch.h"

#include <chrono>
#include <functional>
#include <memory>
#include <wx/clntdata.h>
#include <wx/gdicmn.h>
#include <wx/overlay.h>
#include <wx/timer.h>
#include <wx/weakref.h>

class CUSBPacket;
class CSplitsFilterData;
class CTraceInventory;
class CViewerPane;
class CViewerTransfers;
class wxCommandEvent;
class wxContextMenuEvent;
class wxKeyEvent;
class wxMouseEvent;

namespace viewerwiring {

// The pane's items, as the copy and the selection read them.
class CPaneItems : public itemclipboard::IItemSource, public ISelectableRows
{
public:
    explicit CPaneItems(CViewerPane& pane) : m_pane(pane) {}
    // IItemSource
    int GetViewerKind() const override;
    DWORD GetLevelMask() const override;
    CUSBTransfer* GetTransfer(int page, int index) override;
    CUSBSplit* GetSplit(int page, int index) override;
    CUSBTransaction* GetTransaction(int page, int index) override;
    CUSBPacket* GetPacket(int page, int index) override;
    bool NextTransferPosition(CTracePosition& position) override;
    // ISelectableRows
    int GetPageCount() override;
    int GetItemCount(int page) override;
    std::optional<bool> IsSelected(int page, int index) override;
    void SetSelected(int page, int index, bool on) override;
    bool IsFilteredOut(int page, int index) override;

private:
    CViewerPane& m_pane;
};

// The search over the pane's trace.
class CPaneSearchView : public viewersearch::ISearchView, public IHwScanWait
{
public:
    explicit CPaneSearchView(CViewerPane& pane);
    ~CPaneSearchView() override;
    DWORD GetLevelMask() const override;
    int GetPageCount() override;
    CTransferList* GetSearchSource(CTraceSearcher& searcher, CTracePosition& position) override;
    bool IsPositionHidden(const CTracePosition& position) override;
    void MarkMatchedBytes(int firstByte, int lastByte) override;
    void ShowHit(const CTracePosition& position, int hitLevel) override;
    void BetweenPages() override;
    bool IsCancelled() override { return m_bCancelled; }
    void ReportNoMatch() override;
    void EndEditing() override;
    void RefillRows() override;
    void BeginProgress() override;
    void EndProgress() override;
    bool IsFilterActive() override;
    void ToWholeTrace(CTracePosition& position) override;
    void ToFilteredView(CTracePosition& position) override;
    bool HasEngine() override;
    bool IsTraceSaved() override;
    bool IsHeldByBoard() override;
    bool IsFilterEffective() override;
    bool IsFilteringOn() override;
    void SwitchFilteringOff() override;
    void Cancel() { m_bCancelled = true; }
    void CriterionChanged() override;
    // A board scan's wait: the progress window's events get through and
    // its Cancel ends the scan.
    bool KeepWaiting() override
    {
        BetweenPages();
        return !m_bCancelled;
    }

    // The "Search is in progress ..." window, made on first use.
    CSearchProgressDlg& GetProgressDialog();
    // How long a search runs before the window shows (ms).
    void SetProgressDelay(UINT ms) { m_nProgressDelay = ms; }
    static constexpr UINT kProgressDelay = 1000;

private:
    // The packet a position names through its level; nullptr when it names
    // none.
    CUSBPacket* packetAt(const CTracePosition& position);

    CViewerPane& m_pane;
    bool m_bCancelled = false;
    // Shown once a search has run for the delay, with a Cancel button;
    // between pages the search lets the window's events through and keeps
    // the rest of the program from the user's clicks.
    wxWeakRef<CSearchProgressDlg> m_progress;
    UINT m_nProgressDelay = kProgressDelay;
    std::chrono::steady_clock::time_point m_lastPump;
    bool m_busy = false;
};

class CPaneController : public wxClientData
{
public:
    explicit CPaneController(CViewerPane& pane);

    viewersearch::CViewerSearch& GetSearch() { return m_search; }
    CPaneSearchView& GetSearchView() { return m_view; }

    // The pane's commands.
    int OnSearch();
    int OnSearchNext();
    int OnSearchPrevious();
    // Asks for a data pattern and searches for it from the start of the
    // trace; 0 when the dialog was cancelled.
    int OnSearchDataPattern();
    void OnSmpNotes();
    void OnGoToBookmark();
    void OnZoom(bool in);
    // A key pressed in the pane or its row window; true when it was used.
    bool OnKey(int keyCode, bool ctrl);

    // The pattern and radix of the last data-pattern search.
    CString m_strPatternHex;
    int m_nPatternRadix = 2;

private:
    void onButton(wxCommandEvent& event);
    void onCharHook(wxKeyEvent& event);
    void updateMatchButtons();

    CViewerPane& m_pane;
    CPaneSearchView m_view;
    viewersearch::CViewerSearch m_search;
};

class CRowWindowController : public wxClientData
{
public:
    CRowWindowController(CViewerPane& pane, CViewerTransfers& window);

    CPaneItems& GetItems() { return m_items; }
    // The copy command: the selection (or the item at the current position)
    // to the clipboard; false when there was nothing to copy.
    bool Copy();
    // Edit > Copy and Ctrl+C: the selection, or the current item when
    // nothing is selected, whatever the last click was.
    bool CopySelection();
    // Carries out a popup command (the suite's command id) as the row
    // window's command hook and message map do; false when it is not one
    // of the row window's.
    bool RunCommand(int command);
    // The popup a right click at a client point opens, prepared; kNoMenu
    // when none. The window's current position is set as the click sets it.
    int PrepareContextMenu(const wxPoint& point, rowmenus::CMenuModel& menu);
    // Shows the popup for a right click at a client point and carries out
    // the chosen command.
    void ShowContextMenu(const wxPoint& point);
    // Where the rubber band runs now (client coordinates).
    const wxRect& GetBand() const { return m_band; }
    // The command a popup shows instead of running (tests answer it).
    std::function<int(const rowmenus::CMenuModel&)> m_chooseCommand;
    // What the last right click hit, for the display commands, and what
    // those commands reach.
    rowdisplay::SClickState& GetClickState() { return m_click; }
    CPaneDisplayHost& GetDisplayHost() { return m_display; }

private:
    void onLeftDown(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    // Drags the selected rows as the item format (copied, never moved).
    void dragSelection();
    void onRightDown(wxMouseEvent& event);
    void onContextMenu(wxContextMenuEvent& event);
    void onKeyDown(wxKeyEvent& event);
    SRowKey keyAt(int x, int y) const;
    bool isRowSelectedAt(const wxPoint& point) const;
    // A popup item that is one of the trace view's commands, sent to the
    // view; false when it is not one.
    bool runAsViewCommand(int command);
    bool runViewerCommand(int command);
    void copyData();
    // The band drawn over the rows (the toolkit has no XOR drawing).
    void drawBand();
    void eraseBand();
    // While the button is held above or below the window the rows scroll.
    void onAutoScroll(wxTimerEvent& event);

    CViewerPane& m_pane;
    CViewerTransfers& m_window;
    CPaneItems m_items;
    bool m_pressOnSelection = true;
    // A press on a selected row: moving away from it drags the rows.
    bool m_dragArmed = false;
    wxPoint m_dragFrom;
    bool m_banding = false;
    wxPoint m_start;
    wxRect m_band;
    int m_dragDirection = 0;
    int m_autoScroll = 0;  // 1 up, 2 down
    wxTimer m_timer;
    wxOverlay m_overlay;
    SRowKey m_markStart;
    wxPoint m_rightClick;
    wxPoint m_menuPoint;
    bool m_copySingle = false;
    // The popup the last right click opened.
    int m_lastMenu = 0;
    rowdisplay::SClickState m_click;
    CPaneDisplayHost m_display;
};

// What the Filtering submenu shows for a trace's inventory and the view's
// filter settings.
rowmenus::SFilteringState FilteringStateOf(const CTraceInventory& inventory, const CSplitsFilterData& filter,
                                           bool filteringOn);

// Attaches the controllers (called by the pane when its window and its row
// window are made).
void AttachPane(CViewerPane& pane);
void AttachRowWindow(CViewerPane& pane, CViewerTransfers& window);
CPaneController* PaneControllerOf(CViewerPane& pane);
// Carries out one of the trace view's commands (its number) for the view
// that shows a trace pane, as the view's menu item does; what the view does
// not take goes to the main frame. False for a pane of no trace.
bool SendToTraceView(CViewerPane& pane, int command);
CRowWindowController* RowControllerOf(CViewerTransfers& window);

} // namespace viewerwiring
