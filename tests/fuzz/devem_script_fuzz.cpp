// Fuzz target of the device-emulation scripts (libFuzzer): any input is
// compiled and, when it compiles, imported into every kind of emulation
// document, which must store and read back
// (tests/app/emulation/DevEmScriptChecks.h). A crash, a sanitizer report or
// a failed check is a finding; keep findings in
// tests/data/devem-script-regressions as NAME.bin.
//
//   ./scripts/ostrelva-dev fuzz     (a clang build with the fuzz targets in build-fuzz/)
//   ninja -C build-fuzz devem_script_fuzz
//   build-fuzz/bin/devem_script_fuzz -max_total_time=120 corpus-script/ tests/data/devem-script-regressions
#include "tests/app/emulation/DevEmScriptChecks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    devemscriptchecks::CheckScript(data, size);
    return 0;
}
