// The trace statistics a sample file stores, read as they stand (opening
// the file through the document counts what they lack), and the statistics
// of the same trace counted afresh, to compare them with.
#pragma once

#include "app/tracedoc/TraceStatistics.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "support/ArchiveBytes.h"

namespace testsupport {

struct SStoredStatistics
{
    int pages = 0;          // the trace's pages
    bool whole = false;     // a collection per page, each collected and counted
    DWORD counted = 0;      // pages counted, as stored
    Bytes bytes;            // the stored form
};

inline SStoredStatistics ReadStoredStatistics(const char* path, ITraceDocumentHost* host = nullptr)
{
    SStoredStatistics stored;
    CTransfersDoc doc(host);
    CFile file(path, CFile::modeRead | CFile::shareDenyWrite);
    doc.SetSampleFile(&file);
    {
        CArchive ar(&file, CArchive::load);
        doc.Serialize(ar);
        ar.Close();
    }
    CTraceStatistics& statistics = doc.GetStatistics();
    stored.pages = doc.GetStore().GetPageCount();
    stored.whole = statistics.IsWhole(stored.pages) != FALSE;
    stored.counted = statistics.GetPagesCounted();
    stored.bytes = StoreBytes([&](CArchive& ar) { statistics.Serialize(ar); });
    doc.SetSampleFile(nullptr);
    return stored;
}

// Every page of the trace at path counted on this thread, in the stored
// form.
inline Bytes CountedStatistics(const char* path, ITraceDocumentHost* host = nullptr)
{
    CTransfersDoc doc(host);
    if (!doc.OnOpenDocument(path))
        return {};
    CTraceStatistics& statistics = doc.GetStatistics();
    statistics.RemoveAll();
    statistics.Reset(doc.GetStore().GetPageCount());
    statistics.SetThreads(1);
    statistics.Build(nullptr, nullptr, "", FALSE);
    return StoreBytes([&](CArchive& ar) { statistics.Serialize(ar); });
}

} // namespace testsupport
