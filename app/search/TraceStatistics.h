// CTraceStatistics: the statistics of one trace, one collection per page and
// their merged total. The trace document owns it, stores it in the sample
// file and makes it the delegate of the trace inventory, which answers its
// questions whether the trace holds items of a kind from the total once
// every page is counted.
#pragma once

#include "app/model/TracePosition.h"
#include "app/search/StatisticsCollection.h"
#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <functional>
#include <vector>

class CArchive;
class CTraceEngine;
class CTransferList;

class CTraceStatistics : public CObject
{
public:
    static constexpr WORD kCurrentVersion = 0;

    // No pages; outdated until stored or rebuilt.
    CTraceStatistics();
    ~CTraceStatistics() override;
    CTraceStatistics(const CTraceStatistics&) = delete;
    CTraceStatistics& operator=(const CTraceStatistics&) = delete;

    // Deletes the page collections, clears the total, pages counted 0,
    // resets both range positions and frees the range results.
    void RemoveAll();
    // Only while there are no page collections: one empty collection per
    // page.
    void Reset(int pageCount);

    int GetPageCount() const { return static_cast<int>(m_pages.GetSize()); }
    // The page's collection; nullptr outside 0 to count - 1.
    CStatisticsCollection* GetPage(int page) const;
    // The collected flag of the page's collection; 0 outside the pages.
    BOOL IsPageCollected(int page) const;
    DWORD GetPagesCounted() const { return m_dwPagesCounted; }
    // TRUE when pages counted is not 0 and equals the number of pages.
    BOOL IsComplete() const;
    BOOL IsOutdated() const { return m_bOutdated; }
    CPageStatistics* GetTotal() { return &m_total; }
    const CPageStatistics* GetTotal() const { return &m_total; }

    // The source of the pages that Build counts (not owned).
    void SetTraceEngine(CTraceEngine* engine) { m_pEngine = engine; }
    CTraceEngine* GetTraceEngine() const { return m_pEngine; }
    // Worker threads of a build (0: one per core, 1: the calling thread's
    // pace); the answers and stored bytes do not depend on it.
    void SetThreads(int threads) { m_nThreads = threads; }

    // Counts a page that the store saved or uploaded, once: a page already
    // collected is left as it is; another is counted and merged into the
    // total.
    void AddPage(int page, const CTransferList* transfers);

    // Counts the range between two positions (both given and not null), or
    // the whole trace. Pages not yet collected are counted on the store's
    // walk, on every core, each into its own collection, and merged in page
    // order; the partial first and last page of a range are counted afresh.
    // Over 9 pages to count show a progress window with text (or
    // "Preparing Statistical Report..."), with Cancel when cancelAllowed.
    // FALSE when the user cancelled: the pages counted until then stay
    // collected and merged into the total. A page the store cannot deliver
    // stays uncollected.
    BOOL Build(const CTracePosition* start, const CTracePosition* end, const CString& text, BOOL cancelAllowed);
    // The statistics of the last Build: the total (whole trace) or the
    // range's own; nullptr before the first Build.
    CPageStatistics* GetResult() const { return m_pResult; }
    // Deletes the range results (never the total).
    void FreeRangeResults();
    // TRUE when the last Build counted a page into the total.
    BOOL IsTotalChanged() const { return m_bTotalChanged; }
    const CTracePosition& GetRangeStart() const { return m_rangeStart; }
    const CTracePosition& GetRangeEnd() const { return m_rangeEnd; }

    // u16 version 0, u32 page count, each page collection, the total, u32
    // pages counted. Writing clears the outdated flag; reading replaces
    // everything, checks the page count against what the archive still
    // holds, and marks the statistics outdated when the version is not 0
    // or the total reads as outdated.
    void Serialize(CArchive& ar) override;

private:
    // The page list grown until page exists.
    CStatisticsCollection* pageAt(int page);
    // Counts the uncollected pages from first to last into their own
    // collections; FALSE when cancelled.
    bool countPages(int first, int last, const std::function<bool()>& step);
    void countPagesOneByOne(const std::vector<int>& pages, const std::function<bool()>& step);

    WORD m_wVersion = kCurrentVersion;
    CTypedPtrArray<CObArray, CStatisticsCollection*> m_pages;
    CTracePosition m_rangeStart;
    CTracePosition m_rangeEnd;
    CTraceEngine* m_pEngine = nullptr;
    CPageStatistics m_total;
    CPageStatistics* m_pResult = nullptr;
    CStatisticsCollection* m_pPartialFirst = nullptr;
    CStatisticsCollection* m_pPartialLast = nullptr;
    DWORD m_dwPagesCounted = 0;
    BOOL m_bTotalChanged = FALSE;
    BOOL m_bOutdated = TRUE;
    int m_nThreads = 0;
};
