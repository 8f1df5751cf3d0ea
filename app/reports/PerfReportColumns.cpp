/*
 * Formats a sample's values as cell texts and appends them to a report table as one column. The
 * public adders differ only in the function they hand to addColumn, which asks it for the text of
 * each new cell, rebuilds the table from the old cells and the new ones, and assigns it over the
 * old table. Numbers pass through fixed formats first, so neither the locale nor an extreme value
 * changes the shape of a text.
 */
#include "app/reports/PerfReportColumns.h"

#include "app/analysis/MeasureFormat.h"
#include "app/reports/ReportsDoc.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace perfreport {

namespace {

// A double with two decimals and a point, whatever the locale ("%.2f").
std::string twoDecimals(double value)
{
    // The largest double has 309 digits before the point; with sign, point and two decimals that
    // is 313 characters, so 512 hold any finite value.
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0.00");
}

// A double truncated toward zero into [low, high]; not a number gives 0.
template <typename Int>
Int truncatedInto(double value, double low, double high)
{
    // Infinities go to the bound of their sign; not a number fails both comparisons and gives 0.
    if (!std::isfinite(value))
        return value > 0 ? static_cast<Int>(high) : value < 0 ? static_cast<Int>(low) : 0;
    // The clamp comes before the cast because casting a double outside the integer's range is
    // undefined. 2.9 gives 2 and -2.9 gives -2.
    return static_cast<Int>(std::clamp(std::trunc(value), low, high));
}

// Appends one column of count cells, whose texts textOf(i) gives, to a
// table of the document.
template <typename TextOf>
void addColumn(CReportsDoc& doc, int tableIndex, int width, int count, TextOf textOf)
{
    CReportTable* table = doc.GetTableSet().GetTable(tableIndex);
    if (!table || count < 1)
        return;
    count = std::min(count, CReportTable::kMaxRows);
    const int rows = table->GetRowCount();
    // The cells really added, which the limit below counts: five items on three rows place three.
    const int placed = rows == 0 ? count : std::min(count, rows);
    // A table stays within what a report holds.
    if (table->GetCellCount() + placed > CReportTableSet::kMaxCells)
        return;

    const CReportPageSetup& setup = doc.GetTableSet().GetPageSetup();
    auto newCell = [&](int i) {
        CReportCell cell;
        cell.m_nWidth = width;
        cell.m_nNominalWidth = width;
        cell.m_nHeight = 1;
        cell.m_outlineColour = setup.m_backgroundColour;
        cell.m_fillColour = setup.m_backgroundColour;
        cell.m_bValid = 1;
        cell.m_strText = textOf(i);
        cell.m_nFormat = kCellFormat;
        cell.m_textColour = setup.m_defaultTextColour;
        return cell;
    };

    std::vector<CReportCell> cells;
    std::vector<int> counts(static_cast<size_t>(CReportTable::kMaxRows), 0);
    cells.reserve(static_cast<size_t>(table->GetCellCount() + placed));
    if (rows == 0) {
        for (int i = 0; i < count; ++i) {
            cells.push_back(newCell(i));
            counts[static_cast<size_t>(i)] = 1;
        }
    } else {
        // Cells stand row after row, so a cell added to one row shifts all later rows; hence the
        // full rebuild. Rows a0 a1 and b0 b1 with two items become a0 a1 new0 b0 b1 new1, with
        // counts 3 and 3.
        for (int r = 0; r < rows; ++r) {
            const int start = table->GetRowStart(r);
            const int inRow = table->GetRowCellCount(r);
            for (int c = 0; c < inRow; ++c)
                cells.push_back(table->GetCell(start + c));
            counts[static_cast<size_t>(r)] = inRow;
            if (r < count) {
                cells.push_back(newCell(r));
                ++counts[static_cast<size_t>(r)];
            }
        }
    }
    *table = CReportTable(rows == 0 ? count : rows, counts.data(), std::move(cells));
}

} // namespace

CString NumberText(double value, bool whole)
{
    if (whole)
        return CString(std::to_string(truncatedInto<int>(value, -2147483648.0, 2147483647.0)));
    return CString(twoDecimals(value));
}

// The bound of 9.2e15 keeps the product with 1000 at 9.2e18, just below the int64_t limit of about
// 9.22e18. 1500.7 becomes 1500000.
CString TimeText(double micros)
{
    // Whole microseconds, then nanoseconds, which the time is shown with
    // as its own resolution.
    const int64_t t = truncatedInto<int64_t>(micros, -9.2e15, 9.2e15) * 1000;
    return CMeasureFormat::FormatTime(t, t);
}

CString ValueUnitText(double value, const CString& unit)
{
    CString text(twoDecimals(value));
    text += unit;
    return text;
}

void AddTextColumn(CReportsDoc& doc, int table, int width, const CString* texts, int count)
{
    if (texts)
        addColumn(doc, table, width, count, [&](int i) { return texts[i]; });
}

void AddNumberColumn(CReportsDoc& doc, int table, int width, const double* values, int count, bool whole)
{
    if (values)
        addColumn(doc, table, width, count, [&](int i) { return NumberText(values[i], whole); });
}

void AddTimeColumn(CReportsDoc& doc, int table, int width, const double* micros, int count)
{
    if (micros)
        addColumn(doc, table, width, count, [&](int i) { return TimeText(micros[i]); });
}

void AddValueUnitColumn(CReportsDoc& doc, int table, int width, const double* values, int count,
                        const CString* units)
{
    // Both arrays are read at the same index, so each needs an entry for every row that gets a
    // cell.
    if (values && units)
        addColumn(doc, table, width, count, [&](int i) { return ValueUnitText(values[i], units[i]); });
}

} // namespace perfreport
