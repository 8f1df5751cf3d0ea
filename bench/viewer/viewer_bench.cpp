// The trace window on a long trace: what a user feels when a trace of ten
// million packets opens and is browsed. The trace pane loads only the rows
// its window shows, so every figure here should stay the same whatever the
// trace's length.
//
// A sample file of at least 10 million packets (low/full-speed traffic
// behind a high-speed hub: frames with SOFs, control reads, interrupt polls
// answered or NAKed, short bulk transfers, split transactions to a
// full-speed device; about four capture records a packet) is written once
// by a child process. Then:
//
//   BM_OpenAndBrowse: the pane is made over the opened document (its first
//     rows), jumps to the end, and pages down 100 times from the start;
//     counters give each time and the resident memory (the page table, the
//     peak, the growth beyond the table).
//   BM_ScreenAnywhere/<mask>: one screen of 60 rows anywhere in the trace
//     (a new place every iteration): the rows loaded from the engine, laid
//     out and painted into a bitmap, at the transaction (3), split (7),
//     transfer (15) and packet (1) levels. Aim: under 5 ms. The first visit of a place also
//     builds its page from the sample file; that time is the counter
//     first_visit_ms.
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
#include "support/CaptureBuilder.h"
#include "support/SampleTraceFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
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

using namespace capture_test;

constexpr int kPageRecords = 0x10000;
constexpr int kDistinctPages = 8;
constexpr int kScreenRows = 60;
constexpr double kPackets = 10e6;

// Traffic behind a high-speed hub: the full-speed devices' transactions go
// as split transactions, the hub itself answers at high speed.
void ScriptHubTraffic(CCaptureBuilder& b, size_t maxRecords, unsigned seed)
{
    constexpr BYTE kIn = 0x69, kOut = 0xE1, kSetup = 0x2D, kData0 = 0xC3, kData1 = 0x4B, kAck = 0xD2, kNak = 0x5A,
                   kNyet = 0x96;
    b.SetPort(1);
    const std::vector<BYTE> getDescriptor = {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00};
    std::uint32_t x = seed * 2246822519u + 11;
    int frame = static_cast<int>(seed & 0x7FF);
    while (b.Records(1).size() + 96 <= maxRecords) {
        x = x * 1664525u + 1013904223u;
        b.Sof(frame, kHigh);
        frame = (frame + 1) & 0x7FF;
        switch ((x >> 24) % 8) {
        case 0:  // a control read of the hub
            b.Transaction(kSetup, 1, 0, kData0, getDescriptor, kAck, kHigh);
            b.Transaction(kIn, 1, 0, kData1, {0x12, 0x01, 0x00, 0x02}, kAck, kHigh);
            b.Transaction(kOut, 1, 0, kData1, {}, kAck, kHigh);
            break;
        case 1:
        case 2:  // an interrupt poll of the full-speed device, NAKed
            b.Split(1, false, 2, 0, 0, 3);
            b.Transaction(kIn, 5, 1, kAck, kHigh);
            b.Split(1, true, 2, 0, 0, 3);
            b.Transaction(kIn, 5, 1, kNyet, kHigh);
            break;
        case 3:  // its answer: a short report through the hub
            b.Split(1, false, 2, 0, 0, 3);
            b.Transaction(kIn, 5, 1, kAck, kHigh);
            b.Split(1, true, 2, 0, 0, 3);
            b.Transaction(kIn, 5, 1, (x & 1) ? kData1 : kData0, {static_cast<BYTE>(x), 0, 0, 0}, kNoPid, kHigh);
            break;
        case 4:  // a high-speed bulk IN NAKed
            b.Transaction(kIn, 6, 2, kNak, kHigh);
            break;
        default:  // short high-speed bulk OUT
            b.Transaction(kOut, 6, 3, (x & 2) ? kData1 : kData0, {static_cast<BYTE>(x >> 8), 1, 2}, kAck, kHigh);
            break;
        }
    }
    b.Finish();
}

const std::vector<bench_support::SPageSource>& Sources()
{
    static const std::vector<bench_support::SPageSource> sources =
        bench_support::MakeSources(ScriptHubTraffic, kDistinctPages, kPageRecords);
    return sources;
}

// The sample file, written once for the run and removed at its end.
struct STraceFile
{
    std::string path;
    DWORD tableOffset = 0;
    double records = 0;
    double packets = 0;

    STraceFile()
    {
        Sources();
        path = bench_support::TemporaryTracePath("viewer");
        tableOffset = bench_support::WriteTraceInChild(path, kPackets, Sources(), kPageRecords);
        for (const bench_support::SPageSource& s : Sources()) {
            records += s.port1->GetRecordCount();
            packets += s.counts[4];
        }
    }
    ~STraceFile() { std::remove(path.c_str()); }
};

const STraceFile& TraceFile()
{
    static const STraceFile file;
    return file;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The opened trace: the document over the sample file, as the program
// opens it (its page table read, no page built).
struct SOpenTrace
{
    CFile file;
    CTransfersDoc doc;

    SOpenTrace() : file(TraceFile().path.c_str(), CFile::modeReadWrite)
    {
        bench_support::AttachSampleFile(doc, file, TraceFile().tableOffset);
    }
    ~SOpenTrace() { doc.SetSampleFile(nullptr); }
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
    state.counters["records/packet"] = TraceFile().packets > 0 ? TraceFile().records / TraceFile().packets : 0.0;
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
        for (auto _ : state) {
            // A new place: its pages are built first (counted apart), then
            // the screen is loaded from them, laid out and painted.
            state.PauseTiming();
            pane.SetFirstItem(anywhere(places));
            const auto t0 = std::chrono::steady_clock::now();
            pane.FillRows(FALSE, FALSE);
            firstLoad += Seconds(t0);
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
    // The benchmark's own options first, so the toolkit sees none of them.
    benchmark::Initialize(&argc, argv);
    // The trace is written before the toolkit starts, by a child process.
    TraceFile();
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "viewer_bench: no display to draw on; run it under a display (xvfb-run).\n");
        return 0;
    }
    // A GUI application: the panes are made in real windows.
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv) || !wxTheApp || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "viewer_bench: the toolkit did not start.\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
