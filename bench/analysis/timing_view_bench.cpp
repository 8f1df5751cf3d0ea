// One paint of the timing diagram: a 1280 x 1024 view showing all twelve
// signals, composed off screen as the window does at every scroll step.
// Goal: under 16 ms on one core, whatever the capture's length (the range
// argument: samples in the capture).
//
// It draws with the toolkit, so it needs a display; without one it says so
// and ends.
#include "app/analysis/TADocument.h"
#include "app/analysis/ui/TAFileDoc.h"
#include "app/analysis/ui/TAView.h"

#include "bench/support/GuiBenchMain.h"

#include <benchmark/benchmark.h>

#include <wx/frame.h>

namespace {

// A full-speed capture of the given length: a square wave on the lines,
// an event every 100 samples.
void fillTimingCapture(CTADoc& doc, int samples)
{
    CTAExtractedData& data = doc.GetExtractedData();
    for (int i = 0; i < samples / 8; ++i) {
        data.AddSample(CTAExtractedData::LineDPlus, 0x33);
        data.AddSample(CTAExtractedData::LineDMinus, 0xCC);
        data.AddSample(CTAExtractedData::LineRcv, 0x33);
    }
    data.AddSamplingStretch(samples - 1, CTAExtractedData::SpeedFull);
    data.AddDeviceSpeedStretch(samples - 1, CTAExtractedData::SpeedFull);
    for (int end = 99; end < samples; end += 100)
        data.AddEvent(end, static_cast<BYTE>((end / 100) % 13));
    data.SetSampleCount(samples);
    data.SetTrigger(samples / 2);
    data.SetDisplayInfo(0, samples, samples / 2);
    data.SetTimeScale(1.0);
}

void BM_TimingViewPaint(benchmark::State& state)
{
    CTAViewerConfig config;
    config.SetDisplayedCount(12);
    config.SetColumnWidth(10);
    config.SetOption(CTAViewerConfig::OptionShowGrid, 1);
    auto* doc = new CTADocument(&config);
    fillTimingCapture(doc->GetRecord(), static_cast<int>(state.range(0)));
    CTAView::SetFrameMaker([](wxDocument*, wxView*) {
        return new wxFrame(nullptr, wxID_ANY, "timing", wxDefaultPosition, wxSize(1280, 1024));
    });
    auto* view = new CTAView;
    view->SetDocument(doc);
    view->OnCreate(doc, 0);
    view->OnUpdate(nullptr, nullptr);
    for (auto _ : state) {
        const wxBitmap& picture = view->ComposeFrame(wxSize(1280, 1024));
        benchmark::DoNotOptimize(picture.GetWidth());
    }
    // The window goes with its frame; document and view are left to the
    // end of the program.
    if (wxWindow* frame = view->GetFrame())
        frame->Destroy();
}
BENCHMARK(BM_TimingViewPaint)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunGuiBenchmarks(argc, argv, "timing_view_bench");
}
