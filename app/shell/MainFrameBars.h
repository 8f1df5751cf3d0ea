// The main frame's bars as data: its toolbars with their buttons, the
// status bar's panes, the analyzer-speed combo and the status bar's
// connection pane and device pop-up menu. The frame builds its windows from
// these tables; the rules here run without a display.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <vector>

namespace mainframe {

// --- toolbars --------------------------------------------------------------------------

enum class EButton
{
    Normal,
    DropDown,
    Check,
    Combo,    // the speed combo stands on it
    ReadOut,       // a read-only text box
    ReadOutLines,  // a read-only text box of two lines (the inrush verdict)
    Separator,
};

// The trace view's drop-down buttons: the Filtering bar's device menu and
// the Viewer View bar's header menu, with the header menu's entries.
constexpr int kFilterByDeviceButton = 33338;
constexpr int kHeadersButton = 33501;
constexpr int kHeaderModeCommands[] = {33503, 33504, 33505};
// The Search bar's go-to button and its menu: the trace view's commands
// that move the view to a cursor or to an object number.
constexpr int kGoToButton = 33455;
struct SGoToEntry
{
    int command;
    const char* text;
};
constexpr SGoToEntry kGoToMenu[] = {
    {33450, "To Trigger Cursor"},
    {33448, "To X- Cursor"},
    {33449, "To Y- Cursor"},
    {33451, "To Object Number"},
};

struct SToolButton
{
    int command;
    EButton kind;
    const char* tip;
    int width = 0;  // read-out boxes: pixels
    // A read-out box of lines: the texts it may be given, each line of
    // which it is made wide enough to show whole (none: width alone).
    std::vector<CString> (*texts)() = nullptr;
};

enum EBar : int
{
    StandardBar,
    AttachDetachBar,
    SearchBar,
    FilteringBar,
    ViewerViewBar,
    InrushBar,
    VBusDroopBar,
    DataReportBar,
    PacketsViewerBar,
    BarCount
};

// Whether a bar is shown at start: by a settings flag or always hidden.
enum class EStartShown
{
    StandardFlag,
    AttachDetachFlag,
    Hidden,
};

struct SToolBarSpec
{
    EBar bar;
    int resource;
    const char* caption;
    EStartShown shown;
    std::vector<SToolButton> buttons;
};

// The toolbars in the order the frame creates them, with the buttons the
// program offers (the Filtering and Viewer View bars leave the commands
// below out).
const std::vector<SToolBarSpec>& ToolBars();
const SToolBarSpec& ToolBar(EBar bar);
// Commands of the Filtering and Viewer View bars that the program does not
// put on them.
const std::vector<int>& UnusedFilteringButtons();
const std::vector<int>& UnusedViewerViewButtons();

// The image strips of the Viewer View and Filtering bars: the pictures a
// button can be given by its image index, each the picture of one of the
// bar's buttons, as it stands at start or in its other state (an expanded
// level, a hidden item). The trace view picks the index that shows its
// state.
struct SBarImage
{
    int command;
    bool otherState;
};
// nullptr for an index beyond the bar's strip or a bar without one.
const SBarImage* BarImage(EBar bar, int image);

// Whether a bar is visible after the frame's creation.
bool ShownAtStart(EBar bar, bool showStandard, bool showAttachDetach);

// --- menus -----------------------------------------------------------------------------

// Entries of a menu that are not commands.
enum EMenuEntry : int
{
    MenuSeparator = 0,
    MenuRecentFiles = -1,  // the recent-file list, between two separators
    MenuNew = -2,          // the File > New submenu
    MenuToolbars = -3,     // the View > Toolbars submenu
    MenuWindowNext = -4,   // the Window menu's steps through the documents
    MenuWindowPrevious = -5,
};

struct SMenuSpec
{
    const char* title;
    std::vector<int> entries;  // command numbers and EMenuEntry values
};

// The main menu bar in order (the frame adds its Window menu before Help),
// and the two submenus.
const std::vector<SMenuSpec>& MainMenus();
const std::vector<int>& NewMenuEntries();
// The Report menu, which the frame puts before Configuration while a trace
// is open, and the Window menu, which it puts before Help.
const SMenuSpec& ReportMenu();
const SMenuSpec& WindowMenu();
// The text of a menu entry that is not a command of the command table
// (MenuWindowNext, MenuWindowPrevious); nullptr for any other.
const char* MenuEntryText(int entry);
// The menu a drop-down button of the Standard bar shows under its arrow
// (empty for other buttons).
const std::vector<int>& DropDownMenu(int command);
const std::vector<int>& ToolbarsMenuEntries();
// Whether a command's menu item carries a check mark.
bool IsCheckItem(int command);
// The menu items with a radio mark: the project modes and the speeds.
bool IsRadioItem(int command);

// --- speed combo ----------------------------------------------------------------------

struct SSpeedItem
{
    const char* text;
    int data;
};
// "Full/Low Speed" (1), "High Speed" (0).
const std::vector<SSpeedItem>& SpeedItems();
// The item selected for an analyzer speed: "High Speed" for 0,
// "Full/Low Speed" for 1 and 2, none (-1) otherwise.
int SpeedSelection(int speed);
// The combo font's height in pixels for a vertical correction factor:
// 12 x (1 - factor), truncated toward zero.
int SpeedComboFontHeight(double verticalCorrection);
constexpr int kSpeedComboWidth = 117;
constexpr int kSpeedComboDropHeight = 220;

// --- status bar --------------------------------------------------------------------------

constexpr int kPaneDeviceState = 59141;
constexpr int kPaneDeviceButton = 59142;
// Pixels at the right end of the emulation pane (pane 1) for its state icon.
constexpr int kDeviceStateIconRoom = 24;
constexpr int kPanePort = 59139;

// What the frame knows of the connection.
struct SConnection
{
    bool simulation = true;
    int portType = 0;          // 2 USB, 4 Ethernet, 8 parallel port
    CString address;           // Ethernet: the board's address text
    int parallelPort = 0;
};

// One status pane: its id (0 for a separator), width (-1 stretches) and
// text.
struct SStatusPane
{
    int id;
    int width;
    CString text;
};

// The five panes right after the frame set them up, for a board type.
std::vector<SStatusPane> StatusPanes(int boardType, const SConnection& connection);
// The connection pane's text at the idle updates (its width stays).
CString PortPaneText(const SConnection& connection);

// The device pop-up menu: its side-bar title and items (command 0 is a
// separator).
constexpr const char* kDeviceMenuTitle = "Device";
constexpr const char* kDeviceButtonCaption = "Device >>";
struct SDeviceMenuItem
{
    int command;
    const char* text;
    int icon;
    // The Activate items start enabled in simulation mode only.
    bool simulationOnly;
};
const std::vector<SDeviceMenuItem>& DeviceMenuItems();

} // namespace mainframe
