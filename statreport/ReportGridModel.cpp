/*
 * Decides which rows and columns of a report page are shown, in what order, and which rows are
 * folded together. The state lives in the report: m_rowOrder maps display positions to data rows,
 * cells carry their filter result, m_rowShown marks folded rows, and ShownRows combines the three.
 * ApplyColumnFilter, SetColumnVisible and ShowAllColumns first store their flags and then call
 * GroupEqualRows, which undoes the earlier folding and folds afresh from those flags.
 * InitializePage belongs before BuildFilterValues, because it zeroes the character widths that
 * BuildFilterValues computes. CSettingChoices works on its own copy of the visible flags, which
 * reaches the report only through Apply.
 */
#include "statreport/ReportGridModel.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

namespace strgrid {

namespace {

CSTRReportDataItem* pageOf(const CSTRReportItems& report, int page)
{
    return report.GetPage(page);
}

CColumnData* columnOf(const CSTRReportItems& report, int page, int column)
{
    CSTRReportDataItem* item = report.GetPage(page);
    return item ? item->GetCloumnItem(column) : nullptr;
}

bool isNumber(const CCellData& cell)
{
    // Any value type but a string counts as a number; numberOf then reads the integer member for
    // vtInteger and the double member for the rest.
    return cell.GetCellValType() != vtString;
}

double numberOf(CCellData& cell)
{
    const CCellValue v = cell.GetValue();
    return cell.GetCellValType() == vtInteger ? static_cast<double>(v.m_nValue) : v.m_dValue;
}

CString numberText(CCellData& cell)
{
    CString text;
    text.Format("%f", numberOf(cell));
    return text;
}

bool listed(const CStringArray& values, const CString& text)
{
    for (INT_PTR i = 0; i < values.GetSize(); ++i)
        if (values[i] == text)
            return true;
    return false;
}

// The stored value of a non-computed cell as bytes that are equal exactly
// when the cells are equal (CCellData::operator==).
void appendKey(std::string& key, const CCellData& cell)
{
    const CCellValue& v = cell.GetCellData();
    // The types lead the key, so a total never matches a plain cell of the same value, nor an
    // integer a double.
    key.push_back(static_cast<char>('0' + cell.GetCellType()));
    key.push_back(static_cast<char>('0' + cell.GetCellValType()));
    auto raw = [&key](const void* bytes, size_t size) { key.append(static_cast<const char*>(bytes), size); };
    switch (cell.GetCellValType()) {
    case vtInteger:
        raw(&v.m_nValue, sizeof v.m_nValue);
        break;
    case vtDouble: {
        // +0.0 and -0.0 compare equal.
        const double d = v.m_dValue == 0.0 ? 0.0 : v.m_dValue;
        raw(&d, sizeof d);
        break;
    }
    default: {
        // A text cell's double takes part as well: two cells with the same text but different
        // doubles get different keys.
        const double d = v.m_dValue == 0.0 ? 0.0 : v.m_dValue;
        raw(&d, sizeof d);
        const std::string& text = v.m_strValue.str();
        // The length goes in before the text, so the key says where the text ends and the bytes of
        // the next cell cannot be taken for part of it.
        const size_t size = text.size();
        raw(&size, sizeof size);
        key += text;
        break;
    }
    }
}

} // namespace

CString CellText(CCellData& cell)
{
    // Only an integer can be looked up as an id; an id-name cell holding another value type shows
    // its own value text.
    if (cell.GetCellType() == ctIdName && cell.GetCellValType() == vtInteger) {
        const CColumnData* column = cell.GetParent();
        return column ? column->GetIDName(cell.GetValue().m_nValue) : CString();
    }
    return cell.GetValueStr();
}

bool IsKeyColumn(const CColumnData& column)
{
    const CCellData* first = column.GetCell(0);
    return first && (first->GetCellType() == ctPlain || first->GetCellType() == ctIdName);
}

bool IsValueColumn(const CColumnData& column)
{
    const CCellData* first = column.GetCell(0);
    return first && (first->GetCellType() == ctTotal || first->GetCellType() == ctComputed);
}

void InitializePage(CSTRReportDataItem& page)
{
    page.m_nSortDirection = 1;
    page.m_nSortColumn = -1;
    const int rows = page.GetRowsCount();
    page.m_rowOrder.resize(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i)
        page.m_rowOrder[static_cast<size_t>(i)] = i;
    // assign rather than resize, so that flags and widths left from an earlier showing are
    // overwritten and not just extended.
    page.m_rowShown.assign(static_cast<size_t>(rows), 1);
    page.m_colWidths.assign(static_cast<size_t>(page.GetColsCount()), 0);
    page.m_charWidths.assign(static_cast<size_t>(page.GetColsCount()), 0);
}

int RowAt(const CSTRReportDataItem& page, int position)
{
    if (position < 0 || position >= page.GetRowsCount())
        return -1;
    // An order shorter than the page serves the positions it has; with 3 entries for 5 rows,
    // positions 3 and 4 give rows 3 and 4.
    if (static_cast<size_t>(position) < page.m_rowOrder.size())
        return page.m_rowOrder[static_cast<size_t>(position)];
    return position;
}

// Walks display positions but returns data rows: with the order 2, 0, 1 and row 0 folded away, the
// result is 2, 1.
std::vector<int> ShownRows(const CSTRReportDataItem& page)
{
    std::vector<int> rows;
    for (int position = 0; position < page.GetRowsCount(); ++position) {
        const int row = RowAt(page, position);
        if (page.RowPasses(row) && page.IsRowShown(row))
            rows.push_back(row);
    }
    return rows;
}

bool CompareCells(CCellData& a, CCellData& b)
{
    if (isNumber(a) && isNumber(b))
        return numberOf(a) >= numberOf(b);
    // The strings are compared inside the one expression because the values returned by GetValue
    // are temporaries that live only until it ends.
    if (!isNumber(a) && !isNumber(b))
        return std::strcmp(a.GetValue().m_strValue, b.GetValue().m_strValue) >= 0;
    // Mixed kinds meet as text: the number 5 becomes "5.000000", which is at least the text "5"
    // because it is the longer of two strings with the same start.
    const CString left = isNumber(a) ? numberText(a) : a.GetValue().m_strValue;
    const CString right = isNumber(b) ? numberText(b) : b.GetValue().m_strValue;
    return std::strcmp(left, right) >= 0;
}

// Exchange sort over the display positions that compares every pair, so its cost grows with the
// square of the row count (1000 rows take 499,500 pairs). The data rows stay where they are; only
// their numbers in m_rowOrder move. The fold flags are indexed by data row, so they remain valid
// after a sort.
void SortPage(CSTRReportItems& report, int page, int column)
{
    CSTRReportDataItem* item = pageOf(report, page);
    CColumnData* col = columnOf(report, page, column);
    if (!item || !col)
        return;
    // Has to come before the toggle below, since InitializePage sets the direction back to 1.
    if (item->m_rowOrder.size() != static_cast<size_t>(item->GetRowsCount()))
        InitializePage(*item);
    item->m_nSortDirection = item->m_nSortDirection == 0 ? 1 : 0;
    item->m_nSortColumn = column;
    const bool ascending = item->m_nSortDirection == 1;
    std::vector<int>& order = item->m_rowOrder;
    // A cell that never moves: a total, or an id-name cell without a name.
    auto fixed = [](CCellData& cell) {
        return cell.GetCellType() == ctTotal || (cell.GetCellType() == ctIdName && CellText(cell).IsEmpty());
    };
    const size_t n = order.size();
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            // Both cells are looked up again for each pair, because a swap has put another row at
            // position i.
            CCellData* a = col->GetCell(order[i]);
            CCellData* b = col->GetCell(order[j]);
            // Skipping the pair keeps a fixed row at its position while the others are sorted
            // around it: ascending, the cells 3, total, 1 become 1, total, 3.
            if (!a || !b || fixed(*a) || fixed(*b))
                continue;
            bool swap;
            // Id-name cells are ordered by the name they show and not by the id number they store.
            if (b->GetCellType() == ctIdName) {
                const int byText = std::strcmp(CellText(*a), CellText(*b));
                swap = ascending ? byText > 0 : byText < 0;
            } else {
                // Ascending swaps on "at least", so equal cells trade places as well; descending
                // swaps only when a is smaller. Ascending 3, 1, 2 goes to 1, 3, 2 and then to 1,
                // 2, 3.
                const bool atLeast = CompareCells(*a, *b);
                swap = ascending ? atLeast : !atLeast;
            }
            if (swap)
                std::swap(order[i], order[j]);
        }
    }
}

void ComputeCharWidth(CSTRReportDataItem& page, int column)
{
    if (column < 0 || column >= page.GetColsCount())
        return;
    // Only grows the list, so widths already computed for other columns are kept.
    if (page.m_charWidths.size() < static_cast<size_t>(page.GetColsCount()))
        page.m_charWidths.resize(static_cast<size_t>(page.GetColsCount()), 0);
    // The texts of the non-total cells are the filter values (in the
    // column's format now, which the filter list may not be yet).
    const CColumnData* col = page.GetCloumnItem(column);
    // The header sets the minimum, so a column of short or empty texts is still wide enough for
    // its title.
    int width = static_cast<int>(std::strlen(col->m_strHeader));
    for (int r = 0; r < col->GetCellCount(); ++r) {
        CCellData* cell = col->GetCell(r);
        if (cell->GetCellType() != ctTotal)
            width = std::max(width, static_cast<int>(std::strlen(CellText(*cell))));
    }
    page.m_charWidths[static_cast<size_t>(column)] = width;
}

void BuildFilterValues(CSTRReportItems& report)
{
    for (int p = 0; p < report.GetPageCount(); ++p) {
        CSTRReportDataItem* page = report.GetPage(p);
        for (int c = 0; c < page->GetColsCount(); ++c) {
            CColumnData* column = page->GetCloumnItem(c);
            column->m_filterValues.RemoveAll();
            // Ticks belong to values by index, and RebuildFilterValues keeps those it finds.
            // Without this, the ticks of an earlier list would pass to different texts.
            column->m_filterChecks.RemoveAll();
            RebuildFilterValues(*column);
            for (INT_PTR i = 0; i < column->m_filterValues.GetSize(); ++i)
                column->m_filterChecks.Add(1);
            // With one text there is nothing to choose between, and FilterText then gives "---"
            // while no filter is set. A column without any text keeps the flag it had.
            if (column->m_filterValues.GetSize() == 1)
                column->m_nFilterable = 0;
            ComputeCharWidth(*page, c);
        }
    }
}

// Lists texts in the order of their first appearance by data row: cells "a", "b", "a", "" give
// "a", "b". That order matters, since m_nFilterValueIndex and the ticks refer to values by
// position.
void RebuildFilterValues(CColumnData& column)
{
    column.m_filterValues.RemoveAll();
    for (int r = 0; r < column.GetCellCount(); ++r) {
        CCellData* cell = column.GetCell(r);
        if (cell->GetCellType() == ctTotal)
            continue;
        const CString text = CellText(*cell);
        if (!text.IsEmpty() && !listed(column.m_filterValues, text))
            column.m_filterValues.Add(text);
    }
    // New values (a format that tells more of them apart) start ticked.
    while (column.m_filterChecks.GetSize() < column.m_filterValues.GetSize())
        column.m_filterChecks.Add(1);
}

void ApplyColumnFilter(CSTRReportItems& report, int page, int column, int kind, int index)
{
    CColumnData* col = columnOf(report, page, column);
    if (!col || kind < kFilterAll || kind > kFilterValue)
        return;
    // The index is checked for the one-value kind only, the single kind that uses it to look up a
    // value.
    if (kind == kFilterValue && (index < 0 || index >= col->m_filterValues.GetSize()))
        return;
    for (int r = 0; r < col->GetCellCount(); ++r) {
        CCellData* cell = col->GetCell(r);
        int pass = 1;
        // The pass of 1 set above stands for totals, for empty texts and for every cell under
        // "All", so choosing "All" also clears what an earlier filter rejected.
        if (kind != kFilterAll && cell->GetCellType() != ctTotal) {
            const CString text = CellText(*cell);
            if (!text.IsEmpty()) {
                if (kind == kFilterValue) {
                    pass = text == col->m_filterValues[index] ? 1 : 0;
                } else {
                    pass = 0;
                    // Stops at the first ticked match. With the values A, B, C ticked 1, 0, 1, a
                    // cell "A" passes and a cell "B" does not; a text that is not in the list
                    // fails too.
                    for (INT_PTR i = 0; i < col->m_filterValues.GetSize() && !pass; ++i)
                        pass = col->m_filterValues[i] == text && i < col->m_filterChecks.GetSize() &&
                               col->m_filterChecks[i];
                }
            }
        }
        cell->SetFilterPass(pass);
    }
    col->m_nFilterKind = kind;
    col->m_nFilterValueIndex = index;
    // Has to follow the loop, because grouping asks RowPasses: a row that is now filtered out must
    // neither absorb other rows nor be added to one.
    GroupEqualRows(report, page);
}

CString FilterText(const CColumnData& column)
{
    if (column.m_nFilterKind == kFilterCustom)
        return "Custom";
    // The index is checked again here, so one that no longer fits the value list falls through to
    // the texts below.
    if (column.m_nFilterKind == kFilterValue && column.m_nFilterValueIndex >= 0 &&
        column.m_nFilterValueIndex < column.m_filterValues.GetSize())
        return column.m_filterValues[column.m_nFilterValueIndex];
    return column.m_nFilterable ? "All" : "---";
}

void ResetGrouping(CSTRReportItems& report, int page)
{
    CSTRReportDataItem* item = pageOf(report, page);
    if (!item)
        return;
    for (int c = 0; c < item->GetColsCount(); ++c) {
        CColumnData* column = item->GetCloumnItem(c);
        for (int r = 0; r < column->GetCellCount(); ++r) {
            CCellData* cell = column->GetCell(r);
            cell->SetDirty();
            // Grouping adds its links anew on each run, so the old ones must go first or a folded
            // row would be linked again at every filter or visibility change.
            if (cell->GetCellType() == ctComputed && cell->GetCellOperation() != opPercent)
                cell->DeleteAllIndexs();
        }
    }
    // GroupEqualRows skips rows that are not shown, so a row folded earlier could never reappear
    // unless its flag were raised here.
    item->m_rowShown.assign(static_cast<size_t>(item->GetRowsCount()), 1);
}

// Builds a key from each passing row's visible cells and folds the row into the first one that had
// the same key. With the visible texts A, B, A, A in rows 0 to 3 in data order, rows 2 and 3 are
// hidden and the computed cells of row 0 get links to the cells of rows 2 and 3. The display order
// decides which row stays, so after a sort a new grouping may keep another one.
void GroupEqualRows(CSTRReportItems& report, int page)
{
    CSTRReportDataItem* item = pageOf(report, page);
    if (!item)
        return;
    ResetGrouping(report, page);
    const int columns = item->GetColsCount();
    std::vector<CColumnData*> cols(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c)
        cols[static_cast<size_t>(c)] = item->GetCloumnItem(c);
    // Equality is kept by key, so each row is looked at once rather than
    // against every later row; the first row of a key is the one that
    // stays, as in a walk over the display positions.
    std::unordered_map<std::string, int> firstOfKey;
    std::string key;
    for (int position = 0; position < item->GetRowsCount(); ++position) {
        const int row = RowAt(*item, position);
        if (!item->RowPasses(row) || !item->IsRowShown(row))
            continue;
        key.clear();
        for (CColumnData* column : cols) {
            // Hidden columns stay out of the key, so rows that differ only there fold together.
            // This is why a change of visibility needs a new grouping.
            if (!column->m_nVisible)
                continue;
            // Used without a null test: column 0 sets the page's row count, so the other columns
            // must hold at least as many cells.
            const CCellData* cell = column->GetCell(row);
            // A computed cell adds the same mark whatever its value, since its result is what
            // folding adds up and must not keep rows apart.
            if (cell->GetCellType() == ctComputed)
                key.push_back('C');
            else
                appendKey(key, *cell);
        }
        // try_emplace leaves an existing entry alone, so the map goes on naming the first row of
        // the key however many rows follow.
        const auto [found, inserted] = firstOfKey.try_emplace(key, row);
        if (inserted)
            continue;
        const int first = found->second;
        item->SetRowShown(row, false);
        // Runs over hidden columns too, so their computed cells carry the same links as the
        // visible ones.
        for (int c = 0; c < columns; ++c) {
            CCellData* cell = cols[static_cast<size_t>(c)]->GetCell(first);
            if (cell->GetCellType() == ctComputed && cell->GetCellOperation() != opPercent)
                cell->AddCellIndexs(new CCellIndex(c, row, page));
        }
    }
}

bool CanHideColumn(const CSTRReportItems& report, int page, int column)
{
    const CSTRReportDataItem* item = pageOf(report, page);
    const CColumnData* col = columnOf(report, page, column);
    if (!col || !col->m_nHideable || !col->m_nVisible)
        return false;
    const bool key = IsKeyColumn(*col);
    const bool value = IsValueColumn(*col);
    // A column that is neither key nor value, such as one without cells, does not count toward
    // what a page must keep and can be hidden freely.
    if (!key && !value)
        return true;
    int others = 0;
    for (int c = 0; c < item->GetColsCount(); ++c) {
        const CColumnData* other = item->GetCloumnItem(c);
        // Compares with columns of the same kind only: with key columns 0 and 1 and value column 2
        // visible, 0 may be hidden, but then 1 may not, although 2 is still visible.
        if (c != column && other->m_nVisible && (key ? IsKeyColumn(*other) : IsValueColumn(*other)))
            ++others;
    }
    return others > 0;
}

// Does not apply the rule of CanHideColumn; a caller that wants it kept has to ask first.
void SetColumnVisible(CSTRReportItems& report, int page, int column, bool visible)
{
    if (CColumnData* col = columnOf(report, page, column)) {
        col->m_nVisible = visible ? 1 : 0;
        GroupEqualRows(report, page);
    }
}

void ShowAllColumns(CSTRReportItems& report, int page)
{
    CSTRReportDataItem* item = pageOf(report, page);
    if (!item)
        return;
    for (int c = 0; c < item->GetColsCount(); ++c)
        item->GetCloumnItem(c)->m_nVisible = 1;
    // Grouping runs once, after all flags are set, so it sees the final set of columns.
    GroupEqualRows(report, page);
}

void SetColumnFormat(CSTRReportItems& report, int page, int column, int format)
{
    CColumnData* col = columnOf(report, page, column);
    if (!col || format < kFormatDecimal || format > kFormatAsFilled)
        return;
    // No regrouping is needed here: the fold keys are made from stored values, which a display
    // format does not change.
    col->m_nDisplayFormat = format;
    if (col->m_nFilterKind == kFilterValue)
        RebuildFilterValues(*col);
    // Comes after the new format is stored, because the width is measured on the texts as the
    // cells show them now.
    ComputeCharWidth(*report.GetPage(page), column);
}

// Hidden columns are searched as well, so a row can still lead to its objects when its link column
// is not visible.
int FindLinkColumn(const CSTRReportItems& report, int page, int row)
{
    const CSTRReportDataItem* item = pageOf(report, page);
    for (int c = 0; item && c < item->GetColsCount(); ++c)
        if (const CCellData* cell = item->GetCloumnItem(c)->GetCell(row); cell && cell->GetCellHasLink())
            return c;
    return -1;
}

int SelectRow(CSTRReportItems& report, int page, int row)
{
    CSTRReportDataItem* item = pageOf(report, page);
    if (!item || row < 0 || row >= item->GetRowsCount())
        return -1;
    // Page and row are stored before the link is looked for, so they follow the click even for a
    // row without a link; the row copies and the object number then keep their earlier values.
    report.m_nSearchSelectedPage = page;
    report.m_nSelectedRowIndex = row;
    const int linkColumn = FindLinkColumn(report, page, row);
    if (linkColumn < 0)
        return -1;
    report.m_searchSelectedRow.clear();
    for (int c = 0; c < item->GetColsCount(); ++c) {
        CColumnData* column = item->GetCloumnItem(c);
        // Hidden columns are copied too, so an entry's index in the list equals its column number.
        auto copy = std::make_unique<CCellData>(*column->GetCell(row));
        if (!column->m_nVisible)
            copy->SetFilterPass(0);
        report.m_searchSelectedRow.push_back(std::move(copy));
    }
    CCellData* link = item->GetCloumnItem(linkColumn)->GetCell(row);
    const int count = link->GetValue().m_nValue;
    // The link cell's value is the count of objects: with a count of 5, object number 3 is kept
    // and 6 starts over at 1.
    report.m_nSearchObjectNum = link->GetObjectNumber() > count ? 1 : link->GetObjectNumber();
    return linkColumn;
}

// A count of 12, a row named "Alpha" and the page header "Tasks" give "of 12  Alpha  Tasks"; when
// column 0 is not an id name, the result is "of 12  Tasks". The -1 that SelectRow gives for a row
// without a link finds no cell and yields an empty text.
CString LinkDescription(CSTRReportItems& report, int page, int row, int linkColumn)
{
    CSTRReportDataItem* item = pageOf(report, page);
    CCellData* link = report.GetCell(page, linkColumn, row);
    if (!item || !link)
        return CString();
    const CCellValue v = link->GetValue();
    CString count;
    if (link->GetCellValType() == vtInteger)
        count.Format("%i", v.m_nValue);
    else if (link->GetCellValType() == vtDouble)
        count.Format("%f", v.m_dValue);
    else
        count = v.m_strValue;
    CString text = "of " + count;
    if (CCellData* first = report.GetCell(page, 0, row); first && first->GetCellType() == ctIdName)
        text += "  " + CellText(*first);
    return text + "  " + item->GetHeader();
}

// Padding makes whole numbers sort by size: "9", "10", "100" are compared as "009", "010", "100",
// where plain byte order would put "9" last. The result holds indexes into the values, so the list
// itself and the ticks that go with it stay in place.
std::vector<int> CustomFilterOrder(const CStringArray& values)
{
    const int n = static_cast<int>(values.GetSize());
    size_t longest = 0;
    for (int i = 0; i < n; ++i)
        longest = std::max(longest, values[i].str().size());
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i) {
        const std::string& text = values[i].str();
        keys.push_back(std::string(longest - text.size(), '0') + text);
    }
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[static_cast<size_t>(i)] = i;
    for (size_t i = 0; i < order.size(); ++i)
        for (size_t j = i + 1; j < order.size(); ++j)
            if (keys[static_cast<size_t>(order[i])].compare(keys[static_cast<size_t>(order[j])]) > 0)
                std::swap(order[i], order[j]);
    return order;
}

// --- the Setting dialog's choice ---------------------------------------------------------------------

CSettingChoices::CSettingChoices(const CSTRReportItems& report) : m_report(report)
{
    for (int p = 0; p < report.GetPageCount(); ++p) {
        const CSTRReportDataItem* page = report.GetPage(p);
        std::vector<BYTE> shown;
        for (int c = 0; c < page->GetColsCount(); ++c)
            shown.push_back(page->GetCloumnItem(c)->m_nVisible ? 1 : 0);
        m_shown.push_back(std::move(shown));
    }
}

std::vector<int> CSettingChoices::KeyColumns(int page) const
{
    std::vector<int> columns;
    const CSTRReportDataItem* item = m_report.GetPage(page);
    for (int c = 0; item && c < item->GetColsCount(); ++c)
        if (IsKeyColumn(*item->GetCloumnItem(c)))
            columns.push_back(c);
    return columns;
}

std::vector<int> CSettingChoices::ValueColumns(int page) const
{
    std::vector<int> columns;
    const CSTRReportDataItem* item = m_report.GetPage(page);
    for (int c = 0; item && c < item->GetColsCount(); ++c)
        if (IsValueColumn(*item->GetCloumnItem(c)))
            columns.push_back(c);
    return columns;
}

bool CSettingChoices::IsShown(int page, int column) const
{
    if (page < 0 || page >= static_cast<int>(m_shown.size()) || column < 0 ||
        column >= static_cast<int>(m_shown[static_cast<size_t>(page)].size()))
        return false;
    return m_shown[static_cast<size_t>(page)][static_cast<size_t>(column)] != 0;
}

CString CSettingChoices::SetShown(int page, int column, bool shown)
{
    if (page < 0 || page >= static_cast<int>(m_shown.size()) || column < 0 ||
        column >= static_cast<int>(m_shown[static_cast<size_t>(page)].size()))
        return CString();
    std::vector<BYTE>& flags = m_shown[static_cast<size_t>(page)];
    if (!shown) {
        const std::vector<int> keys = KeyColumns(page);
        const bool key = std::find(keys.begin(), keys.end(), column) != keys.end();
        const std::vector<int> list = key ? keys : ValueColumns(page);
        int others = 0;
        // Counts the other ticked columns of the same list. With key columns 0 and 1 and only 0
        // ticked, unticking 0 finds none and is refused; once 1 is ticked it goes through.
        for (int c : list)
            others += c != column && flags[static_cast<size_t>(c)] ? 1 : 0;
        if (others == 0)
            return key ? kItemsRefusal : kReportsRefusal;
    }
    flags[static_cast<size_t>(column)] = shown ? 1 : 0;
    return CString();
}

void CSettingChoices::CheckAll(int page)
{
    if (page >= 0 && page < static_cast<int>(m_shown.size()))
        std::fill(m_shown[static_cast<size_t>(page)].begin(), m_shown[static_cast<size_t>(page)].end(), 1);
}

// Can leave a page with nothing ticked, which SetShown would refuse column by column; Validate
// holds such a page back from Apply.
void CSettingChoices::ResetAll(int page)
{
    if (page >= 0 && page < static_cast<int>(m_shown.size()))
        std::fill(m_shown[static_cast<size_t>(page)].begin(), m_shown[static_cast<size_t>(page)].end(), 0);
}

CString CSettingChoices::Validate() const
{
    for (int p = 0; p < static_cast<int>(m_shown.size()); ++p) {
        bool key = false;
        bool value = false;
        for (int c : KeyColumns(p))
            key = key || IsShown(p, c);
        for (int c : ValueColumns(p))
            value = value || IsShown(p, c);
        // A page without columns is refused as well, and one such page blocks the choices for the
        // whole report. A report without pages passes.
        if (m_shown[static_cast<size_t>(p)].empty() || !key || !value)
            return kPageRefusal;
    }
    return CString();
}

// Checks every page before writing to any, so a refusal leaves the report untouched. It sets the
// visible flags only; the folding still reflects the earlier columns until GroupEqualRows runs for
// the pages.
bool CSettingChoices::Apply(CSTRReportItems& report) const
{
    if (!Validate().IsEmpty())
        return false;
    for (int p = 0; p < report.GetPageCount() && p < static_cast<int>(m_shown.size()); ++p) {
        CSTRReportDataItem* page = report.GetPage(p);
        for (int c = 0; c < page->GetColsCount(); ++c)
            page->GetCloumnItem(c)->m_nVisible = IsShown(p, c) ? 1 : 0;
    }
    return true;
}

} // namespace strgrid
