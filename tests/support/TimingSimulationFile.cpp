#include "support/TimingSimulationFile.h"

#include "app/analysis/TADocument.h"
#include "app/analysis/TAExtractor.h"
#include "platform/Archive.h"
#include "platform/File.h"

namespace capture_test {

namespace {

constexpr int kSamplesPerBit = 4;
constexpr int kIdleSamples = 400;
constexpr int kPackets = 6;
constexpr WORD kFirstFrame = 0x2A7;
// The last records of the memory hold no samples.
constexpr int kUnusedRecords = 5;

// CRC5 of the USB token fields, bits least significant first.
BYTE crc5(DWORD value, int bits)
{
    BYTE crc = 0x1F;
    for (int i = 0; i < bits; ++i) {
        const int in = static_cast<int>((value >> i) & 1);
        const int top = (crc >> 4) & 1;
        crc = static_cast<BYTE>((crc << 1) & 0x1F);
        if (in != top)
            crc ^= 0x05;
    }
    return static_cast<BYTE>(~crc & 0x1F);
}

struct SLines
{
    std::vector<int> dPlus;
    std::vector<int> dMinus;

    void hold(int plus, int minus, int samples)
    {
        for (int i = 0; i < samples; ++i) {
            dPlus.push_back(plus);
            dMinus.push_back(minus);
        }
    }
};

void appendBits(std::vector<int>& bits, DWORD value, int count)
{
    for (int i = 0; i < count; ++i)
        bits.push_back(static_cast<int>((value >> i) & 1));
}

// A start-of-frame packet on a full-speed bus that idles in J (D+ high).
void appendSof(SLines& lines, WORD frame)
{
    std::vector<int> bits;
    appendBits(bits, 0x80, 8);  // sync
    appendBits(bits, 0xA5, 8);  // SOF
    appendBits(bits, frame & 0x7FF, 11);
    // The CRC goes out most significant bit first.
    const BYTE crc = crc5(frame & 0x7FF, 11);
    for (int i = 4; i >= 0; --i)
        bits.push_back((crc >> i) & 1);
    // NRZI with bit stuffing: a 0 changes the state, six 1s in a row take a
    // stuffed 0.
    int j = 1;
    int ones = 0;
    auto emit = [&](int bit) {
        if (bit == 0)
            j ^= 1;
        lines.hold(j, j ^ 1, kSamplesPerBit);
    };
    for (int bit : bits) {
        emit(bit);
        ones = bit ? ones + 1 : 0;
        if (ones == 6) {
            emit(0);
            ones = 0;
        }
    }
    // End of packet: two bit times of SE0, then J.
    lines.hold(0, 0, 2 * kSamplesPerBit);
    lines.hold(1, 0, kSamplesPerBit);
}

BYTE packSamples(const std::vector<int>& line, size_t first)
{
    BYTE b = 0;
    for (size_t i = 0; i < 8; ++i)
        b = static_cast<BYTE>(b | ((first + i < line.size() ? line[first + i] : 1) << i));
    return b;
}

} // namespace

SDemoTimingMemory MakeDemoTimingMemory()
{
    SLines lines;
    SDemoTimingMemory memory;
    for (int p = 0; p < kPackets; ++p) {
        lines.hold(1, 0, kIdleSamples);
        if (p == 0)
            memory.trigger = static_cast<int>(lines.dPlus.size() / 8);
        appendSof(lines, static_cast<WORD>(kFirstFrame + p));
    }
    lines.hold(1, 0, kIdleSamples);
    const size_t records = (lines.dPlus.size() + 7) / 8 + kUnusedRecords;
    memory.records.resize(records * 4);
    for (size_t r = 0; r < records; ++r) {
        const size_t first = r * 8;
        BYTE* rec = memory.records.data() + r * 4;
        rec[0] = packSamples(lines.dPlus, first);
        rec[1] = packSamples(lines.dMinus, first);
        // The receiver follows D+.
        rec[2] = rec[0];
        // Sampled at full speed, a full-speed device.
        rec[3] = 0xC0;
    }
    memory.calibration = 0x8000;
    return memory;
}

bool WriteDemoTiming(const std::string& path)
{
    const SDemoTimingMemory demo = MakeDemoTimingMemory();
    STAMemory memory;
    memory.records = demo.records.data();
    memory.count = static_cast<int>(demo.records.size() / 4);
    memory.trigger = demo.trigger;
    memory.finalSampling = 1;
    memory.calibration = demo.calibration;
    CTADoc document;
    CTAExtractor::Extract(memory, document.GetExtractedData(), document.GetReportData());
    try {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store, 4096);
        document.Serialize(ar);
        ar.Close();
    } catch (const CException&) {
        return false;
    }
    return true;
}

} // namespace capture_test
