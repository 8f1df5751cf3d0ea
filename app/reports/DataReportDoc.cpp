/*
 * Stores a data report as a file of blocks and serves it as numbered lines of a chosen width.
 * While a report is built, AddTransaction describes a transaction and AddEntry appends it through
 * writeAt, which gathers bytes in memory until FlushReport puts them on disk. OpenReport instead
 * checks an existing file and builds the same index of blocks and entry marks from it. GetLine
 * finds a line's block in that index and reads on from a kept reader state, so lines asked for in
 * order need no new search. Reads see only the file, so pending bytes have to be flushed before
 * them.
 */
#include "app/reports/DataReportDoc.h"

#include "app/capture/LevelNavigator.h"
#include "app/model/DisplayCell.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBTransaction.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"
#include "platform/ReadFailure.h"
#include "platform/ReplaceFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

wxIMPLEMENT_DYNAMIC_CLASS(CDataReportDoc, wxDocument);

namespace {

// Size of the read window of readAt and of the chunks SaveReport copies.
constexpr size_t kCacheSize = 64 * 1024;
// Once this many bytes are pending, writeAt flushes them.
constexpr size_t kPendingLimit = 256 * 1024;
constexpr const char* kCannotWriteText = "Cannot write Report file";

DWORD readDword(const BYTE* p)
{
    // The bytes are put together lowest first, whatever the machine's own order: 01 02 00 00 gives
    // 513.
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

void putDword(BYTE* p, DWORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}

ULONGLONG ceilDiv(ULONGLONG a, ULONGLONG b)
{
    // Rounds up: 45 bytes in rows of 20 need (45 + 19) / 20 = 3 rows, and 0 bytes need none. The
    // divisor must not be 0.
    return (a + b - 1) / b;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A decimal field of width bytes as the writer leaves it: 1 to width
// digits, then (when shorter) a zero byte and any filler. -1 when it is not.
int parseField(const char* field, int width, int largest)
{
    int digits = 0;
    int value = 0;
    while (digits < width && isDigit(field[digits])) {
        value = value * 10 + (field[digits] - '0');
        ++digits;
    }
    // With width 3 and largest 127, "12" and a zero byte gives 12, while "12" and a space or "128"
    // gives -1. What follows the zero byte is not looked at.
    if (digits == 0 || (digits < width && field[digits] != 0) || value > largest)
        return -1;
    return value;
}

} // namespace

namespace datareport {

std::array<char, 5> BlockFields(int address, int endpoint)
{
    // The array starts as zeros, which end a number shorter than its field: address 5 and endpoint
    // 1 give '5', 0, 0, '1', 0. A number longer than its field is cut to 3 or 2 characters.
    std::array<char, 5> out{};
    if (address < 0 || endpoint < 0) {
        std::memcpy(out.data(), " -1-1", 5);
        return out;
    }
    char text[16];
    const int a = std::snprintf(text, sizeof text, "%d", address);
    std::memcpy(out.data(), text, static_cast<size_t>(std::min(a, 3)));
    const int e = std::snprintf(text, sizeof text, "%d", endpoint);
    std::memcpy(out.data() + 3, text, static_cast<size_t>(std::min(e, 2)));
    return out;
}

CString WorkingFileName(int number)
{
    CString name;
    name.Format("~rpt%d.txt", number);
    return name;
}

} // namespace datareport

CDataReportDoc::~CDataReportDoc()
{
    closeFile();
}

// Pending bytes are dropped here, not written; whoever still needs them calls FlushReport first.
// The path is needed to delete the working file, so this has to run before resetReport empties it.
void CDataReportDoc::closeFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // The working file holds nothing that outlives its report.
    if (m_bWorkingFile && !m_strReportPath.IsEmpty())
        ::unlink(m_strReportPath.c_str());
    m_bWorkingFile = false;
    m_pending.clear();
    m_cache.clear();
}

// Forgets the index, the positions and the reader states, but keeps the bytes per row and the
// selected devices. It does not touch the file, so closeFile comes first.
void CDataReportDoc::resetReport()
{
    m_blocks.clear();
    m_marks.clear();
    m_nLineCount = 0;
    m_nWritePos = 0;
    m_nPayloadTotal = 0;
    m_nPendingPos = 0;
    m_reader = SReader{};
    m_checkpoint = SReader{};
    m_strReportPath.Empty();
}

void CDataReportDoc::SetDeviceSelected(int address, bool on)
{
    if (address >= 0 && address < kDeviceCount)
        m_devices[static_cast<size_t>(address)] = on;
}

bool CDataReportDoc::IsDeviceSelected(int address) const
{
    return address >= 0 && address < kDeviceCount && m_devices[static_cast<size_t>(address)];
}

int CDataReportDoc::FreeFileNumber(const CString& folder)
{
    for (int n = 0;; ++n) {
        const CString path = folder + datareport::WorkingFileName(n);
        struct stat st;
        // lstat does not follow links, so a link counts as taken even when its target is gone. The
        // number is not reserved: OpenReportFile still fails if the name has come into use by
        // then.
        if (::lstat(path.c_str(), &st) != 0)
            return n;
    }
}

void CDataReportDoc::SetComplete(BOOL on)
{
    // Completion lets SaveReport copy the file and stateAt use the checkpoint; the last pending
    // bytes go to disk with it.
    m_bComplete = on;
    if (on)
        FlushReport();
}

// --- building ------------------------------------------------------------------------------

BOOL CDataReportDoc::OpenReportFile()
{
    closeFile();
    resetReport();
    const CString path = m_strTempDir + datareport::WorkingFileName(m_nFileNumber);
    // A file of its own: never one that is there already, nor one a link
    // points at, and readable by its owner alone.
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        AfxMessageBox(datareport::kCannotOpenText, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // Set only after the exclusive open has succeeded, so closeFile deletes no file that this
    // report did not create.
    m_bWorkingFile = true;
    m_strReportPath = path;
    SetTitle(datareport::kTitle);
    return TRUE;
}

// Puts bytes at a file position, either into the pending buffer or, for a place already flushed,
// straight into the file. The second case arises when AddEntry updates the header of a block whose
// start is on disk. FALSE means that the report cannot go on.
bool CDataReportDoc::writeAt(ULONGLONG pos, const void* bytes, size_t n)
{
    // An empty buffer begins at the end of the report. With 39 bytes all flushed, a write at 39 is
    // buffered and a write at 5 goes to the file.
    if (m_pending.empty())
        m_nPendingPos = m_nWritePos;
    if (pos >= m_nPendingPos && pos <= m_nPendingPos + m_pending.size()) {
        const size_t at = static_cast<size_t>(pos - m_nPendingPos);
        if (at + n > m_pending.size())
            m_pending.resize(at + n);
        std::memcpy(m_pending.data() + at, bytes, n);
    } else {
        // The read window may hold the bytes about to be replaced.
        m_cache.clear();
        if (::pwrite(m_fd, bytes, n, static_cast<off_t>(pos)) != static_cast<ssize_t>(n))
            return false;
    }
    if (m_pending.size() >= kPendingLimit) {
        FlushReport();
        // FlushReport returns nothing; its failure shows in the halted flag.
        return m_fd >= 0 && !m_bHalted;
    }
    return true;
}

void CDataReportDoc::FlushReport()
{
    if (m_pending.empty() || m_fd < 0)
        return;
    // The window may have been read short at the former end of the file, so it is dropped before
    // the file grows.
    m_cache.clear();
    size_t done = 0;
    // pwrite may take only part of the bytes; the loop goes on after those taken and repeats a
    // call broken off by a signal.
    while (done < m_pending.size()) {
        const ssize_t n = ::pwrite(m_fd, m_pending.data() + done, m_pending.size() - done,
                                   static_cast<off_t>(m_nPendingPos + done));
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            // The disk took no more: the report ends with what it holds.
            m_pending.clear();
            halt();
            AfxMessageBox(kCannotWriteText, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        done += static_cast<size_t>(n);
    }
    m_nPendingPos += m_pending.size();
    m_pending.clear();
}

// Adds an entry to the last block's totals and to the line count. headerPos is where the entry's
// header begins, so the caller passes it before moving m_nWritePos on.
void CDataReportDoc::noteEntry(ULONGLONG headerPos, DWORD length)
{
    SBlock& block = m_blocks.back();
    // A mark is set at the first entry of a block and then at every kMarkStride-th. It holds the
    // payload before the entry, so it is made before total grows. Marks are thus ordered by block
    // and offset, which the search in stateAt needs.
    if (block.count % kMarkStride == 0)
        m_marks.push_back({static_cast<int>(m_blocks.size() - 1), static_cast<int>(block.count), block.total, headerPos});
    const int r = m_nBytesPerRow;
    // The block's old rows are taken off and its new rows added, as an entry may just fill up the
    // last row. At 20 bytes a row, going from 30 to 45 bytes turns 2 rows into 3.
    m_nLineCount -= static_cast<int>(ceilDiv(block.total, static_cast<ULONGLONG>(r)));
    block.total += length;
    block.count += 1;
    m_nLineCount += static_cast<int>(ceilDiv(block.total, static_cast<ULONGLONG>(r)));
}

BOOL CDataReportDoc::DescribeTransaction(CUSBTransaction* transaction, CTracePosition position, int& address,
                                         int& endpoint, CDataReportSpool::SEntry& entry) const
{
    if (!transaction)
        return FALSE;
    int n = 0;
    const BYTE* data = transaction->GetData(n);
    if (!data || n <= 0)
        return FALSE;
    int index = -1;
    transaction->FindDataPid(&index);
    position.SetPacketIndex(index);
    CTracePosition at = position;
    // With a navigator the position is converted to level 1, the level GetLine gives its entries;
    // without one it is used as it came.
    if (ILevelNavigator* navigator = m_pSource ? m_pSource->GetLevelNavigator() : nullptr) {
        CTracePosition packetLevel;
        navigator->ConvertLevel(packetLevel, position, 1);
        at = packetLevel;
    }
    // A transaction of the single type has no address or endpoint; -1 for both makes BlockFields
    // write " -1-1".
    const bool lone = transaction->GetType() == CUSBTransaction::TypeSingle;
    address = lone ? -1 : transaction->GetFieldValue(4);
    endpoint = lone ? -1 : transaction->GetFieldValue(5);
    entry.page = static_cast<DWORD>(at.GetPage());
    entry.packet = static_cast<DWORD>(at.GetPacketIndex());
    entry.data = data;
    entry.length = static_cast<DWORD>(n);
    return TRUE;
}

void CDataReportDoc::AddTransaction(CUSBTransaction* transaction, CTracePosition position, BOOL newBlock)
{
    // A stop request alone ends the adding here, while AddEntry refuses only a halted report.
    if (m_bStopRequested || m_fd < 0)
        return;
    int address = 0;
    int endpoint = 0;
    CDataReportSpool::SEntry entry;
    if (DescribeTransaction(transaction, position, address, endpoint, entry))
        AddEntry(address, endpoint, entry, newBlock);
}

// Appends one entry, after a new block header when one is asked for or no block exists yet. An
// entry without bytes is left out, since readHeader treats length 0 as an error.
void CDataReportDoc::AddEntry(int address, int endpoint, const CDataReportSpool::SEntry& entry, BOOL newBlock)
{
    if (m_bHalted || m_fd < 0 || entry.length == 0)
        return;
    if (newBlock || m_blocks.empty()) {
        const auto fields = datareport::BlockFields(address, endpoint);
        BYTE header[datareport::kBlockHeaderSize];
        std::memcpy(header, fields.data(), 5);
        // The total and the count are blank at first; they are filled in below once the entry has
        // been written.
        std::memset(header + 5, ' ', 14);
        if (!writeAt(m_nWritePos, header, sizeof header)) {
            halt();
            return;
        }
        SBlock block;
        block.filePos = m_nWritePos;
        block.firstLine = m_nLineCount;
        m_blocks.push_back(block);
        // Each block begins with two lines that hold no data, the address and the label.
        m_nLineCount += 2;
        m_nWritePos += sizeof header;
    }
    const size_t n = entry.length;
    // Header and data go into one buffer so that a single writeAt takes the entry whole.
    m_entry.resize(datareport::kEntryHeaderSize + n);
    putDword(m_entry.data(), entry.page);
    putDword(m_entry.data() + 4, entry.packet);
    putDword(m_entry.data() + 8, entry.length);
    std::memcpy(m_entry.data() + datareport::kEntryHeaderSize, entry.data, n);
    if (!writeAt(m_nWritePos, m_entry.data(), m_entry.size())) {
        halt();
        return;
    }
    noteEntry(m_nWritePos, entry.length);
    m_nWritePos += m_entry.size();

    const SBlock& block = m_blocks.back();
    char counts[16];
    // The total is stored as ten digits, 45 as "0000000045", followed by the count in four bytes.
    // Both are rewritten after each entry, so the header agrees with the entries that follow it.
    std::snprintf(counts, sizeof counts, "%010llu", static_cast<unsigned long long>(block.total));
    BYTE field[14];
    std::memcpy(field, counts, 10);
    putDword(field + 10, block.count);
    if (!writeAt(block.filePos + 5, field, sizeof field))
        halt();
    // The views number lines with ints, at rows as narrow as 4 bytes: a
    // report that would pass them ends here.
    m_nPayloadTotal += static_cast<ULONGLONG>(n);
    // Each block counts 3 here: its two leading lines and one for rounding its last row up.
    if (3 * m_blocks.size() + m_nPayloadTotal / 4 > static_cast<ULONGLONG>(INT_MAX / 2))
        halt();
}

// Sets both flags, so that AddTransaction and AddEntry alike stop. The file stays open, and the
// lines already in it can still be read.
void CDataReportDoc::halt()
{
    m_bHalted = TRUE;
    m_bStopRequested = TRUE;
}

// --- lines -----------------------------------------------------------------------------------

int CDataReportDoc::linesOf(const SBlock& block) const
{
    // A block of 45 bytes at 20 a row takes 2 + 3 = 5 lines.
    return 2 + static_cast<int>(ceilDiv(block.total, static_cast<ULONGLONG>(m_nBytesPerRow)));
}

void CDataReportDoc::recountLines()
{
    // Gives each block its first line anew and adds up the count. The reader states are dropped,
    // because their line numbers belong to the former width.
    long long lines = 0;
    for (SBlock& block : m_blocks) {
        block.firstLine = static_cast<int>(lines);
        lines += linesOf(block);
    }
    m_nLineCount = static_cast<int>(lines);
    m_reader = SReader{};
    m_checkpoint = SReader{};
}

void CDataReportDoc::SetBytesPerRow(int bytes)
{
    // The lower bound of 4 is what the line limits in AddEntry and OpenReport are worked out for;
    // a narrower row could give more lines than they allow.
    bytes = std::clamp(bytes, 4, datareport::kMaxBytesPerRow);
    if (bytes == m_nBytesPerRow)
        return;
    m_nBytesPerRow = bytes;
    recountLines();
}

int CDataReportDoc::GetLineCountAt20() const
{
    // Counts at 20 bytes a row whatever the current width is, leaving the index untouched.
    long long lines = 0;
    for (const SBlock& block : m_blocks)
        lines += 2 + static_cast<long long>(ceilDiv(block.total, 20));
    return static_cast<int>(lines);
}

int CDataReportDoc::blockOfLine(int line) const
{
    const auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), line,
                                     [](int l, const SBlock& b) { return l < b.firstLine; });
    return static_cast<int>(it - m_blocks.begin()) - 1;
}

// Reads exactly n bytes or fails. It knows nothing of m_pending, so callers flush before they come
// here.
bool CDataReportDoc::readAt(ULONGLONG pos, void* out, size_t n) const
{
    if (n == 0)
        return true;
    if (m_fd < 0)
        return false;
    // A large read would take up most of the window, so it goes straight to the caller's buffer.
    if (n > kCacheSize / 2)
        return ::pread(m_fd, out, n, static_cast<off_t>(pos)) == static_cast<ssize_t>(n);
    // The window is filled from the wanted position onwards, which suits reading ahead. Near the
    // end of the file it comes out shorter, and the read fails if it then holds fewer than n
    // bytes.
    if (m_cache.empty() || pos < m_nCachePos || pos + n > m_nCachePos + m_cache.size()) {
        m_cache.resize(kCacheSize);
        const ssize_t got = ::pread(m_fd, m_cache.data(), kCacheSize, static_cast<off_t>(pos));
        if (got < 0) {
            m_cache.clear();
            return false;
        }
        m_cache.resize(static_cast<size_t>(got));
        m_nCachePos = pos;
        if (m_cache.size() < n)
            return false;
    }
    std::memcpy(out, m_cache.data() + (pos - m_nCachePos), n);
    return true;
}

// Reads the entry header at reader.pos and leaves the reader at the entry's first data byte.
// Length 0 is refused; skipTo and GetLine could not move on over such an entry.
bool CDataReportDoc::readHeader(SReader& reader) const
{
    BYTE header[datareport::kEntryHeaderSize];
    if (!readAt(reader.pos, header, sizeof header))
        return false;
    reader.page = readDword(header);
    reader.packet = readDword(header + 4);
    reader.entryLength = readDword(header + 8);
    reader.entryConsumed = 0;
    reader.pos += sizeof header;
    return reader.entryLength > 0;
}

// Moves the reader on to a payload offset of its block, stepping over entry headers. With entries
// of 30 and 15 bytes and target 40 it passes 30 bytes, reads the second header and passes 10 more.
bool CDataReportDoc::skipTo(SReader& reader, ULONGLONG target) const
{
    while (reader.consumed < target) {
        const ULONGLONG rest = reader.entryLength - reader.entryConsumed;
        const ULONGLONG step = std::min(rest, target - reader.consumed);
        reader.pos += step;
        reader.consumed += step;
        reader.entryConsumed += static_cast<DWORD>(step);
        // A target at the very end of an entry stops here, before the next header; GetLine reads
        // that header when it goes on.
        if (reader.consumed == target)
            break;
        if (!readHeader(reader))
            return false;
        ++reader.entryNumber;
    }
    return true;
}

// Works out the reader state for the start of a line; a line of -1 in the result means that it
// could not be reached. It reads the file but changes neither m_reader nor m_checkpoint.
CDataReportDoc::SReader CDataReportDoc::stateAt(int line) const
{
    SReader r;
    const int b = blockOfLine(line);
    if (b < 0)
        return r;
    const SBlock& block = m_blocks[static_cast<size_t>(b)];
    r.line = line;
    r.block = b;
    const int k = line - block.firstLine;
    if (k == 0) {
        r.kind = ReportLineAddress;
        r.pos = block.filePos;
        return r;
    }
    if (k == 1) {
        r.kind = ReportLineLabel;
        r.pos = block.filePos + 5;
        return r;
    }
    r.kind = ReportLineData;
    const ULONGLONG target = static_cast<ULONGLONG>(k - 2) * static_cast<ULONGLONG>(m_nBytesPerRow);
    // The nearest mark of the block before the target (its first entry's
    // mark for the first line).
    const auto it = std::partition_point(m_marks.begin(), m_marks.end(), [&](const SEntryMark& m) {
        return m.block < b || (m.block == b && (m.payloadOffset < target || m.payloadOffset == 0));
    });
    // The mark found may belong to an earlier block, whose entries must not be read for this one.
    if (it == m_marks.begin() || (it - 1)->block != b) {
        r.line = -1;
        return r;
    }
    const SEntryMark& mark = *(it - 1);
    r.pos = mark.headerPos;
    if (!readHeader(r)) {
        r.line = -1;
        return r;
    }
    // readHeader fills in only what the entry header holds; the entry's number and the payload
    // before it come from the mark.
    r.entryNumber = mark.entryNumber;
    r.consumed = mark.payloadOffset;
    // A reader or the checkpoint already nearer to the target serves.
    auto nearer = [&](const SReader& other) {
        return other.line >= 0 && other.block == b && other.kind == ReportLineData && other.consumed <= target &&
               other.consumed > r.consumed;
    };
    // Each replaces r only if it is further on than r but not past the target, so the nearest
    // start wins.
    if (nearer(m_reader))
        r = m_reader;
    if (m_bComplete && nearer(m_checkpoint))
        r = m_checkpoint;
    // r may be a copy of another state by now and still carry that one's line.
    r.line = line;
    if (!skipTo(r, target))
        r.line = -1;
    return r;
}

void CDataReportDoc::SeekToLine(int line)
{
    if (line < 0 || line >= m_nLineCount)
        return;
    // stateAt reads entry headers from the file, so they have to be there.
    FlushReport();
    if (m_reader.line == line)
        return;
    // A jump leaves the state 50 lines before its target behind, so that
    // going back a little does not walk from the block's start again.
    const int back = line - datareport::kCheckpointDistance;
    if (back >= 0 && (m_reader.line < 0 || m_reader.line > line || line - m_reader.line > datareport::kCheckpointDistance))
        m_checkpoint = stateAt(back);
    m_reader = stateAt(line);
}

// Puts one line into the buffer and returns it, or null for a line that does not exist or cannot
// be read. The buffer must hold a full row and also the label with its closing zero; address and
// data lines get no closing zero, so length tells their size. The reader is left at the next line.
char* CDataReportDoc::GetLine(int line, char* buffer, int* kind, int* length, int* blockOffset,
                              CReportLineEntryArray* entries, int* entryNumber)
{
    if (length)
        *length = 0;
    if (entries)
        entries->RemoveAll();
    if (line < 0 || line >= m_nLineCount || !buffer)
        return nullptr;
    FlushReport();
    const int b = blockOfLine(line);
    const SBlock& block = m_blocks[static_cast<size_t>(b)];
    const int k = line - block.firstLine;
    const int lineKind = k == 0 ? ReportLineAddress : k == 1 ? ReportLineLabel : ReportLineData;
    // A reader left at this line by the line before (its block unchanged)
    // goes on; any other line is sought.
    if (m_reader.line != line || m_reader.block != b || m_reader.kind != lineKind) {
        // Without this SeekToLine would take a reader with the right line but the wrong block or
        // kind as already there. stateAt does not start from it either.
        m_reader.line = -1;
        SeekToLine(line);
    }
    if (m_reader.line != line)
        return nullptr;
    // A block's address and label lines come before its first entry.
    if (entryNumber)
        *entryNumber = lineKind == ReportLineData ? m_reader.entryNumber : 0;
    int got = 0;
    if (lineKind == ReportLineAddress) {
        // These are the five characters as stored, so zero bytes may stand among them.
        if (!readAt(block.filePos, buffer, 5))
            return nullptr;
        got = 5;
        m_reader.kind = ReportLineLabel;
    } else if (lineKind == ReportLineLabel) {
        std::memcpy(buffer, datareport::kLabelText, datareport::kLabelLength);
        buffer[datareport::kLabelLength] = 0;
        got = datareport::kLabelLength;
        const int next = line + 1;
        // The first data line needs an entry header read, which stateAt does. It also sets the
        // reader's line, so this case returns without the common ending.
        m_reader = stateAt(next);
        if (kind)
            *kind = lineKind;
        if (length)
            *length = got;
        return buffer;
    } else {
        SReader& r = m_reader;
        if (blockOffset)
            *blockOffset = static_cast<int>(r.consumed);
        // Notes an entry that begins on this line, with its offset in the row. An entry continued
        // from the line above is not listed.
        auto add = [&](int offset) {
            if (!entries)
                return;
            SReportLineEntry e;
            e.offset = offset;
            e.entryNumber = r.entryNumber;
            e.position.SetLevelMask(1);
            e.position.SetPage(static_cast<int>(r.page));
            e.position.SetPacketIndex(static_cast<int>(r.packet));
            entries->Add(e);
        };
        if (r.entryConsumed == 0)
            add(0);
        const int row = m_nBytesPerRow;
        // Fills the row across entries. With entries of 30 and 15 bytes at 20 a row, the second
        // row takes 10 bytes of the first entry, notes the second at offset 10 and takes 10 of its
        // bytes; the third row holds the last 5.
        while (r.consumed < block.total && got < row) {
            if (r.entryConsumed == r.entryLength) {
                if (!readHeader(r))
                    return nullptr;
                ++r.entryNumber;
                add(got);
            }
            const ULONGLONG rest = r.entryLength - r.entryConsumed;
            const size_t take = static_cast<size_t>(std::min<ULONGLONG>(rest, static_cast<ULONGLONG>(row - got)));
            if (!readAt(r.pos, buffer + got, take))
                return nullptr;
            got += static_cast<int>(take);
            r.pos += take;
            r.consumed += take;
            r.entryConsumed += static_cast<DWORD>(take);
        }
        // After the block's last byte the next line is expected to be another block's address. If
        // this block has grown instead, the test at the start of GetLine fails and the line is
        // sought anew.
        if (r.consumed >= block.total) {
            r.block = b + 1;
            r.kind = ReportLineAddress;
            if (static_cast<size_t>(r.block) < m_blocks.size())
                r.pos = m_blocks[static_cast<size_t>(r.block)].filePos;
        }
    }
    m_reader.line = line + 1;
    if (kind)
        *kind = lineKind;
    if (length)
        *length = got;
    return got ? buffer : nullptr;
}

int CDataReportDoc::FindNextBlock(int line) const
{
    for (const SBlock& block : m_blocks)
        if (block.firstLine + 1 >= line)
            return block.firstLine;
    return line - 2;
}

int CDataReportDoc::FindPreviousBlock(int line) const
{
    int found = 0;
    for (const SBlock& block : m_blocks) {
        if (block.firstLine >= line - 2)
            break;
        found = block.firstLine;
    }
    return found;
}

// --- files -----------------------------------------------------------------------------------

BOOL CDataReportDoc::refuse()
{
    // Leaves an empty report behind, whatever part of the index OpenReport had built. It returns
    // FALSE so that callers can return it directly.
    closeFile();
    resetReport();
    m_bComplete = FALSE;
    m_bSaved = FALSE;
    AfxMessageBox(datareport::kCannotOpenText, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

BOOL CDataReportDoc::OpenReport(const char* path)
{
    // Closing the former report also clears m_bWorkingFile, so the file opened next is not deleted
    // when this report ends.
    closeFile();
    resetReport();
    // A plain file only: a pipe or a device would keep the reader waiting.
    m_fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
        return refuse();
    const ULONGLONG size = static_cast<ULONGLONG>(st.st_size);
    ULONGLONG pos = 0;
    ULONGLONG linesAt4 = 0;
    // Where the file breaks off is noted for the opener's message: at the
    // file's end when it ends before what it announces.
    auto refuseAt = [&](ULONGLONG at, bool endsEarly) {
        platform::NoteReadFailure({path, endsEarly ? size : at, endsEarly});
        return refuse();
    };
    // Walks the whole file once, checking each block against its header while building the index.
    // Lengths are compared with what is left of the file, so a subtraction cannot go below zero.
    while (pos < size) {
        BYTE header[datareport::kBlockHeaderSize];
        if (size - pos < sizeof header)
            return refuseAt(pos, true);
        if (!readAt(pos, header, sizeof header))
            return refuse();
        const char* text = reinterpret_cast<const char*>(header);
        const bool lone = std::memcmp(text, " -1-1", 5) == 0;
        // A block has either the " -1-1" mark or an address of 0 to 127 and an endpoint of 0 to
        // 15.
        if (!lone && (parseField(text, 3, 127) < 0 || parseField(text + 3, 2, 15) < 0))
            return refuseAt(pos, false);
        ULONGLONG total = 0;
        for (int i = 5; i < 15; ++i) {
            if (!isDigit(text[i]))
                return refuseAt(pos + static_cast<ULONGLONG>(i), false);
            total = total * 10 + static_cast<ULONGLONG>(text[i] - '0');
        }
        const DWORD count = readDword(header + 15);
        // Requiring both to be at least 1 gives each block a first entry, and with it the first
        // mark stateAt looks for.
        if (total == 0 || count == 0)
            return refuseAt(pos, false);
        if (total > size - pos - sizeof header)
            return refuseAt(pos, true);
        SBlock block;
        block.filePos = pos;
        m_blocks.push_back(block);
        pos += sizeof header;
        // The totals in the index grow from the entries found, not from the header, so the two can
        // be compared at the end. The reference holds because no block is added within the loop.
        SBlock& last = m_blocks.back();
        while (last.total < total) {
            SReader r;
            r.pos = pos;
            if (size - pos < datareport::kEntryHeaderSize)
                return refuseAt(pos, true);
            if (!readHeader(r))
                return refuse();
            // An entry may not pass the announced total, so the loop ends exactly on it; nor may
            // there be more entries than announced.
            if (r.entryLength > total - last.total || last.count >= count)
                return refuseAt(pos, false);
            if (r.entryLength > size - r.pos)
                return refuseAt(pos, true);
            // Marks are set as in noteEntry. pos is still where the entry's header begins, as only
            // r has moved past it.
            if (last.count % kMarkStride == 0)
                m_marks.push_back({static_cast<int>(m_blocks.size() - 1), static_cast<int>(last.count), last.total, pos});
            last.total += r.entryLength;
            last.count += 1;
            pos = r.pos + r.entryLength;
        }
        if (last.count != count)
            return refuseAt(block.filePos, false);
        // The views number lines with ints, at rows as narrow as 4 bytes.
        linesAt4 += 2 + ceilDiv(total, 4);
        if (linesAt4 > static_cast<ULONGLONG>(INT_MAX / 2))
            return refuse();
    }
    // The end of the report is the file's size; SaveReport copies up to it.
    m_nWritePos = size;
    m_nPendingPos = size;
    m_strReportPath = path;
    // The blocks have no first lines until this has run.
    recountLines();
    m_bComplete = TRUE;
    m_bSaved = TRUE;
    m_bBuilding = FALSE;
    if (m_pSettings)
        if (const CDisplayCell* cell = m_pSettings->FindCell(7))
            m_nDataFormat = cell->m_nDataFormat;
    return TRUE;
}

BOOL CDataReportDoc::SaveReport(const char* path)
{
    if (!m_bComplete) {
        AfxMessageBox(datareport::kBuildingSaveText, MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    // The copy is read from the file itself, so pending bytes must be in it first.
    FlushReport();
    if (!m_strReportPath.IsEmpty() && ::strcasecmp(path, m_strReportPath.c_str()) == 0) {
        // The report is that file already.
        m_bSaved = TRUE;
        return TRUE;
    }
    try {
        platform::CReplacementFile out(path);
        std::vector<BYTE> chunk(kCacheSize);
        for (ULONGLONG at = 0; at < m_nWritePos;) {
            const size_t n = static_cast<size_t>(std::min<ULONGLONG>(chunk.size(), m_nWritePos - at));
            // A short read counts as a failure too, since all bytes up to m_nWritePos are expected
            // in the file.
            if (::pread(m_fd, chunk.data(), n, static_cast<off_t>(at)) != static_cast<ssize_t>(n))
                AfxThrowFileException(CFileException::genericException, errno, path);
            out.File().Write(chunk.data(), static_cast<UINT>(n));
            at += n;
        }
        // Commit comes after the last chunk; a failed read or write leaves the block before it is
        // reached.
        out.Commit();
    } catch (const CFileException&) {
        AfxMessageBox(datareport::kCannotSaveText, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    m_bSaved = TRUE;
    return TRUE;
}

bool CDataReportDoc::OnNewDocument()
{
    return StartUntitled();
}

bool CDataReportDoc::OnOpenDocument(const wxString& path)
{
    return OpenThrough(path, [this](const char* p) {
        // The path and the unmodified state are set only for a report that was opened; after a
        // refusal the document keeps its former path.
        if (!OpenReport(p))
            return FALSE;
        SetPathName(p);
        SetModifiedFlag(FALSE);
        return TRUE;
    });
}

bool CDataReportDoc::OnSaveDocument(const wxString& path)
{
    return SaveThrough(path, [this](const char* p) { return SaveReport(p); });
}

bool CDataReportDoc::OnSaveModified()
{
    return AskToSaveChanges("Save changes to %s?", datareport::kCannotSaveText,
                            [this](const char* p) { return SaveReport(p); });
}
