// The row states of the trace items that keep them in a state word of their
// own (splits and transactions): whether their child rows and decoding rows
// are shown and whether their row is drawn at full height.
//
// A row state is a value bit and a "set" bit in the item's state word
// (itemrows::SetExplicit and the functions beside it). While the set bit is
// on the value bit holds; else a bit of the view's level flags, which the
// viewer copies into every item, decides.
#pragma once

#include "app/model/ItemRowLayout.h"
#include "platform/Types.h"

// Bits of the level-flags byte that the viewer copies into every item; an
// item's explicit state overrides them.
enum ItemLevelFlags : BYTE
{
    LevelFullHeight = 0x04,            // rows at full height
    LevelDecodingRows = 0x08,          // decoding rows shown
    LevelPacketData = 0x10,            // packet payloads over several rows
    LevelTransactionsExpanded = 0x20,  // transactions expanded to packets
    LevelSplitsExpanded = 0x40,        // splits expanded to transactions
    LevelTransfersExpanded = 0x80      // transfers expanded
};

namespace itemrows {

// Where an item keeps its row states in its state word, and the level
// flag that opens its child rows.
struct SRowStateBits
{
    DWORD childSet;
    DWORD childShown;
    BYTE childLevel;
    DWORD decodingSet;
    DWORD decodingShown;
    DWORD heightSet;
    DWORD fullHeight;
    DWORD alwaysFullHeight;
};

// The row states of an ITEM, read and set in its state word (m_dwState) by
// the bits ITEM::kRowBits names, with the level flags it keeps
// (m_nLevelFlags). The item passes the changes that concern its children
// on itself.
template <class ITEM>
class CRowStates
{
public:
    // Child rows: explicit state, else the item's child level bit.
    BOOL IsExpanded() const
    {
        return ExplicitOrLevel(item().m_dwState, bits().childSet, bits().childShown, item().m_nLevelFlags,
                               bits().childLevel);
    }
    void SetExpanded(BOOL on) { state() = SetExplicit(state(), bits().childSet, bits().childShown, on); }
    void ResetExpandState(BYTE levelFlags)
    {
        self().m_nLevelFlags = levelFlags;
        state() = ResetToLevel(state(), bits().childSet, bits().childShown, levelFlags, bits().childLevel);
    }
    BYTE GetLevelFlags() const { return item().m_nLevelFlags; }
    // Decoding rows: explicit state, else level bit 3.
    BOOL IsDecodingExpanded() const
    {
        return ExplicitOrLevel(item().m_dwState, bits().decodingSet, bits().decodingShown, item().m_nLevelFlags,
                               LevelDecodingRows);
    }
    void SetDecodingExpanded(BOOL on) { state() = SetExplicit(state(), bits().decodingSet, bits().decodingShown, on); }
    // Full-height row: always, else the explicit state, else level bit 2.
    BOOL IsFullHeight() const
    {
        if (item().m_dwState & bits().alwaysFullHeight)
            return TRUE;
        return ExplicitOrLevel(item().m_dwState, bits().heightSet, bits().fullHeight, item().m_nLevelFlags,
                               LevelFullHeight);
    }
    void SetFullHeightExplicit(BOOL on) { state() = SetExplicit(state(), bits().heightSet, bits().fullHeight, on); }
    void SetAlwaysFullHeight(BOOL on) { setState(bits().alwaysFullHeight, on); }
    BOOL IsAlwaysFullHeight() const { return testState(bits().alwaysFullHeight); }

protected:
    // The item's own part of the resets; its children follow in the item.
    void resetOwnDecodingState(BYTE levelFlags)
    {
        self().m_nLevelFlags = levelFlags;
        state() = ResetToLevel(state(), bits().decodingSet, bits().decodingShown, levelFlags, LevelDecodingRows);
    }
    void resetOwnRowHeight(BYTE levelFlags)
    {
        self().m_nLevelFlags = levelFlags;
        setState(bits().fullHeight, (levelFlags & LevelFullHeight) ? TRUE : FALSE);
        state() &= ~bits().heightSet;
    }
    BOOL testState(DWORD bit) const { return (item().m_dwState & bit) ? TRUE : FALSE; }
    void setState(DWORD bit, BOOL on)
    {
        if (on)
            state() |= bit;
        else
            state() &= ~bit;
    }

private:
    static constexpr const SRowStateBits& bits() { return ITEM::kRowBits; }
    const ITEM& item() const { return static_cast<const ITEM&>(*this); }
    ITEM& self() { return static_cast<ITEM&>(*this); }
    DWORD& state() { return self().m_dwState; }
};

} // namespace itemrows
