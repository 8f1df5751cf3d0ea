// A full- or low-speed USB bus drawn sample by sample as the timing
// analyzer records it: 15 samples a bit cell, D+, D- and the receiver's
// output, and the hardware's event code of every stretch (idle, packet,
// end of packet, reset, ...), packed into the analyzer's 4-byte records
// with the code reported a few samples late. Test code: it shares nothing
// with the program's packet decoding (its own NRZI, bit stuffing and CRCs).
#pragma once

#include "app/analysis/TAExtractor.h"
#include "platform/Types.h"

#include <utility>
#include <vector>

namespace capture_test {

// CRC5 of token fields and CRC16 of data, over bits least significant
// first, as they go on the wire (the CRC5 is sent from its bit 4 down, the
// CRC16 from its bit 0 up).
BYTE BusCrc5(DWORD value, int bits);
BYTE BusCrc5Bits(const std::vector<int>& bits);
WORD BusCrc16(const std::vector<BYTE>& bytes);

class CTimingBusScript
{
public:
    static constexpr int kSamplesPerBit = 15;
    // The hardware reports a code change this many samples late.
    static constexpr int kCodeLag = 12;

    explicit CTimingBusScript(bool fullSpeedDevice = true) : m_bFull(fullSpeedDevice) {}

    // The lines held for a number of samples with a hardware code.
    void Hold(int dPlus, int dMinus, int samples, int code);
    // Idle (J) for a number of bit cells.
    void Idle(int bits);
    // Single-ended zero for a number of samples with a code (a reset, a
    // keep-alive).
    void Se0(int samples, int code);
    // A packet: the bits as sent (least significant first per byte),
    // NRZI-coded from J, a 0 inserted after six 1s when stuffing; then an
    // end of packet of eopSamples of SE0 and one idle J bit cell. Returns
    // the first sample of the end of packet.
    int Packet(const std::vector<int>& bits, bool stuff = true, int eopSamples = 2 * kSamplesPerBit);
    // The bits of SYNC, a PID and fields.
    static std::vector<int> Bytes(const std::vector<BYTE>& bytes);
    static void Append(std::vector<int>& bits, DWORD value, int count);
    static std::vector<int> Token(int pid, int address, int endpoint);
    static std::vector<int> Sof(int frame);
    static std::vector<int> DataPacket(int pid, const std::vector<BYTE>& payload);
    static std::vector<int> Handshake(int pid);

    // The first sample the next Hold draws.
    int Position() const { return static_cast<int>(m_dPlus.size()); }
    // The records, five unused ones at the end, sampled at full speed.
    std::vector<BYTE> Records() const;
    // The memory over records (kept by the caller); trigger a record.
    static STAMemory Memory(const std::vector<BYTE>& records, int trigger);

private:
    bool m_bFull;
    std::vector<int> m_dPlus;
    std::vector<int> m_dMinus;
    std::vector<int> m_rcv;
    std::vector<int> m_code;
};

// A capture that switches between high-speed sampling (1.44 GHz, 16
// samples a record on two interleaved phases, 3 samples a bit cell, no
// event codes) and full- or low-speed stretches drawn by CTimingBusScript;
// the memory tells where the sampling switched, as the board does.
class CTimingHsScript
{
public:
    enum EState
    {
        J = 0,
        K = 1,
        SE0 = 2,
    };
    static constexpr int kSamplesPerCell = 3;
    static constexpr int kSamplesPerRecord = 16;

    // A line state for a number of samples, in the current high-speed
    // stretch (a new one after a slower stretch).
    void Hold(int state, int samples);
    void Cells(int state, int cells) { Hold(state, cells * kSamplesPerCell); }
    // A packet: a SYNC of syncCells cells (K, J, ... ending in two Ks), the
    // bits NRZI-coded on from that K with a 0 stuffed after six 1s, and an
    // end of packet of eopCells cells (a change, then the same state).
    // Returns the SYNC's first sample.
    int Packet(const std::vector<int>& bits, int syncCells = 32, int eopCells = 8);
    // A bus script's bits without its full-speed SYNC byte.
    static std::vector<int> WithoutSync(std::vector<int> bits);
    // A full- or low-speed stretch: the bus script's records without its
    // unused ones. The high-speed stretch before is first filled up to a
    // whole record with its last state.
    void Slow(const CTimingBusScript& bus);
    // The first sample the next Hold draws.
    int Position() const;
    // The records, five unused ones at the end, and the memory over them
    // (trigger: a record).
    std::vector<BYTE> Records() const;
    STAMemory Memory(const std::vector<BYTE>& records, int trigger) const;

private:
    struct SSegment
    {
        bool high = true;
        std::vector<std::pair<int, int>> runs;  // state, samples
        std::vector<BYTE> records;              // a slower stretch's
        int samples = 0;
    };
    void closeHighSpeed();

    std::vector<SSegment> m_segments;
};

} // namespace capture_test
