#include "asl/generator/LineNumberMargin.h"

#include <wx/dcbuffer.h>

SMarginLayout LayOutMargin(int lineHeight, int clientHeight, int firstLine, int currentLine)
{
    SMarginLayout layout;
    if (lineHeight <= 0)
        return layout;
    const int n = clientHeight / lineHeight;
    for (int i = 0; i <= n; ++i)
        layout.numbers.push_back({firstLine + 1 + i, lineHeight * i + 1});
    if (currentLine >= firstLine + 1 && currentLine < firstLine + n + 2)
        layout.markerY = (currentLine - firstLine - 1) * lineHeight + 1;
    return layout;
}

CLineNumberMargin::CLineNumberMargin(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The numbers' font: Arial of 11 pixels, normal weight.
    m_font = wxFont(wxFontInfo(wxSize(0, 11)).Family(wxFONTFAMILY_SWISS).FaceName("Arial"));
    if (!m_font.IsOk())
        m_font = wxFont(wxFontInfo(wxSize(0, 11)).Family(wxFONTFAMILY_SWISS));
    Bind(wxEVT_PAINT, &CLineNumberMargin::onPaint, this);
}

void CLineNumberMargin::onPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    const wxColour grey(0xE8, 0xE8, 0xE8);
    dc.SetBrush(wxBrush(grey));
    dc.SetPen(wxPen(grey));
    dc.DrawRectangle(0, 0, client.x, client.y);
    const SMarginLayout layout = LayOutMargin(m_nLineHeight, client.y, m_nFirstLine, m_nCurrentLine);
    dc.SetFont(m_font);
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    for (const SMarginLayout::SNumber& number : layout.numbers)
        dc.DrawText(wxString::Format("%d", number.number), 3, number.y);
    if (layout.markerY >= 0) {
        // A small triangle pointing at the line.
        const int size = std::min(8, std::max(4, m_nLineHeight - 4));
        const wxPoint points[] = {{0, layout.markerY + 1}, {size / 2 + 1, layout.markerY + 1 + size / 2},
                                  {0, layout.markerY + 1 + size}};
        dc.SetBrush(wxBrush(MarkerColour()));
        dc.SetPen(wxPen(MarkerColour()));
        dc.DrawPolygon(3, points);
    }
}
