// CTransfersView: the view of a trace document. The trace template makes
// it for every trace that opens; it makes the trace window's child frame
// (CTransfersViewChildFrame), whose upper row is the view's window, and on
// its first update builds one CTraceViewerPane over the document's
// engine, navigator and store that fills that window and does all the
// drawing, scrolling and navigation. The view itself draws nothing: it
// keeps the pane the size of its window, gives it the focus and the keys
// first, and takes it down when the view goes.
#pragma once

#include "app/controls/ChildFrame.h"
#include "app/viewer/TraceViewerPane.h"

#include <memory>
#include <wx/docview.h>
#include <wx/weakref.h>
#include <wx/window.h>

class CTransfersDoc;
class CTransfersViewChildFrame;
class CReportRangeDlg;
class CTransfersView;
namespace viewer {
class CTraceViewMenus;
}

// The view's window: the upper row of the trace frame's splitter. It
// never erases its background (the pane covers it), keeps the pane its
// size and hands it the focus.
class CTransfersViewWindow : public wxWindow
{
public:
    CTransfersViewWindow(wxWindow* parent, CTransfersView* view, int id);
    ~CTransfersViewWindow() override;
    CTransfersView* GetView() const { return m_pView; }
    void DetachView() { m_pView = nullptr; }

private:
    CTransfersView* m_pView;
};

class CTransfersView : public wxView, public IViewCloseGuard
{
    wxDECLARE_DYNAMIC_CLASS(CTransfersView);

public:
    CTransfersView();
    ~CTransfersView() override;

    // Makes the child frame with its splitter and the view's window.
    bool OnCreate(wxDocument* doc, long flags) override;
    // The first update builds the pane (once); later ones refill its rows.
    void OnUpdate(wxView* sender, wxObject* hint) override;
    void OnDraw(wxDC*) override {}
    bool OnClose(bool deleteWindow) override;
    void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;
    // The window's tab shows the trace's file name (with "*" while it has
    // changes not saved); the document's title stays its full path.
    void OnChangeFilename() override;

    // The pane is built here: constructed over the document's parts and
    // created inside the view's window.
    virtual void OnInitialUpdate();

    CTraceViewerPane* GetPane() const { return m_pPane.get(); }
    CTransfersDoc* GetTraceDocument() const { return m_pDoc; }
    // The window in the frame's upper row that the pane fills.
    wxWindow* GetViewWindow() const;
    CTransfersViewChildFrame* GetChildFrame() const;
    // TRUE while the frame shows its statistical-report row.
    BOOL IsReportPaneShown() const;
    // Statistical Report (33220 on the Trace and Report menus): hides the
    // report pane when it shows; otherwise asks for the range, counts it
    // and shows its report in the pane below the trace
    // (TraceStatisticalReport.cpp).
    void OnStatisticalReport();
    CReportRangeDlg* GetReportRangeDialog();
    // Whether a search of the pane runs (the frame refuses to close).
    bool IsSearchBusy() const { return m_pPane && m_pPane->IsSearchCommandRunning(); }
    // The window stays open while its search runs.
    bool IsCloseRefused() const override { return IsSearchBusy(); }

    // The trace commands of the main frame's menus (in the menu bar while
    // the view is active).
    viewer::CTraceViewMenus* GetMenus() const { return m_pMenus.get(); }

    // The view's window tells it its size and when it goes.
    void OnViewSize(const wxSize& size);
    void OnViewDestroy();

private:
    // Tells the main frame that this trace view went (its Report menu and
    // toolbars leave with the last trace).
    void ReleaseViewerMenu();

    CTransfersDoc* m_pDoc = nullptr;
    // The main frame that was asked for the trace views' menu and bars.
    wxWeakRef<wxWindow> m_pMainFrame;
    // The view's window in the frame's upper row.
    wxWeakRef<CTransfersViewWindow> m_pWindow;
    // The pane: a child window of the view's window, destroyed by
    // OnViewDestroy before the document's items can go; empty before the
    // first update and after.
    wxWeakRef<CTraceViewerPane> m_pPane;
    bool m_bInitialised = false;
    std::unique_ptr<viewer::CTraceViewMenus> m_pMenus;
    // The range dialog keeps its numbers from one report to the next.
    std::unique_ptr<CReportRangeDlg> m_pRangeDlg;
};
