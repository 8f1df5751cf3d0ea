// The bookkeeping of the splitter with hideable rows: which actual row is
// shown at which logical place, the pane identifiers of the places, the
// sizes kept while a row is hidden, and where the active pane goes.
#include "app/controls/SplitterWndEx.h"

#include <gtest/gtest.h>

namespace {

using Size = CSplitterRows::SSize;

TEST(SplitterRows, HidingTheLowerRowKeepsItsPlaceAndSizeForShowing)
{
    CSplitterRows rows(2, 1);
    rows.ShownSizes()[0] = Size{0, 84, 84};
    rows.ShownSizes()[1] = Size{0, 14, 30};
    EXPECT_EQ(rows.PaneId(0, 0), 59648);
    EXPECT_EQ(rows.PaneId(1, 0), 59664);

    ASSERT_TRUE(rows.HideRow(1));
    EXPECT_EQ(rows.RowCount(), 1);
    EXPECT_FALSE(rows.IsRowShown(1));
    // While hidden, the upper pane keeps the first place and the hidden one
    // the place behind it.
    EXPECT_EQ(rows.PaneId(0, 0), 59648);
    EXPECT_EQ(rows.PaneId(1, 0), 59664);
    EXPECT_EQ(rows.ShownSizes(), (std::vector<Size>{{0, 84, 84}}));
    // Hiding again changes nothing.
    EXPECT_FALSE(rows.HideRow(1));

    ASSERT_TRUE(rows.ShowRow(1));
    EXPECT_FALSE(rows.ShowRow(1));
    EXPECT_EQ(rows.RowCount(), 2);
    EXPECT_EQ(rows.ShownSizes(), (std::vector<Size>{{0, 84, 84}, {0, 14, 30}}));
    EXPECT_EQ(rows.PaneId(1, 0), 59664);
}

TEST(SplitterRows, HiddenRowsFollowTheShownOnesInTheOrderOfHiding)
{
    CSplitterRows rows(4, 1);
    for (int r = 0; r < 4; ++r)
        rows.ShownSizes()[static_cast<size_t>(r)] = Size{0, 10 * r, 10 * r};
    ASSERT_TRUE(rows.HideRow(2));
    ASSERT_TRUE(rows.HideRow(0));
    // Logical places: shown 1, 3, then hidden 2, 0.
    EXPECT_EQ(rows.ActualRow(0), 1);
    EXPECT_EQ(rows.ActualRow(1), 3);
    EXPECT_EQ(rows.ActualRow(2), 2);
    EXPECT_EQ(rows.ActualRow(3), 0);
    EXPECT_EQ(rows.ActualRow(4), -1);
    EXPECT_EQ(rows.PaneId(3, 0), 59648 + 16);
    EXPECT_EQ(rows.PaneId(0, 0), 59648 + 48);
    // Row 2 comes back between 1 and 3 with its own size.
    ASSERT_TRUE(rows.ShowRow(2));
    EXPECT_EQ(rows.ActualRow(0), 1);
    EXPECT_EQ(rows.ActualRow(1), 2);
    EXPECT_EQ(rows.ActualRow(2), 3);
    EXPECT_EQ(rows.ActualRow(3), 0);
    EXPECT_EQ(rows.ShownSizes(), (std::vector<Size>{{0, 10, 10}, {0, 20, 20}, {0, 30, 30}}));
}

TEST(SplitterRows, TheActivePaneMovesOffAHiddenRow)
{
    CSplitterRows rows(3, 1);
    int active = 1;
    rows.HideRow(1, &active);
    EXPECT_EQ(active, 2) << "the next logical row";
    // The last shown row holding the active pane: logical row 0 takes it.
    active = 2;
    rows.HideRow(2, &active);
    EXPECT_EQ(active, 0);
    // Another row's hiding leaves the active pane where it is.
    CSplitterRows other(2, 1);
    active = 0;
    other.HideRow(1, &active);
    EXPECT_EQ(active, 0);
}

} // namespace
