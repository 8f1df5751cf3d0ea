// Equal columns for the result windows: the widths fill the total, differ
// by at most one pixel, and the extra pixels go to the first columns.
#include "app/reports/ResultColumns.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

TEST(ResultColumns, EqualWidthsFillTheTotalAndDifferByAtMostOnePixel)
{
    struct Case
    {
        int total;
        int count;
        std::vector<int> widths;
    };
    for (const Case& c : {Case{1280, 4, {320, 320, 320, 320}}, Case{1283, 4, {321, 321, 321, 320}},
                          Case{1000, 3, {334, 333, 333}}, Case{2, 3, {1, 1, 0}}, Case{-5, 2, {0, 0}},
                          Case{100, 0, {}}}) {
        SCOPED_TRACE(c.total);
        const std::vector<int> widths = resultcolumns::EqualWidths(c.total, c.count);
        EXPECT_EQ(widths, c.widths);
        if (c.count > 0 && c.total >= 0) {
            EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), c.total);
        }
    }
}

} // namespace
