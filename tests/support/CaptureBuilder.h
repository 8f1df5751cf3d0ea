// A capture builder for tests and benchmarks: it scripts a USB session and
// writes what the analyzer board would have recorded of it, the port
// memories of 64-bit capture records and the protocol-error words of port
// 1, together with what a correct decoder must read back, item by item, and
// the session's wire packets as a pcap file (link type 288, USB 2.0
// packets) for an outside dissector.
//
// The builder models the bus: a packet starts at a tick of 60 MHz, its
// bytes follow at the bit rate of its speed, then its end of packet; the
// board stamps each record a fixed latency after the bus event it stands
// for, the trigger record too (its stamp is the base time the trace's times
// count from). The CRC5 and CRC16 of the packets are computed here,
// independently of the product's code.
//
//   capture_test::CCaptureBuilder b;
//   b.Sof(100, capture_test::kFull);
//   b.Token(0x2D, 0, 0, capture_test::kFull);       // SETUP
//   b.Data(0xC3, {0x80, 6, 0, 1, 0, 0, 18, 0}, capture_test::kFull);
//   b.Handshake(0xD2, capture_test::kFull);         // ACK
//   b.Install(port1Ram, 1);
#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CProtocolErrorRam;
class CSamplingRam;

namespace capture_test {

// Speed codes of the traffic model.
constexpr int kHigh = 0;
constexpr int kFull = 1;
constexpr int kLow = 2;
constexpr int kUnknown = 3;

// Ticks of the board clock per second.
constexpr LONGLONG kTicksPerSecond = 60000000;

// PID bytes as they go on the wire (check nibble included).
constexpr BYTE kOut = 0xE1, kIn = 0x69, kSof = 0xA5, kSetup = 0x2D, kPing = 0xB4;
constexpr BYTE kData0 = 0xC3, kData1 = 0x4B, kData2 = 0x87, kMData = 0x0F;
constexpr BYTE kAck = 0xD2, kNak = 0x5A, kStall = 0x1E, kNyet = 0x96;
constexpr BYTE kPre = 0x3C, kSplit = 0x78;
// No packet: a transaction written without its data or handshake packet.
constexpr BYTE kNoPid = 0;

// Record kinds.
constexpr int kKindData = 0, kKindFullEnd = 1, kKindIdle = 2, kKindResume = 4, kKindTrailer = 5,
              kKindReset = 6, kKindChirp = 7, kKindLowEnd = 9, kKindDisconnect = 11, kKindKeepAlive = 12,
              kKindHighEnd = 13, kKindConnect = 14, kKindSuspend = 15;

// Protocol-error bits.
constexpr DWORD kErrCrc5 = 1u << 4;
constexpr DWORD kErrCrc16 = 1u << 5;
constexpr DWORD kErrBitStuff = 1u << 0;
constexpr DWORD kErrTooBig = 1u << 17;
constexpr DWORD kErrTruncated = 1u << 18;

// CRC-5/USB over nBits bits, least significant bit of each byte first; the
// result in the catalogue's reflected form (bit 0 is sent first), as the
// CRC field of a token carries it. "123456789" gives 0x19.
BYTE UsbCrc5(const BYTE* data, size_t nBits);
// The same over the nBits low bits of a value.
BYTE UsbCrc5(DWORD value, int nBits);
// CRC-16/USB of bytes, reflected; a data packet carries it low byte first.
// "123456789" gives 0xB4C8.
WORD UsbCrc16(const BYTE* data, size_t n);

// The wire bytes of packets, PID byte first, with correct CRCs.
std::vector<BYTE> TokenBytes(BYTE pid, int address, int endpoint);
std::vector<BYTE> SofBytes(int frame);
std::vector<BYTE> DataBytes(BYTE pid, const std::vector<BYTE>& payload);
std::vector<BYTE> SplitBytes(int hubAddress, bool complete, int hubPort, int s, int e, int et);

// One capture record.
ULONGLONG MakeRecord(int kind, BYTE low, LONGLONG tick, BYTE trigger = 0, BYTE second = 0);
// The line-speed bits of a non-data record for a speed code.
BYTE LineSpeedBits(int speed);

// What a correct decoder reads back for one item the builder wrote.
struct SBuiltItem
{
    int port = 1;
    DWORD firstRecord = 0;
    DWORD recordCount = 0;  // the item's own records (idle record after it excluded)
    bool isPacket = true;
    int speed = kFull;   // a packet's speed code as decoded (3 unknown); an event's line speed
    int eventCode = -1;  // an event's code
    std::vector<BYTE> wire;     // a packet's bytes as on the wire
    std::vector<BYTE> trailer;  // raw trailer bytes kept with a high-speed packet
    LONGLONG busStart = 0;      // the packet's or event's start on the bus
    LONGLONG start = 0;         // the start time the decoder gives
    LONGLONG end = 0;           // the end time the decoder gives
    LONGLONG eop = 0;           // the EOP length in ticks
    DWORD errors = 0;           // protocol-error bits the decoder reports
    bool trigger = false;
};

// The grouping a correct trace builder gives the items, as the script
// declares it while it writes them (BeginTransaction ... EndTransaction):
// which items form a transaction of which type, which transactions a split
// transaction holds, which splits a transfer gathers. Items written outside
// a declared transaction stand alone.
struct SExpectedTransaction
{
    int port = 1;
    int type = 20;
    std::vector<size_t> items;  // the port's items it holds, in order
    int split = -1;             // index of its expected split
};
struct SExpectedSplit
{
    int type = 9;
    int transfer = -1;  // index of its expected transfer
};
struct SExpectedTransfer
{
    int type = 4;  // 0 control, 4 any other
};

// Details of one packet.
struct SPacketOptions
{
    // End mark: -1 the speed's own (1 full, 9 low, 13 high), 0 none.
    int endMark = -1;
    // High-speed trailer records (kind 5) after the data; with closeTrailer
    // a kind-13 record closes them.
    int trailer = 0;
    bool closeTrailer = true;
    // An idle record after the packet; without it the next item follows
    // directly.
    bool idleAfter = true;
    // Protocol-error bits on the packet's end mark (port 1).
    DWORD errors = 0;
};

class CCaptureBuilder
{
public:
    explicit CCaptureBuilder(LONGLONG startTick = 60000);

    // Later calls write to this port (1 or 2). Each port keeps its own time.
    void SetPort(int port);
    int GetPort() const { return m_nPort; }

    // The current time of the port's bus; Wait adds idle time, AdvanceTo
    // moves to a later tick.
    LONGLONG Now() const;
    void Wait(LONGLONG ticks);
    void AdvanceTo(LONGLONG tick);
    // The idle time added before each packet (default: a few bit times of
    // the packet's speed); 0 for none.
    void SetGap(LONGLONG highTicks, LONGLONG fullTicks, LONGLONG lowTicks);

    // Packets. Each returns the index of its item on the port.
    size_t Token(BYTE pid, int address, int endpoint, int speed, const SPacketOptions& o = {});
    size_t Sof(int frame, int speed, const SPacketOptions& o = {});
    size_t Data(BYTE pid, const std::vector<BYTE>& payload, int speed, const SPacketOptions& o = {});
    size_t Handshake(BYTE pid, int speed, const SPacketOptions& o = {});
    size_t Split(int hubAddress, bool complete, int hubPort, int s, int e, int et, const SPacketOptions& o = {});
    // The packets of a transaction: its token, then a data packet and a
    // handshake where their PIDs are not kNoPid. Only the packets: how they
    // are expected to group is declared with BeginTransaction.
    void Transaction(BYTE token, int address, int endpoint, BYTE dataPid, const std::vector<BYTE>& payload,
                     BYTE handshake, int speed);
    // A token and its handshake (kNoPid for none), without data.
    void Transaction(BYTE token, int address, int endpoint, BYTE handshake, int speed);
    // The full-speed preamble before a low-speed packet of the host: the
    // low-speed packet follows directly.
    size_t Pre();
    // Any bytes as a packet (damaged packets: wrong CRC, truncated, too
    // long); parserErrors are the errors its length alone gives.
    size_t Packet(const std::vector<BYTE>& wire, int speed, const SPacketOptions& o = {}, DWORD parserErrors = 0);

    // A bus event of a record kind and sub-code, lengthTicks long on the
    // bus; with idleAfter an idle record follows it.
    size_t Event(int kind, int subCode, int speed, LONGLONG lengthTicks, bool idleAfter = true);
    // A record the decoder skips (idle, kind 8 with sub-code 8).
    void SkippedRecord(int kind, int subCode, int speed);

    // The next item written is the trigger item.
    void MarkTrigger() { m_bTriggerNext = true; }
    // Appends raw records to the current port, outside the bus model (for
    // damaged memories); returns the first record's index.
    DWORD AppendRaw(const std::vector<ULONGLONG>& records);

    // Finishes the items still waiting for a next record (end of memory),
    // and gives every item outside a declared transaction one of its own.
    void Finish();

    // --- expected grouping ---------------------------------------------------------

    // A new expected transfer of a type; its index.
    int ExpectTransfer(int type);
    // A new expected split of a type in a transfer (a new transfer of type 4
    // when transfer is -1); its index.
    int ExpectSplit(int type, int transfer = -1);
    // The items written from here to EndTransaction form one transaction of
    // a type on the current port, in a split (a new plain split in the
    // transfer, or in a new transfer of type 4, when split is -1).
    void BeginTransaction(int type, int split = -1, int transfer = -1);
    void EndTransaction();
    const std::vector<SExpectedTransaction>& ExpectedTransactions() const { return m_transactions; }
    const std::vector<SExpectedSplit>& ExpectedSplits() const { return m_splits; }
    const std::vector<SExpectedTransfer>& ExpectedTransfers() const { return m_transfers; }

    const std::vector<ULONGLONG>& Records(int port) const;
    const std::vector<DWORD>& ErrorWords() const { return m_ports[0].errors; }
    const std::vector<SBuiltItem>& Items(int port) const;
    // The stamp of the trigger item's first record (port 1), -1 without one.
    LONGLONG GetBaseTime() const { return m_nBaseTime; }
    // The port-1 record of the trigger item, -1 without one.
    LONGLONG GetTriggerRecord() const { return m_nTriggerRecord; }

    // Copies records [first, first + count) of a port into a memory image
    // (allocated when needed) and sets its used bytes; the trigger record
    // and time are set when the trigger item lies in the range. FALSE when
    // the range does not fit the image.
    bool Install(CSamplingRam& ram, int port, size_t first = 0, size_t count = SIZE_MAX) const;
    bool InstallErrors(CProtocolErrorRam& ram, size_t first = 0, size_t count = SIZE_MAX) const;

    // Writes a port's packets (of one speed only, unless speed is -1) as a
    // pcap file of link type 288 (USB 2.0 packets, PID byte first),
    // nanosecond time stamps from the ticks.
    bool WritePcap(const std::string& path, int port, int speed = -1) const;
    // The parts of such a file, for one made of several sessions: its
    // 24-byte header, and a port's packets appended as its records, their
    // stamps moved on by tickOffset ticks. The records appended.
    static void AppendPcapHeader(std::vector<BYTE>& out);
    size_t AppendPcapRecords(std::vector<BYTE>& out, int port, int speed = -1, LONGLONG tickOffset = 0) const;

private:
    // How an item ends, for finishing it once the next record is known.
    enum class EndKind
    {
        Event,          // a bus event
        NoMark,         // a data run without an end mark
        Mark,           // a full- or low-speed end mark
        HighMark,       // a lone high-speed end mark
        Trailer,        // a high-speed trailer run
        ClosedTrailer,  // a trailer run closed by a high-speed end mark
    };
    struct SEnd
    {
        EndKind kind = EndKind::Event;
        LONGLONG eopStart = 0;   // the bus time the EOP begins
        LONGLONG lastStamp = 0;  // the stamp of the item's last record
    };
    struct SPort
    {
        std::vector<ULONGLONG> records;
        std::vector<DWORD> errors;
        std::vector<SBuiltItem> items;
        std::vector<SEnd> ends;  // parallel to items
        LONGLONG now = 0;
        ptrdiff_t pending = -1;  // the item waiting for the next record
    };

    SPort& port() { return m_ports[m_nPort - 1]; }
    const SPort& port() const { return m_ports[m_nPort - 1]; }
    LONGLONG gap(int speed) const;
    DWORD append(ULONGLONG record, DWORD errors = 0);
    // Finishes the pending item now that the next item starts.
    void follow(LONGLONG nextStamp, LONGLONG nextBusStart);
    static void finishAtEnd(SBuiltItem& item, const SEnd& end);
    // Adds an item whose records are written; marks the trigger.
    size_t addItem(SBuiltItem item, const SEnd& end, bool pending);

    SPort m_ports[2];
    int m_nPort = 1;
    std::vector<SExpectedTransaction> m_transactions;
    std::vector<SExpectedSplit> m_splits;
    std::vector<SExpectedTransfer> m_transfers;
    int m_nOpen = -1;  // the declared transaction being written
    LONGLONG m_gap[3] = {8, 40, 320};
    bool m_bTriggerNext = false;
    LONGLONG m_nBaseTime = -1;
    LONGLONG m_nTriggerRecord = -1;
};

// Ticks as picoseconds, as the traffic model keeps times.
LONGLONG TicksToPs(LONGLONG ticks);

} // namespace capture_test
