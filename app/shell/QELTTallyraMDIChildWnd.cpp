/*
 * Ties the Data Report bar's visibility to the open report documents. Constructing a window shows
 * the bar; HideBarAfter hides it when the document manager lists no other report. No count is
 * kept: each call looks at the documents and the bar as they are.
 */
#include "app/shell/QELTTallyraMDIChildWnd.h"

#include "app/reports/DataReportDoc.h"
#include "app/reports/QELTTallyraDoc.h"
#include "app/shell/MainFrame.h"
#include "app/shell/ShellCommands.h"

#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/docview.h>

namespace {

CMainFrame* mainFrame()
{
    // Null without an application object or when the top window is of another class; callers test
    // for it.
    return dynamic_cast<CMainFrame*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
}

} // namespace

CQELTTallyraMDIChildWnd::CQELTTallyraMDIChildWnd(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent)
    : CChildFrame(doc, view, parent, doc->GetUserReadableName())
{
    ShowBar();
}

CQELTTallyraMDIChildWnd::~CQELTTallyraMDIChildWnd() = default;

void CQELTTallyraMDIChildWnd::ShowBar()
{
    // A bar already on view is left alone, so further report windows do not rearrange the
    // toolbars.
    if (CMainFrame* frame = mainFrame(); frame && !frame->IsBarShown(mainframe::DataReportBar)) {
        frame->ShowBar(mainframe::DataReportBar, true);
        frame->ArrangeToolBars();
    }
}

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
    // The closing document may still be listed at this point; counting it would keep the bar
    // shown.
    for (wxDocument* doc : docs->GetDocumentsVector())
        if (doc != closing && (dynamic_cast<CQELTTallyraDoc*>(doc) || dynamic_cast<CDataReportDoc*>(doc)))
            return;
    frame->ShowBar(mainframe::DataReportBar, false);
}

std::optional<wxPoint> CQELTTallyraMDIChildWnd::MenuPlace(int command)
{
    CMainFrame* frame = mainFrame();
    wxAuiToolBar* bar = frame ? frame->GetBar(mainframe::DataReportBar) : nullptr;
    if (!bar || !bar->IsShownOnScreen())
        return std::nullopt;
    // A command without a button on the bar gives an empty rectangle, hence no place.
    const wxRect rect = bar->GetToolRect(shellcmd::WxId(command));
    if (rect.IsEmpty())
        return std::nullopt;
    return bar->ClientToScreen(rect.GetBottomLeft());
}
