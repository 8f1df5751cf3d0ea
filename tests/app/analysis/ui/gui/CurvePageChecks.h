// What a printed curve page shows, read back band by band: the inrush and
// droop windows print one page of one layout.
#pragma once

#include "platform/Geometry.h"
#include "support/PrintedPages.h"

#include <gtest/gtest.h>

namespace curvepage {

// The printed curve page's bands, as shares of the page's height: the
// page is 600 units an inch across A4 paper, the heading at its top, the
// plot 7 units a screen pixel down from 100, the four result lines
// 7 x (H + 70 ... 160) down, nothing below them. The heading is as tall as
// 12 points (not specks), the curve crosses the inner part of the plot in
// black.
inline void ExpectCurvePage(const testsupport::CRenderedPage& page, const CRect& plot, const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_TRUE(page.IsOk());
    const double units = 600.0 * 8.27 * page.Height() / page.Width();  // the page's height in units
    const double unitsWide = 600.0 * 8.27;
    auto at = [units](double y) { return y / units; };
    const int h = plot.Height();
    const auto heading = page.InkedRows(0, at(160));
    EXPECT_GT(heading.second - heading.first, 0.006) << "the heading's height";
    // Between the axes, away from them: the curve.
    const double plotTop = at(100 + 7 * plot.top);
    const double plotBottom = at(100 + 7 * plot.bottom);
    EXPECT_GT(page.DarkShare(plotTop + 0.05, plotBottom - 0.05, 500 / unitsWide, 0.6), 0.0005) << "the curve";
    EXPECT_GT(page.DarkShare(plotTop, plotBottom, 0, 1, 100), 0.001) << "drawn black";
    EXPECT_GT(page.DarkShare(at(7 * (h + 70) - 30), at(7 * (h + 160) + 150)), 0.002) << "the result lines";
    EXPECT_EQ(page.DarkShare(at(7 * (h + 160) + 300), 1), 0) << "nothing below the results";
}

} // namespace curvepage
