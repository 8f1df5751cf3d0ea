#include "app/shell/QELTTallyraMDIChildWnd.h"

#include "app/reports/QELTTallyraDoc.h"
#include "app/shell/MainFrame.h"

#include <wx/app.h>
#include <wx/docview.h>

namespace {

CMainFrame* mainFrame()
{
    return dynamic_cast<CMainFrame*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
}

} // namespace

CQELTTallyraMDIChildWnd::CQELTTallyraMDIChildWnd(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent)
    : CChildFrame(doc, view, parent, doc->GetUserReadableName())
{
    if (CMainFrame* frame = mainFrame())
        frame->ShowBar(mainframe::DataReportBar, true);
}

CQELTTallyraMDIChildWnd::~CQELTTallyraMDIChildWnd() = default;

wxFrame* CQELTTallyraMDIChildWnd::Make(wxDocument* doc, wxView* view)
{
    auto* parent = wxDynamicCast(wxTheApp->GetTopWindow(), wxAuiMDIParentFrame);
    return parent ? new CQELTTallyraMDIChildWnd(doc, view, parent) : nullptr;
}

void CQELTTallyraMDIChildWnd::HideBarAfter(wxDocument* closing)
{
    CMainFrame* frame = mainFrame();
    wxDocManager* docs = wxDocManager::GetDocumentManager();
    if (!frame || !docs)
        return;
    for (wxDocument* doc : docs->GetDocumentsVector())
        if (doc != closing && dynamic_cast<CQELTTallyraDoc*>(doc))
            return;
    frame->ShowBar(mainframe::DataReportBar, false);
}
