#include "app/viewer/TraceHeaderRows.h"

#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/render/PacketRowRenderer.h"
#include "app/render/SplitRowRenderer.h"
#include "app/render/TraceRowRenderer.h"
#include "app/render/TransactionRowRenderer.h"
#include "app/render/TransferRowRenderer.h"

namespace headerrows {

namespace {

// Transaction types whose rows lay out captions of their own.
bool isOwnCaptionTransaction(int type)
{
    return type >= 28 && type <= 31;
}

} // namespace

BYTE ViewFlagsForHeaderMode(BYTE flags, int mode)
{
    switch (mode) {
    case kShowAllHeaders:
        return static_cast<BYTE>(flags | kHeaderRowsShown);
    case kHideAllHeaders:
    case kHideRepeatedHeaders:
        return static_cast<BYTE>(flags & ~kHeaderRowsShown);
    default:
        return flags;
    }
}

int PidClassOf(int pid)
{
    switch (pid) {
    case CUSBPacket::PidOut:
    case CUSBPacket::PidPing:
    case CUSBPacket::PidIn:
    case CUSBPacket::PidSetup:
        return kTokenPid;
    case CUSBPacket::PidData0:
    case CUSBPacket::PidData1:
    case CUSBPacket::PidData2:
    case CUSBPacket::PidMData:
        return kDataPid;
    case CUSBPacket::PidAck:
    case CUSBPacket::PidNyet:
    case CUSBPacket::PidNak:
    case CUSBPacket::PidStall:
    case CUSBPacket::PidPre:
        return kHandshakePid;
    default:
        return kOtherPid;
    }
}

BOOL IsSingleItemTransferType(int type)
{
    return type >= CUSBTransfer::TypeIsoIn && type <= CUSBTransfer::TypeIntOut ? TRUE : FALSE;
}

SHeaderRowFacts DescribeTransfer(const CUSBTransfer& transfer)
{
    SHeaderRowFacts row;
    row.kind = kTransferRow;
    if (IsSingleItemTransferType(transfer.GetType())) {
        row.requestKey = -1;
        row.requestClass = kSingleItem;
    } else {
        const WORD word = transfer.GetSetupRequestWord();
        const int requestType = word >> 8;
        row.requestKey = word;
        // Bits 6-5 of bmRequestType: 0 standard, else class, vendor or
        // reserved.
        row.requestClass = (requestType & 0x60) != 0 ? kClassOrVendorRequest : kStandardRequest;
    }
    row.expanded = transfer.IsExpanded();
    return row;
}

SHeaderRowFacts DescribeSplit(const CUSBSplit& split)
{
    SHeaderRowFacts row;
    row.kind = kSplitRow;
    row.code = split.GetType();
    row.expanded = split.IsExpanded();
    return row;
}

SHeaderRowFacts DescribeTransaction(const CUSBTransaction& transaction)
{
    SHeaderRowFacts row;
    row.kind = kTransactionRow;
    row.code = transaction.GetType();
    row.expanded = transaction.IsExpanded();
    return row;
}

SHeaderRowFacts DescribePacket(const CUSBPacket& packet)
{
    SHeaderRowFacts row;
    const int event = packet.GetEventCode();
    if (event >= 0) {
        row.kind = kEventRow;
        row.code = event;
        return row;
    }
    row.kind = kPacketRow;
    row.code = packet.GetPid();
    row.pidClass = PidClassOf(row.code);
    return row;
}

SHeaderRowFacts DescribeRenderer(CTraceRowRenderer& renderer, CTraceRowRenderer*& reported)
{
    reported = &renderer;
    const int level = renderer.GetRowLevel(reported);
    if (!reported)
        reported = &renderer;
    switch (level) {
    case CTraceRowRenderer::LevelTransfer:
        if (auto* row = dynamic_cast<CTransferRowRenderer*>(reported); row && row->GetTransfer())
            return DescribeTransfer(*row->GetTransfer());
        break;
    case CTraceRowRenderer::LevelSplit:
        if (auto* row = dynamic_cast<CSplitRowRenderer*>(reported); row && row->GetSplit())
            return DescribeSplit(*row->GetSplit());
        break;
    case CTraceRowRenderer::LevelTransaction:
        if (auto* row = dynamic_cast<CTransactionRowRenderer*>(reported); row && row->GetTransaction())
            return DescribeTransaction(*row->GetTransaction());
        break;
    case CTraceRowRenderer::LevelPacket:
    case CTraceRowRenderer::LevelEvent:
        if (auto* row = dynamic_cast<CPacketRowRenderer*>(reported); row && row->GetPacket())
            return DescribePacket(*row->GetPacket());
        break;
    default:
        break;
    }
    return SHeaderRowFacts();
}

void CRepeatedHeaderState::Reset()
{
    previousCode = -1;
    previousRequestKey = -1;
    previousKind = kNoRow;
    previousPidClass = kOtherPid;
    previousRequestClass = kNoRequestClass;
    previousExpandedOrFirst = TRUE;
}

BOOL CRepeatedHeaderState::Judge(const SHeaderRowFacts& row)
{
    const bool aboveClosed = !previousExpandedOrFirst;
    bool hidden = false;
    switch (row.kind) {
    case kTransferRow: {
        const bool sameCaptions =
            row.requestClass == previousRequestClass &&
            (row.requestClass == kClassOrVendorRequest || row.requestClass == kSingleItem ||
             (row.requestClass == kStandardRequest && row.requestKey == previousRequestKey));
        hidden = previousKind == kTransferRow && aboveClosed && sameCaptions;
        previousRequestKey = row.requestKey;
        previousRequestClass = row.requestClass;
        previousExpandedOrFirst = row.expanded;
        break;
    }
    case kSplitRow:
        hidden = previousKind == kSplitRow && aboveClosed;
        previousExpandedOrFirst = row.expanded;
        break;
    case kTransactionRow:
        if (isOwnCaptionTransaction(row.code))
            hidden = previousKind == kTransactionRow && aboveClosed && previousCode == row.code;
        else if (!isOwnCaptionTransaction(previousCode))
            hidden = previousKind == kTransactionRow && aboveClosed;
        previousExpandedOrFirst = row.expanded;
        break;
    case kPacketRow:
        hidden = previousKind == kPacketRow &&
                 (row.code == previousCode || (row.pidClass != kOtherPid && row.pidClass == previousPidClass));
        previousPidClass = row.pidClass;
        previousExpandedOrFirst = FALSE;
        break;
    case kEventRow:
        hidden = previousKind == kEventRow;
        previousExpandedOrFirst = FALSE;
        break;
    default:
        break;
    }
    return hidden ? FALSE : TRUE;
}

void CRepeatedHeaderState::Follow(const SHeaderRowFacts& row)
{
    previousKind = row.kind;
    previousCode = row.kind >= kTransferRow && row.kind <= kEventRow ? row.code : -1;
}

std::vector<BOOL> MarkRepeatedHeaders(const std::vector<SHeaderRowFacts>& rows, int firstRowOffset)
{
    std::vector<BOOL> shown;
    shown.reserve(rows.size());
    CRepeatedHeaderState state;
    for (size_t i = 0; i < rows.size(); ++i) {
        shown.push_back(state.Judge(rows[i]));
        if (i == 0 && firstRowOffset > 0)
            continue;
        state.Follow(rows[i]);
    }
    return shown;
}

} // namespace headerrows
