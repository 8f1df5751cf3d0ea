/*
 * Builds, places, paints and hit-tests the cells of a transaction and of the packets under it.
 * SetTransaction stores the pointers, UpdateAfterPidChange adjusts the packets and copies their
 * texts into new cells and row objects, LayoutAt gives these their rectangles, and Draw and the
 * point queries read them. Cells are snapshots: a changed packet shows only after a rebuild, and a
 * rebuild needs another LayoutAt before painting or hit-testing. The transaction, settings and
 * block list are plain pointers that are not deleted here, so they must outlive their use by the
 * rows.
 */
#include "app/render/CustomPatternRows.h"

#include "app/model/DisplayCell.h"
#include "app/model/DisplaySettings.h"
#include "app/model/RowNameTables.h"
#include "app/model/USBPacket.h"
#include "app/model/USBTransaction.h"

#include <algorithm>
#include <wx/dc.h>

using namespace patternrows;
using P = CUSBPacket;

namespace {

const char* fieldName(int field)
{
    switch (field) {
    case P::FieldPid: return "PID";
    case P::FieldCheck: return "Check";
    case P::FieldAddress: return "ADDR";
    case P::FieldEndpoint: return "ENDP";
    case P::FieldFrame: return "Frame";
    case P::FieldData: return "Data";
    case P::FieldHubAddress: return "Hub Addr";
    case P::FieldSC: return "SC";
    case P::FieldHubPort: return "Port";
    case P::FieldS: return "S";
    case P::FieldE: return "E";
    case P::FieldET: return "ET";
    case P::FieldCRC5: return "CRC5";
    case P::FieldCRC16: return "CRC16";
    default: return "";
    }
}

// The cell's width in pixels: its longest text, at least its length.
int cellWidth(const SPatternCell& cell, int minChars)
{
    const int chars = std::max({cell.header.GetLength(), cell.text.GetLength(), minChars});
    // A minimum of 13 characters gives 13 * 7 + 8 = 99 pixels, or 115 with an icon. Nothing is
    // measured, so the font in the DC has to suit kCharWidth pixels a character.
    return chars * kCharWidth + 8 + (cell.hasIcon ? kIconWidth : 0);
}

void placeCells(std::vector<SPatternCell>& cells, int x, int y, int typeChars, CRect& row)
{
    int left = x;
    for (SPatternCell& cell : cells) {
        const int minChars = cell.kind == SPatternCell::KindType ? typeChars : 2;
        // The cell takes 35 of the row's 37 pixels, which keeps rows apart; ValueRect is the lower
        // 19 of them.
        cell.rect = CRect(left, y, left + cellWidth(cell, minChars), y + kRowHeight - 2);
        left = cell.rect.right + kCellGap;
    }
    // By now left has passed the gap after the last cell, so the row includes that gap. A row
    // without cells still gets a width of one pixel.
    row = CRect(x, y, std::max(left, x + 1), y + kRowHeight);
}

void drawCell(wxDC& dc, const SPatternCell& cell)
{
    dc.SetTextForeground(wxColour(0x30, 0x30, 0x30));
    dc.DrawText(wxString::FromUTF8(cell.header.c_str()), cell.rect.left + 2, cell.rect.top);
    const CRect value = cell.ValueRect();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(cell.readOnly ? wxBrush(wxColour(0xF4, 0xF4, 0xD8)) : *wxWHITE_BRUSH);
    dc.DrawRectangle(value.left, value.top, value.Width(), value.Height());
    int textLeft = value.left + 4;
    if (cell.hasIcon) {
        const CRect icon = cell.IconRect();
        dc.SetBrush(wxBrush(wxColour(0x40, 0x70, 0xC0)));
        dc.DrawRectangle(icon.left + 3, icon.top + 4, icon.Width() - 6, icon.Height() - 8);
        textLeft = icon.right + 2;
    }
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText(wxString::FromUTF8(cell.text.c_str()), textLeft, value.top + 1);
}

const CDisplayCell* displayCell(const CDisplaySettings* settings, int field)
{
    // Null settings and a null from FindCell look alike to the callers, which then show the field
    // in format 3 under its name from fieldName.
    return settings ? settings->FindCell(field) : nullptr;
}

bool isOneOf(int id, std::initializer_list<int> ids)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

void patternrows::AdjustSettings(CDisplaySettings& s)
{
    for (int i = 0; i < s.GetPacketFieldCellCount(); ++i) {
        CDisplayCell* cell = s.GetPacketFieldCell(i);
        const int id = cell->GetId();
        // Ids 17 and 18 are hidden here, yet the name, caption and speed cells with these ids
        // still appear in the pattern rows, because they are added without asking the settings.
        if (isOneOf(id, {0, 1, 16, 17, 18}) || (id >= 20 && id <= 29)) {
            cell->m_bVisible = FALSE;
        } else if (isOneOf(id, {P::FieldPid, P::FieldData, 19})) {
            cell->m_bVisible = TRUE;
            cell->m_bReadOnly = TRUE;
            if (id == P::FieldData)
                cell->m_nDataFormat = 3;
        } else {
            cell->m_bVisible = TRUE;
            cell->m_bReadOnly = FALSE;
        }
    }
    for (int id : {P::FieldCheck, P::FieldPid, P::FieldData, P::FieldCRC5, P::FieldCRC16})
        s.SetCellDontCare(id, TRUE);
    // The id check keeps a lookup that answers with some other cell from hiding that cell.
    for (int id : {9, 1, 5, 13})
        if (CDisplayCell* cell = s.FindEventTypeCell(id); cell && cell->GetId() == id)
            cell->m_bVisible = FALSE;
}

bool patternrows::FormatsOffered(int field)
{
    return isOneOf(field, {P::FieldPid, P::FieldCheck, P::FieldAddress, P::FieldEndpoint, P::FieldCRC5,
                           P::FieldCRC16});
}

CRect SPatternCell::ValueRect() const
{
    return CRect(rect.left, rect.top + kHeaderHeight, rect.right, rect.bottom);
}

CRect SPatternCell::IconRect() const
{
    const CRect value = ValueRect();
    return hasIcon ? CRect(value.left, value.top, value.left + kIconWidth, value.bottom) : CRect();
}

// --- packet rows -------------------------------------------------------------------------------

void CCustomPacketRowRenderer::SetPacket(CUSBPacket* packet, const custompattern::SPacketRowState& state,
                                         CDisplaySettings* settings, CDataBlockList* blocks)
{
    m_pPacket = packet;
    m_pSettings = settings;
    m_pBlocks = blocks;
    m_state = state;
    m_cells.clear();
    if (packet == nullptr)
        return;
    SPatternCell name;
    name.kind = SPatternCell::KindCaption;
    name.field = SPatternCell::kNameId;
    name.header = "Packet";
    name.text = packet->GetName();
    name.tip = "Packet Name";
    name.readOnly = false;
    m_cells.push_back(name);

    SPatternCell type;
    type.kind = SPatternCell::KindType;
    type.field = SPatternCell::kTypeId;
    type.header = "Type";
    type.tip = "Packet Type";
    type.text = state.typeText;
    type.readOnly = !state.dataEditable;
    type.hasIcon = packet->GetPid() == P::PidUserDefined;
    m_cells.push_back(type);

    // The kind matters for custom packets alone, whose fields are listed from it without asking
    // HasField. Other packets are walked by id, so their cells come in id order.
    const int kind = custompattern::KindOf(*packet);
    std::vector<int> fields;
    // A custom pattern lays out its fields as DATA0 (data) or ACK
    // (handshake) does.
    if (packet->GetPid() == P::PidUserDefined)
        fields = kind == custompattern::KindData
                     ? std::vector<int>{P::FieldPid, P::FieldCheck, P::FieldData, P::FieldCRC16}
                     : std::vector<int>{P::FieldPid, P::FieldCheck};
    else
        for (int id = P::FieldPid; id <= P::FieldCRC16; ++id)
            if (packet->HasField(id))
                fields.push_back(id);
    for (int id : fields) {
        // With bareData set, a packet that has just these fields keeps only its name and type
        // cells.
        const bool dataCells = id == P::FieldPid || id == P::FieldCheck || id == P::FieldData || id == P::FieldCRC16;
        if (state.bareData && dataCells)
            continue;
        addFieldCell(id);
    }
}

void CCustomPacketRowRenderer::addFieldCell(int field)
{
    const CDisplayCell* shown = displayCell(m_pSettings, field);
    if (shown && !shown->m_bVisible)
        return;
    SPatternCell cell;
    cell.field = field;
    cell.format = shown ? shown->m_nDataFormat : 3;
    // Without a settings cell the field is read-only here, whereas buildOwnCells makes its address
    // and endpoint cells writable in every case.
    cell.readOnly = shown ? shown->m_bReadOnly != FALSE : true;
    const CString header = shown && !shown->m_strHeader.IsEmpty() ? shown->m_strHeader : CString(fieldName(field));
    cell.header = header + " " + FormatTag(cell.format);
    cell.tip = header;
    if (field == P::FieldData)
        cell.text = custompattern::DataCellText(*m_pPacket, cell.format, m_pBlocks);
    else
        cell.text = m_pPacket->GetFieldText(field, cell.format);
    m_cells.push_back(cell);
}

int CCustomPacketRowRenderer::LayoutAt(int x, int y)
{
    const int typeChars = custompattern::KindOf(*m_pPacket) == custompattern::KindHandshake ? 17 : 13;
    placeCells(m_cells, x, y, m_pPacket ? typeChars : 13, m_rcRow);
    return m_rcRow.right;
}

void CCustomPacketRowRenderer::Draw(wxDC& dc) const
{
    for (const SPatternCell& cell : m_cells)
        drawCell(dc, cell);
}

SPatternCell* CCustomPacketRowRenderer::CellAtPoint(CPoint point)
{
    for (SPatternCell& cell : m_cells)
        if (cell.rect.PtInRect(point))
            return &cell;
    return nullptr;
}

SPatternCell* CCustomPacketRowRenderer::FindOwnCell(int field)
{
    for (SPatternCell& cell : m_cells)
        if (cell.field == field)
            return &cell;
    return nullptr;
}

// --- the transaction row -----------------------------------------------------------------------

void CCustomTransactionRowRenderer::SetTransaction(CUSBTransaction* transaction, CDisplaySettings* settings,
                                                   CDataBlockList* blocks)
{
    m_pTransaction = transaction;
    m_pSettings = settings;
    m_pBlocks = blocks;
    m_rows.clear();
    m_cells.clear();
    if (transaction == nullptr)
        return;
    UpdateAfterPidChange();
}

void CCustomTransactionRowRenderer::buildOwnCells()
{
    m_cells.clear();
    CUSBTransaction& t = *m_pTransaction;
    SPatternCell caption;
    caption.kind = SPatternCell::KindCaption;
    caption.field = SPatternCell::kNameId;
    caption.header = "Transaction";
    t.GetCaption(caption.text);
    m_cells.push_back(caption);

    SPatternCell type;
    type.kind = SPatternCell::KindType;
    type.field = SPatternCell::kTypeId;
    type.header = "Transaction Type";
    type.tip = "Transaction Type";
    const int index = custompattern::TypeIndex(t.GetType());
    // A type outside the table has a negative index; its cell stays, with an empty text.
    type.text = index >= 0 ? custompattern::TransactionTypes()[static_cast<size_t>(index)].text : "";
    type.readOnly = false;
    m_cells.push_back(type);

    SPatternCell speed;
    speed.kind = SPatternCell::KindSpeed;
    speed.field = SPatternCell::kSpeedId;
    speed.header = "Speed";
    static const char* const letters[] = {"H", "F", "L"};
    static const char* const words[] = {"High", "Full", "Low"};
    const int code = t.GetSpeed();
    // Codes 0 to 2 index both tables, so code 1 shows F with the tip Full. Other codes give empty
    // texts instead of reading past the arrays.
    speed.text = code >= 0 && code <= 2 ? letters[code] : "";
    speed.tip = code >= 0 && code <= 2 ? words[code] : "";
    m_cells.push_back(speed);

    // Each cell shows the value of a single packet, the one FindPacketWithField names, while
    // SetFieldTextOfPackets writes to every packet that has the field.
    for (int field : {P::FieldAddress, P::FieldEndpoint}) {
        const int at = t.FindPacketWithField(field);
        if (at < 0)
            continue;
        const CDisplayCell* shown = displayCell(m_pSettings, field);
        if (shown && !shown->m_bVisible)
            continue;
        SPatternCell cell;
        cell.field = field;
        cell.format = shown ? shown->m_nDataFormat : 3;
        cell.readOnly = false;
        const CString header = shown && !shown->m_strHeader.IsEmpty() ? shown->m_strHeader : CString(fieldName(field));
        cell.header = header + " " + FormatTag(cell.format);
        cell.tip = header;
        cell.text = t.GetPacketAt(at)->GetFieldText(field, cell.format);
        m_cells.push_back(cell);
    }
}

void CCustomTransactionRowRenderer::UpdateAfterPidChange()
{
    if (m_pTransaction == nullptr)
        return;
    // This comes first because it may change the packets, from which both the own cells and the
    // packet rows then copy their texts.
    const std::vector<custompattern::SPacketRowState> states = custompattern::UpdateAfterPidChange(*m_pTransaction);
    buildOwnCells();
    // The old row objects are destroyed here, so row and cell pointers obtained earlier, for
    // instance from GetSubRow or CellAtPoint, must not be used afterwards.
    m_rows.clear();
    if (!m_pTransaction->IsExpanded())
        return;
    for (int i = 0; i < m_pTransaction->GetPacketCount(); ++i) {
        CUSBPacket* packet = m_pTransaction->GetPacketAt(i);
        if (packet->IsHidden())
            continue;
        auto row = std::make_unique<CCustomPacketRowRenderer>();
        // The states are indexed by packet, hidden ones included, while m_rows skips those. With
        // packet 1 of three hidden, m_rows[1] shows packet 2 with states[2], so a row index is not
        // a packet index.
        row->SetPacket(packet, states[static_cast<size_t>(i)], m_pSettings, m_pBlocks);
        m_rows.push_back(std::move(row));
    }
}

int CCustomTransactionRowRenderer::LayoutAt(int x, int y)
{
    // For a transaction at (0, 0) with two packet rows the own cells start at x 28, the packet
    // rows lie at (56, 37) and (56, 74), and m_rcRow ends at y 111.
    placeCells(m_cells, x + kIndent, y, 30, m_rcRow);
    // Undoes the indent for the rectangle, so that it covers the bookmark too; Draw also measures
    // its tree line from this edge.
    m_rcRow.left = x;
    m_rcBookmark = m_pTransaction && m_pTransaction->HasBookmark() ? CRect(x + 4, y + 10, x + 20, y + 26) : CRect();
    int right = m_rcRow.right;
    int top = y + kRowHeight;
    for (const auto& row : m_rows) {
        right = std::max(right, row->LayoutAt(x + 2 * kIndent, top));
        top += kRowHeight;
    }
    m_rcRow.right = right;
    m_rcRow.bottom = top;
    return right;
}

void CCustomTransactionRowRenderer::Draw(wxDC& dc) const
{
    if (!m_rcBookmark.IsRectEmpty()) {
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(wxBrush(wxColour(0x20, 0x80, 0xE0)));
        dc.DrawRectangle(m_rcBookmark.left, m_rcBookmark.top, m_rcBookmark.Width(), m_rcBookmark.Height());
    }
    for (const SPatternCell& cell : m_cells)
        drawCell(dc, cell);
    // The tree line from the transaction to each packet row.
    dc.SetPen(wxPen(wxColour(0x60, 0x60, 0x60)));
    // With the row at x 0 this is 28 + 14 = 42, halfway between the own cells at 28 and the packet
    // rows at 56.
    const int lineX = m_rcRow.left + kIndent + kIndent / 2;
    for (const auto& row : m_rows) {
        const CRect r = row->GetRect();
        const int mid = r.top + kRowHeight / 2;
        // The pieces join into one line: with packet rows at y 37 and 74 they run from 19 to 55
        // and from 56 to 92.
        dc.DrawLine(lineX, r.top - kRowHeight / 2, lineX, mid);
        dc.DrawLine(lineX, mid, r.left, mid);
        row->Draw(dc);
    }
}

bool CCustomTransactionRowRenderer::PacketRowAtPoint(CPoint point, CCustomPacketRowRenderer*& row) const
{
    for (const auto& r : m_rows)
        if (r->HitTest(point)) {
            row = r.get();
            return true;
        }
    row = nullptr;
    return false;
}

SPatternCell* CCustomTransactionRowRenderer::CellAtPoint(CPoint point, CCustomPacketRowRenderer** row)
{
    if (row)
        *row = nullptr;
    for (SPatternCell& cell : m_cells)
        if (cell.rect.PtInRect(point))
            return &cell;
    CCustomPacketRowRenderer* packetRow = nullptr;
    if (!PacketRowAtPoint(point, packetRow))
        return nullptr;
    // The row is reported even when the point misses its cells, so a nullptr result with a row set
    // means the blank part of a packet row.
    if (row)
        *row = packetRow;
    return packetRow->CellAtPoint(point);
}

SPatternCell* CCustomTransactionRowRenderer::FindOwnCell(int field)
{
    for (SPatternCell& cell : m_cells)
        if (cell.field == field)
            return &cell;
    return nullptr;
}

bool CCustomTransactionRowRenderer::SetFieldTextOfPackets(int field, const CString& text, int format)
{
    if (m_pTransaction == nullptr)
        return false;
    bool any = false;
    for (int i = 0; i < m_pTransaction->GetPacketCount(); ++i) {
        CUSBPacket* packet = m_pTransaction->GetPacketAt(i);
        if (!packet->HasField(field))
            continue;
        if (!packet->SetFieldText(field, text, format))
            return false;
        any = true;
    }
    // Cells hold copied texts, so a rebuild is needed for other fields than the PID too. It also
    // happens when no packet has the field, although the result is then false.
    UpdateAfterPidChange();
    return any;
}

bool CCustomTransactionRowRenderer::OnRowCommand(CPoint, int command, const std::function<bool(CString&)>& ask)
{
    if (command != kBookmarkCommand || m_pTransaction == nullptr)
        return false;
    if (m_pTransaction->HasBookmark()) {
        m_pTransaction->SetBookmark(FALSE);
        m_pTransaction->SetBookmarkComment(CString());
        return true;
    }
    // The comment is edited as a copy, so a Cancel or an empty ask leaves the transaction as it
    // was.
    CString comment = m_pTransaction->GetBookmarkComment();
    if (!ask || !ask(comment))
        return false;
    m_pTransaction->SetBookmarkComment(comment);
    m_pTransaction->SetCommentPresent(1);
    // The mark's rectangle is worked out in LayoutAt, so Draw shows the new bookmark only after
    // the next layout.
    m_pTransaction->SetBookmark(TRUE);
    return true;
}
