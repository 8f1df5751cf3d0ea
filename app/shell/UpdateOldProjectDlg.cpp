#include "app/shell/UpdateOldProjectDlg.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

CUpdateOldProjectDlg::CUpdateOldProjectDlg(wxWindow* parent) : wxDialog(parent, IDD, kCaption)
{
    SetIcon(wxArtProvider::GetIcon(wxART_INFORMATION, wxART_FRAME_ICON));
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, " Updating options ");
    m_hold = new wxRadioButton(group->GetStaticBox(), IDC_HOLD, "Update and hold old project", wxDefaultPosition,
                               wxDefaultSize, wxRB_GROUP);
    m_remove = new wxRadioButton(group->GetStaticBox(), IDC_REMOVE, "Update and remove old project");
    group->Add(m_hold, 0, wxALL, 6);
    group->Add(m_remove, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
    top->Add(group, 0, wxEXPAND | wxALL, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    buttons->Add(ok, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    top->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    // The group shows the stored choice: "hold" at first.
    (m_nChoice == 0 ? m_hold : m_remove)->SetValue(true);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); }, wxID_OK);
    CentreOnParent();
}

void CUpdateOldProjectDlg::onOk()
{
    m_nChoice = m_hold->GetValue() ? 0 : 1;
    m_bRemoveOld = m_nChoice == 0 ? 0 : 1;
    EndModal(wxID_OK);
}
