// The row window's selection of items: a list of row keys {item index,
// page}, kept sorted by page and then by index, without duplicates. The item
// index counts items of the highest shown level within the page.
#pragma once

#include "app/viewer/RowLayout.h"
#include "platform/Collections.h"

#include <optional>
#include <vector>

class CTracePosition;

// Row keys are the row window's (viewer::SRowKey): {item index, page}.
using SRowKey = viewer::SRowKey;
// By page, then by index.
bool RowKeyLess(const SRowKey& a, const SRowKey& b);

class CRowSelection
{
public:
    // Inserts the key at its sorted place; nothing when it is present.
    void Add(int index, int page);
    // Removes the key when present.
    void Remove(int index, int page);
    bool Contains(int index, int page) const;
    // The list index of the item the position names at its own level (its
    // page and its index at that level); -1 for a mask other than 1, 3, 7
    // or 15, an index of -1, or an item not selected.
    int Find(const CTracePosition& position) const;
    bool HasSelection() const { return !m_keys.empty(); }
    int GetSize() const { return static_cast<int>(m_keys.size()); }
    const SRowKey& At(int i) const { return m_keys[static_cast<size_t>(i)]; }
    const std::vector<SRowKey>& Keys() const { return m_keys; }
    void Clear() { std::vector<SRowKey>().swap(m_keys); }
    // Replaces the list (sorted and without duplicates afterwards).
    void Assign(std::vector<SRowKey> keys);
    // The number of leading keys, in list order, whose index is not above
    // the position's transfer index and whose page is not above its page.
    int CountUpTo(const CTracePosition& position) const;
    // Appends the page of every key, then, for a marked range whose both
    // ends are set, every page from the lower to the higher end's page.
    void CollectSelectedPages(CUIntArray& pages, const SRowKey& rangeStart, const SRowKey& rangeEnd) const;

private:
    std::vector<SRowKey> m_keys;
};

// The items the selection toggles, at the highest shown level.
class ISelectableRows
{
public:
    virtual ~ISelectableRows() = default;
    virtual int GetPageCount() = 0;
    // Items of the highest shown level on a page (loading it).
    virtual int GetItemCount(int page) = 0;
    // Whether the engine can reach the page at all.
    virtual bool IsPageReachable(int /*page*/) { return true; }
    // The selection bit of an item; nothing when there is no item.
    virtual std::optional<bool> IsSelected(int page, int index) = 0;
    virtual void SetSelected(int page, int index, bool on) = 0;
    // Whether the display filter hid the item (never selected by a range).
    virtual bool IsFilteredOut(int page, int index) = 0;
};

namespace rowselection {

// Clears every listed item's selection bit and empties the list.
void ClearSelection(ISelectableRows& rows, CRowSelection& selection);
// Toggles every shown item between two keys, both included (ordered by
// page, then index); nothing when either index is -1.
void SelectRange(ISelectableRows& rows, CRowSelection& selection, SRowKey start, SRowKey end);
// Toggles one item (its bit and its list entry together).
void ToggleItem(ISelectableRows& rows, CRowSelection& selection, const SRowKey& key);

// Whether a left release ends a click rather than a rubber band: a band of
// at most 10 by 10 pixels without Ctrl.
bool IsClickRelease(int bandWidth, int bandHeight, bool ctrl);

// What the end of a rubber band is, from where the button was released.
struct SReleasePoint
{
    int y = 0;
    int clientTop = 0;
    int clientBottom = 0;
    bool draggingDown = true;
    SRowKey firstVisible;     // the first and last rows on screen
    SRowKey lastVisible;
    SRowKey atPoint;          // the row under the point
    SRowKey nearPoint;        // the row 10 pixels towards the start
    SRowKey lastOfTrace;      // the trace's last item
};
SRowKey ReleaseEndKey(const SReleasePoint& release);

} // namespace rowselection
