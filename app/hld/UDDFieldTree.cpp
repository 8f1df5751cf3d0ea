/*
 * Builds tables of rows from a decoded packet's fields, measures and paints them, and answers
 * clicks on them. Build makes the packet's table, whose rows build their subfields recursively,
 * either as nested child rows or as a further table appended to the tree. Expansion is kept in the
 * script's settings object under the field's id, not in the row, so rows built later for the same
 * field find it again. Draw records the rectangles that OnClick and ValueAt test, so a hit test
 * needs an earlier Draw and the same coordinates.
 */
#include "app/hld/UDDFieldTree.h"

#include "app/hld/UDDRuntimeErrorDlg.h"
#include "app/hld/UDDScriptFieldFormats.h"
#include "asl/Field.h"
#include "asl/UDDPacket.h"
#include "common/AdvAnlzData.h"

#include <algorithm>

namespace {

constexpr const char* kColumnTitles[CUDDFieldRow::kColumns] = {"Offset", "Field Name", "Size", "Value",
                                                               "Description"};

CUDDFieldTree::ErrorShower g_errorShower;

// All four edges count as inside. The null test matters because an absent icon is stored as an
// empty CRect, which would otherwise be hit at (0, 0).
bool Holds(const CRect& r, int x, int y)
{
    return !r.IsRectNull() && x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

CString Format(const char* pattern, long long value)
{
    CString text;
    // The patterns use %d, so the value is narrowed to int to match what the variadic call
    // expects.
    text.Format(pattern, static_cast<int>(value));
    return text;
}

} // namespace

COLORREF UDDRowFill(int indent)
{
    static constexpr COLORREF kFills[5] = {0x00FAFAFA, 0x00D2E1E6, 0x00DCC8BE, 0x00DCEBDC, 0x00DCDCEB};
    // The second modulo keeps the index within 0 to 4 for a negative indent too: -1 gives -1, then
    // 4, then 4. Indent 5 starts again with the first colour.
    return kFills[(indent % 5 + 5) % 5];
}

void CUDDFieldCell::SetText(const CString& t, int w)
{
    text = t;
    // A deep indent can use up the whole column and make w zero or negative; the clamp keeps the
    // next division valid.
    width = std::max(1, w);
    // Rounds up to whole lines: 45 characters at width 20 give (45 + 19) / 20 = 3. Empty text
    // still takes one line.
    lines = std::max(1, (t.GetLength() + width - 1) / width);
}

// --- rows ----------------------------------------------------------------------------------------

CUDDFieldRow::CUDDFieldRow(CUDDFieldTree* tree, CUDDPacket* packet, CUDDScriptFieldFormats* formats)
    : m_pTree(tree), m_pPacket(packet), m_pFormats(formats)
{
}

CUDDFieldRow::~CUDDFieldRow() = default;

int CUDDFieldRow::GetLineCount() const
{
    // fillCells gives all cells of a field row the same line count, so the first one can answer
    // for the row.
    return m_cells[0].lines;
}

void CUDDFieldRow::BuildHeader(int indent)
{
    m_bHeader = true;
    m_nIndent = indent;
    // The first column gives up as many characters as the row is indented, to make up for the
    // shift of the left edge in Draw.
    for (int i = 0; i < kColumns; ++i)
        m_cells[i].SetText(kColumnTitles[i], kWidths[i] - (i == 0 ? indent : 0));
    m_nProtocolErrors = m_pPacket ? m_pPacket->GetNumberOfProtocolError() : 0;
}

// The path holds indexes from the packet downwards: {2, 0, 1} is subfield 1 of subfield 0 of field
// 2. Without a packet, or when the path leads to no field, the row keeps its empty cells and gets
// no children.
void CUDDFieldRow::BuildField(const CByteArray& path, int indent)
{
    m_nIndent = indent;
    m_path.Copy(path);
    if (!m_pPacket || path.IsEmpty())
        return;
    CField* top = m_pPacket->GetField(path[0]);
    // path[0] is already used up by GetField, so the walk through the subfields starts at position
    // 1.
    CField* field = top && path.GetSize() > 1 ? top->GetSubField(path, 1) : top;
    if (!field)
        return;
    m_strId = m_pPacket->GetFieldId(path);
    fillCells(field);
    m_bHasSubFields = field->GetNumberOfSubFileds() > 0;
    if (!field->GetViewAsSeparatedTable()) {
        // Children are built whether or not the row is expanded; expansion is looked at only when
        // measuring, drawing and hit testing. A click therefore needs no rebuild.
        for (int i = 0; i < field->GetNumberOfSubFileds(); ++i) {
            CByteArray child;
            child.Copy(path);
            child.Add(static_cast<BYTE>(i));
            auto row = std::make_unique<CUDDFieldRow>(m_pTree, m_pPacket, m_pFormats);
            row->BuildField(child, indent + 1);
            m_children.push_back(std::move(row));
        }
        return;
    }
    if (m_pTree) {
        // The table is appended before its own rows are built, so a table nested inside it lands
        // after it in the tree. The tree owns the table; the row only points to it.
        m_pSeparated = m_pTree->AddTable();
        m_pSeparated->BuildSeparated(path, field);
    }
}

CString CUDDFieldRow::valueText(const CByteArray& data, DWORD bits, BYTE format, BOOL msbFirst)
{
    if (bits == 0 || data.IsEmpty())
        return "Not received";
    CByteArray bytes;
    bytes.Copy(data);
    // LSB first: the value's bytes in reverse order.
    if (!msbFirst)
        std::reverse(bytes.GetData(), bytes.GetData() + bytes.GetSize());
    const CAdvAnlzData value(bytes, bits);
    switch (format) {
    case 4:
    case 5:
    {
        CString digits = value.ToString(format, BitTextMsbLeft, 1);
        // Blanks left of the digits would otherwise stand between "0b" and the number.
        digits.TrimLeft();
        return "0b" + digits;
    }
    case 6: {
        // Unicode: 16-bit little-endian characters, each by its low byte.
        CString text;
        for (INT_PTR i = 0; i + 1 < bytes.GetSize(); i += 2)
            text += static_cast<char>(bytes[i]);
        return text;
    }
    case 0:
    case 1:
        return value.ToString(format, BitTextMsbLeft, 1);
    case 7:
        return value.ToString(RadixASCII, BitTextMsbLeft, 1);
    // Codes not listed above, 2 and 3 among them, end up here as hexadecimal.
    default:
        return "0x" + value.ToString(RadixHex, BitTextMsbLeft, 1);
    }
}

void CUDDFieldRow::fillCells(CField* field)
{
    // Start bit 19 reads "Byte 2, bit 3" (19 / 8 and 19 % 8); start bit 16 reads just "Byte 2".
    const DWORD start = field->GetStartBit();
    CString offset = Format("Byte %d", start / 8);
    if (start % 8)
        offset += Format(", bit %d", start % 8);
    const DWORD length = field->GetLength();
    CString size;
    // 24 bits read "3 Bytes" and 12 bits "12 Bits". Only a length of two or more whole bytes sets
    // m_bMultiByte, so a 12-bit field gets no byte order note in its description.
    if (length % 8 == 0) {
        size = Format(length / 8 <= 1 ? "%d Byte" : "%d Bytes", length / 8);
        m_bMultiByte = length / 8 > 1;
    } else {
        size = Format(length == 1 ? "%d Bit" : "%d Bits", length);
    }
    // Without settings the row falls back to format 0 and MSB first.
    const BYTE format = m_pFormats ? m_pFormats->GetDisplayFormat(m_strId) : 0;
    const BOOL msbFirst = m_pFormats ? m_pFormats->IsMsbFirst(m_strId) : TRUE;
    CByteArray data;
    const DWORD bits = field->GetSubFieldData().GetStream(data);
    CString value = valueText(data, bits, format, msbFirst);
    const CString option = m_pPacket->GetFieldOption(m_path);
    if (!option.IsEmpty())
        value += " = " + option;
    CString description = field->GetDescription();
    if (m_bMultiByte)
        description += msbFirst ? " (MSB->LSB)" : " (LSB->MSB)";
    const CString texts[kColumns] = {offset, field->GetName(), size, value, description};
    // Two passes are needed: each text is wrapped in its own column first, then every cell takes
    // the tallest count, so one description of three lines makes the whole row three lines high.
    int lines = 1;
    for (int i = 0; i < kColumns; ++i) {
        m_cells[i].SetText(texts[i], kWidths[i] - (i == 0 ? m_nIndent : 0));
        lines = std::max(lines, m_cells[i].lines);
    }
    for (CUDDFieldCell& cell : m_cells)
        cell.lines = lines;
}

// A header, or a row without settings, always counts as collapsed. Rows of different trees that
// share one settings object and field id expand and collapse together.
BOOL CUDDFieldRow::IsExpanded() const
{
    return m_pFormats && !m_bHeader ? m_pFormats->IsExpanded(m_strId) : FALSE;
}

CSize CUDDFieldRow::Measure(int cx, int cy) const
{
    int width = cx * m_nIndent;
    for (int i = 0; i < kColumns; ++i)
        width += m_cells[i].Extent(cx, cy).cx + (i ? 2 : 0);
    // The 6 covers the inset of 3 that Draw leaves above and below the text: two lines of height
    // 16 give 38.
    int height = cy * GetLineCount() + 6;
    if (IsExpanded())
        for (const auto& child : m_children) {
            const CSize c = child->Measure(cx, cy);
            height += c.cy + 2;
            // A child's width already includes its own deeper indent, so the widest is taken and
            // nothing is added up.
            width = std::max(width, static_cast<int>(c.cx));
        }
    return CSize(width, height);
}

CPoint CUDDFieldRow::Draw(IHLDBlockPainter& painter, int x, int y, int cx, int cy)
{
    if (m_bHeader)
        painter.SetColours(kUDDHeaderFill, kUDDHeaderText);
    else
        painter.SetColours(UDDRowFill(m_nIndent), 0);
    int left = x + cx * m_nIndent;
    int bottom = y;
    CRect last;
    for (int i = 0; i < kColumns; ++i) {
        const CSize extent = m_cells[i].Extent(cx, cy);
        const CRect cell(left, y, left + extent.cx, y + extent.cy);
        painter.Rectangle(cell);
        painter.DrawEdge(cell, m_nIndent == 0);
        CRect inner = cell;
        inner.DeflateRect(3, 3);
        painter.DrawText(m_cells[i].text, inner, true, false);
        // Column 3 is "Value", the cell that ValueAt looks for.
        if (i == 3)
            m_valueRect = cell;
        last = cell;
        bottom = cell.bottom;
        left = cell.right + 2;
    }
    // Cleared on every drawing, so that an icon not painted this time cannot be hit at its former
    // place.
    m_expandBox = CRect();
    m_errorIcon = CRect();
    const int cellLeft = x + cx * m_nIndent;
    if (m_bHasSubFields) {
        painter.DrawIcon(IsExpanded() ? kUDDIconExpanded : kUDDIconCollapsed, cellLeft, y);
        m_expandBox = CRect(cellLeft, y, cellLeft + kUDDIconSize, y + kUDDIconSize);
    }
    if (m_bHeader && m_nProtocolErrors > 0) {
        const int ix = last.right - 20;
        const int iy = last.bottom - 18;
        painter.DrawIcon(kUDDIconProtocolErrors, ix, iy);
        m_errorIcon = CRect(ix, iy, ix + kUDDIconSize, iy + kUDDIconSize);
    }
    int right = last.right;
    if (IsExpanded())
        for (const auto& child : m_children) {
            // Children get the row's original x, since each adds its own full indent; passing the
            // indented edge would count the indent twice.
            const CPoint end = child->Draw(painter, x, bottom + 2, cx, cy);
            bottom = end.y;
            right = std::max(right, static_cast<int>(end.x));
        }
    return CPoint(right, bottom);
}

// Shows or hides the separated tables of expanded descendants; the row's own table is left to the
// caller. The walk stops at collapsed rows, so a table the user closed stays closed when an
// ancestor opens again. The expansion flags are not touched, which is why reopening a row brings
// back the tables that were open below it.
void CUDDFieldRow::PropagateShown(BOOL shown)
{
    const auto visit = [shown](CUDDFieldRow* row) {
        if (!row->IsExpanded())
            return;
        if (row->m_pSeparated)
            row->m_pSeparated->SetShown(shown);
        row->PropagateShown(shown);
    };
    for (const auto& child : m_children)
        visit(child.get());
    if (m_pSeparated)
        for (int i = 1; i < m_pSeparated->GetRowCount(); ++i)
            visit(m_pSeparated->GetRow(i));
}

// Gives 2 when a row was expanded or collapsed and 0 when nothing was hit; the search ends at the
// first child that answers.
int CUDDFieldRow::OnClick(int x, int y)
{
    if (m_bHasSubFields && Holds(m_expandBox, x, y)) {
        const BOOL expand = IsExpanded() ? FALSE : TRUE;
        if (m_pSeparated)
            m_pSeparated->SetShown(expand);
        PropagateShown(expand);
        if (m_pFormats)
            m_pFormats->SetExpanded(m_strId, expand);
        return 2;
    }
    // Children of a collapsed row still hold rectangles from an earlier drawing, so they must not
    // be tested.
    if (IsExpanded())
        for (const auto& child : m_children)
            if (const int result = child->OnClick(x, y))
                return result;
    return 0;
}

CUDDFieldRow* CUDDFieldRow::ValueAt(int x, int y)
{
    if (!m_bHeader && Holds(m_valueRect, x, y))
        return this;
    if (IsExpanded())
        for (const auto& child : m_children)
            if (CUDDFieldRow* hit = child->ValueAt(x, y))
                return hit;
    return nullptr;
}

// --- tables --------------------------------------------------------------------------------------

CUDDFieldTable::CUDDFieldTable(CUDDFieldTree* tree, CUDDPacket* packet, CUDDScriptFieldFormats* formats)
    : m_pTree(tree), m_pPacket(packet), m_pFormats(formats)
{
}

CUDDFieldTable::~CUDDFieldTable() = default;

// Keeps the state in the table and, under m_strKey, in the settings. The key must therefore be set
// before the call, as BuildTop does.
void CUDDFieldTable::SetShown(BOOL shown)
{
    m_bShown = shown ? TRUE : FALSE;
    if (m_pFormats)
        m_pFormats->SetTableShown(m_strKey, m_bShown);
}

void CUDDFieldTable::BuildTop()
{
    m_strTitle = m_pPacket ? m_pPacket->GetPacketName() : CString();
    if (m_strTitle.IsEmpty())
        m_strTitle = "No Name";
    m_strKey = m_strTitle;
    // The wrap width is the title's own length, so the title stays on one line.
    m_title.SetText(m_strTitle, m_strTitle.GetLength());
    SetShown(TRUE);
    auto header = std::make_unique<CUDDFieldRow>(m_pTree, m_pPacket, m_pFormats);
    header->BuildHeader(0);
    // The header must be row 0: the title's width is derived from it, and ValueAt and
    // PropagateShown start at row 1 to pass over it.
    m_rows.push_back(std::move(header));
    const int count = m_pPacket ? m_pPacket->GetNumberOfFileds() : 0;
    for (int i = 0; i < count; ++i) {
        CByteArray path;
        path.Add(static_cast<BYTE>(i));
        auto row = std::make_unique<CUDDFieldRow>(m_pTree, m_pPacket, m_pFormats);
        row->BuildField(path, 0);
        m_rows.push_back(std::move(row));
    }
}

// Reached only from BuildField, which has already checked the packet. The rows start again at
// indent 0, while their paths continue from the parent field's path so that their ids stay
// complete.
void CUDDFieldTable::BuildSeparated(const CByteArray& path, CField* field)
{
    m_strKey = m_pPacket->GetFieldId(path);
    m_strTitle = field->GetHeader().IsEmpty() ? field->GetName() : field->GetHeader();
    m_title.SetText(m_strTitle, m_strTitle.GetLength());
    auto header = std::make_unique<CUDDFieldRow>(m_pTree, m_pPacket, m_pFormats);
    header->BuildHeader(0);
    m_rows.push_back(std::move(header));
    for (int i = 0; i < field->GetNumberOfSubFileds(); ++i) {
        CByteArray child;
        child.Copy(path);
        child.Add(static_cast<BYTE>(i));
        auto row = std::make_unique<CUDDFieldRow>(m_pTree, m_pPacket, m_pFormats);
        row->BuildField(child, 0);
        m_rows.push_back(std::move(row));
    }
    // Takes up the state saved for this field; without settings the table starts hidden.
    m_bShown = m_pFormats ? m_pFormats->IsTableShown(m_strKey) : FALSE;
}

int CUDDFieldTable::titleWidth(int textWidth, int cx, int cy) const
{
    const int rowWidth = m_rows.empty() ? 0 : static_cast<int>(m_rows[0]->Measure(cx, cy).cx);
    // At least a third of the header row, and never less than the text with 3 on either side: text
    // 50 over a header 600 wide gives 200.
    return std::max(textWidth + 6, rowWidth / 3);
}

CSize CUDDFieldTable::Measure(int cx, int cy) const
{
    const int rowWidth = m_rows.empty() ? 0 : static_cast<int>(m_rows[0]->Measure(cx, cy).cx);
    // The title's text extent is that of its characters in the font.
    const int title = titleWidth(cx * m_strTitle.GetLength(), cx, cy);
    int width = std::max(rowWidth, title);
    int height = m_title.Extent(cx, cy).cy + 1;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const CSize r = m_rows[i]->Measure(cx, cy);
        // The gaps, 1 below the title and 2 between rows, must stay the same as the steps in Draw,
        // or the measured height no longer fits what is painted.
        height += r.cy + (i ? 2 : 0);
        width = std::max(width, static_cast<int>(r.cx));
    }
    return CSize(width, height);
}

CPoint CUDDFieldTable::Draw(IHLDBlockPainter& painter, int x, int y)
{
    const CSize X = painter.TextExtent("X");
    const int cx = X.cx;
    const int cy = X.cy;
    const int rowWidth = m_rows.empty() ? 0 : static_cast<int>(m_rows[0]->Measure(cx, cy).cx);
    const int width = titleWidth(painter.TextExtent(m_strTitle).cx, cx, cy);
    // Centres the title over the header row: with a row 600 wide and a title of 200, it starts at
    // x + 300 - 100 = x + 200.
    const int left = x + rowWidth / 2 - width / 2;
    const CRect title(left, y, left + width, y + m_title.Extent(cx, cy).cy);
    painter.SetColours(kUDDHeaderFill, kUDDHeaderText);
    painter.Rectangle(title);
    painter.DrawEdge(title, true);
    CRect inner = title;
    inner.DeflateRect(3, 3);
    painter.DrawText(m_strTitle, inner, true, false);
    int bottom = title.bottom;
    int right = std::max(x + rowWidth, static_cast<int>(title.right));
    int top = title.bottom + 1;
    for (const auto& row : m_rows) {
        const CPoint end = row->Draw(painter, x, top, cx, cy);
        bottom = end.y;
        right = std::max(right, static_cast<int>(end.x));
        top = end.y + 2;
    }
    return CPoint(right, bottom);
}

// Gives 1 for the header's error icon, after showing the packet's errors, 2 for an expanded or
// collapsed row, and 0 otherwise.
int CUDDFieldTable::OnClick(int x, int y)
{
    for (const auto& row : m_rows) {
        if (row->IsHeader() && Holds(row->GetErrorIcon(), x, y)) {
            if (m_pTree && m_pPacket)
                m_pTree->ShowErrors(*m_pPacket);
            return 1;
        }
        if (const int result = row->OnClick(x, y))
            return result;
    }
    return 0;
}

CUDDFieldRow* CUDDFieldTable::ValueAt(int x, int y)
{
    for (size_t i = 1; i < m_rows.size(); ++i)
        if (CUDDFieldRow* hit = m_rows[i]->ValueAt(x, y))
            return hit;
    return nullptr;
}

// --- the tree ------------------------------------------------------------------------------------

CUDDFieldTree::CUDDFieldTree() = default;

CUDDFieldTree::~CUDDFieldTree() = default;

void CUDDFieldTree::SetErrorShower(ErrorShower shower)
{
    // One function serves all trees; an empty one brings back the dialog in ShowErrors.
    g_errorShower = std::move(shower);
}

void CUDDFieldTree::ShowErrors(CUDDPacket& packet)
{
    if (g_errorShower) {
        g_errorShower(packet);
        return;
    }
    CUDDRuntimeErrorDlg dialog(0);
    dialog.SetPacket(&packet);
    dialog.DoModal();
}

IHLDFieldTree* CUDDFieldTree::Make(CObject* packet, CUDDScriptFieldFormats* formats)
{
    // A null pointer or an object of another class fails the cast and gives no tree.
    auto* udd = dynamic_cast<CUDDPacket*>(packet);
    if (!udd)
        return nullptr;
    auto* tree = new CUDDFieldTree;
    tree->Build(udd, formats);
    return tree;
}

void CUDDFieldTree::Build(CUDDPacket* packet, CUDDScriptFieldFormats* formats)
{
    RemoveAll();
    // Packet and settings must be in place before AddTable, which hands them to every table,
    // including those added while the rows are being built.
    m_pPacket = packet;
    m_pFormats = formats;
    AddTable()->BuildTop();
}

CUDDFieldTable* CUDDFieldTree::AddTable()
{
    // Called again from within BuildTop when fields have separated tables. Each table is allocated
    // on its own, so the one still being built does not move when the vector grows.
    m_tables.push_back(std::make_unique<CUDDFieldTable>(this, m_pPacket, m_pFormats));
    return m_tables.back().get();
}

BOOL CUDDFieldTree::IsTableShown(int i) const
{
    // The packet's own table cannot be hidden, whatever its flag says. For the others, i must be
    // below the table count, because the result of GetTable is used unchecked.
    if (i == 0)
        return TRUE;
    const CUDDFieldTable* table = GetTable(i);
    return table->IsShown();
}

CSize CUDDFieldTree::Measure(int charWidth, int lineHeight)
{
    int width = 0;
    int height = 0;
    int shown = 0;
    for (int i = 0; i < GetTableCount(); ++i) {
        if (!IsTableShown(i))
            continue;
        const CSize t = GetTable(i)->Measure(charWidth, lineHeight);
        width = std::max(width, static_cast<int>(t.cx));
        // The gap of 5 goes only between shown tables: heights 100 and 60 with a hidden table
        // between them give 165.
        height += t.cy + (shown ? 5 : 0);
        ++shown;
    }
    return CSize(width, height);
}

CPoint CUDDFieldTree::Draw(IHLDBlockPainter& painter, int x, int y)
{
    int top = y;
    int bottom = y;
    for (int i = 0; i < GetTableCount(); ++i) {
        if (!IsTableShown(i))
            continue;
        bottom = GetTable(i)->Draw(painter, x, top).y;
        // The gap is added to the next top only, so the returned bottom has none after the last
        // table and agrees with Measure.
        top = bottom + 5;
    }
    return CPoint(x, bottom);
}

int CUDDFieldTree::OnClick(int x, int y)
{
    for (int i = 0; i < GetTableCount(); ++i)
        if (IsTableShown(i))
            if (const int result = GetTable(i)->OnClick(x, y))
                return result;
    return 0;
}

BOOL CUDDFieldTree::FieldAtPoint(int x, int y, CString& fieldId, CUDDScriptFieldFormats*& formats, BOOL& multiByte)
{
    for (int i = 0; i < GetTableCount(); ++i) {
        if (!IsTableShown(i))
            continue;
        if (CUDDFieldRow* row = GetTable(i)->ValueAt(x, y)) {
            // A hit on a value still counts as none when the settings are absent or have no
            // entries. The three outputs are written only when the result is TRUE.
            if (!m_pFormats || m_pFormats->GetCount() == 0)
                return FALSE;
            fieldId = row->GetId();
            formats = m_pFormats;
            multiByte = row->IsMultiByte() ? TRUE : FALSE;
            return TRUE;
        }
    }
    return FALSE;
}
