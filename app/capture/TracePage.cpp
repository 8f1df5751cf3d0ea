#include "app/capture/TracePage.h"

#include "app/capture/CaptureHost.h"
#include "app/capture/TraceContentStatistics.h"
#include "app/capture/TracePositionList.h"
#include "app/capture/TransferList.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/ItemPools.h"
#include "platform/Archive.h"
#include "platform/File.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// A walk count as the page record's 16-bit field holds it: a larger count
// is written as the largest value rather than wrapped round.
WORD walkCountWord(DWORD count)
{
    return static_cast<WORD>(std::min<DWORD>(count, 0xFFFF));
}

// Offsets of the board's page descriptor.
constexpr size_t kOffEndPage = 0x00;
constexpr size_t kOffPort1End = 0x04;
constexpr size_t kOffEndPacket = 0x10;
constexpr size_t kOffEndEvent = 0x14;
constexpr size_t kOffEndTransaction = 0x18;
constexpr size_t kOffEndTransfer = 0x1C;
constexpr size_t kOffEndSplit = 0x20;
constexpr size_t kOffAddressCount = 0x24;
constexpr size_t kOffOtgEvents = 0x26;
constexpr size_t kOffAddresses = 0x28;
constexpr size_t kOffPackets = 0x30;
constexpr size_t kOffEvents = 0x32;
constexpr size_t kOffErrant = 0x34;
constexpr size_t kOffTransactions = 0x36;
constexpr size_t kOffOtherTransactions = 0x38;
constexpr size_t kOffEndIdle = 0x39;

DWORD le16(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8;
}
DWORD le24(const BYTE* p)
{
    return le16(p) | static_cast<DWORD>(p[2]) << 16;
}
DWORD le32(const BYTE* p)
{
    return le24(p) | static_cast<DWORD>(p[3]) << 24;
}

// The PID that each bit of the board's packets-exist word stands for (bits
// 14 and 15 both for PID 12).
constexpr int kBoardPacketPids[16] = {5, 8, 9, 1, 13, 4, 3, 11, 7, 15, 2, 10, 6, 14, 12, 12};
// Event-mask bits of the events-exist word's bits 8 to 14.
constexpr int kBoardEventBits[7] = {12, 6, 11, 4, 15, 7, 1};

// The sample memory size the host's analyzer reports; 0 without one.
int sampleMemorySize(ICaptureHost* host)
{
    CAnalyzerHardware* hardware = host ? host->GetAnalyzer() : nullptr;
    return hardware ? hardware->GetSampleMemorySize(0) : 0;
}

} // namespace

CTracePage::CTracePage() : m_pFlagged(new CTracePositionList), m_decoder(this)
{
    m_pFlagged->RemoveAll();
}

CTracePage::~CTracePage()
{
    DeletePort2Memory();
    DeleteStatistics();
    delete m_pFlagged;
    m_pFlagged = nullptr;
    ReleaseTransfers();
    ClearRecordGroups();
}

// --- holding the items -----------------------------------------------------------------------

BOOL CTracePage::Unload()
{
    if (IsLocked())
        return FALSE;
    ReleaseTransfers();
    return TRUE;
}

void CTracePage::ReleaseTransfers()
{
    if (m_pTransfers) {
        const CItemBlockCaches caches;
        m_pTransfers->RemoveAll();
        delete m_pTransfers;
        m_pTransfers = nullptr;
    }
    m_wLockBits = 0;
}

void CTracePage::SetTransfers(CTransferList* transfers)
{
    if (transfers == m_pTransfers)
        return;
    delete m_pTransfers;
    m_pTransfers = transfers;
}

void CTracePage::SetPort2Memory(CSamplingRam* memory)
{
    if (memory == m_pPort2)
        return;
    delete m_pPort2;
    m_pPort2 = memory;
}

void CTracePage::DeletePort2Memory()
{
    delete m_pPort2;
    m_pPort2 = nullptr;
}

CTraceContentStatistics& CTracePage::CreateStatistics()
{
    if (!m_pStatistics)
        m_pStatistics = new CTraceContentStatistics;
    return *m_pStatistics;
}

void CTracePage::DeleteStatistics()
{
    delete m_pStatistics;
    m_pStatistics = nullptr;
}

void CTracePage::ClearRecordGroups()
{
    m_splitGroups.RemoveAll();
    m_transferGroups.RemoveAll();
    m_itemWords.RemoveAll();
    m_itemWords.FreeExtra();
    std::vector<DWORD>().swap(m_unrecordedHandshakes);
    // No copy in the file stands for the page's words any more.
    m_bWordsInFile = FALSE;
    m_nWordsPlace = kNoPlace;
    m_nWordsBytes = 0;
    m_nFileWordCount = m_nFileSplitGroups = m_nFileTransferGroups = 0;
    std::lock_guard guard(m_kindsLock);
    std::vector<ULONGLONG>().swap(m_wordKinds);
    m_bKindsKnown = false;
    m_bWordsFromFile = false;
}

// --- item words kept in the file -------------------------------------------------------------

void CTracePage::SetWordsPlace(ULONGLONG place, ULONGLONG bytes)
{
    m_nWordsPlace = place;
    m_nWordsBytes = bytes;
}

namespace {

// The distinct words as the view filter sees them, in the order first seen.
class CWordKinds
{
public:
    void Add(const BYTE* words, size_t count)
    {
        for (size_t n = 0; n < count; ++n) {
            ULONGLONG word = 0;
            std::memcpy(&word, words + n * 8, 8);  // little-endian
            word &= CPageMemoryDecoder::kFilterFields;
            // A page has few kinds: most words are found among the recent.
            ULONGLONG& recent = m_recent[(word * 0x9E3779B97F4A7C15ull) >> 58];
            if (recent == word)
                continue;
            recent = word;
            if (std::find(m_kinds.begin(), m_kinds.end(), word) == m_kinds.end())
                m_kinds.push_back(word);
        }
    }
    void MoveTo(std::vector<ULONGLONG>& out)
    {
        m_kinds.shrink_to_fit();
        out.swap(m_kinds);
    }

private:
    std::vector<ULONGLONG> m_kinds;
    // Words seen lately, by a hash of 6 bits (no word has every bit set).
    std::array<ULONGLONG, 64> m_recent = filledRecent();

    static std::array<ULONGLONG, 64> filledRecent()
    {
        std::array<ULONGLONG, 64> recent;
        recent.fill(~0ull);
        return recent;
    }
};

} // namespace

void CTracePage::collectWordKinds()
{
    CWordKinds kinds;
    kinds.Add(m_itemWords.GetData(), static_cast<size_t>(m_itemWords.GetSize() / 8));
    std::lock_guard guard(m_kindsLock);
    kinds.MoveTo(m_wordKinds);
    m_bKindsKnown = true;
}

BOOL CTracePage::KnowsWordKinds() const
{
    return !m_bWordsInFile || m_bKindsKnown.load(std::memory_order_acquire) ? TRUE : FALSE;
}

BOOL CTracePage::LearnWordKinds() const
{
    if (KnowsWordKinds())
        return TRUE;
    std::lock_guard guard(m_kindsLock);
    if (m_bKindsKnown.load(std::memory_order_relaxed))
        return TRUE;
    if (!m_pWordsFile)
        return FALSE;
    CWordKinds kinds;
    try {
        std::vector<BYTE> part;
        m_pWordsFile->ReadWordsPart(*this, part);
        CMemFile memory(part.data(), static_cast<UINT>(part.size()));
        CArchive ar(&memory, CArchive::load);
        const DWORD_PTR bytes = ar.ReadCount();
        const ULONGLONG at = ar.GetPosition();
        // The part must still be the one the table was read with.
        if (bytes / 8 != static_cast<DWORD_PTR>(m_nFileWordCount) || bytes > part.size() - at)
            return FALSE;
        kinds.Add(part.data() + at, static_cast<size_t>(bytes / 8));
    } catch (const CException&) {
        return FALSE;
    }
    kinds.MoveTo(m_wordKinds);
    m_bKindsKnown.store(true, std::memory_order_release);
    return TRUE;
}

void CTracePage::scanWords(CArchive& ar, ULONGLONG place)
{
    // The item words: the byte array's count, then the words, looked at in
    // the archive's buffer.
    // The item words: the byte array's count, then the words, passed by;
    // what they hold is learnt from the file when first asked
    // (LearnWordKinds). A count that is no multiple of 8 leaves bytes that
    // belong to no word.
    const DWORD_PTR bytes = ar.ReadCount();
    ar.SkipAhead(bytes);
    const INT_PTR words = static_cast<INT_PTR>(bytes / 8);
    const INT_PTR splits = CItemGroups::ScanStored(ar, words);
    const INT_PTR transfers = CItemGroups::ScanStored(ar, splits > 0 ? splits : words);
    m_nFileWordCount = static_cast<int>(words);
    m_nFileSplitGroups = static_cast<int>(splits);
    m_nFileTransferGroups = static_cast<int>(transfers);
    m_bKindsKnown = false;
    SetWordsPlace(place, ar.GetPosition() - place);
    m_bWordsInFile = TRUE;
}

void CTracePage::ReadKeepingWordsInFile(CArchive& ar)
{
    m_bScanWords = true;
    try {
        Serialize(ar);
    } catch (...) {
        m_bScanWords = false;
        throw;
    }
    m_bScanWords = false;
}

BOOL CTracePage::KeepWordsInFile()
{
    if (m_bWordsInFile)
        return TRUE;
    if (m_nWordsPlace == kNoPlace)
        return FALSE;
    m_nFileWordCount = m_decoder.GetItemWordCount();
    m_nFileSplitGroups = static_cast<int>(m_splitGroups.GetSize());
    m_nFileTransferGroups = static_cast<int>(m_transferGroups.GetSize());
    // Words read back from the file are the words it holds: their kinds
    // stay as known (or to be learnt from there).
    if (!m_bWordsFromFile)
        collectWordKinds();
    m_splitGroups.RemoveAll();
    m_transferGroups.RemoveAll();
    m_itemWords.RemoveAll();
    m_itemWords.FreeExtra();
    m_bWordsInFile = TRUE;
    return TRUE;
}

void CTracePage::RestoreWords(const BYTE* part, size_t bytes)
{
    if (!m_bWordsInFile)
        return;
    CMemFile memory(const_cast<BYTE*>(part), static_cast<UINT>(bytes));
    CArchive ar(&memory, CArchive::load);
    CByteArray words;
    CItemGroups splits;
    CItemGroups transfers;
    words.Serialize(ar);
    splits.ReadStoredPart(ar);
    transfers.ReadStoredPart(ar);
    splits.CheckIndices(ar, words.GetSize() / 8);
    transfers.CheckIndices(ar, splits.IsEmpty() ? words.GetSize() / 8 : splits.GetSize());
    // The file must hold what the page answered from it.
    if (words.GetSize() / 8 != m_nFileWordCount || splits.GetSize() != m_nFileSplitGroups ||
        transfers.GetSize() != m_nFileTransferGroups)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    m_itemWords.Copy(words);
    m_splitGroups = std::move(splits);
    m_transferGroups = std::move(transfers);
    m_bWordsFromFile = true;
    m_bWordsInFile = FALSE;
}

void CTracePage::VisitWordKinds(const std::function<void(ULONGLONG word)>& visit) const
{
    if (m_bWordsInFile) {
        if (!LearnWordKinds())
            return;
        for (ULONGLONG word : m_wordKinds)
            visit(word);
        return;
    }
    const int count = m_decoder.GetItemWordCount();
    for (int n = 0; n < count; ++n) {
        ULONGLONG word = 0;
        m_decoder.GetItemWord(n, word);
        visit(word);
    }
}

size_t CTracePage::GetWordsMemoryBytes() const
{
    std::lock_guard guard(m_kindsLock);
    return static_cast<size_t>(m_itemWords.GetSize()) + m_splitGroups.GetMemoryBytes() +
           m_transferGroups.GetMemoryBytes() + m_wordKinds.capacity() * sizeof(ULONGLONG) +
           m_unrecordedHandshakes.capacity() * sizeof(DWORD);
}

int CTracePage::GetItemWordCount() const
{
    return m_bWordsInFile ? m_nFileWordCount : m_decoder.GetItemWordCount();
}

int CTracePage::GetSplitCount() const
{
    if (!m_bWordsInFile)
        return m_decoder.GetSplitCount();
    return m_nFileSplitGroups > 0 ? m_nFileSplitGroups : m_nFileWordCount;
}

int CTracePage::GetTopCount() const
{
    if (!m_bWordsInFile)
        return m_decoder.GetTopCount();
    return m_nFileTransferGroups > 0 ? m_nFileTransferGroups : GetSplitCount();
}

BOOL CTracePage::AnyVisible(const CSplitsFilterData& filter) const
{
    if (m_bWordsInFile)
        return LearnWordKinds() ? CPageMemoryDecoder::AnyWordVisible(m_wordKinds, filter) : TRUE;
    return m_decoder.AnyVisible(filter);
}

void CTracePage::Build()
{
    ClearRecordGroups();
    m_decoder.Build();
}

LONG CTracePage::GetPort1Span(LONG ringSize) const
{
    LONGLONG span = static_cast<LONGLONG>(m_nPort1End) - m_nPort1Start;
    if (m_nPort1Start > m_nPort1End)
        span += ringSize;
    return static_cast<LONG>(span);
}

// --- the page record --------------------------------------------------------------------------

void CTracePage::serializeWords(CArchive& ar)
{
    if (ar.IsStoring()) {
        // Words in the file are read back by the store before the record is
        // written; written without them, the record would lose them.
        if (m_bWordsInFile)
            AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
        m_nWrittenWordsPlace = ar.GetPosition();
        m_itemWords.Serialize(ar);
        m_splitGroups.Serialize(ar);
        m_transferGroups.Serialize(ar);
        m_nWrittenWordsBytes = ar.GetPosition() - m_nWrittenWordsPlace;
        return;
    }
    // Where the part lies, when the archive's file can tell.
    ULONGLONG place = kNoPlace;
    try {
        place = ar.GetPosition();
    } catch (const CFileException&) {
        place = kNoPlace;
    }
    if (m_bScanWords && place != kNoPlace) {
        scanWords(ar, place);
        return;
    }
    m_itemWords.Serialize(ar);
    m_splitGroups.Serialize(ar);
    m_transferGroups.Serialize(ar);
    // Each group names its members in rising order, each below the count of
    // the level under it: a group's word then reads each member once,
    // whatever the file says.
    m_splitGroups.CheckIndices(ar, GetItemWordCount());
    m_transferGroups.CheckIndices(ar, m_splitGroups.IsEmpty() ? GetItemWordCount() : m_splitGroups.GetSize());
    if (place != kNoPlace)
        SetWordsPlace(place, ar.GetPosition() - place);
}

void CTracePage::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        const DWORD v = m_dwVersion;
        ar << v << m_nPageIndex << m_nFirstItemIndex << m_nLastItemIndex << m_nPacketsBefore << m_nEventsBefore
           << m_nTransfersBefore << m_nSplitsBefore << m_nTransactionsBefore << m_nState << m_dwDataOffset
           << m_nPending << m_nPort1Start << m_nPort1End;
        if (v >= 1)
            ar << m_nFilterMatch << (m_nFilterMatchValid ? m_nFilterMatchValid : m_nReadFilterMatchValid);
        if (v >= 2)
            ar << m_nEndPacket << m_nEndEvent << m_nEndTransaction << m_nEndTransfer << m_nEndSplit;
        if (v >= 3)
            ar << m_nPacketCount << m_nIdleEventCount << m_nEndIdleEvent;
        if (v >= 4)
            ar << m_dwPort1Bytes << m_dwPort2Bytes << m_dwErrorBytes << m_dwDecoderFlags << m_nStoredBaseTime
               << m_nStartRecord << m_nHasErrors << m_nRecordFormat << m_dwPort1ExpandedSize << m_dwErrorExpandedSize;
        if (v >= 5)
            ar << walkCountWord(m_dwWalkEvents) << walkCountWord(m_dwWalkPackets);
        m_summary.Serialize(ar);
        if (v >= 4)
            serializeWords(ar);
        return;
    }

    DWORD v = 0;
    int pageIndex = 0;
    ar >> v >> pageIndex;
    if (v > kCurrentVersion)
        AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName);
    m_dwVersion = v;
    m_nPageIndex = pageIndex;
    // Fields of later versions than the record's keep their constructed
    // values.
    m_nFilterMatch = 0;
    m_nFilterMatchValid = 0;
    m_nEndPacket = m_nEndEvent = m_nEndTransaction = m_nEndTransfer = m_nEndSplit = 0;
    m_nPacketCount = m_nIdleEventCount = m_nEndIdleEvent = 0;
    m_dwPort1Bytes = m_dwPort2Bytes = m_dwErrorBytes = m_dwDecoderFlags = 0;
    m_nStoredBaseTime = 0;
    m_nStartRecord = -1;
    m_nHasErrors = 0;
    m_nRecordFormat = 1;
    m_dwPort1ExpandedSize = m_dwErrorExpandedSize = 0;
    m_dwWalkEvents = m_dwWalkPackets = 0;
    ClearRecordGroups();

    ar >> m_nFirstItemIndex >> m_nLastItemIndex >> m_nPacketsBefore >> m_nEventsBefore >> m_nTransfersBefore >>
        m_nSplitsBefore >> m_nTransactionsBefore >> m_nState >> m_dwDataOffset >> m_nPending >> m_nPort1Start >>
        m_nPort1End;
    if (v >= 1)
        ar >> m_nFilterMatch >> m_nFilterMatchValid;
    if (v >= 2)
        ar >> m_nEndPacket >> m_nEndEvent >> m_nEndTransaction >> m_nEndTransfer >> m_nEndSplit;
    if (v >= 3)
        ar >> m_nPacketCount >> m_nIdleEventCount >> m_nEndIdleEvent;
    if (v >= 4)
        ar >> m_dwPort1Bytes >> m_dwPort2Bytes >> m_dwErrorBytes >> m_dwDecoderFlags >> m_nStoredBaseTime >>
            m_nStartRecord >> m_nHasErrors >> m_nRecordFormat >> m_dwPort1ExpandedSize >> m_dwErrorExpandedSize;
    if (v >= 5) {
        WORD events = 0;
        WORD packets = 0;
        ar >> events >> packets;
        m_dwWalkEvents = events;
        m_dwWalkPackets = packets;
    }
    m_summary.Serialize(ar);
    // The record keeps no two-port flag of its own: a page of a two-port
    // capture carries the ports its board reported in its summary, and a
    // written page the second port's records. Without the flag a page read
    // from the board again, or from the file, would leave port 2 behind.
    m_nTwoPorts = (m_summary.GetPorts() & kPort2Present) != 0 || m_dwPort2Bytes > 0 ? 1 : 0;
    if (v >= 4)
        serializeWords(ar);
    // The cached filter answer is computed afresh.
    m_nReadFilterMatchValid = m_nFilterMatchValid;
    m_nFilterMatchValid = 0;
}

// --- the board's page descriptor ---------------------------------------------------------------

BOOL CTracePage::SetFromBoardPage(const BYTE* record, size_t length, BOOL twoPorts)
{
    if (!record || length < kBoardPageRecordSize)
        return FALSE;
    const int oldEndIdleEvent = m_nEndIdleEvent;

    // 1. End-page flag and port-1 end address (0 stands for the end of the
    // memory).
    m_nEndPage = record[kOffEndPage];
    const DWORD endPlusOne = le32(record + kOffPort1End);
    m_nPort1End = endPlusOne == 0 ? sampleMemorySize(m_pHost) : static_cast<int>(endPlusOne - 1);

    // 2. End numbers.
    m_nEndPacket = static_cast<int>(le32(record + kOffEndPacket));
    m_nEndEvent = static_cast<int>(le32(record + kOffEndEvent));
    m_nEndTransaction = static_cast<int>(le32(record + kOffEndTransaction));
    m_nEndTransfer = static_cast<int>(le32(record + kOffEndTransfer));
    m_nEndSplit = static_cast<int>(le32(record + kOffEndSplit));

    // 3. Device addresses; the descriptor has room for eight.
    const int addressCount = std::min<int>(record[kOffAddressCount], kBoardPageAddresses);
    for (int i = 0; i < addressCount; ++i)
        m_summary.SetAddress(record[kOffAddresses + static_cast<size_t>(i)]);
    m_summary.RebuildAddressList();

    // 4. PIDs seen.
    const DWORD packets = le16(record + kOffPackets);
    const DWORD events = le16(record + kOffEvents);
    WORD pidMask = 0;
    for (int bit = 0; bit < 16; ++bit) {
        if (packets & (1u << bit))
            pidMask = static_cast<WORD>(pidMask | (1u << kBoardPacketPids[bit]));
    }
    if (events & 1)
        pidMask = static_cast<WORD>(pidMask | 1u);
    for (int s = 0; s < CTraceContentSummary::kSpeedCount; ++s)
        m_summary.SetPidMask(s, pidMask);

    // 5. Bus events.
    DWORD eventMask = 0;
    for (int bit = 0; bit < 7; ++bit) {
        if (events & (1u << (8 + bit)))
            eventMask |= 1u << kBoardEventBits[bit];
    }

    // 6. Errant packets: data PIDs and the other PIDs per speed; SOF seen
    // per speed.
    const DWORD errant = le16(record + kOffErrant);
    for (int s = 0; s < CTraceContentSummary::kSpeedCount; ++s) {
        WORD mask = 0;
        if (errant & (1u << s))
            mask = static_cast<WORD>(mask | 0x8888);
        if (errant & (1u << (6 + s)))
            mask = static_cast<WORD>(mask | 0x7777);
        m_summary.SetErrantMask(s, mask);
        WORD pids = m_summary.GetPidMask(s);
        if (errant & (1u << (3 + s)))
            pids = static_cast<WORD>(pids | (1u << 5));
        else
            pids = static_cast<WORD>(pids & ~(1u << 5));
        m_summary.SetPidMask(s, pids);
    }

    // 7. Transactions: speeds, directions, plain transactions, split types.
    const DWORD transactions = le24(record + kOffTransactions);
    BYTE speeds = m_summary.GetSpeeds();
    if (transactions & 0x2)
        speeds |= 0x2;
    if (transactions & 0x1)
        speeds |= 0x4;
    if (transactions & 0x4)
        speeds |= 0x1;
    m_summary.SetSpeeds(speeds);
    const BYTE directions = static_cast<BYTE>((transactions >> 3) & 0xFF);
    for (int s = 0; s < CTraceContentSummary::kSpeedCount; ++s)
        m_summary.SetDirectionByte(s, static_cast<BYTE>(m_summary.GetDirectionByte(s) | directions));
    if (transactions & (1u << 11))
        m_summary.SetPlainTransactions(1);
    DWORD types = 0;
    static constexpr int kSplitTypePairs[4][2] = {{6, 13}, {7, 14}, {8, 15}, {9, 16}};
    for (int bit = 0; bit < 4; ++bit) {
        if (transactions & (1u << (12 + bit)))
            types |= (1u << kSplitTypePairs[bit][0]) | (1u << kSplitTypePairs[bit][1]);
    }

    // 8. Further split types, and the plain types of the PIDs seen.
    const DWORD other = record[kOffOtherTransactions];
    static constexpr int kOtherTypePairs[5][2] = {{10, 17}, {11, 18}, {12, 19}, {24, 25}, {26, 27}};
    for (int bit = 0; bit < 5; ++bit) {
        if (other & (1u << bit))
            types |= (1u << kOtherTypePairs[bit][0]) | (1u << kOtherTypePairs[bit][1]);
    }
    if (packets & (1u << 2))
        types |= 1u << 0;  // IN
    if (packets & (1u << 3))
        types |= 1u << 1;  // OUT
    if (packets & (1u << 4))
        types |= 1u << 4;  // SETUP
    if (packets & (1u << 5))
        types |= 1u << 5;  // PING
    for (int s = 0; s < CTraceContentSummary::kSpeedCount; ++s)
        m_summary.SetTypeMask(s, types);

    // 9. Ports.
    m_summary.SetPorts(static_cast<BYTE>(m_summary.GetPorts() | (twoPorts ? kPort1Present | kPort2Present : kPort1Present)));

    // 10. OTG events.
    const DWORD otg = le16(record + kOffOtgEvents);
    for (int bit = 0; bit < 8; ++bit) {
        if (otg & (1u << bit))
            eventMask |= 1u << (17 + bit);
    }
    if (otg & (1u << 8))
        eventMask |= 1u << 29;
    m_summary.SetEventMask(eventMask);

    // 11. End idle-event number: 24 bits, bit 24 from the other-transactions
    // byte.
    m_nEndIdleEvent = static_cast<int>(le24(record + kOffEndIdle) | ((other & 0x80) ? (1u << 24) : 0));

    writeReport(record, oldEndIdleEvent, addressCount);
    return TRUE;
}

void CTracePage::writeReport(const BYTE* record, int oldEndIdleEvent, int addressCount) const
{
    const CString folder = m_pHost ? m_pHost->GetDebugLogDir() : CString();
    if (folder.IsEmpty())
        return;
    CString text;
    text.AppendFormat("\r\n--------------- Report of Page %d ---------------\r\n", m_nPageIndex);
    text.AppendFormat("Is this page end page = %s\r\n", m_nEndPage ? "TRUE" : "FALSE");
    text.AppendFormat("Start Address of port 1 in this page = %d\r\n", m_nPort1Start);
    text.AppendFormat("Event Line count of port 1 in this page = %d\r\n", oldEndIdleEvent);
    text.AppendFormat("End index of port 1 in this page = %d\r\n", m_nPort1End);
    text.AppendFormat("End packet number of this page = %d\r\n", m_nEndPacket);
    text.AppendFormat("End event number of this page = %d\r\n", m_nEndEvent);
    text.AppendFormat("End transaction number of this page = %d\r\n", m_nEndTransaction);
    text.AppendFormat("End transfer number of this page = %d\r\n", m_nEndTransfer);
    text.AppendFormat("End split number of this page = %d\r\n", m_nEndSplit);
    text.AppendFormat("Device address number exist in this page = %d\r\n", static_cast<int>(record[kOffAddressCount]));
    for (int i = 0; i < addressCount; ++i)
        text.AppendFormat("Device Address%d = %d\r\n", i, static_cast<int>(record[kOffAddresses + static_cast<size_t>(i)]));
    text.AppendFormat("Packets exist flags = 0x%X\r\n", static_cast<unsigned>(le16(record + kOffPackets)));
    text.AppendFormat("Events exist flags = 0x%X\r\n", static_cast<unsigned>(le16(record + kOffEvents)));
    text.AppendFormat("Errant packets exist flags = 0x%X\r\n", static_cast<unsigned>(le16(record + kOffErrant)));
    text.AppendFormat("Transactions exist flags = 0x%X\r\n", static_cast<unsigned>(le24(record + kOffTransactions)));
    text.AppendFormat("Other transactions exist flags = 0x%X\r\n",
                      static_cast<unsigned>(le16(record + kOffOtherTransactions)));
    text.AppendFormat("OTG events exist flags = 0x%X\r\n", static_cast<unsigned>(le16(record + kOffOtgEvents)));
    text.AppendFormat("End events number with Idle in this page = %d\r\n", m_nEndIdleEvent);

    // A diagnostic: a file that cannot be opened is passed over.
    const CString path = folder + kPageReportName;
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite))
        return;
    try {
        file.SeekToEnd();
        file.Write(static_cast<const char*>(text), static_cast<UINT>(text.GetLength()));
        file.Close();
    } catch (const CFileException&) {
        file.Abort();
    }
}
