/*
 * Computes what the data-blocks grid shows and does, as functions over a CDataBlock and an
 * SGridShape without any window code. Rows takes its size from RowCount and fills each row through
 * CellText and TextOfBytes, working on strings that hold one character per bit. Edits run the
 * other way: CGridTyping::Key turns a cell's text into bits with CellBits and writes them to the
 * block, and DeleteSelectedCells marks bytes, then removes them. CGridTyping keeps its typing
 * position between calls, so keys must reach it in the order typed.
 */
#include "app/reports/DataBlocksEditorRules.h"

#include "common/ConvertBases.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace dbseditor {

std::vector<CString> ColumnHeadings(const SGridShape& shape)
{
    std::vector<CString> headings{"Address"};
    const int b = shape.cellLength;
    for (int k = 1; k <= shape.cellsPerRow; ++k) {
        const int first = (k - 1) * b;
        const int last = first + b - 1;
        CString heading;
        if (b == 1)
            heading.Format("%d", first);
        else if (b == 2)
            heading.Format("(%d-%d)", first, last);
        else
            heading.Format("Bytes(%d-%d)", first, last);
        headings.push_back(heading);
    }
    headings.push_back("Text");
    return headings;
}

// The division rounds up: 16 one-byte cells make 128 bits a row, so 128 bits give 127 / 128 + 2 =
// 2 rows and 129 bits give 3. An empty block has to leave first, as its length minus one would
// wrap to a huge count.
int RowCount(const CDataBlock* block, const SGridShape& shape)
{
    if (!block || block->GetBitLength() == 0)
        return 1;
    const DWORD bitsPerRow = 8u * static_cast<DWORD>(shape.BytesPerRow());
    return static_cast<int>((block->GetBitLength() - 1) / bitsPerRow) + 2;
}

CString CellText(const std::string& bits, int viewMode)
{
    if (viewMode == ViewBinary)
        return CString(bits);
    return CConvertBases::BinToHex(CString(bits), true);
}

// The highest bit of a byte comes first, so "01000001" is 65, 'A'. Bits after the last whole byte
// give no character.
std::string TextOfBytes(const std::string& bits)
{
    std::string text;
    for (size_t at = 0; at + 8 <= bits.size(); at += 8) {
        int value = 0;
        bool dontCare = false;
        for (size_t i = at; i < at + 8; ++i) {
            dontCare = dontCare || (bits[i] != '0' && bits[i] != '1');
            value = value * 2 + (bits[i] == '1');
        }
        text += dontCare ? '?' : static_cast<char>(value);
    }
    return text;
}

std::vector<SGridRow> Rows(const CDataBlock* block, const SGridShape& shape)
{
    std::vector<SGridRow> rows;
    if (!block)
        return rows;
    const std::string bits = block->GetDataString().str();
    // Cells and text cover whole bytes, while RowCount counts single bits. For 132 bits at 16
    // bytes a row, the second data row has an address but empty cells and text.
    const size_t wholeBits = bits.size() / 8 * 8;
    const size_t rowBits = 8u * static_cast<size_t>(shape.BytesPerRow());
    const size_t cellBits = 8u * static_cast<size_t>(shape.cellLength);
    const int count = RowCount(block, shape) - 1;
    for (int r = 0; r < count; ++r) {
        SGridRow row;
        const size_t start = static_cast<size_t>(r) * rowBits;
        row.address.Format("%u", static_cast<unsigned>(start / 8));
        for (int k = 0; k < shape.cellsPerRow; ++k) {
            const size_t from = start + static_cast<size_t>(k) * cellBits;
            const size_t to = std::min(from + cellBits, wholeBits);
            row.cells.push_back(from < to ? CellText(bits.substr(from, to - from), shape.viewMode) : CString());
        }
        if (start < wholeBits)
            row.text = TextOfBytes(bits.substr(start, std::min(rowBits, wholeBits - start)));
        rows.push_back(std::move(row));
    }
    return rows;
}

int DataColumnTwips(const SGridShape& shape)
{
    // Both factors are 130 twips for each character of CellWidth: 8 x 130 a byte in binary, 2 x
    // 130 in hex.
    return (shape.viewMode == ViewBinary ? 1040 : 260) * shape.cellLength + 70;
}

int TextColumnTwips(const SGridShape& shape)
{
    return 130 * shape.BytesPerRow() + 70;
}

int TwipsToPixels(int twips, int dpi)
{
    // Adding 720, half of 1440, rounds to the nearest pixel: 200 twips at 120 dpi are 16.67 and
    // give 17.
    return (twips * dpi + 720) / 1440;
}

int DataColumnPixels(const SGridShape& shape, int widestHeadingPixels, int dpi)
{
    return std::max(TwipsToPixels(DataColumnTwips(shape), dpi), widestHeadingPixels + 2 * kHeadingMarginPixels);
}

DWORD DefaultAddress(const CDataBlock* block, const SGridShape& shape, int row, int col, bool cellHasText)
{
    DWORD address = 0;
    // IsDataCell does not look at the block's length; the missing text is what tells a cell beyond
    // the block's end.
    if (shape.IsDataCell(row, col) && cellHasText)
        address = shape.CellByte(row, col);
    else if (block)
        address = block->GetBitLength() / 8;
    if (address >= CDataBlock::kMaxBytes)
        --address;
    return address;
}

std::vector<int> CellLengths(int viewMode)
{
    if (viewMode == ViewBinary)
        return {1, 2, 4, 8};
    return {1, 2, 4, 8, 16};
}

CString CellLengthLabel(int length)
{
    CString label;
    label.Format(length < 10 ? "%d   Byte" : "%d Byte", length);
    return label;
}

CString CellsPerRowLabel(int cells)
{
    CString label;
    label.Format(cells < 10 ? "%d   Column" : "%d Column", cells);
    return label;
}

int CellLengthForView(int length, int viewMode)
{
    return viewMode == ViewBinary && length > 8 ? 8 : length;
}

std::string CellBits(const CString& text, int viewMode, const std::string& current)
{
    if (viewMode == ViewBinary)
        return text.str();
    // Digit i stands for bits 4i to 4i + 3. "A?" over current bits "10100110" gives "1010" from
    // the digit and "0110" from the block; where current is too short, '?' becomes "0000".
    std::string bits;
    for (size_t i = 0; i < text.str().size(); ++i) {
        const char digit = text.str()[i];
        if (digit == '?') {
            const size_t at = 4 * i;
            bits += at + 4 <= current.size() ? current.substr(at, 4) : std::string("0000");
        } else {
            bits += CConvertBases::Hex1ToBin4(CString(std::string(1, digit))).str();
        }
    }
    return bits;
}

CGridTyping::SResult CGridTyping::Key(int row, int col, char key, const CString& cellText, const SGridShape& shape,
                                      int rowCount, CDataBlock* block)
{
    SResult result;
    result.text = cellText;
    result.row = row;
    result.col = col;
    // Another cell than last time restarts typing at its first character and lifts the end state.
    // The initial -1 makes the first key count as such a change.
    if (row != m_nRow || col != m_nCol) {
        m_nRow = row;
        m_nCol = col;
        m_nPosition = 0;
        m_bEnd = false;
    } else if (m_bEnd) {
        return result;
    }
    if (!shape.IsDataCell(row, col))
        return result;

    const int width = shape.CellWidth();
    char typed = 0;
    if (key == 'x' || key == 'X')
        typed = 'X';
    else if (shape.viewMode == ViewBinary && (key == '0' || key == '1'))
        typed = key;
    else if (shape.viewMode == ViewHex && std::isxdigit(static_cast<unsigned char>(key)))
        typed = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));

    if (typed) {
        std::string text = cellText.str();
        // In a full cell the old character goes first, so the insert below replaces it: "3F" with
        // 'A' at position 0 becomes "AF", then '7' makes "A7" and the cell is done. A cell not yet
        // full grows instead.
        if (static_cast<int>(text.size()) >= width && m_nPosition < static_cast<int>(text.size()))
            text.erase(static_cast<size_t>(m_nPosition), 1);
        text.insert(std::min(static_cast<size_t>(m_nPosition), text.size()), 1, typed);
        ++m_nPosition;
        result.text = CString(text);
        result.changed = true;
        if (block) {
            const DWORD byte = shape.CellByte(row, col);
            const std::string all = block->GetDataString().str();
            const std::string current = 8u * byte < all.size() ? all.substr(8u * byte) : std::string();
            std::string bits = CellBits(result.text, shape.viewMode, current);
            // The cut to the cell's own length keeps an overlong text from spilling into the next
            // cell's bytes.
            bits.resize(std::min(bits.size(), static_cast<size_t>(8 * shape.cellLength)));
            block->OverwriteBits(bits.data(), static_cast<DWORD>(bits.size()), byte);
        }
    }
    if (m_nPosition >= width) {
        m_nPosition = 0;
        if (col < shape.cellsPerRow) {
            result.col = col + 1;
        } else if (row < rowCount - 1) {
            result.row = row + 1;
            result.col = 1;
        } else {
            m_bEnd = true;
        }
    }
    return result;
}

bool DeleteSelectedCells(CDataBlock& block, const SGridShape& shape, SSelection s, const std::function<bool()>& confirm)
{
    int firstRow = std::min(s.row, s.rowSel);
    const int lastRow = std::max(s.row, s.rowSel);
    int firstCol = std::min(s.col, s.colSel);
    int lastCol = std::max(s.col, s.colSel);
    if (firstCol >= shape.TextColumn() || lastRow < 1)
        return false;
    firstRow = std::max(firstRow, 1);
    firstCol = std::max(firstCol, 1);
    lastCol = std::min(lastCol, shape.cellsPerRow);
    const DWORD wholeBytes = block.GetBitLength() / 8;
    if (shape.CellByte(firstRow, firstCol) >= wholeBytes)
        return false;
    if (confirm && !confirm())
        return false;
    const DWORD count = static_cast<DWORD>((lastCol - firstCol + 1) * shape.cellLength);
    // All rows are marked before anything is removed, because a removal shifts the later bytes.
    // For columns 3 to 4 of rows 1 and 2, at 16 one-byte cells a row, the marks are bytes 2-3 and
    // 18-19; removing the first pair early would move the second to 16-17.
    for (int r = firstRow; r <= lastRow; ++r)
        block.MarkDeleted(shape.CellByte(r, firstCol), count);
    block.RemoveMarked();
    return true;
}

CString ExportFileName(const CString& chosen, int viewMode)
{
    const std::string& path = chosen.str();
    // The dot is looked for after the last slash, so "v1.2/block" still gets its extension.
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.find('.') != std::string::npos)
        return chosen;
    return CString(path + (viewMode == ViewBinary ? ".btx" : ".htx"));
}

} // namespace dbseditor
