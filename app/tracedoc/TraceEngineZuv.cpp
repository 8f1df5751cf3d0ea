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
#include <cstdlib>
#include <memory>

void CTraceEngine::BuildZuvPages()
{
    m_zuvBuilder.SetEngine(this);
    m_zuvBuilder.Build();
}

void CTraceEngine::AddZuvPage(CNCXTransfer* page)
{
    if (page)
        page->m_nPageIndex = static_cast<int>(m_zuvPages.Add(page));
}

void CTraceEngine::ClearZuvPages()
{
    for (INT_PTR i = m_zuvPages.GetSize() - 1; i >= 0; --i)
        delete m_zuvPages[i];
    m_zuvPages.RemoveAll();
    m_loadedZuv.RemoveAll();
    m_rowItems.clear();
    m_rowKeys.clear();
}

CNCXTransfer* CTraceEngine::GetZuvPage(int index) const
{
    return index >= 0 && index < GetZuvPageCount() ? m_zuvPages[index] : nullptr;
}

BOOL CTraceEngine::IsZuvViewActive() const
{
    return HasZuvPages() && visibleMask() == static_cast<int>(kMaskTransfer) && m_bZuvViewEnabled ? TRUE : FALSE;
}

void CTraceEngine::holdZuvStorePages(const CNCXTransfer* page, WORD bits)
{
    for (int s = page->m_nFirstStorePage; s >= 0 && s <= page->m_nLastStorePage; ++s) {
        if (CTracePage* p = GetPage(s))
            p->Lock(bits);
    }
}

void CTraceEngine::assembleZuvPage(CNCXTransfer* page, WORD bits, BOOL transient)
{
    std::vector<CTransferList*> lists;
    for (int s = page->m_nFirstStorePage; s >= 0 && s <= page->m_nLastStorePage; ++s) {
        CTransferList* list = GetPageTransfers(s, bits, TRUE);
        if (!list && transient)
            list = GetPageTransfers(s, bits, TRUE);
        lists.push_back(list);
    }
    page->SetTransfers(m_zuvBuilder.LoadPage(lists, page->m_nFirstTransfer, page->m_nLastTransfer,
                                             page->GetFirstNumber(), &page->GetEntryNumbers()));
}

CTransferList* CTraceEngine::LoadZuvPage(int index, WORD bits)
{
    CNCXTransfer* page = GetZuvPage(index);
    if (!page)
        return nullptr;
    if (!page->HasTransfers()) {
        assembleZuvPage(page, bits, FALSE);
        m_loadedZuv.Add(static_cast<UINT>(index));
    }
    if (m_nZuvLowest < 0 || index < m_nZuvLowest)
        m_nZuvLowest = index;
    if (m_nZuvHighest < 0 || index > m_nZuvHighest)
        m_nZuvHighest = index;
    page->Lock(bits);
    holdZuvStorePages(page, bits);
    CTransferList* list = page->GetTransfers();
    if (list) {
        list->ApplyFilter(m_pViewFilter, GetInventory(), filterSwitchOn());
        page->m_nPending = static_cast<BYTE>(page->m_nPending & ~CTracePage::kPendingViewFilter);
    }
    return list;
}

CTransferList* CTraceEngine::LoadZuvPageTransient(int index, WORD bits)
{
    CNCXTransfer* page = GetZuvPage(index);
    if (!page)
        return nullptr;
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
        const bool far = std::abs(index - m_nZuvLowest) >= kZuvNearPages &&
                         std::abs(index - m_nZuvHighest) >= kZuvNearPages;
        if (index != 0 && (span < kZuvSmallRowSpan || far)) {
            // Drops the list and forgets the page among the loaded ones.
            UnloadZuvPage(index, 0);
            continue;
        }
        page->Lock(HoldBrowse);
        holdZuvStorePages(page, HoldBrowse);
    }
}

CUSBTransfer* CTraceEngine::GetZuvTransfer(int page, int index, WORD bits)
{
    if (!GetZuvPage(page))
        return nullptr;
    CTransferList* list = LoadZuvPage(page, bits);
    CUSBTransfer* transfer = list ? list->GetAt(index) : nullptr;
    if (!transfer)
        return nullptr;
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
    for (int s = z ? z->m_nFirstStorePage : 0; z && s >= 0 && s <= z->m_nLastStorePage; ++s) {
        if (IsPageRelevant(s))
            return TRUE;
    }
    return FALSE;
}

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
        if (!m_pViewFilter || !filterSwitchOn() || p->AnyVisible(*m_pViewFilter))
            return TRUE;
    }
    return FALSE;
}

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

std::unique_ptr<CNCXTransfers::CRowList> CTraceEngine::GetZuvDataRowsBefore(int& startRow, int window,
                                                                          BOOL fixedExtent)
{
    // Step back item by item until the items above fill the window.
    int first = startRow;
    int extent = 0;
    for (int row = m_zuvBuilder.GetRowBefore(startRow); row >= 0 && row != first && extent < window;
         row = m_zuvBuilder.GetRowBefore(row)) {
        int at = row;
        auto one = m_zuvBuilder.GetRows(at, m_pSettings, 0, fixedExtent);
        if (one->entries.empty())
            break;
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
        auto page = std::make_unique<CNCXTransfer>();
        page->Serialize(ar);
        m_zuvPages.Add(page.release());
    }
}

// --- positions in the view ----------------------------------------------------------------------

void CTraceEngine::ZuvToStorePosition(CTracePosition& out, const CTracePosition& pos)
{
    out = pos;
    const CNCXTransfer* z = GetZuvPage(pos.GetPage());
    const CUSBTransfer* assembled = z ? GetZuvTransfer(pos.GetPage(), pos.GetTransferIndex(), HoldBrowse) : nullptr;
    const int splitIndex = pos.GetSplitIndex();
    const CUSBSplit* key = assembled ? assembled->GetSplitAt(splitIndex < 0 ? 0 : splitIndex) : nullptr;
    if (!key)
        return;
    for (int s = z->m_nFirstStorePage; s >= 0 && s <= z->m_nLastStorePage; ++s) {
        CTransferList* list = GetPageTransfers(s, HoldBrowse, TRUE);
        if (!list)
            continue;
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

std::vector<CTracePosition> CTraceEngine::StorePositionsOfZuvSplits(int page, int index)
{
    std::vector<CTracePosition> out;
    const CNCXTransfer* z = GetZuvPage(page);
    const CUSBTransfer* assembled = z ? GetZuvTransfer(page, index, HoldBrowse) : nullptr;
    if (!assembled)
        return out;
    const int count = assembled->GetSplitCount();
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
                if (transfer->GetSplitAt(j) != assembled->GetSplitAt(k))
                    continue;
                out[static_cast<size_t>(k++)].Set(s, t, kMaskTransfer);
            }
        }
    }
    return out;
}

void CTraceEngine::StoreToZuvPosition(CTracePosition& out, const CTracePosition& pos)
{
    out = pos;
    const CUSBTransfer* transfer = GetTransfer(pos.GetPage(), pos.GetTransferIndex(), HoldBrowse);
    const int splitIndex = pos.GetSplitIndex();
    const CUSBSplit* key = transfer ? transfer->GetSplitAt(splitIndex < 0 ? 0 : splitIndex) : nullptr;
    if (!key || !HasZuvPages())
        return;
    const int zuv = FindZuvPageOfTransfer(pos.GetPage(), pos.GetTransferIndex());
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

int CTraceEngine::FindZuvPageOfTransfer(int s, int t) const
{
    const int count = GetZuvPageCount();
    if (count <= 1)
        return 0;
    auto covers = [&](const CNCXTransfer* a, const CNCXTransfer* b) {
        // (s, t) within the pages a..b.
        if (s < a->m_nFirstStorePage || s > b->m_nLastStorePage)
            return false;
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
        if (number < m_zuvPages[m]->GetEndNumber())
            hi = m;
        else
            lo = m + 1;
    }
    CNCXTransfer* page = m_zuvPages[lo];
    if (!LoadZuvPage(lo, HoldBrowse))
        return;
    for (int i = 0; i < page->GetTransfers()->GetCount(); ++i) {
        if (page->GetEntryNumber(i) == number) {
            out.Set(lo, i, kMaskTransfer);
            return;
        }
    }
}

void CTraceEngine::ZuvPositionFromRowNumber(CTracePosition& out, int row)
{
    out = CTracePosition();
    out.SetLevelMask(kMaskTransfer);
    const int zuv = FindZuvPageOfRow(row);
    out.SetPage(zuv);
    CTransferList* list = LoadZuvPage(zuv, HoldBrowse);
    if (!list)
        return;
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

int CTraceEngine::GetZuvRowNumber(const CTracePosition& pos)
{
    CNCXTransfer* page = GetZuvPage(pos.GetPage());
    CTransferList* list = page ? LoadZuvPage(pos.GetPage(), HoldBrowse) : nullptr;
    if (!list)
        return 0;
    int rows = page->GetFirstRow();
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
    int start = row;
    const auto rows = walkers.GetRows(start, settings, 0, TRUE);
    if (rows && !rows->entries.empty())
        out.Set(rows->entries.front().page, rows->entries.front().ordinal, CTraceEngine::kMaskTransfer);
}

} // namespace

void CTraceEngine::NextVisibleZuvTransfer(CTracePosition& out, int page, int index)
{
    out = CTracePosition();
    out.Set(page, index, kMaskTransfer);
    if (m_zuvBuilder.IsIndexMode()) {
        setEntryAtRow(m_zuvBuilder, m_pSettings, out, m_zuvBuilder.GetNextRow(page, index));
        return;
    }
    int i = index + 1;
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

void CTraceEngine::PreviousVisibleZuvTransfer(CTracePosition& out, int page, int index)
{
    out = CTracePosition();
    out.Set(page, index, kMaskTransfer);
    if (m_zuvBuilder.IsIndexMode()) {
        setEntryAtRow(m_zuvBuilder, m_pSettings, out, m_zuvBuilder.GetPrevRow(page, index));
        return;
    }
    int i = index - 1;
    for (int p = page; p >= 0; --p, i = -2) {
        if (p >= GetZuvPageCount() || !ZuvPageHasRelevantStorePage(p))
            continue;
        CTransferList* list = LoadZuvPage(p, HoldBrowse);
        if (!list)
            continue;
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
