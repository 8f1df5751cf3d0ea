// The protocol-error enable dialog ("Enable\Disable  protocol error for
// trigger"): which of the first 15 packet protocol errors the analyzer
// checks. The caller sets the mask and the read-only flag, runs the dialog
// and, on OK, takes the mask back.
#pragma once

#include "app/sequencer/ProtocolErrorMask.h"
#include "platform/Types.h"

#include <wx/dialog.h>

class wxButton;
class wxCheckListBox;

class CProtocolErrorMaskDlg : public wxDialog
{
public:
    static constexpr int kDialogId = 321;
    static constexpr int kListId = 1001;
    static constexpr int kDisableAllId = 1002;
    static constexpr int kEnableAllId = 1003;
    static constexpr const char* kCaption = "Enable\\Disable  protocol error for trigger";

    explicit CProtocolErrorMaskDlg(wxWindow* parent);

    // Read-only: every item disabled and only OK shown (the default).
    void SetReadOnly(bool readOnly) { m_bReadOnly = readOnly; }
    bool IsReadOnly() const { return m_bReadOnly; }
    void SetMask(DWORD mask) { m_dwMask = mask; }
    DWORD GetMask() const { return m_dwMask; }

    bool TransferDataToWindow() override;

    wxCheckListBox* GetList() const { return m_list; }

private:
    void fill();
    void onToggled(wxCommandEvent& event);
    void takeChecks();

    bool m_bReadOnly = true;
    DWORD m_dwMask = protocolerrormask::kDefaultMask;
    wxCheckListBox* m_list = nullptr;
    wxButton* m_cancel = nullptr;
    wxButton* m_disableAll = nullptr;
    wxButton* m_enableAll = nullptr;
};
