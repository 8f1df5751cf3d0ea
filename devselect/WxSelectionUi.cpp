/*
 * Opens the selection windows on request and passes their results back to the caller.
 * RunSelectionDialog publishes its dialog in m_dialog while it runs, and Owner then places the
 * other dialogs over it. Most dialogs live on the stack for one call; the wait window stays open
 * between calls through m_acquiring.
 */
#include "devselect/WxSelectionUi.h"

#include "devselect/AddressDialogs.h"
#include "devselect/DeviceSelectionDlg.h"
#include "devselect/RemoteConnectionDlg.h"
#include "devselect/ZEMHwList.h"
#include "hal/ZEMDeviceManager.h"

#include <wx/utils.h>

namespace devselect {

wxWindow* CWxSelectionUi::Owner() const
{
    return m_dialog ? m_dialog : m_parent;
}

bool CWxSelectionUi::RunSelectionDialog(CDeviceSelection& selection)
{
    CDeviceSelectionDlg dialog(m_parent, selection, *this);
    // m_dialog points at a stack object, so it must be cleared before this method returns. The
    // wait window is taken down earlier, while the dialog that owns it still exists.
    m_dialog = &dialog;
    const int result = dialog.ShowModal();
    ShowAcquiringAddress(false);
    m_dialog = nullptr;
    return result == wxID_OK;
}

bool CWxSelectionUi::ChooseAdapter(const CString& folder)
{
    CSelectAdapterDlg dialog(Owner());
    dialog.SetConfigFolder(folder);
    // When no choice is needed this counts as success and no window appears.
    if (!dialog.IsChoiceNeeded())
        return true;
    return dialog.DoModal() == wxID_OK;
}

bool CWxSelectionUi::EditRemoteSettings(SRemoteSettings& settings)
{
    CRemoteConnectionDlg dialog(Owner());
    // The dialog edits its own copy; the caller's settings change only after OK.
    dialog.m_settings = settings;
    if (dialog.DoModal() != wxID_OK)
        return false;
    settings = dialog.m_settings;
    return true;
}

int CWxSelectionUi::SelectDevices(int mode, DWORD scanDuration, const CArray<LONGLONG, LONGLONG>& lastIds, BYTE kind,
                                  BYTE flags, CByteArray& chosen)
{
    // Initialize creates the dialog, so it must run before the last ids are passed on. On cancel
    // chosen is left untouched; the list object destroys its dialog when it goes out of scope.
    CZEMHwList list(CZEMDeviceManager::GetInstance(), Owner());
    list.Initialize(mode, scanDuration);
    list.SetLastConnectedDeviceId(lastIds);
    if (!list.SelectDevice(kind, flags))
        return 0;
    list.GetDeviceIndex(chosen);
    return 1;
}

bool CWxSelectionUi::DefineIpAddresses(const CByteArray& boards, int method, int& automatic)
{
    CIpDefinitionDlg dialog(Owner(), *CZEMDeviceManager::GetInstance());
    dialog.SetBoards(boards);
    dialog.SetMethod(method);
    if (dialog.DoModal() != wxID_OK)
        return false;
    automatic = dialog.IsAutomatic();
    return true;
}

// The prompt starts with the given second address, and whatever it holds after Run is returned.
DWORD CWxSelectionUi::AskSecondAddress(DWORD first, DWORD second)
{
    CAdditionalIpPrompt prompt(*CZEMDeviceManager::GetInstance(), Owner());
    prompt.SetFirstAddress(first);
    prompt.SetSecondAddress(second);
    prompt.Run();
    return prompt.GetSecondAddress();
}

void CWxSelectionUi::ShowAcquiringAddress(bool show)
{
    // Repeated calls with the same value do nothing, so there is at most one wait window. Update
    // paints it at once, without waiting for the event loop.
    if (show && !m_acquiring) {
        m_acquiring = new CAcquiringAddressDlg(Owner());
        m_acquiring->Show();
        m_acquiring->Update();
    } else if (!show && m_acquiring) {
        m_acquiring->Destroy();
        m_acquiring = nullptr;
    }
}

void CWxSelectionUi::SetCaption(const char* caption)
{
    if (m_dialog)
        m_dialog->SetTitle(wxString::FromUTF8(caption));
}

void CWxSelectionUi::ShowWaitCursor(bool on)
{
    // Busy cursors nest, so each call with true needs one with false; the wxIsBusy test ignores an
    // unmatched false.
    if (on)
        wxBeginBusyCursor();
    else if (wxIsBusy())
        wxEndBusyCursor();
}

} // namespace devselect
