// The filter settings' tests that the trace storage relies on.
#include "app/capture/SplitsFilterData.h"
#include "app/capture/TraceInventory.h"

#include <gtest/gtest.h>

#include <vector>

TEST(SplitsFilterData, ADefaultFilterHidesNothing)
{
    CSplitsFilterData f;
    for (int a = 0; a < 128; ++a) {
        for (int ep = 0; ep < 16; ++ep)
            ASSERT_EQ(0u, f.IsEndpointFiltered(static_cast<BYTE>(a), static_cast<BYTE>(ep)));
        ASSERT_EQ(0u, f.IsDeviceFiltered(static_cast<BYTE>(a), nullptr));
    }
    for (BYTE s : {0, 1, 2, 3})
        EXPECT_EQ(0u, f.IsSpeedFiltered(s));
    for (BYTE p : {0, 1, 2, 3})
        EXPECT_EQ(0u, f.IsPortFiltered(p));
    EXPECT_EQ(0u, f.GetHideSOFs());
    EXPECT_EQ(0u, f.GetHideChirps());
}

TEST(SplitsFilterData, TestsAnswerOnlyInsideTheirRanges)
{
    CSplitsFilterData f;
    for (int a = 0; a < 128; ++a)
        f.SetDeviceFiltered(static_cast<BYTE>(a), TRUE);
    EXPECT_EQ(1u, f.IsEndpointFiltered(127, 15));
    EXPECT_EQ(0u, f.IsEndpointFiltered(128, 0));
    EXPECT_EQ(0u, f.IsEndpointFiltered(0, 16));
    EXPECT_EQ(1u, f.IsDeviceFiltered(127, nullptr));
    EXPECT_EQ(0u, f.IsDeviceFiltered(200, nullptr));

    f.SetPortFiltered(1, TRUE);
    f.SetPortFiltered(2, TRUE);
    f.SetPortFiltered(3, TRUE);  // ignored
    EXPECT_EQ(1u, f.IsPortFiltered(1));
    EXPECT_EQ(2u, f.IsPortFiltered(2));
    EXPECT_EQ(0u, f.IsPortFiltered(3));
    f.SetSpeedFiltered(2, TRUE);
    EXPECT_EQ(1u, f.IsSpeedFiltered(2));
    EXPECT_EQ(0u, f.IsSpeedFiltered(1));
}

TEST(SplitsFilterData, ADeviceIsHiddenWhenEveryPresentEndpointIs)
{
    // A two-page trace, statistics not merged yet, in which device 5 uses
    // endpoints 0 and 1 only.
    CTraceInventory inventory;
    inventory.SetPageCount(2);
    CTraceContentSummary summary;
    summary.SetAddress(5);
    inventory.MergePageSummary(summary);
    std::vector<BYTE> table(4096, 0);
    table[(5 * 2) * 16 + 0] = 1;
    table[(5 * 2 + 1) * 16 + 1] = 1;
    inventory.BuildEndpointLists(table.data());

    CSplitsFilterData f;
    f.SetEndpointFiltered(5, 0, TRUE);
    EXPECT_EQ(0u, f.IsDeviceFiltered(5, &inventory));
    f.SetEndpointFiltered(5, 1, TRUE);
    EXPECT_EQ(1u, f.IsDeviceFiltered(5, &inventory));
    // Without the trace every endpoint counts.
    EXPECT_EQ(0u, f.IsDeviceFiltered(5, nullptr));
    // A device the trace does not hold has nothing left to show.
    EXPECT_EQ(1u, f.IsDeviceFiltered(6, &inventory));
}

TEST(SplitsFilterData, CopiesTakeTheFlagsButNotTheTrace)
{
    CTraceInventory inventory;
    CSplitsFilterData f;
    f.SetInventory(&inventory);
    f.SetHideNAKedTransactions(1);
    f.SetEndpointFiltered(9, 3, TRUE);
    f.SetSpeedFiltered(0, TRUE);

    CSplitsFilterData copy;
    copy = f;
    EXPECT_EQ(1u, copy.GetHideNAKedTransactions());
    EXPECT_EQ(1u, copy.IsEndpointFiltered(9, 3));
    EXPECT_EQ(1u, copy.IsSpeedFiltered(0));
    EXPECT_EQ(nullptr, copy.GetInventory());
    CSplitsFilterData constructed(f);
    EXPECT_EQ(nullptr, constructed.GetInventory());
    EXPECT_EQ(1u, constructed.IsEndpointFiltered(9, 3));
}
