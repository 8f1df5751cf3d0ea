// Memory of a trace walked page by page: a sample file of a capture of low-
// and full-speed traffic (about 4.3 records a packet) is written through
// the trace store, then every page is built from the file (its item tree
// made from its capture memories) and released again, as a viewer scrolling
// through the whole trace does. Run for pages of 0x10000, 0x100000 and
// 0x400000 records: the resident memory of the walk follows the page's own
// records and items, not the trace's length, and the item pools serve a page
// larger than their area from slabs rather than the heap.
//
// The file is written by a child process, so that the walking process holds
// only what a document that opens the trace holds. Counters: the trace's
// packets, pages and file size; the resident memory (VmRSS of
// /proc/self/status) before the page table is read, after it (the page
// records the document keeps), and its peak while every page is built and
// released (sampled after every page); the growth of the walk over the
// table; the process's high-water mark (VmHWM); the item pools' slabs.
//
//   build/bin/store_bench
#include "SampleTrace.h"

#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/model/ItemPools.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/tracedoc/TransferList.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/File.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The trace's packets: a few pages of the largest size.
constexpr double kTracePackets = 3e6;

void BM_WalkEveryPage(benchmark::State& state)
{
    const int pageRecords = static_cast<int>(state.range(0));
    CreateItemPools(60);
    const std::string path = capture_bench::TempPath("ostrelva-store-bench");
    const std::string offsetPath = path + ".offset";
    double peak = 0.0;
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
        packets = 0.0;
        state.ResumeTiming();

        for (int p = 0; p < pages; ++p) {
            store.LoadPage(p, CTracePage::kLockNumbering);
            CTransferList* list = store.GetPageTransfers(p);
            list->BuildPacketList();
            packets += list->GetPacketLevelCount();
            store.GetPage(p)->Unlock(CTracePage::kLockNumbering);
            peak = std::max(peak, bench_support::StatusMegabytes("VmRSS"));
            store.ReleasePage(p);
        }

        state.PauseTiming();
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
    state.counters["rss_peak_MB"] = peak;
    state.counters["walk_growth_MB"] = peak - before;
    state.counters["VmHWM_MB"] = bench_support::StatusMegabytes("VmHWM");
    state.counters["slabs_MB"] = slabMegabytes;
    state.counters["packets/s"] = benchmark::Counter(packets, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WalkEveryPage)
    ->Arg(0x10000)
    ->Arg(0x100000)
    ->Arg(0x400000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace
