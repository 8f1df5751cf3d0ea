#include "app/model/ItemRecycling.h"

#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"

#include <deque>
#include <new>
#include <typeinfo>
#include <vector>

namespace {

// At most this many items of a class are kept: about two windows of a
// walk, beyond which items are deleted as usual.
constexpr size_t kMaxPackets = size_t{1} << 15;
constexpr size_t kMaxOthers = size_t{1} << 14;

// The memory of an item that was destroyed, and its emptied list.
template <class List>
struct SSpare
{
    void* block = nullptr;
    List list;
};

// The items kept of one class: the first count entries of spares.
template <class List>
struct SSpareStack
{
    std::deque<SSpare<List>> spares;
    size_t count = 0;

    SSpare<List>* push(size_t limit)
    {
        if (count == limit)
            return nullptr;
        if (count == spares.size())
            spares.emplace_back();
        return &spares[count++];
    }
    SSpare<List>* pop() { return count == 0 ? nullptr : &spares[--count]; }
};

struct SSpares
{
    SSpareStack<std::vector<BYTE>> packets;
    SSpareStack<CUSBPacketArray> transactions;
    SSpareStack<CUSBTransactionList> splits;
    SSpareStack<CUSBSplitList> transfers;
};

// Initial-exec, as the pools' caches: reached without a call.
[[gnu::tls_model("initial-exec")]] constinit thread_local SSpares* t_spares = nullptr;

void swapList(std::vector<BYTE>& a, std::vector<BYTE>& b)
{
    a.swap(b);
}

template <class TYPE, int N>
void swapList(CSmallArray<TYPE, N>& a, CSmallArray<TYPE, N>& b)
{
    a.Swap(b);
}

// Keeps the memory of an item whose list is empty, with the list's room,
// for the next item of its class (when this thread keeps items and there is
// room); else deletes the item as usual.
template <class Item, class List>
void keepOrDelete(Item* item, List& itemList, SSpareStack<List> SSpares::*stack)
{
    SSpare<List>* spare = nullptr;
    if (t_spares && typeid(*item) == typeid(Item) && itemList.IsEmpty())
        spare = (t_spares->*stack).push(kMaxOthers);
    if (!spare) {
        delete item;
        return;
    }
    spare->list.Swap(itemList);
    spare->block = item;
    item->Item::~Item();
}

// Frees the blocks kept of class T.
template <class T, class List>
void freeBlocks(SSpareStack<List>& stack)
{
    while (SSpare<List>* spare = stack.pop())
        T::operator delete(spare->block);
}

} // namespace

CItemRecycling::CItemRecycling()
{
    if (!t_spares) {
        t_spares = new SSpares;
        m_bTurnedOn = true;
    }
}

CItemRecycling::~CItemRecycling()
{
    if (!m_bTurnedOn)
        return;
    SSpares* spares = t_spares;
    t_spares = nullptr;
    freeBlocks<CUSBPacket>(spares->packets);
    freeBlocks<CUSBTransaction>(spares->transactions);
    freeBlocks<CUSBSplit>(spares->splits);
    freeBlocks<CUSBTransfer>(spares->transfers);
    delete spares;
}

bool CItemRecycling::IsOn()
{
    return t_spares != nullptr;
}

// --- letting go --------------------------------------------------------------------------

void CItemRecycling::Release(CUSBPacket* packet)
{
    if (!packet)
        return;
    SSpare<std::vector<BYTE>>* spare = nullptr;
    if (t_spares && typeid(*packet) == typeid(CUSBPacket))
        spare = t_spares->packets.push(kMaxPackets);
    if (!spare) {
        delete packet;
        return;
    }
    // The payload's room goes with the block; the object goes as delete
    // would destroy it.
    std::vector<BYTE>& bytes = packet->m_payload.m_data;
    bytes.clear();
    spare->list.swap(bytes);
    spare->block = packet;
    packet->CUSBPacket::~CUSBPacket();
}

void CItemRecycling::Release(CUSBTransaction* transaction)
{
    if (transaction)
        keepOrDelete(transaction, transaction->m_packets, &SSpares::transactions);
}

void CItemRecycling::Release(CUSBSplit* split)
{
    if (split)
        keepOrDelete(split, split->m_transactions, &SSpares::splits);
}

void CItemRecycling::Release(CUSBTransfer* transfer)
{
    if (transfer)
        keepOrDelete(transfer, transfer->m_splits, &SSpares::transfers);
}

// --- making ------------------------------------------------------------------------------

namespace {

// Constructs T in the block of a spare (freeing the block when the
// constructor fails), or with plain new without one. The spare leaves its
// stack first: a constructor may let go items of its own.
template <class T, class List, class Make>
T* construct(SSpareStack<List>* stack, Make make)
{
    SSpare<List>* kept = stack ? stack->pop() : nullptr;
    if (!kept)
        return make(nullptr);
    SSpare<List> spare;
    spare.block = kept->block;
    swapList(spare.list, kept->list);
    try {
        return make(&spare);
    } catch (...) {
        T::operator delete(spare.block);
        throw;
    }
}

} // namespace

CUSBPacket* CItemRecycling::MakePacket()
{
    return construct<CUSBPacket>(t_spares ? &t_spares->packets : nullptr, [](SSpare<std::vector<BYTE>>* spare) {
        if (!spare)
            return new CUSBPacket;
        auto* packet = new (spare->block) CUSBPacket;
        if (packet->m_payload.m_data.empty())
            packet->m_payload.m_data.swap(spare->list);
        else
            std::vector<BYTE>().swap(spare->list);
        return packet;
    });
}

CUSBTransaction* CItemRecycling::MakeTransaction(int type, BOOL bBuild)
{
    return construct<CUSBTransaction>(
        t_spares ? &t_spares->transactions : nullptr, [&](SSpare<CUSBPacketArray>* spare) {
            if (!spare)
                return new CUSBTransaction(type, bBuild);
            auto* transaction = new (spare->block) CUSBTransaction(type, bBuild);
            // A transaction built with its default packets keeps its own list.
            if (transaction->m_packets.IsEmpty())
                transaction->m_packets.Swap(spare->list);
            else
                spare->list.RemoveAll();
            return transaction;
        });
}

CUSBSplit* CItemRecycling::MakeSplit(int type, BOOL bBuild)
{
    return construct<CUSBSplit>(t_spares ? &t_spares->splits : nullptr, [&](SSpare<CUSBTransactionList>* spare) {
        if (!spare)
            return new CUSBSplit(type, bBuild);
        auto* split = new (spare->block) CUSBSplit(type, bBuild);
        if (split->m_transactions.IsEmpty())
            split->m_transactions.Swap(spare->list);
        else
            spare->list.RemoveAll();
        return split;
    });
}

CUSBTransfer* CItemRecycling::MakeTransfer()
{
    return construct<CUSBTransfer>(t_spares ? &t_spares->transfers : nullptr, [](SSpare<CUSBSplitList>* spare) {
        if (!spare)
            return new CUSBTransfer;
        auto* transfer = new (spare->block) CUSBTransfer;
        if (transfer->m_splits.IsEmpty())
            transfer->m_splits.Swap(spare->list);
        else
            spare->list.RemoveAll();
        return transfer;
    });
}
