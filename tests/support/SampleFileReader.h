// Reading a whole sample file from bytes as the trace document reads it,
// then building every page: what the sample-file fuzz target runs and the
// test that replays the inputs kept from it.
#pragma once

#include "app/tracedoc/TransfersDoc.h"
#include "platform/Archive.h"
#include "platform/File.h"

#include <cstddef>
#include <cstdint>

namespace testsupport {

// Raises the file layer's exceptions for damaged input. The document is
// made with the host given (nullptr for none).
inline void ReadSampleFile(const uint8_t* data, size_t size, ITraceDocumentHost* host = nullptr)
{
    CMemFile file;
    file.SetFilePath("fuzz.smp");
    if (size > 0)
        file.Write(data, static_cast<UINT>(size));
    file.SeekToBegin();
    CTransfersDoc doc(host);
    doc.SetSampleFile(&file);
    {
        CArchive ar(&file, CArchive::load);
        doc.Serialize(ar);
        ar.Close();
    }
    if (!doc.GetSaveSucceeded())
        return;
    for (int p = 0; p < doc.GetStore().GetPageCount(); ++p) {
        if (doc.GetEngine().EnsurePageLoaded(p, 2, TRUE))
            doc.GetEngine().ReleasePage(p, 2);
    }
    doc.SetSampleFile(nullptr);
}

} // namespace testsupport
