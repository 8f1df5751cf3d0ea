// The packets that carried the data pattern of a capture's trigger.
//
// A data trigger fires on the packet that completes its pattern; the
// pattern may have begun in the payloads of earlier data packets of the
// same device endpoint. Walking back from the trigger, the payloads of the
// qualifying packets are gathered until they hold at least the pattern's
// length; the pattern is then looked for on byte boundaries of the gathered
// bits, and every qualifying data packet from the one in which it begins up
// to the trigger is listed.
#include "app/search/TraceSearcher.h"

#include "app/capture/TracePage.h"
#include "app/capture/TransferList.h"
#include "app/hardware/CapturePatternSettings.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"

#include <tuple>

namespace {

constexpr int kFormatBinary = 4;
constexpr int kFieldAddress = 4;
constexpr int kFieldEndpoint = 5;
constexpr int kFieldData = 7;

// The transaction type a trigger's transaction kind accepts; -1 for any.
int acceptedTransactionType(int kind)
{
    switch (kind) {
    case 0:
        return CUSBTransaction::TypeAsyncOut;
    case 2:
        return CUSBTransaction::TypeAsyncIn;
    case 3:
        return CUSBTransaction::TypeSetup;
    default:
        return -1;
    }
}

// The data PID a trigger's data-type choice accepts; -1 for any.
int acceptedPid(int choice)
{
    switch (choice) {
    case 0:
        return CUSBPacket::PidData0;
    case 1:
        return CUSBPacket::PidData2;
    case 2:
        return CUSBPacket::PidData1;
    case 3:
        return CUSBPacket::PidMData;
    default:
        return -1;
    }
}

// One qualifying packet: where it lies and what it holds.
struct SCarrier
{
    std::tuple<int, int, int, int, int> at;  // page, transfer, split, transaction, packet
    const CUSBTransaction* transaction = nullptr;
    const CUSBPacket* packet = nullptr;
    CString bits;
};

// A lower index of -1 (or less) in a position means the whole item: every
// child lies at or before it.
int upperBound(int index)
{
    return index < 0 ? 0x7FFFFFFF : index;
}

// Whether the pattern ('0', '1', 'X' a bit) matches the bits at offset.
bool matchesAt(const CString& pattern, const CString& bits, int offset)
{
    if (offset + pattern.GetLength() > bits.GetLength())
        return false;
    for (int i = 0; i < pattern.GetLength(); ++i) {
        const char p = pattern.GetAt(i);
        if (p == 'X' || p == 'x')
            continue;
        if (p != bits.GetAt(offset + i))
            return false;
    }
    return true;
}

} // namespace

void CTraceSearcher::CollectTriggeringTransactions(const CTracePosition& trigger, CUIntArray& transactionNumbers,
                                                   CUIntArray& packetNumbers, CUIntArray& packetTypes,
                                                   const CCapturePatternSettings& settings, CTraceEngine& engine,
                                                   const std::function<bool()>& cancelled)
{
    const CString& pattern = settings.m_strTriggerPattern;
    if (pattern.IsEmpty() || trigger.GetPage() < 0 || trigger.GetPage() >= engine.GetPageCount())
        return;
    const int type = acceptedTransactionType(settings.m_nTriggerTransactionType);
    const int pid = acceptedPid(settings.m_nTriggerDataType);

    auto qualifies = [&](const CUSBTransaction* transaction) {
        if (!transaction || !transaction->HasDataPacket())
            return false;
        if (type != -1 && transaction->GetType() != type)
            return false;
        CString text;
        transaction->GetFieldText(text, kFieldAddress, kFormatBinary);
        if (text != settings.m_strTriggerAddress)
            return false;
        transaction->GetFieldText(text, kFieldEndpoint, kFormatBinary);
        return text == settings.m_strTriggerEndpoint;
    };
    const auto last = std::make_tuple(trigger.GetPage(), trigger.GetTransferIndex(), upperBound(trigger.GetSplitIndex()),
                                      upperBound(trigger.GetTransactionIndex()), upperBound(trigger.GetPacketIndex()));

    // The qualifying packets of a page in trace order, up to the trigger.
    auto carriersOf = [&](int page) {
        std::vector<SCarrier> found;
        const CTracePage* p = engine.GetPage(page);
        const bool held = p && (p->GetLockBits() & CTraceEngine::HoldSearch);
        CTransferList* list = engine.GetPageTransfers(page, CTraceEngine::HoldSearch, TRUE);
        bool past = false;
        for (int t = 0; list && !past && t < list->GetCount(); ++t) {
            const CUSBTransfer* transfer = list->GetAt(t);
            for (int s = 0; transfer && s < transfer->GetSplitCount(); ++s) {
                const CUSBSplit* split = transfer->GetSplitAt(s);
                for (int x = 0; split && x < split->GetTransactionCount(); ++x) {
                    const CUSBTransaction* transaction = split->GetTransactionAt(x);
                    if (!qualifies(transaction))
                        continue;
                    for (int k = 0; k < transaction->GetPacketCount(); ++k) {
                        const CUSBPacket* packet = transaction->GetPacketAt(k);
                        if (!packet || !packet->IsPacket() || (pid != -1 && packet->GetPid() != pid))
                            continue;
                        SCarrier c{std::make_tuple(page, t, s, x, k), transaction, packet,
                                   packet->GetDataText(kFormatBinary)};
                        past = past || c.at > last;
                        if (!past)
                            found.push_back(std::move(c));
                    }
                }
            }
        }
        // A page the search did not hold before is let go again.
        if (!held && list)
            engine.ReleasePage(page, CTraceEngine::HoldSearch);
        return found;
    };

    // Back from the trigger until the data before the trigger's packet
    // holds the pattern's length.
    std::vector<SCarrier> carriers;  // in reverse trace order
    int gathered = 0;                // bits before the trigger's packet
    const int length = pattern.GetLength();
    for (int page = trigger.GetPage(); page >= 0 && (carriers.empty() || gathered < length); --page) {
        std::vector<SCarrier> found = carriersOf(page);
        for (auto it = found.rbegin(); it != found.rend() && (carriers.empty() || gathered < length); ++it) {
            if (!carriers.empty())
                gathered += it->bits.GetLength();
            carriers.push_back(std::move(*it));
        }
        if (cancelled && cancelled())
            return;
    }
    if (carriers.empty())
        return;

    // The pattern on a byte boundary of the gathered bits.
    CString bits;
    for (auto it = carriers.rbegin(); it != carriers.rend(); ++it)
        bits += it->bits;
    int offset = -1;
    for (int k = 0; k + length <= bits.GetLength(); k += 8)
        if (matchesAt(pattern, bits, k)) {
            offset = k;
            break;
        }
    if (offset < 0)
        return;

    // The packet in which the pattern begins, and from it to the trigger
    // every packet that carries data.
    int end = 0;
    bool listing = false;
    for (auto it = carriers.rbegin(); it != carriers.rend(); ++it) {
        end += it->bits.GetLength();
        if (!listing && end > offset)
            listing = true;
        if (!listing || !it->packet->HasField(kFieldData))
            continue;
        transactionNumbers.Add(static_cast<UINT>(it->transaction->GetCaptionNumber()));
        packetNumbers.Add(static_cast<UINT>(it->packet->GetNameNumber()));
        packetTypes.Add(static_cast<UINT>(it->packet->GetPid()));
    }
}
