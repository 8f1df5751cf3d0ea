/*
 * Keeps the position in a player file and pushes its values into up to two chart documents. A jump
 * goes through GoTo, which rebuilds the whole ten-column window from the file; playing and single
 * steps go through Step, which writes one new sample. Charts are held as ids, -1 for none, and
 * looked up before use, so a null chart is a normal case. The position runs from -1, before the
 * first sample, to SampleCount() - 1.
 */
#include "app/reports/PlayerSession.h"

#include "app/analysis/ChartDoc.h"
#include "app/analysis/ChartFormView.h"

bool CPlayerSession::Open(const char* path, CString& error)
{
    // Another file replaces the charts of the one before.
    CloseCharts();
    // The old charts are already gone and the play stopped, even if this file is refused.
    m_bLoaded = m_file.Open(path, error);
    m_nCurrent = -1;
    if (!m_bLoaded)
        return false;
    for (EChart kind : {CountChart, TimeChart})
        if (m_bShown[kind])
            makeChart(kind);
    m_host.TileWindows();
    return true;
}

int CPlayerSession::seriesCount(EChart kind) const
{
    const CPlayerFileHeader& head = m_file.GetHeader();
    return kind == CountChart ? head.m_nCounterCount : head.m_nTimerCount;
}

CString CPlayerSession::seriesName(EChart kind, int series) const
{
    const CPlayerFileHeader& head = m_file.GetHeader();
    return kind == CountChart ? head.GetCounterName(series) : head.GetTimerName(series);
}

long long CPlayerSession::value(EChart kind, long long sample, int series)
{
    return kind == CountChart ? m_file.GetCount(sample, series) : m_file.GetTime(sample, series);
}

// When no chart can be made the id keeps the -1 that both callers set beforehand.
void CPlayerSession::makeChart(EChart kind)
{
    CChartDoc* chart = m_host.NewChart(kind == CountChart ? kCountTitle : kTimeTitle);
    if (!chart)
        return;
    m_nChartId[kind] = chart->GetChartId();
    chart->SetSeriesCount(seriesCount(kind));
    for (int s = 0; s < seriesCount(kind); ++s)
        chart->SetLegend(s, seriesName(kind, s));
    chart->m_nScaleMode = m_nScaleMode;
    chart->m_nScaleDivisor = ScaleValueFor(kind);
    if (auto* view = dynamic_cast<CChartFormView*>(chart->GetFirstView()))
        view->CreateChart();
}

void CPlayerSession::fillWindow(CChartDoc& chart, EChart kind, long long sample)
{
    const int series = seriesCount(kind);
    // Column 0 is the oldest point shown, column 9 the newest.
    for (int p = 0; p < kWindow; ++p) {
        // At sample 4 the columns stand for -5 to 4: columns 0 to 4 become zeros without labels,
        // columns 5 to 9 show samples 0 to 4.
        const long long shown = sample < 0 ? -1 : sample - (kWindow - 1) + p;
        // A negative sample must not reach the file, where -1 means the four bytes after the last
        // value read.
        for (int s = 0; s < series; ++s)
            chart.m_values[static_cast<size_t>(s)][static_cast<size_t>(p)] = shown < 0 ? 0 : value(kind, shown, s);
        if (shown < 0)
            chart.m_strLabels[static_cast<size_t>(p)] = CString();
        else
            chart.m_strLabels[static_cast<size_t>(p)].Format("%lld", shown);
    }
    for (int s = 0; s < series; ++s) {
        CString legend;
        legend.Format("%s(%lld)", seriesName(kind, s).c_str(), static_cast<long long>(chart.m_values[static_cast<size_t>(s)][0]));
        chart.SetLegend(s, legend);
    }
    chart.SetFullRedraw(1);
    chart.UpdateAllViews();
}

void CPlayerSession::GoTo(long long sample)
{
    if (!m_bLoaded)
        return;
    if (sample < 0) {
        m_nCurrent = -1;
    } else {
        // With no samples this gives -1, so the position stays before the first sample.
        m_nCurrent = sample < SampleCount() ? sample : SampleCount() - 1;
        sample = m_nCurrent;
    }
    for (EChart kind : {CountChart, TimeChart})
        if (CChartDoc* chart = Chart(kind))
            fillWindow(*chart, kind, m_nCurrent);
}

void CPlayerSession::TenBack()
{
    // From 25 this goes to 15; from anything up to 10, -1 included, it goes to 0.
    GoTo(m_nCurrent < 11 ? 0 : m_nCurrent - 10);
}

void CPlayerSession::TenForward()
{
    if (m_nCurrent + 10 < SampleCount())
        GoTo(m_nCurrent + 10);
    else
        Last();
}

void CPlayerSession::Step(bool legends)
{
    if (!m_bLoaded || m_nCurrent + 1 >= SampleCount())
        return;
    ++m_nCurrent;
    for (EChart kind : {CountChart, TimeChart}) {
        CChartDoc* chart = Chart(kind);
        // Only an id that was set and is no longer found counts as closed by the user; a kind that
        // has no chart keeps its box.
        if (!chart) {
            // The user closed it: its box is cleared, the other goes on.
            if (m_nChartId[kind] >= 0)
                m_bShown[kind] = false;
            m_nChartId[kind] = -1;
            continue;
        }
        for (int s = 0; s < seriesCount(kind); ++s) {
            const long long v = value(kind, m_nCurrent, s);
            chart->m_values[static_cast<size_t>(s)][0] = v;
            if (legends) {
                CString legend;
                legend.Format("%s(%lld)", seriesName(kind, s).c_str(), v);
                chart->SetLegend(s, legend);
            }
        }
        chart->m_strLabels[0].Format("%lld", m_nCurrent);
        chart->SetFullRedraw(0);
        chart->m_nScaleMode = m_nScaleMode;
        chart->m_nScaleDivisor = ScaleValueFor(kind);
        chart->UpdateAllViews();
    }
}

bool CPlayerSession::TimerStep()
{
    if (!m_bPlaying)
        return false;
    Step(true);
    // Tested after the step: with 3 samples, the step from 1 to 2 ends the play at once.
    if (m_nCurrent + 1 >= SampleCount()) {
        m_bPlaying = false;
        return true;
    }
    return false;
}

void CPlayerSession::ShowChart(EChart kind, bool show)
{
    m_bShown[kind] = show;
    // The chart has to be found and closed before its id is cleared, or nothing here could reach
    // it again.
    if (CChartDoc* chart = Chart(kind))
        m_host.CloseChart(chart);
    m_nChartId[kind] = -1;
    if (show && m_bLoaded) {
        makeChart(kind);
        GoTo(m_nCurrent);
    }
    m_host.TileWindows();
}

void CPlayerSession::CloseCharts()
{
    if (Chart(CountChart) || Chart(TimeChart))
        m_host.CloseAllCharts();
    m_nChartId[CountChart] = m_nChartId[TimeChart] = -1;
    m_bPlaying = false;
}

void CPlayerSession::SetScaleMode(int mode)
{
    if (mode < ScaleRelative || mode > ScaleManualAbsolute)
        return;
    m_nScaleMode = mode;
    if (mode == ScaleAutoAbsolute)
        m_nScaleValue = 0;
}

// The logarithmic values are fixed and leave m_nScaleValue alone, so a manual value survives a
// switch to that mode and back; Auto Absolute overwrites it with 0.
WORD CPlayerSession::ScaleValueFor(EChart kind) const
{
    if (m_nScaleMode == ScaleLogarithmic)
        return kind == CountChart ? kLogScaleCount : kLogScaleTime;
    return m_nScaleValue;
}

CString CPlayerSession::PositionText() const
{
    CString text = "Sample: ";
    if (m_nCurrent >= 0) {
        CString n;
        n.Format("%lld", m_nCurrent);
        text += n;
    }
    return text;
}
