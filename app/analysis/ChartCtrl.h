// CMorvenalChart: the chart control of the chart windows. A window that
// draws its model (chart::CChartModel) as lines of up to twelve series over
// the last points, with the vertical scale's texts on the left, the point
// labels below and the legend on the right; a right click opens the chart
// menu, whose Grid and Legend entries show the grid and the legend (its
// other entries change nothing).
//
// Drawing goes through Draw, into any device context, so a picture of the
// chart can be made without the window being on screen.
#pragma once

#include "app/analysis/ChartModel.h"
#include "platform/Types.h"

#include <optional>
#include <wx/window.h>

class wxDC;

class CMorvenalChart : public wxWindow
{
public:
    // The chart menu's commands.
    enum : int
    {
        ID_CHART_AREA = 33205,
        ID_CHART_BAR = 33206,
        ID_CHART_GRID = 33207,
        ID_CHART_LEGEND = 33208,
        ID_CHART_LINE = 33209,
        ID_CHART_PIE = 33210,
        ID_CHART_UNDERLINE = 33211,
    };
    // The chart menu (157): its commands and labels, in order.
    struct SMenuEntry
    {
        int command;
        const char* label;
    };
    static const SMenuEntry kChartMenu[7];

    CMorvenalChart() = default;
    // Makes the window with a number of series; margin is the space in
    // pixels kept around the chart, maxLegendWidth the widest the legend
    // column may grow.
    bool Create(wxWindow* parent, int seriesCount, int margin, int maxLegendWidth);

    void SetHItemsNo(int points) { m_model.SetHItemsNo(points); }
    void SetKeyLegends(const CString* legends) { m_model.SetKeyLegends(legends); }
    void SetVerticalScale(double low, double high, double divisions)
    {
        m_model.SetVerticalScale(low, high, divisions);
    }
    // The ends of the current vertical scale.
    double GetScaleLow() const { return m_model.GetScaleLow(); }
    double GetScaleHigh() const { return m_model.GetScaleHigh(); }
    int GetSeriesNo() const { return m_model.GetSeriesNo(); }
    void SetLegends(const CString* legends) { m_model.SetLegends(legends); }
    // Appends a point (GetSeriesNo values in scale units) and drops the
    // oldest; with redraw set the window is drawn again.
    void GoForward(const CString& label, const int64_t* values, int redraw);
    void SetGrid(BOOL show);
    void SetLegend(BOOL show);

    const chart::CChartModel& GetModel() const { return m_model; }

    // Draws the chart into a picture of the size given.
    void Draw(wxDC& dc, const wxSize& size);
    // The layout of the last drawing (nothing before the first).
    const std::optional<chart::CChartLayout>& GetLastLayout() const { return m_layout; }
    // The colour of series s's line and marks.
    static wxColour SeriesColour(int s);
    static wxColour GridColour() { return wxColour(190, 210, 230); }
    // The half-size of a point's mark: a square of 2 * half + 1 pixels.
    static constexpr int kMarkHalf = 3;

    // Opens the chart menu at a point of the window.
    void ShowChartMenu(const wxPoint& at);
    // Runs a command of the chart menu.
    void RunChartCommand(int command);

private:
    void onPaint();

    chart::CChartModel m_model;
    std::optional<chart::CChartLayout> m_layout;
    int m_nMargin = 0;
    int m_nMaxLegendWidth = 0;
};
