// What the table report's view decides without a window: whether the rows
// fit, the scroll bars' ranges, where a scroll request takes a bar, and the
// one message of a window too small.
#include "ReportBuilding.h"
#include "app/reports/ReportViewRules.h"

#include <gtest/gtest.h>

namespace {

using namespace reportview;
using reporttest::AddTable;

// A header table of two rows, then 20 tables of one row.
void Build(CReportTableSet& set)
{
    set.MarkFirstTable();
    AddTable(set, {{{4, 1, "head"}}, {{4, 1, "line"}}});
    set.MarkLastTable();
    for (int i = 0; i < 20; ++i)
        AddTable(set, {{{4, 1, "row"}}});
}

TEST(ReportViewRules, RowsFitBelowTheHeaderTablesOrTheWindowIsTooSmall)
{
    CReportTableSet set;
    Build(set);
    // 16-pixel rows: 48 pixels hold the two header rows and one more.
    SRowLocation rows = LocateRows(set, 48, 16, 0);
    EXPECT_TRUE(rows.fits);
    EXPECT_EQ(rows.pageRows, 3);
    EXPECT_EQ(rows.fixedRows, 2);
    EXPECT_EQ(set.m_nPageRows, 3);
    EXPECT_EQ(set.m_nFirstVisible, 1) << "the table after the header table";
    // One pixel less: the header rows and the first row no longer fit.
    rows = LocateRows(set, 47, 16, 0);
    EXPECT_FALSE(rows.fits);
    EXPECT_EQ(rows.pageRows, 2);
    // Less than the header rows.
    EXPECT_FALSE(LocateRows(set, 31, 16, 0).fits);
    // No row at all is taken as one.
    EXPECT_EQ(LocateRows(set, 3, 16, 0).pageRows, 1);
}

TEST(ReportViewRules, TheBarsRangesFollowTheReportAndTheWindow)
{
    SRowLocation rows{true, 12, 2};
    SScrollBar v = VerticalBar(5, 22, rows);
    EXPECT_EQ(v.maximum, 20);
    EXPECT_EQ(v.page, 10);
    EXPECT_EQ(v.position, 5);
    EXPECT_EQ(VerticalBar(50, 22, rows).position, 11) << "kept inside the range";

    SScrollBar h = HorizontalBar(0, 95, 400, 8, FALSE);
    EXPECT_EQ(h.maximum, 95);
    EXPECT_EQ(h.page, 50);
    EXPECT_EQ(h.position, 0);
    EXPECT_EQ(HorizontalBar(0, 95, 400, 8, TRUE).position, 46) << "a first show moves on by a page, kept in range";
    EXPECT_EQ(HorizontalBar(0, 100, 400, 8, TRUE).position, 0) << "not when the width is a multiple of the page";
}

TEST(ReportViewRules, ScrollRequestsMoveTheBars)
{
    const SScrollBar bar{0, 20, 10, 5};
    const SScrollBar top{0, 20, 10, 0};
    const SScrollBar end{0, 20, 10, 11};
    struct Case
    {
        const char* what;
        SScrollBar bar;
        EScroll request;
        bool vertical;
        std::optional<int> position;
    };
    const Case cases[] = {
        {"line down", bar, EScroll::LineDown, true, 6},
        {"line up", bar, EScroll::LineUp, true, 4},
        {"line up at the top", top, EScroll::LineUp, true, std::nullopt},
        {"line down at the end", end, EScroll::LineDown, true, std::nullopt},
        {"line right at the end is kept in range", end, EScroll::LineDown, false, 11},
        {"page down", bar, EScroll::PageDown, true, 11},
        {"page up", bar, EScroll::PageUp, true, 0},
        {"page up at the top", top, EScroll::PageUp, false, std::nullopt},
        {"thumb", bar, EScroll::Thumb, true, 9},
        {"top", bar, EScroll::Top, true, 0},
        {"bottom", bar, EScroll::Bottom, true, 11},
        {"other", bar, EScroll::Other, true, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NewPosition(c.bar, c.request, 9, c.vertical, 1), c.position) << c.what;
    EXPECT_EQ(NewPosition(bar, EScroll::LineDown, 0, true, 3), 8) << "the document's line step";
}

TEST(ReportViewRules, AWindowTooSmallIsToldOnceUntilItGrowsAgain)
{
    CTooSmallNotice notice;
    EXPECT_FALSE(notice.ShouldTell(true));
    EXPECT_TRUE(notice.ShouldTell(false));
    EXPECT_FALSE(notice.ShouldTell(false)) << "not at every redraw";
    EXPECT_FALSE(notice.ShouldTell(false));
    EXPECT_FALSE(notice.ShouldTell(true));
    EXPECT_TRUE(notice.ShouldTell(false)) << "again after it was large enough";
}

} // namespace
