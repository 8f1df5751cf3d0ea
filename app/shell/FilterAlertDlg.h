// The Filter Alert notice: tells the user that a trace is shown filtered.
// Its check box "Don't show this message again" turns the application's
// show-filter-alert flag off (and on again when cleared); the main frame
// closes it by itself after four seconds.
#pragma once

#include <wx/dialog.h>

class wxCheckBox;

class CFilterAlertDlg : public wxDialog
{
public:
    enum
    {
        IDD = 762,
        IDC_DONT_SHOW = 2926
    };
    static constexpr const char* kCaption = "Filter Alert";
    static constexpr const char* kText = "Some samples are filtered, see filtering dialog for more details";

    explicit CFilterAlertDlg(wxWindow* parent);
    // Ends the dialog with the result 0.
    void Close();
    bool GetDontShow() const { return m_bDontShow; }

private:
    bool m_bDontShow = false;
    wxCheckBox* m_check = nullptr;
};
