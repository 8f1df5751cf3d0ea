// CInPlaceList: the drop-down list a grid opens over one of its cells to
// let the user pick the cell's value. It ends editing when it loses the
// focus or closes up: it tells its parent (EVT_INPLACE_END_EDIT, from
// control id 7) the cell, the text shown and the item data of the chosen
// entry, then hides and destroys itself. Escape restores the initial text;
// Tab, Enter, and with Ctrl the arrow and page keys, end editing too, and
// the list remembers which key did.
#pragma once

#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Types.h"

#include <wx/combobox.h>
#include <wx/event.h>

// What an in-place list reports when editing ends.
class CInPlaceEditEvent : public wxCommandEvent
{
public:
    CInPlaceEditEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxCommandEvent(type, id) {}
    wxEvent* Clone() const override { return new CInPlaceEditEvent(*this); }

    int m_nRow = -1;
    int m_nColumn = -1;
    CString m_strText;
    // The chosen entry's item data; -1 when no entry is chosen.
    long m_nItemData = -1;
};

wxDECLARE_EXPORTED_EVENT(, EVT_INPLACE_END_EDIT, CInPlaceEditEvent);

class CInPlaceList : public wxComboBox
{
public:
    static constexpr int kControlId = 7;

    // A list over rect (in the parent's client coordinates) for the cell at
    // row and column, filled with the texts and their item data. Editable:
    // a field the user may type into, its text selected; otherwise a list
    // only, on the entry equal to initialText. Either drops down at once.
    // firstChar is not used.
    CInPlaceList(wxWindow* parent, const wxRect& rect, int row, int column, const CStringArray& texts,
                 const CDWordArray& itemData, const CString& initialText, UINT firstChar, int editable);

    // Reports the shown text and the chosen entry to the parent (once),
    // then hides the list and destroys it once the event is handled.
    void EndEdit();
    // The key that ended editing (WXK_TAB, WXK_RETURN, WXK_ESCAPE, an arrow
    // or page key); 0 when none did.
    int GetLastKey() const { return m_nLastKey; }
    int GetRow() const { return m_nRow; }
    int GetColumn() const { return m_nColumn; }

private:
    void OnKillFocus(wxFocusEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnCloseUp(wxCommandEvent& event);

    int m_nRow;
    int m_nColumn;
    CString m_strInitial;
    int m_nLastKey = 0;
    bool m_bEnding = false;
    bool m_bEnded = false;
};
