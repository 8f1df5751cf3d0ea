#include "app/shell/FilterAlertDlg.h"

#include "app/shell/OstrelvaApp.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

CFilterAlertDlg::CFilterAlertDlg(wxWindow* parent) : wxDialog(parent, IDD, kCaption)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)), 0,
             wxALL, 8);
    auto* text = new wxStaticText(this, wxID_ANY, kText);
    text->Wrap(300);
    row->Add(text, 1, wxALL | wxALIGN_CENTER_VERTICAL, 8);
    top->Add(row, 0, wxEXPAND);
    m_check = new wxCheckBox(this, IDC_DONT_SHOW, "&Don't show this message again");
    top->Add(m_check, 0, wxLEFT | wxRIGHT, 8);
    top->Add(new wxButton(this, wxID_OK, "&OK"), 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);
    m_check->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        m_bDontShow = m_check->GetValue();
        if (COstrelvaApp* app = COstrelvaApp::Get())
            app->m_bShowFilterAlert = m_bDontShow ? FALSE : TRUE;
    });
}

void CFilterAlertDlg::Close()
{
    if (IsModal())
        EndModal(0);
    else
        wxDialog::Show(false);
}
