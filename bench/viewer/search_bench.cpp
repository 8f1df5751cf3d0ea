// The viewer's search over a trace of ten million packets: what a user
// feels is the time from Search to the hit near the end of the trace.
//
// The trace is a sample file of realistic mixed traffic (a high-speed bus
// with a hub: split transactions to full-speed devices, a disk, control
// reads; about 4.8 capture records a packet) written by the test capture
// builder and saved through the trace document after its first open, kept
// between runs in the benchmark data folder (support/DocumentTrace.h), and
// opened through the document as the program opens it. One page at 97 %
// of the trace holds its only STALL (to device 0x2A) and its only OUT
// payload 5E A7 C4 11; every page carries the summary of what it holds.
//
//   BM_SearchStallNearEnd: Search for the STALL handshake from the start
//     of the trace. Pages whose summary shows no STALL are neither loaded
//     nor walked; the figure is the trace's packets over the search time.
//   BM_SearchAbsentPattern: a data pattern that no payload holds, so that
//     every page with data packets is loaded and walked to the end: the
//     walking speed when the summaries cannot help.
//   BM_SearchPatternNearEnd: a data pattern only the page near the end
//     holds: every page before it is walked, then the hit is shown. Aim:
//     10 M packets/s on 8 cores, page building included.
//
// The second argument is the search's threads (-1 page by page, 0 one per
// core).
//
//   build/bin/search_bench
#include "app/capture/SplitTransferBuilder.h"
#include "app/capture/TraceContentStatistics.h"
#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/ItemPools.h"
#include "app/model/USBPacket.h"
#include "app/model/USBTransfer.h"
#include "app/render/DisplaySettings.h"
#include "app/search/SplitsFilterData.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TransferList.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/ViewerSearch.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "support/DocumentTrace.h"
#include "support/SampleTraceFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

// Opens the trace, runs the search once from its start and reports.
void RunSearch(benchmark::State& state, const std::function<void(viewersearch::CViewerSearch&)>& ask, bool expectHit)
{
    const bench_support::STraceFacts trace =
        bench_support::BenchTrace(static_cast<int>(state.range(0)), bench_support::TraceKind::Saved);
    CreateItemPools(60);
    double packets = 0.0;
    double seconds = 0.0;
    int pages = 0;
    int searched = 0;
    int result = 0;
    for (auto _ : state) {
        CTransfersDoc doc(&bench_support::ProgramHost());
        if (!doc.OnOpenDocument(trace.path.c_str())) {
            state.SkipWithError("the trace did not open");
            break;
        }
        CTraceStore& store = doc.GetStore();
        CTraceEngine& engine = doc.GetEngine();
        if (state.range(1) != 0)
            engine.SetSearchThreads(static_cast<int>(state.range(1)));
        pages = store.GetPageCount();
        packets = store.GetPage(pages - 1)->m_nEndPacket;

        viewersearch::CEngineSearchView view(engine, 15);
        viewersearch::CViewerSearch search(view);
        ask(search);
        const auto t0 = std::chrono::steady_clock::now();
        result = search.Start(viewersearch::kFromEnd, nullptr, nullptr, nullptr);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        searched = search.GetPagesSearched();
        state.SetIterationTime(seconds);
        doc.CloseSampleFile();
    }
    ReleaseItemPools();
    if ((result == viewersearch::kFoundForward) != expectHit)
        state.SkipWithError("the search did not end as expected");
    state.counters["packets"] = packets;
    state.counters["pages"] = pages;
    state.counters["pages_searched"] = searched;
    state.counters["search_s"] = seconds;
    state.counters["Mpackets_per_s"] = seconds > 0 ? packets / seconds / 1e6 : 0.0;
}

void BM_SearchStallNearEnd(benchmark::State& state)
{
    RunSearch(
        state,
        [](viewersearch::CViewerSearch& search) {
            CSearchPattern& c = search.GetDialogCriterion();
            c.m_bPids = TRUE;
            c.m_pidSlots[0] = CUSBPacket::PidStall;
        },
        true);
}
BENCHMARK(BM_SearchStallNearEnd)->Args({10, 0})->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// A data-pattern search over every page, page by page and walked on 1
// and 8 threads.
void SearchPattern(benchmark::State& state, const char* hex, bool expectHit)
{
    RunSearch(state, [hex](viewersearch::CViewerSearch& search) { search.GetDialogCriterion().SetDataPatternHex(hex); },
              expectHit);
}
void EveryPage(benchmark::internal::Benchmark* b)
{
    b->Args({10, -1})->Args({10, 1})->Args({10, 8})->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
}

void BM_SearchAbsentPattern(benchmark::State& state)
{
    SearchPattern(state, "DEADBEEF", false);
}
BENCHMARK(BM_SearchAbsentPattern)->Apply(EveryPage);

void BM_SearchPatternNearEnd(benchmark::State& state)
{
    SearchPattern(state, "5EA7C411", true);
}
BENCHMARK(BM_SearchPatternNearEnd)->Apply(EveryPage);

} // namespace
