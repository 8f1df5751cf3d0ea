// Fuzz target of the sample file's page reader (libFuzzer): the page table,
// the page records of every version with their content summaries and
// groups, the inventory and statistics records, and every page's capture
// memories read back and built. Any input may only load or raise the file
// layer's exceptions; a crash, a sanitizer report or any other exception is
// a finding. Inputs that found something are kept under
// tests/data/page-reader-regressions/, which the capture tests replay,
// with the starting inputs (page_reader_seeds) and a few of the corpus
// fuzzing grew from them.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
//         -DOSTRELVA_FUZZ=ON -DOSTRELVA_SANITIZE=ON -DOSTRELVA_BUILD_TESTS=OFF -DOSTRELVA_BUILD_BENCH=OFF
//   ninja -C build-fuzz page_reader_fuzz page_reader_seeds
//   build-fuzz/bin/page_reader_seeds corpus/
//   build-fuzz/bin/page_reader_fuzz -max_total_time=300 corpus/ tests/data/page-reader-regressions/
#include "platform/Exceptions.h"
#include "support/PageReader.h"
#include "support/TestHosts.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The program around the document: the store's view filter.
    static testsupport::CTraceHost host;
    try {
        testsupport::ReadPagePart(data, size, &host);
    } catch (const CArchiveException&) {
    } catch (const CFileException&) {
    } catch (const CUserException&) {
    }
    return 0;
}
