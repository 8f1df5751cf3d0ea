#include "app/reports/ui/QELTTallyraMDIChildWnd.h"

#include "app/viewer/DataReportView.h"

#include <wx/app.h>
#include <wx/aui/tabmdi.h>
#include <wx/docview.h>

CQELTTallyraMDIChildWnd::CQELTTallyraMDIChildWnd(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent)
    : CChildFrame(doc, view, parent, doc->GetUserReadableName())
{
    if (const auto& showBar = CDataReportView::Host().showReportBar)
        showBar();
}

CQELTTallyraMDIChildWnd::~CQELTTallyraMDIChildWnd() = default;

wxFrame* CQELTTallyraMDIChildWnd::Make(wxDocument* doc, wxView* view)
{
    auto* parent = wxDynamicCast(wxTheApp->GetTopWindow(), wxAuiMDIParentFrame);
    return parent ? new CQELTTallyraMDIChildWnd(doc, view, parent) : nullptr;
}
