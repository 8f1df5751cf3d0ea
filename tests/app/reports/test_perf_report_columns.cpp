// The columns a performance run adds to its report, one per sample: where
// the cells go (the rows the table has, or new rows in an empty table),
// what each new cell is made of, and the texts of the four kinds.
#include "ReportBuilding.h"
#include "app/reports/PerfReportColumns.h"
#include "app/reports/ReportsDoc.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

using reporttest::AddTable;

// The texts of a table's rows, each row's cells joined with '|'.
std::vector<std::string> PerfRows(const CReportTable& table)
{
    std::vector<std::string> rows;
    for (int r = 0; r < table.GetRowCount(); ++r) {
        std::string row;
        for (int c = 0; c < table.GetRowCellCount(r); ++c)
            row += (c ? "|" : "") + table.GetCell(table.GetRowStart(r) + c).m_strText.str();
        rows.push_back(row);
    }
    return rows;
}

// A report of an empty table 0 and a table 1 of two labelled rows.
class PerfReportColumnsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CReportTableSet& set = doc.GetTableSet();
        set.BeginTable();
        set.EndTable();
        AddTable(set, {{{10, 1, "Counter 1", true}}, {{10, 1, "Counter 2", true}}});
    }
    CReportTable& Table(int i) { return *doc.GetTableSet().GetTable(i); }

    CReportsDoc doc;
};

TEST_F(PerfReportColumnsTest, AColumnGoesToTheRowsTheTableHasAndTheFirstColumnMakesTheRows)
{
    const double samples[4] = {1, 2, 3, 4};
    perfreport::AddNumberColumn(doc, 1, 15, samples, 4, true);
    EXPECT_EQ(PerfRows(Table(1)), (std::vector<std::string>{"Counter 1|1", "Counter 2|2"}))
        << "4 items into 2 rows fill rows 0 and 1";
    EXPECT_EQ(Table(1).GetCellCount(), 4);

    perfreport::AddNumberColumn(doc, 1, 15, samples + 2, 1, true);
    EXPECT_EQ(PerfRows(Table(1)), (std::vector<std::string>{"Counter 1|1|3", "Counter 2|2"}))
        << "rows past the count get no cell";

    // An empty table takes one row per item, and later columns extend them.
    const CString times[3] = {"0.000us", "1ms", "2ms"};
    perfreport::AddTextColumn(doc, 0, 15, times, 3);
    ASSERT_EQ(Table(0).GetRowCount(), 3);
    perfreport::AddTextColumn(doc, 0, 15, times + 1, 2);
    EXPECT_EQ(PerfRows(Table(0)), (std::vector<std::string>{"0.000us|1ms", "1ms|2ms", "2ms"}));
    EXPECT_EQ(Table(0).GetCellCount(), 5);
    EXPECT_EQ(Table(0).GetRowStart(2), 4) << "the rows' starts follow the new cells";

    // A table index outside the report, or nothing to add, changes nothing.
    perfreport::AddTextColumn(doc, 2, 15, times, 3);
    perfreport::AddTextColumn(doc, -1, 15, times, 3);
    perfreport::AddTextColumn(doc, 0, 15, times, 0);
    EXPECT_EQ(doc.GetTableSet().GetTableCount(), 2);
    EXPECT_EQ(Table(0).GetCellCount(), 5);
}

TEST_F(PerfReportColumnsTest, AnEmptyTableTakesAtMostAHundredRows)
{
    std::vector<double> many(150, 7.0);
    perfreport::AddNumberColumn(doc, 0, 15, many.data(), static_cast<int>(many.size()), false);
    EXPECT_EQ(Table(0).GetRowCount(), CReportTable::kMaxRows);
    EXPECT_EQ(Table(0).GetCellCount(), CReportTable::kMaxRows);
}

TEST_F(PerfReportColumnsTest, ANewCellTakesTheCallersWidthAndTheReportsDefaultStyle)
{
    CReportPageSetup& setup = doc.GetTableSet().GetPageSetup();
    setup.m_backgroundColour = 0x123456;
    setup.m_defaultTextColour = 0x0000FF;
    const double values[2] = {12.5, -0.25};
    const CString units[2] = {"%", "mA"};
    perfreport::AddValueUnitColumn(doc, 1, 15, values, 2, units);

    const CReportCell& kept = Table(1).GetCell(0);
    EXPECT_EQ(kept.m_strText, "Counter 1");
    EXPECT_EQ(kept.m_bFixed, 1) << "the cells before stay as they were";
    const CReportCell& cell = Table(1).GetCell(1);
    EXPECT_EQ(cell.m_strText, "12.50%");
    EXPECT_EQ(Table(1).GetCell(3).m_strText, "-0.25mA");
    EXPECT_EQ(cell.m_nWidth, 15);
    EXPECT_EQ(cell.m_nNominalWidth, 15);
    EXPECT_EQ(cell.m_nHeight, 1);
    EXPECT_EQ(cell.m_outlineColour, 0x123456u);
    EXPECT_EQ(cell.m_fillColour, 0x123456u);
    EXPECT_EQ(cell.m_nFormat, drawtext::DT_RIGHT);
    EXPECT_EQ(cell.m_textColour, 0x0000FFu);
    EXPECT_EQ(cell.m_bValid, 1);
    EXPECT_EQ(cell.m_bFixed, 0);
}

TEST(PerfReportTexts, NumbersTimesAndValuesAreWrittenAsTheReportShowsThem)
{
    // A locale with a decimal comma changes nothing.
    const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    struct SCase
    {
        CString text;
        const char* expected;
    };
    const SCase cases[] = {
        {perfreport::NumberText(3.99, true), "3"},
        {perfreport::NumberText(3.99, false), "3.99"},
        {perfreport::NumberText(-3.99, true), "-3"},
        {perfreport::NumberText(1e12, true), "2147483647"},
        {perfreport::NumberText(2.005, false), "2.00"},
        {perfreport::TimeText(1500), "1.500ms"},
        {perfreport::TimeText(2000), "2ms"},
        {perfreport::TimeText(0.5), "0.000us"},
        {perfreport::TimeText(12.9), "12us"},
        {perfreport::TimeText(2500000), "2.500s"},
        {perfreport::ValueUnitText(12.5, "%"), "12.50%"},
        {perfreport::ValueUnitText(0, ""), "0.00"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.text.str(), c.expected);
    if (previous)
        std::setlocale(LC_NUMERIC, "C");
}

} // namespace
