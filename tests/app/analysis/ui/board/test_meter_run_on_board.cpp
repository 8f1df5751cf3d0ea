// The meters' start, stop and tick steps on the simulated board: the run
// engine, the analyzer hardware object and its current chip are the real
// ones; the board's current chip is the simulator's (mode, status bits that
// rise after some reads, a scripted series of readings). What reaches the
// board is read back from its access log; what the meter tells the program
// and its window is written down by the host; the settling wait goes to a
// clock that only counts it.
#include "app/analysis/ChartDoc.h"
#include "app/analysis/ui/MeterRun.h"
#include "app/descriptors/USBDev.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/AnalyzerHost.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/RunEngine.h"
#include "app/projects/RunHost.h"

#include "app/hardware/HwTestSupport.h"
#include "app/analysis/ui/board/MeasureBoardHosts.h"
#include "support/SimDeviceTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

using boardsim::BoardCore;
using boardsim::CoreSpec;
using boardsim::CurrentChipSpec;
using hwtest::Lines;

using MeterAnalyzerHost = measureboard::AnalyzerHost;
using MeterRunHost = measureboard::RunHost;

// The meter's window and the application as a test sees them: everything
// told is written down in order.
class RecordingMeterHost : public IMeterHost
{
public:
    int busy = 0;
    bool locked = false;
    int boardType = 2;
    bool timer = false;
    std::map<int, CChartDoc*> charts;
    Lines events;

    int GetBusyCount() const override { return busy; }
    void BeginBusy() override
    {
        ++busy;
        events.push_back("busy");
    }
    void EndBusy() override
    {
        --busy;
        events.push_back("not busy");
    }
    bool IsOperationLocked() const override { return locked; }
    int GetBoardType() const override { return boardType; }
    int GetAnalyzerSpeed() const override { return 1; }
    void ShowMessage(const CString& text) override { events.push_back("message " + text.str()); }
    void HideStatusProgress() override { events.push_back("progress hidden"); }
    void SetStartCaption(const CString& caption) override { events.push_back("caption " + caption.str()); }
    void FocusStart() override { events.push_back("focus"); }
    void StartTimer(int ms) override
    {
        timer = true;
        events.push_back("timer " + std::to_string(ms));
    }
    bool StopTimer() override
    {
        const bool was = timer;
        timer = false;
        events.push_back("timer stopped");
        return was;
    }
    void ShowReading(const CString& text, int position) override
    {
        events.push_back("reading " + text.str() + " " + std::to_string(position));
    }
    CChartDoc* FindChart(int id) override
    {
        const auto it = charts.find(id);
        return it == charts.end() ? nullptr : it->second;
    }
    void CloseChart(int id) override
    {
        charts.erase(id);
        events.push_back("chart closed " + std::to_string(id));
    }
    int Count(const std::string& event) const { return static_cast<int>(std::count(events.begin(), events.end(), event)); }

    // The measurement projects' meters.
    std::function<BOOL(BYTE&)> scan;
    CString projectDir;
    meter::SVccEntries entries;
    BOOL ScanDeviceSpeed(BYTE& speed) override
    {
        events.push_back("scan");
        return scan ? scan(speed) : FALSE;
    }
    CString GetMeasurementProjectDir(meter::EKind) const override { return projectDir; }
    void SetRunFlag(BOOL on) override { events.push_back("run flag " + std::to_string(on)); }
    void EnableCalibrationCheck(bool on) override { events.push_back(on ? "ccal on" : "ccal off"); }
    meter::SVccEntries ReadVccEntries() const override { return entries; }
    void SelectRefusedEntry(meter::EVccEntry entry) override
    {
        events.push_back(entry == meter::EVccEntry::Vcc ? "select vcc" : "select pull-up");
    }
};

// The device scan's speed probe on the simulated board: the probe program
// itself is played by the simulated device tree, the bus speed is read
// from the board, the fixed-speed boards' path goes through the engine.
class MeterScanHost : public scansim::CSimScanHost
{
public:
    MeterScanHost(CAnalyzerHardware& hw, CRunEngine& engine) : m_hw(hw), m_engine(engine) {}
    BYTE GetLinkSpeed() override { return m_hw.GetBusSpeed(); }
    void SendStopCommand() override { m_hw.SendCommand165(); }
    BOOL LoadHardwareMode(BYTE speed, int flag) override { return m_engine.LoadHardwareMode(speed, flag != 0); }
    BOOL IsSimulation() override { return m_hw.IsSimulationMode(); }

private:
    CAnalyzerHardware& m_hw;
    CRunEngine& m_engine;
};

class MeterRunOnBoard : public ::testing::Test
{
public:
    void Connect(meter::EKind kind, int boardType, const CurrentChipSpec& chip)
    {
        run.reset();
        engine.reset();
        analyzer.reset();
        board.reset();
        host.busy = 0;
        host.timer = false;
        host.locked = false;
        host.events.clear();
        CoreSpec core;
        core.boardType = boardType;
        core.currentChip = chip;
        core.currentChip.modelled = true;
        board = std::make_unique<hwtest::UsbBoard>(core);
        ASSERT_TRUE(board->Ready());
        // The bitstreams a reprogramming loads (a fixed-speed board is
        // programmed for the meter's speed).
        for (const char* name :
             {"QELT15B4HE.bpf", "QELT15B4FE.bpf", "QELT20B2HE.bpf", "QELT20B2FE.bpf", "QELT30B2A.bpf", "QELT30B4A.bpf"})
            temp.Write(name, std::string(1000, 'b'));
        board->Host().systemDataDir = (temp.Root() + "/").c_str();
        board->Host().boardType = boardType;
        analyzerHost.boardType = boardType;
        runHost.boardType = boardType;
        runHost.loadedPath = boardType < 2 ? "QELT15B4FE.bpf" : "QELT30B2A.bpf";
        host.boardType = boardType;
        analyzer = std::make_unique<CAnalyzerHardware>();
        analyzer->SetInterface(&board->Interface());
        analyzer->SetHost(&analyzerHost, &board->Clock());
        analyzer->SetSimulationMode(FALSE);
        engine = std::make_unique<CRunEngine>(analyzer.get());
        engine->SetRunHost(&runHost, &board->Clock());
        engine->AttachSettings(&settings);
        run = CMeterRun::Make(kind, *analyzer, *engine, board->Clock(), host);
        scanHost = std::make_unique<MeterScanHost>(*analyzer, *engine);
        scanHost->boardType = boardType;
        host.projectDir = (temp.Root() + "/").c_str();
        host.scan = [this](BYTE& speed) {
            CUSBDevScanner scanner(scanHost.get());
            return scanner.RunRequests(speed);
        };
        board->Core().ClearLog();
        board->Clock().waits.clear();
    }
    static CurrentChipSpec Series(std::vector<CurrentChipSpec::Reading> readings, int readyAfter = 1)
    {
        CurrentChipSpec chip;
        chip.readyAfterReads = readyAfter;
        chip.readings = std::move(readings);
        return chip;
    }

    void Unplug() { board->Bus().Unplug(hwtest::UsbBoard::PathOf(0)); }

    // A measurement project in the meters' folder, named inside so the test
    // sees which one the engine ran.
    void WriteProject(const char* name)
    {
        CAnalAdvCapDoc project;
        project.GetSettings().m_strProjectName = name;
        ASSERT_TRUE(project.OnSaveDocument((temp.Root() + "/" + name).c_str()));
    }
    // The bus speed the board saw: 0x04 high, 0x02 full.
    void DeviceSpeed(std::uint8_t code) { board->Core().Poke(10, 1, {code}); }
    CString RunProjectName() const
    {
        return engine->GetSettings() ? engine->GetSettings()->m_strProjectName : CString("(none)");
    }
    // The log from its first line equal to from.
    Lines LogFrom(const std::string& from) const
    {
        const Lines log = board->Core().LogText();
        const auto at = std::find(log.begin(), log.end(), from);
        return Lines(at, log.end());
    }

    testsupport::TempFolder temp;
    std::unique_ptr<hwtest::UsbBoard> board;
    MeterAnalyzerHost analyzerHost;
    MeterRunHost runHost;
    RecordingMeterHost host;
    CAnalPrjSettings settings;
    std::unique_ptr<CAnalyzerHardware> analyzer;
    std::unique_ptr<CRunEngine> engine;
    std::unique_ptr<CMeterRun> run;
    std::unique_ptr<MeterScanHost> scanHost;
};

TEST_F(MeterRunOnBoard, OperatingCurrentStartsAndTicksAsTheBoardSees)
{
    // Readings: the chip is ready at the first status read after the mode
    // write.
    Connect(meter::EKind::OperatingCurrent, 2, Series({{0, 2652, 0}, {0, 1326, 0}}, 1));
    run->StartStop();
    EXPECT_TRUE(run->IsMeasuring());
    EXPECT_EQ(host.events, (Lines{"caption S&top", "message Attach the host and the device to 'Main Analyzer port'",
                                  "focus", "busy", "timer 250"}));
    // The board's identity (the hardware check), the engine's access test
    // of a board that holds its configuration, the commands, the mode, the
    // settling wait and the ready test.
    const Lines accessTest = {"write (11, 2) 5A", "write (11, 2) 5A", "write (11, 2) 5A", "write (11, 2) 5A",
                              "write (11, 2) 5A", "read (11, 2) 1",   "read (11, 2) 1",   "read (11, 2) 1",
                              "read (11, 2) 1",   "read (11, 2) 1",   "write (11, 2) A5", "write (11, 2) A5",
                              "write (11, 2) A5", "write (11, 2) A5", "write (11, 2) A5", "read (11, 2) 1",
                              "read (11, 2) 1",   "read (11, 2) 1",   "read (11, 2) 1",   "read (11, 2) 1",
                              "read (4, 150) 1"};
    Lines golden = {"command 0", "command 0"};
    golden.insert(golden.end(), accessTest.begin(), accessTest.end());
    for (const char* line : {"command 150", "command 165", "write (17, 0) 0B", "read (17, 1) 1"})
        golden.push_back(line);
    EXPECT_EQ(board->Core().LogText(), golden);
    ASSERT_FALSE(board->Clock().waits.empty());
    EXPECT_EQ(board->Clock().waits.back(), 1000u);

    board->Core().ClearLog();
    host.events.clear();
    run->Tick();
    EXPECT_EQ(board->Core().LogText(),
              (Lines{"command 0", "command 165", "read (17, 1) 1", "read (17, 2) 1", "read (17, 3) 1", "read (17, 8) 1",
                     "read (17, 9) 1", "read (17, 10) 2", "read (17, 12) 1", "read (17, 13) 1"}));
    EXPECT_EQ(host.events, (Lines{"reading Value = 1000 mA 1000"}));
    run->Tick();
    EXPECT_EQ(host.events.back(), "reading Value = 500 mA 500");
    // The series keeps its last reading.
    run->Tick();
    EXPECT_EQ(host.events.back(), "reading Value = 500 mA 500");
    EXPECT_EQ(host.busy, 1);
}

TEST_F(MeterRunOnBoard, OneByteBoardsAndVBus)
{
    // A one-byte board: the prompt names the current ports, the reading
    // comes from (17, 5), 255 is the top of the scale.
    Connect(meter::EKind::OperatingCurrent, 0, Series({{7, 255, 0}}, 1));
    run->StartStop();
    ASSERT_TRUE(run->IsMeasuring());
    EXPECT_EQ(host.events[1], "message Attach the host and the device to 'Main Analyzer port, Ic, Iu'");
    board->Core().ClearLog();
    run->Tick();
    const Lines log = board->Core().LogText();
    EXPECT_NE(std::find(log.begin(), log.end(), "read (17, 5) 1"), log.end());
    EXPECT_EQ(host.events.back(), "reading Value = 769 mA 769");

    // VBus: the capture warning is switched off, mode 43, status bit 3.
    Connect(meter::EKind::VBus, 2, Series({{0, 0, 1360}, {0, 0, 1428}, {0, 0, 1}}, 1));
    run->StartStop();
    ASSERT_TRUE(run->IsMeasuring());
    EXPECT_FALSE(engine->GetCaptureWarningCheck());
    EXPECT_EQ(host.events[1], "message Attach the host to 'Main Analyzer port'");
    const Lines vbusLog = board->Core().LogText();
    ASSERT_GE(vbusLog.size(), 4u);
    EXPECT_EQ(Lines(vbusLog.end() - 4, vbusLog.end()),
              (Lines{"command 150", "command 165", "write (17, 0) 2B", "read (17, 1) 1"}));
    for (const char* expected : {"reading 5.000 V 5000", "reading 5.250 V 5250", "reading 0.004 V 3"}) {
        run->Tick();
        EXPECT_EQ(host.events.back(), expected);
    }
}

TEST_F(MeterRunOnBoard, StartRefusals)
{
    // Another operation keeps the application busy: nothing happens.
    Connect(meter::EKind::OperatingCurrent, 2, Series({{0, 100, 0}}));
    host.busy = 1;
    run->StartStop();
    EXPECT_TRUE(host.events.empty());
    EXPECT_TRUE(board->Core().LogText().empty());
    host.busy = 0;

    // A board that is gone.
    Unplug();
    run->StartStop();
    EXPECT_FALSE(run->IsMeasuring());
    EXPECT_EQ(host.events, (Lines{"caption S&top", "progress hidden", "message Hardware not found.", "caption &Start",
                                  "focus"}));

    // A chip that never gets ready: the two-line message, no busy count.
    for (meter::EKind kind : {meter::EKind::OperatingCurrent, meter::EKind::VBus}) {
        Connect(kind, 2, Series({{0, 100, 100}}, -1));
        run->StartStop();
        EXPECT_FALSE(run->IsMeasuring());
        EXPECT_EQ(host.busy, 0);
        EXPECT_FALSE(host.timer);
        const std::string first = kind == meter::EKind::VBus ? "Cannot measure VBus." : "Cannot measure operating current.";
        EXPECT_EQ(host.Count("message " + first + "\nCheck your connections and try again."), 1);
        EXPECT_EQ(host.events.back(), "focus");
        ASSERT_FALSE(board->Clock().waits.empty());
        EXPECT_EQ(board->Clock().waits.back(), 1000u);
        host.events.clear();
    }

    // The chip gets ready only at its second status read: the one ready
    // test after the settling wait finds it clear.
    Connect(meter::EKind::VBus, 2, Series({{0, 0, 1360}}, 2));
    run->StartStop();
    EXPECT_FALSE(run->IsMeasuring());
    EXPECT_EQ(host.Count("message Cannot measure VBus.\nCheck your connections and try again."), 1);
}

TEST_F(MeterRunOnBoard, EveryWayOutEndsTheMeasurementOnce)
{
    struct Case
    {
        const char* what;
        std::function<void(MeterRunOnBoard&)> end;
        bool message;
    } cases[] = {
        {"Stop", [](MeterRunOnBoard& t) { t.run->StartStop(); }, false},
        {"operation lock",
         [](MeterRunOnBoard& t) {
             t.host.locked = true;
             t.run->Tick();
             t.run->Tick();
         },
         false},
        {"board stops answering",
         [](MeterRunOnBoard& t) {
             t.Unplug();
             t.run->Tick();
             t.run->Tick();
         },
         true},
        {"window closed",
         [](MeterRunOnBoard& t) {
             t.run->Close();
             t.run->Tick();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Connect(meter::EKind::OperatingCurrent, 2, Series({{0, 100, 0}}));
        run->StartStop();
        ASSERT_TRUE(run->IsMeasuring());
        host.events.clear();
        c.end(*this);
        EXPECT_FALSE(run->IsMeasuring());
        EXPECT_FALSE(host.timer);
        EXPECT_EQ(host.busy, 0);
        EXPECT_EQ(host.Count("not busy"), 1);
        EXPECT_EQ(host.Count("message Hardware not found."), c.message ? 1 : 0) << ::testing::PrintToString(host.events);
    }
}

TEST_F(MeterRunOnBoard, ReadingsFeedTheChartOnlyWhileItIsOpen)
{
    Connect(meter::EKind::OperatingCurrent, 2, Series({{0, 2652, 0}, {0, 1326, 0}, {0, 1989, 0}, {0, 266, 0}}));
    run->StartStop();
    ASSERT_TRUE(run->IsMeasuring());
    // No chart: the label and bar move, the statistics do not.
    run->Tick();
    EXPECT_EQ(run->Statistics().samples, 0u);
    EXPECT_EQ(run->Statistics().maximum, 0);

    CChartDoc chart(4);
    chart.SetSeriesCount(3);
    host.charts[4] = &chart;
    run->ChartOpened(4);
    run->Tick();  // 500 mA
    EXPECT_EQ(chart.m_values[0][0], 500);
    EXPECT_EQ(chart.m_strLabels[0], "0.000us");
    EXPECT_EQ(chart.GetLegend(0), "Current = 500 mA");
    run->Tick();  // 750 mA
    EXPECT_EQ(chart.m_values[1][0], 625);
    EXPECT_EQ(chart.m_values[2][0], 750);
    EXPECT_EQ(chart.m_strLabels[0], "250ms");
    EXPECT_EQ(chart.GetLegend(1), "Avg = 625.000 mA");
    // The x10 range: the texts ten times, the chart's points as measured.
    run->ToggleX10();
    run->Tick();  // 100 mA
    EXPECT_EQ(host.events.back(), "reading Value x10 = 1000 mA 100");
    EXPECT_EQ(chart.m_values[0][0], 100);
    EXPECT_EQ(chart.GetLegend(0), "Current x10= 1000 mA");
    EXPECT_EQ(chart.GetLegend(2), "Max x10 = 7500 mA");
    EXPECT_EQ(run->PrintLines()[1], "Measured Value x10: = 1000 mA");

    // Stop and Start again: the maximum starts from 0, the average goes on.
    run->StartStop();
    run->StartStop();
    ASSERT_TRUE(run->IsMeasuring());
    EXPECT_EQ(run->Statistics().maximum, 0);
    const float average = run->Statistics().average;
    EXPECT_NEAR(average, 450.0f, 0.001f);

    // The chart closed by hand is this meter's; the window's close closes
    // an open chart and ends the measurement.
    EXPECT_TRUE(run->ChartClosed(4));
    EXPECT_FALSE(run->ChartClosed(5));
    run->Close();
    EXPECT_EQ(host.Count("chart closed 4"), 1);
    EXPECT_EQ(host.busy, 0);
}

TEST_F(MeterRunOnBoard, SuspendCcalArmsTheChipInItsMainPortMode)
{
    // A reading of 1000 counts is 1360 uA.
    Connect(meter::EKind::SuspendCurrent, 2, Series({{1000, 0, 0}, {167, 0, 0}}, 1));
    run->SetCalibration(true);
    run->StartStop();
    ASSERT_TRUE(run->IsMeasuring());
    // Programmed first, then the prompt; CCAL greyed after the start.
    EXPECT_EQ(host.events, (Lines{"caption S&top", "message Attach the exerciser and the device to 'Main Analyzer port'",
                                  "focus", "busy", "timer 250", "ccal off"}));
    EXPECT_EQ(LogFrom("command 150"),
              (Lines{"command 150", "command 165", "write (17, 0) 9B", "read (17, 1) 1"}));
    ASSERT_FALSE(board->Clock().waits.empty());
    EXPECT_EQ(board->Clock().waits.back(), 1000u);

    board->Core().ClearLog();
    host.events.clear();
    run->Tick();
    EXPECT_EQ(LogFrom("command 165"), (Lines{"command 165", "read (17, 1) 1", "read (17, 2) 1", "read (17, 3) 1",
                                            "read (17, 8) 1", "read (17, 9) 1", "read (17, 10) 2", "read (17, 12) 1",
                                            "read (17, 13) 1"}));
    EXPECT_EQ(host.events, (Lines{"reading 1360 uA 1360"}));
    run->Tick();
    EXPECT_EQ(host.events.back(), "reading 2 uA 2");

    // Stop: Start focused, CCAL usable again.
    host.events.clear();
    run->StartStop();
    EXPECT_EQ(host.events, (Lines{"caption &Start", "focus", "timer stopped", "not busy", "ccal on"}));

    // Busy elsewhere: the CCAL method does nothing (CCAL stays as it was).
    host.events.clear();
    host.busy = 1;
    run->StartStop();
    EXPECT_EQ(host.events, (Lines{"ccal off"}));
}

TEST_F(MeterRunOnBoard, SuspendProjectRunsTheDevicesSpeedsProjectThenArmsTheChip)
{
    struct Case
    {
        std::uint8_t busSpeed;
        const char* project;
    } cases[] = {{0x04, "SusCurHs.acp"}, {0x02, "SusCurFs.acp"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.project);
        Connect(meter::EKind::SuspendCurrent, 2, Series({{500, 0, 0}}, 1));
        WriteProject("SusCurFs.acp");
        WriteProject("SusCurHs.acp");
        DeviceSpeed(c.busSpeed);
        // Another operation keeps the program busy: the project method
        // starts all the same.
        host.busy = 1;
        run->StartStop();
        ASSERT_TRUE(run->IsMeasuring());
        EXPECT_EQ(RunProjectName(), c.project);
        // The prompt comes before the project run.
        EXPECT_EQ(host.events, (Lines{"caption S&top", "message Attach the exerciser and the device to 'Main Analyzer port'",
                                      "focus", "scan", "run flag 0", "busy", "timer 250", "ccal off"}));
        // The bus speed read of the scan, the run, three seconds, mode 27,
        // a second, the ready bit 1.
        const Lines log = board->Core().LogText();
        EXPECT_NE(std::find(log.begin(), log.end(), "read (10, 1) 1"), log.end());
        EXPECT_EQ(LogFrom("write (17, 0) 1B"), (Lines{"write (17, 0) 1B", "read (17, 1) 1"}));
        ASSERT_GE(board->Clock().waits.size(), 2u);
        EXPECT_EQ(std::vector<DWORD>(board->Clock().waits.end() - 2, board->Clock().waits.end()),
                  (std::vector<DWORD>{3000, 1000}));
        run->Tick();
        // 500 counts: (500 x 1.33 - 220) x 1000 / 816.
        EXPECT_EQ(host.events.back(), "reading 545 uA 545");
    }
}

TEST_F(MeterRunOnBoard, SuspendProjectFailuresAreNamed)
{
    // No project for the device's speed.
    Connect(meter::EKind::SuspendCurrent, 2, Series({{500, 0, 0}}, 1));
    WriteProject("SusCurHs.acp");
    DeviceSpeed(0x02);
    run->StartStop();
    EXPECT_FALSE(run->IsMeasuring());
    const std::string missing = "message The measurement project " + temp.Root() + "/SusCurFs.acp is missing.";
    EXPECT_EQ(host.Count(missing), 1) << ::testing::PrintToString(host.events);
    EXPECT_EQ(host.events.back(), "ccal off");
    EXPECT_EQ(host.Count("caption &Start"), 1);

    // A file that is no project.
    Connect(meter::EKind::SuspendCurrent, 2, Series({{500, 0, 0}}, 1));
    temp.Write("SusCurHs.acp", "not a project");
    DeviceSpeed(0x04);
    run->StartStop();
    EXPECT_FALSE(run->IsMeasuring());
    const std::string unread = "message The measurement project " + temp.Root() + "/SusCurHs.acp cannot be read";
    EXPECT_EQ(std::count_if(host.events.begin(), host.events.end(),
                            [&](const std::string& e) { return e.rfind(unread, 0) == 0; }),
              1)
        << ::testing::PrintToString(host.events);

    // A scan that does not start.
    Connect(meter::EKind::SuspendCurrent, 2, Series({{500, 0, 0}}, 1));
    host.scan = [](BYTE&) { return FALSE; };
    run->StartStop();
    EXPECT_FALSE(run->IsMeasuring());
    EXPECT_EQ(host.Count("message The speed of the attached device could not be found; the measurement does not start."),
              1);

    // The chip does not get ready.
    Connect(meter::EKind::SuspendCurrent, 2, Series({{500, 0, 0}}, -1));
    WriteProject("SusCurHs.acp");
    DeviceSpeed(0x04);
    run->StartStop();
    EXPECT_FALSE(run->IsMeasuring());
    EXPECT_EQ(host.Count("message Cannot measure suspend current, check your configuration and try again!"), 1);
    EXPECT_EQ(host.busy, 0);
}

TEST_F(MeterRunOnBoard, InSimulationTheProjectMethodArmsTheChipDirectly)
{
    for (meter::EKind kind : {meter::EKind::SuspendCurrent, meter::EKind::UnconfiguredCurrent}) {
        Connect(kind, 2, Series({}, 1));
        analyzer->SetSimulationMode(TRUE);
        run->StartStop();
        ASSERT_TRUE(run->IsMeasuring());
        EXPECT_EQ(host.Count("scan"), 0);
        EXPECT_EQ(board->Core().LogText(), Lines{});
        EXPECT_EQ(board->Clock().waits, (std::vector<DWORD>{3000, 1000}));
        run->Tick();
        // The simulated chip's defaults: 307 suspend counts; the
        // unconfigured meter reads 23 counts in simulation, 8 mA here.
        EXPECT_EQ(host.events.back(), kind == meter::EKind::SuspendCurrent ? "reading 230 uA 230" : "reading 8 mA 8");
    }
}

TEST_F(MeterRunOnBoard, UnconfiguredRunsItsProjectTwiceAndReadsAfterCommandZero)
{
    Connect(meter::EKind::UnconfiguredCurrent, 0, Series({{0, 23, 0}}, 1));
    WriteProject("FullSpeed.acp");
    WriteProject("HighSpeed.acp");
    // A fixed-speed board at full speed asks the board for the device's
    // speed.
    DeviceSpeed(0x02);
    run->StartStop();
    ASSERT_TRUE(run->IsMeasuring()) << ::testing::PrintToString(host.events);
    EXPECT_EQ(RunProjectName(), "FullSpeed.acp");
    EXPECT_EQ(host.events,
              (Lines{"caption S&top", "message Attach the exerciser and the device to 'Main Analyzer port, Ic, Iu'",
                     "focus", "scan", "run flag 0", "busy", "timer 250"}));
    // The run, a stop, the run again, then the operating mode and its
    // ready bit.
    EXPECT_EQ(LogFrom("write (17, 0) 0B"), (Lines{"write (17, 0) 0B", "read (17, 1) 1"}));
    const Lines log = board->Core().LogText();
    EXPECT_GE(std::count(log.begin(), log.end(), "command 180"), 2) << ::testing::PrintToString(log);

    // Command 0 (never 165, which would stop the project's run) latches the
    // chip's reading, read from (17, 5) on this one-byte board.
    board->Core().ClearLog();
    host.events.clear();
    run->Tick();
    const Lines tick = board->Core().LogText();
    EXPECT_EQ(std::count(tick.begin(), tick.end(), "command 165"), 0);
    EXPECT_NE(std::find(tick.begin(), tick.end(), "command 0"), tick.end());
    EXPECT_EQ(tick.back(), "read (17, 5) 1");
    EXPECT_EQ(host.events, (Lines{"reading 69 mA 69"}));

    // Stop stops the engine's run (command 165) before the button.
    board->Core().ClearLog();
    host.events.clear();
    run->StartStop();
    EXPECT_EQ(board->Core().LogText(), (Lines{"command 165"}));
    EXPECT_EQ(host.events, (Lines{"caption &Start", "focus", "timer stopped", "not busy"}));

    // Closing the window while it measures stops the project's run as well.
    run->StartStop();
    ASSERT_TRUE(run->IsMeasuring());
    board->Core().ClearLog();
    run->Close();
    EXPECT_FALSE(run->IsMeasuring());
    EXPECT_EQ(board->Core().LogText(), (Lines{"command 165"}));
    EXPECT_EQ(host.busy, 0);

    // A chip that does not get ready: the operating meter's message, the
    // project stopped.
    Connect(meter::EKind::UnconfiguredCurrent, 2, Series({{0, 23, 0}}, -1));
    WriteProject("HighSpeed.acp");
    DeviceSpeed(0x04);
    run->StartStop();
    EXPECT_FALSE(run->IsMeasuring());
    EXPECT_EQ(host.Count("message Cannot measure operating current.\nCheck your connections and try again."), 1);
    EXPECT_EQ(board->Core().LogText().back(), "command 165");
}

TEST_F(MeterRunOnBoard, VccMeterTakesItsEntriesAndAddsThePullUpCurrent)
{
    // Refused entries: the message, the entry selected, nothing reaches
    // the board.
    struct Case
    {
        const char* vcc;
        const char* pullUp;
        bool open;
        const char* refusal;
    } refused[] = {
        {"5.51", "1.5", false, "select vcc"},
        {"1.5.", "1.5", false, "select vcc"},
        {"5", "0", false, "select pull-up"},
        {"5", "16", false, "select pull-up"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(std::string(c.vcc) + " " + c.pullUp);
        Connect(meter::EKind::SuspendCurrentVcc, 1, Series({{1, 0, 0}}, 1));
        host.entries = {c.vcc, c.pullUp, c.open};
        run->StartStop();
        EXPECT_FALSE(run->IsMeasuring());
        EXPECT_EQ(host.events.size(), 2u);
        EXPECT_EQ(host.events.back(), c.refusal);
        EXPECT_TRUE(board->Core().LogText().empty());
        EXPECT_FALSE(run->CheckEntries());
    }

    Connect(meter::EKind::SuspendCurrentVcc, 1, Series({{1, 0, 0}, {0, 0, 0}}, 1));
    host.entries = {"5", "1.5", false};
    run->StartStop();
    ASSERT_TRUE(run->IsMeasuring());
    EXPECT_EQ(host.events[1], "message Attach the host and the device to 'Main Analyzer port, Ic, Is, Iu'");
    EXPECT_EQ(LogFrom("command 150"), (Lines{"command 150", "command 165", "write (17, 0) 1B", "read (17, 1) 1"}));
    // Entries typed while it measures count only from the next start.
    host.entries = {"1.5", "15", false};
    run->Tick();
    // The bar shows the chip's count, the label the microamperes; the
    // one-byte register is the whole count (nothing of the chip's default
    // 307 stays).
    EXPECT_EQ(host.events.back(), "reading 302uA 1");
    EXPECT_FALSE(LogFrom("read (17, 4) 1").empty()) << "a one-byte board's reading";
    run->Tick();
    EXPECT_EQ(host.events.back(), "reading 0uA 0");
    // The operation lock ends it too.
    host.locked = true;
    run->Tick();
    EXPECT_FALSE(run->IsMeasuring());
    EXPECT_EQ(host.busy, 0);

    // Open: 99999 kOhm on the page, whatever the edit holds.
    host.entries = {"5", "", true};
    ASSERT_TRUE(run->CheckEntries());
    const std::vector<CString> page = run->PrintLines();
    EXPECT_EQ(page[1], "Vcc : 5.000 (V)");
    EXPECT_EQ(page[2], "R Pull-Up : 99999.000 (KOhm)");
    EXPECT_EQ(page[3], "Measured Value : 0uA");
}

} // namespace
