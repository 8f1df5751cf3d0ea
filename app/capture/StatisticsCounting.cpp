// Counting the items of a page, or of the part of it between two positions,
// into a statistics collection; the sums and lookups over the records.
#include "app/capture/StatisticsCollection.h"

#include "app/capture/PageFacts.h"
#include "app/capture/StatisticsSource.h"
#include "app/capture/TransactionLookahead.h"
#include "app/capture/TransferList.h"
#include "app/model/ItemPrefetch.h"
#include "app/model/TracePosition.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace {

// The time a packet or event takes on the bus with the idle time after it.
double timeLength(double duration, double idle)
{
    const double t = duration + idle;
    // A negative sum is taken as 0, so a negative idle time cannot lower the totals: 2.0 with an
    // idle of -3.0 gives 0.0, while 2.0 with 0.5 gives 2.5.
    return t > 0.0 ? t : 0.0;
}

// Both the object walk and the facts walk end in the clamping overload above, so equal durations
// and idle times give equal lengths on either route.
double timeLength(const CUSBPacket* item)
{
    return timeLength(item->GetDuration(), item->GetIdleTime());
}

// Keeps the low eight bits, so a value of -1 is stored as 0xFF. The facts version of frameItemOf
// turns a speed of 0xFF back into -1 for the same reason.
BYTE byteOf(int value)
{
    return static_cast<BYTE>(value);
}

bool keyMatches(int key, BYTE value)
{
    return CStatisticsCollection::KeyMatches(key, value);
}

// The position's index at a level (0 transfer .. 3 packet).
int indexAt(const CTracePosition& pos, int level)
{
    switch (level) {
    case 0:
        return pos.GetTransferIndex();
    case 1:
        return pos.GetSplitIndex();
    case 2:
        return pos.GetTransactionIndex();
    default:
        return pos.GetPacketIndex();
    }
}

// The children of an item to visit, and the edges that lie inside child i.
struct SChildren
{
    // The defaults describe an empty range: a loop from 0 to -1 makes no pass. Both bounds are
    // inclusive.
    int first = 0;
    int last = -1;
};

// Cuts the children 0..count-1 down to those between the edges. With 5 children, a start index of
// 2 and an end index of 9 give 2..4. A start that does not reach this level (-1) begins at 0. An
// end that stops above this level gives last = -1, so an item named by the end edge itself has
// none of its children visited. The first index is not clamped, so a start past the last child
// yields an empty range.
SChildren childRange(const CTracePosition* start, const CTracePosition* end, int level, int count)
{
    SChildren c;
    c.first = (start && indexAt(*start, level) >= 0) ? indexAt(*start, level) : 0;
    c.last = end ? std::min(indexAt(*end, level), count - 1) : count - 1;
    return c;
}

// The start edge lies inside child i (at level) when it names i and goes
// deeper; the end edge when it names i.
const CTracePosition* startInside(const CTracePosition* start, int level, int i)
{
    // An edge that names another child has no say about what is inside child i, so it must not be
    // handed down to it.
    if (!start || indexAt(*start, level) != i)
        return nullptr;
    // A null result means child i is taken from its beginning. The counting and the walk use that
    // as the sign to take the item itself as well as its children. An edge (2, -1, -1, -1)
    // therefore includes transfer 2 whole, while (2, 0, -1, -1) starts inside it and leaves its
    // own record out.
    return level < 3 && indexAt(*start, level + 1) >= 0 ? start : nullptr;
}

// Unlike the start, the end edge is kept when it stops at child i itself. childRange then reads -1
// on the next level down and visits no children, so the item counts but its content does not.
const CTracePosition* endInside(const CTracePosition* end, int level, int i)
{
    return end && indexAt(*end, level) == i ? end : nullptr;
}

} // namespace

// Working state of one counting call, reached through m_pAids. It holds shortcuts and no results,
// so the counting functions also work while m_pAids is null.
struct CStatisticsCollection::SCountingAids
{
    // PID 0..16, port 0..3, speed 0..7.
    static constexpr size_t kPacketKeys = 17 * 4 * 8;
    // Packs the three keys into one table index. The largest, pid 16, port 3 and speed 7, gives
    // (16 * 4 + 3) * 8 + 7 = 543, the last of the 544 slots. Port and speed are masked to their
    // bits but pid is not, so the caller has to pass a pid within 0..16.
    static size_t PacketKey(int pid, int port, int speed)
    {
        return (static_cast<size_t>(pid) * 4 + static_cast<size_t>(port & 3)) * 8 + static_cast<size_t>(speed & 7);
    }

    CTransactionLookahead lookahead;
    // Set once the lookahead has been started on a list; addSplit calls Step only then.
    bool lookingAhead = false;
    // Index in the packet list, -1 not known yet.
    std::array<int, kPacketKeys> packetRecordAt;

    // The table is filled with -1 because 0 is a valid index, that of the first packet record.
    SCountingAids() { packetRecordAt.fill(-1); }
};

namespace {

// Sets the collection's counting aids for the time of one counting call.
template <class AIDS>
struct SAidsScope
{
    // A reference to the collection's own pointer, so that the destructor can set it back to null
    // on every way out of the counting call.
    AIDS*& target;
    AIDS aids;
    // The collection points into this very object from here on, so the scope has to outlive all
    // counting done with it.
    explicit SAidsScope(AIDS*& t) : target(t) { target = &aids; }
    ~SAidsScope() { target = nullptr; }
    // A copy would reset the collection's pointer when it is destroyed, while the first scope is
    // still in use.
    SAidsScope(const SAidsScope&) = delete;
    SAidsScope& operator=(const SAidsScope&) = delete;
};

} // namespace

// --- what counts ----------------------------------------------------------------------------------

// From an OUT or SETUP token to the data packet that follows it (0 without
// one); -1 for a transaction without such a token.
double CStatisticsCollection::InterPacketDelayOf(const CUSBTransaction* transaction)
{
    // The first OUT or SETUP token decides the result; later tokens are not looked at.
    const int n = transaction->GetPacketCount();
    for (int i = 0; i < n; ++i) {
        const CUSBPacket* token = transaction->GetPacketAt(i);
        if (!token || !token->IsPacket())
            continue;
        const int pid = token->GetPid();
        if (pid != CUSBPacket::PidOut && pid != CUSBPacket::PidSetup)
            continue;
        // Bus events between the token and its data are passed over, but the first real packet
        // after the token settles it. A data packet gives the gap, any other packet ends the
        // search with 0.
        for (int j = i + 1; j < n; ++j) {
            const CUSBPacket* data = transaction->GetPacketAt(j);
            if (!data || !data->IsPacket())
                continue;
            const int dataPid = data->GetPid();
            // The gap runs from the end of the token to the start of the data: a token ending at
            // 10.0 and data starting at 10.5 give 0.5.
            if (dataPid == CUSBPacket::PidData0 || dataPid == CUSBPacket::PidData1 ||
                dataPid == CUSBPacket::PidData2 || dataPid == CUSBPacket::PidMData)
                return data->GetTime() - token->GetEndTime();
            break;
        }
        return 0.0;
    }
    return -1.0;
}

// Decides about the transaction's own record alone. The packets and events inside an uncounted
// transaction are still counted by addTransaction and addTransactionFacts.
bool CStatisticsCollection::IsCountedTransactionType(int type)
{
    // A lone packet or event, keep-alives, a group of SOFs, a high-speed
    // reset and user defined ones count as no transaction.
    return type != CUSBTransaction::TypeSingle &&
           (type < CUSBTransaction::TypeKeepAlives || type > CUSBTransaction::TypeUserDefined);
}

// A wrapper of type 9 gets no split record, yet its transactions are still visited and counted.
bool CStatisticsCollection::IsCountedSplitType(int type)
{
    // Type 9 wraps a plain transaction.
    return type != 9;
}

// As with splits, an uncounted transfer is still walked for the sake of what it holds.
bool CStatisticsCollection::IsCountedTransferType(int type)
{
    // Type 4: no transfer.
    return type != 4;
}

// Gives the bits that must all be set in a packet's error word for error n. Most numbers stand for
// one bit, while 15 needs the whole lower half and 20 upwards the whole upper half. An error word
// of 0x0005 thus yields errors 0 and 2, and 0xFFFF yields 0 to 15.
DWORD CStatisticsCollection::PacketErrorMask(int n)
{
    if (n == 15)
        return 0xFFFFu;
    if (n >= 20)
        return 0xFFFF0000u;
    return 1u << n;
}

// For callers that have no facts at hand. addTransaction fetches the facts once itself and calls
// transactionKeys directly, as it needs them for the duration and the frame item too.
CTransactionStatistic::Keys CStatisticsCollection::TransactionKeysOf(const CUSBTransaction* transaction)
{
    STransactionFacts facts;
    transaction->GetFacts(facts);
    return transactionKeys(transaction, facts);
}

CTransactionStatistic::Keys CStatisticsCollection::transactionKeys(const CUSBTransaction* transaction,
                                                                   const STransactionFacts& facts)
{
    CTransactionStatistic::Keys keys;
    keys.type = byteOf(transaction->GetType());
    // The port byte also carries the flag for a transaction with data, so transactions with and
    // without data get separate records even when their other keys agree. Code that compares ports
    // has to mask the flag off, as TransactionKeysMatch does.
    keys.port = byteOf(facts.port | (facts.hasData ? CTransactionStatistic::kDataFlag : 0));
    keys.speed = byteOf(facts.speed);
    keys.address = byteOf(facts.address);
    keys.endpoint = byteOf(facts.endpoint);
    keys.handshake = byteOf(facts.handshakePid);
    keys.packets = byteOf(facts.realPackets);
    // The length is kept in 16 bits; TransactionKeysMatch cuts the length asked for in the same
    // way before comparing.
    keys.dataLength = static_cast<WORD>(facts.dataLength);
    keys.tokenKind = byteOf(transaction->GetTokenKind());
    return keys;
}

CTransferStatistic::Keys CStatisticsCollection::TransferKeysOf(const CUSBTransfer* transfer)
{
    CTransferStatistic::Keys keys;
    keys.requestType = transfer->GetSetupRequestType();
    keys.request = transfer->GetSetupRequest();
    keys.port = transfer->GetPort();
    keys.speed = transfer->GetSpeed();
    keys.address = transfer->GetDeviceAddress();
    // Status is 1 for an incomplete transfer and 0 otherwise. addTransferFacts fills the same key
    // from the facts' incomplete column.
    keys.status = transfer->IsIncomplete() ? 1 : 0;
    return keys;
}

int CStatisticsCollection::PacketPidOf(const CUSBPacket* packet)
{
    const int pid = packet->GetPid();
    // A pid outside the known range is folded into the user defined one. This keeps the pid usable
    // as an index for the packet table and collects odd packets in one kind of record.
    return (pid < 0 || pid > CUSBPacket::PidUserDefined) ? CUSBPacket::PidUserDefined : pid;
}

int CStatisticsCollection::EventCodeOf(const CUSBPacket* event)
{
    // Code 13 is counted as 5.
    const int code = event->GetEventCode();
    return code == 13 ? 5 : code;
}

bool CStatisticsCollection::TransactionKeysMatch(const CTransactionStatistic::Keys& k, int type, int port, int speed,
                                                 int address, int endpoint, int handshake, int dataLength,
                                                 int packets)
{
    // The data flag is removed from the stored port first, so asking for a port finds its records
    // with and without data. A data length of -1 accepts any length. The token kind is not
    // compared, so records that differ in it alone all match.
    return keyMatches(type, k.type) && keyMatches(port, static_cast<BYTE>(k.port & ~CTransactionStatistic::kDataFlag)) &&
           keyMatches(speed, k.speed) && keyMatches(address, k.address) && keyMatches(endpoint, k.endpoint) &&
           keyMatches(handshake, k.handshake) && (dataLength == -1 || static_cast<WORD>(dataLength) == k.dataLength) &&
           keyMatches(packets, k.packets);
}

bool CStatisticsCollection::TransferKeysMatch(const CTransferStatistic::Keys& k, int port, int speed, int address,
                                              int request, int kind, int recipient, int direction, int status)
{
    // The request type byte is taken apart here: bits 5 and 6 are the kind, the low five bits the
    // recipient, and bit 7 the direction. A value of 0xA1 is kind 1, recipient 1, direction 1.
    return keyMatches(port, k.port) && keyMatches(speed, k.speed) && keyMatches(address, k.address) &&
           keyMatches(request, k.request) && keyMatches(kind, static_cast<BYTE>((k.requestType >> 5) & 3)) &&
           keyMatches(recipient, static_cast<BYTE>(k.requestType & 0x1F)) &&
           keyMatches(direction, static_cast<BYTE>(k.requestType >> 7)) && keyMatches(status, k.status);
}

// --- counting --------------------------------------------------------------------------------------

void CStatisticsCollection::addError(int index, int level)
{
    // The index counts from 0 within its level, so the same index at two levels means two
    // different errors and the level has to be part of the key. The new record starts with a count
    // of 1 and doubles as the amount to add to one already there.
    const CErrorStatistic keys(byteOf(index), byteOf(level), 1);
    if (CErrorStatistic* found = findByKeys(m_errors, keys))
        found->AddCounters(keys);
    else
        appendCopy(keys);
}

void CStatisticsCollection::addEvent(const CUSBPacket* event)
{
    // Reduces the event to code, port and length, the form in which the facts walk already has it,
    // so that both share addEventRecord.
    addEventRecord(EventCodeOf(event), event->GetPort(), timeLength(event));
}

void CStatisticsCollection::addEventRecord(int code, int port, double length)
{
    // One record per code and port; a further event of the same kind adds 1 to the count and its
    // length to the time.
    const CEventStatistic keys(byteOf(code), byteOf(port), 1, length);
    if (CEventStatistic* found = findByKeys(m_events, keys))
        found->AddCounters(keys);
    else
        appendCopy(keys);
}

void CStatisticsCollection::addPacket(const CUSBPacket* packet)
{
    const int pid = PacketPidOf(packet);
    // The frame number is read for an SOF alone. Other packets pass 0, which addPacketRecord
    // ignores because it looks at the frame for SOFs only.
    const WORD frame =
        pid == CUSBPacket::PidSof ? static_cast<WORD>(packet->GetFieldValue(CUSBPacket::FieldFrame)) : WORD{0};
    addPacketRecord(pid, packet->GetPort(), packet->GetSpeed(), timeLength(packet), frame, packet->GetErrors());
}

void CStatisticsCollection::addPacketRecord(int pid, int port, int speed, double length, WORD frame, DWORD errors)
{
    const CPacketStatistic keys(byteOf(pid), byteOf(port), byteOf(speed), 1, length);
    // The record found for the key earlier in this counting (the list only
    // grows meanwhile), else the list's first with the keys, else a new one.
    int* recordAt = m_pAids ? &m_pAids->packetRecordAt[SCountingAids::PacketKey(pid, port, speed)] : nullptr;
    if (recordAt && *recordAt >= 0) {
        // The slot holds a list index that stays right as long as records are appended and none is
        // removed or moved while the aids are in use.
        m_packets[*recordAt]->AddCounters(keys);
    } else {
        // With the aids in place this search runs once per table slot in a counting call.
        // AddTransfers starts with an empty table on each call, so the search is what finds the
        // records left by earlier parts of the page.
        INT_PTR at = -1;
        for (INT_PTR i = 0; i < m_packets.GetSize() && at < 0; ++i) {
            if (m_packets[i]->MatchesKeys(keys))
                at = i;
        }
        if (at >= 0) {
            m_packets[at]->AddCounters(keys);
        } else {
            appendCopy(keys);
            // appendCopy puts the record at the end of the list, so its index is the new size less
            // one.
            at = m_packets.GetSize() - 1;
        }
        if (recordAt)
            *recordAt = static_cast<int>(at);
    }
    // The span of frame numbers is widened here; FrameNumberMayMatch later tests its pattern
    // against this span instead of a list of the frames seen.
    if (pid == CUSBPacket::PidSof) {
        m_wLowestFrame = std::min(m_wLowestFrame, frame);
        m_wHighestFrame = std::max(m_wHighestFrame, frame);
    }
    // Skips the 32 tests for a packet without errors.
    if (errors) {
        for (int n = 0; n < 32; ++n) {
            const DWORD mask = PacketErrorMask(n);
            // All bits of the mask have to be set, not just one, which matters for the masks that
            // cover half the word.
            if ((errors & mask) == mask)
                addError(n, LevelPacket);
        }
    }
}

void CStatisticsCollection::addTransactionRecord(const CTransactionStatistic::Keys& keys, double duration,
                                                 double interPacketDelay, const WORD* codes, int count)
{
    // Built with a count of 1, so the same object serves as the first record of its keys or as the
    // amount to add to an existing one.
    const CTransactionStatistic item(keys, 1, duration, interPacketDelay);
    CTransactionStatistic* found = nullptr;
    for (CTransactionStatistic* r : m_transactions) {
        // Compares the complete set of keys, unlike TransactionKeysMatch, which serves filters and
        // leaves the token kind out.
        if (r->MatchesAllKeys(keys)) {
            found = r;
            break;
        }
    }
    if (found)
        found->AddCounters(item);
    else
        appendCopy(item);
    for (int i = 0; i < count; ++i) {
        // Transaction errors have codes 32 to 38 and become indexes 0 to 6, so code 34 is counted
        // as error 2. Codes outside the range add nothing.
        if (codes[i] >= 32 && codes[i] <= 38)
            addError(codes[i] - 32, LevelTransaction);
    }
}

void CStatisticsCollection::addSplitRecord(int type, int port, int address, int endpoint, const WORD* codes,
                                           int count)
{
    // A split record has neither time nor speed, just the count for its type, port, address and
    // endpoint.
    const CSplitStatistic keys(byteOf(type), byteOf(port), byteOf(address), byteOf(endpoint), 1);
    if (CSplitStatistic* found = findByKeys(m_splits, keys))
        found->AddCounters(keys);
    else
        appendCopy(keys);
    for (int i = 0; i < count; ++i) {
        // The split level owns codes 39 to 42, stored as indexes 0 to 3. The level passed along
        // keeps them apart from transaction errors with the same index.
        if (codes[i] >= 39 && codes[i] <= 42)
            addError(codes[i] - 39, LevelSplit);
    }
}

void CStatisticsCollection::addTransferRecord(const CTransferStatistic::Keys& keys, int bytes, double duration,
                                              const WORD* codes, int count)
{
    // A negative byte count becomes 0 before the cast, since -1 as a DWORD would add 4294967295
    // bytes. A negative duration is likewise taken as 0.
    const CTransferStatistic item(keys, 1, static_cast<DWORD>(std::max(bytes, 0)), duration > 0.0 ? duration : 0.0);
    if (CTransferStatistic* found = findByKeys(m_transfers, item))
        found->AddCounters(item);
    else
        appendCopy(item);
    for (int i = 0; i < count; ++i) {
        // Transfer errors have codes 43 to 47 and become indexes 0 to 4; code 45 is error 2.
        if (codes[i] >= 43 && codes[i] <= 47)
            addError(codes[i] - 43, LevelTransfer);
    }
}

void CStatisticsCollection::addTransaction(const CUSBTransaction* transaction, const CTracePosition* start,
                                           const CTracePosition* end)
{
    const int type = transaction->GetType();
    // A start edge inside the transaction means that it began before the part being counted, so it
    // gets no record of its own. Its packets from the edge on still count.
    const bool counted = !start && IsCountedTransactionType(type);
    STransactionFacts facts;
    // The facts are fetched when something below reads them: the record of a counted transaction
    // or the frame item. Otherwise the structure stays unused.
    if (counted || m_pFrameItems)
        transaction->GetFacts(facts);
    if (counted) {
        WORD codes[CUSBTransaction::kMaxErrorCodes] = {};
        WORD count = 0;
        transaction->GetErrorCodes(codes, count);
        addTransactionRecord(transactionKeys(transaction, facts), facts.duration, InterPacketDelayOf(transaction),
                             codes, count);
    }
    // Packets and events are counted whether or not the transaction itself was.
    const SChildren c = childRange(start, end, 3, transaction->GetPacketCount());
    for (int i = c.first; i <= c.last; ++i) {
        const CUSBPacket* item = transaction->GetPacketAt(i);
        if (!item)
            continue;
        if (item->IsPacket())
            addPacket(item);
        else
            addEvent(item);
    }
    // m_pFrameItems is set while a whole page is counted, either at once or by AddTransfers, so
    // every item gathered here is in range. For a part of a page CollectPageRange gathers the
    // items separately.
    if (m_pFrameItems)
        m_pFrameItems->push_back(frameItemOf(transaction, facts, true));
}

void CStatisticsCollection::addSplit(const CUSBSplit* split, const CTracePosition* start, const CTracePosition* end)
{
    if (!start && IsCountedSplitType(split->GetType())) {
        // The buffer has at least one element even when the split reports room for none, and its
        // real size is handed over so that the codes stay within it.
        std::vector<WORD> codes(static_cast<size_t>(std::max(split->GetMaxErrorCodeCount(), 1)));
        WORD count = 0;
        split->GetErrorCodes(codes.data(), count, static_cast<int>(codes.size()));
        addSplitRecord(split->GetType(), split->GetPort(), split->GetFieldValue(CUSBPacket::FieldAddress),
                       split->GetFieldValue(CUSBPacket::FieldEndpoint), codes.data(), count);
    }
    const SChildren c = childRange(start, end, 2, split->GetTransactionCount());
    itemprefetch::Transactions(split, c.first, c.last);
    itemprefetch::Packets(split->GetTransactionAt(c.first));
    for (int i = c.first; i <= c.last; ++i) {
        // Transactions are requested kAhead steps early, their packets one step early, because
        // finding the packets means reading the transaction itself. These calls are hints and do
        // not change the counts.
        if (i + itemprefetch::kAhead <= c.last)
            itemprefetch::Item(split->GetTransactionAt(i + itemprefetch::kAhead));
        if (i < c.last)
            itemprefetch::Packets(split->GetTransactionAt(i + 1));
        if (const CUSBTransaction* transaction = split->GetTransactionAt(i)) {
            // Steps once for each transaction that is present, which keeps the lookahead moving at
            // the pace of the counting.
            if (m_pAids && m_pAids->lookingAhead)
                m_pAids->lookahead.Step();
            // Each edge goes on to the child that it runs through; the other children get null and
            // are counted whole.
            addTransaction(transaction, startInside(start, 2, i), endInside(end, 2, i));
        }
    }
}

void CStatisticsCollection::addTransfer(const CUSBTransfer* transfer, const CTracePosition* start,
                                        const CTracePosition* end)
{
    // Same rule as in addTransaction: with the start edge inside the transfer, only the content
    // after the edge is counted and not the transfer.
    if (!start && IsCountedTransferType(transfer->GetType())) {
        WORD codes[CUSBTransfer::kMaxErrorCodes] = {};
        WORD count = 0;
        transfer->GetErrorCodes(codes, count);
        addTransferRecord(TransferKeysOf(transfer), transfer->GetBytesTransferred(), transfer->GetDuration(), codes,
                          count);
    }
    const SChildren c = childRange(start, end, 1, transfer->GetSplitCount());
    itemprefetch::Splits(transfer, c.first, c.last);
    for (int i = c.first; i <= c.last; ++i) {
        if (i + itemprefetch::kAhead <= c.last)
            itemprefetch::Item(transfer->GetSplitAt(i + itemprefetch::kAhead));
        if (const CUSBSplit* split = transfer->GetSplitAt(i))
            addSplit(split, startInside(start, 1, i), endInside(end, 1, i));
    }
}

// --- counting the facts -----------------------------------------------------------------------------

CTransactionStatistic::Keys CStatisticsCollection::transactionKeys(const CPageFacts& f, size_t x)
{
    // Has to build the same keys as the overload that takes a transaction, data flag included.
    // Otherwise a page would fall into different records depending on whether its facts are
    // available.
    const CPageFacts::STransactions& t = f.transactions;
    CTransactionStatistic::Keys keys;
    keys.type = t.type[x];
    keys.port = static_cast<BYTE>(t.port[x] | (t.hasData[x] ? CTransactionStatistic::kDataFlag : 0));
    keys.speed = t.speed[x];
    keys.address = t.address[x];
    keys.endpoint = t.endpoint[x];
    keys.handshake = t.handshake[x];
    keys.packets = static_cast<BYTE>(t.realPackets[x]);
    keys.dataLength = static_cast<WORD>(t.dataLength[x]);
    keys.tokenKind = t.tokenKind[x];
    return keys;
}

void CStatisticsCollection::addTransactionFacts(const CPageFacts& f, size_t x, const CTracePosition* start,
                                                const CTracePosition* end)
{
    const CPageFacts::STransactions& t = f.transactions;
    // Counts like addTransaction, but from rows of the facts: x is a row number over the whole
    // page, not an index within a split.
    if (!start && IsCountedTransactionType(t.type[x])) {
        const CPageFacts::SRange codes = t.errorCodes[x];
        // The error codes of the page's items lie in one common array, and the range gives this
        // transaction's stretch of it.
        addTransactionRecord(transactionKeys(f, x), t.duration[x], t.interPacketDelay[x],
                             f.errorCodes.data() + codes.first, static_cast<int>(codes.count));
    }
    const CPageFacts::SRange packets = t.packets[x];
    const SChildren c = childRange(start, end, 3, static_cast<int>(packets.count));
    const CPageFacts::SPackets& p = f.packets;
    // Child numbers are relative to the transaction and become rows by adding the first row of its
    // range; last is one past the end. With rows starting at 100 and children 2..4, k runs from
    // 102 to 104. An empty range has c.last = -1, which makes last equal to the first row and
    // skips the loop.
    for (size_t k = packets.first + static_cast<size_t>(c.first), last = packets.first + static_cast<size_t>(c.last + 1);
         k < last; ++k) {
        const double length = timeLength(p.duration[k], p.idle[k]);
        // The code is taken as it stands, without PacketPidOf or EventCodeOf, so the facts must
        // already hold the folded pid or event code for both routes to agree.
        if (p.isPacket[k])
            addPacketRecord(p.code[k], p.port[k], p.speed[k], length, p.frame[k], p.errors[k]);
        else
            addEventRecord(p.code[k], p.port[k], length);
    }
    if (m_pFrameItems)
        m_pFrameItems->push_back(frameItemOf(f, x, true));
}

void CStatisticsCollection::addSplitFacts(const CPageFacts& f, size_t s, const CTracePosition* start,
                                          const CTracePosition* end)
{
    const CPageFacts::SSplits& sp = f.splits;
    // The facts twin of addSplit; s is a row of the page's split columns.
    if (!start && IsCountedSplitType(sp.type[s])) {
        const CPageFacts::SRange codes = sp.errorCodes[s];
        addSplitRecord(sp.type[s], sp.port[s], sp.address[s], sp.endpoint[s], f.errorCodes.data() + codes.first,
                       static_cast<int>(codes.count));
    }
    const CPageFacts::SRange r = sp.transactions[s];
    const SChildren c = childRange(start, end, 2, static_cast<int>(r.count));
    // The edges are compared with the index i within the split, since positions count that way,
    // while the row passed on is that index plus the first row.
    for (int i = c.first; i <= c.last; ++i)
        addTransactionFacts(f, r.first + static_cast<size_t>(i), startInside(start, 2, i), endInside(end, 2, i));
}

void CStatisticsCollection::addTransferFacts(const CPageFacts& f, size_t t, const CTracePosition* start,
                                             const CTracePosition* end)
{
    const CPageFacts::STransfers& tr = f.transfers;
    // Fills the keys straight from the columns in place of TransferKeysOf; record, errors and
    // children then follow in the same order as in addTransfer.
    if (!start && IsCountedTransferType(tr.type[t])) {
        CTransferStatistic::Keys keys;
        keys.requestType = tr.requestType[t];
        keys.request = tr.request[t];
        keys.port = tr.port[t];
        keys.speed = tr.speed[t];
        keys.address = tr.address[t];
        keys.status = tr.incomplete[t];
        const CPageFacts::SRange codes = tr.errorCodes[t];
        addTransferRecord(keys, tr.bytes[t], tr.duration[t], f.errorCodes.data() + codes.first,
                          static_cast<int>(codes.count));
    }
    const CPageFacts::SRange r = tr.splits[t];
    const SChildren c = childRange(start, end, 1, static_cast<int>(r.count));
    for (int i = c.first; i <= c.last; ++i)
        addSplitFacts(f, r.first + static_cast<size_t>(i), startInside(start, 1, i), endInside(end, 1, i));
}

CStatisticsCollection::SFrameItem CStatisticsCollection::frameItemOf(const CPageFacts& f, size_t x, bool inRange)
{
    const CPageFacts::STransactions& t = f.transactions;
    const CPageFacts::SRange packets = t.packets[x];
    SFrameItem item;
    item.time = f.TransactionStart(x);
    item.type = t.type[x];
    // In the byte column 0xFF takes the place of -1. Turning it back matters to countFrames, where
    // a last transaction with a speed other than 0 or 1 means that trailing bytes are dropped.
    item.speed = t.speed[x] == 0xFF ? -1 : t.speed[x];
    // Without packets the first-item fields keep their defaults. countFrames reads a firstKind of
    // 0 as nothing there, 1 as a packet and 2 as a bus event.
    if (packets.count) {
        const size_t first = packets.first;
        item.firstKind = f.packets.isPacket[first] ? 1 : 2;
        item.firstPid = f.packets.code[first];
        item.firstSpeed = f.packets.speed[first];
    }
    item.packets = static_cast<int>(packets.count);
    item.bytes = t.byteCount[x];
    item.inRange = inRange;
    return item;
}

namespace {

// Whether the row of transaction (t, s, x) lies between the edges (the
// transactions a range counts as items).
bool rowInRange(const CTracePosition* start, const CTracePosition* end, int t, int s, int x)
{
    // The answers must agree with childRange and startInside, or the frames of a part would cover
    // other transactions than its records do.
    const int key[3] = {t, s, x};
    auto before = [&](const CTracePosition* edge) {
        // Whether the row comes before the edge in trace order.
        for (int level = 0; level < 3; ++level) {
            const int e = indexAt(*edge, level);
            if (e < 0)
                return false;  // the edge is an ancestor: its descendants come after it
            // The first level that differs settles the order; deeper indexes no longer matter.
            if (key[level] != e)
                return key[level] < e;
        }
        // The edge names one of the transaction's packets.
        return indexAt(*edge, 3) >= 0;
    };
    auto after = [&](const CTracePosition* edge) {
        // Whether the row comes after the edge in trace order.
        for (int level = 0; level < 3; ++level) {
            const int e = indexAt(*edge, level);
            if (e < 0)
                return true;  // a descendant of the edge's item comes after it
            if (key[level] != e)
                return key[level] > e;
        }
        // Equal on all three levels: the edge is this transaction or one of its packets, so the
        // row is still inside the end.
        return false;
    };
    // Both edges are inclusive and a null edge leaves its side open. With start (2, 0, 3, 1) the
    // row (2, 0, 3) is out, because the part begins inside it; with start (2, 0, 3, -1) it is in.
    // With end (2, 0, -1, -1) the row (2, 0, 0) is out, as it follows the split that the edge
    // names.
    return !(start && before(start)) && !(end && after(end));
}

} // namespace

void CStatisticsCollection::CollectPageRange(int page, const CTransferList* transfers, const CTracePosition* start,
                                             const CTracePosition* end)
{
    // The engine is kept over Clear, so one set by the overload that takes an engine is still
    // there after this call.
    IStatisticsPages* engine = m_pEngine;
    Clear();
    m_pEngine = engine;
    // Leaves the collection cleared and returns before m_bCollected is set.
    if (page < 0 || !transfers)
        return;
    m_nPage = page;
    const CPageFacts* facts = transfers->GetFacts();

    // The items; a whole page's walk also gathers its transactions for the
    // frames.
    std::vector<SFrameItem> frameItems;
    // Takes m_pFrameItems back to null on any way out, since it points to a local vector. It is
    // declared after that vector and so is destroyed before it.
    struct SGather
    {
        std::vector<SFrameItem>*& target;
        ~SGather() { target = nullptr; }
    } gather{m_pFrameItems};
    if (!start && !end) {
        // With facts the number is exact; without them two transactions per transfer is an
        // estimate that merely saves reallocations.
        frameItems.reserve(facts ? facts->GetTransactionCount() : static_cast<size_t>(transfers->GetCount()) * 2);
        m_pFrameItems = &frameItems;
    }
    const SChildren c = childRange(start, end, 0, transfers->GetCount());
    SAidsScope<SCountingAids> aids(m_pAids);
    // The lookahead is started for a whole page walked through its objects. The facts walk does
    // not visit those objects, and a part of a page goes without it.
    if (!start && !end && !facts) {
        aids.aids.lookahead.Start(*transfers, c.first, c.last);
        aids.aids.lookingAhead = true;
    }
    bool first = true;
    for (int i = c.first; i <= c.last; ++i) {
        const CUSBTransfer* transfer = nullptr;
        if (!facts) {
            if (i + 2 <= c.last)
                itemprefetch::Item(transfers->GetAt(i + 2));
            transfer = transfers->GetAt(i);
            if (!transfer)
                continue;
        }
        const CTracePosition* s = startInside(start, 0, i);
        const CTracePosition* e = endInside(end, 0, i);
        // Unlike s, this edge is also passed when it names the transfer itself, so the start time
        // is asked for with the edge in both cases.
        const CTracePosition* from = start && indexAt(*start, 0) == i ? start : nullptr;
        double timeFrom = 0.0;
        double timeTo = 0.0;
        if (facts) {
            addTransferFacts(*facts, static_cast<size_t>(i), s, e);
            timeFrom = facts->ItemStartTime(static_cast<size_t>(i), from);
            timeTo = facts->ItemEndTime(static_cast<size_t>(i), e);
        } else {
            addTransfer(transfer, s, e);
            timeFrom = transfer->GetItemStartTime(from);
            timeTo = transfer->GetItemEndTime(e);
        }
        // The first transfer sets both times outright, so whatever they held before cannot enter
        // the minimum and maximum.
        if (first) {
            m_dStartTime = timeFrom;
            m_dEndTime = timeTo;
            first = false;
        } else {
            m_dStartTime = std::min(m_dStartTime, timeFrom);
            m_dEndTime = std::max(m_dEndTime, timeTo);
        }
    }

    // The frames. A whole page's transactions were gathered by the walk
    // above; a part's are gathered here, all of them, marking those the
    // part counts.
    if (!start && !end) {
        // Has to run before the function returns, while frameItems still exists; the walk above
        // has filled it by now.
        countFrames(frameItems);
        m_bCollected = TRUE;
        return;
    }
    // The whole page is needed even for a small part, because the frame that a transaction's bytes
    // belong to depends on what follows it, possibly beyond the end edge. Items out of range steer
    // that decision but add nothing.
    std::vector<SFrameItem> items;
    if (facts) {
        items.reserve(facts->GetTransactionCount());
        const CPageFacts::STransfers& tr = facts->transfers;
        for (size_t t = 0; t < facts->GetTransferCount(); ++t) {
            const CPageFacts::SRange sr = tr.splits[t];
            for (uint32_t s = 0; s < sr.count; ++s) {
                const CPageFacts::SRange xr = facts->splits.transactions[sr.first + s];
                for (uint32_t x = 0; x < xr.count; ++x) {
                    // The loop counters are indexes within the parent, as in a position, whereas
                    // the row for frameItemOf is counted over the page.
                    const bool inRange =
                        rowInRange(start, end, static_cast<int>(t), static_cast<int>(s), static_cast<int>(x));
                    items.push_back(frameItemOf(*facts, xr.first + x, inRange));
                }
            }
        }
    } else {
        items.reserve(static_cast<size_t>(transfers->GetCount()) * 2);
        for (int t = 0; t < transfers->GetCount(); ++t) {
            const CUSBTransfer* transfer = transfers->GetAt(t);
            if (!transfer)
                continue;
            for (int s = 0; s < transfer->GetSplitCount(); ++s) {
                const CUSBSplit* split = transfer->GetSplitAt(s);
                if (!split)
                    continue;
                for (int x = 0; x < split->GetTransactionCount(); ++x) {
                    if (const CUSBTransaction* transaction = split->GetTransactionAt(x))
                        items.push_back(frameItemOf(transaction, rowInRange(start, end, t, s, x)));
                }
            }
        }
    }
    countFrames(items);
    m_bCollected = TRUE;
}

CStatisticsCollection::SFrameItem CStatisticsCollection::frameItemOf(const CUSBTransaction* transaction, bool inRange)
{
    // Used for a part of a page, where the walk that counts does not pass its facts on.
    STransactionFacts facts;
    transaction->GetFacts(facts);
    return frameItemOf(transaction, facts, inRange);
}

CStatisticsCollection::SFrameItem CStatisticsCollection::frameItemOf(const CUSBTransaction* transaction,
                                                                     const STransactionFacts& facts,
                                                                     bool inRange)
{
    SFrameItem item;
    item.time = facts.startTime;
    item.transaction = transaction;
    item.type = transaction->GetType();
    item.speed = facts.speed;
    // A transaction without a first packet keeps firstKind at its default, as in the facts
    // version.
    if (const CUSBPacket* first = transaction->GetPacketAt(0)) {
        item.firstKind = first->IsPacket() ? 1 : 2;
        item.firstPid = first->GetPid();
        item.firstSpeed = first->GetSpeed();
    }
    item.packets = transaction->GetPacketCount();
    item.bytes = facts.byteCount;
    item.inRange = inRange;
    return item;
}

void CStatisticsCollection::countFrames(std::vector<SFrameItem>& items)
{
    // In time order. The bytes of a transaction belong to the frame of the
    // next SOF; a bus event in between drops them, a lone packet other than
    // an SOF replaces them with its own. After the last SOF they go to the
    // class of the page's last transaction (dropped at low speed). Deciding
    // that per transaction, from the end of the page, lets a part of the
    // page count exactly its own transactions.
    if (items.empty())
        return;
    // Compares start times alone; the stable sort keeps items with equal times in trace order, so
    // the result does not vary.
    const auto earlier = [](const SFrameItem& a, const SFrameItem& b) { return a.time < b.time; };
    // A page already in order is left as it is, which saves the sort.
    if (!std::is_sorted(items.begin(), items.end(), earlier))
        std::stable_sort(items.begin(), items.end(), earlier);
    // The frame class that bytes pending at this point go to: 0 high,
    // 1 full, -1 dropped.
    int pending = -1;
    {
        const int speed = items.back().speed;
        // Applies to bytes after the last SOF. A last transaction of speed 0 sends them to high
        // speed, speed 1 to full speed, and any other speed drops them.
        pending = speed == 0 ? 0 : speed == 1 ? 1 : -1;
    }
    // Going backwards, pending already tells the next frame's class when a transaction is reached.
    // Take in time order 100 bytes, a full-speed SOF, 50 bytes, a bus event and 20 bytes at high
    // speed. The 20 go to high speed, the event sets pending to -1 so the 50 are dropped, and the
    // SOF counts one full-speed frame and sends the 100 to full speed.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const int type = it->type;
        const bool lone = type == CUSBTransaction::TypeSingle || type == CUSBTransaction::TypeKeepAlives ||
                          type == CUSBTransaction::TypeHighSpeedReset || type == CUSBTransaction::TypeUserDefined;
        if (type == CUSBTransaction::TypeSofs) {
            // A group is full speed when it has a first item whose speed is not 0; a group without
            // one counts as high speed.
            const int cls = (it->firstKind != 0 && it->firstSpeed != 0) ? 1 : 0;
            // Each item of the group is one frame, so a group of 8 adds 8.
            if (it->inRange)
                (cls == 0 ? m_dwHighSpeedFrames : m_dwFullSpeedFrames) += static_cast<DWORD>(it->packets);
            // Set for items out of range too, since earlier transactions inside the part depend on
            // it.
            pending = cls;
            continue;
        }
        if (lone) {
            // With nothing inside there is neither an event nor bytes, so pending stays as it is.
            if (it->firstKind == 0)
                continue;
            if (it->firstKind == 2) {
                // Earlier transactions now find no frame for their bytes, until an SOF further
                // back sets a class again.
                pending = -1;
                continue;
            }
            if (it->firstPid == CUSBPacket::PidSof) {
                const int cls = it->firstSpeed == 0 ? 0 : 1;
                if (it->inRange)
                    ++(cls == 0 ? m_dwHighSpeedFrames : m_dwFullSpeedFrames);
                pending = cls;
                continue;
            }
            // Its own bytes reach the next frame; nothing before it does.
            if (it->inRange && pending >= 0)
                (pending == 0 ? m_dwHighSpeedBytes : m_dwFullSpeedBytes) += static_cast<DWORD>(it->bytes);
            pending = -1;
            continue;
        }
        // An ordinary transaction leaves pending alone, so any number of them in a row add to the
        // same class.
        if (it->inRange && pending >= 0)
            (pending == 0 ? m_dwHighSpeedBytes : m_dwFullSpeedBytes) += static_cast<DWORD>(it->bytes);
    }
}

void CStatisticsCollection::CollectPage(int page, const CTransferList* transfers)
{
    CollectPageRange(page, transfers, nullptr, nullptr);
    if (page >= 0 && transfers && transfers->GetCount() > 0) {
        const CUSBTransfer* first = transfers->GetAt(0);
        // Replaces the earliest start found by the walk with the start of the page's first
        // transfer, even if a later transfer began sooner. The start is -1.0 when the first entry
        // is null; an empty list keeps what the walk left.
        m_dStartTime = first ? first->GetStartTime() : -1.0;
    }
}

void CStatisticsCollection::BeginPage(int page)
{
    // Begins a page that arrives in parts: BeginPage, then AddTransfers for each part in trace
    // order, then EndPage. The engine is carried over Clear as in CollectPageRange.
    IStatisticsPages* engine = m_pEngine;
    Clear();
    m_pEngine = engine;
    m_nPage = page;
    m_pageFrames.clear();
    // These two flags last from one part to the next: the first tells whether the times have been
    // set, the second whether the page's first transfer has been seen.
    m_bPageStarted = false;
    m_bPageFirstSeen = false;
}

void CStatisticsCollection::AddTransfers(const CTransferList& transfers)
{
    // As CollectPageRange counts a whole page, a part at a time: the
    // transactions gathered for the frames, the times widened.
    m_pFrameItems = &m_pageFrames;
    if (!m_bPageFirstSeen && transfers.GetCount() > 0) {
        // The page's start is that of its first transfer (as CollectPage).
        const CUSBTransfer* first = transfers.GetAt(0);
        // Kept aside until EndPage, since the minimum taken below may be earlier. Later parts do
        // not touch it.
        m_dPageFirstStart = first ? first->GetStartTime() : -1.0;
        m_bPageFirstSeen = true;
    }
    // A window's items were built just now and are still in the caches:
    // no lookahead.
    const CPageFacts* facts = transfers.GetFacts();
    // Fresh aids for each part; the records themselves stay in the collection and go on growing.
    SAidsScope<SCountingAids> aids(m_pAids);
    for (int i = 0; i < transfers.GetCount(); ++i) {
        double from = 0.0;
        double to = 0.0;
        if (facts) {
            addTransferFacts(*facts, static_cast<size_t>(i), nullptr, nullptr);
            from = facts->ItemStartTime(static_cast<size_t>(i), nullptr);
            to = facts->ItemEndTime(static_cast<size_t>(i), nullptr);
        } else {
            if (i + 2 < transfers.GetCount())
                itemprefetch::Item(transfers.GetAt(i + 2));
            const CUSBTransfer* transfer = transfers.GetAt(i);
            if (!transfer)
                continue;
            addTransfer(transfer, nullptr, nullptr);
            from = transfer->GetItemStartTime(nullptr);
            to = transfer->GetItemEndTime(nullptr);
        }
        // Set from the first transfer counted on the page, not the first of each part, so later
        // parts widen the times and do not restart them.
        if (!m_bPageStarted) {
            m_dStartTime = from;
            m_dEndTime = to;
        } else {
            m_dStartTime = std::min(m_dStartTime, from);
            m_dEndTime = std::max(m_dEndTime, to);
        }
        m_bPageStarted = true;
    }
    // Ends the gathering, so that counting outside a page's parts adds no items to it.
    m_pFrameItems = nullptr;
}

void CStatisticsCollection::EndPage()
{
    // Runs over the whole page at once: bytes at the end of one part may belong to an SOF that
    // came with the next.
    countFrames(m_pageFrames);
    // Swapping with an empty vector gives the memory back, which clear() would keep reserved.
    std::vector<SFrameItem>().swap(m_pageFrames);
    // Puts the first transfer's start in place of the minimum, so a page counted in parts ends
    // with the same start as one counted by CollectPage.
    if (m_bPageFirstSeen)
        m_dStartTime = m_dPageFirstStart;
    m_bCollected = TRUE;
}

void CStatisticsCollection::CollectPageRange(int page, IStatisticsPages* engine, const CTracePosition* start,
                                             const CTracePosition* end)
{
    if (page < 0 || !engine)
        return;
    // Clears at once, so a page that cannot be held leaves no counts of an earlier one behind.
    Clear();
    m_pEngine = engine;
    m_nPage = page;
    // The hold lasts for the counting and is released right after it. A null list returns without
    // a release.
    const CTransferList* list = engine->HoldStatisticsPage(page);
    if (!list)
        return;
    CollectPageRange(page, list, start, end);
    engine->ReleaseStatisticsPage(page);
}

// --- walking the items -------------------------------------------------------------------------------

void CStatisticsCollection::WalkPageItems(int page, const CTransferList& transfers, const CTracePosition* start,
                                          const CTracePosition* end, const SItemVisitor& visitor)
{
    // One position serves the whole walk and changes as it goes on, so what it names holds for the
    // callback being made.
    CTracePosition at;
    at.SetPage(page);
    at.SetLevelMask(15);
    // Asked after each callback; without a done function the walk runs to the end of the range.
    auto stop = [&] { return visitor.done && visitor.done(); };
    const SChildren tc = childRange(start, end, 0, transfers.GetCount());
    for (int t = tc.first; t <= tc.last; ++t) {
        const CUSBTransfer* transfer = transfers.GetAt(t);
        if (!transfer)
            continue;
        const CTracePosition* ts = startInside(start, 0, t);
        const CTracePosition* te = endInside(end, 0, t);
        at.SetTransferIndex(t);
        // The deeper indexes go back to -1, so the position names the transfer itself and not the
        // last packet of the one before.
        at.SetSplitIndex(-1);
        at.SetTransactionIndex(-1);
        at.SetPacketIndex(-1);
        // An item that the start edge cuts into is not reported, matching the counting, but its
        // children from the edge on are. Parents are visited before their children.
        if (!ts && visitor.transfer) {
            visitor.transfer(transfer, at);
            if (stop())
                return;
        }
        const SChildren sc = childRange(ts, te, 1, transfer->GetSplitCount());
        for (int s = sc.first; s <= sc.last; ++s) {
            const CUSBSplit* split = transfer->GetSplitAt(s);
            if (!split)
                continue;
            // Works on the edge already narrowed to this transfer. Passing the original start
            // would let it match a split with the same index in a later transfer.
            const CTracePosition* ss = startInside(ts, 1, s);
            const CTracePosition* se = endInside(te, 1, s);
            at.SetSplitIndex(s);
            at.SetTransactionIndex(-1);
            at.SetPacketIndex(-1);
            if (!ss && visitor.split) {
                visitor.split(split, at);
                if (stop())
                    return;
            }
            const SChildren xc = childRange(ss, se, 2, split->GetTransactionCount());
            for (int x = xc.first; x <= xc.last; ++x) {
                const CUSBTransaction* transaction = split->GetTransactionAt(x);
                if (!transaction)
                    continue;
                const CTracePosition* xs = startInside(ss, 2, x);
                const CTracePosition* xe = endInside(se, 2, x);
                at.SetTransactionIndex(x);
                at.SetPacketIndex(-1);
                if (!xs && visitor.transaction) {
                    visitor.transaction(transaction, at);
                    if (stop())
                        return;
                }
                const SChildren kc = childRange(xs, xe, 3, transaction->GetPacketCount());
                for (int k = kc.first; k <= kc.last; ++k) {
                    const CUSBPacket* item = transaction->GetPacketAt(k);
                    // The packet callback is optional like the others; without it the loop reports
                    // nothing.
                    if (!item || !visitor.packet)
                        continue;
                    at.SetPacketIndex(k);
                    visitor.packet(item, at);
                    if (stop())
                        return;
                }
            }
        }
    }
}

// --- sums -----------------------------------------------------------------------------------------

void CStatisticsCollection::SumEvents(int code, int port, DWORD& count, double& time) const
{
    // The outputs are set to 0 first, so a query without matches gives 0 and not the caller's old
    // values.
    count = 0;
    time = 0.0;
    for (const CEventStatistic* r : m_events) {
        if (keyMatches(code, r->GetEventCode()) && keyMatches(port, r->GetPort())) {
            count += r->GetCount();
            time += r->GetTime();
        }
    }
    // For code 2 the time is reported but the count is 0. This applies when exactly that code is
    // asked for; a query that merely includes such events keeps them in the count.
    if (code == 2)
        count = 0;
}

void CStatisticsCollection::SumPackets(int pid, int port, int speed, DWORD& count, double& time) const
{
    count = 0;
    time = 0.0;
    for (const CPacketStatistic* r : m_packets) {
        // Several records can match, for example one per speed; their counts and times are added
        // up.
        if (keyMatches(pid, r->GetPid()) && keyMatches(port, r->GetPort()) && keyMatches(speed, r->GetSpeed())) {
            count += r->GetCount();
            time += r->GetTime();
        }
    }
}

void CStatisticsCollection::SumTransactions(int type, int port, int speed, int address, int endpoint, int handshake,
                                            DWORD& count, double& duration, double& interPacketDelay, DWORD& bytes,
                                            DWORD& packets) const
{
    count = bytes = packets = 0;
    duration = interPacketDelay = 0.0;
    for (const CTransactionStatistic* r : m_transactions) {
        if (keyMatches(type, r->GetType()) && keyMatches(port, r->GetPort()) && keyMatches(speed, r->GetSpeed()) &&
            keyMatches(address, r->GetDeviceAddress()) && keyMatches(endpoint, r->GetEndpoint()) &&
            keyMatches(handshake, r->GetHandshake())) {
            count += r->GetCount();
            duration += r->GetDuration();
            interPacketDelay += r->GetInterPacketDelay();
            // The data length is one of the record's keys and so the same for each of its
            // transactions. The total is length times count: 64 bytes seen 10 times give 640. The
            // packet number below works the same way.
            bytes += static_cast<DWORD>(r->GetDataLength()) * r->GetCount();
            packets += static_cast<DWORD>(r->GetPacketCount()) * r->GetCount();
        }
    }
}

void CStatisticsCollection::SumTransactionsByKeys(int type, int port, int speed, int address, int endpoint,
                                                  int handshake, int dataLength, int packets, DWORD& count,
                                                  double& duration, double& interPacketDelay) const
{
    count = 0;
    duration = interPacketDelay = 0.0;
    for (const CTransactionStatistic* r : m_transactions) {
        // Filters by data length and packet number as well, which SumTransactions does not, and
        // leaves out the byte and packet totals.
        if (TransactionKeysMatch(r->GetKeys(), type, port, speed, address, endpoint, handshake, dataLength,
                                 packets)) {
            count += r->GetCount();
            duration += r->GetDuration();
            interPacketDelay += r->GetInterPacketDelay();
        }
    }
}

void CStatisticsCollection::SumSplits(int splitType, int port, int address, int endpoint, DWORD& count) const
{
    count = 0;
    for (const CSplitStatistic* r : m_splits) {
        if (keyMatches(splitType, r->GetSplitType()) && keyMatches(port, r->GetPort()) &&
            keyMatches(address, r->GetDeviceAddress()) && keyMatches(endpoint, r->GetEndpoint()))
            count += r->GetCount();
    }
}

void CStatisticsCollection::SumTransfers(int port, int speed, int address, int request, int kind, int recipient,
                                         int direction, int status, DWORD& count, DWORD& bytes,
                                         double& completionTime) const
{
    count = bytes = 0;
    completionTime = 0.0;
    for (const CTransferStatistic* r : m_transfers) {
        if (TransferKeysMatch(r->GetKeys(), port, speed, address, request, kind, recipient, direction, status)) {
            count += r->GetCount();
            // Transfers add up their bytes in the record itself, so there is no multiplying by the
            // count as there is for transactions.
            bytes += r->GetTransferredBytes();
            completionTime += r->GetCompletionTime();
        }
    }
}

void CStatisticsCollection::SumErrors(int index, int level, DWORD& count) const
{
    count = 0;
    for (const CErrorStatistic* r : m_errors) {
        // The index is relative to its level; a caller that has an error code instead goes through
        // SumErrorsByCode.
        if (keyMatches(index, r->GetErrorIndex()) && keyMatches(level, r->GetLevel()))
            count += r->GetCount();
    }
}

void CStatisticsCollection::SumErrorsByCode(int code, int level, DWORD& count) const
{
    const int index = GetErrorIndex(code, level);
    count = 0;
    // A negative index means that the code does not belong to the level. The count then stays 0
    // and the index is not used as a key.
    if (index >= 0)
        SumErrors(index, level, count);
}

double CStatisticsCollection::GetTrafficTime() const
{
    // Packets and events together make up the time; the durations of transactions and transfers
    // are left out because they span the same packets again.
    double time = 0.0;
    for (const CEventStatistic* r : m_events)
        time += r->GetTime();
    for (const CPacketStatistic* r : m_packets)
        time += r->GetTime();
    return time;
}

void CStatisticsCollection::GetDeviceAddresses(CByteArray& addresses) const
{
    addresses.RemoveAll();
    for (const CTransactionStatistic* r : m_transactions) {
        bool known = false;
        // Each address is listed once, in the order in which its first record appears. The search
        // stops at the first hit.
        for (INT_PTR i = 0; i < addresses.GetSize() && !known; ++i)
            known = addresses[i] == r->GetDeviceAddress();
        if (!known)
            addresses.Add(r->GetDeviceAddress());
    }
}

void CStatisticsCollection::GetEndpoints(CByteArray& endpoints, int address) const
{
    endpoints.RemoveAll();
    for (const CTransactionStatistic* r : m_transactions) {
        // The records are narrowed to the address before duplicates are checked, so an endpoint
        // number used by several devices is still listed once.
        if (!keyMatches(address, r->GetDeviceAddress()))
            continue;
        bool known = false;
        for (INT_PTR i = 0; i < endpoints.GetSize() && !known; ++i)
            known = endpoints[i] == r->GetEndpoint();
        if (!known)
            endpoints.Add(r->GetEndpoint());
    }
}

WORD CStatisticsCollection::GetMaxPayloadSize(int address, int endpoint) const
{
    // Stays 0 when no record matches, which looks the same as transactions without data.
    WORD largest = 0;
    for (const CTransactionStatistic* r : m_transactions) {
        if (keyMatches(address, r->GetDeviceAddress()) && keyMatches(endpoint, r->GetEndpoint()))
            largest = std::max(largest, r->GetDataLength());
    }
    return largest;
}

BOOL CStatisticsCollection::HasHandshakeTransaction(int address, int endpoint) const
{
    for (const CTransactionStatistic* r : m_transactions) {
        if (keyMatches(address, r->GetDeviceAddress()) && keyMatches(endpoint, r->GetEndpoint()) &&
            r->GetHandshake() != 0)
            return TRUE;
    }
    return FALSE;
}

BOOL CStatisticsCollection::FrameNumberMayMatch(const CString& pattern) const
{
    // Frame numbers are shown as three hex digits; the pattern is compared
    // over the shorter of the two lengths, X matching any digit.
    static const char kDigits[] = "0123456789ABCDEF";
    // An empty pattern gives n = 0 and matches the first number tried. Characters after the third
    // are ignored.
    const int n = std::min(pattern.GetLength(), 3);
    // Tries the numbers from the lowest to the highest frame seen, including any in between that
    // did not occur, so TRUE means a match is possible. When the lowest lies above the highest the
    // loop does not run and the result is FALSE. An int counter cannot wrap at the top WORD value.
    for (int v = m_wLowestFrame; v <= m_wHighestFrame; ++v) {
        // The low 12 bits as digits, highest first: 0x1A3 becomes 1A3, which the patterns 1x3 and
        // 1A both match.
        const char text[3] = {kDigits[(v >> 8) & 0xF], kDigits[(v >> 4) & 0xF], kDigits[v & 0xF]};
        bool match = true;
        for (int i = 0; i < n && match; ++i) {
            // The cast to unsigned char comes first because toupper is undefined for negative
            // values other than EOF, which a plain char above 127 can have.
            const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(pattern.GetAt(i))));
            match = c == 'X' || c == text[i];
        }
        if (match)
            return TRUE;
    }
    return FALSE;
}
