/*
 * Binds three pane events to handlers that share one set of number lists and two windows made on
 * first need. Showing the triggering packets follows a fixed order: check the cursor and its page,
 * empty the lists, let the searcher fill them under a cancellable progress window, then have the
 * list window fill itself. That window is given pointers to the lists, so they are refilled in
 * place. A row chosen there comes back to the pane as an event and moves the X cursor.
 */
#include "app/viewer/TriggeringTransactions.h"

#include "app/capture/TracePage.h"
#include "app/hardware/CapturePatternSettings.h"
#include "app/hld/HLDAssginProtocolsData.h"
#include "app/search/TraceSearcher.h"
#include "app/viewer/ViewerHost.h"
#include "app/hld/UDDScriptList.h"
#include "app/sequencer/TriggeringTransactionsDlg.h"
#include "app/controls/SearchProgressDlg.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/ViewerSearch.h"
#include "app/viewer/ViewerWiring.h"
#include "platform/Progress.h"

#include <memory>
#include <wx/utils.h>

wxDEFINE_EVENT(EVT_SHOW_TRIGGERING_TRANSACTIONS, wxCommandEvent);
wxDEFINE_EVENT(EVT_PURGE_SCRIPT_ASSIGNMENTS, wxCommandEvent);

namespace triggeringtransactions {

wxPoint PlaceAtPane(const wxRect& pane, const wxSize& window)
{
    // A pane at x 100, 800 wide, and a window 300 wide give 100 + 800 - 300 - 18 = 582 for the
    // left edge. A window wider than the pane starts left of it.
    return wxPoint(pane.x + pane.width - window.x - kRightMargin, pane.y);
}

bool IsScriptUsable(const CString& path)
{
    IViewerHost* app = viewerhost::Get();
    return app && app->GetUddScripts().IsUsable(path);
}

} // namespace triggeringtransactions

CTracePaneTriggers::CTracePaneTriggers(CTraceViewerPane& pane) : m_pane(pane)
{
    // The handlers capture this object, so it has to live as long as the pane can still deliver
    // these events.
    m_pane.Bind(EVT_SHOW_TRIGGERING_TRANSACTIONS, [this](wxCommandEvent&) { ShowTriggeringTransactions(); });
    m_pane.Bind(EVT_TRIGGERING_PACKET_CHOSEN, [this](wxCommandEvent& event) { OnGoToItemNumber(event.GetInt()); });
    m_pane.Bind(EVT_PURGE_SCRIPT_ASSIGNMENTS, [this](wxCommandEvent&) { OnPurgeScriptAssignments(); });
}

CTracePaneTriggers::~CTracePaneTriggers()
{
    // The weak reference turns null by itself when the progress window's parent has already
    // destroyed it, so it is not destroyed twice.
    if (m_progress)
        m_progress->Destroy();
    // The window goes with the pane's children; it tells nobody from now on.
    if (m_pDialog)
        m_pDialog->SetNotifyWindow(nullptr);
}

CTriggeringTransactionsDlg* CTracePaneTriggers::dialog()
{
    // The window is made once and kept. It receives the addresses of the three lists, so they must
    // stay the same objects for as long as it can read them.
    if (!m_pDialog) {
        m_pDialog = new CTriggeringTransactionsDlg;
        m_pDialog->Create(&m_pane);
        m_pDialog->SetNotifyWindow(&m_pane);
        m_pDialog->SetLists(&m_transactionNumbers, &m_packetNumbers, &m_packetTypes);
    }
    return m_pDialog;
}

CSearchProgressDlg& CTracePaneTriggers::progressDialog()
{
    if (!m_progress)
        m_progress = new CSearchProgressDlg(wxGetTopLevelParent(&m_pane));
    return *m_progress;
}

bool CTracePaneTriggers::ShowTriggeringTransactions()
{
    // A window already on the screen is left alone. This also keeps the lists from being emptied
    // while it shows them.
    if (m_pDialog && m_pDialog->IsShown())
        return false;
    CTraceEngine* engine = m_pane.GetTraceEngine();
    CTransfersDoc* doc = m_pane.GetTraceDocument();
    const CTracePosition* cursor = m_pane.GetTriggerCursor();
    if (!engine || !doc || !cursor || cursor->IsNull())
        return false;
    // The conversion to the whole trace works on a copy, so the pane's own trigger cursor does not
    // move.
    CTracePosition trigger = *cursor;
    viewersearch::engineview::ToWholeTrace(*engine, trigger);
    // The capture marks the page that holds its trigger; the pages of a
    // trace read from its file carry no such mark, and there the trigger
    // cursor stands where the capture put it.
    const CTracePage* page = engine->GetPage(trigger.GetPage());
    if (!page || (!page->m_nTrigger && !engine->IsTraceSaved()))
        return false;

    m_transactionNumbers.RemoveAll();
    m_packetNumbers.RemoveAll();
    m_packetTypes.RemoveAll();
    const CCapturePatternSettings& trig = doc->GetCapturePatternSettings();
    {
        // A long walk shows its progress after two seconds, with Cancel.
        wxBusyCursor wait;
        CSearchProgressDlg& progress = progressDialog();
        progress.SetText("Please wait while preparing Trig information");
        progress.ShowDelayed(m_nProgressDelay);
        auto cancelled = [&] {
            platform::PumpBusy();
            return progress.IsCancelled() != FALSE;
        };
        viewerwiring::CPaneController* controller = viewerwiring::PaneControllerOf(m_pane);
        CTraceSearcher local;
        // The pane's own searcher does the work when a controller is attached; otherwise a
        // temporary one serves for this call.
        CTraceSearcher& searcher = controller ? controller->GetSearch().GetSearcher() : local;
        searcher.CollectTriggeringTransactions(trigger, m_transactionNumbers, m_packetNumbers, m_packetTypes, trig,
                                               *engine, cancelled);
        progress.Hide();
    }
    // An empty list, whether nothing matched or the walk was stopped early, leaves the window
    // unmade or hidden.
    if (m_transactionNumbers.GetSize() == 0)
        return false;
    CTriggeringTransactionsDlg* window = dialog();
    window->SetTriggerInfo(trig.m_strTriggerPattern, trig.m_nTriggerDataType, trig.m_nTriggerTransactionType);
    window->Fill();
    window->Move(triggeringtransactions::PlaceAtPane(m_pane.GetScreenRect(), window->GetSize()));
    window->Show();
    window->Raise();
    return true;
}

int CTracePaneTriggers::OnGoToItemNumber(int number)
{
    CTraceEngine* engine = m_pane.GetTraceEngine();
    if (!engine)
        return 0;
    CTracePosition position;
    engine->PositionFromNumber(position, CTraceStore::LevelPacket, number, m_pane.GetVisibleLevels());
    // A number that leads to no position leaves both the view and the X cursor where they are.
    if (position.IsNull())
        return 0;
    m_pane.ShowPosition(position, 0);
    m_pane.SetXCursor(position);
    return 0;
}

int CTracePaneTriggers::OnPurgeScriptAssignments()
{
    CTransfersDoc* doc = m_pane.GetTraceDocument();
    if (!doc)
        return 0;
    // A test set in m_isScriptUsable takes the place of the registry lookup; an empty function
    // falls back to it.
    const auto usable = m_isScriptUsable ? m_isScriptUsable : triggeringtransactions::IsScriptUsable;
    if (doc->GetDecoderAssignments().PurgeScriptAssignments(usable) > 0)
        doc->Modify(true);
    return 0;
}
