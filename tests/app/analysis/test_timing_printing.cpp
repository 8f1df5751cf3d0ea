// How the timing diagram is cut into printed pages: bands of rows down,
// pages of columns across, the 3000-page limit, the selection between the
// cursors, a page too small for anything, and the page numbers of a print.
#include "app/analysis/TAPrinting.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Rows of 30 and columns of 10 under a heading 100 wide and 50 high.
taprint::SLayout timingPrintLayout(int rows, int columns, int width, int height)
{
    taprint::SLayout layout;
    layout.headingRight = 100;
    layout.headingBottom = 50;
    layout.rowHeights.assign(static_cast<size_t>(rows), 30);
    layout.columnCount = columns;
    layout.columnWidth = [](int) { return 10; };
    layout.usableWidth = width;
    layout.usableHeight = height;
    return layout;
}

TEST(TimingPrinting, RowsOfOnePageAndColumnsOfThreeWidthsGiveThreePagesLeftToRight)
{
    // 100 + 11 x 45 = 595 < 600: 45 columns a page; 120 columns need three.
    const auto pages = taprint::Paginate(timingPrintLayout(5, 120, 600, 400));
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], (taprint::SPage{0, 0, 5, 45}));
    EXPECT_EQ(pages[1], (taprint::SPage{0, 45, 5, 45}));
    EXPECT_EQ(pages[2], (taprint::SPage{0, 90, 5, 30}));
}

TEST(TimingPrinting, BandsGoDownAfterTheirPagesAcross)
{
    // 50 + 31 x 4 = 174 < 200: four rows a band; ten rows make three bands.
    const auto pages = taprint::Paginate(timingPrintLayout(10, 50, 600, 200));
    ASSERT_EQ(pages.size(), 6u);
    const int firstSignals[] = {0, 0, 4, 4, 8, 8};
    const int firstColumns[] = {0, 45, 0, 45, 0, 45};
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].firstSignal, firstSignals[i]) << i;
        EXPECT_EQ(pages[i].firstColumn, firstColumns[i]) << i;
    }
    EXPECT_EQ(pages[4].signalCount, 2);
}

TEST(TimingPrinting, ASelectionCoversTheColumnsBetweenTheCursors)
{
    const taprint::SColumns columns = taprint::SelectionColumns(500, 100, 1);
    EXPECT_EQ(columns.first, 100);
    EXPECT_EQ(columns.last, 500);
    // Several samples a column: the cursors' columns.
    EXPECT_EQ(taprint::SelectionColumns(100, 500, 8).first, 12);
    EXPECT_EQ(taprint::SelectionColumns(100, 500, 8).last, 62);

    taprint::SLayout layout = timingPrintLayout(5, 2000, 600, 400);
    layout.selection = true;
    layout.selectionFirst = columns.first;
    layout.selectionLast = columns.last;
    const auto pages = taprint::Paginate(layout);
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages.front().firstColumn, 100);
    int covered = 0;
    for (const auto& page : pages)
        covered += page.columnCount;
    EXPECT_EQ(covered, 401);
    EXPECT_EQ(pages.back().firstColumn + pages.back().columnCount - 1, 500);
}

TEST(TimingPrinting, APageTooSmallPrintsNothingAndPagesStopAt3000)
{
    // Not one row under the heading, or not one column beside it.
    EXPECT_TRUE(taprint::Paginate(timingPrintLayout(5, 100, 600, 70)).empty());
    EXPECT_TRUE(taprint::Paginate(timingPrintLayout(5, 100, 105, 400)).empty());
    EXPECT_TRUE(taprint::Paginate(timingPrintLayout(0, 100, 600, 400)).empty());
    // One column a page: the count stops at the limit.
    EXPECT_EQ(taprint::Paginate(timingPrintLayout(1, 5000, 115, 400)).size(), 3000u);
}

TEST(TimingPrinting, PrintRatioAndPageNumbers)
{
    EXPECT_DOUBLE_EQ(taprint::PrintRatio(2399, 6359), 6330.0 / 6359);
    EXPECT_DOUBLE_EQ(taprint::PrintRatio(6330, 100), 1.0);
    EXPECT_EQ(taprint::PageText(1, 1), "Page 1");
    EXPECT_EQ(taprint::PageText(3, 3), "Page 1");
    EXPECT_EQ(taprint::PageText(4, 3), "Page 2");
}

} // namespace
