// Taking the facts of a page's items into flat arrays.
#include "app/capture/PageFacts.h"

#include "app/capture/StatisticsCollection.h"
#include "app/model/TracePosition.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"

#include <algorithm>

namespace {

BYTE pageFactByte(int value)
{
    return static_cast<BYTE>(value);
}

template <class T>
size_t pageFactBytes(const std::vector<T>& v)
{
    return v.capacity() * sizeof(T);
}

// Applies f to every column of a level.
template <class F>
void forPacketColumns(CPageFacts::SPackets& p, F f)
{
    f(p.isPacket), f(p.code), f(p.port), f(p.speed), f(p.address), f(p.endpoint), f(p.frame), f(p.errors),
        f(p.payloadOffset), f(p.payloadLength), f(p.time), f(p.duration), f(p.idle);
}

template <class F>
void forTransactionColumns(CPageFacts::STransactions& x, F f)
{
    f(x.type), f(x.tokenKind), f(x.port), f(x.speed), f(x.address), f(x.endpoint), f(x.handshake), f(x.hasData),
        f(x.realPackets), f(x.dataLength), f(x.byteCount), f(x.duration), f(x.interPacketDelay), f(x.errorCodes),
        f(x.packets);
}

template <class F>
void forSplitColumns(CPageFacts::SSplits& s, F f)
{
    f(s.type), f(s.port), f(s.address), f(s.endpoint), f(s.errorCodes), f(s.transactions);
}

template <class F>
void forTransferColumns(CPageFacts::STransfers& t, F f)
{
    f(t.type), f(t.requestType), f(t.request), f(t.port), f(t.speed), f(t.address), f(t.incomplete), f(t.bytes),
        f(t.duration), f(t.errorCodes), f(t.splits);
}

} // namespace

void CPageFacts::Clear()
{
    auto clear = [](auto& column) { column.clear(); };
    forPacketColumns(packets, clear);
    forTransactionColumns(transactions, clear);
    forSplitColumns(splits, clear);
    forTransferColumns(transfers, clear);
    errorCodes.clear();
    payloads.clear();
    m_bComplete = true;
}

void CPageFacts::Reserve(size_t transferCount, size_t splitCount, size_t transactionCount, size_t packetCount)
{
    forPacketColumns(packets, [packetCount](auto& column) { column.reserve(packetCount); });
    forTransactionColumns(transactions, [transactionCount](auto& column) { column.reserve(transactionCount); });
    forSplitColumns(splits, [splitCount](auto& column) { column.reserve(splitCount); });
    forTransferColumns(transfers, [transferCount](auto& column) { column.reserve(transferCount); });
}

size_t CPageFacts::GetMemoryBytes() const
{
    size_t bytes = pageFactBytes(errorCodes) + pageFactBytes(payloads);
    auto add = [&bytes](auto& column) { bytes += pageFactBytes(column); };
    auto& self = const_cast<CPageFacts&>(*this);
    forPacketColumns(self.packets, add);
    forTransactionColumns(self.transactions, add);
    forSplitColumns(self.splits, add);
    forTransferColumns(self.transfers, add);
    return bytes;
}

void CPageFacts::Append(const CUSBTransfer& transfer)
{
    SPackets& p = packets;
    STransactions& x = transactions;
    auto codesFrom = [this](const WORD* codes, WORD count) {
        SRange r{static_cast<uint32_t>(errorCodes.size()), count};
        errorCodes.insert(errorCodes.end(), codes, codes + count);
        return r;
    };
    // Keys, bytes and duration are read only of the transfers that count.
    const bool counted = CStatisticsCollection::IsCountedTransferType(transfer.GetType());
    const CTransferStatistic::Keys keys =
        counted ? CStatisticsCollection::TransferKeysOf(&transfer) : CTransferStatistic::Keys();
    transfers.type.push_back(pageFactByte(transfer.GetType()));
    transfers.requestType.push_back(keys.requestType);
    transfers.request.push_back(keys.request);
    transfers.port.push_back(keys.port);
    transfers.speed.push_back(keys.speed);
    transfers.address.push_back(keys.address);
    transfers.incomplete.push_back(keys.status);
    transfers.bytes.push_back(counted ? transfer.GetBytesTransferred() : 0);
    transfers.duration.push_back(counted ? transfer.GetDuration() : 0.0);
    {
        WORD codes[CUSBTransfer::kMaxErrorCodes] = {};
        WORD count = 0;
        transfer.GetErrorCodes(codes, count);
        transfers.errorCodes.push_back(codesFrom(codes, count));
    }
    transfers.splits.push_back({static_cast<uint32_t>(splits.type.size()), static_cast<uint32_t>(transfer.GetSplitCount())});

    for (int s = 0; s < transfer.GetSplitCount(); ++s) {
        const CUSBSplit* split = transfer.GetSplitAt(s);
        if (!split) {
            m_bComplete = false;
            continue;
        }
        splits.type.push_back(pageFactByte(split->GetType()));
        splits.port.push_back(pageFactByte(split->GetPort()));
        splits.address.push_back(pageFactByte(split->GetFieldValue(CUSBPacket::FieldAddress)));
        splits.endpoint.push_back(pageFactByte(split->GetFieldValue(CUSBPacket::FieldEndpoint)));
        {
            WORD codes[CUSBSplit::kMaxErrorCodes + 64];
            const int room = std::max(split->GetMaxErrorCodeCount(), 1);
            std::vector<WORD> more;
            WORD* at = codes;
            if (room > static_cast<int>(std::size(codes))) {
                more.resize(static_cast<size_t>(room));
                at = more.data();
            }
            WORD count = 0;
            split->GetErrorCodes(at, count, room);
            splits.errorCodes.push_back(codesFrom(at, count));
        }
        splits.transactions.push_back(
            {static_cast<uint32_t>(x.type.size()), static_cast<uint32_t>(split->GetTransactionCount())});

        for (int n = 0; n < split->GetTransactionCount(); ++n) {
            const CUSBTransaction* transaction = split->GetTransactionAt(n);
            if (!transaction) {
                m_bComplete = false;
                continue;
            }
            STransactionFacts facts;
            transaction->GetFacts(facts);
            x.type.push_back(pageFactByte(transaction->GetType()));
            x.tokenKind.push_back(pageFactByte(transaction->GetTokenKind()));
            x.port.push_back(pageFactByte(facts.port));
            x.speed.push_back(pageFactByte(facts.speed));
            x.address.push_back(pageFactByte(facts.address));
            x.endpoint.push_back(pageFactByte(facts.endpoint));
            x.handshake.push_back(pageFactByte(facts.handshakePid));
            x.hasData.push_back(facts.hasData ? 1 : 0);
            x.realPackets.push_back(static_cast<WORD>(facts.realPackets));
            x.dataLength.push_back(facts.dataLength);
            x.byteCount.push_back(facts.byteCount);
            x.duration.push_back(facts.duration);
            x.interPacketDelay.push_back(CStatisticsCollection::InterPacketDelayOf(transaction));
            {
                WORD codes[CUSBTransaction::kMaxErrorCodes] = {};
                WORD count = 0;
                transaction->GetErrorCodes(codes, count);
                x.errorCodes.push_back(codesFrom(codes, count));
            }
            x.packets.push_back(
                {static_cast<uint32_t>(p.code.size()), static_cast<uint32_t>(transaction->GetPacketCount())});

            for (int k = 0; k < transaction->GetPacketCount(); ++k) {
                const CUSBPacket* item = transaction->GetPacketAt(k);
                if (!item) {
                    m_bComplete = false;
                    continue;
                }
                const bool isPacket = item->IsPacket();
                const int code = isPacket ? CStatisticsCollection::PacketPidOf(item)
                                          : CStatisticsCollection::EventCodeOf(item);
                p.isPacket.push_back(isPacket ? 1 : 0);
                p.code.push_back(pageFactByte(code));
                p.port.push_back(pageFactByte(item->GetPort()));
                p.speed.push_back(pageFactByte(item->GetSpeed()));
                // A field with don't-care bits has no single value.
                const bool exact = isPacket && item->GetDontCareMask() == 0;
                const bool hasAddress = exact && item->HasField(CUSBPacket::FieldAddress);
                const bool hasEndpoint = exact && item->HasField(CUSBPacket::FieldEndpoint);
                p.address.push_back(hasAddress ? pageFactByte(item->GetFieldValue(CUSBPacket::FieldAddress)) : 0xFF);
                p.endpoint.push_back(hasEndpoint ? pageFactByte(item->GetFieldValue(CUSBPacket::FieldEndpoint)) : 0xFF);
                p.frame.push_back(isPacket && code == CUSBPacket::PidSof
                                      ? static_cast<WORD>(item->GetFieldValue(CUSBPacket::FieldFrame))
                                      : 0);
                p.errors.push_back(item->GetErrors());
                appendPayload(*item, isPacket && CUSBPacket::IsDataPid(code));
                p.time.push_back(item->GetTime());
                p.duration.push_back(item->GetDuration());
                p.idle.push_back(item->GetIdleTime());
            }
        }
    }
}

void CPageFacts::appendPayload(const CUSBPacket& item, bool isData)
{
    const CDataPattern& payload = item.GetPayload();
    const size_t length = isData ? static_cast<size_t>(payload.GetLength()) : 0;
    const bool opaque = item.GetDontCareMask() != 0 || (item.GetFlags() & CUSBPacket::FlagNonStandard) != 0 ||
                        (isData && payload.HasMask()) || length >= kOpaque ||
                        payloads.size() + length > UINT32_MAX;
    packets.payloadOffset.push_back(static_cast<uint32_t>(payloads.size()));
    packets.payloadLength.push_back(opaque ? kOpaque : static_cast<WORD>(length));
    if (!opaque && length)
        payloads.insert(payloads.end(), payload.GetBytes(), payload.GetBytes() + length);
}

// --- times ----------------------------------------------------------------------------------------

double CPageFacts::TransactionStart(size_t x) const
{
    const SRange r = transactions.packets[x];
    return r.count ? packets.time[r.first] : -1.0;
}

double CPageFacts::TransactionEnd(size_t x) const
{
    const SRange r = transactions.packets[x];
    if (!r.count)
        return -1.0;
    const size_t last = r.first + r.count - 1;
    return packets.time[last] + packets.duration[last];
}

double CPageFacts::SplitStart(size_t s) const
{
    const SRange r = splits.transactions[s];
    return r.count ? TransactionStart(r.first) : -1.0;
}

double CPageFacts::SplitEnd(size_t s) const
{
    const SRange r = splits.transactions[s];
    return r.count ? TransactionEnd(r.first + r.count - 1) : -1.0;
}

namespace {

// Child i of a range when i lies inside it.
bool pageFactChild(CPageFacts::SRange r, int i, size_t& at)
{
    if (i < 0 || static_cast<uint32_t>(i) >= r.count)
        return false;
    at = r.first + static_cast<uint32_t>(i);
    return true;
}

} // namespace

double CPageFacts::ItemStartTime(size_t t, const CTracePosition* position) const
{
    const SRange sr = transfers.splits[t];
    if (!sr.count)
        return -1.0;
    size_t s = 0;
    if (!position || !pageFactChild(sr, position->GetSplitIndex(), s))
        return SplitStart(sr.first);
    size_t x = 0;
    if (!pageFactChild(splits.transactions[s], position->GetTransactionIndex(), x))
        return SplitStart(s);
    size_t k = 0;
    if (!pageFactChild(transactions.packets[x], position->GetPacketIndex(), k))
        return TransactionStart(x);
    return packets.time[k];
}

double CPageFacts::ItemEndTime(size_t t, const CTracePosition* position) const
{
    const SRange sr = transfers.splits[t];
    if (!sr.count)
        return -1.0;
    size_t s = 0;
    if (!position || !pageFactChild(sr, position->GetSplitIndex(), s))
        return SplitEnd(sr.first + sr.count - 1);
    size_t x = 0;
    if (!pageFactChild(splits.transactions[s], position->GetTransactionIndex(), x))
        return SplitEnd(s);
    size_t k = 0;
    if (!pageFactChild(transactions.packets[x], position->GetPacketIndex(), k))
        return TransactionEnd(x);
    return packets.time[k] + packets.duration[k];
}
