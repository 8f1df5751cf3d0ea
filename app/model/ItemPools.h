// The pools of the trace items, as the program sets them up: the main frame
// creates them from the cache-memory setting when it is constructed and
// releases them when its window is destroyed.
//
// Each pool gets its share of the cache: packets 30 %, transactions 30 %,
// splits 20 %, transfers 20 %, each cut into blocks of its class's size.
#pragma once

#include "app/model/FixedBlockPool.h"
#include "platform/Types.h"

#include <vector>

// One item pool: its class's block size and its share of the cache.
struct SItemPool
{
    const char* name;
    CFixedBlockPool* pool;
    DWORD blockSize;
    int sharePercent;
};

// The item pools, in the order they are created.
const std::vector<SItemPool>& GetItemPools();

// The block count of a pool with sharePercent percent of cacheSizeMB
// mebibytes and blocks of blockSize bytes: the most blocks whose whole area
// (blocks, free ring and bitmap, CFixedBlockPool::AreaBytes) fits in
// trunc(share x (M x 10485.76)) bytes; 0 for a size or share that is not
// positive, at most CFixedBlockPool::kMaxBlocks. The one formula of the
// program: the pools at start-up and the Cache Memory dialog use it.
DWORD ComputePoolBlockCount(int sharePercent, int cacheSizeMB, DWORD blockSize);

// Creates every item pool for a cache of cacheSizeMB mebibytes. A pool that
// cannot be created stays off and its class allocates from the heap.
void CreateItemPools(int cacheSizeMB);

// Releases the pools' areas (each when its last block comes back).
void ReleaseItemPools();

// Starts or ends the calling thread's block caches of every item class
// (CPooledObject::SetThreadCache): for worker threads that build many items.
// recycle: the thread builds items only to let them go again, so what it
// frees is handed out to it again first.
void SetItemThreadCaches(bool on, bool recycle = false);
// Turns growth in slabs of every item pool on or off (CFixedBlockPool::
// SetSlabGrowth): on while worker threads build pages larger than the areas.
void SetItemSlabGrowth(bool on);

// The calling thread's block caches of every item class, on while the
// object lives unless they were on already (a walk's worker): building or
// letting go a page's items then takes each pool's lock once a batch of
// blocks instead of once an item. The blocks still cached go back to the
// pools when it goes. recycle: items the thread lets go meanwhile are its
// next ones, last freed first (a caller that builds a page, reads it and
// lets it go before the next builds each page in memory still in the
// processor's cache).
class CItemBlockCaches
{
public:
    explicit CItemBlockCaches(bool recycle = false);
    ~CItemBlockCaches();
    CItemBlockCaches(const CItemBlockCaches&) = delete;
    CItemBlockCaches& operator=(const CItemBlockCaches&) = delete;

private:
    bool m_bTurnedOn = false;
};
