// A full- or low-speed USB bus drawn sample by sample as the timing
// analyzer records it: 15 samples a bit cell, D+, D- and the receiver's
// output, and the hardware's event code of every stretch (idle, packet,
// end of packet, reset, ...), packed into the analyzer's 4-byte records
// with the code reported a few samples late. Test code: it shares nothing
// with the program's packet decoding (its own NRZI, bit stuffing and CRCs).
#pragma once

#include "app/analysis/TAExtractor.h"
#include "platform/Types.h"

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

} // namespace capture_test
