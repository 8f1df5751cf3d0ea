// The n-th item of a statistics range: which page holds it (from the
// counted records, without reading a page) and where in that page it lies
// (walking only that page, as the counting walked it).
#include "app/tracedoc/TraceStatistics.h"

#include "app/capture/TransferList.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/tracedoc/TraceEngine.h"

#include <algorithm>
#include <vector>

namespace {

using C = CStatisticsCollection;

bool keyMatches(int key, int value)
{
    return C::KeyMatches(key, static_cast<BYTE>(value));
}

// How many of the codes equal code, or lie between first and last when
// code is -1.
int codesMatching(const WORD* codes, int count, int code, int first, int last)
{
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (code == -1 ? (codes[i] >= first && codes[i] <= last) : codes[i] == code)
            ++n;
    return n;
}

} // namespace

int CTraceStatistics::locate(int& page, int n, const PartCount& count) const
{
    if (n < 1)
        return -1;
    const bool range = m_pPartialFirst != nullptr;
    DWORD sum = 0;
    auto reaches = [&](const CStatisticsCollection& part, int partPage) {
        const DWORD here = count(part);
        if (sum + here >= static_cast<DWORD>(n)) {
            page = partPage;
            return true;
        }
        sum += here;
        return false;
    };
    if (range && reaches(*m_pPartialFirst, m_rangeStart.GetPage()))
        return n - static_cast<int>(sum);
    const int first = range ? m_rangeStart.GetPage() + 1 : 0;
    const int last = range ? m_rangeEnd.GetPage() - 1 : GetPageCount() - 1;
    for (int p = std::max(first, 0); p <= last && p < GetPageCount(); ++p)
        if (reaches(*m_pages[p], p))
            return n - static_cast<int>(sum);
    if (range && m_pPartialLast && reaches(*m_pPartialLast, m_rangeEnd.GetPage()))
        return n - static_cast<int>(sum);
    return -1;
}

CTracePosition CTraceStatistics::find(int n, const PartCount& count, const SItemTest& test, DWORD mask) const
{
    CTracePosition none;
    none.Reset();
    int page = -1;
    const int place = locate(page, n, count);
    if (place < 0 || page < 0 || !m_pEngine)
        return none;
    const CTransferList* list = m_pEngine->GetPageTransfers(page, CTraceEngine::HoldStatistics, TRUE);
    if (!list)
        return none;
    const bool range = m_pPartialFirst != nullptr;
    const CTracePosition* start = range && page == m_rangeStart.GetPage() ? &m_rangeStart : nullptr;
    const CTracePosition* end = range && page == m_rangeEnd.GetPage() ? &m_rangeEnd : nullptr;

    int seen = 0;
    bool found = false;
    CTracePosition hit;
    auto add = [&](int matches, const CTracePosition& at) {
        if (found || matches <= 0)
            return;
        seen += matches;
        if (seen >= place) {
            hit = at;
            found = true;
        }
    };
    CStatisticsCollection::SItemVisitor visitor;
    if (test.transfer)
        visitor.transfer = [&](const CUSBTransfer* t, const CTracePosition& at) { add(test.transfer(t), at); };
    if (test.split)
        visitor.split = [&](const CUSBSplit* s, const CTracePosition& at) { add(test.split(s), at); };
    if (test.transaction)
        visitor.transaction = [&](const CUSBTransaction* x, const CTracePosition& at) {
            add(test.transaction(x), at);
        };
    if (test.packet)
        visitor.packet = [&](const CUSBPacket* p, const CTracePosition& at) { add(test.packet(p), at); };
    visitor.done = [&] { return found; };
    CStatisticsCollection::WalkPageItems(page, *list, start, end, visitor);
    m_pEngine->ReleasePage(page, CTraceEngine::HoldStatistics);
    if (!found)
        return none;
    CTracePosition out;
    m_pEngine->ConvertPosition(out, hit, mask);
    return out;
}

// --- events ---------------------------------------------------------------------------------------

int CTraceStatistics::LocateEventPage(int& page, int n, int code, int port) const
{
    return locate(page, n, [=](const CStatisticsCollection& part) {
        DWORD count = 0;
        double time = 0.0;
        part.SumEvents(code, port, count, time);
        return count;
    });
}

CTracePosition CTraceStatistics::FindEventItem(int n, int code, int port, DWORD mask) const
{
    SItemTest test;
    test.packet = [=](const CUSBPacket* p) {
        // The sums never count bus idle (code 2).
        return !p->IsPacket() && code != 2 && keyMatches(code, C::EventCodeOf(p)) && keyMatches(port, p->GetPort())
                   ? 1
                   : 0;
    };
    return find(
        n,
        [=](const CStatisticsCollection& part) {
            DWORD count = 0;
            double time = 0.0;
            part.SumEvents(code, port, count, time);
            return count;
        },
        test, mask);
}

// --- packets --------------------------------------------------------------------------------------

namespace {

DWORD packetCount(const CStatisticsCollection& part, int pid, int port, int speed)
{
    DWORD count = 0;
    double time = 0.0;
    part.SumPackets(pid, port, speed, count, time);
    return count;
}

} // namespace

int CTraceStatistics::LocatePacketPage(int& page, int n, int pid, int port, int speed) const
{
    return locate(page, n, [=](const CStatisticsCollection& part) { return packetCount(part, pid, port, speed); });
}

CTracePosition CTraceStatistics::FindPacketItem(int n, int pid, int port, int speed, DWORD mask) const
{
    SItemTest test;
    test.packet = [=](const CUSBPacket* p) {
        return p->IsPacket() && keyMatches(pid, C::PacketPidOf(p)) && keyMatches(port, p->GetPort()) &&
                       keyMatches(speed, p->GetSpeed())
                   ? 1
                   : 0;
    };
    return find(
        n, [=](const CStatisticsCollection& part) { return packetCount(part, pid, port, speed); }, test, mask);
}

// --- transactions ---------------------------------------------------------------------------------

namespace {

DWORD transactionCount(const CStatisticsCollection& part, int type, int port, int speed, int address, int endpoint,
                       int handshake, int dataLength, int packets)
{
    DWORD count = 0;
    double duration = 0.0, delay = 0.0;
    part.SumTransactionsByKeys(type, port, speed, address, endpoint, handshake, dataLength, packets, count,
                               duration, delay);
    return count;
}

} // namespace

int CTraceStatistics::LocateTransactionPage(int& page, int n, int type, int port, int speed, int address,
                                            int endpoint, int handshake, int dataLength, int packets) const
{
    return locate(page, n, [=](const CStatisticsCollection& part) {
        return transactionCount(part, type, port, speed, address, endpoint, handshake, dataLength, packets);
    });
}

CTracePosition CTraceStatistics::FindTransactionItem(int n, int type, int port, int speed, int address, int endpoint,
                                                     int handshake, int dataLength, int packets, DWORD mask) const
{
    SItemTest test;
    test.transaction = [=](const CUSBTransaction* x) {
        return C::IsCountedTransactionType(x->GetType()) &&
                       C::TransactionKeysMatch(C::TransactionKeysOf(x), type, port, speed, address, endpoint,
                                               handshake, dataLength, packets)
                   ? 1
                   : 0;
    };
    return find(
        n,
        [=](const CStatisticsCollection& part) {
            return transactionCount(part, type, port, speed, address, endpoint, handshake, dataLength, packets);
        },
        test, mask);
}

// --- splits ---------------------------------------------------------------------------------------

namespace {

DWORD splitCount(const CStatisticsCollection& part, int splitType, int port, int address, int endpoint)
{
    DWORD count = 0;
    part.SumSplits(splitType, port, address, endpoint, count);
    return count;
}

} // namespace

int CTraceStatistics::LocateSplitPage(int& page, int n, int splitType, int port, int address, int endpoint) const
{
    return locate(page, n, [=](const CStatisticsCollection& part) {
        return splitCount(part, splitType, port, address, endpoint);
    });
}

CTracePosition CTraceStatistics::FindSplitItem(int n, int splitType, int port, int address, int endpoint,
                                               DWORD mask) const
{
    SItemTest test;
    test.split = [=](const CUSBSplit* s) {
        return C::IsCountedSplitType(s->GetType()) && keyMatches(splitType, s->GetType()) &&
                       keyMatches(port, s->GetPort()) &&
                       keyMatches(address, s->GetFieldValue(CUSBPacket::FieldAddress)) &&
                       keyMatches(endpoint, s->GetFieldValue(CUSBPacket::FieldEndpoint))
                   ? 1
                   : 0;
    };
    return find(
        n, [=](const CStatisticsCollection& part) { return splitCount(part, splitType, port, address, endpoint); },
        test, mask);
}

// --- transfers ------------------------------------------------------------------------------------

namespace {

DWORD transferCount(const CStatisticsCollection& part, int port, int speed, int address, int request, int kind,
                    int recipient, int direction, int status)
{
    DWORD count = 0, bytes = 0;
    double time = 0.0;
    part.SumTransfers(port, speed, address, request, kind, recipient, direction, status, count, bytes, time);
    return count;
}

} // namespace

int CTraceStatistics::LocateTransferPage(int& page, int n, int port, int speed, int address, int request, int kind,
                                         int recipient, int direction, int status) const
{
    return locate(page, n, [=](const CStatisticsCollection& part) {
        return transferCount(part, port, speed, address, request, kind, recipient, direction, status);
    });
}

CTracePosition CTraceStatistics::FindTransferItem(int n, int port, int speed, int address, int request, int kind,
                                                  int recipient, int direction, int status, DWORD mask) const
{
    SItemTest test;
    test.transfer = [=](const CUSBTransfer* t) {
        return C::IsCountedTransferType(t->GetType()) &&
                       C::TransferKeysMatch(C::TransferKeysOf(t), port, speed, address, request, kind, recipient,
                                            direction, status)
                   ? 1
                   : 0;
    };
    return find(
        n,
        [=](const CStatisticsCollection& part) {
            return transferCount(part, port, speed, address, request, kind, recipient, direction, status);
        },
        test, mask);
}

// --- errors ---------------------------------------------------------------------------------------

namespace {

DWORD errorCount(const CStatisticsCollection& part, int code, int level)
{
    DWORD count = 0;
    if (code == -1)
        part.SumErrors(-1, level, count);
    else
        part.SumErrorsByCode(code, level, count);
    return count;
}

} // namespace

int CTraceStatistics::LocateErrorPage(int& page, int n, int code, int level) const
{
    return locate(page, n, [=](const CStatisticsCollection& part) { return errorCount(part, code, level); });
}

CTracePosition CTraceStatistics::FindErrorItem(int n, int code, int level, DWORD mask) const
{
    auto atLevel = [=](int l) { return level == -1 || level == l; };
    SItemTest test;
    if (atLevel(C::LevelPacket)) {
        // A packet counts once for every error entry all of whose bits it
        // carries.
        const int index = code == -1 ? -1 : C::GetErrorIndex(code, C::LevelPacket);
        test.packet = [=](const CUSBPacket* p) {
            const DWORD errors = p->IsPacket() ? p->GetErrors() : 0;
            if (!errors || (code != -1 && index < 0))
                return 0;
            int matches = 0;
            for (int i = 0; i < 32; ++i) {
                const DWORD m = C::PacketErrorMask(i);
                if ((index == -1 || index == i) && (errors & m) == m)
                    ++matches;
            }
            return matches;
        };
    }
    if (atLevel(C::LevelTransaction))
        test.transaction = [=](const CUSBTransaction* x) {
            if (!C::IsCountedTransactionType(x->GetType()))
                return 0;
            WORD codes[CUSBTransaction::kMaxErrorCodes] = {};
            WORD count = 0;
            x->GetErrorCodes(codes, count);
            return codesMatching(codes, count, code, 32, 38);
        };
    if (atLevel(C::LevelSplit))
        test.split = [=](const CUSBSplit* s) {
            if (!C::IsCountedSplitType(s->GetType()))
                return 0;
            std::vector<WORD> codes(static_cast<size_t>(std::max(s->GetMaxErrorCodeCount(), 1)));
            WORD count = 0;
            s->GetErrorCodes(codes.data(), count, static_cast<int>(codes.size()));
            return codesMatching(codes.data(), count, code, 39, 42);
        };
    if (atLevel(C::LevelTransfer))
        test.transfer = [=](const CUSBTransfer* t) {
            if (!C::IsCountedTransferType(t->GetType()))
                return 0;
            WORD codes[CUSBTransfer::kMaxErrorCodes] = {};
            WORD count = 0;
            t->GetErrorCodes(codes, count);
            return codesMatching(codes, count, code, 43, 47);
        };
    return find(
        n, [=](const CStatisticsCollection& part) { return errorCount(part, code, level); }, test, mask);
}
