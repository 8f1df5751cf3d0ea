#include "app/controls/BalloonTip.h"

#include "common/ResourceImages.h"
#include "platform/wx/Text.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/region.h>
#include <wx/settings.h>

namespace balloon {

SGeometry Measure(const std::vector<wxSize>& titles, const std::vector<wxSize>& texts)
{
    SGeometry g;
    int widestTitle = 0, widestText = 0, titleHeight = 0;
    for (const wxSize& s : titles) {
        widestTitle = std::max(widestTitle, s.x);
        titleHeight = std::max(titleHeight, s.y);
    }
    for (const wxSize& s : texts)
        widestText = std::max(widestText, s.x);
    g.titleColumn = widestTitle + 5;
    g.textColumn = widestText + 10;
    g.lineHeight = titleHeight + 5;
    g.width = g.titleColumn + g.textColumn + 45;
    g.height = g.lineHeight * static_cast<int>(titles.size()) + 40;
    return g;
}

wxRect WindowRect(const SGeometry& g, int x, int y)
{
    return wxRect(x - g.width, y - g.height, g.width, g.height);
}

wxPoint MovedCorner(const SGeometry& g, size_t lines, int x, int y)
{
    return wxPoint(x - g.textColumn - g.titleColumn - 50, y - static_cast<int>(lines) * g.lineHeight - 40);
}

std::vector<wxPoint> PointerTriangle(const SGeometry& g)
{
    return {{g.width - 30, g.height - 20}, {g.width - 30, g.height}, {g.width - 50, g.height - 20}};
}

} // namespace balloon

namespace {

wxColour colourOf(COLORREF c)
{
    return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

} // namespace

CBalloonTipWnd::CBalloonTipWnd() : m_timer(this, kRefreshTimer) {}

CBalloonTipWnd::~CBalloonTipWnd()
{
    m_timer.Stop();
}

bool CBalloonTipWnd::Create(wxWindow* parent)
{
    if (!wxFrame::Create(parent, wxID_ANY, "CToolTip", wxPoint(0, 0), wxSize(10, 10),
                         wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT | wxFRAME_SHAPED |
                             wxBORDER_NONE))
        return false;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_closeButton = new wxButton(this, IDC_CLOSE, "x", wxPoint(0, 0), wxSize(14, 14), wxBORDER_NONE | wxBU_EXACTFIT);
    // Arial 14 bold; Liberation Sans has the same metrics.
    m_font = wxFont(wxFontInfo(wxSize(5, 14)).Family(wxFONTFAMILY_SWISS).FaceName("Liberation Sans").Bold());
    Bind(wxEVT_PAINT, &CBalloonTipWnd::OnPaint, this);
    // The close button keeps its place: no filling of the window with its
    // only child.
    Bind(wxEVT_SIZE, [](wxSizeEvent&) {});
    Bind(wxEVT_TIMER, &CBalloonTipWnd::OnTimer, this, kRefreshTimer);
    Bind(wxEVT_BUTTON, &CBalloonTipWnd::OnCloseButton, this, IDC_CLOSE);
    return true;
}

int CBalloonTipWnd::AddLine(const CString& title, COLORREF titleColour, const CString& text, COLORREF textColour,
                            UINT icon)
{
    m_lines.push_back({title, text, textColour, titleColour, icon});
    return static_cast<int>(m_lines.size()) - 1;
}

void CBalloonTipWnd::SetLine(int index, const CString& title, COLORREF titleColour, const CString& text,
                             COLORREF textColour, UINT icon)
{
    if (index < 0 || index >= static_cast<int>(m_lines.size()))
        return;
    m_lines[index] = {title, text, textColour, titleColour, icon};
}

void CBalloonTipWnd::RemoveAllLines()
{
    m_lines.clear();
}

void CBalloonTipWnd::ShowAt(int x, int y)
{
    if (IsShown())
        return;
    m_bShown = TRUE;
    RefreshBalloon();

    wxClientDC dc(this);
    dc.SetFont(m_font);
    std::vector<wxSize> titles, texts;
    for (const balloon::SLine& line : m_lines) {
        titles.push_back(dc.GetTextExtent(platform::wx::ToWx(line.title)));
        texts.push_back(dc.GetTextExtent(platform::wx::ToWx(line.text)));
    }
    m_geometry = balloon::Measure(titles, texts);
    const wxRect rect = balloon::WindowRect(m_geometry, x, y);
    SetSize(rect);
    m_closeButton->Move(m_geometry.width - 18, 3);

    wxRegion region;
    wxBitmap mask(m_geometry.width + 5, m_geometry.height);
    {
        wxMemoryDC md(mask);
        md.SetBackground(*wxBLACK_BRUSH);
        md.Clear();
        md.SetBrush(*wxWHITE_BRUSH);
        md.SetPen(*wxWHITE_PEN);
        md.DrawRoundedRectangle(0, 0, m_geometry.width + 5, m_geometry.height - 15, 7.5);
        const std::vector<wxPoint> triangle = balloon::PointerTriangle(m_geometry);
        md.DrawPolygon(static_cast<int>(triangle.size()), triangle.data());
    }
    region = wxRegion(mask, *wxBLACK);
    SetShape(region);
    Show(true);
    if (m_nRefreshPeriod > 0)
        m_timer.Start(m_nRefreshPeriod);
}

void CBalloonTipWnd::MoveTo(int x, int y)
{
    Move(balloon::MovedCorner(m_geometry, m_lines.size(), x, y));
}

void CBalloonTipWnd::RefreshBalloon()
{
    wxFrame::Refresh(false);
}

void CBalloonTipWnd::Hide()
{
    m_timer.Stop();
    m_bShown = FALSE;
    wxFrame::Show(false);
}

void CBalloonTipWnd::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    const int right = client.x, bottom = client.y;
    // The desktop's tooltip colour, unless its theme makes tooltips dark:
    // the lines' colours are chosen for a light background.
    wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK);
    if (background.GetLuminance() < 0.5)
        background = wxColour(255, 255, 225);
    dc.SetFont(m_font);
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    const wxPoint outline[] = {{0, 0},
                               {right - 1, 0},
                               {right - 1, bottom - 17},
                               {right - 31, bottom - 17},
                               {right - 31, bottom - 1},
                               {right - 47, bottom - 17},
                               {0, bottom - 17},
                               {0, 0}};
    dc.DrawLines(static_cast<int>(std::size(outline)), outline);
    dc.SetTextBackground(background);
    int y = 15;
    for (const balloon::SLine& line : m_lines) {
        if (line.icon) {
            const wxImage icon = framlet::LoadImageResource(line.icon);
            if (icon.IsOk())
                dc.DrawBitmap(wxBitmap(icon), 1, y - 3, true);
        }
        dc.SetTextForeground(colourOf(line.titleColour));
        dc.DrawText(platform::wx::ToWx(line.title), 31, y + 5);
        dc.SetTextForeground(colourOf(line.textColour));
        dc.DrawText(platform::wx::ToWx(" :  " + line.text), m_geometry.titleColumn + 31, y + 5);
        y += m_geometry.lineHeight;
    }
}

void CBalloonTipWnd::OnTimer(wxTimerEvent&)
{
    RefreshBalloon();
}

void CBalloonTipWnd::OnCloseButton(wxCommandEvent&)
{
    // The shown flag stays set: the owner shows it again only on request.
    m_timer.Stop();
    wxFrame::Show(false);
}
