// Fuzz target of the project settings streams (libFuzzer): the first byte
// chooses the easy or the advanced capture project's settings and the
// board type, the rest is read as their stream
// (tests/app/projects/ProjectStreamChecks.h). A crash, a sanitizer report
// or a broken rule is a finding; keep findings in
// tests/data/project-stream-regressions as NAME.bin.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
//         -DOSTRELVA_FUZZ=ON -DOSTRELVA_SANITIZE=ON -DOSTRELVA_BUILD_TESTS=OFF -DOSTRELVA_BUILD_BENCH=OFF
//   ninja -C build-fuzz project_stream_fuzz
//   build-fuzz/bin/project_stream_fuzz -max_total_time=120 corpus-projects/ \
//         tests/data/project-stream-regressions
#include "tests/app/projects/ProjectStreamChecks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    projectchecks::CheckInput(data, size);
    return 0;
}
