// The non-control transfer view of a trace.
//
// In a captured trace every bulk, interrupt or isochronous transaction
// stands as a transfer of its own. The non-control view gathers the
// consecutive data transactions of one endpoint (device address, endpoint,
// direction) into one transfer: it goes on while full-length packets follow
// and ends at a short packet, a stall or, on a non-interrupt endpoint, at
// traffic on another endpoint of the same device. Control transfers and
// everything else keep their captured form.
//
// CNCXTransfers divides the trace into pages of the view (CNCXTransfer) of
// about 300 rows, never cutting an open transfer, and assembles a page's
// transfers when the viewer shows it. An assembled transfer holds the very
// splits of the store's transfers: it borrows them, and its list frees only
// the transfers it made itself.
#pragma once

#include "app/capture/TracePage.h"
#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace platform {
class IProgress;
}

class CArchive;
class CDisplaySettings;
class CEndpointConfig;
class CTraceEngine;
class CTransferList;
class CUSBTransaction;
class CUSBTransfer;

// One page of the non-control view. The counters of its base page keep the
// numbers before the page (m_n...Before, m_nTransfersBefore counting
// control transfers) and up to its end (m_nEnd...); its rows are
// m_nFirstItemIndex to m_nLastItemIndex, like a store page's.
class CNCXTransfer : public CTracePage
{
public:
    static constexpr WORD kVersion = 0;

    CNCXTransfer() = default;
    // Deletes the assembled list.
    ~CNCXTransfer() override;

    // The page record of the view's page table.
    void Serialize(CArchive& ar) override;

    // Deletes the assembled list and clears every holder bit.
    void ReleaseTransfers();
    // Drops the assembled list when no holder bit is left; TRUE when it did.
    BOOL DropIfFree();
    BOOL HasTransfers() const { return m_pAssembled != nullptr; }
    CTransferList* GetTransfers() const { return m_pAssembled; }
    // Forgets the assembled list without deleting it (its new owner frees
    // it); FALSE, and nothing changes, while a holder bit is set.
    BOOL DetachTransfers();
    // Takes ownership of an assembled list, deleting the one held before.
    void SetTransfers(CTransferList* list);
    // The number of entry i of the assembled list; -1 when it carries none.
    int GetEntryNumber(int i) const;
    std::vector<int>& GetEntryNumbers() { return m_numbers; }

    // Rows of the page (its first and last row number).
    int GetFirstRow() const { return m_nFirstItemIndex; }
    int GetLastRow() const { return m_nLastItemIndex; }
    // The view's transfer numbers of the page run from GetFirstNumber up to
    // GetEndNumber (exclusive).
    int GetFirstNumber() const { return m_nZuvStart + m_nTransfersBefore; }
    int GetEndNumber() const { return m_nZuvEnd + m_nEndTransfer; }

    int m_nFirstTransfer = -1;
    int m_nFirstStorePage = -1;
    int m_nLastTransfer = -1;
    int m_nLastStorePage = -1;
    int m_nZuvStart = -1;
    int m_nZuvEnd = -1;

private:
    CTransferList* m_pAssembled = nullptr;
    std::vector<int> m_numbers;
};

class CNCXTransfers : public CObject
{
public:
    // Rows after which a page closes (at a transfer boundary with nothing
    // pending).
    static constexpr int kPageRows = 300;
    static constexpr const char* kTextLoading = "Loading Non Control Transfers...";

    CNCXTransfers() = default;
    ~CNCXTransfers() override;
    CNCXTransfers(const CNCXTransfers&) = delete;
    CNCXTransfers& operator=(const CNCXTransfers&) = delete;

    void SetEngine(CTraceEngine* engine) { m_pEngine = engine; }
    void SetEndpointConfig(const CEndpointConfig* config) { m_pConfig = config; }
    const CEndpointConfig* GetEndpointConfig() const { return m_pConfig; }

    // Store pages above which a build shows its progress window.
    static constexpr int kQuietPages = 10;

    // One record of a store page's content index (its top-level item
    // words), as the view reads it.
    struct SIndexRecord
    {
        enum Kind
        {
            KindNone = -1,
            KindEvent = 0,
            KindPacket = 1,
            KindTransaction = 2,
            KindSplit = 3,
            KindTransfer = 4
        };
        int kind = KindNone;
        int address = -1;
        // Transactions: the key, handshake, type of the key's entry, and
        // whether the data fills the key's packet size; PING keeps a
        // transfer open; a run of SOFs, keep-alives or resets is no data.
        BYTE endpoint = 0;
        BYTE direction = 0;
        int type = -1;
        int handshake = 0;
        int configType = 255;
        BOOL full = FALSE;
        BOOL ping = FALSE;
        BOOL run = FALSE;
        // What the record adds to the counts.
        int packets = 0;
        int events = 0;
        int transactions = 0;
        int realSplits = 0;
        int controls = 0;
        int Rows() const { return packets + events; }
    };
    // Record i of store page p's content index; FALSE when there is none.
    // Reads through the engine's page (words kept in the file are brought
    // in for the call).
    BOOL GetIndexRecord(int storePage, int i, SIndexRecord& record);
    int GetIndexRecordCount(int storePage);

    // Whether every store page keeps a content index: the build and the
    // walkers then read the records instead of the transfers.
    BOOL IsIndexMode() const;
    // Rebuilds the pages of the view over the engine's store pages; no pages
    // when no device of the configuration is complete. Over more than
    // kQuietPages store pages a progress window with Cancel is shown;
    // Cancel leaves no pages. TRUE when pages were made.
    BOOL Build();
    // The build over the store pages' transfers (each read with holder bit
    // 16 and let go again).
    BOOL BuildFromTransfers();
    // The build over the store pages' content indexes, assembling nothing.
    BOOL BuildFromIndex();

    // --- the row walkers ---------------------------------------------------------------------
    //
    // Rows are packet-level rows of the whole trace in capture order. An
    // item of a view page is an entry of its assembled list (ordinal: its
    // index there); its row is the row of its first record. The walkers
    // read the content index, assembling nothing; without a complete device
    // they answer -1 (GetRowBefore: the row given).

    // Row of the first shown item after item `ordinal` of view page `page`,
    // searching later pages; -1 when none.
    int GetNextRow(int page, int ordinal);
    // Row of the last shown item before item `ordinal` of view page `page`,
    // searching earlier pages; -1 when none.
    int GetPrevRow(int page, int ordinal);
    // Row of item `ordinal` of view page `page`; -1 when the page has no
    // such item.
    int GetItemRow(int page, int ordinal);
    // Row of the last shown item that starts before the item holding `row`
    // (in its page, else earlier pages); `row` itself when none or when the
    // row lies in no view page.
    int GetRowBefore(int row);

    // One entry of a screen's rows: item `ordinal` of view page `page`.
    struct SRowEntry
    {
        int ordinal = -1;
        int page = -1;
        CUSBTransfer* item = nullptr;
    };
    // The rows of a screen: the items made for it (gathered transfers) live
    // as long as the list; the others are the store's.
    class CRowList
    {
    public:
        CRowList();
        ~CRowList();
        CRowList(const CRowList&) = delete;
        CRowList& operator=(const CRowList&) = delete;
        std::vector<SRowEntry> entries;
        // Owns the transfers made for the list (borrowing the store's splits).
        CTransferList* made;
    };
    // From the item holding `startRow` on, each shown item's entry until the
    // display extent of the items passes `budget` (each item counting the
    // settings' row height, halved in the compact modes, plus 5 with
    // `fixedExtent`, else its own height), the listed gathered transfers
    // completed. `startRow` becomes the row of the first entry.
    // With maxItems > 0 the list also ends after that many entries.
    std::unique_ptr<CRowList> GetRows(int& startRow, const CDisplaySettings* settings, int budget, BOOL fixedExtent,
                                      int maxItems = -1);
    // The items of view page `page` in the order the view lists them (by
    // ordinal): the row of each item's first record, its rows in all, and
    // whether the view filter hides every record of it.
    struct SPageItem
    {
        int itemRow = -1;
        int rows = 0;
        bool hidden = true;
    };
    // A record of the page: the item it belongs to and its place in the
    // store.
    struct SPageRecord
    {
        int ordinal = -1;
        int storePage = -1;
        int index = -1;
        int rows = 0;
    };
    // FALSE (nothing listed) without a complete device or such a page.
    BOOL GetPageItems(int page, std::vector<SPageItem>& items, std::vector<SPageRecord>* records = nullptr);
    // Whether some open transfer of the walk table is an item of the list.
    BOOL IsOpenTransferListed(const CRowList& rows) const;
    // The build's rule on the walk table: forgets the pending keys of the
    // device whose endpoints are not interrupt endpoints.
    void DropNonInterruptWalk(int address);
    // A new list of the page's entries over the store lists (first to last
    // store page), from transfer first of the first list to transfer last
    // of the last one; entries that are not single items numbered from
    // number on. nullptr for no lists.
    CTransferList* LoadPage(const std::vector<CTransferList*>& lists, int first, int last, int number,
                            std::vector<int>* numbers);

private:
    struct SKey
    {
        BYTE address;
        BYTE endpoint;
        BYTE direction;
    };
    // What a store transfer is to the view: another device's or another
    // kind of transfer (closing the device's non-interrupt transfers where
    // the rules say so), a real split transaction, or a plain transaction x
    // with a key.
    enum Kind
    {
        KindOther,
        KindRealSplit,
        KindKeyed
    };
    Kind classify(const CUSBTransfer* t, const CUSBTransaction*& x);
    BOOL isComplete(int address) const;
    // The key, handshake and configuration type of a transaction.
    void keyOf(const CUSBTransaction* x, SKey& key, int& handshake, int& configType) const;
    BOOL isFull(const CUSBTransaction* x, const SKey& key) const;
    int findPending(const SKey& key) const;
    void dropNonInterrupt(int address);
    // The open transfer that t continues, or nullptr; isNew and complete
    // as the assembly needs them.
    CUSBTransfer* findOwner(CUSBTransfer* t, BOOL& isNew, BOOL& complete);
    CUSBTransfer* makeTransfer(CUSBTransfer* t, BOOL create) const;
    // The build's transfer rules for one store transfer; TRUE when it
    // counts as an item of the view.
    BOOL applyRules(const CUSBTransfer* t);
    // Rules 5 to 10 of the build on a keyed transaction.
    BOOL applyKeyRules(const SKey& key, int h, int c, BOOL full, BOOL ping);
    BOOL applyIndexRules(const SIndexRecord& r);
    struct SBuild;
    void computeCompleteness();
    BOOL isCompleteIndexed(int address) const;
    std::unique_ptr<platform::IProgress> openProgress(int storePages) const;
    BOOL stepCancelled(platform::IProgress& progress) const;
    // The build over every store page: walkPage adds a page's records to
    // the totals and answers how many records the page held; the last
    // page open is closed at the last of them. TRUE when pages were made.
    BOOL buildPages(const std::function<int(int storePage, SBuild& build)>& walkPage);
    // A page that holds enough rows is closed at record i of store page p
    // (none while a transfer is still open).
    void closeWhenFull(SBuild& build, int i, int p);

    // --- the walk ---
    // An open item of the walk table: its key, row and ordinal (and, while
    // GetRows lists it, the gathered transfer).
    struct SWalkOpen
    {
        SKey key;
        int row;
        int ordinal;
        CUSBTransfer* made;
    };
    // The item a record belongs to as the page assembly decides: the open
    // item it continues (its index in the walk table), or -1 for a new item
    // (isNew: a gathered transfer starts; complete: it ends with the record).
    BOOL FindOwnerInIndex(const SIndexRecord& r, SWalkOpen& owner, BOOL& isNew, BOOL& complete);
    // One record as the walk visits it.
    struct SWalkRecord
    {
        const SIndexRecord* record = nullptr;
        int storePage = -1;
        int index = -1;
        int ordinal = -1;
        int itemRow = -1;
        int recordRow = -1;
        bool continues = false;  // the record continues an open item
        bool isNew = false;      // the record starts a gathered transfer
        bool open = false;       // ... which stays open after it
        CUSBTransfer* made = nullptr;  // the open item's listed transfer
    };
    // The page's record i decoded; FALSE for no record.
    BOOL decodeRecord(const CTracePage* page, int i, int cls, ULONGLONG word, SIndexRecord& r) const;
    // Store page p with its content index in memory; nullptr without one.
    CTracePage* indexedPage(int storePage);
    // Walks view page z up to item `ordinal` (-1: the whole page): the shown
    // item of the highest ordinal before it, its row in `row`; -1 when none.
    int lastShownBefore(int z, int ordinal, int& row);
    // The row of the last shown item before `ordinal` on view page z, or
    // else of the last shown item of the nearest page before it; `row`
    // stays as it was when there is none.
    void lastShownFrom(int z, int ordinal, int& row);
    void resetWalk();
    // Visits the records of view page z in order (visit(SWalkRecord&)
    // returning false stops the walk); the walk's return says whether it
    // ran to the end.
    template <class Visit>
    bool walkPage(int z, Visit visit);
    BOOL isRecordHidden(int storePage, int index);
    BOOL walkReady();

    CTraceEngine* m_pEngine = nullptr;
    const CEndpointConfig* m_pConfig = nullptr;
    std::vector<SKey> m_pending;
    std::vector<CUSBTransfer*> m_open;
    std::array<bool, 128> m_complete{};
    std::vector<SWalkOpen> m_walk;
};
