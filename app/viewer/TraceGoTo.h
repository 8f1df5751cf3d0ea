// Going to an item of the trace: to the trigger, X or Y cursor, to an
// object number chosen in the Go To dialog, or to the item a row of the
// statistical report names. Each way ends in the view's ShowPosition after
// checking that the current filter and levels do not hide the item; a
// hidden item is reported and nothing moves.
//
// The trace view gives what it reads through IGoToView (its pane and
// engine), so the rules run without a window.
#pragma once

#include "app/model/TracePosition.h"
#include "platform/CString.h"

#include <array>
#include <functional>
#include <vector>

namespace viewer {

// What going to an item reads and moves.
class IGoToView
{
public:
    virtual ~IGoToView() = default;
    // The trigger, X and Y cursors.
    virtual CTracePosition GetTriggerCursor() = 0;
    virtual CTracePosition GetXCursor() = 0;
    virtual CTracePosition GetYCursor() = 0;
    virtual void SetXCursor(const CTracePosition& pos) = 0;
    virtual void SetYCursor(const CTracePosition& pos) = 0;
    // Whether the filter or the shown levels hide the item (level and flag
    // as the pane's test takes them).
    virtual bool IsPositionHidden(const CTracePosition& pos, int level, int flag) = 0;
    // Scrolls the item into view and selects it.
    virtual void ShowPosition(const CTracePosition& pos) = 0;
    // Opens the levels that lead to the item.
    virtual void ExpandPathTo(const CTracePosition& pos) = 0;
    // The levels the pane shows (1, 3, 7 or 15).
    virtual int GetVisibleLevels() = 0;
    // The level mask of the application's display settings.
    virtual int GetAppLevelMask() = 0;
    // The trace engine: items of a kind (0 events to 4 transfers), the item
    // numbered n of a kind under a mask (null when none), whether the
    // filtered view is active, and a whole-trace position in that view.
    virtual int GetItemCount(int kind) = 0;
    virtual CTracePosition PositionFromNumber(int kind, int number, int mask) = 0;
    virtual bool IsFilterActive() = 0;
    virtual CTracePosition ToFilteredPosition(const CTracePosition& pos) = 0;
};

// The cursors the go-to commands name.
enum class GoToCursor
{
    Trigger,
    X,
    Y
};

struct SGoToTexts
{
    static constexpr const char* kTriggerFiltered = "T-Cursor is filtered";
    static constexpr const char* kXFiltered = "X-Cursor is filtered";
    static constexpr const char* kYFiltered = "Y-Cursor is filtered";
    static constexpr const char* kObjectFiltered = "%s number %d is filtered";
    static constexpr const char* kReportFiltered = "%s %s No %d is filtered";
    static constexpr const char* kDesired = "Desired";
};

// Go to a cursor: enabled while the cursor names an item.
bool CanGoToCursor(IGoToView& view, GoToCursor cursor);
void GoToCursorPosition(IGoToView& view, GoToCursor cursor);

// The counts of the object kinds (0 events to 4 transfers) that a level
// mask offers: events and packets always, transactions, splits and
// transfers when the mask shows them (3, 7, 15); kinds not offered count 0.
std::array<int, 5> ObjectCountsForMask(int mask, const std::function<int(int kind)>& count);

// The object counts the Go To dialog offers, by kind (0 events to 4
// transfers): events and packets always, transactions, splits and
// transfers when the application's level mask shows them (3, 7, 15);
// kinds not offered count 0.
std::array<int, 5> GoToObjectCounts(IGoToView& view);
// To Object Number is enabled when an offered kind holds items.
bool CanGoToObject(IGoToView& view);
// What the Go To dialog returned: a kind, a number and whether the X
// cursor follows.
void GoToObject(IGoToView& view, int kind, int number, bool moveXCursor);

// --- the statistical report's jump ---------------------------------------------------------

// One cell of a report row: its value flag and number.
struct SReportCell
{
    int present = 1;
    int value = 0;
};

// The report's selection.
struct SReportSelection
{
    int page = -1;          // the selected report page; below 0 none
    int objectNumber = 0;   // N
    int pageId = 0;         // 0 Event ... 7 Other
    std::vector<SReportCell> row;
    int selectedCursor = 0;  // 0 X, 1 Y
};

// The report page names by page id.
const char* ReportPageName(int pageId);

// What a report row asks the statistics for: the cells passed (a cell that
// does not take part counts -1), whether a search is made at all, and the
// description of the row's item for the message.
struct SReportLookup
{
    bool search = false;
    std::vector<int> cells;
    CString description;
};
SReportLookup MakeReportLookup(const SReportSelection& selection);

// Finds the N-th trace item matching the cells (the trace statistics'
// report-row lookup): page id, the pane's visible levels, N and the cells.
using ReportRowFinder =
    std::function<CTracePosition(int pageId, int visibleLevels, int objectNumber, const std::vector<int>& cells)>;

// The jump from the selected report row.
void GoToReportRow(IGoToView& view, const SReportSelection& selection, const ReportRowFinder& find);

} // namespace viewer
