// Fixed-block pools of the trace items.
//
// A trace holds millions of packets, transactions, splits and transfers.
// Each of these item classes takes its objects from a pool of its own: one
// memory area reserved once and cut into blocks of the class's size, with a
// ring of free block indices and a bitmap of the blocks handed out. Taking
// and returning a block is constant-time and makes no heap call. When a
// pool has no area, is used up or could not be created, objects come from
// the ordinary heap instead: the pools change speed and memory use, never
// results.
//
// An item class derives from CPooledObject<itself>:
//
//   class CUSBPacket : public CPooledObject<CUSBPacket> { ... };
//
// which gives it operator new and delete over its own static pool,
// CPooledObject<CUSBPacket>::GetPool(). The main frame sizes and creates
// the pools at start-up and releases them when its window goes
// (app/model/ItemPools.h).
//
// Every operation of a pool takes the pool's lock, so items may be created
// and deleted on any thread.
//
// A pool whose area is used up can grow in slabs (SetSlabGrowth; off
// unless turned on, then objects past the area come from the heap): further blocks of the
// class's size come from slabs mapped as needed (each twice the one before,
// up to kMaxSlabBytes), not from the heap one object at a time. Slab blocks
// are not the area's: they have no bit in the bitmap and no place on the
// ring; a freed one is kept for the next object and the slabs go with the
// area.
//
// A thread that makes and deletes many items at once (a worker building
// trace pages) can hold a cache of blocks for each pooled class
// (CPooledObject<T>::SetThreadCache): blocks then move between the pool
// and the thread in batches of kCacheBatch under one lock, and most objects
// are made and deleted without taking the lock at all. A thread that builds
// items only to let them go again (a walk's worker) can have its cache
// recycle: a freed block is then handed out again by that thread before
// any other, last freed first, so its next items land in memory that is
// still in the processor's cache.
#pragma once

#include "platform/Object.h"
#include "platform/Types.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>

// A byte buffer addressed by bit number: bit n lives in byte n / 8 at bit
// position n mod 8 (bit 0 is the least significant bit of the byte).
class CBitBuffer
{
public:
    constexpr CBitBuffer() = default;
    ~CBitBuffer();
    CBitBuffer(const CBitBuffer&) = delete;
    CBitBuffer& operator=(const CBitBuffer&) = delete;

    // Makes room for nBits bits: ceil(nBits / 8) bytes, which bPad4 turns
    // into count - (count mod 4) + 4 (a multiple of 4 still grows by 4).
    // With pExternal the buffer uses that memory and fails when the count
    // exceeds nExternalSize; otherwise it allocates the bytes itself. bClear
    // zeroes them. A buffer held before is let go first.
    BOOL Create(DWORD nBits, BOOL bClear, BOOL bPad4, BYTE* pExternal = nullptr, DWORD nExternalSize = 0);
    // The byte count Create chooses for nBits bits.
    static DWORD GetByteCount(DWORD nBits, BOOL bPad4);
    // Lets the buffer go (freed when the object allocated it).
    void Free();

    // Sets bit n when value is non-zero, else clears it. Bits outside the
    // buffer are ignored.
    void SetBit(DWORD n, BOOL value)
    {
        if (n / 8 >= m_nByteCount)
            return;
        const BYTE mask = static_cast<BYTE>(1u << (n % 8));
        if (value)
            m_pBytes[n / 8] |= mask;
        else
            m_pBytes[n / 8] &= static_cast<BYTE>(~mask);
    }
    // Bit n; 0 outside the buffer.
    BOOL GetBit(DWORD n) const
    {
        if (n / 8 >= m_nByteCount)
            return FALSE;
        return (m_pBytes[n / 8] >> (n % 8)) & 1;
    }

    DWORD GetSize() const { return m_nByteCount; }
    const BYTE* GetData() const { return m_pBytes; }
    BOOL OwnsBuffer() const { return m_bOwnsBuffer; }

private:
    BOOL m_bOwnsBuffer = FALSE;
    BYTE* m_pBytes = nullptr;
    DWORD m_nByteCount = 0;
};

// One pool: an area of N blocks of one size.
//
// Layout of the area: the free ring (N + 1 32-bit block indices; one slot
// always stays empty so that a full ring differs from an empty one), the
// used-block bitmap (CBitBuffer::GetByteCount(N, TRUE) bytes), then the
// blocks, which start on a 16-byte boundary so that objects whose size is a
// multiple of their alignment are aligned in every block.
class CFixedBlockPool
{
public:
    // An empty pool: no area, block count 0. Constant-initialised, so a
    // pool is usable before any other static object is constructed.
    constexpr CFixedBlockPool() = default;
    // Leaves the area to the ending process: an item deleted by a later
    // static destructor must not find its block's memory gone (its delete
    // is then ignored).
    ~CFixedBlockPool() = default;
    CFixedBlockPool(const CFixedBlockPool&) = delete;
    CFixedBlockPool& operator=(const CFixedBlockPool&) = delete;

    // The largest block count a pool takes (indices must fit a signed int).
    static constexpr DWORD kMaxBlocks = 0x7FFFFFFE;
    // Slabs: at most this many, the first of kFirstSlabBytes, each next one
    // twice as large up to kMaxSlabBytes.
    static constexpr int kMaxSlabs = 48;
    static constexpr size_t kFirstSlabBytes = size_t{1} << 20;
    static constexpr size_t kMaxSlabBytes = size_t{64} << 20;
    // A memory range of the pool: the area's blocks or a slab.
    struct SRange
    {
        const BYTE* begin = nullptr;
        const BYTE* end = nullptr;
    };

    // The bytes of the area Create reserves for nBlocks blocks of blockSize
    // bytes: the free ring, the bitmap and the aligned blocks.
    static size_t AreaBytes(DWORD nBlocks, DWORD blockSize);

    // The block count and size used when the pool has to create its area on
    // first use (Allocate). Create records its own arguments here too.
    void SetBlockCount(DWORD nBlocks);
    void SetBlockSize(DWORD blockSize);
    DWORD GetBlockCount() const;
    DWORD GetBlockSize() const;

    // Reserves one area for nBlocks blocks of blockSize bytes, attaches the
    // bitmap, and puts the indices 0 to nBlocks - 1 on the free ring in
    // ascending order. Returns 1, or 0 when the area or the bitmap cannot be
    // had (the pool is then without an area), when blockSize is 0 or
    // nBlocks above kMaxBlocks, or when the pool's present area still has
    // blocks handed out (that area is then kept).
    int Create(DWORD nBlocks, DWORD blockSize);
    // Releases the area. While blocks are still handed out, the area stays
    // until the last of them comes back; new objects then come from the
    // heap. Either way the configured block count becomes 0, so the pool is
    // not created again on first use.
    void Destroy();

    // The free ring. GetFreeIndex takes the index at the read position and
    // marks its block used (-1 when the ring is empty); PutFreeIndex puts an
    // index back and clears its bit (FALSE, bitmap unchanged, when the ring
    // is full or the index is not one of the pool's).
    int GetFreeIndex();
    BOOL PutFreeIndex(DWORD index);

    // operator new of a pooled class whose objects are classSize bytes: a
    // block for an object of size bytes, or nullptr when the object must
    // come from the heap (the pool is off or used up, or the object is of a
    // larger class derived from the pooled one). Creates the area first
    // when the pool has none and a block count is configured.
    void* Allocate(size_t size, size_t classSize);
    // operator delete of a pooled class: returns a handed-out block to the
    // pool. FALSE when the pointer lies outside the area: the caller frees
    // it to the heap. A pointer inside the area that is not a handed-out
    // block (not on a block boundary, or a block already free) is ignored
    // and gives TRUE: it never came from the heap.
    BOOL FreeBlock(void* p);

    // Allocate, then, when the area is used up and the object is of the
    // class's size, a block from the slabs, under one lock; nullptr when the
    // object must come from the heap (no area, retiring, another size, or no
    // slab can be mapped). FreeBlock takes slab blocks back.
    void* AllocateGrowing(size_t size, size_t classSize);
    // Up to n blocks for objects of blockSize bytes, area blocks first, then
    // slab blocks, under one lock; how many were taken. ranges receives the
    // area's and the slabs' ranges (up to kMaxSlabs + 1), *nRanges their
    // count, so the caller can tell the pool's blocks from heap memory.
    int AllocateBatch(size_t blockSize, void** blocks, int n, SRange* ranges, int* nRanges);
    // Returns n blocks (each as FreeBlock would) under one lock; blocks that
    // are not the pool's are left out and their count returned.
    int FreeBatch(void* const* blocks, int n);
    // The area's and the slabs' ranges as AllocateBatch gives them (none
    // without an area or while retiring).
    void GetRanges(SRange* ranges, int* nRanges) const;
    // Turns growth in slabs on or off (off at first: objects past the area
    // then come from the heap). Slabs already mapped stay until the area goes.
    void SetSlabGrowth(BOOL on);
    // Slab blocks handed out, and the slabs' mapped bytes.
    DWORD GetSlabUsedCount() const;
    size_t GetSlabBytes() const;

    // TRUE while the pool has an area.
    BOOL HasArea() const;
    // TRUE when p is a block of the area that is handed out.
    BOOL IsHandedOut(const void* p) const;
    // Blocks handed out and blocks free.
    DWORD GetUsedCount() const;
    DWORD GetFreeCount() const;
    // The area's size in bytes (0 without an area).
    size_t GetAreaSize() const;

private:
    int createLocked(DWORD nBlocks, DWORD blockSize);
    void releaseAreaLocked();
    int takeIndexLocked();
    BOOL putIndexLocked(DWORD index);
    DWORD freeCountLocked() const;
    void* allocateLocked(size_t size, size_t classSize);
    // The index of the handed-out block at p, or -1.
    LONG blockIndexLocked(const void* p) const;
    // Blocks of the area and the slabs handed out.
    DWORD outstandingLocked() const;
    // A slab block, nullptr when no slab can be had.
    void* slabBlockLocked();
    // TRUE when p lies in a slab (its block then goes back to the slabs).
    BOOL freeSlabBlockLocked(void* p);
    void releaseSlabsLocked();
    void rangesLocked(SRange* ranges, int* nRanges) const;
    // Takes the area's block at p back; FALSE when p is outside the area.
    BOOL freeAreaBlockLocked(void* p);

    mutable std::mutex m_lock;
    DWORD m_nBlocks = 0;
    DWORD m_nBlockSize = 0;
    BYTE* m_pArea = nullptr;
    size_t m_nAreaSize = 0;
    DWORD* m_pRing = nullptr;
    DWORD m_nRingCapacity = 0;
    DWORD m_nRead = 0;
    DWORD m_nWrite = 0;
    BYTE* m_pBlockBase = nullptr;
    CBitBuffer m_bitmap;
    // Set by Destroy while blocks are still handed out: the area goes when
    // the last one is returned, and nothing new is handed out.
    bool m_bRetiring = false;
    // The slabs, the next block never handed out in the last one, and the
    // freed slab blocks (a list through their first bytes).
    SRange m_slabs[kMaxSlabs] = {};
    size_t m_slabMapped[kMaxSlabs] = {};
    int m_nSlabs = 0;
    BYTE* m_pSlabNext = nullptr;
    void* m_pSlabFree = nullptr;
    DWORD m_nSlabUsed = 0;
    size_t m_nSlabBytes = 0;
    bool m_bSlabGrowth = false;
};

// The heap memory of pooled objects that no pool block serves (out of line,
// so that the compiler pairs them only with each other).
void* PoolHeapAllocate(size_t size);
void PoolHeapFree(void* p) noexcept;

// A thread's cache of the blocks of one pooled class: a batch taken from
// the pool, handed out in the pool's order, and the blocks freed since,
// returned in the order they were freed. Blocks keep the pool's first-in
// first-out order, so a page's items keep lying one after the other in
// memory page after page.
struct SBlockCache
{
    static constexpr int kCacheBatch = 256;
    static constexpr int kCacheBlocks = 2 * kCacheBatch;
    bool enabled = false;
    // taken[next] to taken[end - 1] are still to hand out.
    int next = 0;
    int end = 0;
    int freedCount = 0;
    // Objects still to take from the heap before the pool is asked again.
    int heapRun = 0;
    int nRanges = 0;
    // Recycling: freed blocks kept for this thread, last freed first (a
    // list through their first bytes).
    bool recycle = false;
    void* recycled = nullptr;
    void* taken[kCacheBatch] = {};
    void* freed[kCacheBlocks] = {};
    CFixedBlockPool::SRange ranges[CFixedBlockPool::kMaxSlabs + 1] = {};

    // TRUE when p lies in the pool's memory as last seen.
    bool knows(const void* p) const
    {
        const BYTE* b = static_cast<const BYTE*>(p);
        for (int i = 0; i < nRanges; ++i)
            if (b >= ranges[i].begin && b < ranges[i].end)
                return true;
        return false;
    }
};

// The base of the pooled item classes: T's objects take their memory from
// T's own static pool, or from the heap when that pool cannot give a block.
// The virtual destructor (CObject's) makes deleting an item through any base
// pointer return its block to the right pool.
template <class T>
class CPooledObject : public CObject
{
public:
    ~CPooledObject() override = default;

    static void* operator new(size_t size)
    {
        // The thread-local cache is looked at only while some thread has one
        // on.
        if (s_nThreadCaches.load(std::memory_order_relaxed) != 0 && size == sizeof(T)) {
            SBlockCache& cache = t_cache;
            if (cache.enabled) {
                if (void* p = cache.recycled) {
                    cache.recycled = *static_cast<void**>(p);
                    return p;
                }
                if (cache.next == cache.end && cache.heapRun == 0) {
                    cache.next = 0;
                    cache.end = s_pool.AllocateBatch(size, cache.taken, SBlockCache::kCacheBatch, cache.ranges,
                                                     &cache.nRanges);
                    // A pool used up is asked again after a batch's worth
                    // of objects from the heap, not before every one.
                    if (cache.end == 0)
                        cache.heapRun = SBlockCache::kCacheBatch;
                }
                if (cache.next < cache.end)
                    return cache.taken[cache.next++];
                --cache.heapRun;
                return PoolHeapAllocate(size);
            }
        }
        if (void* p = s_pool.AllocateGrowing(size, sizeof(T)))
            return p;
        return PoolHeapAllocate(size);
    }
    static void operator delete(void* p)
    {
        if (p && s_nThreadCaches.load(std::memory_order_relaxed) != 0) {
            SBlockCache& cache = t_cache;
            if (cache.enabled && cache.knows(p)) {
                if (cache.recycle) {
                    *static_cast<void**>(p) = cache.recycled;
                    cache.recycled = p;
                    return;
                }
                if (cache.freedCount == SBlockCache::kCacheBlocks) {
                    s_pool.FreeBatch(cache.freed, cache.freedCount);
                    cache.freedCount = 0;
                }
                cache.freed[cache.freedCount++] = p;
                return;
            }
        }
        if (!s_pool.FreeBlock(p))
            PoolHeapFree(p);
    }
    // Construction in memory the caller provides.
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}

    // The pool of T.
    static CFixedBlockPool& GetPool() { return s_pool; }

    // Starts or ends the calling thread's cache of T's blocks (recycling
    // freed blocks when recycle is set); ending it returns the blocks it
    // holds to the pool. Objects of T made while the cache is on may be
    // deleted on any thread.
    static void SetThreadCache(bool on, bool recycle = false)
    {
        SBlockCache& cache = t_cache;
        if (on == cache.enabled)
            return;  // the blocks a cache holds stay with it
        if (!on)
            returnRecycled(cache);
        if (!on && cache.end > cache.next)
            s_pool.FreeBatch(cache.taken + cache.next, cache.end - cache.next);
        if (!on && cache.freedCount > 0)
            s_pool.FreeBatch(cache.freed, cache.freedCount);
        cache.next = cache.end = cache.freedCount = 0;
        cache.heapRun = 0;
        cache.nRanges = 0;
        // Known from the start, so that a thread that only deletes (a page
        // let go) keeps the blocks too.
        if (on)
            s_pool.GetRanges(cache.ranges, &cache.nRanges);
        s_nThreadCaches.fetch_add(on ? 1 : -1, std::memory_order_relaxed);
        cache.recycle = on && recycle;
        cache.enabled = on;
    }
    // TRUE while the calling thread's cache of T's blocks is on.
    static bool HasThreadCache() { return t_cache.enabled; }

protected:
    CPooledObject() = default;

private:
    // Gives the blocks a recycling cache kept back to the pool, a batch
    // under one lock at a time.
    static void returnRecycled(SBlockCache& cache)
    {
        void* batch[SBlockCache::kCacheBatch];
        while (cache.recycled) {
            int n = 0;
            while (cache.recycled && n < SBlockCache::kCacheBatch) {
                batch[n++] = cache.recycled;
                cache.recycled = *static_cast<void**>(cache.recycled);
            }
            s_pool.FreeBatch(batch, n);
        }
    }

    static inline CFixedBlockPool s_pool;
    // Constant-initialised and initial-exec (the program links the library
    // at start-up; nothing loads it later): the cache is reached without a
    // call.
    [[gnu::tls_model("initial-exec")]] static constinit inline thread_local SBlockCache t_cache{};
    // Threads whose cache of T's blocks is on.
    static inline std::atomic<int> s_nThreadCaches{0};
};
