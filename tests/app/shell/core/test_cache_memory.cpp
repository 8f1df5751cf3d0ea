// The cache-size calculator of the item pools and the texts of the Cache
// Memory dialog.
#include "app/shell/CacheMemoryDlg.h"

#include <gtest/gtest.h>

namespace {

std::vector<unsigned> countsFor(int megabytes)
{
    CCacheBlockCalculator calculator;
    // Packets, transactions, splits, transfers.
    calculator.AddPoolBlockSizes({184, 180, 172, 232});
    calculator.AddPoolShares({30, 30, 20, 20});
    calculator.SetCurrentSize(60);
    calculator.SetSelectedSize(megabytes);
    calculator.ComputeBlockCounts();
    return calculator.GetPoolBlockCounts();
}

TEST(CacheMemory, BlockCountsOfTheItemPools)
{
    EXPECT_EQ(countsFor(100), (std::vector<unsigned>{170963, 174762, 121927, 90394}));
    EXPECT_EQ(countsFor(64), (std::vector<unsigned>{109416, 111848, 78033, 57852}));
    EXPECT_EQ(countsFor(0), (std::vector<unsigned>{0, 0, 0, 0}));
}

TEST(CacheMemory, EachComputationAppendsOneSetOfCounts)
{
    CCacheBlockCalculator calculator;
    calculator.AddPoolBlockSizes({184});
    calculator.AddPoolShares({30});
    calculator.SetSelectedSize(64);
    EXPECT_TRUE(calculator.GetPoolBlockCounts().empty()) << "nothing is computed until asked";
    calculator.ComputeBlockCounts();
    calculator.SetSelectedSize(100);
    calculator.ComputeBlockCounts();
    std::vector<unsigned> counts{7};
    calculator.GetPoolBlockCounts(counts);
    EXPECT_EQ(counts, (std::vector<unsigned>{7, 109416, 170963}));
}

TEST(CacheMemory, DialogTextsAndSliderPosition)
{
    EXPECT_EQ(cachememory::RangeText(264), "  264 M Byte(s) Available Physical RAM");
    EXPECT_EQ(cachememory::PositionText(64, 264), " 64 M Byte(s) of  264 M Byte(s) Available Physical RAM");
    EXPECT_EQ(cachememory::CurrentText(64), "Currently Used Cache by Ostrelva is : 64  M Byte(s)");
    EXPECT_EQ(cachememory::MegabytesOf("200 MB"), 200);
    EXPECT_EQ(cachememory::MegabytesOf("1234MB"), 1234);
    EXPECT_EQ(cachememory::MegabytesOf("unknown"), 0);
    // 200 MB free and a current size of 64: the slider runs to 264 and a
    // selected size of 500 shows at 264.
    EXPECT_EQ(cachememory::SliderPosition(500, 64 + 200), 264);
    EXPECT_EQ(cachememory::SliderPosition(100, 264), 100);
}

} // namespace
