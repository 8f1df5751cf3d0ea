/*
 * Lays out, draws and hit-tests a page of payload bytes as an offset column, data cells and a text
 * panel, and keeps the selection made on it. Font metrics, format, origin and row length feed
 * LayoutColumns, which their setters rerun so that the column positions stay in step. PlaceItems
 * then writes a start and an end into each item, and HitTest turns a mouse point back into item
 * and byte by those positions, so it needs them placed under the present layout. Item positions
 * count from the top of the page, while selection, cursors and hits use absolute rows, offset by
 * m_nFirstVisible.
 */
#include "payloadreport/PayLoadDataWriter.h"

#include "payloadreport/TallyraDoc.h"
#include "payloadreport/TallyraSetting.h"

#include "platform/Clipboard.h"

#include <algorithm>
#include <cstdio>

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/pen.h>

namespace {

// A COLORREF keeps red in its lowest byte and blue in its third: 0x00FF0000 is blue.
wxColour colourOf(COLORREF c)
{
    return wxColour(static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>((c >> 8) & 0xFF),
                    static_cast<unsigned char>((c >> 16) & 0xFF));
}

// b must be positive. With b = 10, 1 and 10 both give 1, 0 gives 0 and -11 gives -1; plain
// division would give 0 for 1.
int ceilDiv(int a, int b)
{
    // Rounds towards plus infinity for either sign.
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// Gives -1 for an index outside the item's list, so an item that carries fewer values is not read
// past its end.
int subParamAt(const CPayLoadDrawItem& item, int index)
{
    return index >= 0 && index < static_cast<int>(item.m_subParamIDs.GetSize())
               ? static_cast<int>(item.m_subParamIDs[index])
               : -1;
}

} // namespace

CPayLoadDataWriter::CPayLoadDataWriter()
{
    // The text panel's fixed-pitch font.
    m_pPanelFont = std::make_unique<wxFont>(wxFontInfo(8).Family(wxFONTFAMILY_TELETYPE));
    LayoutColumns();
}

CPayLoadDataWriter::~CPayLoadDataWriter() = default;

void CPayLoadDataWriter::MeasureFonts(const STallyraLogFont& font, wxDC& dc)
{
    // The caller's font is put back at the end, since measuring has to select fonts into the
    // caller's device context.
    const wxFont previous = dc.GetFont();
    dc.SetFont(*m_pPanelFont);
    wxCoord w = 0, h = 0;
    dc.GetTextExtent("M", &w, &h);
    // One pixel more than the letter keeps neighbouring panel characters apart.
    m_nPanelPitch = w + 1;

    CTallyraSetting holder;
    holder.SetLogFont(font);
    m_pMainFont = std::make_unique<wxFont>(holder.GetFont());
    dc.SetFont(*m_pMainFont);
    // Eight wide letters stand for the eight digits to which OffsetText pads.
    dc.GetTextExtent("DDDDDDDD", &w, &h);
    m_nOffsetWidth = w;
    // Indexed by data format, with as many characters as CellText writes for it: two for
    // hexadecimal, eight for binary, one for ASCII.
    const char* samples[3] = {"MM", "BBBBBBBB", "W"};
    for (int f = 0; f < 3; ++f) {
        dc.GetTextExtent(samples[f], &w, &h);
        // Cell sizes serve as divisors in drawing and hit testing, so they are kept at 1 or more.
        m_cells[static_cast<size_t>(f)] = {std::max<int>(w, 1), std::max<int>(h, 1)};
    }
    // Ends as the width of the widest name of the shown-inside parameter, or 0 without a document.
    // LayoutColumns reserves this room between the cells and the panel.
    m_nNameWidth = 0;
    if (m_pDoc) {
        const int inside = m_pDoc->GetSubParamShowInside();
        for (int k = 0; k < std::max(m_pDoc->GetMaxSubParamID(inside), 0); ++k) {
            const CString name = m_pDoc->GetSubParamName(inside, m_pDoc->GetSubParamID(inside, k));
            dc.GetTextExtent(wxString::FromUTF8(name.c_str()), &w, &h);
            m_nNameWidth = std::max<int>(m_nNameWidth, w);
        }
    }
    if (previous.IsOk())
        dc.SetFont(previous);
    LayoutColumns();
}

// Sets directly what MeasureFonts would measure, without a device context. The cells are width and
// height pairs in the order hexadecimal, binary, ASCII.
void CPayLoadDataWriter::SetCellMetrics(const std::array<std::pair<int, int>, 3>& cells, int offsetWidth,
                                        int panelPitch, int nameWidth)
{
    m_cells = cells;
    m_nOffsetWidth = offsetWidth;
    m_nPanelPitch = panelPitch;
    m_nNameWidth = nameWidth;
    LayoutColumns();
}

void CPayLoadDataWriter::SetBytesPerRow(int n)
{
    m_nBytesPerRow = n;
    LayoutColumns();
}

void CPayLoadDataWriter::SetFormat(int dataFormat, int offsetRadix, BOOL showPanel, BOOL showOffset)
{
    m_nDataFormat = dataFormat;
    m_nOffsetRadix = offsetRadix;
    m_bShowPanel = showPanel;
    m_bShowOffset = showOffset;
    LayoutColumns();
}

void CPayLoadDataWriter::SetOrigin(int x, int y)
{
    m_nOriginX = x;
    m_nOriginY = y;
    LayoutColumns();
}

// Changes no column, so no new layout is needed. The first visible row links page rows to absolute
// ones, and the total is where SetSelection cuts off.
void CPayLoadDataWriter::SetRowWindow(int rowsPerPage, int firstVisible, int totalRows)
{
    m_nRowsPerPage = rowsPerPage;
    m_nFirstVisible = firstVisible;
    m_nTotalRows = totalRows;
}

void CPayLoadDataWriter::LayoutColumns()
{
    // The clamp keeps a format outside 0 to 2 from indexing past the three cells.
    const auto& cell = m_cells[static_cast<size_t>(std::clamp(m_nDataFormat, 0, 2))];
    m_nCellWidth = cell.first;
    m_nRowHeight = cell.second;
    m_nOffsetX = m_nOriginX + 15;
    m_nDataX = m_bShowOffset ? m_nOffsetX + m_nOffsetWidth + 10 : m_nOffsetX;
    // With origin 0, offsets 64 wide, cells of 16, 16 bytes per row and no names: the offset
    // starts at 15, the data at 15 + 64 + 10 = 89 and the panel at 256 + 0 + 89 + 75 = 420.
    m_nPanelX = m_nCellWidth * m_nBytesPerRow + m_nNameWidth + m_nDataX + 75;
}

int CPayLoadDataWriter::GetDataWidth() const
{
    if (m_bShowPanel)
        return m_nPanelX - m_nOriginX + (m_nBytesPerRow + 8) * m_nPanelPitch;
    if (!m_bContinuous)
        return m_nPanelX - m_nOriginX;
    // The continuous layout draws no names, so their column goes, and 55 of the 75 gap with it. A
    // panel at 420 and no name width give 365, which is 20 past the last cell.
    return m_nPanelX - m_nOriginX - 55 - m_nNameWidth;
}

std::string CPayLoadDataWriter::CellText(BYTE byte, int dataFormat)
{
    char text[9] = {};
    if (dataFormat == CTallyraSetting::formatBinary) {
        // Highest bit first: 0xA5 becomes "10100101".
        for (int b = 0; b < 8; ++b)
            text[b] = (byte >> (7 - b)) & 1 ? '1' : '0';
    } else if (dataFormat == CTallyraSetting::formatAscii) {
        text[0] = static_cast<char>(byte);
        // The length is given explicitly so that a zero byte yields a string of one character and
        // not an empty one.
        return std::string(text, 1);
    } else {
        std::snprintf(text, sizeof text, "%02X", byte);
    }
    return text;
}

// Pads to eight characters but does not cut longer offsets. 31 gives "0000001F" or "00000031";
// another radix gives eight blanks.
std::string CPayLoadDataWriter::OffsetText(unsigned long long offset, int radix)
{
    char text[32] = {};
    if (radix == CTallyraSetting::radixHex)
        std::snprintf(text, sizeof text, "%08llX", offset);
    else if (radix == CTallyraSetting::radixDecimal)
        std::snprintf(text, sizeof text, "%08llu", offset);
    else
        return std::string(8, ' ');
    return text;
}

bool CPayLoadDataWriter::selected(int row, int column) const
{
    if (!m_bHasSelection)
        return false;
    // Reading order with equality allowed, so both end cells belong to the selection. From (2, 5)
    // to (4, 1) it covers row 2 from column 5, the whole of row 3 and columns 0 and 1 of row 4.
    const auto before = [](int r1, int c1, int r2, int c2) { return r1 < r2 || (r1 == r2 && c1 <= c2); };
    return before(m_selection[0], m_selection[1], row, column) && before(row, column, m_selection[2], m_selection[3]);
}

// x and y come in as the item's start, relative to the data column and the page top, and go out
// just after its last byte. The stepping must stay the same as in AdvanceDataItem, or hits would
// no longer match the picture.
void CPayLoadDataWriter::DrawDataItem(int& x, int& y, const CPayLoadDrawItem& item, wxDC& dc)
{
    const int cw = std::max(m_nCellWidth, 1);
    const int rh = std::max(m_nRowHeight, 1);
    const int w = std::max(m_nBytesPerRow, 1);
    if (m_pMainFont)
        dc.SetFont(*m_pMainFont);
    // The picture behind the cells already has their background (white,
    // the panel's grey): only selected cells are drawn with one of their
    // own, which spares measuring every other text.
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const int startY = y;

    // The separate layout names the shown-inside value right of the row.
    if (!m_bContinuous && m_pDoc) {
        const int inside = m_pDoc->GetSubParamShowInside();
        dc.SetTextForeground(colourOf(kNameText));
        dc.SetTextBackground(colourOf(kBackground));
        dc.DrawText(wxString::FromUTF8(m_pDoc->GetSubParamName(inside, subParamAt(item, inside)).c_str()),
                    w * cw + m_nDataX + 20, m_nOriginY + y);
    }

    // The cells in the main font first, then the panel's characters in its
    // own: the font changes twice per item, not twice per byte.
    const wxColour text = colourOf(item.m_nPayLoadNumber % 2 == 0 ? kEvenText : kOddText);
    // The cell loop moves x and y, so the start is kept for the panel's second pass over the same
    // bytes.
    const int startX = x;
    if (m_pMainFont)
        dc.SetFont(*m_pMainFont);
    for (int k = 0; k < item.m_nCount; ++k) {
        // Wraps only when another byte is there to draw. A row filled exactly leaves x at the
        // right end, and no empty row is opened for a byte that may not come.
        if (x / cw == w) {
            y += rh;
            x = 0;
        }
        const BYTE byte = item.m_pBytes[static_cast<size_t>(k)];
        // y / rh is a row of the page; adding the first visible row gives the absolute row in
        // which the selection is kept.
        const bool on = selected(m_nFirstVisible + y / rh, x / cw);
        dc.SetBackgroundMode(on ? wxBRUSHSTYLE_SOLID : wxBRUSHSTYLE_TRANSPARENT);
        dc.SetTextBackground(colourOf(on ? kSelectedBackground : kBackground));
        dc.SetTextForeground(on ? colourOf(kSelectedText) : text);
        const std::string cell = CellText(byte, m_nDataFormat);
        // ISO 8859-1 maps each byte to one character, so bytes above 0x7F are not taken for broken
        // UTF-8.
        dc.DrawText(wxString(cell.data(), wxConvISO8859_1, cell.size()), m_nDataX + x, m_nOriginY + y);
        // An offset belongs to the first cell of a row. An item that starts in mid-row gets its
        // first one after the wrap, counted from its own stream offset plus k.
        if (m_bShowOffset && x == 0) {
            dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
            dc.SetTextForeground(*wxBLACK);
            dc.SetTextBackground(*wxWHITE);
            dc.DrawText(":", m_nDataX - 10, m_nOriginY + y);
            dc.DrawText(OffsetText(item.m_nStreamOffset + static_cast<unsigned>(k), m_nOffsetRadix), m_nOffsetX,
                        m_nOriginY + y);
        }
        x += cw;
    }
    if (m_bShowPanel) {
        int px = startX, py = startY;
        // Converts the cell position to the panel's pitch: a start at x = 32 with cells of 16 and
        // a pitch of 8 begins 16 into the panel.
        int panel = m_nPanelX + (px * m_nPanelPitch) / cw;
        dc.SetFont(*m_pPanelFont);
        for (int k = 0; k < item.m_nCount; ++k) {
            if (px / cw == w) {
                py += rh;
                px = 0;
                panel = m_nPanelX;
            }
            const BYTE byte = item.m_pBytes[static_cast<size_t>(k)];
            const bool on = selected(m_nFirstVisible + py / rh, px / cw);
            dc.SetBackgroundMode(on ? wxBRUSHSTYLE_SOLID : wxBRUSHSTYLE_TRANSPARENT);
            dc.SetTextBackground(colourOf(on ? kSelectedBackground : kPanelBackground));
            dc.SetTextForeground(on ? colourOf(kSelectedText) : text);
            const char c = PanelChar(byte);
            dc.DrawText(wxString(&c, wxConvISO8859_1, 1), panel, m_nOriginY + py);
            px += cw;
            panel += m_nPanelPitch;
        }
    }
    if (m_bShowPanel) {
        // The panel's sunken edge.
        const int ex = m_nPanelX - 50;
        dc.SetPen(wxPen(wxColour(128, 128, 128)));
        dc.DrawLine(ex, m_nOriginY + startY, ex, m_nOriginY + y + rh + 3);
        dc.SetPen(*wxWHITE_PEN);
        dc.DrawLine(ex + 1, m_nOriginY + startY, ex + 1, m_nOriginY + y + rh + 3);
    }
}

// Repeats DrawDataItem's movement without drawing. From x = 0 with 16 cells of width 16, 20 bytes
// end at x = 64 one row down, while 16 bytes end at x = 256 on the same row.
void CPayLoadDataWriter::AdvanceDataItem(int& x, int& y, int count) const
{
    const int cw = std::max(m_nCellWidth, 1);
    const int w = std::max(m_nBytesPerRow, 1);
    for (int k = 0; k < count; ++k) {
        if (x / cw == w) {
            y += std::max(m_nRowHeight, 1);
            x = 0;
        }
        x += cw;
    }
}

// The writer itself stays unchanged, but each item's start and end are overwritten. The list must
// be in page order, because each item begins where the one before it ended.
void CPayLoadDataWriter::PlaceItems(const CPayLoadDrawItemList& items, int lineHeight, int subHeaderHeight,
                                    int clientRight) const
{
    int x = 0, y = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        CPayLoadDrawItem& item = *items[i];
        item.m_x = x, item.m_y = y;
        switch (item.m_nKind) {
        case CPayLoadDrawItem::kindHeader:
            // A header takes its length less its count, plus one, in lines: length 5 and count 2
            // take 4.
            y += (item.m_nLength - item.m_nCount + 1) * lineHeight;
            x = 0;
            item.m_endX = clientRight, item.m_endY = y;
            break;
        case CPayLoadDrawItem::kindSubHeader:
            y += subHeaderHeight;
            x = 0;
            item.m_endX = clientRight, item.m_endY = y;
            break;
        case CPayLoadDrawItem::kindPayLoad: {
            AdvanceDataItem(x, y, item.m_nCount);
            // The end is the right edge of the last byte and the bottom of its row, the form in
            // which HitTest compares it.
            item.m_endX = x, item.m_endY = y + m_nRowHeight;
            // In the continuous layout the next payload goes on in the same row. A header
            // following it, or the separate layout, closes the row first.
            const bool runsOn = i + 1 == items.size() || items[i + 1]->m_nKind == CPayLoadDrawItem::kindPayLoad;
            if (!(m_bContinuous && runsOn)) {
                x = 0;
                y += m_nRowHeight;
            }
            break;
        }
        default:
            item.m_endX = x, item.m_endY = y;
            break;
        }
    }
}

void CPayLoadDataWriter::DrawMarkers(wxDC& dc)
{
    // Clears the row so that a marker that is switched off does not push the cursor arrows aside
    // below.
    if (!m_bHitMarker)
        m_nHitRow = -1;
    const int rh = std::max(m_nRowHeight, 1);
    const auto visible = [&](int row) { return row >= m_nFirstVisible && row <= m_nFirstVisible + m_nRowsPerPage; };
    // A small arrow pointing at the row, in the marker's colour.
    const auto arrow = [&](int row, int shift, const wxColour& colour) {
        const int x = m_nOriginX - kMarkerMargin + shift;
        const int y = (row - m_nFirstVisible) * rh + 2;
        const int h = std::max(rh - 4, 4);
        const wxPoint points[3] = {{x, y}, {x + 8, y + h / 2}, {x, y + h}};
        dc.SetPen(wxPen(colour));
        dc.SetBrush(wxBrush(colour));
        dc.DrawPolygon(3, points);
    };
    if (m_bHitMarker && visible(m_nHitRow))
        arrow(m_nHitRow, 0, wxColour(0, 160, 0));
    // Arrows on one row are staggered by 3 so that none fully covers another: with all three
    // together, the hit is at 0, X at 3 and Y at 6.
    if (visible(m_nXCursor))
        arrow(m_nXCursor, m_nXCursor == m_nHitRow ? 3 : 0, wxColour(255, 0, 0));
    if (visible(m_nYCursor))
        arrow(m_nYCursor, (m_nYCursor == m_nXCursor ? 3 : 0) + (m_nYCursor == m_nHitRow ? 3 : 0),
              wxColour(0, 0, 255));
    if (!m_bHasSelection && m_pSink)
        m_pSink->ShowCaptions();
}

CPayLoadDataWriter::SHit CPayLoadDataWriter::HitTest(const CPayLoadDrawItemList& items, int x, int y) const
{
    SHit hit;
    if (items.empty())
        return hit;
    // The panel's area starts at the edge line that DrawDataItem draws, 50 left of the first
    // character. It is tested before anything else, so such a hit carries no row or byte from the
    // point.
    if (m_bShowPanel && x + 50 > m_nPanelX) {
        hit.code = hitPanel;
        return hit;
    }
    const int cw = std::max(m_nCellWidth, 1);
    const int rh = std::max(m_nRowHeight, 1);
    // ys and xs are the bottom and right edges of the cell under the point, which is why 1 is
    // taken off later. With rows and cells of 16 and data at 89, the point (100, 20) gives ys = 32
    // and xs = 16: page row 1, column 0.
    const int ys = ceilDiv(y, rh) * rh;
    const int xs = ceilDiv(x - m_nDataX, cw) * cw;
    int found = -1;
    for (size_t i = 0; i < items.size(); ++i) {
        const CPayLoadDrawItem& item = *items[i];
        // Takes the first item that ends at or after the point in reading order; this works
        // because PlaceItems lays the ends out in ascending order.
        if (item.m_endY > ys || (item.m_endY == ys && item.m_endX >= xs)) {
            found = static_cast<int>(i);
            break;
        }
    }
    // Below the last item the hit still names the page's last row and, if the page ends in
    // payload, its last byte. The code is not set on this path, so callers cannot take it for a
    // byte hit.
    if (found < 0) {
        hit.row = m_nFirstVisible + m_nRowsPerPage - 1;
        const CPayLoadDrawItem& last = *items.back();
        if (last.m_nKind == CPayLoadDrawItem::kindPayLoad) {
            hit.item = static_cast<int>(items.size()) - 1;
            hit.byte = last.m_nCount - 1;
            hit.column = last.m_endX / cw - 1;
        }
        return hit;
    }
    hit.item = found;
    hit.row = ys / rh + m_nFirstVisible - 1;
    hit.column = xs / cw - 1;
    const CPayLoadDrawItem& item = *items[static_cast<size_t>(found)];
    // The order matters: the areas left and right of the cells are ruled out by x first, and only
    // then is the kind of the item considered.
    if (x < m_nOffsetX)
        hit.code = hitMargin;
    else if (x < m_nDataX)
        hit.code = hitOffset;
    else if (x > m_nPanelX - m_nOriginX)
        hit.code = hitBeyond;
    else if (item.m_nKind != CPayLoadDrawItem::kindPayLoad)
        hit.code = hitNotData;
    else {
        const int w = std::max(m_nBytesPerRow, 1);
        const int startColumn = item.m_x / cw;
        const int startRow = item.m_y / rh;
        const int pointRow = ys / rh - 1;
        // With 16 per row and an item starting at column 10, the point one row down at column 3 is
        // byte 16 - 10 + 3 = 9: six bytes fill the first row and four more lead up to it. A start
        // at column 16, left by a full row, comes out right too, since 16 - 16 adds nothing.
        hit.byte = pointRow == startRow ? hit.column - startColumn
                                        : (pointRow - startRow) * w - startColumn + hit.column;
        // A point before the item's start or after its last byte gives an index outside the item.
        // The index stays in the hit, so hit.byte may be used only when the code is hitByte.
        hit.code = hit.byte < 0 || hit.column >= w || hit.column < 0 || hit.byte >= item.m_nCount ? hitBeyond : hitByte;
    }
    return hit;
}

// Returns 0 when a cursor moved and 1 when the click did nothing here. The left button sets the X
// cursor from the margin, offsets, cells or headers; another button sets the Y cursor from the
// margin alone.
int CPayLoadDataWriter::ClickRow(const CPayLoadDrawItemList& items, int x, int y, int button)
{
    const SHit hit = HitTest(items, x, y);
    if (hit.code == hitPanel || hit.code == hitBeyond || hit.code == hitNone)
        return 1;
    if (button == buttonLeft) {
        m_nXCursor = hit.row;
        return 0;
    }
    if (hit.code == hitMargin) {
        m_nYCursor = hit.row;
        return 0;
    }
    return 1;
}

// Returns 0 in the panel, where no drag begins. Elsewhere the drag starts with a selection of one
// cell, whose position stays as the anchor for ExtendSelection.
int CPayLoadDataWriter::BeginSelection(const CPayLoadDrawItemList& items, int x, int y)
{
    const SHit hit = HitTest(items, x, y);
    if (hit.code == hitPanel)
        return 0;
    m_bDragging = true;
    m_anchor[0] = m_current[0] = hit.row;
    m_anchor[1] = m_current[1] = hit.column;
    if (hit.code != hitByte && m_pSink)
        m_pSink->ShowCaptions();
    SetSelection(hit.row, hit.column, hit.row, hit.column);
    return 1;
}

void CPayLoadDataWriter::ExtendSelection(const CPayLoadDrawItemList& items, int x, int y)
{
    const SHit hit = HitTest(items, x, y);
    // Moving into the panel ends the drag, and the selection stays as it last was.
    if (hit.code == hitPanel) {
        m_bDragging = false;
        return;
    }
    m_current[0] = hit.row;
    m_current[1] = hit.column;
    // SetSelection is handed the earlier end first. Dragging upwards from (5, 3) to (4, 9) swaps
    // the two and passes (4, 9) to (5, 3), while the anchor itself stays put.
    const bool anchorFirst =
        m_anchor[0] < m_current[0] || (m_anchor[0] == m_current[0] && m_anchor[1] <= m_current[1]);
    const int* a = anchorFirst ? m_anchor : m_current;
    const int* b = anchorFirst ? m_current : m_anchor;
    SetSelection(a[0], a[1], b[0], b[1]);
}

void CPayLoadDataWriter::SetSelection(int startRow, int startColumn, int endRow, int endColumn)
{
    // A row past the end becomes the last row with the column just after its last cell, so a drag
    // below the data reaches to the end of the payload.
    if (startRow >= m_nTotalRows)
        startRow = m_nTotalRows - 1, startColumn = m_nBytesPerRow;
    if (endRow >= m_nTotalRows)
        endRow = m_nTotalRows - 1, endColumn = m_nBytesPerRow;
    m_selection = {startRow, startColumn, endRow, endColumn};
    bool both = false;
    SPayLoadSelection bytes;
    if (m_pBuilder) {
        CPayLoadPosition range;
        range.m_nRow = startRow, range.m_nCol = startColumn, range.m_nEndRow = endRow, range.m_nEndCol = endColumn;
        m_pBuilder->FetchRowAt(range, TRUE, m_startItem);
        m_pBuilder->FetchRowAt(range, FALSE, m_endItem);
        // Both ends must lie on payload, and the builder must accept the range; an end on a header
        // leaves no selection.
        both = m_startItem.m_nKind == CPayLoadDrawItem::kindPayLoad &&
               m_endItem.m_nKind == CPayLoadDrawItem::kindPayLoad;
        if (both) {
            bytes.m_nStartRow = startRow, bytes.m_nStartCol = startColumn;
            bytes.m_nEndRow = endRow, bytes.m_nEndCol = endColumn;
            both = m_pBuilder->RowsToSelection(bytes, TRUE) != FALSE;
        }
    }
    // The rows and columns are stored even when this is false, so readers of m_selection must test
    // the flag first. Without a builder it is false.
    m_bHasSelection = both;
    if (!m_pSink)
        return;
    if (both)
        m_pSink->ShowSelection(m_startItem, m_endItem, m_startItem.m_nOffset, m_endItem.m_nOffset,
                               bytes.m_nByteCount);
    else
        m_pSink->ShowCaptions();
}

// Does not tell the sink; the captions come back with the next DrawMarkers, which asks for them
// while nothing is selected.
void CPayLoadDataWriter::ClearSelection()
{
    m_bHasSelection = false;
    m_selection = {-1, -1, -1, -1};
}

void CPayLoadDataWriter::ShowItemInfo(const CPayLoadDrawItemList& items, int x, int y, int windowX, int windowY)
{
    const SHit hit = HitTest(items, x, y);
    if (hit.code != hitByte || !m_pInfo)
        return;
    const CPayLoadDrawItem& item = *items[static_cast<size_t>(hit.item)];
    // hit.byte counts from the item's start on the page, so the item's own offset is added to give
    // the position the tip reports on.
    m_pInfo->ShowItem(item, item.m_nOffset + hit.byte, windowX, windowY);
}

// Dots replace 0x00 to 0x1F, 0x7F and 0x80 to 0x9F, the control ranges of ISO 8859-1. A blank
// stays a blank, and 0xA0 upwards is shown as it is.
char CPayLoadDataWriter::PanelChar(BYTE byte)
{
    return byte < 0x20 || (byte >= 0x7F && byte < 0xA0) ? '.' : static_cast<char>(byte);
}

// The bytes 41 20 42 in hexadecimal become "41 20 42 " formatted, "412042" continuous and the
// three bytes themselves raw.
std::string CPayLoadDataWriter::CopyText(const BYTE* bytes, size_t count, int form, int dataFormat, int bytesPerRow)
{
    std::string text;
    if (form == copyRaw)
        return std::string(reinterpret_cast<const char*>(bytes), count);
    const size_t w = static_cast<size_t>(std::max(bytesPerRow, 1));
    for (size_t k = 0; k < count; ++k) {
        const BYTE b = bytes[k];
        if (dataFormat == CTallyraSetting::formatAscii) {
            // The continuous form writes a blank as "." too.
            const bool dot = form == copyContinuous ? b <= 0x20 : b < 0x20;
            text += dot ? '.' : static_cast<char>(b);
            text += ' ';
        } else {
            text += CellText(b, dataFormat);
            if (form == copyFormatted)
                text += ' ';
        }
        // Lines are counted from the first byte copied, not from its column on screen: with 16 per
        // row a break follows bytes 15 and 31, wherever the selection began.
        if (form == copyFormatted && k % w == w - 1)
            text += "\r\n";
    }
    return text;
}

// Fetches the bytes anew from the builder on each call, as only the selection's cells are kept
// here. Without a selection, a builder or delivered bytes the text is empty.
std::string CPayLoadDataWriter::SelectionText(int form)
{
    if (!m_bHasSelection || !m_pBuilder)
        return std::string();
    SPayLoadSelection selection;
    selection.m_nStartRow = m_selection[0], selection.m_nStartCol = m_selection[1];
    selection.m_nEndRow = m_selection[2], selection.m_nEndCol = m_selection[3];
    if (!m_pBuilder->RowsToSelection(selection, FALSE) || !selection.m_pBytes)
        return std::string();
    return CopyText(selection.m_pBytes.get(), static_cast<size_t>(selection.m_nByteCount), form, m_nDataFormat,
                    m_nBytesPerRow);
}

BOOL CPayLoadDataWriter::CopySelection(int form)
{
    // Returns before the clipboard is touched, so its content survives a copy with nothing
    // selected.
    if (!m_bHasSelection)
        return FALSE;
    return platform::GetClipboard().SetText(SelectionText(form)) ? TRUE : FALSE;
}
