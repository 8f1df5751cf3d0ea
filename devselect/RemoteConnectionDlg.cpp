/*
 * Edits a copy of the remote settings held in m_settings. The init handler loads that copy into
 * the controls, the radio buttons decide which of the two address fields is enabled, and OK goes
 * through Save, which checks the port and writes the controls back. A refused port keeps the
 * dialog open, so a caller that gets wxID_OK finds a parsed port in m_settings.
 */
#include "devselect/RemoteConnectionDlg.h"

#include "platform/MessageBox.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace devselect {

namespace {

// An unsigned number as the whole text; false for anything else.
bool ParseUnsigned(const wxString& text, UINT& out)
{
    const std::string s = text.ToStdString();
    size_t start = s.find_first_not_of(' ');
    size_t end = s.find_last_not_of(' ');
    // Empty or all-space text has no first non-space character and is refused before the positions
    // are used.
    if (start == std::string::npos)
        return false;
    const std::string digits = s.substr(start, end - start + 1);
    // The digit test has to come before strtoul, which accepts a sign and would turn "-1" into a
    // huge value. " 80 " is trimmed to "80" and passes; "8 0", "+80" and "0x50" are refused.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // strtoul signals overflow through errno and does not clear it on success, so it is zeroed
    // first. Where unsigned long has 64 bits, 4294967296 converts without an error and the
    // UINT_MAX comparison refuses it.
    errno = 0;
    const unsigned long value = std::strtoul(digits.c_str(), nullptr, 10);
    if (errno != 0 || value > UINT_MAX)
        return false;
    out = static_cast<UINT>(value);
    return true;
}

} // namespace

CRemoteConnectionDlg::CRemoteConnectionDlg(wxWindow* parent)
    : wxDialog(parent, 24012, "Remote connection settings dialog")
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* server = new wxStaticBoxSizer(wxVERTICAL, this, " Server settings ");
    wxWindow* sb = server->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    // wxRB_GROUP starts the radio group and the host name button joins it, so choosing one clears
    // the other.
    m_byAddress = new wxRadioButton(sb, 24023, "Server IP address", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_address = new CAddressCtrl(sb, 24024);
    m_byName = new wxRadioButton(sb, 24004, "Server host name");
    m_host = new wxTextCtrl(sb, 24022, "", wxDefaultPosition, wxSize(240, -1));
    m_port = new wxTextCtrl(sb, 24025, "", wxDefaultPosition, wxSize(100, -1));
    grid->Add(m_byAddress, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_address);
    grid->Add(m_byName, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_host, 0, wxEXPAND);
    grid->Add(new wxStaticText(sb, wxID_ANY, "Port No."), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_port);
    server->Add(grid, 0, wxALL, 4);
    top->Add(server, 0, wxEXPAND | wxALL, 12);

    auto* security = new wxStaticBoxSizer(wxVERTICAL, this, " Security settings ");
    wxWindow* ss = security->GetStaticBox();
    auto* codeRow = new wxBoxSizer(wxHORIZONTAL);
    codeRow->Add(new wxStaticText(ss, wxID_ANY, "Security Code"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_code = new wxTextCtrl(ss, 24026, "", wxDefaultPosition, wxSize(240, -1), wxTE_PASSWORD);
    codeRow->Add(m_code, 1);
    security->Add(codeRow, 0, wxEXPAND | wxALL, 4);
    m_remember = new wxCheckBox(ss, 24027, "Remember my security code");
    security->Add(m_remember, 0, wxALL, 4);
    top->Add(security, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);

    auto* frame = new wxStaticBoxSizer(wxVERTICAL, this);
    m_internet = new wxCheckBox(frame->GetStaticBox(), 24028, "Internet Remote Connection");
    frame->Add(m_internet, 0, wxALL, 4);
    top->Add(frame, 0, wxEXPAND | wxALL, 12);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(top);

    m_byAddress->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ShowKind(0); });
    m_byName->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ShowKind(1); });
    // The event is not skipped, so when Save returns false nothing closes the dialog and the user
    // can correct the port.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (Save())
            EndModal(wxID_OK);
    }, wxID_OK);
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& e) {
        e.Skip();
        const SRemoteSettings& s = m_settings;
        // The server text belongs to the kind in use: kind 1 shows it in the host field, any other
        // kind in the address field, with the host field then showing the separately kept
        // hostName.
        if (s.addressKind == 1)
            m_host->ChangeValue(wxString::FromUTF8(s.server.c_str()));
        else {
            m_host->ChangeValue(wxString::FromUTF8(s.hostName.c_str()));
            m_address->SetText(wxString::FromUTF8(s.server.c_str()));
        }
        m_byAddress->SetValue(s.addressKind == 0);
        m_byName->SetValue(s.addressKind != 0);
        m_code->ChangeValue(wxString::FromUTF8(s.securityCode.c_str()));
        m_port->ChangeValue(wxString::Format("%u", s.port));
        m_remember->SetValue(s.rememberCode != 0);
        m_internet->SetValue(s.internet != 0);
        ShowKind(s.addressKind == 0 ? 0 : 1);
    });
}

void CRemoteConnectionDlg::ShowKind(int kind)
{
    m_host->Enable(kind == 1);
    m_address->Enable(kind == 0);
}

bool CRemoteConnectionDlg::Save()
{
    // The port is parsed into a local first, so a refused port leaves m_settings untouched.
    UINT port = 0;
    if (!ParseUnsigned(m_port->GetValue(), port)) {
        platform::ShowMessageBox("Please enter an unsigned integer.", nullptr, MB_OK | MB_ICONEXCLAMATION);
        m_port->SetFocus();
        return false;
    }
    SRemoteSettings& s = m_settings;
    s.port = port;
    s.addressKind = m_byAddress->GetValue() ? 0 : 1;
    s.hostName = m_host->GetValue().utf8_str().data();
    s.securityCode = m_code->GetValue().utf8_str().data();
    s.rememberCode = m_remember->GetValue() ? 1 : 0;
    s.internet = m_internet->GetValue() ? 1 : 0;
    // server follows the chosen kind. With the host name chosen, "localhost" goes into both
    // hostName and server; with the address chosen, server gets at most 19 characters of the
    // address text and hostName still keeps the host field's text.
    if (s.addressKind == 1)
        s.server = s.hostName;
    else
        s.server = m_address->GetText().Left(19).utf8_str().data();
    return true;
}

} // namespace devselect
