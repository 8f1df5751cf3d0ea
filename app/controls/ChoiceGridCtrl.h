// A grid whose cells of column 2 are edited by choosing from a drop-down
// list, and in which a changed choice in column 2 swaps the contents of
// rows 1 and 2 (columns 2 to 5). Its owner (the endpoint and transfer
// requirement dialog of a user-defined protocol) fills the grid, the
// choices and the list of editable rows.
//
// At the end of a choice the grid acts on the key that ended it: Tab and
// the arrow, page, Home and End keys (with Ctrl while the list has the
// keyboard) move the focus cell as the grid's own keys do and open the
// next cell's list; Enter, Escape, a click elsewhere or a choice from the
// drop-down stay on the cell.
#pragma once

#include "platform/Collections.h"
#include "platform/Types.h"
#include "statreport/STRFormView.h"

class CInPlaceListCombo;

class CChoiceGridCtrl : public CInPlaceGridCtrl
{
public:
    // The id the choice list is created with.
    static constexpr int kChoiceListId = 7;
    static constexpr int kChoiceColumn = 2;

    CChoiceGridCtrl(wxWindow* parent, wxWindowID id);

    // The rows that may be edited: 0 up to the array's element count.
    void SetRowList(const CPtrArray* rows) { m_pRowList = rows; }
    void SetChoices(const CStringArray* choices) { m_pChoices = choices; }

    // Opens the choice list over a cell of the choice column (other
    // columns open nothing); key is the key that started the edit.
    virtual void OnEditCell(int row, int col, UINT key);
    // A choice ended with text: a changed choice in the choice column
    // swaps rows 1 and 2 in columns 2 to 5.
    virtual void OnEndEditCell(int row, int col, const CString& text);
    // The end of an edit in the grid's own in-place list (not opened by
    // this grid, whose cells take the choice list).
    using CInPlaceGridCtrl::OnEndEditCell;

    CInPlaceListCombo* GetChoiceList() const;

private:
    void OnChoice(wxCommandEvent& event);
    void OnEditorShown(wxGridEvent& event);
    // Moves the focus cell as the grid's own handling of a key does.
    void MoveWithKey(int key, bool shift);
    void ReportChanged(int row, int col);

    const CPtrArray* m_pRowList = nullptr;
    const CStringArray* m_pChoices = nullptr;
    CString m_strOriginal;  // the text of the cell whose list is open
};
