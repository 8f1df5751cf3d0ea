// How the timing diagram is cut into printed pages: bands of signal rows
// down, pages of sample columns across (across first, then down), at most
// 3000 pages; a selection print takes the columns between the X and Y
// cursors. The header's and footer's texts of a page.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace taprint {

inline constexpr int kMaxPages = 3000;
inline constexpr const char* kMaker = "Tarvenel";
inline constexpr const char* kProduct = "Ostrelva Software";
inline constexpr const char* kSelectionHint = "Selection in Print Dialog applies between X- Cursor and Y- Cursor.";
inline constexpr int kHintMilliseconds = 3000;
inline constexpr const char* kNothingFits =
    "The page is too small for one row or one column of the timing diagram: nothing was printed.";

// One printed page: its first signal (a position in the displayed list),
// its first sample column and how many of each it shows.
struct SPage
{
    int firstSignal = 0;
    int firstColumn = 0;
    int signalCount = 0;
    int columnCount = 0;
    bool operator==(const SPage&) const = default;
};

struct SLayout
{
    // The heading cell's right and bottom edges: where every page's columns
    // and rows start.
    int headingRight = 0;
    int headingBottom = 0;
    // The displayed signals' row heights, in display order.
    std::vector<int> rowHeights;
    // The sample columns: their count and the width of each.
    int columnCount = 0;
    std::function<int(int column)> columnWidth;
    // The usable width and height of a page.
    int usableWidth = 0;
    int usableHeight = 0;
    // A selection print: the sample columns first .. last only.
    bool selection = false;
    int selectionFirst = 0;
    int selectionLast = 0;
};

// The pages, across then down; empty when not one row or not one column
// fits a page (nothing is printed then).
std::vector<SPage> Paginate(const SLayout& layout);

// The print ratio of a draw rectangle: 6330 over its larger side.
double PrintRatio(int right, int bottom);

// The columns a selection print covers: those of the cursors' positions
// at the samples per column, the smaller first.
struct SColumns
{
    int first = 0;
    int last = 0;
};
SColumns SelectionColumns(int xCursor, int yCursor, int samplesPerColumn);

// "Page %d": the pages of one print count from 1, whatever page it
// started at.
std::string PageText(int page, int fromPage);

} // namespace taprint
