#include "app/tracedoc/TraceStatistics.h"

#include "app/capture/TraceStore.h"
#include "app/tracedoc/TraceEngine.h"
#include "platform/Archive.h"
#include "platform/Progress.h"

#include <memory>

namespace {

// The fewest bytes a stored page collection takes: its fixed fields and six
// empty record lists.
constexpr ULONGLONG kMinCollectionSize = 2 + 4 + 4 + 6 * 4 + 2 + 2 + 8 + 8 + 4 * 4;

} // namespace

CTraceStatistics::CTraceStatistics()
{
    RemoveAll();
    m_bOutdated = TRUE;
}

CTraceStatistics::~CTraceStatistics()
{
    RemoveAll();
}

void CTraceStatistics::RemoveAll()
{
    for (INT_PTR i = m_pages.GetSize() - 1; i >= 0; --i)
        delete m_pages[i];
    m_pages.RemoveAll();
    m_total.ClearAll();
    m_nLastMerged = -1;
    m_bTotalOutOfOrder = false;
    m_rangeStart.Reset();
    m_rangeEnd.Reset();
    m_dwPagesCounted = 0;
    m_bTotalChanged = FALSE;
    FreeRangeResults();
}

void CTraceStatistics::FreeRangeResults()
{
    if (m_pResult != &m_total)
        delete m_pResult;
    m_pResult = nullptr;
    delete m_pPartialFirst;
    m_pPartialFirst = nullptr;
    delete m_pPartialLast;
    m_pPartialLast = nullptr;
}

CStatisticsCollection* CTraceStatistics::pageAt(int page)
{
    while (m_pages.GetSize() <= page)
        m_pages.Add(new CStatisticsCollection);
    return m_pages[page];
}

void CTraceStatistics::AddPage(int page, const CTransferList* transfers)
{
    // A page the store reads from the board while Build walks it is
    // counted by Build itself.
    if (page < 0 || m_bWalking)
        return;
    CStatisticsCollection* collection = pageAt(page);
    if (collection->IsCollected())
        return;
    collection->CollectPage(page, transfers);
    if (!collection->IsCollected())
        return;
    mergeIntoTotal(page, *collection);
}

void CTraceStatistics::mergeIntoTotal(int page, const CStatisticsCollection& collection)
{
    m_total.Merge(collection);
    ++m_dwPagesCounted;
    if (page < m_nLastMerged)
        m_bTotalOutOfOrder = true;
    else
        m_nLastMerged = page;
}

void CTraceStatistics::putTotalInPageOrder()
{
    if (!m_bTotalOutOfOrder)
        return;
    // The total's records stand in the order the pages were merged: merged
    // again in page order they stand as a count of the whole trace has them.
    m_total.ClearAll();
    for (const CStatisticsCollection* page : m_pages)
        if (page->IsCollected())
            m_total.Merge(*page);
    m_bTotalOutOfOrder = false;
}

void CTraceStatistics::countPagesOneByOne(const std::vector<int>& pages, const std::function<bool()>& step)
{
    for (int p : pages) {
        CStatisticsCollection* collection = pageAt(p);
        if (collection->IsCollected())
            continue;
        try {
            collection->CollectPageRange(p, m_pEngine, nullptr, nullptr);
        } catch (...) {
            // A page that cannot be read stays uncollected.
            collection->Clear();
        }
        if (!step())
            return;
    }
}

bool CTraceStatistics::countPages(int first, int last, const std::function<bool()>& step)
{
    CTraceStore* store = m_pEngine ? m_pEngine->GetStore() : nullptr;
    // The runs of pages still to count.
    int p = first;
    while (p <= last) {
        if (pageAt(p)->IsCollected()) {
            ++p;
            continue;
        }
        int q = p;
        while (q + 1 <= last && !pageAt(q + 1)->IsCollected())
            ++q;
        std::vector<int> run;
        for (int i = p; i <= q; ++i)
            run.push_back(i);
        bool go = true;
        if (store) {
            // Each page into its own collection, on the workers; the
            // collections exist before the walk starts.
            int done = 0;
            // A window of transfers at a time, so that the items a worker
            // builds stay in the processor's cache while they are counted.
            auto count = [this](const CTraceStore::SPageWindow& window, CTransferList& transfers) {
                CStatisticsCollection* collection = m_pages[window.page];
                if (window.first == 0)
                    collection->BeginPage(window.page);
                collection->AddTransfers(transfers);
                if (window.last)
                    collection->EndPage();
            };
            try {
                store->WalkPageWindows(
                    p, q, m_nThreads, count,
                    [&](int finished, int) {
                        for (; done < finished; ++done)
                            go = go && step();
                        return go;
                    },
                    m_nWalkWindowPackets > 0 ? m_nWalkWindowPackets : CTraceStore::kWalkWindowPackets);
            } catch (...) {
                // A damaged page: the pages the walk left are counted one by
                // one, and the damaged one stays uncollected.
                std::vector<int> left;
                for (int i : run)
                    if (!m_pages[i]->IsCollected())
                        left.push_back(i);
                go = true;
                countPagesOneByOne(left, [&] { return go = step(); });
            }
        } else {
            countPagesOneByOne(run, [&] { return go = step(); });
        }
        if (!go)
            return false;
        p = q + 1;
    }
    return true;
}

BOOL CTraceStatistics::Build(const CTracePosition* start, const CTracePosition* end, const CString& text,
                             BOOL cancelAllowed)
{
    m_bTotalChanged = FALSE;
    FreeRangeResults();
    const int pageCount = m_pEngine ? m_pEngine->GetPageCount() : GetPageCount();
    const bool range = start && end && !start->IsNull() && !end->IsNull();
    int firstFull = 0;
    int lastFull = pageCount - 1;
    int toCount = 0;
    if (range) {
        if (m_pEngine) {
            m_pEngine->ConvertPosition(m_rangeStart, *start, 15);
            m_pEngine->ConvertPosition(m_rangeEnd, *end, 15);
        } else {
            m_rangeStart = *start;
            m_rangeEnd = *end;
        }
        firstFull = m_rangeStart.GetPage() + 1;
        lastFull = m_rangeEnd.GetPage() - 1;
        m_pPartialFirst = new CStatisticsCollection;
        m_pPartialLast = new CStatisticsCollection;
        m_pResult = new CPageStatistics;
        toCount = 2;
    } else {
        m_rangeStart.Reset();
        m_rangeEnd.Reset();
        m_pResult = &m_total;
    }
    if (pageCount > 0)
        pageAt(pageCount - 1);
    bool anyCollected = false;
    for (int p = 0; p < GetPageCount() && !anyCollected; ++p)
        anyCollected = m_pages[p]->IsCollected() != FALSE;
    if (!anyCollected && m_pEngine && m_pEngine->IsTraceSaved()) {
        m_total.ClearAll();
        m_dwPagesCounted = 0;
        m_nLastMerged = -1;
        m_bTotalOutOfOrder = false;
    }
    for (int p = std::max(firstFull, 0); p <= lastFull; ++p)
        if (!m_pages[p]->IsCollected())
            ++toCount;

    std::unique_ptr<platform::IProgress> progress;
    if (toCount > 9) {
        progress = platform::OpenProgress(platform::ProgressOptions(
            text.IsEmpty() ? "Preparing Statistical Report..." : text.str(), static_cast<UINT>(toCount),
            cancelAllowed != FALSE));
    }
    auto step = [&]() {
        if (!progress)
            return true;
        platform::PumpBusy();
        progress->StepIt();
        platform::PumpBusy();
        return !progress->IsCancelled();
    };
    const int from = std::max(firstFull, 0);
    std::vector<bool> before;
    for (int p = from; p <= lastFull; ++p)
        before.push_back(m_pages[p]->IsCollected() != FALSE);
    m_bWalking = true;
    bool done = false;
    try {
        done = countPages(from, lastFull, step);
    } catch (...) {
        m_bWalking = false;
        throw;
    }
    m_bWalking = false;
    // Pages counted now are merged into the total in page order, whatever
    // order the workers finished them in, so that the sums are those of a
    // one-core run.
    for (int p = from; p <= lastFull; ++p) {
        const CStatisticsCollection* page = m_pages[p];
        if (!page->IsCollected())
            continue;
        if (!before[static_cast<size_t>(p - from)]) {
            mergeIntoTotal(p, *page);
            m_bTotalChanged = TRUE;
        }
        if (m_pResult != &m_total)
            m_pResult->Merge(*page);
    }
    putTotalInPageOrder();
    if (!done)
        return FALSE;
    if (range) {
        const int first = m_rangeStart.GetPage();
        const int last = m_rangeEnd.GetPage();
        auto countPart = [this](CStatisticsCollection& part, int page, const CTracePosition* s,
                                const CTracePosition* e) {
            try {
                if (m_pEngine)
                    part.CollectPageRange(page, m_pEngine, s, e);
            } catch (...) {
                part.Clear();
            }
            if (part.IsCollected())
                m_pResult->Merge(part);
        };
        if (first == last) {
            countPart(*m_pPartialFirst, first, &m_rangeStart, &m_rangeEnd);
        } else {
            countPart(*m_pPartialFirst, first, &m_rangeStart, nullptr);
            countPart(*m_pPartialLast, last, nullptr, &m_rangeEnd);
        }
    }
    return TRUE;
}

void CTraceStatistics::Reset(int pageCount)
{
    if (m_pages.GetSize() != 0)
        return;
    RemoveAll();
    for (int i = 0; i < pageCount; ++i)
        m_pages.Add(new CStatisticsCollection);
}

CStatisticsCollection* CTraceStatistics::GetPage(int page) const
{
    if (page < 0 || page >= GetPageCount())
        return nullptr;
    return m_pages[page];
}

BOOL CTraceStatistics::IsPageCollected(int page) const
{
    const CStatisticsCollection* collection = GetPage(page);
    return collection ? collection->IsCollected() : FALSE;
}

BOOL CTraceStatistics::IsWhole(int pageCount) const
{
    if (GetPageCount() != pageCount || m_dwPagesCounted != static_cast<DWORD>(pageCount))
        return FALSE;
    for (const CStatisticsCollection* page : m_pages)
        if (!page->IsCollected())
            return FALSE;
    return TRUE;
}

void CTraceStatistics::DropIfInconsistent(int pageCount)
{
    DWORD collected = 0;
    for (const CStatisticsCollection* page : m_pages)
        collected += page->IsCollected() ? 1 : 0;
    if (GetPageCount() == pageCount && collected == m_dwPagesCounted)
        return;
    RemoveAll();
    Reset(pageCount);
}

BOOL CTraceStatistics::IsComplete() const
{
    return m_dwPagesCounted != 0 && m_dwPagesCounted == static_cast<DWORD>(GetPageCount()) ? TRUE : FALSE;
}

void CTraceStatistics::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        putTotalInPageOrder();
        ar << m_wVersion << static_cast<DWORD>(m_pages.GetSize());
        for (CStatisticsCollection* page : m_pages)
            page->Serialize(ar);
        m_total.Serialize(ar);
        ar << m_dwPagesCounted;
        m_bOutdated = FALSE;
        return;
    }
    RemoveAll();
    WORD version = 0;
    DWORD count = 0;
    ar >> version >> count;
    ar.RequireRemaining(count, kMinCollectionSize);
    for (DWORD i = 0; i < count; ++i) {
        auto* page = new CStatisticsCollection;
        m_pages.Add(page);
        page->Serialize(ar);
    }
    m_total.Serialize(ar);
    ar >> m_dwPagesCounted;
    for (int p = 0; p < GetPageCount(); ++p)
        if (m_pages[p]->IsCollected())
            m_nLastMerged = p;
    m_bOutdated = (version != kCurrentVersion || m_total.IsOutdated()) ? TRUE : FALSE;
}
