// The rules the trace information header read from any bytes keeps: the
// fuzz target (tests/fuzz/header_reader_fuzz.cpp) reads every input through
// them, and the header tests replay the inputs kept in
// tests/data/header-reader-regressions. The input loads or is refused
// through the archive's or the file's exceptions (any other escapes to the
// caller), and the header, loaded or half loaded, still prints as text.
#pragma once

#include "fileinfo/HdrHeaderFileInfo.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"

#include <cstddef>
#include <cstdint>

namespace headerchecks {

// True when the header loaded whole.
inline bool CheckInput(const uint8_t* data, size_t size)
{
    CHdrHeaderFileInfo header;
    bool loaded = false;
    try {
        CMemFile file;
        if (size)
            file.Write(data, static_cast<UINT>(size));
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        header.Serialize(ar);
        loaded = true;
    } catch (const CArchiveException&) {
    } catch (const CFileException&) {
    }
    header.ExportText();
    return loaded;
}

} // namespace headerchecks
