// A list box whose entries the user reorders by dragging them with the
// right mouse button. Released over an entry, the dragged text takes that
// entry's place; released below the last entry, it goes to the end;
// released outside the list, the entry stays where it was.
#pragma once

#include <wx/listbox.h>

class CDragListBox : public wxListBox
{
public:
    CDragListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);

    // The entry being dragged; -1 when none.
    int GetDragIndex() const { return m_nDragIndex; }

    // The steps of a drag, at points in the list's client coordinates.
    void BeginDrag(const wxPoint& point);
    void EndDrag(const wxPoint& point);

private:
    void OnRightDown(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);

    int m_nDragIndex = -1;
};
