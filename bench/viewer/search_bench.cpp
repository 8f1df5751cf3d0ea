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
//   BM_SearchBackwardAbsentPattern: the absent data pattern searched back
//     from the end of the trace: every page with data packets walked from
//     its last item to its first.
//   BM_SearchBackwardAbsentError: back from the end for a transfer error
//     that no transfer has. The page summaries keep no errors above the
//     packets; the trace's statistics, stored whole with it, refuse every
//     page, so that no page is built.
//
//   BM_Bulk*: a trace of high-speed bulk traffic (a disk streaming 512-byte
//     packets both ways, PINGs and NYETs; about a million packets) written
//     page by page into a temporary file and attached to a document: the
//     data pattern found near the end going forward, an absent one searched
//     back from the end (second argument the threads, as above), and the
//     trace's statistics counted (first argument the threads: 1, or 0 one
//     per core).
//
//   BM_StatisticsWholeTrace: the trace's statistics counted on open, pages
//     built from the file included (threads: second argument).
//   BM_StatisticsBuiltPages: the counting alone, on pages already built:
//     packets counted per second on one core (argument 1) and on every core
//     at once (0), each core counting pages of its own; second argument 1
//     reading the pages' flat facts, 0 walking their items.
//   BM_MatchBuiltPages: the searcher alone walking pages already built to
//     their end, one core, per criterion kind (first argument): 0 a PID
//     (STALL), 1 IN tokens to a wildcard address and endpoint, 2 SETUP
//     transactions, 3 a data pattern, 4 CRC errors, 5 a PID no page holds,
//     6 SOFs of a frame number pattern, 7 a data pattern with don't-care
//     digits, 8 a mnemonic (STALL handshakes). The room of the pages'
//     flat facts is reported per packet, and of the payloads they copy.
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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

// The search after the Search dialog's OK, from the start point of its
// direction, over the engine on the threads given (0 leaves the engine's
// own); the time it took, its result and the pages it searched.
struct SSearchRun
{
    double seconds = 0.0;
    int result = 0;
    int searched = 0;
};
using AskSearch = std::function<void(CSearchPattern&)>;

SSearchRun SearchOnce(CTraceEngine& engine, int threads, const AskSearch& ask)
{
    if (threads != 0)
        engine.SetSearchThreads(threads);
    viewersearch::CEngineSearchView view(engine, 15);
    viewersearch::CViewerSearch search(view);
    ask(search.GetDialogCriterion());
    SSearchRun run;
    const auto t0 = std::chrono::steady_clock::now();
    run.result = search.Start(viewersearch::kFromEnd, nullptr, nullptr, nullptr);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    run.searched = search.GetPagesSearched();
    return run;
}

void ReportSearch(benchmark::State& state, const SSearchRun& run, int expected, double packets, int pages)
{
    if (run.result != expected)
        state.SkipWithError("the search did not end as expected");
    state.counters["packets"] = packets;
    state.counters["pages"] = pages;
    state.counters["pages_searched"] = run.searched;
    state.counters["search_s"] = run.seconds;
    state.counters["Mpackets_per_s"] = run.seconds > 0 ? packets / run.seconds / 1e6 : 0.0;
}

// Opens the trace, runs the search once from its start point and reports.
void RunSearch(benchmark::State& state, const AskSearch& ask, int expected)
{
    const bench_support::STraceFacts trace =
        bench_support::BenchTrace(static_cast<int>(state.range(0)), bench_support::TraceKind::Saved);
    CreateItemPools(60);
    double packets = 0.0;
    int pages = 0;
    SSearchRun run;
    for (auto _ : state) {
        CTransfersDoc doc(&bench_support::ProgramHost());
        if (!doc.OnOpenDocument(trace.path.c_str())) {
            state.SkipWithError("the trace did not open");
            break;
        }
        CTraceStore& store = doc.GetStore();
        pages = store.GetPageCount();
        packets = store.GetPage(pages - 1)->m_nEndPacket;
        run = SearchOnce(doc.GetEngine(), static_cast<int>(state.range(1)), ask);
        state.SetIterationTime(run.seconds);
        doc.CloseSampleFile();
    }
    ReleaseItemPools();
    ReportSearch(state, run, expected, packets, pages);
}

void BM_SearchStallNearEnd(benchmark::State& state)
{
    RunSearch(
        state,
        [](CSearchPattern& c) {
            c.m_bPids = TRUE;
            c.m_pidSlots[0] = CUSBPacket::PidStall;
        },
        viewersearch::kFoundForward);
}
BENCHMARK(BM_SearchStallNearEnd)->Args({10, 0})->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// A data-pattern search over every page, page by page and walked on 1
// and 8 threads.
void SearchPattern(benchmark::State& state, const char* hex, bool forward, int expected)
{
    RunSearch(
        state,
        [hex, forward](CSearchPattern& c) {
            c.SetDataPatternHex(hex);
            c.m_bForward = forward ? TRUE : FALSE;
        },
        expected);
}
void EveryPage(benchmark::internal::Benchmark* b)
{
    b->Args({10, -1})->Args({10, 1})->Args({10, 8})->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
}

void BM_SearchAbsentPattern(benchmark::State& state)
{
    SearchPattern(state, "DEADBEEF", true, viewersearch::kNothingForward);
}
BENCHMARK(BM_SearchAbsentPattern)->Apply(EveryPage);

void BM_SearchPatternNearEnd(benchmark::State& state)
{
    SearchPattern(state, "5EA7C411", true, viewersearch::kFoundForward);
}
BENCHMARK(BM_SearchPatternNearEnd)->Apply(EveryPage);

void BM_SearchBackwardAbsentPattern(benchmark::State& state)
{
    SearchPattern(state, "DEADBEEF", false, viewersearch::kNothingBackward);
}
BENCHMARK(BM_SearchBackwardAbsentPattern)->Apply(EveryPage);

void BM_SearchBackwardAbsentError(benchmark::State& state)
{
    RunSearch(
        state,
        [](CSearchPattern& c) {
            c.m_bTransferErrors = TRUE;
            c.m_transferErrors[4] = TRUE;
            c.m_bForward = FALSE;
        },
        viewersearch::kNothingBackward);
}
BENCHMARK(BM_SearchBackwardAbsentError)->Args({10, 0})->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// --- a trace of high-speed bulk traffic ---------------------------------------------------

constexpr BYTE kPing = 0xB4, kNyet = 0x96;
constexpr int kBulkPackets = 1000000;

// A disk on a high-speed bus: each microframe its SOF, then bulk IN data
// of 512 bytes (now and then NAKed), bulk OUT data of 512 bytes answered
// ACK or NYET, PINGs after a NYET. Payload bytes stay below 0x40; the seed
// 0 page also holds a STALL on the IN endpoint and the only OUT payload
// 5E A7 C4 11.
void BulkScript(CCaptureBuilder& b, size_t maxRecords, unsigned seed)
{
    b.SetPort(1);
    std::uint32_t x = seed * 2654435761u + 3;
    int frame = static_cast<int>(seed & 0x7FF);
    int micro = 0;
    bool marked = seed != 0;
    bool full = false;
    std::vector<BYTE> block(512);
    BYTE inToggle = kData0;
    BYTE outToggle = kData0;
    // The records of a microframe's packets at most.
    constexpr size_t kMicroframeRecords = 6000;
    while (b.Records(1).size() + kMicroframeRecords <= maxRecords) {
        b.Sof(frame, kHigh);
        if (++micro == 8) {
            micro = 0;
            frame = (frame + 1) & 0x7FF;
        }
        if (!marked && b.Records(1).size() > maxRecords / 2) {
            b.Transaction(kIn, 3, 1, kStall, kHigh);
            std::vector<BYTE> marker(512, 0);
            marker[0] = 0x5E;
            marker[1] = 0xA7;
            marker[2] = 0xC4;
            marker[3] = 0x11;
            b.Transaction(kOut, 3, 2, outToggle, marker, kAck, kHigh);
            outToggle = outToggle == kData0 ? kData1 : kData0;
            marked = true;
        }
        for (int i = 0; i < 8; ++i) {
            x = x * 1664525u + 1013904223u;
            for (size_t k = 0; k < block.size(); ++k)
                block[k] = static_cast<BYTE>((x >> (k & 15)) + k) & 0x3F;
            switch (x >> 29) {
            case 0:
                b.Transaction(kIn, 3, 1, kNak, kHigh);
                break;
            case 1:
            case 2:
            case 3:
                b.Transaction(kIn, 3, 1, inToggle, block, kAck, kHigh);
                inToggle = inToggle == kData0 ? kData1 : kData0;
                break;
            default:
                if (full) {
                    b.Transaction(kPing, 3, 2, kAck, kHigh);
                    full = false;
                }
                full = ((x >> 8) & 7) == 0;
                b.Transaction(kOut, 3, 2, outToggle, block, full ? kNyet : kAck, kHigh);
                outToggle = outToggle == kData0 ? kData1 : kData0;
                break;
            }
        }
    }
    b.Finish();
}

// The bulk trace's file, written once for the process (removed at its
// end), and its page table's place.
struct SBulkTrace
{
    std::string path;
    DWORD tableOffset = 0;
};

const SBulkTrace& BulkTrace()
{
    static const SBulkTrace trace = [] {
        SBulkTrace t;
        auto sources = bench_support::MakeSources(
            [](CCaptureBuilder& b, size_t n, unsigned seed) { BulkScript(b, n, seed); }, kDistinctPages, kPageRecords);
        auto marked = bench_support::MakeSources(
            [](CCaptureBuilder& b, size_t n, unsigned) { BulkScript(b, n, 0); }, 1, kPageRecords);
        sources.push_back(std::move(marked[0]));
        double perPage = 0.0;
        for (size_t i = 0; i + 1 < sources.size(); ++i)
            perPage += sources[i].counts[4];
        perPage /= static_cast<double>(sources.size() - 1);
        // The marked page at 97 % of the trace; the others in turn.
        const int markedPage = static_cast<int>(kBulkPackets / perPage * 0.97);
        const size_t markedSource = sources.size() - 1;
        for (auto& s : sources) {
            CSplitTransferBuilder builder(0, 0, 0, 0, 0);
            builder.BuildStored(nullptr, s.errors.get(), s.port1.get(), nullptr);
            CTransferList list;
            for (DWORD i = 0; i < builder.GetTransferCount(); ++i)
                builder.GetTransfer(static_cast<LONG>(i), list.AddNew());
            CTraceContentStatistics stats;
            CTraceStatisticsBuilder statistics;
            statistics.Compute(&list, stats);
            s.summary.emplace();
            statistics.RefreshSummary(stats, *s.summary);
        }
        t.path = bench_support::TemporaryTracePath("bulk");
        t.tableOffset = bench_support::WriteTraceInChild(
            t.path, kBulkPackets, sources, kPageRecords, [markedPage, markedSource](int p) {
                return p == markedPage ? markedSource : static_cast<size_t>(p) % markedSource;
            });
        std::atexit([] { std::remove(BulkTrace().path.c_str()); });
        return t;
    }();
    return trace;
}

// A document over the bulk trace, as opening it leaves one.
class CBulkDocument
{
public:
    CBulkDocument() : m_doc(&bench_support::ProgramHost())
    {
        const SBulkTrace& trace = BulkTrace();
        m_ok = m_file.Open(trace.path.c_str(), CFile::modeRead | CFile::shareDenyWrite);
        if (m_ok)
            bench_support::AttachSampleFile(m_doc, m_file, trace.tableOffset);
    }
    ~CBulkDocument() { m_doc.SetSampleFile(nullptr); }
    bool IsOpen() { return m_ok && m_doc.GetStore().GetPageCount() > 0; }
    CTransfersDoc& Doc() { return m_doc; }
    int Pages() { return m_doc.GetStore().GetPageCount(); }
    double Packets() { return m_doc.GetStore().GetPage(Pages() - 1)->m_nEndPacket; }

private:
    CTransfersDoc m_doc;
    CFile m_file;
    bool m_ok = false;
};

void RunBulkSearch(benchmark::State& state, const AskSearch& ask, int expected)
{
    CreateItemPools(60);
    SSearchRun run;
    double packets = 0.0;
    int pages = 0;
    for (auto _ : state) {
        CBulkDocument bulk;
        if (!bulk.IsOpen()) {
            state.SkipWithError("the bulk trace did not open");
            break;
        }
        pages = bulk.Pages();
        packets = bulk.Packets();
        run = SearchOnce(bulk.Doc().GetEngine(), static_cast<int>(state.range(0)), ask);
        state.SetIterationTime(run.seconds);
    }
    ReleaseItemPools();
    ReportSearch(state, run, expected, packets, pages);
}

void BulkThreads(benchmark::internal::Benchmark* b)
{
    b->Arg(-1)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
}

void BM_BulkSearchPatternNearEnd(benchmark::State& state)
{
    RunBulkSearch(
        state, [](CSearchPattern& c) { c.SetDataPatternHex("5EA7C411"); }, viewersearch::kFoundForward);
}
BENCHMARK(BM_BulkSearchPatternNearEnd)->Apply(BulkThreads);

void BM_BulkSearchBackwardAbsentPattern(benchmark::State& state)
{
    RunBulkSearch(
        state,
        [](CSearchPattern& c) {
            c.SetDataPatternHex("DEADBEEF");
            c.m_bForward = FALSE;
        },
        viewersearch::kNothingBackward);
}
BENCHMARK(BM_BulkSearchBackwardAbsentPattern)->Apply(BulkThreads);

void BM_BulkStatistics(benchmark::State& state)
{
    CreateItemPools(60);
    double packets = 0.0;
    double seconds = 0.0;
    bool complete = false;
    for (auto _ : state) {
        CBulkDocument bulk;
        if (!bulk.IsOpen()) {
            state.SkipWithError("the bulk trace did not open");
            break;
        }
        packets = bulk.Packets();
        CTraceStatistics& statistics = bulk.Doc().GetStatistics();
        statistics.SetThreads(static_cast<int>(state.range(0)));
        statistics.RemoveAll();
        statistics.Reset(bulk.Pages());
        const auto t0 = std::chrono::steady_clock::now();
        statistics.Build(nullptr, nullptr, "", FALSE);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        complete = statistics.IsComplete() != FALSE;
        state.SetIterationTime(seconds);
    }
    ReleaseItemPools();
    if (!complete)
        state.SkipWithError("the statistics are not complete");
    state.counters["packets"] = packets;
    state.counters["build_s"] = seconds;
    state.counters["Mpackets_per_s"] = seconds > 0 ? packets / seconds / 1e6 : 0.0;
}
BENCHMARK(BM_BulkStatistics)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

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
        // The trace opens with the statistics it stores: counted again.
        statistics.RemoveAll();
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

// The distinct pages built once, as lists of their transfers; the packets
// of one round over them.
std::vector<std::unique_ptr<CTransferList>> BuiltPages(double& packetsPerRound)
{
    std::vector<std::unique_ptr<CTransferList>> pages;
    packetsPerRound = 0.0;
    for (const auto& s : Sources()) {
        CSplitTransferBuilder builder(0, 0, 0, 0, 0);
        builder.BuildStored(nullptr, s.errors.get(), s.port1.get(), nullptr);
        auto list = std::make_unique<CTransferList>();
        for (DWORD t = 0; t < builder.GetTransferCount(); ++t) {
            builder.GetTransfer(static_cast<LONG>(t), list->AddNew());
            // As the store builds a page: with its flat facts.
            list->AppendFacts();
        }
        pages.push_back(std::move(list));
        packetsPerRound += s.counts[4];
    }
    return pages;
}

// Counting alone: the distinct pages built once, then counted again and
// again: on this thread (argument 1), or on one thread per core (0), each
// with its own copy of the pages, all at once. The second argument 0 drops
// the pages' flat facts first, so that the counting walks the items.
void BM_StatisticsBuiltPages(benchmark::State& state)
{
    const int workers =
        state.range(0) > 0 ? static_cast<int>(state.range(0))
                           : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    CreateItemPools(std::min(60 * workers, 960));
    double packetsPerRound = 0.0;
    std::vector<std::vector<std::unique_ptr<CTransferList>>> copies;
    for (int w = 0; w < workers; ++w) {
        copies.push_back(BuiltPages(packetsPerRound));
        if (state.range(1) == 0) {
            for (auto& page : copies.back())
                page->DropFacts();
        }
    }
    auto count = [](const std::vector<std::unique_ptr<CTransferList>>& pages) {
        for (size_t p = 0; p < pages.size(); ++p) {
            CStatisticsCollection collection;
            collection.CollectPage(static_cast<int>(p), pages[p].get());
            benchmark::DoNotOptimize(collection.GetPacketCount());
        }
    };
    double rounds = 0.0;
    for (auto _ : state) {
        if (workers == 1) {
            count(copies[0]);
        } else {
            std::vector<std::thread> pool;
            for (int w = 1; w < workers; ++w)
                pool.emplace_back(count, std::cref(copies[static_cast<size_t>(w)]));
            count(copies[0]);
            for (std::thread& t : pool)
                t.join();
        }
        rounds += workers;
    }
    copies.clear();
    ReleaseItemPools();
    state.counters["threads"] = workers;
    state.counters["Mpackets_per_s"] =
        benchmark::Counter(rounds * packetsPerRound / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StatisticsBuiltPages)->ArgsProduct({{1, 0}, {1, 0}})->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// Matching alone: the distinct pages built once, then walked from their
// first item to their end, hit after hit, on this thread.
void BM_MatchBuiltPages(benchmark::State& state)
{
    CreateItemPools(60);
    double packetsPerRound = 0.0;
    std::vector<std::unique_ptr<CTransferList>> pages = BuiltPages(packetsPerRound);
    CSearchPattern criterion;
    // A STALL handshake, every field but the PID don't care.
    CUSBPacket mnemonic;
    mnemonic.SetPid(CUSBPacket::PidStall);
    for (int id = CUSBPacket::FieldCheck; id <= CUSBPacket::FieldCRC16; ++id)
        if (id != CUSBPacket::FieldData && mnemonic.HasField(id))
            mnemonic.SetFieldText(id, "X", 4);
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
    case 6:
        criterion.m_bPids = TRUE;
        criterion.m_pidSlots[0] = CUSBPacket::PidSof;
        criterion.m_strFrame = "7F3";
        break;
    case 7:
        criterion.SetDataPatternHex("5EXXC4");
        break;
    case 8:
        criterion.m_bMnemonics = TRUE;
        criterion.m_mnemonicSlots[0] = &mnemonic;
        break;
    default:
        criterion.m_bPids = TRUE;
        criterion.m_pidSlots[0] = CUSBPacket::PidPing;
        break;
    }
    // The room the pages' flat facts take.
    double factsBytes = 0.0;
    double payloadBytes = 0.0;
    for (const auto& page : pages) {
        if (const CPageFacts* facts = page->GetFacts()) {
            factsBytes += static_cast<double>(facts->GetMemoryBytes());
            payloadBytes += static_cast<double>(facts->payloads.capacity());
        }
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
    state.counters["facts_bytes/packet"] = packetsPerRound > 0 ? factsBytes / packetsPerRound : 0.0;
    state.counters["payload_bytes/packet"] = packetsPerRound > 0 ? payloadBytes / packetsPerRound : 0.0;
    state.counters["Mpackets_per_s"] =
        benchmark::Counter(rounds * packetsPerRound / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MatchBuiltPages)->DenseRange(0, 8)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
