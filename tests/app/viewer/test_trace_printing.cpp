// The printed page layout, laid out over measured items without a printer.
#include "app/viewer/TracePrinting.h"

#include <gtest/gtest.h>

#include <vector>

using viewer::CPrintPaginator;
using viewer::SPrintLayout;
using viewer::SPrintPageStart;

namespace {

CTracePosition at(int index)
{
    CTracePosition pos;
    pos.Reset();
    pos.Set(0, index, 1);
    return pos;
}

// Items of given heights and widths in a row, recording where each page
// placed them.
class CFakeItems : public viewer::IPrintItems
{
public:
    struct SPlaced
    {
        int index;
        int x;
        int y;
        bool drawn;
    };

    CFakeItems(std::vector<int> heights, int width = 100) : m_heights(std::move(heights)), m_width(width) {}

    void BeginPage() override { ++pagesBegun; }
    void PlaceItem(const CTracePosition& pos, int x, int y, bool draw, int& height, int& right) override
    {
        const int i = pos.GetIndex();
        placed.push_back({i, x, y, draw});
        height = m_heights.at(static_cast<size_t>(i));
        right = x + m_width;
    }
    bool NextItem(const CTracePosition& pos, CTracePosition& next) override
    {
        if (pos.GetIndex() + 1 >= static_cast<int>(m_heights.size()))
            return false;
        next = at(pos.GetIndex() + 1);
        return true;
    }

    // The items a drawn page showed, with their y.
    std::vector<std::pair<int, int>> Drawn() const
    {
        std::vector<std::pair<int, int>> out;
        for (const SPlaced& p : placed)
            if (p.drawn)
                out.emplace_back(p.index, p.y);
        return out;
    }

    std::vector<SPlaced> placed;
    int pagesBegun = 0;

private:
    std::vector<int> m_heights;
    int m_width;
};

using Rows = std::vector<std::pair<int, int>>;

// A paginator over items 0 to count - 1 with a printable height of 300.
CPrintPaginator paginator(int count, int width = 1000)
{
    CPrintPaginator p;
    p.Begin(at(0), at(count - 1));
    p.SetPageSize(width, 300 + SPrintLayout::kPrintableMargin);
    return p;
}

Rows printPage(CPrintPaginator& p, CFakeItems& items, int n)
{
    items.placed.clear();
    EXPECT_TRUE(p.PrintPage(n, items));
    return items.Drawn();
}

} // namespace

TEST(TracePrinting, RowsStandFromTheFirstRowFiveUnitsApartUntilThePrintableHeight)
{
    // 50 units each: five rows fill a page (the sixth would start at 303).
    CFakeItems items(std::vector<int>(12, 50));
    CPrintPaginator p = paginator(12);
    EXPECT_EQ(p.GetPrintableHeight(), 300);
    EXPECT_EQ(printPage(p, items, 1), (Rows{{0, 28}, {1, 83}, {2, 138}, {3, 193}, {4, 248}}));
    EXPECT_EQ(printPage(p, items, 2), (Rows{{5, 28}, {6, 83}, {7, 138}, {8, 193}, {9, 248}}));
    EXPECT_EQ(printPage(p, items, 3), (Rows{{10, 28}, {11, 83}}));
    EXPECT_FALSE(p.HasPage(4, items));
    EXPECT_EQ(p.CountPages(items), 3);
}

TEST(TracePrinting, APageBreakJustBeforeTheLastItemStillPrintsIt)
{
    // Six items: the first page ends right before the trace's last item.
    CFakeItems items(std::vector<int>(6, 50));
    CPrintPaginator p = paginator(6);
    ASSERT_EQ(p.CountPages(items), 2);
    EXPECT_EQ(printPage(p, items, 2), (Rows{{5, 28}}));
    // The same when the page ends right before the range's last item.
    CFakeItems longer(std::vector<int>(20, 50));
    CPrintPaginator q;
    q.Begin(at(0), at(5));
    q.SetPageSize(1000, 356);
    ASSERT_EQ(q.CountPages(longer), 2);
    EXPECT_EQ(printPage(q, longer, 2), (Rows{{5, 28}}));
}

TEST(TracePrinting, ACutItemGoesOnBelowWhatThePageBeforeShowed)
{
    // Items of 40: the seventh starts at 298 and runs into the footer band.
    CFakeItems items(std::vector<int>(7, 40));
    CPrintPaginator p = paginator(7);
    printPage(p, items, 1);
    const auto second = p.FindPageStart(2, items);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->start.GetIndex(), 6);
    // Shown on page 1 down to the footer band (y 328): 30 units of it.
    EXPECT_EQ(second->verticalOffset, 30);
    EXPECT_EQ(printPage(p, items, 2), (Rows{{6, 28 - 30}}));
    EXPECT_EQ(p.CountPages(items), 2);

    // An item taller than two pages continues with growing offsets.
    CFakeItems tall({50, 700});
    CPrintPaginator t = paginator(2);
    ASSERT_EQ(t.CountPages(tall), 3);
    // Page 1 showed 328 - 83 = 245 units of it, page 2 the next 300.
    EXPECT_EQ(t.FindPageStart(2, tall)->verticalOffset, 245);
    EXPECT_EQ(t.FindPageStart(3, tall)->verticalOffset, 545);
    EXPECT_EQ(printPage(t, tall, 3), (Rows{{1, 28 - 545}}));
}

TEST(TracePrinting, RowsWiderThanAPagePrintAsSlicesOfTheSameRows)
{
    // Rows 2500 wide on pages 1000 wide: three slices of each set of rows.
    CFakeItems items(std::vector<int>(8, 50), 2500);
    CPrintPaginator p = paginator(8);
    ASSERT_EQ(p.CountPages(items), 6);
    const int expected[][3] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {5, 0, 0}, {5, 0, 1}, {5, 0, 2}};
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const auto start = p.FindPageStart(n, items);
        ASSERT_TRUE(start);
        EXPECT_EQ(start->start.GetIndex(), expected[n - 1][0]);
        EXPECT_EQ(start->horizontalPage, expected[n - 1][2]);
    }
    items.placed.clear();
    p.PrintPage(3, items);
    ASSERT_FALSE(items.placed.empty());
    EXPECT_EQ(items.placed.front().x, -2000);
}

TEST(TracePrinting, PagesPrintInAnyOrderWithTheSameRows)
{
    CFakeItems items(std::vector<int>(30, 33));
    CPrintPaginator forward = paginator(30);
    std::vector<Rows> inOrder;
    for (int n = 1; forward.HasPage(n, items); ++n)
        inOrder.push_back(printPage(forward, items, n));
    ASSERT_GE(inOrder.size(), 3u);

    CPrintPaginator preview = paginator(30);
    // The last page first: the pages before it are laid out, not drawn.
    const int last = static_cast<int>(inOrder.size());
    items.placed.clear();
    ASSERT_TRUE(preview.PrintPage(last, items));
    EXPECT_EQ(items.Drawn(), inOrder.back());
    EXPECT_EQ(printPage(preview, items, 2), inOrder[1]);
    EXPECT_EQ(printPage(preview, items, 1), inOrder[0]);
    // Every page, drawn or only laid out, begins the header judgement anew.
    CFakeItems counted(std::vector<int>(30, 33));
    CPrintPaginator c = paginator(30);
    EXPECT_EQ(c.CountPages(counted), last);
    EXPECT_EQ(counted.pagesBegun, last);
}

TEST(TracePrinting, AnEmptyOrReversedRangeHasNoPage)
{
    CFakeItems items(std::vector<int>(3, 50));
    CPrintPaginator p;
    p.Begin(at(2), at(1));
    p.SetPageSize(1000, 356);
    EXPECT_FALSE(p.HasPage(1, items));
    EXPECT_EQ(p.CountPages(items), 0);
    // A page too small for a row prints nothing after its first page.
    CPrintPaginator tiny;
    tiny.Begin(at(0), at(2));
    tiny.SetPageSize(1000, 60);
    EXPECT_EQ(tiny.CountPages(items), 1);
}

TEST(TracePrinting, HeaderAndFooterTextsStandInTheirBands)
{
    auto width = [](const CString& text) { return text.GetLength() * 10; };
    const auto bands = viewer::LayOutBands(0, 0, 1000, 1400, 3, "Dec 14, 2026", width);
    ASSERT_EQ(bands.size(), 4u);
    EXPECT_EQ(bands[0].text, CString("Tarvenel"));
    EXPECT_EQ(bands[0].x, 5);
    EXPECT_EQ(bands[0].y, 3);
    EXPECT_EQ(bands[1].text, CString("Ostrelva Software"));
    EXPECT_EQ(bands[1].x, 500 - 85);
    EXPECT_EQ(bands[2].x, 1000 - 120 - 5);
    EXPECT_EQ(bands[3].text, CString("Page 3"));
    EXPECT_EQ(bands[3].x, 1000 - 60 - 5);
    EXPECT_EQ(bands[3].y, 1400 - 26 + 3);
}

TEST(TracePrinting, AScreenPixelPrintsAtAWholeOrAHalfSize)
{
    struct SCase
    {
        int printer;
        int screen;
        bool fit;
        double scale;
    };
    const SCase cases[] = {
        {600, 96, false, 6.0},  {600, 96, true, 600.0 / 192}, {300, 96, false, 3.0},
        {72, 96, false, 0.75},  {72, 96, true, 0.375},        {0, 96, false, 1.0},
    };
    for (const SCase& c : cases)
        EXPECT_DOUBLE_EQ(viewer::PrintScale(c.printer, c.screen, c.fit), c.scale)
            << c.printer << "/" << c.screen << (c.fit ? " fit" : "");
}
