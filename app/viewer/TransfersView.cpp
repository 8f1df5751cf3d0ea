/*
 * Ties a trace document to the pane that shows it. OnCreate builds the child frame and its menus,
 * the first OnUpdate builds the pane inside the view's window, and later updates refill its rows.
 * Teardown can start from OnClose, from the view's destructor or from the window's destructor, in
 * differing order. The pane, the window and the main frame are therefore held by weak references,
 * and each teardown step can run again without effect.
 */
#include "app/viewer/TransfersView.h"

#include "app/search/ReportRangeDlg.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/TraceViewMenus.h"
#include "app/viewer/TransfersViewChildFrame.h"
#include "app/viewer/ViewerHost.h"
#include "app/viewer/ViewerTransfers.h"

#include <wx/app.h>
#include <wx/aui/tabmdi.h>
#include <wx/dcclient.h>
#include <wx/filename.h>

wxIMPLEMENT_DYNAMIC_CLASS(CTransfersView, wxView);

CTransfersView::CTransfersView() = default;

CTransfersView::~CTransfersView()
{
    m_pRangeDlg.reset();
    // The pane goes while the document and its items are still there.
    OnViewDestroy();
    ReleaseViewerMenu();
    // The window can outlive the view. Clearing its back pointer keeps its size and focus handlers
    // and its destructor from calling into a deleted view.
    if (m_pWindow)
        m_pWindow->DetachView();
}

bool CTransfersView::OnCreate(wxDocument* doc, long)
{
    m_pDoc = dynamic_cast<CTransfersDoc*>(doc);
    BindTraceHeaderCommands(*this);
    auto* parent = wxDynamicCast(wxTheApp->GetTopWindow(), wxAuiMDIParentFrame);
    if (!parent)
        return false;
    auto* frame = new CTransfersViewChildFrame(doc, this, parent);
    SetFrame(frame);
    m_pWindow = dynamic_cast<CTransfersViewWindow*>(frame->GetViewWindow());
    m_pMenus = std::make_unique<viewer::CTraceViewMenus>(this);
    BindTraceFilteringCommands(*this);
    BindStatisticalReportCommand(*this);
    BindViewerDataReportCommand(*this);
    BindPayloadReportCommand(*this);
    m_pMenus->Install(parent->GetMenuBar());
    frame->Show(true);
    // The result rests on the view's window alone: the cast above gives null when the frame has no
    // such window.
    return m_pWindow != nullptr;
}

void CTransfersView::OnUpdate(wxView*, wxObject*)
{
    if (!m_bInitialised) {
        // Set before the build, so an update that arrives while the pane is being made takes the
        // refill path. If the build fails, later updates do not try again.
        m_bInitialised = true;
        OnInitialUpdate();
        return;
    }
    if (m_pPane)
        m_pPane->FillRows(TRUE, FALSE);
}

void CTransfersView::OnInitialUpdate()
{
    wxWindow* window = GetViewWindow();
    if (!m_pDoc || !window || m_pPane)
        return;
    m_pPane = new CTraceViewerPane(m_pDoc, &m_pDoc->GetNavigator(), &m_pDoc->GetStore(), &m_pDoc->GetEngine(),
                                   &m_pDoc->m_strNote, &m_pDoc->m_strNoteTime, 0);
    // The weak reference does not own the pane, and no parent window does until Create succeeds.
    // The failure path therefore deletes it directly, whereas OnViewDestroy calls Destroy.
    CTraceViewerPane* pane = m_pPane.get();
    if (!pane->Create(592, window)) {
        m_pPane = nullptr;
        delete pane;
        return;
    }
    m_pPane->SetWindowStyle(m_pPane->GetWindowStyle() | wxCLIP_CHILDREN);
    m_pPane->SetSize(window->GetClientSize());
    // Saves and exports of "Selected Samples" take the rows selected here.
    m_pDoc->SetSelectionSource([this] {
        // The rows are read at call time, as page and index pairs: a key with page 2 and index 5
        // becomes (2, 5). The list is empty when there is no pane or row window.
        std::vector<std::pair<int, int>> rows;
        if (m_pPane && m_pPane->GetRowWindow())
            for (const SRowKey& key : m_pPane->GetRowWindow()->GetRowSelection().Keys())
                rows.emplace_back(key.page, key.index);
        return rows;
    });
    m_pPane->SetFocus();
    // The trace views' Report menu and toolbars come with the first trace.
    if (IViewerFrame* frame = viewerhost::Frame()) {
        // Also records that the menu was asked for; ReleaseViewerMenu does nothing while this is
        // null.
        m_pMainFrame = wxTheApp->GetTopWindow();
        frame->InsertViewerMenu();
    }
}

void CTransfersView::ReleaseViewerMenu()
{
    // Once per view; the frame keeps them while another trace is open.
    wxWindow* window = m_pMainFrame.get();
    if (auto* frame = dynamic_cast<IViewerFrame*>(window)) {
        // Cleared before the call, so the destructor does not release the menu a second time after
        // OnClose has done so.
        m_pMainFrame = nullptr;
        if (!window->IsBeingDeleted())
            frame->RemoveViewerMenu();
    }
}

wxWindow* CTransfersView::GetViewWindow() const
{
    return m_pWindow.get();
}

CTransfersViewChildFrame* CTransfersView::GetChildFrame() const
{
    return dynamic_cast<CTransfersViewChildFrame*>(GetFrame());
}

BOOL CTransfersView::IsReportPaneShown() const
{
    CTransfersViewChildFrame* frame = GetChildFrame();
    return frame ? frame->IsReportPaneShown() : FALSE;
}

void CTransfersView::OnViewSize(const wxSize& size)
{
    if (m_pPane)
        m_pPane->SetSize(0, 0, size.x, size.y);
}

void CTransfersView::OnViewDestroy()
{
    // The selection source captures this view, so the document must drop it before the view goes.
    if (m_pDoc)
        m_pDoc->SetSelectionSource(nullptr);
    if (CTraceViewerPane* pane = m_pPane.get()) {
        // Cleared first, so that calls made during the pane's destruction find no pane.
        m_pPane = nullptr;
        pane->Destroy();
    }
}

bool CTransfersView::OnClose(bool deleteWindow)
{
    // The base class asks the document to close, and it may refuse; up to here nothing has been
    // taken down.
    if (!wxView::OnClose(deleteWindow))
        return false;
    Activate(false);
    if (deleteWindow) {
        OnViewDestroy();
        if (wxWindow* frame = GetFrame()) {
            // The view forgets the frame before destroying it, so GetChildFrame gives null from
            // here on.
            SetFrame(nullptr);
            frame->Destroy();
        }
        ReleaseViewerMenu();
    }
    return true;
}

void CTransfersView::OnChangeFilename()
{
    wxWindow* frame = GetFrame();
    wxDocument* doc = GetDocument();
    if (!frame || !doc)
        return;
    // The document's title: the whole path of its file.
    wxString label = doc->GetUserReadableName();
    // The star goes on a copy, so the document's own name stays as it is: a changed /tmp/a.trc is
    // labelled /tmp/a.trc*.
    if (doc->IsModified())
        label += "*";
    frame->SetLabel(label);
}

void CTransfersView::OnActivateView(bool activate, wxView* activeView, wxView* deactiveView)
{
    if (m_pPane && activate)
        m_pPane->SetFocus();
    if (m_pMenus) {
        auto* parent = wxDynamicCast(wxTheApp->GetTopWindow(), wxFrame);
        if (activate && parent)
            m_pMenus->Install(parent->GetMenuBar());
        else if (!activate)
            m_pMenus->Uninstall();
    }
    wxView::OnActivateView(activate, activeView, deactiveView);
}

// --- the view's window ----------------------------------------------------------------------

CTransfersViewWindow::CTransfersViewWindow(wxWindow* parent, CTransfersView* view, int id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN | wxNO_BORDER), m_pView(view)
{
    // The pane covers the whole window: nothing to erase.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // A paint handler must create a wxPaintDC even when it draws nothing; otherwise the area stays
    // invalid and some platforms keep sending paint events.
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { wxPaintDC dc(this); });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        if (m_pView)
            m_pView->OnViewSize(GetClientSize());
    });
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        if (m_pView && m_pView->GetPane())
            m_pView->GetPane()->SetFocus();
    });
}

CTransfersViewWindow::~CTransfersViewWindow()
{
    // Runs before the base class deletes the child windows, so the view takes its pane down itself
    // and clears the document's selection source.
    if (m_pView)
        m_pView->OnViewDestroy();
}
