/*
 * Describes the main frame's toolbars, menus, speed combo and status panes as constant tables,
 * with small lookups that answer questions about them. The tables are function-local statics,
 * built on the first call and handed out by const reference or pointer, so callers share one copy
 * and may hold on to it. Commands tie the tables together: a number listed in a menu or on a bar
 * is the key for the check, radio, drop-down and image lookups. The status panes are the
 * exception, as they are computed afresh on each call from the board type and the connection.
 * Nothing here creates a window or changes state, so the functions can be called in any order.
 */
#include "app/shell/MainFrameBars.h"

#include "app/analysis/CurvePlot.h"
#include "app/shell/ShellCommands.h"

#include "app/projects/ProjectTexts.h"

#include <iterator>

namespace mainframe {

using namespace shellcmd;

const std::vector<SToolBarSpec>& ToolBars()
{
    // Each row gives bar, resource number, caption, start rule and buttons; a button gives
    // command, kind, tip and, for combos and read-outs, a width in pixels. A command does not
    // identify a button across bars: 112 and 113 are read-outs on both the Inrush and the VBus
    // Droop bar, so a search by command has to stay within one bar. Separators share command 0.
    // The Packets Viewer row has no buttons, so code that walks a row must accept an empty list.
    static const std::vector<SToolBarSpec> bars = {
        {StandardBar, 127, "Standard", EStartShown::StandardFlag,
         {
             {ID_NEW_PROJECT, EButton::DropDown, "New Project"},
             {ID_FILE_OPEN, EButton::Normal, "Open"},
             {ID_VIEW_SAMPLE_FILE, EButton::Normal, "Open Sample File"},
             {ID_FILE_SAVE, EButton::Normal, "Save"},
             {ID_EDIT_CUT, EButton::Normal, "Cut"},
             {ID_EDIT_COPY, EButton::Normal, "Copy"},
             {ID_EDIT_PASTE, EButton::Normal, "Paste"},
             {ID_LAST_CUSTOM_PROJECT, EButton::Normal, "Last saved project"},
             {ID_RUN_DEFAULT_PROJECT, EButton::DropDown, "Run Default project"},
             {ID_STOP, EButton::Normal, "Stop"},
             {ID_SPEED_COMBO, EButton::Combo, "", kSpeedComboWidth},
             {ID_DEFAULT_DATA_BLOCKS, EButton::Normal, "Default Data Blocks"},
             {ID_MNEMONICS, EButton::Normal, "Mnemonics"},
             {ID_PROTOCOL_ERRORS, EButton::Normal, "protocol errors"},
             {ID_OPEN_USER_DATA, EButton::Normal, "Open User Data Folder"},
             {ID_CONTEXT_HELP, EButton::Normal, "Help"},
         }},
        {AttachDetachBar, 689, "Attach-Detach", EStartShown::AttachDetachFlag,
         {
             {ID_DETACH_DEVICE, EButton::Normal, "Detach Device"},
             {ID_ATTACH_DEVICE, EButton::Normal, "Attach Device"},
             {ID_DETACH_AND_ATTACH, EButton::Normal, "Detach And Attach after 5 s"},
         }},
        {SearchBar, 702, "Search", EStartShown::Hidden,
         {
             {33286, EButton::Normal, "Search"},
             {33287, EButton::Normal, "Search Next"},
             {33288, EButton::Normal, "Search Previous"},
             {33282, EButton::Normal, "Search For Bookmark"},
             {kGoToButton, EButton::Normal, "Go to pointers or object number"},
         }},
        {FilteringBar, 715, "Filtering", EStartShown::Hidden,
         {
             {33327, EButton::Normal, "Filtering Dialog"},
             {33357, EButton::Normal, "Enable/Disable Filtering"},
             {33646, EButton::Normal, "Show/Hide Non-Control Transfers"},
             {33311, EButton::Normal, "Show/Hide Transfers"},
             {33312, EButton::Normal, "Show/Hide Splits"},
             {33313, EButton::Normal, "Show/Hide Transactions"},
             {33328, EButton::Normal, "Filter All SOF Packets"},
             {33329, EButton::Normal, "Filter all Nak Transactions"},
             {33330, EButton::Normal, "Filter All Keep Alive Events"},
             {33338, EButton::Normal, "Filter by Device Address"},
             {33512, EButton::Normal, "Show/Hide Idle Time"},
         }},
        {ViewerViewBar, 707, "Viewer View", EStartShown::Hidden,
         {
             {33295, EButton::Normal, "Expand/Close Transfers"},
             {33297, EButton::Normal, "Expand/Close Splits"},
             {33296, EButton::Normal, "Expand/Close Transactions"},
             {33310, EButton::Normal, "Expand/Close Packets"},
             {33410, EButton::Normal, "Open/Close Interpret Data"},
             {33501, EButton::DropDown, "Show/Hide Headers"},
             {33307, EButton::Normal, "Zoom In"},
             {33308, EButton::Normal, "Zoom Out"},
             {33353, EButton::Normal, "Full Screen"},
             {ID_STATISTICAL_REPORT, EButton::Normal, "Statistical Report"},
             {33306, EButton::Normal, "Show/Hide Wave Form"},
             {33495, EButton::Normal, "Assignment Dialog"},
             {33302, EButton::Normal, "Note To SMP"},
             {33219, EButton::Normal, "Display Setting"},
         }},
        {InrushBar, 191, "Inrush Current", EStartShown::Hidden,
         {
             {112, EButton::ReadOut, "", 150},
             {113, EButton::ReadOut, "", 150},
             {114, EButton::ReadOutLines, "", 200, curveplot::BarVerdictTexts},
             {32772, EButton::Normal, "Zoom In"},
             {32774, EButton::Normal, "Zoom Out"},
             {32785, EButton::Normal, "Best Fit"},
             {32781, EButton::Check, "Cursor"},
             {33134, EButton::Check, "Grids"},
             {33177, EButton::Check, "Show/Hide Curve Information"},
         }},
        {VBusDroopBar, 919, "VBus Droop Measurement", EStartShown::Hidden,
         {
             {112, EButton::ReadOut, "", 150},
             {113, EButton::ReadOut, "", 150},
             {33550, EButton::Normal, "Zoom In"},
             {33551, EButton::Normal, "Zoom Out"},
             {33552, EButton::Normal, "Best Fit"},
             {33553, EButton::Check, "Cursor"},
             {33554, EButton::Check, "Grids"},
             {33555, EButton::Check, "Show/Hide Curve Information"},
         }},
        {DataReportBar, 5130, "Data Report", EStartShown::Hidden,
         {
             {4519, EButton::Normal, " Search Data Pattern (Ctrl+F)"},
             {4520, EButton::Normal, "Search Data Forward  (F3)"},
             {4521, EButton::Normal, "Search Data Backward  (F4)"},
             {4522, EButton::Normal, "Go To (Ctrl+G)"},
             {0, EButton::Separator, ""},
             {32819, EButton::Normal, "Data Report Statistics (Ctrl+T)"},
             {32820, EButton::Normal, "Histogram (Ctrl+H)"},
             {0, EButton::Separator, ""},
             {32805, EButton::Normal, "Zoom In (Ctrl++)"},
             {32806, EButton::Normal, "Zoom Out (Ctrl+-)"},
             {32807, EButton::Normal, "Zoom To"},
             {0, EButton::Separator, ""},
             {4528, EButton::Normal, "Data Report Setting (Ctrl+E)"},
             {0, EButton::Separator, ""},
             {32803, EButton::Normal, "Print (Ctrl+P)"},
             {32804, EButton::Normal, "Print Preview"},
         }},
        {PacketsViewerBar, 193, "Packets Viewer", EStartShown::Hidden, {}},
    };
    return bars;
}

const SToolBarSpec& ToolBar(EBar bar)
{
    // The row is found by its bar field and not by position, so the table can be put in another
    // creation order without touching this lookup.
    for (const SToolBarSpec& spec : ToolBars()) {
        if (spec.bar == bar)
            return spec;
    }
    // A value with no row, such as BarCount, gets the first row, the Standard bar. The reference
    // is therefore valid for any argument, but the caller can tell a miss only by comparing the
    // row's bar field with what it asked for.
    return ToolBars().front();
}

const std::vector<int>& UnusedFilteringButtons()
{
    // None of these stands in the Filtering row of ToolBars(). A command that is put on the bar
    // has to leave this list, or the two tables contradict each other.
    static const std::vector<int> ids = {33644, 33346, 33344, 33345, 33347, 33348, 33349, 33511, 33358};
    return ids;
}

const std::vector<int>& UnusedViewerViewButtons()
{
    // Kept apart from the Viewer View row of ToolBars() in the same way: no number is in both.
    static const std::vector<int> ids = {33290, 33292, 33291, 33294, 33409};
    return ids;
}

// The position in a strip is the image index, so inserting or moving an entry shifts the meaning
// of the indices after it. The Viewer View strip has 19 pictures and the Filtering strip 20.
// Viewer image 3 is {33297, false}, the start picture of that button; Filtering image 11 is
// {33646, true}, the first of the other states. No fixed offset leads from a Filtering button to
// its other picture, since 33338 has none and 33357 comes after 33330. The arrays are static
// because the returned pointer points into them.
const SBarImage* BarImage(EBar bar, int image)
{
    // Two pictures a button for the level switches of the Viewer View bar
    // (the other state first), then one for each further button.
    static const SBarImage viewer[] = {
        {33295, true},  {33295, false}, {33297, true},  {33297, false}, {33296, true},
        {33296, false}, {33310, true},  {33310, false}, {33410, true},  {33410, false},
        {33501, false}, {33307, false}, {33308, false}, {33353, false}, {ID_STATISTICAL_REPORT, false},
        {33306, false}, {33495, false}, {33302, false}, {33219, false},
    };
    // The Filtering bar's buttons in order, then the other states of its
    // switches.
    static const SBarImage filtering[] = {
        {33327, false}, {33357, false}, {33646, false}, {33311, false}, {33312, false},
        {33313, false}, {33328, false}, {33329, false}, {33330, false}, {33338, false},
        {33512, false}, {33646, true},  {33311, true},  {33312, true},  {33313, true},
        {33328, true},  {33329, true},  {33330, true},  {33357, true},  {33512, true},
    };
    // The generic parameter keeps the array type, so std::size sees each strip's own length
    // although the two differ. The sign is tested first, and the length is cast to int so that the
    // comparison stays signed.
    auto pick = [image](const auto& strip) -> const SBarImage* {
        return image >= 0 && image < static_cast<int>(std::size(strip)) ? &strip[image] : nullptr;
    };
    switch (bar) {
    case ViewerViewBar:
        return pick(viewer);
    case FilteringBar:
        return pick(filtering);
    default:
        return nullptr;
    }
}

bool ShownAtStart(EBar bar, bool showStandard, bool showAttachDetach)
{
    // The bar's row decides which flag counts; the other flag is ignored. A bar without a row
    // follows showStandard, because ToolBar() then returns the Standard row.
    switch (ToolBar(bar).shown) {
    case EStartShown::StandardFlag:
        return showStandard;
    case EStartShown::AttachDetachFlag:
        return showAttachDetach;
    // There is no default label, so a compiler that checks enum switches can point out a new
    // EStartShown value not handled here; until it is, such a bar starts hidden.
    case EStartShown::Hidden:
        break;
    }
    return false;
}

const std::vector<SMenuSpec>& MainMenus()
{
    // Positive numbers are commands, while zero and negative ones are EMenuEntry values, so a
    // command must never be 0 or below. MenuNew and MenuToolbars only mark where a submenu goes;
    // their contents come from NewMenuEntries() and ToolbarsMenuEntries(). The order of the menus
    // matters as well: Run has index 3, and a menu inserted before it would move it.
    static const std::vector<SMenuSpec> menus = {
        // The RAM-format save is offered by the trace's own menu only.
        {"&File",
         {MenuNew, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS, MenuSeparator, MenuRecentFiles, MenuSeparator,
          ID_APP_EXIT}},
        {"&Edit", {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE}},
        {"&View",
         {ID_VIEW_SAMPLE_FILE, ID_VIEW_TIMING_FILE, ID_VIEW_INRUSH_FILE, ID_VIEW_PLAY_FILE, MenuSeparator,
          MenuToolbars, MenuSeparator, 33405, 33566, 33568, ID_SHOW_KEEP_ALIVE_BAR, 33661, 33662, 33679,
          ID_SHOW_TA_LINK_MESSAGE,
          MenuSeparator, ID_SHOW_HARDWARE_PANEL}},
        // Fourth, as the mode entries expect; they go above these.
        {"&Run",
         {ID_OTG_DUAL_ROLE_PROJECT, ID_RUN_DEFAULT_PROJECT, ID_INRUSH_CURRENT,
          ID_UNCONFIGURED_CURRENT, ID_SUSPEND_CURRENT, ID_OPERATING_CURRENT, ID_VBUS_MEASUREMENT,
          ID_VBUS_DROOP_MEASUREMENT, MenuSeparator, ID_STOP}},
        // The speed entries only on boards whose speed the user chooses.
        {"&Configuration",
         {ID_EASY_MODE, ID_ADVANCE_MODE, ID_CUSTOM_MODE, MenuSeparator, ID_FULL_LOW_SPEED, ID_HIGH_SPEED}},
        {"&Setting",
         {ID_PROTOCOL_ERRORS, ID_DEFAULT_DATA_BLOCKS, ID_MNEMONICS, ID_VIEWER_CONFIG, MenuSeparator,
          ID_LOAD_DISPLAY_SETTING, ID_SAVE_DISPLAY_SETTING_AS, ID_CACHE_MEMORY, ID_SET_DEFAULT_PROJECT}},
        {"&Tools",
         {ID_CALCULATOR, ID_PAINT_BRUSH, ID_NOTE_PAD, ID_COMPARE_FILES, MenuSeparator, ID_DISPLAY_SETTING,
          ID_OPEN_USER_DATA, ID_FILE_CONVERSION}},
        {"&Utility",
         {ID_ATTACH_DEVICE, ID_DETACH_DEVICE, ID_DETACH_AND_ATTACH, MenuSeparator, ID_CAPTURE_SCREEN, MenuSeparator,
          ID_SELF_TEST, ID_VIEW_SCAN_DESCRIPTORS}},
        {"&Help", {ID_HELP_FINDER, ID_CHECK_UPDATES, MenuSeparator, ID_APP_ABOUT}},
    };
    return menus;
}

const SMenuSpec& ReportMenu()
{
    static const SMenuSpec menu = {projecttexts::kReportMenu,
                                   {ID_STATISTICAL_REPORT, ID_DATA_REPORT, ID_VIEWER_DATA_REPORT}};
    return menu;
}

const SMenuSpec& WindowMenu()
{
    // Only the first entry is a command; the two steps are negative markers whose wording comes
    // from MenuEntryText().
    static const SMenuSpec menu = {"&Window", {ID_WINDOW_CLOSE_ALL, MenuWindowNext, MenuWindowPrevious}};
    return menu;
}

const char* MenuEntryText(int entry)
{
    // The ampersand marks the access key. Separators, submenu markers and ordinary commands all
    // end in nullptr, so the result has to be tested before a string is made of it.
    switch (entry) {
    case MenuWindowNext:
        return "&Next";
    case MenuWindowPrevious:
        return "&Previous";
    default:
        return nullptr;
    }
}

const std::vector<int>& DropDownMenu(int command)
{
    // The two commands answered here are the ones that ToolBars() marks DropDown on the Standard
    // bar. The headers button 33501 is a drop-down too, but it gets the empty list, as its entries
    // are in kHeaderModeCommands.
    static const std::vector<int> newProject = {ID_ANALYZER_PROJECT, ID_NEW_ADVANCED_EMULATION, ID_NEW_EASY_EMULATION,
                                                ID_OTG_PROJECT};
    static const std::vector<int> defaultProject = {ID_SET_DEFAULT_PROJECT};
    // A static empty list, because the function returns a reference and a temporary would be gone
    // before the caller could read it.
    static const std::vector<int> none;
    if (command == ID_NEW_PROJECT)
        return newProject;
    if (command == ID_RUN_DEFAULT_PROJECT)
        return defaultProject;
    return none;
}

const std::vector<int>& NewMenuEntries()
{
    static const std::vector<int> entries = {ID_FILE_NEW_DATABLOCKS, ID_NEW_SCRIPT};
    return entries;
}

const std::vector<int>& ToolbarsMenuEntries()
{
    // The entries do not match the rows of ToolBars() one to one: the keep-alive entry has no row
    // there, and the Packets Viewer bar has no entry here. The entries above the separator are all
    // check items in IsCheckItem(); ID_SORT_TOOLBARS is a plain command.
    static const std::vector<int> entries = {ID_VIEW_MAIN_TOOLBAR, ID_BAR_ATTACH_DETACH, ID_BAR_KEEP_ALIVE,
                                             ID_BAR_SEARCH,        ID_BAR_VIEWER_VIEW,   ID_BAR_FILTERING,
                                             ID_BAR_INRUSH,        ID_BAR_VBUS_DROOP,    ID_BAR_DATA_REPORT,
                                             MenuSeparator,        ID_SORT_TOOLBARS};
    return entries;
}

bool IsCheckItem(int command)
{
    // An item added to a menu stays without a check mark until its command is listed here. The
    // bare numbers are entries of the View menu. ID_BAR_KEEP_ALIVE and ID_SHOW_KEEP_ALIVE_BAR are
    // two different commands, one in the Toolbars submenu and one in View itself, and both are
    // needed.
    switch (command) {
    case ID_VIEW_MAIN_TOOLBAR:
    case ID_BAR_ATTACH_DETACH:
    case ID_BAR_SEARCH:
    case ID_BAR_VIEWER_VIEW:
    case ID_BAR_FILTERING:
    case ID_BAR_INRUSH:
    case ID_BAR_VBUS_DROOP:
    case ID_BAR_DATA_REPORT:
    case ID_SHOW_HARDWARE_PANEL:
    case ID_SHOW_TA_LINK_MESSAGE:
    case ID_ATTACH_DEVICE:
    case ID_DETACH_DEVICE:
    case ID_DETACH_AND_ATTACH:
    case 33405:
    case 33566:
    case 33568:
    case 33661:
    case 33662:
    case 33679:
    case ID_BAR_KEEP_ALIVE:
    case ID_SHOW_KEEP_ALIVE_BAR:
        return true;
    default:
        return false;
    }
}

bool IsRadioItem(int command)
{
    // Modes and speeds are two independent choices in the Configuration menu. In wxWidgets
    // adjacent radio items form one group, so the separator between them in MainMenus() matters.
    switch (command) {
    case ID_EASY_MODE:
    case ID_ADVANCE_MODE:
    case ID_CUSTOM_MODE:
    case ID_FULL_LOW_SPEED:
    case ID_HIGH_SPEED:
        return true;
    default:
        return false;
    }
}

const std::vector<SSpeedItem>& SpeedItems()
{
    // The data value is not the item's position: item 0 carries 1 and item 1 carries 0.
    // SpeedSelection() has these positions written into it, so reordering the items means changing
    // it too.
    static const std::vector<SSpeedItem> items = {{"Full/Low Speed", 1}, {"High Speed", 0}};
    return items;
}

int SpeedSelection(int speed)
{
    // Returns a position in SpeedItems(), not a speed. Speed 0 gives position 1, "High Speed",
    // whose data is 0 again; speed 2 gives position 0, whose data is 1, so 1 and 2 cannot be told
    // apart from the selection.
    if (speed == 0)
        return 1;
    if (speed == 1 || speed == 2)
        return 0;
    return -1;
}

int SpeedComboFontHeight(double verticalCorrection)
{
    // The cast drops the fraction: a factor of 0.1 gives 10.8 and so 10 pixels, 0 leaves 12, and a
    // negative factor enlarges, -0.25 giving 15.
    return static_cast<int>(12.0 * (1.0 - verticalCorrection));
}

// --- status bar --------------------------------------------------------------------------

namespace {

// Carries both results of portText(), so that set-up and idle updates share one set of rules:
// StatusPanes() uses width and text, PortPaneText() the text alone.
struct SPortText
{
    int width;
    CString text;
};

// The connection pane's width and text at set-up (atSetUp) or at the idle
// updates; width -1: unchanged.
SPortText portText(const SConnection& c, bool atSetUp)
{
    // Simulation is tested before the port type, so a port type, address or port number left in
    // the connection has no effect. A default SConnection ends here.
    if (c.simulation)
        return {92, "Simulation Mode"};
    CString text;
    switch (c.portType) {
    case 2:
        return {50, "   USB"};
    case 4:
        // The two wordings differ by one leading blank, so the first idle update shifts the text
        // slightly. The 0x is added here, so the address must come without it: "1A" becomes
        // "Ethernet: 0x1A". Format takes printf-style arguments, hence the c_str().
        text.Format(atSetUp ? "Ethernet: 0x%s" : " Ethernet: 0x%s", c.address.c_str());
        return {153, text};
    case 8:
        text.Format("LPT%d", c.parallelPort);
        return {25, text};
    default:
        // Reached for a port type other than 2, 4 or 8 when simulation is off. The -1 must not get
        // into the pane table, where it would mean a stretching pane; StatusPanes() replaces it
        // with 92.
        return {-1, "Simulation mode"};
    }
}

} // namespace

std::vector<SStatusPane> StatusPanes(int boardType, const SConnection& connection)
{
    const bool emulationBoard = boardType >= 2;
    const SPortText port = portText(connection, true);
    // Positions count as well as ids: CMainFrame::ShowEmulationStatus() writes to field 1, so the
    // device state must stay second. Board types below 2 keep the device button's pane but at
    // width 0, which hides it. For type 1 in simulation the widths are -1, 180, 0, 92, 0; for type
    // 2 on USB they are -1, 180, 65, 50, 0.
    return {
        {0, -1, ""},
        {kPaneDeviceState, 180, emulationBoard ? "Tarvenel B_Device:   Inactive" : "Device Emulation: N/A"},
        {kPaneDeviceButton, emulationBoard ? 65 : 0, emulationBoard ? "" : "------"},
        // An unknown port keeps the pane's default width.
        {kPanePort, port.width < 0 ? 92 : port.width, port.text},
        {0, 0, ""},
    };
}

CString PortPaneText(const SConnection& connection)
{
    return portText(connection, false).text;
}

const std::vector<SDeviceMenuItem>& DeviceMenuItems()
{
    // The first two entries open the same windows as the matching Run commands, since
    // CMainFrame::BindEmulation() gives them the same handlers. The table does not look at the
    // board type; CMainFrame::OnShowOtgDualRole() refuses boards below type 2 when the entry is
    // chosen.
    static const std::vector<SDeviceMenuItem> items = {
        {ID_DEVICE_OPEN_OTG, "Open OTG Dual-Role Device Dialog", 907, false},
        {ID_DEVICE_OPEN_EMULATION, "Open Device Emulation Dialog", 911, false},
        {0, "", 0, false},
        {ID_DEVICE_ACTIVATE_OTG, "Activate OTG Dual-Role Device", 449, true},
        {ID_DEVICE_ACTIVATE_EMULATION, "Activate Device Emulation", 449, true},
    };
    return items;
}

} // namespace mainframe
