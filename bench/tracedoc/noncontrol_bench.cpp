// The non-control transfer view over a long trace of bulk and interrupt
// traffic whose store pages keep their item words: the view's pages built
// from the words without assembling a transfer, a screen of rows anywhere,
// and the jump to the end.
//
// The trace: full-speed traffic of three devices between SOFs (bulk IN
// reads of full packets ending short with NAKs between, bulk OUT writes,
// interrupt IN reports, now and then a control read), scripted with the
// test capture builder and placed in a simulated board's memory. Every
// store page is built once before the figures (so that each keeps its item
// words, as after an open), then let go.
//
//   BM_NonControlIndexBuild/<millions of packets>: CNCXTransfers::Build in
//     index mode on one thread. Counters: packets, view_pages,
//     Mpackets_per_s.
//   BM_NonControlScreen/<millions of packets>: the rows of one screen
//     (GetZuvDataRows) at 20 places spread over the trace, and the jump to
//     the end (the rows before the last row). Counters: worst_screen_ms,
//     mean_screen_ms, end_ms.
//   BM_NonControlViewerRows/<millions of packets>: the viewer's way, a
//     screen prepared for drawing (PrepareRows) at 20 scroll numbers and a
//     thumb dropped at the end. Counters as above, and pages_assembled.
//
//   build/bin/tracedoc_bench --benchmark_filter=NonControl
#include "app/exerciser/EndpointConfig.h"
#include "app/model/DisplaySettings.h"
#include "app/model/ItemPools.h"
#include "app/tracedoc/NCXTransfers.h"
#include "app/tracedoc/TraceEngine.h"
#include "support/StoreFixture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

using namespace capture_test;

namespace {

// Screen budget of the viewer's row window in pixels.
constexpr int kScreenBudget = 1000;

void ScriptBulkAndInterrupt(CCaptureBuilder& b, size_t packets)
{
    b.SetPort(1);
    std::uint32_t x = 2654435761u;
    auto next = [&] {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
    };
    const std::vector<BYTE> full(64, 0x5A);
    const std::vector<BYTE> shortPacket(13, 0x33);
    const std::vector<BYTE> report(8, 0x01);
    BYTE toggle = kData0;
    auto flip = [&] {
        const BYTE t = toggle;
        toggle = toggle == kData0 ? kData1 : kData0;
        return t;
    };
    size_t written = 0;
    int frame = 0;
    while (written < packets) {
        b.Sof(frame++ & 0x7FF, kFull);
        ++written;
        const int device = 2 + static_cast<int>(next() % 3);
        switch (next() % 16) {
        case 0:
            b.Transaction(kSetup, device, 0, kData0, {0x80, 6, 0, 1, 0, 0, 18, 0}, kAck, kFull);
            b.Transaction(kIn, device, 0, kData1, std::vector<BYTE>(18, 0x12), kAck, kFull);
            b.Transaction(kOut, device, 0, kData1, {}, kAck, kFull);
            written += 9;
            break;
        case 1:
        case 2:
            b.Transaction(kIn, device, 1 + static_cast<int>(next() % 3), kNak, kFull);
            written += 2;
            break;
        case 3:
            b.Transaction(kIn, device, 3, flip(), report, kAck, kFull);
            written += 3;
            break;
        case 4:
        case 5:
        case 6: {
            const int n = 1 + static_cast<int>(next() % 4);
            for (int i = 0; i < n; ++i)
                b.Transaction(kOut, device, 2, flip(), i + 1 == n ? shortPacket : full, kAck, kFull);
            written += 3 * static_cast<size_t>(n);
            break;
        }
        default: {
            const int n = 1 + static_cast<int>(next() % 8);
            for (int i = 0; i < n; ++i) {
                if (next() % 6 == 0) {
                    b.Transaction(kIn, device, 1, kNak, kFull);
                    written += 2;
                }
                b.Transaction(kIn, device, 1, flip(), i + 1 == n ? shortPacket : full, kAck, kFull);
                written += 3;
            }
            break;
        }
        }
    }
    b.Finish();
}

// A trace document over the scripted capture, its store pages built once,
// the devices' endpoints configured.
class CBenchTrace : public CStoreFixture
{
public:
    explicit CBenchTrace(size_t packets)
    {
        ScriptBulkAndInterrupt(m_script, packets);
        Place(4000, 0x100, static_cast<DWORD>(std::min<size_t>(m_script.Records(1).size() * 2 + 0x10000, 0x7FFFFFFF)));
        m_doc = FreshDocument();
        CTraceStore& store = m_doc->GetStore();
        std::vector<BYTE> table(4096, 0);
        for (int p = 0; p < store.GetPageCount(); ++p) {
            if (!store.LoadPage(p, 2))
                continue;
            store.GetPage(p)->Unlock(2);
            store.ReleasePage(p);
        }
        for (int a = 2; a <= 4; ++a)
            for (int in = 0; in <= 1; ++in)
                for (int e = 1; e <= 3; ++e)
                    table[static_cast<size_t>(((a * 2 + in) * 16) + e)] = 1;
        CTraceInventory& inventory = m_doc->GetInventory();
        inventory.BuildEndpointLists(table.data());
        CEndpointConfig& config = m_doc->GetEndpointConfig();
        config.SetInventory(&inventory);
        // Both directions of each endpoint, whichever the traffic uses.
        for (BYTE a = 2; a <= 4; ++a)
            for (BYTE d = 1; d <= 2; ++d) {
                config.AddEntry(a, 1, d, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
                config.AddEntry(a, 2, d, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
                config.AddEntry(a, 3, d, CEndpointConfig::kTypeInterrupt, 64, FALSE, TRUE);
            }
        Engine().SetDisplaySettings(&m_settings);
        Engine().SetViewFilter(nullptr);
        Engine().GetZuvBuilder().SetEngine(&Engine());
    }

    CTraceEngine& Engine() { return m_doc->GetEngine(); }
    double Packets()
    {
        const int last = Engine().GetZuvPageCount() - 1;
        return last >= 0 ? Engine().GetZuvPage(last)->m_nEndPacket : 0.0;
    }

    CDisplaySettings m_settings;
    std::unique_ptr<CTransfersDoc> m_doc;
};

// One trace of each size for the whole run (they take a while to make).
CBenchTrace& TraceOf(int millions)
{
    static std::map<int, std::unique_ptr<CBenchTrace>> traces;
    auto& trace = traces[millions];
    if (!trace) {
        CreateItemPools(60);
        trace = std::make_unique<CBenchTrace>(static_cast<size_t>(millions) * 1000000);
    }
    return *trace;
}

double Milliseconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

void BM_NonControlIndexBuild(benchmark::State& state)
{
    CBenchTrace& trace = TraceOf(static_cast<int>(state.range(0)));
    CNCXTransfers& builder = trace.Engine().GetZuvBuilder();
    if (!builder.IsIndexMode()) {
        state.SkipWithError("the store pages keep no item words");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!builder.BuildFromIndex())
            state.SkipWithError("the build failed");
        seconds = Milliseconds(t0) / 1000;
        state.SetIterationTime(seconds);
    }
    const double packets = trace.Packets();
    state.counters["packets"] = packets;
    state.counters["view_pages"] = trace.Engine().GetZuvPageCount();
    state.counters["Mpackets_per_s"] = seconds > 0 ? packets / seconds / 1e6 : 0.0;
}
BENCHMARK(BM_NonControlIndexBuild)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_NonControlScreen(benchmark::State& state)
{
    CBenchTrace& trace = TraceOf(static_cast<int>(state.range(0)));
    CTraceEngine& engine = trace.Engine();
    if (engine.GetZuvPageCount() == 0 && !engine.GetZuvBuilder().Build()) {
        state.SkipWithError("no view pages");
        return;
    }
    const int lastRow = engine.GetZuvPage(engine.GetZuvPageCount() - 1)->GetLastRow();
    double worst = 0, total = 0, end = 0;
    int screens = 0;
    size_t entries = 0;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            int start = static_cast<int>(static_cast<long long>(lastRow) * i / 20);
            const auto t0 = std::chrono::steady_clock::now();
            auto rows = engine.GetZuvDataRows(start, kScreenBudget, TRUE);
            const double ms = Milliseconds(t0);
            entries += rows->entries.size();
            worst = std::max(worst, ms);
            total += ms;
            ++screens;
        }
        int start = lastRow;
        const auto t0 = std::chrono::steady_clock::now();
        auto rows = engine.GetZuvDataRowsBefore(start, kScreenBudget, TRUE);
        end = Milliseconds(t0);
        entries += rows->entries.size();
        state.SetIterationTime(worst / 1000);
    }
    state.counters["worst_screen_ms"] = worst;
    state.counters["mean_screen_ms"] = screens ? total / screens : 0.0;
    state.counters["end_ms"] = end;
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_NonControlScreen)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The viewer's way: the rows of a screen prepared for drawing at a scroll
// number (PrepareRows, 40 rows) at 20 places, and a thumb dropped at the
// end (the last item's number, the item there, its screen).
void BM_NonControlViewerRows(benchmark::State& state)
{
    CBenchTrace& trace = TraceOf(static_cast<int>(state.range(0)));
    CTraceEngine& engine = trace.Engine();
    if (engine.GetZuvPageCount() == 0 && !engine.GetZuvBuilder().Build()) {
        state.SkipWithError("no view pages");
        return;
    }
    trace.m_settings.m_nVisibleLevels = 15;
    engine.SetZuvViewEnabled(TRUE);
    const int lastRow = engine.GetZuvPage(engine.GetZuvPageCount() - 1)->GetLastRow();
    double worst = 0, total = 0, end = 0;
    int screens = 0;
    int items = 0;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            const int first = static_cast<int>(static_cast<long long>(lastRow) * i / 20);
            int packets = 0;
            const auto t0 = std::chrono::steady_clock::now();
            items += engine.PrepareRows(first, 40, packets, 15, TRUE);
            const double ms = Milliseconds(t0);
            worst = std::max(worst, ms);
            total += ms;
            ++screens;
        }
        const auto t0 = std::chrono::steady_clock::now();
        CTracePosition last;
        engine.GetLastVisibleTransfer(last);
        const int number = engine.GetRowNumber(last, TRUE);
        CTracePosition at;
        engine.ZuvPositionFromRowNumber(at, number);
        int packets = 0;
        items += engine.PrepareRows(number, 40, packets, 15, TRUE);
        end = Milliseconds(t0);
        state.SetIterationTime(worst / 1000);
    }
    state.counters["worst_screen_ms"] = worst;
    state.counters["mean_screen_ms"] = screens ? total / screens : 0.0;
    state.counters["end_ms"] = end;
    state.counters["items"] = items;
    // View pages assembled on the way (none in index mode).
    state.counters["pages_assembled"] = engine.GetLoadedZuvPageCount();
    engine.SetZuvViewEnabled(FALSE);
}
BENCHMARK(BM_NonControlViewerRows)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace
