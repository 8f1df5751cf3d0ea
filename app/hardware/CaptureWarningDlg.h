// The Warning dialog shown before a capture on a board whose VBus is too
// low or that has failed, with the offer to stop warning: the caller sets
// the VBus state, runs it modally and reads the check box back.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <wx/dialog.h>

class wxCheckBox;
class wxStaticText;

class CCaptureWarningDlg : public wxDialog
{
public:
    enum
    {
        IDD = 1033,
        IDC_TEXT = 3221,
        IDC_DONT_SHOW = 2926
    };
    static constexpr const char* kCaption = "Warning";

    explicit CCaptureWarningDlg(wxWindow* parent);

    // The text of a VBus state: states 1 and 3 (VBus too low) and 16 (board
    // failure) have one, the others none.
    static CString TextFor(int vbusState);

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    // The VBus state the dialog is shown for, set before ShowModal.
    int m_nVBusState = 0;
    // The check box "&Don't show this message again", read after ShowModal.
    int m_bDontShowAgain = 0;

private:
    wxStaticText* m_text = nullptr;
    wxCheckBox* m_check = nullptr;
};
