/*
 * Keeps the main frame's commands in one table and translates between command numbers and wx ids.
 * Code that builds a menu or bar takes the text and tip from the row and the id from WxId; when wx
 * reports an event, CommandOf leads back from the id to the number, and FindCommand from the
 * number to the row. The rows never change after they are built, while the id translation belongs
 * to the shared table in commandids, so other users of that table see the same ids.
 */
#include "app/shell/ShellCommands.h"

#include "app/controls/CommandIds.h"

#include "app/projects/ProjectTexts.h"

#include <map>
#include <wx/defs.h>
#include <wx/window.h>

namespace shellcmd {

// Returns the same vector on each call, so references and row pointers taken from it stay good
// while the program runs. A row holds plain pointers to texts and owns none of them; a text added
// here must therefore last as long as the table, as string literals do. An empty text means there
// is nothing to show, and some rows, such as the speed combo's, have neither text nor tip.
const std::vector<SCommand>& Commands()
{
    // Built at the first call, not at program start. In a menu text '&' marks the access key and a
    // tab sets off the accelerator: "&Save\tCtrl+S" shows Save, with S as its key and Ctrl+S
    // beside it. The project rows take their texts from projecttexts, the ID_RUN_ rows for easy
    // and advanced mode from the plain lists and the matching ID_NEW_ rows from the lists with a
    // key, so a change there shows up here. Six rows for message switches, from 33405 to 33679,
    // carry bare numbers with no name in the enum; code that handles them must use the same
    // numbers.
    static const std::vector<SCommand> commands = {
        {ID_FILE_NEW_DATABLOCKS, "&Data Blocks", "New Data Blocks"},
        {ID_FILE_OPEN, "&Open...\tCtrl+O", "Open"},
        {ID_FILE_SAVE, "&Save\tCtrl+S", "Save"},
        {ID_FILE_SAVE_AS, "Save &As...", "Save As"},
        {ID_FILE_SAVE_RAM, "Save As RAM Format", ""},
        {ID_APP_EXIT, "E&xit", ""},
        {ID_EDIT_CUT, "Cu&t\tCtrl+X", "Cut"},
        {ID_EDIT_COPY, "&Copy\tCtrl+C", "Copy"},
        {ID_EDIT_PASTE, "&Paste\tCtrl+V", "Paste"},
        {ID_HELP_FINDER, "&Help Topics", "Help"},
        {ID_CONTEXT_HELP, "Help", "Help"},
        {ID_DEFAULT_HELP, "", ""},
        {ID_CHECK_UPDATES, "Check for &updates ...", ""},
        {ID_APP_ABOUT, "&About Ostrelva...", ""},
        {ID_VIEW_SAMPLE_FILE, "Sample &File", "Open Sample File"},
        {ID_VIEW_TIMING_FILE, "Timing &Analyzer File", ""},
        {ID_VIEW_INRUSH_FILE, "&Inrush Current File", ""},
        {ID_VIEW_PLAY_FILE, "&Performance Analyzer Review", ""},
        {ID_VIEW_MAIN_TOOLBAR, "&Main Toolbar", ""},
        {ID_NEW_PROJECT, "New Project",
         "Create New  Project, Right side popup will create project based on your latest setting."},
        {ID_SHOW_PROJECT_BAR, "", ""},
        {ID_LAST_CUSTOM_PROJECT, "Last saved project", "Open Last saved Analyzer/Host Exerciser Project."},
        {ID_RUN_DEFAULT_PROJECT, "Default Analyzer/Host Exerciser &Project", "Run Default project"},
        {ID_STOP, "Stop", "Stop"},
        {ID_SPEED_COMBO, "", ""},
        {ID_DEFAULT_DATA_BLOCKS, "&Data Blocks", "Default Data Blocks"},
        {ID_MNEMONICS, "Mnemonics", "Mnemonics"},
        {ID_PROTOCOL_ERRORS, "&Protocol Errors", "protocol errors"},
        {ID_OPEN_USER_DATA, "Open User Data Folder", "Open User Data Folder"},
        {ID_SYSTEM_SETTINGS, "System Settings", ""},
        {ID_VIEWER_CONFIG, "Viewer Config", "Viewer Config"},
        {ID_DISPLAY_SETTING, "&Display Setting...", "Display Setting"},
        {ID_HARDWARE_PANEL, "HardWare Panel", ""},
        {ID_FILE_CONVERSION, "File Conversion", ""},
        {ID_INRUSH_CURRENT, "&Inrush Current Measurement", ""},
        {ID_UNCONFIGURED_CURRENT, "&UnConfigured Current Measurement", ""},
        {ID_SUSPEND_CURRENT, "&Suspend Current Measurement", ""},
        {ID_OPERATING_CURRENT, "&Operating Current Measurement", ""},
        {ID_WINDOW_CLOSE_ALL, "Close &All", ""},
        {ID_EASY_MODE, "&Easy Mode", ""},
        {ID_ADVANCE_MODE, "&Advance Mode", ""},
        {ID_CUSTOM_MODE, "Custom Mode", ""},
        {ID_EASY_TO_CUSTOM, "Easy Mode-Switch to Custom Mode", ""},
        {ID_CUSTOM_TO_ADVANCED, "Custom Mode-Switch to Advanced Mode", ""},
        {ID_ADVANCED_TO_EASY, "Advanced Mode-Switch to Easy Mode", ""},
        {ID_RUN_EASY_CAPTURE, projecttexts::kEasyMenu[projecttexts::kindCapture], ""},
        {ID_RUN_EASY_PERFORMANCE, projecttexts::kEasyMenu[projecttexts::kindPerformance], ""},
        {ID_RUN_EASY_EMULATION, projecttexts::kEasyMenu[projecttexts::kindEmulation], ""},
        {ID_RUN_ADVANCED_CAPTURE, projecttexts::kAdvancedMenu[projecttexts::kindCapture], "Open last Advanced Data Capture Project"},
        {ID_RUN_ADVANCED_PERFORMANCE, projecttexts::kAdvancedMenu[projecttexts::kindPerformance],
         "Open last Advanced Performance Analyzer Project"},
        {ID_RUN_ADVANCED_EMULATION, projecttexts::kAdvancedMenu[projecttexts::kindEmulation], ""},
        {ID_NEW_EASY_CAPTURE, projecttexts::kEasyMenuWithKey[projecttexts::kindCapture], ""},
        {ID_NEW_EASY_PERFORMANCE, projecttexts::kEasyMenuWithKey[projecttexts::kindPerformance], ""},
        {ID_NEW_EASY_EMULATION, projecttexts::kEasyMenuWithKey[projecttexts::kindEmulation], ""},
        {ID_NEW_ADVANCED_CAPTURE, projecttexts::kAdvancedMenuWithKey[projecttexts::kindCapture], ""},
        {ID_NEW_ADVANCED_PERFORMANCE, projecttexts::kAdvancedMenuWithKey[projecttexts::kindPerformance], ""},
        {ID_NEW_ADVANCED_EMULATION, projecttexts::kAdvancedMenuWithKey[projecttexts::kindEmulation], ""},
        {ID_STATISTICAL_REPORT, "&Statistical Report", "Statistical Report"},
        {ID_DATA_REPORT, "&Data Report", "Data Report"},
        {ID_VIEWER_DATA_REPORT, "&Viewer Data Report...", "Data payloads of the trace per device and endpoint"},
        {ID_DETACH_DEVICE, "&Detach Device", "Detach Device"},
        {ID_ATTACH_DEVICE, "&Attach Device", "Attach Device"},
        {ID_DETACH_AND_ATTACH, "Detach And Attach ", "Detach And Attach after 5 s"},
        {ID_FORCE_ATTACH, "Force  Attach", "Press Button to Attach"},
        {ID_CAPTURE_SCREEN, "&Capture Screen", ""},
        {ID_CALCULATOR, "Ca&lculator", ""},
        {ID_PAINT_BRUSH, "&Paint Brush", ""},
        {ID_NOTE_PAD, "&Note Pad", ""},
        {ID_SELF_TEST, "Self Test", ""},
        {ID_VIEW_SCAN_DESCRIPTORS, "View Scan Des&criptors", ""},
        {ID_LOAD_DISPLAY_SETTING, "&Load Display Setting", ""},
        {ID_SAVE_DISPLAY_SETTING_AS, "Sa&ve Display Setting As...", ""},
        {ID_SHOW_HARDWARE_PANEL, "Show Hardware Panel", ""},
        {ID_SHOW_TA_LINK_MESSAGE, "Show Timing Analyzer &Link Message", ""},
        {ID_BAR_ATTACH_DETACH, "&Attach / Detach", ""},
        {ID_BAR_SEARCH, "&Search", ""},
        {ID_BAR_VIEWER_VIEW, "&Viewer View", ""},
        {ID_BAR_FILTERING, "&Filtering", ""},
        {ID_BAR_INRUSH, "&Inrush Current", ""},
        {ID_BAR_VBUS_DROOP, "VBus D&roop Measurement", ""},
        {ID_BAR_DATA_REPORT, "&Data Report", ""},
        {ID_SORT_TOOLBARS, "Sort  Toolbars", ""},
        {ID_FULL_SCREEN, "Full Screen", "Full Screen"},
        {ID_RESTORE_VIEW, "Restore View", "Restore View"},
        {33405, "Show Filtering &Message", ""},
        {33566, "Show NC&X Save Confirm Message", ""},
        {33568, "Show Non-Standard Clock Alert", ""},
        {33661, "Show Notify &Extra Descriptor Message", ""},
        {33662, "Show ZUV &Assignment Message", ""},
        {33679, "Show VBus Warning Message", ""},
        {ID_DEVICE_OPEN_OTG, "Open OTG Dual-Role Device Dialog", ""},
        {ID_DEVICE_OPEN_EMULATION, "Open Device Emulation Dialog", ""},
        {ID_DEVICE_ACTIVATE_OTG, "Activate OTG Dual-Role Device", ""},
        {ID_DEVICE_ACTIVATE_EMULATION, "Activate Device Emulation", ""},
        {ID_CACHE_MEMORY, "Cache Memory", ""},
        {ID_COMPARE_FILES, "Compare &Files", ""},
        {ID_ANALYZER_PROJECT, "Analyzer/Host Exerciser Project\tAlt+F1", ""},
        {ID_OTG_PROJECT, "Advanced OTG Dual-Role Device Project\tAlt+F11", ""},
        {ID_SET_DEFAULT_PROJECT, "Set &As Default Project", ""},
        {ID_OTG_DUAL_ROLE_PROJECT, "Advanced OTG Dual-Role Device Project", ""},
        {ID_VBUS_MEASUREMENT, "&VBus Measurement", ""},
        {ID_VBUS_DROOP_MEASUREMENT, "VBus &Droop Measurement", ""},
        {ID_NEW_SCRIPT, "&Script", ""},
        {ID_STOP_KEEP_ALIVE, "Host Exerciser is sending SOFs\\KeepAlives, Stop Sending SOFs",
         "Host Exerciser is sending SOFs\\KeepAlives, Stop Sending SOFs"},
        {ID_BAR_KEEP_ALIVE, "Exerciser Continue &Generating SOFs\\KeepAlives", ""},
        {ID_SHOW_KEEP_ALIVE_BAR, "Show Exerciser Continue &Generating SOFs\\KeepAlives Toolbar", ""},
        {ID_FULL_LOW_SPEED, "Full\\&Low Speed", ""},
        {ID_HIGH_SPEED, "&High Speed", ""},
    };
    return commands;
}

// Takes a command number, not a wx id; an id from an event has to go through CommandOf first. The
// result points into the shared table, so the caller must not delete it.
const SCommand* FindCommand(int id)
{
    // A plain search from the top, fast enough for a table of this size. If two rows had the same
    // number, the first would win and the second could never be found, so a new row needs a number
    // of its own.
    for (const SCommand& command : Commands()) {
        // For example, 33117 stops at the Save row, while 33567 matches nothing, although 33566
        // and 33568 both have rows.
        if (command.id == id)
            return &command;
    }
    // Callers have to test for null before they read a text. A row that was found can still have
    // empty texts, so the two cases need separate checks.
    return nullptr;
}

// Needed wherever a command number is handed to wx. Many of the numbers are above 32767, the
// highest id a wx menu takes: Stop is 32825, which read as a signed 16-bit value would become
// -32711. The translated id is good for this run only and should not be stored in place of the
// command number.
int WxId(int command)
{
    return commandids::WxId(command);
}

// The way back for event handlers, which receive the wx id: the id that WxId gave for 33500 leads
// to 33500 again. A result of 0 means that the id belongs to no command, so a handler should test
// for it before acting on the number.
int CommandOf(int wxId)
{
    // Both directions use the same table in commandids; an id taken from anywhere else would not
    // find its way back to a command.
    return commandids::CommandOf(wxId);
}

} // namespace shellcmd
