// The trace pane's view switches: filtering on or off, the idle-time
// column, the non-control transfers view and the endpoint and decoder
// assignment dialog, with the trace view's commands that reach them. The
// decisions are in TracePaneNonControl and the helpers of
// TracePaneFiltering.h; this file hands them the pane, its document and
// the engine.
#include "app/viewer/TracePaneFiltering.h"

#include "app/capture/SplitsFilterData.h"
#include "app/exerciser/EndpointConfig.h"
#include "app/exerciser/NCXDialogs.h"
#include "app/hld/EndpointHLDAssignmentDlg.h"
#include "app/model/DisplaySettings.h"
#include "app/render/BitViewDlg.h"
#include "app/search/FilteringDlg.h"
#include "app/viewer/ViewerHost.h"
#include "app/hld/HLDAssginProtocolsData.h"
#include "app/hld/UDDScriptList.h"
#include "app/tracedoc/DescribedEndpoints.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TraceNavigator.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/TracePaneNonControl.h"
#include "app/viewer/TraceViewCommands.h"
#include "app/viewer/TraceViewMenus.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/TransfersView.h"
#include "app/viewer/TriggeringTransactions.h"
#include "app/viewer/ViewerTransfers.h"
#include "app/viewer/ViewerWiring.h"
#include "platform/MessageBox.h"

#include <wx/button.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/utils.h>

namespace viewer {

SFilteringLook FilteringLook(bool filtering)
{
    SFilteringLook look;
    look.filtering = filtering;
    look.dialogButtonEnabled = filtering;
    look.icon = filtering ? kFilteringOnIcon : kFilteringOffIcon;
    return look;
}

SFilteringLook ToggleFiltering(CDisplaySettings& pane, CDisplaySettings* app)
{
    if (app && app != &pane)
        app->m_nViewerFiltering = app->m_nViewerFiltering ? 0 : 1;
    pane.m_nViewerFiltering = pane.m_nViewerFiltering ? 0 : 1;
    return FilteringLook(pane.m_nViewerFiltering != 0);
}

bool ToggleIdleTimeColumn(CSplitsFilterData& pane, CSplitsFilterData* app)
{
    const DWORD hide = pane.IsFieldHidden(kIdleTimeField) ? 0 : 1;
    pane.SetFieldHidden(kIdleTimeField, hide);
    if (app && app != &pane)
        app->SetFieldHidden(kIdleTimeField, hide);
    return hide != 0;
}

} // namespace viewer

namespace {

IViewerHost* application()
{
    return viewerhost::Get();
}

// The pane, its document and engine as the non-control decisions see
// them; the two questions are the exerciser's dialogs.
class CPaneNonControlHost : public noncontrol::INonControlHost
{
public:
    CPaneNonControlHost(CTraceViewerPane& pane, CTransfersDoc& doc, CTraceEngine& engine)
        : m_pane(pane), m_doc(doc), m_engine(engine)
    {
    }

    void ClearRows() override { m_pane.ClearRows(); }
    void FillRows() override { m_pane.FillRows(TRUE, FALSE); }
    void ShowTransfers() override { m_pane.OnShowHideTransfers(); }
    CTracePosition GetTriggerCursor() override
    {
        const CTracePosition* trigger = m_pane.GetTriggerCursor();
        return trigger ? *trigger : CTracePosition();
    }
    void SetTriggerCursor(const CTracePosition& position) override
    {
        m_doc.GetNavigator().SetTriggerCursor(position);
    }

    BOOL HasViewPages() override { return m_engine.HasZuvPages(); }
    void ClearViewPages() override { m_engine.ClearZuvPages(); }
    void BuildViewPages() override
    {
        wxBusyCursor wait;
        m_engine.BuildZuvPages();
    }
    BOOL IsViewActive() override { return m_engine.IsZuvViewActive(); }
    void ConvertPosition(CTracePosition& out, const CTracePosition& position, DWORD mask) override
    {
        m_engine.ConvertPosition(out, position, mask);
    }
    BOOL IsTraceSaved() override { return m_engine.IsTraceSaved(); }

    BOOL IsShown() override { return m_doc.GetShowNonControlTransfers() ? TRUE : FALSE; }
    void SetShown(BOOL shown, BOOL asDefault) override
    {
        m_doc.SetShowNonControlTransfers(shown);
        if (asDefault && application())
            application()->GetDisplaySettings()->m_bShowNonControlTransfers = shown ? 1 : 0;
    }
    BOOL IsConfigChanged() override { return m_doc.m_bEndpointConfigChanged ? TRUE : FALSE; }
    void SetConfigChanged(BOOL changed) override { m_doc.m_bEndpointConfigChanged = changed ? 1 : 0; }
    void SetModified() override { m_doc.SetModifiedFlag(TRUE); }
    BOOL SaveTrace() override
    {
        const wxString path = m_doc.GetFilename();
        return !path.empty() && m_doc.OnSaveDocument(path) ? TRUE : FALSE;
    }

    BOOL WarnIncomplete(const CByteArray& addresses, const CByteArray& complete) override
    {
        CNCXAssignWarningDlg dialog(&m_pane);
        dialog.SetData(&addresses, &complete);
        dialog.ShowModal();
        return dialog.GetDontShow() ? TRUE : FALSE;
    }
    noncontrol::SSaveAnswer AskSave() override
    {
        CNCXSaveConfirmDlg dialog(&m_pane);
        noncontrol::SSaveAnswer answer;
        answer.yes = dialog.ShowModal() == wxID_YES;
        answer.dontShowAgain = dialog.GetDontShow() != FALSE;
        answer.alwaysSave = dialog.GetAlwaysSave() != FALSE;
        return answer;
    }

private:
    CTraceViewerPane& m_pane;
    CTransfersDoc& m_doc;
    CTraceEngine& m_engine;
};

} // namespace

// --- filtering and idle time ----------------------------------------------------------------------

void CTraceViewerPane::OnToggleFiltering()
{
    if (!m_pSettings)
        return;
    m_bNextSearchEnabled = FALSE;
    m_bPrevSearchEnabled = FALSE;
    const viewer::SFilteringLook look = viewer::ToggleFiltering(*m_pSettings, m_pAppSettings);
    UpdateCellVisibility();
    SetPageLoadMode(1);
    if (wxWindow* dialogButton = GetControl(viewer::kFilteringDialogButton))
        dialogButton->Enable(look.dialogButtonEnabled);
    m_nFilteringIcon = look.icon;
    if (auto* button = dynamic_cast<wxButton*>(GetControl(viewer::kFilteringSwitchButton)))
        button->SetLabel(look.filtering ? "F" : "-");
    wxBusyCursor wait;
    if (look.filtering) {
        refreshAllTraceViews();
        return;
    }
    if (m_pEngine) {
        m_pEngine->SetFilterDirty(TRUE);
        m_pEngine->ResetVisibleMaskCopy();
    }
    FillRows(TRUE, FALSE);
    RefreshRows();
    if (m_bWaveFormShown && m_pBitView) {
        loadWaveFormPacket();
        m_pBitView->Refresh();
    }
}

void CTraceViewerPane::OnToggleIdleTime()
{
    IViewerHost* app = application();
    viewer::ToggleIdleTimeColumn(m_filter, app ? app->GetViewFilter() : nullptr);
    refreshAllTraceViews();
}

void CTraceViewerPane::OnFilterSofs()
{
    if (!viewer::ToggleSofFilter(m_filter))
        return;
    quickFilterChanged([](const CSplitsFilterData& from, CSplitsFilterData& to) { to.SetHideSOFs(from.GetHideSOFs()); });
}

void CTraceViewerPane::OnFilterNaks()
{
    viewer::ToggleNakFilter(m_filter);
    quickFilterChanged([](const CSplitsFilterData& from, CSplitsFilterData& to) {
        to.SetHideNAKedTransactions(from.GetHideNAKedTransactions());
    });
}

void CTraceViewerPane::OnFilterKeepAlives()
{
    viewer::ToggleKeepAliveFilter(m_filter);
    quickFilterChanged(
        [](const CSplitsFilterData& from, CSplitsFilterData& to) { to.SetHideKeepAlives(from.GetHideKeepAlives()); });
}

void CTraceViewerPane::quickFilterChanged(void (*copy)(const CSplitsFilterData& from, CSplitsFilterData& to))
{
    // Every view takes the application's filter as it refreshes.
    if (IViewerHost* app = application())
        copy(m_filter, *app->GetViewFilter());
    m_bNextSearchEnabled = FALSE;
    m_bPrevSearchEnabled = FALSE;
    wxBusyCursor wait;
    refreshAllTraceViews();
}

void CTraceViewerPane::OnFilteringDialog()
{
    CFilteringDlg dialog(wxGetTopLevelParent(this));
    // The settings' filter is always a pane's or the program's filter data.
    const auto* current = m_pSettings ? static_cast<const CSplitsFilterData*>(m_pSettings->GetFilterData()) : nullptr;
    dialog.SetFilterData(current ? *current : m_filter);
    dialog.SetInventory(m_pTraceDoc ? &m_pTraceDoc->GetInventory() : nullptr);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const CSplitsFilterData& chosen = *dialog.GetFilterData();
    m_filter = chosen;
    if (IViewerHost* app = application())
        *app->GetViewFilter() = chosen;
    if (m_pSettings)
        m_pSettings->SetFilterData(&m_filter);
    m_bNextSearchEnabled = FALSE;
    m_bPrevSearchEnabled = FALSE;
    wxBusyCursor wait;
    refreshAllTraceViews();
}

void CTraceViewerPane::refreshAllTraceViews()
{
    if (IViewerFrame* frame = viewerhost::Frame())
        frame->RefreshAllTraceViews();
    else
        RefreshAfterFilterChange();  // a pane without the program's frame
}

void CTraceViewerPane::RefreshAfterFilterChange()
{
    if (IViewerHost* app = application())
        m_filter = *app->GetViewFilter();
    if (m_pSettings)
        m_pSettings->SetFilterData(&m_filter);
    if (m_pEngine) {
        m_pEngine->SetFilterDirty(TRUE);
        m_pEngine->ResetVisibleMaskCopy();
    }
    UpdateCellVisibility();
    FillRows(TRUE, FALSE);
    RefreshRows();
}

// --- non-control transfers ------------------------------------------------------------------------

void CTraceViewerPane::ApplyNonControlTransfers()
{
    if (!m_pTraceDoc || !m_pEngine || !m_pAppSettings)
        return;
    CPaneNonControlHost host(*this, *m_pTraceDoc, *m_pEngine);
    noncontrol::ApplyNonControlTransfers(
        host, {m_pTraceDoc->GetEndpointConfig(), &m_pTraceDoc->GetInventory(), *m_pAppSettings});
}

void CTraceViewerPane::TakeApplicationSetup()
{
    IViewerHost* app = application();
    if (!m_pTraceDoc || !m_pEngine || !app)
        return;
    CPaneNonControlHost host(*this, *m_pTraceDoc, *m_pEngine);
    noncontrol::TakeApplicationSetup(
        host, {m_pTraceDoc->GetEndpointConfig(), &app->GetEndpointConfig(), &m_pTraceDoc->GetInventory(),
               m_pTraceDoc->GetDecoderAssignments(), &app->GetDecoderAssignments(),
               triggeringtransactions::IsScriptUsable});
}

void CTraceViewerPane::PrepareNonControlTransfersAfterCapture()
{
    if (!m_pTraceDoc || !m_pEngine || !m_pAppSettings)
        return;
    CPaneNonControlHost host(*this, *m_pTraceDoc, *m_pEngine);
    noncontrol::PrepareNonControlTransfersAfterCapture(
        host, {m_pTraceDoc->GetEndpointConfig(), &m_pTraceDoc->GetInventory(), *m_pAppSettings});
}

namespace {

// The view is about to go: the cursors, which name items of the view while
// it shows, name the same items of the whole trace again.
void leaveView(CTraceEngine& engine, CTraceNavigator& navigator)
{
    if (!engine.IsZuvViewActive())
        return;
    auto back = [&](const CTracePosition* cursor) {
        if (cursor->IsNull())
            return *cursor;
        CTracePosition marked = *cursor;
        marked.SetLevelMask(CTraceEngine::kMaskZuv);
        CTracePosition whole;
        engine.ConvertPosition(whole, marked, CTraceEngine::kMaskTransfer);
        return whole;
    };
    const CTracePosition trigger = back(navigator.GetTriggerCursor());
    const CTracePosition x = back(navigator.GetXCursor());
    const CTracePosition y = back(navigator.GetYCursor());
    navigator.SetTriggerCursor(trigger);
    navigator.SetXCursor(x);
    navigator.SetYCursor(y);
}

// The view has just come: the X and Y cursors name the same items of the
// view (the trigger cursor was moved with the view).
void enterView(CTraceEngine& engine, CTraceNavigator& navigator)
{
    auto into = [&](const CTracePosition* cursor) {
        if (cursor->IsNull())
            return *cursor;
        CTracePosition view;
        engine.ConvertPosition(view, *cursor, CTraceEngine::kMaskZuv);
        view.SetLevelMask(CTraceEngine::kMaskTransfer);
        return view;
    };
    const CTracePosition x = into(navigator.GetXCursor());
    const CTracePosition y = into(navigator.GetYCursor());
    navigator.SetXCursor(x);
    navigator.SetYCursor(y);
}

} // namespace

void CTraceViewerPane::applyAndFollow()
{
    const BOOL wasShown = m_pEngine && m_pEngine->IsZuvViewActive();
    ApplyNonControlTransfers();
    if (!wasShown && m_pEngine && m_pNavigator && m_pEngine->IsZuvViewActive())
        enterView(*m_pEngine, *m_pNavigator);
}

void CTraceViewerPane::OnToggleNonControlTransfers()
{
    if (!m_pTraceDoc)
        return;
    const BOOL show = m_pTraceDoc->GetShowNonControlTransfers() ? FALSE : TRUE;
    if (!show && m_pEngine && m_pNavigator) {
        ClearRows();
        leaveView(*m_pEngine, *m_pNavigator);
    }
    m_pTraceDoc->SetShowNonControlTransfers(show);
    // Switched on, the view is built afresh from the configuration.
    if (m_pTraceDoc->GetShowNonControlTransfers())
        m_pTraceDoc->m_bEndpointConfigChanged = 1;
    applyAndFollow();
    FillRows(TRUE, FALSE);
    RefreshRows();
    UpdateCursorTexts();
}

void CTraceViewerPane::OnAssignmentDialog()
{
    if (!m_pTraceDoc)
        return;
    if (m_pEngine && !m_pEngine->IsTraceSaved()) {
        // The dialog reads the trace's statistics and endpoints from its
        // file: an unsaved sample is saved first.
        if (AfxMessageBox(kTextSaveBeforeAssignment, MB_OKCANCEL) != IDOK)
            return;
        const wxString path = m_pTraceDoc->GetFilename();
        if (path.empty() || !m_pTraceDoc->OnSaveDocument(path)) {
            m_pTraceDoc->SetShowNonControlTransfers(FALSE);
            return;
        }
        // The saved trace's configuration keeps only the endpoints it
        // shows, and the assignments what still fits them.
        m_pTraceDoc->GetEndpointConfig().RemoveAbsentEndpoints();
        m_pTraceDoc->GetDecoderAssignments().FitToEndpoints(m_pTraceDoc->GetEndpointConfig(),
                                                            triggeringtransactions::IsScriptUsable);
        RebuildInterpreters();
    }
    // The sizes the dialog proposes come from the largest payload of each
    // endpoint, which the inventory learns from the pages' item words.
    m_pTraceDoc->GetInventory().BuildEndpointTables(m_pTraceDoc->GetEngine().GetStore());
    CEndpointHLDAssignmentDlg dialog(wxGetTopLevelParent(this));
    dialog.SetAssignments(m_pTraceDoc->GetDecoderAssignments());
    dialog.SetTraceInventory(&m_pTraceDoc->GetInventory());
    dialog.SetTraceDocument(m_pTraceDoc);
    // The endpoint types the devices' configuration descriptors give.
    dialog.SetDescribedEndpoints(DescribedEndpointsOfTrace(m_pTraceDoc->GetEngine(), &m_pTraceDoc->GetInventory()));
    dialog.GetEndpointConfig().CopyFrom(m_pTraceDoc->GetEndpointConfig());
    // Scripts added or removed in the dialog change the program's registry
    // at once, Cancel or not.
    if (IViewerHost* owner = application()) {
        dialog.SetScriptList(&owner->GetUddScripts());
        dialog.SetShowProgress(!owner->IsAutomationMode());
    }
    if (dialog.ShowModal() != wxID_OK)
        return;

    IViewerHost* app = application();
    const noncontrol::SAssignmentTaken taken = noncontrol::TakeAssignment(
        dialog.GetEndpointConfig(), dialog.GetAssignments(), m_pTraceDoc->GetEndpointConfig(),
        m_pTraceDoc->GetDecoderAssignments(), app ? &app->GetEndpointConfig() : nullptr,
        app ? &app->GetDecoderAssignments() : nullptr);
    if (taken.configChanged)
        m_pTraceDoc->m_bEndpointConfigChanged = 1;
    const BOOL show = dialog.GetShowNonControl();
    if (!show && m_pEngine && m_pNavigator) {
        ClearRows();
        leaveView(*m_pEngine, *m_pNavigator);
    }
    if (show != (m_pTraceDoc->GetShowNonControlTransfers() ? TRUE : FALSE))
        m_pTraceDoc->SetShowNonControlTransfers(show);
    if (show)
        applyAndFollow();
    if (taken.assignmentsChanged) {
        // New interpreters; the loaded transfers decode again at once and
        // the rows as they are built.
        RebuildInterpreters();
    }
    FillRows(TRUE, FALSE);
    RefreshRows();
    m_pTraceDoc->SetModifiedFlag(TRUE);
}

// --- the view's commands --------------------------------------------------------------------------

void CTraceViewerPane::bindFilteringEvents()
{
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnToggleFiltering(); }, viewer::kFilteringSwitchButton);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFilteringDialog(); }, viewer::kFilteringDialogButton);
    const viewer::SFilteringLook look = viewer::FilteringLook(!m_pSettings || m_pSettings->m_nViewerFiltering != 0);
    m_nFilteringIcon = look.icon;
    if (auto* button = dynamic_cast<wxButton*>(GetControl(viewer::kFilteringSwitchButton)))
        button->SetLabel(look.filtering ? "F" : "-");
    if (wxWindow* dialogButton = GetControl(viewer::kFilteringDialogButton))
        dialogButton->Enable(look.dialogButtonEnabled);
}

namespace {

struct SFilteringCommand
{
    int id;
    void (CTraceViewerPane::*run)();
    // A check item of the Trace menu; 0: not on the menu (tool bar only).
    int onMenu;
};

constexpr SFilteringCommand kFilteringCommands[] = {
    {33357, &CTraceViewerPane::OnToggleFiltering, 0},
    {33377, &CTraceViewerPane::OnToggleFiltering, 2},
    {33512, &CTraceViewerPane::OnToggleIdleTime, 1},
    {33646, &CTraceViewerPane::OnToggleNonControlTransfers, 1},
    {33495, &CTraceViewerPane::OnAssignmentDialog, 1},
    {33328, &CTraceViewerPane::OnFilterSofs, 0},
    {33381, &CTraceViewerPane::OnFilterSofs, 2},
    {33329, &CTraceViewerPane::OnFilterNaks, 0},
    {33382, &CTraceViewerPane::OnFilterNaks, 2},
    {33330, &CTraceViewerPane::OnFilterKeepAlives, 0},
    {33383, &CTraceViewerPane::OnFilterKeepAlives, 2},
};

// The state the commands' rules read, beyond what the Trace menu gathers.
viewer::STraceViewState filteringState(CTransfersView& view)
{
    viewer::STraceViewState state;
    if (viewer::CTraceViewMenus* menus = view.GetMenus())
        state = menus->GatherState();
    CTraceViewerPane* pane = view.GetPane();
    state.hasPane = pane != nullptr;
    if (pane) {
        state.filteringEnabled = pane->GetDisplaySettings() && pane->GetDisplaySettings()->m_nViewerFiltering != 0;
        state.idleTimeShown = !pane->GetFilterSettings().IsFieldHidden(viewer::kIdleTimeField);
    }
    if (CTransfersDoc* doc = view.GetTraceDocument()) {
        state.nonControlShown = doc->GetShowNonControlTransfers() != 0;
        if (pane) {
            // What the trace holds and what the quick filters hide, as the
            // row popup's Filtering submenu sees them.
            const rowmenus::SFilteringState quick = viewerwiring::FilteringStateOf(
                doc->GetInventory(), pane->GetFilterSettings(), state.filteringEnabled);
            state.sofsPresent = quick.sofPresent;
            state.sofsHidden = quick.sofHidden;
            state.nakedPresent = quick.otherKindPresent;
            state.nakedHidden = quick.nakHidden;
            state.keepAlivesPresent = quick.keepAlivePresent;
            state.keepAlivesHidden = quick.keepAliveHidden;
        }
    }
    return state;
}

} // namespace

std::vector<int> TraceFilteringMenuItems()
{
    std::vector<int> items;
    for (const SFilteringCommand& c : kFilteringCommands)
        if (c.onMenu != 0)
            items.push_back(c.id);
    return items;
}

void BindTraceFilteringCommands(CTransfersView& view)
{
    wxMenu* menu = view.GetMenus() ? view.GetMenus()->GetMenu() : nullptr;
    if (menu)
        menu->AppendSeparator();
    for (const SFilteringCommand& c : kFilteringCommands) {
        const int menuId = viewer::MenuIdOfCommand(c.id);
        const viewer::STraceViewCommand* row = viewer::FindTraceViewCommand(c.id);
        if (menu && row && c.onMenu == 1)
            menu->Append(menuId, wxString::FromUTF8(row->text));
        else if (menu && row && c.onMenu == 2)
            menu->AppendCheckItem(menuId, wxString::FromUTF8(row->text));
        view.Bind(
            wxEVT_MENU,
            [&view, run = c.run](wxCommandEvent&) {
                if (CTraceViewerPane* pane = view.GetPane())
                    (pane->*run)();
            },
            menuId);
        view.Bind(
            wxEVT_UPDATE_UI,
            [&view, id = c.id, checkItem = c.onMenu == 2](wxUpdateUIEvent& event) {
                const viewer::STraceViewState state = filteringState(view);
                const viewer::SCommandUi ui = viewer::UpdateTraceViewCommand(id, state);
                event.Enable(state.hasPane && ui.enabled);
                if (checkItem && ui.checked >= 0)
                    event.Check(ui.checked == 1);
                if (state.hasPane)
                    viewer::ShowButtonImage(id, ui);
            },
            menuId);
    }
}
