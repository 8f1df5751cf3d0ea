#include "app/viewer/TraceItemAccess.h"

#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/capture/TransferList.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/viewer/TraceCursors.h"

using tracecursors::HoldBitsOfLoadMode;

CTraceItemAccess::CTraceItemAccess(CTraceEngine& engine) : m_engine(engine)
{
}

int CTraceItemAccess::FindItems(int first, int rows, int& work, DWORD mask, BOOL headersHidden)
{
    return m_engine.PrepareRows(first, rows, work, mask, headersHidden);
}

CUSBTransfer* CTraceItemAccess::FindTransferAt(int i, int& page, int& index)
{
    return m_engine.GetTransferRow(i, page, index);
}

CUSBSplit* CTraceItemAccess::FindSplitAt(int i, int& page, int& index)
{
    return m_engine.GetSplitRow(i, page, index);
}

CUSBTransaction* CTraceItemAccess::FindTransactionAt(int i, int& page, int& index)
{
    return m_engine.GetTransactionRow(i, page, index);
}

CUSBPacket* CTraceItemAccess::FindPacketAt(int i, int& page, int& index)
{
    return m_engine.GetPacketRow(i, page, index);
}

int CTraceItemAccess::ConvertPositionToView(const CTracePosition& pos)
{
    return m_engine.GetRowNumber(pos, TRUE);
}

CUSBTransfer* CTraceItemAccess::GetTransfer(int page, int index, int loadMode)
{
    return m_engine.GetTransfer(page, index, HoldBitsOfLoadMode(loadMode));
}

CUSBSplit* CTraceItemAccess::GetSplit(int page, int index, int loadMode)
{
    return m_engine.GetSplit(page, index, HoldBitsOfLoadMode(loadMode));
}

CUSBTransaction* CTraceItemAccess::GetTransaction(int page, int index, int loadMode)
{
    return m_engine.GetTransaction(page, index, HoldBitsOfLoadMode(loadMode));
}

CUSBPacket* CTraceItemAccess::GetPacket(int page, int index, int loadMode)
{
    return m_engine.GetPacket(page, index, HoldBitsOfLoadMode(loadMode));
}

int CTraceItemAccess::GetPageCount() const
{
    return m_engine.GetPageCount();
}

int CTraceItemAccess::GetTransferCount(int page)
{
    return m_engine.GetPageTransferCount(page);
}

int CTraceItemAccess::GetSplitCount(int page)
{
    return m_engine.GetPageSplitCount(page);
}

int CTraceItemAccess::GetTransactionCount(int page)
{
    return m_engine.GetPageTransactionCount(page);
}

int CTraceItemAccess::GetPacketCount(int page)
{
    // One row a packet or bus event, known without building the page.
    return m_engine.GetPageRowCount(page);
}

int CTraceItemAccess::GetPageFirstNumber(int page) const
{
    const CTraceStore* store = m_engine.GetStore();
    if (!store || page < 0 || page >= store->GetPageCount())
        return -1;
    return store->GetFirstItemIndex(page);
}

BOOL CTraceItemAccess::GetSearchSource(const CTraceSearchDefinition& definition, CTransferList*& list,
                                       CTracePosition& pos)
{
    return m_engine.SearchPage(definition, list, pos);
}

int CTraceItemAccess::AnalyzeIndexes(CIndexCheckProgress* progress)
{
    CTraceStore* store = m_engine.GetStore();
    const int pages = m_engine.GetPageCount();
    if (!store)
        return 0;
    CIndexCheckProgress* shown = pages > kQuietIndexCheckPages ? progress : nullptr;
    if (shown)
        shown->Start(pages, "Analyzing Indexes ...");
    int rebuilt = 0;
    for (int p = 0; p < pages; ++p) {
        CTracePage* page = m_engine.GetPage(p);
        if (page) {
            CTransferList* list = m_engine.GetPageTransfers(p, CTraceEngine::HoldSave, FALSE);
            const int transfers = list ? list->GetCount() : 0;
            // A page with edits keeps its items: rebuilding would drop them.
            if (list && transfers != page->GetTopCount() && !page->IsModified()) {
                page->Unlock(CTraceEngine::HoldSave);
                if (store->UnloadPage(p)) {
                    store->LoadPage(p, CTraceEngine::HoldSave);
                    ++rebuilt;
                } else {
                    page->Lock(CTraceEngine::HoldSave);
                }
            }
            m_engine.ReleasePage(p, CTraceEngine::HoldSave);
        }
        if (shown && !shown->Step())
            break;
    }
    if (shown)
        shown->End();
    return rebuilt;
}
