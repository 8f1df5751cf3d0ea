// The display commands of the row window's popups: how a clicked cell, a
// decoded field or the whole window is shown. A right click leaves what it
// hit (SClickState); the commands find the settings cell the clicked cell
// stands for, change it in the pane's display settings and in the
// application's, and have the rows rebuilt and every open viewer refreshed.
//
// What the commands need of the window, the pane and the main frame comes
// through IDisplayHost, so that every rule is tested without a display.
#pragma once

#include "app/model/DisplayCell.h"
#include "app/model/TracePosition.h"
#include "app/viewer/RowContextMenus.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <optional>

class CDisplaySettings;
class CSplitsFilterData;
class CTraceInventory;
class CUDDScriptFieldFormats;
class CUSBPacket;
class CUSBSplit;
class CUSBTransaction;
class CUSBTransfer;
namespace itemclipboard {
class IItemSource;
}

namespace rowdisplay {

// --- the clicked cell --------------------------------------------------------------------------

// The settings cell of `target` that a clicked cell stands for; nullptr
// when the search finds none. Cells that show only a name (packet types,
// the fixed text cells, fields without a radix) come back marked with the
// Name format, which no Format command can change. A clicked cell of a
// group the settings do not search stays the current cell: `clicked`
// itself is returned.
CDisplayCell* ResolveCurrentCell(CDisplaySettings& target, CDisplayCell& clicked);

// The group flags of the six searched cell groups.
bool IsCellGroup(int idFlags);

// --- the item at a position --------------------------------------------------------------------

// The deepest level at which a position names an item: 1 packet, 3
// transaction, 7 split, else 15.
int CurrentLevel(const CTracePosition& position);

struct SPositionItem
{
    CUSBTransfer* transfer = nullptr;
    CUSBSplit* split = nullptr;
    CUSBTransaction* transaction = nullptr;
    CUSBPacket* packet = nullptr;
    int level = 15;
    bool found = false;   // the item of the level and every link to it exist
};
// The item a position names at its level: down from the transfer through
// its children, or straight from the page by index when the level above is
// not named.
SPositionItem ItemAtPosition(itemclipboard::IItemSource& items, const CTracePosition& position);
// The item's own header flag (its row always shows the captions) and its
// bookmark; false when nothing was found.
bool HasHeader(const SPositionItem& item);
bool HasBookmark(const SPositionItem& item);
// Inverts the header flag; false when nothing was found.
bool ToggleHeader(SPositionItem& item);

// --- what a right click left ------------------------------------------------------------------

// The decoded field under the click: the script's field settings, the
// field's identifier and whether its value has a byte order.
struct SDecodedField
{
    CUDDScriptFieldFormats* formats = nullptr;
    CString name;
    bool hasByteOrder = false;
};

struct SClickState
{
    // A display element (a cell of a row) was clicked, and whether it was
    // the row's number cell.
    bool elementClicked = false;
    bool elementIsHeader = false;
    // A copy of the clicked element's cell (the rows go when they are
    // rebuilt; the copy stays).
    CDisplayCell clickedCell;
    CTracePosition position;
    SDecodedField field;

    void SetClickedCell(const CDisplayCell& cell) { clickedCell.CopyFrom(cell); }
    void Clear();
};

// --- the host ----------------------------------------------------------------------------------

class IDisplayHost
{
public:
    virtual ~IDisplayHost() = default;
    virtual CDisplaySettings& PaneSettings() = 0;
    // The application's settings; nullptr without an application.
    virtual CDisplaySettings* GlobalSettings() = 0;
    virtual CSplitsFilterData& PaneFilter() = 0;
    virtual CSplitsFilterData* GlobalFilter() = 0;
    virtual itemclipboard::IItemSource& Items() = 0;
    // The colour dialog opened on a colour; nothing when it was cancelled.
    virtual std::optional<COLORREF> ChooseColour(COLORREF initial) = 0;
    // The pane rebuilds its rows, keeping its offset or not.
    virtual void FillRows(bool keepOffset) = 0;
    // The pane takes a header mode and rebuilds its rows.
    virtual void SetHeaderMode(int mode) = 0;
    // The next row loading decodes the items again.
    virtual void SetRedecodeOnce() = 0;
    // Every open viewer takes the application's settings again.
    virtual void ApplyDisplaySettings() = 0;
    // Every open trace view filters and refreshes again.
    virtual void RefreshAllTraceViews() = 0;
};

// --- the commands ------------------------------------------------------------------------------

// Carries a display command out on what the click left; false for a
// command that is not one of these. A command whose cell or field is
// missing does nothing.
bool RunDisplayCommand(int id, SClickState& click, IDisplayHost& host);

// The background popup's filter commands (Port1, Port2, All Nak'ed
// Transactions, All Keep Alives, All SOFs and the device and endpoint
// items): each inverts what the pane's filter hides, in the pane's and in
// the application's filter settings, and every trace view filters again.
// False for a command that is not one of these.
bool RunFilterCommand(int id, IDisplayHost& host, const CTraceInventory* inventory);

// --- the cell popup's states ----------------------------------------------------------------------

// The facts of the cell popup that come from the click, the settings and
// the item at the position; the caller adds the copy states.
rowmenus::SCellState CellMenuState(SClickState& click, IDisplayHost& host);
// The decoded-field popup's state.
rowmenus::SFieldFormatState FieldFormatState(const SDecodedField& field);

} // namespace rowdisplay
