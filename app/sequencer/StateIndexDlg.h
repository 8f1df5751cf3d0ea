// The State Index dialog: the number of a new state when the numbers in use
// have a gap. It proposes a number and accepts 0 to 31.
#pragma once

#include "platform/CString.h"

#include <wx/dialog.h>

class wxTextCtrl;

class CStateIndexDlg : public wxDialog
{
public:
    static constexpr const char* kRangeMessage = "State index must be between 0 and 31";

    // The edit starts with the proposed number.
    CStateIndexDlg(wxWindow* parent, int proposed);

    // The text's leading decimal integer (0 for a text that is no number).
    static int LeadingNumber(const CString& text);
    // Whether OK takes the text: its leading number lies from 0 to 31.
    static bool Accepts(const CString& text, int& index);
    // The number accepted by OK.
    int GetIndex() const { return m_index; }
    wxTextCtrl* GetEdit() const { return m_edit; }

private:
    void onOk();

    wxTextCtrl* m_edit = nullptr;
    int m_index = 0;
};
