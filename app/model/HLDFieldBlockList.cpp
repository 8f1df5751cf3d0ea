/*
 * Turns decoded packets into captioned tables of text cells, measures them in device units and
 * paints them through an abstract painter. Building goes from the top down: the list makes blocks
 * from packets, a block makes rows, and a row fills its cells with text, whose length and column
 * width set the line count. Measuring and drawing then rely on those line counts, so building must
 * come first. The packets are kept as plain pointers and are not deleted here, while blocks, rows
 * and group cells belong to their containers. A first object of another packet class switches the
 * list to a tree made by a registered function, and the list then forwards measuring, drawing and
 * clicks to that tree.
 */
#include "app/model/HLDFieldBlockList.h"

#include "common/AdvAnlzData.h"
#include "common/ProtocolPacket.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>
#include <vector>

namespace {

// Column widths in characters per line.
constexpr int kFieldColumns[] = {11, 25, 6, 21, 40};
// Runs parallel to kFieldColumns: a title and a width with the same index belong to one column, so
// a column must be added or moved in both arrays.
constexpr const char* kFieldTitles[] = {"Offset", "Field Name", "Size", "Value", "Description"};
constexpr int kReportColumns[] = {69, 11};
constexpr const char* kReportTitles[] = {" Item", "Value(Hex)"};

// The field id of the printer class's IEEE 1284 device ID string, whose
// description also shows the string as text.
constexpr WORD kDeviceIdStringField = 22507;

// The Field Name column of a field row.
constexpr int kNameColumn = 1;

// Any part other than 1 counts as the request side.
FieldSide sideOf(int part)
{
    return part == 1 ? ResponseSide : RequestSide;
}

// Appends the decimal digits of n.
void appendNumber(std::string& text, DWORD n)
{
    // A DWORD has at most 10 decimal digits, so 16 characters suffice. std::to_chars writes no
    // terminating zero, which is why the text is appended up to the returned end.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    text.append(digits, end);
}

// Bit 13 gives "Byte 1, bit 5" (13 / 8 = 1, remainder 5); bit 16 falls on a byte boundary and
// gives just "Byte 2".
CString offsetText(DWORD startBit)
{
    std::string text = "Byte ";
    appendNumber(text, startBit / 8);
    if (startBit % 8 != 0) {
        text += ", bit ";
        appendNumber(text, startBit % 8);
    }
    return CString(text.c_str());
}

// The field's bytes as ASCII text, a control or non-ASCII byte shown as
// ".": the device ID begins with its length, whose zero high byte would
// otherwise end the text before the ID.
CString asciiText(const CAdvAnlzData& data)
{
    std::string text = data.ToString(7).str();
    // Brings the text to one character per byte, cutting it or filling it up with dots. The loop
    // below then replaces zeros too, so the conversion through c_str() reaches the end.
    text.resize(data.GetByteCount(), '.');
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            c = '.';
    return CString(text.c_str());
}

// Whole bytes are counted in bytes, anything else in bits: 16 gives "2 Bytes", 8 gives "1 Byte",
// 12 gives "12 Bits". A length of 0 gives "0 Bytes".
CString sizeText(DWORD bits)
{
    std::string text;
    if (bits % 8 == 0) {
        appendNumber(text, bits / 8);
        text += bits / 8 == 1 ? " Byte" : " Bytes";
    } else {
        appendNumber(text, bits);
        text += bits == 1 ? " Bit" : " Bits";
    }
    return CString(text.c_str());
}

} // namespace

// --- text cell ---------------------------------------------------------------------

CHLDTextCell::CHLDTextCell(int charsPerLine)
{
    SetCharsPerLine(charsPerLine);
}

CHLDTextCell::~CHLDTextCell() = default;

void CHLDTextCell::SetCharsPerLine(int n)
{
    // The lower limit of 1 matters because SetText divides by this value.
    m_nCharsPerLine = n > 0 ? n : 1;
}

// The line count comes from the characters per line in force at this moment, so SetCharsPerLine
// has to be called first; changing the width later does not recount.
void CHLDTextCell::SetText(CString text, BOOL bKeepLines)
{
    m_strText = std::move(text);
    if (!bKeepLines) {
        // Adding the divisor less one rounds up: 50 characters at 21 per line give (50 + 20) / 21
        // = 3 lines. An empty text gives 0 lines.
        m_nLineCount = (m_strText.GetLength() + m_nCharsPerLine - 1) / m_nCharsPerLine;
        m_bWrapped = FALSE;
    }
}

CSize CHLDTextCell::GetExtent(int charWidth, int lineHeight) const
{
    // The 6 units are the margin of 3 on each side that Draw takes off again before it places the
    // text.
    return CSize(m_nCharsPerLine * charWidth + 6, m_nLineCount * lineHeight + 6);
}

CString CHLDTextCell::wrapped(IHLDBlockPainter& painter, int width) const
{
    if (painter.TextExtent(m_strText).cx <= width)
        return m_strText;
    // The text's leading blanks (a report item's indent by collection
    // nesting) are kept; the words after them are split where needed.
    int at = 0;
    const int length = m_strText.GetLength();
    while (at < length && m_strText[at] == ' ')
        ++at;
    // The indent goes into the result first and its length is remembered, so that the first word
    // follows it without an extra separating blank.
    CString out = m_strText.Left(at);
    const int indent = at;
    auto add = [&out, indent](const CString& piece) {
        if (piece.IsEmpty())
            return;
        if (out.GetLength() > indent)
            out += " ";
        out += piece;
    };
    // Runs once more when at equals the length, which yields an empty word that add ignores. Empty
    // words between neighbouring blanks are ignored too, so a run of blanks inside the text
    // shrinks to one.
    while (at <= length) {
        int end = m_strText.Find(' ', at);
        if (end < 0)
            end = length;
        const CString word = m_strText.Mid(at, end - at);
        // Both tests must hold: a word with no more characters than the column allows stays whole
        // even when the font makes it wider than the cell.
        if (word.GetLength() > m_nCharsPerLine && painter.TextExtent(word).cx > width) {
            // Pieces as long as fit the width, at least one character each.
            int from = 0;
            while (from < word.GetLength()) {
                // Starting at one character guarantees progress even where a single character is
                // wider than the cell. With room for 21 equal characters, a word of 50 becomes
                // pieces of 21, 21 and 8.
                int n = 1;
                while (from + n < word.GetLength() && painter.TextExtent(word.Mid(from, n + 1)).cx <= width)
                    ++n;
                add(word.Mid(from, n));
                from += n;
            }
        } else {
            add(word);
        }
        at = end + 1;
    }
    return out;
}

CPoint CHLDTextCell::Draw(IHLDBlockPainter& painter, int x, int y, int width, BOOL centred)
{
    const CSize letter = painter.TextExtent("X");
    CSize extent = GetExtent(letter.cx, letter.cy);
    if (width != 0)
        extent.cx = width;
    const CRect rect(x, y, x + extent.cx, y + extent.cy);
    painter.Rectangle(rect);
    CRect inner = rect;
    inner.DeflateRect(3, 3);
    // At its natural width a cell is wrapped only on the first draw after SetText; a given width
    // can differ between calls, so it wraps each time. The result replaces the stored text, and
    // GetText returns it with the added blanks from then on.
    if (!m_bWrapped || width != 0) {
        m_strText = wrapped(painter, inner.Width());
        m_bWrapped = TRUE;
    }
    painter.DrawText(m_strText, inner, centred != FALSE, false);
    return CPoint(rect.right, rect.bottom);
}

CHLDGroupCell::CHLDGroupCell(int charsPerLine) : CHLDTextCell(charsPerLine) {}

CHLDGroupCell::~CHLDGroupCell() = default;

// Both ends are included, and the numbers are row indexes of the block, where 0 is the header row.
void CHLDGroupCell::SetRowRange(int firstRow, int lastRow)
{
    m_nFirstRow = firstRow;
    m_nLastRow = lastRow;
}

// Uses the rectangle last given to SetRect, so that call has to come first. The cell's own line
// count and width play no part here.
CPoint CHLDGroupCell::DrawInRect(IHLDBlockPainter& painter)
{
    painter.Rectangle(m_rect);
    CRect inner = m_rect;
    inner.DeflateRect(3, 3);
    painter.DrawText(m_strText, inner, false, true);
    return CPoint(m_rect.right, m_rect.bottom);
}

// --- field row -----------------------------------------------------------------------

CHLDFieldRow::CHLDFieldRow(int rowIndex, int part) : m_nRowIndex(rowIndex), m_nPart(part) {}

CHLDFieldRow::~CHLDFieldRow()
{
    RemoveAll();
}

// The cells are array members and cannot be deleted, so they are emptied instead; the empty text
// also sets their line count to 0 and clears the wrapped flag. With the count at 0, GetCell
// returns null for each index.
void CHLDFieldRow::RemoveAll()
{
    for (int i = 0; i < m_nCellCount; ++i)
    {
        m_cells[i].SetCharsPerLine(1);
        m_cells[i].SetText(CString(), FALSE);
    }
    m_nCellCount = 0;
}

// The pointer leads into the row itself: it must not be deleted, and it is valid only as long as
// the row.
CHLDTextCell* CHLDFieldRow::GetCell(int i) const
{
    return i >= 0 && i < m_nCellCount ? const_cast<CHLDTextCell*>(&m_cells[i]) : nullptr;
}

int CHLDFieldRow::GetLineCount() const
{
    int lines = 0;
    for (int i = 0; i < m_nCellCount; ++i)
        lines = std::max(lines, m_cells[i].GetLineCount());
    return lines;
}

// The header row needs no packet. Another row without a packet still gets its cells, but with
// empty texts and no lines.
void CHLDFieldRow::Build(CReqRespProtocolPacket* packet, int mode)
{
    RemoveAll();
    m_pPacket = packet;
    m_nMode = mode;
    const bool report = mode == ReportItemMode;
    const int columns = report ? 2 : 5;
    CString texts[5];
    if (m_nRowIndex == 0) {
        for (int i = 0; i < columns; ++i)
            texts[i] = report ? kReportTitles[i] : kFieldTitles[i];
    } else if (report && packet) {
        // Item n of the packet's listing and its bits in hexadecimal.
        texts[0] = packet->GetReportItem(m_nRowIndex - 1);
        // Row 0 is the header, so row n shows item n - 1 of the listing; fields, in contrast, are
        // asked for by the row number itself, starting at 1.
        texts[1] = packet->GetReportValue(m_nRowIndex - 1).ToString(2);
    } else if (packet) {
        const BYTE n = static_cast<BYTE>(m_nRowIndex);
        const FieldSide side = sideOf(m_nPart);
        texts[0] = offsetText(packet->GetFieldStartBit(n, side));
        texts[1] = packet->GetFieldName(n, side);
        texts[2] = sizeText(packet->GetFieldLength(n, side));
        CAdvAnlzData data;
        packet->GetFieldData(n, data, side);
        // Empty data means that the packet holds no bytes for this field, which is shown in words
        // instead of a bare "0x".
        if (data.GetLength() == 0) {
            texts[3] = "Not received";
        } else {
            texts[3] = "0x" + data.ToString(2);
            if (packet->IsFieldOptional(n, side)) {
                DWORD bytes = 0;
                const CString brief = packet->GetFieldBriefPattern(n, 6, bytes, side, BitTextMsbLeft, 0);
                if (!brief.IsEmpty())
                    texts[3] += " = " + brief;
            }
        }
        texts[4] = packet->GetFieldDesc(n, side);
        if (packet->GetFieldId(n, side) == kDeviceIdStringField)
            texts[4] += "\n\nASCII Format:\n" + asciiText(data);
    }
    for (int i = 0; i < columns; ++i) {
        CHLDTextCell& cell = m_cells[i];
        // The width is set before the text because SetText derives the line count from it.
        cell.SetCharsPerLine(report ? kReportColumns[i] : kFieldColumns[i]);
        cell.SetText(std::move(texts[i]), FALSE);
    }
    m_nCellCount = columns;
    // The largest count is taken before any cell is changed and then given to all of them, so the
    // cells of a row end at the same height. A description of 90 characters in 40 columns needs 3
    // lines, and a short name beside it becomes 3 lines high as well.
    const int lines = GetLineCount();
    for (int i = 0; i < m_nCellCount; ++i)
        m_cells[i].SetLineCount(lines);
}

CSize CHLDFieldRow::GetExtent(int charWidth, int lineHeight) const
{
    // As wide as the cells it draws, so that hit tests and scrolling cover
    // the whole block.
    const bool report = m_nMode == ReportItemMode;
    // Sums the column tables instead of the cells: a field row at character width 8 is 103 x 8 + 5
    // x 6 = 854 units wide. This equals the widths of its cells drawn side by side.
    int chars = 0;
    int columns = 0;
    if (report)
        for (int width : kReportColumns)
            chars += width, ++columns;
    else
        for (int width : kFieldColumns)
            chars += width, ++columns;
    return CSize(charWidth * chars + 6 * columns, lineHeight * GetLineCount() + 6);
}

CPoint CHLDFieldRow::Draw(IHLDBlockPainter& painter, int x, int y)
{
    CPoint corner(x, y);
    // Each cell starts at the right edge of the one before but at the same y. As the line counts
    // are equal, the last cell's corner is also the row's; a row without cells returns (x, y).
    for (int i = 0; i < m_nCellCount; ++i)
        corner = m_cells[i].Draw(painter, corner.x, y, 0, FALSE);
    return corner;
}

// --- block ---------------------------------------------------------------------------

CHLDFieldBlock::CHLDFieldBlock(int part) : m_nPart(part) {}

CHLDFieldBlock::~CHLDFieldBlock()
{
    RemoveAll();
}

// The arrays hold plain pointers and their RemoveAll only forgets them, so the objects are deleted
// first.
void CHLDFieldBlock::RemoveAll()
{
    for (CHLDFieldRow* row : m_rows)
        delete row;
    m_rows.RemoveAll();
    for (CHLDGroupCell* group : m_groups)
        delete group;
    m_groups.RemoveAll();
}

CHLDFieldRow* CHLDFieldBlock::GetRow(int i) const
{
    return i >= 0 && i < GetRowCount() ? m_rows[i] : nullptr;
}

CHLDGroupCell* CHLDFieldBlock::GetGroup(int i) const
{
    return i >= 0 && i < GetGroupCount() ? m_groups[i] : nullptr;
}

void CHLDFieldBlock::Build(CReqRespProtocolPacket* packet)
{
    RemoveAll();
    m_pPacket = packet;
    if (!packet)
        return;
    // A packet with a report item listing (a HID report descriptor's) shows
    // one row per item under its request name; any other one row per field
    // of the block's part.
    const int items = packet->GetNumberOfReportItems();
    // A negative count means that the packet has no listing. A count of 0 is still a listing and
    // gives a table with only its header.
    const bool report = items >= 0;
    int n = 0;
    CString caption;
    if (report) {
        n = items;
        caption = packet->GetRequestName();
    } else {
        n = m_nPart == 1 ? packet->GetNumberOfResponseFields() : packet->GetNumberOfRequestFields();
        caption = m_nPart == 1 ? packet->GetResponseName() : packet->GetRequestName();
    }
    // With the caption's own length as the line width, a caption that is not empty takes exactly
    // one line.
    m_caption.SetCharsPerLine(caption.GetLength());
    m_caption.SetText(caption, FALSE);
    // The upper limit is included because row 0 is the header: n fields make n + 1 rows.
    for (int i = 0; i <= n; ++i) {
        auto* row = new CHLDFieldRow(i, m_nPart);
        m_rows.Add(row);
        row->Build(packet, report ? CHLDFieldRow::ReportItemMode : CHLDFieldRow::FieldMode);
    }
    if (!report)
        buildGroups();
}

void CHLDFieldBlock::buildGroups()
{
    // Consecutive rows whose names share the text before their first "-"
    // form a group; a name without "-" ends the group.
    const int rows = GetRowCount();
    // Starts after the header row, whose title is not a field name.
    int first = 1;
    while (first < rows) {
        const CString& name = m_rows[first]->GetCell(kNameColumn)->GetText();
        const int dash = name.Find('-');
        if (dash < 0) {
            ++first;
            continue;
        }
        // A copy, because the names of the rows are shortened below while the group's text is
        // still needed.
        const CString group = name.Left(dash);
        int last = first;
        while (last + 1 < rows) {
            const CString& next = m_rows[last + 1]->GetCell(kNameColumn)->GetText();
            const int nextDash = next.Find('-');
            // An equal dash position means that both prefixes have the same length, so comparing
            // that many characters is enough. "bmRequestType-Direction" and "bmRequestType-Type"
            // both have the dash at 13 and match.
            if (nextDash != dash || next.str().compare(0, static_cast<size_t>(dash), group.str()) != 0)
                break;
            ++last;
        }
        // A single row makes no group and keeps its full name, dash included.
        if (last > first) {
            auto* cell = new CHLDGroupCell(group.GetLength());
            cell->SetText(group, FALSE);
            cell->SetRowRange(first, last);
            m_groups.Add(cell);
            for (int i = first; i <= last; ++i) {
                CHLDTextCell* nameCell = m_rows[i]->GetCell(kNameColumn);
                const CString& full = nameCell->GetText();
                // TRUE keeps the line count already shared by the row; a recount from the shorter
                // name could make this cell lower than its neighbours.
                nameCell->SetText(full.Mid(full.Find('-') + 1), TRUE);
            }
        }
        first = last + 1;
    }
}

CSize CHLDFieldBlock::GetExtent(int charWidth, int lineHeight) const
{
    if (m_rows.IsEmpty())
        return CSize(0, 0);
    int height = m_caption.GetExtent(charWidth, lineHeight).cy + 3;
    for (const CHLDFieldRow* row : m_rows)
        height += row->GetExtent(charWidth, lineHeight).cy;
    // The header row can stand for the whole block because its rows are built in one mode and so
    // have the same width.
    return CSize(m_rows[0]->GetExtent(charWidth, lineHeight).cx, height);
}

CPoint CHLDFieldBlock::Draw(IHLDBlockPainter& painter, int x, int y)
{
    if (m_rows.IsEmpty())
        return CPoint(x, y);
    const CSize letter = painter.TextExtent("X");
    const int w = m_rows[0]->GetExtent(letter.cx, letter.cy).cx;
    painter.SetColours(kHLDHeaderFill, kHLDHeaderText);
    // The added 6 units make up for the cell margins, so the caption fits on its line. For a block
    // 854 wide and a short caption the width is 854 / 3 = 284, which places it 427 - 142 = 285
    // units from the left.
    const int captionWidth = std::max<int>(painter.TextExtent(m_caption.GetText()).cx + 6, w / 3);
    const CPoint caption = m_caption.Draw(painter, x + w / 2 - captionWidth / 2, y, captionWidth, TRUE);

    std::vector<int> tops;
    CPoint corner(x, caption.y + 3);
    for (int i = 0; i < GetRowCount(); ++i) {
        // The header row still uses the caption's colours; from the first field row on the row
        // colours apply, and the group cells drawn later keep them.
        if (i == 1)
            painter.SetColours(kHLDRowFill, kHLDRowText);
        tops.push_back(corner.y);
        corner = m_rows[i]->Draw(painter, x, corner.y);
    }
    const CPoint last = corner;
    // One entry more than there are rows, so that tops[r + 1] is the bottom of row r for the last
    // row as well.
    tops.push_back(last.y);

    // The group names beside the shortened field names.
    for (CHLDGroupCell* group : m_groups) {
        CHLDFieldRow* first = GetRow(group->GetFirstRow());
        if (!first || group->GetLastRow() >= GetRowCount())
            continue;
        // The group cell begins where the offset column ends, at the left edge of the name column.
        const int left = x + first->GetCell(0)->GetExtent(letter.cx, letter.cy).cx;
        const int g = painter.TextExtent(group->GetText()).cx + 6;
        for (int r = group->GetFirstRow(); r <= group->GetLastRow(); ++r) {
            CHLDTextCell* name = m_rows[r]->GetCell(kNameColumn);
            const int width = name->GetExtent(letter.cx, letter.cy).cx - g;
            // Paints the name again over the right part of its cell, leaving g units for the
            // group. The width is kept at 1 or more because 0 would tell Draw to use the full
            // natural width.
            name->Draw(painter, left + g, tops[static_cast<size_t>(r)], std::max(1, width), FALSE);
        }
        group->SetRect(left, tops[static_cast<size_t>(group->GetFirstRow())], left + g,
                       tops[static_cast<size_t>(group->GetLastRow()) + 1]);
        group->DrawInRect(painter);
    }
    return last;
}

// --- block list -------------------------------------------------------------------------

CHLDFieldBlockList::CHLDFieldBlockList() = default;

CHLDFieldBlockList::~CHLDFieldBlockList()
{
    RemoveAll();
}

// Also drops the field tree and returns to block mode. The origin and the remembered character
// sizes stay.
void CHLDFieldBlockList::RemoveAll()
{
    for (CHLDFieldBlock* block : m_blocks)
        delete block;
    m_blocks.RemoveAll();
    m_pTree.reset();
    m_nMode = BlockMode;
}

CHLDFieldBlock* CHLDFieldBlockList::GetBlock(int i) const
{
    return i >= 0 && i < GetBlockCount() ? m_blocks[i] : nullptr;
}

namespace {

// Shared by all lists, and null until SetFieldTreeMaker is called.
HLDFieldTreeMaker g_treeMaker = nullptr;

} // namespace

void CHLDFieldBlockList::SetFieldTreeMaker(HLDFieldTreeMaker maker)
{
    g_treeMaker = maker;
}

void CHLDFieldBlockList::Build(const CObArray* packets, CUDDScriptFieldFormats* formats)
{
    RemoveAll();
    if (!packets || packets->IsEmpty())
        return;
    // The first object alone decides the mode for the whole list.
    CObject* first = packets->GetAt(0);
    if (!first || !first->IsKindOf(RUNTIME_CLASS(CReqRespProtocolPacket))) {
        // A user-defined packet: its decoded-field tree is laid out with the
        // script's field formats.
        m_nMode = FieldTreeMode;
        // The list takes ownership of the tree that the maker returns.
        if (first && g_treeMaker)
            m_pTree.reset(g_treeMaker(first, formats));
        return;
    }
    m_nMode = BlockMode;
    for (CObject* object : *packets) {
        // In block mode, null entries and objects of other classes are passed over.
        if (!object || !object->IsKindOf(RUNTIME_CLASS(CReqRespProtocolPacket)))
            continue;
        auto* packet = static_cast<CReqRespProtocolPacket*>(object);
        if (packet->GetNumberOfRequestFields() != 0) {
            auto* block = new CHLDFieldBlock(0);
            // Added before it is filled, so the list already owns the block while its rows are
            // built.
            m_blocks.Add(block);
            block->Build(packet);
        }
        // A report item listing is the whole packet: one block.
        if (packet->GetNumberOfReportItems() < 0 && packet->GetHasResponse() && packet->GetNumberOfResponseFields() != 0) {
            auto* block = new CHLDFieldBlock(1);
            m_blocks.Add(block);
            block->Build(packet);
        }
    }
}

CSize CHLDFieldBlockList::GetExtent(int charWidth, int lineHeight)
{
    // Remembered in both modes, because GetRect and OnClick have no sizes of their own to measure
    // with.
    m_nCharWidth = charWidth;
    m_nLineHeight = lineHeight;
    if (m_nMode == FieldTreeMode)
        return m_pTree ? m_pTree->Measure(charWidth, lineHeight) : CSize(0, 0);
    if (m_blocks.IsEmpty())
        return CSize(0, 0);
    // Gaps lie only between blocks: heights of 100, 60 and 40 give 200 + 2 x 5 = 210.
    int height = 5 * (GetBlockCount() - 1);
    for (const CHLDFieldBlock* block : m_blocks)
        height += block->GetExtent(charWidth, lineHeight).cy;
    return CSize(m_blocks[GetBlockCount() - 1]->GetExtent(charWidth, lineHeight).cx, height);
}

CRect CHLDFieldBlockList::GetRect()
{
    // Relies on an earlier GetExtent call; until then both sizes are 0 and the texts add nothing
    // to the rectangle.
    const CSize extent = GetExtent(m_nCharWidth, m_nLineHeight);
    return CRect(m_origin.x, m_origin.y, m_origin.x + extent.cx, m_origin.y + extent.cy);
}

CPoint CHLDFieldBlockList::Draw(IHLDBlockPainter& painter)
{
    if (m_nMode == FieldTreeMode)
        return m_pTree ? m_pTree->Draw(painter, m_origin.x, m_origin.y) : m_origin;
    CPoint corner = m_origin;
    int y = m_origin.y;
    for (CHLDFieldBlock* block : m_blocks) {
        corner = block->Draw(painter, m_origin.x, y);
        // The gap goes into y and not into corner, so the returned point is the last block's
        // bottom without a trailing gap.
        y = corner.y + 5;
    }
    return corner;
}

int CHLDFieldBlockList::OnClick(int x, int y)
{
    if (m_nMode != FieldTreeMode || !m_pTree)
        return 0;
    // Measures with the sizes last given to GetExtent before the tree looks up the point, so
    // GetExtent has to be called before clicks are passed in.
    m_pTree->Measure(m_nCharWidth, m_nLineHeight);
    return m_pTree->OnClick(x, y);
}

BOOL CHLDFieldBlockList::FieldAtPoint(int x, int y, CString& fieldId, CUDDScriptFieldFormats*& formats,
                                      BOOL& multiByte)
{
    // The results are cleared first, so the caller finds defined values when there is no tree to
    // ask.
    fieldId.Empty();
    formats = nullptr;
    multiByte = FALSE;
    return m_nMode == FieldTreeMode && m_pTree ? m_pTree->FieldAtPoint(x, y, fieldId, formats, multiByte) : FALSE;
}

BOOL CHLDFieldBlockList::FieldAtPoint(int, int, WORD& fieldId, CUDDScriptFieldFormats*& formats, BOOL& multiByte)
{
    fieldId = 0;
    formats = nullptr;
    multiByte = FALSE;
    return FALSE;
}
