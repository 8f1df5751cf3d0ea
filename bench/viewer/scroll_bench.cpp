// What a user feels when scrolling a long trace in the viewer: a jump to
// the end, a hundred pages down from the start, from the middle and from
// near the end, and a thumb dropped anywhere, with the memory they take.
//
// A sample file of at least 10 million packets of low- and full-speed
// traffic (about four capture records a packet) is written once per run by
// a child process, opened as a document opens it (the page table), and
// scrolled through the viewer's scrolling over the trace engine with
// transfers shown, in a window of 600 pixels, each move followed by the
// rows of its window as the viewer loads them. The times and the memory do
// not follow the place in the trace: compare the three page-down figures.
//
//   build/bin/viewer_bench
#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/model/ItemPools.h"
#include "app/render/DisplaySettings.h"
#include "app/search/SplitsFilterData.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/TraceScroll.h"
#include "platform/File.h"
#include "support/CaptureBuilder.h"
#include "support/CaptureSessions.h"
#include "support/SampleTraceFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kPageRecords = 0x10000;
constexpr int kDistinctPages = 8;
constexpr int kWindowPixels = 600;
constexpr int kPagesDown = 100;

const std::vector<bench_support::SPageSource>& Sources()
{
    static const std::vector<bench_support::SPageSource> sources =
        bench_support::MakeSources(capture_test::ScriptFullSpeedTraffic, kDistinctPages, kPageRecords);
    return sources;
}

double Milliseconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// The rows of the window at the scroll position, as the viewer loads them
// after every scroll (which also lets go of the pages no longer shown).
int ShowScreen(CTraceEngine& engine, CTraceScroller& scroller)
{
    int packets = 0;
    const int first = static_cast<int>(scroller.GetPosition());
    const int items = engine.PrepareRows(first, kWindowPixels / 20 + 2, packets, CTraceEngine::kMaskTransfer, FALSE);
    int shown = 0;
    int page = -1;
    int index = -1;
    for (int row = 0; row < items; ++row)
        shown += engine.GetTransferRow(row, page, index) ? 1 : 0;
    return shown;
}

// A hundred pages down from where the scroller stands, each shown;
// milliseconds.
double PagesDown(CTraceEngine& engine, CTraceScroller& scroller)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kPagesDown; ++i) {
        scroller.Scroll(tracescroll::kPageDown, kWindowPixels, FALSE);
        benchmark::DoNotOptimize(ShowScreen(engine, scroller));
    }
    return Milliseconds(t0);
}

void BM_ScrollLongTrace(benchmark::State& state)
{
    const double wanted = static_cast<double>(state.range(0)) * 1e6;
    CreateItemPools(60);
    const std::string path = bench_support::TemporaryTracePath("scroll");
    const DWORD tableOffset = bench_support::WriteTraceInChild(path, wanted, Sources(), kPageRecords);
    double packets = 0.0;
    double range = 0.0;
    double toEnd = 0.0;
    double fromStart = 0.0;
    double fromMiddle = 0.0;
    double nearEnd = 0.0;
    double thumbs = 0.0;
    double table = 0.0;
    double peak = 0.0;

    for (auto _ : state) {
        CFile file(path.c_str(), CFile::modeReadWrite);
        CSplitsFilterData filter;
        CDisplaySettings settings;
        {
            CTransfersDoc doc;
            doc.SetSampleFile(&file);
            CTraceStore& store = doc.GetStore();
            store.ReadPageTable(tableOffset, nullptr);
            CTraceEngine& engine = doc.GetEngine();
            engine.SetViewFilter(&filter);
            engine.SetDisplaySettings(&settings);
            packets = store.GetPage(store.GetPageCount() - 1)->m_nEndPacket;
            table = bench_support::StatusMegabytes("VmRSS");

            CEngineScrollItems items(engine, settings);
            CTraceScroller scroller(items);
            auto t0 = std::chrono::steady_clock::now();
            scroller.UpdateRange();
            scroller.Scroll(tracescroll::kBottom, kWindowPixels, FALSE);
            ShowScreen(engine, scroller);
            toEnd = Milliseconds(t0);
            range = static_cast<double>(scroller.GetScale().GetLastItem());

            scroller.Scroll(tracescroll::kTop, kWindowPixels, FALSE);
            ShowScreen(engine, scroller);
            fromStart = PagesDown(engine, scroller);
            const int bar = scroller.GetScale().GetBarMaximum();
            scroller.Scroll(tracescroll::kThumbPosition, kWindowPixels, FALSE, bar / 2);
            ShowScreen(engine, scroller);
            fromMiddle = PagesDown(engine, scroller);
            scroller.Scroll(tracescroll::kThumbPosition, kWindowPixels, FALSE, bar - bar / 50);
            ShowScreen(engine, scroller);
            nearEnd = PagesDown(engine, scroller);

            t0 = std::chrono::steady_clock::now();
            for (int i = 1; i <= 20; ++i) {
                scroller.Scroll(tracescroll::kThumbPosition, kWindowPixels, FALSE, bar / 21 * i);
                benchmark::DoNotOptimize(ShowScreen(engine, scroller));
            }
            thumbs = Milliseconds(t0) / 20;
            peak = bench_support::StatusMegabytes("VmRSS");
            doc.SetSampleFile(nullptr);
        }
        file.Close();
    }
    std::remove(path.c_str());
    ReleaseItemPools();
    state.counters["packets"] = packets;
    state.counters["scroll_range"] = range;
    state.counters["jump_to_end_ms"] = toEnd;
    state.counters["100_pages_down_from_start_ms"] = fromStart;
    state.counters["100_pages_down_from_middle_ms"] = fromMiddle;
    state.counters["100_pages_down_near_end_ms"] = nearEnd;
    state.counters["thumb_drop_ms"] = thumbs;
    state.counters["growth_beyond_table_MB"] = peak - table;
}
BENCHMARK(BM_ScrollLongTrace)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
