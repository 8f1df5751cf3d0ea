// CRawRecordDecoder: turns the capture memories of the analyzer board into
// items, packets and bus events, one CUSBPacket per item.
//
// The board records each of its two ports into a memory of its own, one
// 64-bit record per captured byte or bus event, and keeps a third memory of
// protocol-error words, one 32-bit word per port-1 record. The decoder
// indexes each port memory into items once (BuildIndexes), then reads any
// item on demand into a caller's packet (ReadItem) without walking the
// memory again.
//
// Capture record, from the least significant bit:
//   bits 0-7    data byte of a packet as it stood on the wire; in other
//               records bits 0-1 the line speed (3 high, 1 full, 0 and 2
//               low) and bits 2-5 a sub-code
//   bits 8-11   record kind: 0 data byte; 1 full-speed end of packet, 9
//               low-speed end, 13 high-speed end, 5 high-speed trailer byte,
//               2 bus idle, others bus events
//   bits 12-15  trigger bits
//   bits 16-55  time stamp in ticks of 60 MHz, signed 40-bit
//   bits 56-63  second data byte
#pragma once

#include "platform/Object.h"
#include "platform/Types.h"

#include <vector>

class CProtocolErrorRam;
class CSamplingRam;
class CUSBPacket;
struct SCaptureBoard;
struct SCaptureParameters;
struct SCaptureSettings;

class CRawRecordDecoder : public CObject
{
public:
    // The decoders' clock: ticks of 60 MHz.
    static constexpr DWORD kTickClock = 60000000;
    // Longest run of high-speed trailer records that belongs to one packet.
    static constexpr int kTrailerLimitPort1 = 127;
    static constexpr int kTrailerLimitPort2 = 255;
    // Raw trailer bytes a packet keeps.
    static constexpr int kTrailerBytes = 127;

    // One item of a port memory.
    struct SItemEntry
    {
        DWORD first;  // index of the item's first record
        // Data records of a packet, 1 for an event. 32 bits wide: a data
        // run of a damaged memory may be longer than 32767 records.
        LONG length;
        // A packet's speed from the record that ended its data run (0 high,
        // 1 full, 2 low, 3 unknown); kEventEntry for an event.
        BYTE speed;
    };
    static constexpr BYTE kEventEntry = 0xFF;

    CRawRecordDecoder();
    ~CRawRecordDecoder() override;

    CRawRecordDecoder(const CRawRecordDecoder&) = delete;
    CRawRecordDecoder& operator=(const CRawRecordDecoder&) = delete;

    // Binds the memories (port 2 may be absent) and reads the run parameters
    // from the project settings and the board the capture was recorded on:
    // sampling flag, analyzer speed, sampling clock, VBus values and flag;
    // then finds the base time from the port-1 memory's trigger record.
    void Attach(const SCaptureSettings& settings, const SCaptureBoard& board, CProtocolErrorRam* pErrors,
                CSamplingRam* pPort1, CSamplingRam* pPort2);
    // The same for a trace loaded from a file: VBus voltage, VBus current,
    // VBus flag, sampling clock and sampling flag come from the stored
    // capture parameters.
    void AttachStored(const SCaptureParameters* pParameters, CProtocolErrorRam* pErrors, CSamplingRam* pPort1,
                      CSamplingRam* pPort2);

    // With reread set, first counts the items of both memories. Request 1
    // builds the two item indexes; 3 adds each port's packet list, 5 each
    // port's event list, 7 both; other requests build nothing. 0 when there
    // is no memory with records to read, else 1.
    int BuildIndexes(int request, BOOL reread);

    // Items of port 1 for 1, of port 2 for 2, all items otherwise.
    DWORD GetItemCount(int port) const;
    DWORD GetPacketCount(int port) const;
    DWORD GetEventCount(int port) const;
    // The item numbers of a port's packets or events, in order (built by
    // BuildIndexes requests 3, 5 and 7).
    const std::vector<DWORD>& GetPacketList(int port) const { return port == 2 ? m_packets2 : m_packets1; }
    const std::vector<DWORD>& GetEventList(int port) const { return port == 2 ? m_events2 : m_events1; }
    // The index entry of an item, or nullptr.
    const SItemEntry* GetItemEntry(DWORD item, int port) const;

    // Fills the caller's packet with an item of port 1 or 2: 1, or 0 when
    // the item is past the port's count or the port has no index.
    int ReadItem(DWORD item, CUSBPacket* pPacket, int port);

    // The index of the protocol-error word of a port-1 record: the record
    // less the port-1 memory's base record; -1 without a port-1 or error
    // memory, for a record not below the port-1 record count, or for an
    // index outside the error memory.
    int GetErrorWordIndex(DWORD record) const;

    // The number of consecutive records of kinds 0, 1, 5, 9 and 13 ending
    // at the record, going backwards (0 when the record is of another kind;
    // one more when the run reaches the first record), or starting after it
    // (counting from 1). -1 without a memory.
    int CountRecordsBack(const CSamplingRam* pMemory, int record) const;
    int CountRecordsForward(const CSamplingRam* pMemory, int record) const;

    // The latency in ticks by which the time stamp of a record of a kind
    // (an event's code for an event) lags the bus, at a speed; code and
    // other speed are the event code and speed of the neighbouring item. In
    // sampling mode some entries count bit times of the sampling clock.
    LONGLONG GetLatency(int kind, int speed, int code, int otherSpeed) const;

    // The bus-event code of a record of kind k with sub-code s.
    static int GetEventCode(int kind, int subCode);
    // The speed code of a non-data record's line-speed bits.
    static int GetLineSpeed(BYTE lowByte);

    LONGLONG GetBaseTime() const { return m_nBaseTime; }
    DWORD GetSamplingClock() const { return m_nSamplingClock; }
    BOOL IsSamplingMode() const { return m_bSampling; }
    int GetAnalyzerSpeed() const { return m_nAnalyzerSpeed; }
    float GetVBusVoltage() const { return m_fVBusVoltage; }
    float GetVBusCurrent() const { return m_fVBusCurrent; }
    BYTE GetVBusFlag() const { return m_nVBusFlag; }

private:
    struct SPortView
    {
        const BYTE* records = nullptr;
        DWORD count = 0;
        int trailerLimit = kTrailerLimitPort1;
    };

    void bind(CProtocolErrorRam* pErrors, CSamplingRam* pPort1, CSamplingRam* pPort2);
    void freeIndexes();
    void findBaseTime();
    void countPort(const SPortView& view, DWORD& packets, DWORD& events) const;
    void indexPort(const SPortView& view, std::vector<SItemEntry>& index, DWORD reserve) const;
    static void buildLists(const std::vector<SItemEntry>& index, std::vector<DWORD>* packets,
                           std::vector<DWORD>* events);
    // A bit count of the sampling clock in ticks; factor 5 for the entries
    // given at five times the sampling clock.
    LONGLONG sampledBits(double bits, double factor = 1.0) const;
    // Fills the latency tables from GetLatency for the run parameters.
    void buildLatencies();
    // GetLatency from the tables.
    LONGLONG latency(int kind, int speed, int code, int otherSpeed) const;
    // The protocol-error words of port-1 records [from, to) ORed together.
    DWORD errorWords(DWORD from, DWORD to) const;
    // The latency of the record after an item (or after its trailer run),
    // with the item's event code and speed as the further keys; a data
    // record counts at the speed of the packet it starts.
    LONGLONG followerLatency(const SPortView& view, const std::vector<SItemEntry>& index, DWORD item, DWORD record,
                             int itemCode, int itemSpeed) const;

    CSamplingRam* m_pPort2 = nullptr;
    CSamplingRam* m_pPort1 = nullptr;
    CProtocolErrorRam* m_pErrors = nullptr;
    SPortView m_port1;
    SPortView m_port2;
    DWORD m_nEvents = 0;
    DWORD m_nPackets = 0;
    DWORD m_nItems = 0;
    DWORD m_nEvents1 = 0;
    DWORD m_nPackets1 = 0;
    DWORD m_nItems1 = 0;
    DWORD m_nEvents2 = 0;
    DWORD m_nPackets2 = 0;
    DWORD m_nItems2 = 0;
    std::vector<SItemEntry> m_index1;
    std::vector<SItemEntry> m_index2;
    std::vector<DWORD> m_packets1;
    std::vector<DWORD> m_packets2;
    std::vector<DWORD> m_events1;
    std::vector<DWORD> m_events2;
    BYTE m_trailer[kTrailerBytes] = {};
    // The protocol-error words as bound: the first word, how many there
    // are, and the port-1 record that word 0 belongs to (no words without
    // a port-1 memory).
    const BYTE* m_pErrorWords = nullptr;
    LONGLONG m_nErrorWords = 0;
    LONGLONG m_nErrorBase = 0;
    // GetLatency of the run parameters, read for every item: by kind (or
    // event code) and speed for every kind but 2, whose latency depends on
    // the neighbour's code and on whether its speed is high.
    static constexpr int kLatencyCodes = 32;
    LONGLONG m_latency[kLatencyCodes][4] = {};
    LONGLONG m_idleLatency[4][kLatencyCodes][2] = {};
    BOOL m_bSampling = FALSE;
    DWORD m_nSamplingClock = 0;
    int m_nAnalyzerSpeed = 1;
    LONGLONG m_nBaseTime = 0;
    float m_fVBusVoltage = -1.0f;
    float m_fVBusCurrent = -1.0f;
    BYTE m_nVBusFlag = 0;
};
