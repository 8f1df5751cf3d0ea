// Memory of a trace walked page by page: a sample file of a capture of
// several million packets is written through the trace store, then every
// page is built from the file (its item tree made from its capture
// memories) and released again, as a viewer scrolling through the whole
// trace does. The resident memory stays bounded by the pages in use,
// whatever the trace's size.
//
// The file is written by a child process, so that the walking process holds
// only what a document that opens the trace holds. Counters: the trace's
// packets, pages and file size; the resident memory (VmRSS of
// /proc/self/status) before the page table is read, after it (the page
// records the document keeps: a page's item words and groups, its summary),
// and its peak while every page is built and released (sampled after every
// page); the growth of the walk over the table; and the process's
// high-water mark (VmHWM). Run with several trace sizes: the walk's growth
// does not follow the size.
//
//   build/bin/store_bench
#include "app/capture/SplitTransferBuilder.h"
#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/ItemPools.h"
#include "app/model/USBTransfer.h"
#include "app/tracedoc/TransferList.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "support/CaptureSessions.h"
#include "support/SampleTraceFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records of one page of the capture, and how many distinct pages are
// scripted (then taken in turn).
constexpr int kPageRecords = 0x10000;
constexpr int kDistinctPages = 16;

const std::vector<bench_support::SPageSource>& Sources()
{
    static const std::vector<bench_support::SPageSource> sources =
        bench_support::MakeSources(capture_test::ScriptTraffic, kDistinctPages, kPageRecords);
    return sources;
}

using bench_support::StatusMegabytes;

void BM_WalkEveryPage(benchmark::State& state)
{
    const double wanted = static_cast<double>(state.range(0)) * 1e6;
    CreateItemPools(60);
    Sources();
    const std::string path = bench_support::TemporaryTracePath("store");
    double peak = 0.0;
    double start = 0.0;
    double before = 0.0;
    double packets = 0.0;
    double fileMegabytes = 0.0;
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const DWORD tableOffset = bench_support::WriteTraceInChild(path, wanted, Sources(), kPageRecords);
        fileMegabytes = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);

        start = StatusMegabytes("VmRSS");
        CFile file(path.c_str(), CFile::modeReadWrite);
        CTransfersDoc doc;
        doc.SetSampleFile(&file);
        CTraceStore& store = doc.GetStore();
        store.ReadPageTable(tableOffset, nullptr);
        pages = store.GetPageCount();
        before = StatusMegabytes("VmRSS");
        peak = before;
        packets = 0.0;
        state.ResumeTiming();

        for (int p = 0; p < pages; ++p) {
            store.LoadPage(p, CTracePage::kLockNumbering);
            CTransferList* list = store.GetPageTransfers(p);
            list->BuildPacketList();
            packets += list->GetPacketLevelCount();
            store.GetPage(p)->Unlock(CTracePage::kLockNumbering);
            store.ReleasePage(p);
            peak = std::max(peak, StatusMegabytes("VmRSS"));
        }

        state.PauseTiming();
        doc.SetSampleFile(nullptr);
        file.Close();
        std::remove(path.c_str());
        state.ResumeTiming();
    }
    ReleaseItemPools();
    state.counters["packets"] = packets;
    state.counters["pages"] = pages;
    state.counters["trace_MB"] = fileMegabytes;
    state.counters["rss_start_MB"] = start;
    state.counters["page_table_MB"] = before - start;
    state.counters["rss_peak_MB"] = peak;
    state.counters["walk_growth_MB"] = peak - before;
    state.counters["VmHWM_MB"] = StatusMegabytes("VmHWM");
    state.counters["packets/s"] = benchmark::Counter(packets, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WalkEveryPage)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
