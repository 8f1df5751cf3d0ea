// Memory of a trace walked page by page: a sample file of a capture of low-
// and full-speed traffic (about 4.3 records a packet) is written through
// the trace store, then every page is built from the file and released
// again: whole, its item tree made from its capture memories, as a viewer
// scrolling through the whole trace does (BM_WalkEveryPage), or a window of
// transfers at a time on worker threads, as a walk over the whole trace does
// (BM_WalkPageWindows). Run for pages of 0x10000, 0x100000 and 0x400000
// records: the resident memory of a whole page follows its items; that of
// the windowed walk follows only the page's records.
//
// The file is written by a child process, so that the walking process holds
// only what a document that opens the trace holds. Counters: the trace's
// packets, pages and file size; the resident memory (VmRSS of
// /proc/self/status) before the page table is read, after it (the page
// records the document keeps), and its peak while every page is built and
// released (sampled after every page); the growth of the walk over the
// table; the process's high-water mark (VmHWM); the item pools' slabs.
// The high-water mark is the process's: run one benchmark a process, e.g.
//
//   build/bin/store_bench --benchmark_filter='BM_WalkPageWindows/1048576/8/'
#include "SampleTrace.h"

#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/capture/TransferList.h"
#include "app/model/ItemPools.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/File.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The trace's packets: a few pages of the largest size.
constexpr double kTracePackets = 3e6;

// Writes the trace of the benchmark's page size (in a child process), opens
// it and walks it once an iteration with walk(store, peak), which samples
// the resident memory into peak as it goes; reports the memory counters.
template <class Walk>
void runMemoryWalk(benchmark::State& state, Walk&& walk)
{
    const int pageRecords = static_cast<int>(state.range(0));
    CreateItemPools(60);
    const std::string path = capture_bench::TempPath("ostrelva-store-bench");
    const std::string offsetPath = path + ".offset";
    std::atomic<double> peak{0.0};
    double start = 0.0;
    double before = 0.0;
    double packets = 0.0;
    double fileMegabytes = 0.0;
    double slabMegabytes = 0.0;
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const pid_t child = fork();
        if (child == 0) {
            const int distinct = std::max(2, std::min(8, 0x400000 / pageRecords));
            const DWORD offset = capture_bench::WriteSampleFile(capture_test::ScriptFullSpeedTraffic, pageRecords,
                                                                distinct, kTracePackets, path);
            std::ofstream(offsetPath) << offset;
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        DWORD tableOffset = 0;
        std::ifstream(offsetPath) >> tableOffset;
        fileMegabytes = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);

        start = bench_support::StatusMegabytes("VmRSS");
        CTransfersDoc doc;
        CFile file;
        capture_bench::OpenSampleTrace(doc, file, path, tableOffset);
        CTraceStore& store = doc.GetStore();
        pages = store.GetPageCount();
        before = bench_support::StatusMegabytes("VmRSS");
        peak = before;
        state.ResumeTiming();

        walk(store, peak);

        state.PauseTiming();
        packets = 0.0;
        for (int p = 0; p < pages; ++p)
            packets += store.GetPage(p)->m_nEndPacket - store.GetPage(p)->m_nPacketsBefore;
        slabMegabytes = 0.0;
        for (const SItemPool& pool : GetItemPools())
            slabMegabytes += static_cast<double>(pool.pool->GetSlabBytes()) / (1024.0 * 1024.0);
        doc.SetSampleFile(nullptr);
        file.Close();
        std::remove(path.c_str());
        std::remove(offsetPath.c_str());
        state.ResumeTiming();
    }
    ReleaseItemPools();
    state.counters["packets"] = packets;
    state.counters["pages"] = pages;
    state.counters["trace_MB"] = fileMegabytes;
    state.counters["page_MB"] = pageRecords * 8.0 / (1024.0 * 1024.0);
    state.counters["rss_start_MB"] = start;
    state.counters["page_table_MB"] = before - start;
    state.counters["rss_peak_MB"] = peak.load();
    state.counters["walk_growth_MB"] = peak.load() - before;
    // The growth over a page's packets (pages of one size hold about as
    // many): the memory a packet of a built page takes.
    state.counters["growth_bytes/packet"] =
        packets > 0 ? (peak.load() - before) * 1024.0 * 1024.0 / (packets / std::max(pages, 1)) : 0.0;
    state.counters["VmHWM_MB"] = bench_support::StatusMegabytes("VmHWM");
    state.counters["slabs_MB"] = slabMegabytes;
    state.counters["packets/s"] = benchmark::Counter(packets, benchmark::Counter::kIsRate);
}

void samplePeak(std::atomic<double>& peak)
{
    const double now = bench_support::StatusMegabytes("VmRSS");
    double seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
}

// Every page built whole through LoadPage and released, as a viewer that
// scrolls through the whole trace does; with the room the largest page's
// flat facts take per packet.
void BM_WalkEveryPage(benchmark::State& state)
{
    // The room of the flat facts of the largest page, per packet.
    double factsBytes = 0.0;
    double factsPackets = 0.0;
    runMemoryWalk(state, [&](CTraceStore& store, std::atomic<double>& peak) {
        for (int p = 0; p < store.GetPageCount(); ++p) {
            store.LoadPage(p, CTracePage::kLockNumbering);
            store.GetPageTransfers(p)->BuildPacketList();
            if (const CPageFacts* facts = store.GetPageTransfers(p)->GetFacts()) {
                if (static_cast<double>(facts->GetPacketCount()) > factsPackets) {
                    factsPackets = static_cast<double>(facts->GetPacketCount());
                    factsBytes = static_cast<double>(facts->GetMemoryBytes());
                }
            }
            store.GetPage(p)->Unlock(CTracePage::kLockNumbering);
            samplePeak(peak);
            store.ReleasePage(p);
        }
    });
    state.counters["facts_bytes/packet"] = factsPackets > 0 ? factsBytes / factsPackets : 0.0;
}
BENCHMARK(BM_WalkEveryPage)
    ->Arg(0x10000)
    ->Arg(0x100000)
    ->Arg(0x400000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// The whole-trace walk a window of transfers at a time (WalkPageWindows) on
// 1 or 8 threads: its memory follows the page's records, not its items.
void BM_WalkPageWindows(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(1));
    runMemoryWalk(state, [&](CTraceStore& store, std::atomic<double>& peak) {
        std::atomic<long> transfers{0};
        store.WalkPageWindows(0, store.GetPageCount() - 1, threads,
                              [&](const CTraceStore::SPageWindow& window, CTransferList& list) {
                                  transfers += list.GetCount();
                                  if (window.last)
                                      samplePeak(peak);
                              });
        benchmark::DoNotOptimize(transfers.load());
    });
    state.counters["threads"] = threads;
}
BENCHMARK(BM_WalkPageWindows)
    ->ArgsProduct({{0x10000, 0x100000, 0x400000}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace
