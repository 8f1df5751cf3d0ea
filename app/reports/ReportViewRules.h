// What the table report's view decides, without a window: where the rows
// stand below the header tables, which columns show, the scroll bars'
// ranges and where a scroll request takes them, and when the user is told
// that the window is too small.
#pragma once

#include "app/reports/ReportTables.h"

#include <optional>

namespace reportview {

// The window is too small for the header and bottom tables and the first
// row shown.
constexpr const char* kWindowTooSmall = "The size of window is to small";

struct SRowLocation
{
    bool fits = false;
    int pageRows = 0;   // rows of the window, at least 1
    int fixedRows = 0;  // rows of the header and bottom tables
};

// The rows of a window clientHeight pixels high (rows charHeight pixels
// high) hold the header and bottom tables and, from scroll row on, the
// other tables (CReportTableSet::LocateVisibleTables). The set keeps the
// page rows. Not fitting: the tables are not located again.
SRowLocation LocateRows(CReportTableSet& set, int clientHeight, int charHeight, int scrollRow);

// The column layout of the visible tables, then of the header and bottom
// tables (whole, their drawn rows reset to all their rows), from scroll
// column on in width columns.
void LayOutColumns(CReportTableSet& set, int scrollColumn, int width, BOOL firstShow);

// A scroll bar: its range [minimum, maximum], its page and its position.
// The position stays within minimum and maximum - page + 1.
struct SScrollBar
{
    int minimum = 0;
    int maximum = 0;
    int page = 0;
    int position = 0;
};
// The highest position the bar takes.
int HighestPosition(const SScrollBar& bar);
// Range 0 to total height - fixed rows, a page of the rows left.
SScrollBar VerticalBar(int position, int totalHeight, const SRowLocation& rows);
// Range 0 to total width, a page of the visible columns; a first show moves
// the position on by a page while the total width is not a multiple of it.
SScrollBar HorizontalBar(int position, int totalWidth, int clientWidth, int charWidth, BOOL firstShow);

enum class EScroll
{
    LineUp,
    LineDown,
    PageUp,
    PageDown,
    Thumb,
    Top,
    Bottom,
    Other
};
// The bar's new position after a request, or nothing when the request
// does nothing at this position. lineStep is the rows of a vertical line
// step (a horizontal one is one column).
std::optional<int> NewPosition(const SScrollBar& bar, EScroll request, int trackPosition, bool vertical,
                               int lineStep);

// The user is told once when the window becomes too small, and again only
// after it was large enough in between (a message at every redraw would
// bring a redraw of its own).
class CTooSmallNotice
{
public:
    // Whether to tell the user now.
    bool ShouldTell(bool fits)
    {
        const bool tell = !fits && !m_bTold;
        m_bTold = !fits;
        return tell;
    }

private:
    bool m_bTold = false;
};

} // namespace reportview
