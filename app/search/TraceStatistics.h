// CTraceStatistics: the statistics of one trace, one collection per page and
// their merged total. The trace document owns it, stores it in the sample
// file and makes it the delegate of the trace inventory, which answers its
// questions whether the trace holds items of a kind from the total once
// every page is counted.
#pragma once

#include "app/search/StatisticsCollection.h"
#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"

class CArchive;

class CTraceStatistics : public CObject
{
public:
    static constexpr WORD kCurrentVersion = 0;

    // No pages; outdated until stored or rebuilt.
    CTraceStatistics();
    ~CTraceStatistics() override;
    CTraceStatistics(const CTraceStatistics&) = delete;
    CTraceStatistics& operator=(const CTraceStatistics&) = delete;

    // Deletes the page collections, clears the total, pages counted 0.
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

    // u16 version 0, u32 page count, each page collection, the total, u32
    // pages counted. Writing clears the outdated flag; reading replaces
    // everything, checks the page count against what the archive still
    // holds, and marks the statistics outdated when the version is not 0
    // or the total reads as outdated.
    void Serialize(CArchive& ar) override;

private:
    WORD m_wVersion = kCurrentVersion;
    CTypedPtrArray<CObArray, CStatisticsCollection*> m_pages;
    CPageStatistics m_total;
    DWORD m_dwPagesCounted = 0;
    BOOL m_bOutdated = TRUE;
};
