// What a user feels first when a long trace opens: what the open must
// build, and the time to the first and last screen of rows through the
// trace engine, with the resident memory they take.
//
// The traces are sample files of realistic mixed traffic (a high-speed bus
// with a hub, split transactions to full-speed devices, a disk, control
// reads; about 4.8 capture records a packet) written by the test capture
// builder and saved through the trace document, kept between runs in the
// benchmark data folder (support/DocumentTrace.h). Each is opened through
// the document as the program opens it.
//
//   BM_BuildOnOpen/<millions>: the capture as saved, whose page records name
//     no device: the open builds every page for the trace's inventory, on
//     all cores, with progress. Counters: open_s, Mpackets_per_s (the
//     trace's packets over the open), cpu_ns_per_packet (the processor time
//     of all threads over the open, a packet), progress_steps, peak_MB (VmHWM
//     from the open on).
//   BM_FirstAndLastScreen/<millions>: the trace saved after such an open
//     (nothing left to build): the open, then the rows of the first screen
//     and of the last one prepared as the viewer does. Counters: the times,
//     the resident memory the open keeps (open_MB), its peak (peak_MB) and
//     the growth beyond the open.
//
//   BM_WalkWindows/<threads>/<window>: the page building alone, without
//     counting: the first 200 pages of the saved 10 M-packet trace built a
//     window of that many packets at a time (0: the walk's own size) on that
//     many threads and let go, as the open's walk builds them.
//     Repeated; its minimum time is the figure least disturbed by other
//     work on the machine. Counters: Mpackets_per_s, ns_per_packet (the
//     walk's time times its threads, a packet).
//
//   build/bin/tracedoc_bench
#include "app/capture/SplitsFilterData.h"
#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/model/DisplaySettings.h"
#include "app/model/ItemPools.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/Progress.h"
#include "support/DocumentTrace.h"
#include "support/SampleTraceFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <sys/resource.h>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Rows of one screen of the viewer.
constexpr int kScreenRows = 40;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The processor time of every thread of the process so far, user and
// system, in seconds: what a build costs whatever else holds the machine.
double ProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Starts the process's peak resident memory (VmHWM) afresh from what it
// holds now.
void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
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

// Progress windows that count the steps they are moved.
struct SCountedProgress
{
    std::atomic<int> steps{0};
    std::string text;
    platform::ProgressFactory before;
    SCountedProgress()
    {
        before = platform::SetProgressFactory([this](const platform::ProgressOptions& options) {
            text = options.text;
            struct SCounting : platform::InvisibleProgress
            {
                SCounting(const platform::ProgressOptions& o, std::atomic<int>& n) : InvisibleProgress(o), steps(n) {}
                void SetPos(UINT pos) override
                {
                    ++steps;
                    InvisibleProgress::SetPos(pos);
                }
                std::atomic<int>& steps;
            };
            return std::make_unique<SCounting>(options, steps);
        });
    }
    ~SCountedProgress() { platform::SetProgressFactory(before); }
};

void BM_BuildOnOpen(benchmark::State& state)
{
    const bench_support::STraceFacts trace =
        bench_support::BenchTrace(static_cast<int>(state.range(0)), bench_support::TraceKind::Capture);
    CreateItemPools(60);
    // The capture is opened from a copy: an open may change nothing of it,
    // but the kept file stays as it was written whatever happens.
    const std::string copy = bench_support::BenchDataFolder() + "/open-copy.smp";
    double seconds = 0, peak = 0, processor = 0;
    int steps = 0;
    std::string text;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(trace.path, copy, std::filesystem::copy_options::overwrite_existing);
        state.ResumeTiming();
        SCountedProgress progress;
        ResetPeakMemory();
        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = ProcessorSeconds();
        {
            CTransfersDoc doc(&bench_support::ProgramHost());
            if (!doc.OnOpenDocument(copy.c_str()))
                state.SkipWithError("the trace did not open");
            seconds = Seconds(t0);
            processor = ProcessorSeconds() - cpu0;
            peak = bench_support::StatusMegabytes("VmHWM");
            doc.CloseSampleFile();
        }
        steps = progress.steps;
        text = progress.text;
        state.SetIterationTime(seconds);
    }
    std::filesystem::remove(copy);
    ReleaseItemPools();
    state.SetLabel(text);
    state.counters["packets"] = trace.packets;
    state.counters["pages"] = trace.pages;
    state.counters["open_s"] = seconds;
    state.counters["Mpackets_per_s"] = seconds > 0 ? trace.packets / seconds / 1e6 : 0.0;
    state.counters["cpu_ns_per_packet"] = trace.packets > 0 ? processor / trace.packets * 1e9 : 0.0;
    state.counters["progress_steps"] = steps;
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_BuildOnOpen)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_FirstAndLastScreen(benchmark::State& state)
{
    const bench_support::STraceFacts trace =
        bench_support::BenchTrace(static_cast<int>(state.range(0)), bench_support::TraceKind::Saved);
    CreateItemPools(60);
    double open = 0, firstScreen = 0, lastScreen = 0, start = 0, opened = 0, peak = 0;
    int shown = 0;
    for (auto _ : state) {
        start = bench_support::StatusMegabytes("VmRSS");
        ResetPeakMemory();
        auto t0 = std::chrono::steady_clock::now();
        {
            CTransfersDoc doc(&bench_support::ProgramHost());
            if (!doc.OnOpenDocument(trace.path.c_str())) {
                state.SkipWithError("the trace did not open");
                break;
            }
            open = Seconds(t0);
            opened = bench_support::StatusMegabytes("VmRSS");
            CTraceEngine& engine = doc.GetEngine();

            shown = ShowScreen(engine, 0);
            firstScreen = Seconds(t0);

            t0 = std::chrono::steady_clock::now();
            const int total = engine.GetTotalRows(CTraceEngine::kMaskTransfer);
            shown += ShowScreen(engine, total > kScreenRows ? total - kScreenRows : 0);
            lastScreen = Seconds(t0);
            peak = bench_support::StatusMegabytes("VmHWM");
            doc.CloseSampleFile();
        }
        state.SetIterationTime(firstScreen);
    }
    ReleaseItemPools();
    state.counters["packets"] = trace.packets;
    state.counters["pages"] = trace.pages;
    state.counters["records/packet"] = trace.recordsPerPacket;
    state.counters["rows_shown"] = shown;
    state.counters["open_s"] = open;
    state.counters["first_screen_s"] = firstScreen;
    state.counters["last_screen_s"] = lastScreen;
    state.counters["rss_before_MB"] = start;
    state.counters["open_MB"] = opened - start;
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_FirstAndLastScreen)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_WalkWindows(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const int windowPackets = state.range(1) > 0 ? static_cast<int>(state.range(1)) : CTraceStore::kWalkWindowPackets;
    const bench_support::STraceFacts trace = bench_support::BenchTrace(10, bench_support::TraceKind::Saved);
    CreateItemPools(60);
    constexpr int kPages = 200;
    double packets = 0, seconds = 0;
    {
        CTransfersDoc doc(&bench_support::ProgramHost());
        if (!doc.OnOpenDocument(trace.path.c_str())) {
            state.SkipWithError("the trace did not open");
            return;
        }
        CTraceStore& store = doc.GetStore();
        const int last = std::min(kPages, store.GetPageCount()) - 1;
        for (auto _ : state) {
            std::atomic<long long> seen{0};
            const auto t0 = std::chrono::steady_clock::now();
            store.WalkPageWindows(0, last, threads,
                                  [&](const CTraceStore::SPageWindow&, CTransferList& transfers) {
                                      seen += transfers.GetCount();
                                  },
                                  {}, windowPackets);
            seconds = Seconds(t0);
            state.SetIterationTime(seconds);
            benchmark::DoNotOptimize(seen.load());
        }
        packets = static_cast<double>(store.GetPage(last)->m_nEndPacket - store.GetPage(0)->m_nPacketsBefore);
        doc.CloseSampleFile();
    }
    ReleaseItemPools();
    state.counters["Mpackets_per_s"] = seconds > 0 ? packets / seconds / 1e6 : 0.0;
    state.counters["ns_per_packet"] = seconds > 0 ? seconds * threads / packets * 1e9 : 0.0;
}
BENCHMARK(BM_WalkWindows)
    ->Args({1, 0})
    ->Args({1, 4096})
    ->Args({8, 0})
    ->Args({8, 4096})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

} // namespace
