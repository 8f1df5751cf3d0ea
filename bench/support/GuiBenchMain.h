// The main of a benchmark program that draws into real windows or pictures:
// the benchmark's options are read first (so the toolkit sees none of them),
// the toolkit is started with an application object of its own, the
// benchmarks run, and the toolkit is shut down again. Without a display the
// program says so and ends without running anything.
//
//   int main(int argc, char** argv) { return benchsupport::RunGuiBenchmarks(argc, argv, "chart_bench"); }
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/init.h>

namespace benchsupport {

// beforeToolkit runs after the options are read and before the toolkit
// starts (e.g. to write a large sample file in a child process).
inline int RunGuiBenchmarks(int argc, char** argv, const char* name,
                            const std::function<void()>& beforeToolkit = {})
{
    benchmark::Initialize(&argc, argv);
    if (beforeToolkit)
        beforeToolkit();
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "%s: no display to draw on; run it under a display (xvfb-run).\n", name);
        return 0;
    }
    // Windows and top-level frames need the toolkit's application object.
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv) || !wxTheApp || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "%s: the toolkit did not start.\n", name);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}

} // namespace benchsupport
