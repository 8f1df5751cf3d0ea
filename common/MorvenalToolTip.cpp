/*
 * Shows a short text beside the mouse once it has rested on one spot of a control. Set notes the
 * spot and its text and starts a one-shot timer; OnTimer compares that spot with the mouse's
 * position and, if they agree, calls Display, which breaks, measures, places and shows the text.
 * Display then records the tip in the static _current, through which an event filter shared by all
 * tips finds it and hides it again. Create has to supply the window first, since Display and Hide
 * return at once without it.
 */
#include "common/MorvenalToolTip.h"

#include "platform/wx/Text.h"

#include <algorithm>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/eventfilter.h>
#include <wx/popupwin.h>
#include <wx/settings.h>
#include <wx/timer.h>
#include <wx/utils.h>

short CMorvenalToolTip::_count = 0;
CMorvenalToolTip* CMorvenalToolTip::_current = nullptr;
short CMorvenalToolTip::_delay = 500;
wxEventFilter* CMorvenalToolTip::_hookProc = nullptr;

namespace {

constexpr LONG kDefaultOffsetX = 10;
constexpr LONG kDefaultOffsetY = 5;

// One font for all tips, made when the first tip shows.
const wxFont& TipFont()
{
    // Local rather than at namespace scope, because system fonts cannot be asked for before
    // wxWidgets has been initialised.
    static const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    return font;
}

// The tip's window: its lines, centred, in the system's tip colours.
class CMorvenalToolTipWindow : public wxPopupWindow
{
public:
    explicit CMorvenalToolTipWindow(wxWindow* parent) : wxPopupWindow(parent, wxBORDER_SIMPLE)
    {
        SetName("CMorvenalToolTip");
        SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
        SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
        Bind(wxEVT_PAINT, &CMorvenalToolTipWindow::OnPaint, this);
    }

    void SetLines(const std::vector<CString>& lines, int pitch)
    {
        m_lines.clear();
        for (const CString& line : lines)
            m_lines.push_back(platform::wx::ToWx(line.str()));
        m_pitch = pitch;
        Refresh();
    }

private:
    void OnPaint(wxPaintEvent&)
    {
        wxPaintDC dc(this);
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
        dc.SetFont(TipFont());
        dc.SetTextForeground(GetForegroundColour());
        const int middle = GetClientSize().x / 2;
        for (size_t k = 0; k < m_lines.size(); ++k) {
            const wxSize extent = dc.GetTextExtent(m_lines[k]);
            // With a pitch of 15 the third line (k = 2) starts at y = 1 + 30 = 31; a text 40 wide
            // in a window 100 wide starts at x = 50 - 20 = 30.
            dc.DrawText(m_lines[k], middle - extent.x / 2, 1 + m_pitch * static_cast<int>(k));
        }
    }

    std::vector<wxString> m_lines;
    int m_pitch = 15;
};

} // namespace

// Hides the tip shown when a key or mouse button is pressed anywhere in the
// program, when the mouse moves off the resting spot, or when the program
// loses the focus; every event then goes on as usual.
class CMorvenalToolTipFilter : public wxEventFilter
{
public:
    int FilterEvent(wxEvent& event) override
    {
        // A tip still waiting out its delay is not yet _current, so these events leave its timer
        // alone.
        CMorvenalToolTip* tip = CMorvenalToolTip::_current;
        if (!tip)
            return Event_Skip;
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_KEY_DOWN || type == wxEVT_KEY_UP || type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN ||
            type == wxEVT_MIDDLE_DOWN)
            tip->Hide();
        else if (type == wxEVT_MOTION || type == wxEVT_LEAVE_WINDOW)
            tip->HideIfMouseLeft();
        else if (type == wxEVT_ACTIVATE_APP && !static_cast<wxActivateEvent&>(event).GetActive())
            tip->Hide();
        return Event_Skip;
    }
};

// The tip owns its timer through m_timer, so the reference held here does not outlive the tip.
class CMorvenalToolTip::Timer : public wxTimer
{
public:
    explicit Timer(CMorvenalToolTip& tip) : m_tip(tip) {}
    void Notify() override { m_tip.OnTimer(); }

private:
    CMorvenalToolTip& m_tip;
};

// --- arithmetic ----------------------------------------------------------------------

CMorvenalToolTip::TipLayout CMorvenalToolTip::ComputeLayout(int textWidth, int textHeight, int textLength,
                                                            int availableWidth)
{
    TipLayout layout;
    // Whole-number division plus one: a text 250 wide with room for 100 gets 2 + 1 = 3 lines of
    // 83. An exact fit also gets the extra line, 200 in 100 giving 3.
    layout.lines = availableWidth > 0 ? std::max(textWidth, 0) / availableWidth + 1 : 1;
    // The upper bound is kept at 1 or more for an empty text, because std::clamp needs its bounds
    // in order.
    layout.lines = std::clamp(layout.lines, 1, std::max(textLength, 1));
    layout.lineWidth = std::max(textWidth, 0) / layout.lines;
    layout.linePitch = textHeight + 2;
    return layout;
}

std::vector<CString> CMorvenalToolTip::SplitLines(const CString& text, int lines)
{
    const int length = text.GetLength();
    lines = std::clamp(lines, 1, std::max(length, 1));
    // Cuts fall by count, not at spaces: 10 characters in 3 lines give pieces of 3, 3 and 4. An
    // empty text gives one empty piece.
    const int piece = length / lines;
    std::vector<CString> out;
    for (int k = 0; k < lines; ++k)
        out.push_back(k + 1 < lines ? text.Mid(k * piece, piece) : text.Mid(k * piece));
    return out;
}

wxRect CMorvenalToolTip::KeepOnScreen(const wxRect& rect, const wxRect& screen)
{
    wxRect r = rect;
    if (screen.IsEmpty())
        return r;
    // GetRight is the last pixel inside, hence the + 1: on a screen 1920 wide starting at 0, a tip
    // 100 wide at x = 1900 moves to 1919 - 100 + 1 = 1820.
    if (r.GetRight() > screen.GetRight())
        r.x = screen.GetRight() - r.width + 1;
    if (r.GetBottom() > screen.GetBottom())
        r.y = screen.GetBottom() - r.height + 1;
    // Done last so that a tip larger than the screen keeps its left and top edges visible and
    // overflows at the other side.
    r.x = std::max(r.x, screen.x);
    r.y = std::max(r.y, screen.y);
    return r;
}

// --- the tip -----------------------------------------------------------------------------

CMorvenalToolTip::CMorvenalToolTip()
    : m_offsetX(kDefaultOffsetX), m_offsetY(kDefaultOffsetY), m_timer(std::make_unique<Timer>(*this))
{
    Initialise();
    ++_count;
}

CMorvenalToolTip::~CMorvenalToolTip()
{
    DestroyWindow();
    if (_current == this)
        _current = nullptr;
    // The last tip takes the filter out of wxWidgets' list before deleting it, as that list holds
    // a plain pointer. Clearing _hookProc lets a later tip install a new one.
    if (--_count == 0 && _hookProc) {
        wxEvtHandler::RemoveFilter(_hookProc);
        delete _hookProc;
        _hookProc = nullptr;
    }
}

void CMorvenalToolTip::Initialise()
{
    if (!_hookProc) {
        _hookProc = new CMorvenalToolTipFilter;
        wxEvtHandler::AddFilter(_hookProc);
    }
}

BOOL CMorvenalToolTip::Create(wxWindow* pParent)
{
    m_pParent = pParent;
    m_bCreated = FALSE;
    if (pParent) {
        auto* window = new CMorvenalToolTipWindow(pParent);
        // A placeholder size; Display sets the real one each time.
        window->SetSize(0, 0, 10, 10);
        m_window = window;
        m_bCreated = TRUE;
    }
    return m_bCreated;
}

void CMorvenalToolTip::SetOffset(LONG x, LONG y)
{
    m_offsetX = x;
    m_offsetY = y;
}

void CMorvenalToolTip::SetDelay(short delay)
{
    // Read when Set starts the timer, so a delay already running keeps its old length.
    _delay = delay;
}

void CMorvenalToolTip::Set(CPoint point, const CString& text)
{
    wxWindow* parent = m_pParent.get();
    if (!m_bOn || !parent || !parent->GetClientRect().Contains(point.x, point.y))
        return;
    const wxPoint screen = parent->ClientToScreen(wxPoint(point.x, point.y));
    // An unchanged spot neither restarts the delay nor replaces the text. It also means that a tip
    // hidden by a key press stays away until the mouse moves.
    if (screen.x == m_point.x && screen.y == m_point.y)
        return;
    m_text = text;
    m_point = CPoint(screen.x, screen.y);
    m_clientPoint = point;
    m_timer->Stop();
    // At least 1, because wxTimer takes an interval of -1 to mean the previous one.
    m_timer->StartOnce(std::max<int>(_delay, 1));
}

void CMorvenalToolTip::OnTimer()
{
    m_timer->Stop();
    // The mouse may have left the control during the delay, in which case Set was not given the
    // new position.
    const wxPoint mouse = wxGetMousePosition();
    if (mouse.x == m_point.x && mouse.y == m_point.y)
        Display();
}

CMorvenalToolTip::TipLayout CMorvenalToolTip::LayoutText(int textWidth, int textHeight, int textLength,
                                                         int availableWidth) const
{
    return ComputeLayout(textWidth, textHeight, textLength, availableWidth);
}

void CMorvenalToolTip::Display()
{
    auto* window = static_cast<CMorvenalToolTipWindow*>(m_window.get());
    wxWindow* parent = m_pParent.get();
    // Checked again after the delay: the tip may have been switched off meanwhile, or the control
    // destroyed, which empties the weak references.
    if (!m_bCreated || !window || !parent || !m_bOn || m_text.IsEmpty())
        return;
    if (_current)
        _current->Hide();

    const wxString text = platform::wx::ToWx(m_text.str());
    int width = 0, height = 0;
    window->GetTextExtent(text, &width, &height, nullptr, nullptr, &TipFont());
    // The room right of the resting spot inside the control.
    const int available = parent->GetClientSize().x - m_clientPoint.x;
    const TipLayout layout = LayoutText(width, height, m_text.GetLength(), available);
    // The height below uses layout.lines while SplitLines clamps its count, so an override of
    // LayoutText must return between 1 and the text's length for the two to agree.
    m_lines = SplitLines(m_text, layout.lines);
    // Pieces of a proportional font differ in width: fit the widest.
    int lineWidth = layout.lineWidth;
    for (const CString& line : m_lines) {
        int w = 0;
        window->GetTextExtent(platform::wx::ToWx(line.str()), &w, nullptr, nullptr, nullptr, &TipFont());
        lineWidth = std::max(lineWidth, w);
    }
    window->SetLines(m_lines, layout.linePitch);

    const CPoint shift = AnchorShift();
    wxRect rect(m_point.x + shift.x, m_point.y + shift.y, lineWidth, layout.linePitch * layout.lines);
    // With the default offset and no shift, a spot at (500, 300) puts the corner at (500 - 4 + 10,
    // 300 - 2 + 5) = (506, 303), and the window is 8 wider and 4 taller than the text.
    rect.Inflate(4, 2);
    rect.Offset(m_offsetX, m_offsetY);
    const int display = wxDisplay::GetFromPoint(wxPoint(m_point.x, m_point.y));
    if (display != wxNOT_FOUND)
        rect = KeepOnScreen(rect, wxDisplay(static_cast<unsigned>(display)).GetClientArea());
    window->SetSize(rect);
    window->Show();
    window->Raise();

    // Two pixels of tolerance around the spot keep a slight tremor of the mouse from hiding the
    // tip.
    m_hotRect = CRect(m_point.x - 2, m_point.y - 2, m_point.x + 2, m_point.y + 2);
    _current = this;
}

void CMorvenalToolTip::HideIfMouseLeft()
{
    // The filter passes on motion from any window, whose event coordinates are relative to that
    // window, so the screen position is asked for instead.
    const wxPoint mouse = wxGetMousePosition();
    if (!m_hotRect.PtInRect(CPoint(mouse.x, mouse.y)))
        Hide();
}

void CMorvenalToolTip::Hide()
{
    if (!m_bCreated)
        return;
    // The window may already have gone with its control; the timer and _current are still reset.
    if (wxWindow* window = m_window.get())
        window->Hide();
    m_timer->Stop();
    if (_current == this)
        _current = nullptr;
}

BOOL CMorvenalToolTip::DestroyWindow()
{
    m_timer->Stop();
    if (_current == this)
        _current = nullptr;
    if (wxWindow* window = m_window.get())
        window->Destroy();
    // Cleared along with m_bCreated so that a second call finds nothing to destroy and Create can
    // make a new window.
    m_window = nullptr;
    m_bCreated = FALSE;
    return TRUE;
}

bool CMorvenalToolTip::IsShown() const
{
    const wxWindow* window = m_window.get();
    return window && window->IsShown();
}

bool CMorvenalToolTip::IsTiming() const
{
    return m_timer->IsRunning();
}
