/*
 * Pure arithmetic and look-ups for the timing diagram: nothing here keeps state, so each result
 * depends on the arguments and the fixed name tables alone. Table layout, axis numbers and colours
 * serve the drawing. For scrolling, the step functions return a wide, unclamped distance that the
 * caller adds to the position and passes through ClampScroll with one of the two limits. The two
 * zoom functions are counterparts and must change together, or the thumb would jump after a zoom.
 */
#include "app/analysis/TAViewRules.h"

#include "app/analysis/TADocument.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace tarules {

int Scaled(double length, double scale)
{
    return static_cast<int>(std::lround(length * scale));
}

// The general width and height are set first and the exceptions after them, so this order must
// stay. With values shown, column 0 holds names, 1 values, 2 markers and samples start at 3;
// without them the markers move to column 1. Rows between the marker row and the first signal keep
// the normal height.
void LayOutTable(CTACellTable& table, const SGeometry& g, const std::vector<bool>& expandedRows, int sampleColumns)
{
    const double s = g.scale;
    const int firstRow = FirstSignalRow(g.samplingClock);
    const int firstColumn = FirstSampleColumn(g.showValues);
    const int rows = firstRow + static_cast<int>(expandedRows.size());
    const int columns = firstColumn + std::max(sampleColumns, 0);
    table.Init(Scaled(kOriginX, s), Scaled(kOriginY, s), rows, columns);

    table.SetAllColumnWidths(Scaled(g.columnWidth, s));
    table.SetColumnWidth(0, Scaled(kNameColumnWidth, s));
    if (g.showValues)
        table.SetColumnWidth(1, Scaled(kValueColumnWidth, s));
    table.SetColumnWidth(firstColumn - 1, Scaled(kMarkerWidth / 2, s));

    table.SetAllRowHeights(Scaled(g.rowHeight, s));
    table.SetRowHeight(0, Scaled(kTimeAxisHeight, s));
    table.SetRowHeight(1, Scaled(kMarkerHeight, s));
    // The factor is applied before rounding: a row height of 30 at scale 1 gives 45.
    for (size_t i = 0; i < expandedRows.size(); ++i)
        if (expandedRows[i])
            table.SetRowHeight(firstRow + static_cast<int>(i), Scaled(g.rowHeight * 1.5, s));
}

bool IsNumberedColumn(int c, int firstVisible, int lastVisible, int width, int sampleColumn, int lastSampleColumn)
{
    if (c == firstVisible || c == lastVisible || width > 20 || sampleColumn == lastSampleColumn)
        return true;
    // Width is at most 20 here, so the division yields 0 or more and m is at least 7, never a zero
    // divisor. Width 19 gives m = 7, width 10 gives 9 / 5 + 1 = 2 and m = 14, width 1 gives m =
    // 28: narrower columns leave more room between numbers. The table column c is tested, headings
    // included, not the sample column.
    const int m = ((19 - width) / 5 + 1) * 7;
    return c % m == 0;
}

// Column 10 with 4 samples per column and a display trigger of 21 gives 40 - 21 + 1 = 20; position
// 20 itself gets 0.
int AxisNumber(int sampleColumn, int samplesPerColumn, int displayTrigger)
{
    // Wider arithmetic: a file may hold any trigger.
    return static_cast<int>(static_cast<long long>(sampleColumn) * samplesPerColumn - displayTrigger + 1);
}

int DigitalColour(int signalIndex)
{
    return 32 + signalIndex;
}

namespace {

// The 1-based place of a text in a name table, 0 when absent.
int placeIn(std::span<const STANameRow> table, const CString& text)
{
    for (size_t i = 0; i < table.size(); ++i)
        if (text == table[i].text)
            return static_cast<int>(i) + 1;
    return 0;
}

} // namespace

int LineStateColour(const CString& text)
{
    for (int state = 0; state < 4; ++state)
        if (text == tanames::LineStateText(state))
            return 15 + state;
    return 0;
}

// Events are searched before speeds, so a text found in both would take the event's colour. A
// place of 0 means absent and falls through to the speeds.
int EventTextColour(const CString& text)
{
    if (const int event = placeIn(tanames::Events(), text))
        return 18 + event;
    for (int speed = 0; speed < 4; ++speed)
        if (text == tanames::SpeedText(speed))
            return 1 + speed;
    return 37;
}

int ErrorColour(const CString& text)
{
    if (text.IsEmpty())
        return 0;
    const int kind = placeIn(tanames::Errors(), text);
    return kind ? 4 + kind : 0;
}

// The test for S must precede the clamping, which would otherwise draw a missing match at an end.
// With length 100, X at 150 is drawn at 99 and X at -5 at 0, while S at either place is not drawn.
std::optional<int> CursorPosition(ECursor cursor, int position, int displayLength)
{
    if (displayLength <= 0)
        return std::nullopt;
    if (cursor == CursorS && (position < 0 || position >= displayLength))
        return std::nullopt;
    if (position >= displayLength)
        return displayLength - 1;
    return std::max(position, 0);
}

// A length of 6200 gives N = 10: thumb 11 means 2-pixel columns of one sample, thumb 10 means
// 1-pixel columns of 2 samples, and thumb 0 means 12 samples per column.
std::optional<SZoom> ZoomForThumb(int thumb, int displayLength)
{
    if (displayLength <= 0)
        return std::nullopt;
    const int n = ZoomBase(displayLength);
    thumb = std::clamp(thumb, kZoomMinimum, ZoomMaximum(displayLength));
    SZoom zoom;
    if (thumb > n) {
        zoom.columnWidth = thumb - n + 1;
        // Only captures shorter than 620 get here, so the quotient is at least 1 and never narrows
        // the column. Length 100 at thumb 1 asks for width 2, or 200 pixels, and gets 620 / 100 =
        // 6.
        if (static_cast<long long>(displayLength) * zoom.columnWidth < kZoomDisplayWidth)
            zoom.columnWidth = kZoomDisplayWidth / displayLength;
        zoom.samplesPerColumn = 1;
    } else {
        zoom.columnWidth = 1;
        zoom.samplesPerColumn = n - thumb + 2;
    }
    return zoom;
}

// With N = 10, width 2 returns to thumb 11 and 12 samples to thumb 0. A width that was raised for
// a short capture gives the thumb of the raised width: 6 at length 100 stands at 5, not at the 1
// first asked for.
int ThumbForZoom(const SZoom& zoom, int displayLength)
{
    const int n = ZoomBase(displayLength);
    const long long thumb = zoom.samplesPerColumn <= 1 ? static_cast<long long>(n) + zoom.columnWidth - 1
                                                       : static_cast<long long>(n) + 2 - zoom.samplesPerColumn;
    return static_cast<int>(std::clamp<long long>(thumb, kZoomMinimum, ZoomMaximum(displayLength)));
}

// Cursor positions are samples and are divided into columns first. The target is not clamped: X at
// sample 10, one sample per column and a half view of 40 gives -30.
int ZoomScrollTarget(int mode, int xCursor, int yCursor, int firstVisible, int halfVisible, int samplesPerColumn)
{
    const int spc = std::max(samplesPerColumn, 1);
    switch (mode) {
    case ZoomAboutY:
        return yCursor / spc - halfVisible;
    case ZoomBetweenXY:
        return (xCursor / spc + yCursor / spc) / 2 - halfVisible;
    case ZoomAround:
        return (firstVisible + halfVisible) / spc - halfVisible;
    default:
        return xCursor / spc - halfVisible;
    }
}

// The result is a distance, not a position, widened so that the subtraction cannot overflow. An
// empty result marks an unknown code, as distinct from a step of 0.
std::optional<long long> ScrollStep(int code, int current, int position)
{
    switch (code) {
    case ScrollLineUp:
        return -1;
    case ScrollLineDown:
        return 1;
    case ScrollPageUp:
        return -10;
    case ScrollPageDown:
        return 10;
    case ScrollThumbPosition:
    case ScrollThumbTrack:
    case ScrollEnd:
        return static_cast<long long>(position) - current;
    case ScrollTop:
        return -static_cast<long long>(current);
    case ScrollBottom:
        return static_cast<long long>(INT_MAX) - current;
    default:
        return std::nullopt;
    }
}

// A negative limit counts as 0, because std::clamp needs its lower bound not to exceed the upper.
int ClampScroll(long long position, int limit)
{
    return static_cast<int>(std::clamp<long long>(position, 0, std::max(limit, 0)));
}

int VisibleColumns(int clientWidth, int verticalBarWidth, bool showValues, int columnWidth)
{
    const int room = clientWidth - verticalBarWidth - DataLeft(showValues);
    if (room <= 0 || columnWidth <= 0)
        return 0;
    // A client width of 1000, a bar of 18 and shown values leave 792 pixels: 13 columns of 60 and
    // a remainder, so 14.
    return room / columnWidth + (room % columnWidth ? 1 : 0);
}

int HorizontalLimit(int columnCount, int visibleColumns)
{
    return std::max(columnCount - visibleColumns / 2 - 2, 0);
}

int VerticalLimit(int rowCount, int firstSignalRow)
{
    // Twelve rows with the first signal in row 2 give 9, the zero-based index of the last of ten
    // signals.
    return std::max(rowCount - firstSignalRow - 1, 0);
}

CString DistanceText(bool inClocks, long long clocks, double seconds)
{
    char text[64];
    if (inClocks)
        std::snprintf(text, sizeof text, "%lld Clocks", clocks);
    else
        std::snprintf(text, sizeof text, "%.3f ns", seconds * 1e9);
    return CString(text);
}

long long KeyScrollColumns(EScrollKey key, int position, int visibleColumns, int displayLength)
{
    switch (key) {
    case KeyLeft:
        return -1;
    case KeyRight:
        return 1;
    case KeyPageUp:
        return -static_cast<long long>(visibleColumns);
    case KeyPageDown:
        // One column less than a page, so that the last visible column stays in view as the first.
        return static_cast<long long>(visibleColumns) - 1;
    case KeyHome:
        return -static_cast<long long>(position);
    case KeyEnd:
        return static_cast<long long>(displayLength) - position - 1;
    }
    return 0;
}

std::vector<SStrip> BarStrips(int clientWidth, int clientHeight, bool showValues)
{
    std::vector<SStrip> strips;
    // Below this size the bars and the control bar leave no room, and nothing is painted; past it,
    // both edges computed next are positive.
    if (clientWidth <= kScrollBarSize || clientHeight <= kScrollBarSize + kControlBarHeight)
        return strips;
    const int bottom = clientHeight - kScrollBarSize;
    const int right = clientWidth - kScrollBarSize;
    strips.push_back({0, bottom, std::min(DataLeft(showValues), right), kScrollBarSize});
    strips.push_back({right, kControlBarHeight, kScrollBarSize, std::max(std::min(kDataTop, bottom) - kControlBarHeight, 0)});
    strips.push_back({right, bottom, kScrollBarSize, kScrollBarSize});
    return strips;
}

} // namespace tarules
