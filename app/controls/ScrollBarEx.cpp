/*
 * Runs a scroll bar in the caller's own range of values while the wxScrollBar beneath counts from
 * 0. A scroll event reaches OnScroll, which turns it into an ERequest; NewPosition computes the
 * target from m_info, and Apply moves the thumb there. OnWheel takes the same path through Request
 * and then raises a line event for the parent. m_info.position is the starting point of the next
 * request, so whatever moves the thumb has to update it too.
 */
#include "app/controls/ScrollBarEx.h"

#include <algorithm>
#include <climits>

namespace scrollbarex {

// The stored maximum counts the page: 0 to 100 with page 10 is kept as 0 to 109, and NewPosition
// gets the highest position back as 109 - 10 + 1 = 100.
SScrollInfo RangeInfo(int minimum, int maximum, int page)
{
    SScrollInfo info;
    info.page = page == 0 ? 1 : page;
    info.minimum = minimum;
    // A range that ends within a page of the int's end is cut there.
    info.maximum = static_cast<int>(std::min<long long>(static_cast<long long>(maximum) + info.page - 1, INT_MAX));
    info.position = 0;
    return info;
}

// Up requests at the minimum, and down requests at the stored maximum, give nothing. Since that
// maximum counts the page, a LineDown at the highest position still gives a value: with 0 to 109
// and page 10, 100 becomes 101 and is clamped back to 100. A caller that needs to know whether the
// bar moved must therefore compare positions.
std::optional<int> NewPosition(const SScrollInfo& info, ERequest request, int trackPosition)
{
    int position = info.position;
    switch (request) {
    case ERequest::LineUp:
        if (position <= info.minimum)
            return std::nullopt;
        position -= 1;
        break;
    case ERequest::LineDown:
        if (position >= info.maximum)
            return std::nullopt;
        position += 1;
        break;
    case ERequest::PageUp:
        if (position <= info.minimum)
            return std::nullopt;
        // The sum is done in long long, since a position near the int's lower end minus a page
        // would overflow.
        position = static_cast<int>(std::max<long long>(static_cast<long long>(position) - info.page, info.minimum));
        break;
    case ERequest::PageDown:
        if (position >= info.maximum)
            return std::nullopt;
        position = static_cast<int>(std::min<long long>(static_cast<long long>(position) + info.page, info.maximum));
        break;
    case ERequest::Thumb:
        position = trackPosition;
        break;
    case ERequest::Top:
        position = info.minimum;
        break;
    case ERequest::Bottom:
        position = info.maximum;
        break;
    case ERequest::Other:
        break;
    }
    // The control keeps the thumb inside the range.
    const int highest = std::max(info.minimum, info.maximum - info.page + 1);
    // std::clamp needs its upper bound not below its lower one. A reversed range, or one cut at
    // INT_MAX, could put maximum - page + 1 below the minimum, so highest is raised to the minimum
    // first.
    return std::clamp(position, info.minimum, highest);
}

} // namespace scrollbarex

using scrollbarex::ERequest;

CScrollBarEx::CScrollBarEx(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, pos, size, style);
}

bool CScrollBarEx::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    if (!wxScrollBar::Create(parent, id, pos, size, style))
        return false;
    // The handlers are bound only once the control exists; a failed Create leaves none behind.
    Bind(wxEVT_SCROLL_LINEUP, &CScrollBarEx::OnScroll, this);
    Bind(wxEVT_SCROLL_LINEDOWN, &CScrollBarEx::OnScroll, this);
    Bind(wxEVT_SCROLL_PAGEUP, &CScrollBarEx::OnScroll, this);
    Bind(wxEVT_SCROLL_PAGEDOWN, &CScrollBarEx::OnScroll, this);
    Bind(wxEVT_SCROLL_THUMBTRACK, &CScrollBarEx::OnScroll, this);
    Bind(wxEVT_SCROLL_THUMBRELEASE, &CScrollBarEx::OnScroll, this);
    Bind(wxEVT_SCROLL_TOP, &CScrollBarEx::OnScroll, this);
    Bind(wxEVT_SCROLL_BOTTOM, &CScrollBarEx::OnScroll, this);
    Bind(wxEVT_MOUSEWHEEL, &CScrollBarEx::OnWheel, this);
    // One value and a page of one leave nothing to scroll until the owner sets a real range.
    SetRange(0, 0, 1);
    return true;
}

void CScrollBarEx::SetRange(int minimum, int maximum, int page)
{
    m_info = scrollbarex::RangeInfo(minimum, maximum, page);
    // The control gets a count of values, not a last value: -50 to 50 with page 10 is stored as
    // -50 to 59, so the count is 110 and the highest thumb position 100 stands for 50. The
    // difference can exceed an int, hence long long.
    const long long range = static_cast<long long>(m_info.maximum) - m_info.minimum + 1;
    SetScrollbar(0, m_info.page, static_cast<int>(std::min<long long>(range, INT_MAX)), m_info.page, true);
}

void CScrollBarEx::SetThumbPosition(int viewStart)
{
    // viewStart counts from 0, as the control does. The thumb is read back because the control may
    // have limited it, and m_info has to hold the place really taken.
    wxScrollBar::SetThumbPosition(viewStart);
    m_info.position = m_info.minimum + GetThumbPosition();
}

void CScrollBarEx::Apply(int position)
{
    m_info.position = position;
    // With minimum 10, position 15 is thumb position 5. This call also rewrites m_info.position
    // from the thumb.
    SetThumbPosition(position - m_info.minimum);
    Refresh();
}

void CScrollBarEx::Request(ERequest request, int trackPosition)
{
    if (const auto position = scrollbarex::NewPosition(m_info, request, trackPosition))
        Apply(*position);
}

void CScrollBarEx::OnScroll(wxScrollEvent& event)
{
    // OnWheel has already moved the bar for this event, so it only passes on to the parent.
    if (m_bRelaying) {
        event.Skip();
        return;
    }
    const wxEventType type = event.GetEventType();
    ERequest request = ERequest::Other;
    if (type == wxEVT_SCROLL_LINEUP)
        request = ERequest::LineUp;
    else if (type == wxEVT_SCROLL_LINEDOWN)
        request = ERequest::LineDown;
    else if (type == wxEVT_SCROLL_PAGEUP)
        request = ERequest::PageUp;
    else if (type == wxEVT_SCROLL_PAGEDOWN)
        request = ERequest::PageDown;
    else if (type == wxEVT_SCROLL_THUMBTRACK || type == wxEVT_SCROLL_THUMBRELEASE)
        request = ERequest::Thumb;
    else if (type == wxEVT_SCROLL_TOP)
        request = ERequest::Top;
    else if (type == wxEVT_SCROLL_BOTTOM)
        request = ERequest::Bottom;
    // The event's position counts from 0, so the minimum is added. The other requests start from
    // m_info.position and set the thumb outright, so a thumb the toolkit has already moved is not
    // stepped twice.
    if (request == ERequest::Thumb)
        Request(request, m_info.minimum + event.GetPosition());
    else if (request != ERequest::Other)
        Request(request);
    else
        m_info.position = m_info.minimum + GetThumbPosition();  // moved by the toolkit
    event.Skip();  // the parent reads the position afterwards
}

void CScrollBarEx::OnWheel(wxMouseEvent& event)
{
    if (!m_bWheelLines) {
        event.Skip();
        return;
    }
    // Towards the bar's end: a notch towards the user, or to the right (the
    // toolkit may report a notch over a horizontal bar on that axis).
    const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
    const int rotation = event.GetWheelRotation();
    // Parts of a notch add up: with a delta of 120, three turns of 50 make 150, which gives one
    // line and leaves 30. The vertical rotation is negated because it is positive away from the
    // user.
    m_nWheelRest += event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL ? rotation : -rotation;
    // The loop ends only because delta is above 0, which the fallback to 120 ensures.
    while (m_nWheelRest >= delta || m_nWheelRest <= -delta) {
        const bool down = m_nWheelRest > 0;
        m_nWheelRest += down ? -delta : delta;
        // At either end the request leaves the position as it was, and the parent then hears
        // nothing. The notch is used up all the same, so turning on against the end stores nothing
        // to undo later.
        const int before = m_info.position;
        Request(down ? ERequest::LineDown : ERequest::LineUp);
        if (m_info.position == before)
            continue;
        wxScrollEvent scrolled(down ? wxEVT_SCROLL_LINEDOWN : wxEVT_SCROLL_LINEUP, GetId(), GetThumbPosition(),
                               IsVertical() ? wxVERTICAL : wxHORIZONTAL);
        scrolled.SetEventObject(this);
        // The bar has moved already: its own handler must not move it again.
        m_bRelaying = true;
        // ProcessEvent returns after the handlers have run, so the flag covers this one event
        // only.
        GetEventHandler()->ProcessEvent(scrolled);
        m_bRelaying = false;
    }
}
