// A live chart's step: one point of twelve series appended (GoForward) and
// the chart drawn again into a picture of 500 x 300 pixels, the window size
// the meters open their charts with. The meters feed a chart every 250 ms,
// a performance run every millisecond. Goal: under 2 ms a step on one core.
//
// It draws with the toolkit, so it needs a display; without one it says so
// and ends.
#include "app/analysis/ChartCtrl.h"

#include "bench/support/GuiBenchMain.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>

namespace {

void BM_GoForwardAndRepaint(benchmark::State& state)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "chart", wxDefaultPosition, wxSize(500, 300));
    auto* chart = new CMorvenalChart;
    chart->Create(frame, 12, 25, 500);
    chart->SetHItemsNo(10);
    std::array<CString, 12> legends;
    for (int s = 0; s < 12; ++s)
        legends[static_cast<size_t>(s)] = "Expression " + std::to_string(s) + " = 1234.567";
    chart->SetKeyLegends(legends.data());
    chart->SetVerticalScale(0, 769, 10.0);
    chart->SetGrid(TRUE);
    wxBitmap picture(500, 300);
    std::array<int64_t, 12> values{};
    int64_t step = 0;
    for (auto _ : state) {
        for (int s = 0; s < 12; ++s)
            values[static_cast<size_t>(s)] = (step * (s + 3) * 37) % 770;
        chart->SetLegends(legends.data());
        chart->GoForward(std::to_string(step).c_str(), values.data(), 0);
        wxMemoryDC dc(picture);
        chart->Draw(dc, wxSize(500, 300));
        dc.SelectObject(wxNullBitmap);
        ++step;
    }
    frame->Destroy();
}
BENCHMARK(BM_GoForwardAndRepaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunGuiBenchmarks(argc, argv, "chart_bench");
}
