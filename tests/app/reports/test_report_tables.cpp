// Building table reports as the measuring projects do, their total size
// with its filler cells, and the layout the view asks of them: the rows that
// fit below the header tables and the cells right of a scroll column.
#include "ReportBuilding.h"
#include "app/reports/ReportTables.h"

#include <gtest/gtest.h>

namespace {

using reporttest::AddTable;
using reporttest::Widths;
using namespace drawtext;

TEST(ReportBuilding, ATableTakesItsRowsCellsAndTheLastCellsText)
{
    CReportTableSet set;
    set.MarkFirstTable();
    ASSERT_TRUE(set.BeginTable());
    set.NewRow();
    set.AddCell(4, 1, 0x112233, 0x445566);
    set.AddCell(5, 2, 0, 0);
    set.SetLastCellText("Total", DT_LEFT, 0x0000FF);
    set.FixLastCell();
    set.AddCell(0, 1, 0, 0);
    set.NewRow();
    set.AddCell(3, 0, 0, 0);
    set.AddCell(6, 1, 0, 0);
    set.EndTable();
    AddTable(set, {{{2, 1}}});
    set.MarkLastTable();

    ASSERT_EQ(set.GetTableCount(), 2);
    const CReportTable& t = *set.GetTable(0);
    EXPECT_EQ(t.GetRowCount(), 2);
    EXPECT_EQ(t.GetRowCellCount(0), 3);
    EXPECT_EQ(t.GetRowCellCount(1), 2);
    EXPECT_EQ(t.GetCellCount(), 5);
    EXPECT_EQ(t.m_nFirstRow, 0);
    EXPECT_EQ(t.m_nEndRow, 2);
    EXPECT_EQ(set.m_nHeaderFirst, 0);
    EXPECT_EQ(set.m_nHeaderEnd, 2);
    EXPECT_EQ(set.GetTable(2), nullptr);
    EXPECT_EQ(set.GetTable(-1), nullptr);

    // What AddCell gives a cell, and what the text and fix calls change.
    const CReportCell& plain = t.GetCell(0);
    EXPECT_EQ(plain.m_nWidth, 4);
    EXPECT_EQ(plain.m_nNominalWidth, 4);
    EXPECT_EQ(plain.m_nHeight, 1);
    EXPECT_EQ(plain.m_outlineColour, 0x112233u);
    EXPECT_EQ(plain.m_fillColour, 0x445566u);
    EXPECT_EQ(plain.m_bValid, 1);
    EXPECT_EQ(plain.m_bFixed, 0);
    EXPECT_EQ(plain.m_nFormat, 0x25u);
    EXPECT_EQ(plain.m_textColour, 4u) << "the page's default text colour";
    EXPECT_TRUE(plain.m_strText.IsEmpty());
    const CReportCell& labelled = t.GetCell(1);
    EXPECT_EQ(labelled.m_strText, "Total");
    EXPECT_EQ(labelled.m_nFormat, DT_LEFT);
    EXPECT_EQ(labelled.m_textColour, 0x0000FFu);
    EXPECT_EQ(labelled.m_bFixed, 1);

    // Rows by the counting rules: a cell of width 0 counts one column, a
    // line cell (height 0) one row.
    EXPECT_EQ(t.GetRowWidth(0), 4 + 5 + 1);
    EXPECT_EQ(t.GetRowHeight(0), 2);
    EXPECT_EQ(t.GetRowWidth(1), 9);
    EXPECT_EQ(t.GetRowHeight(1), 1);
    EXPECT_EQ(t.GetHeight(), 3);
    EXPECT_EQ(t.GetRowHeight(-1), 0);
    EXPECT_EQ(t.GetRowWidth(2), 0);
}

TEST(ReportBuilding, RowsCountWidthsAndHeightsByTheirCells)
{
    struct Case
    {
        const char* what;
        reporttest::SRow row;
        int width;
        int height;
    };
    const Case cases[] = {
        {"boxes", {{3, 1}, {4, 2}}, 7, 2},
        {"a cell of width 0 counts one column and one row", {{0, 3}}, 1, 1},
        {"a line cell counts one row", {{5, 0}}, 5, 1},
        {"a line beside a box", {{5, 0}, {2, 3}}, 7, 3},
        {"an empty row", {}, 0, 0},
    };
    for (const Case& c : cases) {
        CReportTableSet set;
        set.BeginTable();
        set.NewRow();
        for (const reporttest::SCell& cell : c.row)
            set.AddCell(cell.width, cell.height, 0, 0);
        set.EndTable();
        EXPECT_EQ(set.GetTable(0)->GetRowWidth(0), c.width) << c.what;
        EXPECT_EQ(set.GetTable(0)->GetRowHeight(0), c.height) << c.what;
    }
}

TEST(ReportBuilding, TheTotalFillsNarrowRowsToTheWidestOnce)
{
    CReportTableSet set;
    AddTable(set, {{{10, 1}, {10, 1}}});
    AddTable(set, {{{5, 1}, {5, 2}}, {}});
    int width = 0;
    int height = 0;
    set.GetTotalSize(width, height);
    EXPECT_EQ(width, 20);
    EXPECT_EQ(height, 1 + 2);
    const CReportTable& narrow = *set.GetTable(1);
    ASSERT_EQ(narrow.GetRowCellCount(0), 3) << "one filler at the row's end";
    const CReportCell& filler = narrow.GetCell(2);
    EXPECT_EQ(filler.m_nNominalWidth, 10);
    EXPECT_EQ(filler.m_nHeight, 2) << "the row's height";
    EXPECT_TRUE(filler.m_strText.IsEmpty());
    EXPECT_EQ(filler.m_nFormat, 0u);
    EXPECT_EQ(filler.m_outlineColour, 0xE6FFFFu);
    EXPECT_EQ(filler.m_fillColour, 0xE6FFFFu);
    EXPECT_EQ(filler.m_textColour, 4u);
    EXPECT_EQ(narrow.GetRowCellCount(1), 0) << "an empty row stays empty";
    EXPECT_EQ(set.GetTable(0)->GetRowCellCount(0), 2);

    set.GetTotalSize(width, height);
    EXPECT_EQ(width, 20);
    EXPECT_EQ(narrow.GetCellCount(), 3) << "a second run adds nothing";
}

TEST(ReportBuilding, PastItsCapacityBuildingIsIgnored)
{
    CReportTableSet set;
    set.MarkFirstTable();
    for (int i = 0; i < CReportTableSet::kMaxTables; ++i)
        AddTable(set, {{{1, 1}}});
    EXPECT_FALSE(set.IsFull());
    EXPECT_FALSE(set.BeginTable());
    EXPECT_TRUE(set.IsFull());
    set.NewRow();
    set.AddCell(3, 1, 0, 0);
    set.EndTable();
    set.MarkLastTable();
    EXPECT_EQ(set.GetTableCount(), 1000);
    EXPECT_EQ(set.m_nHeaderEnd, 0) << "MarkLastTable is ignored once full";
    EXPECT_FALSE(set.BeginTable());

    // 100,000 cells in one table; the next is ignored, and the last
    // cell's text goes to the last cell taken.
    CReportTableSet big;
    big.BeginTable();
    for (int r = 0; r < CReportTable::kMaxRows; ++r) {
        big.NewRow();
        for (int c = 0; c < CReportTableSet::kMaxCellsPerRow; ++c)
            big.AddCell(1, 1, 0, 0);
    }
    big.AddCell(7, 1, 0, 0);
    big.SetLastCellText("last", 0, 0);
    big.EndTable();
    const CReportTable& table = *big.GetTable(0);
    EXPECT_EQ(table.GetCellCount(), 100000);
    EXPECT_EQ(table.GetRowCellCount(99), 1000);
    EXPECT_EQ(table.GetCell(99999).m_nWidth, 1);
    EXPECT_EQ(table.GetCell(99999).m_strText, "last");
}

// Past 100 rows, more rows are not opened: the cells join the hundredth.
// Cells outside an open row, and calls outside a table, change nothing.
TEST(ReportBuilding, CallsOutsideARowOrTableAreIgnored)
{
    CReportTableSet set;
    set.NewRow();
    set.AddCell(1, 1, 0, 0);
    set.EndTable();
    EXPECT_EQ(set.GetTableCount(), 0);

    set.BeginTable();
    set.AddCell(9, 1, 0, 0);
    set.SetLastCellText("lost", 0, 0);
    for (int r = 0; r < 102; ++r) {
        set.NewRow();
        set.AddCell(1, 1, 0, 0);
    }
    set.EndTable();
    set.EndTable();
    ASSERT_EQ(set.GetTableCount(), 1);
    const CReportTable& t = *set.GetTable(0);
    EXPECT_EQ(t.GetRowCount(), 100);
    EXPECT_EQ(t.GetRowCellCount(99), 3);
    EXPECT_EQ(t.GetCellCount(), 102);
    EXPECT_EQ(t.GetCell(0).m_nWidth, 1) << "the cell before the first row is not kept";
}

TEST(ReportBuilding, InsertCellGoesBeforeAPositionOfARow)
{
    CReportTableSet set;
    AddTable(set, {{{1, 1, "a"}, {1, 1, "b"}}, {{1, 1, "c"}}});
    CReportTable& t = *set.GetTable(0);
    EXPECT_TRUE(t.InsertCell(0, 1, 2, 1, "x", 0, 0, 0, 0));
    EXPECT_TRUE(t.InsertCell(1, 1, 2, 1, "y", 0, 0, 0, 0));
    EXPECT_FALSE(t.InsertCell(1, 3, 2, 1, "z", 0, 0, 0, 0));
    EXPECT_FALSE(t.InsertCell(2, 0, 2, 1, "z", 0, 0, 0, 0));
    std::vector<std::string> texts;
    for (const CReportCell& cell : t.Cells())
        texts.push_back(cell.m_strText.str());
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "x", "b", "c", "y"}));
    EXPECT_EQ(t.GetRowCellCount(0), 3);
    EXPECT_EQ(t.GetRowCellCount(1), 2);
}

// --- layout ------------------------------------------------------------------------------

// A row of two cells five columns wide, scrolled to column 3.
TEST(ReportLayout, ColumnsRightOfTheScrollColumnAreShownAndTheFirstCut)
{
    struct Case
    {
        const char* what;
        bool firstFixed;
        int scroll;
        BOOL firstShow;
        int width;
        std::vector<int> widths;
        std::vector<int> valid;
        std::vector<int> lefts;  // of the shown cells, after Layout at column 0
    };
    const Case cases[] = {
        {"no scroll", false, 0, FALSE, 100, {5, 5}, {1, 1}, {0, 5}},
        {"the first cell cut to 2", false, 3, FALSE, 100, {2, 5}, {1, 1}, {0, 2}},
        {"a fixed first cell stays, the second is cut", true, 3, FALSE, 100, {5, 2}, {1, 1}, {0, 5}},
        {"a first show drops the cut cell", false, 3, TRUE, 100, {5, 5}, {0, 1}, {0}},
        {"scrolled to the first cell's end: it is cut to nothing", false, 5, FALSE, 100, {0, 5}, {1, 1}, {0, 0}},
        {"cells past the width are not shown", false, 0, FALSE, 4, {5, 5}, {1, 0}, {0}},
    };
    for (const Case& c : cases) {
        CReportTableSet set;
        AddTable(set, {{{5, 1, "a", c.firstFixed}, {5, 1, "b"}}});
        set.LayoutColumns(c.scroll, c.width, 0, 0, c.firstShow);
        CReportTable& t = *set.GetTable(0);
        EXPECT_EQ(Widths(t), c.widths) << c.what;
        EXPECT_EQ((std::vector<int>{t.GetCell(0).m_bValid, t.GetCell(1).m_bValid}), c.valid) << c.what;
        ASSERT_TRUE(t.Layout(0, 0, 1));
        std::vector<int> lefts;
        for (const CReportCell& cell : t.Cells())
            if (cell.m_bValid || cell.m_bFixed)
                lefts.push_back(cell.m_rect.left);
        EXPECT_EQ(lefts, c.lefts) << c.what;
    }
}

TEST(ReportLayout, RowsStandBelowTheirTallestCellAndALineTakesARow)
{
    CReportTableSet set;
    AddTable(set, {{{4, 2, "tall"}, {3, 1, "short"}}, {{4, 0}}, {{7, 1, "after"}}});
    CReportTable& t = *set.GetTable(0);
    set.LayoutColumns(0, 100, 0, 0, FALSE);
    ASSERT_TRUE(t.Layout(2, 5, 1));
    auto rect = [&](int i) {
        const RECT& r = t.GetCell(i).m_rect;
        return std::vector<int>{r.left, r.top, r.right, r.bottom};
    };
    EXPECT_EQ(rect(0), (std::vector<int>{2, 5, 6, 7}));
    EXPECT_EQ(rect(1), (std::vector<int>{6, 5, 9, 6}));
    EXPECT_EQ(rect(2), (std::vector<int>{2, 7, 6, 7})) << "the line";
    EXPECT_EQ(rect(3), (std::vector<int>{2, 8, 9, 9})) << "one row below the line";
    // Two row units a height unit.
    ASSERT_TRUE(t.Layout(0, 0, 2));
    EXPECT_EQ(rect(0), (std::vector<int>{0, 0, 4, 4}));
    EXPECT_EQ(rect(3), (std::vector<int>{0, 5, 7, 7}));

    CReportTable empty;
    EXPECT_FALSE(empty.Layout(0, 0, 1));
}

// A header table of two rows, then three tables of three one-row-high rows.
TEST(ReportLayout, VisibleTablesAreTheRowsFromTheScrollRowThatFit)
{
    struct Case
    {
        int scroll;
        int available;
        int first;
        int last;
        int firstRow;  // of the first visible table
        int endRow;
        int lastEndRow;  // of the last visible table
    };
    const Case cases[] = {
        {0, 4, 1, 2, 0, 3, 2},
        // Inside the first table: its first shown row's height counts twice.
        {1, 4, 1, 2, 1, 3, 2},
        {2, 1, 1, 1, 2, 3, 3},
        // The whole first table skipped.
        {3, 4, 2, 3, 0, 3, 2},
        {8, 9, 3, 3, 2, 3, 3},
        // Past every row: nothing is visible.
        {20, 4, 4, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        CReportTableSet set;
        set.MarkFirstTable();
        AddTable(set, {{{4, 1}}, {{4, 1}}});
        set.MarkLastTable();
        for (int i = 0; i < 3; ++i)
            AddTable(set, {{{4, 1}}, {{4, 1}}, {{4, 1}}});
        set.LocateVisibleTables(c.scroll, c.available);
        const std::string what = "scroll " + std::to_string(c.scroll) + ", " + std::to_string(c.available) + " rows";
        EXPECT_EQ(set.m_nFirstVisible, c.first) << what;
        EXPECT_EQ(set.m_nLastVisible, c.last) << what;
        if (c.firstRow < 0)
            continue;
        EXPECT_EQ(set.GetTable(c.first)->m_nFirstRow, c.firstRow) << what;
        EXPECT_EQ(set.GetTable(c.first)->m_nEndRow, c.endRow) << what;
        EXPECT_EQ(set.GetTable(c.last)->m_nEndRow, c.lastEndRow) << what;
    }
}

// The rows' heights are measured once and kept: a change of a cell through
// any way of reaching it (a height set, a cell inserted, a width the column
// layout cuts to 0) is measured again, and the visible tables follow.
TEST(ReportLayout, RowHeightsFollowTheirCellsAfterAMeasure)
{
    CReportTableSet set;
    AddTable(set, {{{4, 1}, {4, 1}}, {{4, 1}}});
    AddTable(set, {{{4, 1}}});
    CReportTable& table = *set.GetTable(0);
    EXPECT_EQ(table.GetRowHeight(0), 1);
    EXPECT_EQ(table.GetHeight(), 2);
    set.LocateVisibleTables(2, 10);
    EXPECT_EQ(set.m_nFirstVisible, 1) << "two rows above";

    table.GetCell(1).m_nHeight = 3;
    EXPECT_EQ(table.GetRowHeight(0), 3);
    EXPECT_EQ(table.GetHeight(), 4);
    set.LocateVisibleTables(2, 10);
    EXPECT_EQ(set.m_nFirstVisible, 0) << "the taller row reaches below the scroll position";
    EXPECT_EQ(table.m_nFirstRow, 1);

    table.Cells()[2].m_nHeight = 5;
    EXPECT_EQ(table.GetRowHeight(1), 5);
    ASSERT_TRUE(table.InsertCell(0, 0, 2, 7, "", 0, 0, 0, 0));
    EXPECT_EQ(table.GetRowHeight(0), 7);
    EXPECT_EQ(table.GetHeight(), 12);
    // A cell cut to no width counts one row.
    for (int i = 0; i < table.GetRowCellCount(0); ++i)
        table.GetCell(i).m_nWidth = 0;
    EXPECT_EQ(table.GetRowHeight(0), 1);
    EXPECT_EQ(table.GetHeight(), 6);
}

} // namespace
