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
//   BM_StatisticsWholeTrace: the trace's statistics counted on open, pages
//     built from the file included (threads: second argument).
//   BM_StatisticsBuiltPages: the counting alone, on pages already built:
//     packets counted per second on one core.
//   BM_MatchBuiltPages: the searcher alone walking pages already built to
//     their end, one core, per criterion kind (first argument): 0 a PID
//     (STALL), 1 IN tokens to a wildcard address and endpoint, 2 SETUP
//     transactions, 3 a data pattern, 4 CRC errors, 5 a PID no page holds.
//
//   build/bin/search_bench
#include "app/capture/SplitTransferBuilder.h"
#include "app/capture/SplitsFilterData.h"
#include "app/capture/StatisticsCollection.h"
#include "app/capture/TraceContentStatistics.h"
#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/capture/TransferList.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/DisplaySettings.h"
#include "app/model/ItemPools.h"
#include "app/model/USBPacket.h"
#include "app/model/USBTransfer.h"
#include "app/search/TraceSearcher.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TraceStatistics.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/ViewerSearch.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "support/CaptureBuilder.h"
#include "support/DocumentTrace.h"
#include "support/SampleTraceFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

using namespace capture_test;

constexpr int kPageRecords = 0x10000;
constexpr int kDistinctPages = 8;
constexpr BYTE kIn = 0x69, kOut = 0xE1, kSetup = 0x2D, kData0 = 0xC3, kData1 = 0x4B, kAck = 0xD2, kNak = 0x5A,
               kStall = 0x1E;

// Full-speed traffic; the seed 0 page also holds one stalled IN to
// address 0x2A and the only OUT payload 5E A7 C4 11.
void Script(CCaptureBuilder& b, size_t maxRecords, unsigned seed)
{
    b.SetPort(1);
    const std::vector<BYTE> setup = {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00};
    std::uint32_t x = seed * 2654435761u + 7;
    int frame = static_cast<int>(seed & 0x7FF);
    bool stalled = seed != 0;
    while (b.Records(1).size() + 64 <= maxRecords) {
        x = x * 1664525u + 1013904223u;
        b.Sof(frame, kFull);
        frame = (frame + 1) & 0x7FF;
        if (!stalled && b.Records(1).size() > maxRecords / 2) {
            b.Transaction(kIn, 0x2A, 1, kStall, kFull);
            b.Transaction(kOut, 5, 2, kData0, {0x5E, 0xA7, 0xC4, 0x11}, kAck, kFull);
            stalled = true;
        }
        switch ((x >> 24) % 6) {
        case 0:
            b.Transaction(kSetup, 3, 0, kData0, setup, kAck, kFull);
            b.Transaction(kIn, 3, 0, kData1, {0x12, 0x01}, kAck, kFull);
            b.Transaction(kOut, 3, 0, kData1, {}, kAck, kFull);
            break;
        case 1:
        case 2:
            b.Transaction(kIn, 4, 1, kNak, kFull);
            b.Transaction(kIn, 4, 1, kNak, kFull);
            break;
        case 3:
            b.Transaction(kIn, 4, 1, (x & 1) ? kData1 : kData0, {static_cast<BYTE>(x), 0, 0}, kAck, kFull);
            break;
        default:
            b.Transaction(kOut, 5, 2, (x & 2) ? kData1 : kData0, {static_cast<BYTE>(x >> 8)}, kAck, kFull);
            break;
        }
    }
    b.Finish();
}

// Distinct pages of full-speed traffic (seed 0, the stalled one, last),
// each with the summary of what it holds: the counting benchmark's pages.
const std::vector<bench_support::SPageSource>& Sources()
{
    static const std::vector<bench_support::SPageSource> sources = [] {
        auto out = bench_support::MakeSources(
            [](CCaptureBuilder& b, size_t n, unsigned seed) { Script(b, n, seed); }, kDistinctPages, kPageRecords);
        auto stalled = bench_support::MakeSources(
            [](CCaptureBuilder& b, size_t n, unsigned) { Script(b, n, 0); }, 1, kPageRecords);
        out.push_back(std::move(stalled[0]));
        for (auto& s : out) {
            // The page's items once, for its summary.
            CSplitTransferBuilder builder(0, 0, 0, 0, 0);
            builder.BuildStored(nullptr, s.errors.get(), s.port1.get(), nullptr);
            CTransferList list;
            for (DWORD t = 0; t < builder.GetTransferCount(); ++t)
                builder.GetTransfer(static_cast<LONG>(t), list.AddNew());
            CTraceContentStatistics stats;
            CTraceStatisticsBuilder statistics;
            statistics.Compute(&list, stats);
            s.summary.emplace();
            statistics.RefreshSummary(stats, *s.summary);
        }
        return out;
    }();
    return sources;
}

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

// The whole trace counted into its statistics, as a document does on open.
void BM_StatisticsWholeTrace(benchmark::State& state)
{
    const bench_support::STraceFacts trace =
        bench_support::BenchTrace(static_cast<int>(state.range(0)), bench_support::TraceKind::Saved);
    CreateItemPools(60);
    double packets = 0.0;
    double seconds = 0.0;
    bool complete = false;
    for (auto _ : state) {
        CTransfersDoc doc(&bench_support::ProgramHost());
        if (!doc.OnOpenDocument(trace.path.c_str())) {
            state.SkipWithError("the trace did not open");
            break;
        }
        CTraceStore& store = doc.GetStore();
        packets = store.GetPage(store.GetPageCount() - 1)->m_nEndPacket;
        CTraceStatistics& statistics = doc.GetStatistics();
        statistics.SetThreads(static_cast<int>(state.range(1)));
        statistics.Reset(store.GetPageCount());
        const auto t0 = std::chrono::steady_clock::now();
        statistics.Build(nullptr, nullptr, "", FALSE);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        complete = statistics.IsComplete() != FALSE;
        state.SetIterationTime(seconds);
        doc.CloseSampleFile();
    }
    ReleaseItemPools();
    if (!complete)
        state.SkipWithError("the statistics are not complete");
    state.counters["packets"] = packets;
    state.counters["build_s"] = seconds;
    state.counters["Mpackets_per_s"] = seconds > 0 ? packets / seconds / 1e6 : 0.0;
}
BENCHMARK(BM_StatisticsWholeTrace)
    ->Args({10, 1})
    ->Args({10, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

// Counting alone: the distinct pages built once, then counted again and
// again on this thread.
void BM_StatisticsBuiltPages(benchmark::State& state)
{
    CreateItemPools(60);
    std::vector<std::unique_ptr<CTransferList>> pages;
    double packetsPerRound = 0.0;
    for (const auto& s : Sources()) {
        CSplitTransferBuilder builder(0, 0, 0, 0, 0);
        builder.BuildStored(nullptr, s.errors.get(), s.port1.get(), nullptr);
        auto list = std::make_unique<CTransferList>();
        for (DWORD t = 0; t < builder.GetTransferCount(); ++t)
            builder.GetTransfer(static_cast<LONG>(t), list->AddNew());
        pages.push_back(std::move(list));
        packetsPerRound += s.counts[4];
    }
    double rounds = 0.0;
    for (auto _ : state) {
        for (size_t p = 0; p < pages.size(); ++p) {
            CStatisticsCollection collection;
            collection.CollectPage(static_cast<int>(p), pages[p].get());
            benchmark::DoNotOptimize(collection.GetPacketCount());
        }
        rounds += 1.0;
    }
    pages.clear();
    ReleaseItemPools();
    state.counters["Mpackets_per_s"] =
        benchmark::Counter(rounds * packetsPerRound / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StatisticsBuiltPages)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Matching alone: the distinct pages built once, then walked from their
// first item to their end, hit after hit, on this thread.
void BM_MatchBuiltPages(benchmark::State& state)
{
    CreateItemPools(60);
    std::vector<std::unique_ptr<CTransferList>> pages;
    double packetsPerRound = 0.0;
    for (const auto& s : Sources()) {
        CSplitTransferBuilder builder(0, 0, 0, 0, 0);
        builder.BuildStored(nullptr, s.errors.get(), s.port1.get(), nullptr);
        auto list = std::make_unique<CTransferList>();
        for (DWORD t = 0; t < builder.GetTransferCount(); ++t)
            builder.GetTransfer(static_cast<LONG>(t), list->AddNew());
        pages.push_back(std::move(list));
        packetsPerRound += s.counts[4];
    }
    CSearchPattern criterion;
    switch (state.range(0)) {
    case 0:
        criterion.m_bPids = TRUE;
        criterion.m_pidSlots[0] = CUSBPacket::PidStall;
        break;
    case 1:
        criterion.m_bPids = TRUE;
        criterion.m_pidSlots[0] = CUSBPacket::PidIn;
        criterion.m_strAddress = "2X";
        criterion.m_strEndpoint = "XX01";
        break;
    case 2:
        criterion.m_bTransactionTypes = TRUE;
        criterion.m_transactionTypeSlots[0] = 4;
        break;
    case 3:
        criterion.SetDataPatternHex("5EA7C411");
        break;
    case 4:
        criterion.m_bPacketErrors = TRUE;
        criterion.m_packetErrors[4] = TRUE;
        criterion.m_packetErrors[5] = TRUE;
        break;
    default:
        criterion.m_bPids = TRUE;
        criterion.m_pidSlots[0] = CUSBPacket::PidPing;
        break;
    }
    CTraceSearcher searcher;
    double rounds = 0.0;
    long hits = 0;
    for (auto _ : state) {
        for (size_t p = 0; p < pages.size(); ++p) {
            searcher.SetCriterion(criterion);
            searcher.GetCriterion().m_pPage = pages[p].get();
            CTracePosition at;
            at.SetPage(static_cast<int>(p));
            at.SetLevelMask(0x1f);
            at.SetTransferIndex(-5);
            at.SetSplitIndex(-5);
            at.SetTransactionIndex(-5);
            at.SetPacketIndex(-5);
            while (searcher.MatchItem(at))
                ++hits;
        }
        rounds += 1.0;
    }
    pages.clear();
    ReleaseItemPools();
    state.counters["hits_per_round"] = rounds > 0 ? hits / rounds : 0.0;
    state.counters["Mpackets_per_s"] =
        benchmark::Counter(rounds * packetsPerRound / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MatchBuiltPages)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
