/*
 * Moves the border between two panes by dragging a bar that lies over their common edge. The
 * functions in splitterbar compute rectangles only; CSplitterBar applies them to the windows.
 * SetPanes places the bar, lays out the panes and then takes the limits from them. During a drag
 * OnMotion moves just the bar, and OnLeftUp resizes the panes and tells the parent. Positions are
 * in the parent's client coordinates throughout.
 */
#include "app/controls/SplitterBar.h"

#include <algorithm>
#include <wx/dcclient.h>
#include <wx/settings.h>

wxDEFINE_EVENT(EVT_SPLITTER_MOVED, wxCommandEvent);

namespace splitterbar {

// The halving makes the breadth even, so the bar is centred exactly: a frame of 5 gives 4.
// GetRight() is the last pixel inside, hence the + 1: a first pane at x 0, 100 wide, gets a bar at
// 100 - 2 = 98, covering 98 to 101.
wxRect BarFor(const wxRect& first, bool horizontal, int frame)
{
    const int across = 2 * (frame / 2);
    if (horizontal)
        return wxRect(first.x, first.GetBottom() + 1 - across / 2, first.width, across);
    return wxRect(first.GetRight() + 1 - across / 2, first.y, across, first.height);
}

// For a bar at x 98, 4 wide, with border 1 and panes from 0 to 200, the first pane becomes 98 + 1
// - 0 = 99 wide; the second starts at 102 - 1 = 101 and is 200 - 101 = 99 wide.
void LayOutPanes(const wxRect& bar, bool horizontal, int border, wxRect& first, wxRect& second)
{
    if (horizontal) {
        first.height = bar.y + border - first.y;
        // The outer edge is read before second.y changes, because GetBottom() is computed from y
        // and height.
        const int bottom = second.GetBottom() + 1;
        second.y = bar.GetBottom() + 1 - border;
        second.height = std::max(bottom - second.y, 0);
        first.height = std::max(first.height, 0);
    } else {
        first.width = bar.x + border - first.x;
        const int right = second.GetRight() + 1;
        second.x = bar.GetRight() + 1 - border;
        second.width = std::max(right - second.x, 0);
        first.width = std::max(first.width, 0);
    }
}

SLimits LimitsFor(const wxRect& first, const wxRect& second, bool horizontal)
{
    if (horizontal)
        return SLimits{first.y, second.GetBottom() + 1};
    return SLimits{first.x, second.GetRight() + 1};
}

} // namespace splitterbar

CSplitterBar::CSplitterBar(wxWindow* parent, wxWindowID id, const wxRect& rect, bool horizontal)
{
    Create(parent, id, rect, horizontal);
}

bool CSplitterBar::Create(wxWindow* parent, wxWindowID id, const wxRect& rect, bool horizontal)
{
    m_bHorizontal = horizontal;
    if (!wxWindow::Create(parent, id, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE))
        return false;
    m_startRect = GetRect();
    // The panes reach under the bar by the border, so it has to lie above its siblings.
    Raise();
    const wxSize client = parent->GetClientSize();
    // Until SetPanes is given both panes, the bar may travel over the parent's whole client area.
    m_limits = horizontal ? splitterbar::SLimits{0, client.y} : splitterbar::SLimits{0, client.x};
    SetCursor(wxCursor(horizontal ? wxCURSOR_SIZENS : wxCURSOR_SIZEWE));
    Bind(wxEVT_PAINT, &CSplitterBar::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CSplitterBar::OnLeftDown, this);
    Bind(wxEVT_MOTION, &CSplitterBar::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &CSplitterBar::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CSplitterBar::OnCaptureLost, this);
    return true;
}

int CSplitterBar::FrameSize(bool horizontal)
{
    const int size = wxSystemSettings::GetMetric(horizontal ? wxSYS_FRAMESIZE_Y : wxSYS_FRAMESIZE_X);
    // GetMetric gives -1 for a metric the platform lacks. A size of 1 is replaced as well, since
    // BarFor would make it a bar of 2 * (1 / 2) = 0 pixels.
    return size > 1 ? size : 4;
}

int CSplitterBar::BorderSize(bool horizontal)
{
    const int size = wxSystemSettings::GetMetric(horizontal ? wxSYS_BORDER_X : wxSYS_BORDER_Y);
    return size > 0 ? size : 1;
}

void CSplitterBar::SetPanes(wxWindow* first, wxWindow* second)
{
    m_pFirst = first;
    m_pSecond = second;
    // With either pane null the bar stays where it is, and LayOutPanes does nothing.
    if (!first || !second)
        return;
    SetSize(splitterbar::BarFor(first->GetRect(), m_bHorizontal, FrameSize(m_bHorizontal)));
    LayOutPanes();
    // Drags do not recompute the limits, so a pane squeezed to nothing can be opened again. Code
    // that resizes the panes itself has to call SetPanes again for the bar and limits to follow.
    m_limits = splitterbar::LimitsFor(first->GetRect(), second->GetRect(), m_bHorizontal);
}

void CSplitterBar::LayOutPanes()
{
    if (!m_pFirst || !m_pSecond)
        return;
    wxRect first = m_pFirst->GetRect();
    wxRect second = m_pSecond->GetRect();
    splitterbar::LayOutPanes(GetRect(), m_bHorizontal, BorderSize(m_bHorizontal), first, second);
    m_pFirst->SetSize(first);
    m_pSecond->SetSize(second);
    GetParent()->Refresh();
}

void CSplitterBar::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(wxPoint(0, 0), size);
    // A raised frame: highlight top and left, shadow bottom and right.
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
    dc.DrawLine(0, 0, size.x, 0);
    dc.DrawLine(0, 0, 0, size.y);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    // DrawLine leaves out its end point, so size.x reaches the last column, while the line itself
    // must lie at size.y - 1 to be inside.
    dc.DrawLine(0, size.y - 1, size.x, size.y - 1);
    dc.DrawLine(size.x - 1, 0, size.x - 1, size.y);
}

wxPoint CSplitterBar::MouseInParent() const
{
    // The mouse event's own position is relative to the bar, which moves during the drag; the
    // parent's coordinates stay still.
    return GetParent()->ScreenToClient(wxGetMousePosition());
}

void CSplitterBar::MoveTo(int position)
{
    if (m_bHorizontal)
        Move(m_startRect.x, position);
    else
        Move(position, m_startRect.y);
}

void CSplitterBar::OnLeftDown(wxMouseEvent& event)
{
    // Only a press on the bar itself starts a drag.
    if (!wxRect(GetClientSize()).Contains(event.GetPosition()))
        return;
    // Capture keeps motion and release coming here when the mouse leaves the thin bar.
    if (!HasCapture())
        CaptureMouse();
    m_bDragging = true;
    // Kept for OnCaptureLost, which puts the bar back here, and for MoveTo, which takes the
    // coordinate across the axis from it.
    m_startRect = GetRect();
}

void CSplitterBar::OnMotion(wxMouseEvent& event)
{
    if (!m_bDragging || !event.LeftIsDown()) {
        event.Skip();
        return;
    }
    const wxPoint at = MouseInParent();
    MoveTo(m_limits.Clamp(m_bHorizontal ? at.y : at.x));
}

void CSplitterBar::OnLeftUp(wxMouseEvent& event)
{
    if (m_bDragging) {
        const wxPoint at = MouseInParent();
        MoveTo(m_limits.Clamp(m_bHorizontal ? at.y : at.x));
        Refresh();
        // Capture and dragging state end before the parent is told, so its handler runs with the
        // mouse free and IsDragging() false. The panes are laid out first too, so it reads their
        // final sizes.
        if (HasCapture())
            ReleaseMouse();
        m_bDragging = false;
        LayOutPanes();
        wxCommandEvent moved(EVT_SPLITTER_MOVED, GetId());
        moved.SetEventObject(this);
        GetParent()->GetEventHandler()->ProcessEvent(moved);
    }
    event.Skip();
}

void CSplitterBar::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The drag ends where it stands, without moving the panes.
    m_bDragging = false;
    // The bar returns to where the drag began, so it again matches the panes, which were not
    // resized. The parent gets no EVT_SPLITTER_MOVED.
    MoveTo(m_bHorizontal ? m_startRect.y : m_startRect.x);
}
