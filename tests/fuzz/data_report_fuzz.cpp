// Fuzz target of the viewer data report's .vdr reader (libFuzzer): any
// input is opened as a report file. It is either refused or, when opened,
// every line reads at the row widths of the views, the data lines of each
// block add up to its payload, and block jumps stay inside the report
// (tests/app/reports/DataReportChecks.h). A crash, a sanitizer report or a
// broken rule is a finding; keep findings in
// tests/data/data-report-regressions as NAME.bin, where reports_tests
// replays them.
//
//   ./scripts/ostrelva-dev fuzz     (clang, -DOSTRELVA_FUZZ=ON, into build-fuzz/)
//   scripts/run-fuzz-targets data_report_fuzz
#include "tests/app/reports/DataReportChecks.h"

#include "platform/MessageBox.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static platform::ScriptedMessageBoxes boxes;
    datareportchecks::CheckInput(data, size, boxes);
    return 0;
}
