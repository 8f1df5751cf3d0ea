#include "app/capture/StatisticsCollection.h"

#include "app/capture/SplitsFilterData.h"

#include "platform/Archive.h"

#include <algorithm>
#include <tuple>

namespace {

bool keyMatches(int key, BYTE value)
{
    return CStatisticsCollection::KeyMatches(key, value);
}

template <class LIST>
void deleteAll(LIST& list)
{
    for (auto* record : list)
        delete record;
    list.RemoveAll();
}

// u32 record count, then each record. Loading checks the count against
// what the archive still holds and marks outdated when a record is.
template <class RECORD, class LIST>
void serializeList(CArchive& ar, LIST& list, ULONGLONG minSize, BOOL& outdated)
{
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(list.GetSize());
        for (RECORD* record : list) {
            record->Serialize(ar);
            record->SetOutdated(FALSE);
        }
        return;
    }
    DWORD count = 0;
    ar >> count;
    ar.RequireRemaining(count, minSize);
    for (DWORD i = 0; i < count; ++i) {
        auto* record = new RECORD;
        try {
            record->Serialize(ar);
        } catch (...) {
            delete record;
            throw;
        }
        list.Add(record);
        if (record->IsOutdated())
            outdated = TRUE;
    }
}

} // namespace

// --- records -------------------------------------------------------------------------------

void CStatisticRecord::loadVersion(CArchive& ar, WORD current)
{
    ar >> m_wVersion;
    m_bOutdated = m_wVersion != current ? TRUE : FALSE;
}

template <class KEYS, class COUNTERS>
void CKeyedStatistic<KEYS, COUNTERS>::Serialize(CArchive& ar)
{
    auto keys = m_keys.tie();
    auto counters = m_counters.tie();
    if (ar.IsStoring()) {
        ar << m_wVersion;
        std::apply([&ar](auto&... field) { (ar << ... << field); }, keys);
        std::apply([&ar](auto&... field) { (ar << ... << field); }, counters);
        return;
    }
    loadVersion(ar, 0);
    std::apply([&ar](auto&... field) { (ar >> ... >> field); }, keys);
    std::apply([&ar](auto&... field) { (ar >> ... >> field); }, counters);
}

template class CKeyedStatistic<SEventStatisticKeys, SStatisticTimedCount>;
template class CKeyedStatistic<SPacketStatisticKeys, SStatisticTimedCount>;
template class CKeyedStatistic<SSplitStatisticKeys, SStatisticCount>;
template class CKeyedStatistic<STransferStatisticKeys, STransferStatisticCounters>;
template class CKeyedStatistic<SErrorStatisticKeys, SStatisticCount>;

CEventStatistic::CEventStatistic(BYTE code, BYTE port, DWORD count, double time)
    : CKeyedStatistic({static_cast<BYTE>(code == 13 ? 5 : code), port}, {count, time})
{
}

CPacketStatistic::CPacketStatistic(BYTE pid, BYTE port, BYTE speed, DWORD count, double time)
    : CKeyedStatistic({pid, port, speed}, {count, time})
{
}

CTransactionStatistic::CTransactionStatistic(const Keys& keys, DWORD count, double duration,
                                             double interPacketDelay)
    : CStatisticRecord(1), m_keys(keys), m_dwCount(count), m_dDuration(duration),
      m_dInterPacketDelay(interPacketDelay)
{
}

BOOL CTransactionStatistic::MatchesKeys(const CTransactionStatistic& other) const
{
    const Keys& a = m_keys;
    const Keys& b = other.m_keys;
    return a.type == b.type && GetPort() == other.GetPort() && a.speed == b.speed && a.address == b.address &&
           a.endpoint == b.endpoint && a.handshake == b.handshake && a.packets == b.packets &&
           a.dataLength == b.dataLength && a.tokenKind == b.tokenKind;
}

BOOL CTransactionStatistic::MatchesAllKeys(const Keys& b) const
{
    const Keys& a = m_keys;
    return a.type == b.type && a.port == b.port && a.speed == b.speed && a.address == b.address &&
           a.endpoint == b.endpoint && a.handshake == b.handshake && a.packets == b.packets &&
           a.dataLength == b.dataLength && a.tokenKind == b.tokenKind;
}

void CTransactionStatistic::AddCounters(const CTransactionStatistic& other)
{
    m_dwCount += other.m_dwCount;
    m_dDuration += other.m_dDuration;
    m_dInterPacketDelay += other.m_dInterPacketDelay;
}

void CTransactionStatistic::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_wVersion << m_keys.type << m_keys.port << m_keys.speed << m_keys.address << m_keys.endpoint
           << m_keys.handshake << m_dwCount << m_keys.packets << m_keys.dataLength << m_dDuration
           << m_dInterPacketDelay;
        if (m_wVersion >= 1)
            ar << m_keys.tokenKind;
        return;
    }
    // The version word only tells whether the token-kind byte follows; a
    // transaction record is never outdated.
    ar >> m_wVersion;
    m_bOutdated = FALSE;
    ar >> m_keys.type >> m_keys.port >> m_keys.speed >> m_keys.address >> m_keys.endpoint >> m_keys.handshake >>
        m_dwCount >> m_keys.packets >> m_keys.dataLength >> m_dDuration >> m_dInterPacketDelay;
    if (m_wVersion >= 1)
        ar >> m_keys.tokenKind;
    else
        m_keys.tokenKind = 0;
}

CSplitStatistic::CSplitStatistic(BYTE splitType, BYTE port, BYTE address, BYTE endpoint, DWORD count)
    : CKeyedStatistic({splitType, port, address, endpoint}, {count})
{
}

CTransferStatistic::CTransferStatistic(const Keys& keys, DWORD count, DWORD bytes, double completionTime)
    : CKeyedStatistic(keys, {count, bytes, completionTime})
{
}

CErrorStatistic::CErrorStatistic(BYTE index, BYTE level, DWORD count) : CKeyedStatistic({index, level}, {count})
{
}

// --- collection -------------------------------------------------------------------------------

CStatisticsCollection::CStatisticsCollection()
{
    Clear();
}

CStatisticsCollection::~CStatisticsCollection()
{
    Clear();
}

void CStatisticsCollection::Clear()
{
    deleteAll(m_events);
    deleteAll(m_packets);
    deleteAll(m_transactions);
    deleteAll(m_splits);
    deleteAll(m_transfers);
    deleteAll(m_errors);
    m_bCollected = FALSE;
    m_nPage = -1;
    m_pEngine = nullptr;
    m_wLowestFrame = 0xEFFF;
    m_wHighestFrame = 0;
    m_dStartTime = 0.0;
    m_dEndTime = 0.0;
    m_dwHighSpeedFrames = 0;
    m_dwFullSpeedFrames = 0;
    m_dwHighSpeedBytes = 0;
    m_dwFullSpeedBytes = 0;
}

DWORD CStatisticsCollection::GetFrameCount(int speedClass) const
{
    return speedClass == 0 ? m_dwHighSpeedFrames : speedClass == 1 ? m_dwFullSpeedFrames : 0;
}

DWORD CStatisticsCollection::GetFrameBytes(int speedClass) const
{
    return speedClass == 0 ? m_dwHighSpeedBytes : speedClass == 1 ? m_dwFullSpeedBytes : 0;
}

int CStatisticsCollection::GetErrorIndex(int code, int level)
{
    if (code == -1 || level == -1 || level < 0 || level > 3)
        return -1;
    switch (level) {
    case LevelPacket: {
        const DWORD mask = static_cast<DWORD>(code);
        if (mask == 0xFFFFu)
            return 15;
        if (mask == 0xFFFF0000u)
            return 20;
        for (int bit = 0; bit < 20; ++bit) {
            if (bit != 15 && mask == (1u << bit))
                return bit;
        }
        return -1;
    }
    case LevelTransaction:
        return (code >= 32 && code <= 38) ? code - 32 : -1;
    case LevelSplit:
        return (code >= 39 && code <= 42) ? code - 39 : -1;
    default:
        return (code >= 43 && code <= 47) ? code - 43 : -1;
    }
}

BOOL CStatisticsCollection::HasEvent(int code, int port) const
{
    for (const CEventStatistic* r : m_events) {
        if (keyMatches(code, r->GetEventCode()) && keyMatches(port, r->GetPort()))
            return TRUE;
    }
    return FALSE;
}

BOOL CStatisticsCollection::HasEventGroup(int code) const
{
    auto any = [this](std::initializer_list<int> codes) {
        for (int c : codes) {
            if (HasEvent(c, -1))
                return TRUE;
        }
        return FALSE;
    };
    switch (code) {
    case 3:
        return any({17, 18, 19});
    case 7:
        return any({26, 27, 28});
    case 8:
        return any({22, 23, 24, 25});
    case 14:
        return any({20, 21});
    default:
        return HasEvent(code, -1);
    }
}

BOOL CStatisticsCollection::HasRecord(int pid, int port, int speed) const
{
    for (const CPacketStatistic* r : m_packets) {
        if (keyMatches(pid, r->GetPid()) && keyMatches(port, r->GetPort()) && keyMatches(speed, r->GetSpeed()))
            return TRUE;
    }
    return FALSE;
}

BOOL CStatisticsCollection::HasRecordMatching(int type, int port, int speed, int address, int endpoint,
                                              int handshake, int tokenKind) const
{
    for (const CTransactionStatistic* r : m_transactions) {
        if (keyMatches(type, r->GetType()) && keyMatches(port, r->GetPort()) && keyMatches(speed, r->GetSpeed()) &&
            keyMatches(address, r->GetDeviceAddress()) && keyMatches(endpoint, r->GetEndpoint()) &&
            keyMatches(handshake, r->GetHandshake()) && keyMatches(tokenKind, r->GetTokenKind()))
            return TRUE;
    }
    return FALSE;
}

BOOL CStatisticsCollection::HasRecordKey4(int address) const
{
    return HasRecordMatching(-1, -1, -1, address, -1, -1, -1);
}

BOOL CStatisticsCollection::HasRecordKey45(int address, int endpoint) const
{
    return HasRecordMatching(-1, -1, -1, address, endpoint, -1, -1);
}

BOOL CStatisticsCollection::HasRecordKey45_8(int address, int endpoint, int tokenKind) const
{
    return HasRecordMatching(-1, -1, -1, address, endpoint, -1, tokenKind);
}

BOOL CStatisticsCollection::HasErrorIndex(int index, int level) const
{
    for (const CErrorStatistic* r : m_errors) {
        if (keyMatches(index, r->GetErrorIndex()) && keyMatches(level, r->GetLevel()))
            return TRUE;
    }
    return FALSE;
}

BOOL CStatisticsCollection::HasError(int code, int level) const
{
    const int index = GetErrorIndex(code, level);
    if (index < 0)
        return FALSE;
    return HasErrorIndex(index, level);
}

BOOL CStatisticsCollection::HasPortTraffic(int port) const
{
    return HasRecord(-1, port, -1) || HasEvent(-1, port);
}

BOOL CStatisticsCollection::HasSpeed(int speed) const
{
    return HasRecord(-1, -1, speed);
}

CStatisticsCollection::STransactionClass CStatisticsCollection::ClassifyTransactionType(int type)
{
    struct SRow
    {
        int type;
        STransactionClass cls;
    };
    static constexpr SRow kRows[] = {
        {0, {0, false, false}},  {1, {1, false, false}},  {2, {0, false, false}},  {3, {1, false, false}},
        {4, {2, false, false}},  {5, {3, false, false}},  {6, {0, true, false}},   {7, {1, true, false}},
        {8, {0, true, false}},   {9, {1, true, false}},   {10, {0, true, false}},  {11, {1, true, false}},
        {12, {2, true, false}},  {13, {0, true, false}},  {14, {1, true, false}},  {15, {0, true, false}},
        {16, {1, true, false}},  {17, {0, true, false}},  {18, {1, true, false}},  {19, {2, true, false}},
        {21, {0, false, true}},  {22, {1, false, true}},  {23, {2, false, true}},
    };
    for (const SRow& row : kRows)
        if (row.type == type)
            return row.cls;
    return {255, false, false};
}

BOOL CStatisticsCollection::HasVisibleTransaction(const CSplitsFilterData& filter) const
{
    const bool hideNaked = filter.GetHideNAKedTransactions() != 0;
    const bool hideNonData = filter.GetHideNonDataPackets() != 0;
    const bool hideIn = filter.GetHideInTransactions() != 0;
    const bool hideOut = filter.GetHideOutTransactions() != 0;
    const bool hideSetup = filter.GetHideSetupTransactions() != 0;
    constexpr BYTE kNak = 10;
    for (const CTransactionStatistic* r : m_transactions) {
        if (hideNaked && r->GetHandshake() == kNak)
            continue;
        if (!r->HasData() && hideNonData)
            continue;
        if (filter.IsEndpointFiltered(r->GetDeviceAddress(), r->GetEndpoint()))
            continue;
        const STransactionClass cls = ClassifyTransactionType(r->GetType());
        if (cls.preamble && filter.IsSpeedFiltered(r->GetSpeed()) && filter.IsSpeedFiltered(1) &&
            filter.IsSpeedFiltered(2))
            continue;
        if ((cls.kind == 0 && hideIn) || (cls.kind == 1 && hideOut) || (cls.kind == 2 && hideSetup))
            continue;
        return TRUE;
    }
    return FALSE;
}

void CStatisticsCollection::Serialize(CArchive& ar)
{
    // Set when loading finds an older form of the collection or a record.
    BOOL outdated = FALSE;
    if (ar.IsStoring()) {
        ar << m_wVersion << static_cast<DWORD>(m_bCollected) << static_cast<LONG>(m_nPage);
    } else {
        Clear();
        DWORD collected = 0;
        LONG page = -1;
        ar >> m_wVersion >> collected >> page;
        m_nPage = page;
        m_bCollected = m_wVersion == kCurrentVersion ? static_cast<BOOL>(collected) : FALSE;
        if (m_wVersion != kCurrentVersion)
            outdated = TRUE;
    }
    serializeList<CEventStatistic>(ar, m_events, CEventStatistic::kStoredSize, outdated);
    serializeList<CPacketStatistic>(ar, m_packets, CPacketStatistic::kStoredSize, outdated);
    // Records of version 0 lack the token-kind byte.
    serializeList<CTransactionStatistic>(ar, m_transactions, CTransactionStatistic::kStoredSize - 1, outdated);
    serializeList<CSplitStatistic>(ar, m_splits, CSplitStatistic::kStoredSize, outdated);
    serializeList<CTransferStatistic>(ar, m_transfers, CTransferStatistic::kStoredSize, outdated);
    serializeList<CErrorStatistic>(ar, m_errors, CErrorStatistic::kStoredSize, outdated);
    if (ar.IsStoring()) {
        ar << m_wLowestFrame << m_wHighestFrame << m_dStartTime << m_dEndTime << m_dwHighSpeedFrames
           << m_dwFullSpeedFrames << m_dwHighSpeedBytes << m_dwFullSpeedBytes;
        m_bOutdated = FALSE;
        return;
    }
    ar >> m_wLowestFrame >> m_wHighestFrame >> m_dStartTime >> m_dEndTime >> m_dwHighSpeedFrames >>
        m_dwFullSpeedFrames >> m_dwHighSpeedBytes >> m_dwFullSpeedBytes;
    m_bOutdated = outdated;
}

// --- page statistics (merge target) --------------------------------------------------------------

void CPageStatistics::ClearAll()
{
    Clear();
    m_bTimeRangeSet = FALSE;
}

void CPageStatistics::Merge(const CStatisticsCollection& other)
{
    if (&other == this)
        return;
    auto mergeList = [this](auto& into, int count, auto at) {
        for (int i = 0; i < count; ++i) {
            const auto* record = at(i);
            if (!record)
                continue;
            if (auto* found = findByKeys(into, *record))
                found->AddCounters(*record);
            else
                appendCopy(*record);
        }
    };
    mergeList(m_events, other.GetEventCount(), [&](int i) { return other.GetEventAt(i); });
    mergeList(m_packets, other.GetPacketCount(), [&](int i) { return other.GetPacketAt(i); });
    mergeList(m_transactions, other.GetTransactionCount(), [&](int i) { return other.GetTransactionAt(i); });
    mergeList(m_splits, other.GetSplitCount(), [&](int i) { return other.GetSplitAt(i); });
    mergeList(m_transfers, other.GetTransferCount(), [&](int i) { return other.GetTransferAt(i); });
    mergeList(m_errors, other.GetErrorCount(), [&](int i) { return other.GetErrorAt(i); });

    if (!m_bTimeRangeSet) {
        m_dStartTime = other.GetStartTime();
        m_dEndTime = other.GetEndTime();
        m_bTimeRangeSet = TRUE;
    } else {
        m_dStartTime = std::min(m_dStartTime, other.GetStartTime());
        m_dEndTime = std::max(m_dEndTime, other.GetEndTime());
    }
    m_dwHighSpeedFrames += other.GetFrameCount(0);
    m_dwFullSpeedFrames += other.GetFrameCount(1);
    m_dwHighSpeedBytes += other.GetFrameBytes(0);
    m_dwFullSpeedBytes += other.GetFrameBytes(1);
}

void CPageStatistics::Serialize(CArchive& ar)
{
    CStatisticsCollection::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_wReserved << static_cast<DWORD>(m_bTimeRangeSet);
        return;
    }
    DWORD flag = 0;
    ar >> m_wReserved >> flag;
    m_bTimeRangeSet = flag != 0 ? TRUE : FALSE;
}
