// Fuzz target of the performance-analyzer projects (libFuzzer): the first
// byte chooses what the rest is read as: the expression list's stream
// (every expression then converted, checked and evaluated), a stored form
// evaluated directly, or the advanced (.app) or easy (.epp) project file
// (tests/app/projects/PerformanceProjectChecks.h). A crash, a sanitizer
// report or a hang is a finding; keep findings in
// tests/data/performance-project-regressions as NAME.bin, where
// projects_tests replays them.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
//         -DOSTRELVA_FUZZ=ON -DOSTRELVA_SANITIZE=ON -DOSTRELVA_BUILD_TESTS=OFF -DOSTRELVA_BUILD_BENCH=OFF
//   ninja -C build-fuzz performance_project_fuzz
//   build-fuzz/bin/performance_project_fuzz -max_total_time=120 corpus-performance/ \
//         tests/data/performance-project-regressions
#include "tests/app/projects/PerformanceProjectChecks.h"

#include "platform/MessageBox.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static platform::ScriptedMessageBoxes quiet;
    quiet.Clear();
    performancechecks::CheckInput(data, size);
    return 0;
}
