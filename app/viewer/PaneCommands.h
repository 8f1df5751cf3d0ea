// What the viewer pane's keys, zoom buttons, count box and refresh menu do,
// decided without a window: the pane gathers the state, these functions say
// what happens, and the pane carries it out.
#pragma once

#include "app/viewer/RowPopupCommands.h"
#include "platform/CString.h"

#include <optional>

namespace panecommands {

// Key codes the pane tells apart (the toolkit's codes are mapped onto
// these by the pane).
enum EKey : int
{
    kKeyOther = 0,
    kKeyEscape,
    kKeyEnter,
    kKeyPageUp,
    kKeyPageDown,
    kKeyEnd,
    kKeyHome,
    kKeyLeft,
    kKeyRight,
    kKeyUp,
    kKeyDown,
    kKeyF3,
    kKeyF4,
    kKeyR,
    kKeyU,
    kKeyPlus,    // the main keyboard's plus or the keypad's Add
    kKeyMinus    // the main keyboard's minus or the keypad's Subtract
};

struct SKeyState
{
    EKey key = kKeyOther;
    bool ctrl = false;
    bool fullScreen = false;
    int viewerKind = 100;
    int ownerMode = 0;
    bool editBoxShown = false;
    bool dropDownShown = false;
    bool nextMatchEnabled = false;
    bool previousMatchEnabled = false;
    int verticalScrollPosition = 0;
};

enum class EKeyAction
{
    PassOn,           // the dialog's own handling
    Swallow,          // eaten, nothing happens
    LeaveFullScreen,
    HideEditBox,      // then the dialog's own handling
    CloseDropDown,
    CommitEdit,
    PageUp,
    PageDown,
    Bottom,
    Top,
    LineLeft,
    LineRight,
    LineUp,           // with a refresh first when at the top
    LineDown,
    Search,
    NextMatch,
    PreviousMatch,
    FullView,
    ZoomIn,
    ZoomOut
};

struct SKeyDecision
{
    EKeyAction action = EKeyAction::PassOn;
    bool refreshFirst = false;   // Up at the top refreshes before the step
    bool loadWaveForm = false;   // Up and Down in the trace viewer point the wave form at the X cursor
    bool handled = false;        // TRUE returned: the dialog's handling is skipped
};

SKeyDecision DecideKey(const SKeyState& state);

// Zoom: the font's LOGFONT height (negative) after a step, and which of the
// two buttons stay enabled.
struct SZoom
{
    int height = 0;
    bool zoomInEnabled = true;
    bool zoomOutEnabled = true;
};
SZoom ZoomIn(int height);
SZoom ZoomOut(int height);

// The count box: the value the text gives and the text put back, with the
// message when the text is refused.
struct SCount
{
    int value = 0;
    std::optional<CString> putBack;
    bool message = false;
};
inline constexpr const char* kCountMessage = "Please enter number between 1 and 999";
SCount CheckCount(const CString& text);

// The refresh drop-down menu (655). Its commands go to the program editor;
// "Auto Toggle" is the program editor's own command.
enum ERefreshCommand : int
{
    kAutoRefresh = 33700,
    kManualRefresh = 33701,
    kFullSpeedRefresh = 33702,
    kLowSpeedRefresh = 33703,
    kHighSpeedRefresh = 33704,
    kAutoGenerateSofs = 33705,
    kRefreshAutoToggle = rowmenus::kAutoToggle
};
struct SRefreshState
{
    bool notHighSpeed = false;
    int refreshMode = 100003;   // 100003 full, 100004 low, 100005 high speed
    bool autoRefresh = false;
    bool initialised = true;
    bool autoGenerate = false;
};
rowmenus::CMenuModel RefreshMenu(const SRefreshState& state);

} // namespace panecommands
