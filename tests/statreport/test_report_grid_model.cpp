// The report grid's rules without a window: sorting, filters, folding equal
// rows, hiding columns, the row a click picks, and the choices of the
// Setting and Custom Filter dialogs, over a small page of the trace
// report's shape.
#include "statreport/ReportGridModel.h"
#include "support/SmallStatReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace strgrid;

// The expected numbers below come from one page with the columns Type, Port, Duration Time, Count
// and Percent. Its rows are OUT, 1, 0.5 s, 3; OUT, 2, 0.25 s, 2; and IN, 1, 1 s, 5. Row 3 holds
// the totals, 1.75 s and 10, and Percent is each count's share of that 10.
class GridModelPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::FillPortPage(m_data);
        // The page is filled before this, since the filter lists and the grouping are both worked
        // out from its cells.
        InitializePage(*Page());
        BuildFilterValues(Items());
        GroupEqualRows(Items(), 0);
    }
    CSTRReportItems& Items() { return m_data.GetReportData(); }
    CSTRReportDataItem* Page() { return Items().GetPage(0); }
    CCellData& Cell(int column, int row) { return *Items().GetCell(0, column, row); }
    // A column's texts in the order rows are shown.
    std::vector<std::string> Shown(int column)
    {
        std::vector<std::string> texts;
        // ShownRows gives row numbers into the page's cells and leaves out filtered and folded
        // rows, so the texts are looked up by number, not by position on screen.
        for (int row : ShownRows(*Page()))
            texts.push_back(CellText(Cell(column, row)).str());
        return texts;
    }

    CSTRReportData m_data;
};

TEST_F(GridModelPage, HeaderClicksSortDescendingThenAscendingAndTheTotalsStayLast)
{
    using Texts = std::vector<std::string>;
    // Durations sort by value, not by text: as text, "1000.00 ms " would come below "250.00 ms ".
    // The last entry in each list is the totals row, which stays there in both directions, even
    // with an empty text in column 0.
    const struct
    {
        int column;
        Texts first;
        Texts second;
    } cases[] = {
        {3, {"5", "3", "2", "10"}, {"2", "3", "5", "10"}},
        {0, {"OUT", "OUT", "IN", ""}, {"IN", "OUT", "OUT", ""}},
        {2, {"1000.00 ms ", "500.00 ms ", "250.00 ms ", "1.75 s "},
         {"250.00 ms ", "500.00 ms ", "1000.00 ms ", "1.75 s "}},
    };
    for (const auto& c : cases) {
        // The page remembers its sort column and direction between clicks, so it is initialized
        // anew for each case.
        InitializePage(*Page());
        SortPage(Items(), 0, c.column);
        // Direction 0 stands for descending, the result of the first click on a column.
        EXPECT_EQ(Page()->m_nSortDirection, 0);
        EXPECT_EQ(Page()->m_nSortColumn, c.column);
        EXPECT_EQ(Shown(c.column), c.first) << c.column;
        SortPage(Items(), 0, c.column);
        EXPECT_EQ(Shown(c.column), c.second) << c.column;
    }
}

TEST(GridModelCompare, NumbersTextsAndAMixCompare)
{
    auto cell = [](ValueType type, CCellValue value) {
        auto made = std::make_unique<CCellData>();
        made->DeleteAll();
        made->SetCellType(ctPlain);
        made->SetCellValType(type);
        made->SetCellData(value);
        return made;
    };
    // CompareCells answers whether the first cell is at least the second, so equal cells give
    // true. Two numbers compare by value even when their types differ (2 is below 10, 2.5 above
    // 2), and two texts compare character by character, so "b" ranks above the longer "aa".
    const struct
    {
        std::unique_ptr<CCellData> a;
        std::unique_ptr<CCellData> b;
        bool atLeast;
    } cases[] = {
        {cell(vtInteger, 3), cell(vtInteger, 3), true},
        {cell(vtInteger, 2), cell(vtInteger, 10), false},
        {cell(vtDouble, 2.5), cell(vtInteger, 2), true},
        {cell(vtString, "b"), cell(vtString, "aa"), true},
        {cell(vtString, "aa"), cell(vtString, "b"), false},
        // The number is compared as its "%f" text: "5.000000" < "a".
        {cell(vtInteger, 5), cell(vtString, "a"), false},
        {cell(vtString, "6"), cell(vtInteger, 5), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareCells(*c.a, *c.b), c.atLeast) << CellText(*c.a).str() << " vs " << CellText(*c.b).str();
}

TEST_F(GridModelPage, FiltersKeepEmptyTextsAndTotals)
{
    CColumnData* type = Page()->GetCloumnItem(0);
    ASSERT_EQ(type->m_filterValues.GetSize(), 2);
    EXPECT_STREQ(type->m_filterValues[0], "OUT");
    EXPECT_STREQ(FilterText(*type), "All");

    // The last argument is a place in m_filterValues, here 1 for IN. One row of count 5 remains,
    // and the total falls from 10 to 5.
    ApplyColumnFilter(Items(), 0, 0, kFilterValue, 1);
    // The totals count only the rows shown.
    EXPECT_EQ(Shown(3), (std::vector<std::string>{"5", "5"}));
    EXPECT_STREQ(FilterText(*type), "IN");

    // The checks run parallel to the filter values and must be set before the custom filter is
    // applied. Unchecking IN leaves the OUT rows, 3 + 2 = 5.
    type->m_filterChecks[1] = 0;
    ApplyColumnFilter(Items(), 0, 0, kFilterCustom, 0);
    EXPECT_EQ(Shown(3), (std::vector<std::string>{"3", "2", "5"}));
    EXPECT_STREQ(FilterText(*type), "Custom");

    ApplyColumnFilter(Items(), 0, 0, kFilterAll, 0);
    EXPECT_EQ(Shown(3), (std::vector<std::string>{"3", "2", "5", "10"}));
    // The count of shown rows excludes the totals row, though ShownRows includes it.
    EXPECT_EQ(Page()->GetShowRowsCount(), 3);
}

TEST(GridModelFilterValues, AColumnOfOneValueCannotBeFiltered)
{
    CSTRReportData data;
    testsupport::FillPortPage(data);
    // Changing the only port 2 to 1 leaves a single distinct value in the column. The filter list
    // is built afterwards because it is taken from the cells.
    data.SetCellData(0, 1, 1, CCellValue(1), vtInteger);
    BuildFilterValues(data.GetReportData());
    const CColumnData* port = data.GetReportData().GetPage(0)->GetCloumnItem(1);
    EXPECT_EQ(port->m_filterValues.GetSize(), 1);
    EXPECT_EQ(port->m_nFilterable, 0);
    EXPECT_STREQ(FilterText(*port), "---");
}

TEST_F(GridModelPage, HidingPortFoldsRowsThatDifferOnlyThereAndUnhidingRestoresThem)
{
    // Rows 0 and 1 are both OUT and differ only in Port, so they fold into row 0: count 3 + 2 = 5,
    // duration 0.5 + 0.25 = 0.75, share 5 of 10. The IN row differs in Type and stays apart.
    SetColumnVisible(Items(), 0, 1, false);
    ASSERT_EQ(ShownRows(*Page()), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(Cell(3, 0).GetValue().m_nValue, 5);
    EXPECT_DOUBLE_EQ(Cell(2, 0).GetValue().m_dValue, 0.75);
    EXPECT_STREQ(Cell(4, 0).GetValueStr(), "50.00");
    EXPECT_STREQ(Cell(4, 2).GetValueStr(), "50.00");
    // Rows folded away are left out of the totals; the folded row carries them.
    EXPECT_EQ(Cell(3, 3).GetValue().m_nValue, 10);
    EXPECT_DOUBLE_EQ(Cell(2, 3).GetValue().m_dValue, 1.75);

    // Folding must not lose the rows' own values: once Port is back, row 0 has its 3 and 30.00
    // again.
    SetColumnVisible(Items(), 0, 1, true);
    EXPECT_EQ(ShownRows(*Page()), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(Cell(3, 0).GetValue().m_nValue, 3);
    EXPECT_STREQ(Cell(4, 0).GetValueStr(), "30.00");
    EXPECT_EQ(Cell(3, 3).GetValue().m_nValue, 10);
}

TEST_F(GridModelPage, HideIsRefusedForTheLastKeyOrValueColumn)
{
    // Type and Port are the key columns, the other three the value columns. One of each kind must
    // stay visible, so Type can be hidden only while Port is shown.
    EXPECT_TRUE(CanHideColumn(Items(), 0, 0));
    SetColumnVisible(Items(), 0, 1, false);
    EXPECT_FALSE(CanHideColumn(Items(), 0, 0)) << "Type is the last key column";
    SetColumnVisible(Items(), 0, 2, false);
    SetColumnVisible(Items(), 0, 3, false);
    EXPECT_FALSE(CanHideColumn(Items(), 0, 4)) << "Percent is the last value column";
    Page()->GetCloumnItem(1)->m_nHideable = 0;
    // With every column visible again, only the cleared hideable flag can cause the refusal for
    // Port.
    ShowAllColumns(Items(), 0);
    EXPECT_FALSE(CanHideColumn(Items(), 0, 1)) << "not hideable";
    EXPECT_EQ(Page()->GetShowColsCount(), 5);
}

TEST_F(GridModelPage, APickedRowIsCopiedWithItsHiddenColumnsMarked)
{
    Cell(3, 1).SetObjectNumber(4);
    SetColumnVisible(Items(), 0, 1, false);
    // The row given is a row number of the page, not a position among the shown rows: row 1 is
    // picked although it is folded into row 0. The result is the column of the link cell, here
    // Count.
    EXPECT_EQ(SelectRow(Items(), 0, 1), 3);
    EXPECT_EQ(Items().m_nSelectedRowIndex, 1);
    EXPECT_EQ(Items().m_nSearchObjectNum, 1) << "4 is beyond the row's 2 objects";
    const auto& copies = m_data.GetSearchSelectedRow();
    // There is one copy per column, hidden ones included. A filter pass of 0 marks the copy of a
    // hidden column, and LinkDescription leaves Port out for the same reason.
    ASSERT_EQ(copies.size(), 5u);
    EXPECT_EQ(copies[1]->GetFilterPass(), 0);
    EXPECT_EQ(copies[1]->GetCellData().m_nValue, 2);
    EXPECT_EQ(copies[0]->GetFilterPass(), 1);
    EXPECT_STREQ(LinkDescription(Items(), 0, 1, 3), "of 2  OUT  ");

    // The totals row has no link cell: nothing of the selection changes.
    EXPECT_EQ(SelectRow(Items(), 0, 3), -1);
    EXPECT_EQ(m_data.GetSearchSelectedRow().size(), 5u);
}

TEST_F(GridModelPage, IndexesOutsideTheReportChangeNothing)
{
    // Each call up to the grouping has one index out of range, be it page, column, filter value or
    // format, and must return without touching the page.
    SortPage(Items(), 0, 9);
    SortPage(Items(), 4, 0);
    ApplyColumnFilter(Items(), 0, 0, kFilterValue, 7);
    SetColumnVisible(Items(), 2, 0, false);
    SetColumnFormat(Items(), 0, 1, 9);
    GroupEqualRows(Items(), -1);
    EXPECT_EQ(Page()->m_nSortColumn, -1);
    EXPECT_EQ(Shown(3), (std::vector<std::string>{"3", "2", "5", "10"}));
    EXPECT_EQ(Page()->GetCloumnItem(1)->m_nDisplayFormat, kFormatAsFilled);
    EXPECT_EQ(FindLinkColumn(Items(), 3, 0), -1);
    EXPECT_EQ(SelectRow(Items(), 0, 99), -1);
    EXPECT_FALSE(CanHideColumn(Items(), 0, 42));
    // Three rows and the totals take positions 0 to 3, so 4 is the first one past the end.
    EXPECT_EQ(RowAt(*Page(), 4), -1);
}

TEST_F(GridModelPage, AFormatChangeRelistsAOneValueFilter)
{
    Cell(1, 0).SetCellData(CCellValue(255));
    // The cell was changed directly, so the list is rebuilt before place 0 can stand for 255.
    BuildFilterValues(Items());
    ApplyColumnFilter(Items(), 0, 1, kFilterValue, 0);
    EXPECT_STREQ(FilterText(*Page()->GetCloumnItem(1)), "255");
    // Filter values are kept as texts in the column's format. The chosen 255 therefore has to
    // become 0xFF along with the cells, or the filter would name a text that the column no longer
    // shows.
    SetColumnFormat(Items(), 0, 1, kFormatHex);
    EXPECT_STREQ(FilterText(*Page()->GetCloumnItem(1)), "0xFF");
    EXPECT_STREQ(CellText(Cell(1, 0)), "0xFF");
}

TEST(GridModelCustomFilter, ValuesAreListedByTheirZeroPaddedText)
{
    // The result lists places in the given values. Padded, "100", "005" and "012" order as 5, 12,
    // 100. Padding also puts "0b" before "aa", where plain text order would put "aa" first.
    const struct
    {
        std::vector<const char*> values;
        std::vector<int> order;
    } cases[] = {
        {{"100", "5", "12"}, {1, 2, 0}},
        {{"b", "aa"}, {0, 1}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        CStringArray values;
        for (const char* v : c.values)
            values.Add(v);
        EXPECT_EQ(CustomFilterOrder(values), c.order);
    }
}

TEST_F(GridModelPage, TheSettingChoiceRefusesToLeaveAPageWithoutItemsOrReports)
{
    // The choices are held apart from the report, and the page's columns change only when Apply
    // succeeds.
    CSettingChoices choices(Items());
    EXPECT_EQ(choices.KeyColumns(0), (std::vector<int>{0, 1}));
    EXPECT_EQ(choices.ValueColumns(0), (std::vector<int>{2, 3, 4}));

    // SetShown returns an empty text when it accepts a change and the refusal message otherwise; a
    // refused column stays shown.
    EXPECT_STREQ(choices.SetShown(0, 0, false), "");
    EXPECT_STREQ(choices.SetShown(0, 1, false), CSettingChoices::kItemsRefusal);
    EXPECT_TRUE(choices.IsShown(0, 1));
    choices.SetShown(0, 2, false);
    choices.SetShown(0, 3, false);
    EXPECT_STREQ(choices.SetShown(0, 4, false), CSettingChoices::kReportsRefusal);

    // ResetAll clears the page without the per-column refusals of SetShown, so Validate and Apply
    // have to check the page as a whole.
    choices.ResetAll(0);
    EXPECT_STREQ(choices.Validate(), CSettingChoices::kPageRefusal);
    EXPECT_FALSE(choices.Apply(Items()));
    EXPECT_EQ(Page()->GetShowColsCount(), 5) << "a refused choice changes nothing";

    choices.CheckAll(0);
    choices.SetShown(0, 1, false);
    EXPECT_TRUE(choices.Apply(Items()));
    EXPECT_EQ(Page()->GetCloumnItem(1)->m_nVisible, 0);
}

TEST(GridModelSetting, APageOfValueColumnsOnlyNeverPasses)
{
    CSTRReportData data;
    data.AddPage(1);
    data.SetPageDimention(0, 2, 2);
    // Every cell is computed, so the page has no key column, and even checking all its columns
    // cannot satisfy Validate.
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 2; ++r)
            data.SetCellProperty(0, c, r, ctComputed, 0, opAdd, "", unNone, 0);
    CSettingChoices choices(data.GetReportData());
    choices.CheckAll(0);
    EXPECT_STREQ(choices.Validate(), CSettingChoices::kPageRefusal);
}

} // namespace
