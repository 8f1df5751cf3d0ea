// The live chart's model and layout, apart from any window: what the chart
// control keeps (its series, the points it shows, its vertical scale, its
// legends, grid and legend switches) and where each thing is drawn in a
// picture of a given size. The control (ChartCtrl.h) draws from these, and
// tests read them without a display.
//
// A chart shows a fixed number of points (SetHItemsNo); GoForward appends a
// point at the right end and drops the oldest once the chart is full.
// Values are in the units of the vertical scale, which runs from its lower
// to its upper end.
#pragma once

#include "platform/CString.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace chart {

// A chart holds at most this many series, and its document this many points.
constexpr int kMaxSeries = 12;
constexpr int kPoints = 10;

// One point of the chart: its label and one value per series.
struct SChartPoint
{
    CString label;
    std::vector<int64_t> values;
};

class CChartModel
{
public:
    // Starts over with a number of series (0 to kMaxSeries) and no points.
    void Create(int seriesCount);
    int GetSeriesNo() const { return m_nSeries; }

    // The number of points shown (at least 1); older points are dropped.
    void SetHItemsNo(int points);
    int GetHItemsNo() const { return m_nHItems; }

    // The key texts of the series, from an array of GetSeriesNo texts; the
    // legend of a series shows its key until SetLegends gives it a text.
    void SetKeyLegends(const CString* legends);
    // The legend texts of the series, from an array of GetSeriesNo texts.
    void SetLegends(const CString* legends);
    // The legend shown for series s: its legend text, else its key.
    CString GetShownLegend(int s) const;

    // The vertical scale from low to high, with divisions lines of the grid
    // (a step of 0 or less, or more than 100, counts 10).
    void SetVerticalScale(double low, double high, double divisions);
    double GetScaleLow() const { return m_low; }
    double GetScaleHigh() const { return m_high; }
    int GetScaleDivisions() const { return m_nDivisions; }

    // Appends a point at the right end (values: GetSeriesNo of them) and
    // drops the oldest beyond GetHItemsNo.
    void GoForward(const CString& label, const int64_t* values);
    const std::deque<SChartPoint>& GetPoints() const { return m_points; }

    void SetGrid(bool show) { m_bGrid = show; }
    void SetLegend(bool show) { m_bLegend = show; }
    bool IsGridShown() const { return m_bGrid; }
    bool IsLegendShown() const { return m_bLegend; }

private:
    int m_nSeries = 0;
    int m_nHItems = kPoints;
    std::vector<CString> m_keys;
    std::vector<CString> m_legends;
    double m_low = 0.0;
    double m_high = 100.0;
    int m_nDivisions = 10;
    std::deque<SChartPoint> m_points;
    bool m_bGrid = false;
    bool m_bLegend = true;
};

// A rectangle in pixels; right and bottom are the last pixels inside.
struct SChartRect
{
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
    bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// Where a chart of a picture's size puts its parts. The plot holds the
// lines; the scale texts stand left of it, the point labels below it, the
// legend right of it (when shown).
class CChartLayout
{
public:
    // margin: pixels around everything; textHeight and scaleWidth: the
    // height of a line of text and the width of the widest scale text;
    // legendWidth: the width of the legend column (0 without legend).
    CChartLayout(const CChartModel& model, int width, int height, int margin, int textHeight, int scaleWidth,
                 int legendWidth);

    const SChartRect& Plot() const { return m_plot; }
    const SChartRect& Legend() const { return m_legend; }
    // The x of slot i of the shown points (0 the oldest, GetHItemsNo - 1
    // the newest): the slots spread evenly from the plot's left to its
    // right edge. The newest point stands in the last slot, so a chart not
    // yet full shows its points at the right.
    int XOfSlot(int slot) const;
    // The slot of point i of the model's points.
    int SlotOfPoint(int point) const;
    // The y of a value: the scale's low end at the plot's bottom, its high
    // end at the top; values outside the scale are kept at the edges.
    int YOfValue(double value) const;
    // The y of grid line k (0 the bottom, the divisions count the top).
    int YOfDivision(int k) const;
    // Top of the legend's entry s.
    int LegendEntryTop(int s) const { return m_legend.top + s * m_nTextHeight; }

private:
    const CChartModel& m_model;
    SChartRect m_plot;
    SChartRect m_legend;
    int m_nTextHeight;
};

} // namespace chart
