/*
 * Turns scripted USB traffic into the four-byte sample records that a capture memory holds. The
 * packet builders give plain bits in sending order, sync and PID first. Packet() codes them as
 * line levels sample by sample, Records() packs those levels, and Memory() wraps the packed bytes
 * with their counts and switch points. CTimingBusScript does this for full and low speed at 8
 * samples a record. CTimingHsScript does it for high speed at 16, and can take whole slower
 * scripts in between as segments of their own.
 */
#include "support/TimingBusScript.h"

#include <algorithm>

namespace capture_test {

namespace {

// Both Records() methods end with this many extra records, and Slow() cuts the same number off an
// embedded script, so all three must agree.
constexpr int kUnusedRecords = 5;
constexpr int kIdleCode = 8;
constexpr int kPacketCode = 0;
constexpr int kEopCode = 4;

} // namespace

// The register starts as all ones, shifts left and is inverted at the end, so bit 4 of the result
// is the one to send first. Eleven zero bits (address 0, endpoint 0) give 0x08.
BYTE BusCrc5Bits(const std::vector<int>& bits)
{
    BYTE crc = 0x1F;
    for (int in : bits) {
        const int top = (crc >> 4) & 1;
        crc = static_cast<BYTE>((crc << 1) & 0x1F);
        if (in != top)
            crc ^= 0x05;
    }
    return static_cast<BYTE>(~crc & 0x1F);
}

BYTE BusCrc5(DWORD value, int bits)
{
    std::vector<int> v;
    CTimingBusScript::Append(v, value, bits);
    return BusCrc5Bits(v);
}

// Works low bit first, so the result can be sent with Append() like any other field, unlike the
// CRC5. No bytes at all leave 0xFFFF, which inverts to 0x0000.
WORD BusCrc16(const std::vector<BYTE>& bytes)
{
    WORD crc = 0xFFFF;
    for (BYTE b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = static_cast<WORD>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return static_cast<WORD>(~crc);
}

// The four vectors grow together, one entry a sample, so one index reads the same moment in all of
// them.
void CTimingBusScript::Hold(int dPlus, int dMinus, int samples, int code)
{
    for (int i = 0; i < samples; ++i) {
        m_dPlus.push_back(dPlus);
        m_dMinus.push_back(dMinus);
        // The receiver tells D+ from D-; in SE0 it keeps its level.
        const int rcv = dPlus != dMinus ? dPlus : (m_rcv.empty() ? (m_bFull ? 1 : 0) : m_rcv.back());
        m_rcv.push_back(rcv);
        m_code.push_back(code);
    }
}

void CTimingBusScript::Idle(int bits)
{
    // J: D+ high on a full-speed bus, D- high on a low-speed one.
    Hold(m_bFull ? 1 : 0, m_bFull ? 0 : 1, bits * kSamplesPerBit, kIdleCode);
}

void CTimingBusScript::Se0(int samples, int code)
{
    Hold(0, 0, samples, code);
}

// A 0 bit toggles the line and a 1 keeps it, starting from J, so the bus must be idle beforehand;
// the Idle(1) at the end restores that for the next packet. The sync byte 0x80 thus comes out as K
// J K J K J K K. With stuff off, long runs of ones go out without the extra zero. Returns the
// position where the SE0 begins, not the packet's start.
int CTimingBusScript::Packet(const std::vector<int>& bits, bool stuff, int eopSamples)
{
    int j = 1;  // 1: J, 0: K
    int ones = 0;
    auto cell = [&](int bit) {
        if (bit == 0)
            j ^= 1;
        const int plus = m_bFull ? j : j ^ 1;
        Hold(plus, plus ^ 1, kSamplesPerBit, kPacketCode);
    };
    for (int bit : bits) {
        cell(bit);
        // Sync bits count too, so the 1 that ends the sync is the first of a possible run of six.
        ones = bit ? ones + 1 : 0;
        if (stuff && ones == 6) {
            cell(0);
            ones = 0;
        }
    }
    const int eop = Position();
    Se0(eopSamples, kEopCode);
    Idle(1);
    return eop;
}

void CTimingBusScript::Append(std::vector<int>& bits, DWORD value, int count)
{
    for (int i = 0; i < count; ++i)
        bits.push_back(static_cast<int>((value >> i) & 1));
}

std::vector<int> CTimingBusScript::Bytes(const std::vector<BYTE>& bytes)
{
    std::vector<int> bits;
    for (BYTE b : bytes)
        Append(bits, b, 8);
    return bits;
}

namespace {

// The PID's check nibble is its complement: PID 5 becomes 0xA5. The PID must fit in four bits, or
// its upper bits would spill into the check.
std::vector<int> syncAndPid(int pid)
{
    return CTimingBusScript::Bytes({0x80, static_cast<BYTE>(pid | ((~pid & 0xF) << 4))});
}

// High bit first, against the order of every other field, because BusCrc5() leaves the first bit
// to send at bit 4.
void appendCrc5(std::vector<int>& bits, DWORD value, int count)
{
    const BYTE crc = BusCrc5(value, count);
    for (int i = 4; i >= 0; --i)
        bits.push_back((crc >> i) & 1);
}

} // namespace

std::vector<int> CTimingBusScript::Token(int pid, int address, int endpoint)
{
    std::vector<int> bits = syncAndPid(pid);
    // The address takes the low seven bits and the endpoint the four above: address 3, endpoint 1
    // gives 0x83.
    const DWORD fields = static_cast<DWORD>(address & 0x7F) | (static_cast<DWORD>(endpoint & 0xF) << 7);
    Append(bits, fields, 11);
    appendCrc5(bits, fields, 11);
    return bits;
}

std::vector<int> CTimingBusScript::Sof(int frame)
{
    std::vector<int> bits = syncAndPid(5);
    Append(bits, static_cast<DWORD>(frame & 0x7FF), 11);
    appendCrc5(bits, static_cast<DWORD>(frame & 0x7FF), 11);
    return bits;
}

std::vector<int> CTimingBusScript::DataPacket(int pid, const std::vector<BYTE>& payload)
{
    std::vector<int> bits = syncAndPid(pid);
    for (BYTE b : payload)
        Append(bits, b, 8);
    // The CRC covers the payload only, not the PID.
    Append(bits, BusCrc16(payload), 16);
    return bits;
}

std::vector<int> CTimingBusScript::Handshake(int pid)
{
    return syncAndPid(pid);
}

std::vector<BYTE> CTimingBusScript::Records() const
{
    const size_t samples = m_dPlus.size();
    // Rounds up to whole records: 20 samples fill 3, and with the unused ones make 8 records, or
    // 32 bytes.
    const size_t records = (samples + 7) / 8 + kUnusedRecords;
    std::vector<BYTE> out(records * 4);
    // Past the end of the script a line keeps its last level, which fills the last partial record
    // and the unused ones.
    auto at = [&](const std::vector<int>& line, size_t i) { return i < line.size() ? line[i] : line.empty() ? 1 : line.back(); };
    for (size_t r = 0; r < records; ++r) {
        BYTE* rec = out.data() + r * 4;
        for (size_t k = 0; k < 8; ++k) {
            const size_t i = r * 8 + k;
            rec[0] = static_cast<BYTE>(rec[0] | (at(m_dPlus, i) << k));
            rec[1] = static_cast<BYTE>(rec[1] | (at(m_dMinus, i) << k));
            rec[2] = static_cast<BYTE>(rec[2] | (at(m_rcv, i) << k));
        }
        // The code of the record's last sample as the hardware saw it, a
        // few samples late; the sampling and device speed bits.
        const long long seen = static_cast<long long>(r * 8 + 7) - kCodeLag;
        const int code = seen < 0 ? (m_code.empty() ? kIdleCode : m_code.front())
                                  : at(m_code, static_cast<size_t>(seen));
        rec[3] = static_cast<BYTE>((code & 0x3F) | (m_bFull ? 0xC0 : 0));
    }
    return out;
}

// Only points into records, so the vector must outlive the result and not be resized meanwhile.
STAMemory CTimingBusScript::Memory(const std::vector<BYTE>& records, int trigger)
{
    STAMemory memory;
    memory.records = records.data();
    memory.count = static_cast<int>(records.size() / 4);
    memory.trigger = trigger;
    memory.finalSampling = 1;
    memory.calibration = 0x8000;
    return memory;
}

// --- high speed ----------------------------------------------------------------------

void CTimingHsScript::Hold(int state, int samples)
{
    if (samples <= 0)
        return;
    // Samples after a slower stretch open a new segment; otherwise they extend the current one,
    // and an equal state just lengthens its last run.
    if (m_segments.empty() || !m_segments.back().high)
        m_segments.push_back(SSegment{});
    SSegment& seg = m_segments.back();
    if (!seg.runs.empty() && seg.runs.back().first == state)
        seg.runs.back().second += samples;
    else
        seg.runs.emplace_back(state, samples);
    seg.samples += samples;
}

// The bits come without their sync (see WithoutSync()), as the sync is made here. syncCells should
// be even, so that the alternation ends on K and the last K makes the closing pair. Returns the
// position of the sync's first sample.
int CTimingHsScript::Packet(const std::vector<int>& bits, int syncCells, int eopCells)
{
    const int start = Position();
    int state = K;
    for (int i = 0; i < syncCells - 1; ++i)
        Cells(i % 2 == 0 ? K : J, 1);
    Cells(K, 1);
    int ones = 0;
    auto cell = [&](int bit) {
        if (bit == 0)
            state = state == J ? K : J;
        Cells(state, 1);
    };
    for (int bit : bits) {
        cell(bit);
        ones = bit ? ones + 1 : 0;
        if (ones == 6) {
            cell(0);
            ones = 0;
        }
    }
    // The end of packet is one toggle and then a steady level for eopCells cells in all,
    // deliberately without stuffing.
    cell(0);
    Cells(state, eopCells - 1);
    return start;
}

std::vector<int> CTimingHsScript::WithoutSync(std::vector<int> bits)
{
    bits.erase(bits.begin(), bits.begin() + std::min<size_t>(8, bits.size()));
    return bits;
}

void CTimingHsScript::closeHighSpeed()
{
    if (m_segments.empty() || !m_segments.back().high)
        return;
    SSegment& seg = m_segments.back();
    // Pads with the last state so that a slower stretch starts on a record boundary: 20 samples
    // need 12 more, 32 need none.
    const int rest = (kSamplesPerRecord - seg.samples % kSamplesPerRecord) % kSamplesPerRecord;
    if (rest > 0)
        Hold(seg.runs.back().first, rest);
}

void CTimingHsScript::Slow(const CTimingBusScript& bus)
{
    closeHighSpeed();
    SSegment seg;
    seg.high = false;
    seg.records = bus.Records();
    // Drops the script's own unused records, which would otherwise sit in the middle of the
    // capture; Records() adds them once at the very end.
    seg.records.resize(seg.records.size() - kUnusedRecords * 4);
    seg.samples = static_cast<int>(seg.records.size() / 4) * 8;
    m_segments.push_back(std::move(seg));
}

// Counts samples of either rate alike: one high-speed record and one slower record make 16 + 8 =
// 24.
int CTimingHsScript::Position() const
{
    int n = 0;
    for (const SSegment& seg : m_segments)
        n += seg.samples;
    return n;
}

namespace {

// 16 samples of D+ and D- into a record: the even samples in bytes 0 and
// 2, the odd ones in bytes 1 and 3.
void packHighSpeed(const int* states, BYTE* rec)
{
    // Bits are only ever set, so rec must come in zeroed; SE0 sets none. Sample 5 as K sets bit 2
    // of byte 3.
    for (int k = 0; k < CTimingHsScript::kSamplesPerRecord; ++k) {
        const int plus = states[k] == CTimingHsScript::J ? 1 : 0;
        const int minus = states[k] == CTimingHsScript::K ? 1 : 0;
        const int byte = k % 2;
        rec[byte] = static_cast<BYTE>(rec[byte] | (plus << (k / 2)));
        rec[2 + byte] = static_cast<BYTE>(rec[2 + byte] | (minus << (k / 2)));
    }
}

} // namespace

std::vector<BYTE> CTimingHsScript::Records() const
{
    std::vector<BYTE> out;
    auto highSpeedRecords = [&out](const std::vector<std::pair<int, int>>& runs, int count, int fill) {
        std::vector<int> states;
        for (const auto& [state, samples] : runs)
            states.insert(states.end(), static_cast<size_t>(samples), state);
        // Fills a last partial record with the state it ended in; fill serves only when there are
        // no runs, as for the unused records.
        states.resize(static_cast<size_t>(count) * kSamplesPerRecord, states.empty() ? fill : states.back());
        for (int r = 0; r < count; ++r) {
            BYTE rec[4] = {};
            packHighSpeed(states.data() + static_cast<size_t>(r) * kSamplesPerRecord, rec);
            out.insert(out.end(), rec, rec + 4);
        }
    };
    for (const SSegment& seg : m_segments) {
        if (seg.high)
            highSpeedRecords(seg.runs, (seg.samples + kSamplesPerRecord - 1) / kSamplesPerRecord, SE0);
        else
            out.insert(out.end(), seg.records.begin(), seg.records.end());
    }
    // The unused records, in the last stretch's form.
    if (m_segments.empty() || m_segments.back().high)
        highSpeedRecords({}, kUnusedRecords, SE0);
    else
        for (int r = 0; r < kUnusedRecords; ++r)
            out.insert(out.end(), m_segments.back().records.end() - 4, m_segments.back().records.end());
    return out;
}

STAMemory CTimingHsScript::Memory(const std::vector<BYTE>& records, int trigger) const
{
    STAMemory memory = CTimingBusScript::Memory(records, trigger);
    memory.finalSampling = m_segments.empty() || m_segments.back().high ? 0 : 1;
    // Where the sampling last switched to high and to slower speed.
    int record = 0;
    for (size_t i = 0; i < m_segments.size(); ++i) {
        const SSegment& seg = m_segments[i];
        // The first segment is no switch, and later ones overwrite earlier ones. With 2 high-speed
        // records, 3 slower ones and then high speed again, fullLowSwitch is 2 and highSpeedSwitch
        // is 5.
        if (i > 0)
            (seg.high ? memory.highSpeedSwitch : memory.fullLowSwitch) = record;
        record += seg.high ? (seg.samples + kSamplesPerRecord - 1) / kSamplesPerRecord : seg.samples / 8;
    }
    return memory;
}

} // namespace capture_test
