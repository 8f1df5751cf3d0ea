// The windows of the device selection in the program: the Device Selection
// Dialog and the wx dialogs it opens (adapter choice, remote settings, the
// Select Device lists, IP Definition, the second address and the wait
// window), each over the dialog that asks for it.
#pragma once

#include "devselect/DeviceSelection.h"

class wxDialog;
class wxWindow;

namespace devselect {

class CWxSelectionUi : public ISelectionUi
{
public:
    // The window the Device Selection Dialog shows over (none: the top).
    void SetParent(wxWindow* parent) { m_parent = parent; }

    bool RunSelectionDialog(CDeviceSelection& selection) override;
    bool ChooseAdapter(const CString& folder) override;
    bool EditRemoteSettings(SRemoteSettings& settings) override;
    int SelectDevices(int mode, DWORD scanDuration, const CArray<LONGLONG, LONGLONG>& lastIds, BYTE kind, BYTE flags,
                      CByteArray& chosen) override;
    bool DefineIpAddresses(const CByteArray& boards, int method, int& automatic) override;
    DWORD AskSecondAddress(DWORD first, DWORD second) override;
    void ShowAcquiringAddress(bool show) override;
    void SetCaption(const char* caption) override;
    void ShowWaitCursor(bool on) override;

private:
    // The window sub-dialogs show over: the running Device Selection
    // Dialog, else the parent.
    wxWindow* Owner() const;

    wxWindow* m_parent = nullptr;
    wxDialog* m_dialog = nullptr;
    wxDialog* m_acquiring = nullptr;
};

} // namespace devselect
