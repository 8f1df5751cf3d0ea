// Fuzz target of the trace sample file's reader (libFuzzer): the whole
// file through the trace document (signature header, navigator record,
// page table, every record the format revision admits, the information
// header), then every page built from what the file holds. Any input may
// only load or raise the file layer's exceptions; a crash, a sanitizer
// report or any other exception is a finding. Inputs that found something
// are kept under tests/data/sample-file-regressions/, which the trace
// document's tests replay.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
//         -DOSTRELVA_FUZZ=ON -DOSTRELVA_SANITIZE=ON -DOSTRELVA_BUILD_TESTS=OFF -DOSTRELVA_BUILD_BENCH=OFF
//   ninja -C build-fuzz sample_file_fuzz
//   mkdir -p corpus && cp resources/examples/example.smp tests/data/sample-file-regressions/*.bin corpus/
//   build-fuzz/bin/sample_file_fuzz -max_total_time=300 -timeout=10 -rss_limit_mb=2048 corpus/
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"
#include "support/SampleFileReader.h"
#include "support/ScriptedSystemFacts.h"
#include "support/TestHosts.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A quiet program: no message boxes, from the documents or their
    // headers.
    static testsupport::CModelHost program;
    static testsupport::CTraceHost host;
    static platform::ScriptedMessageBoxes boxes;
    static testsupport::CScriptedSystemFacts facts;
    program.quiet = true;
    host.quiet = true;
    boxes.Clear();
    try {
        testsupport::ReadSampleFile(data, size, &host);
    } catch (const CArchiveException&) {
    } catch (const CFileException&) {
    } catch (const CUserException&) {
    }
    return 0;
}
