// The meters' start, stop and tick steps on the simulated board: the run
// engine, the analyzer hardware object and its current chip are the real
// ones; the board's current chip is the simulator's (mode, status bits that
// rise after some reads, a scripted series of readings). What reaches the
// board is read back from its access log; what the meter tells the program
// and its window is written down by the host; the settling wait goes to a
// clock that only counts it.
#include "app/analysis/ChartDoc.h"
#include "app/analysis/ui/MeterRun.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/AnalyzerHost.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/RunEngine.h"
#include "app/projects/RunHost.h"

#include "app/hardware/HwTestSupport.h"
#include "app/analysis/ui/board/MeasureBoardHosts.h"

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
        host.events.clear();
        CoreSpec core;
        core.boardType = boardType;
        core.currentChip = chip;
        core.currentChip.modelled = true;
        board = std::make_unique<hwtest::UsbBoard>(core);
        ASSERT_TRUE(board->Ready());
        // The bitstreams a reprogramming loads (a fixed-speed board is
        // programmed for the meter's speed).
        for (const char* name : {"QELT15B4HE.bpf", "QELT15B4FE.bpf", "QELT30B2A.bpf", "QELT30B4A.bpf"})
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

    testsupport::TempFolder temp;
    std::unique_ptr<hwtest::UsbBoard> board;
    MeterAnalyzerHost analyzerHost;
    MeterRunHost runHost;
    RecordingMeterHost host;
    CAnalPrjSettings settings;
    std::unique_ptr<CAnalyzerHardware> analyzer;
    std::unique_ptr<CRunEngine> engine;
    std::unique_ptr<CMeterRun> run;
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
        EXPECT_LE(host.Count("message Hardware not found."), c.message ? 1 : 0);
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

} // namespace
