/*
 * Keeps a sliding window of chart points and works out where everything goes in a picture.
 * GoForward feeds the points; the layout takes the sizes measured by its caller, fixes the plot
 * and legend rectangles once, and then converts slots, values and divisions to pixels. It keeps a
 * reference to the model, which has to outlive it, and reads the scale and point count anew on
 * each call.
 */
#include "app/analysis/ChartModel.h"

#include <algorithm>
#include <cmath>

namespace chart {

// Clears keys, legends and points, but keeps the scale, the number of slots and the grid and
// legend switches.
void CChartModel::Create(int seriesCount)
{
    m_nSeries = std::clamp(seriesCount, 0, kMaxSeries);
    m_keys.assign(static_cast<size_t>(m_nSeries), CString());
    m_legends.assign(static_cast<size_t>(m_nSeries), CString());
    m_points.clear();
}

void CChartModel::SetHItemsNo(int points)
{
    m_nHItems = std::max(points, 1);
    while (static_cast<int>(m_points.size()) > m_nHItems)
        m_points.pop_front();
}

void CChartModel::SetKeyLegends(const CString* legends)
{
    if (!legends)
        return;
    for (int s = 0; s < m_nSeries; ++s)
        m_keys[static_cast<size_t>(s)] = legends[s];
}

void CChartModel::SetLegends(const CString* legends)
{
    if (!legends)
        return;
    for (int s = 0; s < m_nSeries; ++s)
        m_legends[static_cast<size_t>(s)] = legends[s];
}

CString CChartModel::GetShownLegend(int s) const
{
    if (s < 0 || s >= m_nSeries)
        return CString();
    const CString& legend = m_legends[static_cast<size_t>(s)];
    return legend.IsEmpty() ? m_keys[static_cast<size_t>(s)] : legend;
}

void CChartModel::SetVerticalScale(double low, double high, double divisions)
{
    m_low = std::isfinite(low) ? low : 0.0;
    m_high = std::isfinite(high) ? high : 0.0;
    // The fraction is dropped, so 2.7 becomes 2. 150 or a value that is no number becomes 10, and
    // 0.5 becomes 0, which the next line raises to 1. YOfDivision divides by this count, so it
    // must never be 0.
    m_nDivisions = divisions > 0.0 && divisions <= 100.0 ? static_cast<int>(divisions) : 10;
    m_nDivisions = std::max(m_nDivisions, 1);
}

void CChartModel::GoForward(const CString& label, const int64_t* values)
{
    SChartPoint point;
    point.label = label;
    point.values.assign(static_cast<size_t>(m_nSeries), 0);
    // Without values the point still gets one zero per series, so drawing can index every series
    // of every point.
    if (values)
        std::copy(values, values + m_nSeries, point.values.begin());
    m_points.push_back(std::move(point));
    while (static_cast<int>(m_points.size()) > m_nHItems)
        m_points.pop_front();
}

// --- layout --------------------------------------------------------------------------------

CChartLayout::CChartLayout(const CChartModel& model, int width, int height, int margin, int textHeight,
                           int scaleWidth, int legendWidth)
    : m_model(model), m_nTextHeight(std::max(textHeight, 1))
{
    // For a 500 by 300 picture with margin 25, text height 16, scale width 24 and legend width
    // 100, the plot runs from 53 to 349 across and from 33 to 254 down, and the legend from 374 to
    // 473 across.
    const int legend = model.IsLegendShown() ? std::max(legendWidth, 0) : 0;
    // Half a line above the plot, so the top scale text is not cut.
    m_plot.left = margin + scaleWidth + 4;
    m_plot.top = margin + m_nTextHeight / 2;
    m_plot.right = width - 1 - margin - (legend > 0 ? legend + margin : 0);
    m_plot.bottom = height - 1 - margin - m_nTextHeight - 4;
    // A window too small for the texts still gets a plot of a pixel.
    m_plot.right = std::max(m_plot.right, m_plot.left);
    m_plot.bottom = std::max(m_plot.bottom, m_plot.top);
    if (legend > 0) {
        m_legend.left = m_plot.right + margin;
        m_legend.right = m_legend.left + legend - 1;
        m_legend.top = m_plot.top;
        m_legend.bottom = m_legend.top + model.GetSeriesNo() * m_nTextHeight - 1;
    }
}

int CChartLayout::XOfSlot(int slot) const
{
    const int slots = m_model.GetHItemsNo();
    // A single slot stands in the middle; the formula below would divide by zero.
    if (slots <= 1)
        return m_plot.left + (m_plot.Width() - 1) / 2;
    // Multiplying before dividing keeps rounding errors from adding up, and the last slot lands
    // exactly on the right edge.
    return m_plot.left + static_cast<int>(static_cast<long long>(slot) * (m_plot.Width() - 1) / (slots - 1));
}

int CChartLayout::SlotOfPoint(int point) const
{
    // With 10 slots and 3 points, points 0, 1 and 2 take slots 7, 8 and 9.
    return m_model.GetHItemsNo() - static_cast<int>(m_model.GetPoints().size()) + point;
}

int CChartLayout::YOfValue(double value) const
{
    const double low = m_model.GetScaleLow();
    const double high = m_model.GetScaleHigh();
    // Written as a negated comparison so that an empty or reversed scale goes to the bottom edge
    // instead of dividing by zero.
    if (!(high > low) || !std::isfinite(value))
        return m_plot.bottom;
    const double fraction = std::clamp((value - low) / (high - low), 0.0, 1.0);
    // On a scale of 0 to 100 and a plot 222 high with its bottom at 254, the value 25 gives 0.25 *
    // 221, rounded to 55, so y = 199.
    return m_plot.bottom - static_cast<int>(std::lround(fraction * (m_plot.Height() - 1)));
}

int CChartLayout::YOfDivision(int k) const
{
    const int divisions = m_model.GetScaleDivisions();
    return m_plot.bottom - static_cast<int>(static_cast<long long>(k) * (m_plot.Height() - 1) / divisions);
}

} // namespace chart
