// Fuzz target of the trace information header's reader (libFuzzer): any
// input may only load, or raise the archive's exceptions; the header must
// then still print as text (tests/fileinfo/HeaderInputChecks.h). A crash, a
// sanitizer report or any other exception is a finding; keep findings in
// tests/data/header-reader-regressions as NAME.bin, where garnice_tests
// replays them.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
//         -DOSTRELVA_FUZZ=ON -DOSTRELVA_SANITIZE=ON -DOSTRELVA_BUILD_TESTS=OFF -DOSTRELVA_BUILD_BENCH=OFF
//   ninja -C build-fuzz header_reader_fuzz
//   build-fuzz/bin/header_reader_fuzz -max_total_time=120 corpus-header/ tests/data/header-reader-regressions
#include "tests/fileinfo/HeaderInputChecks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    headerchecks::CheckInput(data, size);
    return 0;
}
