// The item pools as the program sets them up from the cache-memory setting.
#include "app/model/ItemPools.h"
#include "app/model/USBPacket.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

TEST(ItemPools, EachPoolsWholeAreaFitsItsShareOfTheCache)
{
    // Blocks of 184, 180, 172 and 232 bytes and the items' real sizes, with
    // 30 and 20 % of 100, 64 and 1 mebibytes: the area of the count (free
    // ring, bitmap and blocks) fits the share, one block more would not.
    std::vector<DWORD> sizes = {184, 180, 172, 232};
    for (const SItemPool& pool : GetItemPools())
        sizes.push_back(pool.blockSize);
    for (DWORD size : sizes)
        for (int share : {30, 20})
            for (int megabytes : {100, 64, 1}) {
                const DWORD count = ComputePoolBlockCount(share, megabytes, size);
                const double bytes = std::trunc(share * (megabytes * 10485.76));
                EXPECT_LE(double(CFixedBlockPool::AreaBytes(count, size)), bytes) << size << " " << share;
                EXPECT_GT(double(CFixedBlockPool::AreaBytes(count + 1, size)), bytes) << size << " " << share;
            }
    // 30 % of 100 mebibytes in blocks of 184 bytes: 167,214 blocks (the
    // blocks alone would take 170,963).
    EXPECT_EQ(ComputePoolBlockCount(30, 100, 184), 167214u);
    struct Case
    {
        int share;
        int megabytes;
        DWORD blockSize;
        DWORD count;
    };
    const Case cases[] = {
        // Nothing to share out.
        {30, 0, 184, 0}, {30, -5, 184, 0}, {30, 60, 0, 0}, {0, 60, 184, 0},
        // Larger than a pool can index.
        {100, 1 << 30, 1, CFixedBlockPool::kMaxBlocks},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputePoolBlockCount(c.share, c.megabytes, c.blockSize), c.count)
            << c.share << " % of " << c.megabytes << " MB in blocks of " << c.blockSize;
}

TEST(ItemPools, CreatedFromTheCacheSizeAndReleased)
{
    ASSERT_FALSE(GetItemPools().empty());
    EXPECT_STREQ(GetItemPools().front().name, "packet");
    CFixedBlockPool& packets = CUSBPacket::GetPool();

    CreateItemPools(2);
    const DWORD expected = ComputePoolBlockCount(30, 2, sizeof(CUSBPacket));
    ASSERT_GT(expected, 0u);
    EXPECT_TRUE(packets.HasArea());
    EXPECT_EQ(packets.GetBlockCount(), expected);
    EXPECT_EQ(packets.GetBlockSize(), sizeof(CUSBPacket));
    EXPECT_EQ(packets.GetFreeCount(), expected);

    // Packets now come from the pool and go back to it.
    auto packet = std::make_unique<CUSBPacket>();
    EXPECT_TRUE(packets.IsHandedOut(packet.get()));
    packet.reset();
    EXPECT_EQ(packets.GetUsedCount(), 0u);

    ReleaseItemPools();
    EXPECT_FALSE(packets.HasArea());
    packet = std::make_unique<CUSBPacket>();
    EXPECT_FALSE(packets.HasArea()) << "not created again after the release";

    // A cache of 0 megabytes: every item from the heap.
    CreateItemPools(0);
    EXPECT_FALSE(packets.HasArea());
    auto another = std::make_unique<CUSBPacket>();
    EXPECT_FALSE(packets.IsHandedOut(another.get()));
    ReleaseItemPools();
}

TEST(ItemPools, ScopedBlockCachesNestAndGiveEveryBlockBack)
{
    CreateItemPools(2);
    CFixedBlockPool& packets = CUSBPacket::GetPool();
    std::vector<CUSBPacket*> made;
    {
        const CItemBlockCaches outer;
        EXPECT_TRUE(CUSBPacket::HasThreadCache());
        made.push_back(new CUSBPacket);
        // A batch taken at once: more handed out than made.
        EXPECT_GT(packets.GetUsedCount(), 1u);
        {
            const CItemBlockCaches inner;  // already on: leaves the cache as it is
            for (int i = 0; i < 3 * SBlockCache::kCacheBatch; ++i)
                made.push_back(new CUSBPacket);
        }
        EXPECT_TRUE(CUSBPacket::HasThreadCache()) << "the inner scope does not end the outer one's cache";
    }
    EXPECT_FALSE(CUSBPacket::HasThreadCache());
    EXPECT_EQ(packets.GetUsedCount(), made.size()) << "the blocks the cache held went back";

    // Letting go only, as a page's items are: the blocks are known from the
    // start and go back in batches, all of them by the end.
    {
        const CItemBlockCaches release;
        for (CUSBPacket* packet : made)
            delete packet;
        EXPECT_GE(packets.GetUsedCount(), 1u) << "some kept by the cache";
    }
    EXPECT_EQ(packets.GetUsedCount(), 0u);
    ReleaseItemPools();
}

} // namespace
