// CTransactionRecognizer: groups the items of a capture, packets and bus
// events read through the capture record decoder, into transactions by
// their PID sequences (and, for low-speed traffic behind a hub, by timing).
//
// It runs over both ports of the board at once, merged in time order, and
// numbers the transactions of the whole capture. Only a small table is kept
// (per transaction its first item and port); any transaction is rebuilt
// from the capture on demand into a caller's CUSBTransaction, its packets
// marked as sent by the host or by the device.
//
//   CTransactionRecognizer r;
//   r.GetDecoder()->AttachStored(&params, &errors, &port1, &port2);
//   r.GetDecoder()->BuildIndexes(1, TRUE);
//   r.ConfigureStored(&params);
//   r.BuildTable();
//   r.GetTransaction(n, &transaction, 1);   // the n-th transaction of port 1
#pragma once

#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <cstdint>
#include <vector>

class CAnalyzerHardware;
class CRawRecordDecoder;
class CUSBPacket;
class CUSBTransaction;
struct SCaptureBoard;
struct SCaptureParameters;
struct SCaptureSettings;

class CTransactionRecognizer : public CObject
{
public:
    // The result of one recognition step: the transaction's first item in
    // its port and the number of items it takes (-1 past the items). The
    // passes take a count of 0 as 1.
    struct SStep
    {
        DWORD first;
        LONG count;
    };
    // Recognize's port value that names a merged transaction number.
    static constexpr int kMergedPort = 255;

    // What the grouping of splits and transfers reads of a transaction: the
    // values the built transaction would give (start and end times, type,
    // port, speed, address and endpoint of its token, handshake PID, packet
    // count, where its first data packet lies), gathered while the table is
    // built.
    struct SFacts
    {
        double start = -1.0;  // seconds
        double end = -1.0;
        BYTE type = 20;
        BYTE port = 1;
        BYTE speed = kNone;
        BYTE address = kNone;
        BYTE endpoint = kNone;
        BYTE handshake = 0;  // GetHandshakePid
        BYTE part = kNone;   // isochronous OUT start split: 2 x S + E
        BYTE packets = 0;    // packets and events, at most 255
        BYTE data = kNone;   // the index of its first data packet among its items
        // GetHandshakePacket names one.
        bool handshakePacket = false;
        // With item facts gathered (GatherItemFacts): where the facts of
        // its items start in its port's list, and how many it has.
        DWORD firstItem = 0;
        DWORD items = 0;
    };
    static constexpr BYTE kNone = 0xFF;

    // What a packet or bus event taken into a transaction shows: the values
    // the built item's getters give.
    struct SItemFacts
    {
        double time;      // GetTime
        double duration;  // GetDuration, as its sender sends it
        DWORD errors;
        int pid;              // -1 for a bus event
        std::int16_t code;    // a bus event's code, -1 for a packet
        std::int16_t address;  // kNoField when the packet has no such field
        std::int16_t endpoint;
        std::int16_t frame;  // an SOF's frame number
        std::int8_t speed;
        std::int8_t s;  // a SPLIT's S and E fields
        std::int8_t e;
        // GetEndTime.
        double End() const { return time + duration; }
    };
    static constexpr int kNoField = -2;

    // Creates the decoder; no table; data marking off, mode 1, patterns
    // "XX" and "XXXX".
    CTransactionRecognizer();
    ~CTransactionRecognizer() override;
    CTransactionRecognizer(const CTransactionRecognizer&) = delete;
    CTransactionRecognizer& operator=(const CTransactionRecognizer&) = delete;

    // The capture record decoder every item is read through; owned.
    CRawRecordDecoder* GetDecoder() const { return m_pDecoder; }

    // The run parameters of a fresh capture: the settings, the board's
    // analyzer hardware with its time counter (when hardware, settings and
    // the settings' sampling switch are all there) and its data-marking
    // settings.
    void Configure(const SCaptureSettings& settings, const SCaptureBoard& board);
    // The same from a stored trace's capture parameters.
    void ConfigureStored(const SCaptureParameters* pParameters);

    // Builds the table of transactions of both ports, merged by time (port 2
    // first on equal times), from the decoder's item indexes. 0 without a
    // decoder or when memory runs out (no table then), else 1. With fact
    // lists, each port's list receives the facts of that port's
    // transactions in order.
    int BuildTable(std::vector<SFacts>* pFacts1 = nullptr, std::vector<SFacts>* pFacts2 = nullptr);

    // With keeping on, BuildTable keeps the packets it decoded for each
    // transaction, and the first GetTransaction of a transaction hands them
    // over instead of decoding its items again (later ones rebuild it from
    // the capture). For callers that build every transaction once, as the
    // transfer builder does; packets not handed over are held until the
    // next table or the recognizer goes. Off by default.
    void SetKeepPackets(BOOL bKeep) { m_bKeepPackets = bKeep != FALSE; }
    // With keeping on, BuildTable stops keeping once this many packets are
    // kept (after the transaction that reaches it); the transactions after
    // it are rebuilt from the capture. For callers that hand out a large
    // table a window at a time and hold only a window's items. No limit by
    // default.
    void LimitKeptPackets(size_t packets) { m_nKeepLimit = packets; }
    // With gathering on, BuildTable with fact lists also keeps the facts of
    // every item each transaction takes, per port, until the next table
    // (for a caller that reads the items without building them). Off by
    // default.
    void GatherItemFacts(BOOL bGather) { m_bGatherItems = bGather != FALSE; }
    // The facts of the items of a transaction whose facts BuildTable gave
    // (facts.items of them); nullptr without gathering.
    const SItemFacts* GetItemFacts(const SFacts& facts) const;

    // Transactions of port 1 for 1, of port 2 for 2, all otherwise.
    DWORD GetTransactionCount(int port) const;
    // Empties the caller's transaction and rebuilds transaction n of port 1
    // or 2 (any other port: n is a merged number): 1, or 0 when n is
    // negative or not below the port's count.
    int GetTransaction(LONG n, CUSBTransaction* pTransaction, int port);
    // The merged number of a port's n-th transaction; -1 outside the list.
    LONG GetMergedNumber(DWORD n, int port) const;
    // Reads item `offset` of a port's n-th transaction (its items follow
    // each other in the port) into the caller's packet, as the built
    // transaction holds it but for the sender mark: FALSE outside the
    // port's transactions and items.
    BOOL ReadTransactionItem(DWORD n, int port, DWORD offset, CUSBPacket& packet);

    // One recognition step at item n of port 1 or 2, or at merged
    // transaction n with port kMergedPort. Unless bCountOnly, the packets
    // go into the transaction (which the caller has emptied) and its type
    // is set.
    SStep Recognize(DWORD n, CUSBTransaction* pTransaction, int port, BOOL bCountOnly);

    // The data-marking settings in use.
    DWORD GetDataMarkEnable() const { return m_nDataMarkEnable; }
    DWORD GetDataMarkMode() const { return m_nDataMarkMode; }
    const CString& GetAddressPattern() const { return m_strAddressPattern; }
    const CString& GetEndpointPattern() const { return m_strEndpointPattern; }
    DWORD GetTimeCounter() const { return m_nTimeCounter; }
    BOOL IsSamplingMode() const { return m_bSampling; }

    // Two texts match when they have the same length and at each place the
    // characters are equal or either is 'x' or 'X'.
    static BOOL PatternMatches(const CString& text, const CString& pattern);

private:
    struct STableEntry
    {
        DWORD first;  // the transaction's first item within its port
        BYTE port;
    };

    void freeTable();
    // Deletes the packets kept and not handed over.
    void freeKept();
    // Hands the packets kept for merged transaction n to the caller's
    // emptied transaction: FALSE when none are kept for it.
    BOOL takeKept(DWORD n, CUSBTransaction* pTransaction);
    // Sets the type found by the step, gives the transaction the packets
    // taken and marks its data.
    void finishTransaction(CUSBTransaction* pTransaction, int type, CUSBPacket* const* packets, size_t count) const;
    // Reads an item into the work packet (nothing when it holds it
    // already); FALSE past the port's items.
    BOOL read(DWORD item, int port);
    // Hands the work packet to the transaction being built (when building)
    // with its sender mark; the next read goes to a fresh packet.
    void take(BOOL bHost);
    // Drops the last packet taken.
    void dropLast();
    // The facts of the items taken by the last step.
    void makeFacts(int port, SFacts& facts) const;
    // The steps by item kind; counts as the rules give them.
    LONG eventStep(DWORD n, int port);
    LONG packetStep(DWORD n, int port);
    // The PID of a port's item read into the work packet; -1 past the
    // port's items and for a bus event.
    int packetPid(DWORD item, int port);
    // Ends a transaction that is count items long so far: a handshake at
    // item is taken (sent by the host when bHost) and makes it one longer;
    // anything else leaves it as it is.
    LONG handshakeAt(DWORD item, int port, LONG count, BOOL bHost);
    // A transaction whose token stands in the work packet, without PRE;
    // bHostData: its data packet comes from the host.
    LONG plainTransaction(DWORD token, int port, int type, BOOL bHostData);
    // The end of a low-speed transaction behind a PRE whose last item taken
    // makes it count items long. A handshake at item is taken (sent by the
    // host when bHost) and adds one when it is low speed, and keeps the
    // count when it is not; any other response there keeps the count when
    // it begins late; else the last item taken is given back.
    LONG preambleHandshake(DWORD item, int port, LONG count, BOOL bHost);
    LONG hostToDevice(DWORD token, int port, int type, BOOL bPreamble);
    LONG deviceToHost(DWORD token, int port, BOOL bPreamble);
    LONG pingStep(DWORD token, int port);
    LONG sofStep(DWORD n, int port);
    LONG startSplit(DWORD n, int port);
    LONG completeSplit(DWORD n, int port);
    // Whether the item in the work packet begins more than 6 microseconds
    // after the end of the last PRE taken.
    BOOL isLate() const;
    void applyDataMark(CUSBTransaction* pTransaction) const;

    CRawRecordDecoder* m_pDecoder = nullptr;
    BOOL m_bPreamble = FALSE;
    DWORD m_nPreambleItem = 0;
    DWORD m_nItems1 = 0;
    DWORD m_nItems2 = 0;
    DWORD m_nItems = 0;
    DWORD m_nTransactions = 0;
    DWORD m_nTransactions1 = 0;
    DWORD m_nTransactions2 = 0;
    std::vector<DWORD> m_list1;
    std::vector<DWORD> m_list2;
    // The packet being examined and the look-ahead packets of both ports;
    // owned. The work packet is handed over to a transaction when taken.
    CUSBPacket* m_pPacket = nullptr;
    CUSBPacket* m_pAhead1 = nullptr;
    CUSBPacket* m_pAhead2 = nullptr;
    std::vector<STableEntry> m_table;
    // Keeping: per merged transaction its type and where its packets start
    // in m_kept (the next entry's start ends them); a packet handed over is
    // nulled.
    bool m_bKeepPackets = false;
    bool m_bKeeping = false;
    size_t m_nKeepLimit = static_cast<size_t>(-1);
    std::vector<CUSBPacket*> m_kept;
    std::vector<DWORD> m_keptStart;
    std::vector<BYTE> m_keptType;
    DWORD m_nTimeCounter = 1;
    CAnalyzerHardware* m_pHardware = nullptr;
    BOOL m_bSampling = FALSE;
    DWORD m_nDataMarkEnable = 0;
    DWORD m_nDataMarkMode = 1;
    CString m_strAddressPattern = "XX";
    CString m_strEndpointPattern = "XXXX";

    // The item the work packet holds (port 0: none).
    DWORD m_nHeldItem = 0;
    int m_nHeldPort = 0;
    // The transaction being built (nullptr while counting), its type, and
    // the packets taken for it so far.
    CUSBTransaction* m_pBuilding = nullptr;
    int m_nType = 20;
    std::vector<CUSBPacket*> m_taken;
    // The end of the last PRE taken, in picoseconds.
    LONGLONG m_nPreEnd = 0;
    // While the table is built with fact lists: what each item taken by the
    // step shows.
    bool m_bFacts = false;
    std::vector<SItemFacts> m_takenItems;
    // Where the step's items go (m_takenItems, or a port's gathered list),
    // and where the step's own begin in it.
    std::vector<SItemFacts>* m_pTaken = &m_takenItems;
    size_t m_nTakenFrom = 0;
    // Gathered item facts of both ports.
    bool m_bGatherItems = false;
    std::vector<SItemFacts> m_items1;
    std::vector<SItemFacts> m_items2;
};
