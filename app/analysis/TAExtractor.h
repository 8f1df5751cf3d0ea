// Turns the timing analyzer's memory into a timing document's samples: the
// time scale, the segments sampled at high and at full or low speed, the
// lines unpacked from their records, the speed stretches, the display
// positions of a capture of mixed sampling; then the bus events, packets,
// fields and signalling errors recognised in the samples, and the summary
// of what occurs.
//
// The full- and low-speed stretches are read through the hardware's event
// codes (byte 3 of their records): each run of one code becomes a bus
// event, its end moved back to the line boundary the code reports late,
// and each packet run is decoded bit by bit from the receiver's runs. A
// high-speed stretch has no event codes: its line states are walked bit
// cell by bit cell for chirps, SRP, resume, suspend and packets. The two
// passes' events are merged in time order.
#pragma once

#include "platform/Types.h"

#include <utility>
#include <vector>

class CTAExtractedData;
class CTAReportData;

// The timing memory as the board left it.
struct STAMemory
{
    // 4-byte records, count of them.
    const BYTE* records = nullptr;
    int count = 0;
    // The record of the trigger, counted from the first record.
    int trigger = 0;
    // 0: the last records were sampled at high speed.
    BYTE finalSampling = 0;
    // Where the sampling switched to high and to full/low speed (-1: no
    // switch).
    int highSpeedSwitch = -1;
    int fullLowSwitch = -1;
    WORD calibration = 0;
};

class CTAExtractor
{
public:
    // A run of one hardware event code: its last sample and the code (63:
    // the end of a high-speed stretch).
    struct SHardwareEvent
    {
        int end;
        int code;
    };
    // Hardware event codes.
    enum EHardwareCode
    {
        HwPacket = 0,
        HwEop = 4,
        HwIdle = 8,
        HwSession = 12,
        HwResume = 16,
        HwReset = 24,
        HwChirpJ = 29,
        HwChirpK = 30,
        HwSrp = 32,
        HwEopLow = 36,
        HwDisconnect = 44,
        HwKeepAlive = 48,
        HwConnect = 56,
        HwSuspend = 60,
        HwHighSpeedEnd = 63,
    };
    // Samples per full- or low-speed bit cell.
    static constexpr int kSamplesPerBit = 15;

    explicit CTAExtractor(CTAExtractedData& data) : m_data(data) {}

    // The conversion; data and report are filled from scratch.
    static void Extract(const STAMemory& memory, CTAExtractedData& data, CTAReportData& report);
    // 1 when the first byte's samples come first in time in the records
    // first .. first + n - 1 of a high-speed segment, 0 when the second's.
    static int DetectHsPhase(const STAMemory& memory, int first, int n);
    // 16 samples of two alternate-phase bytes.
    static WORD Interleave(BYTE x, BYTE y, int phase);
    // The flags of the speeds, events, PIDs, fields and error kinds that
    // occur.
    static void BuildReport(const CTAExtractedData& data, CTAReportData& report);

    // --- the recognition passes ---
    // The hardware events from the unpacking; RecognizeEvents reads them.
    void SetHardwareEvents(std::vector<SHardwareEvent> events) { m_hardware = std::move(events); }
    const std::vector<SHardwareEvent>& GetHardwareEvents() const { return m_hardware; }
    // The high-speed stretches' line states and the hardware events become
    // bus events, packets and errors, in time order.
    void RecognizeEvents();
    // A high-speed packet from its SYNC at start: on success start is the
    // last sample of its end of packet; otherwise where the attempt
    // stopped, and state the line state that stopped it (255: none).
    BOOL DecodeHsPacket(int& start, BYTE& state);
    // The bus clock over the bit cells from first to last: high in the
    // first part of every cell.
    void MarkClock(int first, int last, int samplesPerBit);
    // InterPacket and EndToEnd errors where a response or data packet ends
    // too long after the packet before it.
    void CheckPacketGaps();

    // --- full/low-speed packets and their checks (samples s .. e) ---
    // 1 when a packet was decoded cleanly from the first to the last
    // sample.
    BOOL DecodeFsLsPacket(int s, int e);
    // The line boundary a late hardware code change stands for.
    int AdjustEventEnd(int e, int code);
    // The end of the 16 bits after a preamble's packet start (e when there
    // are fewer).
    int FindBitsEnd(int s, int e);
    // The sample before the receiver goes low after a high stretch (e when
    // it does not).
    int FindIdleAfterPreamble(int s, int e);
    void CheckEop(int s, int e, BOOL failed);
    void CheckSkew(int s, int e);
    // The residue of a run's length over the bit cell; Bit Width and
    // Jitter_NT errors on the way. Below 2 and at most the tolerance come
    // back raised by a cell.
    int CheckResidue(int a, int e, int samplesPerBit, int tolerance);
    void CheckPairedJitter(int a, int e, int samplesPerBit, int tolerance);
    // The end of the run from a: of D+ (mode 0), D- (1) or the receiver
    // (2), at most limit.
    int RunEnd(int mode, int a, int limit);

    // High-speed bit cells.
    static constexpr int kHsSamplesPerBit = 3;

private:
    void recognizeHighSpeed();
    void recognizeHardwareEvents();
    int lastSample() const;
    int deviceJLevel(int sample) const;

    CTAExtractedData& m_data;
    std::vector<SHardwareEvent> m_hardware;
};
