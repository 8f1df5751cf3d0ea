// The main frame's rules without a display: the Detach And Attach
// countdown, the emulation texts and device menu marks, the device filter
// menu of a trace, the toolbars' rows, the tools' programs and the capture
// rectangle.
#include "app/shell/FrameRules.h"
#include "app/shell/MainFrameBars.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

using namespace framerules;

// Records what the countdown does, in order.
class RecordingHooks : public IAttachHooks
{
public:
    std::vector<std::string> log;
    bool barMakeable = true;
    bool barExists = false;
    std::string text;

    void EnsureBoardProgrammed() override { log.push_back("program?"); }
    void AttachDevice() override { log.push_back("attach"); }
    void DetachDevice() override { log.push_back("detach"); }
    void StartCountdownTimer(int ms) override { log.push_back("start " + std::to_string(ms)); }
    void StopCountdownTimer() override { log.push_back("stop"); }
    bool ShowCountdownBar() override
    {
        barExists = barMakeable;
        return barExists;
    }
    void SetCountdownText(const CString& t) override { text = t.str(); }
    void HideCountdownBar() override { log.push_back("hide"); }
    void DestroyCountdownBar() override
    {
        barExists = false;
        log.push_back("destroy");
    }
};

TEST(AttachCountdown, DetachAndAttachCountsFiveToZeroAndAttachesOnTheZeroTick)
{
    RecordingHooks hooks;
    CAttachControl control(hooks);
    control.DetachAndAttach(3);
    EXPECT_EQ(hooks.log, (std::vector<std::string>{"program?", "detach", "stop", "start 1000"}));
    EXPECT_EQ(hooks.text, " 5 ");
    EXPECT_TRUE(control.IsDetached());
    EXPECT_TRUE(control.DetachAndAttachChecked());
    EXPECT_FALSE(control.AttachEnabled(3)) << "attach waits while the countdown runs";
    EXPECT_FALSE(control.DetachEnabled(3, false));

    std::vector<std::string> shown;
    for (int tick = 0; tick < 5; ++tick) {
        hooks.log.clear();
        control.Tick(3);
        shown.push_back(hooks.text);
        if (tick < 4) {
            EXPECT_TRUE(hooks.log.empty()) << tick;
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"4", "3", "2", "1", "0"}));
    EXPECT_EQ(hooks.log, (std::vector<std::string>{"program?", "attach", "stop", "hide"}));
    EXPECT_FALSE(control.IsDetached());
    EXPECT_FALSE(control.IsCountdownActive());
    EXPECT_TRUE(control.AttachEnabled(3));
    EXPECT_TRUE(control.AttachChecked());
}

TEST(AttachCountdown, ForceAttachEndsTheCountdownAtOnceAndAnUnmadeBarStillCounts)
{
    RecordingHooks hooks;
    hooks.barMakeable = false;
    CAttachControl control(hooks);
    control.DetachAndAttach(2);
    control.Tick(2);
    hooks.log.clear();
    control.ForceAttach(2);
    EXPECT_EQ(hooks.log, (std::vector<std::string>{"program?", "attach", "stop", "destroy"}));
    EXPECT_FALSE(control.IsCountdownActive());
    EXPECT_EQ(control.GetTicks(), 0);

    // Without a bar the device is attached after five ticks all the same.
    control.DetachAndAttach(2);
    for (int i = 0; i < 5; ++i)
        control.Tick(2);
    EXPECT_FALSE(control.IsDetached());
}

TEST(AttachCountdown, BoardTypeZeroDisablesAndIgnoresTheCommands)
{
    RecordingHooks hooks;
    CAttachControl control(hooks);
    control.Detach(0);
    control.DetachAndAttach(0);
    control.Attach(0);
    EXPECT_TRUE(hooks.log.empty());
    EXPECT_FALSE(control.AttachEnabled(0));
    EXPECT_FALSE(control.DetachEnabled(0, false));
    EXPECT_FALSE(control.DetachAndAttachEnabled(0));

    // While the board is programmed the detach mark goes.
    control.Detach(1);
    EXPECT_TRUE(control.DetachChecked());
    control.DetachEnabled(1, true);
    EXPECT_FALSE(control.DetachChecked());
}

TEST(DeviceEmulation, StatusTextsAndIconsFollowTheStateAndTheEmulationWord)
{
    struct Case
    {
        bool active;
        DWORD word;
        bool advanced;
        bool aDevice;
        const char* text;
    };
    const Case cases[] = {
        {true, 0, false, false, "Tarvenel Device:   Active "},
        {true, 0, true, false, "Tarvenel Adv. Device:   Active "},
        {false, 0, true, false, "Tarvenel Device:   Inactive "},
        {true, 1, false, true, "Tarvenel A_Device:   Active "},
        {false, 1, false, true, "Tarvenel A_Device:   Inactive "},
        {true, 1, false, false, "Tarvenel B_Device:   Active "},
        {false, 1, false, false, "Tarvenel B_Device:   Inactive "},
        {true, 2, false, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EmulationText(c.active, c.word, c.advanced, c.aDevice).str(), c.text) << c.text;
    EXPECT_EQ(EmulationIcon(FALSE), 872);
    EXPECT_EQ(EmulationIcon(TRUE), 864);
}

TEST(DeviceEmulation, DeviceMenuMarksOfTheActivateItems)
{
    EXPECT_FALSE(DeviceMenuMarks(1, 0, true).changes) << "fixed-speed boards keep their menu";
    const SDeviceMenuMarks device = DeviceMenuMarks(3, 0, true);
    EXPECT_TRUE(device.changes);
    EXPECT_TRUE(device.activateEmulation.checked && device.activateEmulation.enabled);
    EXPECT_FALSE(device.activateOtg.checked || device.activateOtg.enabled);
    const SDeviceMenuMarks otg = DeviceMenuMarks(2, 1, false);
    EXPECT_FALSE(otg.activateOtg.checked);
    EXPECT_TRUE(otg.activateOtg.enabled);
    EXPECT_FALSE(otg.activateEmulation.enabled);
    const SDeviceMenuMarks other = DeviceMenuMarks(3, 7, true);
    EXPECT_FALSE(other.activateEmulation.enabled || other.activateOtg.enabled);
}

// A trace's devices and endpoints, and what the filter hides.
struct FakeTrace
{
    std::set<std::pair<int, int>> endpoints;
    std::set<std::pair<int, int>> hidden;

    SFilterMenuSource Source() const
    {
        SFilterMenuSource s;
        s.addressPresent = [this](int a) {
            for (const auto& [address, e] : endpoints)
                if (address == a)
                    return true;
            return false;
        };
        s.endpointPresent = [this](int a, int e) { return endpoints.count({a, e}) != 0; };
        s.endpointHidden = [this](int a, int e) { return hidden.count({a, e}) != 0; };
        s.deviceHidden = [this](int a) {
            for (const auto& [address, e] : endpoints)
                if (address == a && !hidden.count({address, e}))
                    return false;
            return true;
        };
        return s;
    }
};

TEST(DeviceFilterMenu, OneEndpointOfDeviceFiveAndAllEndpointsOfDevice127)
{
    FakeTrace trace;
    trace.endpoints = {{5, 0}, {127, 10}, {127, 15}};
    trace.hidden = {{127, 15}};
    const std::vector<SFilterMenuDevice> menu = DeviceFilterMenu(trace.Source());
    ASSERT_EQ(menu.size(), 2u);

    EXPECT_EQ(menu[0].text.str(), "Device (005) Transactions");
    ASSERT_EQ(menu[0].items.size(), 1u) << "one endpoint: no All Endpoints";
    EXPECT_EQ(menu[0].items[0].text.str(), "Endpoint 00");
    EXPECT_EQ(menu[0].items[0].command, 34217);
    EXPECT_EQ(menu[0].check, ECheck::None);

    EXPECT_EQ(menu[1].text.str(), "Device (07f) Transactions");
    ASSERT_EQ(menu[1].items.size(), 4u);
    EXPECT_EQ(menu[1].items[0].text.str(), "All Endpoints");
    EXPECT_EQ(menu[1].items[0].command, 36307);
    EXPECT_EQ(menu[1].items[1].command, 0) << "a separator";
    EXPECT_EQ(menu[1].items[2].text.str(), "Endpoint 0a");
    EXPECT_EQ(menu[1].items[3].command, 36306);
    EXPECT_TRUE(menu[1].items[3].checked);
    EXPECT_EQ(menu[1].check, ECheck::Partial);

    trace.hidden.insert({127, 10});
    EXPECT_EQ(DeviceFilterMenu(trace.Source())[1].check, ECheck::Checked);
    EXPECT_TRUE(DeviceFilterMenu(trace.Source())[1].items[0].checked);

    EXPECT_TRUE(IsViewerPaneCommand(34132));
    EXPECT_TRUE(IsViewerPaneCommand(36308));
    EXPECT_FALSE(IsViewerPaneCommand(36309));
    EXPECT_FALSE(IsViewerPaneCommand(34131));
}

TEST(ToolbarRows, HiddenViewerBarsLeaveNoGapAndMeasurementBarsTakeRowsOfTheirOwn)
{
    using namespace mainframe;
    std::vector<bool> visible(BarCount, false);
    visible[SearchBar] = visible[ViewerViewBar] = visible[InrushBar] = visible[DataReportBar] = true;
    const std::vector<SDockPlace> places = DockingOrder(visible);
    const std::vector<std::tuple<int, int, int>> expected = {
        {StandardBar, 0, 0}, {AttachDetachBar, 0, 1}, {SearchBar, 1, 0},
        {ViewerViewBar, 1, 1}, {InrushBar, 2, 0},     {DataReportBar, 3, 0},
    };
    ASSERT_EQ(places.size(), expected.size());
    for (size_t i = 0; i < places.size(); ++i)
        EXPECT_EQ(std::make_tuple(places[i].bar, places[i].row, places[i].position), expected[i]) << i;

    // No viewer bar: the measurement bar follows the first row.
    std::vector<bool> none(BarCount, false);
    none[VBusDroopBar] = true;
    EXPECT_EQ(DockingOrder(none).back().row, 1);
}

TEST(ToolPrograms, SettingsSplitIntoArgvAndTheSearchSkipsRelativeFolders)
{
    EXPECT_EQ(SplitCommandLine("gedit --new-window"), (std::vector<std::string>{"gedit", "--new-window"}));
    EXPECT_EQ(SplitCommandLine("\"/opt/my editor/ed\"  -x"), (std::vector<std::string>{"/opt/my editor/ed", "-x"}));
    EXPECT_TRUE(SplitCommandLine("  ").empty());

    testsupport::TempFolder folder;
    const std::filesystem::path bin = std::filesystem::path(folder.Root()) / "bin";
    std::filesystem::create_directories(bin);
    const std::filesystem::path tool = bin / "kcalc";
    std::ofstream(tool) << "#!/bin/sh\n";
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    std::ofstream(bin / "gnome-calculator") << "not executable\n";
    const std::vector<const char*> candidates = {"gnome-calculator", "kcalc"};
    EXPECT_EQ(FindOnPath(candidates, "/nonexistent:" + bin.string()), tool.string());
    // The current folder (an empty or relative entry) is never searched.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.Root());
    EXPECT_EQ(FindOnPath(candidates, ":bin:."), "");
    std::filesystem::current_path(before);
}

TEST(ToolPrograms, WhyAProgramCannotStartIsToldByTheSystemsOwnReason)
{
    testsupport::TempFolder folder;
    const std::filesystem::path bin = std::filesystem::path(folder.Root()) / "bin";
    std::filesystem::create_directories(bin / "folder");
    std::ofstream(bin / "calc") << "#!/bin/sh\n";
    std::filesystem::permissions(bin / "calc", std::filesystem::perms::owner_all);
    std::ofstream(bin / "plain") << "not executable\n";
    const std::string path = "/nonexistent:" + bin.string();
    struct SCase
    {
        std::string program;
        std::string why;
    };
    const SCase cases[] = {
        {(bin / "calc").string(), ""},
        {"calc", ""},
        {"/nonexistent/calc", "No such file or directory"},
        {(bin / "folder").string(), "Is a directory"},
        {(bin / "plain").string(), "Permission denied"},
        {"plain", "no program of that name is in the folders of PATH"},
        {"no-such-program", "no program of that name is in the folders of PATH"},
        {"", "no program is named"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(ProgramStartProblem(c.program, path), c.why) << c.program;
    // A name is looked for in the PATH's absolute folders only.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.Root());
    EXPECT_NE(ProgramStartProblem("calc", ":bin"), "");
    std::filesystem::current_path(before);
}

TEST(ScreenCapture, RubberBandIsNormalizedClampedAndTheFileKindFollowsTheName)
{
    const SRect r = CaptureRect(100, 80, 40, 20);
    EXPECT_EQ(std::make_tuple(r.left, r.top, r.right, r.bottom), std::make_tuple(40, 20, 100, 80));
    const SRect left = CaptureRect(30, 30, -7, 50);
    EXPECT_EQ(left.left, 0) << "left of the client origin clamps to 0";
    EXPECT_EQ(CaptureRect(10, 10, 10, 40).Width(), 0);
    EXPECT_TRUE(CaptureAsPcx("/tmp/A.PCX"));
    EXPECT_FALSE(CaptureAsPcx("/tmp/a.bmp"));
}

TEST(FrameFiles, TheExtensionIsAddedUnlessTheNameEndsInItInAnyCase)
{
    EXPECT_EQ(WithSampleExtension("/t/run"), "/t/run.smp");
    EXPECT_EQ(WithSampleExtension("/t/run.SMP"), "/t/run.SMP");
    EXPECT_EQ(WithSampleExtension("/t/smp-runs/a"), "/t/smp-runs/a.smp") << "smp elsewhere in the path";
    EXPECT_EQ(WithSampleExtension("/t/SMPX"), "/t/SMPX.smp");
    EXPECT_EQ(WithExtension("/t/run", ".tas"), "/t/run.tas");
    EXPECT_EQ(WithExtension("/t/tas/run.TAS", ".tas"), "/t/tas/run.TAS");
}

TEST(FrameFiles, TheDefaultProjectIsNamedByBoardAndSpeed)
{
    struct SCase
    {
        int boardType, speed;
        const char* name;
    };
    const SCase cases[] = {
        {0, 0, "DefaultPrjHighSpeed.cpr"}, {0, 1, "DefaultPrjFullSpeed.cpr"}, {1, 2, "DefaultPrjFullSpeed.cpr"},
        {2, 0, "DefaultPrjAutoSpeed.cpr"}, {3, 0, "DefaultPrjAutoSpeed.cpr"}, {3, 1, "DefaultPrjAutoSpeed.cpr"},
    };
    for (const SCase& c : cases)
        EXPECT_STREQ(DefaultProjectFileName(c.boardType, c.speed), c.name) << c.boardType << " " << c.speed;
    EXPECT_EQ(DefaultProjectQuestion("/p/run.cpr").str(), "Save \"/p/run.cpr\"  as Default Project?");
}

// The default project is written beside the old one and replaces it only
// when the whole of it was written; a read-only file is replaced too.
TEST(FrameFiles, TheDefaultProjectReplacesTheOldFileOnlyWhenWrittenWhole)
{
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.IsOk());
    const std::string path = folder.Root() + "/DefaultPrjAutoSpeed.cpr";
    auto contents = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    auto writing = [](const std::string& text, bool ok) {
        return [text, ok](const std::string& part) {
            std::ofstream(part, std::ios::binary) << text;
            return ok;
        };
    };
    std::string error;
    ASSERT_TRUE(WriteReplacing(path, writing("first", true), error)) << error;
    EXPECT_EQ(contents(), "first");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    ASSERT_TRUE(WriteReplacing(path, writing("second", true), error)) << error;
    EXPECT_EQ(contents(), "second");
    EXPECT_FALSE(WriteReplacing(path, writing("half", false), error));
    EXPECT_EQ(contents(), "second");
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    EXPECT_FALSE(WriteReplacing(folder.Root() + "/no/such/folder/x.cpr", writing("x", true), error));
    EXPECT_FALSE(error.empty());
}

TEST(ClockAlert, LabelsFollowTheSpeed)
{
    EXPECT_STREQ(ClockLabel(0, 3), "7.5 MHz");
    EXPECT_STREQ(ClockLabel(2, 0), "125 KHz");
    EXPECT_STREQ(ClockLabel(2, 3), "1   MHz");
    EXPECT_STREQ(ClockLabel(1, 4), "External");
    EXPECT_STREQ(ClockLabel(3, 0), "");
}

} // namespace
