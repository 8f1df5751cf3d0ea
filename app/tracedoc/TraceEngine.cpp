#include "app/tracedoc/TraceEngine.h"

#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/tracedoc/TransferList.h"

namespace {

// The browsing holder bit, with which the counts load a page.
constexpr WORD kBrowseBits = 0x0002;

} // namespace

CTraceEngine::CTraceEngine() = default;

CTraceEngine::~CTraceEngine() = default;

int CTraceEngine::GetPageCount() const
{
    return m_pStore ? m_pStore->GetPageCount() : 0;
}

CTracePage* CTraceEngine::GetPage(int page) const
{
    return m_pStore ? m_pStore->GetPage(page) : nullptr;
}

void CTraceEngine::remember(int page)
{
    for (INT_PTR i = 0; i < m_remembered.GetSize(); ++i) {
        if (m_remembered[i] == static_cast<UINT>(page))
            return;
    }
    m_remembered.Add(static_cast<UINT>(page));
}

int CTraceEngine::EnsurePageLoaded(int page, WORD bits, BOOL remember)
{
    CTracePage* p = GetPage(page);
    if (!p)
        return 0;
    if (p->GetTransfers()) {
        p->Lock(bits);
        return 1;
    }
    if (!m_pStore->LoadPage(page, bits) || !p->GetTransfers())
        return 0;
    if (remember)
        this->remember(page);
    return 1;
}

CTransferList* CTraceEngine::GetPageTransfers(int page, WORD bits, BOOL remember)
{
    if (!EnsurePageLoaded(page, bits, remember))
        return nullptr;
    return m_pStore->GetPageTransfers(page);
}

CUSBTransfer* CTraceEngine::GetTransfer(int page, int index, WORD bits)
{
    if (!EnsurePageLoaded(page, bits, TRUE))
        return nullptr;
    return m_pStore->GetTransfer(page, index);
}

CUSBSplit* CTraceEngine::GetSplit(int page, int index, WORD bits)
{
    if (!EnsurePageLoaded(page, bits, TRUE))
        return nullptr;
    return m_pStore->GetSplit(page, index);
}

CUSBTransaction* CTraceEngine::GetTransaction(int page, int index, WORD bits)
{
    if (!EnsurePageLoaded(page, bits, TRUE))
        return nullptr;
    return m_pStore->GetTransaction(page, index);
}

CUSBPacket* CTraceEngine::GetPacket(int page, int index, WORD bits)
{
    if (!EnsurePageLoaded(page, bits, TRUE))
        return nullptr;
    return m_pStore->GetPacket(page, index);
}

int CTraceEngine::GetPageTransferCount(int page)
{
    return EnsurePageLoaded(page, kBrowseBits, TRUE) ? m_pStore->GetTransferCount(page) : 0;
}

int CTraceEngine::GetPageSplitCount(int page)
{
    if (!EnsurePageLoaded(page, kBrowseBits, TRUE))
        return 0;
    if (CTransferList* list = m_pStore->GetPageTransfers(page))
        list->BuildSplitList();
    return m_pStore->GetSplitCount(page);
}

int CTraceEngine::GetPageTransactionCount(int page)
{
    if (!EnsurePageLoaded(page, kBrowseBits, TRUE))
        return 0;
    if (CTransferList* list = m_pStore->GetPageTransfers(page))
        list->BuildTransactionList();
    return m_pStore->GetTransactionCount(page);
}

int CTraceEngine::GetPageRowCount(int page) const
{
    return m_pStore ? m_pStore->GetItemCountOfPage(page) : 0;
}

BOOL CTraceEngine::ReleasePage(int page, WORD bits)
{
    CTracePage* p = GetPage(page);
    if (!p)
        return FALSE;
    p->Unlock(bits);
    return m_pStore->ReleasePage(page);
}

void CTraceEngine::ClearRememberedHolds(WORD bits)
{
    for (INT_PTR i = 0; i < m_remembered.GetSize(); ++i) {
        if (CTracePage* p = GetPage(static_cast<int>(m_remembered[i])))
            p->Unlock(bits);
    }
}

void CTraceEngine::ReleaseUnheldPages()
{
    for (INT_PTR i = m_remembered.GetSize() - 1; i >= 0; --i) {
        const int page = static_cast<int>(m_remembered[i]);
        CTracePage* p = GetPage(page);
        if (!p) {
            m_remembered.RemoveAt(i);
            continue;
        }
        if (p->IsLocked())
            continue;
        m_pStore->ReleasePage(page);
        m_remembered.RemoveAt(i);
    }
}
