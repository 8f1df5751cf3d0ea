// Fuzz target of the device-emulation files (libFuzzer): any input is read
// as an easy, an advanced and an OTG dual-role emulation file, and what
// loads is stored again and its commands encoded
// (tests/app/emulation/DevEmInputChecks.h). A crash, a sanitizer report or a
// failed check is a finding; keep findings in
// tests/data/devem-file-regressions as NAME.bin.
//
//   ./scripts/ostrelva-dev fuzz     (a clang build with the fuzz targets in build-fuzz/)
//   ninja -C build-fuzz devem_file_fuzz
//   build-fuzz/bin/devem_file_fuzz -max_total_time=120 corpus-devem/ tests/data/devem-file-regressions
#include "tests/app/emulation/DevEmInputChecks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    devemchecks::CheckInput(data, size);
    return 0;
}
