#include "app/tracedoc/ExtractionDocument.h"

#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/tracedoc/TraceDocumentHost.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TransfersDoc.h"

#include <cstring>

CExtractionDocument::CExtractionDocument(ITraceDocumentHost* host) : m_pDocument(std::make_unique<CTransfersDoc>(host))
{
    m_pDocument->GetStore().SetCaptureHost(host);
}

CExtractionDocument::~CExtractionDocument()
{
    // The pages refer to the run engine's images: they go first.
    m_pDocument->GetStore().DeleteAllPages();
}

CTraceStore& CExtractionDocument::GetStore()
{
    return m_pDocument->GetStore();
}

CTraceInventory& CExtractionDocument::GetInventory()
{
    return m_pDocument->GetInventory();
}

SCaptureParameters& CExtractionDocument::GetInformation()
{
    return m_pDocument->GetCaptureConditions();
}

CCapturePatternSettings& CExtractionDocument::GetCapturePatterns()
{
    return m_pDocument->GetCapturePatternSettings();
}

void CExtractionDocument::SetStoreOption(ICaptureMemory* engine)
{
    m_pDocument->GetEngine().SetStoreOption(engine);
}

BOOL CExtractionDocument::DecodePage(int page)
{
    try {
        return m_pDocument->GetEngine().EnsurePageLoaded(page, 2, TRUE) != 0 ? TRUE : FALSE;
    } catch (const CException&) {
        return FALSE;
    }
}

void CExtractionDocument::ReleaseDecodedPages()
{
    CTraceStore& store = m_pDocument->GetStore();
    for (int p = 0; p < store.GetPageCount(); ++p) {
        CTracePage* page = store.GetPage(p);
        if (page->m_nState == CTracePage::StateOnBoard)
            continue;
        page->ReleaseTransfers();
        page->ClearRecordGroups();
        page->DropMemories();
        page->m_nState = CTracePage::StateOnBoard;
    }
}

void CExtractionDocument::ResetStatistics(int pages)
{
    m_pDocument->GetStatistics().Reset(pages);
}

void CExtractionDocument::SetNavigatorTotals(DWORD items, DWORD second, DWORD third, DWORD fourth)
{
    CTraceNavigator& navigator = m_pDocument->GetNavigator();
    navigator.SetWord(0, items);
    navigator.SetWord(1, second);
    navigator.SetWord(2, third);
    navigator.SetWord(3, fourth);
    CTracePosition start;
    start.Reset();
    navigator.SetTriggerCursor(start);
    navigator.SetXCursor(start);
    navigator.SetYCursor(start);
}

void CExtractionDocument::SetLink(const BYTE id[16])
{
    SRunIdentifier link;
    std::memcpy(&link.data1, id, 4);
    std::memcpy(&link.data2, id + 4, 2);
    std::memcpy(&link.data3, id + 6, 2);
    std::memcpy(link.data4, id + 8, 8);
    m_pDocument->SetTALink(link);
    m_pDocument->SetRunId(link);
}

BOOL CExtractionDocument::DumpRawMemory(const char* path)
{
    try {
        return m_pDocument->GetEngine().DumpRawMemory(path);
    } catch (const CException&) {
        return FALSE;
    }
}

BOOL CExtractionDocument::WriteSampleFile(CArchive& ar)
{
    return m_pDocument->WriteFreshCapture(ar);
}
