// The payload report window over a report of a million payloads: its first
// screen once the document has copied and opened the report (goal: under
// 0.3 s: the layout of every payload, the first window of rows and the
// picture drawn), one row scrolled by the Down key (goal: 10 ms: the window
// of rows loaded, the picture moved, the new row drawn and shown), and the
// statistical summary's first showing (it counts every payload).
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" taskset -c 2 build/bin/payloadreport_view_bench
//
// The report looks like a capture of a full-speed device: bulk transfers of
// 64-byte payloads with a short last one on two endpoints, 8-byte interrupt
// reports and control transfers of 8 and 18 bytes, over three addresses, in
// the program's description (transaction type, device address, endpoint;
// transfer, transaction, packet and split numbers). It is written into the
// temporary folder once and removed at the end. The window is 1200 by 900
// pixels on the display's desktop width.
#include "bench/support/GuiBenchMain.h"

#include "payloadreport/TallyraDoc.h"
#include "payloadreport/TallyraView.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <wx/evtloop.h>
#include <wx/frame.h>

namespace {

constexpr int kViewBenchPayloads = 1000000;

// The document the view is shown with: the program's three parameters and
// four sub-parameters, their captions only.
class CViewBenchDoc : public CTallyraDoc
{
public:
    CViewBenchDoc()
    {
        SetMaxParams(3);
        SetMaxSubParams(4);
        SetParamCaption(0, "Transaction Type");
        SetParamCaption(1, "Device Address");
        SetParamCaption(2, "Endpoint");
        SetSubParamCaption(0, "Transfer");
        SetSubParamCaption(1, "Transaction");
        SetSubParamCaption(2, "Packet");
        SetSubParamCaption(3, "Split");
        AddParamIDTypeName(0, "IN", 0);
        AddParamIDTypeName(0, "OUT", 1);
        AddParamIDTypeName(0, "SETUP", 2);
        // The summary's pages, as the program describes them.
        SetSTRPageNumbers(2);
        SetPageInfo(0, "Transactions", 923);
        for (int p = 0; p < 3; ++p)
            SetPageColInfo(0, p, ptParam, p);
        SetPageCountBase(0, ptPayloadSize, -1);
        SetPageInfo(1, "Transfers", 925);
        SetPageColInfo(1, 0, ptParam, 1);
        SetPageColInfo(1, 1, ptParam, 2);
        SetPageCountBase(1, ptSubParam, 0);
    }
};

class CViewBenchReport
{
public:
    CViewBenchReport()
    {
        m_folder = std::filesystem::temp_directory_path() / ("ostrelva-bench-" + std::to_string(::getpid()) + "-view");
        std::filesystem::create_directories(m_folder);
        m_path = (m_folder / "capture.rpt").string();
        CViewBenchDoc builder;
        builder.SetTallyraFilePathName(m_path.c_str());
        std::mt19937 random(173);
        std::vector<BYTE> bytes(64);
        CDWordArray params, subs;
        params.SetSize(3);
        subs.SetSize(4);
        DWORD transfer = 0, transaction = 0, packet = 0;
        int added = 0;
        while (added < kViewBenchPayloads) {
            const unsigned kind = random() % 10;
            const DWORD address = 1 + random() % 3;
            int count = 1, last = 8, size = 8;
            DWORD type = 0, endpoint = 0;
            if (kind < 7) {  // a bulk transfer of 1 to 64 payloads
                type = random() % 2;  // IN or OUT
                endpoint = type == 0 ? 1 : 2;
                count = 1 + static_cast<int>(random() % 64);
                size = 64;
                last = 1 + static_cast<int>(random() % 64);
            } else if (kind < 9) {  // an interrupt report
                endpoint = 3;
                size = last = 8;
            } else {  // a control transfer: the setup stage and its data
                type = 2;
                count = 2;
                last = 18;
            }
            ++transfer;
            for (int i = 0; i < count && added < kViewBenchPayloads; ++i, ++added) {
                const int n = i + 1 == count ? last : size;
                for (int b = 0; b < n; ++b)
                    bytes[static_cast<size_t>(b)] = static_cast<BYTE>(random());
                params[0] = type;
                params[1] = address;
                params[2] = endpoint;
                subs[0] = transfer;
                subs[1] = ++transaction;
                subs[2] = packet += 3;
                subs[3] = 0;
                builder.AddDataPayLoad(params, subs, bytes.data(), static_cast<DWORD>(n));
            }
        }
        builder.Finish();
    }
    ~CViewBenchReport()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    const std::string& Path() const { return m_path; }
    std::string Folder() const { return m_folder.string(); }

private:
    std::filesystem::path m_folder;
    std::string m_path;
};

CViewBenchReport& ViewReport()
{
    static CViewBenchReport report;
    return report;
}

void PumpViewBench()
{
    while (wxTheApp->Pending())
        wxTheApp->Dispatch();
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_ALL);
}

// A report window: the document copied and opened, then the view made and
// shown. Show() is what the first screen costs.
class CViewBenchWindow
{
public:
    CViewBenchWindow()
    {
        CTallyraView::SetFrameMaker([](wxDocument*, wxView*) -> wxFrame* {
            return new wxFrame(nullptr, wxID_ANY, "payload report", wxPoint(0, 0), wxSize(1200, 900));
        });
        m_doc = new CViewBenchDoc;
        m_doc->SetTempDir(ViewReport().Folder().c_str());
        m_opened = m_doc->OnOpenDocument(ViewReport().Path());
    }
    ~CViewBenchWindow()
    {
        m_doc->DeleteAllViews();
        if (!m_view)
            delete m_doc;
        PumpViewBench();
        CTallyraView::SetFrameMaker(nullptr);
    }
    bool Opened() const { return m_opened; }
    CTallyraView* Show()
    {
        m_view = new CTallyraView;
        m_view->SetDocument(m_doc);
        if (!m_view->OnCreate(m_doc, 0))
            return nullptr;
        PumpViewBench();
        m_doc->UpdateAllViews();
        return m_view;
    }

private:
    CViewBenchDoc* m_doc = nullptr;
    CTallyraView* m_view = nullptr;
    bool m_opened = false;
};

void BM_FirstScreenOfMillionPayloads(benchmark::State& state)
{
    ViewReport();
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<CViewBenchWindow>();
        if (!window->Opened()) {
            state.SkipWithError("the report did not open");
            return;
        }
        state.ResumeTiming();
        CTallyraView* view = window->Show();
        if (!view || !view->GetPicture().IsOk()) {
            state.SkipWithError("no picture drawn");
            return;
        }
        state.PauseTiming();
        state.counters["rows"] = view->GetTotalRows();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstScreenOfMillionPayloads)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_OneRowScrolled(benchmark::State& state)
{
    CViewBenchWindow window;
    CTallyraView* view = window.Opened() ? window.Show() : nullptr;
    if (!view) {
        state.SkipWithError("the report did not open");
        return;
    }
    // Somewhere in the middle, then row by row down as the key moves it.
    view->ScrollToRow(view->GetTotalRows() / 2);
    for (auto _ : state) {
        view->OnKey(WXK_DOWN, false);
        benchmark::DoNotOptimize(view->GetFirstVisibleRow());
    }
    state.counters["rows/page"] = view->GetRowsPerPage();
}
BENCHMARK(BM_OneRowScrolled)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

void BM_SummaryFirstShown(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<CViewBenchWindow>();
        CTallyraView* view = window->Opened() ? window->Show() : nullptr;
        if (!view) {
            state.SkipWithError("the report did not open");
            return;
        }
        state.ResumeTiming();
        view->ShowSTSReport(true);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SummaryFirstShown)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunGuiBenchmarks(argc, argv, "payloadreport_view_bench");
}
