// Fuzz targets of the sample file's record readers (libFuzzer): the content
// summary, the content statistics and the trace inventory, each read from
// the input and written again. Built once per reader (OSTRELVA_FUZZ_READER
// names the reader function). Any input may only load or raise the file
// layer's exceptions; a crash, a sanitizer report, any other exception, an
// input slower than the time limit or one that needs more memory than the
// limit is a finding. Inputs that found something are kept under
// tests/data/<reader>-reader-regressions/, which the capture tests replay,
// with the starting inputs (record_reader_seeds).
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
//         -DOSTRELVA_FUZZ=ON -DOSTRELVA_SANITIZE=ON -DOSTRELVA_BUILD_TESTS=OFF -DOSTRELVA_BUILD_BENCH=OFF
//   ninja -C build-fuzz summary_reader_fuzz statistics_reader_fuzz inventory_reader_fuzz record_reader_seeds
//   build-fuzz/bin/record_reader_seeds corpus/
//   build-fuzz/bin/statistics_reader_fuzz -timeout=5 -rss_limit_mb=1024 -max_total_time=300 \
//         corpus/statistics/ tests/data/statistics-reader-regressions/
#include "platform/Exceptions.h"
#include "support/RecordReaders.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        testsupport::OSTRELVA_FUZZ_READER(data, size);
    } catch (const CArchiveException&) {
    } catch (const CFileException&) {
    }
    return 0;
}
