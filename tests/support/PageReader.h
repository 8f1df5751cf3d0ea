// Reads the page part of a sample file from bytes, as a trace document does
// when it opens a trace and a viewer then goes through its pages: the u32
// offset of the page table at byte 0; the page table there; the inventory
// and statistics records behind it; then every page's capture memories read
// back from the file and built into items, and released again.
//
// Shared by the page reader's fuzz target and the regression test that
// replays the inputs kept from fuzzing. Damaged input raises the file
// layer's exceptions (CArchiveException for what the file holds; a page
// whose records are said to be on the board raises CUserException, since
// no board holds them); nothing else may happen to it.
#pragma once

#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/Archive.h"
#include "platform/File.h"

#include <cstddef>

namespace testsupport {

// Pages built at most (a table may name many).
constexpr int kReadPagesAtMost = 16;

// The number of pages built. The document is made with the host given
// (nullptr for none).
inline int ReadPagePart(const BYTE* data, size_t size, ITraceDocumentHost* host = nullptr)
{
    CMemFile file;
    file.SetFilePath("page-part.smp");
    if (size > 0)
        file.Write(data, static_cast<UINT>(size));
    file.SeekToBegin();
    CTransfersDoc doc(host);
    doc.SetSampleFile(&file);
    CTraceStore& store = doc.GetStore();
    int built = 0;
    {
        CArchive ar(&file, CArchive::load);
        ar.m_strFileName = file.GetFilePath();
        DWORD offset = 0;
        ar >> offset;
        store.ReadPageTable(offset, &ar);
        doc.GetInventory().Serialize(ar);
        doc.GetStatistics().Serialize(ar);
    }
    for (int p = 0; p < store.GetPageCount() && p < kReadPagesAtMost; ++p) {
        store.LoadPage(p, CTracePage::kLockNumbering);
        store.GetPage(p)->Unlock(CTracePage::kLockNumbering);
        store.ReleasePage(p);
        ++built;
    }
    doc.SetSampleFile(nullptr);
    return built;
}

} // namespace testsupport
