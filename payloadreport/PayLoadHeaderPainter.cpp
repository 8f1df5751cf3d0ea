/*
 * Lays out and draws the coloured headings of the payload view: a parameter strip that wraps over
 * several lines, a centred sub-header line and a narrow column at the left. The work goes in
 * order: columns are added, SetHeaderFont measures a character, the arrange calls turn that into
 * positions and heights, and the drawing calls use them. Parameter and sub-parameter IDs come from
 * the draw item, and the document supplies their names. Positions passed in are shifted by each
 * painter's origin.
 */
#include "payloadreport/PayLoadHeaderPainter.h"

#include "payloadreport/PayLoadRowBuilder.h"
#include "payloadreport/TallyraDoc.h"

#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <wx/dc.h>
#include <wx/font.h>

#include <algorithm>

namespace {

constexpr COLORREF kParamBackground = RGB(150, 170, 190);
constexpr COLORREF kSubBackground = RGB(129, 213, 237);

wxColour ToColour(COLORREF c)
{
    return wxColour(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Puts back the pen, brush, font and background mode a drawing call
// changed.
class CPainterDcScope
{
public:
    // Copies the state on entry; the destructor puts it back on every way out, including the early
    // return in the sub-header's DrawItem.
    explicit CPainterDcScope(wxDC& dc)
        : m_dc(dc), m_pen(dc.GetPen()), m_brush(dc.GetBrush()), m_font(dc.GetFont()),
          m_text(dc.GetTextForeground()), m_mode(dc.GetBackgroundMode())
    {
    }
    ~CPainterDcScope()
    {
        m_dc.SetPen(m_pen);
        m_dc.SetBrush(m_brush);
        // A context that had no font yields an invalid one, which is not set back.
        if (m_font.IsOk())
            m_dc.SetFont(m_font);
        m_dc.SetTextForeground(m_text);
        m_dc.SetBackgroundMode(m_mode);
    }

private:
    wxDC& m_dc;
    wxPen m_pen;
    wxBrush m_brush;
    wxFont m_font;
    wxColour m_text;
    int m_mode;
};

} // namespace

CPayLoadHeaderPainter::CPayLoadHeaderPainter(COLORREF background, int originX, int originY, int indent)
    : m_nOriginX(originX), m_nOriginY(originY), m_crBackground(background), m_nIndent(indent)
{
}

CPayLoadHeaderPainter::~CPayLoadHeaderPainter() = default;

BOOL CPayLoadHeaderPainter::AddColumn(const CString& caption, int width)
{
    SPayLoadHeaderColumn column;
    column.caption = caption;
    column.width = width;
    m_columns.push_back(column);
    return TRUE;
}

void CPayLoadHeaderPainter::SetHeaderFont(const STallyraLogFont& font, wxDC& dc)
{
    // A temporary setting serves only to turn the description into a wxFont; m_pFont holds its own
    // copy.
    CTallyraSetting holder;
    holder.SetLogFont(font);
    m_pFont = std::make_unique<wxFont>(holder.GetFont());
    const wxFont previous = dc.GetFont();
    dc.SetFont(*m_pFont);
    wxCoord w = 0, h = 0;
    // The width of "W" is the unit for all column widths, so it must be measured before columns
    // are arranged.
    dc.GetTextExtent("W", &w, &h);
    m_nCharWidth = w;
    m_nCharHeight = h;
    if (previous.IsOk())
        dc.SetFont(previous);
}

// --- the parameter header ---------------------------------------------------------------

CPayLoadParamHeaderPainter::CPayLoadParamHeaderPainter() : CPayLoadHeaderPainter(kParamBackground, 50, 0, 10) {}

// Places the shown columns left to right and starts a new line when one would pass screenWidth.
// With a 10 by 16 character and an indent of 10, lines start at 36. A 4-letter caption of width 11
// needs 10 * (4 + 11 + 5) = 200, so for a screenWidth of 400 the first sits at 36 and the second,
// which would end at 436, moves to 36 on the line at y 16.
void CPayLoadParamHeaderPainter::ArrangeColumns(int contentWidth, int screenWidth)
{
    const int cw = m_nCharWidth;
    const int ch = m_nCharHeight;
    // The line starts one character height in (the height, as laid out).
    const int lineStart = ch + m_nIndent + 10;
    m_nLineCount = 1;
    int x = lineStart;
    int y = 0;
    int lastShownY = -1;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        SPayLoadHeaderColumn& column = m_columns[i];
        if (column.shown) {
            const int room = cw * (static_cast<int>(column.caption.GetLength()) + column.width + 5);
            // The column at index 0 stays on the first line however wide it is, as wrapping it
            // would leave an empty line above.
            if (i > 0 && x + room > screenWidth) {
                x = lineStart;
                y += ch;
                ++m_nLineCount;
            }
            column.x = x;
            column.y = y;
            x += room;
            lastShownY = y;
        } else {
            // A hidden column takes no room but still gets the current position, so y never
            // decreases along the array; DrawItem relies on that order.
            column.x = x;
            column.y = y;
        }
    }
    m_nContentWidth = contentWidth;
    // Two lines of height 16 give 16 + 16 = 32; with nothing shown, one line's height remains.
    m_nTotalHeight = ch + (lastShownY < 0 ? 0 : lastShownY);
}

void CPayLoadParamHeaderPainter::DrawItem(int x, int y, const CPayLoadDrawItem& item, int firstLine, int lastLine,
                                          wxDC& dc)
{
    // Avoids a division by zero below when no font has been measured.
    const int ch = std::max(m_nCharHeight, 1);
    const int X = m_nOriginX + x;
    const int Y = m_nOriginY + y - firstLine * ch;
    CPainterDcScope restore(dc);
    const wxPen black(*wxBLACK, 1, wxPENSTYLE_SOLID);
    const wxPen white(*wxWHITE, 3, wxPENSTYLE_SOLID);
    dc.SetBrush(wxBrush(ToColour(m_crBackground)));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    if (m_pFont)
        dc.SetFont(*m_pFont);
    int stripY = -1;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const SPayLoadHeaderColumn& column = m_columns[i];
        const int line = column.y / ch;
        if (line < firstLine)
            continue;
        // Later columns lie on the same line or lower, so none of them can be in range.
        if (line > lastLine)
            break;
        // Paints a line's background once, at its first column, before any text that it would
        // cover. The start value -1 matches no column, and a hidden column can trigger the
        // painting too.
        if (column.y != stripY) {
            stripY = column.y;
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.DrawRectangle(X, Y + column.y, m_nContentWidth, ch);
            dc.SetPen(black);
            const int bottom = Y + column.y + ch;
            dc.DrawLine(X, bottom - 1, X + m_nContentWidth, bottom - 1);
        }
        if (!column.shown)
            continue;
        const wxString caption = platform::wx::ToWx(column.caption + " : ");
        dc.SetTextForeground(ToColour(m_crText));
        dc.DrawText(caption, X + column.x, Y + column.y);
        const int e = dc.GetTextExtent(caption).GetWidth();
        // The column's index is also the parameter's index, so hidden parameters need their place
        // in m_columns as well.
        const int value = item.m_paramIDs.GetSize() > static_cast<INT_PTR>(i)
                              ? static_cast<int>(item.m_paramIDs[static_cast<INT_PTR>(i)])
                              : -1;
        const CString name = m_pDoc ? m_pDoc->GetParamName(static_cast<int>(i), value) : CString();
        dc.SetTextForeground(ToColour(kValueColour));
        dc.DrawText(platform::wx::ToWx(name), X + column.x + e, Y + column.y);
        dc.SetPen(white);
        // A slanted stroke separates this column from the next. With a measured caption of 60,
        // width 11 and character width 10 it runs from 180 to 195 after the column's start, inside
        // the 200 that ArrangeColumns reserved.
        const int strokeX = X + column.x + e + column.width * m_nCharWidth;
        dc.DrawLine(strokeX + 10, Y + column.y, strokeX + 25, Y + column.y + ch);
    }
}

// --- the sub-header -----------------------------------------------------------------------

CPayLoadSubHeaderPainter::CPayLoadSubHeaderPainter() : CPayLoadHeaderPainter(kSubBackground, 50, 0, 0) {}

// Refuses a second caption with a message, since DrawItem draws only the front column.
BOOL CPayLoadSubHeaderPainter::AddColumn(const CString& caption, int width)
{
    if (!m_columns.empty()) {
        AfxMessageBox(kOneCaptionText, MB_OK);
        return FALSE;
    }
    return CPayLoadHeaderPainter::AddColumn(caption, width);
}

// Centres the caption and its value room in centreWidth, while the band itself spans contentWidth.
// For 8 letters, width 12 and character width 10 the room is 200, so a centreWidth of 800 gives x
// = 400 - 100 = 300. A room wider than centreWidth starts at the indent.
void CPayLoadSubHeaderPainter::ArrangeColumnsCentredIn(int contentWidth, int centreWidth)
{
    for (SPayLoadHeaderColumn& column : m_columns) {
        const int room = (static_cast<int>(column.caption.GetLength()) + column.width) * m_nCharWidth;
        column.x = m_nIndent + std::max(centreWidth / 2 - room / 2, 0);
        column.y = 0;
    }
    m_nContentWidth = contentWidth;
    m_nLineCount = 1;
    m_nTotalHeight = m_nCharHeight;
}

void CPayLoadSubHeaderPainter::DrawItem(int x, int y, const CPayLoadDrawItem& item, int /*unused*/, wxDC& dc)
{
    const int X = m_nOriginX + x;
    const int Y = m_nOriginY + y;
    CPainterDcScope restore(dc);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(ToColour(m_crBackground)));
    // Painted before the ID is checked, so an item without a sub-parameter still shows the empty
    // band.
    dc.DrawRectangle(X + m_nIndent, Y, m_nContentWidth, m_nTotalHeight);
    const int id = item.m_subParamIDs.GetSize() > 0 ? static_cast<int>(item.m_subParamIDs[0]) : -1;
    if (id == -1 || m_columns.empty())
        return;
    const SPayLoadHeaderColumn& column = m_columns.front();
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    if (m_pFont)
        dc.SetFont(*m_pFont);
    const wxString caption = platform::wx::ToWx(column.caption + " : ");
    dc.SetTextForeground(ToColour(m_crText));
    dc.DrawText(caption, X + column.x, Y + column.y);
    const int e = dc.GetTextExtent(caption).GetWidth();
    dc.SetTextForeground(ToColour(kValueColour));
    const CString name = m_pDoc ? m_pDoc->GetSubParamName(0, id) : CString();
    dc.DrawText(platform::wx::ToWx(name), X + column.x + e, Y + column.y);
}

// --- the left column -----------------------------------------------------------------------

CPayLoadLeftColumnPainter::CPayLoadLeftColumnPainter() : CPayLoadHeaderPainter(kParamBackground, 0, 0, 0)
{
    // Equals the x origin of the other two painters, so this column fills the strip to their left.
    m_nContentWidth = 50;
}

BOOL CPayLoadLeftColumnPainter::AddColumn(const CString& caption, int width)
{
    if (!m_columns.empty()) {
        AfxMessageBox(CPayLoadSubHeaderPainter::kOneCaptionText, MB_OK);
        return FALSE;
    }
    return CPayLoadHeaderPainter::AddColumn(caption, width);
}

// The outline belongs to the rectangle, so the frame stays within the given height.
void CPayLoadLeftColumnPainter::DrawColumnFrame(int x, int y, int height, wxDC& dc)
{
    CPainterDcScope restore(dc);
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(ToColour(m_crBackground)));
    dc.DrawRectangle(m_nOriginX + x, m_nOriginY + y, m_nContentWidth, height);
}

// Here y already includes the origin, unlike in the public drawing calls. Font, colour and
// background mode are changed without being restored, so callers hold a CPainterDcScope. A text 30
// wide in the 50 wide column starts 10 in; a wider one sticks out equally on both sides.
void CPayLoadLeftColumnPainter::DrawCentred(const CString& text, int y, wxDC& dc)
{
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    if (m_pFont)
        dc.SetFont(*m_pFont);
    dc.SetTextForeground(ToColour(m_crText));
    const wxString shown = platform::wx::ToWx(text);
    const int width = dc.GetTextExtent(shown).GetWidth();
    dc.DrawText(shown, m_nOriginX + (m_nContentWidth - width) / 2, y);
}

void CPayLoadLeftColumnPainter::DrawHeaderCell(int x, int y, wxDC& dc)
{
    const int L = m_nOriginX + x;
    const int T = m_nOriginY + y;
    CPainterDcScope restore(dc);
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(ToColour(m_crBackground)));
    // The cell reaches two units above the text line and one below it.
    dc.DrawRectangle(L, T - 2, m_nContentWidth, m_nCharHeight + 3);
    if (!m_columns.empty())
        DrawCentred(m_columns.front().caption, T, dc);
}

// Draws text only, so DrawColumnFrame must come first or it would cover the number. x has no
// effect, as the text is centred in the column.
void CPayLoadLeftColumnPainter::DrawTransferNumber(int /*x*/, int y, const CPayLoadDrawItem& item, wxDC& dc)
{
    CPainterDcScope restore(dc);
    // The number is the second sub-parameter; the first is the one the sub-header shows. An item
    // with fewer than two IDs passes -1.
    const int id = item.m_subParamIDs.GetSize() > 1 ? static_cast<int>(item.m_subParamIDs[1]) : -1;
    DrawCentred(m_pDoc ? m_pDoc->GetSubParamName(1, id) : CString(), m_nOriginY + y, dc);
}
