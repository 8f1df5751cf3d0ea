// CTraceInventory: what a whole trace holds, so that filter dialogs can
// grey out what does not occur, the viewer can offer only present devices
// and endpoints, and the view filter can judge pages cheaply.
//
// It merges the content summaries and content statistics of the trace's
// pages, keeps a list of endpoints per device address and, once the
// document's trace statistics are complete, answers through them instead
// (the delegate). Each query asks, in this order: a ready delegate; the
// merged statistics when every page's statistics were merged; else the
// merged summary.
#pragma once

#include "app/capture/PageContentIndex.h"
#include "app/capture/TraceContentStatistics.h"
#include "app/capture/TraceContentSummary.h"
#include "platform/Collections.h"
#include "platform/Types.h"

#include <memory>
#include <vector>

class CArchive;
class CEndpointTable;
class CStatisticsCollection;
class CTraceStore;
class IStatisticsSource;

class CTraceInventory
{
public:
    // The version the inventory record is written in.
    static constexpr DWORD kCurrentVersion = 16;
    static constexpr int kAddressCount = 128;
    // Endpoint list entries: endpoint in the low four bits, this bit for
    // the IN direction.
    static constexpr BYTE kEndpointIn = 0x10;

    CTraceInventory();
    virtual ~CTraceInventory();
    CTraceInventory(const CTraceInventory&) = delete;
    CTraceInventory& operator=(const CTraceInventory&) = delete;

    // --- queries -------------------------------------------------------------------

    BOOL IsAddressPresent(int address) const;
    // The delegate directly; otherwise the address must be present and its
    // endpoint list must hold the endpoint (either direction).
    BOOL IsEndpointPresent(int address, int endpoint) const;
    // kind 1 control (any entry of endpoint 0, never another endpoint), 2
    // an IN entry of the endpoint, 3 an OUT entry; an address of 128 or
    // more searches every address.
    BOOL IsEndpointDirectionPresent(int address, int endpoint, int kind) const;
    // Speed 0 high, 1 full, 2 low.
    BOOL IsSpeedPresent(int speed) const;
    // Port 1 or 2.
    BOOL IsPortPresent(int port) const;
    BOOL IsTransactionTypePresent(int type) const;
    // Callers pass the PID value minus one.
    BOOL IsPidPresent(int n) const;
    // Index i of the event table 1, 2, 4, 6, 11, 12, 15, 7, 17, 18, 19, 22,
    // 23, 24, 20, 21, 29.
    BOOL IsEventPresent(int index) const;
    BOOL HasNakTransactions() const;
    // A protocol-error bit value (kind 0) or an error code of a level.
    BOOL HasErrorKind(DWORD bit, int kind) const;
    // Any of the transaction types 0 to 5.
    BOOL HasPlainTransactions() const;
    BOOL HasInTransactions() const;
    BOOL HasOutTransactions() const;
    BOOL HasSetupTransactions() const;
    // Any PID other than the data PIDs 3, 7, 11 and 15.
    BOOL HasNonDataPids() const;
    // 0 high when present, else 1 full, else 2 low, else 3.
    int GetFastestSpeed() const;
    // Counting down from 127, the first address not present; -1 when every
    // address is present.
    int GetHighestFreeAddress() const;
    // How many of the endpoints 0 to 15 of the address are present.
    int CountEndpoints(int address) const;
    // TRUE when the delegate is ready; FALSE in statistics-only mode; TRUE
    // with fewer than 2 page flags; otherwise when every page's statistics
    // were merged.
    BOOL HasCompleteStatistics() const;

    // --- endpoint tables ---------------------------------------------------------------

    int GetEndpointTableCount() const { return static_cast<int>(m_endpointTables.GetSize()); }
    // Table i (owned by the inventory); nullptr outside the array.
    CEndpointTable* GetEndpointTable(int i) const;
    // Takes ownership of a table and appends it.
    void AddEndpointTable(CEndpointTable* table);
    void RemoveEndpointTables();
    // The largest maximum packet size the tables give for the endpoint, or
    // whether any table holds it.
    int GetMaxOverTables(BYTE address, BYTE endpoint) const;
    BOOL AnyTableHas(BYTE address, BYTE endpoint) const;
    // When there are no tables yet, makes one per page of the store from
    // the page's item words (kept with the page, so no page is built): an
    // entry per endpoint of the transaction words, whose maximum packet
    // size is the largest payload length of its transactions on the page
    // and whose class code is that transaction's type (the table has no
    // place for the handshake), and a placeholder entry (address 128,
    // endpoint 16, size 0, code 4) when the page has lone data packets. The
    // largest size over the tables is then the largest payload the trace
    // carried on an endpoint.
    void BuildEndpointTables(CTraceStore* store);

    // --- page content indexes -------------------------------------------------------

    // Once per trace, and only while the board still holds the capture
    // (CTraceStore::IsHeldByBoard): one content index per store page from
    // the page's item words (no page is built). Each transaction word adds
    // its address, endpoint, handshake PID, token kind (of its type) and
    // data length; a data packet outside transactions adds address 128,
    // endpoint 16, handshake kind 6, token kind 4 and length 0. A page whose
    // words cannot be read gets an empty index. TRUE when the indexes
    // exist afterwards.
    BOOL BuildPageContentIndexes(CTraceStore* store);
    BOOL HasPageContentIndexes() const { return m_bContentIndexes; }
    // The index of a store page; nullptr outside the pages or before the
    // indexes were built.
    const CPageContentIndex* GetPageContentIndex(int page) const;
    void RemovePageContentIndexes();

    // --- building -----------------------------------------------------------------------

    // The document's trace statistics (not owned); nullptr for none.
    void SetDelegate(IStatisticsSource* statistics) { m_pDelegate = statistics; }
    IStatisticsSource* GetDelegate() const { return m_pDelegate; }
    void SetStatisticsOnly(BOOL flag) { m_bStatisticsOnly = flag; }
    BOOL IsStatisticsOnly() const { return m_bStatisticsOnly; }
    void SetBoardErrorMask(DWORD mask) { m_dwBoardErrorMask = mask; }
    DWORD GetBoardErrorMask() const { return m_dwBoardErrorMask; }

    // Resizes the page-merged flags to n, all cleared.
    void SetPageCount(int n);
    // Appends one cleared flag.
    void AddPageFlag();
    int GetPageFlagCount() const { return static_cast<int>(m_pageFlags.GetSize()); }
    BOOL IsPageMerged(int page) const;

    // ORs a page's summary into the merged summary.
    void MergePageSummary(const CTraceContentSummary& summary);
    // Adds a page's statistics once (the statistics' page index selects the
    // flag; nothing when the index has no flag or the flag is set).
    void MergePageStatistics(const CTraceContentStatistics& stats);
    // Empties the endpoint lists and the merged statistics' transfer-level
    // records, then fills the lists from a 4096-byte table indexed by
    // ((address x 2 + direction) x 16 + endpoint), direction 1 for IN.
    void BuildEndpointLists(const BYTE* table);
    // Fills what the inventory of an opened trace lacks from the trace's
    // pages: the endpoint lists from the transaction words each page keeps
    // (no page is built), and, when the inventory knows nothing of the
    // trace (a file written without it), the summary and statistics of
    // every page: the pages are built on `threads` worker threads (0: one
    // per core) a window of transfers at a time (SetWalkWindowPackets; the
    // store's walk window unless set) and let go again, each page's
    // statistics merged in page
    // order; pages without transaction words give their endpoints through
    // the statistics. A page whose data cannot be read is left out. With a
    // progress text, the building shows a progress window over the pages
    // with Cancel: cancelled, the inventory and the pages are left as they
    // were (FALSE). TRUE otherwise.
    BOOL FillFromPages(CTraceStore& store, const char* progressText = nullptr, int threads = 0);
    void SetWalkWindowPackets(int packets) { m_nWalkWindowPackets = packets; }
    // Whether pages read back from the sample file are counted from a walk
    // of their transactions that builds no item (on unless set), or from
    // their built transfers as the other pages are.
    void SetCountsWithoutItems(bool on) { m_bCountsWithoutItems = on; }
    // The endpoint list of an address; an empty list outside 0 to 127.
    const CByteArray& GetEndpointList(int address) const;

    CTraceContentStatistics& GetStatistics() { return m_statistics; }
    const CTraceContentStatistics& GetStatistics() const { return m_statistics; }
    CTraceContentSummary& GetSummary() { return m_summary; }
    const CTraceContentSummary& GetSummary() const { return m_summary; }

    DWORD GetVersion() const { return m_dwVersion; }
    // Set when the inventory was read from a record of another version.
    BOOL IsOlderFile() const { return m_bOlderFile; }

    // The inventory record, always written in version 16. Loading checks
    // every count read against what the archive still holds
    // (CArchiveException::endOfFile).
    void Serialize(CArchive& ar);

private:
    // The delegate, when it is set and its statistics are complete.
    const CStatisticsCollection* readyDelegate() const;
    // The summary and statistics of every page, built for an inventory that
    // knows nothing of its trace (FillFromPages); FALSE when cancelled.
    BOOL buildFromPages(CTraceStore& store, const char* progressText, int threads);
    BOOL anyTypePresent(const int* types, int n) const;
    bool anyEndpointListed() const;
    // Adds an endpoint to an address's list once, in the direction of a
    // transaction type.
    void listEndpoint(int address, int endpoint, int transactionType);

    DWORD m_dwVersion = kCurrentVersion;
    CTraceContentStatistics m_statistics;
    CTraceContentSummary m_summary;
    CDWordArray m_pageFlags;
    // The flags that are set, so that asking whether every page is merged
    // costs nothing while a walk merges them one by one.
    INT_PTR m_nPagesFlagged = 0;
    DWORD m_dwBoardErrorMask = 0;
    CByteArray m_endpointLists[kAddressCount];
    CTypedPtrArray<CObArray, CEndpointTable*> m_endpointTables;
    IStatisticsSource* m_pDelegate = nullptr;
    std::vector<std::unique_ptr<CPageContentIndex>> m_contentIndexes;
    BOOL m_bContentIndexes = FALSE;
    BOOL m_bOlderFile = FALSE;
    BOOL m_bStatisticsOnly = FALSE;
    int m_nWalkWindowPackets = 0;
    bool m_bCountsWithoutItems = true;
};
