// Levels of the trace viewer: which of packets, transactions, splits and
// transfers the rows show, and how the level commands move between them.
//
// The visible-level mask has one bit a level (1 packets, 2 transactions, 4
// splits, 8 transfers) and only ever takes the values 1, 3, 7 and 15: a
// level is never shown without every level below it. Positions of the
// non-control (filtered) transfer view carry the mask 31.
//
// The tables and functions here hold the rules; CTraceLevelSwitch applies a
// level command to a trace document (display settings, navigator cursors,
// the store's flat lists) without any window.
#pragma once

#include "platform/Types.h"

#include <array>

class CDisplaySettings;
class CTraceEngine;
class CTraceNavigator;
class CTransfersDoc;

namespace tracelevels {

constexpr BYTE kPackets = 1;
constexpr BYTE kTransactions = 3;
constexpr BYTE kSplits = 7;
constexpr BYTE kTransfers = 15;
// Positions of the filtered (non-control) transfer view.
constexpr DWORD kFilteredView = 31;

// The level commands (their command identifiers).
enum LevelCommand
{
    kShowHideTransfers = 2583,
    kShowHideSplits = 2572,
    kShowHideTransactions = 2574
};

// One row of the next-mask table.
struct SLevelCommandRow
{
    int command;
    BYTE levelBit;
    // The next mask when the command's level is shown, on a high-speed
    // trace and on a full/low-speed one (no split level to fall back to).
    BYTE whenShown;
    BYTE whenShownNotHighSpeed;
    BYTE whenHidden;
};
const std::array<SLevelCommandRow, 3>& LevelCommandTable();
// The row of a command; nullptr for any other command.
const SLevelCommandRow* FindLevelCommand(int command);

// TRUE for 1, 3, 7 and 15.
BOOL IsLevelMask(DWORD mask);
// Whether the command's level is shown under mask.
BOOL IsCommandLevelShown(int command, BYTE mask);
// The mask after the command; an unknown command leaves the mask.
BYTE NextLevelMask(int command, BYTE mask, BOOL notHighSpeed);

// The level buttons and what they show under a mask.
struct SLevelButton
{
    int button;
    BYTE levelBit;
    int iconShown;
    int iconHidden;
    // The Expand/Close button of the level.
    int dependent;
};
const std::array<SLevelButton, 3>& LevelButtonTable();

// What one level button shows: its icon, and whether its dependent button
// is enabled (1), disabled (0) or left as it is (-1).
struct SLevelButtonState
{
    int button;
    int icon;
    int dependent;
    int dependentEnabled;
};
// The three buttons under mask. The split level's Expand/Close button is
// disabled while splits are hidden; when they are shown it is enabled on a
// high-speed trace (or always, with forSetUp, as when the pane is set up)
// and else left as it is.
std::array<SLevelButtonState, 3> LevelButtonStates(BYTE mask, BOOL notHighSpeed, BOOL forSetUp);

// The expand/close operations of the levels.
enum ExpandClose
{
    kExpandCloseTransfers,
    kExpandCloseSplits,
    kExpandCloseTransactions,
    kExpandCloseDataFields,
    kExpandCloseInterpretedData
};
struct SExpandCloseRow
{
    ExpandClose operation;
    // Item kinds (TraceItemKind) whose hand-set marks are cleared, as bits
    // 1 << kind.
    int kinds;
    // The mark bit cleared: 1 item opened or closed by hand, 2 its
    // interpreted data.
    int markBit;
    // The view flag of the level.
    BYTE expandFlag;
};
const std::array<SExpandCloseRow, 5>& ExpandCloseTable();
const SExpandCloseRow& FindExpandClose(ExpandClose operation);

} // namespace tracelevels

// Applies level commands and expand/close operations to a trace document.
class CTraceLevelSwitch
{
public:
    // settings: the viewer's own display settings; appSettings: the
    // application's (nullptr when there is none). Neither is owned.
    CTraceLevelSwitch(CTransfersDoc& document, CDisplaySettings& settings, CDisplaySettings* appSettings);

    // Runs a level command: the next mask goes into both display settings;
    // when the command's own level is now hidden the document stops showing
    // non-control transfers (also as the default of later documents); the
    // store builds the flat lists of the new top level; the navigator takes
    // the mask and expresses the three cursors under it. Returns the new
    // mask (the old one for an unknown command).
    BYTE Apply(int command);
    // Shows the levels of a mask (1, 3, 7 or 15) as a level command does,
    // without the non-control transfer rule.
    void ApplyMask(BYTE mask);
    // Forgets the hand-set marks of the operation's items and hands the
    // engine the view flags, so every item of the level follows them.
    void ApplyExpandClose(tracelevels::ExpandClose operation, BYTE viewFlags);
    BOOL IsNotHighSpeed() const;

private:
    CTransfersDoc& m_doc;
    CDisplaySettings& m_settings;
    CDisplaySettings* m_pAppSettings;
};
