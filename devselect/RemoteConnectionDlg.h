// The remote connection settings: the address (dotted or a host name) and
// TCP port of the remote board server, the security code it expects, and
// two flags. The caller fills the members, runs the dialog and reads them
// back after OK; Cancel leaves them as they were.
#pragma once

#include "devselect/DialogParts.h"
#include "platform/CString.h"

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

namespace devselect {

struct SRemoteSettings
{
    int addressKind = 1;  // 0 dotted address, 1 host name
    CString hostName = "localhost";
    CString securityCode;
    UINT port = 0;
    BOOL rememberCode = 0;
    BOOL internet = 0;
    CString server;  // the dotted address or the host name
};

class CRemoteConnectionDlg : public wxDialog
{
public:
    explicit CRemoteConnectionDlg(wxWindow* parent);

    SRemoteSettings m_settings;
    int DoModal() { return ShowModal(); }

    wxTextCtrl* GetHostName() const { return m_host; }
    wxTextCtrl* GetPort() const { return m_port; }
    wxTextCtrl* GetSecurityCode() const { return m_code; }
    CAddressCtrl* GetAddress() const { return m_address; }

private:
    void ShowKind(int kind);
    bool Save();

    wxRadioButton* m_byAddress = nullptr;
    wxRadioButton* m_byName = nullptr;
    CAddressCtrl* m_address = nullptr;
    wxTextCtrl* m_host = nullptr;
    wxTextCtrl* m_port = nullptr;
    wxTextCtrl* m_code = nullptr;
    wxCheckBox* m_remember = nullptr;
    wxCheckBox* m_internet = nullptr;
};

} // namespace devselect
