/*
 * These functions turn the lines of a CDataReportDoc into what the report window shows and does,
 * without drawing anything. The geometry and scroll functions are pure arithmetic, and ByteAt and
 * RowAt invert ByteX and RowTop, so each pair has to change together. Whatever needs the report's
 * content reads it line by line through readLine and passes over lines that are not data lines.
 * CDataReportSearch keeps the pattern, the format and the current match between calls: Search sets
 * them, and Next and Previous then move from that match as far as their two flags allow.
 */
#include "app/reports/DataReportViewRules.h"

#include "app/reports/DataReportDoc.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/ReplaceFile.h"

#include <wx/defs.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace datareportview {

namespace {

// A line read from the document.
struct SLine
{
    bool exists = false;
    int kind = ReportLineAddress;
    int length = 0;
    int blockOffset = 0;
    int entryNumber = 0;
    char bytes[datareport::kLineBufferSize + 1] = {};
};

// A line outside the document and one that GetLine refuses both come back with exists false, which
// the loops below take as the end of the report.
SLine readLine(CDataReportDoc& doc, int line, CReportLineEntryArray* entries = nullptr)
{
    SLine out;
    if (line < 0 || line >= doc.GetLineCount())
        return out;
    out.exists = doc.GetLine(line, out.bytes, &out.kind, &out.length, &out.blockOffset, entries, &out.entryNumber) !=
                 nullptr;
    return out;
}

// The field bytes' number: the decimal text up to the first zero byte.
int fieldNumber(const char* field, int size)
{
    // At most 3 of the 4 zeroed bytes are filled, so atoi finds a terminator even when the field
    // uses its full width.
    char text[4] = {};
    std::memcpy(text, field, static_cast<size_t>(std::min(size, 3)));
    return std::atoi(text);
}

} // namespace

EDraw DrawOf(int dataFormat)
{
    switch (dataFormat) {
    case 0:
    case 2:
    case 3:
        return EDraw::Hex;
    case 4:
    case 5:
        return EDraw::Binary;
    case 7:
        return EDraw::Ascii;
    default:
        return EDraw::None;
    }
}

// Rounds down on both sides of the first row, as plain division would put the margin into row 0.
// With cy 15 a row takes 20 pixels: y 10 and 29 give row 0, y 30 gives 1 and y 9 gives -1.
int RowAt(int y, int cy)
{
    const int step = std::max(cy + kRowGap, 1);
    const int d = y - kTopMargin;
    return d >= 0 ? d / step : -((-d + step - 1) / step);
}

int BandWidth(EDraw draw, int bytesPerRow, int cx)
{
    return (draw == EDraw::Binary ? 9 : 3) * bytesPerRow * cx;
}

// The first 12 character widths are left for the offset. With cx 7, byte 1 starts at 100 in
// hexadecimal (84 + 16) and at 142 in binary (84 + 58); the step per byte equals BytePitch.
int ByteX(EDraw draw, int byte, int cx)
{
    if (draw == EDraw::Binary)
        return (12 + 8 * byte) * cx + 2 * byte;
    return 2 * (cx + 1) * byte + 12 * cx;
}

int BytePitch(EDraw draw, int cx)
{
    return draw == EDraw::Binary ? 8 * cx + 2 : 2 * cx + 2;
}

// Undoes the scrolling, takes off the 12 offset columns and rounds down. With cx 7 in hexadecimal,
// x 100 unscrolled and x 80 scrolled by one unit both give byte 1. The result is negative over the
// offset and is not limited to the line's length, so the caller has to check it.
int ByteAt(int x, int firstColumn, int cx, EDraw draw)
{
    const int d = x + kColumnPixels * firstColumn - 12 * cx;
    const int pitch = std::max(BytePitch(draw, cx), 1);
    return d >= 0 ? d / pitch : -((-d + pitch - 1) / pitch);
}

// Both limits are exclusive: x 26 to 54 is the previous icon and 55 to 84 the next one.
int HotIconAt(int lineKind, int x)
{
    if (lineKind != ReportLineLabel || x <= 25 || x >= 85)
        return 0;
    return x < 55 ? 1 : 2;
}

// Counts whole rows and leaves kTopMargin out: with cy 15 a height of 119 gives 5.
int LinesPerPage(int clientHeight, int cy)
{
    return std::max(clientHeight, 0) / std::max(cy + kRowGap, 1);
}

int ColumnsPerPage(int clientWidth, int cx)
{
    return std::max(clientWidth, 0) / std::max(cx + 1, 1);
}

// Counted in characters, 12 for the offset plus the digits of the bytes: 20 bytes in hexadecimal
// give 52.
int HorizontalMaximum(EDraw draw, int bytesPerRow)
{
    return bytesPerRow * (draw == EDraw::Binary ? 8 : 2) + 12;
}

CString AddressText(const char* fields, EDraw draw)
{
    const int address = fieldNumber(fields, 3);
    const int endpoint = fieldNumber(fields + 3, 2);
    // An address field reading -1 marks the block of errant packets, which has no endpoint to
    // show.
    if (address == -1)
        return draw == EDraw::Hex ? CString(" Errant Packets") : CString(" Erant Packets ");
    char text[80];
    std::snprintf(text, sizeof text, "Device Address : %d <<<>>> End Point : %d", address, endpoint);
    return CString(text);
}

CString OffsetText(int offset)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08d", offset);
    return CString(text);
}

CString ByteText(EDraw draw, BYTE byte)
{
    char text[10] = {};
    if (draw == EDraw::Binary) {
        // Runs from the highest bit down, so 0xA5 gives 10100101; the zeroed buffer ends the text
        // after the eighth digit.
        for (int bit = 0; bit < 8; ++bit)
            text[bit] = (byte & (0x80 >> bit)) ? '1' : '0';
    } else if (draw == EDraw::Ascii) {
        text[0] = static_cast<char>(byte);
        // A zero byte shows as nothing rather than ending the text early.
        if (!byte)
            text[0] = ' ';
    } else {
        std::snprintf(text, sizeof text, "%02X", byte);
    }
    return CString(text);
}

// Walks bytes and entries side by side, so the entries have to be in ascending offset. With a
// length of 6, entry 3 current at the start and entry 4 listed at offset 4, bytes 0 to 3 get the
// odd colour and bytes 4 and 5 the even one.
std::vector<COLORREF> ByteColours(int length, int entryNumberAtStart, const CReportLineEntryArray& entries)
{
    std::vector<COLORREF> colours(static_cast<size_t>(std::max(length, 0)));
    int entry = entryNumberAtStart;
    int next = 0;
    for (int j = 0; j < length; ++j) {
        // A loop and not a single test, because several entries may start at the same byte; the
        // last of them gives the colour.
        while (next < entries.GetSize() && entries.GetAt(next).offset <= j) {
            entry = entries.GetAt(next).entryNumber;
            ++next;
        }
        colours[static_cast<size_t>(j)] = entry % 2 == 0 ? kEvenEntry : kOddEntry;
    }
    return colours;
}

int Scroll(EScroll request, int first, int maximum, int page, int position)
{
    // The last first line that still fills a page, or 0 when everything fits. With maximum 100 and
    // page 30 it is 70, so PageDown from 50 stops at 70 instead of reaching 80.
    const int last = std::max(maximum - page, 0);
    switch (request) {
    case EScroll::LineUp:
        return first - 1 >= 0 ? first - 1 : first;
    case EScroll::LineDown:
        return first + 1 <= maximum - page ? first + 1 : first;
    case EScroll::PageUp:
        return std::max(first - page, 0);
    case EScroll::PageDown:
        return first + page <= maximum - page ? first + page : last;
    case EScroll::Thumb:
    case EScroll::Jump:
        // Returned as given, without limiting it to 0..last, so the caller has to pass a position
        // in range.
        return position;
    case EScroll::Top:
        return 0;
    case EScroll::Bottom:
        return last;
    }
    return first;
}

std::optional<SKeyScroll> KeyScroll(int key)
{
    struct SRow
    {
        int key;
        SKeyScroll scroll;
    };
    // Left and right use the line requests with vertical false; the caller applies those to the
    // first column instead of the first line.
    static constexpr SRow kKeys[] = {
        {WXK_PAGEUP, {EScroll::PageUp, true}},  {WXK_PAGEDOWN, {EScroll::PageDown, true}},
        {WXK_END, {EScroll::Bottom, true}},     {WXK_HOME, {EScroll::Top, true}},
        {WXK_UP, {EScroll::LineUp, true}},      {WXK_DOWN, {EScroll::LineDown, true}},
        {WXK_LEFT, {EScroll::LineUp, false}},   {WXK_RIGHT, {EScroll::LineDown, false}},
    };
    for (const SRow& row : kKeys)
        if (row.key == key)
            return row.scroll;
    return std::nullopt;
}

std::pair<EScroll, int> WheelScroll(int delta)
{
    // The division drops parts of a notch: -240 gives LineDown with 2, while 60 gives LineUp with
    // a count of 0.
    const int notches = delta / 120;
    return notches < 0 ? std::make_pair(EScroll::LineDown, -notches) : std::make_pair(EScroll::LineUp, notches);
}

bool IsSelected(const SSelection& s, int line, int byte)
{
    if (!s.Exists() || line < s.startLine || line > s.endLine)
        return false;
    if (s.startLine == s.endLine)
        return byte >= s.startByte && byte <= s.endByte;
    if (line == s.startLine)
        return byte >= s.startByte;
    if (line == s.endLine)
        return byte <= s.endByte;
    return true;
}

std::optional<CTracePosition> PacketOfByte(CDataReportDoc& doc, int line, int byte)
{
    CReportLineEntryArray entries;
    const SLine clicked = readLine(doc, line, &entries);
    if (!clicked.exists || clicked.kind != ReportLineData)
        return std::nullopt;
    const SReportLineEntry* found = nullptr;
    // Runs on after a hit, so the last entry starting at or before the byte wins.
    for (int i = 0; i < entries.GetSize(); ++i)
        if (entries.GetAt(i).offset <= byte)
            found = &entries.GetAt(i);
    // The entry began on an earlier data line of the block.
    for (int l = line - 1; !found && l >= 0; --l) {
        const SLine earlier = readLine(doc, l, &entries);
        if (!earlier.exists || earlier.kind != ReportLineData)
            break;
        if (entries.GetSize() > 0)
            found = &entries.GetAt(entries.GetSize() - 1);
    }
    if (!found)
        return std::nullopt;
    CTracePosition position;
    position.SetPage(found->position.GetPage());
    position.SetLevelMask(1);
    position.SetPacketIndex(found->position.GetPacketIndex());
    return position;
}

// A format other than binary and ASCII counts as hexadecimal, here as in TextForm.
int CharsPerByte(int searchFormat)
{
    return searchFormat == SearchBinary ? 8 : searchFormat == SearchAscii ? 1 : 2;
}

std::string TextForm(int searchFormat, const BYTE* bytes, int length)
{
    std::string text;
    text.reserve(static_cast<size_t>(length * CharsPerByte(searchFormat)));
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < length; ++i) {
        const BYTE b = bytes[i];
        if (searchFormat == SearchBinary) {
            for (int bit = 7; bit >= 0; --bit)
                text += (b >> bit) & 1 ? '1' : '0';
        } else if (searchFormat == SearchAscii) {
            text += static_cast<char>(b);
        } else {
            text += kDigits[b >> 4];
            text += kDigits[b & 15];
        }
    }
    return text;
}

// Compares character by character but lets a match begin on a byte boundary only, provided from
// lies on one. In the hexadecimal text "1a2b" the pattern "a2" is therefore not found, while "1a2"
// gives bytes 0 to 1: a byte matched in part counts as a whole one.
std::optional<std::pair<int, int>> MatchInText(const std::string& text, const std::string& pattern, int format,
                                               int from)
{
    if (pattern.empty())
        return std::nullopt;
    const int unit = CharsPerByte(format);
    const int size = static_cast<int>(text.size());
    int pos = std::max(from, 0);
    size_t k = 0;
    int start = 0;
    while (pos < size) {
        if (text[static_cast<size_t>(pos)] == pattern[k]) {
            if (k == 0)
                start = pos;
            ++k;
            ++pos;
            // pos already stands behind the last matched character, hence pos - 1.
            if (k == pattern.size())
                return std::make_pair(start / unit, (pos - 1) / unit);
            continue;
        }
        // Starting again from the partial match's start, and not from the mismatch, keeps
        // overlapping matches: "aaab" in "aaaaab" fails at 0 and is then found at character 2.
        // Without a partial match pos moves to the next byte boundary.
        if (k > 0) {
            // A partial match begins again one byte after its start.
            pos = start + unit;
        } else if (format == SearchBinary) {
            pos = (pos / 8 + 1) * 8;
        } else if (format == SearchHex) {
            pos += pos % 2 == 0 ? 2 : 1;
        } else {
            ++pos;
        }
        k = 0;
    }
    return std::nullopt;
}

// Cuts the text at the limit, so a match reaching into byte limitByte cannot be found, and repeats
// the forward search until it fails. An empty pattern ends the loop at once.
std::optional<std::pair<int, int>> LastMatchBefore(const std::string& text, const std::string& pattern, int format,
                                                   int limitByte)
{
    const int unit = CharsPerByte(format);
    const std::string head = text.substr(0, static_cast<size_t>(std::clamp(limitByte * unit, 0, int(text.size()))));
    std::optional<std::pair<int, int>> last;
    int from = 0;
    while (auto match = MatchInText(head, pattern, format, from)) {
        last = match;
        // One byte after the match's start, not after its end, so a later match that overlaps this
        // one is still seen.
        from = (match->first + 1) * unit;
    }
    return last;
}

std::string CDataReportSearch::comparedPattern() const
{
    std::string pattern = m_strPattern.str();
    // TextForm writes lower-case digits, so a hexadecimal pattern typed as "1A" has to be lowered
    // to match; an ASCII search stays case-sensitive.
    if (m_nFormat != SearchAscii)
        for (char& c : pattern)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return pattern;
}

CDataReportSearch::EResult CDataReportSearch::Search(CDataReportDoc& doc, const CString& pattern, int format)
{
    // Returns before anything is set, so an earlier search keeps its pattern, match and flags.
    if (doc.GetLineCount() < 2)
        return Nothing;
    m_strPattern = pattern;
    m_nFormat = format;
    m_bPrevious = false;
    return forwardFrom(doc, 0, 0);
}

// byte applies to the starting line alone; later lines are searched from their beginning. Data
// lines are matched one by one, so a match lies within a single line. Without a match m_match
// keeps its value and m_bNext is cleared, which makes further calls of Next return Nothing.
CDataReportSearch::EResult CDataReportSearch::forwardFrom(CDataReportDoc& doc, int line, int byte)
{
    const std::string pattern = comparedPattern();
    const int unit = CharsPerByte(m_nFormat);
    for (int l = line; l < doc.GetLineCount(); ++l) {
        const SLine read = readLine(doc, l);
        if (!read.exists)
            break;
        if (read.kind != ReportLineData)
            continue;
        const std::string text = TextForm(m_nFormat, reinterpret_cast<const BYTE*>(read.bytes), read.length);
        if (auto match = MatchInText(text, pattern, m_nFormat, l == line ? byte * unit : 0)) {
            m_match = {l, match->first, l, match->second};
            m_bNext = true;
            return Found;
        }
    }
    m_bNext = false;
    return NotFound;
}

CDataReportSearch::EResult CDataReportSearch::Next(CDataReportDoc& doc)
{
    if (!m_bNext)
        return Nothing;
    const SLine read = readLine(doc, m_match.endLine);
    int line = m_match.endLine;
    int byte = m_match.endByte + 1;
    // A match that ends its line continues at byte 0 of the next one; otherwise the search goes on
    // behind the match, so after bytes 3 to 4 it starts at 5.
    if (byte >= read.length) {
        ++line;
        byte = 0;
    }
    const SSelection before = m_match;
    const EResult result = forwardFrom(doc, line, byte);
    if (result == Found)
        m_bPrevious = true;
    else
        m_match = before;
    return result;
}

// Goes back line by line and takes the last match in the first line that has one. On the current
// match's line the search ends before its start, on earlier lines at their full length. NotFound
// leaves the match and both flags alone.
CDataReportSearch::EResult CDataReportSearch::Previous(CDataReportDoc& doc)
{
    if (!m_bPrevious || !m_match.Exists())
        return Nothing;
    const std::string pattern = comparedPattern();
    for (int l = m_match.startLine; l >= 0; --l) {
        const SLine read = readLine(doc, l);
        if (!read.exists)
            break;
        if (read.kind != ReportLineData)
            continue;
        const int limit = l == m_match.startLine ? m_match.startByte : read.length;
        const std::string text = TextForm(m_nFormat, reinterpret_cast<const BYTE*>(read.bytes), read.length);
        if (auto match = LastMatchBefore(text, pattern, m_nFormat, limit)) {
            m_match = {l, match->first, l, match->second};
            // The match just left lies behind the new one, so Next has something to find again.
            m_bNext = true;
            m_bPrevious = true;
            return Found;
        }
    }
    return NotFound;
}

std::string CopyText(CDataReportDoc& doc, const SSelection& selection)
{
    std::string text;
    if (!selection.Exists())
        return text;
    const EDraw draw = DrawOf(doc.GetDataFormat());
    // The document's own format decides, not that of the search; a format that draws nothing is
    // copied as hexadecimal.
    const int format = draw == EDraw::Binary ? SearchBinary : draw == EDraw::Ascii ? SearchAscii : SearchHex;
    for (int l = selection.startLine; l <= selection.endLine && l < doc.GetLineCount(); ++l) {
        const SLine read = readLine(doc, l);
        if (!read.exists)
            break;
        if (read.kind != ReportLineData)
            continue;
        for (int j = 0; j < read.length; ++j)
            if (IsSelected(selection, l, j))
                text += TextForm(format, reinterpret_cast<const BYTE*>(read.bytes) + j, 1);
    }
    return text;
}

namespace {

// Calls write with the export of each data line in turn.
template <class Write>
void exportLines(CDataReportDoc& doc, bool asText, Write&& write)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (int l = 0; l < doc.GetLineCount(); ++l) {
        const SLine read = readLine(doc, l);
        if (!read.exists)
            break;
        if (read.kind != ReportLineData)
            continue;
        // The same string serves every line, so write has to use or copy it before it returns.
        out.clear();
        for (int j = 0; j < read.length; ++j) {
            const auto b = static_cast<BYTE>(read.bytes[j]);
            if (asText) {
                out += kDigits[b >> 4];
                out += kDigits[b & 15];
            } else {
                out += static_cast<char>(b);
            }
        }
        write(out);
    }
}

} // namespace

std::string ExportContent(CDataReportDoc& doc, bool asText)
{
    std::string all;
    exportLines(doc, asText, [&all](const std::string& line) { all += line; });
    return all;
}

bool WriteExport(CDataReportDoc& doc, const char* path, bool asText)
{
    try {
        platform::CReplacementFile file(path);
        std::string buffer;
        exportLines(doc, asText, [&](const std::string& line) {
            buffer += line;
            // Collects lines into blocks of about 64 KB to save write calls; the rest is written
            // after the last line.
            if (buffer.size() >= 65536) {
                file.File().Write(buffer.data(), static_cast<UINT>(buffer.size()));
                buffer.clear();
            }
        });
        if (!buffer.empty())
            file.File().Write(buffer.data(), static_cast<UINT>(buffer.size()));
        // Comes after the final write: a CFileException on the way skips it, so an incomplete
        // export does not replace the old file.
        file.Commit();
        return true;
    } catch (const CFileException&) {
        return false;
    }
}

} // namespace datareportview
