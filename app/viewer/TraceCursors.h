// The cursors of a trace viewer (trigger, X and Y), the test whether the
// item a position names is shown, the time of that item, and the three
// time-difference texts of the viewer ("X-T : 2.500 mS").
//
// The cursors belong to the document's navigator. While the non-control
// (filtered) transfer view is shown at mask 15 they are positions of that
// view; EnterFilteredView and LeaveFilteredView carry them across, so they
// name the same items before and after filtering.
#pragma once

#include "app/model/TracePosition.h"
#include "platform/CString.h"
#include "platform/Types.h"

class CDisplaySettings;
class CTraceEngine;
class CTraceNavigator;
class CUSBPacket;
class CUSBSplit;
class CUSBTransaction;
class CUSBTransfer;

namespace tracecursors {

// Label controls of the three texts.
enum CursorLabel
{
    kLabelXT = 2665,
    kLabelYT = 2666,
    kLabelXY = 2667
};

// A time difference in seconds as "%.3f" of the scaled value, a unit prefix
// and the unit: above 1 s " " (so "3.500 S"), above 1 ms " m", above 1 us
// " u", above 1 ns " n", else (0 included) " p". Each boundary belongs to
// the smaller unit: 1 s reads "1000.000 mS".
CString FormatSeconds(double seconds, const char* unit = "S");

// The caption of a label ("X-T : ", "Y-T : ", "X-Y : "); "" for another id.
const char* LabelCaption(int label);
// The label's text: its caption and the formatted difference first minus
// second, or "----" when either time is missing.
CString DifferenceText(int label, const double* first, const double* second);

// Page hold bits of a load mode: 4 (the search's) holds for searching,
// every other mode for browsing.
WORD HoldBitsOfLoadMode(int loadMode);

// The time of the item a position names at or below the given item: the
// start time of the deepest item the position names, except that a packet
// index of 0 uses its transaction's start time. FALSE (time untouched) for
// a missing item, an index out of range or a filtered-out transfer.
BOOL GetTransferTime(const CUSBTransfer* transfer, const CTracePosition& pos, double& time);
BOOL GetSplitTime(const CUSBSplit* split, const CTracePosition& pos, double& time);
BOOL GetTransactionTime(const CUSBTransaction* transaction, const CTracePosition& pos, double& time);
BOOL GetPacketTime(const CUSBPacket* packet, const CTracePosition& pos, double& time);

} // namespace tracecursors

class CTraceCursors
{
public:
    // settings: the viewer's display settings, whose visible-level mask
    // says how positions are read. None is owned.
    CTraceCursors(CTraceEngine& engine, CTraceNavigator& navigator, const CDisplaySettings& settings);

    // The non-control transfer view is shown (cursors are its positions).
    BOOL IsFilterActive() const;
    DWORD GetVisibleMask() const;

    // TRUE when the item at the position is not shown: a page the engine
    // cannot use, a missing or filtered-out transfer or split, a
    // filtered-out transaction, a filtered-out packet or bus event. A null
    // position, a missing transaction or packet and any other mask: FALSE.
    BOOL IsPositionHidden(const CTracePosition& pos, int loadMode, BOOL useFilteredView);
    // The time of the item the position names under the visible mask.
    BOOL GetTimeAt(const CTracePosition& pos, double& time);
    // The texts of the three labels.
    CString GetXTText();
    CString GetYTText();
    CString GetXYText();
    // The packet the position names; nullptr when none.
    CUSBPacket* GetPacketAtPosition(const CTracePosition& pos);

    // Moves the X cursor to the next (previous) shown packet; FALSE, and
    // nothing changes, at the end (start) of the trace.
    BOOL StepXCursor(BOOL forward);

    // The cursors as a viewer opens: a null trigger of a trace with rows
    // goes to the first packet of the first transfer of page 0 (under the
    // visible mask); in the filtered view the three cursors become its
    // positions; a null X or Y cursor takes the trigger.
    void PlaceOnOpen(int totalRows);
    // Carries the three cursors into (out of) the filtered view.
    void EnterFilteredView();
    void LeaveFilteredView();

private:
    void* levelItem(const CTracePosition& pos, int loadMode);
    CUSBTransfer* transferAt(int page, int index, int loadMode, BOOL filtered);
    CString difference(int label, const CTracePosition& first, const CTracePosition& second);
    BOOL transactionHidden(const CUSBTransaction* transaction, const CTracePosition& pos) const;

    CTraceEngine& m_engine;
    CTraceNavigator& m_navigator;
    const CDisplaySettings& m_settings;
};
