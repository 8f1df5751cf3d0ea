// Fuzz target of the descriptor records (libFuzzer): any input is read as a
// stored scanner tree under both file versions and parsed by every
// descriptor record (tests/app/descriptors/DescriptorInputChecks.h). A
// crash, a sanitizer report or a failed check is a finding; keep findings
// in tests/data/descriptor-stream-regressions as NAME.bin.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
//         -DOSTRELVA_FUZZ=ON -DOSTRELVA_SANITIZE=ON -DOSTRELVA_BUILD_TESTS=OFF -DOSTRELVA_BUILD_BENCH=OFF
//   ninja -C build-fuzz descriptor_stream_fuzz
//   build-fuzz/bin/descriptor_stream_fuzz -max_total_time=120 corpus-descriptors/ \
//         tests/data/descriptor-stream-regressions
#include "tests/app/descriptors/DescriptorInputChecks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    descriptorchecks::CheckInput(data, size);
    return 0;
}
