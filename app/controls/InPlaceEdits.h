// Small editor windows that open over a cell, and the main frame's status
// bar with its drop-menu button.
//
// CGridInPlaceEdit opens over a grid cell: it filters keys by entry type,
// grows with its text and reports the edited text and the key that ended
// the edit to its owner. CCellEdit opens over a list cell and reports its
// text (none after Escape). Both destroy themselves when the edit ends.
// CDropMenuStatusBar hosts a drop-menu button over one of its panes.
#pragma once

#include "common/MorvenalEdit.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <vector>
#include <wx/event.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

class CXDropMenuBtn;

// The end of an in-place edit, sent to the owner (the grid or the list's
// parent) with the editor's id.
class CCellEditEvent : public wxCommandEvent
{
public:
    CCellEditEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxCommandEvent(type, id) {}
    wxEvent* Clone() const override { return new CCellEditEvent(*this); }

    int m_nRow = 0;       // grid row, or list item
    int m_nColumn = 0;    // grid column, or list sub-item
    CString m_strText;
    bool m_bHasText = true;  // false: the list edit ended with Escape
    int m_nLastKey = 0;   // the key that ended a grid edit; 0 focus lost
};
wxDECLARE_EVENT(EVT_GRID_END_LABEL_EDIT, CCellEditEvent);
wxDECLARE_EVENT(EVT_LIST_END_LABEL_EDIT, CCellEditEvent);

namespace inplace {
// The key codes of the first character that started an edit.
constexpr int kLeftButton = 1;
constexpr int kBackspace = 8;
constexpr int kTab = 9;
constexpr int kEnter = 13;
constexpr int kEscape = 27;

enum class EStart
{
    CaretAtEnd,       // a click or Enter
    DeleteLast,       // Backspace
    SelectAll,        // Tab and the keys from the space bar to the down arrow
    ReplaceWithChar,  // any other character: it replaces the text
};
EStart StartOf(int firstChar);
// The text right after the edit started, and whether arrows end the edit.
CString StartText(const CString& initial, int firstChar, int entryType);
bool ExitsOnArrows(int firstChar);
} // namespace inplace

class CGridInPlaceEdit : public CMorvenalEdit
{
public:
    CGridInPlaceEdit(wxWindow* parent, const wxRect& rect, long style, int id, int row, int column,
                     const CString& initialText, int firstChar, int entryType, int limit);

    int GetRow() const { return m_nRow; }
    int GetColumn() const { return m_nColumn; }
    bool ExitOnArrows() const { return m_bExitOnArrows; }
    // Ends the edit: reports the text and the last key, then the window
    // goes. A second call does nothing.
    void EndEdit();

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void widen();

    CString m_strInitial;
    int m_nRow;
    int m_nColumn;
    bool m_bExitOnArrows;
    int m_nLastKey = 0;
    bool m_bEnded = false;
};

class CCellEdit : public wxTextCtrl
{
public:
    // Creates the edit over the rectangle of the list's cell.
    CCellEdit(wxWindow* list, int id, const wxRect& rect, int item, int subItem, const CString& initialText);
    void EndEdit();

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnKillFocus(wxFocusEvent& event);

    int m_nItem;
    int m_nSubItem;
    CString m_strInitial;
    bool m_bEscape = false;
    bool m_bEnded = false;
};

class CDropMenuStatusBar : public wxStatusBar
{
public:
    // paneId: the indicator id of the pane the button covers.
    explicit CDropMenuStatusBar(int paneId);
    bool Create(wxWindow* parent, int id, long style = wxSTB_DEFAULT_STYLE);

    // The panes' ids and widths (-1 stretches), as indicators.
    void SetIndicators(const std::vector<int>& ids, const std::vector<int>& widths);
    int CommandToIndex(int paneId) const;
    void SetPaneWidth(int index, int width);
    int GetPaneWidth(int index) const;
    CXDropMenuBtn* GetButton() const { return m_button; }
    // Moves the button onto its pane.
    virtual void RepositionButton();

private:
    int m_nPaneId;
    std::vector<int> m_ids;
    std::vector<int> m_widths;
    CXDropMenuBtn* m_button = nullptr;
};
