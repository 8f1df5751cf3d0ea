// The rules of the report grid, apart from any window: the order rows are
// shown in, sorting by a column, the column filters and their value lists,
// folding rows that are equal in every visible key column, hiding and
// formatting columns, the row a click picks, and the choices of the
// Setting and Custom Filter dialogs. The grid and the dialogs call these and
// only draw what they leave in the report.
//
// Page and column arguments outside the report make the operations do
// nothing and the getters give empty values.
#pragma once

#include "statreport/ReportData.h"

#include <vector>

namespace strgrid {

// Filter kinds of a column.
constexpr int kFilterAll = 0;
constexpr int kFilterCustom = 1;
constexpr int kFilterValue = 2;

// Display format codes of a column.
constexpr int kFormatDecimal = 0;
constexpr int kFormatHex = 1;
constexpr int kFormatAscii = 2;
constexpr int kFormatBinary = 3;
constexpr int kFormatAsFilled = 4;

// The text a cell shows: its id name for an id-name cell, else its value
// text in its column's format.
CString CellText(CCellData& cell);
// A key column's first cell is plain or an id name; a value column's is a
// total or computed. A column without cells is neither.
bool IsKeyColumn(const CColumnData& column);
bool IsValueColumn(const CColumnData& column);

// Readies a page to be shown: sort direction 1, no sort column, rows in
// data order, every row shown, widths 0.
void InitializePage(CSTRReportDataItem& page);
// The data row at a display position (the position itself while the page
// has no order yet); -1 outside the page.
int RowAt(const CSTRReportDataItem& page, int position);
// The data rows shown, in display order: those that pass every filter and
// are not folded away.
std::vector<int> ShownRows(const CSTRReportDataItem& page);

// Whether a >= b: numbers by value, texts byte by byte, a number against a
// text by the number's "%f" text.
bool CompareCells(CCellData& a, CCellData& b);
// A header click on a column: toggles the page's direction (the first click
// after InitializePage sorts descending), makes the column the sort column
// and reorders the display positions. Totals and id-name cells without a
// name never move.
void SortPage(CSTRReportItems& report, int page, int column);

// Lists every column's distinct non-empty texts of non-total cells, ticked;
// a column with a single value cannot be filtered. The columns' character
// widths follow.
void BuildFilterValues(CSTRReportItems& report);
// A column's width in characters in the text outputs and print: the
// longest of its header and its filter values. The filter lists compute
// it; a format change computes it again.
void ComputeCharWidth(CSTRReportDataItem& page, int column);
// Lists the column's texts again (after a format change); ticks kept.
void RebuildFilterValues(CColumnData& column);
// Applies a filter to a column: All, Custom (the ticked values pass) or one
// value (the value at index). Empty texts and totals always pass. Then the
// page is regrouped.
void ApplyColumnFilter(CSTRReportItems& report, int page, int column, int kind, int index);
// What the filter cell of a column reads: "All", "Custom", the chosen value,
// or "---" for a column that cannot be filtered.
CString FilterText(const CColumnData& column);

// Every cell dirty, group links of computed cells dropped (percentages keep
// theirs), every row shown.
void ResetGrouping(CSTRReportItems& report, int page);
// Folds every later shown row that equals an earlier one in all visible
// non-computed cells into it: the later row is hidden and the earlier row's
// computed cells (percentages aside) link to its cells, so they add up.
void GroupEqualRows(CSTRReportItems& report, int page);

// Whether the context menu's "Hide" is offered for the column: it must be
// hideable and not the last visible column of its kind.
bool CanHideColumn(const CSTRReportItems& report, int page, int column);
// Hide, unhide and unhide all regroup the page.
void SetColumnVisible(CSTRReportItems& report, int page, int column, bool visible);
void ShowAllColumns(CSTRReportItems& report, int page);
// Sets the column's format; a one-value filter keeps its value, listed anew
// in the new format.
void SetColumnFormat(CSTRReportItems& report, int page, int column, int format);

// The first column whose cell in the data row leads to the owner's objects;
// -1 when none does.
int FindLinkColumn(const CSTRReportItems& report, int page, int row);
// A click on a data row: the report's search selection becomes that row
// (page, row, copies of its cells, hidden columns' copies not passing) and
// the object number the link cell last went to, or 1 past its count. Gives
// the link column, -1 (selection left) when the row has none.
int SelectRow(CSTRReportItems& report, int page, int row);
// "of <count>  <row name>  <page header>" for the picked row.
CString LinkDescription(CSTRReportItems& report, int page, int row, int linkColumn);

// The order the Custom Filter dialog lists a column's values in: texts
// left-padded with "0" to the longest, compared byte by byte.
std::vector<int> CustomFilterOrder(const CStringArray& values);

// The Setting dialog's working choice: each page's columns shown or not,
// applied to the report only when every page keeps a key and a value
// column.
class CSettingChoices
{
public:
    explicit CSettingChoices(const CSTRReportItems& report);

    // The key and value columns of a page, in column order.
    std::vector<int> KeyColumns(int page) const;
    std::vector<int> ValueColumns(int page) const;
    bool IsShown(int page, int column) const;
    // Unticking the last ticked entry of a list is refused with its
    // message (the entry stays ticked); otherwise the tick changes and the
    // result is empty.
    CString SetShown(int page, int column, bool shown);
    void CheckAll(int page);
    void ResetAll(int page);
    // The refusal of OK: empty when every page has a column, a ticked key
    // column and a ticked value column.
    CString Validate() const;
    // Stores the choices into the columns' visible flags; false (nothing
    // changed) when Validate refuses.
    bool Apply(CSTRReportItems& report) const;

    static constexpr const char* kItemsRefusal = "At least one of the items have to checked";
    static constexpr const char* kReportsRefusal = "At least one of the Reports have to checked";
    static constexpr const char* kPageRefusal = "For each page , at least one of the Reports and the items have to checked";

private:
    const CSTRReportItems& m_report;
    std::vector<std::vector<BYTE>> m_shown;
};

} // namespace strgrid
