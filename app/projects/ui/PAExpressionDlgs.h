// The two "Expression" dialogs of the performance-analyzer projects.
//
// CPAEventExprDlg builds what a counter or timer of the advanced project
// counts: an OR of events, picked by a double click in the events list and
// joined with "+"; "<--" takes the last event or "+" back. Ok refuses a
// text that waits for an event ("Expression Error"); Cancel, Escape and the
// close box leave the counter or timer as it was.
//
// CPAExpressionDlg edits one arithmetic expression: its name, its text and
// its unit.
#pragma once

#include "platform/CString.h"

#include <wx/dialog.h>

class CAnalPrjSettings;
class wxListBox;
class wxTextCtrl;

class CPAEventExprDlg : public wxDialog
{
public:
    static constexpr const char* kTitle = "Expression";
    enum : int
    {
        ID_EVENTS = 2704,
        ID_OR = 2697,
        ID_BACK = 2705,
        ID_TEXT = 1009,
        ID_OK = 1249,
        ID_CANCEL = 2703
    };

    // index: 0 to 3 for counters 1 to 4, 4 to 7 for timers 1 to 4.
    // Without settings the list stays empty and the text starts empty.
    CPAEventExprDlg(wxWindow* parent, int index, const CAnalPrjSettings* settings);

    const CString& GetText() const { return m_text; }
    wxListBox* GetEvents() const { return m_pEvents; }
    // A double click on the selected event.
    void OnEventChosen();
    void OnOr();
    void OnBack();
    void OnOk();

private:
    void show();

    wxListBox* m_pEvents = nullptr;
    wxTextCtrl* m_pText = nullptr;
    CString m_text;
};

class CPAExpressionDlg : public wxDialog
{
public:
    static constexpr const char* kTitle = "Expression";
    enum : int
    {
        ID_EXPRESSION = 1009,
        ID_NAME = 1008,
        ID_UNIT = 1010
    };

    CPAExpressionDlg(wxWindow* parent, const CString& name, const CString& text, const CString& unit);

    CString GetExprName() const;
    CString GetText() const;
    CString GetUnit() const;

private:
    wxTextCtrl* m_pName = nullptr;
    wxTextCtrl* m_pText = nullptr;
    wxTextCtrl* m_pUnit = nullptr;
};
