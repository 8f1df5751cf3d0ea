// Pasting copied trace or program items into an exerciser program.
//
// The clipboard's items (already read and checked by their reader) are
// judged one by one against the program: its speed, whether it is a
// device-emulation program, and which editor hosts it. Every accepted item
// becomes a new transfer of its own, inserted after the current transfer,
// appended, or placed at the head of the program; refused items are left out
// and their reasons collected for one warning at the end. The whole paste is
// one add step of the edit history, and the program is re-timed at the speed
// of the slowest item it now holds.
#pragma once

#include "app/model/TracePosition.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <vector>

class CExrEditHistory;
class CExrProgramBuilder;
class CTransferList;
class CUSBPacket;
class CUSBSplit;
class CUSBTransaction;
class CUSBTransfer;

namespace exrpaste {

// Reasons a record was refused, as bits of one byte.
enum EReason : BYTE
{
    ReasonSpeed = 0x01,
    ReasonEvent = 0x02,
    ReasonPacket = 0x04,
    ReasonTransaction = 0x08,
    ReasonTransfer = 0x10,
    ReasonSplit = 0x20
};

inline constexpr const char* kWarningTitle = "Warning";
inline constexpr const char* kWarningHead = "Some Objects did not paste due to:";

// The warning's text for a set of reasons: the head, then one line per
// reason present, in a fixed order.
CString RefusalMessage(BYTE reasons);

// One record of the clipboard: its level code (0 packet or bus event, 1
// transaction, 2 split, 3 transfer; any other code is skipped) and the item
// of that level. The items stay the caller's.
struct SRecord
{
    int level = -1;
    const CUSBPacket* packet = nullptr;
    const CUSBTransaction* transaction = nullptr;
    const CUSBSplit* split = nullptr;
    const CUSBTransfer* transfer = nullptr;
};

// The program and its editor as the paste sees them.
struct STarget
{
    CTransferList* list = nullptr;
    CExrProgramBuilder* builder = nullptr;
    CExrEditHistory* history = nullptr;  // may be null
    BYTE programSpeed = 1;               // 0 high, 1 full, 2 low
    bool emulationProgram = false;       // the settings carry the device-emulation flag
    int editorKind = 0;                  // 1: hosted by a device-emulation command/response page
    bool autoRefresh = true;             // re-time after the paste (else renumber only)
    DWORD* speedCode = nullptr;          // the project's timing-mode word (may be null)
};

struct SResult
{
    int added = 0;           // new transfers
    bool refused = false;    // some record was refused
    BYTE reasons = 0;        // EReason bits
    bool appended = false;   // the last placement appended at the end
    int scrollTo = -1;       // the transfer to bring into view (-1: none)
    int lowestSpeed = 3;     // the lowest speed code seen
    DWORD timingCode = 0;    // the timing mode written (0: unchanged)
    // The warning's text when something was refused; empty otherwise.
    CString Message() const { return refused ? RefusalMessage(reasons) : CString(); }
};

// Pastes the records. after: insert after current's transfer (or append
// when there is none or it is the last one); false: the records open the
// program in their order.
SResult Paste(const STarget& target, const std::vector<SRecord>& records, const CTracePosition& current, bool after);

} // namespace exrpaste
