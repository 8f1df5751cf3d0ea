#include "app/capture/TransactionLookahead.h"

#include "app/capture/TransferList.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"

#include <algorithm>

void CTransactionLookahead::Start(const CTransferList& list, int first, int last)
{
    m_pList = &list;
    m_nNext = first;
    m_nLast = std::min(last, list.GetCount() - 1);
    m_transactions.clear();
    m_nAt = 0;
}

void CTransactionLookahead::listNext()
{
    const CTransferList& list = *m_pList;
    const int t = m_nNext++;
    auto transferAt = [&](int i) { return i <= m_nLast ? list.GetAt(i) : nullptr; };
    // Each link of the chain is asked for a few transfers before it is read:
    // the transfer, its list of splits, the splits, their transaction lists.
    __builtin_prefetch(transferAt(t + 8));
    if (const CUSBTransfer* ahead = transferAt(t + 4))
        __builtin_prefetch(ahead->GetSplitListData());
    if (const CUSBTransfer* ahead = transferAt(t + 2)) {
        for (int s = 0; s < ahead->GetSplitCount(); ++s)
            __builtin_prefetch(ahead->GetSplitAt(s));
    }
    if (const CUSBTransfer* ahead = transferAt(t + 1)) {
        for (int s = 0; s < ahead->GetSplitCount(); ++s) {
            if (const CUSBSplit* split = ahead->GetSplitAt(s))
                __builtin_prefetch(split->GetTransactionListData());
        }
    }
    const CUSBTransfer* transfer = list.GetAt(t);
    if (!transfer)
        return;
    const int splits = transfer->GetSplitCount();
    for (int s = 0; s < splits; ++s) {
        const CUSBSplit* split = transfer->GetSplitAt(s);
        if (!split)
            continue;
        const int transactions = split->GetTransactionCount();
        for (int x = 0; x < transactions; ++x) {
            if (const CUSBTransaction* transaction = split->GetTransactionAt(x))
                m_transactions.push_back(transaction);
        }
    }
}

void CTransactionLookahead::Step()
{
    if (m_nAt >= kDropAfter) {
        m_transactions.erase(m_transactions.begin(), m_transactions.begin() + static_cast<std::ptrdiff_t>(m_nAt));
        m_nAt = 0;
    }
    // Transfers are listed as the walk goes, a few transactions ahead of
    // the farthest one asked for.
    while (m_transactions.size() <= m_nAt + kObjectAhead && m_nNext <= m_nLast)
        listNext();
    const size_t now = m_nAt++;
    const size_t n = m_transactions.size();
    if (now + kObjectAhead < n)
        __builtin_prefetch(m_transactions[now + kObjectAhead]);
    if (now + kListAhead < n)
        __builtin_prefetch(m_transactions[now + kListAhead]->GetPackets().GetData());
    if (now + kPacketsAhead < n) {
        // A packet's leading fields and, for a payload, the line after.
        for (const CUSBPacket* packet : m_transactions[now + kPacketsAhead]->GetPackets()) {
            __builtin_prefetch(packet);
            __builtin_prefetch(reinterpret_cast<const char*>(packet) + 64);
        }
    }
}
