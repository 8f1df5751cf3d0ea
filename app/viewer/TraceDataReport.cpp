// The trace view's Viewer Data Report command: the user chooses what the
// report lists ("Select Report Type"), and a new report document of the
// data report template opens in a window beside the trace; the window
// builds it (CDataReportView).
#include "app/capture/TraceInventory.h"
#include "app/reports/DataReportDlgs.h"
#include "app/reports/DataReportDoc.h"
#include "app/reports/DataReportSettings.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/TraceViewMenus.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/TransfersView.h"
#include "app/viewer/ViewerTransfersBorder.h"

#include <wx/docview.h>

#include <array>

namespace {

constexpr int kViewerDataReportCommand = 33230;

wxDocTemplate* dataReportTemplate()
{
    wxDocManager* docs = wxDocManager::GetDocumentManager();
    if (!docs)
        return nullptr;
    for (wxDocTemplate* t : docs->GetTemplatesVector())
        if (t->GetDocClassInfo() == wxCLASSINFO(CDataReportDoc))
            return t;
    return nullptr;
}

void openViewerDataReport(CTransfersView& view)
{
    CTraceViewerPane* pane = view.GetPane();
    CTransfersDoc* trace = view.GetTraceDocument();
    wxDocTemplate* tmpl = dataReportTemplate();
    if (!pane || !trace || !tmpl)
        return;
    std::array<bool, 128> present{};
    for (int a = 0; a < 128; ++a)
        present[static_cast<size_t>(a)] = trace->GetInventory().IsAddressPresent(a) != FALSE;
    const CViewerTransfersBorder* rows = pane->GetTraceRowWindow();
    const bool selection = rows && !rows->GetSelection().empty();
    selectreporttype::SChoice choice;
    {
        CSelectReportTypeDlg dialog(view.GetFrame(), selectreporttype::MakeChoice(present, selection));
        if (dialog.ShowModal() != wxID_OK)
            return;
        choice = dialog.GetChoice();
    }
    wxDocument* made = tmpl->CreateDocument(wxString(), wxDOC_NEW);
    auto* report = dynamic_cast<CDataReportDoc*>(made);
    if (!report)
        return;
    made->SetDocumentName(tmpl->GetDocumentName());
    if (!made->OnNewDocument()) {
        made->DeleteAllViews();
        return;
    }
    // The view builds once its window has shown (a second later): what it
    // builds is set first.
    selectreporttype::ApplyTo(choice, *report);
    report->SetSource(pane);
    report->SetFileNumber(CDataReportDoc::FreeFileNumber(report->GetTempDir()));
    made->UpdateAllViews();
}

} // namespace

void BindViewerDataReportCommand(CTransfersView& view)
{
    const int menuId = viewer::MenuIdOfCommand(kViewerDataReportCommand);
    view.Bind(wxEVT_MENU, [&view](wxCommandEvent&) { openViewerDataReport(view); }, menuId);
    view.Bind(wxEVT_UPDATE_UI, [&view](wxUpdateUIEvent& event) { event.Enable(view.GetPane() != nullptr); }, menuId);
}
