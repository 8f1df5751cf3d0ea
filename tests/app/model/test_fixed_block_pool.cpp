// The fixed-block pools: the bit buffer, the free ring and bitmap, and the
// pooled base class with its heap fallback.
#include "app/model/FixedBlockPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

// --- CBitBuffer ------------------------------------------------------------

TEST(BitBuffer, ByteCountRoundsUpAndPadsToTheNextMultipleOfFour)
{
    struct Case
    {
        DWORD bits;
        BOOL pad;
        DWORD bytes;
    };
    const Case cases[] = {
        {0, FALSE, 0}, {1, FALSE, 1}, {8, FALSE, 1}, {9, FALSE, 2}, {64, FALSE, 8},
        // Padding always adds: a count that is a multiple of 4 grows by 4.
        {0, TRUE, 4},  {1, TRUE, 4},  {24, TRUE, 4}, {25, TRUE, 8}, {32, TRUE, 8}, {33, TRUE, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CBitBuffer::GetByteCount(c.bits, c.pad), c.bytes) << c.bits << " bits, pad " << c.pad;
        CBitBuffer buffer;
        ASSERT_TRUE(buffer.Create(c.bits, TRUE, c.pad));
        EXPECT_EQ(buffer.GetSize(), c.bytes);
    }
}

TEST(BitBuffer, BitsLiveInTheirByteLeastSignificantFirst)
{
    BYTE memory[8];
    std::memset(memory, 0xAA, sizeof memory);
    CBitBuffer buffer;
    // 32 bits padded need 8 bytes: 7 are too few.
    EXPECT_FALSE(buffer.Create(32, TRUE, TRUE, memory, 7));
    ASSERT_TRUE(buffer.Create(32, TRUE, TRUE, memory, 8));
    EXPECT_FALSE(buffer.OwnsBuffer());
    EXPECT_EQ(buffer.GetData(), memory);
    EXPECT_EQ(memory[7], 0) << "bClear zeroes the whole buffer";

    buffer.SetBit(0, TRUE);
    buffer.SetBit(9, 5);  // any non-zero value sets
    buffer.SetBit(31, TRUE);
    EXPECT_EQ(memory[0], 0x01);
    EXPECT_EQ(memory[1], 0x02);
    EXPECT_EQ(memory[3], 0x80);
    EXPECT_TRUE(buffer.GetBit(9));
    buffer.SetBit(9, FALSE);
    EXPECT_EQ(memory[1], 0x00);
    EXPECT_FALSE(buffer.GetBit(9));
    // Outside the buffer: ignored, reads 0.
    buffer.SetBit(64, TRUE);
    EXPECT_FALSE(buffer.GetBit(64));
}

// --- CFixedBlockPool ---------------------------------------------------------

TEST(FixedBlockPool, AreaHoldsRingBitmapAndAlignedBlocks)
{
    CFixedBlockPool pool;
    ASSERT_EQ(pool.Create(32, 24), 1);
    // Ring 4 x 33 = 132, bitmap 4 + 4 = 8 (a multiple of 4 still grows),
    // blocks from the next 16-byte boundary (144): 32 x 24.
    EXPECT_EQ(pool.GetAreaSize(), 144u + 32 * 24);
    EXPECT_EQ(pool.GetFreeCount(), 32u);
    EXPECT_EQ(pool.GetUsedCount(), 0u);
    void* first = pool.Allocate(24, 24);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 16, 0u);
    EXPECT_TRUE(pool.FreeBlock(first));
    pool.Destroy();
    EXPECT_FALSE(pool.HasArea());
}

TEST(FixedBlockPool, HandsOutEveryBlockOnceInAscendingOrder)
{
    CFixedBlockPool pool;
    ASSERT_EQ(pool.Create(4, 40), 1);
    std::vector<BYTE*> blocks;
    for (int i = 0; i < 4; ++i) {
        auto* p = static_cast<BYTE*>(pool.Allocate(40, 40));
        ASSERT_NE(p, nullptr) << "block " << i;
        blocks.push_back(p);
    }
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(blocks[i] - blocks[i - 1], 40) << "blocks follow each other";
    EXPECT_EQ(pool.GetUsedCount(), 4u);
    EXPECT_EQ(pool.Allocate(40, 40), nullptr) << "a full pool sends the object to the heap";
    EXPECT_EQ(pool.GetFreeIndex(), -1);

    // Released blocks come back first in, first out.
    EXPECT_TRUE(pool.FreeBlock(blocks[2]));
    EXPECT_TRUE(pool.FreeBlock(blocks[0]));
    EXPECT_EQ(pool.Allocate(40, 40), blocks[2]);
    EXPECT_EQ(pool.Allocate(40, 40), blocks[0]);
    for (BYTE* p : blocks)
        EXPECT_TRUE(pool.FreeBlock(p));
    EXPECT_EQ(pool.GetUsedCount(), 0u);
    pool.Destroy();
}

TEST(FixedBlockPool, FreeRingAndBitmapWorkTogether)
{
    CFixedBlockPool pool;
    ASSERT_EQ(pool.Create(3, 16), 1);
    EXPECT_FALSE(pool.PutFreeIndex(0)) << "the ring is full after creation";
    EXPECT_EQ(pool.GetFreeIndex(), 0);
    EXPECT_EQ(pool.GetFreeIndex(), 1);
    EXPECT_EQ(pool.GetUsedCount(), 2u);
    EXPECT_FALSE(pool.PutFreeIndex(3)) << "not an index of the pool";
    EXPECT_TRUE(pool.PutFreeIndex(1));
    EXPECT_EQ(pool.GetUsedCount(), 1u);
    // Ring order after wrap-around: 2, then the returned 1.
    EXPECT_EQ(pool.GetFreeIndex(), 2);
    EXPECT_EQ(pool.GetFreeIndex(), 1);
    EXPECT_EQ(pool.GetFreeIndex(), -1);
    pool.Destroy();
}

TEST(FixedBlockPool, PointersThatAreNotHandedOutBlocksAreNeverFreedToTheHeap)
{
    CFixedBlockPool pool;
    ASSERT_EQ(pool.Create(4, 32), 1);
    auto* block = static_cast<BYTE*>(pool.Allocate(32, 32));
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(pool.GetUsedCount(), 1u);

    auto heap = std::make_unique<int>(0);
    EXPECT_FALSE(pool.FreeBlock(heap.get())) << "outside the area: the heap's";
    EXPECT_TRUE(pool.FreeBlock(nullptr));

    // Inside the area but not a handed-out block: the pool keeps it and
    // nothing changes (freeing these to the heap would corrupt it).
    EXPECT_TRUE(pool.FreeBlock(block + 8)) << "not on a block boundary";
    EXPECT_TRUE(pool.FreeBlock(block + 32)) << "a block that is free";
    EXPECT_EQ(pool.GetUsedCount(), 1u);
    EXPECT_TRUE(pool.IsHandedOut(block));
    EXPECT_FALSE(pool.IsHandedOut(block + 32));

    EXPECT_TRUE(pool.FreeBlock(block));
    EXPECT_EQ(pool.GetUsedCount(), 0u);
    EXPECT_TRUE(pool.FreeBlock(block)) << "a second release is ignored";
    EXPECT_EQ(pool.GetFreeCount(), 4u);
    pool.Destroy();
}

TEST(FixedBlockPool, RefusesSizesItCannotServe)
{
    CFixedBlockPool pool;
    EXPECT_EQ(pool.Create(10, 0), 0);
    EXPECT_FALSE(pool.HasArea());
    EXPECT_EQ(pool.Create(CFixedBlockPool::kMaxBlocks + 1, 8), 0);
    EXPECT_FALSE(pool.HasArea());
    EXPECT_EQ(pool.Allocate(8, 8), nullptr);

    ASSERT_EQ(pool.Create(2, 16), 1);
    EXPECT_EQ(pool.Allocate(24, 16), nullptr) << "an object larger than a block comes from the heap";
    EXPECT_EQ(pool.GetUsedCount(), 0u);
    pool.Destroy();
}

// --- the pooled base ---------------------------------------------------------

class CPoolItem : public CPooledObject<CPoolItem>
{
public:
    explicit CPoolItem(int value = 0) : m_value(value) {}
    int m_value;
    double m_filler[5] = {};
};

class CLargerPoolItem : public CPoolItem
{
public:
    char m_more[64] = {};
};

CFixedBlockPool& ItemPool()
{
    return CPoolItem::GetPool();
}

// Each test starts and ends with the item pool released.
class PooledObjectTest : public testing::Test
{
protected:
    void SetUp() override { ItemPool().Destroy(); }
    void TearDown() override
    {
        EXPECT_EQ(ItemPool().GetUsedCount(), 0u) << "a test leaked pooled items";
        ItemPool().Destroy();
        ItemPool().SetSlabGrowth(FALSE);
    }
};

TEST_F(PooledObjectTest, ObjectsComeFromThePoolUntilItIsFull)
{
    ASSERT_EQ(ItemPool().Create(3, sizeof(CPoolItem)), 1);
    std::vector<std::unique_ptr<CPoolItem>> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(std::make_unique<CPoolItem>(i));
        EXPECT_TRUE(ItemPool().IsHandedOut(items.back().get()));
    }
    // The pool is full: the next one is a heap object, and deleting it
    // leaves the pool alone.
    auto* extra = new CPoolItem(99);
    EXPECT_FALSE(ItemPool().IsHandedOut(extra));
    EXPECT_EQ(extra->m_value, 99);
    EXPECT_EQ(ItemPool().GetUsedCount(), 3u);
    delete extra;
    EXPECT_EQ(ItemPool().GetUsedCount(), 3u);

    // Deleting through a base pointer returns the block to the class's pool.
    CObject* base = items[1].release();
    delete base;
    EXPECT_EQ(ItemPool().GetUsedCount(), 2u);
    items.clear();
    EXPECT_EQ(ItemPool().GetUsedCount(), 0u);
}

TEST_F(PooledObjectTest, ThePoolIsCreatedOnFirstUseWithTheConfiguredCount)
{
    // Nothing configured: heap objects, no area.
    delete new CPoolItem;
    EXPECT_FALSE(ItemPool().HasArea());

    ItemPool().SetBlockCount(2);
    auto first = std::make_unique<CPoolItem>();
    ASSERT_TRUE(ItemPool().HasArea());
    EXPECT_EQ(ItemPool().GetBlockSize(), sizeof(CPoolItem));
    EXPECT_TRUE(ItemPool().IsHandedOut(first.get()));

    // A derived class does not fit the blocks: heap.
    auto larger = std::make_unique<CLargerPoolItem>();
    EXPECT_FALSE(ItemPool().IsHandedOut(larger.get()));
    EXPECT_EQ(ItemPool().GetUsedCount(), 1u);
}

TEST_F(PooledObjectTest, ReleasingWhileItemsLiveKeepsTheirBlocksValid)
{
    ASSERT_EQ(ItemPool().Create(4, sizeof(CPoolItem)), 1);
    auto early = std::make_unique<CPoolItem>(1);
    auto late = std::make_unique<CPoolItem>(2);

    // The program releases its pools while items still exist.
    ItemPool().Destroy();
    EXPECT_TRUE(ItemPool().HasArea()) << "the area stays while blocks are handed out";
    EXPECT_EQ(ItemPool().Create(4, sizeof(CPoolItem)), 0) << "nor is it replaced";

    auto afterwards = std::make_unique<CPoolItem>(3);
    EXPECT_FALSE(ItemPool().IsHandedOut(afterwards.get())) << "new items come from the heap";
    early.reset();
    EXPECT_TRUE(ItemPool().HasArea());
    EXPECT_EQ(late->m_value, 2);
    late.reset();
    EXPECT_FALSE(ItemPool().HasArea()) << "the area goes with the last block";

    // Not created again on first use after the release.
    auto again = std::make_unique<CPoolItem>(4);
    EXPECT_FALSE(ItemPool().HasArea());
}

TEST_F(PooledObjectTest, ThreadsShareThePoolSafely)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    constexpr int kHeld = 16;
    // Fewer blocks than the threads hold together: some objects overflow to
    // the heap and come back through the same delete.
    ASSERT_EQ(ItemPool().Create(kThreads * kHeld / 2, sizeof(CPoolItem)), 1);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            std::vector<CPoolItem*> held;
            for (int round = 0; round < kRounds; ++round) {
                const int value = t * 1000000 + round;
                held.push_back(new CPoolItem(value));
                if (held.size() == kHeld) {
                    // No other thread got the same block: every value is
                    // still what this thread wrote.
                    for (size_t i = 0; i < held.size(); ++i)
                        if (held[i]->m_value != value - static_cast<int>(held.size() - 1 - i))
                            ++failures;
                    for (CPoolItem* item : held)
                        delete item;
                    held.clear();
                }
            }
            for (CPoolItem* item : held)
                delete item;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(ItemPool().GetUsedCount(), 0u);
    EXPECT_EQ(ItemPool().GetFreeCount(), static_cast<DWORD>(kThreads * kHeld / 2));
}

// --- slabs and thread caches ---------------------------------------------------

TEST_F(PooledObjectTest, ObjectsPastTheAreaComeFromSlabsThatTheAreaTakesAlong)
{
    ASSERT_EQ(ItemPool().Create(2, sizeof(CPoolItem)), 1);
    ItemPool().SetSlabGrowth(TRUE);
    std::vector<std::unique_ptr<CPoolItem>> items;
    for (int i = 0; i < 2; ++i)
        items.push_back(std::make_unique<CPoolItem>(i));
    EXPECT_EQ(ItemPool().GetSlabBytes(), 0u) << "no slab while the area has blocks";

    // Past the area: slab blocks, side by side, not the area's.
    auto* first = new CPoolItem(10);
    auto* second = new CPoolItem(11);
    EXPECT_FALSE(ItemPool().IsHandedOut(first));
    EXPECT_EQ(reinterpret_cast<BYTE*>(second) - reinterpret_cast<BYTE*>(first),
              static_cast<ptrdiff_t>(sizeof(CPoolItem)));
    EXPECT_EQ(ItemPool().GetSlabUsedCount(), 2u);
    EXPECT_EQ(ItemPool().GetSlabBytes(), CFixedBlockPool::kFirstSlabBytes);
    EXPECT_EQ(ItemPool().GetUsedCount(), 2u);

    // A freed slab block serves the next object.
    delete first;
    EXPECT_EQ(ItemPool().GetSlabUsedCount(), 1u);
    auto* again = new CPoolItem(12);
    EXPECT_EQ(static_cast<void*>(again), static_cast<void*>(first));
    delete again;

    // Released while a slab block lives: the area and the slabs stay until
    // it comes back, and new objects come from the heap.
    items.clear();
    ItemPool().Destroy();
    EXPECT_TRUE(ItemPool().HasArea());
    auto heap = std::make_unique<CPoolItem>(13);
    EXPECT_EQ(ItemPool().GetSlabUsedCount(), 1u);
    EXPECT_EQ(second->m_value, 11);
    delete second;
    EXPECT_FALSE(ItemPool().HasArea());
    EXPECT_EQ(ItemPool().GetSlabBytes(), 0u);
}

TEST_F(PooledObjectTest, SlabsGrowTwiceAsLargeEachTime)
{
    ASSERT_EQ(ItemPool().Create(1, sizeof(CPoolItem)), 1);
    ItemPool().SetSlabGrowth(TRUE);
    auto inArea = std::make_unique<CPoolItem>();
    const size_t firstSlab = CFixedBlockPool::kFirstSlabBytes / sizeof(CPoolItem);
    std::vector<std::unique_ptr<CPoolItem>> items;
    for (size_t i = 0; i < firstSlab + 1; ++i)
        items.push_back(std::make_unique<CPoolItem>());
    EXPECT_EQ(ItemPool().GetSlabBytes(), 3 * CFixedBlockPool::kFirstSlabBytes);
    EXPECT_EQ(ItemPool().GetSlabUsedCount(), firstSlab + 1);
    items.clear();
    EXPECT_EQ(ItemPool().GetSlabUsedCount(), 0u);
}

TEST_F(PooledObjectTest, AThreadCacheTakesAndReturnsBlocksInBatches)
{
    constexpr int kBlocks = 3 * SBlockCache::kCacheBatch;
    ASSERT_EQ(ItemPool().Create(kBlocks, sizeof(CPoolItem)), 1);
    ItemPool().SetSlabGrowth(TRUE);
    auto madeHere = std::make_unique<CPoolItem>(1);  // made without a cache

    std::vector<CPoolItem*> keep;
    std::thread worker([&] {
        CPooledObject<CPoolItem>::SetThreadCache(true);
        auto* one = new CPoolItem(2);
        // One batch taken at once.
        EXPECT_EQ(ItemPool().GetUsedCount(), static_cast<DWORD>(1 + SBlockCache::kCacheBatch));
        EXPECT_TRUE(ItemPool().IsHandedOut(one));
        std::vector<CPoolItem*> many;
        for (int i = 0; i < kBlocks; ++i)  // past the area: slab blocks too
            many.push_back(new CPoolItem(i));
        EXPECT_GT(ItemPool().GetSlabUsedCount(), 0u);
        for (CPoolItem* item : many)
            delete item;
        delete one;
        // A block made elsewhere, deleted here.
        madeHere.reset();
        keep.push_back(new CPoolItem(3));  // deleted on another thread
        CPooledObject<CPoolItem>::SetThreadCache(false);
    });
    worker.join();
    // Every block back but the one kept; it goes back from this thread.
    EXPECT_EQ(ItemPool().GetUsedCount() + ItemPool().GetSlabUsedCount(), 1u);
    EXPECT_EQ(keep[0]->m_value, 3);
    delete keep[0];
    EXPECT_EQ(ItemPool().GetSlabUsedCount(), 0u);

    // A larger derived class made on a cached thread still goes to the heap.
    std::thread other([] {
        CPooledObject<CPoolItem>::SetThreadCache(true);
        delete new CPoolItem;
        auto larger = std::make_unique<CLargerPoolItem>();
        EXPECT_FALSE(ItemPool().IsHandedOut(larger.get()));
        larger.reset();
        CPooledObject<CPoolItem>::SetThreadCache(false);
    });
    other.join();
}

TEST_F(PooledObjectTest, ARecyclingCacheBuildsInWhatItFreedAndGivesAllBackAtTheEnd)
{
    constexpr int kBlocks = 4 * SBlockCache::kCacheBatch;
    ASSERT_EQ(ItemPool().Create(kBlocks, sizeof(CPoolItem)), 1);
    auto madeHere = std::make_unique<CPoolItem>(1);  // made without a cache

    std::thread worker([&] {
        CPooledObject<CPoolItem>::SetThreadCache(true, true);
        // More than a batch, let go and made again: the blocks freed last
        // come back first, and no further block leaves the pool.
        std::vector<CPoolItem*> many;
        for (int i = 0; i < 2 * SBlockCache::kCacheBatch + 7; ++i)
            many.push_back(new CPoolItem(i));
        const DWORD used = ItemPool().GetUsedCount();
        for (CPoolItem* item : many)
            delete item;
        for (size_t i = many.size(); i-- > 0;) {
            auto* again = new CPoolItem(-1);
            EXPECT_EQ(again, many[i]);
            many[i] = again;
        }
        EXPECT_EQ(ItemPool().GetUsedCount(), used);
        // A block made elsewhere and deleted here is built in again too.
        CPoolItem* const elsewhere = madeHere.get();
        madeHere.reset();
        auto* reused = new CPoolItem(2);
        EXPECT_EQ(reused, elsewhere);
        delete reused;
        for (CPoolItem* item : many)
            delete item;
        CPooledObject<CPoolItem>::SetThreadCache(false);
    });
    worker.join();
    // Ending the cache gave every block it kept back (the fixture checks).
    EXPECT_EQ(ItemPool().GetFreeCount(), static_cast<DWORD>(kBlocks));
}

} // namespace
