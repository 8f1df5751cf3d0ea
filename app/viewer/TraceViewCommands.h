// The trace commands of the main frame's menus and tool bars as one table:
// each command's id, its menu or tool tip text, what it does (the handler
// the trace view binds to it) and how its menu item or button is enabled,
// checked or given its image. The view gathers what the rules read into a
// STraceViewState on every idle update; the rules themselves need no
// window.
#pragma once

#include "platform/Types.h"

#include <span>

class CSplitsFilterData;

namespace viewer {

// The handlers of the trace view's commands.
enum class TraceAction
{
    CopySelection,
    ExportToText,
    SelectAll,
    StatisticalReport,
    DataReport,
    FullViewButton,
    Search,
    SearchNext,
    SearchPrevious,
    SearchForBookmark,
    SearchForDataPattern,
    ExpandDataFields,
    ExpandTransactions,
    ExpandSplits,
    ExpandTransfers,
    NoteToSmp,
    ToggleWaveForm,
    ZoomIn,
    ZoomOut,
    FilteringDialog,
    ShowHideTransfers,
    ShowHideSplits,
    ShowHideTransactions,
    FilterSofs,
    FilterNaks,
    FilterKeepAlives,
    FilterByDevice,
    FullScreen,
    ToggleFiltering,
    SaveFilteredData,
    InterpretData,
    GoToXCursor,
    GoToYCursor,
    GoToTriggerCursor,
    GoToObject,
    AssignmentDialog,
    HeadersMenu,
    ShowAllHeaders,
    HideAllHeaders,
    HideRepeatedHeaders,
    ToggleIdleTime,
    NonControlTransfers,
    SaveAsNrzi,
    FileInformation,
    SaveAsRamFormat,
    DisplaySetting,
    Print,
    PrintDirect,
    PrintPreview,
    Disabled
};

// The tool bar whose button images a rule sets.
enum class ImageBar
{
    None,
    Expand,  // tool bar 707
    Filter   // tool bar 715
};

// What the update rules read.
struct STraceViewState
{
    bool hasPane = true;
    bool xCursorSet = false;
    bool xCursorHidden = false;
    bool yCursorSet = false;
    bool triggerCursorSet = false;
    bool reportPaneShown = false;
    bool fullView = false;
    bool nextSearchEnabled = false;
    bool previousSearchEnabled = false;
    bool waveFormShown = false;
    int fontHeight = -12;  // the viewer font's LOGFONT height
    int levelMask = 15;
    bool notHighSpeed = false;
    bool filteringEnabled = true;
    bool sofsPresent = false;
    bool nakedPresent = false;
    bool keepAlivesPresent = false;
    bool sofsHidden = false;
    bool nakedHidden = false;
    bool keepAlivesHidden = false;
    BYTE expandFlags = 0;
    bool idleTimeShown = false;
    bool nonControlShown = false;
    bool canGoToObject = false;
    bool canSaveRamFormat = false;
    bool hasNrziExporter = false;
};

// How one command's item or button looks.
struct SCommandUi
{
    bool enabled = true;
    // -1 not a check item, 0 unchecked, 1 checked.
    int checked = -1;
    ImageBar bar = ImageBar::None;
    int image = -1;
};

struct STraceViewCommand
{
    int id;
    const char* text;
    TraceAction action;
    // nullptr: no rule of its own (the item is enabled because a handler
    // exists).
    SCommandUi (*update)(const STraceViewState& state);
};

std::span<const STraceViewCommand> TraceViewCommands();
const STraceViewCommand* FindTraceViewCommand(int id);
// The command's look under the state; enabled without a rule.
SCommandUi UpdateTraceViewCommand(int id, const STraceViewState& state);
// Gives the command's toolbar button the picture its rule picked (through
// the main frame; nothing without one).
void ShowButtonImage(int command, const SCommandUi& ui);

// Zoom In is offered while the font's height is below 18, Zoom Out while
// it is above 5 (the pane's own zoom buttons follow the same limits).
constexpr int kZoomInLimit = 18;
constexpr int kZoomOutLimit = 5;

// The quick filter toggles of the View > Filtering submenu. The SOF toggle
// refuses to show SOFs while non-data packets are hidden (false, with the
// message); the others always invert their flag.
struct SFilterToggleTexts
{
    static constexpr const char* kSofsStayHidden = "Non Data Packets are filtered, so SOFs will not be viewed";
};
bool ToggleSofFilter(CSplitsFilterData& filter);
void ToggleNakFilter(CSplitsFilterData& filter);
void ToggleKeepAliveFilter(CSplitsFilterData& filter);

} // namespace viewer
