// An advanced performance project's run on the simulated board: the run
// engine, the analyzer hardware object and the interface are the real
// ones, the board latches its counters and timers at command 180 and
// raises the sample-ready bit after a few status reads. The charts and
// the report are real documents without windows; what the run tells the
// program and its window is written down by the host. The values shown
// are checked against a Python oracle computing them from the board's
// register values.
#include "app/analysis/ChartDoc.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/exerciser/ExrCommand.h"
#include "app/projects/RunEngine.h"
#include "app/projects/capture/AnalAdvPADoc.h"
#include "app/projects/capture/AnalAdvPASettings.h"
#include "app/projects/capture/AnalPADoc.h"
#include "app/projects/capture/CustomPerfRun.h"
#include "app/projects/capture/EasyPerfRun.h"
#include "app/projects/capture/PerfSamplingRun.h"
#include "app/reports/PerfRunReport.h"
#include "app/reports/ReportsDoc.h"
#include "app/sequencer/Sequencer.h"
#include "platform/MessageBox.h"

#include "app/hardware/HwTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "support/RunHosts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

using boardsim::BoardCore;
using boardsim::CoreSpec;
using hwtest::Lines;

// The program around the engine, with the performance hardware mode asked;
// its messages go to the list of the run's other host.
class PerfRunEngineHost : public testsupport::CRecordingRunHost
{
public:
    PerfRunEngineHost() { required = perfrun::kHardwareMode; }

    // Borrowed, not owned. Connect points it at the other host's event list before the engine can
    // run; ShowMessage uses it without a null check.
    Lines* messages = nullptr;
    // The prefix is the same as in RecordingPerfHost, so a test finds a message in the one list,
    // in its order, whichever host was told.
    void ShowMessage(const CString& text) override { messages->push_back("message " + text.str()); }
};

// The application, the window and the frame's result windows as a test
// sees them.
class RecordingPerfHost : public IPerfRunHost
{
public:
    // Nesting count of BeginBusy and EndBusy. A run that has ended must bring it back to 0; a
    // second end would take it to -1.
    int busy = 0;
    // Set by LockOperation and cleared by EndBusy, so it reads true only between a stop request
    // and the end of the run.
    bool locked = false;
    bool keepAlives = false;
    // What AskOkCancel answers (true: OK).
    bool answer = true;
    // The period last asked for, or -1 while no timer is set.
    int timerMs = -1;
    // The calls in the order they came, which several tests compare as a whole list. Overrides
    // with an empty body, and LockOperation, leave no entry here.
    Lines events;
    // Owns the open charts by id. Erasing an entry plays the user closing that window, and
    // pointers to the chart end with it.
    std::map<int, std::unique_ptr<CChartDoc>> charts;
    std::map<int, std::unique_ptr<CReportsDoc>> reports;
    // Counts up only, so the id of a closed chart is not given to a later one and FindChart keeps
    // answering null for it.
    int nextChart = 100;

    int GetBusyCount() const override { return busy; }
    void BeginBusy() override
    {
        ++busy;
        events.push_back("busy");
    }
    // Also lifts the operation lock, so a stop request does not outlast its run.
    void EndBusy() override
    {
        --busy;
        locked = false;
        events.push_back("not busy");
    }
    void LockOperation() override { locked = true; }
    bool IsOperationLocked() const override { return locked; }
    void SetRequiredHardwareMode(int) override {}
    bool IsKeepAliveGenerationOn() const override { return keepAlives; }
    void ShowMessage(const CString& text) override { events.push_back("message " + text.str()); }
    // The caption may be null, and the brackets are then left out: "ask Sampling takes 10 seconds!
    // [Sampling Time]" has one, the exerciser question has none. The answer is whatever the test
    // set beforehand.
    bool AskOkCancel(const CString& text, const char* caption) override
    {
        events.push_back("ask " + text.str() + (caption ? std::string(" [") + caption + "]" : std::string()));
        return answer;
    }
    void ClearUsbDeviceOpen() override {}
    void HideStatusProgress() override {}
    void SetRunButtonText(const char* text) override { events.push_back(std::string("button ") + text); }
    void EnableRunButton(bool) override {}
    void ShowProgramPage() override { events.push_back("program page"); }
    // Only notes the period; no timer fires. The tests call OnTimer themselves, so the number of
    // ticks does not depend on real time.
    void SetTimer(int ms) override
    {
        timerMs = ms;
        events.push_back("timer " + std::to_string(ms));
    }
    void KillTimer() override
    {
        timerMs = -1;
        events.push_back("timer killed");
    }
    void MinimiseChildren() override { events.push_back("minimised"); }
    void MaximiseActiveChild() override { events.push_back("maximised"); }
    void TileVertically() override { events.push_back("tiled"); }
    // The map takes ownership and the caller gets a plain pointer, valid until the chart is
    // erased.
    CChartDoc* NewChart(const CString& title) override
    {
        const int id = nextChart++;
        auto chart = std::make_unique<CChartDoc>(id);
        chart->SetTitle(title.c_str());
        events.push_back("chart " + title.str());
        return (charts[id] = std::move(chart)).get();
    }
    void CreateChartControl(CChartDoc&) override {}
    CChartDoc* FindChart(int id) override
    {
        const auto it = charts.find(id);
        return it == charts.end() ? nullptr : it->second.get();
    }
    void CloseAllCharts() override { charts.clear(); }
    // Lays out a real report from the shape and files it under the id it gives itself. The header
    // must be in place before samples are added as columns.
    int OpenReport(const perfrun::SReportShape& shape) override
    {
        auto report = std::make_unique<CReportsDoc>();
        perfreport::LayoutRunReportHeader(*report, shape);
        report->UpdateTotal();
        // Stays 1 while the run feeds the report; EndReport sets it to 0, and the five-sample test
        // checks both.
        report->m_bFirstShow = 1;
        const int id = report->GetReportId();
        reports[id] = std::move(report);
        events.push_back("report");
        return id;
    }
    // Uses find and not the map's index operator, which would add an empty entry for an unknown id
    // and so change the number of reports the tests check.
    CReportsDoc* Report(int id)
    {
        const auto it = reports.find(id);
        return it == reports.end() ? nullptr : it->second.get();
    }
    bool IsReportOpen(int id) override { return Report(id) != nullptr; }
    // The id must belong to an open report: the pointer is used unchecked here, in AddReportRow
    // and in EndReport. IsReportOpen is the question that may be put for a closed one.
    bool IsReportFull(int id) override { return Report(id)->GetTableSet().IsFull(); }
    // Despite the name, a sample becomes a new column: each row of the report gains one cell.
    void AddReportRow(int id, const perfrun::SReportShape& shape, const perfrun::SSample& sample) override
    {
        perfreport::AddRunSampleColumn(*Report(id), shape, sample);
        Report(id)->UpdateTotal();
    }
    void EndReport(int id, bool) override { Report(id)->m_bFirstShow = 0; }

    // Counts entries equal to the whole text, prefix included. The count runs over everything
    // since the list was last cleared.
    int Count(const std::string& event) const
    {
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }
};

// A simulated board with the real hardware object, engine and run on top. The members are declared
// so that the run is destroyed first, then the engine, then the analyzer, and the board and hosts
// they point to only after them.
class PerfSamplingOnBoard : public ::testing::Test
{
protected:
    void Connect(const CoreSpec& spec = ReadyAfter(2))
    {
        // Users go before what they use, so a second Connect does not leave the run or engine
        // holding a board that is gone.
        run.reset();
        engine.reset();
        analyzer.reset();
        board = std::make_unique<hwtest::UsbBoard>(spec);
        ASSERT_TRUE(board->Ready());
        // The files go into the folder that systemDataDir names below. Their content is filler;
        // only the names and the presence of the files are provided for.
        for (const char* name : {"QELT30B2P.bpf", "QELT30B2A.bpf", "QELT30B4P.bpf", "QELT30B4A.bpf"})
            temp.Write(name, std::string(1000, 'b'));
        board->Host().systemDataDir = (temp.Root() + "/").c_str();
        // The host's view of the board type; ReadyAfter gives the simulated core the same value,
        // 2.
        board->Host().boardType = 2;
        // Joins the engine's messages to the run's events, so that tests can check their order
        // against the timer and button calls.
        engineHost.messages = &host.events;
        analyzer = std::make_unique<CAnalyzerHardware>();
        analyzer->SetInterface(&board->Interface());
        analyzer->SetHost(&analyzerHost, &board->Clock());
        // The tests judge a run by the board's access log, so the hardware object has to work on
        // the interface set above.
        analyzer->SetSimulationMode(FALSE);
        engine = std::make_unique<CRunEngine>(analyzer.get());
        // The engine gets the same clock as the analyzer and the board, so they share one notion
        // of time.
        engine->SetRunHost(&engineHost, &board->Clock());
        run = std::make_unique<CPerfSamplingRun>(project, *engine, *analyzer, host);
    }
    // A core that raises its sample-ready bit after the given number of status reads. A larger
    // number means ticks that bring no sample, which is why the tests tick in bounded loops.
    static CoreSpec ReadyAfter(int reads)
    {
        CoreSpec spec;
        spec.boardType = 2;
        spec.sampleReadyAfter = reads;
        return spec;
    }
    BoardCore& Core() { return board->Core(); }
    // Ticks until the run has shown n more samples (at most a bound of
    // ticks, so a board that never gets ready fails the test).
    void TickUntilSamples(int n)
    {
        // The target is relative to the samples already shown, so calls can follow one another
        // within a run.
        const int target = run->GetSampleNumber() + n;
        for (int i = 0; i < 100 && run->GetSampleNumber() < target && run->IsRunning(); ++i)
            run->OnTimer();
        // Fails when the run ended early or the bound was reached, and also when one tick showed
        // more samples than asked for.
        ASSERT_EQ(run->GetSampleNumber(), target);
    }
    // The samples the board latched, from the access log: one per command
    // 180 (the run's own start latches the first).
    int Latched() const
    {
        // Counts over the whole log, so a test that uses this number must not clear the log on the
        // way. The simulated register values are looked up by it.
        const Lines log = board->Core().LogText();
        return static_cast<int>(std::count(log.begin(), log.end(), "command 180"));
    }

    testsupport::TempFolder temp;
    std::unique_ptr<hwtest::UsbBoard> board;
    testsupport::CQuietAnalyzerHost analyzerHost;
    PerfRunEngineHost engineHost;
    RecordingPerfHost host;
    // Default settings already want the counts chart: tests that change nothing get "Events Count
    // Chart".
    CAnalAdvPASettings project;
    std::unique_ptr<CAnalyzerHardware> analyzer;
    std::unique_ptr<CRunEngine> engine;
    std::unique_ptr<CPerfSamplingRun> run;
};

// The rows of a report table as texts, cells joined by "|".
Lines TableRows(CReportsDoc& report, int table)
{
    // An absent table and a table without rows both give an empty list.
    Lines rows;
    const CReportTable* t = report.GetTableSet().GetTable(table);
    if (!t)
        return rows;
    for (int r = 0; r < t->GetRowCount(); ++r) {
        std::string row;
        // Cells are stored in one flat list, so a cell is found from its row's start. A row of n
        // cells has n - 1 bars, and an empty first cell leaves a leading one, as in
        // "|0.000us|2ms".
        for (int c = 0; c < t->GetRowCellCount(r); ++c)
            row += (c ? "|" : "") + t->GetCell(t->GetRowStart(r) + c).m_strText.str();
        rows.push_back(row);
    }
    return rows;
}

// --- checks before a run ------------------------------------------------------------------------

TEST(PerfRunFigures, TimerPeriodSamplingSecondsAndTimeTexts)
{
    // With the first argument false the period is 1 ms whatever the interval. With true, the
    // interval in microseconds becomes milliseconds, 2000 giving 2; 500 us is less than one
    // millisecond and gives 1000, not 0.
    EXPECT_EQ(perfrun::TimerPeriodMs(false, 500), 1);
    EXPECT_EQ(perfrun::TimerPeriodMs(true, 500), 1000);
    EXPECT_EQ(perfrun::TimerPeriodMs(true, 2000), 2);
    EXPECT_EQ(perfrun::TimerPeriodMs(true, 60000000), 60000);
    // A product past 32 bits: 10 min times 1000 samples.
    EXPECT_EQ(perfrun::SamplingSeconds(600000000, 1000), 600000);
    // 500 us times 10000 samples is 5,000,000 us, thus 5 seconds.
    EXPECT_EQ(perfrun::SamplingSeconds(500, 10000), 5);
    EXPECT_EQ(perfrun::SamplingSeconds(1000000, 10), 10);
    // The time is the sample's index times the interval: 3 times 2000 us is 6000 us, shown as
    // "6ms". The first sample is at zero and keeps the microsecond form.
    EXPECT_EQ(perfrun::SampleTimeText(0, 2000).str(), "0.000us");
    EXPECT_EQ(perfrun::SampleTimeText(3, 2000).str(), "6ms");
    EXPECT_EQ(perfrun::CounterLegend("Bus_Reset_Count", 17).str(), "Bus_Reset_Count(17)");
    EXPECT_EQ(perfrun::ExpressionLegend("Rate", 1.5, "").str(), "Rate(1.500)");
    // An error text replaces the whole legend, name included.
    EXPECT_EQ(perfrun::ExpressionLegend("Rate", 0, "Divided by zero.").str(), "Divided by zero.");
    // Chart values are whole millionths, cut toward zero: -2.0000019 becomes -2000001.9 and then
    // -2000001, where rounding would give -2000002. An expression with an error is drawn as 0.
    EXPECT_EQ(perfrun::ExpressionChartValue(-2.0000019, ""), -2000001);
    EXPECT_EQ(perfrun::ExpressionChartValue(5, "Divided by zero."), 0);
}

// Each case must end in OnRun before the board is touched, with exactly the listed events. No
// button event may appear either, since the lists are compared whole.
TEST_F(PerfSamplingOnBoard, RefusalsLeaveTheBoardAlone)
{
    struct Case
    {
        const char* what;
        // Changes fresh default settings, so a case names only what makes it differ.
        std::function<void(CAnalAdvPASettings&)> set;
        bool answer;
        Lines events;
    } cases[] = {
        {"nothing wanted", [](CAnalAdvPASettings& s) { s.m_bCountsChart = 0; }, true,
         {"message Nothing to show."}},
        {"only an expressions chart, its expressions disabled",
         [](CAnalAdvPASettings& s) {
             s.m_bCountsChart = 0;
             s.m_bExprChart = 1;
             s.m_expressions.AddExpression("Sum", "P1Count+P2Count", "");
             // A chart whose expressions are all disabled counts as nothing to show, although the
             // chart itself is switched on.
             s.m_expressions.SetExpressionEnabled(0, 0);
         },
         true, {"message Nothing to show."}},
        {"1 Sec x 10 into the file: asked, Cancel",
         [](CAnalAdvPASettings& s) {
             s.SetOptions(CAnalPrjSettings::optPerformanceFile, CAnalPrjSettings::optNoPerformanceFile);
             // 1,000,000 us times 10 samples is 10 seconds.
             s.m_dwTimeInterval = 1000000;
             s.m_dwSampleCount = 10;
         },
         false, {"ask Sampling takes 10 seconds! [Sampling Time]"}},
        {"10 min x 1000 into the file",
         [](CAnalAdvPASettings& s) {
             s.SetOptions(CAnalPrjSettings::optPerformanceFile, CAnalPrjSettings::optNoPerformanceFile);
             // 600,000,000 us times 1000 is 6e11 us. Held in 32 unsigned bits the product would
             // wrap to 2,999,545,856 and the question would speak of 2999 seconds.
             s.m_dwTimeInterval = 600000000;
             s.m_dwSampleCount = 1000;
         },
         false, {"ask Sampling takes 600000 seconds! [Sampling Time]"}},
        {"10 ms x 1000 into the file",
         [](CAnalAdvPASettings& s) {
             s.SetOptions(CAnalPrjSettings::optPerformanceFile, CAnalPrjSettings::optNoPerformanceFile);
             // The same 10 seconds from a short interval and many samples: the product decides,
             // not the interval alone.
             s.m_dwTimeInterval = 10000;
             s.m_dwSampleCount = 1000;
         },
         false, {"ask Sampling takes 10 seconds! [Sampling Time]"}},
        {"an exerciser program no state starts: OK abandons",
         [](CAnalAdvPASettings& s) {
             // The program has a transfer, but the first state's start action is 0, so nothing
             // would start it. Here OK gives the run up, while for the sampling question it is
             // Cancel that does.
             s.m_transfers.AddNew();
             s.m_sequencer.GetState(0)->SetAction(CSeqState::StartExerciser, 0);
         },
         true, {"ask Select Run Exerciser to enable exercising "}},
    };
    // One board serves all cases, so the events and the access log are cleared before each.
    Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAnalAdvPASettings settings;
        c.set(settings);
        // A run of its own for the case's settings, on the fixture's engine and hardware.
        CPerfSamplingRun refused(settings, *engine, *analyzer, host);
        host.events.clear();
        host.answer = c.answer;
        Core().ClearLog();
        refused.OnRun();
        EXPECT_EQ(host.events, c.events);
        EXPECT_FALSE(refused.IsRunning());
        // An empty log shows that no access reached the board, not even a status read.
        EXPECT_TRUE(Core().LogText().empty());
    }
}

// 500 us times 10000 samples is 5 seconds: not asked. (The board is
// unplugged, so the run ends at its start.) An old output file stays.
TEST_F(PerfSamplingOnBoard, FiveSecondsIntoTheFileAreNotAskedAndTheOldFileStays)
{
    const std::string old = temp.Write("old.paf", "kept");
    project.SetOptions(CAnalPrjSettings::optPerformanceFile, CAnalPrjSettings::optNoPerformanceFile);
    project.m_dwTimeInterval = 500;
    project.m_dwSampleCount = 10000;
    project.m_strPerformanceOutput = old.c_str();
    Connect();
    // Unplugged only after Connect, so the hardware is set up normally and found missing when the
    // run starts.
    board->Bus().Unplug(hwtest::UsbBoard::PathOf(0));
    // Cancel would end the run at a question. The hardware message below can then only come if
    // none was asked.
    host.answer = false;
    run->OnRun();
    EXPECT_FALSE(run->IsRunning());
    for (const std::string& e : host.events)
        EXPECT_EQ(e.rfind("ask", 0), std::string::npos) << e;
    EXPECT_EQ(host.Count("message Hardware not found."), 1);
    std::ifstream kept(old);
    // The run got past the checks and failed at the hardware; the earlier output must not have
    // been emptied by then.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
}

// --- the loop --------------------------------------------------------------------------------------

TEST_F(PerfSamplingOnBoard, StopEndsTheRunAtTheNextTickOnce)
{
    // OnRun both starts and stops. The second call only asks for the stop, and a later tick
    // carries it out.
    Connect();
    run->OnRun();
    ASSERT_TRUE(run->IsRunning());
    EXPECT_EQ(host.busy, 1);
    EXPECT_EQ(host.timerMs, 1);
    EXPECT_EQ(host.Count("chart Events Count Chart"), 1);
    // A single result window is maximised; with two, the next test sees them minimised and tiled.
    EXPECT_EQ(host.Count("maximised"), 1);
    TickUntilSamples(1);

    host.events.clear();
    run->OnRun();
    // Only the button changes at the request: the run still holds its timer and busy mark, and the
    // lock stays on until the run ends.
    EXPECT_EQ(host.events, Lines({"button &Run"}));
    EXPECT_TRUE(host.locked);
    // Cleared so that the count of command 165 covers only the stop.
    Core().ClearLog();
    // Ticks until the board has a sample: the stop comes with it.
    for (int i = 0; i < 10 && run->IsRunning(); ++i)
        run->OnTimer();
    EXPECT_FALSE(run->IsRunning());
    const Lines log = Core().LogText();
    EXPECT_EQ(std::count(log.begin(), log.end(), "command 165"), 1);
    EXPECT_EQ(host.Count("not busy"), 1);
    EXPECT_EQ(host.busy, 0);
    EXPECT_EQ(host.timerMs, -1);
    // A late tick or a Cancel after the end must do nothing; a second "not busy" would unbalance
    // the busy count.
    run->OnTimer();
    run->Cancel();
    EXPECT_EQ(host.Count("not busy"), 1);
}

// The run watches its windows through the host. It goes on while one is left and ends by itself
// once none is.
TEST_F(PerfSamplingOnBoard, ClosingEveryResultWindowEndsTheRun)
{
    project.m_bTimesChart = 1;
    Connect(ReadyAfter(1));
    run->OnRun();
    ASSERT_TRUE(run->IsRunning());
    EXPECT_EQ(host.Count("minimised"), 1);
    EXPECT_EQ(host.Count("tiled"), 1);
    TickUntilSamples(1);
    // One closed: the other goes on.
    host.charts.erase(run->GetChartId(perfrun::ChartCounts));
    // Also proves that the run is still alive, since the helper fails if the target is not
    // reached.
    TickUntilSamples(1);
    host.charts.clear();
    for (int i = 0; i < 10 && run->IsRunning(); ++i)
        run->OnTimer();
    EXPECT_FALSE(run->IsRunning());
    EXPECT_EQ(host.Count("not busy"), 1);
}

TEST_F(PerfSamplingOnBoard, AnUnpluggedBoardEndsTheRunWithItsMessage)
{
    Connect();
    run->OnRun();
    ASSERT_TRUE(run->IsRunning());
    // Leaves only the events of the ending for the comparison below.
    host.events.clear();
    board->Bus().Unplug(hwtest::UsbBoard::PathOf(0));
    run->OnTimer();
    EXPECT_FALSE(run->IsRunning());
    // The exact order matters: the timer, the busy mark and the button are put back before the
    // message is shown.
    EXPECT_EQ(host.events, Lines({"timer killed", "not busy", "button &Run", "message Hardware not found."}));
}

TEST_F(PerfSamplingOnBoard, AFailedReadEndsTheRunSilently)
{
    Connect(ReadyAfter(1));
    run->OnRun();
    ASSERT_TRUE(run->IsRunning());
    host.events.clear();
    // Every tick's reads fail (the interface tries an access again).
    for (int i = 0; i < 5 && run->IsRunning(); ++i) {
        // The next three accesses fail. A single failure could be made good by the repeated access
        // and the run would go on.
        for (int n = 1; n <= 3; ++n)
            Core().FailAccess(n);
        run->OnTimer();
    }
    EXPECT_FALSE(run->IsRunning());
    EXPECT_EQ(host.Count("not busy"), 1);
    // Unlike an unplugged board, a failed read gives no message; only the end of the run shows.
    for (const std::string& e : host.events)
        EXPECT_EQ(e.rfind("message", 0), std::string::npos) << e;
}

// A failed start must leave the window as it was: no busy mark, the button back at "&Run", and the
// message as the last event.
TEST_F(PerfSamplingOnBoard, ARunOnAnUnpluggedBoardDoesNotStart)
{
    Connect();
    board->Bus().Unplug(hwtest::UsbBoard::PathOf(0));
    run->OnRun();
    EXPECT_FALSE(run->IsRunning());
    EXPECT_EQ(host.busy, 0);
    EXPECT_EQ(host.Count("message Hardware not found."), 1);
    EXPECT_EQ(host.Count("button &Run"), 1);
    EXPECT_EQ(host.events.back(), "message Hardware not found.");
}

// Five samples into the three charts and the report's seven tables; the
// values and texts as a Python oracle computes them from the registers.
TEST_F(PerfSamplingOnBoard, FiveSamplesFillTheChartsAndTheReport)
{
    // The counts chart is on by default, so these two make three charts; the three report groups
    // join them.
    project.m_bTimesChart = 1;
    project.m_bExprChart = 1;
    project.m_bCountsReport = 1;
    project.m_bTimesReport = 1;
    project.m_bExprReport = 1;
    project.m_dwTimeInterval = 2000;
    project.m_expressions.AddExpression("Rate", "P1Count/P1Time", "/us");
    // Checks precedence too: the product is taken before the subtraction, as the oracle's formula
    // does.
    project.m_expressions.AddExpression("Mix", "P2Count-P3Count*2+P4Time", "x");
    // The divisor is zero whatever the board counts, so each sample takes the error path in
    // legend, chart and report.
    project.m_expressions.AddExpression("Zero", "P1Count/(P2Count-P2Count)", "u");
    Connect(ReadyAfter(2));
    run->OnRun();
    ASSERT_TRUE(run->IsRunning());
    ASSERT_EQ(host.reports.size(), 1u);
    // The host owns the report and keeps it open to the end of the test, so the reference stays
    // valid.
    CReportsDoc& report = *host.reports.begin()->second;

    // Eight raw numbers per sample, a count and then a time for each of the four counters. The
    // script splits them by that order.
    std::string registers;
    std::vector<std::array<std::string, 3>> shown;  // legends, chart values, report cells
    for (int s = 0; s < 5; ++s) {
        TickUntilSamples(1);
        // The sample just shown is the one the last command 180 latched.
        const int latched = Latched();
        for (int i = 0; i < 4; ++i)
            registers += std::to_string(boardsim::Chip2Count(latched, i)) + " " +
                         std::to_string(boardsim::Chip2Time(latched, i)) + " ";
        CChartDoc* expr = host.FindChart(run->GetChartId(perfrun::ChartExpressions));
        ASSERT_NE(expr, nullptr);
        std::array<std::string, 3> line;
        for (int i = 0; i < 3; ++i) {
            // Index 0 of a chart's values and labels is the sample just shown, so each round reads
            // the same place before the next sample arrives.
            line[0] += expr->GetLegend(i).str() + ";";
            line[1] += std::to_string(expr->m_values[static_cast<size_t>(i)][0]) + ";";
        }
        // Table 2 holds the expressions. Its newest sample is the last cell of a row, the part
        // after the last bar.
        const Lines cells = TableRows(report, 2);
        for (const std::string& row : cells)
            line[2] += row.substr(row.rfind('|') + 1) + ";";
        shown.push_back(line);
        EXPECT_EQ(expr->m_strLabels[0].str(), perfrun::SampleTimeText(s, 2000).str());

        CChartDoc* counts = host.FindChart(run->GetChartId(perfrun::ChartCounts));
        ASSERT_NE(counts, nullptr);
        // A count is the low 24 bits of its register.
        EXPECT_EQ(counts->m_values[0][0], static_cast<int64_t>(boardsim::Chip2Count(latched, 0) & 0xFFFFFF));
        // The counter's name, then its count.
        const std::string legend = counts->GetLegend(1).str();
        const std::string tail = "_Count(" + std::to_string(boardsim::Chip2Count(latched, 1) & 0xFFFFFF) + ")";
        // Without this check a legend shorter than the tail would make the subtraction below wrap
        // and substr throw.
        ASSERT_GE(legend.size(), tail.size());
        EXPECT_EQ(legend.substr(legend.size() - tail.size()), tail);
        CChartDoc* times = host.FindChart(run->GetChartId(perfrun::ChartTimes));
        ASSERT_NE(times, nullptr);
        // A time is the low 30 bits of its register divided by 60, the remainder dropped: 125
        // gives 2 us.
        EXPECT_EQ(times->m_values[3][0], static_cast<int64_t>((boardsim::Chip2Time(latched, 3) & 0x3FFFFFFF) / 60));
    }

    // The oracle takes the raw registers and repeats masks, division and formulas on its own. It
    // prints three lines per sample, legends, chart values and report cells, in the order the test
    // collected them. Legends have three decimals, cells two and the unit, and chart values are
    // cut to whole millionths.
    const std::string script = R"py(
import sys, math
v = [int(x) for x in sys.argv[1:]]
for s in range(len(v) // 8):
    r = v[8 * s: 8 * s + 8]
    c = [r[2 * i] & 0xFFFFFF for i in range(4)]
    t = [(r[2 * i + 1] & 0x3FFFFFFF) // 60 for i in range(4)]
    rate = c[0] / t[0]
    mix = c[1] - c[2] * 2.0 + t[3]
    exprs = [("Rate", rate, "/us", ""), ("Mix", mix, "x", ""), ("Zero", 0.0, "u", "Divided by zero.")]
    legends = "".join((e or "%s(%.3f)" % (n, x)) + ";" for n, x, u, e in exprs)
    values = "".join(str(0 if e else int(math.trunc(x * 1000000))) + ";" for n, x, u, e in exprs)
    cells = "".join((e or "%.2f%s" % (x, u)) + ";" for n, x, u, e in exprs)
    print(legends); print(values); print(cells)
)py";
    std::vector<std::string> args{"/usr/bin/python3", "-c", script};
    // Splitting on white space drops the trailing blank, so no empty argument reaches the script's
    // int().
    std::istringstream words(registers);
    for (std::string w; words >> w;)
        args.push_back(w);
    std::string out;
    ASSERT_EQ(testsupport::RunProgram(args, out), 0);
    std::istringstream lines(out);
    for (const auto& line : shown) {
        for (const std::string& mine : line) {
            // Starts empty for each line, so a script that prints too few lines shows up as a
            // mismatch.
            std::string theirs;
            std::getline(lines, theirs);
            EXPECT_EQ(mine, theirs);
        }
    }

    // The seven tables: the time row and its separator, then the groups.
    EXPECT_EQ(report.GetTableSet().GetTableCount(), 7);
    const Lines time = TableRows(report, 0);
    ASSERT_EQ(time.size(), 1u);
    // The time row has no name, so its first cell is empty and the text begins with a bar.
    std::string times;
    for (int s = 0; s < 5; ++s)
        times += "|" + perfrun::SampleTimeText(s, 2000).str();
    EXPECT_EQ(time[0], times);
    EXPECT_EQ(TableRows(report, 2).size(), 3u);
    EXPECT_EQ(TableRows(report, 3).size(), 1u);
    EXPECT_EQ(TableRows(report, 4).size(), 4u);
    EXPECT_EQ(TableRows(report, 5).size(), 1u);
    ASSERT_EQ(TableRows(report, 6).size(), 4u);
    // Five bars mean a name cell and five samples. The separator rows must grow with the others,
    // or the columns would no longer line up.
    for (int t = 0; t < 7; ++t)
        for (const std::string& row : TableRows(report, t))
            EXPECT_EQ(std::count(row.begin(), row.end(), '|'), 5) << "table " << t << ": " << row;
    // Still 1 because the run goes on; after the stop below it must be 0.
    EXPECT_EQ(report.m_bFirstShow, 1);

    run->OnRun();
    for (int i = 0; i < 10 && run->IsRunning(); ++i)
        run->OnTimer();
    EXPECT_FALSE(run->IsRunning());
    EXPECT_EQ(report.m_bFirstShow, 0);
}

// --- easy projects -------------------------------------------------------------------------------

// An easy project's run: the preset "GP_DataRateFS.app" (Data Rate at full
// speed) in the test's easy performance folder, with two expressions, its
// own interval and a first state that starts the exerciser.
class EasyPerfOnBoard : public PerfSamplingOnBoard
{
public:
    void SetUp() override
    {
        // Category 0, item 5 and speed 1 together select the preset file written in Start.
        easyProject.m_nCategory = 0;
        easyProject.m_selectedItems = {5};
        easyProject.SetAnalyzerSpeed(1);
        easyProject.m_dwTimeInterval = 2000;
        CAnalAdvPASettings& preset = presetDoc.GetSettings();
        // Differs from the easy project's 2000 on purpose, so a test can tell whose interval the
        // run used.
        preset.m_dwTimeInterval = 1000000;
        preset.m_expressions.AddExpression("Rate", "P1Count/P1Time", "/us");
        preset.m_expressions.AddExpression("Sum", "P1Count+P2Count", "x");
    }
    // The preset written, the board connected (once), the easy run made.
    void Start(bool presetStartsExerciser)
    {
        // The earlier run goes first, as it refers to the engine and the analyzer.
        easy.reset();
        presetDoc.GetSettings().m_sequencer.GetState(0)->SetAction(CSeqState::StartExerciser,
                                                                     presetStartsExerciser ? 1 : 0);
        // The run reads the preset from this file and only in OnRun. A case may therefore delete
        // or replace it after Start, while later changes to presetDoc do not reach the run.
        ASSERT_TRUE(presetDoc.OnSaveDocument((PresetDir() + "GP_DataRateFS.app").c_str()));
        // One board for the test: a case of a table starts on the same one.
        if (!board)
            Connect(ReadyAfter(1));
        easy = std::make_unique<CEasyPerfRun>(easyProject, PresetDir().c_str(), *engine, *analyzer, host);
    }
    // Ends in a slash, because file names are appended directly.
    std::string PresetDir() const { return temp.Root() + "/"; }
    void TickUntilEasySamples(int n)
    {
        // Samples are counted on the inner sampling run, but the ticks go through the easy run, as
        // they do from its window.
        CPerfSamplingRun& sampling = easy->GetSampling();
        const int target = sampling.GetSampleNumber() + n;
        for (int i = 0; i < 100 && sampling.GetSampleNumber() < target && sampling.IsRunning(); ++i)
            easy->OnTimer();
        ASSERT_EQ(sampling.GetSampleNumber(), target);
    }

    CAnalPASettings easyProject;
    CAnalAdvPADoc presetDoc;
    std::unique_ptr<CEasyPerfRun> easy;
    // Takes the message boxes that do not come through the host, such as those for a preset that
    // cannot be opened.
    platform::ScriptedMessageBoxes boxes;
};

TEST_F(EasyPerfOnBoard, RefusalsShowTheirMessageAndRunNothing)
{
    struct Case
    {
        const char* what;
        // Applied after Start, since two of the cases tamper with the preset file that Start
        // writes.
        std::function<void(EasyPerfOnBoard&)> set;
        // Told through the window, or in a box of its own.
        Lines events;
        // A part of the expected box text; empty means that no box may appear.
        std::string box;
    } cases[] = {
        {"no item chosen", [](EasyPerfOnBoard& t) { t.easyProject.m_selectedItems.clear(); },
         {"message Nothing to report"}, ""},
        {"the report not wanted", [](EasyPerfOnBoard& t) { t.easyProject.m_bShowReport = 0; },
         {"message Nothing to report"}, ""},
        {"the preset missing",
         [](EasyPerfOnBoard& t) { std::remove((t.PresetDir() + "GP_DataRateFS.app").c_str()); }, {}, "GP_DataRateFS.app"},
        {"the preset of another kind",
         [](EasyPerfOnBoard& t) {
             // A sound file of the easy kind under the preset's name: it exists, but its format is
             // not the one asked for.
             CAnalPADoc other;
             ASSERT_TRUE(other.OnSaveDocument((t.PresetDir() + "GP_DataRateFS.app").c_str()));
         },
         {}, "Invalid file format."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes what an earlier case changed. Start likewise writes the preset anew after a case
        // that removed or replaced it.
        easyProject.m_selectedItems = {5};
        easyProject.m_bShowReport = 1;
        Start(false);
        c.set(*this);
        host.events.clear();
        boxes.Clear();
        Core().ClearLog();
        easy->OnRun();
        EXPECT_EQ(host.events, c.events);
        if (c.box.empty()) {
            EXPECT_EQ(boxes.Count(), 0u);
        } else {
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_NE(boxes.Last().text.find(c.box), std::string::npos) << boxes.Last().text;
        }
        EXPECT_FALSE(easy->IsRunning());
        EXPECT_EQ(host.busy, 0);
        EXPECT_TRUE(Core().LogText().empty());
        // The preset's interval was not replaced.
        EXPECT_NE(easy->GetPreset().m_dwTimeInterval, 2000u);
    }
}

// The easy project's interval, speed and data blocks replace the preset's;
// its expressions stay and fill a report of expression rows only, named by
// the measurement's series; a start-exerciser flag of the preset stays
// though "Run Exerciser" is not ticked. Stop ends the run at the next tick.
TEST_F(EasyPerfOnBoard, ThePresetRunsWithTheProjectsChoicesIntoAReport)
{
    // Makes the number of data blocks differ from the preset's, so the replacement can be seen.
    easyProject.m_dataBlocks.AddEmpty(3);
    Start(true);
    host.events.clear();
    easy->OnRun();
    ASSERT_TRUE(easy->IsRunning());
    const CAnalAdvPASettings& preset = easy->GetPreset();
    EXPECT_EQ(preset.m_dwTimeInterval, 2000u);
    EXPECT_EQ(preset.GetAnalyzerSpeed(), 1);
    EXPECT_EQ(preset.m_dataBlocks.GetSize(), easyProject.m_dataBlocks.GetSize());
    // The run changed its own loaded copy; the document the preset was saved from is as before.
    EXPECT_NE(presetDoc.GetSettings().m_dataBlocks.GetSize(), easyProject.m_dataBlocks.GetSize());
    EXPECT_NE(preset.m_sequencer.GetState(0)->GetAction(CSeqState::StartExerciser), 0u);
    EXPECT_EQ(preset.m_expressions.GetExpressionCount(), 2);
    // The button text is set twice on the way to the start. The report is the only result window,
    // so it is maximised and no chart is opened.
    EXPECT_EQ(host.events, Lines({"button &Stop", "button &Stop", "timer 1", "busy", "report", "maximised"}));
    EXPECT_TRUE(host.charts.empty());
    ASSERT_EQ(host.reports.size(), 1u);
    CReportsDoc& report = *host.reports.begin()->second;

    TickUntilEasySamples(2);
    EXPECT_EQ(TableRows(report, 0), Lines({"|" + perfrun::SampleTimeText(0, 2000).str() + "|" +
                                           perfrun::SampleTimeText(1, 2000).str()}));
    EXPECT_EQ(TableRows(report, 1).size(), 1u);
    const Lines expressions = TableRows(report, 2);
    ASSERT_EQ(expressions.size(), 2u);
    // The first row takes the series name, the second none.
    EXPECT_EQ(expressions[0].substr(0, expressions[0].find('|')), "Data Rate_(Byte/us)");
    EXPECT_EQ(expressions[1].substr(0, expressions[1].find('|')), "");
    // Two bars: the name and the two samples.
    EXPECT_EQ(std::count(expressions[0].begin(), expressions[0].end(), '|'), 2);
    EXPECT_EQ(expressions[0].substr(expressions[0].size() - 3), "/us");
    // Counts and times were not wanted, so their tables stay empty, and so do the separators that
    // go with them.
    for (int table : {3, 4, 5, 6})
        EXPECT_TRUE(TableRows(report, table).empty()) << table;

    easy->OnRun();
    EXPECT_TRUE(host.locked);
    for (int i = 0; i < 10 && easy->IsRunning(); ++i)
        easy->OnTimer();
    EXPECT_FALSE(easy->IsRunning());
    EXPECT_EQ(host.Count("not busy"), 1);
    // The easy project itself is untouched by the run.
    EXPECT_EQ(easyProject.m_dwTimeInterval, 2000u);
    // The preset's two expressions were used for the run but not copied back into the project.
    EXPECT_EQ(easyProject.m_expressions.GetExpressionCount(), 0);
}

TEST_F(EasyPerfOnBoard, RunExerciserSetsTheFirstStatesFlag)
{
    easyProject.m_bRunExerciser = 1;
    // The preset is stored with the flag at 0, so a set flag after the start can only come from
    // the project's own choice.
    Start(false);
    easy->OnRun();
    ASSERT_TRUE(easy->IsRunning());
    EXPECT_NE(easy->GetPreset().m_sequencer.GetState(0)->GetAction(CSeqState::StartExerciser), 0u);
    // Cancel ends the run at once, without the tick that a stop through OnRun waits for.
    easy->Cancel();
    EXPECT_EQ(host.busy, 0);
}

// Saving into the file: the board runs without ticks, busy mark or
// report until Stop, which ends it at once.
TEST_F(EasyPerfOnBoard, SavingIntoTheFileRunsWithoutTimerOrReport)
{
    easyProject.SetOptions(CAnalPrjSettings::optPerformanceFile, CAnalPrjSettings::optNoPerformanceFile);
    Start(false);
    host.events.clear();
    Core().ClearLog();
    // The log was cleared just before, so the entries checked below show that the board was really
    // set going, although the host sees no timer, busy mark or report.
    easy->OnRun();
    EXPECT_TRUE(easy->IsRunning());
    EXPECT_EQ(host.events, Lines({"button &Stop", "button &Stop"}));
    EXPECT_FALSE(Core().LogText().empty());
    EXPECT_EQ(host.busy, 0);
    // Without a timer there is no later tick to carry out a stop, so this second call ends the run
    // itself and no lock is left.
    easy->OnRun();
    EXPECT_FALSE(easy->IsRunning());
    EXPECT_EQ(host.events.back(), "button &Run");
    EXPECT_FALSE(host.locked);
}

// --- custom projects ----------------------------------------------------------------------------

// The easy option of a custom project: no show-report choice, no "Run
// Exerciser"; with the easy exerciser the project's commands become the
// preset's program, a program no state starts asked about once. Closing
// the report ends the run at the next tick.
TEST_F(EasyPerfOnBoard, ACustomProjectsEasyOptionGeneratesItsProgramIntoThePreset)
{
    // An easy project would refuse this with "Nothing to report"; here the report opens all the
    // same.
    easyProject.m_bShowReport = 0;
    CExrCommand command;
    ASSERT_TRUE(easyProject.m_ExrCommandList.Add(&command));
    // Writes the preset with no state starting the exerciser, which is what brings the question
    // up, and connects the board.
    Start(false);
    CCustomPerfRun custom(easyProject, true, PresetDir().c_str(), *engine, *analyzer, host);
    host.answer = true;
    custom.OnRun();
    EXPECT_FALSE(custom.IsRunning());
    EXPECT_EQ(host.Count("ask Select Run Exerciser to enable exercising "), 1);

    // Cancel means going on without the exerciser being started. Once given, this answer also
    // holds for the later runs of this object.
    host.answer = false;
    custom.OnRun();
    ASSERT_TRUE(custom.IsRunning());
    EXPECT_GT(custom.GetEasyRun()->GetPreset().m_transfers.GetCount(), 0) << "the program was generated";
    // The events are not cleared in this test, so the count includes the question of the first
    // attempt.
    EXPECT_EQ(host.Count("ask Select Run Exerciser to enable exercising "), 2);
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.Count("timer 1"), 1);

    // Plays the user closing the only result window.
    host.reports.clear();
    for (int i = 0; i < 10 && custom.IsRunning(); ++i)
        custom.OnTimer();
    EXPECT_FALSE(custom.IsRunning());
    EXPECT_EQ(host.busy, 0);

    // Not asked again in this window.
    custom.OnRun();
    // Answered with Cancel before, the question is left out and the count stays at 2.
    EXPECT_TRUE(custom.IsRunning());
    EXPECT_EQ(host.Count("ask Select Run Exerciser to enable exercising "), 2);
    custom.Cancel();
    EXPECT_EQ(host.busy, 0);
}

// The advanced option runs as an advanced project does; with the easy
// exerciser its program is generated into the project's settings first.
TEST_F(PerfSamplingOnBoard, ACustomProjectsAdvancedOptionGeneratesItsProgram)
{
    CExrCommand command;
    ASSERT_TRUE(project.m_ExrCommandList.Add(&command));
    // A state that starts the exerciser, so the generated program raises no question.
    project.m_sequencer.GetState(0)->SetAction(CSeqState::StartExerciser, 1);
    Connect(ReadyAfter(1));
    CCustomPerfRun custom(project, true, *engine, *analyzer, host);
    custom.OnRun();
    ASSERT_TRUE(custom.IsRunning());
    // The program lands in the project's own settings, whereas the easy option puts it into the
    // loaded preset.
    EXPECT_GT(project.m_transfers.GetCount(), 0);
    EXPECT_EQ(host.Count("chart Events Count Chart"), 1);
    for (const std::string& e : host.events)
        EXPECT_EQ(e.rfind("ask", 0), std::string::npos) << e;
    const int before = custom.GetSampling().GetSampleNumber();
    for (int i = 0; i < 20 && custom.GetSampling().GetSampleNumber() == before; ++i)
        custom.OnTimer();
    EXPECT_EQ(custom.GetSampling().GetSampleNumber(), before + 1);
    custom.OnRun();
    for (int i = 0; i < 10 && custom.IsRunning(); ++i)
        custom.OnTimer();
    EXPECT_FALSE(custom.IsRunning());
    EXPECT_EQ(host.busy, 0);
}

// --- the shipped presets -------------------------------------------------------------------------

// The ready-made measurements the installation ships, run through an easy
// project on the board: the report's row, named by the measurement's
// series, shows what the measurement's formula gives from the board's
// counter and timer registers (worked out by Python).
class ShippedPresetsOnBoard : public PerfSamplingOnBoard
{
protected:
    void SetUp() override
    {
        const char* resources = std::getenv("OSTRELVA_RESOURCES");
        // A fatal failure in SetUp keeps the test body from running, so a missing variable is
        // reported here and not as a list of failed runs.
        ASSERT_NE(resources, nullptr);
        namespace fs = std::filesystem;
        const fs::path shipped = fs::path(resources) / "SystemData" / "Easy Performance";
        // copy_file does not create folders, so the target must exist first.
        fs::create_directories(presets.Root() + "/Easy Performance");
        for (const fs::directory_entry& entry : fs::directory_iterator(shipped))
            fs::copy_file(entry.path(), fs::path(PresetDir()) / entry.path().filename());
    }
    std::string PresetDir() const { return presets.Root() + "/Easy Performance/"; }

    testsupport::TempFolder presets;
    platform::ScriptedMessageBoxes boxes;
};

// Each case picks a preset by category, item and speed, takes three samples and has Python work
// out the same cells from the raw registers.
TEST_F(ShippedPresetsOnBoard, BusUtilizationAndAckShowWhatTheirFormulasGive)
{
    struct Case
    {
        BYTE category;
        DWORD item;
        BYTE speed;
        const char* series;
        // Python, of the counts c, the times t (us) and the interval iv.
        const char* formula;
        const char* unit;
    } cases[] = {
        {0, 0, 1, "Bus Utilization_(%)", "(iv - t[0]) * (100.0 / iv)", "%"},
        {0, 1, 0, "Bus Idle Time_(us)", "t[0]", "us"},
        {2, 0, 0, "ACK_(%)", "c[0] * (100.0 / c[1])", "%"},
        {2, 0, 1, "ACK_(%)", "c[0] * (100.0 / c[1])", "%"},
        {0, 5, 0, "Data Rate_(Byte/us)", "(t[0] * 480.0 - 64 * c[0]) / (8.0 * iv)", "Byte/us"},
    };
    // Also the iv of the formulas. With t[0] at 500 us, bus utilization is (2000 - 500) * (100 /
    // 2000), shown as "75.00%".
    constexpr DWORD kInterval = 2000;
    Connect(ReadyAfter(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.series + std::string(" at speed ") + std::to_string(c.speed));
        CAnalPASettings easyProject;
        easyProject.m_nCategory = c.category;
        easyProject.m_selectedItems = {c.item};
        easyProject.SetAnalyzerSpeed(c.speed);
        easyProject.m_dwTimeInterval = kInterval;
        // Drops the previous case's report, so only this case's is open.
        host.reports.clear();
        CEasyPerfRun easy(easyProject, PresetDir().c_str(), *engine, *analyzer, host);
        easy.OnRun();
        ASSERT_TRUE(easy.IsRunning());
        EXPECT_EQ(easy.GetPreset().GetAnalyzerSpeed(), c.speed);
        CReportsDoc* report = host.Report(easy.GetSampling().GetReportId());
        ASSERT_NE(report, nullptr);

        std::string registers;
        for (int s = 0; s < 3; ++s) {
            // The fixture's TickUntilSamples follows its own run, not this one, so the loop is
            // repeated here for the easy run.
            const int target = easy.GetSampling().GetSampleNumber() + 1;
            for (int i = 0; i < 100 && easy.GetSampling().GetSampleNumber() < target && easy.IsRunning(); ++i)
                easy.OnTimer();
            ASSERT_EQ(easy.GetSampling().GetSampleNumber(), target);
            // The board and its log carry over from case to case. The number keeps growing, and
            // the register values are looked up by it, not by the sample's place in this run.
            const int latched = Latched();
            for (int i = 0; i < 4; ++i)
                registers += " " + std::to_string(boardsim::Chip2Count(latched, i)) + " " +
                             std::to_string(boardsim::Chip2Time(latched, i));
        }
        const Lines rows = TableRows(*report, 2);
        ASSERT_EQ(rows.size(), 1u);

        // The formula is pasted into the open parenthesis of the format. For "t[0]" the line reads
        // "%.2f%s" % (t[0], unit).
        const std::string script = std::string(R"py(
import sys
iv = float(sys.argv[1])
unit = sys.argv[2]
v = [int(x) for x in sys.argv[3:]]
cells = []
for s in range(len(v) // 8):
    r = v[8 * s: 8 * s + 8]
    c = [r[2 * i] & 0xFFFFFF for i in range(4)]
    t = [(r[2 * i + 1] & 0x3FFFFFFF) // 60 for i in range(4)]
    cells.append("%.2f%s" % ()py") + c.formula + R"py(, unit))
print("|".join(cells))
)py";
        // The script expects the interval first, the unit second and the registers after them,
        // eight per sample.
        std::vector<std::string> args{"/usr/bin/python3", "-c", script, std::to_string(kInterval), c.unit};
        std::istringstream words(registers);
        for (std::string w; words >> w;)
            args.push_back(w);
        std::string out;
        ASSERT_EQ(testsupport::RunProgram(args, out), 0);
        // The row is the series name and three cells. The line end that print adds is cut off
        // before comparing.
        EXPECT_EQ(rows[0], std::string(c.series) + "|" + out.substr(0, out.find('\n')));

        // Stopped and ticked to its end, so the next case finds the engine and the board free.
        easy.OnRun();
        for (int i = 0; i < 10 && easy.IsRunning(); ++i)
            easy.OnTimer();
        EXPECT_FALSE(easy.IsRunning());
        EXPECT_EQ(host.busy, 0);
    }
    // A preset that could not be opened would have raised a box.
    EXPECT_EQ(boxes.Count(), 0u);
}

} // namespace
