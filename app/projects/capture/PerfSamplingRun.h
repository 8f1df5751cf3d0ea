// CPerfSamplingRun: a run of an advanced performance-analyzer project,
// below its window. Run checks the project, copies its settings into the
// run's own copy (editing the project during a run does not change what
// runs), starts the board through the run engine and opens the result
// windows; then every tick of the window's timer asks the board whether a
// sample is ready and, when it is, reads its four counts and four times,
// evaluates the project's expressions on them and shows the sample in the
// open charts ("Expressions Chart", "Events Count Chart", "Events Time
// Chart") and the report.
//
// The run ends inside a tick: when the user pressed Stop (the operation
// lock), when a board read fails (silently), when the board stops
// answering ("Hardware not found."), when the busy count was released
// elsewhere, or when every result window has been closed. Result windows
// are looked up by id on every tick, so a window the user closed is simply
// not found.
//
// The board, the run engine and everything else (the application's busy
// count and lock, messages, the window's button and timer, the frame's
// chart and report windows) are given by the creator; IPerfRunHost carries
// the program's side, so the run works without a display.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class CAnalAdvPASettings;
class CAnalPrjSettings;
class CAnalyzerHardware;
class CChartDoc;
class CRunEngine;

namespace perfrun
{
inline constexpr int kTimerId = 1;
inline constexpr const char* kRunText = "&Run";
inline constexpr const char* kStopText = "&Stop";
inline constexpr const char* kTextNothingToShow = "Nothing to show.";
inline constexpr const char* kTextSamplingTakes = "Sampling takes %d seconds!";
inline constexpr const char* kCaptionSamplingTime = "Sampling Time";
inline constexpr const char* kTextHardwareNotFound = "Hardware not found.";
inline constexpr const char* kExpressionsChartTitle = "Expressions Chart";
inline constexpr const char* kCountsChartTitle = "Events Count Chart";
inline constexpr const char* kTimesChartTitle = "Events Time Chart";
// The hardware mode a performance run needs loaded: an advanced project's
// and an easy project's.
inline constexpr int kHardwareMode = 4;
inline constexpr int kEasyHardwareMode = 3;
// The expressions chart shows at most this many expressions; the report
// at most this many rows of expressions and counters together.
inline constexpr int kMaxChartExpressions = 12;
inline constexpr int kMaxReportRows = 100;
// The full-scale divisors of the logarithmic scale, per chart.
inline constexpr DWORD kLogScaleExpressions = 23;
inline constexpr DWORD kLogScaleCounts = 17;
inline constexpr DWORD kLogScaleTimes = 21;
// Sampling longer than this (seconds) into the output file is asked first.
inline constexpr long long kSamplingQuestionSeconds = 5;

enum EChart : int
{
    ChartExpressions = 0,
    ChartCounts,
    ChartTimes,
    ChartCount
};

// The window timer's period: 1 ms on a board, the interval in
// milliseconds in simulation (1000 ms for intervals below 1 ms).
int TimerPeriodMs(bool simulation, DWORD intervalMicros);
// Whole seconds of sampling: interval times samples, in 64 bits.
long long SamplingSeconds(DWORD intervalMicros, DWORD samples);
// The time text of sample n (the first is n = 0): n times the interval.
CString SampleTimeText(int sample, DWORD intervalMicros);

// The names the charts' legends and the report's label column show.
struct SNames
{
    std::array<CString, 4> counters;
    std::array<CString, 4> timers;
    // The active expressions' names in list order.
    std::vector<CString> expressions;
};
SNames NamesOf(const CAnalPrjSettings& settings);

// The report's rows: counters, active expressions (at most 100 less the
// counter rows) and timers, and their names.
struct SReportShape
{
    int counterRows = 0;
    int expressionRows = 0;
    int timerRows = 0;
    SNames names;
};

// One sample as shown.
struct SSample
{
    // 0 for the first sample.
    int number = 0;
    CString timeText;
    std::array<DWORD, 4> counts{};
    // Microseconds.
    std::array<DWORD, 4> times{};
    // Of the active expressions, in list order.
    std::vector<double> values;
    std::vector<CString> units;
    // "" for an expression that evaluated without error.
    std::vector<CString> errors;
};

// The legend of a count or time: the name and the value in parentheses;
// of an expression: the name and "(%.3f)", or the error text.
CString CounterLegend(const CString& name, DWORD value);
CString ExpressionLegend(const CString& name, double value, const CString& error);

// What an easy project's run shows: a report of the expressions only, its
// rows named by the chosen measurement's series names (the rows past them
// unnamed); or, saving into a file, nothing (no timer, report or busy
// mark: the run engine writes the file until Stop).
struct SEasyOutput
{
    bool report = false;
    std::vector<CString> seriesNames;
    bool toFile = false;
};
// The chart value of an expression: the value times 1,000,000 truncated
// toward zero (0 for an expression that failed).
int64_t ExpressionChartValue(double value, const CString& error);
} // namespace perfrun

class IPerfRunHost
{
public:
    // --- the application
    virtual int GetBusyCount() const = 0;
    virtual void BeginBusy() = 0;
    // Releases the busy count and the operation lock.
    virtual void EndBusy() = 0;
    virtual void LockOperation() = 0;
    virtual bool IsOperationLocked() const = 0;
    virtual void SetRequiredHardwareMode(int mode) = 0;
    // Whether the board generates keep-alives on the exerciser port (the
    // high-speed program check is then not needed).
    virtual bool IsKeepAliveGenerationOn() const = 0;
    virtual void ShowMessage(const CString& text) = 0;
    // OK and Cancel (with a caption, or the program's); true for OK.
    virtual bool AskOkCancel(const CString& text, const char* caption = nullptr) = 0;
    // The flag the USB back-end sets after each successful command.
    virtual void ClearUsbDeviceOpen() = 0;
    virtual void HideStatusProgress() = 0;

    // --- the window
    virtual void SetRunButtonText(const char* text) = 0;
    virtual void EnableRunButton(bool on) = 0;
    virtual void ShowProgramPage() = 0;
    virtual void SetTimer(int ms) = 0;
    virtual void KillTimer() = 0;

    // --- the frame's windows
    virtual void MinimiseChildren() = 0;
    virtual void MaximiseActiveChild() = 0;
    virtual void TileVertically() = 0;
    // A new chart of the program's chart template with that title, in its
    // window; null when none could be made or it has no view.
    virtual CChartDoc* NewChart(const CString& title) = 0;
    // The chart's control, once its series and legends are set.
    virtual void CreateChartControl(CChartDoc& chart) = 0;
    virtual CChartDoc* FindChart(int chartId) = 0;
    virtual void CloseAllCharts() = 0;
    // A new report (titled as the project) with the label column of the
    // shape, its total computed, live, placed and shown; its id, or -1
    // when none could be made.
    virtual int OpenReport(const perfrun::SReportShape& shape) = 0;
    virtual bool IsReportOpen(int reportId) = 0;
    virtual bool IsReportFull(int reportId) = 0;
    // One sample column added, the total recomputed, the views updated.
    virtual void AddReportRow(int reportId, const perfrun::SReportShape& shape, const perfrun::SSample& sample) = 0;
    // The report is no longer live (its total recomputed and its views
    // updated when finished is set: a full report).
    virtual void EndReport(int reportId, bool finished) = 0;

protected:
    ~IPerfRunHost() = default;
};

class CPerfSamplingRun
{
public:
    CPerfSamplingRun(CAnalAdvPASettings& project, CRunEngine& engine, CAnalyzerHardware& hardware,
                     IPerfRunHost& host);
    ~CPerfSamplingRun();
    CPerfSamplingRun(const CPerfSamplingRun&) = delete;
    CPerfSamplingRun& operator=(const CPerfSamplingRun&) = delete;

    // The Run/Stop button: starts a run, or (while one runs) asks the next
    // tick to stop it.
    void OnRun();
    // A project whose exerciser program is generated before each run (a
    // custom project with the easy exerciser): prepare generates it and
    // asks what it needs to; false ends the start. It takes the place of
    // the start-exerciser question.
    void SetExerciserPreparation(std::function<bool()> prepare) { m_prepareExerciser = std::move(prepare); }
    // An easy project's run of the settings given at construction, already
    // prepared from the project (no checks): the board started and the
    // output of `output` opened. False when the board did not start.
    bool StartEasy(const perfrun::SEasyOutput& output);
    // Stop pressed while a run is on: the next tick ends it (a run saving
    // into a file, which has no ticks, ends at once).
    void AskStop();
    // One tick of the window's timer.
    void OnTimer();
    // The window goes: the timer stops and, when a run was on, the busy
    // count is released once.
    void Cancel();

    bool IsRunning() const { return m_bRunning; }
    // An easy run writing its file without ticks.
    bool IsUnpolled() const { return m_bUnpolled; }
    bool IsStopAsked() const { return m_bStopAsked; }
    int GetSampleNumber() const { return m_nSample; }
    int GetChartId(perfrun::EChart chart) const { return m_chartIds[chart]; }
    int GetReportId() const { return m_nReportId; }
    const perfrun::SReportShape& GetReportShape() const { return m_shape; }
    // The settings the board runs on.
    CAnalAdvPASettings& GetRunSettings() { return *m_pRun; }

private:
    bool checks();
    bool start();
    bool startBoard();
    void openCharts();
    void setUpChart(CChartDoc& chart, perfrun::EChart kind);
    void stop();
    void toIdle();

    CAnalAdvPASettings& m_project;
    CRunEngine& m_engine;
    CAnalyzerHardware& m_hardware;
    IPerfRunHost& m_host;
    // The run's copy of the project's settings.
    CAnalAdvPASettings* m_pRun;
    perfrun::SReportShape m_shape;
    std::array<int, perfrun::ChartCount> m_chartIds{-1, -1, -1};
    int m_nReportId = -1;
    int m_nSample = 0;
    bool m_bRunning = false;
    bool m_bStopAsked = false;
    bool m_bUnpolled = false;
    std::function<bool()> m_prepareExerciser;
    // The exerciser question and the between-transactions note are asked
    // once per window.
    bool m_bAskExerciser = true;
    bool m_bNoteShown = false;
};
