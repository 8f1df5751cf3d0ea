// Item numbering, row numbers, visible-item walks and the viewer's rows of
// the trace engine.
#include "app/tracedoc/TraceEngine.h"

#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/capture/TransferList.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/tracedoc/TraceNavigator.h"

#include <climits>

namespace {

// Accepts exactly one of the four level masks. kMaskZuv is not among them, so the visible-item and
// packet walks refuse it.
bool knownMask(DWORD mask)
{
    return mask == CTraceEngine::kMaskPacket || mask == CTraceEngine::kMaskTransaction ||
           mask == CTraceEngine::kMaskSplit || mask == CTraceEngine::kMaskTransfer;
}

// The three overloads count packets from the bottom up, a missing item counting 0. Hidden packets
// are included, so row numbers built on these sums do not shift when the filter changes.
int recordsOf(const CUSBTransaction* x)
{
    return x ? x->GetPacketCount() : 0;
}

int recordsOf(const CUSBSplit* s)
{
    int n = 0;
    for (int r = 0; s && r < s->GetTransactionCount(); ++r)
        n += recordsOf(s->GetTransactionAt(r));
    return n;
}

int recordsOf(const CUSBTransfer* t)
{
    int n = 0;
    for (int s = 0; t && s < t->GetSplitCount(); ++s)
        n += recordsOf(t->GetSplitAt(s));
    return n;
}

} // namespace

// Counts the rows in the split before the given packet. If transactions 0 and 1 hold 3 and 2
// packets, transaction 1, packet 1 gives 3 + 1 = 4. A negative packet index means the transaction
// itself and adds nothing.
int RowsWithinSplit(const CUSBSplit* split, int transaction, int packet)
{
    int rows = 0;
    if (!split || transaction < 0)
        return 0;
    for (int i = 0; i < transaction && i < split->GetTransactionCount(); ++i)
        rows += recordsOf(split->GetTransactionAt(i));
    return rows + (packet > 0 ? packet : 0);
}

// Adds up the whole splits before the position's split, then the rows inside it. With 5 rows in
// split 0 and 3 in the first transaction of split 1, the position split 1, transaction 1, packet 0
// gives 5 + 3 = 8.
int RowsWithinTransfer(const CUSBTransfer* transfer, const CTracePosition& pos)
{
    const int s = pos.GetSplitIndex();
    if (!transfer || s < 0)
        return 0;
    int rows = 0;
    for (int i = 0; i < s && i < transfer->GetSplitCount(); ++i)
        rows += recordsOf(transfer->GetSplitAt(i));
    return rows + RowsWithinSplit(transfer->GetSplitAt(s), pos.GetTransactionIndex(), pos.GetPacketIndex());
}

namespace {

// A position of one item: the top index of the mask set, the others -1.
CTracePosition topPosition(DWORD mask, int page, int index)
{
    CTracePosition pos;
    pos.Set(page, index, mask);
    return pos;
}

} // namespace

// The number of rows an item takes up. The mask must be the one the item was fetched with, because
// the untyped pointer is cast by it, and a mask not listed is read as a transfer.
int CTraceEngine::packetsOf(DWORD mask, void* item)
{
    if (!item)
        return 0;
    switch (mask) {
    case kMaskPacket:
        return 1;
    case kMaskTransaction:
        return recordsOf(static_cast<CUSBTransaction*>(item));
    case kMaskSplit:
        return recordsOf(static_cast<CUSBSplit*>(item));
    default:
        return recordsOf(static_cast<CUSBTransfer*>(item));
    }
}

// Loads the page and builds the list of the level before counting it. A page that cannot be loaded
// counts 0, so the walks treat it like an empty page.
int CTraceEngine::topCount(DWORD mask, int page)
{
    if (!EnsurePageLoaded(page, HoldBrowse, TRUE))
        return 0;
    CTransferList* list = m_pStore->GetPageTransfers(page);
    if (!list)
        return 0;
    switch (mask) {
    case kMaskPacket:
        list->BuildPacketList();
        return list->GetPacketLevelCount();
    case kMaskTransaction:
        list->BuildTransactionList();
        return list->GetTransactionCount();
    case kMaskSplit:
        list->BuildSplitList();
        return list->GetSplitCount();
    default:
        return list->GetCount();
    }
}

// Hands out the item untyped; the caller casts it back by the same mask. An unknown mask gives
// nullptr.
void* CTraceEngine::ItemAt(DWORD mask, int page, int index, WORD bits)
{
    switch (mask) {
    case kMaskPacket:
        return GetPacket(page, index, bits);
    case kMaskTransaction:
        return GetTransaction(page, index, bits);
    case kMaskSplit:
        return GetSplit(page, index, bits);
    case kMaskTransfer:
        return GetTransfer(page, index, bits);
    default:
        return nullptr;
    }
}

BOOL CTraceEngine::isHiddenAt(DWORD mask, int page, int index)
{
    void* item = ItemAt(mask, page, index, HoldBrowse);
    // An item that is not there counts as hidden, so walks step over it and callers need no
    // separate null test.
    if (!item)
        return TRUE;
    switch (mask) {
    case kMaskPacket:
        return static_cast<CUSBPacket*>(item)->IsHidden();
    case kMaskTransaction:
        return static_cast<CUSBTransaction*>(item)->IsHidden();
    case kMaskSplit:
        return static_cast<CUSBSplit*>(item)->IsHidden();
    default:
        return static_cast<CUSBTransfer*>(item)->IsHidden();
    }
}

// --- numbering and positions ---------------------------------------------------------------------

void CTraceEngine::ConvertPosition(CTracePosition& out, const CTracePosition& pos, DWORD mask)
{
    // Equal levels are copied as they are, which also keeps ZUV positions out of the conversions
    // below.
    if (pos.GetLevelMask() == mask) {
        out = pos;
        return;
    }
    ILevelNavigator* navigator = m_pStore ? m_pStore->GetNavigator() : nullptr;
    // The ZUV view is built on transfers, so a position of another level is raised to a store
    // transfer first and then mapped into the view.
    if (mask == kMaskZuv) {
        CTracePosition store = pos;
        if (navigator)
            navigator->ConvertLevel(store, pos, kMaskTransfer);
        StoreToZuvPosition(out, store);
        return;
    }
    if (pos.GetLevelMask() == kMaskZuv) {
        CTracePosition store;
        ZuvToStorePosition(store, pos);
        // The way back goes through the store position. If that one still carries the ZUV mask,
        // the navigator cannot take it to another level, and it is returned as it is.
        if (navigator && store.GetLevelMask() != kMaskZuv)
            navigator->ConvertLevel(out, store, mask);
        else
            out = store;
        return;
    }
    if (navigator)
        navigator->ConvertLevel(out, pos, mask);
    else
        out = pos;
}

int CTraceEngine::GetItemCount(int level)
{
    if (IsZuvViewActive() && level == CTraceStore::LevelTransfer)
        return GetZuvTransferCount();
    return m_pStore ? m_pStore->GetItemCountOfLevel(level) : 0;
}

void CTraceEngine::PositionFromNumber(CTracePosition& out, int level, int number, DWORD mask)
{
    if (!m_pStore) {
        out = CTracePosition();
        return;
    }
    // Only transfer positions are renumbered by the ZUV view; the other levels keep the store's
    // numbering even while it is active.
    if (!IsZuvViewActive() || mask != kMaskTransfer) {
        m_pStore->PositionFromNumber(out, level, number, mask);
        return;
    }
    if (level == CTraceStore::LevelTransfer) {
        ZuvPositionFromNumber(out, number);
        return;
    }
    CTracePosition store;
    // Numbers of lower levels count store items, so the item is found in the store first and its
    // transfer position is then mapped into the view.
    m_pStore->PositionFromNumber(store, level, number, kMaskTransfer);
    StoreToZuvPosition(out, store);
    // The caller asked for kMaskTransfer, so the view position is relabelled; its indices remain
    // those of the view.
    out.SetLevelMask(kMaskTransfer);
}

// Rows between the page's start and the position: the whole items before the top index, then the
// rows inside that item. The store must exist and the page be loaded, which GetRowNumber sees to.
int CTraceEngine::rowsBeforeInPage(const CTracePosition& pos)
{
    const int page = pos.GetPage();
    CTransferList* list = m_pStore->GetPageTransfers(page);
    if (!list)
        return 0;
    int rows = 0;
    auto addPacketIndex = [&rows](int packet) {
        // An index of -1 names the item as a whole, whose row is that of its first packet.
        if (packet >= 0)
            rows += packet;
    };
    switch (pos.GetLevelMask()) {
    case kMaskPacket:
        addPacketIndex(pos.GetPacketIndex());
        break;
    case kMaskTransaction: {
        const int t = pos.GetTransactionIndex();
        if (t < 0)
            break;
        // The list in time order has to be built before it is counted or read by index.
        list->BuildTransactionList();
        for (int i = 0; i < t && i < list->GetTransactionCount(); ++i)
            rows += recordsOf(list->GetTransactionByTime(i));
        addPacketIndex(pos.GetPacketIndex());
        break;
    }
    case kMaskSplit: {
        const int s = pos.GetSplitIndex();
        if (s < 0)
            break;
        list->BuildSplitList();
        for (int i = 0; i < s && i < list->GetSplitCount(); ++i)
            rows += recordsOf(list->GetSplitByTime(i));
        rows += RowsWithinSplit(list->GetSplitByTime(s), pos.GetTransactionIndex(), pos.GetPacketIndex());
        break;
    }
    case kMaskTransfer: {
        const int x = pos.GetTransferIndex();
        if (x < 0)
            break;
        for (int i = 0; i < x && i < list->GetCount(); ++i)
            rows += recordsOf(list->GetAt(i));
        rows += RowsWithinTransfer(list->GetAt(x), pos);
        break;
    }
    default:
        break;
    }
    return rows;
}

// With useZuv FALSE the position is read as a store position even while the ZUV view is active. A
// page that cannot be loaded gives 0, which is also the number of the first row.
int CTraceEngine::GetRowNumber(const CTracePosition& pos, BOOL useZuv)
{
    if (useZuv && IsZuvViewActive())
        return GetZuvRowNumber(pos);
    if (!EnsurePageLoaded(pos.GetPage(), HoldBrowse, TRUE))
        return 0;
    // If the page starts at row 1000 and two transactions of 3 and 4 packets come before the
    // position, its packet 2 is row 1000 + 7 + 2 = 1009.
    return m_pStore->GetFirstItemIndex(pos.GetPage()) + rowsBeforeInPage(pos);
}

void CTraceEngine::PositionFromRowNumber(CTracePosition& out, int row, DWORD mask)
{
    if (IsZuvViewActive()) {
        ZuvPositionFromRowNumber(out, row);
        return;
    }
    out = CTracePosition();
    out.SetLevelMask(mask);
    if (!m_pStore)
        return;
    // The store is asked first; the search by row is used only when it knows no page for this
    // number.
    int page = m_pStore->FindPageOfItem(row);
    if (page < 0)
        page = FindPageOfRow(row);
    out.SetPage(page);
    if (!EnsurePageLoaded(page, HoldBrowse, TRUE))
        return;
    const int first = m_pStore->GetFirstItemIndex(page);
    // For a row past the page's last item: the position becomes the first packet of the next page.
    // On the last page out keeps the page alone, with no item chosen.
    auto nextPage = [&]() {
        if (page + 1 >= GetPageCount())
            return;
        out = CTracePosition();
        out.SetLevelMask(mask);
        out.SetPage(page + 1);
        // The cases fall through on purpose: a level sets its own index and those of all levels
        // below it to 0.
        switch (mask) {
        case kMaskTransfer:
            out.SetTransferIndex(0);
            [[fallthrough]];
        case kMaskSplit:
            out.SetSplitIndex(0);
            [[fallthrough]];
        case kMaskTransaction:
            out.SetTransactionIndex(0);
            [[fallthrough]];
        default:
            out.SetPacketIndex(0);
            break;
        }
    };
    if (mask == kMaskPacket) {
        const int d = row - first;
        if (d >= 0 && d < topCount(kMaskPacket, page))
            out.SetPacketIndex(d);
        else
            nextPage();
        return;
    }
    if (mask != kMaskTransaction && mask != kMaskSplit && mask != kMaskTransfer)
        return;
    // count is the row at which item i begins. With first 100 and items of 4 and 6 packets, row
    // 107 passes item 0, which ends before 104, and falls in item 1 with rest 3.
    int count = first;
    const int items = topCount(mask, page);
    for (int i = 0; i < items; ++i) {
        void* item = ItemAt(mask, page, i, HoldBrowse);
        const int n = packetsOf(mask, item);
        if (row >= count + n) {
            count += n;
            continue;
        }
        // The item holding the row: walk down to its packet.
        int rest = row - count;
        if (mask == kMaskTransaction) {
            out.SetTransactionIndex(i);
            out.SetPacketIndex(rest);
            return;
        }
        const CUSBSplit* split = nullptr;
        if (mask == kMaskSplit) {
            out.SetSplitIndex(i);
            split = static_cast<CUSBSplit*>(item);
        } else {
            out.SetTransferIndex(i);
            const CUSBTransfer* transfer = static_cast<CUSBTransfer*>(item);
            for (int s = 0; s < transfer->GetSplitCount(); ++s) {
                const int k = recordsOf(transfer->GetSplitAt(s));
                // rest counts from the start of split s. Each split passed takes its own packets
                // off, so what remains is again relative to the next one.
                if (rest < k) {
                    out.SetSplitIndex(s);
                    split = transfer->GetSplitAt(s);
                    break;
                }
                rest -= k;
            }
        }
        for (int r = 0; split && r < split->GetTransactionCount(); ++r) {
            const int k = recordsOf(split->GetTransactionAt(r));
            if (rest < k) {
                out.SetTransactionIndex(r);
                out.SetPacketIndex(rest);
                return;
            }
            rest -= k;
        }
        // Reached when no transaction of the split holds the row; out then keeps the upper indices
        // found so far.
        return;
    }
    nextPage();
}

// The total is the row of the last visible item plus its packets. It stays cached for one mask as
// long as that item has the same page and index.
int CTraceEngine::GetTotalRows(DWORD mask)
{
    CTracePosition last;
    GetLastVisibleItem(last, mask);
    if (m_nTotalRowsMask == static_cast<int>(mask) && m_totalRowsLast.GetPage() == last.GetPage() &&
        m_totalRowsLast.GetIndex() == last.GetIndex())
        return m_nTotalRows;
    if (last.IsNull())
        return 0;
    void* item = ItemAt(mask, last.GetPage(), last.GetIndex(), HoldBrowse);
    if (!item)
        return 0;
    // The item comes from the store walk, so its row is taken in store numbering, also while the
    // ZUV view is active.
    m_nTotalRows = GetRowNumber(last, FALSE) + packetsOf(mask, item);
    m_nTotalRowsMask = static_cast<int>(mask);
    m_totalRowsLast = last;
    return m_nTotalRows;
}

// Gives the first row of the nearest visible item before this one. In the store view, where there
// is none, the walk does not move and the starting item's own row comes back.
int CTraceEngine::GetPreviousItemRow(DWORD mask, int page, int index, BOOL useZuv)
{
    CTracePosition pos;
    if (useZuv && IsZuvViewActive()) {
        PreviousVisibleZuvTransfer(pos, page, index);
        return GetZuvRowNumber(pos);
    }
    PreviousVisibleItem(pos, mask, page, index);
    return GetRowNumber(pos, FALSE);
}

// Works like GetPreviousItemRow in the other direction: at the last visible store item it returns
// that item's own row, so an unchanged row tells the caller that nothing follows.
int CTraceEngine::GetNextItemRow(DWORD mask, int page, int index, BOOL useZuv)
{
    CTracePosition pos;
    if (useZuv && IsZuvViewActive()) {
        NextVisibleZuvTransfer(pos, page, index);
        return GetZuvRowNumber(pos);
    }
    NextVisibleItem(pos, mask, page, index);
    return GetRowNumber(pos, FALSE);
}

// --- visible-item walks ---------------------------------------------------------------------------

void CTraceEngine::NextVisibleItem(CTracePosition& out, DWORD mask, int page, int index)
{
    visibleItem(out, mask, page, index, true);
}

void CTraceEngine::PreviousVisibleItem(CTracePosition& out, DWORD mask, int page, int index)
{
    visibleItem(out, mask, page, index, false);
}

// Walks from the item at page and index to the nearest one after (before)
// it that the filter shows, across the pages that may hold one. Where there
// is none, out stays at the starting page and index.
void CTraceEngine::visibleItem(CTracePosition& out, DWORD mask, int page, int index, bool forward)
{
    // Set before the walk, since an unmoved position is how callers learn that there is no further
    // item.
    out = topPosition(mask, page, index);
    if (!knownMask(mask)) {
        out = CTracePosition();
        return;
    }
    int p = page;
    int i = index;
    // If the starting page cannot be shown, its index means nothing, and the walk goes straight to
    // the next relevant page.
    bool move = !EnsureVisiblePageLoaded(p, HoldBrowse);
    // A backward start beyond the end is pulled to the count, so the first step lands on the last
    // item: with 8 items, index 500 becomes 8 and then 7.
    if (!forward && !move && i > topCount(mask, p))
        i = topCount(mask, p);
    for (;;) {
        if (!move) {
            // The starting item is stepped over before any test. Index -1 going forward therefore
            // begins at item 0.
            i += forward ? 1 : -1;
            move = forward ? i >= topCount(mask, p) : i < 0;
        }
        // Repeats until a page with at least one item is found, because a relevant page may still
        // have none at this level.
        while (move) {
            const int next = forward ? NextRelevantPage(p) : PreviousRelevantPage(p);
            if (next < 0)
                return;
            p = next;
            EnsurePageLoaded(p, HoldBrowse, TRUE);
            i = forward ? 0 : topCount(mask, p) - 1;
            move = forward ? topCount(mask, p) == 0 : i < 0;
        }
        if (!isHiddenAt(mask, p, i)) {
            out = topPosition(mask, p, i);
            return;
        }
    }
}

void CTraceEngine::GetLastVisibleItem(CTracePosition& out, DWORD mask)
{
    // A pending filter change is worked out first, before the cached position is looked at.
    if (m_bFilterDirty)
        RecomputePageRelevance();
    if (m_nLastVisibleMask == static_cast<int>(mask)) {
        out = m_lastVisible;
        return;
    }
    const int pages = GetPageCount();
    // Starts one page past the end, so that stepping back enters the last relevant page. If the
    // position is still there afterwards, nothing is visible, and page 0 with index -1 stands for
    // that.
    PreviousVisibleItem(out, mask, pages, 0);
    if (out.GetPage() == pages && out.GetIndex() == 0)
        out = topPosition(mask, 0, -1);
    m_lastVisible = out;
    m_nLastVisibleMask = static_cast<int>(mask);
}

void CTraceEngine::GetLastVisibleTransfer(CTracePosition& out)
{
    if (!m_bLastTransferCached) {
        GetLastVisibleItem(m_lastTransfer, kMaskTransfer);
        // In index mode the walk runs over the view's own pages, with INT_MAX as an index behind
        // the last item. Getting the same position back means that no item is shown.
        if (!m_lastTransfer.IsNull() && IsZuvViewActive() && m_zuvBuilder.IsIndexMode()) {
            // The last shown item of the view, from the item words.
            const int last = GetZuvPageCount() - 1;
            PreviousVisibleZuvTransfer(m_lastTransfer, last, INT_MAX);
            if (m_lastTransfer.GetPage() == last && m_lastTransfer.GetIndex() == INT_MAX)
                m_lastTransfer = topPosition(kMaskTransfer, 0, -1);
        } else if (!m_lastTransfer.IsNull() && IsZuvViewActive()) {
            CTracePosition zuv;
            // Without the index the last store transfer is mapped into the view and then
            // relabelled as a transfer, the level callers expect here.
            ConvertPosition(zuv, m_lastTransfer, kMaskZuv);
            zuv.SetLevelMask(kMaskTransfer);
            m_lastTransfer = zuv;
        }
        m_bLastTransferCached = TRUE;
    }
    out = m_lastTransfer;
}

// --- the viewer's rows ---------------------------------------------------------------------------

void CTraceEngine::dropRowKeys()
{
    // The row pointers go first, so that no entry is left pointing at something released further
    // down.
    m_rowItems.clear();
    m_rowKeys.clear();
    // The made transfers go while the store pages they borrow from are in.
    m_zuvRows.reset();
    m_zuvRowsStore = {-1, -1};
    m_zuvProbe.reset();
    m_zuvProbeStore = {-1, -1};
}

// Sets up the window that starts at firstRow and returns its number of items, with their packets
// in packetCount. Rows fetched from an earlier call are no longer valid, since their keys and
// holds are dropped first.
int CTraceEngine::PrepareRows(int firstRow, int rowCount, int& packetCount, DWORD mask, BOOL lineFlag)
{
    dropRowKeys();
    packetCount = 0;
    // The old window's holds are cleared before the new pages are loaded. Pages in both windows
    // are held again on the way, and only those left without a hold go at the end.
    ClearRememberedHolds(HoldBrowse | HoldStatistics);
    if (GetPageCount() == 0 || GetPageRowCount(0) <= 0)
        return 0;
    // An item counts as one line with lineFlag and as two without it. For 30 rows the budget is
    // 60, which is 60 items or 30.
    const int budget = 2 * rowCount;
    int items = 0;
    int lines = 0;

    if (IsZuvViewActive() && m_zuvBuilder.IsIndexMode()) {
        items = prepareZuvRowsFromIndex(firstRow, lineFlag ? budget : (budget + 1) / 2, packetCount);
        // View pages that something else assembled are let go as usual.
        TrimZuvPages();
        ReleaseUnheldPages();
        return items;
    }
    if (IsZuvViewActive()) {
        CTracePosition pos;
        ZuvPositionFromRowNumber(pos, firstRow);
        if (pos.GetPage() < 0)
            return 0;
        CUSBTransfer* t = GetZuvTransfer(pos.GetPage(), pos.GetTransferIndex(), HoldBrowse);
        // If the row falls on a hidden transfer, the window starts at the nearest visible one
        // before it, or failing that, at the one after it.
        if (!t || t->IsHidden()) {
            CTracePosition prev;
            PreviousVisibleZuvTransfer(prev, pos.GetPage(), pos.GetTransferIndex());
            CUSBTransfer* pt = GetZuvTransfer(prev.GetPage(), prev.GetTransferIndex(), HoldBrowse);
            if (pt && !pt->IsHidden())
                pos = prev;
            else
                NextVisibleZuvTransfer(pos, pos.GetPage(), pos.GetTransferIndex());
        }
        m_firstRow = pos;
        int page = pos.GetPage();
        int index = pos.GetTransferIndex();
        while (lines < budget) {
            CUSBTransfer* transfer = GetZuvTransfer(page, index, HoldBrowse);
            if (!transfer)
                break;
            // Both vectors grow together: entry n of the keys holds the page and index of entry n
            // of the items, and GetTransferRow depends on that.
            m_rowItems.push_back(transfer);
            m_rowKeys.push_back(std::make_unique<CTraceItemKey>(index, kMaskTransfer, page));
            packetCount += recordsOf(transfer);
            ++items;
            lines += lineFlag ? 1 : 2;
            CTracePosition next;
            NextVisibleZuvTransfer(next, page, index);
            // The walk reports the end by not moving; without this test the last transfer would be
            // added until the budget was used up.
            if (next.GetPage() == page && next.GetTransferIndex() == index)
                break;
            page = next.GetPage();
            index = next.GetTransferIndex();
        }
        TrimZuvPages();
        // Release comes after the walk, when the pages of the window have taken their browse
        // holds.
        ReleaseUnheldPages();
        return items;
    }

    // The first row's item, or the nearest visible one.
    int page = m_pStore->FindPageOfItem(firstRow);
    if (page < 0)
        page = FindPageOfRow(firstRow);
    CTracePosition pos;
    // A page the filter rules out has no row to start from, so the search begins at its front and
    // takes the next visible item.
    if (EnsureVisiblePageLoaded(page, HoldBrowse)) {
        PositionFromRowNumber(pos, firstRow, mask);
    } else {
        NextVisibleItem(pos, mask, page, -1);
    }
    if (pos.IsNull() || isHiddenAt(mask, pos.GetPage(), pos.GetIndex())) {
        CTracePosition other;
        // The index may still be unset here. Starting from 0 makes the walk leave this page and
        // look at the one before.
        PreviousVisibleItem(other, mask, pos.GetPage(), pos.GetIndex() < 0 ? 0 : pos.GetIndex());
        // If there is no earlier visible item, the walk returns its hidden starting point. The
        // test for hidden catches that and turns the search forward.
        if (!other.IsNull() && !isHiddenAt(mask, other.GetPage(), other.GetIndex())) {
            pos = other;
        } else {
            NextVisibleItem(other, mask, pos.GetPage(), pos.GetIndex());
            pos = other;
        }
    }
    // Both positions feed rowItem: the first is where row 0 begins, the second is the place the
    // following rows step on from.
    m_firstRow = pos;
    m_currentRow = pos;
    if (pos.IsNull())
        return 0;

    // Count the visible items page by page until twice the window is
    // covered.
    page = pos.GetPage();
    int index = pos.GetIndex();
    // This only counts items and loads their pages; the rows themselves are fetched one at a time
    // later. A page of -1 from NextRelevantPage ends the loop early.
    while (lines < budget && page >= 0) {
        if (!EnsureVisiblePageLoaded(page, HoldBrowse)) {
            page = NextRelevantPage(page);
            index = 0;
            continue;
        }
        const int count = topCount(mask, page);
        for (int i = index; i < count && lines < budget; ++i) {
            if (isHiddenAt(mask, page, i))
                continue;
            ++items;
            lines += lineFlag ? 1 : 2;
            packetCount += packetsOf(mask, ItemAt(mask, page, i, HoldBrowse));
        }
        page = NextRelevantPage(page);
        index = 0;
    }
    TrimZuvPages();
    ReleaseUnheldPages();
    return items;
}

// Rows must be asked for in order, starting with 0 after PrepareRows. Row 0 returns to the
// window's first item, and any other number steps one visible item on from the previous call,
// whatever its value. Past the last visible item the same one is returned again, so the caller
// stops at the count from PrepareRows.
template <typename T>
T* CTraceEngine::rowItem(int row, int& page, int& index, DWORD mask)
{
    CTracePosition pos;
    if (row == 0)
        pos = m_firstRow;
    else
        NextVisibleItem(pos, mask, m_currentRow.GetPage(), m_currentRow.GetIndex());
    m_currentRow = pos;
    page = pos.GetPage();
    index = pos.GetIndex();
    return static_cast<T*>(ItemAt(mask, page, index, HoldBrowse));
}

CUSBTransfer* CTraceEngine::GetTransferRow(int row, int& page, int& index)
{
    // In the ZUV view rows come from the lists filled by PrepareRows, so they can be read in any
    // order. Outside the list the result is nullptr, and page and index stay as they were.
    if (IsZuvViewActive()) {
        if (row < 0 || row >= static_cast<int>(m_rowItems.size()))
            return nullptr;
        page = m_rowKeys[static_cast<size_t>(row)]->GetPage();
        index = m_rowKeys[static_cast<size_t>(row)]->GetIndex();
        return m_rowItems[static_cast<size_t>(row)];
    }
    return rowItem<CUSBTransfer>(row, page, index, kMaskTransfer);
}

CUSBSplit* CTraceEngine::GetSplitRow(int row, int& page, int& index)
{
    return rowItem<CUSBSplit>(row, page, index, kMaskSplit);
}

CUSBTransaction* CTraceEngine::GetTransactionRow(int row, int& page, int& index)
{
    return rowItem<CUSBTransaction>(row, page, index, kMaskTransaction);
}

CUSBPacket* CTraceEngine::GetPacketRow(int row, int& page, int& index)
{
    return rowItem<CUSBPacket>(row, page, index, kMaskPacket);
}

// --- packet rows in tree order --------------------------------------------------------------------

namespace {

// packetIn finds no packet in a transaction of this type, so the packet walk passes over it even
// when it is not hidden.
constexpr int kTransactionLone = 20;

// The first (last) visible packet of a transaction after (before) packet
// index from; -1.
int packetIn(const CUSBTransaction* x, int from, bool forward)
{
    if (!x || x->IsHidden() || x->GetType() == kTransactionLone)
        return -1;
    if (forward) {
        for (int p = from + 1; p < x->GetPacketCount(); ++p) {
            if (!x->GetPacketAt(p)->IsHidden())
                return p;
        }
    } else {
        // Going back, a negative index means to start behind the last packet: with 3 packets, -1
        // tries 2, 1 and 0, while 2 tries 1 and 0.
        for (int p = (from < 0 ? x->GetPacketCount() : from) - 1; p >= 0; --p) {
            if (!x->GetPacketAt(p)->IsHidden())
                return p;
        }
    }
    return -1;
}

// In a split from transaction t and packet p on (back); the found
// transaction and packet set.
bool packetInSplit(const CUSBSplit* s, int& t, int& p, bool forward)
{
    if (!s)
        return false;
    // A plain split is judged by its first transaction alone, and its own hidden flag is not
    // asked. packetInTransfer counts on this.
    if (s->GetType() == CUSBSplit::TypePlain) {
        t = 0;
        p = packetIn(s->GetTransactionAt(0), p, forward);
        return p >= 0;
    }
    if (s->IsHidden())
        return false;
    const int count = s->GetTransactionCount();
    // A transaction index of -1 means the split is entered fresh, from the front going forward and
    // from the back otherwise.
    if (t < 0)
        t = forward ? 0 : count - 1;
    for (; t >= 0 && t < count; t += forward ? 1 : -1) {
        const int found = packetIn(s->GetTransactionAt(t), p, forward);
        if (found >= 0) {
            p = found;
            return true;
        }
        // The packet index belongs to the first transaction looked at only. The others are entered
        // from their end, or packets would be skipped.
        p = -1;
    }
    return false;
}

bool packetInTransfer(const CUSBTransfer* x, int& s, int& t, int& p, bool forward)
{
    if (!x)
        return false;
    // Transfers of other types are walked through split 0 alone, without asking the transfer's own
    // hidden flag.
    if (x->GetType() != CUSBTransfer::TypeControl) {
        s = 0;
        return packetInSplit(x->GetSplitAt(0), t, p, forward);
    }
    if (x->IsHidden())
        return false;
    const int count = x->GetSplitCount();
    if (s < 0)
        s = forward ? 0 : count - 1;
    for (; s >= 0 && s < count; s += forward ? 1 : -1) {
        const CUSBSplit* split = x->GetSplitAt(s);
        // A hidden plain split is still entered, because there the transaction decides. Other
        // hidden splits are left out whole, and the lower indices are reset for the next split.
        if (split->IsHidden() && split->GetType() != CUSBSplit::TypePlain) {
            t = p = -1;
            continue;
        }
        if (packetInSplit(split, t, p, forward))
            return true;
        t = p = -1;
    }
    return false;
}

} // namespace

void CTraceEngine::packetRow(CTracePosition& out, const CTracePosition& pos, DWORD mask, bool forward)
{
    // out starts as the given position and changes only on a hit, so getting the same position
    // back means there is no further packet.
    out = pos;
    if (!knownMask(mask))
        return;
    CTracePosition at = pos;
    for (;;) {
        void* item = ItemAt(mask, at.GetPage(), at.GetIndex(), HoldBrowse);
        int s = at.GetSplitIndex();
        int t = at.GetTransactionIndex();
        int p = at.GetPacketIndex();
        bool found = false;
        switch (mask) {
        case kMaskPacket:
            // At packet level the item is the packet itself, so the starting one has to be ruled
            // out by comparing positions. At the other levels the packet index already excludes
            // it.
            found = item && at != pos && !static_cast<CUSBPacket*>(item)->IsHidden();
            break;
        case kMaskTransaction:
            p = packetIn(static_cast<CUSBTransaction*>(item), p, forward);
            found = p >= 0;
            break;
        case kMaskSplit:
            found = packetInSplit(static_cast<CUSBSplit*>(item), t, p, forward);
            break;
        default:
            found = packetInTransfer(static_cast<CUSBTransfer*>(item), s, t, p, forward);
            break;
        }
        if (found) {
            out = at;
            // Only the indices below the top level are written; the page and top index come with
            // the copied position.
            if (mask == kMaskTransfer)
                out.SetSplitIndex(s);
            if (mask == kMaskTransfer || mask == kMaskSplit)
                out.SetTransactionIndex(t);
            if (mask != kMaskPacket)
                out.SetPacketIndex(p);
            return;
        }
        // The next (previous) visible item of the top level, from its
        // start (end).
        CTracePosition other;
        if (forward)
            NextVisibleItem(other, mask, at.GetPage(), at.GetIndex());
        else
            PreviousVisibleItem(other, mask, at.GetPage(), at.GetIndex());
        if (other.GetPage() == at.GetPage() && other.GetIndex() == at.GetIndex())
            return;  // none left
        at = other;
        // The lower indices still point into the item just left. Set to -1, they make the helpers
        // enter the new one from its first or last packet, depending on the direction.
        if (mask == kMaskTransfer)
            at.SetSplitIndex(-1);
        if (mask == kMaskTransfer || mask == kMaskSplit)
            at.SetTransactionIndex(-1);
        // With packets only, the packet index is the item's own index.
        if (mask != kMaskPacket)
            at.SetPacketIndex(-1);
    }
}

void CTraceEngine::NextPacketRow(CTracePosition& out, const CTracePosition& pos, DWORD mask)
{
    packetRow(out, pos, mask, true);
}

void CTraceEngine::PreviousPacketRow(CTracePosition& out, const CTracePosition& pos, DWORD mask)
{
    packetRow(out, pos, mask, false);
}
