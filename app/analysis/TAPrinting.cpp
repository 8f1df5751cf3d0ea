/*
 * Fills a band with as many whole rows as fit, then cuts that band into pages of whole columns;
 * the other functions work out scale, selection range and page number.
 */
#include "app/analysis/TAPrinting.h"

#include <algorithm>

namespace taprint {

std::vector<SPage> Paginate(const SLayout& layout)
{
    std::vector<SPage> pages;
    const int rows = static_cast<int>(layout.rowHeights.size());
    const int firstColumn = layout.selection ? std::max(layout.selectionFirst, 0) : 0;
    // The end is exclusive, so the inclusive selectionLast gets one added.
    const int endColumn = layout.selection ? std::min(layout.selectionLast + 1, layout.columnCount) : layout.columnCount;
    if (rows == 0 || firstColumn >= endColumn)
        return pages;
    int row = 0;
    while (row < rows) {
        // One band of rows.
        int height = layout.headingBottom;
        int bandRows = 0;
        // The sum must stay below the limit: from 81, rows of 20 reach 102 and 123, so a limit of
        // 123 takes one.
        while (row + bandRows < rows && height + layout.rowHeights[static_cast<size_t>(row + bandRows)] + 1 < layout.usableHeight) {
            height += layout.rowHeights[static_cast<size_t>(row + bandRows)] + 1;
            ++bandRows;
        }
        // An oversized row would stall the loop; pages already built are dropped too.
        if (bandRows == 0)
            return {};
        int column = firstColumn;
        while (column < endColumn) {
            int width = layout.headingRight;
            int pageColumns = 0;
            while (column + pageColumns < endColumn && width + layout.columnWidth(column + pageColumns) + 1 < layout.usableWidth) {
                width += layout.columnWidth(column + pageColumns) + 1;
                ++pageColumns;
            }
            if (pageColumns == 0)
                return {};
            pages.push_back({row, column, bandRows, pageColumns});
            if (static_cast<int>(pages.size()) >= kMaxPages)
                return pages;
            column += pageColumns;
        }
        row += bandRows;
    }
    return pages;
}

double PrintRatio(int right, int bottom)
{
    const int side = std::max(right, bottom);
    return side > 0 ? 6330.0 / side : 1.0;
}

SColumns SelectionColumns(int xCursor, int yCursor, int samplesPerColumn)
{
    // Keeps the divisor above zero; cursors 25 and 7 at 10 per column give 0 to 2.
    const int per = std::max(samplesPerColumn, 1);
    return {std::min(xCursor, yCursor) / per, std::max(xCursor, yCursor) / per};
}

std::string PageText(int page, int fromPage)
{
    // Page 5 of a print from 3 reads 3.
    return "Page " + std::to_string(page - std::max(fromPage, 1) + 1);
}

} // namespace taprint
