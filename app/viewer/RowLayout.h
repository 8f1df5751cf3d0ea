// The geometry of the viewer's rows and what a press or a key does to the
// expansion state: plain arithmetic that the row window, the viewer pane
// and row loading share, reachable by tests without a display.
//
// A row window shows the rows of its pane one under the other, 5 pixels
// apart, the first one starting at y = 1 (less what is scrolled above the
// window), each from x = left margin + 1 - 15 x the horizontal scroll
// position. A line is at least 21 pixels high; a row is two lines (the
// header line and the value line of its cells).
#pragma once

#include "app/model/TracePosition.h"
#include "platform/Geometry.h"
#include "platform/Types.h"

#include <optional>
#include <vector>

namespace viewer {

// Pixels between two rows.
constexpr int kRowGap = 5;
// The least height of a line.
constexpr int kMinLineHeight = 21;
// Pixels of one unit of the horizontal scroll bar.
constexpr int kHorizontalUnit = 15;
// The horizontal scroll bar's range and page step.
constexpr int kHorizontalMax = 120;
constexpr int kHorizontalPage = 5;
// Wheel travel of one line step.
constexpr int kWheelUnit = 120;
// The band at the left of the row window (x from 0 to 28).
constexpr int kMarginBandRight = 28;
// The left margin of the rows when the settings give none.
constexpr int kDefaultLeftMargin = 30;
// Key and button flags of a mouse event as the rows read them.
constexpr UINT kMouseLeft = 0x0001;
constexpr UINT kMouseShift = 0x0004;
constexpr UINT kMouseControl = 0x0008;
// Work estimates above this show loading progress.
constexpr int kProgressThreshold = 5000;

// --- lines, rows and how many fit ------------------------------------------------

// The line height of a font whose "X" is charHeight pixels high.
int LineHeight(int charHeight);
// The row height: two lines.
int RowHeightOf(int charHeight);
// Rows the window shows: client height / (row height + gap) + 1.
int VisibleRowCount(int clientHeight, int rowHeight);
// Rows row loading fills: n = h / (row height + gap), one more when n is 0
// or h is not a multiple of the step, then one more again.
int RowsThatFit(int clientHeight, int rowHeight);
// The x where every row starts.
int RowOriginX(int leftMargin, int horizontalPosition);
// The top of the row after one at top whose rectangle is rect: below it
// and the gap, or the same top when the row drew nothing (zero width).
int NextRowTop(int top, const CRect& rect);

// --- rows under points -------------------------------------------------------------

// Names one row: the item index of the highest shown level within its page,
// and the page. Index -1: no row.
struct SRowKey
{
    int index = -1;
    int page = -1;
    bool IsNone() const { return index == -1; }
    bool operator==(const SRowKey& other) const = default;
};

// One laid-out row: its key and its rectangle.
struct SRowBox
{
    SRowKey key;
    CRect rect;
};

// Whether y lies on the row for selection: from its top to its bottom plus
// the gap below it (x is not tested).
bool HitTestY(const CRect& row, int y);
// The first row (in order) on which y lies; none when no row holds it.
std::optional<size_t> RowIndexAt(const std::vector<SRowBox>& rows, int y);
// The key of that row; index -1 when none.
SRowKey RowKeyAt(const std::vector<SRowBox>& rows, int y);
// The first row's key and the key of the last row whose top lies inside
// the client area (0 <= top < height); both none for no rows.
void VisibleRowKeys(const std::vector<SRowBox>& rows, int clientHeight, SRowKey& first, SRowKey& last);

// The level a position names: 15 with a transfer index, else 7 with a
// split index, else 3 with a transaction index, else 1.
int PositionLevel(const CTracePosition& position);
// The index of the highest level a mask shows (1 packet, 3 transaction, 7
// split, 15 transfer); -1 for other masks.
int TopIndexOf(const CTracePosition& position, DWORD mask);
// The key of the row that shows a position under a mask.
SRowKey KeyOfPosition(const CTracePosition& position, DWORD mask);

// --- cursor icons ----------------------------------------------------------------------

// Icon resources of the cursor marks.
enum CursorIcon : UINT
{
    IconYCursor = 212,
    IconXCursor = 213,
    IconTriggerCursor = 214,
    IconSearchHit = 215
};
// Where an item's cursor icon goes when the item is not on screen.
constexpr POINT kOffScreenPoint = {-1, -8};

// What the icon placement reads: the points of the four marks and which of
// them name the same item.
struct SCursorMarks
{
    CPoint y, x, trigger, hit;
    bool traceMode = true;    // the Y cursor is drawn
    bool traceViewer = true;  // the trigger cursor is drawn
    bool yIsX = false, yIsTrigger = false, yIsHit = false;
    // The X cursor is the trigger cursor's own object (a program editor
    // answers one object for all its cursors).
    bool xIsTriggerObject = false;
    bool xIsHit = false, triggerIsHit = false;
};

struct SIconPlacement
{
    UINT icon;
    CPoint topLeft;
};

// The icons in drawing order (later ones lie above earlier ones), each with
// its top-left corner 8 pixels above its point; marks of the same row step
// 3 pixels to the right so that all of them stay visible.
std::vector<SIconPlacement> PlaceCursorIcons(const SCursorMarks& marks);

// --- row loading arithmetic --------------------------------------------------------------

// Whether a work estimate shows loading progress.
bool ShowsLoadingProgress(int workEstimate);
// The first item a window shows: the scroll position clamped to the items
// there are (total 0: none, -1).
int ClampFirstItem(int scrollPosition, int total);
// Lines of the first row scrolled above the window: (s - b) x r / span,
// truncated, kept only when 0 < offset < r (r the first row's lines, s the
// item number at the scroll position, b the item number of the first row,
// span the scroll units the first row covers); else 0.
int FirstRowOffset(int rows, int scrollItem, int firstItem, int span);

// --- expansion ----------------------------------------------------------------------------

// Bits of the pane's expand-flags byte.
enum ExpandBits : BYTE
{
    ExpandInterpretedData = 0x08,
    ExpandDataFields = 0x10,
    ExpandTransactions = 0x20,
    ExpandSplits = 0x40,
    ExpandTransfers = 0x80
};

// The expand/close commands of the pane and the level bit each one flips.
struct SExpandCommand
{
    int command;
    BYTE bit;
    const char* tip;
};
const std::vector<SExpandCommand>& ExpandCommands();
// The bit of an expand/close command; 0 for other ids.
BYTE ExpandBitOf(int command);
// The flags after one press of a level's expand/close command.
BYTE ToggleExpandBit(BYTE flags, BYTE bit);

// What a key does to the item of the row at the X cursor.
enum class ExpandKey
{
    None,
    Expand,   // "+", keypad plus, Right with Ctrl
    Collapse, // "-", keypad minus, Left with Ctrl
    Toggle    // Enter, keypad Enter, Space
};
ExpandKey ExpandKeyOf(int keyCode, bool ctrl);
// Whether the key changes an item that is (or is not) expanded.
bool KeyChangesExpansion(ExpandKey key, bool expanded);

} // namespace viewer
