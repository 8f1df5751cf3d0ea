// Fuzz target of the table report file (libFuzzer): every input is read as
// a ".rpt" file (header and tables) and, when read, stored, laid out and
// drawn (tests/app/reports/ReportFileChecks.h). A crash, a sanitizer report
// or a broken rule is a finding; keep findings in
// tests/data/report-file-regressions as NAME.bin.
//
//   ./scripts/ostrelva-dev fuzz     (clang, -DOSTRELVA_FUZZ=ON, into build-fuzz/)
//   ninja -C build-fuzz report_file_fuzz
//   build-fuzz/bin/report_file_fuzz -max_total_time=120 corpus-reports/ tests/data/report-file-regressions
#include "tests/app/reports/ReportFileChecks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    reportchecks::CheckInput(data, size);
    return 0;
}
