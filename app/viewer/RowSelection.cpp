/*
 * Keeps the selected rows as a vector of keys sorted by page and then index, and turns clicks and
 * drags into changes to it. Lookups are binary searches, so each change must preserve that order.
 * The free functions pair the list with the selection bits held behind ISelectableRows: ToggleItem
 * changes both together, SelectRange applies it across pages, and ClearSelection resets the bits
 * before emptying the list. ReleaseEndKey picks the row where a drag ended.
 */
#include "app/viewer/RowSelection.h"

#include "app/model/TracePosition.h"

#include <algorithm>

// The page decides first: index 9 on page 1 sorts before index 0 on page 2.
bool RowKeyLess(const SRowKey& a, const SRowKey& b)
{
    return a.page != b.page ? a.page < b.page : a.index < b.index;
}

void CRowSelection::Add(int index, int page)
{
    const SRowKey key{index, page};
    const auto at = std::lower_bound(m_keys.begin(), m_keys.end(), key, RowKeyLess);
    if (at != m_keys.end() && *at == key)
        return;
    m_keys.insert(at, key);
}

void CRowSelection::Remove(int index, int page)
{
    const SRowKey key{index, page};
    const auto at = std::lower_bound(m_keys.begin(), m_keys.end(), key, RowKeyLess);
    if (at != m_keys.end() && *at == key)
        m_keys.erase(at);
}

bool CRowSelection::Contains(int index, int page) const
{
    return std::binary_search(m_keys.begin(), m_keys.end(), SRowKey{index, page}, RowKeyLess);
}

int CRowSelection::Find(const CTracePosition& position) const
{
    // The level mask selects which of the position's indices is compared with the keys; an
    // unlisted mask matches nothing.
    int index = -1;
    switch (position.GetLevelMask()) {
    case 1:
        index = position.GetPacketIndex();
        break;
    case 3:
        index = position.GetTransactionIndex();
        break;
    case 7:
        index = position.GetSplitIndex();
        break;
    case 15:
        index = position.GetTransferIndex();
        break;
    default:
        return -1;
    }
    if (index == -1)
        return -1;
    const SRowKey key{index, position.GetPage()};
    // lower_bound yields the first key not less than the wanted one, so both the end and equality
    // must be checked.
    const auto at = std::lower_bound(m_keys.begin(), m_keys.end(), key, RowKeyLess);
    if (at == m_keys.end() || !(*at == key))
        return -1;
    return static_cast<int>(at - m_keys.begin());
}

void CRowSelection::Assign(std::vector<SRowKey> keys)
{
    // Sorting must come first, since unique drops only adjacent duplicates.
    std::sort(keys.begin(), keys.end(), RowKeyLess);
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    m_keys = std::move(keys);
}

int CRowSelection::CountUpTo(const CTracePosition& position) const
{
    int count = 0;
    for (const SRowKey& key : m_keys) {
        if (key.index > position.GetTransferIndex() || key.page > position.GetPage())
            break;
        ++count;
    }
    return count;
}

void CRowSelection::CollectSelectedPages(CUIntArray& pages, const SRowKey& rangeStart, const SRowKey& rangeEnd) const
{
    // A page is appended once per key, so three selected rows on page 5 add it three times.
    for (const SRowKey& key : m_keys)
        pages.Add(static_cast<UINT>(key.page));
    if (rangeStart.IsNone() || rangeEnd.IsNone())
        return;
    const SRowKey& low = RowKeyLess(rangeEnd, rangeStart) ? rangeEnd : rangeStart;
    const SRowKey& high = RowKeyLess(rangeEnd, rangeStart) ? rangeStart : rangeEnd;
    for (int page = low.page; page <= high.page; ++page)
        pages.Add(static_cast<UINT>(page));
}

namespace rowselection {

void ClearSelection(ISelectableRows& rows, CRowSelection& selection)
{
    // The condition tests whether the item exists, not whether its bit is set.
    for (const SRowKey& key : selection.Keys())
        if (rows.IsSelected(key.page, key.index))
            rows.SetSelected(key.page, key.index, false);
    selection.Clear();
}

void ToggleItem(ISelectableRows& rows, CRowSelection& selection, const SRowKey& key)
{
    const std::optional<bool> selected = rows.IsSelected(key.page, key.index);
    if (!selected)
        return;
    rows.SetSelected(key.page, key.index, !*selected);
    if (!*selected)
        selection.Add(key.index, key.page);
    else
        selection.Remove(key.index, key.page);
}

// Selected rows inside the range become deselected, because each one is toggled.
void SelectRange(ISelectableRows& rows, CRowSelection& selection, SRowKey start, SRowKey end)
{
    if (start.index == -1 || end.index == -1)
        return;
    if (RowKeyLess(end, start))
        std::swap(start, end);
    const int pages = rows.GetPageCount();
    for (int page = std::max(0, start.page); page <= end.page && page < pages; ++page) {
        if (!rows.IsPageReachable(page))
            continue;
        // From index 5 on page 2 to index 3 on page 4, this covers page 2 from 5, all of page 3,
        // and page 4 up to 3.
        const int first = page == start.page ? start.index : 0;
        const int last = page == end.page ? end.index : rows.GetItemCount(page) - 1;
        for (int index = first; index <= last; ++index) {
            if (!rows.IsSelected(page, index) || rows.IsFilteredOut(page, index))
                continue;
            ToggleItem(rows, selection, SRowKey{index, page});
        }
    }
}

bool IsClickRelease(int bandWidth, int bandHeight, bool ctrl)
{
    return !ctrl && bandWidth <= 10 && bandHeight <= 10;
}

SRowKey ReleaseEndKey(const SReleasePoint& r)
{
    SRowKey key;
    if (r.y <= r.clientTop)
        key = r.firstVisible;
    else if (r.y >= r.clientBottom)
        key = r.lastVisible;
    if (key.IsNone())
        key = r.atPoint;
    // Last resort when neither the edge rows nor the row under the point gave a key.
    if (key.IsNone())
        key = !r.nearPoint.IsNone() ? r.nearPoint : (r.draggingDown ? r.lastOfTrace : SRowKey{0, 0});
    return key;
}

} // namespace rowselection
