// CAnalExpsPage: the "Expressions" page of the advanced performance and
// custom project sheets. It edits the project's expression list in a grid
// of Name, Expression and Unit (a text the edit-time check rejects shows in
// red), with the nine variable names to pick from, operator buttons,
// backspace by token, Add (Ctrl+A), Insert (Ctrl+I), Delete (asks first)
// and the expression dialog on a double click. Every change goes through to
// the list at once; the grid is rebuilt from it on activation.
//
// Copy, Cut and Paste carry one expression in the clipboard format
// "Expression" (expspage::EncodeRecord); a pasted record goes before the
// current row with an empty unit, and one whose sizes do not fit is
// refused with a message.
#pragma once

#include "app/projects/capture/ProjectPageActions.h"

#include <wx/panel.h>

class CAnalPrjSettings;
class CPAExpressionList;
class wxDocument;
class wxGrid;
class wxListBox;

class CAnalExpsPage : public wxPanel, public CProjectPageActions
{
public:
    static constexpr const char* kTitle = "Expressions";
    enum : int
    {
        ID_OPEN = 1011,
        ID_CLOSE = 1012,
        ID_PLUS = 1001,
        ID_MINUS = 1007,
        ID_TIMES = 1009,
        ID_DIVIDE = 1010,
        ID_BACKSPACE = 1013,
        ID_NAMES = 1002,
        ID_GRID = 1003,
        ID_ADD = 1004,
        ID_INSERT = 1005,
        ID_DELETE = 1006
    };

    CAnalExpsPage(wxWindow* parent, wxDocument* doc, CAnalPrjSettings* settings);
    ~CAnalExpsPage() override;

    // The variable names from the counters and timers, the grid again.
    void OnSetActive();
    void OnAdd();
    void OnInsert();
    void OnDelete();
    void OnBackspace();
    // Appends to the current row's cell of column (-1: the expression).
    void AppendToken(const CString& token, int column);
    // The expression dialog on the current row.
    void EditRow();

    // File > Print: 55 expressions a page, name and text in boxes under the
    // program's header line.
    bool CanPrint() const override { return true; }
    void Print() override;
    wxPrintout* MakePrintout() override;

    bool CanEdit() const override { return true; }
    void Copy() override;
    void Cut() override;
    void Paste() override;

    wxGrid* GetGrid() const { return m_pGrid; }
    wxListBox* GetNames() const { return m_pNames; }

private:
    void fillNameList();
    void fillGrid();
    void writeRow(int row);
    void setTextColour(int row, const CString& text);
    int currentRow() const;
    void onChar(wxKeyEvent& event);
    void markModified();

    wxDocument* m_pDoc;
    CAnalPrjSettings* m_pSettings;
    CPAExpressionList* m_pList;
    wxGrid* m_pGrid = nullptr;
    wxListBox* m_pNames = nullptr;
    // Set by Cut for its own deletion, which asks nothing.
    bool m_bQuietDelete = false;
};
