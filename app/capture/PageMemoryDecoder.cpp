#include "app/capture/PageMemoryDecoder.h"

#include "app/capture/SplitsFilterData.h"
#include "app/capture/TraceContentSummary.h"
#include "app/capture/TracePage.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/USBPacket.h"
#include "platform/Collections.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// PIDs.
constexpr int kPidOut = 1;
constexpr int kPidAck = 2;
constexpr int kPidPing = 4;
constexpr int kPidSof = 5;
constexpr int kPidSplit = 8;
constexpr int kPidIn = 9;
constexpr int kPidNak = 10;
constexpr int kPidPre = 12;
constexpr int kPidSetup = 13;
constexpr int kPidStall = 14;
// The entry that closes the list when recognition is forced.
constexpr DWORD kEndMarker = 16;

// Speed codes.
constexpr int kSpeedHigh = 0;
constexpr int kSpeedFull = 1;
constexpr int kSpeedLow = 2;

// Record kinds.
constexpr int kKindData = 0;
constexpr int kKindFullEnd = 1;
constexpr int kKindIdle = 2;
constexpr int kKindTrailer = 5;
constexpr int kKindReset = 6;
constexpr int kKindChirp = 7;
constexpr int kKindLowEnd = 9;
constexpr int kKindKeepAlive = 12;
constexpr int kKindHighEnd = 13;

// Transaction types of plain transactions.
constexpr int kTypeIn = 0;
constexpr int kTypeOut = 1;
constexpr int kTypeSetup = 4;
constexpr int kTypePing = 5;

// Field widths of the item words.
constexpr DWORD kPayloadMax = 0x3FFF;
constexpr int kMaxGroupedWords = 0x10000;  // groups hold 16-bit word indices

int entryPid(DWORD entry)
{
    return static_cast<int>(entry & 0xFF);
}
// A handshake; behind a preamble PID 12 is the preamble, not a handshake.
bool isHandshakePid(int pid, bool behindPreamble)
{
    return pid == 2 || pid == 6 || pid == 10 || pid == 14 || (!behindPreamble && pid == kPidPre);
}
bool isInOutSetupPid(int pid)
{
    return pid == kPidOut || pid == kPidIn || pid == kPidSetup;
}
int plainTypeOf(int tokenPid)
{
    return tokenPid == kPidIn ? kTypeIn : tokenPid == kPidOut ? kTypeOut : kTypeSetup;
}
int entryAddress(DWORD token)
{
    return static_cast<int>((token >> 22) & 0x7F);
}
int entryEndpoint(DWORD token)
{
    return static_cast<int>((token >> 18) & 0xF);
}

// The transaction type of a split transaction by endpoint type, start or
// complete split and token.
int splitTransactionType(int et, bool complete, int tokenPid)
{
    static constexpr int kStart[4][3] = {{24, 12, 26}, {8, 12, 9}, {6, 12, 7}, {10, 12, 11}};
    static constexpr int kComplete[4][3] = {{25, 19, 27}, {15, 19, 16}, {13, 19, 14}, {17, 19, 18}};
    const int column = tokenPid == kPidIn ? 0 : tokenPid == kPidSetup ? 1 : 2;
    return complete ? kComplete[et & 3][column] : kStart[et & 3][column];
}

// The record walk of one Build: the pending entries, the pending runs and
// the words written so far.
class CRecordWalk
{
public:
    explicit CRecordWalk(CTraceContentSummary& summary) : m_summary(summary) {}

    void Run(const BYTE* records, DWORD count, int stride);

    std::vector<ULONGLONG> m_words;
    // The handshakes left out of the words (see CTracePage).
    std::vector<DWORD> m_unrecordedHandshakes;
    DWORD m_nFlags = 0;
    DWORD m_nEvents = 0;
    DWORD m_nPackets = 0;

private:
    struct SEntry
    {
        DWORD value;
        int speed;
    };
    // A run of SOFs, keep-alives being counted.
    struct SRun
    {
        int count = 0;
        int speed = 0;      // speed code of its first item
        BYTE lineBits = 0;  // keep-alives: the first record's line-speed bits
    };
    // How a recognised transaction is made up: the indices of its token,
    // data and handshake entries in the list (-1 when none) and its length.
    struct SShape
    {
        int taken = 0;
        int type = 0;
        int token = -1;
        int data = -1;
        int handshake = -1;
        bool handshakeRecorded = true;
    };

    void packet(const BYTE* records, DWORD first, DWORD length, int stride, int speed);
    void busEvent(const BYTE* records, DWORD& i, DWORD count, int stride);
    void emitSofRun();
    void emitKeepAliveRun();
    void emitRuns()
    {
        emitSofRun();
        emitKeepAliveRun();
    }
    void emitRunWord(int type, int count, int speed);
    void emitEventWord(BYTE lowByte, int kind)
    {
        m_words.push_back(static_cast<ULONGLONG>(CPageMemoryDecoder::ClassEvent) |
                          (static_cast<ULONGLONG>(lowByte & 3) << 4) | (static_cast<ULONGLONG>(kind & 0xF) << 7));
    }
    void emitPacketWord(int pid, int speed)
    {
        m_words.push_back(static_cast<ULONGLONG>(CPageMemoryDecoder::ClassPacket) |
                          (static_cast<ULONGLONG>(speed & 7) << 4) | (static_cast<ULONGLONG>(pid & 0xF) << 7));
    }
    void emitTransaction(const SShape& shape);
    // Offers the pending entries to recognition; forced, the end marker is
    // appended first and the list is emptied.
    void recognize(bool forced);
    // Decides the transaction at the start of the list: FALSE when the
    // list is too short to decide.
    bool decide(SShape& shape, bool& lone) const;

    CTraceContentSummary& m_summary;
    std::vector<SEntry> m_entries;
    SRun m_sofs;
    SRun m_keepAlives;
    CUSBPacket m_token;  // parses tokens, SPLITs and SOFs
};

void CRecordWalk::Run(const BYTE* records, DWORD count, int stride)
{
    auto kindAt = [&](DWORD i) { return records[static_cast<size_t>(i) * stride + 1] & 0x0F; };
    DWORD i = 0;
    while (i < count) {
        const int kind = kindAt(i);
        if (kind == kKindData) {
            ++m_nPackets;
            const DWORD first = i;
            DWORD j = i + 1;
            while (j < count && kindAt(j) == kKindData)
                ++j;
            const DWORD length = j - first;
            // The record that ends the data run gives the speed.
            int speed = kSpeedFull;
            if (j < count) {
                const int end = kindAt(j);
                if (end == kKindFullEnd) {
                    ++j;
                } else if (end == kKindLowEnd) {
                    speed = kSpeedLow;
                    ++j;
                } else if (end == kKindTrailer || end == kKindHighEnd) {
                    speed = kSpeedHigh;
                    while (j < count && (kindAt(j) == kKindTrailer || kindAt(j) == kKindHighEnd))
                        ++j;
                }
            }
            i = j;
            packet(records, first, length, stride, speed);
        } else if (kind == kKindIdle) {
            ++i;
        } else {
            busEvent(records, i, count, stride);
        }
    }
    emitRuns();
    recognize(true);
}

void CRecordWalk::packet(const BYTE* records, DWORD first, DWORD length, int stride, int speed)
{
    auto byteAt = [&](DWORD k) { return records[static_cast<size_t>(first + k) * stride]; };
    const int pid = byteAt(0) & 0x0F;
    // The bytes the token parser needs: three for tokens and SOF, four for
    // SPLIT; missing ones read as 0.
    auto parse = [&](DWORD bytes) {
        BYTE wire[4] = {};
        const DWORD n = std::min(bytes, length);
        for (DWORD k = 0; k < n; ++k)
            wire[k] = byteAt(k);
        m_token.SetWireBytes(wire, static_cast<int>(bytes), speed);
    };

    if (pid == kPidSof) {
        recognize(true);
        parse(3);
        if (m_sofs.count == 0)
            m_sofs.speed = speed;
        ++m_sofs.count;
        m_summary.WidenFrameRange(static_cast<WORD>(m_token.GetFieldValue(CUSBPacket::FieldFrame)));
        if (m_sofs.count == CPageMemoryDecoder::kSofRunLimit) {
            emitRunWord(CPageMemoryDecoder::kTypeSofRun, m_sofs.count, m_sofs.speed);
            m_sofs.count = 0;
        }
        emitKeepAliveRun();
        return;
    }

    if (pid == kPidOut || pid == kPidIn || pid == kPidSetup || pid == kPidPing) {
        parse(3);
        const DWORD address = static_cast<DWORD>(m_token.GetFieldValue(CUSBPacket::FieldAddress)) & 0x7F;
        const DWORD endpoint = static_cast<DWORD>(m_token.GetFieldValue(CUSBPacket::FieldEndpoint)) & 0xF;
        const DWORD kind = endpoint == 0 ? 1 : pid == kPidIn ? 2 : 3;
        m_entries.push_back({address << 22 | endpoint << 18 | kind << 16 | static_cast<DWORD>(pid), speed});
    } else if (CUSBPacket::IsDataPid(pid)) {
        // The run holds the PID byte, the payload and the CRC16; a run too
        // short for its CRC carries no payload.
        const DWORD payload = std::min<DWORD>(length >= 3 ? length - 3 : 0, kPayloadMax);
        const DWORD firstByte = payload > 0 ? byteAt(1) : 0;
        m_entries.push_back({payload << 16 | firstByte << 8 | static_cast<DWORD>(pid), speed});
    } else if (pid == kPidSplit) {
        parse(4);
        const DWORD et = static_cast<DWORD>(m_token.GetFieldValue(CUSBPacket::FieldET)) & 3;
        const DWORD sc = static_cast<DWORD>(m_token.GetFieldValue(CUSBPacket::FieldSC)) & 1;
        m_entries.push_back({(et * 2 + sc) << 16 | kPidSplit, speed});
    } else {
        // Handshakes, NAK among them, and PRE: the PID alone. So is the
        // reserved PID 0, which starts no transaction and ends the one
        // before it, as the transaction recognizer takes it.
        m_entries.push_back({static_cast<DWORD>(pid), speed});
    }
    emitRuns();
    recognize(false);
}

void CRecordWalk::busEvent(const BYTE* records, DWORD& i, DWORD count, int stride)
{
    auto kindAt = [&](DWORD k) { return records[static_cast<size_t>(k) * stride + 1] & 0x0F; };
    auto lowAt = [&](DWORD k) { return records[static_cast<size_t>(k) * stride]; };
    const int kind = kindAt(i);
    const BYTE low = lowAt(i);
    ++m_nEvents;
    recognize(true);

    if (kind == kKindKeepAlive) {
        emitSofRun();
        if (m_keepAlives.count == 0) {
            m_keepAlives.lineBits = low;
            m_keepAlives.speed = CPageMemoryDecoder::LineSpeedToSpeed(low & 3);
        }
        ++m_keepAlives.count;
        if (m_keepAlives.count == CPageMemoryDecoder::kKeepAliveRunLimit) {
            emitRunWord(CPageMemoryDecoder::kTypeKeepAliveRun, m_keepAlives.count, m_keepAlives.speed);
            m_keepAlives.count = 0;
        }
        ++i;
        return;
    }

    emitRuns();
    if (kind != kKindReset && kind != kKindChirp) {
        emitEventWord(low, kind);
        ++i;
        return;
    }

    // A reset or chirp and every kind-7 record after it form one run, cut
    // into runs of at most 2000 records.
    int run = 0;
    DWORD runFirst = i;
    auto flush = [&](DWORD last) {
        if (run == 1)
            emitEventWord(lowAt(last), kindAt(last));
        else if (run > 1)
            emitRunWord(CPageMemoryDecoder::kTypeChirpRun, run,
                        CPageMemoryDecoder::LineSpeedToSpeed(lowAt(runFirst) & 3));
        run = 0;
    };
    DWORD j = i;
    do {
        if (run == 0)
            runFirst = j;
        ++run;
        if (j != i)
            ++m_nEvents;
        ++j;
        if (run == CPageMemoryDecoder::kChirpRunLimit)
            flush(j - 1);
    } while (j < count && kindAt(j) == kKindChirp);
    flush(j - 1);
    i = j;
}

void CRecordWalk::emitRunWord(int type, int count, int speed)
{
    m_words.push_back(static_cast<ULONGLONG>(CPageMemoryDecoder::ClassTransaction) |
                      (static_cast<ULONGLONG>(speed & 7) << 4) | (static_cast<ULONGLONG>(type & 0xFF) << 7) |
                      (static_cast<ULONGLONG>(count & kPayloadMax) << 30) | (1ULL << 48) | (1ULL << 49));
}

void CRecordWalk::emitSofRun()
{
    if (m_sofs.count == 1)
        emitPacketWord(kPidSof, m_sofs.speed);
    else if (m_sofs.count > 1)
        emitRunWord(CPageMemoryDecoder::kTypeSofRun, m_sofs.count, m_sofs.speed);
    m_sofs.count = 0;
}

void CRecordWalk::emitKeepAliveRun()
{
    if (m_keepAlives.count == 1)
        emitEventWord(m_keepAlives.lineBits, kKindKeepAlive);
    else if (m_keepAlives.count > 1)
        emitRunWord(CPageMemoryDecoder::kTypeKeepAliveRun, m_keepAlives.count, m_keepAlives.speed);
    m_keepAlives.count = 0;
}

bool CRecordWalk::decide(SShape& s, bool& lone) const
{
    const int size = static_cast<int>(m_entries.size());
    auto has = [&](int k) { return k < size; };
    auto pidAt = [&](int k) { return entryPid(m_entries[static_cast<size_t>(k)].value); };
    // The transaction ends at entry k: with it when it is a handshake, else
    // before it.
    auto endAt = [&](int k, bool behindPreamble) {
        if (isHandshakePid(pidAt(k), behindPreamble)) {
            s.handshake = k;
            s.taken = k + 1;
        } else {
            s.taken = k;
        }
    };
    lone = false;
    const int first = pidAt(0);

    if (isInOutSetupPid(first) || first == kPidPing) {
        s.type = first == kPidPing ? kTypePing : plainTypeOf(first);
        s.token = 0;
        if (!has(1))
            return false;
        if (isHandshakePid(pidAt(1), false)) {
            s.handshake = 1;
            s.taken = 2;
        } else if (first != kPidPing && CUSBPacket::IsDataPid(pidAt(1))) {
            if (!has(2))
                return false;
            s.data = 1;
            endAt(2, false);
        } else {
            s.taken = 1;
        }
        return true;
    }

    if (first == kPidSplit) {
        if (!has(1))
            return false;
        if (!isInOutSetupPid(pidAt(1))) {
            lone = true;
            return true;
        }
        const DWORD code = m_entries[0].value >> 16;
        s.type = splitTransactionType(static_cast<int>(code >> 1), (code & 1) != 0, pidAt(1));
        s.token = 1;
        if (!has(2))
            return false;
        if (isHandshakePid(pidAt(2), false)) {
            // The handshake of a three-entry split is not recorded in
            // the word; the page keeps it beside the words.
            s.handshake = 2;
            s.handshakeRecorded = false;
            s.taken = 3;
        } else if (CUSBPacket::IsDataPid(pidAt(2))) {
            if (!has(3))
                return false;
            s.data = 2;
            endAt(3, false);
        } else {
            s.taken = 2;
        }
        return true;
    }

    if (first == kPidPre) {
        if (!has(1))
            return false;
        const int token = pidAt(1);
        if (!isInOutSetupPid(token)) {
            lone = true;
            return true;
        }
        s.type = plainTypeOf(token);
        s.token = 1;
        if (!has(2))
            return false;
        const int third = pidAt(2);
        if (token != kPidIn) {
            if (isHandshakePid(third, true)) {
                s.handshake = 2;
                s.taken = 3;
            } else if (CUSBPacket::IsDataPid(third)) {
                if (!has(3))
                    return false;
                s.data = 2;
                endAt(3, true);
            } else if (third == kPidPre) {
                if (!has(3))
                    return false;
                if (isHandshakePid(pidAt(3), true)) {
                    s.handshake = 3;
                    s.taken = 4;
                } else if (CUSBPacket::IsDataPid(pidAt(3))) {
                    if (!has(4))
                        return false;
                    s.data = 3;
                    endAt(4, true);
                } else {
                    s.taken = 3;
                }
            } else {
                s.taken = 2;
            }
            return true;
        }
        // PRE, IN.
        if (CUSBPacket::IsDataPid(third)) {
            if (!has(3))
                return false;
            s.data = 2;
            if (isHandshakePid(pidAt(3), true)) {
                s.handshake = 3;
                s.taken = 4;
            } else if (pidAt(3) == kPidPre) {
                if (!has(4))
                    return false;
                endAt(4, true);
            } else {
                s.taken = 3;
            }
        } else if (third == kPidNak) {
            s.handshake = 2;
            s.taken = 3;
        } else if (third == kPidPre) {
            if (!has(3))
                return false;
            if (isHandshakePid(pidAt(3), true)) {
                s.handshake = 3;
                s.taken = 4;
            } else {
                s.taken = 2;
            }
        } else {
            s.taken = 2;
        }
        return true;
    }

    // A data packet or handshake without a token, or the end marker.
    lone = true;
    return true;
}

void CRecordWalk::recognize(bool forced)
{
    if (forced)
        m_entries.push_back({kEndMarker, 0});
    while (!m_entries.empty()) {
        SShape shape;
        bool lone = false;
        if (!decide(shape, lone))
            break;
        if (lone) {
            // A packet that starts no transaction stands alone; the entries
            // after it are examined again.
            const SEntry e = m_entries.front();
            if (e.value != kEndMarker)
                emitPacketWord(entryPid(e.value), e.speed);
            m_entries.erase(m_entries.begin());
            continue;
        }
        emitTransaction(shape);
        m_entries.erase(m_entries.begin(), m_entries.begin() + shape.taken);
    }
}

void CRecordWalk::emitTransaction(const SShape& s)
{
    const SEntry& token = m_entries[static_cast<size_t>(s.token)];
    const int tokenPid = entryPid(token.value);
    if (entryPid(m_entries[0].value) == kPidSplit)
        m_nFlags |= CPageMemoryDecoder::kFlagSplitSeen;
    // Every SETUP, plain, behind a preamble or in a split transaction, may
    // start a control transfer.
    if (tokenPid == kPidSetup)
        m_nFlags |= CPageMemoryDecoder::kFlagSetupSeen;

    const int address = entryAddress(token.value);
    const int endpoint = entryEndpoint(token.value);
    int handshake = 0;
    if (s.handshake >= 0 && s.handshakeRecorded)
        handshake = entryPid(m_entries[static_cast<size_t>(s.handshake)].value);
    else if (s.handshake >= 0)
        m_unrecordedHandshakes.push_back(CTracePage::MakeUnrecordedHandshake(
            static_cast<int>(m_words.size()), entryPid(m_entries[static_cast<size_t>(s.handshake)].value)));
    ULONGLONG word = static_cast<ULONGLONG>(CPageMemoryDecoder::ClassTransaction) |
                     (static_cast<ULONGLONG>(token.speed & 7) << 4) | (static_cast<ULONGLONG>(s.type & 0xFF) << 7) |
                     (static_cast<ULONGLONG>(address) << 15) | (static_cast<ULONGLONG>(endpoint) << 22) |
                     (static_cast<ULONGLONG>(handshake & 0xF) << 26) |
                     (static_cast<ULONGLONG>(s.taken & 0xF) << 44);
    BOOL payload = FALSE;
    if (s.data >= 0) {
        const DWORD data = m_entries[static_cast<size_t>(s.data)].value;
        const DWORD length = (data >> 16) & kPayloadMax;
        const DWORD firstByte = (data >> 8) & 0xFF;
        word |= (static_cast<ULONGLONG>(length) << 30) | (1ULL << 49);
        if (length > 0 && (firstByte & 0x80) == 0)
            word |= 1ULL << 48;
        payload = TRUE;
    }
    m_words.push_back(word);

    const BOOL nak = handshake == kPidNak ? TRUE : FALSE;
    m_summary.NoteTransaction(s.type, token.speed, nak);
    m_summary.AddKey(CTraceContentSummary::MakeKeyKind(s.type, payload, nak), token.speed, address, endpoint);
}

// Groups while they are built: a group may still grow after later ones
// began.
using SBuildGroups = std::vector<std::vector<WORD>>;

void addGroup(SBuildGroups& groups, int first)
{
    groups.push_back({static_cast<WORD>(first)});
}

void keepGroups(const SBuildGroups& built, CItemGroups& groups)
{
    for (const std::vector<WORD>& group : built)
        groups.Add(group);
}

// Address and endpoint: a field of class-2 words at transactionShift, of
// class-3 and 4 words at groupShift; 0 for other classes.
int pipeField(ULONGLONG word, int transactionShift, int groupShift, ULONGLONG mask)
{
    switch (CPageMemoryDecoder::WordClassOf(word)) {
    case CPageMemoryDecoder::ClassTransaction:
        return static_cast<int>((word >> transactionShift) & mask);
    case CPageMemoryDecoder::ClassSplit:
    case CPageMemoryDecoder::ClassControlTransfer:
        return static_cast<int>((word >> groupShift) & mask);
    default:
        return 0;
    }
}

} // namespace

CPageMemoryDecoder::CPageMemoryDecoder(CTracePage* page)
{
    SetPage(page);
}

CPageMemoryDecoder::~CPageMemoryDecoder() = default;

void CPageMemoryDecoder::SetPage(CTracePage* page)
{
    m_pPage = page;
    if (m_pPage)
        m_pPage->m_dwDecoderFlags &= ~(kFlagSplitSeen | kFlagSetupSeen);
}

int CPageMemoryDecoder::LineSpeedToSpeed(int lineSpeedBits)
{
    switch (lineSpeedBits & 3) {
    case 3:
        return kSpeedHigh;
    case 1:
        return kSpeedFull;
    default:
        return kSpeedLow;
    }
}

int CPageMemoryDecoder::SplitTypeOf(int transactionType)
{
    switch (transactionType) {
    case 6:
        return 0;
    case 7:
        return 1;
    case 8:
        return 2;
    case 9:
        return 3;
    case 10:
        return 4;
    case 11:
        return 5;
    case 12:
        return 6;
    case 24:
        return 7;
    case 26:
        return 8;
    default:
        return 0;
    }
}

BOOL CPageMemoryDecoder::IsStartSplitType(int type)
{
    return (type >= 6 && type <= 12) || type == 24 || type == 26 ? TRUE : FALSE;
}

BOOL CPageMemoryDecoder::IsCompleteSplitType(int type)
{
    return (type >= 13 && type <= 19) || type == 25 || type == 27 ? TRUE : FALSE;
}

int CPageMemoryDecoder::WordType(ULONGLONG word)
{
    switch (WordClassOf(word)) {
    case ClassTransaction:
        return static_cast<int>((word >> 7) & 0xFF);
    case ClassEvent:
    case ClassPacket:
    case ClassSplit:
        return static_cast<int>((word >> 7) & 0xF);
    default:
        return 0;
    }
}

int CPageMemoryDecoder::WordAddress(ULONGLONG word)
{
    return pipeField(word, 15, 11, 0x7F);
}

int CPageMemoryDecoder::WordEndpoint(ULONGLONG word)
{
    return pipeField(word, 22, 18, 0xF);
}

// --- building ------------------------------------------------------------------------------

void CPageMemoryDecoder::Build()
{
    m_nWordsWritten = 0;
    if (!m_pPage)
        return;
    CTracePage& page = *m_pPage;
    page.ClearRecordGroups();
    page.m_dwDecoderFlags &= ~(kFlagSplitSeen | kFlagSetupSeen);

    const CSamplingRam* memory = page.GetPort1Memory();
    // Records of the older format are 7 bytes long.
    const int stride = page.m_nRecordFormat ? 8 : 7;
    const BYTE* records = memory ? memory->GetBuffer() : nullptr;
    const DWORD count = records ? static_cast<DWORD>(std::max(memory->GetUsedBytes(), 0)) / stride : 0;

    CRecordWalk walk(page.GetSummary());
    walk.Run(records, count, stride);

    CByteArray& bytes = page.GetItemWords();
    bytes.SetSize(static_cast<INT_PTR>(walk.m_words.size() * 8));
    if (!walk.m_words.empty())
        std::memcpy(bytes.GetData(), walk.m_words.data(), walk.m_words.size() * 8);  // little-endian
    m_nWordsWritten = static_cast<int>(walk.m_words.size());
    page.SetUnrecordedHandshakes(std::move(walk.m_unrecordedHandshakes));
    page.m_dwDecoderFlags |= walk.m_nFlags;
    page.m_dwWalkEvents = static_cast<DWORD>(walk.m_nEvents);
    page.m_dwWalkPackets = static_cast<DWORD>(walk.m_nPackets);

    // Groups name item words by 16-bit indices: a page of more words is
    // left without groups rather than with groups that name wrong words.
    if (m_nWordsWritten > kMaxGroupedWords)
        return;
    if (page.m_dwDecoderFlags & kFlagSplitSeen)
        buildSplitGroups();
    if (page.m_dwDecoderFlags & kFlagSetupSeen)
        buildTransferGroups();
}

void CPageMemoryDecoder::buildSplitGroups()
{
    SBuildGroups groups;
    struct SOpen
    {
        size_t group;
        int address;
        int endpoint;
    };
    std::vector<SOpen> open;
    const int count = GetItemWordCount();
    for (int n = 0; n < count; ++n) {
        ULONGLONG word = 0;
        const int cls = GetItemWord(n, word);
        const int type = WordType(word);
        const int address = WordAddress(word);
        const int endpoint = WordEndpoint(word);
        auto samepipe = [&](const SOpen& o) { return o.address == address && o.endpoint == endpoint; };
        if (cls == ClassTransaction && IsStartSplitType(type)) {
            open.erase(std::remove_if(open.begin(), open.end(), samepipe), open.end());
            addGroup(groups, n);
            open.push_back({groups.size() - 1, address, endpoint});
        } else if (cls == ClassTransaction && IsCompleteSplitType(type)) {
            auto it = std::find_if(open.begin(), open.end(), samepipe);
            if (it != open.end())
                groups[it->group].push_back(static_cast<WORD>(n));
            else
                addGroup(groups, n);
        } else {
            addGroup(groups, n);
        }
    }
    keepGroups(groups, m_pPage->GetSplitGroups());
}

void CPageMemoryDecoder::buildTransferGroups()
{
    SBuildGroups groups;
    std::ptrdiff_t open = -1;  // the one open control transfer
    ULONGLONG openWord = 0;
    const int count = GetSplitCount();
    for (int k = 0; k < count; ++k) {
        ULONGLONG word = 0;
        const int cls = GetSplitWord(k, word);
        const int type = WordType(word);
        if ((cls != ClassTransaction && cls != ClassSplit) ||
            (cls == ClassTransaction && (type == kTypeSofRun || type == kTypeKeepAliveRun))) {
            addGroup(groups, k);
            continue;
        }
        bool appended = false;
        if (open >= 0 && WordClassOf(openWord) == cls && WordAddress(openWord) == WordAddress(word) &&
            WordEndpoint(openWord) == WordEndpoint(word)) {
            const bool hostToDevice = WordHostToDevice(openWord) != FALSE;
            const bool inStage = type == 0 || type == 7;
            const bool outStage = type == 1 || type == 8;
            const bool status = hostToDevice ? inStage : outStage;
            const bool data = (hostToDevice ? outStage : inStage) || type == kTypePing;
            if (status) {
                groups[static_cast<size_t>(open)].push_back(static_cast<WORD>(k));
                appended = true;
                const int handshake = cls == ClassTransaction ? WordHandshake(word) : 0;
                if (cls == ClassSplit || handshake == kPidAck || handshake == kPidStall)
                    open = -1;
            } else if (data) {
                groups[static_cast<size_t>(open)].push_back(static_cast<WORD>(k));
                appended = true;
            } else {
                open = -1;
            }
        }
        if (appended)
            continue;
        addGroup(groups, k);
        if ((cls == ClassTransaction && type == kTypeSetup) || (cls == ClassSplit && type == 6)) {
            open = static_cast<std::ptrdiff_t>(groups.size()) - 1;
            openWord = word;
        }
    }
    keepGroups(groups, m_pPage->GetTransferGroups());
}

// --- queries -----------------------------------------------------------------------------------

int CPageMemoryDecoder::GetItemWordCount() const
{
    return m_pPage ? static_cast<int>(m_pPage->GetItemWords().GetSize() / 8) : 0;
}

int CPageMemoryDecoder::GetItemWord(int n, ULONGLONG& word) const
{
    if (n < 0 || n >= GetItemWordCount())
        return ClassNone;
    std::memcpy(&word, m_pPage->GetItemWords().GetData() + static_cast<size_t>(n) * 8, 8);  // little-endian
    return WordClassOf(word);
}

const CItemGroups* CPageMemoryDecoder::groupsOf(int level) const
{
    if (!m_pPage || level == LevelItem)
        return nullptr;
    const CItemGroups& groups = level == LevelSplit ? m_pPage->GetSplitGroups() : m_pPage->GetTransferGroups();
    return groups.IsEmpty() ? nullptr : &groups;
}

BOOL CPageMemoryDecoder::groupAt(int level, int n, CItemGroups::CGroup& group) const
{
    const CItemGroups* groups = groupsOf(level);
    if (!groups || n < 0 || n >= groups->GetSize() || groups->IsNull(n))
        return FALSE;
    group = groups->GetAt(n);
    return TRUE;
}

int CPageMemoryDecoder::countAt(int level) const
{
    if (level == LevelItem)
        return GetItemWordCount();
    const CItemGroups* groups = groupsOf(level);
    return groups ? static_cast<int>(groups->GetSize()) : countAt(level - 1);
}

int CPageMemoryDecoder::wordAt(int level, int n, ULONGLONG& word) const
{
    if (level == LevelItem)
        return GetItemWord(n, word);
    if (!groupsOf(level))
        return wordAt(level - 1, n, word);
    CItemGroups::CGroup group;
    if (!groupAt(level, n, group) || group.IsEmpty())
        return ClassNone;
    if (group.GetSize() == 1)
        return wordAt(level - 1, group.GetAt(0), word);
    ULONGLONG first = 0;
    if (wordAt(level - 1, group.GetAt(0), first) == ClassNone)
        return ClassNone;
    if (level == LevelSplit) {
        word = makeSplitWord(group, first);
        return ClassSplit;
    }
    word = makeTransferWord(group, first);
    return ClassControlTransfer;
}

template <class Each>
void CPageMemoryDecoder::forEachMember(int level, const CItemGroups::CGroup& group, ULONGLONG first, Each each) const
{
    each(WordClassOf(first), first);
    for (INT_PTR i = 1; i < group.GetSize(); ++i) {
        ULONGLONG w = 0;
        const int cls = wordAt(level - 1, group.GetAt(i), w);
        each(cls, w);
    }
}

ULONGLONG CPageMemoryDecoder::groupWordHead(int cls, ULONGLONG first)
{
    return static_cast<ULONGLONG>(cls) | (static_cast<ULONGLONG>(WordSpeed(first)) << 4) |
           (static_cast<ULONGLONG>(WordAddress(first)) << 11) | (static_cast<ULONGLONG>(WordEndpoint(first)) << 18);
}

int CPageMemoryDecoder::GetSplitCount() const
{
    return countAt(LevelSplit);
}

int CPageMemoryDecoder::GetSplitWord(int n, ULONGLONG& word) const
{
    return wordAt(LevelSplit, n, word);
}

ULONGLONG CPageMemoryDecoder::makeSplitWord(const CItemGroups::CGroup& group, ULONGLONG first) const
{
    ULONGLONG packets = 0;
    forEachMember(LevelSplit, group, first, [&](int cls, ULONGLONG w) {
        if (cls == ClassTransaction)
            packets += static_cast<ULONGLONG>(WordPacketCount(w));
    });
    const ULONGLONG words = std::min<ULONGLONG>(static_cast<ULONGLONG>(group.GetSize()), 0x3FF);
    packets = std::min<ULONGLONG>(packets, 0xFFF);
    return groupWordHead(ClassSplit, first) | (static_cast<ULONGLONG>(SplitTypeOf(WordType(first))) << 7) |
           (words << 26) | (packets << 36) | (static_cast<ULONGLONG>(WordHostToDevice(first)) << 48);
}

int CPageMemoryDecoder::GetTopCount() const
{
    return countAt(LevelTop);
}

int CPageMemoryDecoder::GetTopWord(int n, ULONGLONG& word) const
{
    return wordAt(LevelTop, n, word);
}

ULONGLONG CPageMemoryDecoder::makeTransferWord(const CItemGroups::CGroup& group, ULONGLONG first) const
{
    ULONGLONG transactions = 0;
    ULONGLONG packets = 0;
    forEachMember(LevelTop, group, first, [&](int cls, ULONGLONG w) {
        if (cls == ClassSplit) {
            transactions += (w >> 26) & 0x3FF;
            packets += (w >> 36) & 0xFFF;
        } else if (cls == ClassTransaction) {
            transactions += 1;
            packets += static_cast<ULONGLONG>(WordPacketCount(w));
        }
    });
    const ULONGLONG members =
        m_pPage->GetSplitGroups().IsEmpty() ? 0 : std::min<ULONGLONG>(static_cast<ULONGLONG>(group.GetSize()), 0x7FF);
    transactions = std::min<ULONGLONG>(transactions, 0x3FFF);
    packets = std::min<ULONGLONG>(packets, 0x3FFF);
    return groupWordHead(ClassControlTransfer, first) | (static_cast<ULONGLONG>(WordHostToDevice(first)) << 7) |
           (members << 25) | (transactions << 36) | (packets << 50);
}

int CPageMemoryDecoder::GetWordFields(int n, int& speed, int& type, int& handshake, BOOL& payload, int& address,
                                      int& endpoint) const
{
    ULONGLONG word = 0;
    const int cls = GetItemWord(n, word);
    handshake = 0;
    payload = FALSE;
    address = 0;
    endpoint = 0;
    if (cls == ClassNone) {
        speed = 0;
        type = 0;
        return cls;
    }
    speed = WordSpeed(word);
    type = WordType(word);
    if (cls == ClassTransaction) {
        handshake = WordHandshake(word);
        payload = WordHasPayload(word);
        address = WordAddress(word);
        endpoint = WordEndpoint(word);
    }
    return cls;
}

// --- filtering --------------------------------------------------------------------------------

BOOL CPageMemoryDecoder::isWordHidden(ULONGLONG word, const CSplitsFilterData& filter, BOOL testEventSpeed)
{
    const int cls = WordClassOf(word);
    if (cls == ClassEvent) {
        // An event keeps its line-speed bits; the filter knows speed codes.
        if (testEventSpeed && filter.IsSpeedFiltered(static_cast<BYTE>(LineSpeedToSpeed(WordSpeed(word)))))
            return TRUE;
    } else if (filter.IsSpeedFiltered(static_cast<BYTE>(WordSpeed(word)))) {
        return TRUE;
    }
    if (filter.IsPortFiltered(1))
        return TRUE;

    const int type = WordType(word);
    switch (cls) {
    case ClassTransaction: {
        if (type == kTypeSofRun)
            return filter.GetHideSOFs() ? TRUE : FALSE;
        if (type == kTypeKeepAliveRun)
            return filter.GetHideKeepAlives() ? TRUE : FALSE;
        if (type == kTypeChirpRun)
            return filter.GetHideChirps() ? TRUE : FALSE;
        if (filter.GetHideNAKedTransactions() && WordHandshake(word) == kPidNak)
            return TRUE;
        if (filter.IsEndpointFiltered(static_cast<BYTE>(WordAddress(word)), static_cast<BYTE>(WordEndpoint(word))))
            return TRUE;
        if (filter.GetHideNonDataPackets() && !WordHasPayload(word))
            return TRUE;
        switch (type) {
        case 0:
        case 6:
        case 8:
        case 10:
        case 13:
        case 15:
        case 17:
        case 24:
        case 25:
            if (filter.GetHideInTransactions())
                return TRUE;
            break;
        case 1:
        case 7:
        case 9:
        case 11:
        case 14:
        case 16:
        case 18:
        case 26:
        case 27:
            if (filter.GetHideOutTransactions())
                return TRUE;
            break;
        case 4:
        case 12:
        case 19:
            if (filter.GetHideSetupTransactions())
                return TRUE;
            break;
        default:
            break;
        }
        if ((type == kTypeIn || type == kTypeOut || type == kTypeSetup) && filter.GetHideNonSplitTransactions())
            return TRUE;
        return FALSE;
    }
    case ClassPacket:
        return type == kPidSof && filter.GetHideSOFs() ? TRUE : FALSE;
    case ClassEvent:
        if (type == kKindChirp && filter.GetHideChirps())
            return TRUE;
        return type == kKindKeepAlive && filter.GetHideKeepAlives() ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

BOOL CPageMemoryDecoder::AnyVisible(const CSplitsFilterData& filter) const
{
    const int count = GetItemWordCount();
    for (int n = 0; n < count; ++n) {
        ULONGLONG word = 0;
        GetItemWord(n, word);
        if (!isWordHidden(word, filter, TRUE))
            return TRUE;
    }
    return FALSE;
}

BOOL CPageMemoryDecoder::AnyWordVisible(const std::vector<ULONGLONG>& words, const CSplitsFilterData& filter)
{
    for (ULONGLONG word : words) {
        if (!isWordHidden(word, filter, TRUE))
            return TRUE;
    }
    return FALSE;
}

BOOL CPageMemoryDecoder::isSplitItemHidden(int n, const CSplitsFilterData& filter) const
{
    ULONGLONG word = 0;
    if (!groupsOf(LevelSplit))
        return GetItemWord(n, word) == ClassNone || isWordHidden(word, filter, FALSE);
    CItemGroups::CGroup group;
    if (!groupAt(LevelSplit, n, group))
        return TRUE;
    for (INT_PTR i = 0; i < group.GetSize(); ++i) {
        if (GetItemWord(group.GetAt(i), word) != ClassNone && !isWordHidden(word, filter, FALSE))
            return FALSE;
    }
    return TRUE;
}

BOOL CPageMemoryDecoder::IsHidden(int n, const CSplitsFilterData& filter) const
{
    // An item that does not exist is not hidden.
    ULONGLONG word = 0;
    if (GetTopWord(n, word) == ClassNone)
        return FALSE;
    if (!groupsOf(LevelTop))
        return isSplitItemHidden(n, filter);
    CItemGroups::CGroup group;
    groupAt(LevelTop, n, group);
    for (INT_PTR i = 0; i < group.GetSize(); ++i) {
        if (!isSplitItemHidden(group.GetAt(i), filter))
            return FALSE;
    }
    return TRUE;
}
