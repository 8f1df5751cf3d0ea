// Asking the memory for the items a walk over a page reads next, so that
// their loads overlap instead of following one another: every item is an
// object of its own, and a page is far larger than the caches.
#pragma once

#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"

#include <algorithm>

namespace itemprefetch {

// How many items ahead of a walk are asked for: enough to overlap their
// loads, few enough that a long list is not asked for again and again.
constexpr int kAhead = 8;

inline void Item(const void* item)
{
    if (item)
        __builtin_prefetch(item);
}

// The packets of a transaction (their leading fields share a cache line).
inline void Packets(const CUSBTransaction* transaction)
{
    if (!transaction)
        return;
    for (const CUSBPacket* packet : transaction->GetPackets())
        __builtin_prefetch(packet);
}

// The transactions of a split from first to last, at most kAhead of them.
inline void Transactions(const CUSBSplit* split, int first, int last)
{
    last = std::min(last, first + kAhead - 1);
    for (int i = first; i <= last; ++i)
        Item(split->GetTransactionAt(i));
}

// The splits of a transfer from first to last, at most kAhead of them.
inline void Splits(const CUSBTransfer* transfer, int first, int last)
{
    last = std::min(last, first + kAhead - 1);
    for (int i = first; i <= last; ++i)
        Item(transfer->GetSplitAt(i));
}

} // namespace itemprefetch
