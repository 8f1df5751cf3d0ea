// The main frame's commands as data: one row per command with its number,
// menu text and tip. Menus and toolbars are built from these rows, and the
// numbers reach wx through the program's one table (app/controls/
// CommandIds.h): wx menu ids must stay at or below 32767, so each number
// gets an id from wx's allocator the first time it is asked for (the
// standard commands keep wx's own ids).
#pragma once

#include "app/controls/CommandIds.h"

#include <string>
#include <vector>

namespace shellcmd {

// Command numbers of the main frame.
enum : int
{
    ID_FILE_NEW_DATABLOCKS = 33155,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 33117,
    ID_FILE_SAVE_AS = 33118,
    ID_FILE_SAVE_RAM = 33690,
    ID_APP_EXIT = commandids::ID_APP_EXIT,
    ID_EDIT_CUT = commandids::ID_EDIT_CUT,
    ID_EDIT_COPY = commandids::ID_EDIT_COPY,
    ID_EDIT_PASTE = commandids::ID_EDIT_PASTE,
    ID_HELP_FINDER = commandids::ID_HELP_FINDER,   // Help > Help Topics
    ID_CONTEXT_HELP = 57669,  // the Standard bar's Help button
    ID_DEFAULT_HELP = 57671,  // help asked for where no window has a topic of its own
    ID_APP_ABOUT = commandids::ID_APP_ABOUT,
    ID_VIEW_SAMPLE_FILE = 32919,
    ID_VIEW_TIMING_FILE = 32902,
    ID_VIEW_INRUSH_FILE = 32935,
    ID_VIEW_PLAY_FILE = 32908,
    ID_VIEW_MAIN_TOOLBAR = 59392,
    ID_NEW_PROJECT = 33683,
    ID_SHOW_PROJECT_BAR = 33670,
    ID_LAST_CUSTOM_PROJECT = 33667,
    ID_RUN_DEFAULT_PROJECT = 33500,
    ID_STOP = 32825,
    ID_SPEED_COMBO = 33232,
    ID_DEFAULT_DATA_BLOCKS = 32928,
    ID_MNEMONICS = 32925,
    ID_PROTOCOL_ERRORS = 32924,
    ID_OPEN_USER_DATA = 33692,
    ID_SYSTEM_SETTINGS = 32923,
    ID_VIEWER_CONFIG = 32972,
    ID_DISPLAY_SETTING = 32973,
    ID_HARDWARE_PANEL = 32817,
    ID_FILE_CONVERSION = 32921,
    // Measurements.
    ID_INRUSH_CURRENT = 32865,
    ID_UNCONFIGURED_CURRENT = 33137,
    ID_SUSPEND_CURRENT = 33101,
    ID_OPERATING_CURRENT = 33124,
    ID_WINDOW_CLOSE_ALL = 32853,
    // Modes and projects.
    ID_EASY_MODE = 33258,
    ID_ADVANCE_MODE = 33257,
    ID_CUSTOM_MODE = 33668,
    ID_EASY_TO_CUSTOM = 33157,
    ID_CUSTOM_TO_ADVANCED = 33665,
    ID_ADVANCED_TO_EASY = 32964,
    ID_RUN_EASY_CAPTURE = 32896,
    ID_RUN_EASY_PERFORMANCE = 32965,
    ID_RUN_EASY_EMULATION = 33491,
    ID_RUN_ADVANCED_CAPTURE = 32930,
    ID_RUN_ADVANCED_PERFORMANCE = 32931,
    ID_RUN_ADVANCED_EMULATION = 33608,
    ID_NEW_EASY_CAPTURE = 33154,
    ID_NEW_EASY_PERFORMANCE = 33156,
    ID_NEW_EASY_EMULATION = 33471,
    ID_NEW_ADVANCED_CAPTURE = 33152,
    ID_NEW_ADVANCED_PERFORMANCE = 33153,
    ID_NEW_ADVANCED_EMULATION = 33610,
    // Report menu.
    ID_STATISTICAL_REPORT = 33220,
    ID_DATA_REPORT = 33221,
    // A viewer data report of the active trace (the trace view takes it).
    ID_VIEWER_DATA_REPORT = 33230,
    // Attach and detach.
    ID_DETACH_DEVICE = 33225,
    ID_ATTACH_DEVICE = 33223,
    ID_DETACH_AND_ATTACH = 33224,
    // Device pop-up menu of the status bar.
    ID_DEVICE_ACTIVATE_EMULATION = 6,
    ID_DEVICE_ACTIVATE_OTG = 7,
    ID_DEVICE_OPEN_EMULATION = 8,
    ID_DEVICE_OPEN_OTG = 9,
    // The Standard bar's drop-down menus.
    ID_ANALYZER_PROJECT = 33686,
    ID_OTG_PROJECT = 33537,
    ID_SET_DEFAULT_PROJECT = 33647,
    // Run: the default project, the OTG dual-role project, the VBus
    // measurements; File > New > Script.
    ID_OTG_DUAL_ROLE_PROJECT = 33530,
    ID_VBUS_MEASUREMENT = 33453,
    ID_VBUS_DROOP_MEASUREMENT = 33547,
    ID_NEW_SCRIPT = 33565,
    // The exerciser's continuous SOF and keep-alive generation: its bar's
    // Stop button, View > Toolbars, and the View switch of the bar.
    ID_STOP_KEEP_ALIVE = 33616,
    ID_BAR_KEEP_ALIVE = 33617,
    ID_SHOW_KEEP_ALIVE_BAR = 33618,
    // Configuration: the analyzer speed.
    ID_FULL_LOW_SPEED = 33260,
    ID_HIGH_SPEED = 33259,
    ID_CHECK_UPDATES = 33695,
    // Utility and Tools.
    ID_CAPTURE_SCREEN = 33181,
    ID_CALCULATOR = 33182,
    ID_NOTE_PAD = 33183,
    ID_PAINT_BRUSH = 33185,
    ID_FORCE_ATTACH = 33402,
    ID_SELF_TEST = 33194,
    ID_VIEW_SCAN_DESCRIPTORS = 33169,
    // Setting.
    ID_LOAD_DISPLAY_SETTING = 33677,
    ID_SAVE_DISPLAY_SETTING_AS = 33676,
    // View, and View > Toolbars.
    ID_SHOW_HARDWARE_PANEL = 33680,
    ID_SHOW_TA_LINK_MESSAGE = 33539,
    ID_BAR_ATTACH_DETACH = 33245,
    ID_BAR_SEARCH = 33356,
    ID_BAR_VIEWER_VIEW = 33355,
    ID_BAR_FILTERING = 33354,
    ID_BAR_INRUSH = 33492,
    ID_BAR_DATA_REPORT = 33494,
    ID_SORT_TOOLBARS = 33247,
    ID_FULL_SCREEN = 33353,
    ID_RESTORE_VIEW = 33363,
    ID_CACHE_MEMORY = 33660,
    // Commands of this program that carry no resource number.
    ID_COMPARE_FILES = -1002,
    ID_BAR_VBUS_DROOP = -1003,
};

// One command: its number, its menu text (with '&' and "\t" accelerator)
// and its tip; "" where it has none.
struct SCommand
{
    int id;
    const char* menuText;
    const char* tip;
};

// Every command of the main frame's menus and bars, one row each.
const std::vector<SCommand>& Commands();
// The row of a command; nullptr when it has none.
const SCommand* FindCommand(int id);

// The wx id of a command number (the same id for the whole run; a number
// above 32767 gets one from wx's allocator).
int WxId(int command);
// The command number of a wx id handed out by WxId; 0 when none.
int CommandOf(int wxId);

} // namespace shellcmd
