// Dialog data exchange: moving values between a dialog's controls and the
// variables of the code that runs the dialog. An exchange either reads the
// controls into the variables (saving) or shows the variables in the
// controls (loading); the DDX_ functions of the suite take one and act on
// one control each, found by its id (the control's wx id).
#pragma once

#include "platform/CString.h"

class wxWindow;

class CDataExchange
{
public:
    // saveAndValidate TRUE: controls to variables; FALSE: variables to
    // controls.
    CDataExchange(wxWindow* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    BOOL m_bSaveAndValidate;
    wxWindow* m_pDlgWnd;

    // The control of that id within the dialog. A dialog without such a
    // control is a program error: std::invalid_argument.
    wxWindow* PrepareCtrl(int id);
    // The same for an edit control.
    wxWindow* PrepareEditCtrl(int id);

    // The text of the control: the entry text of an edit field or combo box,
    // else the control's label.
    CString GetControlText(int id);
    void SetControlText(int id, const CString& text);
};
