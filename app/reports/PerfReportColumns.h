// The columns a performance run adds to its table report: every sample
// adds one column to each of the report's tables, so the report grows to
// the right like a time series. The four kinds differ only in the text of
// their cells: texts as given, numbers, times and values with units.
//
// A column's item i goes to row i of the table: each row below the count
// gets one cell at its end, rows past the count none, and items past the
// table's rows are dropped; the first column of a table without rows makes
// one row per item. A table holds at most 100 rows. Each new cell has the
// caller's width, a height of 1, the report's background colour as outline
// and fill, and its text right-aligned in the report's default text colour.
//
// They work on the report document itself (they use nothing of a view); a
// table index outside the report, or a count below 1, adds nothing.
#pragma once

#include "platform/CString.h"

class CReportsDoc;

namespace perfreport {

// The cells' text format: right-aligned.
constexpr unsigned kCellFormat = 2;

void AddTextColumn(CReportsDoc& doc, int table, int width, const CString* texts, int count);
// "%d" of each value truncated toward zero with whole set, else "%.2f".
void AddNumberColumn(CReportsDoc& doc, int table, int width, const double* values, int count, bool whole);
// Times in microseconds, truncated to whole microseconds and shown with as
// many decimals as the value's own trailing zeros allow (1500 gives
// "1.500ms", 2000 gives "2ms").
void AddTimeColumn(CReportsDoc& doc, int table, int width, const double* micros, int count);
// "%.2f" of each value followed by the unit of the same index.
void AddValueUnitColumn(CReportsDoc& doc, int table, int width, const double* values, int count,
                        const CString* units);

// The cell texts of the kinds, one value each.
CString NumberText(double value, bool whole);
CString TimeText(double micros);
CString ValueUnitText(double value, const CString& unit);

} // namespace perfreport
