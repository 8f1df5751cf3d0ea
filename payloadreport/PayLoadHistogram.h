// The byte histogram of a payload report: how often each byte value occurs
// in all payload bytes (counted over the rows in windows, as the view reads
// them), the chart's geometry, and the dialog that shows it as bars on a
// black background, scrolled sideways, with a tip naming the bar under the
// mouse and mark bars that make rare values visible.
#pragma once

#include "payloadreport/MultiLineToolTip.h"
#include "payloadreport/PayLoadRowBuilder.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dialog.h>

class wxButton;

namespace payloadhist {

using Counts = std::array<int, 256>;

// Counts every payload byte of the report's rows once: the rows are read in
// windows of 1048576 / bytesPerRow rows.
Counts CountBytes(CPayLoadRowBuilder& builder, int totalRows, int bytesPerRow);

// The chart spans 2600 pixels and margins; the scroll position moves it by
// 20 pixels a step.
constexpr int kChartWidth = 2600;
constexpr int kScrollUnit = 20;
int ScrollMaximum(int clientWidth);
// Counts per pixel for a chart of height pixels (from the client's top to
// its bottom); nullopt when there is nothing to scale (every count 0, or a
// chart of 100 pixels or less): the chart is then drawn without bars.
std::optional<float> Scale(int largest, int height);
// A bar's height in pixels: at least 1 for a count other than 0.
int BarHeight(int count, float scale);
// The labelled count ticks: (pixels above the value axis, count), each
// count once.
std::vector<std::pair<int, int>> CountTicks(int height, float scale);
// The byte value whose bar is under the point (client coordinates), with
// the chart shifted by xOffset; nullopt in the gaps and outside the chart.
std::optional<int> ValueAt(int x, int y, int xOffset, int top, int bottom);
std::string TipText(int value, int count);

} // namespace payloadhist

class CPayLoadHistogramDlg : public wxDialog
{
public:
    static constexpr int idMarkBars = 1030;

    CPayLoadHistogramDlg(wxWindow* parent, const payloadhist::Counts* counts);
    ~CPayLoadHistogramDlg() override;

    bool AreMarkBarsShown() const { return m_bMarkBars; }
    int GetScrollPosition() const { return m_nPosition; }
    const wxBitmap& GetPicture() const { return m_picture; }
    CMultiLineToolTip& GetTip() { return m_tip; }

private:
    void drawChart();
    void scrollTo(int position);
    void onSize();

    const payloadhist::Counts* m_pCounts;
    int m_nLargest = 0;
    int m_nPosition = 0;
    bool m_bMarkBars = true;
    wxBitmap m_picture;
    wxButton* m_pMarkBars = nullptr;
    wxWindow* m_pChart = nullptr;
    CMultiLineToolTip m_tip;
};
