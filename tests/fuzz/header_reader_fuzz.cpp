// Fuzz target of the trace information header's reader (libFuzzer): any
// input may only load, or raise the archive's exceptions; the header must
// then still print as text. A crash, a sanitizer report or any other
// exception is a finding.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
//         -DOSTRELVA_FUZZ=ON -DOSTRELVA_SANITIZE=ON -DOSTRELVA_BUILD_TESTS=OFF -DOSTRELVA_BUILD_BENCH=OFF
//   ninja -C build-fuzz header_reader_fuzz
//   build-fuzz/bin/header_reader_fuzz -max_total_time=120 corpus-header/
#include "fileinfo/HdrHeaderFileInfo.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CHdrHeaderFileInfo header;
    try {
        CMemFile file;
        if (size)
            file.Write(data, static_cast<UINT>(size));
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        header.Serialize(ar);
    } catch (const CArchiveException&) {
    } catch (const CFileException&) {
    }
    header.ExportText();
    return 0;
}
