/*
 * Shows two modal notices. The endpoint alert hands its copies of the configuration and
 * assignments to the Endpoint Setting dialog and takes them back if that dialog is confirmed, so
 * its setters must be called before it is shown. The extra-descriptor notice is queued by Offer to
 * run after the current event and stores a ticked box in the program's configuration, where
 * IsNoticeOff reads it.
 */
#include "app/hld/EndpointAlertDlg.h"

#include "app/hld/EndpointSettingDlg.h"
#include "app/hld/OlderAssignment.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/config.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

CEndpointAlertDlg::CEndpointAlertDlg(wxWindow* parent)
    : wxDialog(parent, IDD, kCaption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_pMessage = new wxStaticText(this, IDC_MESSAGE, kTemplateText, wxDefaultPosition, wxSize(300, -1));
    row->Add(m_pMessage, 1, wxALIGN_CENTRE_VERTICAL | wxALL, 8);
    row->Add(new wxButton(this, IDC_EP_SETTING, "EP Setting", wxDefaultPosition, wxSize(-1, 56)), 0, wxALL, 8);
    top->Add(row, 1, wxEXPAND);
    auto* closing = new wxBoxSizer(wxHORIZONTAL);
    closing->AddStretchSpacer();
    closing->Add(new wxButton(this, wxID_OK, "Close"));
    top->Add(closing, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onSetting(); }, IDC_EP_SETTING);
}

bool CEndpointAlertDlg::TransferDataToWindow()
{
    m_pMessage->SetLabel(hldolder::EndpointAlertText(m_nAddress).c_str());
    // Wrapping inserts line breaks into the label just set, so it has to follow SetLabel. Layout
    // and Fit then size the dialog to the new number of lines.
    m_pMessage->Wrap(300);
    m_pMessage->SetForegroundColour(wxColour(0, 0, 255));
    Layout();
    Fit();
    return wxDialog::TransferDataToWindow();
}

void CEndpointAlertDlg::onSetting()
{
    CEndpointSettingDlg setting(nullptr);
    setting.SetTraceInventory(m_pInventory);
    setting.SetTraceDocument(m_pDocument);
    setting.SetEndpointConfig(m_config);
    setting.SetScriptList(m_pScripts);
    setting.GetAssignments().CopyFrom(m_assignments);
    if (setting.ShowModal() == wxID_OK) {
        // The inventory pointer is kept aside and put back, so that copying the edited
        // configuration cannot change which inventory this one refers to.
        const CTraceInventory* inventory = m_config.GetInventory();
        m_config.CopyFrom(setting.GetEndpointConfig());
        m_config.SetInventory(inventory);
        m_assignments.CopyFrom(setting.GetAssignments());
    }
    // The alert closes with wxID_OK even when the setting dialog was cancelled, so the result does
    // not tell the opener whether anything changed.
    EndModal(wxID_OK);
}

CNotifyExtraDescriptorsDlg::CNotifyExtraDescriptorsDlg(wxWindow* parent)
    : wxDialog(parent, IDD, kCaption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, kText), 0, wxALL, 10);
    m_pDontShow = new wxCheckBox(this, IDC_DONT_SHOW, kDontShow);
    top->Add(m_pDontShow, 0, wxLEFT | wxRIGHT, 10);
    auto* closing = new wxBoxSizer(wxHORIZONTAL);
    closing->AddStretchSpacer();
    closing->Add(new wxButton(this, wxID_OK, "OK"));
    top->Add(closing, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
}

bool CNotifyExtraDescriptorsDlg::IsDontShowChecked() const
{
    return m_pDontShow->GetValue();
}

bool CNotifyExtraDescriptorsDlg::IsNoticeOff()
{
    bool off = false;
    // Get(false) does not create a configuration; without one the flag stays false and the notice
    // is shown.
    if (wxConfigBase* config = wxConfigBase::Get(false))
        config->Read(kNoticeOffKey, &off, false);
    return off;
}

void CNotifyExtraDescriptorsDlg::Offer()
{
    // Shared by all calls: repeated offers while a notice is queued or open add no second one.
    static bool pending = false;
    if (pending || IsNoticeOff() || !wxTheApp)
        return;
    pending = true;
    wxTheApp->CallAfter([] {
        CNotifyExtraDescriptorsDlg notice(nullptr);
        notice.ShowModal();
        if (notice.IsDontShowChecked())
            if (wxConfigBase* config = wxConfigBase::Get(false)) {
                config->Write(kNoticeOffKey, true);
                config->Flush();
            }
        // Cleared after the flag is written, so the next offer already sees the user's choice.
        pending = false;
    });
}
