// Importing a recorded trace as an exerciser program.
//
// The trace's pages are walked one at a time (transfer by transfer for a
// host program, split by split for a device-emulation program or editor);
// what the recording holds only in part is completed into whole exchanges
// the board can play (an IN answered by NAK expects data and acknowledges
// it, a lone OUT or SETUP token gets its data and handshake, preamble
// transactions grow to their five records), runs of SOFs and keep-alives
// become single items, runs of high-speed resets one reset lasting as long
// as the run, and what a program cannot hold is left out and reported.
//
// The new program is built in a list of its own and replaces the old one
// only when the walk is through (Commit), so that a damaged file never
// costs the user the program he had. A page that cannot be read is asked
// for once more, then left out and named in the result.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <functional>
#include <vector>

class CExrProgramBuilder;
class CTransferList;
class CUSBPacket;
class CUSBSplit;
class CUSBTransaction;

namespace exrimport {

inline constexpr const char* kSpeedMismatch = "Speed Mismatch.";
inline constexpr const char* kRefused = "Some samples were not allowed to be imported.";
inline constexpr const char* kTooLarge =
    "Imported file is too large, some objects at the end of file will not be imported";
inline constexpr const char* kPageLeftOut = "Page %d of the sample file cannot be read; it was left out of the program.";
inline constexpr const char* kDialogTitle = "Import";
inline constexpr const char* kDialogFilter = "Sample File (*.smp)|*.smp||";

// The bounds of one import.
struct SLimits
{
    int pages = 10;
    int perPage = 10000;          // transfers (or splits) taken from one page
    int totalTransfers = 30000;   // no page is begun after this many
    int resetRunItems = 10000;    // items at or past this index never join a reset run
};

// The bounds for a board interface kind (3: the hardware-access-layer
// back-end, which has the larger ones).
SLimits LimitsFor(int interfaceKind);

// Whether the trace has more pages than an import reads.
inline bool IsTooLarge(int pageCount, const SLimits& limits) { return pageCount > limits.pages; }

// The pages of the recorded trace.
class IPages
{
public:
    virtual ~IPages() = default;
    virtual int GetPageCount() = 0;
    // The page's transfers, loaded; nullptr when the page cannot be read.
    virtual CTransferList* LoadPage(int page) = 0;
    // The walk is done with the page.
    virtual void ReleasePage(int page) = 0;
};

// The program the trace is imported into.
struct SProgramFacts
{
    BYTE speed = 1;                 // 0 high, 1 full, 2 low
    bool emulationProgram = false;  // the settings carry the device-emulation flag
    bool emulationEditor = false;   // the editor of a device-emulation command/response page
    DWORD speedCode = 0;            // the timing mode before the import
    SLimits limits;
    // Completes a recorded start/complete-split group for a program (may
    // be empty: taken as recorded).
    std::function<void(CUSBSplit*)> completeSplit;
};

struct SResult
{
    bool speedMismatch = false;
    bool refused = false;
    std::vector<int> leftOutPages;  // pages that could not be read
    int lowestSpeed = -1;           // of the imported transfers; -1 none
    DWORD speedCode = 0;            // the timing mode the program takes
    // The message after the walk: "Speed Mismatch." or the refusal (at most
    // one of the two); empty when neither.
    CString Message() const;
    // The pages left out, one line each; empty when none.
    CString PagesMessage() const;
};

// The acceptance test of one recorded split. reason is 0 (left out without
// a word) or 2 (counted as refused).
bool CanImportSplit(const CUSBSplit* split, const SProgramFacts& program, int& reason);

// TRUE for a transaction of the reset-run type that holds a bus reset.
bool HasResetEvent(const CUSBTransaction* transaction);

// A copy of the high-speed reset event of transfer index of the page, its
// duration reaching to the end of the chirps that follow it; nullptr when
// the transfer holds no reset event. The caller owns it.
CUSBPacket* MergeResetChirps(int index, const CTransferList& page);

// Walks the pages into aside through builder (which the call points at
// aside and whose program record gives the speed). The result says what
// was left out and which timing mode the program takes.
SResult Import(IPages& pages, const SProgramFacts& program, CExrProgramBuilder& builder, CTransferList& aside);

// Replaces the program by what the import built: program becomes a copy of
// aside, its data toggles are recomputed and builder (pointed at program)
// re-times it with the result's timing mode.
void Commit(CTransferList& aside, CTransferList& program, CExrProgramBuilder& builder, const SResult& result);

} // namespace exrimport
