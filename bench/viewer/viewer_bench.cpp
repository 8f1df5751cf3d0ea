// The trace window on a long trace: what a user feels when a trace of ten
// or a hundred million packets opens and is browsed. The trace pane loads
// only the rows its window shows, so every figure here should stay the same
// whatever the trace's length.
//
// The traces are sample files of realistic mixed traffic (a high-speed bus
// with a hub: split transactions to full-speed devices, a disk, control
// reads; about 4.8 capture records a packet) written by the test capture
// builder and saved through the trace document, kept between runs in the
// benchmark data folder (support/DocumentTrace.h); each is opened through
// the document as the program opens it. Then:
//
//   BM_OpenToFirstScreen/<millions>: from the open to the first screen of
//     rows painted, on one core (the process is held to one processor);
//     the trace was saved after its first open, so the open has nothing to
//     build. Counters: open_ms (the document's open), first_screen_ms (open,
//     pane, rows, paint), the peak resident memory from the open on
//     (peak_MB: VmHWM, reset before the open) and what the open keeps
//     (open_MB).
//   BM_OpenAndBrowse: the pane is made over the opened document (its first
//     rows), jumps to the end, and pages down 100 times from the start;
//     counters give each time and the resident memory (the page table, the
//     peak, the growth beyond the table).
//   BM_ScreenAnywhere/<mask>: one screen of 60 rows anywhere in the trace
//     (a new place every iteration): the rows loaded from the engine, laid
//     out and painted into a bitmap, at the transaction (3), split (7),
//     transfer (15) and packet (1) levels, as a repaint or a scroll step
//     shows them again. Aim: under 5 ms. The first visit of a place builds
//     its pages from the sample file and loads its rows (first_visit_ms)
//     and paints them for the first time (first_paint_ms).
//
// It draws with the toolkit, so it needs a display (xvfb-run):
//
//   xvfb-run -a build/bin/viewer_bench
#include "app/capture/TracePage.h"
#include "app/model/ItemPools.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/RowLayout.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/ViewerTransfers.h"
#include "platform/File.h"
#include "support/DocumentTrace.h"
#include "support/SampleTraceFile.h"

#include "bench/support/GuiBenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sched.h>
#include <memory>
#include <random>
#include <string>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>

namespace {

constexpr int kScreenRows = 60;

const bench_support::STraceFacts& TraceFile()
{
    static const bench_support::STraceFacts facts = bench_support::BenchTrace(10, bench_support::TraceKind::Saved);
    return facts;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The opened trace: the document over the sample file, opened as the
// program opens it.
struct SOpenTrace
{
    CTransfersDoc doc{&bench_support::ProgramHost()};
    bool opened = false;

    explicit SOpenTrace(const std::string& path = TraceFile().path) { opened = doc.OnOpenDocument(path.c_str()) != FALSE; }
    ~SOpenTrace() { doc.CloseSampleFile(); }
};

// A top-level window holding one trace pane whose row window is tall
// enough for rows lines of the viewer's rows.
struct SWindow
{
    wxFrame* frame = nullptr;
    CTraceViewerPane* pane = nullptr;

    SWindow(CTransfersDoc& doc, int rows, int mask)
    {
        frame = new wxFrame(nullptr, wxID_ANY, "viewer_bench", wxDefaultPosition, wxSize(1400, 600));
        doc.GetNavigator().SetLevelMask(static_cast<BYTE>(mask));
        pane = new CTraceViewerPane(&doc, &doc.GetNavigator(), &doc.GetStore(), &doc.GetEngine(), &doc.m_strNote,
                                    &doc.m_strNoteTime, 0);
        pane->Create(592, frame);
        pane->SetVisibleLevels(mask);
        // The rows rectangle: the pane less its label line and scroll bars.
        const int rowHeight = pane->GetDisplaySettings()->m_nRowHeight;
        const int height = (rows - 2) * (rowHeight + viewer::kRowGap);
        pane->SetSize(0, 0, 1400, height + pane->GetRowsRect().top + 17);
    }
    // The pane goes now, while the document's items are there.
    ~SWindow()
    {
        pane->Destroy();
        frame->Destroy();
    }
    CViewerTransfers& Rows() const { return *pane->GetRowWindow(); }
};

// Holds the process to one processor while it lives.
struct SOneCore
{
    cpu_set_t before;
    SOneCore()
    {
        sched_getaffinity(0, sizeof(before), &before);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0; c < CPU_SETSIZE; ++c) {
            if (CPU_ISSET(c, &before)) {
                CPU_SET(c, &one);
                break;
            }
        }
        sched_setaffinity(0, sizeof(one), &one);
    }
    ~SOneCore() { sched_setaffinity(0, sizeof(before), &before); }
};

// Starts the process's peak resident memory (VmHWM) afresh from what it
// holds now.
void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_OpenToFirstScreen(benchmark::State& state)
{
    const bench_support::STraceFacts trace =
        bench_support::BenchTrace(static_cast<int>(state.range(0)), bench_support::TraceKind::Saved);
    CreateItemPools(60);
    double open = 0, first = 0, start = 0, opened = 0, peak = 0, openPeak = 0;
    size_t shown = 0;
    for (auto _ : state) {
        SOneCore oneCore;
        start = bench_support::StatusMegabytes("VmRSS");
        ResetPeakMemory();
        const auto t0 = std::chrono::steady_clock::now();
        SOpenTrace doc(trace.path);
        open = Seconds(t0);
        if (!doc.opened) {
            state.SkipWithError("the trace did not open");
            break;
        }
        opened = bench_support::StatusMegabytes("VmRSS");
        openPeak = bench_support::StatusMegabytes("VmHWM");
        SWindow window(doc.doc, 25, 15);
        const wxSize size = window.Rows().GetClientSize();
        wxBitmap bitmap(size.x, size.y, 24);
        wxMemoryDC dc(bitmap);
        window.Rows().DrawAll(dc, size);
        first = Seconds(t0);
        shown = window.pane->GetRows().size();
        peak = bench_support::StatusMegabytes("VmHWM");
        state.SetIterationTime(first);
    }
    ReleaseItemPools();
    state.counters["packets"] = trace.packets;
    state.counters["pages"] = trace.pages;
    state.counters["records/packet"] = trace.recordsPerPacket;
    state.counters["rows_shown"] = static_cast<double>(shown);
    state.counters["open_ms"] = open * 1e3;
    state.counters["first_screen_ms"] = first * 1e3;
    state.counters["rss_before_MB"] = start;
    state.counters["open_MB"] = opened - start;
    state.counters["open_peak_MB"] = openPeak;
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_OpenToFirstScreen)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_OpenAndBrowse(benchmark::State& state)
{
    CreateItemPools(60);
    TraceFile();
    double firstRows = 0, lastRows = 0, pageDown = 0, start = 0, table = 0, peak = 0, packets = 0;
    int pages = 0;
    size_t shown = 0;
    for (auto _ : state) {
        start = bench_support::StatusMegabytes("VmRSS");
        SOpenTrace trace;
        pages = trace.doc.GetStore().GetPageCount();
        packets = trace.doc.GetStore().GetPage(pages - 1)->m_nEndPacket;
        table = bench_support::StatusMegabytes("VmRSS");

        auto t0 = std::chrono::steady_clock::now();
        SWindow window(trace.doc, 25, 15);
        firstRows = Seconds(t0);
        shown = window.pane->GetRows().size();

        t0 = std::chrono::steady_clock::now();
        window.pane->OnRowsVScroll(wxEVT_SCROLL_BOTTOM, 0);
        lastRows = Seconds(t0);

        window.pane->OnRowsVScroll(wxEVT_SCROLL_TOP, 0);
        t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 100; ++i)
            window.pane->OnRowsVScroll(wxEVT_SCROLL_PAGEDOWN, 0);
        pageDown = Seconds(t0) / 100;
        peak = bench_support::StatusMegabytes("VmRSS");
    }
    ReleaseItemPools();
    state.counters["packets"] = packets;
    state.counters["pages"] = pages;
    state.counters["records/packet"] = TraceFile().recordsPerPacket;
    state.counters["rows_shown"] = static_cast<double>(shown);
    state.counters["first_rows_ms"] = firstRows * 1e3;
    state.counters["jump_to_end_ms"] = lastRows * 1e3;
    state.counters["page_down_ms"] = pageDown * 1e3;
    state.counters["page_table_MB"] = table - start;
    state.counters["rss_peak_MB"] = peak;
    state.counters["growth_beyond_table_MB"] = peak - table;
    state.counters["VmHWM_MB"] = bench_support::StatusMegabytes("VmHWM");
}
BENCHMARK(BM_OpenAndBrowse)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ScreenAnywhere(benchmark::State& state)
{
    const int mask = static_cast<int>(state.range(0));
    CreateItemPools(60);
    {
        SOpenTrace trace;
        SWindow window(trace.doc, kScreenRows, mask);
        CTraceViewerPane& pane = *window.pane;
        const wxSize size = window.Rows().GetClientSize();
        wxBitmap bitmap(size.x, size.y, 24);
        wxMemoryDC dc(bitmap);
        const int total = pane.GetTotalRowCount();
        std::mt19937 places(7);
        std::uniform_int_distribution<int> anywhere(0, std::max(0, total - 1));
        size_t rows = 0;
        double firstLoad = 0, load = 0, paint = 0;
        double firstPaint = 0;
        for (auto _ : state) {
            // A new place: its pages are built, its rows loaded and painted
            // once (counted apart); then the screen is loaded, laid out and
            // painted again, as each repaint and scroll step does.
            state.PauseTiming();
            pane.SetFirstItem(anywhere(places));
            const auto t0 = std::chrono::steady_clock::now();
            pane.FillRows(FALSE, FALSE);
            firstLoad += Seconds(t0);
            const auto tp = std::chrono::steady_clock::now();
            window.Rows().DrawAll(dc, size);
            firstPaint += Seconds(tp);
            state.ResumeTiming();
            const auto t1 = std::chrono::steady_clock::now();
            pane.FillRows(FALSE, FALSE);
            load += Seconds(t1);
            const auto t2 = std::chrono::steady_clock::now();
            window.Rows().DrawAll(dc, size);
            paint += Seconds(t2);
            rows += pane.GetRows().size();
        }
        const double n = state.iterations() ? static_cast<double>(state.iterations()) : 1.0;
        state.counters["rows_a_screen"] = static_cast<double>(rows) / n;
        state.counters["first_visit_ms"] = firstLoad * 1e3 / n;
        state.counters["first_paint_ms"] = firstPaint * 1e3 / n;
        state.counters["load_ms"] = load * 1e3 / n;
        state.counters["layout_paint_ms"] = paint * 1e3 / n;
        state.counters["rows_total"] = total;
    }
    ReleaseItemPools();
}
BENCHMARK(BM_ScreenAnywhere)->Arg(3)->Arg(7)->Arg(15)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The ten-million-packet trace is written before the toolkit starts, by
    // a child process (a longer one when its benchmark first needs it).
    return benchsupport::RunGuiBenchmarks(argc, argv, "viewer_bench", [] { TraceFile(); });
}
