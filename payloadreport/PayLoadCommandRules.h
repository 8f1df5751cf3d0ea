// The payload view's commands as data: one row per command with its
// status text, its tip and the rule that enables or checks it, the keys
// that run them, the drop-down menus' entries and the zoom steps. Plain
// logic; the view (TallyraViewCommands.cpp) gives each row its handler.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace payloadcmd {

// Command numbers, as the program's bar and menus send them.
enum ECommand : int
{
    HeaderItemFirst = 4444,  // 4444 + parameter index: show or hide it
    HeaderItemLast = 5555,
    SearchPattern = 4519,
    SearchNext = 4520,
    SearchPrevious = 4521,
    GoToMenu = 4522,
    SaveAsText = 4523,
    ContinuousView = 4525,
    TextPanel = 4526,
    SettingDialog = 4528,
    CopyFormatted = 4778,
    CopyContinuous = 4779,
    CopyAscii = 4780,
    HeaderItemsMenu = 4792,
    HexFormat = 4796,
    BinFormat = 4797,
    AsciiFormat = 4798,
    DataFormatMenu = 4799,
    GoToListRow = 2024,
    Print = 32803,
    PrintPreview = 32804,
    ZoomIn = 32805,
    ZoomOut = 32806,
    ZoomMenu = 32807,
    ZoomFitWidth = 32808,
    ZoomActualSize = 32809,
    Zoom70 = 32810,
    Zoom50 = 32811,
    Zoom80 = 32812,
    Zoom100 = 32813,
    Zoom140 = 32814,
    Zoom150 = 32815,
    Zoom120 = 32817,
    Zoom25 = 32818,
    Statistics = 32819,
    Histogram = 32820,
    GoToXCursor = 32823,
    GoToYCursor = 32825,
    GoToHeaders = 32826,
};

// What the enable and check rules look at.
struct SViewState
{
    bool nextAllowed = false;
    bool previousAllowed = false;
    int format = 0;  // 0 hexadecimal, 1 binary, 2 ASCII
    bool textPanel = false;
    bool continuous = false;
    bool hasSelection = false;
    bool statisticsShown = false;
    bool hasRows = false;
    int logicalWidth = 0;
    int desktopWidth = 0;
};

enum class ERule
{
    Always,
    Next,            // while Next is allowed
    Previous,        // while Previous is allowed
    Selection,       // with a selection
    NotAscii,        // unless the format is ASCII; checked with the text panel
    ZoomIn,          // while Zoom In can step
    ZoomOut,         // while Zoom Out can step
    Continuous,      // checked in the continuous layout
    Statistics,      // checked while the summary shows
    Format,          // the radio mark follows the format
    Never,           // not offered here
};

struct SCommandRow
{
    int id;
    const char* status;  // the status-bar text
    const char* tip;     // the tooltip
    ERule rule;
};

// Every command of the view, in one table.
std::span<const SCommandRow> Commands();
// The row of a command; nullptr for one the view does not take (the
// header-item toggles have no row: the view enables them).
const SCommandRow* Find(int id);
// The report bar's buttons, in order (0: a separator): the only commands
// the view takes from its frame; the others come from its own menus.
std::span<const int> BarCommands();
bool IsBarCommand(int id);
bool Enabled(int id, const SViewState& state);
// nullopt for a command without a check mark.
std::optional<bool> Checked(int id, const SViewState& state);

// What a key does in the view.
struct SKeyAction
{
    int command = 0;      // 0: none
    bool swallow = false; // the key goes no further (nor to the movement keys)
};
// key: a key code as the toolkit gives it on key-down (letters upper case).
SKeyAction KeyAction(int key, bool ctrl, bool nextAllowed, bool previousAllowed);

// A menu label of the program's frame without its accelerator, when the
// view takes that key for a command of its own ("&Save\tCtrl+S": Ctrl+S
// saves the report as text there), so that the frame's menus show no key
// the window does not honour; nullopt for a label the view leaves alone.
std::optional<std::string> LabelWithoutTakenKey(const std::string& label);

// One entry of a drop-down menu.
struct SMenuEntry
{
    int id;
    const char* text;
};
std::span<const SMenuEntry> DataFormatMenuEntries();
std::span<const SMenuEntry> ZoomMenuEntries();
std::span<const SMenuEntry> GoToMenuEntries();

// Zoom, over the logical width L that spans a desktop of width D. Zoom In
// steps while L - 100 stays above 0 (a width of 0 has no scale); Zoom Out
// while L + 100 is at most 5 D.
std::optional<int> ZoomInWidth(int logicalWidth);
std::optional<int> ZoomOutWidth(int logicalWidth, int desktopWidth);
// The width of a zoom menu's percentage (or "Actual Size"); nullopt for
// another command.
std::optional<int> ZoomMenuWidth(int command, int desktopWidth);

} // namespace payloadcmd
