// Row geometry shared by the transaction, split and transfer rows of the
// trace views.
//
// An item's rows run in one order: its own row (when it draws one), its
// decoding rows (when they and the "Interpreted Data" cell are shown), then,
// when the item is expanded, the rows of its children that are not hidden,
// each child walked the same way. With a line height h of the display
// settings, a row at full height is h + 5 pixels, a half-high row h / 2 + 5
// (as the packet's own rows), and every decoding row h + 5.
//
// The functions below handle the head of an item, its own row and its
// decoding rows; the items walk their children themselves. Every walk uses
// the same counts, so that the row count of an item always equals the rows
// its walks pass through.
#pragma once

#include "platform/Types.h"

class CDisplaySettings;
class CHLDFieldBlockList;
class CHLDInterpreter;
class CObArray;

namespace itemrows {

// --- explicit row states -------------------------------------------------------------------------
//
// A row state (expanded, decoding rows shown, full height) is a value bit
// and a "set" bit in the item's state word. While the set bit is on the
// value bit holds; else a bit of the view's level flags decides.

// Sets the value bit to on and the set bit, so the level flags no longer
// decide.
DWORD SetExplicit(DWORD state, DWORD setBit, DWORD valueBit, BOOL on);
// The value bit when the set bit is on, else the level bit.
BOOL ExplicitOrLevel(DWORD state, DWORD setBit, DWORD valueBit, BYTE levelFlags, BYTE levelBit);
// Sets the value bit from the level bit: set when the level bit is set,
// cleared when the level flags are otherwise non-zero, kept when they are 0.
DWORD ResetFromLevel(DWORD state, DWORD valueBit, BYTE levelFlags, BYTE levelBit);
// As ResetFromLevel, and clears the set bit so the level flags decide.
DWORD ResetToLevel(DWORD state, DWORD setBit, DWORD valueBit, BYTE levelFlags, BYTE levelBit);

// Calls step(child, index) on the visible children (childAt(i) for i below
// count) in order; TRUE at the first step that returns TRUE.
template <class ChildAt, class Step>
BOOL AnyVisibleChild(int count, ChildAt childAt, Step step)
{
    for (int i = 0; i < count; ++i) {
        auto* child = childAt(i);
        if (!child->IsHidden() && step(child, i))
            return TRUE;
    }
    return FALSE;
}

// --- row geometry --------------------------------------------------------------------------------

// The settings rows are measured with: the given ones, else the
// program's (ModelHost.h), else the defaults.
const CDisplaySettings& Settings(const CDisplaySettings* settings);

// The line height h of the settings.
int LineHeight(const CDisplaySettings& settings);
// h + 5, or h / 2 + 5 for a half-high row.
int RowHeight(const CDisplaySettings& settings, BOOL bFull);
// TRUE in the row modes that draw compact rows (1 and 2).
BOOL IsCompactMode(const CDisplaySettings& settings);
// TRUE when the "Interpreted Data" cell (id 26) is shown.
BOOL IsDecodingCellShown(const CDisplaySettings& settings);
// Whether the rows draw an item's decoding rows under an open "Interpreted
// Data" cell. Transfer, split and transaction rows draw their decoded
// blocks (the transactions of bulk and interrupt traffic carry its
// captions, split transactions through a hub theirs), and transfer rows
// the descriptor tables of a standard request.
constexpr bool kDecodingRowsDrawn = true;
constexpr bool kDescriptorTablesDrawn = true;
constexpr bool kSubItemBlocksDrawn = true;
constexpr bool kTransactionBlocksDrawn = true;

// The rows a decoding layout of a pixel height takes: height / (h + 5),
// one more when the rest is 11 or more.
int DecodingRowsForHeight(int height, int lineHeight);

// The height of a decoding layout measured with the settings' character
// size; 0 without a layout.
int LayoutHeight(CHLDFieldBlockList* layout, const CDisplaySettings& settings);

// A new layout of the decoded items (owned by the caller).
CHLDFieldBlockList* BuildLayout(CObArray& decodedItems, const CHLDInterpreter* interpreter = nullptr);

// The head of an item: its own row and its decoding rows.
struct SHead
{
    BOOL ownRow = FALSE;    // the item draws a row of its own
    int ownHeight = 0;      // its pixel height
    int decodingRows = 0;   // decoding rows shown below it
    int rowPitch = 0;       // pixel height of a decoding row (h + 5)

    int GetRowCount() const { return (ownRow ? 1 : 0) + decodingRows; }
    int GetHeight() const { return (ownRow ? ownHeight : 0) + decodingRows * rowPitch; }
};

// Finds the row at a pixel offset in the head. The row counter grows by one
// for the own row before it is tested (as a packet's does); a pixel offset
// inside the decoding rows advances it by the rows reached, rounded up. TRUE
// when the offset lies in the head, else both offset and counter are moved
// past it.
BOOL HitTest(const SHead& head, int& pixels, int& rows);
// Adds the heights of the head's rows while the counter runs down: TRUE when
// it ran out inside the head (or was 0 already).
BOOL Offset(const SHead& head, int& rows, int& pixels);
// Walks rows: TRUE when the row lies in the head, else the head's rows are
// taken off the counter.
BOOL Find(const SHead& head, int& rows);
// The height of the head's rows from row firstRow on, counting them in
// rows; rows before firstRow add no height.
int HeightFrom(const SHead& head, int firstRow, int& rows);

} // namespace itemrows
