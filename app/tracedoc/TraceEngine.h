// CTraceEngine: the part of the trace document through which the rest of
// the program reaches the items of an open trace.
//
// A trace is kept as pages in the document's trace store; only the pages in
// use have their items in memory. Each user of a page holds it with a bit
// of its own (HoldBits) and lets it go again; a page whose last holder let
// go may be released, so memory follows the pages in use rather than the
// length of the trace. The engine remembers which pages it loaded so that
// it can release them.
//
// On top of the pages it answers: which pages hold anything the view filter
// lets through (page relevance, from the page's own summary before it is
// ever built), item numbers and row numbers across the trace, positions of
// one item under another level mask, the visible item before or after a
// position, the rows of a screen of the viewer, page searches, and the
// pages of the non-control transfer view (assembled transfers, level mask
// 31 for their coordinates).
#pragma once

#include "app/capture/SplitsFilterData.h"
#include "app/capture/StatisticsSource.h"
#include "app/model/HLDInterpreter.h"
#include "app/model/TracePosition.h"
#include "app/tracedoc/NCXTransfers.h"
#include "platform/Collections.h"
#include "platform/Types.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CArchive;
class CDisplaySettings;
class CNCXTransfer;
class CTraceInventory;
class CTracePage;
class CStatisticsCollection;
class CTraceStatistics;
class CTraceStore;
class ICaptureMemory;
class CTransferList;
class CTransfersDoc;
class CUSBPacket;
class CUSBSplit;
class CUSBTransaction;
class CUSBTransfer;

// What a device-transfer search of a class-level interpreter looks for.
struct SUldCriteria
{
    int address = 0;
    int direction = 1;
    int endpoint = 0;
    int secondEndpoint = 0;
    BOOL stop = FALSE;
};

// A search definition of the viewer's search commands, as far as the page
// search needs one: its direction and the page test it offers.
class CTraceSearchDefinition
{
public:
    virtual ~CTraceSearchDefinition() = default;
    // TRUE: search towards the end of the trace.
    virtual BOOL IsForward() const = 0;
    // Whether page p of the store can hold a match (from its summary or
    // item words, without building it).
    virtual BOOL PageMayMatch(const CTraceStore& store, int page) const = 0;
    // Whether a search from pos may pass over a page that holds no match at
    // all without searching it: pos names the edge of its page where a
    // search in its direction begins, and nothing of an earlier hit carries
    // over to the next page searched. FALSE: every candidate page is built
    // and searched whole.
    virtual BOOL MaySkipUnmatchedPages(const CTracePosition& /*pos*/) const { return FALSE; }
    // Whether a window of a page's transfers (in trace order, numbered and
    // filtered as the page is) holds a match, hidden or not. Called on the
    // walk's worker threads, for several windows at a time.
    virtual BOOL WindowMayMatch(const CTransferList& /*window*/) const { return TRUE; }
    // Whether a page whose statistics are counted can hold a match, from
    // its statistics (asked once the trace's statistics are complete).
    virtual BOOL StatisticsMayMatch(const CStatisticsCollection& /*page*/) const { return TRUE; }
};

// The analyzer's own memory search, for pages the board still holds. The
// engine's creator hands in an implementation (app/search); results are
// board record addresses, the found address already less one.
class ITraceHwSearch
{
public:
    // Whether the definition takes the board's other preparation (a data
    // search).
    virtual BOOL UsesVariant(const CTraceSearchDefinition& definition) const = 0;
    // Programs the board for the definition; FALSE when it cannot.
    virtual BOOL PrepareSearch(const CTraceSearchDefinition& definition, BOOL variant) = 0;
    // Scans start..end for the prepared definition: 0 with the address in
    // found, -1 nothing or a board failure, -2 cancelled by the user.
    virtual int FindSearch(DWORD start, DWORD end, DWORD& found) = 0;
    // Programs the board for the view filter; FALSE when it cannot.
    virtual BOOL PrepareFilter(const CSplitsFilterData& filter, UINT levelMask, BYTE fastestSpeed) = 0;
    // The address of the next record the filter lets through; 0 none.
    virtual DWORD FindFiltered(DWORD start, DWORD end) = 0;
    // The next packet of one device (endpoint 255: any) for user-defined
    // decoding, and the next two-party match of the class decoders
    // (secondAddress: an address the trace does not use); 0 none.
    virtual BOOL PrepareDevice(BYTE fastestSpeed, BYTE address, BYTE endpoint) = 0;
    virtual DWORD FindDevice(DWORD start, DWORD end) = 0;
    virtual BOOL PrepareTwoParty(BYTE fastestSpeed, const SUldCriteria& criteria, BYTE secondAddress) = 0;
    virtual DWORD FindTwoParty(DWORD start, DWORD end) = 0;

protected:
    ~ITraceHwSearch() = default;
};

// Rows (packets and bus events) of a transfer or split before the item a
// position names below it, the item's packet index included.
int RowsWithinTransfer(const CUSBTransfer* transfer, const CTracePosition& pos);
int RowsWithinSplit(const CUSBSplit* split, int transaction, int packet);

class CTraceEngine : public IStatisticsPages, public IHLDTrace
{
public:
    // Holder bits of the pages.
    enum HoldBits : WORD
    {
        HoldSave = 0x0001,        // range or filtered save, export, import
        HoldBrowse = 0x0002,      // viewer rows, walking, conversion, numbering
        HoldSearch = 0x0004,      // searching and the last search hit
        HoldStatistics = 0x0008,  // statistics
        HoldZuvBuilder = 0x0010,  // the non-control transfer builder
        HoldDataReport = 0x0020   // the data report
    };
    // Level masks of positions.
    static constexpr DWORD kMaskPacket = 1;
    static constexpr DWORD kMaskTransaction = 3;
    static constexpr DWORD kMaskSplit = 7;
    static constexpr DWORD kMaskTransfer = 15;
    static constexpr DWORD kMaskZuv = 31;
    // Trimming of loaded non-control pages.
    static constexpr int kZuvSmallRowSpan = 100001;
    static constexpr int kZuvNearPages = 1000;

    // Reads the display settings and the view filter it is handed (the
    // program's, by the document; none by default); filter dirty.
    explicit CTraceEngine(CDisplaySettings* settings = nullptr, const CSplitsFilterData* viewFilter = nullptr);
    virtual ~CTraceEngine();
    CTraceEngine(const CTraceEngine&) = delete;
    CTraceEngine& operator=(const CTraceEngine&) = delete;

    // --- links ----------------------------------------------------------------------

    void SetStore(CTraceStore* store);
    CTraceStore* GetStore() const { return m_pStore; }
    // The run engine a fresh capture's pages are read through (not owned;
    // nullptr for a trace read from a file alone).
    void SetStoreOption(ICaptureMemory* runEngine);
    // The RAM-format file of a fresh capture's memory; FALSE when it cannot
    // be written.
    BOOL DumpRawMemory(const char* path);
    // The document: the store's links to it and its navigator.
    void SetDocument(CTransfersDoc* doc);
    CTransfersDoc* GetDocument() const { return m_pDocument; }
    void SetStatistics(CTraceStatistics* statistics) { m_pStatistics = statistics; }
    void SetDisplaySettings(CDisplaySettings* settings);
    CDisplaySettings* GetDisplaySettings() const { return m_pSettings; }
    // The view filter of the engine and the store; nullptr for none.
    void SetViewFilter(const CSplitsFilterData* filter);
    const CSplitsFilterData* GetViewFilter() const { return m_pViewFilter; }
    void SetSearchDefinition(CTraceSearchDefinition* definition) { m_pSearchDefinition = definition; }
    void SetSearchContext(void* context) { m_pSearchContext = context; }
    CTraceInventory* GetInventory() const;

    // --- page access ------------------------------------------------------------------

    int GetPageCount() const;
    CTracePage* GetPage(int page) const;

    // Nonzero when the page's items are in memory afterwards: a page in
    // memory is held with bits; another is loaded by the store with bits
    // and, with remember, noted among the remembered pages (once). 0 for a
    // page outside the table. Page relevance is brought up to date first
    // when the filter is dirty.
    int EnsurePageLoaded(int page, WORD bits, BOOL remember);
    // The same for pages the viewer shows: 0, and nothing loaded, for a
    // page the view filter leaves empty. Always remembers.
    int EnsureVisiblePageLoaded(int page, WORD bits);
    // The page's items after EnsurePageLoaded (page, bits, TRUE): transfer
    // index of the transfer list, or entry index of the time-ordered split,
    // transaction or packet list; nullptr out of range.
    CUSBTransfer* GetTransfer(int page, int index, WORD bits);
    CUSBSplit* GetSplit(int page, int index, WORD bits);
    CUSBTransaction* GetTransaction(int page, int index, WORD bits);
    CUSBPacket* GetPacket(int page, int index, WORD bits);
    CTransferList* GetPageTransfers(int page, WORD bits, BOOL remember);
    // A page held for statistics, and let go (IStatisticsPages).
    const CTransferList* HoldStatisticsPage(int page) override { return GetPageTransfers(page, HoldStatistics, TRUE); }
    void ReleaseStatisticsPage(int page) override { ReleasePage(page, HoldStatistics); }

    // Counts of the page's transfer list (loading it with bit 2).
    int GetPageTransferCount(int page);
    int GetPageSplitCount(int page);
    int GetPageTransactionCount(int page);
    // Last minus first packet (bus event) number of the page, plus one.
    int GetPagePacketSpan(int page) const;
    int GetPageEventSpan(int page) const;
    // Rows of the page (one per packet or bus event; nothing is loaded).
    int GetPageRowCount(int page) const;

    // Clears bits on the page and asks the store to release it when no
    // holder is left. The store's answer; FALSE out of range. A page with
    // edits that the page's memories cannot hold stays in memory.
    BOOL ReleasePage(int page, WORD bits);
    void HoldSearchPage(int page);
    int ReleaseSearchPage();
    int GetSearchPage() const { return m_nSearchPage; }
    // Nonzero when no page lives only in the analyzer's memory.
    BOOL IsTraceSaved() const;
    // Nonzero when the analyzer can search and filter the trace in its own
    // memory: the engine has the analyzer's memory search and some page
    // lives only there, or the board still holds the capture the trace was
    // read from (saved in the file or not: until a run records again or
    // the board is let go).
    BOOL IsHeldByBoard() const;
    // Releases, from the last to the first, every remembered page that no
    // holder keeps, and forgets it.
    void ReleaseUnheldPages();
    // Clears bits on every remembered page.
    void ClearRememberedHolds(WORD bits);
    // Clears bits on every loaded non-control page, the store pages they
    // cover and every remembered page.
    void ClearHoldsEverywhere(WORD bits);
    // Drops the unheld loaded non-control pages, then the unheld remembered
    // store pages.
    void ReleaseAllUnheld();
    int GetRememberedCount() const { return static_cast<int>(m_remembered.GetSize()); }
    // Every transfer of the remembered pages that are in memory runs its
    // high-level decoding again with the interpreter interpreterOf gives
    // for its position (nullptr: none), its earlier decoding dropped.
    void DecodeRememberedPages(const std::function<CHLDInterpreter*(const CTracePosition&)>& interpreterOf);

    // --- the trace as the interpreters read it (pages held for browsing) ---------------

    CUSBTransfer* GetHLDTransfer(int page, int index) override { return GetTransfer(page, index, HoldBrowse); }
    CUSBSplit* GetHLDSplit(int page, int index) override { return GetSplit(page, index, HoldBrowse); }
    CUSBTransaction* GetHLDTransaction(int page, int index) override
    {
        return GetTransaction(page, index, HoldBrowse);
    }
    void ConvertHLDPosition(CTracePosition& out, const CTracePosition& position, DWORD mask) override
    {
        ConvertPosition(out, position, mask);
    }
    void FindHLDNextEndpointTransfer(CTracePosition& out, const CTracePosition& position,
                                     const SHLDEndpointSearch& search) override
    {
        FindNextDeviceTransferUld(out, position,
                                  {search.address, search.direction, search.endpoint, search.otherEndpoint,
                                   search.stopOnOthers});
    }
    void FindHLDDeviceTransfer(CTracePosition& out, const CTracePosition& position, int address, int endpoint,
                               BOOL forward) override
    {
        if (forward)
            FindNextDeviceTransfer(out, position, address, endpoint);
        else
            FindPreviousDeviceTransfer(out, position, address, endpoint);
    }
    BOOL IsRemembered(int page) const;

    // --- the store's own operations, handed through ---------------------------------------

    // The view-level flags given to every item the store hands out.
    void SetLevelFlagsByte(BYTE flags);
    // The top shown level (1, 3 or 7; 15 for transfers).
    BYTE GetTopLevel() const;
    // Build the time-ordered split, transaction or packet list of every
    // page in memory and make that level the top one.
    void PrepareSplitLists();
    void PrepareTransactionLists();
    void PreparePacketLists();
    // Sets or clears a flag bit of every flagged position of an item kind.
    void ApplyToPositionLists(int kind, int bit, BOOL on);
    void AddPage(CTracePage* page);
    BOOL SaveTrace(CArchive* archive, DWORD* offset);
    BOOL WriteCapturedPages(CArchive* archive, DWORD* offset);
    BOOL CopyPagesToFile(CArchive* archive, DWORD* offset, const char* workingFile);
    BOOL ReadPageTable(DWORD offset, CArchive* archive);
    BOOL SaveRamImage(const char* path);

    // --- view filter and page relevance -----------------------------------------------

    void SetFilterDirty(BOOL dirty) { m_bFilterDirty = dirty; }
    BOOL IsFilterDirty() const { return m_bFilterDirty; }
    void ResetVisibleMaskCopy() { m_nVisibleMaskCopy = -1; }
    // Takes the view filter's changes into the filter copy and, when they
    // matter, decides the relevance of every page again.
    void RecomputePageRelevance();
    // 1 when the page holds anything the view filter lets through.
    int IsPageRelevant(int page);
    // The sum of the pages' visible-row counts.
    int GetVisibleRowTotal() const;
    // The row number (unfiltered) of visible row n; 0 beyond the last page.
    int VisibleRowToRow(int n) const;
    // The first page whose cumulative row count exceeds n; 0 when none.
    int FindPageOfRow(int n) const;

    // --- item numbering and positions ------------------------------------------------------

    void ConvertPosition(CTracePosition& out, const CTracePosition& pos, DWORD mask);
    // Items of a level (0 bus events, 1 packets, 2 transactions, 3 splits,
    // 4 transfers) in the whole trace.
    int GetItemCount(int level);
    void PositionFromNumber(CTracePosition& out, int level, int number, DWORD mask);
    int GetRowNumber(const CTracePosition& pos, BOOL useZuv);
    void PositionFromRowNumber(CTracePosition& out, int row, DWORD mask);
    int GetTotalRows(DWORD mask);
    int GetPreviousItemRow(DWORD mask, int page, int index, BOOL useZuv);
    int GetNextItemRow(DWORD mask, int page, int index, BOOL useZuv);

    // --- visible-item walking and viewer rows -----------------------------------------------

    void NextVisibleItem(CTracePosition& out, DWORD mask, int page, int index);
    void PreviousVisibleItem(CTracePosition& out, DWORD mask, int page, int index);
    void GetLastVisibleItem(CTracePosition& out, DWORD mask);
    void GetLastVisibleTransfer(CTracePosition& out);
    // Prepares the window of rows that starts at row firstRow; the number
    // of items the window covers.
    int PrepareRows(int firstRow, int rowCount, int& packetCount, DWORD mask, BOOL lineFlag);
    CUSBTransfer* GetTransferRow(int row, int& page, int& index);
    CUSBSplit* GetSplitRow(int row, int& page, int& index);
    CUSBTransaction* GetTransactionRow(int row, int& page, int& index);
    CUSBPacket* GetPacketRow(int row, int& page, int& index);
    const CTracePosition& GetFirstRowPosition() const { return m_firstRow; }
    void NextPacketRow(CTracePosition& out, const CTracePosition& pos, DWORD mask);
    void PreviousPacketRow(CTracePosition& out, const CTracePosition& pos, DWORD mask);
    // The item a position names under its mask (top level); nullptr.
    void* ItemAt(DWORD mask, int page, int index, WORD bits);

    // --- page search support -------------------------------------------------------------

    int NextRelevantPage(int page);
    int PreviousRelevantPage(int page);
    // One byte per page: 1 when the page holds anything filter lets
    // through.
    void BuildRelevanceMap(const CSplitsFilterData* filter, CByteArray& map);
    // The next or previous page (from pos's page, itself included) that
    // may hold a match of the definition, loaded with bit 4; list and pos's
    // page receive it. FALSE when none.
    // Where the definition allows it, the candidate pages that have to be
    // built are first tested a window at a time on worker threads
    // (SetSearchThreads), and only the first page in the search's direction
    // that holds a match is built whole (or the last candidate, where the
    // search ends). progress runs on the calling thread while the workers
    // build pages (at least every 50 ms); FALSE cancels the search, and
    // SearchPage gives FALSE.
    BOOL SearchPage(const CTraceSearchDefinition& definition, CTransferList*& list, CTracePosition& pos,
                    const std::function<bool()>& progress = {});
    // Worker threads of the search's page walk (0: one per core);
    // kSearchPageByPage builds and searches every candidate page in turn.
    static constexpr int kSearchPageByPage = -1;
    void SetSearchThreads(int threads) { m_nSearchThreads = threads; }
    int GetSearchThreads() const { return m_nSearchThreads; }
    // Packets a window of the walk holds (0: the store's own size).
    void SetSearchWindowPackets(int packets) { m_nSearchWindowPackets = packets; }
    // --- the analyzer's own search over pages still on the board ------------------------------
    // Not owned; null: pages on the board are built and searched.
    void SetHardwareSearch(ITraceHwSearch* search);
    ITraceHwSearch* GetHardwareSearch() const { return m_pHwSearch; }
    // Loads the definition into the analyzer (clearing every other
    // prepared search): 1 on success, else 0 with nothing prepared.
    int PrepareHardwareSearch(const CTraceSearchDefinition& definition);
    int PrepareHardwareSearchVariant(const CTraceSearchDefinition& definition);
    BOOL IsHardwareSearchPrepared() const { return m_bHwSearchPrepared; }
    // Forgets what the analyzer was programmed with (a new criterion).
    void InvalidateHardwareSearch();
    // The page holding the board's next (previous) match of the definition
    // from pos's page on; -1 none, -2 cancelled or failed.
    int SearchPageHw(const CTraceSearchDefinition& definition, const CTracePosition& pos);
    // The first page after `after` whose records the view filter lets
    // through, by the board's filter scan: the page count when none; the
    // last such page before `before`, -1 when none.
    int FindMatchingPageHw(int after);
    int FindMatchingPageBeforeHw(int before);
    // The next (previous) page relevant to the view filter while pages are
    // on the board: known relevance first, else the board's filter scan,
    // whose answer is recorded for the pages it passed; -1 when none.
    int NextRelevantPageHw(int page);
    int PreviousRelevantPageHw(int page);
    // The first page after `page` holding a packet of the device (the
    // board's device scan, prepared again when the device changes); -1
    // none. The same for the class decoders' two-party criteria.
    int FindUddPageHw(int page, int address, int endpoint);
    int FindUldPageHw(int page, const SUldCriteria& criteria);
    // The last page before `before` holding a packet of the device, by the
    // board's device scan over pages 0 to before - 1, upper half first; -1.
    int FindUddPageBeforeHw(int before, int address, int endpoint);
    // The next (previous) page that may hold the device's traffic: pages
    // built by the content index, and from the first page still on the
    // board on, the board's device scan; -1 when none.
    int NextUddPage(int page, int address, int endpoint);
    int PreviousUddPage(int page, int address, int endpoint);
    int NextUldPage(int page, const SUldCriteria& criteria);
    void FindNextDeviceTransferUld(CTracePosition& out, const CTracePosition& pos, const SUldCriteria& criteria);
    // The next or previous transfer of the device (on the endpoint unless
    // it is 0xFF) that answers: control transfers, and lone items other
    // than PINGs and refused (NAK, STALL) transactions.
    void FindNextDeviceTransfer(CTracePosition& out, const CTracePosition& pos, int address, int endpoint);
    void FindPreviousDeviceTransfer(CTracePosition& out, const CTracePosition& pos, int address, int endpoint);
    // The next page after page (step 1) or before it (step -1) that may
    // hold traffic of the device address, by the pages' content indexes,
    // whatever the view filter shows; -1 when none.
    int NextDevicePage(int page, int address, int step) const;

    // --- the non-control transfer view ---------------------------------------------------------

    CNCXTransfers& GetZuvBuilder() { return m_zuvBuilder; }
    void BuildZuvPages();
    void AddZuvPage(CNCXTransfer* page);
    void ClearZuvPages();
    BOOL HasZuvPages() const { return m_zuvPages.GetSize() > 0; }
    int GetZuvPageCount() const { return static_cast<int>(m_zuvPages.GetSize()); }
    CNCXTransfer* GetZuvPage(int index) const;
    void SetZuvViewEnabled(BOOL enabled) { m_bZuvViewEnabled = enabled; }
    BOOL IsZuvViewActive() const;
    CTransferList* LoadZuvPage(int index, WORD bits);
    CTransferList* LoadZuvPageTransient(int index, WORD bits);
    void UnloadZuvPage(int index, WORD bits);
    void TrimZuvPages();
    CUSBTransfer* GetZuvTransfer(int page, int index, WORD bits);
    BOOL ZuvPageHasRelevantStorePage(int page);
    // Whether the view filter (while filtering is on) hides record `index`
    // of store page `page`'s content index.
    BOOL IsIndexRecordHidden(int page, int index) const;
    // The store page's content index asked for record `index` under the view
    // filter: TRUE when the filter (while filtering is on) hides it.
    BOOL QueryPageDecoder(int page, int index) const { return IsIndexRecordHidden(page, index); }
    // Whether some store page that view page `page` covers holds traffic
    // that passes the view filter (all of it without a filter).
    BOOL ZuvPageHasFilteredContent(int page) const;
    // Rows of the item before / after item `ordinal` of view page `page`
    // (-1 when none), read from the content indexes.
    int ZuvPreviousEntry(int page, int ordinal) { return m_zuvBuilder.GetPrevRow(page, ordinal); }
    int ZuvNextEntry(int page, int ordinal) { return m_zuvBuilder.GetNextRow(page, ordinal); }
    // A screen of the view from the item holding `startRow` (see
    // CNCXTransfers::GetRows); when no item is there, from the row before
    // it. `startRow` becomes the row of the first entry.
    std::unique_ptr<CNCXTransfers::CRowList> GetZuvDataRows(int& startRow, int budget, BOOL fixedExtent);
    // The screen that ends above the item at `startRow`: items before it,
    // latest first, until their extent reaches `window`; then, when the
    // trace has too few before it, the items from `startRow` on fill the
    // rest. `startRow` becomes the first entry's row.
    std::unique_ptr<CNCXTransfers::CRowList> GetZuvDataRowsBefore(int& startRow, int window, BOOL fixedExtent);
    // Row of the last shown item before the item holding `row`.
    int GetZuvDataRowsAt(int row) { return m_zuvBuilder.GetRowBefore(row); }
    void ReapplyFilterToZuvPages();
    int GetLoadedZuvPageCount() const { return static_cast<int>(m_loadedZuv.GetSize()); }
    void GetZuvTouchedRange(int& lowest, int& highest) const
    {
        lowest = m_nZuvLowest;
        highest = m_nZuvHighest;
    }
    // The page table of the view in the sample file: u32 count, then each
    // page's record. Loading adds to the pages present.
    void SerializeZuvPages(CArchive& ar);

    void ZuvToStorePosition(CTracePosition& out, const CTracePosition& pos);
    // Where the splits of a transfer of view page `page` stand in the
    // trace: for each split the transfer-level position of the trace's
    // transfer that holds it (a null position when it is not found). Empty
    // when the view has no such page.
    std::vector<CTracePosition> StorePositionsOfZuvSplits(int page, const CUSBTransfer* gathered);
    void StoreToZuvPosition(CTracePosition& out, const CTracePosition& pos);
    int FindZuvPageOfTransfer(int storePage, int transfer) const;
    int FindZuvPageOfRow(int row) const;
    int GetZuvTransferCount() const;
    void ZuvPositionFromNumber(CTracePosition& out, int number);
    void ZuvPositionFromRowNumber(CTracePosition& out, int row);
    int GetZuvRowNumber(const CTracePosition& pos);
    void NextVisibleZuvTransfer(CTracePosition& out, int page, int index);
    void PreviousVisibleZuvTransfer(CTracePosition& out, int page, int index);
    // When the view's pages are read from the item words: the view row
    // (rows of the page's items before it in the view's order), the rows
    // and whether the filter hides item `ordinal` of view page `page`,
    // assembling no view page; FALSE otherwise or for no such item.
    BOOL GetZuvItemFacts(int page, int ordinal, int& viewRow, int& rows, BOOL& hidden);
    // Item `ordinal` of view page `page` as the view shows it: from the
    // item words when the pages are read from them (valid until the next
    // call or the next preparation of rows), else the assembled page's.
    CUSBTransfer* GetZuvShownItem(int page, int ordinal);

private:
    void remember(int page);
    void forget(int page);
    // The store's release, unless the page holds edits its memories cannot
    // hold.
    BOOL releaseStorePage(int page);
    // The view's visible-level mask; 15 without display settings.
    int visibleMask() const;
    BOOL filterSwitchOn() const;
    // Refreshes the filter copy; TRUE when page relevance must be decided
    // again.
    BOOL refreshFilterCopy();
    BOOL allPagesBuilt() const;
    int builtPageTest(int page);
    int generalTest(int page);
    // Whether the page's summary lets anything through filter.
    int summaryTest(int page, const CSplitsFilterData* filter) const;
    // 1 when the page surely holds something filter lets through.
    int quickTest(int page, const CSplitsFilterData* filter) const;
    BOOL filterHidesAnything() const;
    void markPageFilter(int page, BOOL relevant);
    // The first of the candidate pages (in the search's order) whose
    // windows hold a match of definition, walked on the search's threads;
    // -1 when none does, -2 when progress cancelled.
    // The definition's pre-checks of page p: its summary, and its
    // statistics once the trace's statistics are complete.
    BOOL pageMayMatch(const CTraceSearchDefinition& definition, int p) const;
    int firstMatchingPage(const CTraceSearchDefinition& definition, const std::vector<int>& candidates,
                          const std::function<bool()>& progress);

    // Number of top-level items of the mask on a loaded page.
    int topCount(DWORD mask, int page);
    BOOL isHiddenAt(DWORD mask, int page, int index);
    static int packetsOf(DWORD mask, void* item);
    int rowsBeforeInPage(const CTracePosition& pos);
    int zuvTransferFirstNumber(const CNCXTransfer* page) const;
    int zuvTransferEndNumber(const CNCXTransfer* page) const;
    void assembleZuvPage(CNCXTransfer* page, WORD bits, BOOL transient);
    void holdZuvStorePages(const CNCXTransfer* page, WORD bits);
    void dropRowKeys();
    // The viewer's rows prepared from the item words.
    int prepareZuvRowsFromIndex(int firstRow, int items, int& packetCount);
    // The item at view row `row` from the item words: its view page and
    // ordinal, and the rows of it before the row; FALSE for none.
    BOOL zuvItemAtViewRow(int row, int& page, int& ordinal, int& offset,
                          std::vector<CNCXTransfers::SPageRecord>* records = nullptr);
    // Takes over a row list made from the item words: its entries take the
    // view's display flags and filter marks, and the store pages they
    // borrow from are kept (see releaseStorePage).
    void adoptZuvRows(std::unique_ptr<CNCXTransfers::CRowList>& slot, std::unique_ptr<CNCXTransfers::CRowList> rows,
                      std::pair<int, int>& storeRange);
    BOOL zuvRowsBorrow(int storePage) const;
    // The next (previous) packet row in tree order.
    void packetRow(CTracePosition& out, const CTracePosition& pos, DWORD mask, bool forward);
    // The next (previous) item the filter shows.
    void visibleItem(CTracePosition& out, DWORD mask, int page, int index, bool forward);
    // The first transfer of the device that answers the user-defined
    // decoding's search, walking from pos forward or back.
    void deviceTransfer(CTracePosition& out, const CTracePosition& pos, int address, int endpoint, bool forward);
    template <typename T>
    T* rowItem(int row, int& page, int& index, DWORD mask);

    CDisplaySettings* m_pSettings = nullptr;
    CUIntArray m_remembered;
    CNCXTransfers m_zuvBuilder;
    CTypedPtrArray<CObArray, CNCXTransfer*> m_zuvPages;
    CUIntArray m_loadedZuv;
    std::vector<CUSBTransfer*> m_rowItems;
    std::vector<std::unique_ptr<CTraceItemKey>> m_rowKeys;
    // Rows of the view made from the item words, and one item looked up
    // outside them; each with the store pages (first, last) that its
    // gathered transfers borrow splits from.
    std::unique_ptr<CNCXTransfers::CRowList> m_zuvRows;
    std::pair<int, int> m_zuvRowsStore{-1, -1};
    std::unique_ptr<CNCXTransfers::CRowList> m_zuvProbe;
    std::pair<int, int> m_zuvProbeStore{-1, -1};
    CTraceStore* m_pStore = nullptr;
    CTransfersDoc* m_pDocument = nullptr;
    int m_nSearchPage = -1;
    int m_nSearchThreads = 0;
    int m_nSearchWindowPackets = 0;
    CSplitsFilterData m_filterCopy;
    const CSplitsFilterData* m_pViewFilter = nullptr;
    CTraceSearchDefinition* m_pSearchDefinition = nullptr;
    CTracePosition m_firstRow;
    CTracePosition m_currentRow;
    BOOL m_bFilterDirty = TRUE;
    int m_nFilterSwitchCopy = 1;
    int m_nVisibleMaskCopy = -1;
    // Whether the filter copy hides anything the trace holds; -1 unknown.
    mutable int m_nFilterHides = -1;
    // 1 once every page was found built; -1 to ask the store.
    mutable int m_nAllBuilt = -1;
    mutable int m_nAllBuiltPages = -1;
    CTracePosition m_lastVisible;
    int m_nLastVisibleMask = -1;
    // The total rows of the last visible item's mask, kept with it: counting
    // them needs the last item's page, which the engine may have let go.
    int m_nTotalRows = 0;
    int m_nTotalRowsMask = -1;
    CTracePosition m_totalRowsLast;
    void* m_pSearchContext = nullptr;
    ITraceHwSearch* m_pHwSearch = nullptr;
    BOOL m_bHwSearchPrepared = FALSE;
    BOOL m_bHwFilterPrepared = FALSE;
    BOOL m_bUldSearchPrepared = FALSE;
    BOOL m_bUddSearchPrepared = FALSE;
    const CTraceSearchDefinition* m_pHwDefinition = nullptr;
    int m_nUddAddress = -1;
    int m_nUddEndpoint = -1;
    SUldCriteria m_uldCriteria;
    // What a scan of board memory looks for.
    enum class HwScan
    {
        Search,
        Filter,
        Device,
        TwoParty,
    };
    // The page of the scan's hit from the page after `page` to the end; -1.
    int devicePageAfter(int page, bool twoParty);
    // Whether page p is still only in the board's memory of a capture the
    // board holds.
    bool pageOnBoard(int p) const;
    // The view filter's relevance of every page the board's filter scans
    // judge on a trace the board holds (1 or 0, 1 also where the page's
    // summary shows it relevant; -1 for a page in memory, which the caller
    // tests).
    // False when the board does not judge the trace.
    bool boardPageRelevance(std::vector<signed char>& relevant);
    // Whether a page read already may hold traffic of the device address.
    bool pageMayHoldDevice(int p, int address) const;
    BOOL prepareUddSearch(int address, int endpoint);
    // Programs a filter other than the view's into the board with every
    // level visible (the filtered save's).
    bool prepareBoardFilter(const CSplitsFilterData& filter);
    // Programs the view filter into the board when it is not yet.
    BOOL prepareHwFilter();
    // Scans pages first..last as one address range: 0 with the found
    // address, -1 none, -2 failed or cancelled.
    int scanPages(int first, int last, HwScan kind, DWORD& found);
    // The last page of first..last with a hit, the upper half searched
    // first: -1 none, -2 failed.
    int lastPageWithHit(int first, int last, HwScan kind);
    CTraceStatistics* m_pStatistics = nullptr;
    BOOL m_bLastTransferCached = FALSE;
    CTracePosition m_lastTransfer;
    int m_nZuvLowest = -1;
    int m_nZuvHighest = -1;
    BOOL m_bZuvViewEnabled = FALSE;
};
