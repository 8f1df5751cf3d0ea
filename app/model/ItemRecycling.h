// Items a walk's worker lets go, kept for the next ones it builds.
//
// A worker that builds a trace page a window at a time makes and lets go
// millions of packets, transactions, splits and transfers, each with a list
// of its children (a packet: its payload bytes); a list longer than the room
// inside its item, and every payload, is on the heap. While a CItemRecycling
// lives on a thread, an item of these classes that the thread lets go
// through its owner (a transaction emptying its packets, a split its
// transactions, a transfer its splits, a transfer list its transfers) is
// destroyed as usual but its memory is kept, together with its emptied
// list, whose room is kept; the next item of the class made through Make...
// is constructed in that memory and takes that list back. Items are made
// exactly as `new` makes them: only the lists' room outlives them, so
// nothing but the number of heap calls changes.
//
//   {
//       CItemRecycling recycling;        // on this thread
//       ... build, visit and let go windows of items ...
//   }                                    // the items kept are freed
#pragma once

#include "platform/Types.h"

class CUSBPacket;
class CUSBSplit;
class CUSBTransaction;
class CUSBTransfer;

class CItemRecycling
{
public:
    // Turns recycling on for the calling thread, unless it is on already.
    CItemRecycling();
    // Frees the items kept, when this object turned recycling on.
    ~CItemRecycling();
    CItemRecycling(const CItemRecycling&) = delete;
    CItemRecycling& operator=(const CItemRecycling&) = delete;

    // TRUE while recycling is on for the calling thread.
    static bool IsOn();

    // Lets the item go: kept when recycling is on, the item is exactly of
    // its class and room is left, else deleted. The item's children must
    // already be gone (its list is empty).
    static void Release(CUSBPacket* packet);
    static void Release(CUSBTransaction* transaction);
    static void Release(CUSBSplit* split);
    static void Release(CUSBTransfer* transfer);

    // A new item, as `new` with these arguments makes it, in the memory of
    // an item kept when there is one.
    static CUSBPacket* MakePacket();
    static CUSBTransaction* MakeTransaction(int type, BOOL bBuild);
    static CUSBSplit* MakeSplit(int type, BOOL bBuild);
    static CUSBTransfer* MakeTransfer();

private:
    bool m_bTurnedOn = false;
};
