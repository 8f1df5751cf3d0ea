/*
 * Turns mouse, keyboard and focus events into one pressed look and one click event for a button
 * that a subclass paints. The handlers only change flags and ask for a repaint; OnPaint gathers
 * the flags through GetDrawState and hands them to PaintButton. A mouse press captures the
 * pointer, so the release is seen even outside the button, and a click is sent only when the
 * release lands inside. Two-step construction applies: the events are bound in Create, not in the
 * constructor.
 */
#include "common/OwnerDrawButton.h"

#include <wx/dcbuffer.h>
#include <wx/renderer.h>
#include <wx/settings.h>

int ButtonDrawState::RendererFlags() const
{
    int flags = selected ? int(wxCONTROL_PRESSED) : 0;
    if (disabled)
        flags |= wxCONTROL_DISABLED;
    if (hot)
        flags |= wxCONTROL_CURRENT;
    if (focused)
        flags |= wxCONTROL_FOCUSED;
    return flags;
}

COwnerDrawButton::COwnerDrawButton() = default;

bool COwnerDrawButton::Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                              const wxSize& size, long style, const wxString& name)
{
    // wxAutoBufferedPaintDC in OnPaint requires this background style; it also stops the system
    // erasing the background first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxControl::Create(parent, id, pos, size, style | wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE,
                           wxDefaultValidator, name))
        return false;
    SetLabel(label);
    Bind(wxEVT_PAINT, &COwnerDrawButton::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &COwnerDrawButton::OnLeftDown, this);
    // The second press of a quick pair arrives as a double click, not as a left-down; without this
    // binding it would give no click.
    Bind(wxEVT_LEFT_DCLICK, &COwnerDrawButton::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &COwnerDrawButton::OnLeftUp, this);
    Bind(wxEVT_MOTION, &COwnerDrawButton::OnMotion, this);
    Bind(wxEVT_ENTER_WINDOW, &COwnerDrawButton::OnEnterLeave, this);
    Bind(wxEVT_LEAVE_WINDOW, &COwnerDrawButton::OnEnterLeave, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &COwnerDrawButton::OnCaptureLost, this);
    Bind(wxEVT_KEY_DOWN, &COwnerDrawButton::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &COwnerDrawButton::OnKeyUp, this);
    Bind(wxEVT_SET_FOCUS, &COwnerDrawButton::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &COwnerDrawButton::OnFocus, this);
    return true;
}

COwnerDrawButton::~COwnerDrawButton()
{
    // wxWidgets does not allow a window to be destroyed while it still holds the mouse capture.
    if (HasCapture())
        ReleaseMouse();
}

void COwnerDrawButton::SetPushed(bool pushed)
{
    if (m_pushed != pushed) {
        m_pushed = pushed;
        Refresh(false);
    }
}

ButtonDrawState COwnerDrawButton::GetDrawState() const
{
    ButtonDrawState state;
    // A mouse press dragged off the button stops looking pressed, yet m_mouseDown stays set, so
    // dragging back presses it again.
    state.selected = (m_mouseDown && m_mouseInside) || m_keyDown || m_pushed;
    state.focused = HasFocus();
    state.disabled = !IsEnabled();
    state.hot = m_hot;
    return state;
}

void COwnerDrawButton::Click()
{
    wxCommandEvent event(wxEVT_BUTTON, GetId());
    event.SetEventObject(this);
    ProcessWindowEvent(event);
}

bool COwnerDrawButton::Enable(bool enable)
{
    if (!wxControl::Enable(enable))
        return false;
    if (!enable) {
        // Drops a press in progress: the later release finds the flags cleared and sends no click,
        // even if the button is enabled again by then.
        m_mouseDown = m_keyDown = false;
        if (HasCapture())
            ReleaseMouse();
    }
    Refresh(false);
    return true;
}

void COwnerDrawButton::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetFont(GetFont());
    PaintButton(dc, CRect(0, 0, size.x, size.y), GetDrawState());
}

void COwnerDrawButton::OnLeftDown(wxMouseEvent& event)
{
    if (!IsEnabled())
        return;
    if (AcceptsFocus())
        SetFocus();
    m_mouseDown = true;
    m_mouseInside = true;
    if (!HasCapture())
        CaptureMouse();
    Refresh(false);
    Update();
    event.Skip();
}

void COwnerDrawButton::OnLeftUp(wxMouseEvent& event)
{
    event.Skip();
    if (!m_mouseDown)
        return;
    m_mouseDown = false;
    if (HasCapture())
        ReleaseMouse();
    // The click is sent last, after the flag, the capture and the repaint are settled, so its
    // handler meets a button at rest.
    const bool clicked = GetClientRect().Contains(event.GetPosition());
    Refresh(false);
    if (clicked && IsEnabled())
        Click();
}

void COwnerDrawButton::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    if (!m_mouseDown)
        return;
    const bool inside = GetClientRect().Contains(event.GetPosition());
    if (inside != m_mouseInside) {
        m_mouseInside = inside;
        Refresh(false);
    }
}

void COwnerDrawButton::OnEnterLeave(wxMouseEvent& event)
{
    event.Skip();
    const bool hot = event.GetEventType() == wxEVT_ENTER_WINDOW;
    if (hot != m_hot) {
        m_hot = hot;
        Refresh(false);
    }
}

void COwnerDrawButton::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is already gone here, so it must not be released; the press ends without a
    // click.
    m_mouseDown = false;
    Refresh(false);
}

void COwnerDrawButton::OnKeyDown(wxKeyEvent& event)
{
    if (!IsEnabled() || event.HasAnyModifiers()) {
        event.Skip();
        return;
    }
    switch (event.GetKeyCode()) {
    case WXK_SPACE:
        // Holding Space repeats the key-down event; the flag lets just the first one count. The
        // click waits for OnKeyUp, whereas Return clicks at once.
        if (!m_keyDown) {
            m_keyDown = true;
            Refresh(false);
        }
        break;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        Click();
        break;
    default:
        event.Skip();
    }
}

void COwnerDrawButton::OnKeyUp(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_SPACE && m_keyDown) {
        m_keyDown = false;
        Refresh(false);
        if (IsEnabled())
            Click();
        return;
    }
    event.Skip();
}

void COwnerDrawButton::OnFocus(wxFocusEvent& event)
{
    // The key-up will go to another window, so a held Space is forgotten here and no click
    // follows.
    if (event.GetEventType() == wxEVT_KILL_FOCUS && m_keyDown)
        m_keyDown = false;
    Refresh(false);
    event.Skip();
}
