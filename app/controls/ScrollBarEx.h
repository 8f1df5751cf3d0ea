// CScrollBarEx: a scroll bar that moves its own thumb for every scroll
// request (line, page, thumb, top and bottom), so that its parent only
// reads the position afterwards. Ranges start anywhere; the thumb is a page
// long and the highest position is the range's maximum.
#pragma once

#include <optional>
#include <wx/scrolbar.h>

namespace scrollbarex {

// What the control holds: its first and last value (the last counting the
// page: maximum + page - 1), its page and its position.
struct SScrollInfo
{
    int minimum = 0;
    int maximum = 0;
    int page = 1;
    int position = 0;
};

enum class ERequest
{
    LineUp,
    LineDown,
    PageUp,
    PageDown,
    Thumb,    // thumb dragged or dropped: the tracking position
    Top,
    Bottom,
    Other
};

// The information SetRange(min, max, page) sets: page 0 is taken as 1.
SScrollInfo RangeInfo(int minimum, int maximum, int page);
// The position after a request, kept within minimum and maximum - page + 1
// as the control keeps it; nothing when the request does nothing.
std::optional<int> NewPosition(const SScrollInfo& info, ERequest request, int trackPosition);

} // namespace scrollbarex

class CScrollBarEx : public wxScrollBar
{
public:
    CScrollBarEx() = default;
    CScrollBarEx(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = wxSB_HORIZONTAL);
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxSB_HORIZONTAL);

    void SetRange(int minimum, int maximum, int page);
    void SetRange(int minimum, int maximum) { SetRange(minimum, maximum, 5); }
    // The thumb moved by the program: the position the next request starts
    // from follows it.
    void SetThumbPosition(int viewStart) override;
    // The position in the range's terms.
    int GetScrollPos() const { return m_info.minimum + GetThumbPosition(); }
    // The window's own scroll bars' positions, by orientation.
    using wxScrollBar::GetScrollPos;
    const scrollbarex::SScrollInfo& GetScrollInfo() const { return m_info; }

    // Carries out a scroll request as the control's own scrolling does.
    void Request(scrollbarex::ERequest request, int trackPosition = 0);

    // Each notch of the mouse wheel over the bar becomes one line request
    // (towards the end for a notch towards the user or to the right), heard
    // by the parent as a line event; off, the toolkit moves the bar by its
    // own measure.
    void SetWheelStepsLines(bool on) { m_bWheelLines = on; }

private:
    void OnScroll(wxScrollEvent& event);
    void OnWheel(wxMouseEvent& event);
    void Apply(int position);

    scrollbarex::SScrollInfo m_info;
    bool m_bWheelLines = false;
    // The wheel's turn not yet a whole notch (smooth wheels).
    int m_nWheelRest = 0;
    // A line event the wheel raised is passing through the bar's handlers.
    bool m_bRelaying = false;
};
