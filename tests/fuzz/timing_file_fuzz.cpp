// Fuzz target of the timing files (libFuzzer): any input is read as a
// timing document ("tas") and as the timing display configuration
// ("TA.cfg"), and what loads is asked the timing window's questions
// (tests/app/analysis/TimingInputChecks.h). A crash, a sanitizer report or
// a failed check is a finding; keep findings in
// tests/data/timing-file-regressions as NAME.bin.
//
//   ./scripts/ostrelva-dev fuzz     (a clang build with the fuzz targets in build-fuzz/)
//   ninja -C build-fuzz timing_file_fuzz
//   build-fuzz/bin/timing_file_fuzz -max_total_time=120 corpus-timing/ tests/data/timing-file-regressions
#include "tests/app/analysis/TimingInputChecks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    timingchecks::CheckInput(data, size);
    return 0;
}
