// CTraceEngine: the part of the trace document through which the rest of
// the program reaches the items of an open trace.
//
// A trace is kept as pages in the document's trace store; only the pages in
// use have their items in memory. Each user of a page holds it with a bit
// of its own (2 browsing, 4 searching, 8 statistics...) and lets it go
// again; a page whose last holder let go may be released, so memory follows
// the pages in use rather than the length of the trace. The engine
// remembers which pages it loaded so that it can release them.
#pragma once

#include "platform/Collections.h"
#include "platform/Types.h"

class CTracePage;
class CTraceStore;
class CTransferList;
class CUSBPacket;
class CUSBSplit;
class CUSBTransaction;
class CUSBTransfer;

class CTraceEngine
{
public:
    CTraceEngine();
    virtual ~CTraceEngine();
    CTraceEngine(const CTraceEngine&) = delete;
    CTraceEngine& operator=(const CTraceEngine&) = delete;

    void SetStore(CTraceStore* store) { m_pStore = store; }
    CTraceStore* GetStore() const { return m_pStore; }

    int GetPageCount() const;
    CTracePage* GetPage(int page) const;

    // Nonzero when the page's items are in memory afterwards: a page in
    // memory is held with bits; another is loaded by the store with bits
    // and, with remember, noted among the remembered pages (once). 0 for a
    // page outside the table.
    int EnsurePageLoaded(int page, WORD bits, BOOL remember);
    // The page's items after EnsurePageLoaded (page, bits, TRUE): transfer
    // index of the transfer list, or entry index of the time-ordered split,
    // transaction or packet list; nullptr out of range.
    CUSBTransfer* GetTransfer(int page, int index, WORD bits);
    CUSBSplit* GetSplit(int page, int index, WORD bits);
    CUSBTransaction* GetTransaction(int page, int index, WORD bits);
    CUSBPacket* GetPacket(int page, int index, WORD bits);
    CTransferList* GetPageTransfers(int page, WORD bits, BOOL remember);

    // Counts of the page's transfer list (loading it with bit 2).
    int GetPageTransferCount(int page);
    int GetPageSplitCount(int page);
    int GetPageTransactionCount(int page);
    // Packet-level items of the page: its last minus its first item index,
    // plus one (nothing is loaded).
    int GetPageRowCount(int page) const;

    // Clears bits on the page and asks the store to release it when no
    // holder is left. The store's answer; FALSE out of range.
    BOOL ReleasePage(int page, WORD bits);
    // Clears bits on every remembered page.
    void ClearRememberedHolds(WORD bits);
    // Releases, from the last to the first, every remembered page that no
    // holder keeps, and forgets it.
    void ReleaseUnheldPages();
    int GetRememberedCount() const { return static_cast<int>(m_remembered.GetSize()); }

private:
    void remember(int page);

    CTraceStore* m_pStore = nullptr;
    CUIntArray m_remembered;
};
