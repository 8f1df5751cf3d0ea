// CSplitterBar: a thin bar between two sibling panes (side by side, or one
// above the other) that the user drags to move the border between them. The
// bar follows the mouse while dragged; on release it stops within the two
// panes' outer edges, the panes are laid out against it, and the parent is
// told once (EVT_SPLITTER_MOVED).
#pragma once

#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

// Sent (processed at once) to the parent after each completed drag.
wxDECLARE_EVENT(EVT_SPLITTER_MOVED, wxCommandEvent);

namespace splitterbar {

// The bar's rectangle for its panes: 2 * (frame / 2) across, centred on the
// first pane's right (or bottom) edge, as long as the first pane.
wxRect BarFor(const wxRect& first, bool horizontal, int frame);
// The panes laid out against the bar: each ends border pixels inside the
// bar, keeping its outer edge and its breadth; a pane the bar passed is
// squeezed to nothing.
void LayOutPanes(const wxRect& bar, bool horizontal, int border, wxRect& first, wxRect& second);
// The position the bar may take: first pane's outer edge to second pane's.
struct SLimits
{
    int minimum = 0;
    int maximum = 0;
    int Clamp(int position) const { return position < minimum ? minimum : position > maximum ? maximum : position; }
};
SLimits LimitsFor(const wxRect& first, const wxRect& second, bool horizontal);

} // namespace splitterbar

class CSplitterBar : public wxWindow
{
public:
    CSplitterBar() = default;
    CSplitterBar(wxWindow* parent, wxWindowID id, const wxRect& rect, bool horizontal);
    bool Create(wxWindow* parent, wxWindowID id, const wxRect& rect, bool horizontal);

    // The panes left of and right of the bar (or above and below): the bar
    // moves onto the first pane's edge and both are laid out against it.
    void SetPanes(wxWindow* first, wxWindow* second);

    bool IsHorizontal() const { return m_bHorizontal; }
    bool IsDragging() const { return m_bDragging; }
    splitterbar::SLimits GetLimits() const { return m_limits; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    // The mouse in the parent's client coordinates.
    wxPoint MouseInParent() const;
    // The bar moved to a position along its axis.
    void MoveTo(int position);
    void LayOutPanes();
    static int FrameSize(bool horizontal);
    static int BorderSize(bool horizontal);

    wxRect m_startRect;
    bool m_bDragging = false;
    wxWindow* m_pFirst = nullptr;
    wxWindow* m_pSecond = nullptr;
    splitterbar::SLimits m_limits;
    bool m_bHorizontal = false;
};
