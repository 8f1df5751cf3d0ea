/*
 * Runs a drop-down list placed over a cell for as long as the cell is edited. The constructor
 * fills and sizes it, selects the initial text, takes the focus and opens the list. Losing the
 * focus, closing the list or pressing an ending key all lead to EndEdit, which sends the parent
 * one EVT_INPLACE_END_EDIT with the cell, text and item data, then hides the control and destroys
 * it later.
 */
#include "statreport/InPlaceList.h"

#include "platform/wx/Text.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>

using platform::wx::FromWx;
using platform::wx::ToWx;

wxDEFINE_EVENT(EVT_INPLACE_END_EDIT, CInPlaceEditEvent);

CInPlaceList::CInPlaceList(wxWindow* parent, const wxRect& rect, int row, int column, const CStringArray& texts,
                           const CDWordArray& itemData, const CString& initialText, UINT, int editable)
    : wxComboBox(parent, kControlId, wxEmptyString, rect.GetPosition(), wxDefaultSize, 0, nullptr,
                 editable ? wxCB_DROPDOWN : wxCB_READONLY),
      m_nRow(row), m_nColumn(column), m_strInitial(initialText)
{
    SetFont(parent->GetFont());
    // As wide as the widest entry (and at least the cell), as high as the
    // cell.
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    int width = 0;
    for (int i = 0; i < texts.GetSize(); ++i) {
        const DWORD data = i < itemData.GetSize() ? itemData[i] : 0;
        // The number itself is stored in the client data pointer, which points to nothing; EndEdit
        // casts it back. Entries beyond the end of itemData get 0.
        Append(ToWx(texts[i]), reinterpret_cast<void*>(static_cast<uintptr_t>(data)));
        width = std::max(width, dc.GetTextExtent(ToWx(texts[i]) + "  ").x + 4);
    }
    const int arrow = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    SetSize(rect.x, rect.y, std::max(rect.width, width + arrow), std::max(rect.height, GetBestSize().y));

    if (editable) {
        SetValue(ToWx(initialText));
        SelectAll();
    } else {
        // The match is case-sensitive; an initial text not among the entries leaves nothing
        // selected.
        const int at = FindString(ToWx(initialText), true);
        if (at != wxNOT_FOUND)
            SetSelection(at);
    }
    Bind(wxEVT_KILL_FOCUS, &CInPlaceList::OnKillFocus, this);
    Bind(wxEVT_CHAR_HOOK, &CInPlaceList::OnKeyDown, this);
    Bind(wxEVT_COMBOBOX_CLOSEUP, &CInPlaceList::OnCloseUp, this);
    SetFocus();
    Popup();
}

void CInPlaceList::EndEdit()
{
    // The parent's handler may move the focus and so call this again; m_bEnding stops that nested
    // call, and m_bEnded stops later ones, so the parent gets one event.
    if (m_bEnding || m_bEnded)
        return;
    m_bEnding = true;
    CInPlaceEditEvent event(EVT_INPLACE_END_EDIT, GetId());
    event.SetEventObject(this);
    event.m_nRow = m_nRow;
    event.m_nColumn = m_nColumn;
    event.m_strText = CString(FromWx(GetValue()));
    const int selected = GetSelection();
    // Typed text that matches no selected entry leaves m_nItemData at its initial value.
    if (selected != wxNOT_FOUND)
        event.m_nItemData = static_cast<long>(reinterpret_cast<uintptr_t>(GetClientData(static_cast<unsigned>(selected))));
    // Processed at once rather than queued, so the parent has dealt with the result before the
    // control is hidden.
    if (wxWindow* parent = GetParent())
        parent->GetEventHandler()->ProcessEvent(event);
    m_bEnding = false;
    m_bEnded = true;
    Hide();
    // Put off because this runs inside the control's own event handlers, which still use it.
    CallAfter([this] { Destroy(); });
}

void CInPlaceList::OnKillFocus(wxFocusEvent& event)
{
    event.Skip();
    // Focus moving into the list's own parts keeps it open.
    wxWindow* to = event.GetWindow();
    for (wxWindow* w = to; w; w = w->GetParent())
        if (w == this)
            return;
    EndEdit();
}

void CInPlaceList::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    switch (key) {
    case WXK_ESCAPE:
        // Escape ends editing through the same event as the other keys, so the initial text is put
        // back first for the parent to receive.
        SetValue(ToWx(m_strInitial));
        if (const int at = FindString(ToWx(m_strInitial), true); at != wxNOT_FOUND)
            SetSelection(at);
        // Set before EndEdit, so the key is already recorded while the parent handles the event.
        m_nLastKey = key;
        EndEdit();
        return;
    case WXK_TAB:
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        m_nLastKey = key;
        EndEdit();
        return;
    case WXK_UP:
    case WXK_DOWN:
    case WXK_LEFT:
    case WXK_RIGHT:
    case WXK_PAGEUP:
    case WXK_PAGEDOWN:
        // Arrows and page keys end editing only with Ctrl; alone they go on to the list to move
        // its selection.
        if (event.ControlDown()) {
            m_nLastKey = key;
            EndEdit();
            return;
        }
        break;
    default:
        break;
    }
    event.Skip();
}

void CInPlaceList::OnCloseUp(wxCommandEvent& event)
{
    event.Skip();
    // Closing the drop-down ends editing once the choice has settled.
    CallAfter([this] { EndEdit(); });
}
