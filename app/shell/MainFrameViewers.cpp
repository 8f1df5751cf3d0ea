// The main frame's part in changes of the viewers' settings: the
// application's display settings taken again by every open trace pane and
// every project window's packet page and every timing window, and every
// trace view filtered again.
#include "app/shell/MainFrame.h"

#include "app/analysis/ui/TAView.h"
#include "app/model/DisplaySettings.h"
#include "app/shell/OstrelvaApp.h"
#include "app/projects/ui/PacketsPage.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/TransfersView.h"

#include <functional>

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

// Each packet page inside a window.
void forEachPacketsPage(wxWindow* window, const std::function<void(CAnalPacketsPage&)>& fn)
{
    if (!window)
        return;
    if (auto* page = dynamic_cast<CAnalPacketsPage*>(window)) {
        fn(*page);
        return;
    }
    for (wxWindow* child : window->GetChildren())
        forEachPacketsPage(child, fn);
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
    // The project windows' packet pages make their own settings again from
    // the viewer's.
    if (wxDocManager* docs = GetDocumentManager())
        for (wxDocument* doc : docs->GetDocumentsVector())
            for (wxView* view : doc->GetViewsVector())
                forEachPacketsPage(view->GetFrame(),
                                   [&own](CAnalPacketsPage& page) { page.ApplyDisplaySettings(&own); });
    // Every timing window draws with the timing options just loaded.
    if (wxDocManager* docs = GetDocumentManager())
        for (wxDocument* doc : docs->GetDocumentsVector())
            for (wxView* view : doc->GetViewsVector())
                if (auto* timing = dynamic_cast<CTAView*>(view))
                    timing->ReloadOptions();
}

void CMainFrame::RefreshAllTraceViews()
{
    // Each pane takes the application's filter again, so a change made
    // from one view (idle time, devices) reaches every view.
    forEachTracePane(GetDocumentManager(), [](CTraceViewerPane& pane) { pane.RefreshAfterFilterChange(); });
}
