// The in-place choice list of the sequencer editor: a drop-down list that
// opens over a cell, shows the cell's choices and tells its parent what the
// user chose. It deletes itself when the choice ends.
//
// While it is open each new selection is reported as a change; Return, Tab,
// a choice from the drop-down or leaving the list ends the choice; Escape,
// or the drop-down closed without a choice, cancels it.
#pragma once

#include <wx/combobox.h>

#include <vector>

// Sent to the parent: GetInt() the mode (0 changed, 1 cancelled, 2 final),
// GetString() the chosen text; the combo's GetRow and GetColumn name the cell.
wxDECLARE_EVENT(EVT_INPLACE_LIST_CHOICE, wxCommandEvent);

class CInPlaceListCombo : public wxComboBox
{
public:
    enum EMode : int { kChanged = 0, kCancelled = 1, kFinal = 2 };

    CInPlaceListCombo(int row, int column, const std::vector<wxString>& choices);
    bool Create(wxWindow* parent, wxWindowID id, const wxRect& rect, long style);

    int GetRow() const { return m_nRow; }
    int GetColumn() const { return m_nColumn; }
    const std::vector<wxString>& GetChoices() const { return m_choices; }
    // Ctrl with an arrow, page, Home or End key ends the choice as well
    // (off by default).
    void EndOnCtrlMoves(bool end) { m_bCtrlMovesEnd = end; }
    // The key that ended the choice (Tab, Enter, Escape, or one of the
    // moves above); 0 when something else ended it.
    int GetEndKey() const { return m_nEndKey; }

private:
    void Notify(int mode);
    void End(int mode);

    int m_nRow;
    int m_nColumn;
    std::vector<wxString> m_choices;
    bool m_bEnded = false;
    bool m_bChosen = false;
    bool m_bCtrlMovesEnd = false;
    int m_nEndKey = 0;
};
