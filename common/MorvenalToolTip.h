// A tip window that a control owns. The control tells it, on every mouse
// move, where the mouse is (in the control's client coordinates) and which
// text belongs there; when the mouse rests on that spot for the delay, the
// tip shows beside it, broken into as many lines as the room right of the
// spot in the control needs. It disappears when the mouse leaves the spot, a
// key or mouse button is pressed, or another tip is shown: at most one tip
// is visible in the process.
//
//   CMorvenalToolTip tip;       // or a pointer the control owns
//   tip.Create(control);
//   tip.On(TRUE);
//   ... on each mouse move: tip.Set(point, textThere);
//
// The tip window is a wxPopupWindow named "CMorvenalToolTip", a child of the
// control: it goes with the control even when this object outlives it. One
// event filter, installed while tips exist, hides the tip shown when a key
// or button is pressed or the mouse leaves the spot.
#pragma once

#include "platform/CString.h"
#include "platform/Geometry.h"
#include "platform/Types.h"

#include <memory>
#include <vector>
#include <wx/weakref.h>
#include <wx/window.h>

class wxEventFilter;
class wxTimer;

class CMorvenalToolTip
{
public:
    // How a text is broken into lines.
    struct TipLayout
    {
        int lines = 1;       // at least 1, at most one per character
        int lineWidth = 0;   // the text's width shared among the lines
        int linePitch = 0;   // distance of one line from the next
    };

    CMorvenalToolTip();
    virtual ~CMorvenalToolTip();
    CMorvenalToolTip(const CMorvenalToolTip&) = delete;
    CMorvenalToolTip& operator=(const CMorvenalToolTip&) = delete;

    // Creates the (hidden) tip window for the control pParent.
    virtual BOOL Create(wxWindow* pParent);

    // Tips show only while on (off at first).
    void On(BOOL on) { m_bOn = on; }
    BOOL IsOn() const { return m_bOn; }

    // Distance of the tip from the resting point (10, 5 at first).
    void SetOffset(LONG x, LONG y);
    void SetOffset(CPoint offset) { SetOffset(offset.x, offset.y); }

    // The resting time before a tip shows, for all tips.
    static void SetDelay(short delay);

    // Offers the mouse position (client coordinates of the control) and the
    // text that belongs there. While on and inside the control, a point
    // other than the last one restarts the delay.
    void Set(CPoint point, const CString& text);

    // Hides the tip and stops the delay.
    void Hide();

    // Stops the delay and destroys the tip window.
    virtual BOOL DestroyWindow();

    // What a user sees.
    bool IsShown() const;
    bool IsTiming() const;
    wxWindow* GetTipWindow() const { return m_window.get(); }
    const std::vector<CString>& GetLines() const { return m_lines; }

    // Tips alive, the tip shown (or none), the delay in milliseconds (500
    // at first), and the event filter installed while tips exist.
    static short _count;
    static CMorvenalToolTip* _current;
    static short _delay;
    static wxEventFilter* _hookProc;

    // --- the arithmetic, reachable without a window ---
    // A text of textLength characters, textWidth x textHeight pixels, with
    // availableWidth pixels of room: textWidth / availableWidth + 1 lines
    // (1 when there is no room at all), each textHeight + 2 pixels apart.
    static TipLayout ComputeLayout(int textWidth, int textHeight, int textLength, int availableWidth);
    // The text cut into lines pieces of equal length in order; the last
    // piece also takes the characters left over.
    static std::vector<CString> SplitLines(const CString& text, int lines);
    // The rectangle moved to lie inside the screen area where it can.
    static wxRect KeepOnScreen(const wxRect& rect, const wxRect& screen);

protected:
    static void Initialise();
    void Display();

    // How the text is broken into lines (ComputeLayout here).
    virtual TipLayout LayoutText(int textWidth, int textHeight, int textLength, int availableWidth) const;
    // Where the text's rectangle starts, from the resting point, before the
    // tip's border and offset are added ((0, 0) here).
    virtual CPoint AnchorShift() const { return CPoint(0, 0); }

private:
    class Timer;
    friend class Timer;
    void OnTimer();

    wxWeakRef<wxWindow> m_pParent;
    CString m_text;
    LONG m_offsetX;
    LONG m_offsetY;
    CRect m_hotRect;
    CPoint m_point;          // screen coordinates
    CPoint m_clientPoint;    // the same in the control's client coordinates
    BOOL m_bCreated = FALSE;
    BOOL m_bOn = FALSE;
    std::unique_ptr<wxTimer> m_timer;

    wxWeakRef<wxWindow> m_window;
    std::vector<CString> m_lines;

    friend class CMorvenalToolTipFilter;
    // The filter's view: hide when the mouse is off the resting spot.
    void HideIfMouseLeft();
};
