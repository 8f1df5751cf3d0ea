/*
 * Turns the tagged text of an information file into a fixed in-memory table and answers lookups on
 * it by product id. Read loads the whole file and hands it to Parse, which cuts the text at each
 * product-id tag and draws the values of one piece through a Segment. The lookups scan the filled
 * part of the table from the front, so they find nothing until a load has succeeded, and each new
 * load overwrites the entries.
 */
#include "hal/ZEMBoardTypes.h"

#include "platform/Paths.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr const char* kPidTag = "HALTAG_PID=";
constexpr const char* kDescTag = "HALTAG_DESC=";
constexpr const char* kGroupTag = "HALTAG_GROUP=";
constexpr const char* kDualTag = "HALTAG_ISDUALBOARD=";
constexpr const char* kKwtTag = "HALTAG_KWT_SUPPORTED=";

int Nibble(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// One board's tags: the text from its "HALTAG_PID=" to the next one.
class Segment
{
public:
    Segment(const std::string& text, size_t begin, size_t end) : m_text(text), m_cursor(begin), m_end(end) {}

    // The value after the next `tag` from the cursor: up to the next '"',
    // at most `limit` characters. False when the tag is not in the segment.
    bool Value(const char* tag, size_t limit, std::string& out)
    {
        // The search can run on into the next board's text, so the hit is checked against m_end
        // before use. A miss leaves the cursor in place, and later tags can still be found.
        const size_t at = m_text.find(tag, m_cursor);
        const size_t tagLength = std::strlen(tag);
        if (at == std::string::npos || at + tagLength > m_end)
            return false;
        const size_t start = at + tagLength;
        size_t stop = m_text.find('"', start);
        if (stop == std::string::npos || stop > m_end)
            stop = m_end;
        out = m_text.substr(start, std::min(stop - start, limit));
        // The cursor only moves forward, so tags must be asked for in file order: if GROUP stood
        // before DESC in the text, reading DESC would pass it and the group mask would stay 0.
        m_cursor = start;
        return true;
    }

private:
    const std::string& m_text;
    size_t m_cursor;
    size_t m_end;
};

} // namespace

DWORD CZEMBoardTypes::HexTextValue(const std::string& text)
{
    std::string digits;
    for (char c : text) {
        if (c != ' ')
            digits += c;
    }
    if (digits.size() % 2)
        digits.insert(digits.begin(), '0');
    DWORD value = 0;
    // A bad character still takes up a nibble: "1 2G" is padded to "012G" and gives 0x0120. Beyond
    // eight digits the first ones are shifted out of the 32 bits.
    for (char c : digits)
        value = value << 4 | static_cast<DWORD>(std::max(Nibble(c), 0));
    return value;
}

DWORD CZEMBoardTypes::Read(const CString& folder)
{
    // Cleared before the file is opened, so a failed read does not leave the previous table
    // visible.
    m_count = 0;
    std::string path;
    if (folder.IsEmpty())
        path = platform::PathJoin(platform::PathJoin(platform::InstalledDataDir(), "System/Config"), "Quasko.inf");
    else
        path = platform::PathJoin(folder.str(), "Quasko.inf");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ZEM_E_NO_INF;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Parse(text);
    return 0;
}

void CZEMBoardTypes::Parse(const std::string& text)
{
    m_count = 0;
    const size_t pidLength = std::strlen(kPidTag);
    size_t at = text.find(kPidTag);
    while (at != std::string::npos && m_count < kMaxBoards) {
        const size_t next = text.find(kPidTag, at + pidLength);
        const size_t end = next == std::string::npos ? text.size() : next;
        Segment segment(text, at, end);
        SBOARD_TYPES& entry = m_entries[m_count];
        entry = SBOARD_TYPES{};

        std::string value;
        segment.Value(kPidTag, 4, value);
        WORD pid = 0;
        // Unlike the group mask, the id ends at the first character that is not a hexadecimal
        // digit: "02G0" gives 0x0002.
        for (char c : value) {
            const int nibble = Nibble(c);
            if (nibble < 0)
                break;
            pid = static_cast<WORD>(pid << 4 | nibble);
        }
        entry.productId = pid;
        // The limit of 255 characters leaves room for the terminator, which the copy takes along.
        if (segment.Value(kDescTag, sizeof entry.description - 1, value))
            std::memcpy(entry.description, value.c_str(), value.size() + 1);
        if (segment.Value(kGroupTag, 8, value))
            entry.groupMask = HexTextValue(value);
        if (segment.Value(kDualTag, 1, value) && !value.empty()) {
            // One digit carries two flags: '1' sets dualBoard, '2' sets dualRvoBoard, '3' sets
            // both, and any other character leaves both 0.
            const char c = value[0];
            entry.dualBoard = c == '1' || c == '3';
            entry.dualRvoBoard = c == '2' || c == '3';
        }
        if (segment.Value(kKwtTag, 1, value) && !value.empty())
            entry.kwtSupported = value[0] != '0';
        ++m_count;
        at = next;
    }
}

// With duplicate ids the first entry wins. The pointer refers into the table itself, so a later
// Parse changes what it shows.
const SBOARD_TYPES* CZEMBoardTypes::Find(WORD productId) const
{
    for (int i = 0; i < m_count; ++i) {
        if (m_entries[i].productId == productId)
            return &m_entries[i];
    }
    return nullptr;
}

int CZEMBoardTypes::GetBoardTypeString(WORD productId, char* out) const
{
    const SBOARD_TYPES* entry = Find(productId);
    const char* text = entry ? entry->description : "Not found!";
    if (out)
        std::memcpy(out, text, std::strlen(text) + 1);
    return entry ? 1 : 0;
}

int CZEMBoardTypes::IsDualBoard(WORD productId) const
{
    const SBOARD_TYPES* entry = Find(productId);
    return entry && entry->dualBoard ? 1 : 0;
}

int CZEMBoardTypes::IsKWTSupportedBoard(WORD productId) const
{
    const SBOARD_TYPES* entry = Find(productId);
    return entry && entry->kwtSupported ? 1 : 0;
}

int CZEMBoardTypes::IsDualRVOBoard(WORD productId) const
{
    const SBOARD_TYPES* entry = Find(productId);
    return entry && entry->dualRvoBoard ? 1 : 0;
}

// Scans every entry instead of using Find, because an id may be listed twice: with masks 1 and 2,
// a filter of 2 matches through the second entry. A filter of 0 matches nothing.
bool CZEMBoardTypes::MatchesDeviceTypeFilter(WORD productId, DWORD filter) const
{
    for (int i = 0; i < m_count; ++i) {
        if (m_entries[i].productId == productId && (m_entries[i].groupMask & filter) != 0)
            return true;
    }
    return false;
}
