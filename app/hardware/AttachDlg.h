// The Attach dialog: the direct USB back-end found several boards while
// reconnecting and asks which one to attach. It says how many boards were
// found and takes a board index, 0 to count - 1, in an edit with a spin
// button; "Attach" takes it, "Abort" gives the attach up.
#pragma once

#include "platform/Types.h"

#include <wx/dialog.h>

class wxCommandEvent;
class wxSpinButton;
class wxSpinEvent;
class wxStaticText;
class wxTextCtrl;

class CAttachDlg : public wxDialog
{
public:
    enum
    {
        IDD = 129,
        IDC_COUNT = 1006,
        IDC_INDEX = 1008,
        IDC_SPIN = 1243
    };
    static constexpr const char* kCaption = "Attach";

    CAttachDlg(UINT deviceCount, wxWindow* parent);

    UINT GetDeviceCount() const { return m_nDeviceCount; }
    // The chosen board after OK.
    UINT GetIndex() const { return m_nIndex; }
    // Takes the edit's number: TRUE and the dialog ends when it is a board
    // index; otherwise the range message and the dialog stays open.
    bool OnOK();

private:
    void OnSpin(wxSpinEvent& event);
    void OnEditChanged(wxCommandEvent& event);
    // The edit's number when it is a board index.
    bool typedIndex(UINT& index) const;

    UINT m_nDeviceCount;
    UINT m_nIndex = 0;
    wxStaticText* m_count = nullptr;
    wxTextCtrl* m_edit = nullptr;
    wxSpinButton* m_spin = nullptr;
};

namespace hw {

// Asks with the Attach dialog which of count boards to attach: its index,
// or -1 when the user aborts.
int AskWhichBoard(wxWindow* parent, int count);

} // namespace hw
