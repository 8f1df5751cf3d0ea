// The timing diagram's rules without a window: the cell grid, the geometry
// at screen and printer scale, the time axis's ticks, the level of a column
// of several samples, the colours of items, the cursors, the zoom bar's
// mapping and scroll targets, the repeat rate, scrolling and the cursor
// distances.
#include "app/analysis/TACellTable.h"
#include "app/analysis/TADocument.h"
#include "app/analysis/TAViewRules.h"

#include <gtest/gtest.h>

#include <climits>
#include <tuple>

#include <set>
#include <string>
#include <vector>

namespace {

// A text surface that records what the table asks of it; each character
// is 7 wide and the text 13 high.
class CTimingRulesSurface : public ITACellTextSurface
{
public:
    struct SCall
    {
        std::string what;
        std::string text;
        CRect rect;
        UINT format = 0;
    };
    SIZE GetTextExtent(const CString& text) override
    {
        ++measured;
        return SIZE{static_cast<LONG>(7 * text.GetLength()), 13};
    }
    void TextOut(int x, int y, const CString& text) override
    {
        calls.push_back({"TextOut", text.str(), CRect(x, y, x, y), 0});
    }
    void DrawText(const CString& text, const CRect& rect, UINT format) override
    {
        calls.push_back({"DrawText", text.str(), rect, format});
    }
    int measured = 0;
    std::vector<SCall> calls;
};

CRect timingCell(const CTACellTable& table, int row, int column)
{
    CRect rect;
    table.GetCellRect(rect, row, column);
    return rect;
}

TEST(TimingCellTable, WithoutArraysRowsAre30AndColumns100AndIndexesPastTheEndTakeTheLast)
{
    CTACellTable table;
    table.Init(5, 7, 3, 4);
    CRect all;
    table.GetTableRect(all);
    EXPECT_EQ(all, CRect(5, 7, 5 + 400, 7 + 90));
    EXPECT_EQ(timingCell(table, 1, 2), CRect(205, 37, 305, 67));
    EXPECT_EQ(timingCell(table, 2, 4), timingCell(table, 2, 3));
    EXPECT_EQ(timingCell(table, 3, 0), timingCell(table, 2, 0));

    // Given sizes; widths keep 16 bits.
    const DWORD heights[] = {10, 20};
    const DWORD widths[] = {3, 0x10005};
    table.Init(0, 0, 2, 2, heights, widths);
    EXPECT_EQ(timingCell(table, 1, 1), CRect(3, 10, 8, 30));
    // A new Init replaces sizes and counts.
    table.Init(0, 0, 1, 1);
    EXPECT_EQ(table.GetRowCount(), 1);
    EXPECT_EQ(timingCell(table, 0, 0), CRect(0, 0, 100, 30));
}

TEST(TimingCellTable, PointsResolveToCellsAndEdgesOnTheRightAndBottomHitNothing)
{
    CTACellTable table;
    table.Init(10, 20, 2, 3);
    table.SetColumnWidth(1, 50);
    table.SetRowHeight(0, 15);
    // Columns 10..110, 110..160, 160..260; rows 20..35, 35..65.
    const struct
    {
        int x, y, row, column;
    } cases[] = {
        {10, 20, 0, 0},   {109, 34, 0, 0},  {110, 35, 1, 1}, {159, 64, 1, 1},
        {160, 50, 1, 2},  {259, 21, 0, 2},  {260, 21, -1, -1}, {50, 65, -1, -1},
        {9, 30, -1, -1},  {50, 19, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        int row = 0, column = 0;
        table.HitTest(row, column, c.x, c.y);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
    }
    int column = 0;
    table.ColumnFromX(column, 259);
    EXPECT_EQ(column, 2);
    table.ColumnFromX(column, 260);
    EXPECT_EQ(column, -1);
    table.ColumnFromX(column, -1);
    EXPECT_EQ(column, -1);
    // Left of the origin the walk still finds the first column.
    table.ColumnFromX(column, 3);
    EXPECT_EQ(column, 0);
    int row = 0;
    table.RowFromY(row, 35);
    EXPECT_EQ(row, 1);
    table.RowFromY(row, 65);
    EXPECT_EQ(row, -1);
}

TEST(TimingCellTable, TextsAreCentredVerticallyAndAnEmptyTextDrawsAndMeasuresNothing)
{
    CTACellTable table;
    table.Init(0, 0, 2, 2);  // cell (1, 1): 100,30 .. 200,60
    CTimingRulesSurface dc;
    table.DrawCellText(dc, CString(), 1, 1, TA_DT_SINGLELINE);
    EXPECT_EQ(dc.measured, 0);
    EXPECT_TRUE(dc.calls.empty());

    // TextOut at the left edge plus 2; y = top + (bottom - 1 - 13 - top) / 2;
    // the format plays no part and a long text is not cut.
    table.DrawCellText(dc, CString("a much longer text than the cell"), 1, 1, TA_DT_VCENTER);
    ASSERT_EQ(dc.calls.size(), 1u);
    EXPECT_EQ(dc.calls[0].what, "TextOut");
    EXPECT_EQ(dc.calls[0].rect.left, 102);
    EXPECT_EQ(dc.calls[0].rect.top, 30 + (59 - 13 - 30) / 2);

    // Draw-text mode: the offset moves the top, the text's top becomes the
    // rectangle's, and ellipses join the caller's format.
    table.DrawCellText(dc, CString("abc"), 1, 1, TA_DT_VCENTER, true, 10);
    ASSERT_EQ(dc.calls.size(), 2u);
    EXPECT_EQ(dc.calls[1].what, "DrawText");
    EXPECT_EQ(dc.calls[1].rect, CRect(102, 40 + (59 - 13 - 40) / 2, 200, 59));
    EXPECT_EQ(dc.calls[1].format, TA_DT_VCENTER | TA_DT_WORD_ELLIPSIS | TA_DT_END_ELLIPSIS);

    table.DrawCellNumber(dc, -17, 0, 0, TA_DT_SINGLELINE);
    ASSERT_EQ(dc.calls.size(), 3u);
    EXPECT_EQ(dc.calls[2].what, "TextOut");
    EXPECT_EQ(dc.calls[2].text, "-17");
}

TEST(TimingViewGeometry, HeadingsSampleColumnsAndRowsAtScreenAndPrinterScale)
{
    const struct
    {
        double scale;
        bool values;
        DWORD clock;
        int originX, originY, nameWidth, markerWidth, markerColumn, firstColumn, firstRow, axis, markerRow,
            sampleWidth, rowHeight, expandedHeight;
    } cases[] = {
        {1, true, 0, 2, 51, 100, 6, 2, 3, 2, 30, 17, 10, 20, 30},
        {1, false, 0, 2, 51, 100, 6, 1, 2, 2, 30, 17, 10, 20, 30},
        {1, true, 1, 2, 51, 100, 6, 2, 3, 3, 30, 17, 10, 20, 30},
        {1, false, 5, 2, 51, 100, 6, 1, 2, 4, 30, 17, 10, 20, 30},
        {6, true, 0, 12, 306, 600, 36, 2, 3, 2, 180, 102, 60, 120, 180},
        {6, false, 1, 12, 306, 600, 36, 1, 2, 3, 180, 102, 60, 120, 180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " values " << c.values << " clock " << c.clock);
        tarules::SGeometry g;
        g.scale = c.scale;
        g.showValues = c.values;
        g.samplingClock = c.clock;
        g.columnWidth = 10;
        g.rowHeight = 20;
        CTACellTable table;
        tarules::LayOutTable(table, g, {false, true, false}, 5);
        ASSERT_EQ(table.GetRowCount(), c.firstRow + 3);
        ASSERT_EQ(table.GetColumnCount(), c.firstColumn + 5);
        EXPECT_EQ(tarules::FirstSampleColumn(c.values), c.firstColumn);
        EXPECT_EQ(tarules::FirstSignalRow(c.clock), c.firstRow);
        EXPECT_EQ(table.GetOriginX(), c.originX);
        EXPECT_EQ(table.GetOriginY(), c.originY);
        EXPECT_EQ(table.GetColumnWidth(0), c.nameWidth);
        if (c.values) {
            EXPECT_EQ(table.GetColumnWidth(1), tarules::Scaled(90, c.scale));
        }
        EXPECT_EQ(table.GetColumnWidth(c.markerColumn), c.markerWidth);
        EXPECT_EQ(table.GetColumnWidth(c.firstColumn), c.sampleWidth);
        EXPECT_EQ(table.GetColumnWidth(c.firstColumn + 4), c.sampleWidth);
        EXPECT_EQ(table.GetRowHeight(0), c.axis);
        EXPECT_EQ(table.GetRowHeight(1), c.markerRow);
        for (int r = 2; r < c.firstRow; ++r)
            EXPECT_EQ(table.GetRowHeight(r), c.rowHeight) << "heading row " << r;
        EXPECT_EQ(table.GetRowHeight(c.firstRow), c.rowHeight);
        EXPECT_EQ(table.GetRowHeight(c.firstRow + 1), c.expandedHeight);
        EXPECT_EQ(table.GetRowHeight(c.firstRow + 2), c.rowHeight);
    }
    EXPECT_EQ(tarules::DataLeft(true), 190);
    EXPECT_EQ(tarules::DataLeft(false), 102);
    EXPECT_EQ(tarules::kDataTop, 81);
}

TEST(TimingViewAxis, LongTicksFallOnTheFirstLastAndEveryMthColumnByWidth)
{
    // Visible table columns 3 .. 120; the capture goes on past them.
    const struct
    {
        int width;
        int every;  // 0: every column
    } cases[] = {{10, 14}, {5, 21}, {20, 7}, {21, 0}, {60, 0}, {1, 28}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        for (int column = 3; column <= 120; ++column) {
            const bool expected = column == 3 || column == 120 || c.every == 0 || column % c.every == 0;
            EXPECT_EQ(tarules::IsNumberedColumn(column, 3, 120, c.width, column + 40, 100000), expected)
                << "column " << column;
        }
    }
    // The capture's last sample column carries its number wherever it falls.
    EXPECT_TRUE(tarules::IsNumberedColumn(17, 3, 120, 10, 999, 999));
    // Numbers count from the trigger cursor (display trigger less 1).
    EXPECT_EQ(tarules::AxisNumber(499, 1, 500), 0);
    EXPECT_EQ(tarules::AxisNumber(498, 1, 500), -1);
    EXPECT_EQ(tarules::AxisNumber(300, 2, 500), 101);
}

TEST(TimingViewLevels, AColumnOfSeveralSamplesShowsTheFirstChange)
{
    const std::vector<int> levels = {0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1};
    auto at = [&](int p) { return levels[static_cast<size_t>(p)]; };
    const struct
    {
        int first, perColumn, previous, expected;
    } cases[] = {
        {3, 1, 0, 1},   // one sample: its own level
        {4, 1, 1, 1},
        {0, 4, 0, 1},   // a pulse inside the column shows as the change
        {4, 4, 1, 0},
        {8, 4, 0, 1},
        {8, 4, 1, 1},   // no change: the previous level
        {0, 3, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tarules::ColumnLevel(at, c.first, c.perColumn, c.previous), c.expected)
            << c.first << " x " << c.perColumn;
}

TEST(TimingViewColours, EachItemTakesItsOwnOfTheThirtySevenColours)
{
    const struct
    {
        const char* text;
        int line, event, error;
    } cases[] = {
        {"J", 15, 37, 0},          {"K", 16, 37, 0},          {"SE0", 17, 37, 0},
        {"SE1", 18, 37, 0},        {"EOP", 0, 19, 0},         {"UnKnown", 0, 31, 0},
        {"High-Speed", 0, 1, 0},  {"Full-Speed", 0, 2, 0},   {"Unknown-Speed", 0, 4, 0},
        {"PID : SOF", 0, 37, 0},   {"Invalid EOP", 0, 37, 5}, {"Skew", 0, 37, 14},
        {"", 0, 37, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tarules::LineStateColour(CString(c.text)), c.line);
        EXPECT_EQ(tarules::EventTextColour(CString(c.text)), c.event);
        EXPECT_EQ(tarules::ErrorColour(CString(c.text)), c.error);
    }
    // Every event and error name has a colour of its own, in order.
    std::set<int> seen;
    for (const STANameRow& row : tanames::Events())
        seen.insert(tarules::EventTextColour(CString(row.text)));
    EXPECT_EQ(seen, (std::set<int>{19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}));
    seen.clear();
    for (const STANameRow& row : tanames::Errors())
        seen.insert(tarules::ErrorColour(CString(row.text)));
    EXPECT_EQ(seen, (std::set<int>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(tarules::DigitalColour(CTASampleDisplayer::SignalDPlus), 34);
    EXPECT_EQ(tarules::DigitalColour(CTASampleDisplayer::SignalData), 37);
}

TEST(TimingViewCursors, PastTheEndXStandsOnTheLastPositionAndSIsNotDrawn)
{
    using tarules::CursorPosition;
    EXPECT_EQ(CursorPosition(tarules::CursorX, 1000, 1000), 999);
    EXPECT_EQ(CursorPosition(tarules::CursorY, 5000, 1000), 999);
    EXPECT_EQ(CursorPosition(tarules::CursorT, 10, 1000), 10);
    EXPECT_EQ(CursorPosition(tarules::CursorS, 1000, 1000), std::nullopt);
    EXPECT_EQ(CursorPosition(tarules::CursorS, -1, 1000), std::nullopt);
    EXPECT_EQ(CursorPosition(tarules::CursorS, 999, 1000), 999);
    EXPECT_EQ(CursorPosition(tarules::CursorX, 0, 0), std::nullopt);
    // Cursors on one position are one pixel apart.
    EXPECT_EQ(tarules::CursorLineX(tarules::CursorX, 100), 102);
    EXPECT_EQ(tarules::CursorLineX(tarules::CursorY, 100), 103);
    EXPECT_EQ(tarules::CursorLineX(tarules::CursorT, 100), 104);
    EXPECT_EQ(tarules::CursorLineX(tarules::CursorS, 100), 105);
}

TEST(TimingViewZoom, TheThumbMapsToColumnWidthOrSamplesPerColumnAndBack)
{
    const struct
    {
        int length, thumb, width, perColumn;
    } cases[] = {
        {62000, 100, 1, 2}, {62000, 101, 2, 1}, {62000, 400, 301, 1}, {62000, 160, 61, 1},
        {300, 1, 2, 1},     {300, 0, 1, 2},     {100, 1, 6, 1},        {620, 5, 5, 1},
        // Below N the columns take more samples, down to the bar's end,
        // where N + 2 samples a column fit the capture into 620 columns.
        {62000, 99, 1, 3},  {62000, 0, 1, 102}, {1048576, 0, 1, 1693}, {1048576, -4, 1, 1693},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " thumb " << c.thumb);
        const auto zoom = tarules::ZoomForThumb(c.thumb, c.length);
        ASSERT_TRUE(zoom.has_value());
        EXPECT_EQ(zoom->columnWidth, c.width);
        EXPECT_EQ(zoom->samplesPerColumn, c.perColumn);
    }
    EXPECT_EQ(tarules::ZoomBase(62000), 100);
    // A capture of length 0 has no zoom.
    EXPECT_FALSE(tarules::ZoomForThumb(5, 0).has_value());
    // The thumb stands where the bar's own mapping would give the zoom back.
    for (int thumb = 0; thumb <= 400; ++thumb) {
        const auto zoom = tarules::ZoomForThumb(thumb, 62000);
        ASSERT_TRUE(zoom.has_value());
        EXPECT_EQ(tarules::ThumbForZoom(*zoom, 62000), thumb);
    }
    // A zoom the bar cannot give is shown at the nearest end of its range.
    EXPECT_EQ(tarules::ThumbForZoom({1, 9}, 62000), 93);
    EXPECT_EQ(tarules::ThumbForZoom({1, 500}, 62000), 0);
    EXPECT_EQ(tarules::ThumbForZoom({600, 1}, 62000), 400);
}

TEST(TimingViewZoom, EachModeScrollsItsReferenceToTheMiddle)
{
    // X at 1000, Y at 3000, first visible column 200, half the view 50
    // columns, 2 samples per column after the zoom.
    const struct
    {
        int mode, target;
    } cases[] = {
        {tarules::ZoomAboutX, 500 - 50},
        {tarules::ZoomAboutY, 1500 - 50},
        {tarules::ZoomBetweenXY, 1000 - 50},
        {tarules::ZoomAround, 125 - 50},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tarules::ZoomScrollTarget(c.mode, 1000, 3000, 200, 50, 2), c.target) << "mode " << c.mode;
}

TEST(TimingViewRepeat, AHeldButtonRepeatsFasterAndFaster)
{
    tarules::CRepeatSchedule schedule;
    std::vector<int> sent = {0};  // the press sends at once
    int now = 0;
    int interval = schedule.Press();
    while (sent.size() < 26) {
        now += interval;
        sent.push_back(now);
        if (schedule.Tick())
            interval = schedule.Interval();
    }
    const std::vector<int> first(sent.begin(), sent.begin() + 10);
    EXPECT_EQ(first, (std::vector<int>{0, 300, 600, 900, 1050, 1200, 1350, 1425, 1500, 1575}));
    // 37, 18, 9, 4, 2 and then every millisecond.
    EXPECT_EQ(sent[12] - sent[11], 37);
    EXPECT_EQ(sent[15] - sent[14], 18);
    EXPECT_EQ(sent[25] - sent[24], 1);
    // A new press starts over.
    EXPECT_EQ(schedule.Press(), 300);
}

TEST(TimingViewScrolling, CodesWheelAndLimits)
{
    using tarules::ScrollStep;
    EXPECT_EQ(ScrollStep(tarules::ScrollLineUp, 5, 0), -1);
    EXPECT_EQ(ScrollStep(tarules::ScrollLineDown, 5, 0), 1);
    EXPECT_EQ(ScrollStep(tarules::ScrollPageUp, 5, 0), -10);
    EXPECT_EQ(ScrollStep(tarules::ScrollPageDown, 5, 0), 10);
    EXPECT_EQ(ScrollStep(tarules::ScrollThumbTrack, 5, 42), 37);
    EXPECT_EQ(ScrollStep(tarules::ScrollThumbPosition, 5, 2), -3);
    EXPECT_EQ(ScrollStep(tarules::ScrollTop, 5, 0), -5);
    EXPECT_EQ(tarules::ClampScroll(5 + *ScrollStep(tarules::ScrollBottom, 5, 0), 900), 900);
    EXPECT_EQ(ScrollStep(tarules::ScrollNone, 5, 0), std::nullopt);
    EXPECT_EQ(tarules::ClampScroll(-3, 900), 0);
    EXPECT_EQ(tarules::WheelColumns(-240), 2);
    EXPECT_EQ(tarules::WheelColumns(120), -1);
    EXPECT_EQ(tarules::WheelColumns(60), 0);
    // 1000 - 18 - 190 = 792 pixels: 13 columns of 60, the last one partial.
    EXPECT_EQ(tarules::VisibleColumns(1000, 18, true, 60), 14);
    EXPECT_EQ(tarules::VisibleColumns(1000 + 8, 18, true, 60), 14);
    EXPECT_EQ(tarules::VisibleColumns(100, 18, true, 60), 0);
    EXPECT_EQ(tarules::HorizontalLimit(1003, 14), 994);
    EXPECT_EQ(tarules::VerticalLimit(10, 2), 7);
}

TEST(TimingViewScrolling, KeysScrollByColumnsPagesAndToEitherEnd)
{
    // From column 40 with 14 visible columns of a 1000-position display.
    const struct
    {
        tarules::EScrollKey key;
        long long columns;
    } cases[] = {{tarules::KeyLeft, -1},     {tarules::KeyRight, 1},   {tarules::KeyPageUp, -14},
                 {tarules::KeyPageDown, 13}, {tarules::KeyHome, -40}, {tarules::KeyEnd, 959}};
    for (const auto& c : cases)
        EXPECT_EQ(tarules::KeyScrollColumns(c.key, 40, 14, 1000), c.columns) << "key " << c.key;
    // The end of the longest display is reached without overflowing.
    EXPECT_EQ(tarules::KeyScrollColumns(tarules::KeyEnd, 0, 14, INT_MAX), INT_MAX - 1LL);
}

TEST(TimingViewScrolling, TheStripsBesideTheBarsLieWhereNoBarCovers)
{
    // 800 x 600: the heading columns under the horizontal bar, the heading
    // rows beside the vertical bar from the control bar down to the data,
    // and the corner.
    auto strips = tarules::BarStrips(800, 600, true);
    ASSERT_EQ(strips.size(), 3u);
    EXPECT_EQ(std::make_tuple(strips[0].left, strips[0].top, strips[0].width, strips[0].height), std::make_tuple(0, 582, 190, 18));
    EXPECT_EQ(std::make_tuple(strips[1].left, strips[1].top, strips[1].width, strips[1].height), std::make_tuple(782, 50, 18, 31));
    EXPECT_EQ(std::make_tuple(strips[2].left, strips[2].top, strips[2].width, strips[2].height), std::make_tuple(782, 582, 18, 18));
    EXPECT_EQ(tarules::BarStrips(800, 600, false)[0].width, 102);
    // A window too small for the bars has no strips.
    EXPECT_TRUE(tarules::BarStrips(18, 600, true).empty());
    EXPECT_TRUE(tarules::BarStrips(800, 68, true).empty());
    // Shorter than the heading rows: the strip beside the vertical bar
    // stops at the horizontal bar.
    EXPECT_EQ(tarules::BarStrips(800, 90, true)[1].height, 22);
}

TEST(TimingViewDistances, ClocksOrNanoseconds)
{
    EXPECT_EQ(tarules::DistanceText(true, 0, 0.0), CString("0 Clocks"));
    EXPECT_EQ(tarules::DistanceText(true, -12, 0.0), CString("-12 Clocks"));
    EXPECT_EQ(tarules::DistanceText(false, 0, 83.3333e-9), CString("83.333 ns"));
    EXPECT_EQ(tarules::DistanceText(false, 0, -1e-6), CString("-1000.000 ns"));
}

} // namespace
