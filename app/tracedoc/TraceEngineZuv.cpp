// The pages of the non-control transfer view in the trace engine: kept,
// loaded over the store pages they cover, released and trimmed; positions
// in the view (level mask 31) and their numbers and rows.
#include "app/tracedoc/TraceEngine.h"

#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/capture/TransferList.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "platform/Archive.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

// Pages of this view are records in m_zuvPages that name a range of store pages and transfers;
// m_zuvBuilder creates them and gathers their transfer lists on demand. Loading a page locks both
// it and its store pages, because the gathered list refers to the store's own items, and unloading
// undoes this in the opposite order. Position lookups take one of two paths: in index mode they
// work from the builder's item words and records without assembling a page, otherwise they load
// the page and walk its list. The row lists m_zuvRows and m_zuvProbe also borrow from store pages,
// so the engine remembers which store range each covers.
void CTraceEngine::BuildZuvPages()
{
    m_zuvBuilder.SetEngine(this);
    m_zuvBuilder.Build();
}

// Takes ownership of the page: ClearZuvPages deletes it later. The index stored in the page is its
// place in m_zuvPages, so pages must be added in view order for the binary searches below to work.
// A null page is ignored.
void CTraceEngine::AddZuvPage(CNCXTransfer* page)
{
    if (page)
        page->m_nPageIndex = static_cast<int>(m_zuvPages.Add(page));
}

void CTraceEngine::ClearZuvPages()
{
    for (INT_PTR i = m_zuvPages.GetSize() - 1; i >= 0; --i)
        delete m_zuvPages[i];
    // The loaded list holds indexes into m_zuvPages and the row keys name view pages, so both have
    // to go together with the pages.
    m_zuvPages.RemoveAll();
    m_loadedZuv.RemoveAll();
    dropRowKeys();
}

// An index out of range, including the -1 that a failed row lookup gives, yields null, so callers
// can pass a lookup result straight in and test the page.
CNCXTransfer* CTraceEngine::GetZuvPage(int index) const
{
    return index >= 0 && index < GetZuvPageCount() ? m_zuvPages[index] : nullptr;
}

BOOL CTraceEngine::IsZuvViewActive() const
{
    // The conditional operator binds last, so all three conditions must hold: there are pages, the
    // transfer level is exactly the visible mask, and the view is enabled.
    return HasZuvPages() && visibleMask() == static_cast<int>(kMaskTransfer) && m_bZuvViewEnabled ? TRUE : FALSE;
}

// Locks the existing store pages in the inclusive range of the view page. A negative first store
// page ends the loop at once, so a page without a range locks nothing. UnloadZuvPage gives these
// locks back with the same bits.
void CTraceEngine::holdZuvStorePages(const CNCXTransfer* page, WORD bits)
{
    for (int s = page->m_nFirstStorePage; s >= 0 && s <= page->m_nLastStorePage; ++s) {
        if (CTracePage* p = GetPage(s))
            p->Lock(bits);
    }
}

// Collects the transfer lists of the covered store pages and has the builder gather them into the
// page's own list. The builder also fills the page's entry numbers here, which is why number
// lookups need a loaded page.
void CTraceEngine::assembleZuvPage(CNCXTransfer* page, WORD bits, BOOL transient)
{
    std::vector<CTransferList*> lists;
    for (int s = page->m_nFirstStorePage; s >= 0 && s <= page->m_nLastStorePage; ++s) {
        // A transient load asks a second time when the first request brings no list; a normal load
        // accepts the first answer.
        CTransferList* list = GetPageTransfers(s, bits, TRUE);
        if (!list && transient)
            list = GetPageTransfers(s, bits, TRUE);
        // A missing list is still pushed as null so that place n in the vector stands for store
        // page m_nFirstStorePage + n.
        lists.push_back(list);
    }
    page->SetTransfers(m_zuvBuilder.LoadPage(lists, page->m_nFirstTransfer, page->m_nLastTransfer,
                                             page->GetFirstNumber(), &page->GetEntryNumbers()));
}

// Assembles the page on first use, locks it and its store pages with bits, and brings the view
// filter up to date. It also records the page for TrimZuvPages. Returns null for a bad index or
// when no list could be made.
CTransferList* CTraceEngine::LoadZuvPage(int index, WORD bits)
{
    CNCXTransfer* page = GetZuvPage(index);
    if (!page)
        return nullptr;
    if (!page->HasTransfers()) {
        assembleZuvPage(page, bits, FALSE);
        m_loadedZuv.Add(static_cast<UINT>(index));
    }
    // The lowest and highest loaded index form the range that TrimZuvPages measures distance from;
    // a negative value means nothing has been recorded yet.
    if (m_nZuvLowest < 0 || index < m_nZuvLowest)
        m_nZuvLowest = index;
    if (m_nZuvHighest < 0 || index > m_nZuvHighest)
        m_nZuvHighest = index;
    page->Lock(bits);
    holdZuvStorePages(page, bits);
    CTransferList* list = page->GetTransfers();
    if (list) {
        // The filter is applied even to a list assembled earlier, as the filter or its switch may
        // have changed since. With that done, the pending mark for the view filter can be cleared.
        list->ApplyFilter(m_pViewFilter, GetInventory(), filterSwitchOn());
        page->m_nPending = static_cast<BYTE>(page->m_nPending & ~CTracePage::kPendingViewFilter);
    }
    return list;
}

// Loads a page for a passing use. Unlike LoadZuvPage it leaves m_loadedZuv, the lowest and highest
// index and the pending mark alone, so a page first assembled here is not found by TrimZuvPages
// and has to be given back through UnloadZuvPage.
CTransferList* CTraceEngine::LoadZuvPageTransient(int index, WORD bits)
{
    CNCXTransfer* page = GetZuvPage(index);
    if (!page)
        return nullptr;
    // A page that already has its list needs only the store page locks; otherwise assembling
    // fetches the store lists with the same bits.
    if (page->HasTransfers())
        holdZuvStorePages(page, bits);
    else
        assembleZuvPage(page, bits, TRUE);
    page->Lock(bits);
    CTransferList* list = page->GetTransfers();
    if (list)
        list->ApplyFilter(m_pViewFilter, GetInventory(), filterSwitchOn());
    return list;
}

// Gives back the locks taken with bits and drops the gathered list if nothing else holds the page.
// If another lock remains, the list stays, and so do the store pages it refers to.
void CTraceEngine::UnloadZuvPage(int index, WORD bits)
{
    CNCXTransfer* page = GetZuvPage(index);
    if (!page)
        return;
    // The assembled list goes first: it refers to the store pages' items,
    // which must outlive it.
    page->Unlock(bits);
    const bool dropped = page->DropIfFree() != FALSE;
    if (dropped) {
        // Walks backwards so that RemoveAt does not shift entries still to be looked at, and goes
        // on after a match so that a duplicate entry goes too.
        for (INT_PTR i = m_loadedZuv.GetSize() - 1; i >= 0; --i) {
            if (m_loadedZuv[i] == static_cast<UINT>(index))
                m_loadedZuv.RemoveAt(i);
        }
    }
    for (int s = page->m_nFirstStorePage; s >= 0 && s <= page->m_nLastStorePage; ++s) {
        CTracePage* p = GetPage(s);
        if (!p)
            continue;
        p->Unlock(bits);
        // A store page stays while the view's page still lists its items.
        if (!p->IsLocked() && !page->HasTransfers())
            ReleasePage(s, 0);
    }
}

// Goes over the loaded pages and unloads the unlocked ones that are cheap to rebuild or far from
// the browsed range; the rest are locked for browsing. The backward walk matters because
// UnloadZuvPage removes entries from m_loadedZuv during the loop.
void CTraceEngine::TrimZuvPages()
{
    for (INT_PTR i = m_loadedZuv.GetSize() - 1; i >= 0; --i) {
        const int index = static_cast<int>(m_loadedZuv[i]);
        CNCXTransfer* page = GetZuvPage(index);
        if (!page) {
            m_loadedZuv.RemoveAt(i);
            continue;
        }
        if (page->IsLocked())
            continue;
        const int span = page->GetLastRow() - page->GetFirstRow();
        // Far means distant from both ends of the recorded range. If kZuvNearPages were 3, with
        // lowest 10 and highest 12, page 6 would be far (distances 4 and 6) but page 8 would not
        // (distance 2 from the lowest).
        const bool far = std::abs(index - m_nZuvLowest) >= kZuvNearPages &&
                         std::abs(index - m_nZuvHighest) >= kZuvNearPages;
        // Page 0 is exempt from unloading, whatever its size or distance.
        if (index != 0 && (span < kZuvSmallRowSpan || far)) {
            // Drops the list and forgets the page among the loaded ones.
            UnloadZuvPage(index, 0);
            continue;
        }
        page->Lock(HoldBrowse);
        holdZuvStorePages(page, HoldBrowse);
    }
}

// Loads the view page and returns one of its transfers, null when the page or the item is absent.
// The page stays locked with bits afterwards.
CUSBTransfer* CTraceEngine::GetZuvTransfer(int page, int index, WORD bits)
{
    if (!GetZuvPage(page))
        return nullptr;
    CTransferList* list = LoadZuvPage(page, bits);
    CUSBTransfer* transfer = list ? list->GetAt(index) : nullptr;
    if (!transfer)
        return nullptr;
    // Display flags and height are put on the item only while the view is showing. View mode 0
    // gives full height, 1 and 2 the reduced one; another mode, or no settings (-1), leaves the
    // height as it was.
    if (IsZuvViewActive() && m_pStore) {
        transfer->SetLevelFlags(m_pStore->GetDisplayFlags());
        const int mode = m_pSettings ? m_pSettings->m_nViewMode : -1;
        if (mode == 0)
            transfer->SetFullHeight(TRUE);
        else if (mode == 1 || mode == 2)
            transfer->SetFullHeight(FALSE);
    }
    return transfer;
}

BOOL CTraceEngine::ZuvPageHasRelevantStorePage(int page)
{
    const CNCXTransfer* z = GetZuvPage(page);
    // A missing view page makes the loop condition false from the start, so the answer is then
    // FALSE without touching the null pointer.
    for (int s = z ? z->m_nFirstStorePage : 0; z && s >= 0 && s <= z->m_nLastStorePage; ++s) {
        if (IsPageRelevant(s))
            return TRUE;
    }
    return FALSE;
}

// Here page is a store page index and index a record within it, not a place in the view. Without a
// filter, or with its switch off, nothing counts as hidden.
BOOL CTraceEngine::IsIndexRecordHidden(int page, int index) const
{
    if (!m_pViewFilter || !filterSwitchOn())
        return FALSE;
    const CTracePage* p = GetPage(page);
    return p && p->IsHidden(index, *m_pViewFilter) ? TRUE : FALSE;
}

BOOL CTraceEngine::ZuvPageHasFilteredContent(int page) const
{
    const CNCXTransfer* z = GetZuvPage(page);
    for (int s = z ? z->m_nFirstStorePage : 0; z && s >= 0 && s <= z->m_nLastStorePage; ++s) {
        const CTracePage* p = GetPage(s);
        if (!p)
            continue;
        // With no filter in force, the first store page that exists is enough for a yes; otherwise
        // at least one page must have something the filter shows.
        if (!m_pViewFilter || !filterSwitchOn() || p->AnyVisible(*m_pViewFilter))
            return TRUE;
    }
    return FALSE;
}

// Returns the rows from startRow on. When nothing is there, for instance past the last shown item,
// it falls back to the row before and moves startRow to it, so the caller must read startRow
// again.
std::unique_ptr<CNCXTransfers::CRowList> CTraceEngine::GetZuvDataRows(int& startRow, int budget, BOOL fixedExtent)
{
    auto rows = m_zuvBuilder.GetRows(startRow, m_pSettings, budget, fixedExtent);
    if (rows->entries.empty()) {
        int before = m_zuvBuilder.GetRowBefore(startRow);
        if (before != startRow) {
            rows = m_zuvBuilder.GetRows(before, m_pSettings, budget, fixedExtent);
            startRow = before;
        }
    }
    return rows;
}

// Finds a start row far enough above startRow to fill the window, then fetches rows from there.
// startRow is changed to that new start; if nothing lies above, it stays.
std::unique_ptr<CNCXTransfers::CRowList> CTraceEngine::GetZuvDataRowsBefore(int& startRow, int window,
                                                                          BOOL fixedExtent)
{
    // Step back item by item until the items above fill the window.
    int first = startRow;
    int extent = 0;
    // The test against first ends the walk when the builder answers with the row it was given,
    // which would otherwise loop forever.
    for (int row = m_zuvBuilder.GetRowBefore(startRow); row >= 0 && row != first && extent < window;
         row = m_zuvBuilder.GetRowBefore(row)) {
        int at = row;
        auto one = m_zuvBuilder.GetRows(at, m_pSettings, 0, fixedExtent);
        if (one->entries.empty())
            break;
        // With a fixed extent the height comes from the settings, not the item. For a row height
        // of 20, modes 1 and 2 count 20 / 2 + 5 = 15 per item, so a window of 40 takes three items
        // (15, 30, 45); other modes count 25 and take two.
        extent += fixedExtent && m_pSettings
                      ? ((m_pSettings->m_nViewMode == 1 || m_pSettings->m_nViewMode == 2 ? m_pSettings->m_nRowHeight / 2
                                                                                       : m_pSettings->m_nRowHeight) +
                         5)
                      : one->entries.front().item->GetRowHeight(m_pSettings);
        first = at;
    }
    // From the first item found on, a screen's worth (the items from the
    // old start on fill what the ones before leave).
    startRow = first;
    return m_zuvBuilder.GetRows(startRow, m_pSettings, window, fixedExtent);
}

// Visits pages recorded in m_loadedZuv. Pages without a list need no work here, as loading them
// applies the current filter.
void CTraceEngine::ReapplyFilterToZuvPages()
{
    for (INT_PTR i = 0; i < m_loadedZuv.GetSize(); ++i) {
        CNCXTransfer* page = GetZuvPage(static_cast<int>(m_loadedZuv[i]));
        if (!page || !page->GetTransfers())
            break;
        page->GetTransfers()->ApplyFilter(m_pViewFilter, GetInventory(), filterSwitchOn());
    }
}

void CTraceEngine::SerializeZuvPages(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(GetZuvPageCount());
        for (int i = 0; i < GetZuvPageCount(); ++i)
            m_zuvPages[i]->Serialize(ar);
        return;
    }
    DWORD count = 0;
    ar >> count;
    // A page record is 88 bytes.
    ar.RequireRemaining(count, 88);
    for (DWORD i = 0; i < count; ++i) {
        // The unique_ptr owns the page until it has been read, so a failure thrown while reading
        // does not leak it; after that m_zuvPages is the owner.
        auto page = std::make_unique<CNCXTransfer>();
        page->Serialize(ar);
        m_zuvPages.Add(page.release());
    }
}

// --- positions in the view ----------------------------------------------------------------------

void CTraceEngine::ZuvToStorePosition(CTracePosition& out, const CTracePosition& pos)
{
    out = pos;
    std::vector<CNCXTransfers::SPageItem> items;
    std::vector<CNCXTransfers::SPageRecord> records;
    if (m_zuvBuilder.IsIndexMode()) {
        // From the item words: an item of one record is its store transfer
        // (splits as they are); a gathered transfer took split 0 of each
        // of its records.
        const int ordinal = pos.GetTransferIndex();
        if (!m_zuvBuilder.GetPageItems(pos.GetPage(), items, &records) || ordinal < 0)
            return;
        std::vector<const CNCXTransfers::SPageRecord*> mine;
        for (const CNCXTransfers::SPageRecord& r : records)
            if (r.ordinal == ordinal)
                mine.push_back(&r);
        const int k = pos.GetSplitIndex();
        const bool one = mine.size() == 1;
        // For a gathered transfer the split index selects the record: with three records, split 2
        // means the third record's store transfer, split 0 in it. With one record the index passes
        // through unchanged, and a negative index, meaning the item itself, takes the first
        // record.
        const size_t at = one || k < 0 ? 0 : static_cast<size_t>(k);
        if (at >= mine.size())
            return;
        out.SetPage(mine[at]->storePage);
        out.SetLevelMask(kMaskTransfer);
        out.SetTransferIndex(mine[at]->index);
        out.SetSplitIndex(one ? k : (k < 0 ? -1 : 0));
        return;
    }
    const CNCXTransfer* z = GetZuvPage(pos.GetPage());
    const CUSBTransfer* assembled = z ? GetZuvTransfer(pos.GetPage(), pos.GetTransferIndex(), HoldBrowse) : nullptr;
    const int splitIndex = pos.GetSplitIndex();
    // The split is recognised by its address, since the gathered transfer refers to the store's
    // own split objects. A position without a split is located by split 0.
    const CUSBSplit* key = assembled ? assembled->GetSplitAt(splitIndex < 0 ? 0 : splitIndex) : nullptr;
    if (!key)
        return;
    for (int s = z->m_nFirstStorePage; s >= 0 && s <= z->m_nLastStorePage; ++s) {
        CTransferList* list = GetPageTransfers(s, HoldBrowse, TRUE);
        if (!list)
            continue;
        // The first and last store pages may be covered in part, those between in full. If the
        // page runs from transfer 10 of store page 4 to transfer 3 of page 6, the walk takes page
        // 4 from 10 on, all of page 5, and 0 to 3 of page 6.
        const int from = s == z->m_nFirstStorePage ? z->m_nFirstTransfer : 0;
        const int to = s == z->m_nLastStorePage ? z->m_nLastTransfer : list->GetCount() - 1;
        for (int t = from < 0 ? 0 : from; t <= to && t < list->GetCount(); ++t) {
            const CUSBTransfer* transfer = list->GetAt(t);
            for (int k = 0; k < transfer->GetSplitCount(); ++k) {
                if (transfer->GetSplitAt(k) != key)
                    continue;
                out.SetPage(s);
                out.SetLevelMask(kMaskTransfer);
                out.SetTransferIndex(t);
                out.SetSplitIndex(splitIndex < 0 ? -1 : k);
                return;
            }
        }
    }
}

// Returns one position per split of the gathered transfer, in split order. They name the store
// page and transfer but not the split. A split that is not found leaves its entry and the later
// ones at their default value.
std::vector<CTracePosition> CTraceEngine::StorePositionsOfZuvSplits(int page, const CUSBTransfer* gathered)
{
    std::vector<CTracePosition> out;
    // The view page's record names its store pages; the transfer's splits
    // are the trace's own, so no view page is gathered to find them.
    const CNCXTransfer* z = gathered ? GetZuvPage(page) : nullptr;
    if (!z)
        return out;
    const int count = gathered->GetSplitCount();
    out.resize(static_cast<size_t>(std::max(0, count)));
    // The splits stand in the trace in their order: one walk over the
    // page's trace transfers finds them all.
    int k = 0;
    for (int s = z->m_nFirstStorePage; s >= 0 && s <= z->m_nLastStorePage && k < count; ++s) {
        CTransferList* list = GetPageTransfers(s, HoldBrowse, TRUE);
        if (!list)
            continue;
        const int from = s == z->m_nFirstStorePage ? z->m_nFirstTransfer : 0;
        const int to = s == z->m_nLastStorePage ? z->m_nLastTransfer : list->GetCount() - 1;
        for (int t = from < 0 ? 0 : from; t <= to && t < list->GetCount() && k < count; ++t) {
            const CUSBTransfer* transfer = list->GetAt(t);
            for (int j = 0; transfer && j < transfer->GetSplitCount() && k < count; ++j) {
                // Splits are compared by address, and k moves on only at a match. This relies on
                // both sides having the same order; a split out of order would not be found again.
                if (transfer->GetSplitAt(j) != gathered->GetSplitAt(k))
                    continue;
                out[static_cast<size_t>(k++)].Set(s, t, kMaskTransfer);
            }
        }
    }
    return out;
}

// The reverse of ZuvToStorePosition: finds the view item that contains a store transfer's split.
// When the split does not exist or no item matches, out stays a copy of pos.
void CTraceEngine::StoreToZuvPosition(CTracePosition& out, const CTracePosition& pos)
{
    out = pos;
    const CUSBTransfer* transfer = GetTransfer(pos.GetPage(), pos.GetTransferIndex(), HoldBrowse);
    const int splitIndex = pos.GetSplitIndex();
    const CUSBSplit* key = transfer ? transfer->GetSplitAt(splitIndex < 0 ? 0 : splitIndex) : nullptr;
    if (!key || !HasZuvPages())
        return;
    const int zuv = FindZuvPageOfTransfer(pos.GetPage(), pos.GetTransferIndex());
    std::vector<CNCXTransfers::SPageItem> items;
    std::vector<CNCXTransfers::SPageRecord> records;
    if (m_zuvBuilder.IsIndexMode()) {
        // From the item words: the record of the store transfer names its
        // item; in a gathered transfer the earlier records' splits come
        // first.
        if (!m_zuvBuilder.GetPageItems(zuv, items, &records))
            return;
        for (size_t i = 0; i < records.size(); ++i) {
            const CNCXTransfers::SPageRecord& r = records[i];
            if (r.storePage != pos.GetPage() || r.index != pos.GetTransferIndex())
                continue;
            int before = 0;
            int count = 0;
            // Counts the records of the same item, and how many of them come earlier. With record
            // ordinals 0, 1, 1, 1 and a match at the last, before is 2 and count is 3, so the
            // position becomes split 2 of item 1. A lone record keeps the split index it came
            // with.
            for (size_t j = 0; j < records.size(); ++j) {
                if (records[j].ordinal != r.ordinal)
                    continue;
                before += j < i ? 1 : 0;
                ++count;
            }
            out.SetPage(zuv);
            out.SetLevelMask(kMaskZuv);
            out.SetTransferIndex(r.ordinal);
            out.SetSplitIndex(splitIndex < 0 ? -1 : (count == 1 ? splitIndex : before));
            return;
        }
        return;
    }
    // Without index mode the page has to be assembled and searched for the split's address.
    CTransferList* list = LoadZuvPage(zuv, HoldBrowse);
    for (int t = 0; list && t < list->GetCount(); ++t) {
        const CUSBTransfer* assembled = list->GetAt(t);
        for (int k = 0; k < assembled->GetSplitCount(); ++k) {
            if (assembled->GetSplitAt(k) != key)
                continue;
            out.SetPage(zuv);
            out.SetLevelMask(kMaskZuv);
            out.SetTransferIndex(t);
            out.SetSplitIndex(splitIndex < 0 ? -1 : k);
            return;
        }
    }
}

// Binary search for the view page that covers transfer t of store page s. Pages must be in trace
// order. With one page or none the answer is 0, and a position outside the whole range comes out
// as the last page, so a result does not prove a match.
int CTraceEngine::FindZuvPageOfTransfer(int s, int t) const
{
    const int count = GetZuvPageCount();
    if (count <= 1)
        return 0;
    auto covers = [&](const CNCXTransfer* a, const CNCXTransfer* b) {
        // (s, t) within the pages a..b.
        if (s < a->m_nFirstStorePage || s > b->m_nLastStorePage)
            return false;
        // Two view pages can share a store page, so the transfer index decides at the borders. If
        // one page ends at transfer 7 of store page 3 and the next begins at 8, then (3, 8) fails
        // the first page's end test and belongs to the second.
        if (s == a->m_nFirstStorePage && t < a->m_nFirstTransfer)
            return false;
        if (s == b->m_nLastStorePage && t > b->m_nLastTransfer)
            return false;
        return true;
    };
    int lo = 0;
    int hi = count - 1;
    while (lo < hi) {
        const int m = (lo + hi) / 2;
        const CNCXTransfer* low = m_zuvPages[lo];
        const CNCXTransfer* mid = m_zuvPages[m];
        if (covers(low, low))
            return lo;
        if (covers(mid, mid))
            return m;
        if (covers(low, mid))
            hi = m;
        else if (m == lo)
            return hi;
        else
            lo = m;
    }
    return lo;
}

// Finds the view page for a view row by binary search. Returns -1 when there are no pages or the
// row lies past the last one. A negative row gives the middle page, such as 2 of 5. A row shared
// by two neighbouring pages may give either of them.
int CTraceEngine::FindZuvPageOfRow(int row) const
{
    const int count = GetZuvPageCount();
    if (count == 0 || row > m_zuvPages[count - 1]->GetLastRow())
        return -1;
    if (row < 0)
        return count / 2;
    if (row < m_zuvPages[0]->GetFirstRow())
        return 0;
    int lo = 0;
    int hi = count - 1;
    // Stops with two neighbours left, because lo and hi are set to m itself and would not close in
    // further.
    while (hi - lo > 1) {
        const int m = (lo + hi) / 2;
        const CNCXTransfer* page = m_zuvPages[m];
        if (row >= page->GetFirstRow() && row <= page->GetLastRow())
            return m;
        if (row < page->GetFirstRow())
            hi = m;
        else
            lo = m;
    }
    if (row >= m_zuvPages[lo]->GetFirstRow() && row <= m_zuvPages[lo]->GetLastRow())
        return lo;
    return row <= m_zuvPages[lo]->GetLastRow() ? lo : hi;
}

int CTraceEngine::GetZuvTransferCount() const
{
    // The numbers run on from page to page: the last page's end.
    return HasZuvPages() ? m_zuvPages[GetZuvPageCount() - 1]->GetEndNumber() : 0;
}

// Finds the view position of a transfer number. End numbers are exclusive. When the number is out
// of range or not listed, out stays a default position with the transfer mask.
void CTraceEngine::ZuvPositionFromNumber(CTracePosition& out, int number)
{
    out = CTracePosition();
    out.SetLevelMask(kMaskTransfer);
    int lo = 0;
    int hi = GetZuvPageCount() - 1;
    if (hi < 0 || number < m_zuvPages[lo]->GetFirstNumber() || number >= m_zuvPages[hi]->GetEndNumber())
        return;
    while (lo < hi) {
        const int m = (lo + hi) / 2;
        // Looks for the first page whose end lies above the number. With ends 10, 25 and 40,
        // number 10 gives m = 1 (10 < 25, hi = 1), then m = 0 (10 is not below 10, lo = 1), so
        // page 1.
        if (number < m_zuvPages[m]->GetEndNumber())
            hi = m;
        else
            lo = m + 1;
    }
    CNCXTransfer* page = m_zuvPages[lo];
    // Entry numbers are filled when the page is assembled, so the load must come before they are
    // read.
    if (!LoadZuvPage(lo, HoldBrowse))
        return;
    for (int i = 0; i < page->GetTransfers()->GetCount(); ++i) {
        if (page->GetEntryNumber(i) == number) {
            out.Set(lo, i, kMaskTransfer);
            return;
        }
    }
}

namespace {

// Packet-level rows of a transfer.
int rowsOfTransfer(const CUSBTransfer* t)
{
    int n = 0;
    for (int s = 0; t && s < t->GetSplitCount(); ++s)
        for (int x = 0; x < t->GetSplitAt(s)->GetTransactionCount(); ++x)
            n += t->GetSplitAt(s)->GetTransactionAt(x)->GetPacketCount();
    return n;
}

} // namespace

// Finds the item at a view row from the item words, without assembling a page. On success page,
// ordinal and offset name the item and the row within it, and records belongs to that page. On
// failure it returns FALSE with ordinal -1.
BOOL CTraceEngine::zuvItemAtViewRow(int row, int& page, int& ordinal, int& offset,
                                    std::vector<CNCXTransfers::SPageRecord>* records)
{
    page = FindZuvPageOfRow(row);
    ordinal = -1;
    offset = 0;
    std::vector<CNCXTransfers::SPageItem> items;
    // A page's last row is the next page's first: the row may lie in the
    // page after the one found.
    for (int z = page; z >= 0 && z <= page + 1 && z < GetZuvPageCount(); ++z) {
        const CNCXTransfer* view = GetZuvPage(z);
        if (row < view->GetFirstRow() || !m_zuvBuilder.GetPageItems(z, items, records))
            break;
        int count = view->GetFirstRow();
        for (size_t o = 0; o < items.size(); ++o) {
            // count is the view row where item o begins. On a page starting at row 100 with items
            // of 3 and 4 rows, row 104 is past the first item (103) and below 107, so it is item 1
            // at offset 1.
            if (row < count + items[o].rows) {
                page = z;
                ordinal = static_cast<int>(o);
                offset = row - count;
                return TRUE;
            }
            count += items[o].rows;
        }
    }
    return FALSE;
}

// Gives an item's first view row, its row count and whether it is hidden. Works only in index
// mode; on FALSE the output arguments are left untouched, so callers must set them first or test
// the result.
BOOL CTraceEngine::GetZuvItemFacts(int page, int ordinal, int& viewRow, int& rows, BOOL& hidden)
{
    const CNCXTransfer* view = GetZuvPage(page);
    if (!view || ordinal < 0 || !m_zuvBuilder.IsIndexMode())
        return FALSE;
    std::vector<CNCXTransfers::SPageItem> items;
    if (!m_zuvBuilder.GetPageItems(page, items) || ordinal >= static_cast<int>(items.size()))
        return FALSE;
    viewRow = view->GetFirstRow();
    for (int o = 0; o < ordinal; ++o)
        viewRow += items[static_cast<size_t>(o)].rows;
    rows = items[static_cast<size_t>(ordinal)].rows;
    hidden = items[static_cast<size_t>(ordinal)].hidden ? TRUE : FALSE;
    return TRUE;
}

// Tells whether one of the two row lists may still refer to splits in this store page. Both ends
// of a range count, and a range of -1 means the list borrows nothing.
BOOL CTraceEngine::zuvRowsBorrow(int storePage) const
{
    for (const auto& range : {m_zuvRowsStore, m_zuvProbeStore}) {
        if (range.first >= 0 && range.first <= storePage && storePage <= range.second)
            return TRUE;
    }
    return FALSE;
}

// Puts a new row list in slot in place of the old one and notes the store pages it borrows from.
// Pointers taken from the previous list must not be used afterwards.
void CTraceEngine::adoptZuvRows(std::unique_ptr<CNCXTransfers::CRowList>& slot,
                                std::unique_ptr<CNCXTransfers::CRowList> rows, std::pair<int, int>& storeRange)
{
    slot = std::move(rows);
    // Reset before the early return, so that an empty list does not keep the range of the one it
    // replaced.
    storeRange = {-1, -1};
    if (!slot || slot->entries.empty())
        return;
    // Gathered transfers never cross a view page: the entries' view pages
    // cover every split they borrow.
    const CNCXTransfer* first = GetZuvPage(slot->entries.front().page);
    const CNCXTransfer* last = GetZuvPage(slot->entries.back().page);
    if (first && last)
        storeRange = {first->m_nFirstStorePage, last->m_nLastStorePage};
    // The entries as the assembled page shows them: the view's display
    // flags and row heights, and the view filter's marks.
    CTransferList marks;
    marks.SetBorrowed(TRUE);
    const int mode = m_pSettings ? m_pSettings->m_nViewMode : -1;
    for (const CNCXTransfers::SRowEntry& entry : slot->entries) {
        CUSBTransfer* item = entry.item;
        if (m_pStore)
            item->SetLevelFlags(m_pStore->GetDisplayFlags());
        if (mode == 0)
            item->SetFullHeight(TRUE);
        else if (mode == 1 || mode == 2)
            item->SetFullHeight(FALSE);
        marks.Add(item);
    }
    marks.ApplyFilter(m_pViewFilter, GetInventory(), filterSwitchOn());
}

// Fills the row items and keys from the item words, starting at the shown item for firstRow.
// Returns the number of items added, 0 when there is nothing to show, and adds their packet rows
// to packetCount without resetting it.
int CTraceEngine::prepareZuvRowsFromIndex(int firstRow, int items, int& packetCount)
{
    int page = -1;
    int ordinal = -1;
    int offset = 0;
    int start = -1;
    if (zuvItemAtViewRow(firstRow, page, ordinal, offset)) {
        int viewRow = 0;
        int rows = 0;
        BOOL hidden = FALSE;
        GetZuvItemFacts(page, ordinal, viewRow, rows, hidden);
        // A hidden item gives way to the shown one before it, else to the
        // one after it (the list starts at the next shown item).
        start = hidden ? m_zuvBuilder.GetPrevRow(page, ordinal) : -1;
        if (start < 0)
            start = m_zuvBuilder.GetItemRow(page, ordinal);
    } else if (FindZuvPageOfRow(firstRow) >= 0) {
        // Past the last item: the last shown one.
        start = m_zuvBuilder.GetPrevRow(GetZuvPageCount() - 1, INT_MAX);
    }
    if (start < 0)
        return 0;
    // At least one item is requested, even when the caller asks for zero or fewer.
    adoptZuvRows(m_zuvRows, m_zuvBuilder.GetRows(start, m_pSettings, INT_MAX, TRUE, std::max(1, items)),
                 m_zuvRowsStore);
    for (const CNCXTransfers::SRowEntry& entry : m_zuvRows->entries) {
        // Items and keys are pushed in pairs, so the same index in both vectors means the same
        // row.
        m_rowItems.push_back(entry.item);
        m_rowKeys.push_back(std::make_unique<CTraceItemKey>(entry.ordinal, kMaskTransfer, entry.page));
        packetCount += rowsOfTransfer(entry.item);
    }
    if (!m_zuvRows->entries.empty())
        m_firstRow.Set(m_zuvRows->entries.front().page, m_zuvRows->entries.front().ordinal, kMaskTransfer);
    return static_cast<int>(m_zuvRows->entries.size());
}

// Returns the item at a view position without assembling its page in index mode. It looks in the
// prepared rows first, then in the last probe, and only then makes the item anew. Null means there
// is no such item or it is hidden.
CUSBTransfer* CTraceEngine::GetZuvShownItem(int page, int ordinal)
{
    if (!m_zuvBuilder.IsIndexMode())
        return GetZuvTransfer(page, ordinal, HoldBrowse);
    for (const auto* list : {m_zuvRows.get(), m_zuvProbe.get()}) {
        // A null list is treated as an empty one. The loop runs over a copy of the entries, but
        // the item pointers in it are the same.
        for (const CNCXTransfers::SRowEntry& entry : list ? list->entries : std::vector<CNCXTransfers::SRowEntry>{}) {
            if (entry.page == page && entry.ordinal == ordinal)
                return entry.item;
        }
    }
    int start = m_zuvBuilder.GetItemRow(page, ordinal);
    if (start < 0)
        return nullptr;
    // Made anew: the entry of the item itself (a hidden item has none).
    auto rows = m_zuvBuilder.GetRows(start, m_pSettings, INT_MAX, TRUE, 1);
    // For a hidden item the builder's list starts at the next shown one, so page and ordinal must
    // be compared before the entry is accepted.
    if (rows->entries.empty() || rows->entries.front().page != page || rows->entries.front().ordinal != ordinal)
        return nullptr;
    // Only one probe is kept, so a pointer from an earlier probe must not be held across this
    // call.
    m_zuvProbe.reset();
    adoptZuvRows(m_zuvProbe, std::move(rows), m_zuvProbeStore);
    return m_zuvProbe->entries.front().item;
}

// Resolves a view row down to the packet. When the row cannot be resolved, out keeps the transfer
// mask and the page found, without an item.
void CTraceEngine::ZuvPositionFromRowNumber(CTracePosition& out, int row)
{
    out = CTracePosition();
    out.SetLevelMask(kMaskTransfer);
    const int zuv = FindZuvPageOfRow(row);
    out.SetPage(zuv);
    if (m_zuvBuilder.IsIndexMode()) {
        int page = -1;
        int ordinal = -1;
        int offset = 0;
        std::vector<CNCXTransfers::SPageRecord> records;
        if (!zuvItemAtViewRow(row, page, ordinal, offset, &records))
            return;
        out.SetPage(page);
        out.SetTransferIndex(ordinal);
        // Each record of an item brings its store transfer's splits (a
        // gathered transfer takes one split of each).
        int split = 0;
        for (const CNCXTransfers::SPageRecord& r : records) {
            if (r.ordinal != ordinal)
                continue;
            // Skips whole records while the offset lies beyond them. With records of 3, 3 and 4
            // rows and offset 7, two are skipped (7 to 4 to 1) and split is 2, so the row is the
            // second packet row of the third record.
            if (offset >= r.rows) {
                offset -= r.rows;
                ++split;
                continue;
            }
            const CUSBTransfer* transfer = GetTransfer(r.storePage, r.index, HoldBrowse);
            for (int s = 0; transfer && s < transfer->GetSplitCount(); ++s) {
                const CUSBSplit* sp = transfer->GetSplitAt(s);
                for (int x = 0; x < sp->GetTransactionCount(); ++x) {
                    const int n = sp->GetTransactionAt(x)->GetPacketCount();
                    if (offset < n) {
                        // split counts the records passed over and s the splits inside this store
                        // transfer, so the sum is the split index within the view item.
                        out.SetSplitIndex(split + s);
                        out.SetTransactionIndex(x);
                        out.SetPacketIndex(offset);
                        return;
                    }
                    offset -= n;
                }
            }
            return;
        }
        return;
    }
    CTransferList* list = LoadZuvPage(zuv, HoldBrowse);
    if (!list)
        return;
    // count is the view row at which the current transaction starts, so row - count is the packet
    // within it.
    int count = GetZuvPage(zuv)->GetFirstRow();
    for (int t = 0; t < list->GetCount(); ++t) {
        const CUSBTransfer* transfer = list->GetAt(t);
        for (int s = 0; s < transfer->GetSplitCount(); ++s) {
            const CUSBSplit* split = transfer->GetSplitAt(s);
            for (int r = 0; r < split->GetTransactionCount(); ++r) {
                const int n = split->GetTransactionAt(r)->GetPacketCount();
                if (row < count + n) {
                    out.SetTransferIndex(t);
                    out.SetSplitIndex(s);
                    out.SetTransactionIndex(r);
                    out.SetPacketIndex(row - count);
                    return;
                }
                count += n;
            }
        }
    }
}

// Converts a position to its view row, the counterpart of ZuvPositionFromRowNumber. An item
// without a split is answered from the item words in index mode; deeper positions need the page
// loaded. Returns 0 when there is no list.
int CTraceEngine::GetZuvRowNumber(const CTracePosition& pos)
{
    // An item itself: its view row from the item words.
    int viewRow = 0;
    int itemRows = 0;
    BOOL hidden = FALSE;
    if (pos.GetSplitIndex() < 0 && GetZuvItemFacts(pos.GetPage(), pos.GetTransferIndex(), viewRow, itemRows, hidden))
        return viewRow;
    CNCXTransfer* page = GetZuvPage(pos.GetPage());
    CTransferList* list = page ? LoadZuvPage(pos.GetPage(), HoldBrowse) : nullptr;
    if (!list)
        return 0;
    int rows = page->GetFirstRow();
    // Without a transfer index the position means the page itself, so its first row is the answer.
    const int x = pos.GetTransferIndex();
    if (x < 0)
        return rows;
    for (int t = 0; t < x && t < list->GetCount(); ++t) {
        const CUSBTransfer* transfer = list->GetAt(t);
        for (int s = 0; s < transfer->GetSplitCount(); ++s) {
            const CUSBSplit* split = transfer->GetSplitAt(s);
            for (int r = 0; r < split->GetTransactionCount(); ++r)
                rows += split->GetTransactionAt(r)->GetPacketCount();
        }
    }
    return rows + RowsWithinTransfer(list->GetAt(x), pos);
}

namespace {

// Moves out to the view entry that starts at a walker's row (nothing for
// -1). The walkers answer from the pages' item words: the entry is found
// the same way, and no view page is assembled.
void setEntryAtRow(CNCXTransfers& walkers, const CDisplaySettings* settings, CTracePosition& out, int row)
{
    if (row < 0)
        return;
    // GetRows can move the start row it is given, so it gets a local copy.
    int start = row;
    const auto rows = walkers.GetRows(start, settings, 0, TRUE);
    if (rows && !rows->entries.empty())
        out.Set(rows->entries.front().page, rows->entries.front().ordinal, CTraceEngine::kMaskTransfer);
}

} // namespace

// Moves to the next shown item after index, going on into later pages. If there is none, out stays
// at the position passed in, so the caller recognises the end by an unchanged position.
void CTraceEngine::NextVisibleZuvTransfer(CTracePosition& out, int page, int index)
{
    out = CTracePosition();
    out.Set(page, index, kMaskTransfer);
    if (m_zuvBuilder.IsIndexMode()) {
        setEntryAtRow(m_zuvBuilder, m_pSettings, out, m_zuvBuilder.GetNextRow(page, index));
        return;
    }
    int i = index + 1;
    // The search begins after index on the first page only; i is set to 0 for the following pages,
    // also when a page is skipped by continue.
    for (int p = page; p >= 0 && p < GetZuvPageCount(); ++p, i = 0) {
        if (!ZuvPageHasRelevantStorePage(p))
            continue;
        CTransferList* list = LoadZuvPage(p, HoldBrowse);
        for (; list && i < list->GetCount(); ++i) {
            if (!list->GetAt(i)->IsHidden()) {
                out.Set(p, i, kMaskTransfer);
                return;
            }
        }
    }
}

// Moves to the shown item before index, going back through earlier pages. As in
// NextVisibleZuvTransfer, out keeps the given position when nothing is found.
void CTraceEngine::PreviousVisibleZuvTransfer(CTracePosition& out, int page, int index)
{
    out = CTracePosition();
    out.Set(page, index, kMaskTransfer);
    if (m_zuvBuilder.IsIndexMode()) {
        setEntryAtRow(m_zuvBuilder, m_pSettings, out, m_zuvBuilder.GetPrevRow(page, index));
        return;
    }
    int i = index - 1;
    // -2 means start from the page's last item. It must differ from -1, which index 0 produces on
    // the first page: there nothing is left before the item and the walk goes straight to the page
    // before.
    for (int p = page; p >= 0; --p, i = -2) {
        if (p >= GetZuvPageCount() || !ZuvPageHasRelevantStorePage(p))
            continue;
        CTransferList* list = LoadZuvPage(p, HoldBrowse);
        if (!list)
            continue;
        // An index beyond the list is also brought back to the last item, so a caller may pass a
        // large index to search the whole page.
        if (i == -2 || i >= list->GetCount())
            i = list->GetCount() - 1;
        for (; i >= 0; --i) {
            if (!list->GetAt(i)->IsHidden()) {
                out.Set(p, i, kMaskTransfer);
                return;
            }
        }
    }
}
