#include "app/capture/TransactionRecognizer.h"

#include "app/capture/CaptureBoard.h"
#include "app/capture/CaptureParameters.h"
#include "app/capture/RawRecordDecoder.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/model/ItemRecycling.h"
#include "app/model/USBPacket.h"
#include "app/model/USBTransaction.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <span>
#include <utility>

namespace {

// Transaction types the recognizer gives (besides the token types).
constexpr int kLone = CUSBTransaction::TypeSingle;  // 20
constexpr int kSuspendRun = 28;                     // suspend, disconnect, connect
constexpr int kSofRun = 29;
constexpr int kKeepAliveRun = 30;
constexpr int kResetRun = 31;  // bus reset and the chirps after it

// Event codes.
constexpr int kEventResume = 4;
constexpr int kEventReset = 6;
constexpr int kEventDisconnect = 11;
constexpr int kEventKeepAlive = 12;
constexpr int kEventSuspend = 15;
constexpr int kEventConnect = 20;

// Runs are cut at these lengths.
constexpr LONG kMaxResetRun = 2000;
constexpr LONG kMaxKeepAliveRun = 100;
constexpr LONG kMaxSofRun = 100;

// A response after a PRE that begins later than this after the PRE's end
// is taken as part of the low-speed transaction even without its
// handshake, in picoseconds.
constexpr LONGLONG kPreambleWindowPs = 6000000;

inline bool isHandshake(int pid)
{
    return pid == CUSBPacket::PidAck || pid == CUSBPacket::PidNyet || pid == CUSBPacket::PidNak ||
           pid == CUSBPacket::PidStall;
}

inline bool isData(int pid)
{
    return pid == CUSBPacket::PidData0 || pid == CUSBPacket::PidData1 || pid == CUSBPacket::PidData2 ||
           pid == CUSBPacket::PidMData;
}

inline bool isRunChirp(int code)
{
    return code == 26 || code == 27 || code == 28;
}

} // namespace

CTransactionRecognizer::CTransactionRecognizer()
    : m_pDecoder(new CRawRecordDecoder), m_pPacket(new CUSBPacket), m_pAhead1(new CUSBPacket),
      m_pAhead2(new CUSBPacket)
{
}

CTransactionRecognizer::~CTransactionRecognizer()
{
    for (CUSBPacket* packet : m_taken)
        delete packet;
    freeKept();
    delete m_pPacket;
    delete m_pAhead1;
    delete m_pAhead2;
    delete m_pDecoder;
}

// --- configuration ------------------------------------------------------------------

void CTransactionRecognizer::Configure(const SCaptureSettings& settings, const SCaptureBoard& board)
{
    m_pHardware = board.hardware;
    m_nTimeCounter = 1;
    m_bSampling = FALSE;
    if (m_pHardware && settings.externalClock) {
        m_nTimeCounter = m_pHardware->GetTimeCounter();
        m_bSampling = static_cast<BOOL>(settings.externalClock);
    }
    if (m_pHardware) {
        m_nDataMarkEnable = m_pHardware->m_nDataMarkEnable;
        m_nDataMarkMode = m_pHardware->m_nDataMarkMode;
        m_strAddressPattern = m_pHardware->m_strDataMarkAddress;
        m_strEndpointPattern = m_pHardware->m_strDataMarkEndpoint;
    } else {
        m_nDataMarkEnable = 0;
        m_nDataMarkMode = 1;
        m_strAddressPattern = "XX";
        m_strEndpointPattern = "XXXX";
    }
}

void CTransactionRecognizer::ConfigureStored(const SCaptureParameters* pParameters)
{
    m_pHardware = nullptr;
    m_nTimeCounter = 1;
    m_bSampling = FALSE;
    const SCaptureParameters defaults;
    const SCaptureParameters& p = pParameters ? *pParameters : defaults;
    if (p.m_nSamplingFlag != 0) {
        m_nTimeCounter = p.m_nSamplingClock;
        m_bSampling = static_cast<BOOL>(p.m_nSamplingFlag);
    }
    if (pParameters) {
        m_nDataMarkEnable = p.m_nDataMarkEnable;
        m_nDataMarkMode = p.m_nDataMarkMode;
        m_strAddressPattern = p.m_strAddressPattern;
        m_strEndpointPattern = p.m_strEndpointPattern;
    } else {
        m_nDataMarkEnable = 0;
        m_nDataMarkMode = 1;
        m_strAddressPattern = "XX";
        m_strEndpointPattern = "XXXX";
    }
}

// --- the table -----------------------------------------------------------------------

void CTransactionRecognizer::freeTable()
{
    m_table.clear();
    m_list1.clear();
    m_list2.clear();
    m_nTransactions = m_nTransactions1 = m_nTransactions2 = 0;
    freeKept();
}

void CTransactionRecognizer::freeKept()
{
    for (CUSBPacket* packet : m_kept)
        delete packet;
    m_kept.clear();
    m_keptStart.clear();
    m_keptType.clear();
}

namespace {
// How many kept transactions ahead of the one taken have their packets
// asked for.
constexpr size_t kKeptAhead = 6;
} // namespace

BOOL CTransactionRecognizer::takeKept(DWORD n, CUSBTransaction* pTransaction)
{
    if (n >= m_keptStart.size())
        return FALSE;
    const size_t start = m_keptStart[n];
    const size_t end = n + 1 < m_keptStart.size() ? m_keptStart[n + 1] : m_kept.size();
    if (start == end || !m_kept[start])
        return FALSE;
    // The packets were made in the pass that built the table and have left
    // the caches since: those of a transaction taken a few calls later are
    // asked for now, so that numbering them does not wait for each.
    const size_t ahead = n + kKeptAhead;
    if (ahead < m_keptStart.size()) {
        const size_t aheadEnd = ahead + 1 < m_keptStart.size() ? m_keptStart[ahead + 1] : m_kept.size();
        for (size_t i = m_keptStart[ahead]; i < aheadEnd; ++i)
            __builtin_prefetch(m_kept[i]);
    }
    finishTransaction(pTransaction, m_keptType[n], m_kept.data() + start, end - start);
    std::fill(m_kept.begin() + static_cast<std::ptrdiff_t>(start), m_kept.begin() + static_cast<std::ptrdiff_t>(end),
              nullptr);
    return TRUE;
}

void CTransactionRecognizer::finishTransaction(CUSBTransaction* pTransaction, int type, CUSBPacket* const* packets,
                                               size_t count) const
{
    // The type first: setting it spaces the times of packets already
    // held, which must keep the times they were captured with.
    pTransaction->SetType(type, FALSE);
    // Grown once to its length, not packet by packet.
    CUSBPacketArray& array = pTransaction->GetPackets();
    const INT_PTR held = array.GetSize();
    array.SetSize(held + static_cast<INT_PTR>(count));
    for (size_t i = 0; i < count; ++i)
        array.SetAt(held + static_cast<INT_PTR>(i), packets[i]);
    if (m_nDataMarkEnable)
        applyDataMark(pTransaction);
}

int CTransactionRecognizer::BuildTable(std::vector<SFacts>* pFacts1, std::vector<SFacts>* pFacts2)
{
    // The table and the caller's facts start empty, and are left empty when
    // memory runs out.
    auto clear = [&] {
        freeTable();
        m_items1.clear();
        m_items2.clear();
        if (pFacts1)
            pFacts1->clear();
        if (pFacts2)
            pFacts2->clear();
    };
    clear();
    if (!m_pDecoder)
        return 0;
    m_nItems1 = m_pDecoder->GetItemCount(1);
    m_nItems2 = m_pDecoder->GetItemCount(2);
    m_nItems = m_nItems1 + m_nItems2;
    m_pBuilding = nullptr;
    m_nHeldPort = 0;
    m_bKeeping = m_bKeepPackets;

    // One walk over both ports merged by time: the port whose next item
    // starts first goes first, port 2 on equal times. The look-ahead
    // packets hold each port's next item; a step starts on the item its
    // port's look-ahead holds, and usually ends having read the next one,
    // so that every item is read about once.
    try {
        DWORD next1 = 0;
        DWORD next2 = 0;
        if (m_nItems1 > 0)
            m_pDecoder->ReadItem(0, m_pAhead1, 1);
        if (m_nItems2 > 0)
            m_pDecoder->ReadItem(0, m_pAhead2, 2);
        while (next1 < m_nItems1 || next2 < m_nItems2) {
            int port;
            if (next1 < m_nItems1 && next2 < m_nItems2)
                port = m_pAhead2->GetTimePs() <= m_pAhead1->GetTimePs() ? 2 : 1;
            else
                port = next1 < m_nItems1 ? 1 : 2;
            DWORD& next = port == 1 ? next1 : next2;
            CUSBPacket*& ahead = port == 1 ? m_pAhead1 : m_pAhead2;
            const DWORD items = port == 1 ? m_nItems1 : m_nItems2;

            std::swap(m_pPacket, ahead);
            m_nHeldItem = next;
            m_nHeldPort = port;
            std::vector<SFacts>* facts = port == 1 ? pFacts1 : pFacts2;
            m_bFacts = facts != nullptr;
            // Gathered, the items' facts go straight to their port's list.
            m_pTaken = m_bGatherItems && facts ? (port == 1 ? &m_items1 : &m_items2) : &m_takenItems;
            if (m_pTaken == &m_takenItems)
                m_takenItems.clear();
            m_nTakenFrom = m_pTaken->size();
            const SStep step = Recognize(next, nullptr, port, TRUE);
            if (facts) {
                facts->emplace_back();
                SFacts& made = facts->back();
                makeFacts(port, made);
                if (m_bGatherItems) {
                    made.firstItem = static_cast<DWORD>(m_nTakenFrom);
                    made.items = static_cast<DWORD>(m_pTaken->size() - m_nTakenFrom);
                }
            }
            if (m_bKeeping) {
                m_keptStart.push_back(static_cast<DWORD>(m_kept.size()));
                m_keptType.push_back(static_cast<BYTE>(m_nType));
                m_kept.insert(m_kept.end(), m_taken.begin(), m_taken.end());
                m_taken.clear();
                m_bKeeping = m_kept.size() < m_nKeepLimit;
            }
            (port == 1 ? m_list1 : m_list2).push_back(static_cast<DWORD>(m_table.size()));
            m_table.push_back({next, static_cast<BYTE>(port)});
            next += step.count > 0 ? static_cast<DWORD>(step.count) : 1;

            if (next < items) {
                if (m_nHeldPort == port && m_nHeldItem == next) {
                    std::swap(m_pPacket, ahead);
                    m_nHeldPort = 0;
                } else {
                    m_pDecoder->ReadItem(next, ahead, port);
                }
            }
        }
    } catch (const std::bad_alloc&) {
        m_bFacts = m_bKeeping = false;
        m_pTaken = &m_takenItems;
        clear();
        return 0;
    }
    m_bFacts = m_bKeeping = false;
    m_pTaken = &m_takenItems;
    m_nTransactions1 = static_cast<DWORD>(m_list1.size());
    m_nTransactions2 = static_cast<DWORD>(m_list2.size());
    m_nTransactions = m_nTransactions1 + m_nTransactions2;
    return 1;
}

const CTransactionRecognizer::SItemFacts* CTransactionRecognizer::GetItemFacts(const SFacts& facts) const
{
    const std::vector<SItemFacts>& items = facts.port == 2 ? m_items2 : m_items1;
    if (!m_bGatherItems || static_cast<size_t>(facts.firstItem) + facts.items > items.size())
        return nullptr;
    return items.data() + facts.firstItem;
}

DWORD CTransactionRecognizer::GetTransactionCount(int port) const
{
    return port == 1 ? m_nTransactions1 : port == 2 ? m_nTransactions2 : m_nTransactions;
}

LONG CTransactionRecognizer::GetMergedNumber(DWORD n, int port) const
{
    const std::vector<DWORD>& list = port == 1 ? m_list1 : m_list2;
    if ((port != 1 && port != 2) || n >= list.size())
        return -1;
    return static_cast<LONG>(list[n]);
}

BOOL CTransactionRecognizer::ReadTransactionItem(DWORD n, int port, DWORD offset, CUSBPacket& packet)
{
    const LONG merged = GetMergedNumber(n, port);
    if (merged < 0 || !m_pDecoder)
        return FALSE;
    return m_pDecoder->ReadItem(m_table[static_cast<size_t>(merged)].first + offset, &packet, port) ? TRUE : FALSE;
}

int CTransactionRecognizer::GetTransaction(LONG n, CUSBTransaction* pTransaction, int port)
{
    if (!pTransaction)
        return 0;
    pTransaction->RemoveAllPackets();
    pTransaction->SetCaption(CString());
    pTransaction->SetType(kLone, FALSE);
    if (n < 0 || static_cast<DWORD>(n) >= GetTransactionCount(port))
        return 0;
    const DWORD merged = (port == 1 || port == 2) ? static_cast<DWORD>(GetMergedNumber(static_cast<DWORD>(n), port))
                                                  : static_cast<DWORD>(n);
    if (!takeKept(merged, pTransaction))
        Recognize(merged, pTransaction, kMergedPort, FALSE);
    return 1;
}

// --- reading and taking ------------------------------------------------------------------

BOOL CTransactionRecognizer::read(DWORD item, int port)
{
    if (m_nHeldPort == port && m_nHeldItem == item)
        return TRUE;
    if (!m_pDecoder->ReadItem(item, m_pPacket, port)) {
        m_nHeldPort = 0;
        return FALSE;
    }
    m_nHeldItem = item;
    m_nHeldPort = port;
    return TRUE;
}

void CTransactionRecognizer::take(BOOL bHost)
{
    const CUSBPacket& p = *m_pPacket;
    const int pid = p.IsPacket() ? p.GetPid() : -1;
    if (pid == CUSBPacket::PidPre)
        m_nPreEnd = p.GetTimePs() + p.GetRawDurationPs();
    // Who sent the packet decides its length on the bus (a host's data
    // packet counts its payload): the facts take it as the built
    // transaction does.
    m_pPacket->SetHostPacket(bHost);
    if (m_bFacts) {
        // A packet that has an address has an endpoint (a token), one that
        // has the S field has the E field (a SPLIT).
        const bool token = pid >= 0 && CUSBPacket::PidHasField(pid, CUSBPacket::FieldAddress);
        const bool split = pid >= 0 && CUSBPacket::PidHasField(pid, CUSBPacket::FieldS);
        auto field = [&](bool has, int id) { return static_cast<std::int16_t>(has ? p.GetFieldValue(id) : kNoField); };
        const bool sof = pid == CUSBPacket::PidSof;
        m_pTaken->push_back({p.GetTime(), p.GetDuration(), p.GetErrors(), pid,
                                static_cast<std::int16_t>(p.GetEventCode()),
                                field(token, CUSBPacket::FieldAddress), field(token, CUSBPacket::FieldEndpoint),
                                field(sof, CUSBPacket::FieldFrame), static_cast<std::int8_t>(p.GetSpeed()),
                                static_cast<std::int8_t>(field(split, CUSBPacket::FieldS)),
                                static_cast<std::int8_t>(field(split, CUSBPacket::FieldE))});
    }
    if (!m_pBuilding && !m_bKeeping)
        return;
    m_taken.push_back(m_pPacket);
    m_pPacket = CItemRecycling::MakePacket();
    m_nHeldPort = 0;
}

void CTransactionRecognizer::dropLast()
{
    if (m_bFacts && m_pTaken->size() > m_nTakenFrom)
        m_pTaken->pop_back();
    if ((!m_pBuilding && !m_bKeeping) || m_taken.empty())
        return;
    delete m_taken.back();
    m_taken.pop_back();
}

void CTransactionRecognizer::makeFacts(int port, SFacts& f) const
{
    // As the built transaction gives them (CUSBTransaction's getters).
    auto byte = [](int v) { return v < 0 || v > 254 ? kNone : static_cast<BYTE>(v); };
    const std::span<const SItemFacts> items(m_pTaken->data() + m_nTakenFrom, m_pTaken->size() - m_nTakenFrom);
    f.type = static_cast<BYTE>(m_nType);
    f.port = static_cast<BYTE>(port);
    f.packets = static_cast<BYTE>(std::min<size_t>(items.size(), 255));
    if (items.empty())
        return;
    f.start = items.front().time;
    f.end = items.back().End();
    int speed = items.front().speed;
    if (items.front().pid == CUSBPacket::PidPre)
        speed = items.size() > 1 ? items[1].speed : -1;
    f.speed = byte(speed);
    // The first item that has the field gives its value.
    auto first = [&](auto SItemFacts::*field) {
        for (const SItemFacts& item : items)
            if (item.*field != kNoField)
                return byte(item.*field);
        return kNone;
    };
    for (size_t i = 0; i < items.size() && i < kNone; ++i) {
        if (isData(items[i].pid)) {
            f.data = static_cast<BYTE>(i);
            break;
        }
    }
    f.address = first(&SItemFacts::address);
    f.endpoint = first(&SItemFacts::endpoint);
    f.handshake = 0;
    f.handshakePacket = false;
    if (items.size() >= 2) {
        const bool highSpeed = speed == CUSBPacket::SpeedHigh;
        for (const SItemFacts& item : items) {
            const bool role = isHandshake(item.pid) || (item.pid == CUSBPacket::PidPre && highSpeed);
            if (f.handshake == 0 && (role || item.pid == CUSBPacket::PidNoResponse))
                f.handshake = static_cast<BYTE>(item.pid);
            if (role) {
                f.handshakePacket = true;
                break;
            }
        }
    }
    if (m_nType == CUSBTransaction::TypeIsoOutSSplit) {
        const BYTE s = first(&SItemFacts::s);
        const BYTE e = first(&SItemFacts::e);
        if (s != kNone && e != kNone)
            f.part = static_cast<BYTE>(2 * (s & 1) + (e & 1));
    }
}

BOOL CTransactionRecognizer::isLate() const
{
    return m_pPacket->GetTimePs() - m_nPreEnd > kPreambleWindowPs;
}

// --- a recognition step ---------------------------------------------------------------------

CTransactionRecognizer::SStep CTransactionRecognizer::Recognize(DWORD n, CUSBTransaction* pTransaction, int port,
                                                                BOOL bCountOnly)
{
    if (port == kMergedPort) {
        if (n >= m_table.size())
            return {n, -1};
        port = m_table[n].port;
        n = m_table[n].first;
    }
    if ((port != 1 && port != 2) || !m_pDecoder || !read(n, port))
        return {n, -1};

    m_pBuilding = bCountOnly ? nullptr : pTransaction;
    m_nType = kLone;
    for (CUSBPacket* packet : m_taken)
        delete packet;
    m_taken.clear();

    const LONG count = m_pPacket->IsPacket() ? packetStep(n, port) : eventStep(n, port);

    if (m_pBuilding) {
        finishTransaction(m_pBuilding, m_nType, m_taken.data(), m_taken.size());
        m_taken.clear();
        m_pBuilding = nullptr;
    }
    return {n, count};
}

LONG CTransactionRecognizer::eventStep(DWORD n, int port)
{
    const int code = m_pPacket->GetEventCode();
    take(TRUE);
    LONG count = 1;
    auto nextEventCode = [&](DWORD item) {
        return read(item, port) && !m_pPacket->IsPacket() ? m_pPacket->GetEventCode() : -1;
    };
    switch (code) {
    case kEventReset:
    case 26:
    case 27:
    case 28:
        while (count < kMaxResetRun && isRunChirp(nextEventCode(n + static_cast<DWORD>(count)))) {
            take(TRUE);
            ++count;
        }
        if (count > 1)
            m_nType = kResetRun;
        break;
    case kEventKeepAlive:
        while (count < kMaxKeepAliveRun && nextEventCode(n + static_cast<DWORD>(count)) == kEventKeepAlive) {
            take(TRUE);
            ++count;
        }
        if (count > 1)
            m_nType = kKeepAliveRun;
        break;
    case kEventSuspend:
        if (nextEventCode(n + 1) == kEventDisconnect && nextEventCode(n + 2) == kEventConnect) {
            read(n + 1, port);
            take(TRUE);
            read(n + 2, port);
            take(TRUE);
            count = 3;
            m_nType = kSuspendRun;
        }
        break;
    case kEventResume: {
        // The end marks of the resume signalling belong to it but are not
        // shown.
        int next = nextEventCode(n + static_cast<DWORD>(count));
        while (next == 5 || next == 13) {
            ++count;
            next = nextEventCode(n + static_cast<DWORD>(count));
        }
        if (next == 1 || next == 9)
            ++count;
        break;
    }
    default:
        break;
    }
    return count;
}

LONG CTransactionRecognizer::packetStep(DWORD n, int port)
{
    m_bPreamble = FALSE;
    int pid = m_pPacket->GetPid();
    if (pid == CUSBPacket::PidPre) {
        m_bPreamble = TRUE;
        m_nPreambleItem = n;
        take(TRUE);
        pid = packetPid(n + 1, port);
        if (pid != CUSBPacket::PidIn && pid != CUSBPacket::PidOut && pid != CUSBPacket::PidSetup)
            return 1;
        // The token's counts run from the token; the PRE adds one.
        const LONG count = pid == CUSBPacket::PidIn
                               ? deviceToHost(n + 1, port, TRUE)
                               : hostToDevice(n + 1, port, pid == CUSBPacket::PidOut ? 1 : 4, TRUE);
        return count + 1;
    }
    switch (pid) {
    case CUSBPacket::PidOut:
        return hostToDevice(n, port, CUSBTransaction::TypeAsyncOut, FALSE);
    case CUSBPacket::PidSetup:
        return hostToDevice(n, port, CUSBTransaction::TypeSetup, FALSE);
    case CUSBPacket::PidIn:
        return deviceToHost(n, port, FALSE);
    case CUSBPacket::PidPing:
        return pingStep(n, port);
    case CUSBPacket::PidSof:
        return sofStep(n, port);
    case CUSBPacket::PidSplit:
        return m_pPacket->GetFieldValue(CUSBPacket::FieldSC) == 0 ? startSplit(n, port) : completeSplit(n, port);
    default:
        take(TRUE);
        return 1;
    }
}

// The item after the token or data is read with read(); only packets take
// part in a transaction: a bus event there stays an item of its own.

int CTransactionRecognizer::packetPid(DWORD item, int port)
{
    return read(item, port) && m_pPacket->IsPacket() ? m_pPacket->GetPid() : -1;
}

LONG CTransactionRecognizer::handshakeAt(DWORD item, int port, LONG count, BOOL bHost)
{
    if (!isHandshake(packetPid(item, port)))
        return count;
    take(bHost);
    return count + 1;
}

// A transaction without PRE: the token, then a handshake, or a data packet
// and perhaps a handshake from the other side.
LONG CTransactionRecognizer::plainTransaction(DWORD token, int port, int type, BOOL bHostData)
{
    m_nType = type;
    take(TRUE);
    const int pid = packetPid(token + 1, port);
    if (isHandshake(pid)) {
        take(FALSE);
        return 2;
    }
    if (!isData(pid))
        return 1;
    take(bHostData);
    return handshakeAt(token + 2, port, 2, bHostData ? FALSE : TRUE);
}

LONG CTransactionRecognizer::preambleHandshake(DWORD item, int port, LONG count, BOOL bHost)
{
    const bool hasItem = read(item, port);
    const int pid = hasItem && m_pPacket->IsPacket() ? m_pPacket->GetPid() : -1;
    if (isHandshake(pid)) {
        if (m_pPacket->GetSpeed() != CUSBPacket::SpeedLow)
            return count;
        take(bHost);
        return count + 1;
    }
    if (hasItem && isLate())
        return count;
    dropLast();
    return count - 1;
}

LONG CTransactionRecognizer::hostToDevice(DWORD token, int port, int type, BOOL bPreamble)
{
    if (!bPreamble)
        return plainTransaction(token, port, type, TRUE);

    // Low-speed traffic through a hub: the host sends a PRE before each of
    // its packets; every response must be low speed.
    if (m_pPacket->GetSpeed() != CUSBPacket::SpeedLow)
        return 0;
    m_nType = type;
    take(TRUE);
    if (!read(token + 1, port) || !m_pPacket->IsPacket() || m_pPacket->GetPid() != CUSBPacket::PidPre)
        return 1;
    take(TRUE);  // the second PRE
    const bool hasNext = read(token + 2, port);
    const int pid = hasNext && m_pPacket->IsPacket() ? m_pPacket->GetPid() : -1;
    if (isHandshake(pid) || isData(pid)) {
        if (m_pPacket->GetSpeed() != CUSBPacket::SpeedLow)
            return 2;
        if (isHandshake(pid)) {
            take(FALSE);
            return 3;
        }
        take(TRUE);
        return preambleHandshake(token + 3, port, 3, FALSE);
    }
    if (hasNext && isLate())
        return 2;
    dropLast();
    return 1;
}

LONG CTransactionRecognizer::deviceToHost(DWORD token, int port, BOOL bPreamble)
{
    if (!bPreamble)
        return plainTransaction(token, port, CUSBTransaction::TypeAsyncIn, FALSE);

    if (m_pPacket->GetSpeed() != CUSBPacket::SpeedLow)
        return 0;
    m_nType = CUSBTransaction::TypeAsyncIn;
    take(TRUE);
    if (!read(token + 1, port) || !m_pPacket->IsPacket())
        return 1;
    int pid = m_pPacket->GetPid();
    if (isHandshake(pid) || isData(pid)) {
        if (m_pPacket->GetSpeed() != CUSBPacket::SpeedLow)
            return 1;
        if (isHandshake(pid)) {
            take(FALSE);
            return 2;
        }
        // Data from the device, then the host's PRE and handshake.
        take(FALSE);
        if (!read(token + 2, port) || !m_pPacket->IsPacket() || m_pPacket->GetPid() != CUSBPacket::PidPre)
            return 2;
        take(TRUE);
        return preambleHandshake(token + 3, port, 3, TRUE);
    }
    if (pid == CUSBPacket::PidPre) {
        take(TRUE);
        return preambleHandshake(token + 2, port, 2, TRUE);
    }
    return 1;
}

LONG CTransactionRecognizer::pingStep(DWORD token, int port)
{
    m_nType = CUSBTransaction::TypePing;
    take(TRUE);
    return handshakeAt(token + 1, port, 1, FALSE);
}

LONG CTransactionRecognizer::sofStep(DWORD n, int port)
{
    take(TRUE);
    LONG count = 1;
    while (count < kMaxSofRun && packetPid(n + static_cast<DWORD>(count), port) == CUSBPacket::PidSof) {
        take(TRUE);
        ++count;
    }
    if (count > 1)
        m_nType = kSofRun;
    return count;
}

LONG CTransactionRecognizer::startSplit(DWORD n, int port)
{
    const int et = m_pPacket->GetFieldValue(CUSBPacket::FieldET);
    take(TRUE);
    const int token = packetPid(n + 1, port);
    if (token < 0)
        return 1;

    if (et == 0 || et == 2) {
        if (token == CUSBPacket::PidIn) {
            m_nType = et == 0 ? CUSBTransaction::TypeControlInSSplit : CUSBTransaction::TypeBulkInSSplit;
            take(TRUE);
            return handshakeAt(n + 2, port, 2, FALSE);
        }
        if (token == CUSBPacket::PidOut || token == CUSBPacket::PidSetup) {
            if (token == CUSBPacket::PidSetup)
                m_nType = CUSBTransaction::TypeSetupSSplit;
            else
                m_nType = et == 0 ? CUSBTransaction::TypeControlOutSSplit : CUSBTransaction::TypeBulkOutSSplit;
            take(TRUE);
            const int pid = packetPid(n + 2, port);
            if (isHandshake(pid)) {
                take(FALSE);
                return 3;
            }
            if (pid == CUSBPacket::PidData0 || pid == CUSBPacket::PidData1) {
                take(TRUE);
                return handshakeAt(n + 3, port, 3, FALSE);
            }
            return 2;
        }
        return 1;
    }
    if (et == 1) {
        if (token == CUSBPacket::PidIn) {
            m_nType = CUSBTransaction::TypeIsoInSSplit;
            take(TRUE);
            return 2;
        }
        if (token == CUSBPacket::PidOut) {
            m_nType = CUSBTransaction::TypeIsoOutSSplit;
            take(TRUE);
            if (packetPid(n + 2, port) == CUSBPacket::PidData0) {
                take(TRUE);
                return 3;
            }
            return 2;
        }
        return 1;
    }
    // Interrupt.
    if (token == CUSBPacket::PidIn) {
        m_nType = CUSBTransaction::TypeIntInSSplit;
        take(TRUE);
        return 2;
    }
    if (token == CUSBPacket::PidOut) {
        m_nType = CUSBTransaction::TypeIntOutSSplit;
        take(TRUE);
        const int pid = packetPid(n + 2, port);
        if (pid == CUSBPacket::PidData0 || pid == CUSBPacket::PidData1) {
            take(TRUE);
            return 3;
        }
        return 2;
    }
    return 1;
}

LONG CTransactionRecognizer::completeSplit(DWORD n, int port)
{
    const int et = m_pPacket->GetFieldValue(CUSBPacket::FieldET);
    take(TRUE);
    const int token = packetPid(n + 1, port);
    if (token < 0)
        return 1;
    // ERR shares its code with PRE.
    constexpr int kErr = CUSBPacket::PidPre;

    if (et == 0 || et == 2) {
        if (token == CUSBPacket::PidIn) {
            m_nType = et == 0 ? CUSBTransaction::TypeControlInCSplit : CUSBTransaction::TypeBulkInCSplit;
            take(TRUE);
            const int pid = packetPid(n + 2, port);
            if (pid == CUSBPacket::PidAck || pid == CUSBPacket::PidData0 || pid == CUSBPacket::PidNyet ||
                pid == CUSBPacket::PidNak || pid == CUSBPacket::PidData1 || pid == CUSBPacket::PidStall) {
                take(FALSE);
                return 3;
            }
            return 2;
        }
        if (token == CUSBPacket::PidOut || token == CUSBPacket::PidSetup) {
            if (token == CUSBPacket::PidSetup)
                m_nType = CUSBTransaction::TypeSetupCSplit;
            else
                m_nType = et == 0 ? CUSBTransaction::TypeControlOutCSplit : CUSBTransaction::TypeBulkOutCSplit;
            take(TRUE);
            return handshakeAt(n + 2, port, 2, FALSE);
        }
        return 1;
    }
    if (et == 1) {
        if (token != CUSBPacket::PidIn)
            return 1;
        m_nType = CUSBTransaction::TypeIsoInCSplit;
        take(TRUE);
        const int pid = packetPid(n + 2, port);
        if (pid == CUSBPacket::PidData0 || pid == CUSBPacket::PidMData) {
            take(FALSE);
            return 3;
        }
        if (pid == kErr || pid == CUSBPacket::PidNyet) {
            take(TRUE);
            return 3;
        }
        return 2;
    }
    // Interrupt.
    if (token == CUSBPacket::PidIn) {
        m_nType = CUSBTransaction::TypeIntInCSplit;
        take(TRUE);
        const int pid = packetPid(n + 2, port);
        if (pid == CUSBPacket::PidData0 || pid == CUSBPacket::PidData1 || pid == CUSBPacket::PidMData ||
            pid == CUSBPacket::PidNak || pid == CUSBPacket::PidAck || pid == CUSBPacket::PidStall || pid == kErr ||
            pid == CUSBPacket::PidNyet) {
            take(FALSE);
            return 3;
        }
        return 2;
    }
    if (token == CUSBPacket::PidOut) {
        m_nType = CUSBTransaction::TypeIntOutCSplit;
        take(TRUE);
        const int pid = packetPid(n + 2, port);
        if (pid == CUSBPacket::PidNak || pid == CUSBPacket::PidStall || pid == kErr || pid == CUSBPacket::PidNyet ||
            pid == CUSBPacket::PidAck) {
            take(TRUE);
            return 3;
        }
        return 2;
    }
    return 1;
}

// --- data marking ----------------------------------------------------------------------------

BOOL CTransactionRecognizer::PatternMatches(const CString& text, const CString& pattern)
{
    if (text.GetLength() != pattern.GetLength())
        return FALSE;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char a = text[i];
        const char b = pattern[i];
        if (a != b && a != 'x' && a != 'X' && b != 'x' && b != 'X')
            return FALSE;
    }
    return TRUE;
}

void CTransactionRecognizer::applyDataMark(CUSBTransaction* pTransaction) const
{
    const int kind = pTransaction->GetTokenKind();
    bool applies = false;
    switch (m_nDataMarkMode) {
    case 0:
        applies = kind == CUSBTransaction::TokenOut;
        break;
    case 1:
        applies = true;
        break;
    case 2:
        applies = kind == CUSBTransaction::TokenIn;
        break;
    case 3:
        applies = kind == CUSBTransaction::TokenSetup;
        break;
    default:
        break;
    }
    if (!applies)
        return;
    CString address;
    CString endpoint;
    pTransaction->GetFieldText(address, CUSBPacket::FieldAddress, 2);
    pTransaction->GetFieldText(endpoint, CUSBPacket::FieldEndpoint, 5);
    if (!PatternMatches(address, m_strAddressPattern) || !PatternMatches(endpoint, m_strEndpointPattern))
        return;
    for (CUSBPacket* packet : pTransaction->GetPackets())
        if (packet->IsPacket() && isData(packet->GetPid()))
            packet->SetExtraMark(TRUE);
}
