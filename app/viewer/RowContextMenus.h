// The row window's context menus: the five popups (cell and background of
// the trace viewer, cell and background of the program editor, decoded
// field) as tables, which one a right click opens, how each is prepared for
// the item under the mouse, the program editor's item command table that
// maps Add and Insert commands to item kinds, and what the row window's
// command hook does with each command.
//
// Everything here is decided from plain state that the window gathers, so
// that it is tested without a display.
#pragma once

#include "app/viewer/RowPopupCommands.h"

namespace rowmenus {

// Menu resources.
enum EMenu : int
{
    kNoMenu = 0,
    kTraceCellMenu = 767,
    kTraceBackgroundMenu = 768,
    kProgramCellMenu = 769,
    kProgramBackgroundMenu = 770,
    kDecodedFieldMenu = 906
};

// A popup as loaded from its resource.
CMenuModel LoadMenu(int menu);

// --- which menu a right click opens ----------------------------------------------------

struct SRightClick
{
    int viewerKind = 100;
    int x = 0;
    int y = 0;
    int clientLeft = 0;
    int clientRight = 0;
    int horizontalScroll = 0;    // the pane's horizontal scroll position
    bool positionNull = true;    // no item under the point
    bool rowItemHit = false;     // a row's item is hit at the point
    bool decodedField = false;   // that row reports a decoded field there
    bool elementHit = false;     // a display element lies under the point
    bool nearRows = false;       // rows at y - 10 and y + 10 with x right of their cells
};

struct SClickOutcome
{
    int menu = kNoMenu;
    bool moveYCursor = false;     // the Y cursor moves to the current position
    bool moveXCursor = false;     // the X cursor moves to the current position
    bool resetPosition = false;   // the current position is reset afterwards
    bool resolveCell = false;     // the clicked cell is resolved first
};

SClickOutcome ChooseContextMenu(const SRightClick& click);

// --- preparing the menus -----------------------------------------------------------------

struct SBackgroundState
{
    bool fullScreen = false;
    SViewConfigurationState view;
    bool waveShown = false;
    SFilteringState filtering;
    bool reportShown = false;
    bool hasSelection = false;
    bool searchRunning = false;
    bool nextSearchEnabled = false;
    bool previousSearchEnabled = false;
};
void PrepareBackgroundMenu(CMenuModel& menu, const SBackgroundState& state);

// The item at the current position, as far as the menus look at it.
struct SItemState
{
    bool found = false;           // the item could be fetched
    bool bookmark = false;
    bool header = false;
    bool loopStart = false;
    bool loopEnd = false;
    bool isTransaction = false;
    bool retryAllowed = false;
    bool retrySet = false;
};

struct SCellState
{
    bool canCopyData = false;     // the point lies on a field whose data can be copied
    bool canCopyItem = false;
    bool hasSelection = false;
    bool formattableCell = false;
    SCellFormatState format;
    bool documentHeaderOption = false;
    bool settingsHeaderOption = false;
    SItemState item;
    SIdleTimeState idle;
    bool cellHasBitOrder = false;
    bool cellLsbFirst = false;
    bool allFieldsFlag = false;
    bool allFieldsLsbFirst = false;
};
void PrepareCellMenu(CMenuModel& menu, const SCellState& state);

struct SProgramCellState
{
    bool canCopyData = false;
    bool canCopyItem = false;
    bool hasSelection = false;
    bool canEditItem = false;
    bool standalone = true;
    SItemState item;
    bool dataPacket = false;
    bool hostPacket = false;
    bool hasBitStuff = false;
    bool hasEOP = false;
    bool notHighSpeed = false;
    bool formattableCell = false;
    int ownerMode = 0;
    SCellFormatState format;
    SDataStageState dataStage;
    bool dataBlockTransfer = false;   // level 15 and a data-block transfer
    bool usesDataBlock = false;
    bool splitLevelLocked = false;
    bool fixedSpeedBoard = false;
};
void PrepareProgramCellMenu(CMenuModel& menu, const SProgramCellState& state);

struct SProgramBackgroundState
{
    bool fullScreen = false;
    BYTE expandFlags = 0;
    bool notHighSpeed = false;
    bool hasSelection = false;
    bool canPaste = false;
    bool nextSearchEnabled = false;
    bool previousSearchEnabled = false;
    int ownerMode = 0;
    bool autoToggle = false;
    bool splitLevelLocked = false;
    bool fixedSpeedBoard = false;
    bool projectSettings = true;
};
void PrepareProgramBackgroundMenu(CMenuModel& menu, const SProgramBackgroundState& state);

// The program editor's Add and Insert submenus.
struct SAddMenuState
{
    bool notHighSpeed = false;
    bool programMode = false;     // the split level is locked
    bool fixedSpeedBoard = false;
    bool projectSettings = true;  // the pane has project settings with transfers
};
void PrepareAddMenu(SMenuItem& add, const SAddMenuState& state, bool insert);

// --- the item command table --------------------------------------------------------------

enum EItemAction : int
{
    kActionAdd = 100000,
    kActionInsert = 100001
};

struct SItemCommand
{
    int action = -1;   // kActionAdd, kActionInsert; -1 for none
    int family = -1;   // 1 packet, 2 event, 3 transaction, 4 split, 5 transfer
    int code = -1;
};
// The item an Add or Insert command builds.
SItemCommand LookupItemCommand(int id);
// The Add (or Insert) id of an item; -1 for none.
int ItemCommandId(int family, int code, bool insert);

// --- the command hook --------------------------------------------------------------------

enum class EHookAction
{
    None,            // left to the normal routing
    ItemCommand,     // carried out by the rows showing the current item
    PaneCommand,     // handed to the pane as its own command
    GoToBookmark,
    Notes,
    SaveAsText,
    Copy,
    CopyData,
    AutoToggle,
    ManualToggle
};

struct SHookEntry
{
    int id;
    EHookAction action;
    int paneCommand;   // the pane's command for PaneCommand
};

const std::vector<SHookEntry>& CommandHookTable();
// The hook's entry for a command; action None when the command is not the
// hook's (a command with a high word, from a control, never is).
SHookEntry LookupHook(UINT id);

} // namespace rowmenus
