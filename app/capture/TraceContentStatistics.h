// The detailed counters of a trace page, and the builder that computes them.
//
// CTraceContentStatistics counts a page's traffic: bus events by code and
// port, packets by port, speed and PID, transactions, splits and control
// transfers by speed, per-device counters by transaction type and
// handshake, and which protocol-error bits occur, each count with the summed
// bus time (seconds) of what it counts. The trace inventory adds the pages'
// statistics into one for the whole trace and saves it in the sample file.
//
// CTraceStatisticsBuilder, a member of the trace store, computes a page's
// statistics from its built transfer list, or from a walk of its
// transactions that builds no item, and can rebuild the page's content
// summary from them.
#pragma once

#include "app/capture/TraceContentSummary.h"
#include "app/capture/TransactionRecognizer.h"
#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <memory>
#include <vector>

class CArchive;
class CTransferList;
struct STransactionVisit;

// The counters of one device (address and endpoint) at one level: kind 1
// transaction level, 2 split level, 4 transfer level (control transfers).
class CTraceDeviceStatistics : public CObject
{
public:
    enum Kind : BYTE
    {
        KindTransaction = 1,
        KindSplit = 2,
        KindTransfer = 4
    };
    // The record version new records write.
    static constexpr BYTE kCurrentVersion = 2;
    static constexpr int kTypeCount = 32;
    static constexpr int kSpeedCount = 3;
    // Handshake classes: 0 ACK, 1 NAK, 2 STALL, 3 NYET, 4 PID 12, 5 none.
    static constexpr int kHandshakeClassCount = 6;
    static constexpr int kHandshakeNone = 5;
    static constexpr int kSplitTypeCount = 10;

    CTraceDeviceStatistics();
    CTraceDeviceStatistics(BYTE kind, BYTE address, BYTE endpoint);
    ~CTraceDeviceStatistics() override;

    BYTE GetVersion() const { return m_nVersion; }
    BYTE GetKind() const { return m_nKind; }
    BYTE GetAddress() const { return m_nAddress; }
    BYTE GetEndpoint() const { return m_nEndpoint; }
    const CString& GetText(int i) const { return i == 0 ? m_strText1 : m_strText2; }

    // Transaction level (out-of-range arguments: 0, adders ignore them).
    DWORD GetTransactionCount(int type, int speed, int handshakeClass) const;
    double GetTransactionTime(int type, int speed) const;
    void AddTransaction(int type, int speed, int handshakeClass, double seconds);
    // Split level: successful and unsuccessful splits of a split type.
    DWORD GetSplitCount(int splitType, BOOL successful) const;
    double GetSplitTime(int splitType) const;
    void AddSplit(int splitType, BOOL successful, double seconds);
    // Transfer level: control transfers of a speed.
    DWORD GetSpeedCount(int speed) const;
    double GetSpeedTime(int speed) const;
    void AddSpeed(int speed, double seconds);

    // Adds every counter and time of the other record into this one.
    void Add(const CTraceDeviceStatistics& other);

    // u8 version, the two texts, u8 endpoint, u8 address, u8 kind, then the
    // counters of the kind in the layout of the record's version (a loaded
    // record keeps the version it was read with).
    void Serialize(CArchive& ar) override;

private:
    int typeCountOfVersion() const;
    int splitTypeCountOfVersion() const;

    // The per-type counters of the transaction level, made when first
    // needed: only transaction-level records carry them.
    struct TransactionCounters
    {
        DWORD count[kTypeCount][kSpeedCount][kHandshakeClassCount] = {};
        double time[kTypeCount][kSpeedCount] = {};
    };
    TransactionCounters& transactionCounters();

    BYTE m_nVersion = kCurrentVersion;
    CString m_strText1;
    CString m_strText2;
    BYTE m_nEndpoint = 0;
    BYTE m_nAddress = 0;
    BYTE m_nKind = 0;
    std::unique_ptr<TransactionCounters> m_pTransactions;
    DWORD m_splitCount[kSplitTypeCount][2] = {};  // [type][0 successful, 1 not]
    double m_splitTime[kSplitTypeCount] = {};
    DWORD m_speedCount[kSpeedCount] = {};
    double m_speedTime[kSpeedCount] = {};
};

using CTraceDeviceStatisticsArray = CTypedPtrArray<CObArray, CTraceDeviceStatistics*>;

class CTraceContentStatistics
{
public:
    static constexpr int kEventSlots = 32;
    // Event codes of the event table, by index; indices 17 to 31 are unused.
    static constexpr int kEventCodeCount = 17;
    static constexpr int kSpeedCount = 3;
    // PIDs 1 to 16 (16 a non-standard packet).
    static constexpr int kPidCount = 16;
    static constexpr int kErrorBits = 32;
    // Sizes of the three further groups of value arrays.
    static constexpr int kGroupSizes[3] = {4, 5, 7};

    // Page index -1, SOF range 0xEFFF/0, every counter 0, no records.
    CTraceContentStatistics();
    virtual ~CTraceContentStatistics();
    CTraceContentStatistics(const CTraceContentStatistics&) = delete;
    CTraceContentStatistics& operator=(const CTraceContentStatistics&) = delete;

    // Deletes every device record and empties every list; counters 0; page
    // index -1 and SOF range 0xEFFF/0.
    void RemoveAll();

    // The event code at index i of the event table; -1 outside 0 to 16.
    static int EventCodeAt(int index);
    // The index of an event code in the table; -1 when it is not there.
    static int EventIndexOf(int code);

    int GetPageIndex() const { return m_nPageIndex; }
    void SetPageIndex(int page) { m_nPageIndex = page; }
    WORD GetLowestFrame() const { return m_wLowestFrame; }
    WORD GetHighestFrame() const { return m_wHighestFrame; }
    void SetFrameRange(WORD lowest, WORD highest)
    {
        m_wLowestFrame = lowest;
        m_wHighestFrame = highest;
    }

    // --- counters (ports 1 and 2, speeds 0 to 2; others give 0) ------------------

    DWORD GetPortEventCount(int port) const;
    double GetPortEventTime(int port) const;
    DWORD GetEventCount(int index, int port) const;
    double GetEventTime(int index, int port) const;
    DWORD GetControlTransferCount(int speed) const;
    double GetControlTransferTime(int speed) const;
    DWORD GetPortPacketCount(int port, int speed) const;
    double GetPortPacketTime(int port, int speed) const;
    DWORD GetTransactionCount(int speed) const;
    double GetTransactionTime(int speed) const;
    // PID 1 to 16.
    DWORD GetPacketCount(int port, int speed, int pid) const;
    double GetPacketTime(int port, int speed, int pid) const;
    DWORD GetSplitCount() const { return m_dwSplitCount; }
    double GetSplitTime() const { return m_dSplitTime; }

    // --- adders used while counting (out-of-range arguments are ignored) --------

    // One event at index (or -1: only the port total) of a port; without
    // inPortTotal the port total is left.
    void CountEvent(int index, int port, double seconds, BOOL inPortTotal = TRUE);
    void CountPacket(int port, int speed, int pid, double seconds);
    void CountTransaction(int speed, double seconds);
    void CountSplit(double seconds);
    void CountControlTransfer(int speed, double seconds);
    // Makes the error list of a bit non-empty (its single value counts the
    // packets with that bit).
    void CountErrorBit(int bit);
    void WidenFrameRange(WORD frame);

    // --- device records -----------------------------------------------------------

    // The record of a kind for (address, endpoint), appended when missing.
    CTraceDeviceStatistics* FindOrAddDevice(BYTE kind, BYTE address, BYTE endpoint);
    // The record of a kind, or nullptr.
    CTraceDeviceStatistics* FindDevice(BYTE kind, BYTE address, BYTE endpoint) const;
    const CTraceDeviceStatisticsArray& GetDevices(BYTE kind) const;
    // Deletes the records of one kind.
    void RemoveDevices(BYTE kind);
    // Deletes the transfer-level records.
    void ClearTransferRecords() { RemoveDevices(CTraceDeviceStatistics::KindTransfer); }

    // --- value lists ---------------------------------------------------------------

    const CDWordArray& GetErrorList(int bit) const;
    CDWordArray& GetErrorList(int bit);
    // Array i of group g (0: 4 arrays, 1: 5 arrays, 2: 7 arrays).
    CDWordArray* GetGroupArray(int group, int i);
    const CDWordArray* GetGroupArray(int group, int i) const;

    // --- presence queries ------------------------------------------------------------

    BOOL IsAddressPresent(int address) const;
    BOOL IsSpeedPresent(int speed) const;
    BOOL IsPortPresent(int port) const;
    BOOL IsTransactionTypePresent(int type) const;
    BOOL IsEventIndexPresent(int index) const;
    // A packet of PID n + 1, any port and speed.
    BOOL IsPidPresent(int n) const;
    BOOL HasNakTransactions() const;
    // bitValue must be a single bit 1 << b (else FALSE); kind 0: error list
    // b non-empty; kinds 1, 2, 3: array b of the 7-, 4- and 5-array groups,
    // FALSE for b at or above the group's size.
    BOOL HasErrorKind(DWORD bitValue, int kind) const;

    // Adds every count and time of the other statistics into these; error
    // lists and value arrays take the other's values; device records are
    // matched by kind, endpoint and address, missing ones appended.
    void Add(const CTraceContentStatistics& other);

    // The statistics record. Loading checks every count read against what
    // the archive still holds (CArchiveException::endOfFile).
    void Serialize(CArchive& ar);

private:
    static void serializeDevices(CArchive& ar, CTraceDeviceStatisticsArray& devices, BYTE kind);
    static void insertValues(CDWordArray& into, const CDWordArray& from);
    CTraceDeviceStatisticsArray& devicesOf(BYTE kind);

    int m_nPageIndex = -1;
    WORD m_wLowestFrame = CTraceContentSummary::kNoLowestFrame;
    WORD m_wHighestFrame = 0;
    DWORD m_dwPortEvents[2] = {};
    double m_dPortEventTime[2] = {};
    DWORD m_dwEventCount[kEventSlots][2] = {};
    double m_dEventTime[kEventSlots][2] = {};
    DWORD m_dwControlCount[kSpeedCount] = {};
    double m_dControlTime[kSpeedCount] = {};
    DWORD m_dwPortPackets[2][kSpeedCount] = {};
    double m_dPortPacketTime[2][kSpeedCount] = {};
    DWORD m_dwTransactionCount[kSpeedCount] = {};
    double m_dTransactionTime[kSpeedCount] = {};
    DWORD m_dwPacketCount[2][kSpeedCount][kPidCount] = {};
    double m_dPacketTime[2][kSpeedCount][kPidCount] = {};
    DWORD m_dwSplitCount = 0;
    double m_dSplitTime = 0.0;
    CTraceDeviceStatisticsArray m_transferDevices;
    CTraceDeviceStatisticsArray m_splitDevices;
    CTraceDeviceStatisticsArray m_transactionDevices;
    CDWordArray m_errorLists[kErrorBits];
    CDWordArray m_group4[4];
    CDWordArray m_group5[5];
    CDWordArray m_group7[7];
};

// Computes a page's statistics from its transfers.
class CTraceStatisticsBuilder
{
public:
    CTraceStatisticsBuilder() = default;
    virtual ~CTraceStatisticsBuilder() = default;

    // Fills stats from the page's transfers (the counts add to what stats
    // hold; the device records, SOF range and the builder's own summary
    // start afresh). Nothing is counted without a list.
    void Compute(const CTransferList* transfers, CTraceContentStatistics& stats);
    // Compute a part at a time, for a page whose transfers come in parts:
    // BeginPage, AddTransfers for each part in the page's order, EndPage.
    void BeginPage(CTraceContentStatistics& stats);
    void AddTransfers(const CTransferList& transfers, CTraceContentStatistics& stats);
    void EndPage(CTraceContentStatistics& stats);
    // The same counting from a walk of the page's transactions that builds
    // no item (CSplitTransferBuilder::WalkTransactions after a walk-only
    // build that gathered item facts): between BeginPage and EndPage, every
    // transaction of the page in the walk's order, then EndVisits once.
    void AddVisit(const STransactionVisit& visit, CTraceContentStatistics& stats);
    void EndVisits(CTraceContentStatistics& stats);
    // Rebuilds a content summary from statistics and the traffic keys of the
    // last Compute.
    void RefreshSummary(const CTraceContentStatistics& stats, CTraceContentSummary& summary) const;

    // The summary Compute fills with the traffic keys of the page.
    const CTraceContentSummary& GetSummary() const { return m_summary; }

private:
    using SItemFacts = CTransactionRecognizer::SItemFacts;
    // A transaction as the counting reads it: what its built item answers,
    // and its packets and bus events.
    struct SCountedTransaction
    {
        int type;
        int speed;    // GetSpeed
        double span;  // GetTimeSpan
        BOOL hasData;
        const SItemFacts* items;
        size_t count;
    };

    // The counting rules, fed by the transfers' items and by the walk
    // alike: a transfer's splits, each split's transactions, in order.
    void beginTransfer();
    void beginSplit(int port, int speed);
    void countTransaction(const SCountedTransaction& transaction, CTraceContentStatistics& stats);
    // values() gives whether the split succeeded (IsSuccessful) and its
    // GetTimeSpan; asked only for a split that counts.
    template <class Values>
    void countSplit(int type, const Values& values, CTraceContentStatistics& stats);
    // values() gives the transfer's speed (GetSpeed), GetDuration and
    // GetDeviceAddress; asked only for a control transfer.
    template <class Values>
    void countTransfer(BOOL control, const Values& values, CTraceContentStatistics& stats);
    // The walk's split and transfer that are open.
    void endVisitedSplit(CTraceContentStatistics& stats);
    void endVisitedTransfer(CTraceContentStatistics& stats);

    CTraceContentSummary m_summary;
    // The device of the last packet that named one, carried from part to
    // part of a page.
    int m_nAddress = 0;
    int m_nEndpoint = 0;
    // The handshake class of the transfer being counted, and its split's
    // port and speed.
    int m_nHandshakeClass = 0;
    int m_nPort = 0;
    int m_nSpeed = 0;
    // The items of a built transaction, read for the counting.
    std::vector<SItemFacts> m_items;
    // The walk: the transfer and split open (-1: none), and what their
    // built items would answer, gathered from their transactions.
    struct SVisitedSplit
    {
        int index = -1;
        int type = 0;
        double span = 0.0;
        int lastHandshake = 0;
        BOOL firstSuccessful = FALSE;
    };
    struct SVisitedTransfer
    {
        int index = -1;
        BOOL control = FALSE;
        int speed = -1;
        double duration = 0.0;
        BYTE address = 0xFF;
    };
    SVisitedSplit m_split;
    SVisitedTransfer m_transfer;
};
