// A fresh capture's trace written as a sample file: its pages stay on the
// board (read through the run engine when the trace is opened), so the file
// holds the page table and the trace's parts only.
#include "app/capture/TraceStore.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/Archive.h"
#include "platform/File.h"

void CTraceEngine::SetStoreOption(ICaptureMemory* runEngine)
{
    if (m_pStore)
        m_pStore->SetRunEngine(runEngine);
}

BOOL CTraceEngine::DumpRawMemory(const char* path)
{
    return m_pStore && path ? m_pStore->SaveRamFormat(path) : FALSE;
}

BOOL CTransfersDoc::WriteFreshCapture(CArchive& ar, BOOL pageData)
{
    CFile* file = ar.GetFile();
    if (!file)
        return FALSE;
    ar.Flush();
    file->SeekToBegin();
    m_header.Initialize(kType, kVersionRecords);
    m_header.Serialize(ar);
    m_store.SetPageForm(CTraceStore::kFormRecords);
    m_navigator.SetShowNonControlTransfers(static_cast<DWORD>(m_bShowNonControl));
    m_navigator.Serialize(ar);
    ar.Flush();
    // Without page data the table follows the navigator.
    DWORD table = static_cast<DWORD>(file->GetPosition());
    if (pageData && !m_store.SaveAll(&ar, &table))
        return FALSE;
    // A table the user cancelled leaves no file to open.
    if (!m_store.WritePageTable(table, &ar))
        return FALSE;
    m_navigator.PatchPageTableOffset(static_cast<LONG>(table), ar);
    ar << CString() << CString();
    m_inventory.Serialize(ar);
    m_decoderAssignments.Serialize(ar);
    SerializeTALink(ar);
    m_statistics.Serialize(ar);
    m_endpointConfig.Serialize(ar);
    m_engine.SerializeZuvPages(ar);
    // No information header: the run identifier alone.
    ar << static_cast<DWORD>(0);
    m_runId.Serialize(ar);
    m_capturePatterns.Serialize(ar);
    serializeCaptureConditions(ar);
    m_navigator.GetBookmarks()->Serialize(ar);
    ar.Flush();
    m_bSaveSucceeded = TRUE;
    return TRUE;
}
