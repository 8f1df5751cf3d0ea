// The marks of a program item (bookmark, loops, retry, end of packet, bit
// stuffing) that the item's context menu in the program editor checks.
#pragma once

class CTracePosition;
class CTransferList;

namespace exreditor {

// The marks of the item a position names (its deepest level that is set),
// as the item's context menu checks them.
struct SItemMarks
{
    bool found = false;       // the position names an existing item
    bool transaction = false; // the item is a transaction
    bool packet = false;      // the item is a packet (not a bus event)
    bool hostPacket = false;  // a packet the host sends
    bool bookmark = false;
    bool loopStart = false;
    bool loopEnd = false;
    bool retry = false;       // a transaction's retry option
    bool eop = false;         // a packet's end-of-packet option
    bool bitStuff = false;    // a packet's bit-stuff option
};
SItemMarks ItemMarksAt(const CTransferList& list, const CTracePosition& position);

} // namespace exreditor
