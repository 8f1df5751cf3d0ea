#include "app/reports/ui/ReportSurfaceDC.h"

#include "app/reports/ui/ReportTextCache.h"
#include "platform/wx/Text.h"

#include <wx/dcclient.h>

namespace {

// A report text as the text engine takes it: UTF-8 (the program's texts
// are Windows-1252).
std::string reportTextUtf8(const CString& text)
{
    const std::string& bytes = text.str();
    for (unsigned char c : bytes)
        if (c >= 0x80)
            return platform::wx::ToWx(text).utf8_string();
    return bytes;
}

} // namespace

CDCReportSurface::CDCReportSurface(wxDC& dc, CReportTextCache* texts) : m_dc(dc)
{
    if (texts && texts->Begin(dc))
        m_pTexts = texts;
}

CDCReportSurface::~CDCReportSurface()
{
    if (m_pTexts)
        m_pTexts->End();
}

wxColour CDCReportSurface::Colour(COLORREF colour)
{
    return wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

SIZE CDCReportSurface::TextExtent(const CString& text)
{
    if (m_pTexts)
        return m_pTexts->Extent(reportTextUtf8(text));
    const std::string key = text.str();
    if (auto it = m_extents.find(key); it != m_extents.end())
        return it->second;
    wxCoord w = 0;
    wxCoord h = 0;
    m_dc.GetTextExtent(platform::wx::ToWx(text), &w, &h);
    const SIZE size{static_cast<LONG>(w), static_cast<LONG>(h)};
    if (m_extents.size() < 4096)
        m_extents.emplace(key, size);
    return size;
}

void CDCReportSurface::SetColours(COLORREF outline, COLORREF fill, COLORREF text)
{
    // Neighbouring cells mostly share their colours: the toolkit's pen and
    // brush are made again only when they change.
    if (m_bColoursSet && outline == m_outline && fill == m_fill && text == m_text)
        return;
    m_bColoursSet = true;
    m_outline = outline;
    m_fill = fill;
    m_text = text;
    m_dc.SetPen(wxPen(Colour(outline), 1, wxPENSTYLE_SOLID));
    m_dc.SetBrush(wxBrush(Colour(fill), wxBRUSHSTYLE_SOLID));
    m_dc.SetTextForeground(Colour(text));
    m_dc.SetTextBackground(*wxWHITE);
    m_dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
}

void CDCReportSurface::DrawLine(int x0, int y0, int x1, int y1)
{
    m_dc.DrawLine(x0, y0, x1, y1);
}

void CDCReportSurface::DrawRectangle(const RECT& rect)
{
    m_dc.DrawRectangle(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

void CDCReportSurface::DrawTextAt(const CString& text, int x, int y, const RECT* clip)
{
    if (m_pTexts) {
        if (clip && (clip->right <= clip->left || clip->bottom <= clip->top))
            return;
        // A text inside its cell needs no clipping.
        const std::string utf8 = reportTextUtf8(text);
        const SIZE size = m_pTexts->Extent(utf8);
        const bool inside =
            !clip || (x >= clip->left && y >= clip->top && x + size.cx <= clip->right && y + size.cy <= clip->bottom);
        m_pTexts->Draw(utf8, x, y, Colour(m_text), *wxWHITE, inside ? nullptr : clip);
        return;
    }
    const wxString shown = platform::wx::ToWx(text);
    if (!clip) {
        m_dc.DrawText(shown, x, y);
        return;
    }
    if (clip->right <= clip->left || clip->bottom <= clip->top)
        return;
    // A text inside its cell needs no clipping.
    const SIZE size = TextExtent(text);
    if (x >= clip->left && y >= clip->top && x + size.cx <= clip->right && y + size.cy <= clip->bottom) {
        m_dc.DrawText(shown, x, y);
        return;
    }
    wxDCClipper clipper(m_dc, wxRect(clip->left, clip->top, clip->right - clip->left, clip->bottom - clip->top));
    m_dc.DrawText(shown, x, y);
}
