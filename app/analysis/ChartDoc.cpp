/*
 * Holds the raw series of a chart and turns one column at a time into chart units. The creator
 * fills the public arrays; the view then calls ScalePoint with the ends of the chart's scale and
 * gets one value per series. Relative and peak-hold modes measure against GetMaxAtPoint, the
 * others against the stored divisor. Peak hold also changes the divisor and the decay count, so
 * there the order and number of calls affect the result.
 */
#include "app/analysis/ChartDoc.h"

#include <algorithm>
#include <cmath>
#include <limits>

wxIMPLEMENT_DYNAMIC_CLASS(CChartDoc, wxDocument);

namespace {

// A scaled value truncated toward zero into 64 bits; what does not fit is
// kept at the nearest end, a value that is no number plots 0.
int64_t truncated(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Slightly below the largest 64-bit value (about 9.22e18), so the cast cannot overflow, which
    // would be undefined behaviour.
    constexpr double kLimit = 9.2e18;
    return static_cast<int64_t>(std::clamp(value, -kLimit, kLimit));
}

// x against the full scale d (above 0): d reaches top.
int64_t linear(int64_t x, double d, double top, double bottom)
{
    // With x = 50, d = 200, top = 100 and bottom = 0 this gives 25; with bottom = 20 it gives 50 *
    // 80 / 200 + 20 = 40.
    return truncated(static_cast<double>(x) * (top - bottom) / d + bottom);
}

} // namespace

CChartDoc::CChartDoc(int chartId) : m_nChartId(chartId) {}

void CChartDoc::SetLegend(int index, const CString& text)
{
    if (index >= 0 && index < chart::kMaxSeries)
        m_strLegends[static_cast<size_t>(index)] = text;
}

CString CChartDoc::GetLegend(int index) const
{
    // The count is a public member that can be written without SetSeriesCount, so it is limited
    // again here before indexing.
    if (index < 0 || index >= std::min(m_nSeriesCount, chart::kMaxSeries))
        return CString();
    return m_strLegends[static_cast<size_t>(index)];
}

void CChartDoc::SetSeriesCount(int count)
{
    m_nSeriesCount = std::clamp(count, 0, chart::kMaxSeries);
}

int64_t CChartDoc::GetMaxAtPoint(int p) const
{
    // Starting from 0 means a column of negative values yields 0, which relative mode takes as
    // nothing to scale.
    int64_t most = 0;
    if (p < 0 || p >= chart::kPoints)
        return most;
    const int series = std::clamp(m_nSeriesCount, 0, chart::kMaxSeries);
    for (int s = 0; s < series; ++s)
        most = std::max(most, m_values[static_cast<size_t>(s)][static_cast<size_t>(p)]);
    return most;
}

// An unknown column or mode, or a zero full scale, leaves the zeros the vector starts with, so the
// caller still gets its full number of values.
std::vector<int64_t> CChartDoc::ScalePoint(int p, double top, double bottom, int seriesCount)
{
    const int n = std::clamp(seriesCount, 0, chart::kMaxSeries);
    std::vector<int64_t> v(static_cast<size_t>(n), 0);
    if (p < 0 || p >= chart::kPoints)
        return v;
    auto x = [&](int s) { return m_values[static_cast<size_t>(s)][static_cast<size_t>(p)]; };

    switch (m_nScaleMode) {
    case ScaleRelative: {
        const int64_t most = GetMaxAtPoint(p);
        if (most != 0)
            for (int s = 0; s < n; ++s)
                v[static_cast<size_t>(s)] = linear(x(s), static_cast<double>(most), top, bottom);
        break;
    }
    case ScaleLogarithmic:
        // No full scale, or a value whose logarithm does not exist, plots 0.
        if (m_nScaleDivisor != 0)
            for (int s = 0; s < n; ++s)
                if (x(s) > -1)
                    v[static_cast<size_t>(s)] =
                        truncated(std::log(static_cast<double>(x(s)) + 1.0) * (top - bottom) / m_nScaleDivisor);
        break;
    case ScalePeakHold: {
        const int64_t most = GetMaxAtPoint(p);
        // Widened to 64 bits because the divisor times 90 may not fit in 32.
        const uint64_t ninety = static_cast<uint64_t>(m_nScaleDivisor) * 90 / 100;
        // From a full scale of 1000, a peak of 1200 raises it to 1200 at once, and one of 950
        // keeps it and restarts the wait. Peaks of 900 or less are counted; after 100 such calls
        // in a row the next one lowers it to 900.
        if (most > static_cast<int64_t>(m_nScaleDivisor)) {
            m_nScaleDivisor = static_cast<DWORD>(std::min<int64_t>(most, std::numeric_limits<DWORD>::max()));
            m_nDecayCount = 0;
        } else if (static_cast<uint64_t>(most) > ninety) {
            m_nDecayCount = 0;
        } else if (m_nDecayCount >= 100) {
            m_nDecayCount = 0;
            m_nScaleDivisor = static_cast<DWORD>(ninety);
        } else {
            ++m_nDecayCount;
        }
        if (m_nScaleDivisor != 0)
            for (int s = 0; s < n; ++s)
                v[static_cast<size_t>(s)] = linear(x(s), m_nScaleDivisor, top, bottom);
        break;
    }
    case ScaleFixed:
        if (m_nScaleDivisor != 0)
            for (int s = 0; s < n; ++s)
                v[static_cast<size_t>(s)] = x(s) > static_cast<int64_t>(m_nScaleDivisor)
                                                ? truncated(top)
                                                : linear(x(s), m_nScaleDivisor, top, bottom);
        break;
    default:
        // A mode the program does not know plots zeros.
        break;
    }
    return v;
}
