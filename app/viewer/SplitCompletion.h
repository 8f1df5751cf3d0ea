// Completion of split transactions that enter an exerciser program from the
// clipboard or from a captured sample file.
//
// A capture may hold fewer packets of a start-split or complete-split
// transaction than the whole exchange of its type (a missed handshake, a
// transaction cut by the end of the recording). Before such a split goes
// into a program, every short transaction of a known split type is rebuilt
// from the default packets of its type: the captured packets are kept where
// their PID agrees with the default sequence, and the packet that the hub
// answers with is marked as not sent by the host, so that the program
// expects it instead of sending it.
#pragma once

class CUSBSplit;
class CUSBTransaction;

namespace viewer {

// One rule of the completion: which transactions of a split of that type
// are examined, when one counts as short, the type it is rebuilt as and the
// index of the hub's packet in that type's default sequence.
struct SSplitCompletionRule
{
    int splitType;
    // The transaction type examined; kAnyFirst: the split's first
    // transaction, whatever its type.
    int transactionType;
    // Short: fewer packets than this.
    int fullPacketCount;
    // Short as well when the last packet is not a data packet.
    bool needsDataLast;
    int rebuildAs;
    // Index of the packet the hub sends; kNoDevicePacket when the host sends
    // every packet of the type.
    int devicePacket;
};

constexpr int kAnyFirst = -1;
constexpr int kNoDevicePacket = -1;

// The rules, in the order they are tried for each transaction.
const SSplitCompletionRule* SplitCompletionRules(int& count);

// For each packet index i of from: when from's packet i exists and has the
// same PID as to's packet i, to's packet i becomes a copy of it.
void CopyMatchingPackets(const CUSBTransaction* from, CUSBTransaction* to);

// Completes the split in place; nothing for a null split or a split type
// outside the seven split kinds (BULK IN to SETUP).
void CompleteSplitTransactions(CUSBSplit* split);

} // namespace viewer
