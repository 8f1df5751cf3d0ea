#include "app/capture/RawRecordDecoder.h"

#include "app/capture/CaptureBoard.h"
#include "app/capture/CaptureParameters.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/USBPacket.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr size_t kRecordSize = 8;

// Record kinds the decoder gives a meaning of their own.
constexpr int kKindData = 0;
constexpr int kKindFullEnd = 1;
constexpr int kKindIdle = 2;
constexpr int kKindTrailer = 5;
constexpr int kKindLowEnd = 9;
constexpr int kKindHighEnd = 13;

// Speed codes.
constexpr int kHigh = 0;
constexpr int kFull = 1;
constexpr int kLow = 2;
constexpr int kUnknown = 3;

// The EOP length of a packet whose end mark is the last record of a memory.
constexpr LONGLONG kFullSpeedLastEop = 40;  // one low-speed bit time, in ticks
constexpr LONGLONG kLowSpeedLastEop = 320;  // eight low-speed bit times

// Sampling-clock choices 0 to 3.
constexpr DWORD kHighRates[] = {2000000, 4000000, 6000000, 7500000};
constexpr DWORD kLowRates[] = {125000, 250000, 500000, 1000000};

inline int kindAt(const BYTE* records, DWORD i)
{
    return records[i * kRecordSize + 1] & 0x0F;
}

inline BYTE lowAt(const BYTE* records, DWORD i)
{
    return records[i * kRecordSize];
}

inline int subCode(BYTE low)
{
    return (low >> 2) & 0x0F;
}

// Records and error words are little-endian, read as host words.
static_assert(std::endian::native == std::endian::little, "records are read as host words");

// The signed 40-bit time stamp of a record: bits 16-55, the sign from bit
// 55.
inline LONGLONG timeAt(const BYTE* records, DWORD i)
{
    ULONGLONG v;
    std::memcpy(&v, records + static_cast<size_t>(i) * kRecordSize, sizeof v);
    return static_cast<LONGLONG>(v << 8) >> 24;
}

// Records that never become items: bus idle, and kind 8 with sub-code 8.
inline bool isSkipped(int kind, BYTE low)
{
    return kind == kKindIdle || (kind == 8 && subCode(low) == 8);
}

inline int eventCode(int kind, int sub)
{
    switch (kind) {
    case 3:
        return sub == 1 ? 17 : sub == 2 ? 18 : sub == 4 ? 19 : 3;
    case 7:
        return sub == 1 ? 26 : sub == 2 ? 27 : sub == 4 ? 28 : 7;
    case 8:
        return sub == 1 ? 22 : sub == 2 ? 23 : sub == 4 ? 24 : sub == 8 ? 25 : 8;
    case 14:
        return sub == 1 || sub == 4 ? 20 : sub == 2 ? 21 : 14;
    default:
        return kind;
    }
}

inline int lineSpeed(BYTE lowByte)
{
    // 3 high, 1 full, 0 and 2 low.
    return (lowByte & 3) == 3 ? kHigh : (lowByte & 3) == 1 ? kFull : kLow;
}

// The event code of any record: 0 for a data byte.
inline int recordCode(const BYTE* records, DWORD i)
{
    const int kind = kindAt(records, i);
    return kind == kKindData ? 0 : eventCode(kind, subCode(lowAt(records, i)));
}

// Kinds that the base-time search steps over: idle and end marks.
inline bool isBaseSkip(const BYTE* records, DWORD i)
{
    const int kind = kindAt(records, i);
    return kind == kKindIdle || kind == kKindFullEnd || kind == kKindLowEnd || kind == kKindTrailer ||
           kind == kKindHighEnd || (kind == 8 && (lowAt(records, i) & 252) == 32);
}

// Kinds of the records that make up packets.
inline bool isPacketRecord(int kind)
{
    return kind == kKindData || kind == kKindFullEnd || kind == kKindTrailer || kind == kKindLowEnd ||
           kind == kKindHighEnd;
}

// The item walk shared by counting and indexing: calls event(first) for a
// bus event and packet(first, dataRecords, speed) for a packet.
template <typename OnEvent, typename OnPacket>
void walkItems(const BYTE* records, DWORD n, int trailerLimit, OnEvent&& event, OnPacket&& packet)
{
    DWORD i = 0;
    while (i < n) {
        int kind = kindAt(records, i);
        if (kind != kKindData) {
            if (!isSkipped(kind, lowAt(records, i)))
                event(i);
            ++i;
            continue;
        }
        const DWORD first = i;
        do {
            ++i;
        } while (i < n && kindAt(records, i) == kKindData);
        const DWORD dataEnd = i;
        BYTE speed = kUnknown;
        if (i < n) {
            kind = kindAt(records, i);
            if (kind == kKindFullEnd) {
                speed = kFull;
                ++i;
            } else if (kind == kKindLowEnd) {
                speed = kLow;
                ++i;
            } else if (kind == kKindHighEnd) {
                speed = kHigh;
                ++i;
            } else if (kind == kKindTrailer) {
                speed = kHigh;
                int run = 0;
                while (i < n && run < trailerLimit && kindAt(records, i) == kKindTrailer) {
                    ++i;
                    ++run;
                }
                if (i < n && kindAt(records, i) == kKindHighEnd)
                    ++i;
            }
        }
        packet(first, dataEnd - first, speed);
    }
}

} // namespace

// --- construction --------------------------------------------------------------------

CRawRecordDecoder::CRawRecordDecoder()
{
    m_port2.trailerLimit = kTrailerLimitPort2;
    buildLatencies();
}

CRawRecordDecoder::~CRawRecordDecoder() = default;

int CRawRecordDecoder::GetEventCode(int kind, int sub)
{
    return eventCode(kind, sub);
}

int CRawRecordDecoder::GetLineSpeed(BYTE lowByte)
{
    return lineSpeed(lowByte);
}

// --- attaching -------------------------------------------------------------------------

void CRawRecordDecoder::freeIndexes()
{
    // The arrays keep their capacity: a decoder attached page after page
    // does not allocate again for pages of the same size.
    m_index1.clear();
    m_index2.clear();
    m_packets1.clear();
    m_packets2.clear();
    m_events1.clear();
    m_events2.clear();
    m_nEvents = m_nPackets = m_nItems = 0;
    m_nEvents1 = m_nPackets1 = m_nItems1 = 0;
    m_nEvents2 = m_nPackets2 = m_nItems2 = 0;
}

void CRawRecordDecoder::bind(CProtocolErrorRam* pErrors, CSamplingRam* pPort1, CSamplingRam* pPort2)
{
    freeIndexes();
    m_pErrors = pErrors;
    m_pPort1 = pPort1;
    m_pPort2 = pPort2;
    auto view = [](CSamplingRam* memory, SPortView& v) {
        v.records = memory && memory->IsAllocated() ? memory->GetBuffer() : nullptr;
        v.count = v.records ? static_cast<DWORD>(memory->GetRecordCount()) : 0;
    };
    view(pPort1, m_port1);
    view(pPort2, m_port2);
    // The error words read for port-1 records: those of the error memory,
    // word 0 belonging to the port-1 memory's base record.
    const bool words = pPort1 && pErrors && pErrors->IsAllocated();
    m_pErrorWords = words ? pErrors->GetBuffer() : nullptr;
    m_nErrorWords = words ? pErrors->GetRecordCount() : 0;
    m_nErrorBase = words ? pPort1->GetBaseRecord() : 0;
}

void CRawRecordDecoder::Attach(const SCaptureSettings& settings, const SCaptureBoard& board, CProtocolErrorRam* pErrors,
                               CSamplingRam* pPort1, CSamplingRam* pPort2)
{
    bind(pErrors, pPort1, pPort2);
    CAnalyzerHardware* hardware = board.hardware;

    // 1. Sampling flag and analyzer speed from the project.
    m_bSampling = static_cast<BOOL>(settings.externalClock);
    m_nAnalyzerSpeed = settings.analyzerSpeed;

    // 2. The sampling clock from the project's rate choice and rate list.
    const int choice = settings.clockChoice;
    const int list = settings.busSpeedCode;
    if (choice >= 0 && choice <= 3)
        m_nSamplingClock = (board.fixedSpeedBoard || list == 2) ? kLowRates[choice] : kHighRates[choice];
    else if (choice == 4)
        m_nSamplingClock = hardware ? hardware->GetTimeCounter() : 0;
    else
        m_nSamplingClock = 0;

    // 3. VBus values when the board measures them; the flag when the board
    // reports the data trigger.
    m_fVBusVoltage = -1.0f;
    m_fVBusCurrent = -1.0f;
    m_nVBusFlag = 0;
    if (hardware) {
        if (hardware->QueryLatchA())
            m_fVBusVoltage = hardware->GetCurrentChip().GetVBusThreshold();
        if (hardware->QueryLatchB())
            m_fVBusCurrent = hardware->GetCurrentChip().GetCurrentThreshold();
        m_nVBusFlag = hardware->IsPatternTriggerKind31() ? 1 : 0;
    }

    // 4. The base time.
    findBaseTime();
    buildLatencies();
}

void CRawRecordDecoder::AttachStored(const SCaptureParameters* pParameters, CProtocolErrorRam* pErrors,
                                     CSamplingRam* pPort1, CSamplingRam* pPort2)
{
    bind(pErrors, pPort1, pPort2);
    const SCaptureParameters defaults;
    const SCaptureParameters& p = pParameters ? *pParameters : defaults;
    m_fVBusVoltage = p.m_fVBusVoltage;
    m_fVBusCurrent = p.m_fVBusCurrent;
    m_nVBusFlag = static_cast<BYTE>(p.m_nVBusFlag);
    m_nSamplingClock = p.m_nSamplingClock;
    m_bSampling = static_cast<BOOL>(p.m_nSamplingFlag);
    findBaseTime();
    buildLatencies();
}

void CRawRecordDecoder::findBaseTime()
{
    m_nBaseTime = 0;
    if (!m_pPort1)
        return;
    const BYTE* records = m_port1.records;
    const LONGLONG n = m_port1.count;
    const int start = m_pPort1->GetTriggerRecord();
    if (start < 0) {
        // No trigger record: the base time stored with the memory.
        if (n > 0) {
            m_nBaseTime = m_pPort1->GetTriggerTime();
        } else {
            m_nBaseTime = -1;
            m_pPort1->SetTriggerTime(-1);
        }
        return;
    }
    // Forward past idle records and end marks to the item the trigger lies
    // in, or backwards from the last record when the forward search runs
    // past the end of the memory.
    LONGLONG i = start;
    while (i < n && isBaseSkip(records, static_cast<DWORD>(i)))
        ++i;
    if (i >= n) {
        i = n - 1;
        while (i >= 0 && isBaseSkip(records, static_cast<DWORD>(i)))
            --i;
    }
    if (i < 0)
        return;  // no record qualifies: no base time
    // Back to the first record of the data run the record lies in.
    while (i > 0 && kindAt(records, static_cast<DWORD>(i)) == kKindData &&
           kindAt(records, static_cast<DWORD>(i - 1)) == kKindData)
        --i;
    m_pPort1->SetTriggerRecord(static_cast<int>(i));
    m_nBaseTime = timeAt(records, static_cast<DWORD>(i));
}

// --- indexing ---------------------------------------------------------------------------

void CRawRecordDecoder::countPort(const SPortView& view, DWORD& packets, DWORD& events) const
{
    packets = 0;
    events = 0;
    if (!view.records)
        return;
    walkItems(
        view.records, view.count, view.trailerLimit, [&](DWORD) { ++events; },
        [&](DWORD, DWORD, BYTE) { ++packets; });
}

void CRawRecordDecoder::indexPort(const SPortView& view, std::vector<SItemEntry>& index, DWORD reserve) const
{
    index.clear();
    if (!view.records)
        return;
    index.reserve(reserve);
    walkItems(
        view.records, view.count, view.trailerLimit,
        [&](DWORD first) { index.push_back({first, 1, kEventEntry}); },
        [&](DWORD first, DWORD length, BYTE speed) {
            index.push_back({first, static_cast<LONG>(length), speed});
        });
}

void CRawRecordDecoder::buildLists(const std::vector<SItemEntry>& index, std::vector<DWORD>* packets,
                                   std::vector<DWORD>* events)
{
    if (packets)
        packets->clear();
    if (events)
        events->clear();
    for (DWORD item = 0; item < index.size(); ++item) {
        const bool isEvent = index[item].speed == kEventEntry;
        if (isEvent && events)
            events->push_back(item);
        else if (!isEvent && packets)
            packets->push_back(item);
    }
}

int CRawRecordDecoder::BuildIndexes(int request, BOOL reread)
{
    const bool index = request == 1 || request == 3 || request == 5 || request == 7;
    auto total = [this] {
        m_nItems1 = m_nPackets1 + m_nEvents1;
        m_nItems2 = m_nPackets2 + m_nEvents2;
        m_nEvents = m_nEvents1 + m_nEvents2;
        m_nPackets = m_nPackets1 + m_nPackets2;
        m_nItems = m_nItems1 + m_nItems2;
    };
    // A count on its own walks each memory once; when the index is built
    // too, the index walk counts as it goes, so no memory is walked twice.
    if (reread && !index) {
        countPort(m_port1, m_nPackets1, m_nEvents1);
        countPort(m_port2, m_nPackets2, m_nEvents2);
        total();
    }
    if (m_port1.count == 0 && m_port2.count == 0) {
        if (reread)
            freeIndexes();
        return 0;
    }
    if (!index)
        return 1;

    indexPort(m_port1, m_index1, m_nItems1);
    indexPort(m_port2, m_index2, m_nItems2);
    // The counts follow the index, so that reading never goes past it.
    auto recount = [](const std::vector<SItemEntry>& entries, DWORD& packets, DWORD& events) {
        events = static_cast<DWORD>(std::count_if(entries.begin(), entries.end(),
                                                  [](const SItemEntry& e) { return e.speed == kEventEntry; }));
        packets = static_cast<DWORD>(entries.size()) - events;
    };
    recount(m_index1, m_nPackets1, m_nEvents1);
    recount(m_index2, m_nPackets2, m_nEvents2);
    total();

    const bool packets = (request & 2) != 0;
    const bool events = (request & 4) != 0;
    if (packets || events) {
        buildLists(m_index1, packets ? &m_packets1 : nullptr, events ? &m_events1 : nullptr);
        buildLists(m_index2, packets ? &m_packets2 : nullptr, events ? &m_events2 : nullptr);
    }
    return 1;
}

DWORD CRawRecordDecoder::GetItemCount(int port) const
{
    return port == 1 ? m_nItems1 : port == 2 ? m_nItems2 : m_nItems;
}

DWORD CRawRecordDecoder::GetPacketCount(int port) const
{
    return port == 1 ? m_nPackets1 : port == 2 ? m_nPackets2 : m_nPackets;
}

DWORD CRawRecordDecoder::GetEventCount(int port) const
{
    return port == 1 ? m_nEvents1 : port == 2 ? m_nEvents2 : m_nEvents;
}

const CRawRecordDecoder::SItemEntry* CRawRecordDecoder::GetItemEntry(DWORD item, int port) const
{
    const std::vector<SItemEntry>* index = port == 1 ? &m_index1 : port == 2 ? &m_index2 : nullptr;
    if (!index || item >= index->size())
        return nullptr;
    return &(*index)[item];
}

// --- protocol errors ----------------------------------------------------------------------

int CRawRecordDecoder::GetErrorWordIndex(DWORD record) const
{
    if (!m_pPort1 || !m_pErrors || !m_pErrors->IsAllocated())
        return -1;
    if (record >= m_port1.count)
        return -1;
    const LONGLONG index = static_cast<LONGLONG>(record) - static_cast<LONGLONG>(m_pPort1->GetBaseRecord());
    if (index < 0 || index >= m_pErrors->GetRecordCount())
        return -1;
    return static_cast<int>(index);
}

inline DWORD CRawRecordDecoder::errorWords(DWORD from, DWORD to) const
{
    // The words of records [from, to) that have one: the range is cut to
    // the port-1 records and to the error memory's words once, then read.
    if (!m_pErrorWords)
        return 0;
    to = std::min(to, m_port1.count);
    const LONGLONG first = std::max<LONGLONG>(static_cast<LONGLONG>(from) - m_nErrorBase, 0);
    const LONGLONG last = std::min<LONGLONG>(static_cast<LONGLONG>(to) - m_nErrorBase, m_nErrorWords);
    if (first >= last)
        return 0;
    // A packet's words are as many as its records: four at a time.
    const BYTE* p = m_pErrorWords + first * 4;
    const BYTE* const end = m_pErrorWords + last * 4;
    ULONGLONG wide = 0;
    for (; end - p >= 16; p += 16) {
        ULONGLONG a, b;
        std::memcpy(&a, p, 8);
        std::memcpy(&b, p + 8, 8);
        wide |= a | b;
    }
    DWORD errors = static_cast<DWORD>(wide) | static_cast<DWORD>(wide >> 32);
    for (; p < end; p += 4) {
        DWORD w;
        std::memcpy(&w, p, 4);
        errors |= w;
    }
    return errors;
}

// --- record counts for the run engine --------------------------------------------------------

int CRawRecordDecoder::CountRecordsBack(const CSamplingRam* pMemory, int record) const
{
    if (!pMemory)
        return -1;
    const BYTE* records = pMemory->IsAllocated() ? pMemory->GetBuffer() : nullptr;
    const int n = records ? pMemory->GetRecordCount() : 0;
    if (record < 0 || record >= n || !isPacketRecord(kindAt(records, static_cast<DWORD>(record))))
        return 0;
    int count = 0;
    int i = record;
    while (i >= 0 && isPacketRecord(kindAt(records, static_cast<DWORD>(i)))) {
        ++count;
        --i;
    }
    return i < 0 ? count + 1 : count;
}

int CRawRecordDecoder::CountRecordsForward(const CSamplingRam* pMemory, int record) const
{
    if (!pMemory)
        return -1;
    const BYTE* records = pMemory->IsAllocated() ? pMemory->GetBuffer() : nullptr;
    const int n = records ? pMemory->GetRecordCount() : 0;
    int count = 1;
    for (int i = std::max(record + 1, 0); i < n && isPacketRecord(kindAt(records, static_cast<DWORD>(i))); ++i)
        ++count;
    return count;
}

// --- latency ------------------------------------------------------------------------------------

LONGLONG CRawRecordDecoder::sampledBits(double bits, double factor) const
{
    // Without a known clock there is nothing to convert.
    if (m_nSamplingClock == 0)
        return 0;
    return static_cast<LONGLONG>(bits * kTickClock / (factor * m_nSamplingClock));
}

LONGLONG CRawRecordDecoder::GetLatency(int kind, int speed, int code, int otherSpeed) const
{
    const bool s = m_bSampling != FALSE;
    auto bySpeed = [speed](LONGLONG high, LONGLONG full, LONGLONG low) -> LONGLONG {
        return speed == kHigh ? high : speed == kFull ? full : speed == kLow ? low : 0;
    };
    switch (kind) {
    case 0:
        if (s)
            return sampledBits(m_nAnalyzerSpeed == 0 ? 39.5 : 15.5);
        return bySpeed(5, 77, 620);
    case 1:
        return s ? sampledBits(7, 5) : 7;
    case 2:
        if (speed == kHigh) {
            if (code == 4)
                return s ? sampledBits(3) : 3;
            if (code == 5 || code == 13)
                return s ? sampledBits(3) : 4;
            return 0;
        }
        if (speed == kFull || speed == kLow) {
            switch (code) {
            case 0:
            case 11:
                return 122;
            case 1:
            case 5:
            case 9:
            case 13:
                return 4;
            case 2:
                return otherSpeed != 0 ? 65 : 0;
            case 4:
            case 6:
                return 7;
            case 12:
                return 12;
            default:
                return 0;
            }
        }
        return 0;
    case 4:
        return s ? sampledBits(15.5) : bySpeed(77, 77, 619);
    case 5:
    case 13:
        return s ? sampledBits(7.5) : 1;
    case 6:
        return s ? sampledBits(19, 5) + 1000 : bySpeed(198888, 1152, 1152);
    case 9:
        return s ? sampledBits(7, 5) : 56;
    case 11:
        return 400;
    case 12:
        return s ? sampledBits(10, 5) + 6 : bySpeed(16, 16, 86);
    case 15:
        return -31;
    case 20:
        return bySpeed(16320, 408, 51);
    case 21:
        return bySpeed(32640, 816, 102);
    case 26:
    case 27:
    case 28:
        return 480;
    default:
        return 0;
    }
}

void CRawRecordDecoder::buildLatencies()
{
    for (int code = 0; code < kLatencyCodes; ++code)
        for (int speed = 0; speed < 4; ++speed)
            m_latency[code][speed] = GetLatency(code, speed, 0, 0);
    for (int speed = 0; speed < 4; ++speed)
        for (int code = 0; code < kLatencyCodes; ++code)
            for (int other = 0; other < 2; ++other)
                m_idleLatency[speed][code][other] = GetLatency(kKindIdle, speed, code, other);
}

inline LONGLONG CRawRecordDecoder::latency(int kind, int speed, int code, int otherSpeed) const
{
    if (static_cast<unsigned>(kind) >= kLatencyCodes || static_cast<unsigned>(speed) >= 4)
        return GetLatency(kind, speed, code, otherSpeed);
    if (kind != kKindIdle)
        return m_latency[kind][speed];
    if (static_cast<unsigned>(code) >= kLatencyCodes)
        return GetLatency(kind, speed, code, otherSpeed);
    return m_idleLatency[speed][code][otherSpeed != 0 ? 1 : 0];
}

// --- reading ---------------------------------------------------------------------------------------

inline LONGLONG CRawRecordDecoder::followerLatency(const SPortView& view, const std::vector<SItemEntry>& index,
                                                   DWORD item, DWORD record, int itemCode, int itemSpeed) const
{
    const BYTE* records = view.records;
    if (kindAt(records, record) == kKindData) {
        // The start of the next packet, at that packet's speed: a data
        // byte carries no line-speed bits.
        const int speed = (item + 1 < index.size() && index[item + 1].first == record) ? index[item + 1].speed
                                                                                       : kUnknown;
        return latency(kKindData, speed, itemCode, itemSpeed);
    }
    return latency(recordCode(records, record), lineSpeed(lowAt(records, record)), itemCode, itemSpeed);
}

int CRawRecordDecoder::ReadItem(DWORD item, CUSBPacket* pPacket, int port)
{
    if (!pPacket || (port != 1 && port != 2))
        return 0;
    const std::vector<SItemEntry>& index = port == 1 ? m_index1 : m_index2;
    const SPortView& view = port == 1 ? m_port1 : m_port2;
    if (item >= index.size() || !view.records)
        return 0;

    const SItemEntry& entry = index[item];
    const BYTE* records = view.records;
    const DWORD n = view.count;
    const DWORD first = entry.first;
    const int firstKind = kindAt(records, first);
    const LONGLONG firstTime = timeAt(records, first);

    DWORD end = first + 1;     // one past the item's last record
    int itemCode = 0;          // the item's event code (a packet: its last record's)
    int itemSpeed = kUnknown;  // the item's speed
    LONGLONG startLatency = 0;
    LONGLONG eop = 0;

    if (firstKind != kKindData) {
        // A bus event.
        const BYTE low = lowAt(records, first);
        itemCode = eventCode(firstKind, subCode(low));
        itemSpeed = lineSpeed(low);
        pPacket->Reset();
        pPacket->GetPayload().Clear();
        pPacket->SetEOPLength(0);
        pPacket->SetEvent(itemCode);
        pPacket->SetSpeed(itemSpeed);
        const int prevCode = first > 0 ? recordCode(records, first - 1) : -1;
        const int prevSpeed = first > 0 ? lineSpeed(lowAt(records, first - 1)) : kUnknown;
        startLatency = latency(itemCode, itemSpeed, prevCode, prevSpeed);
    } else {
        // A packet: its data bytes, then its end mark or trailer.
        // The bytes are the low bytes of the data records, read in place.
        const DWORD length = static_cast<DWORD>(entry.length);
        itemSpeed = entry.speed;
        pPacket->SetWireBytes(records + first * kRecordSize, static_cast<int>(length), itemSpeed, kRecordSize);
        startLatency = latency(kKindData, itemSpeed, 0, itemSpeed);

        end = first + length;
        DWORD recordsEnd = end;  // past the data and trailer records
        int raw = 0;
        if (itemSpeed != kUnknown && end < n) {
            const DWORD mark = end;
            const int markKind = kindAt(records, mark);
            if (markKind == kKindTrailer) {
                // A high-speed trailer run, closed by an end mark when one
                // follows; its bytes become the raw trailer.
                DWORD i = mark;
                while (i < n && static_cast<int>(i - mark) < view.trailerLimit && kindAt(records, i) == kKindTrailer) {
                    if (raw < kTrailerBytes)
                        m_trailer[raw++] = lowAt(records, i);
                    ++i;
                }
                const DWORD afterRun = i;
                if (i < n && kindAt(records, i) == kKindHighEnd) {
                    if (raw < kTrailerBytes)
                        m_trailer[raw++] = lowAt(records, i);
                    ++i;
                }
                end = recordsEnd = i;
                itemCode = recordCode(records, end - 1);
                // From the first trailer record to the record after the run.
                const LONGLONG eopStart = timeAt(records, mark) - 1;
                if (afterRun < n) {
                    eop = timeAt(records, afterRun) + 1 -
                          followerLatency(view, index, item, afterRun, itemCode, itemSpeed) - eopStart;
                } else {
                    eop = timeAt(records, afterRun - 1) + 1 - eopStart;
                }
            } else {
                // An end mark: kind 1, 9 or 13.
                end = mark + 1;
                itemCode = markKind;
                if (markKind == kKindHighEnd) {
                    m_trailer[raw++] = lowAt(records, mark);
                    recordsEnd = end;
                }
                const LONGLONG eopStart = timeAt(records, mark) - latency(markKind, itemSpeed, itemCode, itemSpeed);
                if (end < n)
                    eop = timeAt(records, end) - 4 - eopStart;
                else if (itemSpeed == kFull)
                    eop = kFullSpeedLastEop;
                else if (itemSpeed == kLow)
                    eop = kLowSpeedLastEop;
            }
        }
        if (raw > 0)
            pPacket->SetRawBytes(m_trailer, raw);

        // Protocol errors: the words of the packet's own records, of the
        // next two records at full and low speed (one otherwise) and of the
        // idle records right after those. Only port-1 records have words.
        if (port == 1 && m_pErrorWords) {
            const DWORD next = (itemSpeed == kFull || itemSpeed == kLow) ? 2 : 1;
            DWORD r = std::min(recordsEnd + next, n);
            while (r < n && kindAt(records, r) == kKindIdle)
                ++r;
            pPacket->AddErrors(errorWords(first, r));
        }
    }

    // The trigger mark and the measurements go to the item at the base time.
    if (port == 1 && firstTime == m_nBaseTime) {
        pPacket->SetTrigger(TRUE);
        const bool voltage = m_fVBusVoltage != -1.0f;
        const bool current = m_fVBusCurrent != -1.0f;
        pPacket->SetVBusVoltage(voltage ? m_fVBusVoltage : 0.0f);
        pPacket->SetVBusVoltagePresent(voltage);
        pPacket->SetVBusCurrent(current ? m_fVBusCurrent : 0.0f);
        pPacket->SetVBusCurrentPresent(current);
        pPacket->SetVBusFlag(m_nVBusFlag != 0);
    } else {
        pPacket->ClearTrigger();
        pPacket->SetVBusVoltagePresent(FALSE);
        pPacket->SetVBusCurrentPresent(FALSE);
        pPacket->SetVBusFlag(FALSE);
    }

    pPacket->SetPort(port);
    pPacket->SetTimeClock(kTickClock);
    pPacket->SetSamplingMode(m_bSampling ? TRUE : FALSE);
    pPacket->SetSamplingClock(m_bSampling ? m_nSamplingClock : 0);

    // Start at the first record less its latency; end at the record after
    // the item less the latency of that record. The board stamps every
    // record its latency after the bus event began, the record that carries
    // the base time too, so every item, the first included, takes its
    // latency off. Times count from the base time, the raw stamp of that
    // record, which every page of the trace shares: the item that carries
    // it begins its latency before it.
    const LONGLONG start = firstTime - startLatency;
    LONGLONG endTime;
    if (end < n) {
        endTime = timeAt(records, end) - followerLatency(view, index, item, end, itemCode, itemSpeed);
    } else if (firstKind != kKindData) {
        endTime = start;  // an event at the end of the memory: length unknown
    } else {
        // A packet at the end of the memory ends with its end mark's signal.
        const DWORD last = end - 1;
        const int lastKind = kindAt(records, last);
        endTime = timeAt(records, last);
        if (lastKind == kKindFullEnd || lastKind == kKindLowEnd)
            endTime = endTime - latency(lastKind, itemSpeed, itemCode, itemSpeed) + eop;
        else if (lastKind == kKindHighEnd || lastKind == kKindTrailer)
            endTime -= latency(lastKind, itemSpeed, itemCode, itemSpeed);
    }

    pPacket->SetTimeTicks(start - m_nBaseTime);
    pPacket->SetDurationTicks(endTime - start);
    if (firstKind == kKindData)
        pPacket->SetEOPTicks(eop);
    return 1;
}
