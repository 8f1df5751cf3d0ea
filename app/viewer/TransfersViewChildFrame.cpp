/*
 * Builds the two-row splitter of a trace window, switches its lower row on and off, and decides
 * when the window may close. The close checks look at all open trace documents, not just the one
 * in this frame. OnClose vetoes a request while one of them is busy and may remember it in a flag,
 * which OnIdle reads to repeat the close later.
 */
#include "app/viewer/TransfersViewChildFrame.h"

#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/TransfersView.h"
#include "statreport/STRFormView.h"

#include <algorithm>
#include <wx/app.h>
#include <wx/evtloop.h>

CTransfersViewChildFrame::CTransfersViewChildFrame(wxDocument* document, CTransfersView* view,
                                                   wxAuiMDIParentFrame* parent)
    : CChildFrame(document, view, parent, document ? document->GetUserReadableName() : wxString()), m_pView(view)
{
    wxSize size = GetClientSize();
    // A new frame may have no height yet; the parent's client size then serves to work out the row
    // heights.
    if (size.y <= 0 && parent)
        size = parent->GetClientSize();
    OnCreateClient(size);
    Bind(wxEVT_CLOSE_WINDOW, &CTransfersViewChildFrame::OnClose, this);
    Bind(wxEVT_IDLE, &CTransfersViewChildFrame::OnIdle, this);
}

CTransfersViewChildFrame::~CTransfersViewChildFrame() = default;

bool CTransfersViewChildFrame::OnCreateClient(const wxSize& size)
{
    m_pSplitter = new CSplitterWndEx;
    if (!m_pSplitter->CreateStatic(this, 2, 1, 0, CSplitterRows::kFirstPaneId))
        return false;
    auto* viewWindow = new CTransfersViewWindow(m_pSplitter, m_pView, wxID_ANY);
    auto* report = new CSTRFormView(m_pSplitter);
    // A height of 605 gives 605 * 85 / 100 = 514 for the view and 605 * 15 / 100 = 90 for the
    // report, which is raised to kMinHeight if that is larger.
    if (!m_pSplitter->CreateView(0, 0, viewWindow, ViewRowHeight(size.y)) ||
        !m_pSplitter->CreateView(1, 0, report, std::max(ReportRowHeight(size.y), CSTRFormView::kMinHeight)))
        return false;
    m_pSplitter->SetActivePane(0, 0);
    // The report form is created first and then hidden, so GetReportForm can find it before the
    // row is ever shown.
    m_pSplitter->HideRow(1);
    m_bReportShown = FALSE;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pSplitter, 1, wxEXPAND);
    SetSizer(sizer);
    return true;
}

wxWindow* CTransfersViewChildFrame::GetViewWindow() const
{
    return m_pSplitter ? m_pSplitter->GetPane(0, 0) : nullptr;
}

wxWindow* CTransfersViewChildFrame::GetReportWindow() const
{
    return m_pSplitter ? m_pSplitter->GetPane(1, 0) : nullptr;
}

CSTRFormView* CTransfersViewChildFrame::GetReportForm() const
{
    return dynamic_cast<CSTRFormView*>(GetReportWindow());
}

void CTransfersViewChildFrame::ToggleReportPane()
{
    if (!m_pSplitter)
        return;
    // The upper row is made active first, so the report row is not the active pane when it is
    // hidden.
    m_pSplitter->SetActivePane(0, 0);
    if (m_bReportShown) {
        m_pSplitter->HideRow(1);
        m_bReportShown = FALSE;
    } else {
        m_pSplitter->ShowRow(1);
        m_bReportShown = TRUE;
        m_pSplitter->SetActivePane(1, 0);
    }
}

BOOL CTransfersViewChildFrame::NoTraceDocumentBusy()
{
    wxDocManager* manager = wxDocManager::GetDocumentManager();
    if (!manager)
        return TRUE;
    // One trace whose load is not complete is enough for FALSE; documents of other types are
    // passed over.
    for (wxDocument* doc : manager->GetDocumentsVector())
        if (auto* trace = dynamic_cast<CTransfersDoc*>(doc); trace && !trace->IsLoadComplete())
            return FALSE;
    return TRUE;
}

BOOL CTransfersViewChildFrame::AnyTraceSavingInBackground()
{
    wxDocManager* manager = wxDocManager::GetDocumentManager();
    if (!manager)
        return FALSE;
    for (wxDocument* doc : manager->GetDocumentsVector())
        if (auto* trace = dynamic_cast<CTransfersDoc*>(doc); trace && trace->IsWritingInBackground())
            return TRUE;
    return FALSE;
}

bool CTransfersViewChildFrame::CanCarryOutPutOffClose()
{
    if (!NoTraceDocumentBusy() || !wxTheApp)
        return false;
    wxEventLoopBase* active = wxEventLoopBase::GetActive();
    // A modal dialog runs an event loop of its own, so the active loop then differs from the main
    // one and the close waits.
    return active && active == wxTheApp->GetMainLoop() && !active->IsYielding();
}

void CTransfersViewChildFrame::OnClose(wxCloseEvent& event)
{
    // A close request while a trace reads or writes its sample file is
    // ignored without a message; while a trace is saved on a worker it is
    // kept and carried out when the save has ended.
    if (!NoTraceDocumentBusy() && event.CanVeto()) {
        // Without a background save the request is simply dropped. An event that cannot be vetoed
        // skips this branch and goes ahead even while a trace is busy.
        if (AnyTraceSavingInBackground())
            m_bCloseWhenSaved = true;
        event.Veto();
        return;
    }
    m_bCloseWhenSaved = false;
    // Skipping passes the event on to the handlers that carry out the close.
    event.Skip();
}

void CTransfersViewChildFrame::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    if (m_bCloseWhenSaved && CanCarryOutPutOffClose()) {
        // Cleared before Close, which sends a new close event through OnClose. That call may set
        // the flag again if a save has started; a close refused for another reason is not repeated
        // at every idle event.
        m_bCloseWhenSaved = false;
        Close();
    }
}
