// The report's cells: how they show their values and how computed, total
// and percentage cells follow their links, filtered rows included.
#include "statreport/ReportData.h"

#include <gtest/gtest.h>

namespace {

// A cell of one double value with a unit and a length, alone in a column.
CString Shown(double value, Units unit, int length, Operation op = opAdd)
{
    // Goes through the setters one by one, so the text depends only on the value, unit, length and
    // operation passed in and on no column's display format.
    CCellData cell;
    cell.DeleteAll();
    cell.SetCellType(ctPlain);
    cell.SetCellValType(vtDouble);
    cell.SetCellData(CCellValue(value));
    cell.SetCellUnit(unit);
    cell.SetBitFracLen(length);
    cell.SetCellOperation(op);
    return cell.GetValueStr();
}

TEST(ReportCell, DoublesShowInAScaledTimeUnitOrAsNumbers)
{
    // All cases use length 2, which gives two decimals. Exactly one second still reads in
    // milliseconds ("1000.00 ms "), while 1.5 moves up to "1.50 s ", and zero stays in seconds.
    // The scaled texts end in a space. Without a unit, 0.0025 takes the exponent form only under
    // opPercent; under opAdd it rounds to "0.00".
    const struct
    {
        double value;
        Units unit;
        Operation op;
        const char* text;
    } cases[] = {
        {1.0, unSeconds, opAdd, "1000.00 ms "}, {1.5, unSeconds, opAdd, "1.50 s "},
        {2.5e-7, unSeconds, opAdd, "250.00 ns "}, {0.0, unSeconds, opAdd, "0.00 s "},
        {0.0025, unNone, opPercent, "2.50e-3"},   {33.333333, unNone, opPercent, "33.33"},
        {0.0025, unNone, opAdd, "0.00"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(Shown(c.value, c.unit, 2, c.op), c.text) << c.value;
}

TEST(ReportCell, ColumnFormatsShowHexadecimalAndBinary)
{
    CSTRReportData report;
    // The page and then its dimensions come first: the column and cell calls below address places
    // that must already exist.
    report.AddPage(0);
    report.SetPageDimention(0, 1, 3);
    CColumnData* column = report.GetReportData().GetPage(0)->GetCloumnItem(0);
    const int values[] = {300, 5, 37};
    for (int row = 0; row < 3; ++row) {
        report.SetCellProperty(0, 0, row, ctPlain, 0, opAdd, "", unNone, 4);
        report.SetCellData(0, 0, row, CCellValue(values[row]), vtInteger);
    }
    // The format is set on the column after the cells are filled, and the cells' texts follow it
    // without being set again.
    column->m_nDisplayFormat = 1;
    // 300 is 0x12C, but only its low two hexadecimal digits are shown.
    EXPECT_STREQ(report.GetReportData().GetCell(0, 0, 0)->GetValueStr(), "0x2C");
    column->m_nDisplayFormat = 3;
    EXPECT_STREQ(report.GetReportData().GetCell(0, 0, 1)->GetValueStr(), "0101 b");
    // 37 is 100101 in binary. With a length of 4 only the low bits 0101 are shown, so it reads the
    // same as 5.
    EXPECT_STREQ(report.GetReportData().GetCell(0, 0, 2)->GetValueStr(), "0101 b");
}

// A page of three counts, a totals row and a percentage per row, as the
// report's owners build it.
class CountPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_report.AddPage(0);
        m_report.SetPageDimention(0, 2, 4);
        const int counts[] = {1, 2, 5};
        for (int row = 0; row < 3; ++row) {
            m_report.SetCellProperty(0, 0, row, ctComputed, 1, opAdd, "", unNone, 8);
            m_report.SetCellData(0, 0, row, CCellValue(counts[row]), vtInteger);
            m_report.SetCellProperty(0, 1, row, ctComputed, 0, opPercent, "", unNone, 2);
            // The stored 0.0 is not what a shown row gives: its percentage is worked out from the
            // links added next. It comes back into view when the row is filtered.
            m_report.SetCellData(0, 1, row, CCellValue(0.0), vtDouble);
            // Each percentage has two links, first to the total in row 3, then to the count of its
            // own row. Row 2 thus reads 5 of 8, or 62.50.
            m_report.SetReportItemCellIndex(0, 1, row, 0, 0, 3);
            m_report.SetReportItemCellIndex(0, 1, row, 0, 0, row);
        }
        CCellData total;
        total.DeleteAll();
        total.SetCellValType(vtInteger);
        total.SetCellData(CCellValue(0));
        total.SetCellType(ctTotal);
        total.SetCommentString("Total Count");
        m_report.SetCellPropertyDirect(0, 0, 3, total);
        // The total's links are added to the cell inside the page, after it is placed, because
        // copying a cell does not carry links over.
        for (int row = 0; row < 3; ++row)
            m_report.SetReportItemCellIndex(0, 0, 3, 0, 0, row);
    }
    CCellData& Cell(int column, int row) { return *m_report.GetReportData().GetCell(0, column, row); }

    CSTRReportData m_report;
};

TEST_F(CountPage, TotalsAddTheRowsAndPercentagesShareTheTotal)
{
    EXPECT_EQ(Cell(0, 3).GetValue().m_nValue, 8);
    EXPECT_STREQ(Cell(0, 3).GetCommentSring(), "Total Count");
    double sum = 0;
    // The shares are 1/8, 2/8 and 5/8, that is 12.5, 25 and 62.5.
    for (int row = 0; row < 3; ++row)
        sum += Cell(1, row).GetValue().m_dValue;
    EXPECT_NEAR(sum, 100.0, 1e-9);
    EXPECT_STREQ(Cell(1, 2).GetValueStr(), "62.50");
}

TEST_F(CountPage, ARowThatFailsAColumnFilterIsLeftOutOfTheTotal)
{
    // The filter mark is set in the percentage column, yet the count column's total drops the
    // whole row: 1 + 5 = 6.
    Cell(1, 1).SetFilterPass(0);
    EXPECT_EQ(Cell(0, 3).GetValue().m_nValue, 6);
    // A filtered cell shows what it stores.
    EXPECT_DOUBLE_EQ(Cell(1, 1).GetValue().m_dValue, 0.0);
}

TEST_F(CountPage, ACopiedCellHasNoLinksAndEmptyingKeepsTheCursorChoice)
{
    CCellData copy;
    // Assignment takes over the type and the comment text but leaves the links of the three rows
    // behind.
    copy = Cell(0, 3);
    EXPECT_EQ(copy.GetCellIndexesSize(), 0);
    EXPECT_EQ(copy.GetCellType(), ctTotal);
    EXPECT_STREQ(copy.GetCommentSring(), "Total Count");

    // No cursor lists are passed, only the choice 2. Emptying the report removes the page but not
    // that choice.
    m_report.DefineCursor(nullptr, nullptr, 2);
    m_report.EmptySTRData();
    EXPECT_EQ(m_report.GetReportData().GetPageCount(), 0);
    EXPECT_EQ(m_report.GetSelectedCursor(), 2);
}

TEST(ReportData, PagesTakeTheirHeaderFromThePageIdsAndHeadersAppendFormats)
{
    CSTRReportData report;
    CStringArray names;
    CByteArray ids;
    names.Add("Packets");
    ids.Add(1);
    report.DefinePagesId(&names, &ids);
    report.AddPage(1);
    // Id 5 is not in the table: the page is still added and keeps its id, with an empty caption.
    report.AddPage(5);
    EXPECT_STREQ(report.GetPageCaption(0), "Packets");
    EXPECT_STREQ(report.GetPageCaption(1), "");
    EXPECT_EQ(report.GetPageId(1), 5);

    report.SetPageDimention(0, 1, 1);
    CByteArray formats;
    formats.Add(0);
    formats.Add(1);
    // Each call appends its formats without looking for duplicates, so setting the same header
    // twice lists 0, 1, 0, 1.
    report.SetColumnHeader(0, 0, "Dev.Addr", 1, "", 1, &formats);
    report.SetColumnHeader(0, 0, "Dev.Addr", 1, "", 1, &formats);
    const CColumnData* column = report.GetReportData().GetPage(0)->GetCloumnItem(0);
    EXPECT_EQ(column->m_allowedFormats.GetSize(), 4);
    // A null format list clears what the earlier calls appended.
    report.SetColumnHeader(0, 0, "Dev.Addr", 1, "", 1, nullptr);
    EXPECT_EQ(column->m_allowedFormats.GetSize(), 0);
}

} // namespace
