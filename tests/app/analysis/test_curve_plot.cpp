// The curve window's arithmetic as tables: zoom centred on the cursor,
// the rubber band, the cursor kept off the ends and its window following,
// scroll limits, the keys, the strokes of the column merging, and the
// verdict and read-out texts.
#include "app/analysis/CurvePlot.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace curveplot;

CCurveData curvePlotCurve(std::vector<int32_t> samples)
{
    CCurveData curve;
    curve.SetSamples(std::move(samples));
    return curve;
}

// A window over 1001 samples, values 0 to 1000, cursor in the middle.
SWindow curvePlotWindow(int first = 0, int last = 1000, int cursor = 500)
{
    SWindow w;
    w.count = 1001;
    w.first = first;
    w.last = last;
    w.bottom = 0;
    w.top = 1000;
    w.valueMin = 0;
    w.valueMax = 1000;
    w.cursor = cursor;
    return w;
}

std::tuple<int, int> range(const SWindow& w)
{
    return {w.first, w.last};
}

TEST(CurvePlotWindow, OpensOnTheWholeCurveWithTheCursorOnTheFirstPeak)
{
    const SWindow w = InitialWindow(curvePlotCurve({1, 50, 3, 50, 2}));
    EXPECT_EQ(range(w), std::make_tuple(0, 4));
    EXPECT_EQ(w.cursor, 1);
    EXPECT_EQ(w.valueMax, 55);
    EXPECT_EQ(w.top, 55);
    EXPECT_EQ(w.bottom, 0);
    // An empty curve: extremes 0, no samples to map.
    const SWindow empty = InitialWindow(curvePlotCurve({}));
    EXPECT_EQ(empty.valueMax, 0);
    EXPECT_FALSE(CanMap(empty, CRect(0, 0, 500, 300)));
}

// The value range takes in every sample, from 1.1 times the smallest (a
// droop under 2.5 V is stored below 0) to 1.1 times the largest, in 64
// bits: never wrapped, and no wider than an int can count.
TEST(CurvePlotWindow, TheValueRangeTakesInTheSamplesWithoutWrapping)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> samples;
        int valueMin;
        int valueMax;
    } cases[] = {
        {"at or above 0", {1, 50, 3}, 0, 55},
        {"a dip below 0", {680, 680, -280, 680}, -308, 748},
        {"all below 0", {-5, -100, -20}, -110, 0},
        {"near 2^31", {0, INT_MAX - 1}, 0, INT_MAX},
        {"INT_MAX alone", {INT_MAX}, 0, INT_MAX},
        {"INT_MIN and small ones", {100, INT_MIN, 100}, 110 - INT_MAX, 110},
        {"INT_MIN and INT_MAX", {INT_MIN, INT_MAX}, 0, INT_MAX},
        {"INT_MIN alone", {INT_MIN}, -INT_MAX, 0},
        {"empty", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CCurveData curve = curvePlotCurve(c.samples);
        const SWindow w = InitialWindow(curve);
        EXPECT_EQ(w.valueMin, c.valueMin);
        EXPECT_EQ(w.valueMax, c.valueMax);
        EXPECT_EQ(w.bottom, w.valueMin);
        EXPECT_EQ(w.top, w.valueMax);
        EXPECT_GE(w.valueMax, w.valueMin);
        // The vertical bar's count and the value labels stay in range.
        EXPECT_GE(VertBar(w).hidden, 0);
        if (curve.GetCount() < 2)
            continue;
        const CRect plot(61, 0, 561, 300);
        const std::vector<STick> ticks = ValueTicks(curve, w, plot);
        ASSERT_EQ(ticks.size(), 6u);
        double previous = curve.ValueOf(w.valueMin) * 1000 - 1;
        for (const STick& tick : ticks) {
            const double value = std::strtod(tick.label.c_str(), nullptr);
            EXPECT_GE(value, previous) << tick.label.str();
            EXPECT_LE(value, curve.ValueOf(w.valueMax) * 1000 + 1) << tick.label.str();
            previous = value;
        }
        // Every sample inside the range lies in the plot; one below it
        // (INT_MIN beside INT_MAX) at or beyond its bottom, never wrapped
        // over it.
        for (int32_t sample : c.samples) {
            const int y = YOf(w, plot, sample);
            if (sample >= w.valueMin && sample <= w.valueMax) {
                EXPECT_GE(y, plot.top) << sample;
                EXPECT_LE(y, plot.bottom) << sample;
            } else {
                EXPECT_GE(y, plot.bottom) << sample;
                EXPECT_LE(y, plot.bottom + kOffPlot) << sample;
            }
        }
    }
}

TEST(CurvePlotWindow, ADipBelowZeroIsReachedByTheCursorAndTheRubberBand)
{
    std::vector<int32_t> samples(1001, 680);
    for (size_t i = 400; i < 600; ++i)
        samples[i] = -280;
    const CCurveData curve = curvePlotCurve(samples);
    SWindow w = InitialWindow(curve);
    const CRect plot(61, 0, 561, 300);
    // Zoomed to the values above 0: the cursor moved into the dip brings
    // the value window down after it, as far as the range's bottom.
    w.bottom = 0;
    w.top = 748;
    for (int i = 0; i < 400; ++i)
        MoveCursor(w, curve, 500);
    EXPECT_EQ(w.bottom, -308);
    EXPECT_EQ(w.top, 440);
    MoveCursor(w, curve, 500);
    EXPECT_EQ(w.bottom, -308) << "not below the range";
    // A rectangle dragged down to the plot's bottom takes the dip in.
    BestFit(w);
    ASSERT_EQ(ApplyRubberBand(w, plot, CRect(100, 100, 400, 300)), EBand::Applied);
    EXPECT_EQ(w.bottom, -308);
    // Zoomed far in, a value far off the window lands just beyond the plot.
    w.bottom = 0;
    w.top = 3;
    EXPECT_EQ(YOf(w, plot, INT_MAX), plot.top - kOffPlot);
    EXPECT_EQ(YOf(w, plot, INT_MIN), plot.bottom + kOffPlot);
}

TEST(CurvePlotWindow, MapsSamplesAndValuesIntoThePlotAndRefusesDegenerateOnes)
{
    const CRect plot = PlotRect(CRect(0, 0, 561, 340));
    EXPECT_EQ(plot, CRect(61, 0, 561, 300));
    SWindow w = curvePlotWindow();
    EXPECT_EQ(XOf(w, plot, 0), 61);
    EXPECT_EQ(XOf(w, plot, 1000), 561);
    EXPECT_EQ(XOf(w, plot, 3), 62);  // 500 * 3 / 1000 truncated
    EXPECT_EQ(YOf(w, plot, 0), 300);
    EXPECT_EQ(YOf(w, plot, 1000), 0);
    EXPECT_EQ(YOf(w, plot, 333), 201);  // 300 - 333 * 300 / 1000
    EXPECT_EQ(SampleAtX(w, plot, 311), 500);
    w.top = w.bottom;
    EXPECT_EQ(YOf(w, plot, 700), 300);

    // One sample, a window of one sample, a window with no plot area.
    SWindow one = curvePlotWindow(0, 0, 0);
    one.count = 1;
    EXPECT_FALSE(CanMap(one, plot));
    EXPECT_FALSE(CanMap(curvePlotWindow(5, 5), plot));
    EXPECT_FALSE(CanMap(curvePlotWindow(), PlotRect(CRect(0, 0, 50, 30))));
    EXPECT_TRUE(CanMap(curvePlotWindow(), plot));
    // A curve past the range of an int times the plot's width.
    SWindow huge = curvePlotWindow(0, 999999, 0);
    huge.count = 1000000;
    EXPECT_EQ(XOf(huge, CRect(0, 0, 4000, 100), 999999), 4000);
}

TEST(CurvePlotWindow, ZoomCentresOnTheCursor)
{
    struct Case
    {
        const char* what;
        SWindow before;
        bool in;
        bool applied;
        int first, last;
    };
    const Case cases[] = {
        {"in, middle", curvePlotWindow(), true, true, 375, 625},
        {"in, cut at the start", curvePlotWindow(0, 1000, 20), true, true, 0, 145},
        {"in, cut at the end", curvePlotWindow(0, 1000, 990), true, true, 865, 1000},
        {"in, refused when nothing is left", curvePlotWindow(496, 503, 500), true, false, 496, 503},
        {"in, a window of 16 leaves 4", curvePlotWindow(492, 508, 500), true, true, 498, 502},
        {"out, middle", curvePlotWindow(450, 550, 500), false, true, 350, 650},
        {"out, to both ends", curvePlotWindow(200, 800, 500), false, true, 0, 1000},
    };
    for (const Case& c : cases) {
        SWindow w = c.before;
        EXPECT_EQ(c.in ? ZoomIn(w) : ZoomOut(w), c.applied) << c.what;
        EXPECT_EQ(range(w), std::make_tuple(c.first, c.last)) << c.what;
        EXPECT_EQ(w.top, 1000) << c.what;  // the value window is kept
    }
    SWindow w = curvePlotWindow(100, 200, 150);
    w.top = 300;
    BestFit(w);
    EXPECT_EQ(range(w), std::make_tuple(0, 1000));
    EXPECT_EQ(w.top, 1000);
}

TEST(CurvePlotWindow, RubberBandBecomesTheWindowUnlessTooSmall)
{
    // Plot 500 x 300 pixels over 1001 samples and 1000 counts: 2 samples a
    // pixel across, 10 counts per 3 pixels down.
    const CRect plot = PlotRect(CRect(0, 0, 561, 340));
    struct Case
    {
        const char* what;
        CRect drag;
        EBand band;
        int first, last, bottom, top;
        int valueTop = 1000;  // the window's top before the drag
    };
    const Case cases[] = {
        {"a rectangle", CRect(111, 60, 211, 240), EBand::Applied, 100, 300, 200, 800},
        {"any corners", CRect(211, 240, 111, 60), EBand::Applied, 100, 300, 200, 800},
        {"nine samples wide", CRect(111, 60, 115, 240), EBand::TooSmall, 0, 1000, 0, 1000},
        {"ten samples wide", CRect(111, 60, 116, 240), EBand::Applied, 100, 110, 200, 800},
        // Ten counts over 300 pixels: rows 150 to 200 hold counts 3 to 5.
        {"under three counts high", CRect(111, 150, 211, 200), EBand::TooSmall, 0, 1000, 0, 10, 10},
        {"a click", CRect(150, 150, 150, 150), EBand::NotARectangle, 0, 1000, 0, 1000},
        {"left of the plot is cut to 0", CRect(20, 60, 211, 240), EBand::Applied, 0, 300, 200, 800},
    };
    for (const Case& c : cases) {
        SWindow w = curvePlotWindow();
        w.top = c.valueTop;
        EXPECT_EQ(ApplyRubberBand(w, plot, c.drag), c.band) << c.what;
        EXPECT_EQ(std::vector<int>({w.first, w.last, w.bottom, w.top}),
                  std::vector<int>({c.first, c.last, c.bottom, c.top}))
            << c.what;
    }
    SWindow one = curvePlotWindow();
    EXPECT_EQ(ApplyRubberBand(one, PlotRect(CRect(0, 0, 40, 20)), CRect(0, 0, 30, 15)), EBand::NotARectangle);
}

TEST(CurvePlotWindow, CursorStaysOffTheEndsAndDragsTheWindowAtItsEdges)
{
    std::vector<int32_t> samples(1001, 500);
    samples[990] = 990;  // near the top of a 0..1000 window
    samples[10] = 10;    // near its bottom
    const CCurveData curve = curvePlotCurve(samples);
    struct Case
    {
        const char* what;
        SWindow before;
        int to;
        bool moved, shiftedTime, shiftedValue;
        int first, bottom;
    };
    SWindow raised = curvePlotWindow();
    raised.top = 900;
    raised.bottom = 0;
    SWindow lowered = curvePlotWindow();
    lowered.top = 1000;
    lowered.bottom = 100;
    const Case cases[] = {
        {"the first sample", curvePlotWindow(), 0, false, false, false, 0, 0},
        {"the last sample", curvePlotWindow(), 1000, false, false, false, 0, 0},
        {"inside", curvePlotWindow(), 400, true, false, false, 0, 0},
        {"right edge shifts right", curvePlotWindow(100, 200, 150), 199, true, true, false, 101, 0},
        {"left edge shifts left", curvePlotWindow(100, 200, 150), 101, true, true, false, 99, 0},
        {"left edge at the start stays", curvePlotWindow(0, 100, 50), 1, true, false, false, 0, 0},
        {"right edge at the end stays", curvePlotWindow(900, 1000, 950), 999, true, false, false, 900, 0},
        {"high value raises", raised, 990, true, false, true, 0, 1},
        {"low value lowers", lowered, 10, true, false, true, 0, 99},
        {"low value at the bottom of the range stays", curvePlotWindow(), 10, true, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SWindow w = c.before;
        const SCursorMove move = MoveCursor(w, curve, c.to);
        EXPECT_EQ(std::vector<bool>({move.moved, move.shiftedTime, move.shiftedValue}),
                  std::vector<bool>({c.moved, c.shiftedTime, c.shiftedValue}))
            << c.what;
        EXPECT_EQ(w.first, c.first) << c.what;
        EXPECT_EQ(w.bottom, c.bottom) << c.what;
        EXPECT_EQ(w.cursor, c.moved ? c.to : c.before.cursor) << c.what;
    }
}

TEST(CurvePlotWindow, ScrollBarsAndTheirLimits)
{
    SWindow w = curvePlotWindow(100, 199, 150);
    const SScrollBar h = HorzBar(w);
    EXPECT_EQ(std::vector<int>({h.hidden, h.page, h.range, h.position}), std::vector<int>({901, 90, 990, 100}));
    EXPECT_TRUE(h.enabled);
    EXPECT_FALSE(HorzBar(curvePlotWindow()).enabled);
    EXPECT_EQ(HorzBar(curvePlotWindow()).page, 1);

    struct Case
    {
        EScroll action;
        int track;
        int position;
    };
    const Case cases[] = {
        {EScroll::LineUp, 0, 99},  {EScroll::LineDown, 0, 101}, {EScroll::PageUp, 0, 10}, {EScroll::PageDown, 0, 190},
        {EScroll::Track, 555, 555}, {EScroll::Track, 5000, 901}, {EScroll::Top, 0, 0},     {EScroll::Bottom, 0, 901},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollTarget(h, c.action, c.track), c.position) << static_cast<int>(c.action);

    EXPECT_TRUE(ScrollHorzTo(w, 901));
    EXPECT_EQ(range(w), std::make_tuple(901, 1000));
    EXPECT_FALSE(ScrollHorzTo(w, 2000));  // already at the end

    SWindow v = curvePlotWindow();
    v.top = 600;
    v.bottom = 400;
    EXPECT_EQ(VertBar(v).hidden, 800);
    EXPECT_EQ(VertBar(v).position, 400);
    EXPECT_TRUE(ScrollVertTo(v, 0));
    EXPECT_EQ(std::make_tuple(v.bottom, v.top), std::make_tuple(800, 1000));
}

TEST(CurvePlotWindow, KeysAsTheirTableSays)
{
    struct Case
    {
        int key;
        bool control, cursor;
        EKeyAction action;
    };
    const Case cases[] = {
        {'R', true, true, EKeyAction::ToggleInfo},
        {'U', true, true, EKeyAction::ToggleCursor},
        {'G', true, true, EKeyAction::ToggleGrid},
        {'B', true, true, EKeyAction::BestFit},
        {WXK_NUMPAD_ADD, true, true, EKeyAction::ZoomIn},
        {'=', true, true, EKeyAction::ZoomIn},
        {'+', true, true, EKeyAction::ZoomIn},
        {WXK_NUMPAD_SUBTRACT, true, true, EKeyAction::ZoomOut},
        {'-', true, true, EKeyAction::ZoomOut},
        {'R', false, true, EKeyAction::None},
        {WXK_LEFT, false, true, EKeyAction::CursorLeft},
        {WXK_LEFT, false, false, EKeyAction::ScrollLeft},
        {WXK_RIGHT, false, true, EKeyAction::CursorRight},
        {WXK_RIGHT, false, false, EKeyAction::ScrollRight},
        {WXK_UP, false, true, EKeyAction::ScrollUp},
        {WXK_DOWN, false, false, EKeyAction::ScrollDown},
        {'Q', true, true, EKeyAction::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyAction(c.key, c.control, c.cursor), c.action) << c.key << " " << c.control;

    // Keys scroll by ten within the bar's positions.
    SWindow w = curvePlotWindow(0, 99, 50);
    EXPECT_FALSE(KeyScroll(w, EKeyAction::ScrollLeft));  // at the start: stays
    EXPECT_TRUE(KeyScroll(w, EKeyAction::ScrollRight));
    EXPECT_EQ(range(w), std::make_tuple(10, 109));
    w = curvePlotWindow(895, 994, 900);
    EXPECT_TRUE(KeyScroll(w, EKeyAction::ScrollRight));
    EXPECT_EQ(range(w), std::make_tuple(901, 1000));
    SWindow v = curvePlotWindow();
    v.top = 500;
    v.bottom = 0;
    EXPECT_TRUE(KeyScroll(v, EKeyAction::ScrollUp));
    EXPECT_EQ(std::make_tuple(v.bottom, v.top), std::make_tuple(10, 510));
    // One hidden sample: the page is not smaller than the bar's top.
    SWindow nearly = curvePlotWindow(0, 999, 500);
    EXPECT_FALSE(KeyScroll(nearly, EKeyAction::ScrollRight));
}

// Records the strokes as segments and counts them.
class CCurvePlotStrokes : public IStrokeSink
{
public:
    void MoveTo(int x, int y) override { m_at = {x, y}; }
    void LineTo(int x, int y) override
    {
        segments.push_back({m_at.first, m_at.second, x, y});
        m_at = {x, y};
    }
    // Whether some segment covers the pixel.
    bool Covers(int x, int y) const
    {
        for (const auto& s : segments) {
            const int x0 = std::min(s[0], s[2]), x1 = std::max(s[0], s[2]);
            const int y0 = std::min(s[1], s[3]), y1 = std::max(s[1], s[3]);
            if (x < x0 || x > x1 || y < y0 || y > y1)
                continue;
            if (x0 == x1 || y0 == y1)
                return true;
            // A slanted segment: near its line.
            const double t = double(x - s[0]) / (s[2] - s[0]);
            if (std::abs(s[1] + t * (s[3] - s[1]) - y) <= 1.0)
                return true;
        }
        return false;
    }
    std::vector<std::array<int, 4>> segments;

private:
    std::pair<int, int> m_at{0, 0};
};

TEST(CurvePlotStrokes, ManySamplesPerColumnBecomeOneStrokePerColumn)
{
    // 50,000 samples of a saw tooth into a plot 100 pixels wide: every
    // column spans the whole height, drawn as one vertical stroke each.
    std::vector<int32_t> samples(50000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int32_t>(i % 100);
    const CCurveData curve = curvePlotCurve(samples);
    SWindow w = InitialWindow(curve);
    w.top = 99;
    const CRect plot(0, 0, 100, 99);
    CCurvePlotStrokes strokes;
    PlotCurve(curve, w, plot, strokes);
    EXPECT_LT(strokes.segments.size(), 4u * 101);
    for (int x = 0; x < 100; x += 7) {
        EXPECT_TRUE(strokes.Covers(x, 0)) << x;
        EXPECT_TRUE(strokes.Covers(x, 99)) << x;
    }
}

TEST(CurvePlotStrokes, FlatRunsAreOneLineAndStepsAreDrawn)
{
    // 0 for 40 samples, 10 for 40, 0 for 21: a pulse.
    std::vector<int32_t> samples(101, 0);
    for (int i = 40; i < 80; ++i)
        samples[static_cast<size_t>(i)] = 10;
    const CCurveData curve = curvePlotCurve(samples);
    SWindow w = InitialWindow(curve);
    w.top = 10;
    const CRect plot(0, 0, 100, 10);
    CCurvePlotStrokes strokes;
    PlotCurve(curve, w, plot, strokes);
    EXPECT_LE(strokes.segments.size(), 6u);
    EXPECT_TRUE(strokes.Covers(20, 10));  // low
    EXPECT_TRUE(strokes.Covers(60, 0));   // high
    EXPECT_TRUE(strokes.Covers(95, 10));  // low again
    EXPECT_FALSE(strokes.Covers(20, 0));
    EXPECT_FALSE(strokes.Covers(60, 10));

    // Nothing for an empty curve, a single sample or a first sample past
    // the curve.
    for (const CCurveData& c : {curvePlotCurve({}), curvePlotCurve({5})}) {
        CCurvePlotStrokes none;
        PlotCurve(c, InitialWindow(c), plot, none);
        EXPECT_TRUE(none.segments.empty());
    }
    SWindow past = w;
    past.first = 200;
    past.last = 300;
    CCurvePlotStrokes none;
    PlotCurve(curve, past, plot, none);
    EXPECT_TRUE(none.segments.empty());
}

TEST(CurvePlotTexts, VerdictReadOutsAndHeadings)
{
    // Scale 1 A per count, step 1 s: a flat 0.1 + q for the whole curve
    // carries q coulombs per second.
    auto verdictOf = [](double charge) {
        CCurveData curve;
        curve.m_dValueScale = 1e-9;
        curve.m_dTimeStep = 1.0;
        // Two samples of 0.1 A + charge: raw counts in nanoamperes.
        const int32_t raw = static_cast<int32_t>((0.1 + charge) * 1e9 + 0.5);
        curve.SetSamples({raw, raw});
        return InrushVerdict(curve);
    };
    const SVerdict pass = verdictOf(40e-6);
    EXPECT_TRUE(pass.pass);
    EXPECT_EQ(BarVerdictText(pass), "In Rush Pass. \n (Pass)");
    EXPECT_EQ(InfoVerdictText(pass), "Inrush Pass. \n");
    const SVerdict depends = verdictOf(45e-6);
    EXPECT_EQ(BarVerdictText(depends),
              "In Rush Pass. \nCompliance depends on supply voltage and probe accuracy (Pass)");
    const SVerdict fail = verdictOf(100e-6);
    EXPECT_FALSE(fail.pass);
    EXPECT_EQ(BarVerdictText(fail).Left(17), "In Rush Failur. \n");
    EXPECT_EQ(BarVerdictText(fail).Right(7), " (Fail)");
    EXPECT_NE(BarVerdictText(fail).str().find("Waver Granted"), std::string::npos);
    EXPECT_EQ(InfoVerdictText(fail), "Inrush Failure. \n");

    // No charge to judge: an empty or a one-sample curve does not pass.
    for (const std::vector<int32_t>& samples : {std::vector<int32_t>{}, std::vector<int32_t>{5000}}) {
        SCOPED_TRACE(samples.size());
        const SVerdict none = InrushVerdict(curvePlotCurve(samples));
        EXPECT_FALSE(none.judged);
        EXPECT_FALSE(none.pass);
        EXPECT_EQ(BarVerdictText(none), "No Verdict. \nThe curve holds too few samples to judge.");
        EXPECT_EQ(InfoVerdictText(none), "No Verdict. \n");
        EXPECT_EQ(PrintedResults(curvePlotCurve(samples))[2], "No Verdict.");
    }
    // A sample near 2^31 is a charge far past the limits.
    EXPECT_EQ(BarVerdictText(InrushVerdict(curvePlotCurve({INT_MAX, INT_MAX}))).Left(17), "In Rush Failur. \n");
    // The texts the bar's box is made for hold each kind of verdict.
    const std::vector<CString> texts = BarVerdictTexts();
    for (const SVerdict& v : {pass, depends, fail, verdictOf(1.0)})
        EXPECT_NE(std::find(texts.begin(), texts.end(), BarVerdictText(v)), texts.end()) << BarVerdictText(v).str();
    EXPECT_NE(std::find(texts.begin(), texts.end(), CString(kNoVerdictBar)), texts.end());

    // The cursor at 1.5 ms; a sample of 0.5 A.
    CCurveData curve;
    curve.m_dTimeStep = 1e-6;
    std::vector<int32_t> samples(2000, 0);
    samples[1500] = 50;  // 50 * 0.01 + 0 = 0.5 A
    curve.SetSamples(samples);
    curve.m_dValueScale = 0.01;
    curve.m_dValueOffset = 0.0;
    EXPECT_EQ(CursorXText(curve, 1500), " X : 1.500 ms");
    EXPECT_EQ(CursorYText(curve, 1500), " Y : 500.000 mA");
    EXPECT_EQ(InfoExtremesText(curve), "Minimum = 0 \nMaximum = 500 ");
    const std::vector<CString> printed = PrintedResults(curve);
    ASSERT_EQ(printed.size(), 4u);
    EXPECT_EQ(printed[0], "The Result is as Below : ");
    EXPECT_EQ(printed[3], "Minimum = 0 And Maximum = 500 ");

    const std::string heading = InrushTextHeading().str();
    EXPECT_EQ(heading, "Tarvenel  -  Ostrelva Software  Output File For Inrush : \r\n\r\n\r\n" + std::string(64, '-') +
                           "\r\n      Time (us)                             Current (mA)\r\n" + std::string(64, '-') +
                           "\r\n");
    EXPECT_EQ(PrintHeading("Dec 17, 2026").str(),
              "Tarvenel" + std::string(39, ' ') + "Ostrelva Software" + std::string(25, ' ') + "Dec 17, 2026");
    EXPECT_EQ(PrintFactor(4800, 600), 8);
    EXPECT_EQ(PrintFactor(300, 600), 1);
    EXPECT_EQ(PrintFactor(300, 0), 1);
}

} // namespace
