// The row window's selection of items: a list of row keys {item index,
// page}, kept sorted by page and then by index, without duplicates. The item
// index counts items of the highest shown level within the page.
#pragma once

#include "platform/Collections.h"

#include <vector>

class CTracePosition;

struct SRowKey
{
    int index = -1;
    int page = 0;

    bool IsValid() const { return index != -1; }
    bool operator==(const SRowKey& other) const { return index == other.index && page == other.page; }
    // By page, then by index.
    bool operator<(const SRowKey& other) const
    {
        return page != other.page ? page < other.page : index < other.index;
    }
};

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
