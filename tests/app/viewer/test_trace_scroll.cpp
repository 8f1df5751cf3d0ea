// Vertical scrolling of the trace viewer over item numbers: line, page,
// thumb, top and bottom requests against items of known row heights, the
// bar scale of traces longer than a scroll bar counts, and the same work
// for a jump to any place of a long trace.
#include "app/viewer/TraceScroll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace tracescroll;

namespace {

constexpr int kRowHeight = 20;

// Items repeating a pattern of (packet records, display rows), over any
// number of items: item i covers the numbers from Number(i) on.
class CPatternItems : public CTraceScrollItems
{
public:
    CPatternItems(LONGLONG count, std::vector<std::pair<int, int>> pattern)
        : m_count(count), m_pattern(std::move(pattern))
    {
        for (const auto& [packets, rows] : m_pattern) {
            m_prefix.push_back(m_period);
            m_period += packets;
        }
    }

    LONGLONG Number(LONGLONG i) const
    {
        const LONGLONG n = static_cast<LONGLONG>(m_pattern.size());
        return (i / n) * m_period + m_prefix[static_cast<size_t>(i % n)];
    }
    LONGLONG IndexOf(const CTracePosition& pos) const
    {
        return static_cast<LONGLONG>(pos.GetPage()) * kPerPage + pos.GetIndex();
    }
    CTracePosition At(LONGLONG i) const
    {
        CTracePosition pos;
        pos.Set(static_cast<int>(i / kPerPage), static_cast<int>(i % kPerPage), 15);
        return pos;
    }
    int Rows(LONGLONG i) const { return m_pattern[static_cast<size_t>(i % static_cast<LONGLONG>(m_pattern.size()))].second; }
    // Pixels from the top of the trace to the top of the window.
    LONGLONG WindowTop(const CTraceScroller& scroller)
    {
        const LONGLONG first = IndexOf(ItemAtNumber(scroller.GetPosition()));
        LONGLONG rows = scroller.GetFirstRowOffset();
        for (LONGLONG i = 0; i < first; ++i)
            rows += Rows(i);
        return rows * kRowHeight;
    }

    CTracePosition ItemAtNumber(LONGLONG n) override
    {
        ++calls;
        if (m_count == 0)
            return At(-1);
        const LONGLONG n0 = std::clamp<LONGLONG>(n, 0, LastNumber());
        const LONGLONG size = static_cast<LONGLONG>(m_pattern.size());
        LONGLONG i = (n0 / m_period) * size;
        while (i + 1 < m_count && Number(i + 1) <= n0)
            ++i;
        return At(i);
    }
    LONGLONG NumberOf(const CTracePosition& pos) override
    {
        ++calls;
        return Number(IndexOf(pos));
    }
    CTracePosition NextVisible(const CTracePosition& pos) override
    {
        ++calls;
        const LONGLONG i = IndexOf(pos);
        return i + 1 < m_count ? At(i + 1) : pos;
    }
    CTracePosition PrevVisible(const CTracePosition& pos) override
    {
        ++calls;
        const LONGLONG i = IndexOf(pos);
        return i > 0 ? At(i - 1) : pos;
    }
    CTracePosition LastVisible() override { return At(m_count - 1); }
    LONGLONG LastNumber() override
    {
        if (m_count == 0)
            return -1;
        const LONGLONG last = m_count - 1;
        return Number(last) + m_pattern[static_cast<size_t>(last % static_cast<LONGLONG>(m_pattern.size()))].first - 1;
    }
    int RowCount(const CTracePosition& pos) override { return Rows(IndexOf(pos)); }
    int Height(const CTracePosition& pos, BOOL) override { return RowCount(pos) * kRowHeight; }
    int TopRowsHeight(const CTracePosition& pos, int rows, BOOL) override
    {
        return std::clamp(rows, 0, RowCount(pos)) * kRowHeight;
    }
    int RowsInHeight(const CTracePosition& pos, int pixels, BOOL) override
    {
        return std::clamp(pixels / kRowHeight, 0, RowCount(pos));
    }

    long calls = 0;

private:
    static constexpr LONGLONG kPerPage = 1 << 20;
    LONGLONG m_count;
    std::vector<std::pair<int, int>> m_pattern;
    std::vector<LONGLONG> m_prefix;
    LONGLONG m_period = 0;
};

class ScrollTest : public ::testing::Test
{
protected:
    // 1000 items: one row of 2 packets, three rows of 4 packets, one row of
    // 1 packet, five rows of 3 packets.
    ScrollTest() : m_items(1000, {{2, 1}, {4, 3}, {1, 1}, {3, 5}}), m_scroller(m_items) { m_scroller.UpdateRange(); }

    static constexpr int kWindow = 200;
    CPatternItems m_items;
    CTraceScroller m_scroller;
};

TEST_F(ScrollTest, LinesMoveInsideATallItemWithoutReloading)
{
    m_scroller.SetPosition(m_items.Number(3));  // five rows
    auto step = m_scroller.Scroll(kLineDown, kWindow, FALSE);
    EXPECT_TRUE(step.moved);
    EXPECT_FALSE(step.reload);
    EXPECT_EQ(m_scroller.GetFirstRowOffset(), 1);
    for (int i = 0; i < 3; ++i)
        m_scroller.Scroll(kLineDown, kWindow, FALSE);
    EXPECT_EQ(m_scroller.GetFirstRowOffset(), 4);
    // Past its last row: the next item from its first row.
    step = m_scroller.Scroll(kLineDown, kWindow, FALSE);
    EXPECT_TRUE(step.reload);
    EXPECT_EQ(m_scroller.GetPosition(), m_items.Number(4));
    EXPECT_EQ(m_scroller.GetFirstRowOffset(), 0);
    // A line up shows the last row of the item before.
    step = m_scroller.Scroll(kLineUp, kWindow, FALSE);
    EXPECT_TRUE(step.reload);
    EXPECT_EQ(m_scroller.GetPosition(), m_items.Number(3));
    EXPECT_EQ(m_scroller.GetFirstRowOffset(), 4);
}

TEST_F(ScrollTest, LineUpAtTheTopAndLineDownAtTheEndChangeNothing)
{
    EXPECT_FALSE(m_scroller.Scroll(kLineUp, kWindow, FALSE).moved);
    EXPECT_EQ(m_scroller.GetPosition(), 0);
    m_scroller.Scroll(kBottom, kWindow, FALSE);
    const LONGLONG end = m_scroller.GetPosition();
    const int offset = m_scroller.GetFirstRowOffset();
    EXPECT_FALSE(m_scroller.Scroll(kLineDown, kWindow, FALSE).moved);
    EXPECT_EQ(m_scroller.GetPosition(), end);
    EXPECT_EQ(m_scroller.GetFirstRowOffset(), offset);
}

TEST_F(ScrollTest, PageDownLeavesNothingOfTheOldWindowAndPageUpAtMostTheMargin)
{
    m_scroller.SetPosition(m_items.Number(41));
    m_scroller.SetFirstRowOffset(1);
    for (int i = 0; i < 5; ++i) {
        const LONGLONG top = m_items.WindowTop(m_scroller);
        auto step = m_scroller.Scroll(kPageDown, kWindow, FALSE);
        EXPECT_TRUE(step.reload && step.keepOffset);
        EXPECT_EQ(m_items.WindowTop(m_scroller), top + kWindow) << "page down " << i;
    }
    for (int i = 0; i < 5; ++i) {
        const LONGLONG top = m_items.WindowTop(m_scroller);
        m_scroller.Scroll(kPageUp, kWindow, FALSE);
        const LONGLONG overlap = m_items.WindowTop(m_scroller) + kWindow - top;
        EXPECT_GE(overlap, 0) << "page up " << i;
        EXPECT_LE(overlap, kPageUpMargin) << "page up " << i;
    }
}

TEST_F(ScrollTest, PageUpNearTheTopGoesToTheTop)
{
    m_scroller.SetPosition(m_items.Number(1));
    m_scroller.SetFirstRowOffset(2);
    m_scroller.Scroll(kPageUp, kWindow, FALSE);
    EXPECT_EQ(m_scroller.GetPosition(), 0);
    EXPECT_EQ(m_scroller.GetFirstRowOffset(), 0);
}

TEST_F(ScrollTest, BottomShowsTheLastRowOfTheLastItemAtTheTop)
{
    m_scroller.Scroll(kBottom, kWindow, FALSE);
    EXPECT_EQ(m_scroller.GetPosition(), m_items.LastNumber());
    EXPECT_EQ(m_items.IndexOf(m_scroller.GetFirstItem()), 999);
    EXPECT_EQ(m_scroller.GetFirstRowOffset(), 4);
    EXPECT_EQ(m_scroller.GetBarPosition(), m_scroller.GetScale().GetBarMaximum());
    m_scroller.Scroll(kTop, kWindow, FALSE);
    EXPECT_EQ(m_scroller.GetPosition(), 0);
    EXPECT_EQ(m_scroller.GetFirstRowOffset(), 0);
}

TEST_F(ScrollTest, ThumbsLandOnTheirItemAndOneBeforeTheMaximum)
{
    const int top = m_scroller.GetScale().GetBarMaximum();
    m_scroller.Scroll(kThumbPosition, kWindow, FALSE, 500);
    EXPECT_EQ(m_scroller.GetPosition(), 500);
    m_scroller.Scroll(kThumbPosition, kWindow, FALSE, top);
    EXPECT_EQ(m_scroller.GetPosition(), m_items.LastNumber() - 1);
    // No live tracking while the button drags over an unsaved trace.
    EXPECT_FALSE(m_scroller.Scroll(kThumbTrack, kWindow, FALSE, 10, TRUE).moved);
    EXPECT_EQ(m_scroller.GetPosition(), m_items.LastNumber() - 1);
    EXPECT_TRUE(m_scroller.Scroll(kThumbTrack, kWindow, FALSE, 10, FALSE).moved);
    EXPECT_EQ(m_scroller.GetPosition(), 10);
}

TEST_F(ScrollTest, ShowNumberOutsideTheRangeChangesNothing)
{
    m_scroller.SetPosition(100);
    EXPECT_FALSE(m_scroller.ShowNumber(m_items.LastNumber() + 1, 0));
    EXPECT_FALSE(m_scroller.ShowNumber(-1, 0));
    EXPECT_EQ(m_scroller.GetPosition(), 100);
    EXPECT_TRUE(m_scroller.ShowNumber(m_items.Number(7), 3));
    EXPECT_EQ(m_scroller.GetPosition(), m_items.Number(7));
    EXPECT_EQ(m_scroller.GetFirstRowOffset(), 2);
}

TEST(ScrollEmpty, AnEmptyTraceIgnoresEveryRequest)
{
    CPatternItems items(0, {{1, 1}});
    CTraceScroller scroller(items);
    scroller.UpdateRange();
    for (int code = kLineUp; code <= kBottom; ++code)
        EXPECT_FALSE(scroller.Scroll(code, 200, FALSE, 5).moved) << "code " << code;
    EXPECT_EQ(scroller.GetBarPosition(), 0);
}

TEST(ScrollBarScale, ItemNumbersFitTheBarOneToOneOrInProportion)
{
    CScrollBarScale scale;
    scale.SetLastItem(1000);
    EXPECT_FALSE(scale.IsScaled());
    EXPECT_EQ(scale.GetBarMaximum(), 1000);
    EXPECT_EQ(scale.ToBar(437), 437);
    EXPECT_EQ(scale.ToItem(437), 437);

    // Twelve billion numbers: more than an int counts.
    const LONGLONG last = 12'000'000'000LL;
    scale.SetLastItem(last);
    EXPECT_TRUE(scale.IsScaled());
    EXPECT_EQ(scale.GetBarMaximum(), CScrollBarScale::kBarLimit);
    EXPECT_EQ(scale.ToBar(last), CScrollBarScale::kBarLimit);
    EXPECT_EQ(scale.ToItem(CScrollBarScale::kBarLimit), last);
    EXPECT_EQ(scale.ToItem(0), 0);
    EXPECT_EQ(scale.ToBar(last / 2), CScrollBarScale::kBarLimit / 2);
    // Round trips stay within one bar unit's worth of items.
    const LONGLONG unit = last / CScrollBarScale::kBarLimit + 1;
    for (LONGLONG item : {1LL, 123'456'789LL, 7'777'777'777LL, last - 1}) {
        EXPECT_LE(std::llabs(scale.ToItem(scale.ToBar(item)) - item), unit) << item;
    }
    EXPECT_EQ(scale.ToBar(-5), 0);
    EXPECT_EQ(scale.ToBar(last + 5), CScrollBarScale::kBarLimit);
}

TEST(ScrollLongTrace, ATraceLongerThanTheBarScrollsToItsEnd)
{
    // Four billion items, ten billion numbers.
    CPatternItems items(4'000'000'000LL, {{2, 1}, {4, 3}, {1, 1}, {3, 5}});
    CTraceScroller scroller(items);
    scroller.UpdateRange();
    scroller.Scroll(kBottom, 200, FALSE);
    EXPECT_EQ(items.IndexOf(scroller.GetFirstItem()), 4'000'000'000LL - 1);
    EXPECT_EQ(scroller.GetBarPosition(), CScrollBarScale::kBarLimit);
    // The thumb near the end lands near the end.
    scroller.Scroll(kThumbPosition, 200, FALSE, CScrollBarScale::kBarLimit - 1);
    EXPECT_GT(scroller.GetPosition(), items.LastNumber() - 20);
    // Line up from the very end walks back item by item.
    scroller.Scroll(kBottom, 200, FALSE);
    for (int i = 0; i < 5; ++i)
        scroller.Scroll(kLineUp, 200, FALSE);
    EXPECT_EQ(items.IndexOf(scroller.GetFirstItem()), 4'000'000'000LL - 2);
}

TEST(ScrollLongTrace, AJumpCostsTheSameAtEveryPlace)
{
    CPatternItems items(10'000'000, {{2, 1}, {4, 3}, {1, 1}, {3, 5}});
    CTraceScroller scroller(items);
    scroller.UpdateRange();
    auto pageDownsFrom = [&](int bar) {
        scroller.Scroll(kThumbPosition, 400, FALSE, bar);
        items.calls = 0;
        for (int i = 0; i < 100; ++i)
            scroller.Scroll(kPageDown, 400, FALSE);
        return items.calls;
    };
    const long atStart = pageDownsFrom(0);
    EXPECT_EQ(pageDownsFrom(scroller.GetScale().GetBarMaximum() / 2), atStart);
    EXPECT_EQ(pageDownsFrom(scroller.GetScale().GetBarMaximum() - 100000), atStart);
}

} // namespace
