#include "app/viewer/SplitCompletion.h"

#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"

#include <memory>

namespace viewer {

namespace {

using S = CUSBSplit::Type;
using T = CUSBTransaction::Type;

// In every start-split and complete-split exchange the hub answers the
// host's SPLIT, token and (for OUT and SETUP) data packets with the last
// packet of the default sequence: a handshake, or the data of an IN. The
// periodic OUT start-splits (ISO OUT, INT OUT) take no answer at all.
constexpr SSplitCompletionRule kRules[] = {
    {S::TypeBulkIn, T::TypeBulkInSSplit, 3, false, T::TypeBulkInSSplit, 2},
    {S::TypeBulkIn, T::TypeBulkInCSplit, 3, false, T::TypeBulkInCSplit, 2},
    // The hub acknowledges (or NAKs) the data of a bulk OUT start-split.
    {S::TypeBulkOut, T::TypeBulkOutSSplit, 4, false, T::TypeBulkOutSSplit, 3},
    {S::TypeBulkOut, T::TypeBulkOutCSplit, 3, false, T::TypeBulkOutCSplit, 2},
    {S::TypeIsoIn, T::TypeIsoInCSplit, 3, false, T::TypeIsoInCSplit, 2},
    {S::TypeIsoOut, kAnyFirst, 3, false, T::TypeIsoOutSSplit, kNoDevicePacket},
    {S::TypeIntIn, T::TypeIntInCSplit, 3, true, T::TypeIntInCSplit, 2},
    {S::TypeIntOut, T::TypeIntOutSSplit, 3, false, T::TypeIntOutSSplit, kNoDevicePacket},
    {S::TypeIntOut, T::TypeIntOutCSplit, 3, false, T::TypeIntOutCSplit, 2},
    {S::TypeSetup, T::TypeSetupSSplit, 4, false, T::TypeSetupSSplit, 3},
    {S::TypeSetup, T::TypeSetupCSplit, 3, false, T::TypeSetupCSplit, 2},
};


bool isShort(const SSplitCompletionRule& rule, const CUSBTransaction& transaction)
{
    if (transaction.GetPacketCount() < rule.fullPacketCount)
        return true;
    if (!rule.needsDataLast)
        return false;
    const CUSBPacket* last = transaction.GetPacketAt(transaction.GetPacketCount() - 1);
    return !last || !CUSBPacket::IsDataPid(last->GetPid());
}

// Rebuilds transaction i of the split as the rule's type.
void rebuild(CUSBSplit& split, int i, const SSplitCompletionRule& rule)
{
    const CUSBTransaction* captured = split.GetTransactionAt(i);
    auto complete = std::make_unique<CUSBTransaction>();
    complete->SetType(rule.rebuildAs, TRUE);
    if (rule.devicePacket != kNoDevicePacket && complete->GetPacketCount() > rule.devicePacket)
        complete->GetPacketAt(rule.devicePacket)->SetHostPacket(FALSE);
    CopyMatchingPackets(captured, complete.get());
    split.SetTransactionAt(i, complete.get(), TRUE);
}

} // namespace

const SSplitCompletionRule* SplitCompletionRules(int& count)
{
    count = static_cast<int>(std::size(kRules));
    return kRules;
}

void CopyMatchingPackets(const CUSBTransaction* from, CUSBTransaction* to)
{
    if (!from || !to)
        return;
    for (int i = 0; i < from->GetPacketCount(); ++i) {
        const CUSBPacket* source = from->GetPacketAt(i);
        const CUSBPacket* target = to->GetPacketAt(i);
        if (source && target && source->GetPid() == target->GetPid())
            to->SetPacketAt(i, source);
    }
}

void CompleteSplitTransactions(CUSBSplit* split)
{
    if (!split || split->GetType() < S::TypeBulkIn || split->GetType() > S::TypeSetup)
        return;
    for (int i = 0; i < split->GetTransactionCount(); ++i) {
        const CUSBTransaction* transaction = split->GetTransactionAt(i);
        if (!transaction)
            continue;
        for (const SSplitCompletionRule& rule : kRules) {
            if (rule.splitType != split->GetType())
                continue;
            const bool applies =
                rule.transactionType == kAnyFirst ? i == 0 : transaction->GetType() == rule.transactionType;
            if (!applies)
                continue;
            if (isShort(rule, *transaction))
                rebuild(*split, i, rule);
            break;
        }
    }
}

} // namespace viewer
