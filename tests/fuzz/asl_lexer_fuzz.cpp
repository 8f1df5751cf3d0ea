// Fuzz target of the ASL lexer and compiler (libFuzzer): any input is
// written as a script file and lexed to its end (asltest::InputFault,
// tests/asl/LexerChecks.h), its tokens keeping the rules written there;
// then it is compiled as a whole script (asltest::CompileFault, tests/asl/
// CompileChecks.h), the compile keeping the rules written there. A crash, a
// sanitizer report or a broken rule (the target aborts) is a finding; keep
// the input in tests/data/asl-lexer-regressions, where pendrow_tests
// replays it. The scripts of tests/data/asl/compile are the seeds that
// mutations start from.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
//         -DOSTRELVA_FUZZ=ON -DOSTRELVA_SANITIZE=ON -DOSTRELVA_BUILD_TESTS=OFF -DOSTRELVA_BUILD_BENCH=OFF
//   ninja -C build-fuzz asl_lexer_fuzz
//   build-fuzz/bin/asl_lexer_fuzz -max_total_time=600 -max_len=4096 corpus-asl/ tests/data/asl-lexer-regressions/ \
//         tests/data/asl/compile/
#include "asl/CompileChecks.h"
#include "asl/LexerChecks.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string fault = asltest::InputFault(data, size);
    if (fault.empty())
        fault = asltest::CompileFault(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "%zu bytes: %s\n", size, fault.c_str());
        std::abort();
    }
    return 0;
}
