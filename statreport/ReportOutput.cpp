/*
 * Turns a report into what its outputs need: a plain text table, a list of spreadsheet cells and a
 * count of printed pages. SelectOutput copies the visible columns and the shown rows into
 * SOutputPage values, each cell with a display text and a raw one; FormatTextReport lays out the
 * display texts, SheetCells places the raw ones. The print count takes another path:
 * MeasureForPrint walks the report itself and its totals go into CalculatePages. No state is kept
 * between calls, and only WriteTextReport touches a file.
 */
#include "statreport/ReportOutput.h"

#include "platform/Exceptions.h"
#include "platform/ReplaceFile.h"
#include "statreport/ReportGridModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <locale>
#include <sstream>

namespace strout {

namespace {

std::string str(const CString& text)
{
    return std::string(static_cast<const char*>(text));
}

// A new stream starts with the program's global locale, in which %b may give a translated month;
// the classic locale keeps it "Jan".
std::string formatDate(const std::tm& date, const char* format)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::put_time(&date, format);
    return out.str();
}

// Pads on the right and never cuts: "ab" at width 5 gets three spaces, "abcdef" stays whole. The
// lengths are compared as int, so a width of zero or less adds nothing instead of becoming a huge
// unsigned count.
std::string padded(const std::string& text, int width)
{
    std::string cell = text;
    if (static_cast<int>(cell.size()) < width)
        cell.append(static_cast<size_t>(width - static_cast<int>(cell.size())), ' ');
    return cell;
}

// "|" and each cell padded to its column's character width + 1, then "|";
// a text longer than its column runs over it.
std::string tableLine(const SOutputPage& page, const std::vector<std::string>& texts)
{
    std::string line = "|";
    // Widths are looked up by position, so there may be no more texts than widths; SelectOutput
    // gives both one entry per shown column. Widths 3 and 4 with "ab" and "x" give "|ab  |x    |".
    for (size_t i = 0; i < texts.size(); ++i)
        line += padded(texts[i], page.charWidths[i] + 1) + "|";
    return line + "  \r\n";
}

// Uses the same width + 1 per column as tableLine, so the bars of both lines stand under each
// other.
std::string ruleLine(const SOutputPage& page)
{
    std::string line = "|";
    for (int width : page.charWidths)
        line += std::string(static_cast<size_t>(width + 1), '_') + "|";
    return line + "  \r\n";
}

// The id name of an id-name cell, else the raw value: integers in
// decimal, doubles with 12 decimals (in the "C" locale: the sheet reads the
// point), strings as they are.
std::string dataText(CCellData& cell)
{
    if (cell.GetCellType() == ctIdName && cell.GetCellValType() == vtInteger)
        return str(strgrid::CellText(cell));
    const CCellValue value = cell.GetValue();
    switch (cell.GetCellValType()) {
    case vtInteger:
        return std::to_string(value.m_nValue);
    case vtDouble: {
        // The largest double has 309 digits before the point; with a sign, the point and 12
        // decimals that makes 323 characters, which fit. to_chars writes no terminating zero, so
        // the string is built from the end pointer it returns.
        char buffer[400];
        const auto done = std::to_chars(buffer, buffer + sizeof(buffer), value.m_dValue, std::chars_format::fixed, 12);
        return done.ec == std::errc() ? std::string(buffer, done.ptr) : std::string();
    }
    default:
        return str(value.m_strValue);
    }
}

} // namespace

std::vector<SOutputPage> SelectOutput(CSTRReportItems& report)
{
    std::vector<SOutputPage> pages;
    for (int p = 0; p < report.GetPageCount(); ++p) {
        CSTRReportDataItem* item = report.GetPage(p);
        SOutputPage page;
        page.header = str(item->GetHeader());
        for (int c = 0; c < item->GetColsCount(); ++c) {
            const CColumnData* column = item->GetCloumnItem(c);
            if (!column->m_nVisible)
                continue;
            // c is the report's own column number, kept here because the other vectors count shown
            // columns only: with column 1 of three hidden, columns is {0, 2} and headers[1]
            // belongs to column 2.
            page.columns.push_back(c);
            page.headers.push_back(str(column->m_strHeader));
            // A column without a measured width takes the length of its header.
            page.charWidths.push_back(static_cast<size_t>(c) < item->m_charWidths.size()
                                          ? item->m_charWidths[static_cast<size_t>(c)]
                                          : static_cast<int>(std::strlen(column->m_strHeader)));
        }
        for (int row : strgrid::ShownRows(*item)) {
            std::vector<SOutputCell> cells;
            for (int c : page.columns) {
                CCellData* cell = item->GetCloumnItem(c)->GetCell(row);
                // A missing cell still adds an empty pair. Every row must have one cell per shown
                // column, because tableLine and SheetCells find the column by the cell's position.
                if (cell)
                    cells.push_back({str(strgrid::CellText(*cell)), dataText(*cell)});
                else
                    cells.push_back({});
            }
            page.rows.push_back(std::move(cells));
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

int GetPageRealRowsNo(const CSTRReportItems& report, int page)
{
    // Counts through the same ShownRows call that SelectOutput uses, so the printed page count
    // follows the same rows as the text and the sheet.
    const CSTRReportDataItem* item = report.GetPage(page);
    return item ? static_cast<int>(strgrid::ShownRows(*item).size()) : 0;
}

std::string FormatTextReport(const std::vector<SOutputPage>& pages, const std::tm& date)
{
    std::string text = "Statistical Report                      " + std::string(kPrintMaker) +
                       "                             Date: " + formatDate(date, "%b %d, %Y at %H:%M:%S") + " \r\n";
    text += "  \r\n";
    for (const SOutputPage& page : pages) {
        text += page.header + " :  \r\n";
        // Each column takes its width + 1 and a bar, so w + 2. Widths 3 and 4 sum to 11, and the
        // line of 10 underscores after one space fits between the outer bars of a 12 character
        // table line. Without columns the sum is 0, and max keeps -1 from becoming a huge length.
        int width = 0;
        for (int w : page.charWidths)
            width += w + 2;
        text += " " + std::string(static_cast<size_t>(std::max(width - 1, 0)), '_') + "  \r\n";
        text += tableLine(page, page.headers);
        text += ruleLine(page);
        for (const auto& row : page.rows) {
            std::vector<std::string> texts;
            for (const SOutputCell& cell : row)
                texts.push_back(cell.text);
            text += tableLine(page, texts);
            text += ruleLine(page);
        }
        text += "  \r\n";
    }
    return text;
}

bool WriteTextReport(const std::string& path, const std::string& text, std::string& error)
{
    // error is written only on failure; after a success it still holds what the caller had in it.
    CFileException failure;
    if (platform::WriteFileReplacing(path.c_str(), text.data(), text.size(), &failure))
        return true;
    error = str(failure.GetErrorMessage());
    return false;
}

bool ParseNumber(const std::string& text, double& value)
{
    // The character list keeps out "inf", "nan" and hexadecimal, and the second search turns away
    // texts such as "-" or "E" that have no digit.
    if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string::npos ||
        text.find_first_of("0123456789") == std::string::npos)
        return false;
    const char* first = text.data();
    // from_chars takes a leading minus but no plus, so the plus is stepped over.
    if (*first == '+')
        ++first;
    // The end pointer must reach the end of the text: "1-2" passes the character list, but parsing
    // stops after the 1. In that case value has already been set to 1, so it counts only when the
    // result is true. "1e999" fails through ec as out of range.
    const auto done = std::from_chars(first, text.data() + text.size(), value);
    return done.ec == std::errc() && done.ptr == text.data() + text.size() && std::isfinite(value);
}

std::vector<SSheetCell> SheetCells(const std::vector<SOutputPage>& pages)
{
    std::vector<SSheetCell> cells;
    const auto put = [&cells](int row, int column, const std::string& text) {
        if (text.empty() || column > kLastSheetColumn)
            return;
        SSheetCell cell{row, column, text, false, 0.0};
        cell.number = ParseNumber(text, cell.value);
        cells.push_back(std::move(cell));
    };
    // r is the row of the page's title. A page with two rows starting at r = 1 has its headers in
    // row 2 and its data in rows 3 and 4; row ends at 5, so the next title goes to row 8.
    int r = 1;
    for (const SOutputPage& page : pages) {
        if (!page.header.empty())
            put(r, 1, page.header + " :");
        for (size_t c = 0; c < page.headers.size(); ++c)
            put(r + 1, static_cast<int>(c) + 1, page.headers[c]);
        int row = r + 2;
        for (const auto& cellsOfRow : page.rows) {
            for (size_t c = 0; c < cellsOfRow.size(); ++c)
                put(row, static_cast<int>(c) + 1, cellsOfRow[c].data);
            // Moves on even when put left out every cell, so a row of empty texts keeps its place
            // in the sheet.
            ++row;
        }
        // The last row written is row - 1; three empty rows follow it.
        r = row + 3;
    }
    return cells;
}

std::string SheetColumnName(int column)
{
    if (column < 1 || column > kLastSheetColumn)
        return {};
    std::string name;
    // Taking 1 off first keeps multiples of 26 with the letter before: 52 gives 51 / 26 = 1 and a
    // remainder of 0 read as 26, so "AZ"; 53 gives 2 and 1, so "BA".
    const int first = (column - 1) / 26;
    if (first > 0)
        name += static_cast<char>('A' + first - 1);
    const int second = column % 26 == 0 ? 26 : column % 26;
    name += static_cast<char>('A' + second - 1);
    return name;
}

SPrintExtent MeasureForPrint(const CSTRReportItems& report)
{
    SPrintExtent extent;
    extent.pages = report.GetPageCount();
    for (int p = 0; p < report.GetPageCount(); ++p) {
        const CSTRReportDataItem* page = report.GetPage(p);
        int width = 0;
        for (int c = 0; c < page->GetColsCount(); ++c)
            if (page->GetCloumnItem(c)->m_nVisible && static_cast<size_t>(c) < page->m_charWidths.size())
                width += page->m_charWidths[static_cast<size_t>(c)];
        // The two maxima are taken separately and may come from different pages: widths 40 and 30
        // with 3 and 8 columns measure as 40 and 8.
        extent.widest = std::max(extent.widest, width);
        extent.mostColumns = std::max(extent.mostColumns, page->GetColsCount());
        extent.totalRows += 3 + GetPageRealRowsNo(report, p);
    }
    return extent;
}

SPrintPages CalculatePages(const SPrintExtent& extent, int pageWidth, int pageHeight, int charW, int charH)
{
    SPrintPages pages;
    if (extent.pages == 0)
        return pages;
    // A page too small for even one row still takes one row a page.
    const long long rowHeight = charH + 6;
    const long long usableHeight = std::max<long long>(pageHeight - 63, rowHeight);
    // At least 1, so the division below never meets a zero width.
    const long long usableWidth = std::max(pageWidth, 1);
    const long long tableWidth = static_cast<long long>(charW) * extent.widest + 3LL * extent.mostColumns;
    // Both divisions round up, so a partly filled page counts. With charH 14 and pageHeight 1063 a
    // row takes 20 of 1000 usable units, and 101 rows need 2020, so 3 pages down. The products are
    // long long, as many rows or wide columns could overflow an int.
    pages.down =
        static_cast<int>(std::max<long long>(1, (rowHeight * extent.totalRows + usableHeight - 1) / usableHeight));
    pages.across = static_cast<int>(std::max<long long>(1, (tableWidth + usableWidth - 1) / usableWidth));
    return pages;
}

std::string PageFooter(int page, int firstPage)
{
    // Printing from page 3 on, page 5 gets "Page 3".
    return "Page " + std::to_string(page - firstPage + 1);
}

std::string PrintDate(const std::tm& date)
{
    return formatDate(date, "%b %d, %Y");
}

} // namespace strout
