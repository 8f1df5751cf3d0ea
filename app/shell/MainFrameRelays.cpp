// The main frame's drop-downs for the trace view and the commands they send
// back: the Filtering bar's "Filter by Device Address" menu, built from the
// devices and endpoints of the active trace, and the relay of its entries
// (commands 34132..36308) to the viewer pane it was opened for; the Viewer
// View bar's header menu; the Search bar's go-to menu, whose commands the
// active trace or timing view takes.
#include "app/shell/MainFrame.h"

#include "app/analysis/ChartFormView.h"
#include "app/analysis/ui/TAFileDoc.h"
#include "app/analysis/ui/TAView.h"
#include "app/capture/SplitsFilterData.h"
#include "app/hardware/HwHost.h"
#include "app/analysis/ui/MeterDialogs.h"
#include "app/shell/OstrelvaApp.h"
#include "app/capture/TraceInventory.h"
#include "app/model/DisplaySettings.h"
#include "app/shell/ShellCommands.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/PaneViewCommands.h"
#include "app/viewer/TraceViewCommands.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/TransfersView.h"
#include "app/viewer/ViewerWiring.h"
#include "platform/wx/Text.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <gtk/gtk.h>
#include <wx/aui/auibar.h>
#include <wx/control.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/renderer.h>

using shellcmd::WxId;

namespace {

// The mark of a device entry: the desktop's check box, ticked when the
// whole device is hidden, in its mixed state when only some of its
// endpoints are.
wxBitmap deviceMark(wxWindow* window, framerules::ECheck check)
{
    const wxSize size = wxRendererNative::Get().GetCheckBoxSize(window);
    wxBitmap mark(size.x, size.y, 32);
    mark.UseAlpha();
    {
        wxMemoryDC dc(mark);
        dc.SetBackground(*wxTRANSPARENT_BRUSH);
        dc.Clear();
        wxRendererNative::Get().DrawCheckBox(window, dc, wxRect(size),
                                             check == framerules::ECheck::Checked ? wxCONTROL_CHECKED
                                                                                  : wxCONTROL_UNDETERMINED);
    }
    return mark;
}

// A menu entry with a sub-menu cannot be a check item, so the device's mark
// is the entry's picture; GTK 3 menus leave pictures out unless the entry
// asks to show its own.
void showPictureAlways(wxMenuItem* entry)
{
    GtkWidget* widget = entry->GetMenuItem();
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (widget && GTK_IS_IMAGE_MENU_ITEM(widget))
        gtk_image_menu_item_set_always_show_image(GTK_IMAGE_MENU_ITEM(widget), TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

// The header drop-down's texts by mode.
const char* const kHeaderModeTexts[] = {"Show All Headers", "Hide All Headers", "Hide Repeated Headers"};

// Shows a menu below a toolbar button, which stays down while it is open;
// the chosen entry comes back to the frame as a menu command.
void popUpBelow(wxAuiToolBar* bar, int button, wxMenu& menu)
{
    const int id = WxId(button);
    bar->SetToolSticky(id, true);
    bar->PopupMenu(&menu, bar->GetToolRect(id).GetBottomLeft());
    bar->SetToolSticky(id, false);
}

} // namespace

CViewerPane* CMainFrame::ActiveTracePane() const
{
    wxDocManager* docs = GetDocumentManager();
    auto* view = dynamic_cast<CTransfersView*>(docs ? docs->GetCurrentView() : nullptr);
    return view ? view->GetPane() : nullptr;
}

CViewerPane* CMainFrame::GetViewerPane() const
{
    return dynamic_cast<CViewerPane*>(m_viewerPane.get());
}

void CMainFrame::ShowDeviceFilterMenu(CViewerPane* pane)
{
    m_viewerPane = pane;
    auto* trace = dynamic_cast<CTraceViewerPane*>(pane);
    CTransfersDoc* doc = trace ? trace->GetTraceDocument() : nullptr;
    wxAuiToolBar* bar = m_bars[mainframe::FilteringBar];
    if (!doc || !bar)
        return;
    const wxRect button = bar->GetToolRect(WxId(mainframe::kFilterByDeviceButton));
    if (button.IsEmpty())
        return;

    const CTraceInventory& inventory = doc->GetInventory();
    const CSplitsFilterData& filter = trace->GetFilterSettings();
    framerules::SFilterMenuSource source;
    source.addressPresent = [&](int a) { return inventory.IsAddressPresent(a) != FALSE; };
    source.endpointPresent = [&](int a, int e) { return inventory.IsEndpointPresent(a, e) != FALSE; };
    source.endpointHidden = [&](int a, int e) {
        return filter.IsEndpointFiltered(static_cast<BYTE>(a), static_cast<BYTE>(e)) != 0;
    };
    source.deviceHidden = [&](int a) { return filter.IsDeviceFiltered(static_cast<BYTE>(a), &inventory) != 0; };

    wxMenu menu;
    for (const framerules::SFilterMenuDevice& device : framerules::DeviceFilterMenu(source)) {
        auto* sub = new wxMenu;
        for (const framerules::SFilterMenuItem& item : device.items) {
            if (!item.command)
                sub->AppendSeparator();
            else
                sub->AppendCheckItem(WxId(item.command), platform::wx::ToWx(item.text))->Check(item.checked);
        }
        auto* entry = new wxMenuItem(&menu, wxID_ANY, platform::wx::ToWx(device.text), wxEmptyString,
                                     wxITEM_NORMAL, sub);
        if (device.check != framerules::ECheck::None)
            entry->SetBitmap(deviceMark(bar, device.check));
        menu.Append(entry);
        if (device.check != framerules::ECheck::None)
            showPictureAlways(entry);
    }
    if (menu.GetMenuItemCount())
        popUpBelow(bar, mainframe::kFilterByDeviceButton, menu);
}

void CMainFrame::ShowHeaderMenu(CViewerPane* pane)
{
    m_viewerPane = pane;
    wxAuiToolBar* bar = m_bars[mainframe::ViewerViewBar];
    if (!pane || !bar || bar->GetToolRect(WxId(mainframe::kHeadersButton)).IsEmpty())
        return;
    const int mode = pane->GetDisplaySettings() ? pane->GetDisplaySettings()->m_nHeaderMode : -1;
    wxMenu menu;
    for (int i = 0; i < 3; ++i)
        menu.AppendRadioItem(WxId(mainframe::kHeaderModeCommands[i]), kHeaderModeTexts[i])->Check(i == mode);
    popUpBelow(bar, mainframe::kHeadersButton, menu);
}

namespace {

// The Search bar's go-to menu serves the timing window in front as it
// serves a trace window.
bool goToMenuServesTimingView(wxDocManager* docs)
{
    return docs && dynamic_cast<CTAView*>(docs->GetCurrentView());
}

} // namespace

void CMainFrame::ShowGoToMenu()
{
    wxAuiToolBar* bar = m_bars[mainframe::SearchBar];
    const bool timing = goToMenuServesTimingView(GetDocumentManager());
    if (!bar || (!ActiveTracePane() && !timing) || bar->GetToolRect(WxId(mainframe::kGoToButton)).IsEmpty())
        return;
    // The entries are enabled by the trace view's own rules (a cursor that
    // is set, a trace with objects) as the menu opens; a timing view takes
    // them as they are.
    wxMenu menu;
    for (const mainframe::SGoToEntry& entry : mainframe::kGoToMenu)
        menu.Append(WxId(entry.command), entry.text);
    popUpBelow(bar, mainframe::kGoToButton, menu);
}

namespace {

SRunIdentifier linkIdentifierOf(const BYTE bytes[16])
{
    // The identifier's words are little-endian in its 16 bytes.
    SRunIdentifier id;
    std::memcpy(&id.data1, bytes, 4);
    std::memcpy(&id.data2, bytes + 4, 2);
    std::memcpy(&id.data3, bytes + 6, 2);
    std::memcpy(id.data4, bytes + 8, 8);
    return id;
}

} // namespace

void CMainFrame::SyncTimingViewsToTime(double time, int itemCode, const BYTE linkId[16])
{
    wxDocManager* docs = GetDocumentManager();
    if (!docs)
        return;
    for (wxDocument* doc : docs->GetDocumentsVector()) {
        auto* timing = dynamic_cast<CTADocument*>(doc);
        if (!timing || !timing->GetRecord().IsLinked())
            continue;
        BYTE id[16];
        timing->GetRecord().GetLinkId(id);
        if (std::memcmp(id, linkId, sizeof id) != 0)
            continue;
        for (wxView* view : doc->GetViewsVector())
            if (auto* timingView = dynamic_cast<CTAView*>(view))
                timingView->GoToLinkedTime(time, itemCode);
    }
}

void CMainFrame::SyncTraceViewsToTime(double time, int itemCode, const BYTE linkId[16])
{
    wxDocManager* docs = GetDocumentManager();
    if (!docs)
        return;
    const SRunIdentifier wanted = linkIdentifierOf(linkId);
    for (wxDocument* doc : docs->GetDocumentsVector()) {
        auto* trace = dynamic_cast<CTransfersDoc*>(doc);
        if (!trace || !trace->HasTALink())
            continue;
        SRunIdentifier id;
        trace->GetTALinkId(id);
        if (!(id == wanted))
            continue;
        for (wxView* view : doc->GetViewsVector()) {
            auto* traceView = dynamic_cast<CTransfersView*>(view);
            CTraceViewerPane* pane = traceView ? traceView->GetPane() : nullptr;
            CTraceEngine* engine = pane ? pane->GetTraceEngine() : nullptr;
            const CTracePosition* trigger = pane ? pane->GetTriggerCursor() : nullptr;
            if (!engine || !trigger)
                continue;
            paneview::CEngineRecordWalk walk(*engine);
            if (const std::optional<CTracePosition> at = paneview::SyncToTime(walk, *trigger, time, itemCode)) {
                pane->SetXCursor(*at);
                pane->ShowPosition(*at, 0);
            }
        }
    }
}

void CMainFrame::OnViewerPaneCommand(wxCommandEvent& event)
{
    const int command = shellcmd::CommandOf(event.GetId());
    if (!framerules::IsViewerPaneCommand(command) || dynamic_cast<wxControl*>(event.GetEventObject())) {
        event.Skip();
        return;
    }
    CViewerPane* pane = GetViewerPane();
    CViewerTransfers* rows = pane ? pane->GetRowWindow() : nullptr;
    if (viewerwiring::CRowWindowController* controller = rows ? viewerwiring::RowControllerOf(*rows) : nullptr)
        controller->RunCommand(command);
}

void CMainFrame::AddMeterDialog(wxWindow* dialog)
{
    // Dialogs that are gone drop out of the list.
    std::erase_if(m_meterDialogs, [](const wxWeakRef<wxWindow>& d) { return !d; });
    if (dialog && std::none_of(m_meterDialogs.begin(), m_meterDialogs.end(),
                               [dialog](const wxWeakRef<wxWindow>& d) { return d.get() == dialog; }))
        m_meterDialogs.emplace_back(dialog);
}

void CMainFrame::OpenMeter(meter::EKind kind)
{
    if (!m_pApp)
        return;
    wxWeakRef<wxWindow>& slot = meterSlot(kind);
    // One window of each kind: nothing while it is shown.
    if (wxWindow* open = slot.get()) {
        if (open->IsShown() && !open->IsBeingDeleted())
            return;
        open->Destroy();
    }
    IHwClock& clock = m_pMeterClock ? *m_pMeterClock : hw::SystemClock();
    CMeterDlg* dlg = nullptr;
    switch (kind) {
    case meter::EKind::VBus:
        dlg = new CVBusMeasureDlg(this, *m_pApp, clock);
        break;
    case meter::EKind::SuspendCurrent:
    case meter::EKind::SuspendCurrentVcc:
        // A type-1 board's suspend meter takes the device's Vcc and pull-up.
        if (m_pApp->GetSettings().m_nBoardType == 1)
            dlg = new CSuspendCurrentVccDlg(this, *m_pApp, clock);
        else
            dlg = new CSuspendCurrentDlg(this, *m_pApp, clock);
        break;
    case meter::EKind::UnconfiguredCurrent:
        dlg = new CUnconfiguredCurrentDlg(this, *m_pApp, clock);
        break;
    case meter::EKind::OperatingCurrent:
        dlg = new COperatingCurrentDlg(this, *m_pApp, clock);
        break;
    }
    slot = dlg;
    AddMeterDialog(dlg);
    dlg->Show();
}

CMeterDlg* CMainFrame::GetMeter(meter::EKind kind) const
{
    return dynamic_cast<CMeterDlg*>(const_cast<CMainFrame*>(this)->meterSlot(kind).get());
}

wxWeakRef<wxWindow>& CMainFrame::meterSlot(meter::EKind kind)
{
    switch (kind) {
    case meter::EKind::VBus:
        return m_vbusDlg;
    case meter::EKind::SuspendCurrent:
    case meter::EKind::SuspendCurrentVcc:
        return m_suspendDlg;
    case meter::EKind::UnconfiguredCurrent:
        return m_unconfiguredDlg;
    case meter::EKind::OperatingCurrent:
        break;
    }
    return m_operatingCurrentDlg;
}

void CMainFrame::OnChartClosed(wxCommandEvent& event)
{
    // A dialog may close while an earlier one handles the event.
    const std::vector<wxWeakRef<wxWindow>> dialogs = m_meterDialogs;
    for (const wxWeakRef<wxWindow>& dialog : dialogs) {
        if (!dialog || dialog->IsBeingDeleted())
            continue;
        wxCommandEvent copy(event);
        copy.SetEventObject(this);
        dialog->GetEventHandler()->ProcessEvent(copy);
    }
}

void CMainFrame::BindRelays()
{
    Bind(EVT_CHART_CLOSED, &CMainFrame::OnChartClosed, this);
    Bind(wxEVT_MENU, &CMainFrame::OnViewerPaneCommand, this);
    // The Filtering bar's device drop-down, for the active trace.
    OnCommandRange(mainframe::kFilterByDeviceButton, [this] {
        if (CViewerPane* pane = ActiveTracePane())
            ShowDeviceFilterMenu(pane);
    });
    // The Viewer View bar's header drop-down (its arrow comes through
    // OnToolDropDown) and the mode chosen from it.
    OnCommandRange(mainframe::kHeadersButton, [this] {
        if (CViewerPane* pane = ActiveTracePane())
            ShowHeaderMenu(pane);
    });
    // The Search bar's go-to drop-down, while a trace or timing view is
    // active.
    OnCommandRange(mainframe::kGoToButton, [this] { ShowGoToMenu(); });
    Bind(wxEVT_UPDATE_UI,
         [this](wxUpdateUIEvent& e) {
             e.Enable(ActiveTracePane() != nullptr || goToMenuServesTimingView(GetDocumentManager()));
         },
         WxId(mainframe::kGoToButton));
    for (int mode = 0; mode < 3; ++mode)
        OnCommandRange(mainframe::kHeaderModeCommands[mode], [this, mode] {
            if (auto* pane = dynamic_cast<CTraceViewerPane*>(GetViewerPane()))
                pane->SetHeaderMode(mode);
        });
    Bind(wxEVT_UPDATE_UI,
         [this](wxUpdateUIEvent& e) {
             CViewerPane* pane = ActiveTracePane();
             viewer::STraceViewState state;
             state.filteringEnabled =
                 pane && pane->GetDisplaySettings() && pane->GetDisplaySettings()->m_nViewerFiltering != 0;
             e.Enable(pane && viewer::UpdateTraceViewCommand(mainframe::kFilterByDeviceButton, state).enabled);
         },
         WxId(mainframe::kFilterByDeviceButton));
}
