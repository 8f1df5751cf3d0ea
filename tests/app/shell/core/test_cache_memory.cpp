// The cache-size calculator of the item pools and the texts of the Cache
// Memory dialog.
#include "app/model/ItemPools.h"
#include "app/shell/CacheMemoryDlg.h"

#include <gtest/gtest.h>

namespace {

TEST(CacheMemory, TheDialogCountsWithThePoolsOwnFormulaOverTheItemsRealSizes)
{
    CCacheBlockCalculator calculator;
    calculator.UseItemPools();
    EXPECT_EQ(calculator.GetPoolNames(), (std::vector<std::string>{"packet", "transaction", "split", "transfer"}));
    for (int megabytes : {100, 64, 0}) {
        SCOPED_TRACE(megabytes);
        const std::vector<unsigned> counts = calculator.CountsFor(megabytes);
        ASSERT_EQ(counts.size(), GetItemPools().size());
        size_t total = 0;
        for (size_t i = 0; i < counts.size(); ++i) {
            const SItemPool& pool = GetItemPools()[i];
            EXPECT_EQ(counts[i], ComputePoolBlockCount(pool.sharePercent, megabytes, pool.blockSize));
            // A pool of no blocks takes no area.
            if (counts[i])
                total += CFixedBlockPool::AreaBytes(counts[i], pool.blockSize);
        }
        // The four pools together stay within the cache setting.
        EXPECT_LE(total, size_t(megabytes) << 20);
        if (megabytes) {
            EXPECT_GT(total, (size_t(megabytes) << 20) * 99 / 100);
        }
    }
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
    EXPECT_EQ(counts, (std::vector<unsigned>{7, ComputePoolBlockCount(30, 64, 184), ComputePoolBlockCount(30, 100, 184)}));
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
    EXPECT_EQ(cachememory::CountsText(2, {10, 20}, {"packet", "split"}), "Trace items in 2 M Byte(s): 10 packets, 20 splits");
}

} // namespace
