// Selecting rows: ranges over pages that toggle each shown item, the
// items the filter hides left alone, and the end of a rubber band.
#include "app/viewer/RowSelection.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace {

using namespace rowselection;

// Pages of items with their selection bits; some filtered out.
class FakeRows : public ISelectableRows
{
public:
    std::vector<int> counts;
    std::set<std::pair<int, int>> filtered;
    std::set<int> unreachable;
    std::map<std::pair<int, int>, bool> bits;

    int GetPageCount() override { return static_cast<int>(counts.size()); }
    int GetItemCount(int page) override { return counts[static_cast<size_t>(page)]; }
    bool IsPageReachable(int page) override { return !unreachable.count(page); }
    std::optional<bool> IsSelected(int page, int index) override
    {
        if (page < 0 || page >= GetPageCount() || index < 0 || index >= counts[static_cast<size_t>(page)])
            return std::nullopt;
        return bits[{page, index}];
    }
    void SetSelected(int page, int index, bool on) override { bits[{page, index}] = on; }
    bool IsFilteredOut(int page, int index) override { return filtered.count({page, index}) > 0; }
    std::vector<SRowKey> Selected()
    {
        std::vector<SRowKey> keys;
        for (const auto& [key, on] : bits)
            if (on)
                keys.push_back({key.second, key.first});
        return keys;
    }
};

TEST(RowSelectionRange, TwoPagesToggledAndTheFilteredLeftAlone)
{
    FakeRows rows;
    rows.counts = {5, 4, 3};
    rows.filtered = {{1, 1}};
    CRowSelection selection;
    // From index 3 of page 0 to index 2 of page 1, given backwards.
    SelectRange(rows, selection, {2, 1}, {3, 0});
    const std::vector<SRowKey> expected = {{3, 0}, {4, 0}, {0, 1}, {2, 1}};
    EXPECT_EQ(selection.Keys(), expected);
    EXPECT_EQ(rows.Selected(), expected);
    // The same range again deselects it.
    SelectRange(rows, selection, {3, 0}, {2, 1});
    EXPECT_FALSE(selection.HasSelection());
    EXPECT_TRUE(rows.Selected().empty());
    // A Ctrl click: the range of one row toggles it on.
    SelectRange(rows, selection, {1, 2}, {1, 2});
    EXPECT_EQ(selection.Keys(), (std::vector<SRowKey>{{1, 2}}));
    // No start: nothing.
    SelectRange(rows, selection, {-1, 0}, {1, 2});
    EXPECT_EQ(selection.GetSize(), 1);
    ClearSelection(rows, selection);
    EXPECT_FALSE(selection.HasSelection());
    EXPECT_TRUE(rows.Selected().empty());
}

TEST(RowSelectionRange, UnreachablePagesAreSkipped)
{
    FakeRows rows;
    rows.counts = {2, 2, 2};
    rows.unreachable = {1};
    CRowSelection selection;
    SelectRange(rows, selection, {0, 0}, {1, 2});
    EXPECT_EQ(selection.Keys(), (std::vector<SRowKey>{{0, 0}, {1, 0}, {0, 2}, {1, 2}}));
}

TEST(RowSelectionRelease, EndOfTheRubberBand)
{
    EXPECT_TRUE(IsClickRelease(10, 10, false));
    EXPECT_FALSE(IsClickRelease(11, 2, false));
    EXPECT_FALSE(IsClickRelease(2, 2, true));

    SReleasePoint r;
    r.clientTop = 0;
    r.clientBottom = 400;
    r.firstVisible = {10, 3};
    r.lastVisible = {30, 3};
    r.lastOfTrace = {99, 7};
    // Above the window: the first row on screen; below: the last.
    r.y = -5;
    EXPECT_EQ(ReleaseEndKey(r), (SRowKey{10, 3}));
    r.y = 450;
    EXPECT_EQ(ReleaseEndKey(r), (SRowKey{30, 3}));
    // Below the last row of a short trace: the trace's last item.
    r.lastVisible = {};
    EXPECT_EQ(ReleaseEndKey(r), (SRowKey{99, 7}));
    // On a row: that row; between rows: the row 10 pixels back.
    r.y = 100;
    r.atPoint = {12, 3};
    EXPECT_EQ(ReleaseEndKey(r), (SRowKey{12, 3}));
    r.atPoint = {};
    r.nearPoint = {11, 3};
    EXPECT_EQ(ReleaseEndKey(r), (SRowKey{11, 3}));
    // Dragging up with nothing near: the first item.
    r.nearPoint = {};
    r.draggingDown = false;
    EXPECT_EQ(ReleaseEndKey(r), (SRowKey{0, 0}));
}

} // namespace
