// How the timing window moves, apart from any window: the selected signal
// and the scroll a key asks for, the signal list's edits (delete, insert of
// chosen signals, a dragged row dropped), Go To's range, where a search
// starts, the automatic scroll at the data area's edges, the sample steps
// of the cursor buttons, the Active Signals and Insert Signal lists, and
// the time link with the packet trace of the same run.
#pragma once

#include "app/analysis/TASearch.h"
#include "platform/CString.h"

#include <optional>
#include <string>
#include <vector>

class CTADoc;
class CTAExtractedData;
class CTASampleDisplayer;

namespace tanav {

// --- the selected signal --------------------------------------------------------------------

enum ESelectKey
{
    SelectUp,
    SelectDown,
};
struct SSelectMove
{
    int selected = 0;
    int scrollRows = 0;  // -1 up, +1 down, 0 none
};
// Up and Down move the selection by one within the displayed signals and
// scroll one signal when it leaves the rows shown (first .. first + rows - 1).
SSelectMove MoveSelection(ESelectKey key, int selected, int count, int firstShown, int rowsShown);

// Whether a selection names a displayed signal; 0 counts with an empty list.
constexpr bool ValidSelection(int selected, int count)
{
    return selected >= 0 && (selected < count || selected == 0);
}

// The selection after the selected signal was deleted: up by one when it is
// now at or past the count.
constexpr int SelectionAfterDelete(int selected, int countAfter)
{
    return selected >= countAfter && selected > 0 ? selected - 1 : selected;
}

// Inserts the chosen signal indices at the position one after another: the
// last chosen ends up at the position, the others after it.
void InsertChosen(CTASampleDisplayer& display, int position, const std::vector<int>& chosen);

// A signal row dragged from `from` and dropped on row `to`: the signal
// moves there and the new selection is returned; nothing when it is dropped
// on its own row or outside the list.
std::optional<int> DropSignal(CTASampleDisplayer& display, int from, int to);

// --- jumps ----------------------------------------------------------------------------------

// Go To's range: -T .. display length - T, T the trigger cursor.
struct SRange
{
    int minimum = 0;
    int maximum = 0;
};
SRange GoToRange(int triggerCursor, int displayLength);
// The X cursor's position for a number entered in Go To; nothing when it
// lies outside the capture ("Invalid Jump Value").
std::optional<int> GoToPosition(int number, int triggerCursor, int displayLength);

// The sample a search starts from by the criteria's start point. The
// cursors and the last match are display positions: they are turned into
// samples first, so that a capture of mixed speeds starts where they stand.
int SearchStart(const CTASearchCriteria& criteria, const CTAExtractedData& data, int xCursor, int yCursor,
                int lastMatch);

// A working cursor stepped by one position within the capture, and how the
// view follows it: the columns of first .. last visible positions.
enum EFollow
{
    FollowNone,
    FollowOneColumn,
    FollowJump,
};
struct SStep
{
    int cursor = 0;
    EFollow follow = FollowNone;
    int columns = 0;  // -1 or +1 for FollowOneColumn
};
SStep StepCursor(int cursor, int step, int displayLength, int firstVisible, int lastVisible, int samplesPerColumn);

// --- automatic scrolling --------------------------------------------------------------------

enum EAutoScroll
{
    AutoNone = 0,
    AutoLeft = 1,
    AutoRight = 2,
    AutoUp = 3,
    AutoDown = 4,
};
// The data area the mouse rules use: the client less the headings (190
// left, 81 top) and the bars (18 right and bottom).
struct SArea
{
    int left, top, right, bottom;
};
constexpr SArea DataArea(int clientWidth, int clientHeight)
{
    return SArea{190, 81, clientWidth - 18, clientHeight - 18};
}
struct SAutoScrollState
{
    int horizontal = 0, horizontalLimit = 0;
    int vertical = 0, verticalLimit = 0;
    bool dragging = false;
    int headerWidth = 190;
};
// The direction a held button scrolls in with the pointer at (x, y): right
// past the area's right edge, down past its bottom, up above row 81 (not
// while a signal is dragged), left over the headings; the later tests win.
EAutoScroll AutoScrollDirection(int x, int y, const SArea& area, const SAutoScrollState& state);
// Columns (horizontal) or rows scrolled by one timer tick.
struct SScrollStep
{
    int columns = 0;
    int rows = 0;
};
SScrollStep AutoScrollStep(EAutoScroll direction);

// --- signal dialogs -------------------------------------------------------------------------

// The Insert Signal list's text of a signal index and back: "BOOKMARK" is
// signal 11, the others go by name; -1 for a name no signal has.
int SignalIndexOfName(const CTASampleDisplayer& display, const std::string& name);
// The names of the signals not displayed, in signal order.
std::vector<std::string> HiddenSignalNames(const CTASampleDisplayer& display);

// The Active Signals dialog's two lists over a copy of the display state.
class CActiveSignals
{
public:
    explicit CActiveSignals(CTASampleDisplayer& display);
    const std::vector<std::string>& Remaining() const { return m_remaining; }
    const std::vector<std::string>& Active() const { return m_active; }
    // "Add -->": the chosen remaining entries (at most 12) go before the
    // selected active entry (-1: to the end).
    void Add(std::vector<int> chosenRemaining, int selectedActive);
    void AddAll();
    // "<-- Remove": the chosen active entries go back to Remaining.
    void Remove(std::vector<int> chosenActive);
    void RemoveAll();
    // OK: the displayed list is refilled from Active in its order.
    void Commit();

private:
    CTASampleDisplayer& m_display;
    std::vector<std::string> m_remaining;
    std::vector<std::string> m_active;
};
// The fields' ranges: a column width cut to 301, a row height to 95; a
// value below 1 is refused (nothing).
std::optional<int> ColumnWidthField(long long value);
std::optional<int> RowHeightField(long long value);

// --- the link with the packet trace ---------------------------------------------------------

// The sample the time link counts from: the first event of the trigger
// item's kind after the trigger, or from the end when the trigger lies
// within 10 samples of the capture's end.
int LinkReference(const CTAExtractedData& data, int triggerItemCode);
struct STraceLink
{
    double time = 0.0;  // seconds from the reference
    int itemCode = 0;   // the trace's item code at the X cursor
};
// What the trace views are asked to show for the X cursor (a display
// position): the time from the reference to the middle of the event there
// and that event's item code.
STraceLink TraceLinkAt(const CTAExtractedData& data, int reference, int xCursor);
// Where the X cursor goes when the trace moves to a time (seconds from the
// reference) and an item code: position 0 at the first sample, the last
// position at the last sample, else the nearest event of that code.
int LinkedPosition(const CTAExtractedData& data, int reference, double time, int itemCode);

} // namespace tanav
