// Asking the memory ahead of a walk over a page for the transactions and
// packets the walk reaches next.
//
// A page's items are objects of their own (transfer -> splits ->
// transactions -> packets), and a walk spends most of its time waiting for
// each next one. Most splits hold one transaction, so asking within a split
// asks for little. The lookahead keeps a list of the transactions ahead of
// the walk, in walk order, adding a transfer's at a time (asking for the
// transfers and splits ahead of that in turn), and at each transaction the
// walk reaches asks for the transaction some steps ahead, the packet list of
// one nearer and the packets of the next but one: their loads overlap the
// walk's work instead of following it. It never changes what the walk reads
// or in which order.
#pragma once

#include <cstddef>
#include <vector>

class CTransferList;
class CUSBTransaction;

class CTransactionLookahead
{
public:
    // The walk goes over transfers first..last of the list, all of their
    // transactions in order.
    void Start(const CTransferList& list, int first, int last);
    // The walk reached its next transaction.
    void Step();

private:
    static constexpr size_t kObjectAhead = 12;
    static constexpr size_t kListAhead = 6;
    static constexpr size_t kPacketsAhead = 3;
    // Transactions walked before the list drops them.
    static constexpr size_t kDropAfter = 256;

    // Adds the transactions of the next transfer to the list.
    void listNext();

    const CTransferList* m_pList = nullptr;
    int m_nNext = 0;
    int m_nLast = -1;
    std::vector<const CUSBTransaction*> m_transactions;
    size_t m_nAt = 0;
};
