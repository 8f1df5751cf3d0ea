#include "app/controls/DragListBox.h"

CDragListBox::CDragListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxListBox(parent, id, pos, size, 0, nullptr, wxLB_SINGLE)
{
    Bind(wxEVT_RIGHT_DOWN, &CDragListBox::OnRightDown, this);
    Bind(wxEVT_RIGHT_UP, &CDragListBox::OnRightUp, this);
    Bind(wxEVT_MOTION, &CDragListBox::OnMouseMove, this);
}

void CDragListBox::BeginDrag(const wxPoint& point)
{
    m_nDragIndex = HitTest(point);
    if (m_nDragIndex == wxNOT_FOUND) {
        m_nDragIndex = -1;
        return;
    }
    SetCursor(wxCursor(wxCURSOR_SIZENS));
}

void CDragListBox::EndDrag(const wxPoint& point)
{
    if (m_nDragIndex < 0)
        return;
    const int from = m_nDragIndex;
    m_nDragIndex = -1;
    SetCursor(wxNullCursor);
    // Outside the list the drag is given up: the entry stays.
    if (!GetClientRect().Contains(point))
        return;
    const int over = HitTest(point);
    const wxString text = GetString(unsigned(from));
    Delete(unsigned(from));
    if (over != wxNOT_FOUND && unsigned(over) <= GetCount())
        Insert(text, unsigned(over));
    else
        Append(text);
}

void CDragListBox::OnRightDown(wxMouseEvent& event)
{
    // The list's own widget holds the pointer while a button is down, so the
    // release comes back here without a capture of ours.
    BeginDrag(event.GetPosition());
}

void CDragListBox::OnMouseMove(wxMouseEvent& event)
{
    if (m_nDragIndex >= 0)
        SetCursor(wxCursor(wxCURSOR_SIZENS));
    event.Skip();
}

void CDragListBox::OnRightUp(wxMouseEvent& event)
{
    EndDrag(event.GetPosition());
}
