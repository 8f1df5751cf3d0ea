// What a user feels first when a long trace opens in the viewer: the time
// to the first screen of rows and the time to jump to its last row, with
// the resident memory they take.
//
// A sample file of at least 10 million packets of full-speed traffic
// (frames with SOFs, control reads, short bulk and interrupt transactions,
// NAKs: about four capture records a packet, as real low/full-speed
// traffic has) is written once per run by a child process into a temporary
// folder, through the trace store, from the capture builder's records. The
// benchmark then opens it as a document does (reads the page table), and
// through the trace engine prepares the rows of the first screen and of the
// last one, as the viewer does.
//
// Counters: packets and pages of the trace, records per packet, the
// resident memory (VmRSS) before and after the page table is read and its
// peak after the screens, and the growth beyond the page table. Run with
// the default sizes (10 and 20 million packets): the screen times and the
// growth do not follow the trace's length.
//
//   build/bin/tracedoc_bench
#include "app/capture/SplitTransferBuilder.h"
#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/ItemPools.h"
#include "app/model/USBTransfer.h"
#include "app/render/DisplaySettings.h"
#include "app/search/SplitsFilterData.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TransferList.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "support/CaptureBuilder.h"
#include "support/SampleTraceFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace capture_test;

constexpr int kPageRecords = 0x10000;
constexpr int kDistinctPages = 8;
// Rows of one screen of the viewer.
constexpr int kScreenRows = 40;

// Full-speed traffic of small packets, as many records as fit.
void ScriptFullSpeed(CCaptureBuilder& b, size_t maxRecords, unsigned seed)
{
    constexpr BYTE kIn = 0x69, kOut = 0xE1, kSetup = 0x2D, kData0 = 0xC3, kData1 = 0x4B,
                   kAck = 0xD2, kNak = 0x5A;
    b.SetPort(1);
    const std::vector<BYTE> setup = {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00};
    std::uint32_t x = seed * 2654435761u + 7;
    int frame = static_cast<int>(seed & 0x7FF);
    while (b.Records(1).size() + 64 <= maxRecords) {
        x = x * 1664525u + 1013904223u;
        b.Sof(frame, kFull);
        frame = (frame + 1) & 0x7FF;
        switch ((x >> 24) % 6) {
        case 0:  // a control read
            b.Transaction(kSetup, 3, 0, kData0, setup, kAck, kFull);
            b.Transaction(kIn, 3, 0, kData1, {0x12, 0x01}, kAck, kFull);
            b.Transaction(kOut, 3, 0, kData1, {}, kAck, kFull);
            break;
        case 1:
        case 2:  // interrupt IN polled and NAKed
            b.Transaction(kIn, 4, 1, kNak, kFull);
            b.Transaction(kIn, 4, 1, kNak, kFull);
            break;
        case 3:  // a short interrupt report
            b.Transaction(kIn, 4, 1, (x & 1) ? kData1 : kData0, {static_cast<BYTE>(x), 0, 0}, kAck, kFull);
            break;
        default:  // short bulk OUT
            b.Transaction(kOut, 5, 2, (x & 2) ? kData1 : kData0, {static_cast<BYTE>(x >> 8)}, kAck, kFull);
            break;
        }
    }
    b.Finish();
}

const std::vector<bench_support::SPageSource>& Sources()
{
    static const std::vector<bench_support::SPageSource> sources =
        bench_support::MakeSources(ScriptFullSpeed, kDistinctPages, kPageRecords);
    return sources;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Shows the rows of the window that starts at row first, as the viewer
// does: prepares them and fetches each item.
int ShowScreen(CTraceEngine& engine, int first)
{
    int packets = 0;
    const int items = engine.PrepareRows(first, kScreenRows, packets, CTraceEngine::kMaskTransfer, FALSE);
    int shown = 0;
    int page = -1;
    int index = -1;
    for (int row = 0; row < items && row < kScreenRows; ++row)
        shown += engine.GetTransferRow(row, page, index) ? 1 : 0;
    return shown;
}

void BM_FirstAndLastScreen(benchmark::State& state)
{
    const double wanted = static_cast<double>(state.range(0)) * 1e6;
    CreateItemPools(60);
    Sources();
    const std::string path = bench_support::TemporaryTracePath("engine");
    double firstScreen = 0.0;
    double lastScreen = 0.0;
    double start = 0.0;
    double table = 0.0;
    double peak = 0.0;
    double packets = 0.0;
    int pages = 0;
    int shown = 0;
    // Written once per run.
    const DWORD tableOffset = bench_support::WriteTraceInChild(path, wanted, Sources(), kPageRecords);

    for (auto _ : state) {
        start = bench_support::StatusMegabytes("VmRSS");
        CFile file(path.c_str(), CFile::modeReadWrite);
        CSplitsFilterData filter;
        CDisplaySettings settings;
        {
            CTransfersDoc doc;
            bench_support::AttachSampleFile(doc, file, tableOffset);
            CTraceStore& store = doc.GetStore();
            CTraceEngine& engine = doc.GetEngine();
            engine.SetViewFilter(&filter);
            engine.SetDisplaySettings(&settings);
            pages = store.GetPageCount();
            packets = store.GetPage(pages - 1)->m_nEndPacket;
            table = bench_support::StatusMegabytes("VmRSS");

            auto t0 = std::chrono::steady_clock::now();
            shown = ShowScreen(engine, 0);
            firstScreen = Seconds(t0);

            t0 = std::chrono::steady_clock::now();
            const int total = engine.GetTotalRows(CTraceEngine::kMaskTransfer);
            shown += ShowScreen(engine, total > kScreenRows ? total - kScreenRows : 0);
            lastScreen = Seconds(t0);
            peak = bench_support::StatusMegabytes("VmRSS");
            doc.SetSampleFile(nullptr);
        }
        file.Close();
    }
    std::remove(path.c_str());
    ReleaseItemPools();
    double records = 0.0;
    double sourcePackets = 0.0;
    for (const bench_support::SPageSource& s : Sources()) {
        records += s.port1->GetRecordCount();
        sourcePackets += s.counts[4];
    }
    state.counters["packets"] = packets;
    state.counters["pages"] = pages;
    state.counters["records/packet"] = sourcePackets > 0 ? records / sourcePackets : 0.0;
    state.counters["rows_shown"] = shown;
    state.counters["first_screen_s"] = firstScreen;
    state.counters["last_row_s"] = lastScreen;
    state.counters["rss_start_MB"] = start;
    state.counters["page_table_MB"] = table - start;
    state.counters["rss_peak_MB"] = peak;
    state.counters["growth_beyond_table_MB"] = peak - table;
    state.counters["VmHWM_MB"] = bench_support::StatusMegabytes("VmHWM");
}
BENCHMARK(BM_FirstAndLastScreen)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
