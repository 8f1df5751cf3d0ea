// The pattern search of the row builder: the payload bytes as one stream
// in report order, read window by window from the report file (payloads
// that lie one after the other in the file are read in one piece).
#include "payloadreport/PayLoadSearch.h"

#include "payloadreport/DataReportEngine.h"
#include "payloadreport/PayLoadRecords.h"

#include <algorithm>
#include <cstring>

// Closes a window left open when a search ends without calling Stop.
CPayLoadSearchProgress::~CPayLoadSearchProgress()
{
    Stop();
}

// Restarts the delay; the window itself is opened later, by Continue.
void CPayLoadSearchProgress::Start()
{
    m_start = std::chrono::steady_clock::now();
    m_progress.reset();
}

// Called once per window of bytes. A search shorter than the delay never shows a window, and until
// one is shown there is nothing to cancel, so the answer is true. Pending events are pumped on
// every call, shown or not.
bool CPayLoadSearchProgress::Continue()
{
    if (!m_progress &&
        std::chrono::steady_clock::now() - m_start >= std::chrono::milliseconds(m_nDelayMs)) {
        m_progress = platform::OpenProgress({"Search is in progress ...", 0, true, "Search"});
        m_bShown = true;
    }
    platform::PumpBusy();
    if (!m_progress)
        return true;
    m_progress->StepIt();
    return !m_progress->IsCancelled();
}

// May be called repeatedly, as by Search and then the destructor: after the first call there is no
// window left to close. m_bShown is left as it is, so it still tells that a window was shown.
void CPayLoadSearchProgress::Stop()
{
    if (m_progress)
        m_progress->Close();
    m_progress.reset();
}

namespace payloadsearch {

namespace {

// A mask bit of 1 means the bit is not compared: pattern 0x50 with mask 0x0F matches 0x50 to 0x5F.
// The caller makes sure that pattern.size() bytes can be read from at and that mask is no shorter
// than pattern.
bool matchesAt(const BYTE* at, const std::vector<BYTE>& pattern, const std::vector<BYTE>& mask)
{
    for (size_t i = 0; i < pattern.size(); ++i) {
        const BYTE care = static_cast<BYTE>(~mask[i]);
        if ((at[i] & care) != (pattern[i] & care))
            return false;
    }
    return true;
}

} // namespace

// Characters other than 0, 1 and X are dropped, so separators are allowed. The digits are
// right-aligned: "1X1" becomes 00000101, pattern 0x05 with mask 0x02. Without any digit it returns
// false and leaves both vectors alone.
bool PatternFromBits(const std::string& bits, std::vector<BYTE>& pattern, std::vector<BYTE>& mask)
{
    std::string digits;
    for (char c : bits)
        if (c == '0' || c == '1' || c == 'X' || c == 'x')
            digits += c;
    if (digits.empty())
        return false;
    // The outer remainder adds nothing to whole bytes: 3 digits get 5 zeros, 16 get none. These
    // zeros are compared like typed ones.
    digits.insert(0, (8 - digits.size() % 8) % 8, '0');
    pattern.assign(digits.size() / 8, 0);
    mask.assign(digits.size() / 8, 0);
    for (size_t i = 0; i < digits.size(); ++i) {
        const BYTE bit = static_cast<BYTE>(0x80 >> (i % 8));
        if (digits[i] == '1')
            pattern[i / 8] |= bit;
        else if (digits[i] == 'X' || digits[i] == 'x')
            mask[i / 8] |= bit;
    }
    return true;
}

// Cuts the text into groups of 8 from the left and right-aligns a short last group in its own
// byte: "1010000011" gives 0xA0, 0x03, where PatternFromBits gives 0x02, 0x83. Nothing is dropped
// here; a character other than 1 or X counts as 0. Empty text gives an empty pattern.
void PatternFromDataBlock(const std::string& text, std::vector<BYTE>& pattern, std::vector<BYTE>& mask)
{
    const size_t bytes = (text.size() + 7) / 8;
    pattern.assign(bytes, 0);
    mask.assign(bytes, 0);
    for (size_t g = 0; g < bytes; ++g) {
        const size_t begin = g * 8;
        const size_t n = std::min<size_t>(8, text.size() - begin);
        for (size_t i = 0; i < n; ++i) {
            const BYTE bit = static_cast<BYTE>(1u << (n - 1 - i));
            if (text[begin + i] == '1')
                pattern[g] |= bit;
            else if (text[begin + i] == 'X' || text[begin + i] == 'x')
                mask[g] |= bit;
        }
    }
}

// Returns the lowest index at which the whole pattern fits and matches, or -1, also for an empty
// pattern or too few bytes. The mask must be as long as the pattern.
long long FindForward(const BYTE* bytes, long long count, const std::vector<BYTE>& pattern,
                      const std::vector<BYTE>& mask)
{
    const long long n = static_cast<long long>(pattern.size());
    if (n == 0 || count < n)
        return -1;
    const long long last = count - n;
    // A first byte compared whole: jump from one of its places to the next.
    if (mask[0] == 0) {
        const BYTE first = pattern[0];
        for (long long j = 0; j <= last;) {
            // Looks only at places where the whole pattern still fits: with 10 bytes and a pattern
            // of 3, last is 7 and the first call covers 0 to 7.
            const void* found = std::memchr(bytes + j, first, static_cast<size_t>(last - j + 1));
            if (!found)
                return -1;
            j = static_cast<const BYTE*>(found) - bytes;
            if (matchesAt(bytes + j, pattern, mask))
                return j;
            ++j;
        }
        return -1;
    }
    for (long long j = 0; j <= last; ++j)
        if (matchesAt(bytes + j, pattern, mask))
            return j;
    return -1;
}

// Like FindForward, but tries the starts from the top down and so returns the highest match.
long long FindBackward(const BYTE* bytes, long long count, const std::vector<BYTE>& pattern,
                       const std::vector<BYTE>& mask)
{
    const long long n = static_cast<long long>(pattern.size());
    if (n == 0 || count < n)
        return -1;
    for (long long j = count - n; j >= 0; --j)
        if (matchesAt(bytes + j, pattern, mask))
            return j;
    return -1;
}

} // namespace payloadsearch

// Cuts to at the stream's end and gives nothing for an empty range. When a read fails, the bytes
// collected so far are returned, so the result may be shorter than asked for.
std::vector<BYTE> CPayLoadRowBuilder::StreamBytes(ULONGLONG from, ULONGLONG to)
{
    std::vector<BYTE> bytes;
    to = std::min(to, StreamLength());
    if (!m_pEngine || from >= to)
        return bytes;
    bytes.reserve(static_cast<size_t>(to - from));
    // Finds the last payload starting at or before from, which skips empty ones: with lengths 4,
    // 0, 6 the offsets are 0, 4, 4, 10, and from 4 gives payload 2.
    size_t k = static_cast<size_t>(std::upper_bound(m_globalOffsets.begin(), m_globalOffsets.end(), from) -
                                   m_globalOffsets.begin()) - 1;
    ULONGLONG at = from;
    while (at < to && k < m_payLoads.size()) {
        const CDataPayLoadInfo* record = m_payLoads[k];
        const ULONGLONG offset = at - m_globalOffsets[k];
        const DWORD fileStart = static_cast<DWORD>(record->GetOffset() + offset);
        ULONGLONG length = std::min<ULONGLONG>(record->GetLength() - offset, to - at);
        // Payloads that follow in the file are read with it.
        size_t next = k + 1;
        // Report order need not be file order, so a payload joins the read only if it starts
        // exactly where the piece so far ends. The last one is cut at to.
        while (at + length < to && next < m_payLoads.size() &&
               m_payLoads[next]->GetOffset() == fileStart + length) {
            length += std::min<ULONGLONG>(m_payLoads[next]->GetLength(), to - at - length);
            ++next;
        }
        if (length > 0) {
            const std::unique_ptr<BYTE[]> read = m_pEngine->GetDataPayLoadRecordData(fileStart, static_cast<int>(length));
            if (!read)
                break;
            bytes.insert(bytes.end(), read.get(), read.get() + length);
        }
        at += length;
        k = next;
        // Moves past payloads that end at or before at, such as empty ones, which hold no byte to
        // read.
        while (k < m_payLoads.size() && m_globalOffsets[k + 1] <= at)
            ++k;
    }
    return bytes;
}

// Turns a stream offset, which must be below StreamLength, into a 0-based row and column from the
// payload's 1-based layout fields. In the continuous layout the payload's first column counts too:
// with 15 bytes per row, first row 3, first column 11 and offset 7, b is 17, so row 3, column 2.
// In the separate layout every payload starts at column 0.
void CPayLoadRowBuilder::StreamPlace(ULONGLONG at, int& row, int& column) const
{
    const size_t k = static_cast<size_t>(std::upper_bound(m_globalOffsets.begin(), m_globalOffsets.end(), at) -
                                         m_globalOffsets.begin()) - 1;
    const CDataPayLoadInfo* record = m_payLoads[std::min(k, m_payLoads.size() - 1)];
    const ULONGLONG offset = at - m_globalOffsets[k];
    const ULONGLONG w = static_cast<ULONGLONG>(std::max(m_nBytesPerRow, 1));
    if (m_bContinuous) {
        const ULONGLONG b = static_cast<ULONGLONG>(record->GetContFirstCol() - 1) + offset;
        row = record->GetContFirstRow() - 1 + static_cast<int>(b / w);
        column = static_cast<int>(b % w);
    } else {
        row = record->GetSepFirstRow() - 1 + static_cast<int>(offset / w);
        column = static_cast<int>(offset % w);
    }
}

// Turns the position into a stream offset, reads windows away from it until one holds a match, and
// turns the hit's first and last byte back into rows with StreamPlace. Hits may therefore cross
// rows, payloads and groups.
std::unique_ptr<CPayLoadPosition> CPayLoadRowBuilder::Search(const CPayLoadSearchRequest& request,
                                                             IPayLoadSearchProgress* progress)
{
    auto result = std::make_unique<CPayLoadPosition>();
    result->m_nStatus = CPayLoadPosition::statusCancelled;
    // Moves result out, so a call must be returned at once.
    const auto notFound = [&] {
        result->m_nStatus = CPayLoadPosition::statusNotFound;
        result->m_nRow = result->m_nCol = result->m_nEndRow = result->m_nEndCol = -1;
        return std::move(result);
    };
    const std::vector<BYTE>& pattern = request.m_pattern;
    std::vector<BYTE> mask = request.m_mask;
    // Missing mask bytes become 0, so those pattern bytes are compared in full; a mask that is too
    // long is cut.
    mask.resize(pattern.size(), 0);
    const SLayout& layout = Current();
    const ULONGLONG total = StreamLength();
    if (!layout.valid || layout.rowCount == 0 || pattern.empty() || total == 0)
        return notFound();
    const bool forward = request.m_nDirection != 0;
    const int row = request.m_position.m_nRow;
    const int column = request.m_position.m_nCol;

    // The first byte to read (forward), or the end of what may be read
    // (backward): the start moves one byte in the search's direction.
    ULONGLONG begin = 0, end = total;
    // Only for data rows: other rows hold no payload byte.
    const auto byteAt = [&](int r, int c) {
        const SBytePlace p = LocateByte(r, c);
        return m_globalOffsets[static_cast<size_t>(p.global)] + static_cast<ULONGLONG>(p.offset);
    };
    if (forward) {
        if (row >= 0 && IsDataRow(row) && column >= 0 && column < GetRowWidth(row)) {
            const ULONGLONG at = byteAt(row, column);
            if (at + 1 >= total)
                return notFound();
            // Starting one byte on lets a repeated search leave the current hit, yet still find
            // one that overlaps it.
            begin = at + 1;
        } else {
            // The position is on no byte. A column past the end of a data row moves to the next
            // row, a negative row starts at 0, and header and sub-header rows are skipped.
            int r = std::max(row, 0) + (row >= 0 && column >= GetRowWidth(row) && IsDataRow(row) ? 1 : 0);
            while (r < layout.rowCount && !IsDataRow(r))
                ++r;
            if (r >= layout.rowCount)
                return notFound();
            begin = byteAt(r, 0);
        }
    } else {
        if (row >= 0 && row < layout.rowCount && IsDataRow(row) && column >= 0 && column < GetRowWidth(row)) {
            // end is exclusive, so a hit must lie wholly before the byte at the position.
            end = byteAt(row, column);
        } else if (row >= 0 && row < layout.rowCount && IsDataRow(row) && column >= GetRowWidth(row)) {
            end = byteAt(row, GetRowWidth(row) - 1) + 1;
        } else {
            // A row below the last one starts from the last row, a negative column from the row
            // above; a negative row finds nothing.
            int r = std::min(row, layout.rowCount - 1) - (row < layout.rowCount && column < 0 ? 1 : 0);
            while (r >= 0 && !IsDataRow(r))
                --r;
            if (r < 0)
                return notFound();
            end = byteAt(r, GetRowWidth(r) - 1) + 1;
        }
        if (end == 0)
            return notFound();
    }

    const ULONGLONG n = pattern.size();
    const ULONGLONG window = std::max<ULONGLONG>(payloadsearch::kWindow, n);
    if (progress)
        progress->Start();
    long long hit = -1;
    std::vector<BYTE> buffer;
    if (forward) {
        // base is the stream offset of buffer[0] and next the offset just after its last byte; a
        // hit is reported relative to base, so both must move together.
        ULONGLONG base = begin;
        ULONGLONG next = begin;
        while (true) {
            if (progress && !progress->Continue()) {
                result->m_nRow = result->m_nCol = -1;
                progress->Stop();
                return result;
            }
            const std::vector<BYTE> more = StreamBytes(next, std::min(total, next + window));
            buffer.insert(buffer.end(), more.begin(), more.end());
            next += more.size();
            const long long j = payloadsearch::FindForward(buffer.data(), static_cast<long long>(buffer.size()),
                                                           pattern, mask);
            if (j >= 0) {
                hit = static_cast<long long>(base) + j;
                break;
            }
            // An empty read would leave next where it is and the loop would not end.
            if (next >= total || more.empty())
                break;
            // The last n - 1 bytes stay: a match across the border is kept.
            const size_t keep = std::min<size_t>(buffer.size(), n - 1);
            buffer.erase(buffer.begin(), buffer.end() - static_cast<long>(keep));
            base = next - keep;
        }
    } else {
        ULONGLONG low = end;
        while (true) {
            if (progress && !progress->Continue()) {
                result->m_nRow = result->m_nCol = -1;
                progress->Stop();
                return result;
            }
            const ULONGLONG from = low > window ? low - window : 0;
            std::vector<BYTE> chunk = StreamBytes(from, low);
            // The kept bytes follow the lower window in the stream, so they go behind it and
            // buffer[0] is the byte at from.
            chunk.insert(chunk.end(), buffer.begin(), buffer.end());
            buffer = std::move(chunk);
            const long long j = payloadsearch::FindBackward(buffer.data(), static_cast<long long>(buffer.size()),
                                                            pattern, mask);
            if (j >= 0) {
                hit = static_cast<long long>(from) + j;
                break;
            }
            if (from == 0)
                break;
            // The first n - 1 bytes stay for the next window below.
            buffer.resize(std::min<size_t>(buffer.size(), n - 1));
            low = from;
        }
    }
    if (progress)
        progress->Stop();
    if (hit < 0)
        return notFound();
    result->m_nStatus = CPayLoadPosition::statusFound;
    StreamPlace(static_cast<ULONGLONG>(hit), result->m_nRow, result->m_nCol);
    // The end is the hit's last byte itself: a hit at 20 with 4 bytes ends at 23.
    StreamPlace(static_cast<ULONGLONG>(hit) + n - 1, result->m_nEndRow, result->m_nEndCol);
    return result;
}
