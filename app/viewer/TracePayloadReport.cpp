// The trace view's Data Report command: the user chooses what a payload
// report takes from the trace ("Data Report Range Selection"), the builder
// writes it beside the sample file (trace.smp gives trace.rpt), and the
// report opens in a payload report window.
#include "app/reports/DataReportRangeChoice.h"
#include "app/reports/DataReportRangeDlg.h"
#include "app/reports/QELTTallyraDoc.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/PayloadReportBuilder.h"
#include "app/viewer/TraceViewMenus.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/TransfersView.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"

#include <wx/docview.h>

namespace {

constexpr int kPayloadReportCommand = 33221;

wxDocTemplate* payloadReportTemplate()
{
    wxDocManager* docs = wxDocManager::GetDocumentManager();
    if (!docs)
        return nullptr;
    for (wxDocTemplate* t : docs->GetTemplatesVector())
        if (t->GetDocClassInfo() == wxCLASSINFO(CQELTTallyraDoc))
            return t;
    return nullptr;
}

// Opens a finished report as the program opens any report file: a window
// already open on an earlier build of it opens afresh (asking first when it
// holds changes), so no window shows what the file no longer holds.
void openPayloadReport(const CString& path)
{
    if (wxDocManager* docs = wxDocManager::GetDocumentManager())
        docs->CreateDocument(wxString::FromUTF8(path.c_str()), wxDOC_SILENT);
}

void runPayloadReport(CTransfersView& view)
{
    CTraceViewerPane* pane = view.GetPane();
    CTransfersDoc* trace = view.GetTraceDocument();
    wxDocTemplate* tmpl = payloadReportTemplate();
    const CString samplePath(trace ? trace->GetFilename().utf8_str().data() : "");
    if (!pane || !trace || !tmpl || samplePath.IsEmpty())
        return;
    const CString reportPath = payloadreport::ReportPathOf(samplePath);
    BOOL built = FALSE;
    try {
        CQELTTallyraDoc report;
        report.SetTallyraFilePathName(reportPath.c_str());
        CPayloadReportBuilder builder;
        builder.Setup(trace->GetEngine(), *trace, report);
        builder.SetChooser([&view](CDataReportRangeChoice& choice) {
            CDataReportRangeDlg dialog(view.GetFrame(), choice);
            return dialog.ShowModal() == wxID_OK;
        });
        built = builder.Run();
    } catch (const CFileException& e) {
        AfxMessageBox(e.GetErrorMessage(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (built)
        openPayloadReport(reportPath);
}

} // namespace

void BindPayloadReportCommand(CTransfersView& view)
{
    // The row popup's Data Report runs as this command (ViewerWiring).
    const int menuId = viewer::MenuIdOfCommand(kPayloadReportCommand);
    view.Bind(wxEVT_MENU, [&view](wxCommandEvent&) { runPayloadReport(view); }, menuId);
    view.Bind(wxEVT_UPDATE_UI, [&view](wxUpdateUIEvent& event) { event.Enable(view.GetPane() != nullptr); }, menuId);
}
