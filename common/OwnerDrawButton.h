// The push-button behaviour shared by the library's painted buttons.
//
// A painted push button takes the focus, shows itself pressed while the
// left button is held down over it (or Space is held, or its owner sets it
// pushed), and sends wxEVT_BUTTON with its identifier when a click or a key
// (Space, Return) completes. What it looks like is up to the subclass.
#pragma once

#include "platform/Geometry.h"

#include <wx/colour.h>
#include <wx/control.h>

namespace framlet {

// A colour reference (0x00BBGGRR) as a wx colour.
inline wxColour ColourFromRef(COLORREF c)
{
    return wxColour(GetRValue(c), GetGValue(c), GetBValue(c));
}

} // namespace framlet

// How a button is to be drawn this time.
struct ButtonDrawState
{
    bool selected = false;  // drawn pressed
    bool focused = false;   // has the keyboard focus
    bool disabled = false;
    bool hot = false;       // the pointer is over it

    // The flags of the native renderer's push-button face.
    int RendererFlags() const;
};

class COwnerDrawButton : public wxControl
{
public:
    COwnerDrawButton();
    bool Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos, const wxSize& size,
                long style, const wxString& name);
    ~COwnerDrawButton() override;

    // The pushed look set by the owner, apart from the mouse and keyboard.
    void SetPushed(bool pushed);
    bool GetPushed() const { return m_pushed; }

    // The state the next drawing uses.
    ButtonDrawState GetDrawState() const;

    // Sends wxEVT_BUTTON as a click does.
    void Click();

    bool Enable(bool enable = true) override;
    bool AcceptsFocus() const override { return IsEnabled() && IsShown(); }
    bool HasTransparentBackground() override { return false; }

protected:
    // Draws the whole button into rect (the client area).
    virtual void PaintButton(wxDC& dc, const CRect& rect, const ButtonDrawState& state) = 0;


private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnEnterLeave(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnFocus(wxFocusEvent& event);

    bool m_mouseDown = false;    // the left button went down on the button
    bool m_mouseInside = false;  // ... and the pointer is over it
    bool m_keyDown = false;      // Space is held
    bool m_pushed = false;
    bool m_hot = false;
};
