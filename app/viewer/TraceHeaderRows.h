// Header rows of the trace viewer: which rows carry the line of cell
// captions above them.
//
// Three header modes: 0 shows every header, 1 hides every header, 2 hides
// the headers that repeat the one above. In mode 2 each row is judged
// against the row drawn above it: a header repeats when both rows are of the
// same kind and lay out the same captions (two standard requests of the
// same request word, two class requests, two packets of one PID class), and
// the row above is not expanded (an expanded row puts its children between
// the two headers).
//
// The rules read only a few facts of a row (SHeaderRowFacts), so that the
// viewer's rows, printed rows and tests share them.
#pragma once

#include "platform/Types.h"

#include <vector>

class CTraceRowRenderer;
class CUSBPacket;
class CUSBSplit;
class CUSBTransaction;
class CUSBTransfer;

namespace headerrows {

// Header modes of the display settings.
enum HeaderMode
{
    kShowAllHeaders = 0,
    kHideAllHeaders = 1,
    kHideRepeatedHeaders = 2
};

// Row kinds (the row renderers' level codes); kNoRow before the first row.
enum RowKind
{
    kTransferRow = 0,
    kSplitRow = 1,
    kTransactionRow = 2,
    kPacketRow = 3,
    kEventRow = 4,
    kNoRow = 5
};

// Request classes of transfer rows.
enum RequestClass
{
    kStandardRequest = 0,
    kClassOrVendorRequest = 1,
    kSingleItem = 2,
    kNoRequestClass = 3
};

// PID classes of packet rows.
enum PidClass
{
    kTokenPid = 0,
    kDataPid = 1,
    kHandshakePid = 2,
    kOtherPid = 3
};

// The view-flags bit that shows header rows.
constexpr BYTE kHeaderRowsShown = 0x04;

// The view flags a header mode leaves: mode 0 sets the header bit, modes 1
// and 2 clear it, any other value leaves the flags.
BYTE ViewFlagsForHeaderMode(BYTE flags, int mode);

// The PID class of a PID code: tokens OUT, PING, IN, SETUP; data DATA0,
// DATA1, DATA2, MDATA; handshakes ACK, NYET, NAK, STALL and PRE/ERR (12);
// every other code (SOF, SPLIT, non-standard) kOtherPid.
int PidClassOf(int pid);

// The transfer types made for one split or transaction (5 to 10).
BOOL IsSingleItemTransferType(int type);

// What the rules read of one row.
struct SHeaderRowFacts
{
    int kind = kNoRow;
    // Split type, transaction type, PID or event code; -1 for transfers and
    // unknown rows.
    int code = -1;
    // Transfers: bmRequestType x 256 + bRequest (-1 for a single-item
    // transfer) and the request class.
    int requestKey = -1;
    int requestClass = kNoRequestClass;
    // Packets: the PID class.
    int pidClass = kOtherPid;
    // Transfers, splits and transactions: the row is expanded.
    BOOL expanded = FALSE;
};

SHeaderRowFacts DescribeTransfer(const CUSBTransfer& transfer);
SHeaderRowFacts DescribeSplit(const CUSBSplit& split);
SHeaderRowFacts DescribeTransaction(const CUSBTransaction& transaction);
// A packet or a bus event.
SHeaderRowFacts DescribePacket(const CUSBPacket& packet);
// The row a renderer reports (a wrapper reports the row it wraps, which
// reported receives); a row without an item has kind kNoRow.
SHeaderRowFacts DescribeRenderer(CTraceRowRenderer& renderer, CTraceRowRenderer*& reported);

// The state carried from one row to the next.
class CRepeatedHeaderState
{
public:
    CRepeatedHeaderState() { Reset(); }

    // As before the first row of a window or printed page: no row above,
    // so the next row shows its header.
    void Reset();

    // Whether the row shows its header after the row described by this
    // state; takes the row's request key and class, PID class and expanded
    // state (not its kind and code: see Follow).
    BOOL Judge(const SHeaderRowFacts& row);
    // The row becomes the row above the next one.
    void Follow(const SHeaderRowFacts& row);

    int previousCode = -1;
    int previousRequestKey = -1;
    int previousKind = kNoRow;
    int previousPidClass = kOtherPid;
    int previousRequestClass = kOtherPid;
    BOOL previousExpandedOrFirst = TRUE;
};

// Judges a window of rows from the top down: element i tells whether row i
// shows its header. With a first-row offset above 0 the first row starts
// above the window and is not the row above the second.
std::vector<BOOL> MarkRepeatedHeaders(const std::vector<SHeaderRowFacts>& rows, int firstRowOffset);

} // namespace headerrows
