// Fuzz target of ASL decoding (libFuzzer): the sample scripts of
// tests/data/asl/decode, compiled once, decode every input as a transfer's
// data and as a descriptor of each type the script defines (the input's
// first byte as the interface class). Decoding keeps its rules
// (asltest::DecodeFault, tests/asl/DecodeChecks.h): a crash, a sanitizer
// report or a broken rule (the target aborts) is a finding; keep the input
// in tests/data/asl-decode-regressions, where pendrow_tests replays it.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
//         -DOSTRELVA_FUZZ=ON -DOSTRELVA_SANITIZE=ON -DOSTRELVA_BUILD_TESTS=OFF -DOSTRELVA_BUILD_BENCH=OFF
//   ninja -C build-fuzz asl_decode_fuzz
//   build-fuzz/bin/asl_decode_fuzz -max_total_time=600 -max_len=4096 corpus-asl-decode/ \
//         tests/data/asl-decode-regressions/
#include "asl/DecodeChecks.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#ifndef OSTRELVA_ASL_SAMPLES
#error "OSTRELVA_ASL_SAMPLES names the folder of the sample scripts"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static asltest::SampleEngines engines(OSTRELVA_ASL_SAMPLES);
    const std::string fault = engines.DecodeFault(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "%zu bytes: %s\n", size, fault.c_str());
        std::abort();
    }
    return 0;
}
