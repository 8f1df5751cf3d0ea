/*
 * Shows a text beside the mouse once it has rested at one point of an owner window. Set stores the
 * text and the screen point and arms a one-shot timer; when that fires with the mouse still there,
 * display sizes the popup, places it and remembers a small square around the point. One event
 * filter, shared by the tips through static members, hides the current tip when the square is left
 * or a key or button is used. Set has no effect until Create has been given an owner and
 * Enable(true) was called. Both windows are held weakly, so one destroyed elsewhere reads as null
 * here.
 */
#include "payloadreport/MultiLineToolTip.h"

#include "payloadreport/PayLoadStatusPanes.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/eventfilter.h>
#include <wx/popupwin.h>
#include <wx/settings.h>
#include <wx/timer.h>
#include <wx/utils.h>

CMultiLineToolTip* CMultiLineToolTip::s_current = nullptr;
int CMultiLineToolTip::s_count = 0;
CMultiLineToolTip::Filter* CMultiLineToolTip::s_filter = nullptr;

namespace {

// Built on first use, when the toolkit is running, not during static initialisation. display
// measures with this same font, so the popup fits what the paint handler draws.
const wxFont& multiLineTipFont()
{
    static const wxFont font = wxSystemSettings::GetFont(wxSYS_ANSI_VAR_FONT);
    return font;
}

} // namespace

class CMultiLineToolTip::Timer : public wxTimer
{
public:
    explicit Timer(CMultiLineToolTip& tip) : m_tip(tip) {}
    void Notify() override { m_tip.onTimer(); }

private:
    CMultiLineToolTip& m_tip;
};

// The tip's window: the lines from its top left, in the tip colours.
class CMultiLineToolTip::Window : public wxPopupWindow
{
public:
    Window(wxWindow* owner, CMultiLineToolTip& tip) : wxPopupWindow(owner, wxBORDER_SIMPLE), m_tip(tip)
    {
        SetName("CMultiLineToolTip");
        SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
        SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
        // Must step through the lines as display measures them: a blank line takes the height of
        // "W", and the start at (4, 2) is the border display adds with Inflate(4, 2).
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            dc.SetBackground(wxBrush(GetBackgroundColour()));
            dc.Clear();
            dc.SetFont(multiLineTipFont());
            dc.SetTextForeground(GetForegroundColour());
            int y = 2;
            for (const std::string& line : SplitLines(m_tip.m_text)) {
                const wxString text = wxString::FromUTF8(line);
                dc.DrawText(text, 4, y);
                y += dc.GetTextExtent(text.empty() ? wxString("W") : text).y;
            }
        });
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { m_tip.passClick(e.GetPosition()); });
    }

private:
    CMultiLineToolTip& m_tip;
};

// Hides the tip shown on a key, a button or the mouse leaving its square
// (the keyboard hook's and the captured mouse's part).
class CMultiLineToolTip::Filter : public wxEventFilter
{
public:
    // Returns Event_Skip on every path, so the event still reaches its normal handler. A left
    // click on the tip itself is left out here because the window's own handler passes it on and
    // then hides the tip.
    int FilterEvent(wxEvent& event) override
    {
        CMultiLineToolTip* tip = CMultiLineToolTip::s_current;
        if (!tip)
            return Event_Skip;
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_KEY_DOWN || type == wxEVT_KEY_UP || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN)
            tip->Hide();
        else if (type == wxEVT_LEFT_DOWN && event.GetEventObject() != tip->m_window.get())
            tip->Hide();
        else if (type == wxEVT_MOTION)
            tip->hideIfLeft(wxGetMousePosition());
        return Event_Skip;
    }
};

CMultiLineToolTip::CMultiLineToolTip() : m_timer(std::make_unique<Timer>(*this))
{
    if (!s_filter) {
        s_filter = new Filter;
        wxEvtHandler::AddFilter(s_filter);
    }
    ++s_count;
}

CMultiLineToolTip::~CMultiLineToolTip()
{
    DestroyWindow();
    // The last tip takes the filter away. It has to be unregistered before it is deleted, or the
    // toolkit would call a dead object on the next event.
    if (--s_count == 0 && s_filter) {
        wxEvtHandler::RemoveFilter(s_filter);
        delete s_filter;
        s_filter = nullptr;
    }
}

std::vector<std::string> CMultiLineToolTip::SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < text.size()) {
        // "a\n\nb" gives "a", "" and "b". For "a\n" the next start is 2, the text's size, so the
        // loop ends without an empty last line.
        const size_t end = text.find('\n', from);
        if (end == std::string::npos) {
            lines.push_back(text.substr(from));
            break;
        }
        lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

bool CMultiLineToolTip::Create(wxWindow* owner)
{
    m_owner = owner;
    if (!owner)
        return false;
    auto* window = new Window(owner, *this);
    window->SetSize(0, 0, 10, 10);
    m_window = window;
    return true;
}

void CMultiLineToolTip::Set(const wxPoint& point, const std::string& text)
{
    wxWindow* owner = m_owner.get();
    if (!m_bEnabled || !owner || !owner->GetClientRect().Contains(point))
        return;
    const wxPoint screen = owner->ClientToScreen(point);
    // Repeated offers of one point leave the running timer alone. Hide does not reset the anchor,
    // so a hidden tip is not armed again until a different point has been offered.
    if (screen == m_anchor)
        return;
    m_text = text;
    m_anchor = screen;
    m_timer->Stop();
    m_timer->StartOnce(kDelay);
}

void CMultiLineToolTip::onTimer()
{
    if (wxGetMousePosition() == m_anchor)
        display();
}

void CMultiLineToolTip::display()
{
    wxWindow* window = m_window.get();
    if (!window || !m_bEnabled || m_text.empty())
        return;
    if (s_current)
        s_current->Hide();
    int width = 0, height = 0;
    for (const std::string& line : SplitLines(m_text)) {
        int w = 0, h = 0;
        window->GetTextExtent(wxString::FromUTF8(line.empty() ? std::string("W") : line), &w, &h, nullptr, nullptr,
                              &multiLineTipFont());
        width = std::max(width, line.empty() ? 0 : w);
        height += h;
    }
    // With the anchor at (100, 100) and text of 60 by 30, the rectangle goes from (107, 109) to
    // (103, 107) sized 68 by 34, and ends at (113, 112).
    wxRect rect(m_anchor.x + 7, m_anchor.y + 9, width, height);
    rect.Inflate(4, 2);
    rect.Offset(kMarginX, kMarginY);
    window->SetSize(rect);
    window->Show();
    window->Raise();
    window->Refresh();
    // An anchor x of 100 keeps the tip up for x from 98 to 101.
    m_hover = wxRect(m_anchor.x - 2, m_anchor.y - 2, 4, 4);
    s_current = this;
}

void CMultiLineToolTip::hideIfLeft(const wxPoint& screen)
{
    // The square holds its left and top edges, not its right and bottom.
    if (!m_hover.Contains(screen))
        Hide();
}

void CMultiLineToolTip::passClick(const wxPoint& tipPoint)
{
    wxWindow* window = m_window.get();
    wxWindow* owner = m_owner.get();
    if (window && owner) {
        const wxPoint at = owner->ScreenToClient(window->ClientToScreen(tipPoint));
        // The event is queued as a copy, so this local may go out of scope, and the owner handles
        // the click after the tip has been hidden.
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        click.SetPosition(at);
        click.SetEventObject(owner);
        click.SetId(owner->GetId());
        owner->GetEventHandler()->AddPendingEvent(click);
    }
    Hide();
}

void CMultiLineToolTip::Hide()
{
    m_timer->Stop();
    if (wxWindow* window = m_window.get())
        window->Hide();
    // Hiding a tip that is not the current one must not disown the one that is showing.
    if (s_current == this)
        s_current = nullptr;
}

void CMultiLineToolTip::DestroyWindow()
{
    // Stops the timer and clears s_current first; the destructor comes through here, and the
    // filter would otherwise reach a destroyed tip.
    Hide();
    if (wxWindow* window = m_window.get())
        window->Destroy();
    m_window = nullptr;
}

bool CMultiLineToolTip::IsShown() const
{
    const wxWindow* window = m_window.get();
    return window && window->IsShown();
}

bool CMultiLineToolTip::IsTiming() const
{
    return m_timer->IsRunning();
}

void CPayLoadItemTip::ShowItem(const CPayLoadDrawItem& item, int offset, int windowX, int windowY)
{
    if (m_pDoc)
        Set(wxPoint(windowX, windowY), payloadpanes::ItemInfoText(payloadpanes::ItemInfoEntries(), *m_pDoc, item, offset));
}
