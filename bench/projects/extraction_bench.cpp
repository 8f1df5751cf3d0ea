// A finished capture turned into a sample file: the window, the page
// headers of the whole capture, the two pages the extraction decodes and
// the file, against a board whose sample memory is generated on the fly
// (high-speed packets of four records, 4096 of them a page).
//
//   BM_ExtractSample/<records>: counters pages, peak_MB (VmHWM from the
//   extraction on; the same for every length: the records stay on the
//   board) and file_KB. Goal: 32 million records in under 1 s.
//
//   build/bin/extraction_bench
#include "app/capture/TracePage.h"
#include "app/hardware/MemoryImages.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/RunEngine.h"
#include "app/tracedoc/ExtractionDocument.h"
#include "platform/MessageBox.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr DWORD kRing = 0x2000000;
constexpr DWORD kRecordsPerPacket = 4;
constexpr DWORD kRecordsPerPage = 4096 * kRecordsPerPacket;

double statusMegabytes(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string tag = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.rfind(tag, 0) == 0)
            return std::stod(line.substr(tag.size())) / 1024.0;
    return 0;
}

// A board that recorded `records` records from address 0 on: every packet
// three data bytes and a high-speed end, 16 ticks apart.
class CGeneratedBoard : public CRunEngine
{
public:
    explicit CGeneratedBoard(DWORD records) : m_records(records) {}

protected:
    BOOL ReadCaptureState(SCaptureState& state) override
    {
        state.write = m_records;
        state.trigger = 0;
        state.triggered = FALSE;
        state.rolledOver = FALSE;
        return TRUE;
    }
    BOOL SendBoardCommand(BYTE) override { return TRUE; }
    BOOL PrepareUpload() override
    {
        m_nextPage = 0;
        return TRUE;
    }
    BOOL ReadPageHeader(BYTE* header) override
    {
        std::memset(header, 0, 64);
        const DWORD pages = (m_records + kRecordsPerPage - 1) / kRecordsPerPage;
        const DWORD end = std::min<DWORD>((m_nextPage + 1) * kRecordsPerPage, m_records);
        header[0] = m_nextPage + 1 == pages ? 1 : 0;
        put(header + 4, end);
        put(header + 0x10, end / kRecordsPerPacket);
        ++m_nextPage;
        return TRUE;
    }
    BOOL WriteUploadRunControl(BOOL) override { return TRUE; }
    BOOL IsSimulating() const override { return FALSE; }
    int GetInterfaceKind() const override { return 3; }
    DWORD GetSampleMemorySize() const override { return kRing; }
    BOOL ReadEndpointMemory(BYTE* table) override
    {
        std::memset(table, 0, 4096);
        return TRUE;
    }
    BOOL ReadImageRange(CHwRam& image, LONG first, LONG count) override
    {
        if (count < 0 || count > image.GetDepth() || (!image.IsAllocated() && !image.Allocate()))
            return FALSE;
        BYTE* out = image.GetBuffer();
        const bool samples = dynamic_cast<CSamplingRam*>(&image) != nullptr;
        for (LONG i = 0; i < count; ++i) {
            const ULONGLONG at = static_cast<ULONGLONG>(first) + static_cast<ULONGLONG>(i);
            if (!samples) {
                std::memset(out + static_cast<size_t>(i) * 4, 0, 4);
                continue;
            }
            const DWORD k = static_cast<DWORD>(at % kRecordsPerPacket);
            // SOF: PID A5, two bytes of frame and CRC, then the end.
            static constexpr ULONGLONG kBytes[] = {0xA5, 0x01, 0x10, 0x0D00};
            const ULONGLONG time = (at / kRecordsPerPacket) * 16 + k;
            const ULONGLONG record = kBytes[k] | (time << 16);
            for (int b = 0; b < 8; ++b)
                out[static_cast<size_t>(i) * 8 + static_cast<size_t>(b)] = static_cast<BYTE>(record >> (8 * b));
        }
        image.SetUsedBytes(count * (samples ? 8 : 4));
        return TRUE;
    }

private:
    static void put(BYTE* at, DWORD v)
    {
        for (int i = 0; i < 4; ++i)
            at[i] = static_cast<BYTE>(v >> (8 * i));
    }
    DWORD m_records;
    DWORD m_nextPage = 0;
};

void BM_ExtractSample(benchmark::State& state)
{
    platform::ScriptedMessageBoxes boxes;
    const DWORD records = static_cast<DWORD>(state.range(0));
    const std::string path = (std::filesystem::temp_directory_path() / "ostrelva-extraction-bench.smp").string();
    CAnalPrjSettings settings;
    settings.m_bWholeMemory = 1;
    settings.m_strSampleOutput = path.c_str();
    double peak = 0;
    double pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream("/proc/self/clear_refs") << "5";
        CGeneratedBoard board(records);
        board.AttachSettings(&settings);
        board.SetSampleDocumentMaker([] { return std::make_unique<CExtractionDocument>(nullptr); });
        state.ResumeTiming();
        if (!board.ExtractSample(0)) {
            state.SkipWithError("extraction failed");
            break;
        }
        state.PauseTiming();
        peak = statusMegabytes("VmHWM");
        pages = static_cast<double>((records + kRecordsPerPage - 1) / kRecordsPerPage);
        state.ResumeTiming();
    }
    std::error_code ec;
    state.counters["pages"] = pages;
    state.counters["peak_MB"] = peak;
    state.counters["file_KB"] = static_cast<double>(std::filesystem::file_size(path, ec)) / 1024.0;
    std::filesystem::remove(path, ec);
}

BENCHMARK(BM_ExtractSample)->Arg(1 << 20)->Arg(32000000)->Unit(benchmark::kMillisecond);

} // namespace
