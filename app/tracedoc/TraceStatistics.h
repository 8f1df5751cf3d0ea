// CTraceStatistics: the statistics of one trace, one collection per page and
// their merged total. The trace document owns it, stores it in the sample
// file and makes it the delegate of the trace inventory, which answers its
// questions whether the trace holds items of a kind from the total once
// every page is counted.
#pragma once

#include "app/capture/StatisticsCollection.h"
#include "app/capture/StatisticsSource.h"
#include "app/model/TracePosition.h"
#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <functional>
#include <vector>

class CArchive;
class CTraceEngine;
class CTransferList;
class CUSBPacket;
class CUSBSplit;
class CUSBTransaction;
class CUSBTransfer;

class CTraceStatistics : public CObject, public IStatisticsSource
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
    BOOL IsPageCollected(int page) const override;
    DWORD GetPagesCounted() const { return m_dwPagesCounted; }
    // TRUE when pages counted is not 0 and equals the number of pages.
    BOOL IsComplete() const override;
    BOOL IsOutdated() const { return m_bOutdated; }
    // TRUE when the statistics cover a trace of pageCount pages whole: one
    // collection per page, each collected, and all of them counted.
    BOOL IsWhole(int pageCount) const;
    // Stored statistics that do not fit a trace of pageCount pages (another
    // number of collections, or pages counted other than the collections
    // collected) are dropped: pageCount empty collections remain, to be
    // counted again. Statistics that fit are kept.
    void DropIfInconsistent(int pageCount);
    CPageStatistics* GetTotal() { return &m_total; }
    const CPageStatistics* GetTotal() const { return &m_total; }
    const CStatisticsCollection* GetTotalStatistics() const override { return &m_total; }

    // The source of the pages that Build counts (not owned).
    void SetTraceEngine(CTraceEngine* engine) { m_pEngine = engine; }
    CTraceEngine* GetTraceEngine() const { return m_pEngine; }
    // Worker threads of a build (0: one per core, 1: the calling thread's
    // pace); the answers and stored bytes do not depend on it.
    void SetThreads(int threads) { m_nThreads = threads; }
    // The packets of the windows in which pages built from the sample file
    // are counted (the store's walk window unless set).
    void SetWalkWindowPackets(int packets) { m_nWalkWindowPackets = packets; }

    // Counts a page that the store saved or uploaded, once: a page already
    // collected is left as it is; another is counted and merged into the
    // total. Pages handed in while Build walks the trace are left to Build.
    void AddPage(int page, const CTransferList* transfers) override;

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

    // --- the n-th item of the last range (n from 1; -1 keys match any) -----------------
    //
    // Locate: the page that holds the n-th matching item of the last range
    // (page set) and n's place within that page's part; -1 when the range
    // holds fewer. The parts are visited in trace order: the partial first
    // page, the full pages, the partial last page.
    int LocateEventPage(int& page, int n, int code, int port) const;
    int LocatePacketPage(int& page, int n, int pid, int port, int speed) const;
    int LocateTransactionPage(int& page, int n, int type, int port, int speed, int address, int endpoint,
                              int handshake, int dataLength, int packets) const;
    int LocateSplitPage(int& page, int n, int splitType, int port, int address, int endpoint) const;
    int LocateTransferPage(int& page, int n, int port, int speed, int address, int request, int kind,
                           int recipient, int direction, int status) const;
    // A code of -1 counts every error of the level.
    int LocateErrorPage(int& page, int n, int code, int level) const;

    // Find: the position of the n-th matching item of the range under the
    // caller's level mask; a default position (page 0, indices -1) when
    // there is none. Bus events match code 5 also for code 13; errors are
    // packets by their error bits (level 0) and the error codes of
    // transactions, splits and transfers (levels 1-3).
    CTracePosition FindEventItem(int n, int code, int port, DWORD mask) const;
    CTracePosition FindPacketItem(int n, int pid, int port, int speed, DWORD mask) const;
    CTracePosition FindTransactionItem(int n, int type, int port, int speed, int address, int endpoint,
                                       int handshake, int dataLength, int packets, DWORD mask) const;
    CTracePosition FindSplitItem(int n, int splitType, int port, int address, int endpoint, DWORD mask) const;
    CTracePosition FindTransferItem(int n, int port, int speed, int address, int request, int kind, int recipient,
                                    int direction, int status, DWORD mask) const;
    CTracePosition FindErrorItem(int n, int code, int level, DWORD mask) const;

    // u16 version 0, u32 page count, each page collection, the total, u32
    // pages counted. Writing clears the outdated flag; reading replaces
    // everything, checks the page count against what the archive still
    // holds, and marks the statistics outdated when the version is not 0
    // or the total reads as outdated.
    void Serialize(CArchive& ar) override;

private:
    // The count of a part's matching records.
    using PartCount = std::function<DWORD(const CStatisticsCollection&)>;
    int locate(int& page, int n, const PartCount& count) const;
    // How many matches each item of a page adds (none: that level adds
    // none).
    struct SItemTest
    {
        std::function<int(const CUSBTransfer*)> transfer;
        std::function<int(const CUSBSplit*)> split;
        std::function<int(const CUSBTransaction*)> transaction;
        std::function<int(const CUSBPacket*)> packet;
    };
    // Locates the n-th match, walks that page's part of the range to it and
    // gives its position under the mask.
    CTracePosition find(int n, const PartCount& count, const SItemTest& test, DWORD mask) const;

    // Merges a page's collection into the total and counts it.
    void mergeIntoTotal(int page, const CStatisticsCollection& collection);
    // A total merged out of page order (pages counted as the user browsed)
    // is merged again in page order.
    void putTotalInPageOrder();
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
    // Set while Build walks the pages it counts.
    bool m_bWalking = false;
    // The highest page merged into the total, and whether a page below it
    // was merged after it.
    int m_nLastMerged = -1;
    bool m_bTotalOutOfOrder = false;
    int m_nThreads = 0;
    int m_nWalkWindowPackets = 0;
};
