// The trace store's walk over a whole trace: every page built once, its
// transfers handed to a visitor (whole, or a window at a time) and let go
// again, pages read back from the sample file built on worker threads.
#include "app/capture/PageTransactionWalk.h"
#include "app/capture/SplitTransferBuilder.h"
#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/capture/TransferList.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/ItemPools.h"
#include "app/model/ItemRecycling.h"
#include "platform/File.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// How long the calling thread waits for pages before it reports progress.
constexpr auto kProgressInterval = std::chrono::milliseconds(50);

} // namespace

BOOL CTraceStore::isReadBack(const CTracePage& page) const
{
    // A page of transfer lists is read whole from its record.
    if (m_nPageForm == kFormTransfers || !m_pSampleFile || page.GetTransfers())
        return FALSE;
    const BYTE state = page.m_nState;
    return state == CTracePage::StateRecorded || state == CTracePage::StateReleased ||
           state == CTracePage::StateWritten;
}

BOOL CTraceStore::isWalkedFromFile(const CTracePage& page) const
{
    // Workers open the file again by its path: only a file on disk.
    return isReadBack(page) && m_pSampleFile->IsOpen() && !m_pSampleFile->GetFilePath().IsEmpty();
}

struct CTraceStore::SWalkWorker
{
    explicit SWalkWorker(CFile& f) : file(f) {}
    CFile& file;
    SPageImages images;
    CSplitTransferBuilder builder{0, 0, 0, 0, 0};
};

CSamplingRam* CTraceStore::groupPage(int p, CFile& file, SPageImages& images, CSplitTransferBuilder& builder,
                                     bool markErrors) const
{
    const CTracePage& page = *m_pages[p];
    CSamplingRam* port1 = nullptr;
    CProtocolErrorRam* errors = nullptr;
    ReadPageMemories(file, page, kLoadViewDepth, images, port1, errors);
    builder.SetNumbersBefore(static_cast<DWORD>(page.m_nTransfersBefore), static_cast<DWORD>(page.m_nSplitsBefore),
                             static_cast<DWORD>(page.m_nTransactionsBefore), static_cast<DWORD>(page.m_nEventsBefore),
                             static_cast<DWORD>(page.m_nPacketsBefore));
    if (!markErrors && !page.m_nHasErrors)
        errors = nullptr;
    if (port1)
        builder.BuildStored(m_pCaptureInfo, errors, port1, nullptr);
    return port1;
}

BOOL CTraceStore::WalkPages(int first, int last, int threads, const PageVisitor& visit, const WalkProgress& progress)
{
    auto fromFile = [&](int p, SWalkWorker& worker) {
        const CTracePage& page = *m_pages[p];
        const CItemBlockCaches caches;
        CTransferList list;
        worker.builder.LimitKeptPackets(static_cast<size_t>(-1));
        if (groupPage(p, worker.file, worker.images, worker.builder)) {
            const int count = static_cast<int>(worker.builder.GetTransferCount());
            list.AllocateTransfers(count);
            if (m_bWalksBuildFacts)
                list.ReserveFacts(static_cast<size_t>(count), worker.builder.GetSplitCount(),
                                  worker.builder.GetTransactionCount(), worker.builder.GetPacketLevelCount());
            for (int i = 0; i < count; ++i) {
                worker.builder.GetTransfer(i, list.GetAt(i));
                if (m_bWalksBuildFacts)
                    list.AppendFacts(i + 1);
            }
        }
        prepareReadList(page, list);
        // A page read back waits for the view filter, which building it in
        // the store applies at once.
        list.ApplyFilterToNewItems(m_pViewSettings, CTransferList::FilterHides(m_pViewSettings, GetViewFilterSource(),
                                                                               viewerFilteringOn()));
        visit(p, list);
        list.RemoveAll();
    };
    auto own = [&](int p) {
        CTracePage* page = m_pages[p];
        const bool inMemory = page->GetTransfers() != nullptr;
        LoadPage(p, kWalkLock);
        if (CTransferList* list = page->GetTransfers())
            visit(p, *list);
        page->Unlock(kWalkLock);
        if (!inMemory)
            ReleasePage(p);
    };
    return walk(pageRange(first, last), threads, fromFile, own, progress);
}

BOOL CTraceStore::WalkPageTransactions(int p, CPageTransactionWalk& walk,
                                       const std::function<void(const STransactionVisit&)>& visit)
{
    const CTracePage* page = GetPage(p);
    if (!page || !isReadBack(*page) || page->m_nTrigger)
        return FALSE;
    // Read back as BuildPage reads it: a damaged page gives no items.
    if (IsPageDamaged(p) || m_pSampleFile->GetFilePath().IsEmpty())
        return TRUE;
    // The protocol errors mark packets only, which the walk does not give.
    bool grouped = false;
    const CString damage = ReadingFailure(
        [&] { grouped = groupPage(p, *m_pSampleFile, walk.GetImages(), walk.GetBuilder(), false) != nullptr; });
    if (!damage.IsEmpty()) {
        ReportDamagedPage(p, damage);
        return TRUE;
    }
    if (grouped)
        walk.GetBuilder().WalkTransactions(visit);
    return TRUE;
}

BOOL CTraceStore::WalkPageWindows(int first, int last, int threads, const WindowVisitor& visit,
                                  const WalkProgress& progress, int windowPackets)
{
    return WalkPageWindows(pageRange(first, last), threads, visit, progress, windowPackets);
}

BOOL CTraceStore::WalkPageWindows(const std::vector<int>& pages, int threads, const WindowVisitor& visit,
                                  const WalkProgress& progress, int windowPackets)
{
    return walkWindows(pages, threads, nullptr, visit, progress, windowPackets);
}

BOOL CTraceStore::WalkPageTransactionsOrWindows(int first, int last, int threads,
                                                const TransactionPageVisitor& visitPage,
                                                const WindowVisitor& visitWindow, const WalkProgress& progress,
                                                int windowPackets)
{
    return walkWindows(pageRange(first, last), threads, &visitPage, visitWindow, progress, windowPackets);
}

BOOL CTraceStore::walkWindows(const std::vector<int>& pages, int threads, const TransactionPageVisitor* visitPage,
                              const WindowVisitor& visit, const WalkProgress& progress, int windowPackets)
{
    windowPackets = std::max(windowPackets, 1);
    // A page read back: walked without items when asked, unless it holds
    // the trigger, whose build places the trigger position.
    auto readBack = [&](int p, SWalkWorker& worker) {
        if (visitPage && !m_pages[p]->m_nTrigger)
            visitTransactions(p, worker, *visitPage);
        else
            visitWindows(p, worker, windowPackets, visit);
    };
    std::unique_ptr<SWalkWorker> here;
    auto own = [&](int p) {
        CTracePage* page = m_pages[p];
        if (isReadBack(*page)) {
            // A sample file that is not on disk: read here all the same.
            if (!here)
                here = std::make_unique<SWalkWorker>(*m_pSampleFile);
            readBack(p, *here);
            return;
        }
        const bool inMemory = page->GetTransfers() != nullptr;
        LoadPage(p, kWalkLock);
        if (CTransferList* list = page->GetTransfers())
            visit(SPageWindow{p, 0, TRUE}, *list);
        page->Unlock(kWalkLock);
        if (!inMemory)
            ReleasePage(p);
    };
    return walk(pages, threads, readBack, own, progress);
}

void CTraceStore::visitTransactions(int p, SWalkWorker& worker, const TransactionPageVisitor& visit) const
{
    const CItemBlockCaches caches;
    CSplitTransferBuilder& builder = worker.builder;
    builder.SetWalkOnly(true, true);
    const bool grouped = groupPage(p, worker.file, worker.images, builder) != nullptr;
    visit(p, grouped ? &builder : nullptr);
}

void CTraceStore::visitWindows(int p, SWalkWorker& worker, int windowPackets, const WindowVisitor& visit) const
{
    const CItemBlockCaches caches;
    // The packets the grouping pass decoded are kept for the first window
    // only: kept for the whole page they would be the page's item tree again.
    CSplitTransferBuilder& builder = worker.builder;
    builder.SetWalkOnly(false);
    builder.LimitKeptPackets(static_cast<size_t>(windowPackets));
    const LONG count =
        groupPage(p, worker.file, worker.images, builder) ? static_cast<LONG>(builder.GetTransferCount()) : 0;
    auto items = [&] { return builder.GetNextPacketNumber() + builder.GetNextEventNumber(); };
    CTransferList list;
    // Whether the view filter hides anything, asked once for the page.
    const bool hides = CTransferList::FilterHides(m_pViewSettings, GetViewFilterSource(), viewerFilteringOn());
    SPageWindow window{p, 0, FALSE};
    while (!window.last) {
        list.m_nFirstPacket = builder.GetNextPacketNumber();
        list.m_nFirstEvent = builder.GetNextEventNumber();
        list.m_nFirstTransaction = builder.GetNextTransactionNumber();
        list.m_nFirstSplit = builder.GetNextSplitNumber();
        const DWORD start = items();
        LONG next = window.first;
        while (next < count && items() - start < static_cast<DWORD>(windowPackets)) {
            builder.GetTransfer(next++, list.AddNew());
            if (m_bWalksBuildFacts)
                list.AppendFacts();
        }
        window.last = next >= count;
        list.ApplyFilterToNewItems(m_pViewSettings, hides);
        visit(window, list);
        list.RemoveAll();
        window.first = static_cast<int>(next);
    }
}

std::vector<int> CTraceStore::pageRange(int first, int last) const
{
    first = std::max(first, 0);
    last = std::min(last, GetPageCount() - 1);
    std::vector<int> pages;
    for (int p = first; p <= last; ++p)
        pages.push_back(p);
    return pages;
}

BOOL CTraceStore::walk(const std::vector<int>& pages, int threads, const FilePageWalk& fromFile,
                       const OwnPageWalk& own, const WalkProgress& progress)
{
    // The pages the workers build, in the order given; the others are
    // visited here.
    std::vector<int> filePages;
    std::vector<int> ownPages;
    for (int p : pages) {
        if (p >= 0 && p < GetPageCount())
            (isWalkedFromFile(*m_pages[p]) ? filePages : ownPages).push_back(p);
    }
    const int total = static_cast<int>(filePages.size() + ownPages.size());
    if (total == 0)
        return TRUE;

    std::atomic<bool> cancel{false};
    std::atomic<int> done{0};  // pages the workers visited
    std::atomic<int> running{0};
    std::atomic<size_t> next{0};
    std::mutex lock;
    std::condition_variable finished;
    std::exception_ptr error;

    auto worker = [&] {
        // The worker's items live only while it visits them: what it frees
        // it builds the next ones in.
        SetItemThreadCaches(true, true);
        try {
            // A descriptor of the worker's own, so that its reads keep their
            // own position; the document's open file already holds the
            // file's share mode.
            const CString path = m_pSampleFile->GetFilePath();
            const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                AfxThrowFileException(CFileException::OsErrorToException(errno), errno, path);
            struct SCloser
            {
                int fd;
                ~SCloser() { ::close(fd); }
            } closer{fd};
            CFile file(fd);
            file.SetFilePath(path);
            // The items the worker lets go are built again in place, their
            // lists keeping their room (gone before the block caches).
            CItemRecycling recycling;
            SWalkWorker state(file);
            for (size_t i = next++; i < filePages.size() && !cancel; i = next++) {
                fromFile(filePages[i], state);
                ++done;
                finished.notify_all();
            }
        } catch (...) {
            std::lock_guard guard(lock);
            if (!error)
                error = std::current_exception();
            cancel = true;
        }
        SetItemThreadCaches(false);
        {
            std::lock_guard guard(lock);
            --running;
        }
        finished.notify_all();
    };

    int workers = threads > 0 ? threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    workers = std::min<int>(workers, static_cast<int>(filePages.size()));
    std::vector<std::thread> pool;
    pool.reserve(static_cast<size_t>(workers));
    running = workers;
    // Past the pools' areas, workers take items from slabs in batches rather
    // than from the heap one object at a time, where they would contend.
    if (workers > 0)
        SetItemSlabGrowth(true);
    for (int w = 0; w < workers; ++w)
        pool.emplace_back(worker);

    // Pages in memory or on the board: here, one after the other.
    int ownDone = 0;
    int reported = 0;
    auto report = [&] {
        reported = ownDone + done.load();
        if (progress && !cancel && !progress(reported, total))
            cancel = true;
    };
    try {
        for (int p : ownPages) {
            if (cancel)
                break;
            own(p);
            ++ownDone;
            report();
        }
    } catch (...) {
        std::lock_guard guard(lock);
        if (!error)
            error = std::current_exception();
        cancel = true;
    }

    // Waits for the workers, reporting progress as their pages finish.
    {
        std::unique_lock guard(lock);
        while (running > 0) {
            const int before = done.load();
            finished.wait_for(guard, kProgressInterval, [&] { return running == 0 || done.load() != before; });
            guard.unlock();
            report();
            guard.lock();
        }
    }
    for (std::thread& t : pool)
        t.join();
    if (workers > 0)
        SetItemSlabGrowth(false);
    // Workers that finish before the wait above starts leave their pages
    // unreported; the caller's progress still has to reach the total.
    if (!error && reported < ownDone + done.load())
        report();
    if (error)
        std::rethrow_exception(error);
    return cancel ? FALSE : TRUE;
}
