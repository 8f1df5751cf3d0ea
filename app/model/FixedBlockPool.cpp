#include "app/model/FixedBlockPool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>

// ---------------------------------------------------------------------------
// CBitBuffer

CBitBuffer::~CBitBuffer()
{
    Free();
}

DWORD CBitBuffer::GetByteCount(DWORD nBits, BOOL bPad4)
{
    DWORD count = nBits / 8 + (nBits % 8 ? 1 : 0);
    if (bPad4)
        count = count - (count % 4) + 4;
    return count;
}

BOOL CBitBuffer::Create(DWORD nBits, BOOL bClear, BOOL bPad4, BYTE* pExternal, DWORD nExternalSize)
{
    Free();
    const DWORD count = GetByteCount(nBits, bPad4);
    if (pExternal) {
        if (count > nExternalSize)
            return FALSE;
        m_pBytes = pExternal;
    } else {
        m_pBytes = new (std::nothrow) BYTE[count];
        if (!m_pBytes)
            return FALSE;
        m_bOwnsBuffer = TRUE;
    }
    m_nByteCount = count;
    if (bClear)
        std::memset(m_pBytes, 0, count);
    return TRUE;
}

void CBitBuffer::Free()
{
    if (m_bOwnsBuffer)
        delete[] m_pBytes;
    m_bOwnsBuffer = FALSE;
    m_pBytes = nullptr;
    m_nByteCount = 0;
}

// ---------------------------------------------------------------------------
// CFixedBlockPool

namespace {

// Blocks start on this boundary inside the area; blocks whose size is a
// multiple of a cache line start on one, so that the leading fields of
// every item (those a walk over a page reads) share a single line.
constexpr size_t kBlockAlignment = 16;
constexpr size_t kCacheLine = 64;

size_t blockAlignment(DWORD blockSize)
{
    return blockSize % kCacheLine == 0 ? kCacheLine : kBlockAlignment;
}

} // namespace

void CFixedBlockPool::SetBlockCount(DWORD nBlocks)
{
    std::lock_guard guard(m_lock);
    m_nBlocks = nBlocks;
}

void CFixedBlockPool::SetBlockSize(DWORD blockSize)
{
    std::lock_guard guard(m_lock);
    m_nBlockSize = blockSize;
}

DWORD CFixedBlockPool::GetBlockCount() const
{
    std::lock_guard guard(m_lock);
    return m_nBlocks;
}

DWORD CFixedBlockPool::GetBlockSize() const
{
    std::lock_guard guard(m_lock);
    return m_nBlockSize;
}

namespace {

// Items are built by the ten thousand for a page: memory the system backs
// in large pages takes one fault where small ones take hundreds, which
// weighs on the first pages a process builds.
void preferLargePages(void* start, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    madvise(start, bytes, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}

} // namespace

int CFixedBlockPool::Create(DWORD nBlocks, DWORD blockSize)
{
    std::lock_guard guard(m_lock);
    return createLocked(nBlocks, blockSize);
}

size_t CFixedBlockPool::AreaBytes(DWORD nBlocks, DWORD blockSize)
{
    const size_t ringBytes = 4 * (static_cast<size_t>(nBlocks) + 1);
    const DWORD bitmapBytes = CBitBuffer::GetByteCount(nBlocks, TRUE);
    const size_t alignment = blockAlignment(blockSize);
    const size_t blockOffset = (ringBytes + bitmapBytes + alignment - 1) / alignment * alignment;
    return blockOffset + static_cast<size_t>(nBlocks) * blockSize;
}

int CFixedBlockPool::createLocked(DWORD nBlocks, DWORD blockSize)
{
    if (m_pArea) {
        // Blocks of the present area still live in items: keep serving it.
        if (outstandingLocked() != 0 || m_bRetiring)
            return 0;
        releaseAreaLocked();
    }
    m_nBlocks = nBlocks;
    m_nBlockSize = blockSize;
    if (blockSize == 0 || nBlocks > kMaxBlocks)
        return 0;

    const size_t ringBytes = 4 * (static_cast<size_t>(nBlocks) + 1);
    const DWORD bitmapBytes = CBitBuffer::GetByteCount(nBlocks, TRUE);
    const size_t areaSize = AreaBytes(nBlocks, blockSize);
    const size_t blockOffset = areaSize - static_cast<size_t>(nBlocks) * blockSize;

    // Anonymous pages: reserved at once, backed by memory only as blocks are
    // first used.
    void* area = mmap(nullptr, areaSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        return 0;
    preferLargePages(area, areaSize);
    m_pArea = static_cast<BYTE*>(area);
    m_nAreaSize = areaSize;
    m_pRing = reinterpret_cast<DWORD*>(m_pArea);
    m_nRingCapacity = nBlocks + 1;
    m_pBlockBase = m_pArea + blockOffset;
    if (!m_bitmap.Create(nBlocks, TRUE, TRUE, m_pArea + ringBytes, bitmapBytes)) {
        releaseAreaLocked();
        return 0;
    }
    m_nRead = m_nWrite = 0;
    for (DWORD i = 0; i < nBlocks; ++i)
        putIndexLocked(i);
    return 1;
}

void CFixedBlockPool::Destroy()
{
    std::lock_guard guard(m_lock);
    if (m_pArea && outstandingLocked() != 0) {
        // Items still hold blocks: the area goes with the last of them (the
        // block count stays until then, so their blocks are recognised).
        m_bRetiring = true;
        return;
    }
    releaseAreaLocked();
    // Not created again on first use.
    m_nBlocks = 0;
}

void CFixedBlockPool::releaseAreaLocked()
{
    releaseSlabsLocked();
    if (m_pArea)
        munmap(m_pArea, m_nAreaSize);
    m_bitmap.Free();
    m_pArea = nullptr;
    m_nAreaSize = 0;
    m_pRing = nullptr;
    m_nRingCapacity = 0;
    m_nRead = m_nWrite = 0;
    m_pBlockBase = nullptr;
    m_bRetiring = false;
}

int CFixedBlockPool::GetFreeIndex()
{
    std::lock_guard guard(m_lock);
    return takeIndexLocked();
}

BOOL CFixedBlockPool::PutFreeIndex(DWORD index)
{
    std::lock_guard guard(m_lock);
    return putIndexLocked(index);
}

int CFixedBlockPool::takeIndexLocked()
{
    if (!m_pRing || m_nRead == m_nWrite)
        return -1;
    const DWORD index = m_pRing[m_nRead];
    m_bitmap.SetBit(index, TRUE);
    m_nRead = (m_nRead + 1) % m_nRingCapacity;
    return static_cast<int>(index);
}

BOOL CFixedBlockPool::putIndexLocked(DWORD index)
{
    if (!m_pRing || index >= m_nBlocks || (m_nWrite + 1) % m_nRingCapacity == m_nRead)
        return FALSE;
    m_pRing[m_nWrite] = index;
    m_nWrite = (m_nWrite + 1) % m_nRingCapacity;
    m_bitmap.SetBit(index, FALSE);
    return TRUE;
}

DWORD CFixedBlockPool::freeCountLocked() const
{
    if (!m_pRing)
        return 0;
    return (m_nWrite + m_nRingCapacity - m_nRead) % m_nRingCapacity;
}

void* CFixedBlockPool::Allocate(size_t size, size_t classSize)
{
    std::lock_guard guard(m_lock);
    return allocateLocked(size, classSize);
}

void* CFixedBlockPool::allocateLocked(size_t size, size_t classSize)
{
    if (!m_pArea) {
        // First use before the main frame created the pool, or creating it
        // failed: try once more with the configured count.
        if (m_nBlocks == 0 || classSize > 0xFFFFFFFFu || !createLocked(m_nBlocks, static_cast<DWORD>(classSize)))
            return nullptr;
    }
    if (m_bRetiring || size > m_nBlockSize)
        return nullptr;
    const int index = takeIndexLocked();
    if (index < 0)
        return nullptr;
    return m_pBlockBase + static_cast<size_t>(index) * m_nBlockSize;
}

LONG CFixedBlockPool::blockIndexLocked(const void* p) const
{
    if (!m_pArea || !p)
        return -1;
    const auto addr = reinterpret_cast<std::uintptr_t>(p);
    const auto base = reinterpret_cast<std::uintptr_t>(m_pBlockBase);
    if (addr < base)
        return -1;
    const std::uintptr_t offset = addr - base;
    if (offset >= static_cast<std::uintptr_t>(m_nBlocks) * m_nBlockSize || offset % m_nBlockSize != 0)
        return -1;
    const DWORD index = static_cast<DWORD>(offset / m_nBlockSize);
    return m_bitmap.GetBit(index) ? static_cast<LONG>(index) : -1;
}

BOOL CFixedBlockPool::freeAreaBlockLocked(void* p)
{
    const auto addr = reinterpret_cast<std::uintptr_t>(p);
    const auto area = reinterpret_cast<std::uintptr_t>(m_pArea);
    if (!m_pArea || addr < area || addr - area >= m_nAreaSize)
        return freeSlabBlockLocked(p);
    const LONG index = blockIndexLocked(p);
    if (index >= 0)
        putIndexLocked(static_cast<DWORD>(index));
    // Otherwise inside the area but not a handed-out block: never the heap's.
    return TRUE;
}

BOOL CFixedBlockPool::FreeBlock(void* p)
{
    if (!p)
        return TRUE;
    std::lock_guard guard(m_lock);
    if (!freeAreaBlockLocked(p))
        return FALSE;
    if (m_bRetiring && outstandingLocked() == 0) {
        releaseAreaLocked();
        m_nBlocks = 0;
    }
    return TRUE;
}

int CFixedBlockPool::FreeBatch(void* const* blocks, int n)
{
    int foreign = 0;
    std::lock_guard guard(m_lock);
    for (int i = 0; i < n; ++i) {
        if (blocks[i] && !freeAreaBlockLocked(blocks[i]))
            ++foreign;
    }
    if (m_pArea && m_bRetiring && outstandingLocked() == 0) {
        releaseAreaLocked();
        m_nBlocks = 0;
    }
    return foreign;
}

DWORD CFixedBlockPool::outstandingLocked() const
{
    return (m_pArea ? m_nBlocks - freeCountLocked() : 0) + m_nSlabUsed;
}

void* CFixedBlockPool::slabBlockLocked()
{
    if (m_pSlabFree) {
        void* p = m_pSlabFree;
        m_pSlabFree = *static_cast<void**>(p);
        ++m_nSlabUsed;
        return p;
    }
    const size_t size = m_nBlockSize;
    if (!m_bSlabGrowth)
        return nullptr;
    if (m_nSlabs == 0 || m_pSlabNext + size > m_slabs[m_nSlabs - 1].end) {
        if (m_nSlabs == kMaxSlabs)
            return nullptr;
        const size_t bytes =
            std::max(size, m_nSlabs == 0 ? kFirstSlabBytes : std::min(kMaxSlabBytes, 2 * m_slabMapped[m_nSlabs - 1]));
        void* slab = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (slab == MAP_FAILED)
            return nullptr;
        preferLargePages(slab, bytes);
        m_pSlabNext = static_cast<BYTE*>(slab);
        m_slabMapped[m_nSlabs] = bytes;
        m_slabs[m_nSlabs++] = {m_pSlabNext, m_pSlabNext + bytes / size * size};
        m_nSlabBytes += bytes;
    }
    void* p = m_pSlabNext;
    m_pSlabNext += size;
    ++m_nSlabUsed;
    return p;
}

BOOL CFixedBlockPool::freeSlabBlockLocked(void* p)
{
    const BYTE* b = static_cast<const BYTE*>(p);
    for (int i = 0; i < m_nSlabs; ++i) {
        if (b >= m_slabs[i].begin && b < m_slabs[i].end) {
            *static_cast<void**>(p) = m_pSlabFree;
            m_pSlabFree = p;
            --m_nSlabUsed;
            return TRUE;
        }
    }
    return FALSE;
}

void CFixedBlockPool::releaseSlabsLocked()
{
    for (int i = 0; i < m_nSlabs; ++i)
        munmap(const_cast<BYTE*>(m_slabs[i].begin), m_slabMapped[i]);
    m_nSlabs = 0;
    m_pSlabNext = nullptr;
    m_pSlabFree = nullptr;
    m_nSlabUsed = 0;
    m_nSlabBytes = 0;
}

void* CFixedBlockPool::AllocateGrowing(size_t size, size_t classSize)
{
    std::lock_guard guard(m_lock);
    if (void* p = allocateLocked(size, classSize))
        return p;
    if (!m_pArea || m_bRetiring || size != m_nBlockSize)
        return nullptr;
    return slabBlockLocked();
}

int CFixedBlockPool::AllocateBatch(size_t blockSize, void** blocks, int n, SRange* ranges, int* nRanges)
{
    std::lock_guard guard(m_lock);
    *nRanges = 0;
    if (!m_pArea) {
        // Created on first use, as Allocate does.
        if (m_nBlocks == 0 || blockSize > 0xFFFFFFFFu || !createLocked(m_nBlocks, static_cast<DWORD>(blockSize)))
            return 0;
    }
    if (m_bRetiring || blockSize != m_nBlockSize)
        return 0;
    int taken = 0;
    for (; taken < n; ++taken) {
        const int index = takeIndexLocked();
        if (index < 0)
            break;
        blocks[taken] = m_pBlockBase + static_cast<size_t>(index) * m_nBlockSize;
    }
    for (; taken < n; ++taken) {
        void* p = slabBlockLocked();
        if (!p)
            break;
        blocks[taken] = p;
    }
    rangesLocked(ranges, nRanges);
    return taken;
}

void CFixedBlockPool::GetRanges(SRange* ranges, int* nRanges) const
{
    std::lock_guard guard(m_lock);
    rangesLocked(ranges, nRanges);
}

void CFixedBlockPool::rangesLocked(SRange* ranges, int* nRanges) const
{
    *nRanges = 0;
    if (!m_pArea || m_bRetiring)
        return;
    ranges[(*nRanges)++] = {m_pBlockBase, m_pBlockBase + static_cast<size_t>(m_nBlocks) * m_nBlockSize};
    for (int i = 0; i < m_nSlabs; ++i)
        ranges[(*nRanges)++] = m_slabs[i];
}

void CFixedBlockPool::SetSlabGrowth(BOOL on)
{
    std::lock_guard guard(m_lock);
    m_bSlabGrowth = on != FALSE;
}

DWORD CFixedBlockPool::GetSlabUsedCount() const
{
    std::lock_guard guard(m_lock);
    return m_nSlabUsed;
}

size_t CFixedBlockPool::GetSlabBytes() const
{
    std::lock_guard guard(m_lock);
    return m_nSlabBytes;
}

BOOL CFixedBlockPool::HasArea() const
{
    std::lock_guard guard(m_lock);
    return m_pArea != nullptr;
}

BOOL CFixedBlockPool::IsHandedOut(const void* p) const
{
    std::lock_guard guard(m_lock);
    return blockIndexLocked(p) >= 0;
}

DWORD CFixedBlockPool::GetUsedCount() const
{
    std::lock_guard guard(m_lock);
    return m_pArea ? m_nBlocks - freeCountLocked() : 0;
}

DWORD CFixedBlockPool::GetFreeCount() const
{
    std::lock_guard guard(m_lock);
    return freeCountLocked();
}

size_t CFixedBlockPool::GetAreaSize() const
{
    std::lock_guard guard(m_lock);
    return m_nAreaSize;
}

void* PoolHeapAllocate(size_t size)
{
    return ::operator new(size);
}

void PoolHeapFree(void* p) noexcept
{
    ::operator delete(p);
}
