// The rules of the timing diagram, apart from any window: its geometry at a
// drawing scale, the time axis's ticks and numbers, the level a digital
// signal shows in a column of several samples, which configured colour
// paints each item, where cursors are drawn, the zoom bar's mapping and the
// scroll targets of the four zoom modes, the repeat buttons' rate, the
// scroll requests and the cursor distances' texts.
#pragma once

#include "app/analysis/TACellTable.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <optional>
#include <vector>

namespace tarules {

// --- geometry -----------------------------------------------------------------------------

constexpr int kNameColumnWidth = 100;
constexpr int kValueColumnWidth = 90;
constexpr int kTimeAxisHeight = 30;
// The cursor-marker bitmap: its height is the marker row's, half its width
// the marker column's.
constexpr int kMarkerWidth = 12;
constexpr int kMarkerHeight = 17;
constexpr int kOriginX = 2;
constexpr int kOriginY = 51;
// The top of the signal rows on screen, and the control bar's height above
// the diagram.
constexpr int kDataTop = 81;
constexpr int kControlBarHeight = 50;
constexpr int kScrollBarSize = 18;

// Left edge of the sample columns on screen.
constexpr int DataLeft(bool showValues) { return showValues ? 190 : 102; }
// Width of the heading columns as the mouse rules see them.
constexpr int HeaderWidth(bool showValues) { return showValues ? 190 : 100; }
// The first signal row: 2, 3 with the sampling clock (option word 7 = 1),
// 4 for any other non-zero option value.
constexpr int FirstSignalRow(DWORD samplingClockOption)
{
    return samplingClockOption == 0 ? 2 : samplingClockOption == 1 ? 3 : 4;
}
constexpr int FirstSampleColumn(bool showValues) { return showValues ? 3 : 2; }
// A length times the drawing scale, rounded to the nearest integer.
int Scaled(double length, double scale);

struct SGeometry
{
    double scale = 1.0;
    bool showValues = true;
    DWORD samplingClock = 0;  // option word 7
    int columnWidth = 60;     // configured, in pixels at scale 1
    int rowHeight = 30;
};

// Initialises a table at the scaled origin with the heading rows, the given
// signal rows (expanded ones 1.5 rows high) and the heading and sample
// columns, and sizes every row and column.
void LayOutTable(CTACellTable& table, const SGeometry& g, const std::vector<bool>& expandedRows, int sampleColumns);

// --- time axis ----------------------------------------------------------------------------

// Whether the table column c carries a long tick and a number: the first
// and last visible columns, every column wider than 20, every m-th column
// (m = ((19 - width) / 5 + 1) x 7) and the capture's last sample column do.
bool IsNumberedColumn(int c, int firstVisible, int lastVisible, int width, int sampleColumn, int lastSampleColumn);
// The number written under sample column n: positions count from the
// trigger cursor (the display trigger less 1).
int AxisNumber(int sampleColumn, int samplesPerColumn, int displayTrigger);

// --- levels -------------------------------------------------------------------------------

// The level a digital signal shows in the column whose positions start at
// first: with one sample per column the level there; with several the first
// level that differs from the previous column's, else the previous one.
template <typename LevelAt>
int ColumnLevel(LevelAt&& levelAt, int first, int samplesPerColumn, int previous)
{
    if (samplesPerColumn <= 1)
        return levelAt(first);
    for (int p = first; p < first + samplesPerColumn; ++p) {
        const int level = levelAt(p);
        if (level != previous)
            return level;
    }
    return previous;
}

// --- colours ------------------------------------------------------------------------------
// Colour numbers count the display configuration's 37 colours from 1; 0
// means none. The configuration's own index is the number less 1.

// The digital line of a signal index (0 to 11): 32 + index.
int DigitalColour(int signalIndex);
// "J", "K", "SE0", "SE1": 15 to 18.
int LineStateColour(const CString& text);
// A bus event 19 to 31, else a speed 1 to 4, else the packet colour 37.
int EventTextColour(const CString& text);
// An error kind 5 to 14; 0 for an empty or unknown text.
int ErrorColour(const CString& text);

// --- cursors ------------------------------------------------------------------------------

enum ECursor
{
    CursorX = 0,
    CursorY = 1,
    CursorT = 2,
    CursorS = 3,
};
// The position a cursor is drawn at: at or past the end the last position,
// except the search match S, which is then not drawn (nor when negative).
std::optional<int> CursorPosition(ECursor cursor, int position, int displayLength);
// The x of a cursor's line in a sample column starting at left: cursors on
// one position stay one pixel apart.
constexpr int CursorLineX(ECursor cursor, int left) { return left + 2 + static_cast<int>(cursor); }

// --- zoom ---------------------------------------------------------------------------------

constexpr int kZoomSpan = 300;
constexpr int kZoomPage = 15;
constexpr int kZoomDisplayWidth = 620;

struct SZoom
{
    int columnWidth = 1;
    int samplesPerColumn = 1;
};
// N: the samples per column that fit a capture into the bar's 620 columns
// (display length / 620). The bar reaches from 0 to N + 300.
constexpr int ZoomBase(int displayLength) { return displayLength > 0 ? displayLength / kZoomDisplayWidth : 0; }
constexpr int kZoomMinimum = 0;
constexpr int ZoomMaximum(int displayLength) { return ZoomBase(displayLength) + kZoomSpan; }
// The zoom a thumb position asks for: above N, columns of p - N + 1 pixels
// (no fewer than fill 620 pixels) with one sample each; at N or below,
// 1-pixel columns of N - p + 2 samples, so that the bar's end (0) shows a
// whole capture in the bar's columns. A capture of length 0 has no zoom.
std::optional<SZoom> ZoomForThumb(int thumb, int displayLength);
// Where the thumb stands for a zoom, as the bar's own mapping puts it: N +
// width - 1 with one sample per column, N + 2 - samples per column
// otherwise, within the bar's range.
int ThumbForZoom(const SZoom& zoom, int displayLength);

enum EZoomMode
{
    ZoomAboutX = 0,
    ZoomAboutY = 1,
    ZoomBetweenXY = 2,
    ZoomAround = 3,
};
// The first visible column after a zoom, by the zoom mode, with h half the
// visible columns before it and the new samples per column.
int ZoomScrollTarget(int mode, int xCursor, int yCursor, int firstVisible, int halfVisible, int samplesPerColumn);

// --- repeat buttons -----------------------------------------------------------------------

// A held repeat button: the command goes at the press, then on every timer
// tick; after three ticks the interval halves (while above 1).
class CRepeatSchedule
{
public:
    static constexpr int kFirstInterval = 300;
    // The press: the interval the timer starts with.
    int Press()
    {
        m_nCount = 0;
        m_nInterval = kFirstInterval;
        return m_nInterval;
    }
    // One tick while held (the command is sent again): true when the timer
    // is to restart with the new Interval().
    bool Tick()
    {
        if (++m_nCount < 3)
            return false;
        if (m_nInterval > 1)
            m_nInterval /= 2;
        m_nCount = 0;
        return true;
    }
    int Interval() const { return m_nInterval; }

private:
    int m_nCount = 0;
    int m_nInterval = kFirstInterval;
};

// --- scrolling ----------------------------------------------------------------------------

enum EScrollCode
{
    ScrollLineUp = 0,
    ScrollLineDown = 1,
    ScrollPageUp = 2,
    ScrollPageDown = 3,
    ScrollThumbPosition = 4,
    ScrollThumbTrack = 5,
    ScrollTop = 6,
    ScrollBottom = 7,
    ScrollEnd = 8,
    ScrollNone = 0xFF,
};
// The step a scroll code asks for from the current position: lines 1,
// pages 10, thumb and end-scroll the given position, top 0, bottom the
// largest position (clamped by the caller); nothing for an unknown code.
std::optional<long long> ScrollStep(int code, int current, int position);
// Columns a wheel turn scrolls: one per 120 units, right for a negative
// delta.
constexpr int WheelColumns(int delta) { return -(delta / 120); }
// New scroll position, clamped to 0 .. limit.
int ClampScroll(long long position, int limit);

// The view's scrolling keys.
enum EScrollKey
{
    KeyLeft,
    KeyRight,
    KeyPageUp,
    KeyPageDown,
    KeyHome,
    KeyEnd,
};
// Columns a scrolling key moves the view by from horizontal position
// `position`: one column for Left and Right, minus the visible columns for
// Page Up and one less than them for Page Down, back to column 0 for Home,
// and on to the display's last position for End (clamped by the caller).
long long KeyScrollColumns(EScrollKey key, int position, int visibleColumns, int displayLength);

// The strips of the view that no bar covers and that are painted in the
// face colour with edge lines: under the horizontal scroll bar's left end
// (the heading columns), beside the vertical one above it (the heading
// rows) and the corner square between the two bars.
struct SStrip
{
    int left, top, width, height;
};
std::vector<SStrip> BarStrips(int clientWidth, int clientHeight, bool showValues);

// Sample columns that fit: the width left of the vertical bar and right of
// the headings over the column width, a partial column counting.
int VisibleColumns(int clientWidth, int verticalBarWidth, bool showValues, int columnWidth);
// The horizontal limit lets the last column reach the middle of the view,
// the vertical one the last signal the top.
int HorizontalLimit(int columnCount, int visibleColumns);
int VerticalLimit(int rowCount, int firstSignalRow);

// --- cursor distances ---------------------------------------------------------------------

// "%I64d Clocks" of a difference in sampling clocks, else "%.3f ns" of a
// time in seconds.
CString DistanceText(bool inClocks, long long clocks, double seconds);

} // namespace tarules
