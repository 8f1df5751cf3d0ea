/*
 * Turns a count of steps into a filled bar with text over it. Increment advances m_nStep with
 * NextStep, StepPosition turns the step into a position between m_nMin and m_nMax, SetPos stores
 * it and paints, and OnPaint gets the pixels from FilledWidth. SetMax keeps the step already
 * reached, so Clear has to come before an operation that is to count from zero.
 */
#include "common/MorvenalProgressCtrl.h"

#include "platform/wx/Text.h"

#include <algorithm>
#include <wx/dcbuffer.h>
#include <wx/settings.h>

wxIMPLEMENT_DYNAMIC_CLASS(CMorvenalProgressCtrl, wxControl);

// --- arithmetic ----------------------------------------------------------------------

int CMorvenalProgressCtrl::NextStep(int current, int steps)
{
    // Steps run from 0 to steps inclusive: with 3 steps the sequence is 1, 2, 3, then 0 again. A
    // count below 1 is taken as 1.
    const int next = current + 1;
    return next > std::max(steps, 1) ? 0 : next;
}

// Range 0..100 at step 1 of 3 gives 100 * 1 / 3 = 33. Multiplying before dividing makes the last
// step land exactly on max.
int CMorvenalProgressCtrl::StepPosition(int min, int max, int step, int steps)
{
    steps = std::max(steps, 1);
    // 64 bits: a wide range times a step count must not overflow.
    return static_cast<int>(static_cast<long long>(max - min) * step / steps + min);
}

int CMorvenalProgressCtrl::FilledWidth(int min, int max, int pos, int width)
{
    if (max <= min || width <= 0)
        return 0;
    // SetPos stores its value unchecked, so one outside the range is held to an end here. In
    // 0..100, position 33 fills 33 * 198 / 100 = 65 of 198 pixels.
    pos = std::clamp(pos, min, max);
    return static_cast<int>(static_cast<long long>(pos - min) * width / (static_cast<long long>(max) - min));
}

// --- the control -----------------------------------------------------------------------

CMorvenalProgressCtrl::CMorvenalProgressCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                             const wxSize& size, long style)
{
    Create(parent, id, pos, size, style);
}

CMorvenalProgressCtrl::~CMorvenalProgressCtrl() = default;

bool CMorvenalProgressCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                   long style)
{
    // wxAutoBufferedPaintDC in OnPaint needs this style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxControl::Create(parent, id, pos, size, style | wxBORDER_NONE, wxDefaultValidator,
                           "CMorvenalProgressCtrl"))
        return false;
    Bind(wxEVT_PAINT, &CMorvenalProgressCtrl::OnPaint, this);
    SetInitialSize(size);
    return true;
}

wxSize CMorvenalProgressCtrl::DoGetBestSize() const
{
    int height = 0;
    GetTextExtent("Hg", nullptr, &height);
    return wxSize(200, height + 6);
}

void CMorvenalProgressCtrl::SetMinMax(int min, int max)
{
    m_nMin = min;
    m_nMax = max;
    Refresh();
}

void CMorvenalProgressCtrl::SetMax(int steps)
{
    m_nSteps = std::max(steps, 1);
}

void CMorvenalProgressCtrl::Clear()
{
    m_nStep = 0;
    SetPos(0);
}

int CMorvenalProgressCtrl::Increment()
{
    m_nStep = NextStep(m_nStep, m_nSteps);
    SetPos(StepPosition(m_nMin, m_nMax, m_nStep, m_nSteps));
    return m_nStep;
}

void CMorvenalProgressCtrl::SetPos(int pos)
{
    m_pos = pos;
    Refresh();
    // Long operations run on the user-interface thread: paint now rather
    // than when the loop next runs.
    if (IsShownOnScreen())
        Update();
}

bool CMorvenalProgressCtrl::Show(bool show)
{
    // The text window follows even when the bar's own state did not change; the result speaks for
    // the bar alone.
    const bool changed = wxControl::Show(show);
    if (m_pText)
        m_pText->Show(show);
    return changed;
}

void CMorvenalProgressCtrl::SetText(CString text)
{
    m_text = std::move(text);
    if (m_pText)
        m_pText->SetLabel(platform::wx::ToWx(m_text.str()));
    Refresh();
    if (IsShownOnScreen())
        Update();
}

void CMorvenalProgressCtrl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxRect client = GetClientRect();
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.DrawRectangle(client);

    const wxRect inner = wxRect(client).Deflate(1);
    wxRect filled = inner;
    filled.width = FilledWidth(m_nMin, m_nMax, m_pos, inner.width);
    if (filled.width > 0) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
        dc.DrawRectangle(filled);
    }

    if (m_text.IsEmpty())
        return;
    const wxString text = platform::wx::ToWx(m_text.str());
    dc.SetFont(GetFont());
    const wxSize extent = dc.GetTextExtent(text);
    const wxPoint at(inner.x + (inner.width - extent.x) / 2, inner.y + (inner.height - extent.y) / 2);
    // The text changes colour where the fill runs under it.
    wxRect empty = inner;
    // With 65 of 198 pixels filled, the other 133 start 65 further right. Both parts draw the same
    // text at the same point, so the letters join up.
    empty.x += filled.width;
    empty.width -= filled.width;
    if (filled.width > 0) {
        // The clip ends with this block. Were it still set, the one below would be intersected
        // with it and leave nothing to draw.
        wxDCClipper clip(dc, filled);
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
        dc.DrawText(text, at);
    }
    if (empty.width > 0) {
        wxDCClipper clip(dc, empty);
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
        dc.DrawText(text, at);
    }
}
