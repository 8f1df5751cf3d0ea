// The Updating Old Project dialog: asked before an older project file is
// converted into a custom project, whether the old file is to be kept
// ("Update and hold old project", the first choice) or removed after the
// conversion. OK ends with wxID_OK and the result flag set; Cancel with
// wxID_CANCEL (the conversion stops).
#pragma once

#include "platform/Types.h"

#include <wx/dialog.h>

class wxRadioButton;

class CUpdateOldProjectDlg : public wxDialog
{
public:
    enum
    {
        IDD = 1039,
        IDC_HOLD = 1040,
        IDC_REMOVE = 1041
    };
    static constexpr const char* kCaption = "Updating Old Project";

    explicit CUpdateOldProjectDlg(wxWindow* parent);

    // After wxID_OK: 1 remove the old project file, 0 keep it.
    DWORD GetRemoveOld() const { return m_bRemoveOld; }

    wxRadioButton* HoldButton() const { return m_hold; }
    wxRadioButton* RemoveButton() const { return m_remove; }

private:
    void onOk();

    // 0 hold, 1 remove: the radio group's choice.
    int m_nChoice = 0;
    DWORD m_bRemoveOld = 0;
    wxRadioButton* m_hold = nullptr;
    wxRadioButton* m_remove = nullptr;
};
