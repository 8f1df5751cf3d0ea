// Painting an inrush curve: the strokes of a capture's 50,000 samples (and,
// to show that the drawing follows the plot's width, of a million) drawn
// into a plot 1,000 pixels wide with the toolkit, through the curve
// window's own stroke drawing (CCurveDcStrokes), as the window does on
// every repaint. Goal: under 5 ms a paint of
// 50,000 samples on one core.
//
// It draws with the toolkit, so it needs a display; without one it says so
// and ends.
#include "app/analysis/CurvePlot.h"
#include "app/analysis/ui/CurveStrokes.h"

#include "bench/support/GuiBenchMain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/pen.h>

namespace {

void BM_PaintCurve(benchmark::State& state)
{
    // A noisy decay, as a capture looks: many samples share every column.
    const int count = static_cast<int>(state.range(0));
    CCurveData curve;
    std::vector<int32_t> samples(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[static_cast<size_t>(i)] =
            static_cast<int32_t>(40 + 1000 * std::exp(-i * 10.0 / count) + (i * 7919 % 13));
    curve.SetSamples(samples);
    curveplot::SWindow window = curveplot::InitialWindow(curve);
    const CRect client(0, 0, 1061, 440);
    const CRect plot = curveplot::PlotRect(client);
    wxBitmap picture(client.Width(), client.Height(), 24);
    for (auto _ : state) {
        wxMemoryDC dc(picture);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        dc.SetPen(wxPen(wxColour(0, 200, 0), 1));
        CCurveDcStrokes strokes(dc);
        curveplot::PlotCurve(curve, window, plot, strokes);
        strokes.Finish();
        dc.SelectObject(wxNullBitmap);
    }
}
BENCHMARK(BM_PaintCurve)->Arg(50000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunGuiBenchmarks(argc, argv, "curve_bench");
}
