// Splitter bar geometry and scroll bar positions, without a display.
#include "app/controls/ScrollBarEx.h"
#include "app/controls/SplitterBar.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(SplitterBarGeometry, BarSitsOnTheFirstPaneEdgeAndPanesMeetIt)
{
    // Side by side: left pane 0..199, right pane 200..399, frame 5 -> a bar 4 wide.
    wxRect left(0, 10, 200, 300), right(200, 10, 200, 300);
    const wxRect bar = splitterbar::BarFor(left, false, 5);
    EXPECT_EQ(wxRect(198, 10, 4, 300), bar);
    splitterbar::LayOutPanes(bar, false, 1, left, right);
    EXPECT_EQ(wxRect(0, 10, 199, 300), left);     // ends one pixel into the bar
    EXPECT_EQ(wxRect(201, 10, 199, 300), right);  // keeps its right edge at 400
    const auto limits = splitterbar::LimitsFor(left, right, false);
    EXPECT_EQ(0, limits.minimum);
    EXPECT_EQ(400, limits.maximum);

    // One above the other.
    wxRect top(5, 0, 300, 120), bottom(5, 120, 300, 80);
    const wxRect hbar = splitterbar::BarFor(top, true, 8);
    EXPECT_EQ(wxRect(5, 116, 300, 8), hbar);
    splitterbar::LayOutPanes(hbar, true, 1, top, bottom);
    EXPECT_EQ(wxRect(5, 0, 300, 117), top);
    EXPECT_EQ(wxRect(5, 123, 300, 77), bottom);
    EXPECT_EQ(200, splitterbar::LimitsFor(top, bottom, true).maximum);

    // The bar at the second pane's outer edge leaves it no room at all.
    wxRect a(0, 0, 100, 50), b(100, 0, 100, 50);
    splitterbar::LayOutPanes(wxRect(200, 0, 4, 50), false, 1, a, b);
    EXPECT_EQ(201, a.width);
    EXPECT_EQ(0, b.width);
}

TEST(SplitterBarGeometry, DragsStopAtTheOuterEdges)
{
    const splitterbar::SLimits limits{20, 400};
    EXPECT_EQ(20, limits.Clamp(-50));
    EXPECT_EQ(20, limits.Clamp(20));
    EXPECT_EQ(150, limits.Clamp(150));
    EXPECT_EQ(400, limits.Clamp(900));
}

TEST(ScrollBarPositions, RequestsMoveTheThumbWithinTheRange)
{
    using scrollbarex::ERequest;
    // SetRange(0, 100, 0): page 1, maximum 100.
    const auto zeroPage = scrollbarex::RangeInfo(0, 100, 0);
    EXPECT_EQ(1, zeroPage.page);
    EXPECT_EQ(100, zeroPage.maximum);

    // Range 10..50 with a page of 5: the control's maximum is 54, the
    // highest position 50.
    auto info = scrollbarex::RangeInfo(10, 50, 5);
    EXPECT_EQ(54, info.maximum);
    const struct
    {
        int from;
        ERequest request;
        int track;
        std::optional<int> to;
    } cases[] = {
        {10, ERequest::LineUp, 0, std::nullopt},  // at the minimum: untouched
        {11, ERequest::LineUp, 0, 10},
        {20, ERequest::LineDown, 0, 21},
        {50, ERequest::LineDown, 0, 50},          // kept at the highest position
        {12, ERequest::PageUp, 0, 10},            // not below the minimum
        {10, ERequest::PageUp, 0, std::nullopt},
        {30, ERequest::PageDown, 0, 35},
        {48, ERequest::PageDown, 0, 50},          // near the end: stops at the end
        {54, ERequest::PageDown, 0, std::nullopt},
        {20, ERequest::Thumb, 33, 33},
        {20, ERequest::Top, 0, 10},
        {20, ERequest::Bottom, 0, 50},
        {20, ERequest::Other, 0, 20},
    };
    for (const auto& c : cases) {
        info.position = c.from;
        EXPECT_EQ(c.to, scrollbarex::NewPosition(info, c.request, c.track)) << c.from << " " << int(c.request);
    }
}

// A range reaching the int's end (a timing file may claim that many columns)
// is cut at it; paging near it stays inside.
TEST(ScrollBarPositions, ARangeAtTheIntsEndIsCutThere)
{
    using scrollbarex::ERequest;
    auto info = scrollbarex::RangeInfo(0, INT_MAX - 9, 10);
    EXPECT_EQ(INT_MAX, info.maximum);
    info.position = INT_MAX - 12;
    EXPECT_EQ(INT_MAX - 9, scrollbarex::NewPosition(info, ERequest::PageDown, 0));
    EXPECT_EQ(INT_MAX - 9, scrollbarex::NewPosition(info, ERequest::Bottom, 0));
    auto low = scrollbarex::RangeInfo(INT_MIN, 0, 10);
    low.position = INT_MIN + 3;
    EXPECT_EQ(INT_MIN, scrollbarex::NewPosition(low, ERequest::PageUp, 0));
}

} // namespace
