/*
 * Runs one performance-sampling session at a time: it copies the project's settings, starts the
 * board through the engine and collects samples on the host's timer. OnRun checks and starts an
 * advanced run or asks a running one to stop, while StartEasy starts an easy run without those
 * checks. OnTimer reads a ready interval and passes it to the open charts and the report. A run is
 * either polled, with a timer and one busy count to give back, or unpolled, where no ticks come
 * and the engine works alone until AskStop or Cancel.
 */
#include "app/projects/capture/PerfSamplingRun.h"

#include "app/analysis/ChartDoc.h"
#include "app/analysis/MeasureFormat.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/projects/RunEngine.h"
#include "app/projects/capture/AdvCaptureRun.h"
#include "app/projects/capture/AnalAdvPASettings.h"
#include "app/projects/capture/AnalCapSettings.h"
#include "app/projects/capture/EasyCaptureRun.h"

#include <algorithm>
#include <cmath>

namespace perfrun
{
// A board is polled every millisecond, as OnTimer returns at once until an interval is ready. A
// simulation ticks once per interval: 2500000 microseconds give 2500 ms. Below 1000 the division
// would give 0, so 1000 ms is used.
int TimerPeriodMs(bool simulation, DWORD intervalMicros)
{
    if (!simulation)
        return 1;
    return intervalMicros < 1000 ? 1000 : static_cast<int>(intervalMicros / 1000);
}

// The product is formed in 64 bits because 1000000 microseconds times 5000 samples already passes
// the 32-bit range; the result is 5000 seconds.
long long SamplingSeconds(DWORD intervalMicros, DWORD samples)
{
    return static_cast<long long>(static_cast<uint64_t>(intervalMicros) * samples / 1000000);
}

// The interval goes from microseconds to nanoseconds and also serves as the resolution. Sample 3
// at 500000 microseconds is formatted from 1500000000.
CString SampleTimeText(int sample, DWORD intervalMicros)
{
    const int64_t resolution = static_cast<int64_t>(intervalMicros) * 1000;
    return CMeasureFormat::FormatTime(static_cast<int64_t>(sample) * resolution, resolution);
}

SNames NamesOf(const CAnalPrjSettings& settings)
{
    SNames names;
    settings.GetCounterNames(names.counters);
    settings.GetTimerNames(names.timers);
    settings.GetEnabledExpressionNames(names.expressions);
    return names;
}

CString CounterLegend(const CString& name, DWORD value)
{
    CString text;
    text.Format("%s(%d)", name.c_str(), static_cast<int>(value));
    return text;
}

CString ExpressionLegend(const CString& name, double value, const CString& error)
{
    if (!error.IsEmpty())
        return error;
    CString text;
    text.Format("%s(%.3f)", name.c_str(), value);
    return text;
}

// The chart takes whole numbers, so the value is kept in millionths: 1.25 becomes 1250000. An
// error or a non-finite value plots as 0. The limits sit a little below 2 to the power 63, because
// converting a double outside the integer's range is undefined.
int64_t ExpressionChartValue(double value, const CString& error)
{
    if (!error.IsEmpty() || !std::isfinite(value))
        return 0;
    const double scaled = std::trunc(value * 1000000.0);
    // Values past the 64-bit range stand at its ends.
    if (scaled >= 9.2e18)
        return INT64_MAX;
    if (scaled <= -9.2e18)
        return INT64_MIN;
    return static_cast<int64_t>(scaled);
}
} // namespace perfrun

using namespace perfrun;

// The run's copy lives as long as this object and each start overwrites it in place, so the
// engine's pointer to it stays valid between runs.
CPerfSamplingRun::CPerfSamplingRun(CAnalAdvPASettings& project, CRunEngine& engine, CAnalyzerHardware& hardware,
                                   IPerfRunHost& host)
    : m_project(project), m_engine(engine), m_hardware(hardware), m_host(host),
      m_pRun(new CAnalAdvPASettings(project.GetEnvironment()))
{
}

CPerfSamplingRun::~CPerfSamplingRun()
{
    // The engine must not keep the run's settings once they are gone.
    if (m_engine.GetSettings() == m_pRun)
        m_engine.AttachSettings(nullptr);
    delete m_pRun;
}

void CPerfSamplingRun::OnRun()
{
    m_host.SetRequiredHardwareMode(kHardwareMode);
    if (m_bRunning || m_bUnpolled) {
        AskStop();
        return;
    }
    if (!checks())
        return;
    if (start())
        m_host.HideStatusProgress();
}

void CPerfSamplingRun::AskStop()
{
    if (m_bUnpolled) {
        // No tick follows: the engine stops here.
        m_bUnpolled = false;
        m_engine.Stop();
        m_host.SetRunButtonText(kRunText);
        m_host.HideStatusProgress();
        return;
    }
    if (!m_bRunning)
        return;
    // The next tick ends the run.
    m_host.SetRunButtonText(kRunText);
    // OnTimer looks at this lock only after an interval became ready or a query failed, so the
    // timer and the busy count stay in place until then.
    m_host.LockOperation();
    m_bStopAsked = true;
    m_host.HideStatusProgress();
}

// Steps 1 to 7 of a run's start: every refusal leaves the project and the
// board as they were.
bool CPerfSamplingRun::checks()
{
    CAnalAdvPASettings& s = m_project;
    if (m_host.GetBusyCount() != 0)
        return false;
    if (!s.IsCountsChartOn() && !s.IsTimesChartOn() && !s.IsExprChartOn() && !s.IsCountsReportOn() &&
        !s.IsTimesReportOn() && !s.IsExprReportOn()) {
        m_host.ShowMessage(kTextNothingToShow);
        return false;
    }
    if (!s.CheckOutputFiles())
        return false;
    if (m_prepareExerciser) {
        if (!m_prepareExerciser())
            return false;
    } else if (m_bAskExerciser && s.NeedsStartExerciser()) {
        // A true answer ends the start here, the reverse of the sampling-time question below.
        // Otherwise the flag is cleared and the next run does not ask again.
        if (m_host.AskOkCancel(easyrun::kTextExerciserQuestion))
            return false;
        m_bAskExerciser = false;
    }
    if (!m_host.IsKeepAliveGenerationOn() && !ProgramStartsRightForSpeed(s, s.GetExerciserSpeed())) {
        m_host.ShowMessage(advrun::kTextHighSpeedStart);
        return false;
    }
    if (s.m_transfers.CheckLoops(TRUE) != 0) {
        m_host.ShowProgramPage();
        return false;
    }
    const bool toFile = (s.GetOptions() & CAnalPrjSettings::optPerformanceFile) != 0;
    const long long seconds = SamplingSeconds(s.m_dwTimeInterval, s.m_dwSampleCount);
    if (toFile && seconds > kSamplingQuestionSeconds) {
        CString text;
        // The format takes an int, while two 32-bit factors can give about 1.8e13 seconds, so
        // longer durations show as INT32_MAX.
        text.Format(kTextSamplingTakes, static_cast<int>(std::min<long long>(seconds, INT32_MAX)));
        if (!m_host.AskOkCancel(text, kCaptionSamplingTime))
            return false;
    }
    return true;
}

// Steps 8 to 16: the run's copy, the board started, the result windows.
bool CPerfSamplingRun::start()
{
    CAnalAdvPASettings& run = *m_pRun;
    run = m_project;
    if (!m_bNoteShown && run.m_bKeepAliveAtEnd && run.StartsExerciser() && run.HasNonSofTransfers()) {
        if (const char* note = advrun::BetweenTransactionsNote(run.m_dwSpeedItemCode))
            m_host.ShowMessage(note);
        m_bNoteShown = true;
    }
    if (!startBoard())
        return false;
    const bool report = run.IsCountsReportOn() || run.IsTimesReportOn() || run.IsExprReportOn();
    const bool charts[ChartCount] = {run.IsExprChartOn() != FALSE, run.IsCountsChartOn() != FALSE,
                                     run.IsTimesChartOn() != FALSE};
    // Two or more result windows are tiled at the end, so the existing children are minimised
    // before the new ones open; a single window is maximised instead.
    const int windows = (report ? 1 : 0) + static_cast<int>(std::count(std::begin(charts), std::end(charts), true));
    if (windows >= 2)
        m_host.MinimiseChildren();

    m_host.SetTimer(TimerPeriodMs(m_hardware.IsSimulationMode() != FALSE, run.m_dwTimeInterval));
    // This count is given back once, by stop, toIdle or Cancel, and m_bRunning records that it is
    // still owed.
    m_host.BeginBusy();
    m_bRunning = true;
    m_bStopAsked = false;
    m_nSample = 0;

    m_shape = SReportShape{};
    // The names must be in the shape before openCharts, because setUpChart takes its legends from
    // there.
    m_shape.names = NamesOf(run);
    m_nReportId = -1;
    if (report) {
        m_shape.counterRows = run.IsCountsReportOn() ? 4 : 0;
        m_shape.expressionRows = run.IsExprReportOn() ? static_cast<int>(m_shape.names.expressions.size()) : 0;
        // The counter rows come off the limit first; expressions beyond the remainder get no
        // report row.
        m_shape.expressionRows = std::min(m_shape.expressionRows, kMaxReportRows - m_shape.counterRows);
        m_shape.timerRows = run.IsTimesReportOn() ? 4 : 0;
        m_nReportId = m_host.OpenReport(m_shape);
    }
    openCharts();
    if (windows < 2)
        m_host.MaximiseActiveChild();
    else
        m_host.TileVertically();
    return true;
}

// The run's copy attached to the engine and the board started; a failed
// start leaves the button on Run.
bool CPerfSamplingRun::startBoard()
{
    m_engine.AttachSettings(m_pRun);
    m_host.SetRunButtonText(kStopText);
    // A board that does not answer is told once, here: the engine's own
    // first commands would fail on it without a word.
    const bool present = m_hardware.IsSimulationMode() || m_hardware.IsHardwarePresent();
    // Without a board the engine is not started at all. When the engine itself refuses, no message
    // is shown here.
    if (!present || !m_engine.Run()) {
        m_host.EnableRunButton(true);
        m_host.SetRunButtonText(kRunText);
        m_host.ClearUsbDeviceOpen();
        if (!present)
            m_host.ShowMessage(kTextHardwareNotFound);
        return false;
    }
    return true;
}

// None of the tests in checks() is made here, so they are the caller's to settle. A run already
// under way is left alone.
bool CPerfSamplingRun::StartEasy(const SEasyOutput& output)
{
    if (m_bRunning || m_bUnpolled)
        return false;
    *m_pRun = m_project;
    if (!startBoard())
        return false;
    // The program enables every easy window's run button again once the
    // board is programmed, with the text of a program not yet busy: the
    // run's button reads Stop again.
    m_host.SetRunButtonText(kStopText);
    // An easy run opens no charts, and the -1 ids keep OnTimer from looking up those of an earlier
    // run.
    m_chartIds.fill(-1);
    m_nReportId = -1;
    m_shape = SReportShape{};
    if (output.toFile) {
        m_bUnpolled = true;
        return true;
    }
    const CAnalAdvPASettings& run = *m_pRun;
    m_host.SetTimer(TimerPeriodMs(m_hardware.IsSimulationMode() != FALSE, run.m_dwTimeInterval));
    m_host.BeginBusy();
    m_bRunning = true;
    m_bStopAsked = false;
    m_nSample = 0;
    m_shape.names = NamesOf(run);
    const int expressions = static_cast<int>(m_shape.names.expressions.size());
    if (output.report && expressions > 0) {
        // The rows take the measurement's series names; the rows past them
        // stay unnamed.
        m_shape.names.expressions.assign(static_cast<size_t>(expressions), CString());
        // With three expressions and two series names the third name stays empty; surplus series
        // names are dropped.
        for (size_t i = 0; i < output.seriesNames.size() && i < m_shape.names.expressions.size(); ++i)
            m_shape.names.expressions[i] = output.seriesNames[i];
        m_shape.expressionRows = std::min(expressions, kMaxReportRows);
        m_nReportId = m_host.OpenReport(m_shape);
    }
    m_host.MaximiseActiveChild();
    m_host.HideStatusProgress();
    return true;
}

void CPerfSamplingRun::openCharts()
{
    m_host.CloseAllCharts();
    // All ids are reset before the first window opens, so an early return leaves the remaining
    // kinds marked as absent.
    m_chartIds.fill(-1);
    const CAnalAdvPASettings& run = *m_pRun;
    const bool wanted[ChartCount] = {run.IsExprChartOn() != FALSE, run.IsCountsChartOn() != FALSE,
                                     run.IsTimesChartOn() != FALSE};
    // The titles, the wanted flags and the scale table in setUpChart are all indexed by EChart, so
    // a reordered enum needs them changed together.
    static const char* const kTitles[ChartCount] = {kExpressionsChartTitle, kCountsChartTitle, kTimesChartTitle};
    for (int kind = 0; kind < ChartCount; ++kind) {
        if (!wanted[kind])
            continue;
        CChartDoc* chart = m_host.NewChart(kTitles[kind]);
        // Without a window the start ends here; the loop runs with the
        // windows that exist.
        if (!chart)
            return;
        m_chartIds[static_cast<size_t>(kind)] = chart->GetChartId();
        setUpChart(*chart, static_cast<EChart>(kind));
    }
}

void CPerfSamplingRun::setUpChart(CChartDoc& chart, EChart kind)
{
    const CAnalAdvPASettings& run = *m_pRun;
    const SNames& names = m_shape.names;
    int series = 4;
    if (kind == ChartExpressions)
        series = std::min(static_cast<int>(names.expressions.size()), kMaxChartExpressions);
    chart.SetSeriesCount(series);
    chart.SetFullRedraw(0);
    for (int i = 0; i < series; ++i) {
        const size_t at = static_cast<size_t>(i);
        chart.SetLegend(i, kind == ChartExpressions ? names.expressions[at]
                           : kind == ChartCounts   ? names.counters[at]
                                                   : names.timers[at]);
    }
    m_host.CreateChartControl(chart);
    static const DWORD kLogScale[ChartCount] = {kLogScaleExpressions, kLogScaleCounts, kLogScaleTimes};
    // Only the logarithmic mode takes the constant of the chart's kind; the other modes pass on
    // the manual value as it stands.
    chart.m_nScaleDivisor =
        run.m_nScaleMode == CAnalAdvPASettings::scaleLogarithmic ? kLogScale[kind] : run.m_nManualScale;
    chart.m_nScaleMode = static_cast<int>(run.m_nScaleMode);
}

void CPerfSamplingRun::OnTimer()
{
    if (!m_bRunning)
        return;
    // 1. The board stopped answering.
    if (!m_hardware.IsSimulationMode() && !m_hardware.IsHardwarePresent()) {
        toIdle();
        m_host.HideStatusProgress();
        m_host.ShowMessage(kTextHardwareNotFound);
        return;
    }
    // 2. The run was ended elsewhere (its busy count already released).
    if (m_host.GetBusyCount() == 0) {
        // Cleared before toIdle, so that EndBusy is not called again for a count already at zero.
        m_bRunning = false;
        toIdle();
        return;
    }
    // 3. The board's sample.
    int ready = 0;
    bool failed = !m_engine.IsIntervalReady(ready);
    // No interval is complete yet, so the next tick asks again. A failed query does not return
    // here but goes on to the stop below.
    if (!failed && !ready)
        return;
    DWORD counts[4] = {}, times[4] = {};
    if (!failed)
        failed = !m_engine.ReadCountersAndTimers(counts, times);
    // 4. Stop, or a failed read.
    if (m_host.IsOperationLocked() || failed) {
        stop();
        return;
    }
    // 5. Every result window closed.
    CChartDoc* charts[ChartCount] = {};
    bool anyOpen = false;
    for (int kind = 0; kind < ChartCount; ++kind) {
        const int id = m_chartIds[static_cast<size_t>(kind)];
        // Charts are looked up by id for each sample, because a window may have been closed since
        // the last one.
        charts[kind] = id >= 0 ? m_host.FindChart(id) : nullptr;
        anyOpen = anyOpen || charts[kind];
    }
    const bool reportOpen = m_nReportId >= 0 && m_host.IsReportOpen(m_nReportId);
    if (!anyOpen && !reportOpen) {
        stop();
        return;
    }
    // 6. The sample's time: the first is shown at 0.
    CAnalAdvPASettings& run = *m_pRun;
    SSample sample;
    sample.number = m_nSample;
    // The number is used before it is raised, so sample n is shown at n times the interval.
    sample.timeText = SampleTimeText(m_nSample, run.m_dwTimeInterval);
    ++m_nSample;
    std::copy(std::begin(counts), std::end(counts), sample.counts.begin());
    std::copy(std::begin(times), std::end(times), sample.times.begin());

    // 7. The counts and times charts.
    const SNames& names = m_shape.names;
    for (EChart kind : {ChartCounts, ChartTimes}) {
        CChartDoc* chart = charts[kind];
        if (!chart)
            continue;
        const std::array<DWORD, 4>& values = kind == ChartCounts ? sample.counts : sample.times;
        const std::array<CString, 4>& legends = kind == ChartCounts ? names.counters : names.timers;
        for (int i = 0; i < 4; ++i) {
            const size_t at = static_cast<size_t>(i);
            // The signed conversion matches the %d in CounterLegend, so the chart and its legend
            // carry the same number.
            chart->m_values[at][0] = static_cast<int64_t>(static_cast<int32_t>(values[at]));
            chart->SetLegend(i, CounterLegend(legends[at], values[at]));
        }
        chart->m_strLabels[0] = sample.timeText;
        chart->UpdateAllViews();
    }

    // 8. The expressions.
    std::array<double, 4> countValues{}, timeValues{};
    for (size_t i = 0; i < 4; ++i) {
        countValues[i] = static_cast<double>(sample.counts[i]);
        timeValues[i] = static_cast<double>(sample.times[i]);
    }
    run.EvaluateExpressions(countValues, timeValues, sample.values, sample.units, sample.errors);

    // 9. The expressions chart.
    if (CChartDoc* chart = charts[ChartExpressions]) {
        // The smallest of the three bounds keeps the loop inside both vectors and within the
        // series that setUpChart made.
        const int shown = std::min({static_cast<int>(sample.values.size()), static_cast<int>(names.expressions.size()),
                                    kMaxChartExpressions});
        for (int i = 0; i < shown; ++i) {
            const size_t at = static_cast<size_t>(i);
            const CString& error = sample.errors[at];
            chart->m_values[at][0] = ExpressionChartValue(sample.values[at], error);
            chart->SetLegend(i, ExpressionLegend(names.expressions[at], sample.values[at], error));
        }
        chart->m_strLabels[0] = sample.timeText;
        chart->UpdateAllViews();
    }

    // 10. The report.
    if (!reportOpen)
        return;
    if (m_host.IsReportFull(m_nReportId)) {
        // The current sample gets no row, and this tick stops neither the timer nor the board, so
        // open charts go on.
        m_host.EndReport(m_nReportId, true);
        return;
    }
    m_host.AddReportRow(m_nReportId, m_shape, sample);
}

// Ends a polled run from within OnTimer. An open report is ended first, with false where a full
// report gets true, and the busy count is released only if the run still holds it.
void CPerfSamplingRun::stop()
{
    if (m_nReportId >= 0 && m_host.IsReportOpen(m_nReportId))
        m_host.EndReport(m_nReportId, false);
    m_engine.Stop();
    m_host.KillTimer();
    if (m_bRunning)
        m_host.EndBusy();
    m_bRunning = false;
    m_bStopAsked = false;
    m_host.SetRunButtonText(kRunText);
    m_host.HideStatusProgress();
}

// The end of a tick that found the run over outside: the board is told to
// stop, the busy count released once.
void CPerfSamplingRun::toIdle()
{
    m_host.KillTimer();
    if (m_bRunning)
        m_host.EndBusy();
    m_bRunning = false;
    m_bStopAsked = false;
    m_hardware.SendCommand165();
    m_host.SetRunButtonText(kRunText);
}

// Leaves the run button and the result windows as they are, and can be called with nothing
// running. Clearing m_bRunning makes a late tick return at once.
void CPerfSamplingRun::Cancel()
{
    if (m_bUnpolled)
        m_engine.Stop();
    m_bUnpolled = false;
    m_host.KillTimer();
    if (m_bRunning)
        m_host.EndBusy();
    m_bRunning = false;
    m_bStopAsked = false;
}
