/*
 * Counts what a capture holds (bus events, packets, transactions, splits, control transfers, error
 * bits), with durations, and keeps device records by address and endpoint. The builder feeds the
 * counters from built transfers or from a walk over transaction facts; both paths meet in the same
 * counting functions, so one set of rules decides. Address, endpoint and handshake class are
 * builder state carried from packet to packet, which makes the order of counting matter. A page
 * runs BeginPage, then the additions, with EndVisits closing a walk, then EndPage; RefreshSummary
 * afterwards condenses the counters into presence masks.
 */
#include "app/capture/TraceContentStatistics.h"

#include "app/capture/CountedValues.h"
#include "app/capture/SplitTransferBuilder.h"
#include "app/capture/TransferList.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "platform/Archive.h"

#include <cstdint>
#include <tuple>
#include <utility>

namespace {

// The event codes of the event table, by index.
constexpr int kEventCodes[CTraceContentStatistics::kEventCodeCount] = {1,  2,  4,  6,  11, 12, 15, 7, 17,
                                                                        18, 19, 22, 23, 24, 20, 21, 29};
// Index of the event sequence code (29) in the table.
constexpr int kSequenceIndex = 16;

// The fewest bytes a stored device record takes: version, two empty texts,
// endpoint, address and kind.
constexpr ULONGLONG kMinDeviceRecord = 7;

// The arrays indexed by speed rely on this test, since an item without a known speed arrives as -1
// and would otherwise index in front of them.
bool isSpeed(int speed)
{
    return speed >= 0 && speed < CTraceContentStatistics::kSpeedCount;
}

// Ports are numbered from 1 while the arrays start at 0, so code that passes this test indexes
// with port - 1.
bool isPort(int port)
{
    return port == 1 || port == 2;
}

// Seconds that count: a negative duration (an empty item) counts as none.
double positive(double seconds)
{
    return seconds > 0.0 ? seconds : 0.0;
}

// The handshake class a packet sets, or -1 when it sets none.
int handshakeClassOf(int pid)
{
    // The class numbers are indexes into the handshake dimension of the transaction counters.
    // Class 1, NAK, is also tested as a plain number by HasNakTransactions, countTransaction and
    // RefreshSummary, so renumbering has to reach those places too.
    switch (pid) {
    case CUSBPacket::PidAck:
        return 0;
    case CUSBPacket::PidNak:
        return 1;
    case CUSBPacket::PidStall:
        return 2;
    case CUSBPacket::PidNyet:
        return 3;
    case CUSBPacket::PidPre:
        return 4;
    default:
        return -1;
    }
}

// The event-table index a bus event of another transaction counts at.
int eventIndexForCode(int code)
{
    // Three codes missing from the table are counted together with code 7: code 27 becomes 7,
    // which EventIndexOf finds at index 7.
    if (code == 26 || code == 27 || code == 28)
        code = 7;
    const int index = CTraceContentStatistics::EventIndexOf(code);
    if (index >= 0)
        return index;
    // Codes 5, 9 and 13 have no entry of their own and share slot 0 with code 1.
    if (code == 1 || code == 5 || code == 9 || code == 13)
        return 0;
    // CountEvent takes -1 as an event without a slot of its own; it can still enter the port total
    // there.
    return -1;
}

} // namespace

// --- device records ---------------------------------------------------------------------------

CTraceDeviceStatistics::CTraceDeviceStatistics() = default;

CTraceDeviceStatistics::CTraceDeviceStatistics(BYTE kind, BYTE address, BYTE endpoint)
    : m_nEndpoint(endpoint), m_nAddress(address), m_nKind(kind)
{
}

CTraceDeviceStatistics::~CTraceDeviceStatistics() = default;

// The counter table is allocated on first use, so split and transfer records, which have no use
// for it, stay small. Const readers must test the pointer instead of calling this.
CTraceDeviceStatistics::TransactionCounters& CTraceDeviceStatistics::transactionCounters()
{
    if (!m_pTransactions)
        m_pTransactions = std::make_unique<TransactionCounters>();
    return *m_pTransactions;
}

DWORD CTraceDeviceStatistics::GetTransactionCount(int type, int speed, int handshakeClass) const
{
    // A record that has not counted a transaction has no table yet, so a missing table reads as
    // zero, just like an index out of range.
    if (!m_pTransactions || type < 0 || type >= kTypeCount || !isSpeed(speed) || handshakeClass < 0 ||
        handshakeClass >= kHandshakeClassCount)
        return 0;
    return m_pTransactions->count[type][speed][handshakeClass];
}

double CTraceDeviceStatistics::GetTransactionTime(int type, int speed) const
{
    if (!m_pTransactions || type < 0 || type >= kTypeCount || !isSpeed(speed))
        return 0.0;
    return m_pTransactions->time[type][speed];
}

// Adds one transaction to its type, speed and handshake class. Time is kept per type and speed
// without the class, so the times of acknowledged and refused transactions cannot be told apart
// later.
void CTraceDeviceStatistics::AddTransaction(int type, int speed, int handshakeClass, double seconds)
{
    // The range test stands before the table is fetched, so a refused call does not allocate one.
    if (type < 0 || type >= kTypeCount || !isSpeed(speed) || handshakeClass < 0 ||
        handshakeClass >= kHandshakeClassCount)
        return;
    TransactionCounters& counters = transactionCounters();
    ++counters.count[type][speed][handshakeClass];
    counters.time[type][speed] += seconds;
}

DWORD CTraceDeviceStatistics::GetSplitCount(int splitType, BOOL successful) const
{
    if (splitType < 0 || splitType >= kSplitTypeCount)
        return 0;
    // Slot 0 holds the successful splits and slot 1 the others; AddSplit and the stored record use
    // the same order.
    return m_splitCount[splitType][successful ? 0 : 1];
}

double CTraceDeviceStatistics::GetSplitTime(int splitType) const
{
    return (splitType >= 0 && splitType < kSplitTypeCount) ? m_splitTime[splitType] : 0.0;
}

// Successful and failed splits have separate counts but share one time: a good split of 2 ms and a
// failed one of 3 ms leave counts 1 and 1 and a time of 5 ms.
void CTraceDeviceStatistics::AddSplit(int splitType, BOOL successful, double seconds)
{
    if (splitType < 0 || splitType >= kSplitTypeCount)
        return;
    ++m_splitCount[splitType][successful ? 0 : 1];
    m_splitTime[splitType] += seconds;
}

DWORD CTraceDeviceStatistics::GetSpeedCount(int speed) const
{
    return isSpeed(speed) ? m_speedCount[speed] : 0;
}

double CTraceDeviceStatistics::GetSpeedTime(int speed) const
{
    return isSpeed(speed) ? m_speedTime[speed] : 0.0;
}

void CTraceDeviceStatistics::AddSpeed(int speed, double seconds)
{
    if (!isSpeed(speed))
        return;
    ++m_speedCount[speed];
    m_speedTime[speed] += seconds;
}

// Adds the counters of another record to this one. Key, kind, version and texts stay as they are,
// so the caller has to pair records of the same kind, address and endpoint, as
// CTraceContentStatistics::Add does.
void CTraceDeviceStatistics::Add(const CTraceDeviceStatistics& other)
{
    // Without a table on the other side there is nothing to add, and skipping the step avoids
    // allocating an empty table here.
    if (other.m_pTransactions) {
        TransactionCounters& counters = transactionCounters();
        for (int t = 0; t < kTypeCount; ++t) {
            for (int s = 0; s < kSpeedCount; ++s) {
                for (int h = 0; h < kHandshakeClassCount; ++h)
                    counters.count[t][s][h] += other.m_pTransactions->count[t][s][h];
                counters.time[t][s] += other.m_pTransactions->time[t][s];
            }
        }
    }
    for (int t = 0; t < kSplitTypeCount; ++t) {
        m_splitCount[t][0] += other.m_splitCount[t][0];
        m_splitCount[t][1] += other.m_splitCount[t][1];
        m_splitTime[t] += other.m_splitTime[t];
    }
    for (int s = 0; s < kSpeedCount; ++s) {
        m_speedCount[s] += other.m_speedCount[s];
        m_speedTime[s] += other.m_speedTime[s];
    }
}

// Number of transaction types in a stored record: 24 for version 0, 28 for version 1, 32 from
// version 2 on. Reading a different number would shift every later field of the archive.
int CTraceDeviceStatistics::typeCountOfVersion() const
{
    return m_nVersion >= 2 ? 32 : m_nVersion == 1 ? 28 : 24;
}

// Split records grew once, from 8 types to 10 with version 1; version 2 changed nothing here.
int CTraceDeviceStatistics::splitTypeCountOfVersion() const
{
    return m_nVersion >= 1 ? 10 : 8;
}

// Stores or loads one record: a common head, then a body whose layout depends on the kind and the
// version. Both directions run through the same loops, so the order of calls is the stored format
// and must not change.
void CTraceDeviceStatistics::Serialize(CArchive& ar)
{
    // Version and kind have to be in place before the body, because they choose the branch and the
    // loop limits below. When storing, the record's own version is written, so a record loaded as
    // version 0 is stored again with 24 types.
    if (ar.IsStoring())
        ar << m_nVersion << m_strText1 << m_strText2 << m_nEndpoint << m_nAddress << m_nKind;
    else
        ar >> m_nVersion >> m_strText1 >> m_strText2 >> m_nEndpoint >> m_nAddress >> m_nKind;

    auto pair = [&ar](DWORD& count, double& time) {
        if (ar.IsStoring())
            ar << count << time;
        else
            ar >> count >> time;
    };

    switch (m_nKind) {
    case KindTransaction: {
        const int types = typeCountOfVersion();
        TransactionCounters& counters = transactionCounters();
        // The stream runs by speed, then type, then handshake class, while the table in memory is
        // indexed by type first. The indexes are swapped on purpose here and the loops must keep
        // this nesting.
        for (int s = 0; s < kSpeedCount; ++s) {
            pair(m_speedCount[s], m_speedTime[s]);
            for (int t = 0; t < types; ++t) {
                // The type's time follows each handshake class's count; the
                // last one read is kept.
                for (int h = 0; h < kHandshakeClassCount; ++h)
                    pair(counters.count[t][s][h], counters.time[t][s]);
            }
        }
        break;
    }
    case KindSplit: {
        const int types = splitTypeCountOfVersion();
        for (int t = 0; t < types; ++t) {
            // The one split time is written after both counts. On loading, the second value
            // overwrites the first, which is harmless as both were stored from the same field.
            pair(m_splitCount[t][0], m_splitTime[t]);
            pair(m_splitCount[t][1], m_splitTime[t]);
        }
        break;
    }
    case KindTransfer:
        for (int s = 0; s < kSpeedCount; ++s)
            pair(m_speedCount[s], m_speedTime[s]);
        break;
    // An unknown kind has no body. When loading, serializeDevices then rejects the record because
    // its kind differs from that of the list.
    default:
        break;
    }
}

// --- statistics --------------------------------------------------------------------------------

CTraceContentStatistics::CTraceContentStatistics() = default;

// The device lists hold plain pointers that this object owns, so emptying the arrays alone would
// leak the records.
CTraceContentStatistics::~CTraceContentStatistics()
{
    RemoveDevices(CTraceDeviceStatistics::KindTransfer);
    RemoveDevices(CTraceDeviceStatistics::KindSplit);
    RemoveDevices(CTraceDeviceStatistics::KindTransaction);
}

// Returns the object to its starting state: devices freed, lists emptied, counters zeroed.
// Pointers obtained from FindDevice or GetDevices are dangling afterwards.
void CTraceContentStatistics::RemoveAll()
{
    RemoveDevices(CTraceDeviceStatistics::KindTransfer);
    RemoveDevices(CTraceDeviceStatistics::KindSplit);
    RemoveDevices(CTraceDeviceStatistics::KindTransaction);
    for (CDWordArray& list : m_errorLists)
        list.RemoveAll();
    for (int g = 0; g < 3; ++g) {
        for (int i = 0; i < kGroupSizes[g]; ++i)
            GetGroupArray(g, i)->RemoveAll();
    }
    m_nPageIndex = -1;
    // The range starts inverted, with the lowest end at its marker and the highest at 0, so that
    // the first frame can set both ends. EndPage recognizes a page without frames by this same
    // pair.
    m_wLowestFrame = CTraceContentSummary::kNoLowestFrame;
    m_wHighestFrame = 0;
    for (int p = 0; p < 2; ++p) {
        m_dwPortEvents[p] = 0;
        m_dPortEventTime[p] = 0.0;
        for (int k = 0; k < kEventSlots; ++k) {
            m_dwEventCount[k][p] = 0;
            m_dEventTime[k][p] = 0.0;
        }
        for (int s = 0; s < kSpeedCount; ++s) {
            m_dwPortPackets[p][s] = 0;
            m_dPortPacketTime[p][s] = 0.0;
            for (int n = 0; n < kPidCount; ++n) {
                m_dwPacketCount[p][s][n] = 0;
                m_dPacketTime[p][s][n] = 0.0;
            }
        }
    }
    for (int s = 0; s < kSpeedCount; ++s) {
        m_dwControlCount[s] = 0;
        m_dControlTime[s] = 0.0;
        m_dwTransactionCount[s] = 0;
        m_dTransactionTime[s] = 0.0;
    }
    m_dwSplitCount = 0;
    m_dSplitTime = 0.0;
}

// Inverse of EventIndexOf: index 16 gives code 29, and code 29 gives index 16. Outside the table
// the result is -1, which must not be used as a shift count or an index.
int CTraceContentStatistics::EventCodeAt(int index)
{
    return (index >= 0 && index < kEventCodeCount) ? kEventCodes[index] : -1;
}

int CTraceContentStatistics::EventIndexOf(int code)
{
    for (int i = 0; i < kEventCodeCount; ++i) {
        if (kEventCodes[i] == code)
            return i;
    }
    return -1;
}

DWORD CTraceContentStatistics::GetPortEventCount(int port) const
{
    return isPort(port) ? m_dwPortEvents[port - 1] : 0;
}

double CTraceContentStatistics::GetPortEventTime(int port) const
{
    return isPort(port) ? m_dPortEventTime[port - 1] : 0.0;
}

DWORD CTraceContentStatistics::GetEventCount(int index, int port) const
{
    return (index >= 0 && index < kEventSlots && isPort(port)) ? m_dwEventCount[index][port - 1] : 0;
}

double CTraceContentStatistics::GetEventTime(int index, int port) const
{
    return (index >= 0 && index < kEventSlots && isPort(port)) ? m_dEventTime[index][port - 1] : 0.0;
}

DWORD CTraceContentStatistics::GetControlTransferCount(int speed) const
{
    return isSpeed(speed) ? m_dwControlCount[speed] : 0;
}

double CTraceContentStatistics::GetControlTransferTime(int speed) const
{
    return isSpeed(speed) ? m_dControlTime[speed] : 0.0;
}

DWORD CTraceContentStatistics::GetPortPacketCount(int port, int speed) const
{
    return (isPort(port) && isSpeed(speed)) ? m_dwPortPackets[port - 1][speed] : 0;
}

double CTraceContentStatistics::GetPortPacketTime(int port, int speed) const
{
    return (isPort(port) && isSpeed(speed)) ? m_dPortPacketTime[port - 1][speed] : 0.0;
}

DWORD CTraceContentStatistics::GetTransactionCount(int speed) const
{
    return isSpeed(speed) ? m_dwTransactionCount[speed] : 0;
}

double CTraceContentStatistics::GetTransactionTime(int speed) const
{
    return isSpeed(speed) ? m_dTransactionTime[speed] : 0.0;
}

DWORD CTraceContentStatistics::GetPacketCount(int port, int speed, int pid) const
{
    // PIDs count from 1, so PID 5 is kept in slot 4; 0, the value of a packet without a PID, has
    // no slot.
    if (!isPort(port) || !isSpeed(speed) || pid < 1 || pid > kPidCount)
        return 0;
    return m_dwPacketCount[port - 1][speed][pid - 1];
}

double CTraceContentStatistics::GetPacketTime(int port, int speed, int pid) const
{
    if (!isPort(port) || !isSpeed(speed) || pid < 1 || pid > kPidCount)
        return 0.0;
    return m_dPacketTime[port - 1][speed][pid - 1];
}

// Counts an event in the port total, in its slot, or in both. The two parts are independent: an
// index of -1 with inPortTotal set raises the port total alone, and a valid index with it clear
// raises the slot alone.
void CTraceContentStatistics::CountEvent(int index, int port, double seconds, BOOL inPortTotal)
{
    if (!isPort(port))
        return;
    if (inPortTotal) {
        ++m_dwPortEvents[port - 1];
        m_dPortEventTime[port - 1] += seconds;
    }
    if (index >= 0 && index < kEventSlots) {
        ++m_dwEventCount[index][port - 1];
        m_dEventTime[index][port - 1] += seconds;
    }
}

// Raises the PID counter and the port total of the speed together behind one range test, so the
// total stays the sum of the PID counters as long as packets are counted through here.
void CTraceContentStatistics::CountPacket(int port, int speed, int pid, double seconds)
{
    if (!isPort(port) || !isSpeed(speed) || pid < 1 || pid > kPidCount)
        return;
    ++m_dwPacketCount[port - 1][speed][pid - 1];
    m_dPacketTime[port - 1][speed][pid - 1] += seconds;
    ++m_dwPortPackets[port - 1][speed];
    m_dPortPacketTime[port - 1][speed] += seconds;
}

void CTraceContentStatistics::CountTransaction(int speed, double seconds)
{
    if (!isSpeed(speed))
        return;
    ++m_dwTransactionCount[speed];
    m_dTransactionTime[speed] += seconds;
}

void CTraceContentStatistics::CountSplit(double seconds)
{
    ++m_dwSplitCount;
    m_dSplitTime += seconds;
}

void CTraceContentStatistics::CountControlTransfer(int speed, double seconds)
{
    if (!isSpeed(speed))
        return;
    ++m_dwControlCount[speed];
    m_dControlTime[speed] += seconds;
}

// Keeps the number of occurrences in the first element of the bit's list. The list stays empty
// until the bit first occurs, and that emptiness is what HasErrorKind and RefreshSummary read as
// absence.
void CTraceContentStatistics::CountErrorBit(int bit)
{
    if (bit < 0 || bit >= kErrorBits)
        return;
    CDWordArray& list = m_errorLists[bit];
    if (list.IsEmpty())
        list.Add(1);
    else
        ++list[0];
}

// The two tests are separate, not an else chain, because the first frame of a page has to move
// both ends: starting from the empty range, frame 5 gives 5 to 5, and frame 3 then gives 3 to 5.
void CTraceContentStatistics::WidenFrameRange(WORD frame)
{
    if (frame < m_wLowestFrame)
        m_wLowestFrame = frame;
    if (frame > m_wHighestFrame)
        m_wHighestFrame = frame;
}

// Maps a kind to its list. Whatever is neither a transfer nor a split kind ends up at the
// transaction list, so callers should pass one of the three kinds.
CTraceDeviceStatisticsArray& CTraceContentStatistics::devicesOf(BYTE kind)
{
    switch (kind) {
    case CTraceDeviceStatistics::KindTransfer:
        return m_transferDevices;
    case CTraceDeviceStatistics::KindSplit:
        return m_splitDevices;
    default:
        return m_transactionDevices;
    }
}

const CTraceDeviceStatisticsArray& CTraceContentStatistics::GetDevices(BYTE kind) const
{
    // The cast lets both access paths share one switch; devicesOf itself changes nothing. The
    // caller gets the live list, not a copy, so it must not hold on to its elements across
    // RemoveDevices.
    return const_cast<CTraceContentStatistics*>(this)->devicesOf(kind);
}

// Linear search for an address and endpoint within one kind; the first match wins. Null means that
// nothing was counted under this key. The object keeps ownership of the returned record.
CTraceDeviceStatistics* CTraceContentStatistics::FindDevice(BYTE kind, BYTE address, BYTE endpoint) const
{
    for (CTraceDeviceStatistics* device : GetDevices(kind)) {
        if (device->GetAddress() == address && device->GetEndpoint() == endpoint)
            return device;
    }
    return nullptr;
}

// The way to obtain a record for counting: searching before adding keeps address and endpoint
// unique within a kind, so the counts of one device are not spread over two records.
CTraceDeviceStatistics* CTraceContentStatistics::FindOrAddDevice(BYTE kind, BYTE address, BYTE endpoint)
{
    if (CTraceDeviceStatistics* found = FindDevice(kind, address, endpoint))
        return found;
    auto* device = new CTraceDeviceStatistics(kind, address, endpoint);
    devicesOf(kind).Add(device);
    return device;
}

// Deletes the records first and empties the array afterwards, leaving no pointer to a freed record
// in the list.
void CTraceContentStatistics::RemoveDevices(BYTE kind)
{
    CTraceDeviceStatisticsArray& devices = devicesOf(kind);
    for (CTraceDeviceStatistics* device : devices)
        delete device;
    devices.RemoveAll();
}

const CDWordArray& CTraceContentStatistics::GetErrorList(int bit) const
{
    // Returning a reference needs an object that outlives the call, hence a static empty list for
    // a bit out of range.
    static const CDWordArray empty;
    return (bit >= 0 && bit < kErrorBits) ? m_errorLists[bit] : empty;
}

CDWordArray& CTraceContentStatistics::GetErrorList(int bit)
{
    // The writable form must name a real list, so a bit out of range gives the list of bit 0.
    // Check the bit before writing through the result.
    return m_errorLists[(bit >= 0 && bit < kErrorBits) ? bit : 0];
}

// The three groups hold 4, 5 and 7 lists. Null marks an index outside the group, which
// HasErrorKind depends on because it passes bit numbers that can be larger than a group.
CDWordArray* CTraceContentStatistics::GetGroupArray(int group, int i)
{
    switch (group) {
    case 0:
        return (i >= 0 && i < 4) ? &m_group4[i] : nullptr;
    case 1:
        return (i >= 0 && i < 5) ? &m_group5[i] : nullptr;
    case 2:
        return (i >= 0 && i < 7) ? &m_group7[i] : nullptr;
    default:
        return nullptr;
    }
}

const CDWordArray* CTraceContentStatistics::GetGroupArray(int group, int i) const
{
    return const_cast<CTraceContentStatistics*>(this)->GetGroupArray(group, i);
}

// --- presence queries ---------------------------------------------------------------------------

BOOL CTraceContentStatistics::IsAddressPresent(int address) const
{
    // Transaction records are asked because they exist for the addresses of ordinary transactions,
    // whereas transfer records cover control transfers alone.
    for (const CTraceDeviceStatistics* device : m_transactionDevices) {
        if (device->GetAddress() == address)
            return TRUE;
    }
    return FALSE;
}

BOOL CTraceContentStatistics::IsSpeedPresent(int speed) const
{
    if (!isSpeed(speed))
        return FALSE;
    return (m_dwPortPackets[0][speed] != 0 || m_dwPortPackets[1][speed] != 0) ? TRUE : FALSE;
}

BOOL CTraceContentStatistics::IsPortPresent(int port) const
{
    if (!isPort(port))
        return FALSE;
    if (m_dwPortEvents[port - 1] != 0)
        return TRUE;
    for (int s = 0; s < kSpeedCount; ++s) {
        if (m_dwPortPackets[port - 1][s] != 0)
            return TRUE;
    }
    // The slots are looked at as well as the port total, since an event counted with inPortTotal
    // off, such as an event sequence, leaves the total at zero.
    for (int k = 0; k < kEventSlots; ++k) {
        if (m_dwEventCount[k][port - 1] != 0)
            return TRUE;
    }
    return FALSE;
}

// Tries each speed and handshake class of the type in the transaction records. A type out of range
// gives FALSE, because GetTransactionCount answers 0 for it.
BOOL CTraceContentStatistics::IsTransactionTypePresent(int type) const
{
    for (const CTraceDeviceStatistics* device : m_transactionDevices) {
        for (int s = 0; s < kSpeedCount; ++s) {
            for (int h = 0; h < CTraceDeviceStatistics::kHandshakeClassCount; ++h) {
                if (device->GetTransactionCount(type, s, h) != 0)
                    return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL CTraceContentStatistics::IsEventIndexPresent(int index) const
{
    if (index < 0 || index >= kEventSlots)
        return FALSE;
    return (m_dwEventCount[index][0] != 0 || m_dwEventCount[index][1] != 0) ? TRUE : FALSE;
}

// Takes a PID index counted from 0 and adds 1 for GetPacketCount, so n = 4 asks for PID 5.
BOOL CTraceContentStatistics::IsPidPresent(int n) const
{
    for (int p = 1; p <= 2; ++p) {
        for (int s = 0; s < kSpeedCount; ++s) {
            if (GetPacketCount(p, s, n + 1) != 0)
                return TRUE;
        }
    }
    return FALSE;
}

BOOL CTraceContentStatistics::HasNakTransactions() const
{
    for (const CTraceDeviceStatistics* device : m_transactionDevices) {
        for (int t = 0; t < CTraceDeviceStatistics::kTypeCount; ++t) {
            for (int s = 0; s < kSpeedCount; ++s) {
                if (device->GetTransactionCount(t, s, 1) != 0)
                    return TRUE;
            }
        }
    }
    return FALSE;
}

// Tells whether an error was recorded, given as a mask with a single bit set. Mask 8 gives bit 3;
// a mask of 0 or with two bits set matches no bit and gives FALSE.
BOOL CTraceContentStatistics::HasErrorKind(DWORD bitValue, int kind) const
{
    int bit = -1;
    for (int b = 0; b < kErrorBits; ++b) {
        if (bitValue == (1u << b)) {
            bit = b;
            break;
        }
    }
    if (bit < 0)
        return FALSE;
    // Kinds 1, 2 and 3 ask the 7-, 4- and 5-array groups.
    const CDWordArray* array = nullptr;
    switch (kind) {
    case 0:
        return m_errorLists[bit].IsEmpty() ? FALSE : TRUE;
    case 1:
        // The bit number serves as index within the group. Bit 5 exists in the group of 7 but
        // gives null in the groups of 4 and 5, and the null test at the end turns that into FALSE.
        array = GetGroupArray(2, bit);
        break;
    case 2:
        array = GetGroupArray(0, bit);
        break;
    case 3:
        array = GetGroupArray(1, bit);
        break;
    default:
        return FALSE;
    }
    return (array && !array->IsEmpty()) ? TRUE : FALSE;
}

// --- adding ----------------------------------------------------------------------------------------

void CTraceContentStatistics::insertValues(CDWordArray& into, const CDWordArray& from)
{
    // Inserting into the list that is being iterated would disturb the loop, so a list is not
    // merged with itself.
    if (from.IsEmpty() || &into == &from)
        return;
    // The place of insertion is judged by the first value of the source list, not by the value
    // being inserted. Merging 4, 2 into a list holding 5 passes 5 for the first value and 5, 4 for
    // the second, giving 5, 4, 2.
    const DWORD first = from[0];
    for (DWORD value : from) {
        INT_PTR at = 0;
        while (at < into.GetSize() && into[at] >= first)
            ++at;
        into.InsertAt(at, value);
    }
}

// Adds another set of statistics to this one: plain counters by sum, error and group lists through
// insertValues, device records by key. The other object keeps its records, since their values are
// added into records owned here.
void CTraceContentStatistics::Add(const CTraceContentStatistics& other)
{
    // Adding an object to itself would double its counters, so the call is ignored.
    if (&other == this)
        return;
    for (int p = 0; p < 2; ++p) {
        m_dwPortEvents[p] += other.m_dwPortEvents[p];
        m_dPortEventTime[p] += other.m_dPortEventTime[p];
        for (int k = 0; k < kEventSlots; ++k) {
            m_dwEventCount[k][p] += other.m_dwEventCount[k][p];
            m_dEventTime[k][p] += other.m_dEventTime[k][p];
        }
        for (int s = 0; s < kSpeedCount; ++s) {
            m_dwPortPackets[p][s] += other.m_dwPortPackets[p][s];
            m_dPortPacketTime[p][s] += other.m_dPortPacketTime[p][s];
            for (int n = 0; n < kPidCount; ++n) {
                m_dwPacketCount[p][s][n] += other.m_dwPacketCount[p][s][n];
                m_dPacketTime[p][s][n] += other.m_dPacketTime[p][s][n];
            }
        }
    }
    for (int s = 0; s < kSpeedCount; ++s) {
        m_dwControlCount[s] += other.m_dwControlCount[s];
        m_dControlTime[s] += other.m_dControlTime[s];
        m_dwTransactionCount[s] += other.m_dwTransactionCount[s];
        m_dTransactionTime[s] += other.m_dTransactionTime[s];
    }
    m_dwSplitCount += other.m_dwSplitCount;
    m_dSplitTime += other.m_dSplitTime;

    for (int b = 0; b < kErrorBits; ++b)
        insertValues(m_errorLists[b], other.m_errorLists[b]);
    for (int g = 0; g < 3; ++g) {
        for (int i = 0; i < kGroupSizes[g]; ++i)
            insertValues(*GetGroupArray(g, i), *other.GetGroupArray(g, i));
    }

    for (BYTE kind : {CTraceDeviceStatistics::KindTransfer, CTraceDeviceStatistics::KindSplit,
                      CTraceDeviceStatistics::KindTransaction}) {
        // Records are matched by kind, address and endpoint. A device known to the other side
        // alone gets a fresh record first, which then receives the counts.
        for (const CTraceDeviceStatistics* device : other.GetDevices(kind))
            FindOrAddDevice(kind, device->GetAddress(), device->GetEndpoint())->Add(*device);
    }
}

// --- record -------------------------------------------------------------------------------------------

void CTraceContentStatistics::serializeDevices(CArchive& ar, CTraceDeviceStatisticsArray& devices, BYTE kind)
{
    if (ar.IsStoring()) {
        // The number of records goes first because the loader needs it to know where the list
        // ends.
        ar << static_cast<DWORD>(devices.GetSize());
        for (CTraceDeviceStatistics* device : devices)
            device->Serialize(ar);
        return;
    }
    // Loading replaces the list, so the records it owns are freed before new ones arrive.
    for (CTraceDeviceStatistics* device : devices)
        delete device;
    devices.RemoveAll();
    DWORD count = 0;
    ar >> count;
    // The stored count is checked against the smallest record size ahead of the loop, as each
    // round allocates a record on the strength of that count.
    ar.RequireRemaining(count, kMinDeviceRecord);
    for (DWORD i = 0; i < count; ++i) {
        auto* device = new CTraceDeviceStatistics;
        // The record joins the list before it is read. If reading throws, the list already owns it
        // and it is freed with the rest.
        devices.Add(device);
        device->Serialize(ar);
        // A list holds devices of its own kind only; a record of another
        // kind carries none of the counters the list is read for.
        if (device->GetKind() != kind)
            AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    }
}

// Stores or loads the statistics in one fixed order, which is the format: port events, event
// slots, the block of each speed, splits, then the lists. Page index, frame range and the three
// groups are not part of the record, so loading leaves them as they were.
void CTraceContentStatistics::Serialize(CArchive& ar)
{
    auto pair = [&ar](DWORD& count, double& time) {
        if (ar.IsStoring())
            ar << count << time;
        else
            ar >> count >> time;
    };
    // The width in the stream follows from the type of the argument, so changing the type of a
    // member passed here changes the format.
    auto value = [&ar](auto& v) {
        if (ar.IsStoring())
            ar << v;
        else
            ar >> v;
    };

    value(m_dwPortEvents[0]);
    value(m_dwPortEvents[1]);
    value(m_dPortEventTime[0]);
    value(m_dPortEventTime[1]);
    for (int k = 0; k < kEventSlots; ++k) {
        for (int p = 0; p < 2; ++p)
            pair(m_dwEventCount[k][p], m_dEventTime[k][p]);
    }
    for (int s = 0; s < kSpeedCount; ++s) {
        // Within a speed the packet counts of both ports and the transaction count come first and
        // their three times after them, unlike the count and time pairs used elsewhere. Regrouping
        // these lines would make stored records unreadable.
        pair(m_dwControlCount[s], m_dControlTime[s]);
        value(m_dwPortPackets[0][s]);
        value(m_dwPortPackets[1][s]);
        value(m_dwTransactionCount[s]);
        value(m_dPortPacketTime[0][s]);
        value(m_dPortPacketTime[1][s]);
        value(m_dTransactionTime[s]);
        for (int n = 0; n < kPidCount; ++n) {
            for (int p = 0; p < 2; ++p)
                pair(m_dwPacketCount[p][s][n], m_dPacketTime[p][s][n]);
        }
    }
    pair(m_dwSplitCount, m_dSplitTime);
    // The error lists stand between the transaction and the transfer records in the stream, so the
    // three device lists cannot be handled in one loop.
    serializeDevices(ar, m_splitDevices, CTraceDeviceStatistics::KindSplit);
    serializeDevices(ar, m_transactionDevices, CTraceDeviceStatistics::KindTransaction);
    for (CDWordArray& list : m_errorLists)
        SerializeCountedValues(ar, list);
    serializeDevices(ar, m_transferDevices, CTraceDeviceStatistics::KindTransfer);
}

// --- builder ----------------------------------------------------------------------------------------------

void CTraceStatisticsBuilder::Compute(const CTransferList* transfers, CTraceContentStatistics& stats)
{
    BeginPage(stats);
    if (!transfers)
        return;
    AddTransfers(*transfers, stats);
    EndPage(stats);
}

// Starts a page: clears the builder's carried state and, in the statistics, the frame range and
// device records. The event, packet and total counters are left alone, so they continue from
// earlier pages unless the caller runs RemoveAll first.
void CTraceStatisticsBuilder::BeginPage(CTraceContentStatistics& stats)
{
    m_summary.Reset();
    m_nAddress = 0;
    m_nEndpoint = 0;
    m_split = SVisitedSplit();
    m_transfer = SVisitedTransfer();
    stats.SetFrameRange(CTraceContentSummary::kNoLowestFrame, 0);
    stats.RemoveDevices(CTraceDeviceStatistics::KindTransfer);
    stats.RemoveDevices(CTraceDeviceStatistics::KindSplit);
    stats.RemoveDevices(CTraceDeviceStatistics::KindTransaction);
}

// Belongs after the last addition. Once both ends are 0xFFFF, a later frame could still lower the
// lowest end but no longer move the highest, and the range would be wrong.
void CTraceStatisticsBuilder::EndPage(CTraceContentStatistics& stats)
{
    // A page without SOFs says so with 0xFFFF at both ends.
    if (stats.GetLowestFrame() == CTraceContentSummary::kNoLowestFrame && stats.GetHighestFrame() == 0)
        stats.SetFrameRange(0xFFFF, 0xFFFF);
}

// --- the counting rules ------------------------------------------------------------------------

void CTraceStatisticsBuilder::beginTransfer()
{
    // The class is reset per transfer, not per transaction. A transaction without a handshake
    // packet therefore counts under the class last seen in its transfer: after an acknowledged one
    // it is counted as class 0.
    m_nHandshakeClass = CTraceDeviceStatistics::kHandshakeNone;
}

// Sets the port and speed under which the split's packets are counted. It has to run before the
// split's first countTransaction; with -1 for both, the counting functions refuse the packets.
void CTraceStatisticsBuilder::beginSplit(int port, int speed)
{
    m_nPort = port;
    m_nSpeed = speed;
}

// Counts one transaction: its items first, then, for the ordinary types, its device record, the
// speed total and the summary key. The items come first because they supply the address, endpoint
// and handshake class that the second part files the transaction under.
void CTraceStatisticsBuilder::countTransaction(const SCountedTransaction& transaction, CTraceContentStatistics& stats)
{
    const int port = m_nPort;
    const int type = transaction.type;
    int firstSpeed = -1;
    BOOL mixedSpeeds = FALSE;
    if (type == CUSBTransaction::TypeKeepAlives) {
        // An event sequence: counted once as such, then each event by its
        // own code.
        stats.CountEvent(kSequenceIndex, port, 0.0, FALSE);
        for (size_t p = 0; p < transaction.count; ++p) {
            const SItemFacts& event = transaction.items[p];
            stats.CountEvent(CTraceContentStatistics::EventIndexOf(event.code), port, positive(event.duration));
        }
    } else {
        for (size_t p = 0; p < transaction.count; ++p) {
            const SItemFacts& packet = transaction.items[p];
            // An event code marks a bus event lying among the packets. It has no PID, speed or
            // address to offer, so it must not reach the packet rules below.
            if (packet.code >= 0) {
                stats.CountEvent(eventIndexForCode(packet.code), port, positive(packet.duration));
                continue;
            }
            if (firstSpeed < 0)
                firstSpeed = packet.speed;
            else if (packet.speed != firstSpeed)
                mixedSpeeds = TRUE;
            // Clearing the lowest set bit each round visits the set bits alone: 0b1010 reports bit
            // 1, becomes 0b1000, reports bit 3 and ends at 0. The loop condition also keeps
            // __builtin_ctz from being called with 0, where its result is undefined.
            for (DWORD errors = packet.errors; errors != 0; errors &= errors - 1)
                stats.CountErrorBit(__builtin_ctz(errors));
            const int pid = packet.pid;
            if (pid == CUSBPacket::PidSof)
                stats.WidenFrameRange(static_cast<WORD>(packet.frame));
            // Errors are counted above this test, so a packet too damaged to have a PID still
            // contributes its error bits.
            if (pid == 0)
                continue;
            // The packet is counted under the speed of its split. Its own speed serves just to
            // detect mixed speeds.
            stats.CountPacket(port, m_nSpeed, pid, positive(packet.duration));
            const int cls = handshakeClassOf(pid);
            // A later handshake replaces an earlier one, so the last handshake packet decides the
            // class of the transaction.
            if (cls >= 0)
                m_nHandshakeClass = cls;
            // Data and handshake packets carry no address, so the values of the last packet that
            // had them stay in force until another packet names new ones.
            if (packet.address != CTransactionRecognizer::kNoField)
                m_nAddress = packet.address;
            if (packet.endpoint != CTransactionRecognizer::kNoField)
                m_nEndpoint = packet.endpoint;
        }
    }
    // For these types the packets and events are counted, but there is no device record,
    // transaction total or summary key.
    if (type == CUSBTransaction::TypeSingle || type >= CUSBTransaction::TypeSofs)
        return;
    const int speed = transaction.speed;
    const double span = positive(transaction.span);
    stats.FindOrAddDevice(CTraceDeviceStatistics::KindTransaction, static_cast<BYTE>(m_nAddress),
                          static_cast<BYTE>(m_nEndpoint))
        ->AddTransaction(type, speed, m_nHandshakeClass, span);
    stats.CountTransaction(speed, span);
    const BOOL nak = m_nHandshakeClass == 1;
    // Speed 3 in the key covers two cases: packets of different speeds within the transaction, and
    // a transaction whose speed is unknown. Packets of speeds 0, 0 and 2 give 3 even though the
    // transaction itself reports one speed.
    const int keySpeed = mixedSpeeds ? 3 : (speed >= 0 ? speed : 3);
    m_summary.AddKey(CTraceContentSummary::MakeKeyKind(type, transaction.hasData, nak), keySpeed, m_nAddress,
                     m_nEndpoint);
}

// Counts a finished split under the address and endpoint last seen, so it must run after the
// split's transactions and before those of the next. The values come as a callable so that success
// and time span are not worked out for plain splits, which are skipped.
template <class Values>
void CTraceStatisticsBuilder::countSplit(int type, const Values& values, CTraceContentStatistics& stats)
{
    if (type == CUSBSplit::TypePlain)
        return;
    const auto [successful, timeSpan] = values();
    const double span = positive(timeSpan);
    stats.FindOrAddDevice(CTraceDeviceStatistics::KindSplit, static_cast<BYTE>(m_nAddress),
                          static_cast<BYTE>(m_nEndpoint))
        ->AddSplit(type, successful, span);
    stats.CountSplit(span);
}

// Counts a control transfer under endpoint 0 of its device; other transfers are skipped before the
// callable is asked for its values. The address comes from the transfer itself, not from the last
// packet seen.
template <class Values>
void CTraceStatisticsBuilder::countTransfer(BOOL control, const Values& values, CTraceContentStatistics& stats)
{
    if (!control)
        return;
    const auto [speed, duration, address] = values();
    const double span = positive(duration);
    stats.FindOrAddDevice(CTraceDeviceStatistics::KindTransfer, address, 0)->AddSpeed(speed, span);
    stats.CountControlTransfer(speed, span);
}

// --- from built items --------------------------------------------------------------------------

void CTraceStatisticsBuilder::AddTransfers(const CTransferList& transfers, CTraceContentStatistics& stats)
{
    for (int t = 0; t < transfers.GetCount(); ++t) {
        const CUSBTransfer* transfer = transfers.GetAt(t);
        if (!transfer)
            continue;
        beginTransfer();
        for (int s = 0; s < transfer->GetSplitCount(); ++s) {
            const CUSBSplit* split = transfer->GetSplitAt(s);
            if (!split)
                continue;
            beginSplit(split->GetPort(), split->GetSpeed());
            for (int x = 0; x < split->GetTransactionCount(); ++x) {
                const CUSBTransaction* transaction = split->GetTransactionAt(x);
                if (!transaction)
                    continue;
                // One buffer is reused for all transactions. countTransaction gets a pointer into
                // it, valid until the next round clears it.
                m_items.clear();
                for (int p = 0; p < transaction->GetPacketCount(); ++p) {
                    const CUSBPacket* packet = transaction->GetPacketAt(p);
                    if (!packet)
                        continue;
                    const int pid = packet->IsPacket() ? packet->GetPid() : -1;
                    // A field the packet lacks becomes the kNoField marker, which keeps
                    // countTransaction from taking a missing address for address 0.
                    auto field = [&](int id) {
                        return static_cast<std::int16_t>(packet->HasField(id) ? packet->GetFieldValue(id)
                                                                              : CTransactionRecognizer::kNoField);
                    };
                    const auto noField = static_cast<std::int16_t>(CTransactionRecognizer::kNoField);
                    // The values follow the member order of the item structure. The first and the
                    // last two are set to zero because countTransaction does not read them.
                    m_items.push_back({0.0, packet->GetDuration(), packet->GetErrors(), pid,
                                       static_cast<std::int16_t>(packet->GetEventCode()),
                                       field(CUSBPacket::FieldAddress), field(CUSBPacket::FieldEndpoint),
                                       pid == CUSBPacket::PidSof
                                           ? static_cast<std::int16_t>(packet->GetFieldValue(CUSBPacket::FieldFrame))
                                           : noField,
                                       static_cast<std::int8_t>(packet->GetSpeed()), 0, 0});
                }
                countTransaction({transaction->GetType(), transaction->GetSpeed(), transaction->GetTimeSpan(),
                                  transaction->HasDataPacket(), m_items.data(), m_items.size()},
                                 stats);
            }
            // Comes after the transaction loop, since the loop leaves the split's address and
            // endpoint in the builder.
            countSplit(
                split->GetType(), [&] { return std::pair(split->IsSuccessful(), split->GetTimeSpan()); }, stats);
        }
        const auto transferValues = [&] {
            return std::tuple(int(transfer->GetSpeed()), transfer->GetDuration(), transfer->GetDeviceAddress());
        };
        countTransfer(transfer->GetType() == CUSBTransfer::TypeControl, transferValues, stats);
    }
}

// --- from a walk -------------------------------------------------------------------------------

void CTraceStatisticsBuilder::AddVisit(const STransactionVisit& visit, CTraceContentStatistics& stats)
{
    const CTransactionRecognizer::SFacts& facts = *visit.facts;
    // Split numbers start again at 0 in each transfer, so the split number alone is not enough:
    // going from split 0 of transfer 4 to split 0 of transfer 5 is a new split too.
    const bool newTransfer = visit.transfer != m_transfer.index;
    if (newTransfer || visit.split != m_split.index)
        endVisitedSplit(stats);
    if (newTransfer) {
        // The split was closed just above, which added its time to the transfer. Closing the
        // transfer first would lose the time of its last split.
        endVisitedTransfer(stats);
        beginTransfer();
        m_transfer = SVisitedTransfer();
        m_transfer.index = visit.transfer;
        m_transfer.control = visit.transferNumber >= 0 ? TRUE : FALSE;
    }
    // What the built transaction answers: an empty one has no port, speed
    // or span.
    const bool empty = facts.items == 0;
    const int speed = empty || facts.speed == CTransactionRecognizer::kNone ? -1 : facts.speed;
    const double span = empty ? -1.0 : facts.end - facts.start;
    // A negative index means that endVisitedSplit has just reset the record, or that the walk is
    // at its beginning, so this transaction opens the split.
    if (m_split.index < 0) {
        // The split's first transaction: its port and speed are the split's,
        // the first split's speed the transfer's.
        m_split.index = visit.split;
        m_split.type = visit.splitType;
        m_split.span = 0.0;
        m_split.firstSuccessful = CUSBTransaction::IsSuccessful(facts.type, facts.handshake,
                                                                facts.handshakePacket ? TRUE : FALSE);
        if (visit.split == 0)
            m_transfer.speed = speed;
        beginSplit(empty ? -1 : facts.port, speed);
    }
    // The first transaction of the first split that names a device names
    // the transfer's.
    if (visit.split == 0 && m_transfer.address == 0xFF && facts.address != CTransactionRecognizer::kNone)
        m_transfer.address = facts.address;
    // The split's time is the sum of its transactions' spans, without the gaps between them: spans
    // of 2 and 3 microseconds that lie 10 apart give 5.
    m_split.span += span;
    // Overwritten at each visit, so when the split is closed it holds the handshake of its last
    // transaction, which the success test needs.
    m_split.lastHandshake = facts.handshake;
    // With no item list the count is forced to 0: no packets are counted, but the transaction
    // still is, under the address and endpoint already held.
    countTransaction({facts.type, speed, span, facts.data != CTransactionRecognizer::kNone ? TRUE : FALSE,
                      visit.items, visit.items ? facts.items : 0},
                     stats);
}

// Closes the open split, if there is one: counts it, adds its time to the transfer and resets the
// record so that the next visit opens a new split.
void CTraceStatisticsBuilder::endVisitedSplit(CTraceContentStatistics& stats)
{
    if (m_split.index < 0)
        return;
    const SVisitedSplit split = m_split;
    countSplit(
        split.type,
        [&] {
            return std::pair(CUSBSplit::IsSuccessful(split.type, split.lastHandshake, split.firstSuccessful),
                             split.span);
        },
        stats);
    // Added for plain splits as well, although countSplit skips them, because the transfer's
    // duration covers all of its splits.
    m_transfer.duration += split.span;
    m_split = SVisitedSplit();
}

// Closes the open transfer after its last split was closed. The cast turns an unknown speed of -1
// into 255, which the speed test in the counting functions refuses.
void CTraceStatisticsBuilder::endVisitedTransfer(CTraceContentStatistics& stats)
{
    if (m_transfer.index < 0)
        return;
    const SVisitedTransfer& transfer = m_transfer;
    countTransfer(
        transfer.control,
        [&] { return std::tuple(int(static_cast<BYTE>(transfer.speed)), transfer.duration, transfer.address); },
        stats);
    m_transfer = SVisitedTransfer();
}

// Ends a walk. Without it the last split and transfer would be missing from the counts, as no
// further visit closes them. A second call finds nothing open and changes nothing.
void CTraceStatisticsBuilder::EndVisits(CTraceContentStatistics& stats)
{
    endVisitedSplit(stats);
    endVisitedTransfer(stats);
}

// Rebuilds the summary from the finished counters. The keys are the exception: they come from the
// builder's own summary, gathered while counting, because the counters do not record which keys
// occurred. It therefore has to be called on the builder that counted this page.
void CTraceStatisticsBuilder::RefreshSummary(const CTraceContentStatistics& stats,
                                             CTraceContentSummary& summary) const
{
    summary.Reset();
    summary.SetLowestFrame(stats.GetLowestFrame());
    summary.SetHighestFrame(stats.GetHighestFrame());
    summary.CopyKeys(m_summary);

    for (const CTraceDeviceStatistics* device : stats.GetDevices(CTraceDeviceStatistics::KindTransaction)) {
        summary.SetAddress(device->GetAddress());
        summary.AddEndpoint(device->GetEndpoint());
        for (int t = 0; t < CTraceDeviceStatistics::kTypeCount; ++t) {
            for (int s = 0; s < CTraceContentSummary::kSpeedCount; ++s) {
                for (int h = 0; h < CTraceDeviceStatistics::kHandshakeClassCount; ++h) {
                    if (device->GetTransactionCount(t, s, h) != 0)
                        summary.NoteTransaction(t, s, h == 1);
                }
            }
        }
    }
    // Comes after the loop has entered the addresses, since the list is derived from them.
    summary.RebuildAddressList();

    BYTE ports = 0;
    BYTE speeds = 0;
    for (int p = 1; p <= 2; ++p) {
        for (int s = 0; s < CTraceContentSummary::kSpeedCount; ++s) {
            // Starts from the mask already in the summary, so that the PIDs found on port 2 join
            // those of port 1 instead of replacing them.
            WORD pids = summary.GetPidMask(s);
            for (int pid = 1; pid <= CTraceContentStatistics::kPidCount; ++pid) {
                if (stats.GetPacketCount(p, s, pid) == 0)
                    continue;
                // PID 16 (a non-standard packet) has no bit in the mask.
                if (pid < 16)
                    pids |= static_cast<WORD>(1u << pid);
                // Port 1 sets bit 0 and port 2 sets bit 1, so a capture with packets on both ports
                // gives 3.
                ports |= static_cast<BYTE>(1u << (p - 1));
                speeds |= static_cast<BYTE>(1u << s);
            }
            summary.SetPidMask(s, pids);
        }
        // The loop stays within the code table because EventCodeAt gives -1 beyond it, and
        // shifting by -1 is undefined. The bit is the event code, not its index: index 16 sets bit
        // 29.
        for (int k = 0; k < CTraceContentStatistics::kEventCodeCount; ++k) {
            if (stats.GetEventCount(k, p) == 0)
                continue;
            summary.SetEventMask(summary.GetEventMask() | (1u << CTraceContentStatistics::EventCodeAt(k)));
            ports |= static_cast<BYTE>(1u << (p - 1));
        }
    }
    // Merged with the bits the summary already holds instead of overwriting them.
    summary.SetPorts(static_cast<BYTE>(summary.GetPorts() | ports));
    summary.SetSpeeds(static_cast<BYTE>(summary.GetSpeeds() | speeds));

    DWORD errors = 0;
    // The mask records presence alone: one occurrence and a thousand set the same bit.
    for (int b = 0; b < CTraceContentStatistics::kErrorBits; ++b) {
        if (!stats.GetErrorList(b).IsEmpty())
            errors |= 1u << b;
    }
    summary.SetErrorMask(errors);
}
