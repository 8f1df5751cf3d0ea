/*
 * Turns pixel sizes and scroll requests into rows, columns and bar positions for a table report.
 * LocateRows has to run before LayOutColumns, which reads the visible range it leaves in the set.
 * The fixed rows it returns feed VerticalBar, and both bar builders and NewPosition clamp through
 * HighestPosition.
 */
#include "app/reports/ReportViewRules.h"

#include <algorithm>

namespace reportview {

SRowLocation LocateRows(CReportTableSet& set, int clientHeight, int charHeight, int scrollRow)
{
    SRowLocation rows;
    rows.pageRows = charHeight > 0 ? std::max(clientHeight / charHeight, 1) : 1;
    set.m_nPageRows = rows.pageRows;
    if (set.HasHeaderRange())
        for (int t = set.m_nHeaderFirst; t < set.m_nHeaderEnd; ++t)
            if (const CReportTable* table = set.GetTable(t))
                rows.fixedRows += table->GetHeight();
    // The early returns leave fits false and the set's visible range as it was; here fixedRows
    // holds the header tables alone.
    if (rows.pageRows < rows.fixedRows)
        return rows;
    if (set.HasBottomRange())
        for (int t = set.m_nBottomFirst; t < set.m_nBottomEnd; ++t)
            if (const CReportTable* table = set.GetTable(t))
                rows.fixedRows += table->GetHeight();
    if (rows.pageRows < rows.fixedRows)
        return rows;
    // This height comes from the visible range already in the set, as the new one is not located
    // yet.
    const CReportTable* first = set.GetTable(set.m_nFirstVisible);
    const int firstRowHeight = first ? first->GetRowHeight(first->m_nFirstRow) : 0;
    if (rows.pageRows < rows.fixedRows + firstRowHeight)
        return rows;
    set.LocateVisibleTables(scrollRow, rows.pageRows - rows.fixedRows);
    rows.fits = true;
    return rows;
}

void LayOutColumns(CReportTableSet& set, int scrollColumn, int width, BOOL firstShow)
{
    set.LayoutColumns(scrollColumn, width, set.m_nFirstVisible, set.m_nLastVisible, firstShow);
    auto whole = [&](int first, int end) {
        for (int t = first; t < end; ++t) {
            if (CReportTable* table = set.GetTable(t)) {
                table->m_nFirstRow = 0;
                table->m_nEndRow = table->GetRowCount();
            }
        }
        // The range's end is exclusive but LayoutColumns takes the last table itself, hence end -
        // 1.
        set.LayoutColumns(scrollColumn, width, first, end - 1, firstShow);
    };
    if (set.HasHeaderRange())
        whole(set.m_nHeaderFirst, set.m_nHeaderEnd);
    if (set.HasBottomRange())
        whole(set.m_nBottomFirst, set.m_nBottomEnd);
}

int HighestPosition(const SScrollBar& bar)
{
    // A page of 0 counts as 1. Range 0 to 110 with page 30 gives 81; range 0 to 10 with page 40
    // would give -29, so the minimum is taken, which keeps std::clamp's bounds in order.
    return std::max(bar.minimum, bar.maximum - std::max(bar.page, 1) + 1);
}

namespace {

SScrollBar kept(SScrollBar bar)
{
    bar.position = std::clamp(bar.position, bar.minimum, HighestPosition(bar));
    return bar;
}

} // namespace

SScrollBar VerticalBar(int position, int totalHeight, const SRowLocation& rows)
{
    return kept({0, std::max(totalHeight - rows.fixedRows, 0), std::max(rows.pageRows - rows.fixedRows, 0), position});
}

SScrollBar HorizontalBar(int position, int totalWidth, int clientWidth, int charWidth, BOOL firstShow)
{
    const int visible = charWidth > 0 ? clientWidth / charWidth : 0;
    // With 200 columns in all and 80 visible, 200 % 80 is 40, so a first show moves from 0 to 80.
    // The test for 0 guards the division.
    if (firstShow && visible != 0 && totalWidth % visible != 0)
        position += visible;
    return kept({0, std::max(totalWidth, 0), visible, position});
}

std::optional<int> NewPosition(const SScrollBar& bar, EScroll request, int trackPosition, bool vertical,
                               int lineStep)
{
    const int position = bar.position;
    int next = position;
    switch (request) {
    case EScroll::LineUp:
        if (position <= bar.minimum)
            return std::nullopt;
        next = position - (vertical ? lineStep : 1);
        break;
    case EScroll::LineDown:
        // A horizontal bar between its highest position and the maximum gets its clamped position
        // back, not nothing.
        if (vertical ? position >= bar.maximum - bar.page + 1 : position >= bar.maximum)
            return std::nullopt;
        next = position + (vertical ? lineStep : 1);
        break;
    case EScroll::PageUp:
        if (position <= bar.minimum)
            return std::nullopt;
        next = std::max(position - bar.page, bar.minimum);
        break;
    case EScroll::PageDown:
        if (position >= bar.maximum)
            return std::nullopt;
        next = std::min(position + bar.page, bar.maximum);
        break;
    case EScroll::Thumb:
        next = trackPosition;
        break;
    case EScroll::Top:
        next = bar.minimum;
        break;
    case EScroll::Bottom:
        next = bar.maximum;
        break;
    case EScroll::Other:
        break;
    }
    // The bar keeps its thumb inside the range.
    return std::clamp(next, bar.minimum, HighestPosition(bar));
}

} // namespace reportview
