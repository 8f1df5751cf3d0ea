// The live chart without a window: how a chart document scales a point
// into the chart's vertical scale in each mode (the peak hold's full scale
// and its decay kept per chart), the chart control's model keeping the last
// points, and where the layout puts points and values.
#include "app/analysis/ChartDoc.h"
#include "app/analysis/ChartModel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using V = std::vector<int64_t>;

// Two series, with the values of point 0 set.
void SetChartPoint(CChartDoc& doc, int mode, DWORD divisor, int64_t a, int64_t b)
{
    doc.SetSeriesCount(2);
    doc.m_nScaleMode = mode;
    doc.m_nScaleDivisor = divisor;
    doc.m_values[0][0] = a;
    doc.m_values[1][0] = b;
}

TEST(ChartScaling, EachModeScalesAPointIntoTheVerticalScale)
{
    struct SCase
    {
        const char* what;
        int mode;
        DWORD divisor;
        int64_t a, b;
        double top, bottom;
        V expected;
    };
    const SCase cases[] = {
        // Relative: the point's largest value reaches the top.
        {"relative", 0, 0, 5, 10, 100, 0, {50, 100}},
        {"relative, all zero", 0, 0, 0, 0, 100, 0, {0, 0}},
        {"relative, offset scale", 0, 0, 5, 10, 769, 100, {434, 769}},
        {"relative, negatives stay below", 0, 0, -5, 10, 100, 0, {-50, 100}},
        {"relative, all negative plots zeros", 0, 0, -5, -10, 100, 0, {0, 0}},
        // Logarithmic: ln(x + 1) against the divisor, no offset.
        {"logarithmic", 1, 10, 0, 22025, 100, 0, {0, 99}},
        {"logarithmic, e - 1", 1, 1, 1, 3, 100, 50, {34, 69}},
        {"logarithmic, no divisor", 1, 0, 5, 10, 100, 0, {0, 0}},
        {"logarithmic, below -1", 1, 10, -7, 0, 100, 0, {0, 0}},
        // Fixed full scale: clipped to the top.
        {"fixed", 3, 500, 250, 600, 769, 0, {384, 769}},
        {"fixed, at full scale", 3, 500, 500, 0, 100, 0, {100, 0}},
        {"fixed, no divisor", 3, 0, 250, 600, 769, 0, {0, 0}},
        // A mode the program does not know.
        {"unknown mode", 4, 500, 250, 600, 769, 0, {0, 0}},
    };
    for (const SCase& c : cases) {
        CChartDoc doc(0);
        SetChartPoint(doc, c.mode, c.divisor, c.a, c.b);
        EXPECT_EQ(doc.ScalePoint(0, c.top, c.bottom, 2), c.expected) << c.what;
    }
}

TEST(ChartScaling, ThePeakHoldFollowsANewMaximumAtOnceAndShrinksAfterAHundredQuietUpdates)
{
    CChartDoc doc(0);
    SetChartPoint(doc, CChartDoc::ScalePeakHold, 100, 150, 30);
    EXPECT_EQ(doc.ScalePoint(0, 100, 0, 2), (V{100, 20}));
    EXPECT_EQ(doc.m_nScaleDivisor, 150u) << "a new maximum becomes the full scale at once";

    // Above 90 % of the full scale the decay starts over.
    doc.m_values[0][0] = 136;
    for (int i = 0; i < 50; ++i)
        doc.ScalePoint(0, 100, 0, 2);
    EXPECT_EQ(doc.GetDecayCount(), 0);
    // At or below 90 % (135 of 150): a hundred updates wait, the next one
    // shrinks the full scale to 90 %.
    doc.m_values[0][0] = 135;
    for (int i = 0; i < 100; ++i)
        doc.ScalePoint(0, 100, 0, 2);
    EXPECT_EQ(doc.m_nScaleDivisor, 150u);
    EXPECT_EQ(doc.GetDecayCount(), 100);
    EXPECT_EQ(doc.ScalePoint(0, 100, 0, 2), (V{100, 22})) << "scaled against the shrunk full scale";
    EXPECT_EQ(doc.m_nScaleDivisor, 135u);
    EXPECT_EQ(doc.GetDecayCount(), 0);

    // A full scale of 0 plots zeros until a value comes.
    CChartDoc quiet(1);
    SetChartPoint(quiet, CChartDoc::ScalePeakHold, 0, 0, 0);
    EXPECT_EQ(quiet.ScalePoint(0, 100, 0, 2), (V{0, 0}));
    // A maximum above 16 bits is held whole.
    CChartDoc big(2);
    SetChartPoint(big, CChartDoc::ScalePeakHold, 100, 70000, 35000);
    EXPECT_EQ(big.ScalePoint(0, 100, 0, 2), (V{100, 50}));
    EXPECT_EQ(big.m_nScaleDivisor, 70000u);
}

TEST(ChartScaling, TwoPeakHoldChartsDecayEachOnItsOwn)
{
    CChartDoc first(0), second(1);
    SetChartPoint(first, CChartDoc::ScalePeakHold, 100, 10, 0);
    SetChartPoint(second, CChartDoc::ScalePeakHold, 100, 10, 0);
    for (int i = 0; i < 60; ++i) {
        first.ScalePoint(0, 100, 0, 2);
        second.ScalePoint(0, 100, 0, 2);
    }
    // Each chart counted its own sixty quiet updates; neither has shrunk.
    EXPECT_EQ(first.GetDecayCount(), 60);
    EXPECT_EQ(second.GetDecayCount(), 60);
    EXPECT_EQ(first.m_nScaleDivisor, 100u);
    EXPECT_EQ(second.m_nScaleDivisor, 100u);
}

TEST(ChartDocument, AccessorsKeepToTheSeriesAndIdsComeFromTheCounter)
{
    CChartIdCounter ids;
    CChartDoc a(ids.Next()), b(ids.Next()), c(ids.Next());
    EXPECT_EQ(a.GetChartId(), 0);
    EXPECT_EQ(b.GetChartId(), 1);
    EXPECT_EQ(c.GetChartId(), 2);
    EXPECT_EQ(CChartIdCounter().Next(), 0) << "each program's counter starts at 0";

    EXPECT_EQ(a.GetMaximum(), 100);
    a.SetSeriesCount(2);
    a.SetLegend(0, "Current = 5 mA");
    a.SetLegend(2, "beyond the series");
    EXPECT_EQ(a.GetLegend(0), "Current = 5 mA");
    EXPECT_TRUE(a.GetLegend(2).IsEmpty());
    EXPECT_TRUE(a.GetLegend(-1).IsEmpty());
    a.SetSeriesCount(40);
    EXPECT_EQ(a.GetSeriesCount(), chart::kMaxSeries);

    // The largest value of the series at a point, never below 0.
    a.SetSeriesCount(3);
    a.m_values[0][4] = -3;
    a.m_values[1][4] = 7;
    a.m_values[2][4] = 5;
    a.m_values[3][4] = 99;  // not a series of the chart
    EXPECT_EQ(a.GetMaxAtPoint(4), 7);
    a.m_values[1][4] = -1;
    a.m_values[2][4] = -2;
    EXPECT_EQ(a.GetMaxAtPoint(4), 0);
    EXPECT_EQ(a.GetMaxAtPoint(10), 0);

    // Nothing to save.
    a.Modify(true);
    EXPECT_FALSE(a.IsModified());
}

TEST(ChartControlModel, KeepsTheLastPointsWithOneValuePerSeries)
{
    chart::CChartModel model;
    model.Create(3);
    model.SetHItemsNo(10);
    for (int i = 0; i < 13; ++i) {
        const int64_t values[3] = {i, 10 * i, 100 * i};
        model.GoForward(CString(std::to_string(i)), values);
    }
    ASSERT_EQ(model.GetPoints().size(), 10u);
    EXPECT_EQ(model.GetPoints().front().label, "3") << "the oldest three were dropped";
    EXPECT_EQ(model.GetPoints().back().label, "12");
    EXPECT_EQ(model.GetPoints().back().values, (V{12, 120, 1200}));

    // Legends: the key until a legend text is given.
    const CString keys[3] = {"Current", "Avg", "Max"};
    model.SetKeyLegends(keys);
    const CString legends[3] = {"Current = 5 mA", "", "Max = 9 mA"};
    model.SetLegends(legends);
    EXPECT_EQ(model.GetShownLegend(0), "Current = 5 mA");
    EXPECT_EQ(model.GetShownLegend(1), "Avg");
    EXPECT_TRUE(model.GetShownLegend(3).IsEmpty());

    // Twelve series at most; a new start drops the points.
    model.Create(20);
    EXPECT_EQ(model.GetSeriesNo(), chart::kMaxSeries);
    EXPECT_TRUE(model.GetPoints().empty());
}

TEST(ChartLayout, PointsSpreadOverThePlotAndValuesRiseFromTheScalesLowEnd)
{
    chart::CChartModel model;
    model.Create(2);
    model.SetHItemsNo(10);
    model.SetVerticalScale(0, 100, 10);
    model.SetLegend(false);
    const chart::CChartLayout layout(model, 500, 300, 25, 15, 30, 0);
    const chart::SChartRect& plot = layout.Plot();
    EXPECT_EQ(plot.left, 25 + 30 + 4);
    EXPECT_EQ(plot.right, 500 - 1 - 25);
    EXPECT_EQ(layout.XOfSlot(0), plot.left);
    EXPECT_EQ(layout.XOfSlot(9), plot.right);
    EXPECT_EQ(layout.YOfValue(0), plot.bottom);
    EXPECT_EQ(layout.YOfValue(100), plot.top);
    EXPECT_NEAR(layout.YOfValue(50), (plot.top + plot.bottom) / 2.0, 1.0);
    EXPECT_EQ(layout.YOfValue(150), plot.top) << "kept inside the plot";
    EXPECT_EQ(layout.YOfValue(-20), plot.bottom);
    EXPECT_EQ(layout.YOfDivision(10), plot.top);

    // A chart not yet full shows its points at the right end.
    const int64_t values[2] = {1, 2};
    model.GoForward("a", values);
    model.GoForward("b", values);
    EXPECT_EQ(layout.SlotOfPoint(0), 8);
    EXPECT_EQ(layout.SlotOfPoint(1), 9);

    // The legend takes its column right of the plot.
    model.SetLegend(true);
    const chart::CChartLayout withLegend(model, 500, 300, 25, 15, 30, 120);
    EXPECT_EQ(withLegend.Plot().right, 500 - 1 - 25 - 120 - 25);
    EXPECT_EQ(withLegend.Legend().left, withLegend.Plot().right + 25);
    EXPECT_EQ(withLegend.Legend().Width(), 120);
}

} // namespace
