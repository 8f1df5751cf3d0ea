// The printed program's layout: pages across first, whole rows per page,
// the integer resolution ratio, the items a band draws and the page number
// within the printed range.
#include "app/exerciser/ExrProgramPrintLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ProgramPrintLayout, PagesGoAcrossFirst)
{
    // 40 rows a page: (page height - 46) / pitch; the widest row one and a
    // half pages wide.
    const int pitch = 20;
    const exrprint::SLayout layout = exrprint::CountPages(600, 40 * pitch + 46 + 5, pitch, 100, 900);
    EXPECT_EQ(layout.rowsPerPage, 40);
    EXPECT_EQ(layout.pagesDown, 3);
    EXPECT_EQ(layout.pagesAcross, 2);
    EXPECT_EQ(layout.PageCount(), 6);
    struct
    {
        int page, column, first, last;
    } const bands[] = {{1, 0, 0, 39}, {2, 1, 0, 39}, {3, 0, 40, 79}, {6, 1, 80, 119}};
    for (const auto& b : bands) {
        SCOPED_TRACE(b.page);
        const exrprint::SBand band = exrprint::BandOfPage(b.page, layout);
        EXPECT_EQ(band.column, b.column);
        EXPECT_EQ(band.firstRow, b.first);
        EXPECT_EQ(band.lastRow, b.last);
    }
}

TEST(ProgramPrintLayout, NothingToPrintGivesNoPages)
{
    EXPECT_EQ(exrprint::CountPages(600, 800, 20, 0, 0).PageCount(), 0);
    // A page too short for a row still prints one a page.
    EXPECT_EQ(exrprint::CountPages(600, 30, 20, 3, 100).rowsPerPage, 1);
}

TEST(ProgramPrintLayout, ResolutionRatioIsWhole)
{
    EXPECT_EQ(exrprint::DpiRatio(600, 96), 6);
    EXPECT_EQ(exrprint::DpiRatio(72, 96), 1) << "never below one";
    EXPECT_EQ(exrprint::DpiRatio(0, 96), 1);
    EXPECT_EQ(exrprint::PageSidePixels(210, 600), 4960);
}

TEST(ProgramPrintLayout, TheBandDrawsTheItemsItsRowsFallIn)
{
    const std::vector<int> rows = {3, 5, 2, 4};  // rows 0-2, 3-7, 8-9, 10-13
    struct
    {
        int first, last, item, offset, lastItem;
    } const cases[] = {{0, 3, 0, 0, 1}, {4, 8, 1, 1, 2}, {10, 20, 3, 0, 3}, {14, 20, -1, 0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const exrprint::SItems items = exrprint::ItemsOfBand(rows, c.first, c.last);
        EXPECT_EQ(items.first, c.item);
        EXPECT_EQ(items.offset, c.offset);
        EXPECT_EQ(items.last, c.lastItem);
    }
}

TEST(ProgramPrintLayout, PagesAreNumberedWithinTheRange)
{
    EXPECT_EQ(std::string(exrprint::PageNumberText(3, 3).c_str()), "Page 1");
    EXPECT_EQ(std::string(exrprint::PageNumberText(4, 3).c_str()), "Page 2");
}

} // namespace
