// CAutoHideRule: when an unpinned project bar hides itself. Every mouse
// event of the program passes through it while the bar is shown: a press
// on the bar's own border is swallowed (the bar stays), a press elsewhere
// hides the bar at once, and 21 mouse events in a row outside the bar hide
// it too; an event inside the bar starts the count again. A pinned bar lets
// everything through.
#pragma once

class CAutoHideRule
{
public:
    static constexpr int kOutsideLimit = 21;

    enum EMouse
    {
        // A press on a window's border or caption.
        BORDER_PRESS,
        // A left press in a window's client area.
        LEFT_PRESS,
        // Any other mouse event.
        OTHER
    };
    enum EVerdict
    {
        PASS,
        SWALLOW,
        HIDE_AND_PASS
    };

    void SetPinned(bool pinned) { m_bPinned = pinned; }
    bool IsPinned() const { return m_bPinned; }
    int GetOutsideCount() const { return m_nOutside; }

    // What to do with one mouse event; `onBar` says whether it is inside the
    // bar (for a border press: on the bar's own frame). Hiding clears the
    // count.
    EVerdict OnMouse(EMouse kind, bool onBar);

private:
    bool m_bPinned = false;
    int m_nOutside = 0;
};
