/*
 * Turns a RAM image into pages of text cells and back, and moves records between the image, the
 * board and files. Build derives the columns from the image's layout, then ShowPage writes each
 * record's address and value as bit strings, highest bit first, and slices them into cells. Edits
 * run the other way: SetCell stores the typed text and CommitRow joins the row's data cells into
 * one value for the buffer. The cells are a copy, so after Dump or Load the page has to be shown
 * again.
 */
#include "app/hardware/RamPageModel.h"

#include "app/hardware/HwRam.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace ramtext {

// Highest bit first and exactly bits characters long: 5 in 4 bits gives "0101". Higher bits of
// value are dropped, and a negative width gives an empty string.
std::string ToBinary(std::uint64_t value, int bits)
{
    std::string text(static_cast<size_t>(std::max(bits, 0)), '0');
    // Stopping at 64 keeps the shift defined; positions beyond that stay '0'.
    for (int i = 0; i < bits && i < 64; ++i)
        if (value >> i & 1)
            text[static_cast<size_t>(bits - 1 - i)] = '1';
    return text;
}

// Any character other than '1' counts as 0, and with more than 64 characters the leading ones are
// shifted out.
std::uint64_t FromBinary(const std::string& bits)
{
    std::uint64_t value = 0;
    for (char c : bits)
        value = value << 1 | (c == '1' ? 1u : 0u);
    return value;
}

std::string BinaryToHex(const std::string& bits)
{
    static const char digits[] = "0123456789ABCDEF";
    if (bits.empty())
        return {};
    // Zeros go in front so that digits line up with the low end: "101101" becomes "00101101",
    // hence "2D". The outer modulo makes the padding 0 when the length is already a multiple of
    // four.
    const size_t pad = (4 - bits.size() % 4) % 4;
    const std::string full = std::string(pad, '0') + bits;
    std::string hex;
    for (size_t i = 0; i < full.size(); i += 4)
        hex += digits[FromBinary(full.substr(i, 4))];
    return hex;
}

// A character that is no hex digit still yields four zero bits, so the digits around it keep their
// positions.
std::string HexToBinary(const std::string& hex)
{
    std::string bits;
    for (char c : hex) {
        int v = 0;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        bits += ToBinary(static_cast<std::uint64_t>(v), 4);
    }
    return bits;
}

// Reading stops at the first character that is no digit, so "12x" gives 12; values past 64 bits
// wrap around.
std::uint64_t FromDecimal(const std::string& dec)
{
    std::uint64_t value = 0;
    for (char c : dec) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

} // namespace ramtext

namespace {

// Empty bits stay empty text in every radix, which is how CycleRadix recognises a cell without
// bits.
std::string InRadix(const std::string& bits, int radix)
{
    if (radix == 16)
        return ramtext::BinaryToHex(bits);
    if (radix == 10)
        return bits.empty() ? std::string() : std::to_string(ramtext::FromBinary(bits));
    return bits;
}

// The rightmost width characters of text, padded on the left with '0'.
std::string Fit(const std::string& text, size_t width)
{
    if (text.size() >= width)
        return text.substr(text.size() - width);
    return std::string(width - text.size(), '0') + text;
}

} // namespace

CRamPageModel::CRamPageModel(CHwRam& image) : m_image(image) {}

// Starts over on page 0 with default radices, so choices made through CycleRadix are lost. With
// fields switched off, or none in the layout, one column covers the whole address or the whole
// data.
void CRamPageModel::Build(bool addressFields, bool dataFields)
{
    if (!m_image.IsAllocated()) {
        m_image.Allocate();
        m_image.Clear();
    }
    m_bAddressFields = addressFields;
    m_bDataFields = dataFields;
    m_columns.clear();
    if (addressFields && m_image.GetAddressGroupCount() > 0) {
        for (int i = 0; i < m_image.GetAddressGroupCount(); ++i) {
            const RamFieldDesc& g = m_image.GetAddressGroup(i);
            // The radix 2 given here is provisional; the loop after the data columns sets the real
            // one.
            m_columns.push_back({g.abbreviation.str(), static_cast<int>(g.bits), 2,
                                 (static_cast<int>(g.bits) * 5 + 5) * 20});
        }
    } else {
        const int bits = m_image.GetAddressBits();
        m_columns.push_back({"Address", bits, 2, (bits * 5 + 5) * 20});
    }
    // Columns below this index show the address and cannot be edited; those from it on make up the
    // record's value.
    m_nAddressColumns = static_cast<int>(m_columns.size());
    if (dataFields && m_image.GetColumnCount() > 0) {
        for (int k = 0; k < m_image.GetColumnCount(); ++k) {
            const RamFieldDesc& c = m_image.GetColumn(k);
            m_columns.push_back({c.abbreviation.str(), static_cast<int>(c.bits), 2,
                                 (static_cast<int>(c.bits) * 5 + 10) * 20});
        }
    } else {
        const int bits = m_image.GetDataBits();
        m_columns.push_back({"Data", bits, 2, (bits + 1) * 100});
    }
    // Hex is used only where digits fit the column exactly: 8 bits show as two hex digits, 6 bits
    // as binary.
    for (SColumn& c : m_columns)
        c.radix = c.bits % 4 == 0 ? 16 : 2;
    const int depth = m_image.GetDepth();
    // Rounds up: with 16 rows to a page, a depth of 16 gives one page and 17 gives two.
    m_nPageCount = depth > 0 ? (depth - 1) / m_nPageSize + 1 : 0;
    // Reset before ShowPage, which returns early when there are no pages and would otherwise leave
    // the old rows in place.
    m_nPage = 0;
    m_nFirst = 0;
    m_nRows = 0;
    m_cells.clear();
    ShowPage(0);
}

// A refused size leaves the page as it was; an accepted one goes through Build and so returns to
// page 0.
bool CRamPageModel::SetPageSize(int size)
{
    if (size < kMinPageSize || size > kMaxPageSize)
        return false;
    m_nPageSize = size;
    Build(m_bAddressFields, m_bDataFields);
    return true;
}

// Rows count from 1 and columns from 0; anything outside the page gives an empty string.
std::string CRamPageModel::Cell(int row, int col) const
{
    if (row < 1 || row > m_nRows || col < 0 || col >= ColumnCount())
        return {};
    return m_cells[static_cast<size_t>(row - 1)][static_cast<size_t>(col)];
}

// The first byte is the lowest: bytes 34 12 read as 0x1234. Of a record longer than eight bytes
// only the first eight count, and a record outside the depth or the buffer reads as 0.
std::uint64_t CRamPageModel::RecordValue(int record) const
{
    const int width = std::min(m_image.GetRecordSize(), 8);
    const BYTE* buffer = m_image.GetBuffer();
    if (!buffer || record < 0 || record >= m_image.GetDepth() ||
        (record + 1) * m_image.GetRecordSize() > m_image.GetBufferBytes())
        return 0;
    const BYTE* p = buffer + static_cast<size_t>(record) * static_cast<size_t>(m_image.GetRecordSize());
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

// Uses the byte order of RecordValue. Bytes after the eighth are left alone, and a record outside
// the image is ignored without notice.
void CRamPageModel::SetRecordValue(int record, std::uint64_t value)
{
    const int width = std::min(m_image.GetRecordSize(), 8);
    BYTE* buffer = m_image.GetBuffer();
    if (!buffer || record < 0 || record >= m_image.GetDepth() ||
        (record + 1) * m_image.GetRecordSize() > m_image.GetBufferBytes())
        return;
    BYTE* p = buffer + static_cast<size_t>(record) * static_cast<size_t>(m_image.GetRecordSize());
    for (int i = 0; i < width; ++i)
        p[i] = static_cast<BYTE>(value >> (8 * i));
    // An edited record is held from now on: saves and dumps cover it.
    const int end = (record + 1) * m_image.GetRecordSize();
    // The count is only raised here: editing record 5 of 2-byte records makes it at least 12,
    // which takes in the records before it too.
    if (m_image.GetUsedBytes() < end)
        m_image.SetUsedBytes(end);
}

// Takes the next width bits and moves pos on, even past the end, where the text is empty. Widths 3
// and 5 cut "10110011" into "101" and "10011".
std::string CRamPageModel::slice(const std::string& bits, int& pos, int width, int radix) const
{
    std::string part;
    if (pos < static_cast<int>(bits.size()))
        part = bits.substr(static_cast<size_t>(pos), static_cast<size_t>(width));
    pos += width;
    return InRadix(part, radix);
}

// Fills the cells anew from the image; a page out of range returns false and keeps the current
// one.
bool CRamPageModel::ShowPage(int page)
{
    if (page < 0 || page >= m_nPageCount)
        return false;
    const int depth = m_image.GetDepth();
    m_nPage = page;
    m_nFirst = page * m_nPageSize;
    // The last page may be short: depth 20 with 16 rows to a page gives page 1 the records 16 to
    // 19, four rows.
    const int last = std::min(m_nFirst + m_nPageSize - 1, depth - 1);
    m_nRows = last - m_nFirst + 1;
    m_cells.assign(static_cast<size_t>(m_nRows), std::vector<std::string>(m_columns.size()));
    const int addressBits = m_image.GetAddressBits();
    // The shown bits of a record: its data bits (a value wider than them
    // would shift every slice).
    const int dataBits = std::min(m_image.GetDataBits(), 64);
    for (int r = 0; r < m_nRows; ++r) {
        const int record = m_nFirst + r;
        auto& cells = m_cells[static_cast<size_t>(r)];
        const std::string address = ramtext::ToBinary(static_cast<std::uint64_t>(record), addressBits);
        int pos = 0;
        for (int c = 0; c < m_nAddressColumns; ++c)
            cells[static_cast<size_t>(c)] = slice(address, pos, m_columns[static_cast<size_t>(c)].bits,
                                                  m_columns[static_cast<size_t>(c)].radix);
        const std::string data = ramtext::ToBinary(RecordValue(record), dataBits);
        // The data columns slice a new string, so the position starts again at its highest bit.
        pos = 0;
        for (int c = m_nAddressColumns; c < ColumnCount(); ++c)
            cells[static_cast<size_t>(c)] = slice(data, pos, m_columns[static_cast<size_t>(c)].bits,
                                                  m_columns[static_cast<size_t>(c)].radix);
    }
    return true;
}

// The inverse of InRadix, but of exactly the column's width, so that CommitRow can join the
// results. In a 6-bit column "2D" becomes "00101101", then "101101".
std::string CRamPageModel::columnBits(int col, const std::string& text) const
{
    const SColumn& c = m_columns[static_cast<size_t>(col)];
    const size_t width = static_cast<size_t>(c.bits);
    switch (c.radix) {
    case 16:
        // Four bits a digit, cut to the column's width so that a column
        // narrower than its digits does not shift the columns after it.
        return Fit(ramtext::HexToBinary(text), width);
    case 10:
        // A number too large for the column keeps its low bits: 300 in 8 bits gives 00101100.
        return Fit(ramtext::ToBinary(ramtext::FromDecimal(text), 64), width);
    default:
        return Fit(text, width);
    }
}

// Steps from binary to hex to decimal and back to binary, for address columns too. Only the shown
// text changes; the image is not written.
void CRamPageModel::CycleRadix(int col)
{
    if (col < 0 || col >= ColumnCount())
        return;
    SColumn& c = m_columns[static_cast<size_t>(col)];
    const int next = c.radix == 2 ? 16 : c.radix == 16 ? 10 : 2;
    for (auto& cells : m_cells) {
        std::string& text = cells[static_cast<size_t>(col)];
        if (text.empty())
            continue;
        text = InRadix(columnBits(col, text), next);
    }
    // Set after the loop, because columnBits reads the old radix to interpret the existing text.
    c.radix = next;
}

// Pads with zeros or keeps the rightmost digits, so "1" in an 8-bit hex column becomes "01". The
// hex digit count rounds up, giving 2 for 6 bits. Decimal text is returned as typed.
std::string CRamPageModel::EditedText(int col, const std::string& typed) const
{
    if (col < 0 || col >= ColumnCount())
        return typed;
    const SColumn& c = m_columns[static_cast<size_t>(col)];
    if (c.radix == 16)
        return Fit(typed, static_cast<size_t>((c.bits - 1) / 4 + 1));
    if (c.radix == 2)
        return Fit(typed, static_cast<size_t>(c.bits));
    return typed;
}

// Address columns are refused, since their text follows from the record number.
bool CRamPageModel::SetCell(int row, int col, const std::string& typed)
{
    if (row < 1 || row > m_nRows || col < m_nAddressColumns || col >= ColumnCount())
        return false;
    m_cells[static_cast<size_t>(row - 1)][static_cast<size_t>(col)] = EditedText(col, typed);
    CommitRow(row);
    return true;
}

// Undoes the slicing of ShowPage: the first data column supplies the highest bits, so "101" and
// "10011" join to 10110011 and are stored as 0xB3.
void CRamPageModel::CommitRow(int row)
{
    if (row < 1 || row > m_nRows)
        return;
    std::string bits;
    for (int c = m_nAddressColumns; c < ColumnCount(); ++c)
        bits += columnBits(c, m_cells[static_cast<size_t>(row - 1)][static_cast<size_t>(c)]);
    SetRecordValue(m_nFirst + row - 1, ramtext::FromBinary(bits.size() > 64 ? bits.substr(bits.size() - 64) : bits));
}

// Moves through data cells only and wraps within the page. With data columns 2 and 3 and 16 rows,
// row 16 column 3 leads to row 1 column 2.
void CRamPageModel::NextCell(int& row, int& col) const
{
    if (m_nRows < 1)
        return;
    ++col;
    if (col >= ColumnCount()) {
        col = m_nAddressColumns;
        ++row;
        if (row > m_nRows)
            row = 1;
    }
}

// Mirrors NextCell: from the first data cell it wraps to the last column of the last row, without
// changing the page.
void CRamPageModel::PreviousCell(int& row, int& col) const
{
    if (m_nRows < 1)
        return;
    --col;
    if (col < m_nAddressColumns) {
        col = ColumnCount() - 1;
        --row;
        if (row < 1)
            row = m_nRows;
    }
}

// --- the board and files ---------------------------------------------------------------

namespace {

// Both ends are inclusive. The product is taken in long long so that a large image does not
// overflow int.
bool ValidRange(const CHwRam& image, int from, int to)
{
    return from >= 0 && to >= from && to < image.GetDepth() &&
           static_cast<long long>(to + 1) * image.GetRecordSize() <= image.GetBufferBytes();
}

} // namespace

// With all set, from and to are ignored.
BOOL CRamPageModel::Program(bool all, int from, int to)
{
    if (all)
        return m_image.WriteAll(TRUE);
    if (!m_image.IsAllocated() || !ValidRange(m_image, from, to))
        return FALSE;
    const int count = to - from + 1;
    if (from == 0)
        return m_image.WriteRange(0, count, TRUE);
    // The image writes the first records of its buffer: the shown records
    // are moved there for the write and put back after it.
    const size_t width = static_cast<size_t>(m_image.GetRecordSize());
    const size_t bytes = static_cast<size_t>(count) * width;
    BYTE* buffer = m_image.GetBuffer();
    // Both spans are copied before anything moves because they can overlap: with from 2 and four
    // records, records 2 and 3 lie in both.
    std::vector<BYTE> front(buffer, buffer + bytes);
    std::vector<BYTE> shown(buffer + static_cast<size_t>(from) * width, buffer + static_cast<size_t>(from) * width + bytes);
    std::memcpy(buffer, shown.data(), bytes);
    const BOOL ok = m_image.WriteRange(from, count, TRUE);
    // Runs whether or not the write succeeded, so the image keeps its contents either way.
    std::memcpy(buffer, front.data(), bytes);
    return ok;
}

BOOL CRamPageModel::Dump(bool all, int from, int to)
{
    if (all)
        return m_image.ReadAll(TRUE);
    if (!m_image.IsAllocated() || !ValidRange(m_image, from, to))
        return FALSE;
    if (m_image.IsSimulationMode())
        return TRUE;
    // The image reads into the start of its buffer: what was there is put
    // back and the records read go to their own places.
    const int count = to - from + 1;
    const size_t width = static_cast<size_t>(m_image.GetRecordSize());
    const size_t bytes = static_cast<size_t>(count) * width;
    const int usedBefore = m_image.GetUsedBytes();
    BYTE* buffer = m_image.GetBuffer();
    std::vector<BYTE> front(buffer, buffer + bytes);
    const BOOL ok = m_image.ReadRange(from, count, 0, TRUE, "");
    // Asked for again in case the read changed the buffer.
    buffer = m_image.GetBuffer();
    std::vector<BYTE> read(buffer, buffer + bytes);
    // The front goes back before the new records are placed. When the spans overlap, the reverse
    // order would overwrite fresh records with old ones.
    std::memcpy(buffer, front.data(), bytes);
    if (ok)
        std::memcpy(buffer + static_cast<size_t>(from) * width, read.data(), bytes);
    // After a failed read the earlier count returns; after a good one it reaches at least the end
    // of record to, never less than before.
    m_image.SetUsedBytes(std::max(usedBefore, ok ? (to + 1) * m_image.GetRecordSize() : 0));
    return ok;
}

BOOL CRamPageModel::Save(const std::string& path, bool all, int from, int to, std::string& report)
{
    report.clear();
    const int width = m_image.GetRecordSize();
    if (width <= 0)
        return FALSE;
    if (!m_image.IsAllocated()) {
        if (!m_image.Allocate())
            return FALSE;
        m_image.Clear();
    }
    if (all) {
        from = 0;
        // Only records that lie wholly in the buffer are saved: depth 100 with 150 bytes of 2-byte
        // records ends at record 74.
        to = std::min(m_image.GetDepth(), m_image.GetBufferBytes() / width) - 1;
    }
    const int count = to - from + 1;
    if (!m_image.DumpRange(path.c_str(), from, count))
        return FALSE;
    char text[160];
    std::snprintf(text, sizeof text, "%s: records %d to %d (%d records, %d bytes) written to ", all ? "All" : "Range",
                  from, to, count, count * width);
    report = text + path;
    return TRUE;
}

BOOL CRamPageModel::ExportText(const std::string& path, std::string& report)
{
    const int used = m_image.IsAllocated() ? m_image.GetUsedBytes() : 0;
    // An unfinished group of eight is not counted: 20 used bytes make 2 lines, reported as 16
    // bytes.
    const int lines = used / 8;
    char text[240];
    if (lines == 0) {
        std::snprintf(text, sizeof text,
                      "Nothing exported: the text dump shows the image's used bytes, 8 to a line, and the image "
                      "holds %d used bytes. Save as a RAM file to keep the whole image.",
                      used);
        report = text;
        return FALSE;
    }
    if (!m_image.DumpText(path.c_str()))
        return FALSE;
    std::snprintf(text, sizeof text, "Text dump of %d used bytes (%d lines) written to ", lines * 8, lines);
    report = text + path + ". It is for reading: Load takes RAM and sample files.";
    return TRUE;
}

bool CRamPageModel::IsTextDumpName(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string end = path.substr(path.size() - 4);
    // The unsigned char parameter matters, as tolower is undefined for negative char values.
    std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
    return end == ".txt";
}

namespace {

// The file's header of a sample file, the word after it and its byte
// count.
constexpr std::uint64_t kSampleHeader = 64 + 64 + 16 + 64;

// Lowest byte first whatever the host's order: 10 02 00 00 gives 528.
std::uint32_t U32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

// Recognises the format by its sizes, not by the file name. A RAM file is a 4-byte count followed
// by exactly that many bytes; a sample file has its count at offset 212 and its data from 216.
BOOL CRamPageModel::Load(const std::string& path, bool all, int from, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "Can not open " + path + ": " + std::strerror(errno);
        return FALSE;
    }
    in.seekg(0, std::ios::end);
    const std::uint64_t size = static_cast<std::uint64_t>(in.tellg());
    in.seekg(0);
    unsigned char head[4] = {};
    std::uint64_t dataAt = 0;
    std::uint64_t count = 0;
    bool samples = false;
    // The stricter test comes first: the count must account for the whole file, whereas a sample
    // file may have bytes left over after its data.
    if (size >= 4 && in.read(reinterpret_cast<char*>(head), 4) && 4 + static_cast<std::uint64_t>(U32(head)) == size) {
        dataAt = 4;
        count = U32(head);
    } else if (size >= kSampleHeader + 8) {
        // A failed read would otherwise block the seek.
        in.clear();
        in.seekg(static_cast<std::streamoff>(kSampleHeader + 4));
        if (in.read(reinterpret_cast<char*>(head), 4) && kSampleHeader + 8 + U32(head) <= size) {
            dataAt = kSampleHeader + 8;
            count = U32(head);
            samples = true;
        }
    }
    // Zero means no format matched, since data starts later than that in both.
    if (dataAt == 0) {
        in.clear();
        in.seekg(0);
        char start[10] = {};
        in.read(start, sizeof start);
        // A text dump shows four bytes of every eight: it cannot be loaded
        // back.
        if (in.gcount() == 10 && std::string(start, 10) == "00000     ")
            error = path + " is a text dump; only RAM range files and sample files can be loaded.";
        else
            error = path + " is neither a RAM file nor a sample file.";
        return FALSE;
    }
    if (!m_image.IsAllocated()) {
        m_image.Allocate();
        m_image.Clear();
    }
    // Samples go to record 0 whatever from says.
    const int first = all || samples ? 0 : from;
    const int width = m_image.GetRecordSize();
    if (width <= 0 || first < 0 || first >= m_image.GetDepth()) {
        error = "Invalid range";
        return FALSE;
    }
    // Data beyond the last record is dropped: from record 90 of 100, 2-byte records leave room for
    // 20 bytes.
    const std::uint64_t room = static_cast<std::uint64_t>(m_image.GetDepth() - first) * static_cast<std::uint64_t>(width);
    std::uint64_t take = std::min(count, room);
    // A range load takes whole records, so 7 bytes of 2-byte records become 6 and no record is
    // half replaced.
    if (!samples && !all)
        take -= take % static_cast<std::uint64_t>(width);
    // Read into a separate vector first, so a failed read leaves the image's bytes unchanged.
    std::vector<char> bytes(static_cast<size_t>(take));
    in.clear();
    in.seekg(static_cast<std::streamoff>(dataAt));
    if (!in.read(bytes.data(), static_cast<std::streamsize>(take))) {
        error = "Can not read " + path;
        return FALSE;
    }
    std::memcpy(m_image.GetBuffer() + static_cast<size_t>(first) * static_cast<size_t>(width), bytes.data(), bytes.size());
    const int end = first * width + static_cast<int>(take);
    // A load at record 0 sets the used count outright and may lower it; one further in can only
    // raise it.
    m_image.SetUsedBytes(first == 0 ? end : std::max(m_image.GetUsedBytes(), end));
    return TRUE;
}
