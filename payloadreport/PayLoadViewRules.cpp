/*
 * Computes scroll positions from plain row counts, pixel heights and bar ranges, keeping no state
 * between calls. Move and Wheel both measure against LastFirstRow, yet PageDown, Bottom and the
 * wheel may go one row beyond it. An empty result tells the caller that the first row stays where
 * it is.
 */
#include "payloadreport/PayLoadViewRules.h"

#include <algorithm>

namespace payloadview {

int RowsPerPage(int clientHeight, int rowHeight)
{
    if (rowHeight <= 0)
        return 0;
    // Adding rowHeight - 1 rounds the division up: a height of 100 with rows of 30 gives 129 / 30
    // = 4, less one is 3.
    const int rows = (std::max(clientHeight, 0) + rowHeight - 1) / rowHeight;
    return std::max(rows - 1, 0);
}

int LastFirstRow(int totalRows, int rowsPerPage)
{
    return std::max(0, totalRows - rowsPerPage);
}

std::optional<int> Move(const SRows& rows, EMove move)
{
    const int m = LastFirstRow(rows.total, rows.perPage);
    int to = rows.first;
    switch (move) {
    case EMove::LineUp:
        if (rows.first - 1 < 0)
            return std::nullopt;
        to = rows.first - 1;
        break;
    case EMove::LineDown:
        if (rows.first + 1 > m)
            return std::nullopt;
        to = rows.first + 1;
        break;
    case EMove::PageUp:
        // A full page up keeps the old first row in sight as the last of the new page: first 25
        // with 10 per page goes to 16.
        to = rows.first - rows.perPage < 0 ? 0 : rows.first - rows.perPage + 1;
        break;
    case EMove::PageDown:
        // Near the end the page lands one row past what Down reaches.
        to = rows.first + rows.perPage > m - 1 ? m + 1 : rows.first + rows.perPage - 2;
        break;
    case EMove::Top:
        to = 0;
        break;
    case EMove::Bottom:
        to = m + 1;
        break;
    }
    if (to == rows.first)
        return std::nullopt;
    return to;
}

std::optional<int> Wheel(const SRows& rows, int delta)
{
    // The division drops part notches, so a delta of 60 moves nothing, while -240 moves two rows
    // down.
    const int to = rows.first - delta / kWheelNotch;
    if (to == rows.first || to < 0 || to > LastFirstRow(rows.total, rows.perPage) + 1)
        return std::nullopt;
    return to;
}

int BarPosition(int position, int maximum, EBar action, int thumb)
{
    switch (action) {
    case EBar::LineBack:
        return position >= 1 ? position - 1 : position;
    case EBar::LineForward:
        return position <= maximum ? std::min(position + 1, maximum) : position;
    case EBar::PageBack:
        return std::clamp(position - 10, 0, std::max(maximum, 0));
    case EBar::PageForward:
        return std::clamp(position + 10, 0, std::max(maximum, 0));
    case EBar::Thumb:
        return thumb;
    case EBar::Start:
        return 0;
    case EBar::End:
        return maximum;
    }
    return position;
}

int VerticalMaximum(int totalRows, int rowsPerPage)
{
    return rowsPerPage < totalRows ? totalRows - rowsPerPage : 0;
}

int HorizontalMaximum(int contentWidth, int clientWidth)
{
    return std::max(0, (contentWidth - clientWidth) / kHorizontalUnit);
}

} // namespace payloadview
