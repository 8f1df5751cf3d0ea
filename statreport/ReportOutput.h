// The statistical report's outputs apart from any window: what of the
// report they show (per page the visible columns in column order and the
// rows in display order that pass the filters and are shown), the text
// table, where each text goes in a spreadsheet, and how many printed pages
// the report takes. The form asks for a file or a printer and hands what
// these give to the writers.
#pragma once

#include "platform/CString.h"
#include "statreport/ReportData.h"

#include <ctime>
#include <string>
#include <vector>

namespace strout {

// One cell as the outputs see it: the text the grid shows (the id name of
// an id-name cell, else its value text in its column's format) and the
// spreadsheet's text (the id name, else the raw value: doubles as "%.12f").
struct SOutputCell
{
    std::string text;
    std::string data;
};

// One page of the report as the outputs see it.
struct SOutputPage
{
    std::string header;
    // The report's columns shown, in column order, with their headers and
    // character widths (the longest of the header and the filter values).
    std::vector<int> columns;
    std::vector<std::string> headers;
    std::vector<int> charWidths;
    // The rows shown, in display order, one cell per shown column.
    std::vector<std::vector<SOutputCell>> rows;
};

// The report as every output shows it.
std::vector<SOutputPage> SelectOutput(CSTRReportItems& report);

// The rows of a page that pass the filters and are shown, the totals row
// among them; 0 outside the report.
int GetPageRealRowsNo(const CSTRReportItems& report, int page);

// The text table, byte for byte, dated as given (written in the "C"
// locale whatever the program's locale).
std::string FormatTextReport(const std::vector<SOutputPage>& pages, const std::tm& date);

// Writes the text table beside the file and renames it over it (the old
// file's mode kept); false with the reason in error when it cannot be
// written, the old file left as it was.
bool WriteTextReport(const std::string& path, const std::string& text, std::string& error);

// A spreadsheet cell: its row and column counted from 1, its text, and
// whether the text is wholly a number (the cell then holds the number, as
// a spreadsheet takes a typed number).
struct SSheetCell
{
    int row;
    int column;
    std::string text;
    bool number;
    double value;
};

// The last column a sheet gets ("ZZ"); columns beyond are not written.
constexpr int kLastSheetColumn = 702;

// Where the export puts each text: a page's header and " :" in column 1 of
// its first row, the column headers in the next row, the rows below, three
// empty rows before the next page. Empty texts are left out.
std::vector<SSheetCell> SheetCells(const std::vector<SOutputPage>& pages);

// The number a text spells wholly in decimal (with a sign, a point and an
// exponent allowed, nothing else: "0x1F", "1 b", "inf" stay texts).
bool ParseNumber(const std::string& text, double& value);

// The column's name in a sheet: 1 "A", 26 "Z", 27 "AA", 702 "ZZ"; empty
// beyond.
std::string SheetColumnName(int column);

// Printed pages: the report drawn as one tall table (a row of charH + 6 a
// line, three lines a page for its gap, title and headers) cut into
// printer pages down and across.
struct SPrintPages
{
    int down = 0;
    int across = 0;
    int Count() const { return down * across; }
};
// What the page count depends on: the widest page in characters (its
// visible columns), the most columns of a page (hidden ones too) and the
// table's rows over all pages.
struct SPrintExtent
{
    int widest = 0;
    int mostColumns = 0;
    long long totalRows = 0;
    int pages = 0;
};
SPrintExtent MeasureForPrint(const CSTRReportItems& report);
// Page size in logical units (one a screen pixel), the extent of "X" in the
// printing font. No pages for a report without pages.
SPrintPages CalculatePages(const SPrintExtent& extent, int pageWidth, int pageHeight, int charW, int charH);

// The header and footer texts of a printed page.
constexpr const char* kPrintMaker = "Tarvenel";
constexpr const char* kDefaultProduct = "Ostrelva Suite";
constexpr const char* kNoPrinterMessage = "Can not find printer. Please check installed/default printers.";
// "Page n", counted from the first page printed.
std::string PageFooter(int page, int firstPage);
// "%b %d, %Y" in the "C" locale.
std::string PrintDate(const std::tm& date);

} // namespace strout
