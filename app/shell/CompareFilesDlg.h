// The Compare Files dialog: two paths, a browse button for each, a status
// line, and Compare, which tells whether the files are byte for byte the same.
#pragma once

#include "platform/CString.h"

#include <wx/dialog.h>

class wxStaticText;
class wxTextCtrl;

class CCompareFilesDlg : public wxDialog
{
public:
    // Control ids.
    static constexpr int kDialogId = 627;
    static constexpr int kFirstPath = 1000;
    static constexpr int kCompare = 1001;
    static constexpr int kSecondPath = 1009;
    static constexpr int kBrowseFirst = 1437;
    static constexpr int kBrowseSecond = 2694;
    static constexpr int kStatus = 2695;
    // The main frame's command that opens the dialog.
    static constexpr int kCommandId = 33187;

    explicit CCompareFilesDlg(wxWindow* parent);

    CString GetFirstPath() const;
    CString GetSecondPath() const;
    CString GetStatusText() const;

    // Runs the comparison of the two paths as the Compare button does.
    void Compare();
    // Browses for the first (or second) file as its "..." button does.
    void Browse(bool firstField);

protected:
    // Asks the user for a file to open; false when cancelled.
    virtual bool ChooseFile(CString& path);

private:
    void SetStatus(const char* text);
    void OnPathChanged(wxCommandEvent& event);

    wxTextCtrl* m_firstPath = nullptr;
    wxTextCtrl* m_secondPath = nullptr;
    wxStaticText* m_status = nullptr;
    // Set while the fields are filled from code: no typing status then.
    bool m_settingPath = false;
};
