// What the exerciser program editor does to its program, decided and carried
// out without a window: the Add and Insert of items repeated by the pane's
// count, the deletion of the selected rows or of the item at the cursor
// with the cursors placed afterwards, the insertion of data stages, the
// data-toggle check and correction, the cursor after an undo or redo, the
// arithmetic that ties rows and record numbers to positions, and which
// entries the toolbar's add-item popups offer.
//
// The editor's windows (the canvas and the pane) gather their state, call
// these and show the result; every change goes through the program's
// builder and is recorded in the edit history here.
#pragma once

#include "app/model/TracePosition.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <memory>
#include <vector>

class CDisplaySettings;
class CExrEditHistory;
class CExrProgramBuilder;
class CTransferList;
class CUSBTransfer;

namespace exreditor {

// A repeat count from this on shows the please-wait popup while the items
// are built.
inline constexpr int kWaitPopupRepeat = 200;
inline constexpr int kMaxRepeat = 999;
inline constexpr const char* kWaitText = "\n This may take several minutes. \n Please Wait ...";
// The pane's expand bits that new splits and transactions take.
inline constexpr BYTE kSplitExpandBit = 0x40;
inline constexpr BYTE kTransactionExpandBit = 0x20;
// Transfer, split and transaction types that only wrap one item.
inline constexpr int kTransferWrapper = 4;
inline constexpr int kSplitWrapper = 9;
inline constexpr int kTransactionWrapper = 20;

inline bool ShowsWaitPopup(int repeat)
{
    return repeat >= kWaitPopupRepeat;
}

// An Add or Insert menu command resolved to its item.
struct SItemRequest
{
    int command = -1;   // 100000 Add, 100001 Insert
    int level = -1;     // 1 packet, 2 event, 3 transaction, 4 split, 5 transfer
    int type = -1;
};

// What an edit works on: the program, its builder and its history, and the
// pane's expand bits for new splits and transactions.
struct SEditTarget
{
    CTransferList* list = nullptr;
    CExrProgramBuilder* builder = nullptr;
    CExrEditHistory* history = nullptr;
    BYTE expandFlags = 0;
};

// A position of a program item (page 0, level mask 15).
CTracePosition ProgramPosition(int transfer, int split = -1, int transaction = -1, int packet = -1);
bool IsUnset(const CTracePosition& position);

// The first item of the first transfer that is not a wrapper: the transfer,
// its first split, that split's first transaction, or its first packet.
CTracePosition FirstItemPosition(const CTransferList& list);

// Whether the item a position names exists and may be removed as an item:
// a transfer, or a split, transaction or packet inside one.
bool CanDeleteAt(const CTransferList& list, const CTracePosition& position);

// --- Add and Insert ---------------------------------------------------------------------

struct SAddResult
{
    bool done = false;            // items were made and one add step recorded
    bool waitPopup = false;       // the repeat count asked for the popup
    bool becameNonEmpty = false;  // the program was empty and is not now
    CTracePosition cursor;        // the X cursor's new place when becameNonEmpty
};
// Adds (at the end) or inserts (at the current position's transfer) the
// item `repeat` times as one add step. current is trimmed to the item's
// level (reset for Add); an Insert without a current transfer becomes Add.
SAddResult AddOrInsert(SEditTarget& target, const SItemRequest& item, int repeat, CTracePosition& current);

// --- delete ------------------------------------------------------------------------------

struct SDeleteState
{
    CTracePosition current;       // the item the last click or menu named
    CTracePosition xCursor;
    CTracePosition marked;        // the window's marked position
    std::vector<int> selection;   // selected rows (transfer indices), sorted
};
struct SDeleteResult
{
    bool deleted = false;
    int steps = 0;                // delete or modify steps recorded
    CTracePosition xCursor;
    CTracePosition marked;
    CTracePosition current;
    bool deleteEnabled = false;   // the pane's Delete button afterwards
    bool switchToAdd = false;     // the program is empty or the cursor unset
};
// Deletes the selected transfers, or the item at the current position
// (falling back on the X cursor), recording one step per deleted transfer
// (a modify step for an item inside a transfer), re-times, and places the
// cursors on remaining items. The selection is emptied.
SDeleteResult DeleteSelection(SEditTarget& target, SDeleteState& state);

// A cursor after the selected rows were deleted: moved up by the selected
// rows before it, or, on a deleted row, reset (afterSelection: onto the row
// that took the place of the last deleted one, at its first item).
CTracePosition PlaceCursorAfterDelete(const CTransferList& list, CTracePosition position,
                                      const std::vector<int>& selection, bool afterSelection);

// --- data stages -----------------------------------------------------------------------

// Whether "Insert Data Stage" applies at a position (the entry's enable
// rule), and whether its text names splits.
bool CanInsertDataStage(const CTransferList& list, const CTracePosition& position);
bool DataStageNamesSplits(const CTransferList& list, const CTracePosition& position);
// Inserts `repeat` data stages into the transfer at the position, one
// modify step for all. FALSE when the position names no transfer.
BOOL InsertDataStage(SEditTarget& target, const CTracePosition& position, int repeat);

// --- data toggles ----------------------------------------------------------------------

// Checks the DATA0/DATA1 sequence of the whole program; TRUE when every
// toggle is right, else FALSE with the first wrong one in wrong. The list's
// toggle scope is whole-list for the check and as before afterwards.
BOOL CheckDataToggles(CTransferList& list, CTracePosition& wrong);
// Corrects the toggles of the whole program (mode 0 DATA0, 1 DATA1, 2 the
// first data packet); TRUE when a packet was changed.
BOOL CorrectDataToggles(CTransferList& list, int mode);

// --- undo and redo ---------------------------------------------------------------------

struct SCursorAfterUndo
{
    CTracePosition cursor;
    bool deleteEnabled = false;
    bool switchToAdd = false;
};
// Where the cursor goes after an undo or redo, from the step's cursor.
SCursorAfterUndo CursorAfterUndoRedo(const CTransferList& list, CTracePosition cursor);
// The re-timing an undone or redone step asks for: none after a modify.
inline bool RetimeAfterUndo(int stepAction)
{
    return stepAction != 2;
}

// --- rows and record numbers ----------------------------------------------------------

// The number of records before a position's item (negative indices count
// as 0) plus its packet index.
int PacketNumberFromPosition(const CTransferList& list, const CTracePosition& position);
// The record with running number n (level 15 only; past the end the
// transfer index is the transfer count); a default position for any other
// level.
CTracePosition PositionFromPacketNumber(const CTransferList& list, int n, int level);
// Rows of the program under the display settings.
int TotalRowCount(CTransferList& list, const CDisplaySettings* settings);
// The transfer that holds a row, and the row's offset inside it; -1 when no
// transfer holds it (offset 0).
int RowToTransfer(CTransferList& list, const CDisplaySettings* settings, int row, int& offset);
// Rows that fit a height: ceil(height / (rowHeight + 5)).
int VisibleRowCount(int clientHeight, int rowHeight);
// The scroll position kept within a total of rows and a page.
int ClampScrollPosition(int position, int total, int page);
// A scroll request: 0 line up, 1 line down, 2 page up, 3 page down, 4 top,
// 5 bottom, 6 thumb; the new position (unchanged for other codes).
enum EScroll : int
{
    kLineUp,
    kLineDown,
    kPageUp,
    kPageDown,
    kTop,
    kBottom,
    kThumb
};
int ScrollTo(int code, int position, int minimum, int maximum, int page, int track);

// --- the add-item popups ---------------------------------------------------------------

enum EPopupButton : int
{
    kPacketPopup = 2559,
    kEventPopup = 2560,
    kTransactionPopup = 2561,
    kSplitPopup = 2562,
    kTransferPopup = 2568
};
struct SPopupEntry
{
    int level = 0;          // 0 for a separator
    int code = -1;
    CString label;
};
// The popup of a button as its menu holds it.
std::vector<SPopupEntry> PopupEntries(int button, bool insert);
struct SPopupState
{
    BYTE speed = 1;                // 0 high, 1 full, 2 low
    bool emulationProgram = false; // the settings' device-emulation flag
    bool insert = false;           // the add mode is Insert
    int editorKind = 0;            // 0 host, 1 device-emulation entry
    bool fixedSpeedBoard = false;
};
// The entries the popup offers at the test position (narrowed by the add
// mode), asking the builder's acceptance tests; the builder's insertion
// point is left at the test position for the packet to split popups.
std::vector<SPopupEntry> PreparePopup(int button, const SPopupState& state, CExrProgramBuilder* builder,
                                      const CTracePosition& xCursor, bool programEmpty);
// The test position of a popup: the X cursor (reset for an empty program)
// narrowed to the add mode.
CTracePosition PopupTestPosition(const CTracePosition& xCursor, bool programEmpty, bool insert);

} // namespace exreditor
