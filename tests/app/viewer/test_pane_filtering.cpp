// The trace pane's view switches without a window: the filtering switch and
// its buttons, the idle-time column, and the decisions of the non-control
// transfers view (when it is built, kept or dropped, what is asked, where
// the trigger cursor goes) over a recording host.
#include "app/capture/SplitsFilterData.h"
#include "app/exerciser/EndpointConfig.h"
#include "app/hld/HLDAssginProtocolsData.h"
#include "app/model/DisplaySettings.h"
#include "app/viewer/TracePaneFiltering.h"
#include "app/viewer/TracePaneNonControl.h"
#include "support/InventoryFill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace noncontrol;

namespace {

TEST(PaneFilteringSwitch, TogglingTwiceRestoresBothFlagsAndTheIcon)
{
    for (const int start : {1, 0}) {
        CDisplaySettings pane;
        CDisplaySettings app;
        pane.m_nViewerFiltering = start;
        app.m_nViewerFiltering = start;
        const viewer::SFilteringLook once = viewer::ToggleFiltering(pane, &app);
        EXPECT_EQ(pane.m_nViewerFiltering, !start);
        EXPECT_EQ(app.m_nViewerFiltering, !start);
        EXPECT_EQ(once.icon, start ? viewer::kFilteringOffIcon : viewer::kFilteringOnIcon);
        EXPECT_EQ(once.dialogButtonEnabled, !start);
        const viewer::SFilteringLook twice = viewer::ToggleFiltering(pane, &app);
        EXPECT_EQ(pane.m_nViewerFiltering, start);
        EXPECT_EQ(app.m_nViewerFiltering, start);
        EXPECT_EQ(twice.icon, viewer::FilteringLook(start != 0).icon);
    }
    // The two flags are inverted each on its own: a pane that differed from
    // the application keeps differing.
    CDisplaySettings pane;
    CDisplaySettings app;
    app.m_nViewerFiltering = 0;
    viewer::ToggleFiltering(pane, &app);
    EXPECT_EQ(pane.m_nViewerFiltering, 0);
    EXPECT_EQ(app.m_nViewerFiltering, 1);
}

TEST(PaneFilteringSwitch, IdleTimeColumnFollowsThePaneInBothFilters)
{
    CSplitsFilterData pane;
    CSplitsFilterData app;
    // The application's filter says otherwise: the pane's state decides.
    app.SetFieldHidden(viewer::kIdleTimeField, 1);
    EXPECT_TRUE(viewer::ToggleIdleTimeColumn(pane, &app));
    EXPECT_TRUE(pane.IsFieldHidden(viewer::kIdleTimeField));
    EXPECT_TRUE(app.IsFieldHidden(viewer::kIdleTimeField));
    EXPECT_FALSE(viewer::ToggleIdleTimeColumn(pane, &app));
    EXPECT_FALSE(pane.IsFieldHidden(viewer::kIdleTimeField));
    EXPECT_FALSE(app.IsFieldHidden(viewer::kIdleTimeField));
    EXPECT_FALSE(pane.IsFieldHidden(26));
}

// A trace of devices 3 (endpoint 0 only), 5 (bulk IN 1, OUT 2) and 9 (IN 1)
// at full speed.
struct STraceDevices
{
    CTraceInventory inventory;
    STraceDevices()
    {
        testsupport::FillInventory(inventory,
                                   {{3, 0, false}, {3, 0, true}, {5, 0, false}, {5, 1, true}, {5, 2, false}, {9, 1, true}});
    }
};

// The pane, engine and document as calls recorded in order; the view's
// pages come and go with BuildViewPages and ClearViewPages.
class CRecordingHost : public INonControlHost
{
public:
    void ClearRows() override { log("ClearRows"); }
    void FillRows() override { log("FillRows"); }
    void ShowTransfers() override { log("ShowTransfers"); }
    CTracePosition GetTriggerCursor() override { return trigger; }
    void SetTriggerCursor(const CTracePosition& position) override
    {
        log("SetTrigger " + std::to_string(position.GetPage()) + " " + std::to_string(position.GetLevelMask()));
        trigger = position;
    }
    BOOL HasViewPages() override { return pages; }
    void ClearViewPages() override
    {
        log("ClearViewPages");
        pages = FALSE;
    }
    void BuildViewPages() override
    {
        log("BuildViewPages");
        pages = buildGivesPages;
    }
    BOOL IsViewActive() override { return pages && (shown || activeWhileHidden); }
    // Into the view: page + 100; out of it: page - 100.
    void ConvertPosition(CTracePosition& out, const CTracePosition& position, DWORD mask) override
    {
        out = position;
        out.SetPage(mask == 31 ? position.GetPage() + 100 : position.GetPage() - 100);
        out.SetLevelMask(mask);
    }
    BOOL IsTraceSaved() override { return saved; }
    BOOL IsShown() override { return shown; }
    void SetShown(BOOL on, BOOL asDefault) override
    {
        log(std::string(on ? "Show" : "Hide") + (asDefault ? " default" : ""));
        shown = on;
    }
    BOOL IsConfigChanged() override { return configChanged; }
    void SetConfigChanged(BOOL changed) override { configChanged = changed; }
    void SetModified() override { log("Modified"); }
    BOOL SaveTrace() override
    {
        log("Save");
        saved = saveWorks;
        return saveWorks;
    }
    BOOL WarnIncomplete(const CByteArray& addresses, const CByteArray& complete) override
    {
        log("Warn");
        warnedAddresses.assign(addresses.GetData(), addresses.GetData() + addresses.GetSize());
        warnedFlags.assign(complete.GetData(), complete.GetData() + complete.GetSize());
        return warnAnswer;
    }
    SSaveAnswer AskSave() override
    {
        log("Ask");
        return saveAnswer;
    }

    void log(const std::string& call) { calls.push_back(call); }

    std::vector<std::string> calls;
    CTracePosition trigger;
    BOOL pages = FALSE;
    BOOL buildGivesPages = TRUE;
    BOOL saved = TRUE;
    BOOL saveWorks = TRUE;
    BOOL shown = TRUE;
    BOOL configChanged = TRUE;
    BOOL warnAnswer = FALSE;
    // The engine's view still shows although the document's switch is off.
    BOOL activeWhileHidden = FALSE;
    SSaveAnswer saveAnswer;
    std::vector<BYTE> warnedAddresses;
    std::vector<BYTE> warnedFlags;
};

class NonControlViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_config.SetInventory(&m_trace.inventory);
        m_host.trigger.Set(7, 2, 15);
        m_app.m_nVisibleLevels = 15;
    }
    // Device 5 complete: both its data endpoints configured.
    void ConfigureDevice5()
    {
        m_config.AddEntry(5, 1, 1, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
        m_config.AddEntry(5, 2, 2, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
    }
    SNonControlContext Context() { return {m_config, &m_trace.inventory, m_app}; }
    void Apply() { ApplyNonControlTransfers(m_host, Context()); }
    void Prepare() { PrepareNonControlTransfersAfterCapture(m_host, Context()); }

    STraceDevices m_trace;
    CEndpointConfig m_config;
    CDisplaySettings m_app;
    CRecordingHost m_host;
};

using Calls = std::vector<std::string>;

TEST_F(NonControlViewTest, SwitchedOffOnlyClearsTheRowsAndPutsTheTriggerBack)
{
    // The view still shows: the trigger cursor names an item of the view
    // and goes back to the whole trace's.
    m_host.pages = TRUE;
    m_host.shown = FALSE;
    m_host.activeWhileHidden = TRUE;
    m_host.trigger.Set(107, 2, 15);
    ConfigureDevice5();
    Apply();
    EXPECT_EQ(m_host.calls, (Calls{"ClearRows", "SetTrigger 7 15"}));
    // The view gone already: the rows only.
    m_host.calls.clear();
    m_host.activeWhileHidden = FALSE;
    Apply();
    EXPECT_EQ(m_host.calls, Calls{"ClearRows"});

    // Still shown, its pages built and the configuration unchanged: the
    // view is kept and the whole trace's trigger goes back.
    m_host.calls.clear();
    m_host.shown = TRUE;
    m_host.configChanged = FALSE;
    m_host.trigger.Set(107, 2, 15);
    Apply();
    EXPECT_EQ(m_host.calls, (Calls{"ClearRows", "SetTrigger 7 15"}));
}

TEST_F(NonControlViewTest, AFittingConfigurationBuildsTheViewAndMovesTheTriggerIntoIt)
{
    ConfigureDevice5();
    m_app.m_nVisibleLevels = 7;
    Apply();
    EXPECT_EQ(m_host.calls, (Calls{"ClearRows", "ClearViewPages", "ShowTransfers", "Modified", "BuildViewPages",
                                   "SetTrigger 107 15", "ShowTransfers"}));
    EXPECT_FALSE(m_host.configChanged);
    EXPECT_TRUE(m_host.shown);
    // Device 5 is complete: no warning.
    EXPECT_TRUE(m_host.warnedAddresses.empty());
}

TEST_F(NonControlViewTest, AConfigurationThatFitsNoDeviceWarnsAndSwitchesTheViewOff)
{
    m_config.AddEntry(9, 2, 2, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
    m_host.warnAnswer = TRUE;
    Apply();
    EXPECT_EQ(m_host.calls, (Calls{"Warn", "ClearRows", "ClearViewPages", "Hide"}));
    // Device 3 uses endpoint 0 only and is not listed.
    EXPECT_EQ(m_host.warnedAddresses, (std::vector<BYTE>{5, 9}));
    EXPECT_EQ(m_host.warnedFlags, (std::vector<BYTE>{0, 0}));
    EXPECT_EQ(m_app.m_bShowZuvAssignmentMessage, 1);

    // Not asked again: the same request goes straight to its end.
    m_host.calls.clear();
    m_host.shown = TRUE;
    Apply();
    EXPECT_EQ(m_host.calls, (Calls{"ClearRows", "ClearViewPages", "Hide"}));
}

TEST_F(NonControlViewTest, ABuildWithoutPagesSwitchesTheViewOff)
{
    ConfigureDevice5();
    m_host.buildGivesPages = FALSE;
    Apply();
    EXPECT_EQ(m_host.calls, (Calls{"ClearRows", "ClearViewPages", "Modified", "BuildViewPages", "Hide"}));
}

TEST_F(NonControlViewTest, NothingHappensAfterCaptureForASavedTraceOrAViewSwitchedOff)
{
    ConfigureDevice5();
    m_app.m_bZuvSaveNow = 1;
    Prepare();
    m_host.saved = FALSE;
    m_host.shown = FALSE;
    Prepare();
    EXPECT_TRUE(m_host.calls.empty());
    EXPECT_EQ(m_app.m_bZuvSaveNow, 1);

    // An empty configuration switches the view off without a question.
    CEndpointConfig empty;
    m_host.shown = TRUE;
    PrepareNonControlTransfersAfterCapture(m_host, {empty, &m_trace.inventory, m_app});
    EXPECT_EQ(m_host.calls, Calls{"Hide"});
}

TEST_F(NonControlViewTest, TheSaveQuestionDecidesWhetherTheViewIsBuilt)
{
    struct SCase
    {
        const char* name;
        int dontShowSetting;
        int alwaysSetting;
        SSaveAnswer answer;
        BOOL saveWorks;
        Calls calls;
        int dontShowAfter;
        int alwaysAfter;
    };
    const SSaveAnswer yes{true, false, false};
    const SSaveAnswer yesAlways{true, true, true};
    const SSaveAnswer no{false, true, false};
    const std::vector<SCase> cases = {
        {"yes saves and builds", 0, 0, yes, TRUE, {"Ask", "Save", "BuildViewPages", "SetTrigger 107 15", "FillRows"}, 0, 0},
        {"yes, always", 0, 0, yesAlways, TRUE, {"Ask", "Save", "BuildViewPages", "SetTrigger 107 15", "FillRows"}, 1, 1},
        {"no turns the view off for later traces too", 0, 0, no, TRUE, {"Ask", "Hide default"}, 1, 0},
        {"a failed save turns it off for this trace", 0, 0, yes, FALSE, {"Ask", "Save", "Hide"}, 0, 0},
        {"not asked, not always: off without asking", 1, 0, yes, TRUE, {"Hide default"}, 1, 0},
        {"not asked, always: saved without asking", 1, 1, no, TRUE,
         {"Save", "BuildViewPages", "SetTrigger 107 15", "FillRows"}, 1, 1},
    };
    for (const SCase& c : cases) {
        CRecordingHost host;
        host.trigger.Set(7, 2, 15);
        host.saved = FALSE;
        host.saveWorks = c.saveWorks;
        host.saveAnswer = c.answer;
        CEndpointConfig config;
        config.SetInventory(&m_trace.inventory);
        config.AddEntry(5, 1, 1, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
        config.AddEntry(5, 2, 2, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
        CDisplaySettings app;
        app.m_bShowZuvSaveConfirm = c.dontShowSetting;
        app.m_bZuvAlwaysSave = c.alwaysSetting;
        PrepareNonControlTransfersAfterCapture(host, {config, &m_trace.inventory, app});
        EXPECT_EQ(host.calls, c.calls) << c.name;
        EXPECT_EQ(app.m_bShowZuvSaveConfirm, c.dontShowAfter) << c.name;
        EXPECT_EQ(app.m_bZuvAlwaysSave, c.alwaysAfter) << c.name;
    }
}

TEST_F(NonControlViewTest, AfterTheSaveEntriesTheTraceDoesNotHoldAreDropped)
{
    ConfigureDevice5();
    // Endpoint 4 of device 5 never occurs in the trace.
    m_config.AddEntry(5, 4, 1, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
    m_host.saved = FALSE;
    m_host.saveAnswer = {true, false, false};
    Prepare();
    EXPECT_EQ(m_config.GetCount(), 2);
    EXPECT_EQ(m_host.calls,
              (Calls{"Ask", "Save", "Modified", "BuildViewPages", "SetTrigger 107 15", "FillRows"}));
}

// A trace opened without endpoint configuration or decoder assignments
// takes the application's; one with its own keeps them.
TEST_F(NonControlViewTest, ATraceWithoutItsOwnSetupTakesTheApplications)
{
    CEndpointConfig appConfig;
    appConfig.AddEntry(5, 1, 1, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
    appConfig.AddEntry(5, 2, 2, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
    // Endpoint 4 of device 5 never occurs in the trace.
    appConfig.AddEntry(5, 4, 1, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
    CHLDAssginProtocolsData appAssignments;
    CByteArray none;
    appAssignments.AddProtocol(5, none, none, 13);
    // A script on endpoint 1 IN fits the trace; one on endpoint 4 does not.
    auto addScript = [&](BYTE endpoint, const char* path) {
        auto* entry = new CHLDProtocolEndPoints;
        entry->AddEndpoint(endpoint, 1);
        entry->SetScriptPath(path);
        appAssignments.GetDevice(0)->Add(entry);
    };
    addScript(1, "fits.asl");
    addScript(4, "absent.asl");
    const auto usable = [](const CString&) { return true; };

    struct SCase
    {
        const char* name;
        BOOL saved;
        bool ownConfig;
        bool ownAssignments;
        int configCount;
        int assignmentCount;
        Calls calls;
    };
    const SCase cases[] = {
        // A saved trace keeps only what it holds and builds its view.
        {"saved, nothing of its own", TRUE, false, false, 2, 2,
         {"Modified", "BuildViewPages", "SetTrigger 107 15", "Modified"}},
        // A capture not saved yet takes all; its view comes after the save.
        {"capture, nothing of its own", FALSE, false, false, 3, 3, {"Modified", "Modified"}},
        {"its own configuration and assignments", TRUE, true, true, 1, 1, {"BuildViewPages", "SetTrigger 107 15"}},
    };
    for (const SCase& c : cases) {
        STraceDevices trace;
        CEndpointConfig config;
        config.SetInventory(&trace.inventory);
        CHLDAssginProtocolsData assignments;
        if (c.ownConfig)
            config.AddEntry(9, 1, 1, CEndpointConfig::kTypeInterrupt, 8, TRUE, TRUE);
        if (c.ownAssignments)
            assignments.AddProtocol(9, none, none, 13);
        CRecordingHost host;
        host.trigger.Set(7, 2, 15);
        host.saved = c.saved;
        TakeApplicationSetup(host, {config, &appConfig, &trace.inventory, assignments, &appAssignments, usable});
        EXPECT_EQ(config.GetCount(), c.configCount) << c.name;
        EXPECT_EQ(config.GetInventory(), &trace.inventory) << c.name;
        int entries = 0;
        for (int d = 0; d < assignments.GetDeviceCount(); ++d)
            entries += assignments.GetDevice(d)->GetCount();
        EXPECT_EQ(entries, c.assignmentCount) << c.name;
        EXPECT_EQ(host.calls, c.calls) << c.name;
    }
    // The application's own set stays whole.
    EXPECT_EQ(appConfig.GetCount(), 3);
    EXPECT_EQ(appAssignments.GetDevice(0)->GetCount(), 3);
}

TEST(AssignmentTaken, OnlyWhatDiffersIsCopiedAndTheApplicationKeepsNoTraceLink)
{
    STraceDevices trace;
    CEndpointConfig traceConfig;
    traceConfig.SetInventory(&trace.inventory);
    CHLDAssginProtocolsData traceAssignments;
    CEndpointConfig edited;
    edited.CopyFrom(traceConfig);
    CHLDAssginProtocolsData editedAssignments;
    CEndpointConfig appConfig;
    CHLDAssginProtocolsData appAssignments;

    SAssignmentTaken taken = TakeAssignment(edited, editedAssignments, traceConfig, traceAssignments, &appConfig,
                                            &appAssignments);
    EXPECT_FALSE(taken.configChanged);
    EXPECT_FALSE(taken.assignmentsChanged);

    edited.AddEntry(5, 1, 1, CEndpointConfig::kTypeInterrupt, 8, TRUE, TRUE);
    CByteArray endpoints;
    CByteArray directions;
    endpoints.Add(0);
    directions.Add(0);
    editedAssignments.AddProtocol(5, endpoints, directions, 13);
    taken = TakeAssignment(edited, editedAssignments, traceConfig, traceAssignments, &appConfig, &appAssignments);
    EXPECT_TRUE(taken.configChanged);
    EXPECT_TRUE(taken.assignmentsChanged);
    EXPECT_EQ(traceConfig.GetType(5, 1, 1), CEndpointConfig::kTypeInterrupt);
    EXPECT_EQ(traceConfig.GetInventory(), &trace.inventory);
    EXPECT_EQ(appConfig.GetType(5, 1, 1), CEndpointConfig::kTypeInterrupt);
    EXPECT_EQ(appConfig.GetInventory(), nullptr);
    EXPECT_TRUE(traceAssignments.IsEqual(editedAssignments));
    EXPECT_TRUE(appAssignments.IsEqual(editedAssignments));
}

} // namespace
