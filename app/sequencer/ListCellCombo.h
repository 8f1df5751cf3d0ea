// CListCellCombo: a drop-down list that edits one cell (item, column) of a
// report-mode list in place. It opens dropped down over the cell with the
// entry of the cell's text selected; when it loses the focus it reports the
// chosen entry to the list's parent as the list's end-of-label-edit event
// (the text empty and the edit cancelled after Escape; nothing when no
// entry is selected) and goes away. CCellChoiceList is a report-mode list
// that opens one over a cell and takes the chosen text into the cell.
#pragma once

#include "platform/CString.h"

#include <vector>
#include <wx/listctrl.h>
#include <wx/odcombo.h>

class CListCellCombo : public wxOwnerDrawnComboBox
{
public:
    static constexpr int kControlId = 4661;

    // The cell and the choices (copied).
    CListCellCombo(int item, int subItem, const std::vector<CString>& choices);

    // Made over the cell's rectangle of the list (a child of it), taking
    // its font; the entry equal to current selected, the list dropped down
    // and the focus taken.
    bool Create(wxListCtrl* list, const wxRect& cell, const CString& current);

    int GetItem() const { return m_nItem; }
    int GetSubItem() const { return m_nSubItem; }
    bool WasEscaped() const { return m_bEscape; }

private:
    void backToList();
    void endEdit();

    int m_nItem = 0;
    int m_nSubItem = 0;
    std::vector<CString> m_choices;
    bool m_bEscape = false;
    bool m_bEnded = false;
    wxListCtrl* m_pList = nullptr;
};

class CCellChoiceList : public wxListCtrl
{
public:
    CCellChoiceList(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize);

    // Opens a combo over the cell (scrolled into view first) with these
    // choices; nullptr for a cell outside the list.
    CListCellCombo* EditCellWithChoices(int item, int subItem, const std::vector<CString>& choices);
    // The combo open now, if any.
    CListCellCombo* GetCellCombo() const { return m_pCombo; }

private:
    CListCellCombo* m_pCombo = nullptr;
};
