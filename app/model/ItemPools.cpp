/*
 * Sizes, creates and releases the block pools of the four trace item classes. One table ties each
 * pool to its class size and cache share; creation, release and slab growth loop over it, while
 * the per-thread caches are switched class by class. A CItemBlockCaches object turns those caches
 * on for its scope.
 */
#include "app/model/ItemPools.h"

#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"

#include <cmath>

const std::vector<SItemPool>& GetItemPools()
{
    static const std::vector<SItemPool> pools = {
        {"packet", &CUSBPacket::GetPool(), static_cast<DWORD>(sizeof(CUSBPacket)), 30},
        {"transaction", &CUSBTransaction::GetPool(), static_cast<DWORD>(sizeof(CUSBTransaction)), 30},
        {"split", &CUSBSplit::GetPool(), static_cast<DWORD>(sizeof(CUSBSplit)), 20},
        {"transfer", &CUSBTransfer::GetPool(), static_cast<DWORD>(sizeof(CUSBTransfer)), 20},
    };
    return pools;
}

DWORD ComputePoolBlockCount(int sharePercent, int cacheSizeMB, DWORD blockSize)
{
    if (sharePercent <= 0 || cacheSizeMB <= 0 || blockSize == 0)
        return 0;
    // 10485.76 is 1,048,576 / 100: the share's part of M mebibytes. The
    // whole area (free ring, bitmap and blocks) fits in that part, so that
    // the cache setting bounds the pools' memory.
    const double share = std::trunc(sharePercent * (cacheSizeMB * 10485.76));
    // Estimates the cost of a block as its bytes, four more and one bit. With 20 percent of 1 MB
    // and blocks of 100 bytes, 209715 / 104.125 gives 2014; the loop below then steps down while
    // AreaBytes still exceeds the share.
    const double perBlock = blockSize + 4 + 1.0 / 8;
    double count = std::trunc(share / perBlock);
    // Compared as a double, before the cast, because a value too large for DWORD has no defined
    // conversion.
    if (count >= static_cast<double>(CFixedBlockPool::kMaxBlocks))
        return CFixedBlockPool::kMaxBlocks;
    DWORD n = static_cast<DWORD>(count);
    while (n > 0 && static_cast<double>(CFixedBlockPool::AreaBytes(n, blockSize)) > share)
        --n;
    return n;
}

void CreateItemPools(int cacheSizeMB)
{
    for (const SItemPool& item : GetItemPools()) {
        const DWORD count = ComputePoolBlockCount(item.sharePercent, cacheSizeMB, item.blockSize);
        item.pool->SetBlockCount(count);
        item.pool->SetBlockSize(item.blockSize);
        if (count > 0)
            item.pool->Create(count, item.blockSize);
    }
}

void ReleaseItemPools()
{
    for (const SItemPool& item : GetItemPools())
        item.pool->Destroy();
}

void SetItemThreadCaches(bool on, bool recycle)
{
    CPooledObject<CUSBPacket>::SetThreadCache(on, recycle);
    CPooledObject<CUSBTransaction>::SetThreadCache(on, recycle);
    CPooledObject<CUSBSplit>::SetThreadCache(on, recycle);
    CPooledObject<CUSBTransfer>::SetThreadCache(on, recycle);
}

void SetItemSlabGrowth(bool on)
{
    for (const SItemPool& item : GetItemPools())
        item.pool->SetSlabGrowth(on ? TRUE : FALSE);
}

// The packet class answers for all four, since SetItemThreadCaches switches them together. A
// nested object finds the caches on and leaves them to the outer one.
CItemBlockCaches::CItemBlockCaches(bool recycle) : m_bTurnedOn(!CPooledObject<CUSBPacket>::HasThreadCache())
{
    if (m_bTurnedOn)
        SetItemThreadCaches(true, recycle);
}

CItemBlockCaches::~CItemBlockCaches()
{
    if (m_bTurnedOn)
        SetItemThreadCaches(false);
}
