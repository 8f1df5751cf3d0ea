#include "app/viewer/TracePaneNonControl.h"

#include "app/capture/TraceInventory.h"
#include "app/exerciser/EndpointConfig.h"
#include "app/hld/HLDAssginProtocolsData.h"
#include "app/model/DisplaySettings.h"

namespace noncontrol {

namespace {

constexpr DWORD kMaskTrace = 15;
constexpr DWORD kMaskView = 31;

// The trigger cursor moved into the view (from position, or from the
// trigger cursor itself when there is none), marked with the transfer
// mask as the view's cursors are.
void triggerIntoView(INonControlHost& host, const CTracePosition* from)
{
    const CTracePosition source = from ? *from : host.GetTriggerCursor();
    CTracePosition inView;
    host.ConvertPosition(inView, source, kMaskView);
    inView.SetLevelMask(kMaskTrace);
    host.SetTriggerCursor(inView);
}

void stopShowing(INonControlHost& host, BOOL asDefault = FALSE)
{
    if (host.IsShown())
        host.SetShown(FALSE, asDefault);
}

bool transfersHidden(const SNonControlContext& context)
{
    return context.appSettings.m_nVisibleLevels < static_cast<int>(kMaskTrace);
}

} // namespace

void DataDeviceAddresses(const CTraceInventory& inventory, CByteArray& addresses)
{
    for (int a = 0; a < 128; ++a) {
        if (!inventory.IsAddressPresent(a))
            continue;
        if (!inventory.IsEndpointPresent(a, 0) || inventory.CountEndpoints(a) != 1)
            addresses.Add(static_cast<BYTE>(a));
    }
}

void ApplyNonControlTransfers(INonControlHost& host, const SNonControlContext& context)
{
    const BOOL built = host.HasViewPages();
    // While the view shows, the trigger cursor names an item of the view:
    // keep the same item of the whole trace.
    bool kept = false;
    CTracePosition keptPosition;
    if (host.IsViewActive()) {
        CTracePosition marked = host.GetTriggerCursor();
        marked.SetLevelMask(kMaskView);
        host.ConvertPosition(keptPosition, marked, kMaskTrace);
        kept = true;
    }
    auto restoreTrigger = [&] {
        if (kept)
            host.SetTriggerCursor(keptPosition);
    };

    if (!host.IsShown() || (built && !host.IsConfigChanged())) {
        host.ClearRows();
        restoreTrigger();
    } else {
        CDisplaySettings& settings = context.appSettings;
        if (!settings.m_bShowZuvAssignmentMessage && context.inventory) {
            CByteArray addresses;
            CByteArray complete;
            DataDeviceAddresses(*context.inventory, addresses);
            if (!context.config.CheckAddresses(addresses, complete))
                settings.m_bShowZuvAssignmentMessage = host.WarnIncomplete(addresses, complete) ? 1 : 0;
        }
        host.ClearRows();
        host.ClearViewPages();
        if (!context.config.HasCompleteDevice()) {
            // A configuration that fits no device of the trace would give
            // an empty view: the view goes off instead.
            restoreTrigger();
            stopShowing(host);
        } else {
            if (transfersHidden(context))
                host.ShowTransfers();
            host.SetModified();
            host.BuildViewPages();
            if (host.IsViewActive())
                triggerIntoView(host, kept ? &keptPosition : nullptr);
            else
                restoreTrigger();
            host.SetConfigChanged(FALSE);
        }
    }

    if (host.HasViewPages()) {
        if (host.IsShown() && transfersHidden(context))
            host.ShowTransfers();
    } else {
        stopShowing(host);
    }
}

void PrepareNonControlTransfersAfterCapture(INonControlHost& host, const SNonControlContext& context)
{
    if (!host.IsShown())
        return;
    if (context.config.GetCount() == 0) {
        stopShowing(host);
        return;
    }
    if (host.IsTraceSaved())
        return;

    CDisplaySettings& settings = context.appSettings;
    settings.m_bZuvSaveNow = 0;
    // The word set means the question is not shown again.
    if (!settings.m_bShowZuvSaveConfirm) {
        const SSaveAnswer answer = host.AskSave();
        if (answer.yes) {
            settings.m_bZuvSaveNow = 1;
            settings.m_bZuvAlwaysSave = answer.alwaysSave ? 1 : 0;
        }
        settings.m_bShowZuvSaveConfirm = answer.dontShowAgain ? 1 : 0;
    }
    if (!settings.m_bZuvAlwaysSave && !settings.m_bZuvSaveNow) {
        stopShowing(host, TRUE);
        return;
    }
    if (!host.SaveTrace()) {
        stopShowing(host);
        return;
    }
    if (!host.IsTraceSaved())
        return;

    // The save wrote the configuration as it was: only a change of it
    // makes the trace modified again.
    const int before = context.config.GetCount();
    context.config.RemoveAbsentEndpoints();
    if (context.config.GetCount() != before)
        host.SetModified();
    if (!context.config.HasCompleteDevice())
        stopShowing(host);
    if (host.IsShown()) {
        host.BuildViewPages();
        if (!host.HasViewPages())
            stopShowing(host);
        if (host.IsViewActive())
            triggerIntoView(host, nullptr);
    }
    host.FillRows();
}

} // namespace noncontrol


namespace noncontrol {

SAssignmentTaken TakeAssignment(const CEndpointConfig& editedConfig, const CHLDAssginProtocolsData& editedAssignments,
                                CEndpointConfig& traceConfig, CHLDAssginProtocolsData& traceAssignments,
                                CEndpointConfig* appConfig, CHLDAssginProtocolsData* appAssignments)
{
    SAssignmentTaken taken;
    if (editedConfig.IsDifferent(traceConfig)) {
        const CTraceInventory* inventory = traceConfig.GetInventory();
        traceConfig.CopyFrom(editedConfig);
        traceConfig.SetInventory(inventory);
        if (appConfig) {
            appConfig->CopyFrom(editedConfig);
            appConfig->SetInventory(nullptr);
        }
        taken.configChanged = true;
    }
    if (editedAssignments != traceAssignments) {
        traceAssignments.CopyFrom(editedAssignments);
        if (appAssignments)
            appAssignments->CopyFrom(traceAssignments);
        taken.assignmentsChanged = true;
    }
    return taken;
}

} // namespace noncontrol

namespace noncontrol {

void TakeApplicationSetup(INonControlHost& host, const SApplicationSetup& setup)
{
    const BOOL saved = host.IsTraceSaved();
    bool build = false;
    setup.config.SetInventory(setup.inventory);
    if (setup.config.GetCount() == 0) {
        if (setup.appConfig) {
            setup.config.CopyFrom(*setup.appConfig);
            setup.config.SetInventory(setup.inventory);
        }
        if (saved)
            setup.config.RemoveAbsentEndpoints();
        if (setup.config.GetCount() > 0) {
            host.SetModified();
            build = saved && host.IsShown();
        }
    } else {
        build = !host.HasViewPages() && host.IsShown();
    }
    if (build) {
        host.BuildViewPages();
        if (!host.HasViewPages())
            stopShowing(host);
        else if (host.IsViewActive())
            triggerIntoView(host, nullptr);
    }
    if (setup.assignments.GetDeviceCount() == 0 && setup.appAssignments &&
        setup.appAssignments->GetDeviceCount() > 0) {
        setup.assignments.CopyFrom(*setup.appAssignments);
        if (saved && setup.scriptUsable)
            setup.assignments.FitToEndpoints(setup.config, setup.scriptUsable);
        host.SetModified();
    }
    // A configuration that fits no device of a saved trace shows no view.
    if (saved && host.IsShown() && !setup.config.HasCompleteDevice())
        stopShowing(host);
}

} // namespace noncontrol
