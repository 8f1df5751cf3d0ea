// The statistical report's outputs without a window: the text table byte
// for byte, where the spreadsheet export puts each text, the workbook read
// back by a spreadsheet reader of its own, and the printed page count.
#include "platform/ReplaceFile.h"
#include "statreport/ReportGridModel.h"
#include "statreport/ReportOutput.h"
#include "statreport/WorkbookWriter.h"
#include "support/SmallStatReport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace strout;

// A page "Ports" of one hub's ports: "Hub" and "Port" (plain keys), "N"
// (the count, one digit a row) and "Share" (percent of the total), the
// totals last. Its "N" total has more digits than any row.
void FillHubPage(CSTRReportData& report, int pageId, int ports)
{
    // Taken before AddPage, so the count is the index the new page is about to get. The cell calls
    // below use this index, while pageId is passed only to AddPage.
    const int page = report.GetReportData().GetPageCount();
    report.AddPage(pageId);
    // One row more than there are ports: row index ports, just past the last port, holds the
    // totals.
    report.SetPageDimention(page, 4, ports + 1);
    report.SetColumnHeader(page, 0, "Hub", 1, "", 1, nullptr);
    report.SetColumnHeader(page, 1, "Port", 1, "", 1, nullptr);
    report.SetColumnHeader(page, 2, "N", 1, "", 1, nullptr);
    report.SetColumnHeader(page, 3, "Share", 1, "", 1, nullptr);
    for (int r = 0; r < ports; ++r) {
        report.SetCellProperty(page, 0, r, ctPlain, 0, opAdd, "", unNone, 0);
        report.SetCellData(page, 0, r, CCellValue(1), vtInteger);
        report.SetCellProperty(page, 1, r, ctPlain, 0, opAdd, "", unNone, 0);
        report.SetCellData(page, 1, r, CCellValue(r + 1), vtInteger);
        report.SetCellProperty(page, 2, r, ctComputed, 1, opAdd, "", unNone, 0);
        report.SetCellData(page, 2, r, CCellValue(9), vtInteger);
        report.SetCellProperty(page, 3, r, ctComputed, 0, opPercent, "", unNone, 2);
        report.SetCellData(page, 3, r, CCellValue(0.0), vtDouble);
        // Each "Share" cell refers to two "N" cells, the totals row first and then its own row.
        // The 0.0 stored above is only a starting value.
        report.SetReportItemCellIndex(page, 3, r, page, 2, ports);
        report.SetReportItemCellIndex(page, 3, r, page, 2, r);
    }
    // The totals cell starts at 0 and is linked below to the "N" cell of every port row. With 13
    // ports of 9 it comes to 117, and to 108 once port 13 is filtered away.
    CCellData total;
    total.DeleteAll();
    total.SetCellValType(vtInteger);
    total.SetCellData(CCellValue(0));
    total.SetCellType(ctTotal);
    report.SetCellPropertyDirect(page, 2, ports, total);
    for (int r = 0; r < ports; ++r)
        report.SetReportItemCellIndex(page, 2, ports, page, 2, r);
}

// The report as the form shows it: pages readied, filter lists and widths
// built, equal rows folded.
class ReportOutputs : public ::testing::Test
{
protected:
    // The page ids 1 and 2 must match in NamePages and in the two fill calls. The tests address
    // the pages by index instead: 0 is "Ports", 1 is "Packets". Every page is initialized before
    // the filter lists are built, and equal rows are folded last.
    void SetUp() override
    {
        testsupport::NamePages(m_data, {{"Ports", 1}, {"Packets", 2}});
        FillHubPage(m_data, 1, 13);
        testsupport::FillPortPage(m_data, 2);
        for (int p = 0; p < Items().GetPageCount(); ++p)
            strgrid::InitializePage(*Items().GetPage(p));
        strgrid::BuildFilterValues(Items());
        for (int p = 0; p < Items().GetPageCount(); ++p)
            strgrid::GroupEqualRows(Items(), p);
    }
    CSTRReportItems& Items() { return m_data.GetReportData(); }
    // "Share" hidden and port 13 filtered away on the first page.
    void HideShareAndFilterPort13()
    {
        strgrid::SetColumnVisible(Items(), 0, 3, false);
        // A custom filter works from the check kept beside each filter value. Every value but "13"
        // is checked, so twelve port rows and the totals stay.
        CColumnData* port = Items().GetPage(0)->GetCloumnItem(1);
        for (INT_PTR i = 0; i < port->m_filterValues.GetSize(); ++i)
            port->m_filterChecks[i] = port->m_filterValues[i] == CString("13") ? 0 : 1;
        strgrid::ApplyColumnFilter(Items(), 0, 1, strgrid::kFilterCustom, 0);
    }

    CSTRReportData m_data;
};

// A fixed time, so that the expected text never depends on the clock. tm_year counts from 1900 and
// tm_mon from 0, which makes month 11 December.
std::tm Date()
{
    std::tm date{};
    date.tm_year = 2026 - 1900;
    date.tm_mon = 11;
    date.tm_mday = 7;
    date.tm_hour = 9;
    date.tm_min = 5;
    date.tm_sec = 3;
    return date;
}

// Opened as binary so that line ends are compared as they were written. A file that cannot be
// opened reads as an empty string, so a comparison with expected content still fails.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST_F(ReportOutputs, TheTextTableIsWrittenByteForByte)
{
    HideShareAndFilterPort13();
    std::vector<SOutputPage> pages = SelectOutput(Items());
    // The selection covers both pages; only "Ports" is kept, so the golden text holds a single
    // table.
    pages.resize(1);
    // Widths: Hub 3, Port 4, N 1 (the header and the rows' "9"); the total
    // 108 runs over its column, "Share" is hidden and port 13 filtered.
    std::string golden = "Statistical Report                      Tarvenel                             "
                         "Date: Dec 07, 2026 at 09:05:03 \r\n"
                         "  \r\n"
                         "Ports :  \r\n"
                         " _____________  \r\n"
                         "|Hub |Port |N |  \r\n"
                         "|____|_____|__|  \r\n";
    // The rows show how a width becomes a cell: the column's characters and one blank. "Port" is 4
    // wide, hence %-5d; "Hub" is 3 wide, hence "1" and three blanks.
    for (int port = 1; port <= 12; ++port) {
        char line[64];
        std::snprintf(line, sizeof(line), "|1   |%-5d|9 |  \r\n", port);
        golden += line;
        golden += "|____|_____|__|  \r\n";
    }
    // The totals row leaves "Hub" and "Port" blank. "N" has room for two characters, so the three
    // of 108 push the closing bar one place to the right, while the rule below keeps its width.
    golden += "|    |     |108|  \r\n"
              "|____|_____|__|  \r\n"
              "  \r\n";
    EXPECT_EQ(FormatTextReport(pages, Date()), golden);
}

TEST_F(ReportOutputs, TheSelectionFollowsTheGridsOrderFormatsAndFolding)
{
    // The packets page sorted by count, "Port" in hexadecimal, then hidden:
    // the two OUT rows fold into one.
    strgrid::SortPage(Items(), 1, 3);
    // The format is set on the column, yet only the displayed text may change with it. The checks
    // below therefore look at text and data separately.
    strgrid::SetColumnFormat(Items(), 1, 1, strgrid::kFormatHex);
    std::vector<SOutputPage> pages = SelectOutput(Items());
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].header, "Packets");
    EXPECT_EQ(pages[1].headers, (std::vector<std::string>{"Type", "Port", "Duration Time", "Count", "Percent"}));
    std::vector<std::string> ports;
    for (const auto& row : pages[1].rows)
        ports.push_back(row[1].text);
    // Three data rows and the totals row, whose "Port" is empty. Port 1 stands twice because its
    // rows differ in "Type", so nothing folds while the column is visible.
    EXPECT_EQ(ports, (std::vector<std::string>{"0x01", "0x01", "0x02", ""}));
    // Unsorted, this page begins with an OUT row, as the sheet test expects at row 21. IN in first
    // place shows that the output follows the sort.
    EXPECT_EQ(pages[1].rows[0][0].text, "IN");
    // One duration in its two forms: the text is scaled to a unit for reading, the data stays in
    // seconds with 12 decimals.
    EXPECT_EQ(pages[1].rows[0][2].text, "1000.00 ms ");
    EXPECT_EQ(pages[1].rows[0][2].data, "1.000000000000");
    EXPECT_EQ(pages[1].rows[0][1].data, "1") << "the sheet gets the value, not the grid's format";

    strgrid::SetColumnVisible(Items(), 1, 1, false);
    pages = SelectOutput(Items());
    // Without "Port" the two OUT rows are equal and become one, which leaves IN, OUT and the
    // totals. The pages must be selected again, as the earlier vector holds the state before the
    // column was hidden.
    ASSERT_EQ(pages[1].rows.size(), 3u);
    EXPECT_EQ(pages[1].headers, (std::vector<std::string>{"Type", "Duration Time", "Count", "Percent"}));
    EXPECT_EQ(pages[1].rows[1][0].text, "OUT");
    // Cells are indexed by visible column: with "Port" gone, "Count" moves from index 3 to index
    // 2.
    EXPECT_EQ(pages[1].rows[1][2].text, "5") << "the folded row adds up";
    EXPECT_EQ(GetPageRealRowsNo(Items(), 1), 3);
    // A page index past the end or below zero counts as a page without rows.
    EXPECT_EQ(GetPageRealRowsNo(Items(), 2), 0);
    EXPECT_EQ(GetPageRealRowsNo(Items(), -1), 0);
}

TEST_F(ReportOutputs, AFormatChangeWidensItsColumn)
{
    CSTRReportDataItem* page = Items().GetPage(1);
    // At first the header "Port", with 4 characters, sets the width.
    EXPECT_EQ(page->m_charWidths[1], 4);
    // The length is in place before the format changes, so the new width can take it in: twelve
    // binary digits and two more characters make 14.
    Items().GetCell(1, 1, 0)->SetBitFracLen(12);
    strgrid::SetColumnFormat(Items(), 1, 1, strgrid::kFormatBinary);
    EXPECT_EQ(page->m_charWidths[1], 14);
}

TEST_F(ReportOutputs, TheSheetPlacesPagesWithThreeEmptyRowsBetween)
{
    HideShareAndFilterPort13();
    const std::vector<SSheetCell> cells = SheetCells(SelectOutput(Items()));
    std::map<std::pair<int, int>, SSheetCell> at;
    for (const SSheetCell& cell : cells)
        EXPECT_TRUE(at.emplace(std::make_pair(cell.row, cell.column), cell).second) << cell.row << "," << cell.column;
    const auto text = [&](int row, int column) {
        const auto found = at.find({row, column});
        return found == at.end() ? std::string("<none>") : found->second.text;
    };
    // Sheet rows and columns count from 1. The title takes row 1, the headers row 2, the twelve
    // ports left by the filter rows 3 to 14, and the totals row 15.
    EXPECT_EQ(text(1, 1), "Ports :");
    EXPECT_EQ(text(2, 1), "Hub");
    EXPECT_EQ(text(2, 3), "N");
    EXPECT_EQ(text(2, 4), "<none>") << "hidden";
    EXPECT_EQ(text(3, 2), "1");
    EXPECT_EQ(text(14, 2), "12");
    // The totals row: empty texts are not written.
    EXPECT_EQ(text(15, 1), "<none>");
    EXPECT_EQ(text(15, 3), "108");
    EXPECT_TRUE(at.at({15, 3}).number);
    EXPECT_DOUBLE_EQ(at.at({15, 3}).value, 108.0);
    // Rows 16 to 18 empty, the next page at 19.
    for (int row = 16; row <= 18; ++row)
        for (int column = 1; column <= 5; ++column)
            EXPECT_EQ(text(row, column), "<none>");
    // The second page repeats the layout from row 19: headers in row 20, three data rows from 21,
    // and the totals in row 24.
    EXPECT_EQ(text(19, 1), "Packets :");
    EXPECT_EQ(text(20, 3), "Duration Time");
    EXPECT_EQ(text(21, 1), "OUT");
    EXPECT_FALSE(at.at({21, 1}).number);
    EXPECT_EQ(text(21, 3), "0.500000000000") << "doubles with 12 decimals, not the grid's time text";
    EXPECT_DOUBLE_EQ(at.at({21, 3}).value, 0.5);
    EXPECT_EQ(text(24, 4), "10");
}

TEST(ReportSheet, ColumnsStopAtZZAndOnlyWholeNumbersBecomeNumbers)
{
    SOutputPage wide;
    wide.header = "Wide";
    // The letters name 26 + 26 x 26 = 702 columns, so 703 headers are one more than the sheet can
    // take. The last one has to be left out, not wrapped to another column.
    for (int c = 1; c <= 703; ++c) {
        wide.columns.push_back(c - 1);
        wide.headers.push_back("C" + std::to_string(c));
        wide.charWidths.push_back(4);
    }
    int highest = 0;
    for (const SSheetCell& cell : SheetCells({wide}))
        highest = std::max(highest, cell.column);
    EXPECT_EQ(highest, kLastSheetColumn);

    // The pairs sit where the letters change: 27 is 1 x 26 + 1, "AA", and 53 is 2 x 26 + 1, "BA".
    // Numbers outside 1 to 702 have an empty name.
    const struct
    {
        int column;
        const char* name;
    } names[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, ""}, {0, ""}};
    for (const auto& n : names)
        EXPECT_EQ(SheetColumnName(n.column), n.name) << n.column;

    // The whole text has to be a finite decimal number. "101 b" and "500.00 ms " begin with one
    // but have a rest, "1e400" is beyond a double, and hexadecimal stays text.
    const struct
    {
        const char* text;
        bool number;
        double value;
    } numbers[] = {{"12", true, 12},       {"-3.5", true, -3.5},  {"+7", true, 7},          {"2.50e-3", true, 0.0025},
                   {"0.500000000000", true, 0.5}, {"0x1F", false, 0}, {"101 b", false, 0}, {"inf", false, 0},
                   {"nan", false, 0},      {"", false, 0},       {".", false, 0},         {"1e400", false, 0},
                   {"500.00 ms ", false, 0}, {"1-2", false, 0}};
    for (const auto& n : numbers) {
        double value = 0;
        EXPECT_EQ(ParseNumber(n.text, value), n.number) << n.text;
        // The value is compared only for accepted texts; nothing is expected of it after a
        // refusal.
        if (n.number) {
            EXPECT_DOUBLE_EQ(value, n.value) << n.text;
        }
    }
}

// The seconds a time text of the grid stands for ("500.00 ms " is 0.5);
// other texts by ParseNumber.
bool ValueOfText(const std::string& text, double& value)
{
    // Plain numbers are taken first; what is left must be a number and a known unit. For "500.00
    // ms " the stream gives 500 and "ms", and 500 x 0.001 is 0.5. The value may have been written
    // even when the result is false.
    if (ParseNumber(text, value))
        return true;
    std::istringstream in(text);
    std::string unit;
    if (!(in >> value >> unit))
        return false;
    const std::map<std::string, double> scale = {{"s", 1}, {"ms", 1e-3}, {"us", 1e-6}, {"ns", 1e-9}, {"ps", 1e-12}};
    const auto found = scale.find(unit);
    if (found == scale.end())
        return false;
    value *= found->second;
    return true;
}

TEST_F(ReportOutputs, ASpreadsheetReaderFindsEveryCellOfTheTextTable)
{
    // The command only tries the import; any status but 0 skips the test, so a machine without the
    // module does not report a failure.
    if (std::system("/usr/bin/python3 -c 'import openpyxl' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    HideShareAndFilterPort13();
    testsupport::TempFolder folder;
    const std::string book = folder.Path("report.xlsx");
    std::string error;
    const std::vector<SOutputPage> pages = SelectOutput(Items());
    ASSERT_TRUE(WriteWorkbook(book, SheetCells(pages), error)) << error;
    // The reader lists every cell it finds: row, column, kind and value.
    const std::string dump = folder.Path("cells.txt");
    // Empty cells are passed over, so each line of the dump is a filled cell. Numbers are written
    // with %r, which keeps all their digits, and texts with %s, without quotes.
    const std::string script = "import openpyxl,sys\n"
                               "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
                               "out=open(sys.argv[2],'w')\n"
                               "for row in ws.iter_rows():\n"
                               "  for c in row:\n"
                               "    if c.value is None: continue\n"
                               "    kind='n' if isinstance(c.value,(int,float)) else 's'\n"
                               "    out.write('%d\\t%d\\t%s\\t%r\\n'%(c.row,c.column,kind,c.value) if kind=='n' "
                               "else '%d\\t%d\\t%s\\t%s\\n'%(c.row,c.column,kind,c.value))\n";
    const std::string scriptPath = folder.Path("read.py");
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the next line runs it.
    std::ofstream(scriptPath) << script;
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + scriptPath + "' '" + book + "' '" + dump + "'").c_str()), 0);
    std::map<std::pair<int, int>, std::pair<char, std::string>> read;
    std::istringstream lines(ReadFile(dump));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        int row = 0;
        int column = 0;
        char kind = 0;
        std::string value;
        fields >> row >> column >> kind;
        // Drops the tab after the kind. getline then takes the rest of the line with its blanks,
        // which a text like "Ports :" needs.
        fields.get();
        std::getline(fields, value);
        read[{row, column}] = {kind, value};
    }
    // Every header and cell of the text table, where the export puts it.
    int r = 1;
    // Counts the texts that must have a cell. Compared with the number of cells read, it catches
    // cells that no check asked for.
    size_t expected = 0;
    for (const SOutputPage& page : pages) {
        // A blank text must have no cell at all. A failed ASSERT leaves only this lambda, so the
        // remaining cells are still checked.
        const auto check = [&](int row, int column, const std::string& text) {
            const auto found = read.find({row, column});
            if (text.empty() || text.find_first_not_of(' ') == std::string::npos) {
                EXPECT_EQ(found, read.end()) << row << "," << column;
                return;
            }
            ++expected;
            ASSERT_NE(found, read.end()) << row << "," << column << " " << text;
            double want = 0;
            if (found->second.first == 'n') {
                ASSERT_TRUE(ValueOfText(text, want)) << text;
                // The grid's text is rounded while the sheet holds 12 decimals, so the two may
                // differ by one part in ten thousand. The added 1e-9 keeps the tolerance above
                // zero when the value is 0.
                EXPECT_NEAR(std::stod(found->second.second), want, std::fabs(want) * 1e-4 + 1e-9) << text;
            } else {
                EXPECT_EQ(found->second.second, text);
            }
        };
        check(r, 1, page.header + " :");
        for (size_t c = 0; c < page.headers.size(); ++c)
            check(r + 1, static_cast<int>(c) + 1, page.headers[c]);
        for (size_t i = 0; i < page.rows.size(); ++i)
            for (size_t c = 0; c < page.rows[i].size(); ++c)
                check(r + 2 + static_cast<int>(i), static_cast<int>(c) + 1, page.rows[i][c].text);
        // Title, headers, rows and three empty rows: "Ports" with 13 rows moves r from 1 to 1 + 2
        // + 13 + 3 = 19.
        r += 2 + static_cast<int>(page.rows.size()) + 3;
    }
    EXPECT_EQ(read.size(), expected) << "nothing else in the sheet";
}

TEST_F(ReportOutputs, AFailedWriteLeavesTheOldFileAndNoPart)
{
    testsupport::TempFolder folder;
    // Text and workbook go through the same steps, since both promise to replace the old file
    // whole or not at all.
    for (const bool workbook : {false, true}) {
        SCOPED_TRACE(workbook);
        const std::string path = folder.Path(workbook ? "old.xlsx" : "old.txt");
        std::ofstream(path) << "old content";
        ::chmod(path.c_str(), 0640);
        const auto write = [&](std::string& error) {
            const std::vector<SOutputPage> pages = SelectOutput(Items());
            return workbook ? WriteWorkbook(path, SheetCells(pages), error)
                            : WriteTextReport(path, FormatTextReport(pages, Date()), error);
        };
        std::string error;
        // The hook returns an errno for the step that shall fail and 0 for the others. Failing at
        // the rename means the new content has been prepared but has not yet taken the old file's
        // place.
        platform::SetReplaceFault([](platform::ReplaceStep step, const std::string&) {
            return step == platform::ReplaceStep::Rename ? EIO : 0;
        });
        EXPECT_FALSE(write(error));
        // The fault stays set until it is replaced, so it is cleared before the writes below, of
        // which the last must succeed.
        platform::SetReplaceFault({});
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_EQ(ReadFile(path), "old content");
        EXPECT_FALSE(std::filesystem::exists(platform::ReplacementName(path)));

        // Into a folder that is not there: nothing made.
        const std::string missing = folder.Path("none/report.out");
        EXPECT_FALSE(workbook ? WriteWorkbook(missing, {}, error) : WriteTextReport(missing, "x", error));
        EXPECT_NE(error.find(missing), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(folder.Path("none")));

        // Written: the old file's mode kept.
        ASSERT_TRUE(write(error)) << error;
        // 0640 is not what a new file gets under the common umask of 022, so finding it again
        // shows the mode was carried over.
        struct stat info{};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0640u);
        EXPECT_NE(ReadFile(path), "old content");
    }
}

TEST_F(ReportOutputs, PagesDownAndAcrossFollowTheTableSize)
{
    // Nothing is hidden or filtered here. The widest page counts 33 characters, against 13 for
    // "Ports", while rows add up over the pages, with three extra for each page's heading.
    SPrintExtent extent = MeasureForPrint(Items());
    // Ports: 3 + 4 + 1 + 5 characters; Packets: 4 + 4 + 13 + 5 + 7.
    EXPECT_EQ(extent.widest, 33);
    EXPECT_EQ(extent.mostColumns, 5);
    EXPECT_EQ(extent.totalRows, (3 + 14) + (3 + 4));
    const struct
    {
        int width;
        int height;
        int down;
        int across;
    } cases[] = {
        // A4 at 96 pixels an inch; X 12 by 21, a row 27 high.
        {793, 1122, 1, 1},
        // 21 rows fit in a page of 630: 24 rows take two.
        {793, 630, 2, 1},
        // 12 x 33 + 3 x 5 = 411 across.
        {410, 1122, 1, 2},
        {411, 1122, 1, 1},
        // Too small for a row: one row a page.
        {793, 10, 24, 1},
        {0, 1122, 1, 411},
    };
    for (const auto& c : cases) {
        // 12 and 21 are the width and height of a character in pixels. A width of 0 gives 411
        // pages across, one for each pixel of the table, the same as a width of 1 would.
        const SPrintPages pages = CalculatePages(extent, c.width, c.height, 12, 21);
        EXPECT_EQ(pages.down, c.down) << c.width << "x" << c.height;
        EXPECT_EQ(pages.across, c.across) << c.width << "x" << c.height;
    }
    CSTRReportItems empty;
    // Without pages there is nothing to print, so the count is 0 and not one empty sheet.
    EXPECT_EQ(CalculatePages(MeasureForPrint(empty), 793, 1122, 12, 21).Count(), 0);
    // The second argument is the number shown; the first leaves no trace in this text.
    EXPECT_EQ(PageFooter(3, 2), "Page 2");
    EXPECT_EQ(PrintDate(Date()), "Dec 07, 2026");
}

} // namespace
