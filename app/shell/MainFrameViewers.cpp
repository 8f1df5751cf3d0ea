// The main frame's part in changes of the viewers' settings: the
// application's display settings taken again by every open trace pane, and
// every trace view filtered again.
#include "app/shell/MainFrame.h"

#include "app/model/DisplaySettings.h"
#include "app/shell/OstrelvaApp.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/TransfersView.h"

namespace {

// Each trace pane of every open trace view.
template <class Fn>
void forEachTracePane(wxDocManager* docs, Fn fn)
{
    if (!docs)
        return;
    for (wxDocument* doc : docs->GetDocumentsVector())
        for (wxView* view : doc->GetViewsVector())
            if (auto* trace = dynamic_cast<CTransfersView*>(view))
                if (CTraceViewerPane* pane = trace->GetPane())
                    fn(*pane);
}

} // namespace

void CMainFrame::ApplyDisplaySettings(const CDisplaySettings* settings)
{
    COstrelvaApp* app = COstrelvaApp::Get();
    if (!app)
        return;
    CDisplaySettings& own = app->GetSettings().GetDisplaySettings();
    if (settings && settings != &own)
        own.Copy(*settings);
    forEachTracePane(GetDocumentManager(), [](CTraceViewerPane& pane) { pane.ReloadDisplaySettings(); });
}

void CMainFrame::RefreshAllTraceViews()
{
    // Each pane takes the application's filter again, so a change made
    // from one view (idle time, devices) reaches every view.
    forEachTracePane(GetDocumentManager(), [](CTraceViewerPane& pane) { pane.RefreshAfterFilterChange(); });
}
