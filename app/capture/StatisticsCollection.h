// Statistic records and collections: what one page of a trace, a part of a
// page or a whole trace holds, counted by kind of item.
//
// A record is the combination of key values that identify a kind of item
// (for a packet: its PID, port and speed) with the counters of every item
// that has those keys. A collection keeps one list of records per item
// level; collections of single pages merge into the total of a trace
// (CPageStatistics). Key bytes compare as unsigned bytes; -1 passed as a key
// to a query matches any value.
//
// Every record and collection begins its stored form with a 16-bit version
// word and carries an outdated flag that is never stored: set when loading
// found an older form, so that the owner rebuilds the statistics.
#pragma once

#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <cstddef>
#include <functional>
#include <tuple>
#include <vector>

class CArchive;
class CPageFacts;
class CSplitsFilterData;
class CTracePosition;
class CTransferList;
class CUSBPacket;
class CUSBSplit;
class CUSBTransaction;
class CUSBTransfer;
struct STransactionFacts;
class IStatisticsPages;

// Base of the records: the version word and the outdated flag.
class CStatisticRecord : public CObject
{
public:
    WORD GetVersion() const { return m_wVersion; }
    BOOL IsOutdated() const { return m_bOutdated; }
    void SetOutdated(BOOL outdated) { m_bOutdated = outdated; }

protected:
    explicit CStatisticRecord(WORD version) : m_wVersion(version) {}
    // Records are copied when a merge appends a kind the target lacks.
    CStatisticRecord(const CStatisticRecord& other)
        : CObject(), m_wVersion(other.m_wVersion), m_bOutdated(other.m_bOutdated)
    {
    }
    CStatisticRecord& operator=(const CStatisticRecord&) = delete;
    // Reads the version word; a version other than current marks the record
    // outdated.
    void loadVersion(CArchive& ar, WORD current);

    WORD m_wVersion;
    BOOL m_bOutdated = FALSE;
};

// A record of counters under keys: the keys (a struct of bytes) identify
// the kind, the counters (count first) add up when records of the kind
// merge. The stored form is the version word (0), then the keys and the
// counters in the order their tie() lists them.
template <class KEYS, class COUNTERS>
class CKeyedStatistic : public CStatisticRecord
{
public:
    DWORD GetCount() const { return m_counters.count; }
    BOOL MatchesKeys(const CKeyedStatistic& other) const { return m_keys == other.m_keys ? TRUE : FALSE; }
    void AddCounters(const CKeyedStatistic& other) { m_counters.Add(other.m_counters); }
    void Serialize(CArchive& ar) override;

protected:
    CKeyedStatistic() : CStatisticRecord(0) {}
    CKeyedStatistic(const KEYS& keys, const COUNTERS& counters) : CStatisticRecord(0), m_keys(keys), m_counters(counters) {}

    KEYS m_keys;
    COUNTERS m_counters;
};

// Counters of the records: a count, with the time the items took.
struct SStatisticCount
{
    DWORD count = 0;
    auto tie() { return std::tie(count); }
    void Add(const SStatisticCount& other) { count += other.count; }
};

struct SStatisticTimedCount
{
    DWORD count = 0;
    double time = 0.0;
    auto tie() { return std::tie(count, time); }
    void Add(const SStatisticTimedCount& other)
    {
        count += other.count;
        time += other.time;
    }
};

struct SEventStatisticKeys
{
    BYTE code = 255;
    BYTE port = 0;
    bool operator==(const SEventStatisticKeys&) const = default;
    auto tie() { return std::tie(code, port); }
};

// One kind of bus event: event code (13 counted as 5) and port.
class CEventStatistic : public CKeyedStatistic<SEventStatisticKeys, SStatisticTimedCount>
{
public:
    static constexpr ULONGLONG kStoredSize = 16;
    CEventStatistic() = default;
    CEventStatistic(BYTE code, BYTE port, DWORD count, double time);
    BYTE GetEventCode() const { return m_keys.code; }
    BYTE GetPort() const { return m_keys.port; }
    double GetTime() const { return m_counters.time; }
};

struct SPacketStatisticKeys
{
    BYTE pid = 255;
    BYTE port = 0;
    BYTE speed = 0;
    bool operator==(const SPacketStatisticKeys&) const = default;
    auto tie() { return std::tie(pid, port, speed); }
};

// One kind of packet: PID (16 for a non-USB PID), port, speed.
class CPacketStatistic : public CKeyedStatistic<SPacketStatisticKeys, SStatisticTimedCount>
{
public:
    static constexpr ULONGLONG kStoredSize = 17;
    CPacketStatistic() = default;
    CPacketStatistic(BYTE pid, BYTE port, BYTE speed, DWORD count, double time);
    BYTE GetPid() const { return m_keys.pid; }
    BYTE GetPort() const { return m_keys.port; }
    BYTE GetSpeed() const { return m_keys.speed; }
    double GetTime() const { return m_counters.time; }
};

// One kind of transaction.
class CTransactionStatistic : public CStatisticRecord
{
public:
    // The port byte's data flag: the transaction holds a data packet.
    static constexpr BYTE kDataFlag = 0x10;
    // Stored size of a record of version 1 (version 0 lacks the last byte).
    static constexpr ULONGLONG kStoredSize = 31;

    CTransactionStatistic() : CStatisticRecord(1) {}
    struct Keys
    {
        BYTE type = 255;
        BYTE port = 0;  // with kDataFlag when the transaction holds data
        BYTE speed = 0;
        BYTE address = 0;
        BYTE endpoint = 0;
        BYTE handshake = 255;
        BYTE packets = 0;
        WORD dataLength = 0;
        BYTE tokenKind = 0;
    };
    CTransactionStatistic(const Keys& keys, DWORD count, double duration, double interPacketDelay);

    BYTE GetType() const { return m_keys.type; }
    BYTE GetPort() const { return static_cast<BYTE>(m_keys.port & ~kDataFlag); }
    BOOL HasData() const { return (m_keys.port & kDataFlag) ? TRUE : FALSE; }
    BYTE GetSpeed() const { return m_keys.speed; }
    BYTE GetDeviceAddress() const { return m_keys.address; }
    BYTE GetEndpoint() const { return m_keys.endpoint; }
    BYTE GetHandshake() const { return m_keys.handshake; }
    BYTE GetPacketCount() const { return m_keys.packets; }
    WORD GetDataLength() const { return m_keys.dataLength; }
    BYTE GetTokenKind() const { return m_keys.tokenKind; }
    const Keys& GetKeys() const { return m_keys; }
    DWORD GetCount() const { return m_dwCount; }
    double GetDuration() const { return m_dDuration; }
    double GetInterPacketDelay() const { return m_dInterPacketDelay; }

    // Keys compared for merging: all but the data flag.
    BOOL MatchesKeys(const CTransactionStatistic& other) const;
    // Keys compared for counting an item: all of them, the data flag too.
    BOOL MatchesAllKeys(const Keys& keys) const;
    void AddCounters(const CTransactionStatistic& other);
    void Serialize(CArchive& ar) override;

private:
    Keys m_keys;
    DWORD m_dwCount = 0;
    double m_dDuration = 0.0;
    double m_dInterPacketDelay = 0.0;
};

struct SSplitStatisticKeys
{
    BYTE type = 255;
    BYTE port = 0;
    BYTE address = 0;
    BYTE endpoint = 0;
    bool operator==(const SSplitStatisticKeys&) const = default;
    auto tie() { return std::tie(type, port, address, endpoint); }
};

// One kind of split transaction.
class CSplitStatistic : public CKeyedStatistic<SSplitStatisticKeys, SStatisticCount>
{
public:
    static constexpr ULONGLONG kStoredSize = 10;
    CSplitStatistic() = default;
    CSplitStatistic(BYTE splitType, BYTE port, BYTE address, BYTE endpoint, DWORD count);
    BYTE GetSplitType() const { return m_keys.type; }
    BYTE GetPort() const { return m_keys.port; }
    BYTE GetDeviceAddress() const { return m_keys.address; }
    BYTE GetEndpoint() const { return m_keys.endpoint; }
};

struct STransferStatisticKeys
{
    BYTE requestType = 255;
    BYTE request = 0;
    BYTE port = 0;
    BYTE speed = 0;
    BYTE address = 0;
    BYTE status = 0;
    bool operator==(const STransferStatisticKeys&) const = default;
    auto tie() { return std::tie(requestType, request, port, speed, address, status); }
};

struct STransferStatisticCounters
{
    DWORD count = 0;
    DWORD bytes = 0;
    double completionTime = 0.0;
    auto tie() { return std::tie(count, bytes, completionTime); }
    void Add(const STransferStatisticCounters& other)
    {
        count += other.count;
        bytes += other.bytes;
        completionTime += other.completionTime;
    }
};

// One kind of control transfer.
class CTransferStatistic : public CKeyedStatistic<STransferStatisticKeys, STransferStatisticCounters>
{
public:
    static constexpr ULONGLONG kStoredSize = 24;
    using Keys = STransferStatisticKeys;
    CTransferStatistic() = default;
    CTransferStatistic(const Keys& keys, DWORD count, DWORD bytes, double completionTime);
    const Keys& GetKeys() const { return m_keys; }
    DWORD GetTransferredBytes() const { return m_counters.bytes; }
    double GetCompletionTime() const { return m_counters.completionTime; }
};

struct SErrorStatisticKeys
{
    BYTE index = 255;
    BYTE level = 0;
    bool operator==(const SErrorStatisticKeys&) const = default;
    auto tie() { return std::tie(index, level); }
};

// One kind of protocol error: index in its level's table, level (0 packet,
// 1 transaction, 2 split, 3 transfer).
class CErrorStatistic : public CKeyedStatistic<SErrorStatisticKeys, SStatisticCount>
{
public:
    static constexpr ULONGLONG kStoredSize = 10;
    CErrorStatistic() = default;
    CErrorStatistic(BYTE index, BYTE level, DWORD count);
    BYTE GetErrorIndex() const { return m_keys.index; }
    BYTE GetLevel() const { return m_keys.level; }
};

using CEventStatisticList = CTypedPtrArray<CObArray, CEventStatistic*>;
using CPacketStatisticList = CTypedPtrArray<CObArray, CPacketStatistic*>;
using CTransactionStatisticList = CTypedPtrArray<CObArray, CTransactionStatistic*>;
using CSplitStatisticList = CTypedPtrArray<CObArray, CSplitStatistic*>;
using CTransferStatisticList = CTypedPtrArray<CObArray, CTransferStatistic*>;
using CErrorStatisticList = CTypedPtrArray<CObArray, CErrorStatistic*>;

class alignas(64) CStatisticsCollection : public CObject
{
public:
    static constexpr WORD kCurrentVersion = 2;
    // Levels of the error records.
    enum ErrorLevel
    {
        LevelPacket = 0,
        LevelTransaction = 1,
        LevelSplit = 2,
        LevelTransfer = 3
    };

    // Version 2, empty (Clear).
    CStatisticsCollection();
    // Deletes the records.
    ~CStatisticsCollection() override;
    CStatisticsCollection(const CStatisticsCollection&) = delete;
    CStatisticsCollection& operator=(const CStatisticsCollection&) = delete;

    // Deletes every record; collected 0, page -1, frame numbers 0xEFFF and
    // 0, times 0, frame counters 0.
    void Clear();

    BOOL IsCollected() const { return m_bCollected; }
    int GetPage() const { return m_nPage; }
    WORD GetLowestFrame() const { return m_wLowestFrame; }
    WORD GetHighestFrame() const { return m_wHighestFrame; }
    double GetStartTime() const { return m_dStartTime; }
    double GetEndTime() const { return m_dEndTime; }
    // Speed class 0 high (micro-frames) or 1 full (frames); 0 for another.
    DWORD GetFrameCount(int speedClass) const;
    DWORD GetFrameBytes(int speedClass) const;
    BOOL IsOutdated() const { return m_bOutdated; }

    // The record lists; the collection owns their records.
    int GetEventCount() const { return static_cast<int>(m_events.GetSize()); }
    CEventStatistic* GetEventAt(int i) const { return m_events.GetAt(i); }
    int GetPacketCount() const { return static_cast<int>(m_packets.GetSize()); }
    CPacketStatistic* GetPacketAt(int i) const { return m_packets.GetAt(i); }
    int GetTransactionCount() const { return static_cast<int>(m_transactions.GetSize()); }
    CTransactionStatistic* GetTransactionAt(int i) const { return m_transactions.GetAt(i); }
    int GetSplitCount() const { return static_cast<int>(m_splits.GetSize()); }
    CSplitStatistic* GetSplitAt(int i) const { return m_splits.GetAt(i); }
    int GetTransferCount() const { return static_cast<int>(m_transfers.GetSize()); }
    CTransferStatistic* GetTransferAt(int i) const { return m_transfers.GetAt(i); }
    int GetErrorCount() const { return static_cast<int>(m_errors.GetSize()); }
    CErrorStatistic* GetErrorAt(int i) const { return m_errors.GetAt(i); }

    // The position of an error code in its level's table: level 0 takes a
    // packet error mask (a single bit 0x1 to 0x80000 or a whole half
    // 0xFFFF / 0xFFFF0000 gives its first entry), levels 1 to 3 the codes 32
    // to 38, 39 to 42 and 43 to 47. -1 when the code is not in the table, an
    // argument is -1 or the level is above 3.
    static int GetErrorIndex(int code, int level);

    // --- counting ------------------------------------------------------------------------

    // Counts a whole page: every item once, then the frame accounting over
    // the page's transactions in time order; collected afterwards. Nothing
    // for a negative page or a missing list.
    void CollectPage(int page, const CTransferList* transfers);
    // CollectPage a part at a time, for a page whose transfers come in parts:
    // BeginPage, AddTransfers for each part in the page's order, EndPage.
    void BeginPage(int page);
    void AddTransfers(const CTransferList& transfers);
    void EndPage();
    // Counts the part of a page between two positions of the page (all four
    // levels given; either may be missing: from the start, to the end),
    // both items included. An item whose own row lies before the start is
    // not counted, its children in the range are. A transaction counts its
    // frames and bytes in the part that holds its own row, so the parts of
    // a page cut anywhere add up to the whole page.
    void CollectPageRange(int page, const CTransferList* transfers, const CTracePosition* start,
                          const CTracePosition* end);
    // The same with the page taken from the trace engine (held for
    // statistics while it is counted). Nothing without an engine or for a
    // page the engine cannot deliver.
    void CollectPageRange(int page, IStatisticsPages* engine, const CTracePosition* start, const CTracePosition* end);
    IStatisticsPages* GetTraceEngine() const { return m_pEngine; }

    // --- sums (each clears its outputs; -1 matches any key) -------------------------------

    // The count stays 0 when the query asks for event code 2 (bus idle).
    void SumEvents(int code, int port, DWORD& count, double& time) const;
    void SumPackets(int pid, int port, int speed, DWORD& count, double& time) const;
    // bytes: data length times count; packets: packets times count.
    void SumTransactions(int type, int port, int speed, int address, int endpoint, int handshake, DWORD& count,
                         double& duration, double& interPacketDelay, DWORD& bytes, DWORD& packets) const;
    void SumTransactionsByKeys(int type, int port, int speed, int address, int endpoint, int handshake,
                               int dataLength, int packets, DWORD& count, double& duration,
                               double& interPacketDelay) const;
    void SumSplits(int splitType, int port, int address, int endpoint, DWORD& count) const;
    // kind: bits 5-6 of the request type, recipient bits 0-4, direction bit 7.
    void SumTransfers(int port, int speed, int address, int request, int kind, int recipient, int direction,
                      int status, DWORD& count, DWORD& bytes, double& completionTime) const;
    void SumErrors(int index, int level, DWORD& count) const;
    void SumErrorsByCode(int code, int level, DWORD& count) const;
    // The time of every event and packet record.
    double GetTrafficTime() const;
    // The distinct device addresses of the transaction records, in order of
    // first occurrence, and the endpoints of one address.
    void GetDeviceAddresses(CByteArray& addresses) const;
    void GetEndpoints(CByteArray& endpoints, int address) const;
    WORD GetMaxPayloadSize(int address, int endpoint) const;
    BOOL HasHandshakeTransaction(int address, int endpoint) const;
    // Whether the pattern (hex digits, X any digit) can name a frame number
    // between the lowest and the highest SOF frame number counted.
    BOOL FrameNumberMayMatch(const CString& pattern) const;

    // --- existence queries (-1 matches any key) -------------------------------------

    // An event record of the code and port.
    BOOL HasEvent(int code, int port) const;
    // Event code 3 stands for any of 17, 18, 19; 7 for 26, 27, 28; 8 for
    // 22 to 25; 14 for 20 or 21; any other code for itself (any port).
    BOOL HasEventGroup(int code) const;
    // A packet record of the PID, port and speed.
    BOOL HasRecord(int pid, int port, int speed) const;
    // A transaction record of the keys.
    BOOL HasRecordMatching(int type, int port, int speed, int address, int endpoint, int handshake,
                           int tokenKind) const;
    BOOL HasRecordKey4(int address) const;
    BOOL HasRecordKey45(int address, int endpoint) const;
    BOOL HasRecordKey45_8(int address, int endpoint, int tokenKind) const;
    // An error record of (the index of) the code at the level.
    BOOL HasError(int code, int level) const;
    BOOL HasErrorIndex(int index, int level) const;
    // A packet or an event record on the port.
    BOOL HasPortTraffic(int port) const;
    // A packet record of the speed.
    BOOL HasSpeed(int speed) const;
    // A transaction record that the filter settings do not hide: not NAKed
    // while NAKed transactions are hidden, with data or non-data packets
    // shown, its endpoint shown, a preamble type not at a hidden speed while
    // full and low speed are hidden too, and its class (IN, OUT, SETUP)
    // shown.
    BOOL HasVisibleTransaction(const CSplitsFilterData& filter) const;

    // The class of a transaction type (0 IN, 1 OUT, 2 SETUP, 3 PING, 255
    // none) and whether it is a split or a preamble type.
    struct STransactionClass
    {
        BYTE kind;
        bool split;
        bool preamble;
    };
    static STransactionClass ClassifyTransactionType(int type);

    // Visits the items of a page, or of its part between two positions (as
    // CollectPageRange counts them), in trace order. Each item comes with
    // its position (page, then as deep as its level goes; mask 15) and
    // whether it counts as an item of its own: an item whose row lies
    // before the start is visited for its children only. Lone packets and
    // events come as packets.
    struct SItemVisitor
    {
        std::function<void(const CUSBTransfer*, const CTracePosition&)> transfer;
        std::function<void(const CUSBSplit*, const CTracePosition&)> split;
        std::function<void(const CUSBTransaction*, const CTracePosition&)> transaction;
        std::function<void(const CUSBPacket*, const CTracePosition&)> packet;
        // Asked after each item; true ends the walk.
        std::function<bool()> done;
    };
    static void WalkPageItems(int page, const CTransferList& transfers, const CTracePosition* start,
                              const CTracePosition* end, const SItemVisitor& visitor);
    // Whether the transaction type gets a record of its own (not a lone
    // packet or event, keep-alives, SOF groups, a high-speed reset or user
    // defined), whether a split of the type does (not a plain one) and
    // whether a transfer of the type does.
    static bool IsCountedTransactionType(int type);
    static bool IsCountedSplitType(int type);
    static bool IsCountedTransferType(int type);
    // The packet error mask of level-0 index n.
    static DWORD PacketErrorMask(int n);
    // The record keys of an item, and whether keys answer a sum's query;
    // the counting, the sums and the search for the n-th item share them.
    static CTransactionStatistic::Keys TransactionKeysOf(const CUSBTransaction* transaction);
    static CTransferStatistic::Keys TransferKeysOf(const CUSBTransfer* transfer);
    static int PacketPidOf(const CUSBPacket* packet);
    // From an OUT or SETUP token to the data packet that follows it (0
    // without one); -1 for a transaction without such a token.
    static double InterPacketDelayOf(const CUSBTransaction* transaction);
    static int EventCodeOf(const CUSBPacket* event);
    static bool TransactionKeysMatch(const CTransactionStatistic::Keys& keys, int type, int port, int speed,
                                     int address, int endpoint, int handshake, int dataLength, int packets);
    static bool TransferKeysMatch(const CTransferStatistic::Keys& keys, int port, int speed, int address,
                                  int request, int kind, int recipient, int direction, int status);

    // The stored form (version 2). Loading clears the collection first,
    // checks every record count against what the archive still holds
    // (CArchiveException::endOfFile), takes the collected flag only from a
    // version-2 form and marks the collection outdated when its version or
    // any record's is older.
    void Serialize(CArchive& ar) override;

    // A key argument of a query: -1 matches any value, others compare as
    // unsigned bytes.
    static bool KeyMatches(int key, BYTE value) { return key == -1 || static_cast<BYTE>(key) == value; }

protected:
    // The record of the list whose keys equal those of the given one.
    template <class LIST, class RECORD>
    static RECORD* findByKeys(const LIST& list, const RECORD& keys)
    {
        for (RECORD* record : list) {
            if (record->MatchesKeys(keys))
                return record;
        }
        return nullptr;
    }
    // Appends a copy of a record (the collection owns it).
    void appendCopy(const CEventStatistic& r) { m_events.Add(new CEventStatistic(r)); }
    void appendCopy(const CPacketStatistic& r) { m_packets.Add(new CPacketStatistic(r)); }
    void appendCopy(const CTransactionStatistic& r) { m_transactions.Add(new CTransactionStatistic(r)); }
    void appendCopy(const CSplitStatistic& r) { m_splits.Add(new CSplitStatistic(r)); }
    void appendCopy(const CTransferStatistic& r) { m_transfers.Add(new CTransferStatistic(r)); }
    void appendCopy(const CErrorStatistic& r) { m_errors.Add(new CErrorStatistic(r)); }

    // The counting of an item and what lies below it; start and end are
    // given only when they lie inside the item.
    void addEvent(const CUSBPacket* event);
    void addPacket(const CUSBPacket* packet);
    void addTransaction(const CUSBTransaction* transaction, const CTracePosition* start, const CTracePosition* end);
    void addSplit(const CUSBSplit* split, const CTracePosition* start, const CTracePosition* end);
    void addTransfer(const CUSBTransfer* transfer, const CTracePosition* start, const CTracePosition* end);
    void addError(int index, int level);
    // The records an item adds, from its keys and values (items and facts
    // alike).
    void addEventRecord(int code, int port, double length);
    void addPacketRecord(int pid, int port, int speed, double length, WORD frame, DWORD errors);
    void addTransactionRecord(const CTransactionStatistic::Keys& keys, double duration, double interPacketDelay,
                              const WORD* codes, int count);
    void addSplitRecord(int type, int port, int address, int endpoint, const WORD* codes, int count);
    void addTransferRecord(const CTransferStatistic::Keys& keys, int bytes, double duration, const WORD* codes,
                           int count);
    // The counting of the item of that index in the page's facts and what
    // lies below it, as the item walk above counts it.
    void addTransactionFacts(const CPageFacts& facts, size_t x, const CTracePosition* start,
                             const CTracePosition* end);
    void addSplitFacts(const CPageFacts& facts, size_t s, const CTracePosition* start, const CTracePosition* end);
    void addTransferFacts(const CPageFacts& facts, size_t t, const CTracePosition* start, const CTracePosition* end);
    // What one counting call keeps while it runs (StatisticsCounting.cpp):
    // the lookahead of a whole page's walk, where each packet key's record
    // stands in the list.
    struct SCountingAids;
    SCountingAids* m_pAids = nullptr;

    // A transaction of the page as the frame accounting sees it, taken
    // while its packets are at hand.
    struct SFrameItem
    {
        double time = 0.0;
        const CUSBTransaction* transaction = nullptr;
        int type = 0;
        int speed = -1;       // the transaction's
        int firstKind = 0;    // its first item: 0 none, 1 a packet, 2 a bus event
        int firstPid = -1;
        int firstSpeed = -1;
        int packets = 0;
        int bytes = 0;
        bool inRange = true;  // its own row lies in the counted part
    };
    static SFrameItem frameItemOf(const CUSBTransaction* transaction, bool inRange);
    static SFrameItem frameItemOf(const CUSBTransaction* transaction, const STransactionFacts& facts, bool inRange);
    static CTransactionStatistic::Keys transactionKeys(const CUSBTransaction* transaction,
                                                       const STransactionFacts& facts);
    static SFrameItem frameItemOf(const CPageFacts& facts, size_t x, bool inRange);
    static CTransactionStatistic::Keys transactionKeys(const CPageFacts& facts, size_t x);
    // The frame counters from the page's transactions (sorted here by time).
    void countFrames(std::vector<SFrameItem>& items);
    // While a whole page is counted, the item walk gathers its transactions
    // here for the frame accounting.
    std::vector<SFrameItem>* m_pFrameItems = nullptr;
    // What BeginPage starts: the page's transactions gathered so far,
    // whether a transfer was counted yet, and the start of the page's
    // first transfer once a part held one.
    std::vector<SFrameItem> m_pageFrames;
    bool m_bPageStarted = false;
    bool m_bPageFirstSeen = false;
    double m_dPageFirstStart = 0.0;

    WORD m_wVersion = kCurrentVersion;
    BOOL m_bCollected = FALSE;
    int m_nPage = -1;
    CEventStatisticList m_events;
    CPacketStatisticList m_packets;
    CTransactionStatisticList m_transactions;
    CSplitStatisticList m_splits;
    CTransferStatisticList m_transfers;
    CErrorStatisticList m_errors;
    IStatisticsPages* m_pEngine = nullptr;
    WORD m_wLowestFrame = 0xEFFF;
    WORD m_wHighestFrame = 0;
    double m_dStartTime = 0.0;
    double m_dEndTime = 0.0;
    DWORD m_dwHighSpeedFrames = 0;
    DWORD m_dwFullSpeedFrames = 0;
    DWORD m_dwHighSpeedBytes = 0;
    DWORD m_dwFullSpeedBytes = 0;
    BOOL m_bOutdated = FALSE;
};

// A collection used as a merge target: the total of a trace or the result
// of a range. Adds a 16-bit word (always 0) and the time-range-set flag.
class CPageStatistics : public CStatisticsCollection
{
public:
    CPageStatistics() = default;
    ~CPageStatistics() override = default;

    // Deletes the records and returns the time-range-set flag to 0.
    void ClearAll();
    BOOL IsTimeRangeSet() const { return m_bTimeRangeSet; }

    // Adds another collection's records and counters: records found by key
    // get their counters added, others are appended as copies; the first
    // merge takes the other's times, later ones widen them; frame counters
    // are added; the frame numbers and the collected flag are left.
    void Merge(const CStatisticsCollection& other);

    // The collection's stored form, then u16 0 and u32 time-range-set flag.
    void Serialize(CArchive& ar) override;

private:
    WORD m_wReserved = 0;
    BOOL m_bTimeRangeSet = FALSE;
};
