#include "app/render/BlockPainter.h"

#include "app/model/ColourRef.h"
#include "app/model/DisplaySettings.h"

#include <wx/control.h>
#include <wx/dc.h>

#include <algorithm>
#include <vector>

CWxBlockPainter::CWxBlockPainter(wxDC& dc) : m_dc(dc)
{
    m_dc.SetPen(*wxBLACK_PEN);
    m_dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
}

CSize CWxBlockPainter::TextExtent(const CString& text)
{
    const wxSize size = m_dc.GetTextExtent(wxString::FromUTF8(text.c_str()));
    return CSize(size.x, size.y);
}

void CWxBlockPainter::SetColours(COLORREF fill, COLORREF text)
{
    m_dc.SetBrush(wxBrush(ToWxColour(fill)));
    m_dc.SetTextForeground(ToWxColour(text));
}

void CWxBlockPainter::Rectangle(const CRect& rect)
{
    m_dc.DrawRectangle(rect.left, rect.top, rect.Width(), rect.Height());
}

void CWxBlockPainter::DrawText(const CString& text, const CRect& rect, bool centred, bool singleLine)
{
    const int width = rect.Width();
    if (width <= 0 || rect.Height() <= 0)
        return;
    // The lines: the text's own line breaks, then breaks between words
    // where a line grows wider than the rectangle.
    std::vector<wxString> lines;
    const wxString all = wxString::FromUTF8(text.c_str());
    if (singleLine) {
        wxString one = all;
        one.Replace("\n", " ");
        lines.push_back(one);
    } else {
        for (const wxString& paragraph : wxSplit(all, '\n', '\0')) {
            // A paragraph's leading blanks (a report item's indent) start
            // each of its lines.
            const size_t words = std::min(paragraph.find_first_not_of(' '), paragraph.length());
            const wxString indent = paragraph.Left(words);
            wxString line;
            for (const wxString& word : wxSplit(paragraph.Mid(words), ' ', '\0')) {
                const wxString longer = line.empty() ? word : line + " " + word;
                if (!line.empty() && m_dc.GetTextExtent(indent + longer).x > width) {
                    lines.push_back(indent + line);
                    line = word;
                } else {
                    line = longer;
                }
            }
            lines.push_back(indent + line);
        }
    }
    if (lines.empty())
        return;  // an empty text
    const int lineHeight = m_dc.GetCharHeight();
    const int shown = std::max(1, std::min<int>(static_cast<int>(lines.size()), rect.Height() / std::max(1, lineHeight)));
    int y = singleLine ? rect.top + (rect.Height() - lineHeight) / 2 : rect.top;
    m_dc.SetClippingRegion(rect.left, rect.top, width, rect.Height());
    for (int i = 0; i < shown; ++i, y += lineHeight) {
        wxString line = lines[static_cast<size_t>(i)];
        if (i == shown - 1 && shown < static_cast<int>(lines.size()))
            line += "...";
        line = wxControl::Ellipsize(line, m_dc, wxELLIPSIZE_END, width);
        const int x = centred ? rect.left + (width - m_dc.GetTextExtent(line).x) / 2 : rect.left;
        m_dc.DrawText(line, x, y);
    }
    m_dc.DestroyClippingRegion();
}

void CWxBlockPainter::DrawClippedText(const CString& text, const CRect& rect)
{
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    wxString line = wxString::FromUTF8(text.c_str());
    line.Replace("\n", " ");
    const wxSize size = m_dc.GetTextExtent(line);
    m_dc.SetClippingRegion(rect.left, rect.top, rect.Width(), rect.Height());
    m_dc.DrawText(line, rect.left + (rect.Width() - size.x) / 2, rect.top + (rect.Height() - size.y) / 2);
    m_dc.DestroyClippingRegion();
}

void CWxBlockPainter::DrawEdge(const CRect& rect, bool raised)
{
    if (rect.Width() < 2 || rect.Height() < 2)
        return;
    const wxPen light(wxColour(255, 255, 255));
    const wxPen dark(wxColour(128, 128, 128));
    const wxPen old = m_dc.GetPen();
    const int l = rect.left + 1;
    const int t = rect.top + 1;
    const int r = rect.right - 2;
    const int b = rect.bottom - 2;
    m_dc.SetPen(raised ? light : dark);
    m_dc.DrawLine(l, b, l, t);
    m_dc.DrawLine(l, t, r, t);
    m_dc.SetPen(raised ? dark : light);
    m_dc.DrawLine(r, t, r, b);
    m_dc.DrawLine(r, b, l - 1, b);
    m_dc.SetPen(old);
}

void CWxBlockPainter::DrawIcon(int icon, int x, int y)
{
    const wxPen oldPen = m_dc.GetPen();
    const wxBrush oldBrush = m_dc.GetBrush();
    if (icon == 718) {
        m_dc.SetPen(wxPen(wxColour(160, 0, 0)));
        m_dc.SetBrush(wxBrush(wxColour(220, 30, 30)));
        m_dc.DrawEllipse(x, y, 16, 16);
        m_dc.SetPen(wxPen(wxColour(255, 255, 255), 2));
        m_dc.DrawLine(x + 8, y + 3, x + 8, y + 10);
        m_dc.DrawLine(x + 8, y + 12, x + 8, y + 14);
    } else {
        m_dc.SetPen(wxPen(wxColour(64, 64, 64)));
        m_dc.SetBrush(wxBrush(wxColour(255, 255, 255)));
        m_dc.DrawRectangle(x + 3, y + 3, 11, 11);
        m_dc.DrawLine(x + 5, y + 8, x + 12, y + 8);
        if (icon == 130)
            m_dc.DrawLine(x + 8, y + 5, x + 8, y + 12);
    }
    m_dc.SetPen(oldPen);
    m_dc.SetBrush(oldBrush);
}

CRect PlaceBlocks(CHLDFieldBlockList& blocks, const CDisplaySettings* settings, int x, int top)
{
    int cw = 0;
    int ch = 0;
    if (settings)
        settings->GetCharSize(cw, ch);
    blocks.SetOrigin(x, top);
    const CSize size = blocks.GetExtent(cw, ch);
    return CRect(x, top, x + size.cx, top + size.cy);
}

CRect PlaceBlocksUnderRow(CHLDFieldBlockList* blocks, const CDisplaySettings* settings, int x, int lines, int lineHeight,
                          CRect& row)
{
    if (!blocks || lines <= 0)
        return CRect();
    const CRect placed = PlaceBlocks(*blocks, settings, x, row.bottom + 5);
    row.bottom = std::max<int>(row.bottom + lines * lineHeight, placed.bottom);
    row.right = std::max<int>(row.right, placed.right);
    return placed;
}

CRect PlacePrintedBlocks(CHLDFieldBlockList* blocks, const CDisplaySettings* settings, int x, int lines, CRect& row)
{
    if (lines <= 0 || !blocks)
        return CRect();
    const CRect placed = PlaceBlocks(*blocks, settings, x, row.bottom + 5);
    row.bottom = placed.bottom;
    row.right = std::max<int>(row.right, placed.right);
    return placed;
}

void PaintBlocks(wxDC& dc, CHLDFieldBlockList* blocks, const CRect& rect)
{
    if (!blocks || rect.IsRectEmpty())
        return;
    CWxBlockPainter painter(dc);
    blocks->SetOrigin(rect.left, rect.top);
    blocks->Draw(painter);
}
