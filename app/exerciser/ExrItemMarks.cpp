/*
 * Finds the item a trace position names by walking from transfer to split, transaction and packet,
 * then reads the marks of the deepest level named.
 */
#include "app/exerciser/ExrItemMarks.h"

#include "app/capture/TransferList.h"
#include "app/model/TracePosition.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"

namespace exreditor {

SItemMarks ItemMarksAt(const CTransferList& list, const CTracePosition& position)
{
    SItemMarks marks;
    const CUSBTransfer* transfer = list.GetAt(position.GetTransferIndex());
    if (!transfer)
        return marks;
    // Each pointer is null when its level is not named or when a level above it was not found, so
    // the chain never goes through null.
    const CUSBSplit* split = position.GetSplitIndex() >= 0 ? transfer->GetSplitAt(position.GetSplitIndex()) : nullptr;
    const CUSBTransaction* transaction =
        split && position.GetTransactionIndex() >= 0 ? split->GetTransactionAt(position.GetTransactionIndex()) : nullptr;
    const CUSBPacket* packet =
        transaction && position.GetPacketIndex() >= 0 ? transaction->GetPacketAt(position.GetPacketIndex()) : nullptr;
    // The branches test the indices, not the pointers. A position naming a packet that is not
    // found returns found = false instead of the marks of its transaction.
    if (position.GetPacketIndex() >= 0) {
        if (!packet)
            return marks;
        // A bus event leaves packet false, and with it hostPacket, eop and bitStuff; its bookmark
        // and loop marks are still read.
        marks.packet = packet->IsPacket() != FALSE;
        marks.hostPacket = marks.packet && packet->IsHostPacket();
        marks.bookmark = packet->HasBookmark() != FALSE;
        marks.loopStart = packet->IsLoopStart() != FALSE;
        marks.loopEnd = packet->IsLoopEnd() != FALSE;
        marks.eop = marks.packet && packet->HasEOP();
        marks.bitStuff = marks.packet && packet->HasBitStuff();
    } else if (position.GetTransactionIndex() >= 0) {
        if (!transaction)
            return marks;
        marks.transaction = true;
        marks.bookmark = transaction->HasBookmark() != FALSE;
        marks.loopStart = transaction->HasLoopStart() != FALSE;
        marks.loopEnd = transaction->HasLoopEnd() != FALSE;
        marks.retry = transaction->GetOptionFlag() != FALSE;
    } else if (position.GetSplitIndex() >= 0) {
        if (!split)
            return marks;
        marks.bookmark = split->HasBookmark() != FALSE;
        marks.loopStart = split->IsLoopStart() != FALSE;
        marks.loopEnd = split->IsLoopEnd() != FALSE;
    } else {
        marks.bookmark = transfer->HasBookmark() != FALSE;
        marks.loopStart = transfer->IsLoopStart() != FALSE;
        marks.loopEnd = transfer->IsLoopEnd() != FALSE;
    }
    // Set last, so the early returns above report nothing found.
    marks.found = true;
    return marks;
}

} // namespace exreditor
