#include "devselect/DeviceSelectionDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace devselect {

CDeviceSelectionDlg::CDeviceSelectionDlg(wxWindow* parent, CDeviceSelection& selection, ISelectionUi& ui)
    : wxDialog(parent, wxID_ANY, CDeviceSelection::kCaption), m_selection(selection), m_ui(ui)
{
    m_selection.InitDialog();
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* local = new wxStaticBoxSizer(wxVERTICAL, this, "Local devices");
    wxWindow* box = local->GetStaticBox();
    for (int r = 0; r < CDeviceSelection::kRadioCount; ++r) {
        const char* text = r == CDeviceSelection::kAllPortsRadio ? m_selection.m_allPortsText.c_str()
                                                                 : CDeviceSelection::RadioText(r);
        m_radios[r] = new wxRadioButton(box, kRadioIds[r], wxString::FromUTF8(text), wxDefaultPosition,
                                        wxDefaultSize, r == 0 ? wxRB_GROUP : 0);
        m_radios[r]->Show(m_selection.m_shown[r]);
        m_radios[r]->Enable(m_selection.m_enabled[r]);
        local->Add(m_radios[r], 0, wxALL, 4);
    }
    m_radios[m_selection.m_radio]->SetValue(true);
    top->Add(local, 0, wxEXPAND | wxALL, 12);

    // The download link, when the program gave an address: a link needs
    // one (the toolkit refuses a link without text or target).
    const wxString address = wxString::FromUTF8(m_selection.m_downloadAddress.c_str());
    if (!address.empty()) {
        auto* download = new wxStaticBoxSizer(wxVERTICAL, this);
        wxWindow* frame = download->GetStaticBox();
        download->Add(new wxStaticText(frame, wxID_ANY, "Download the most recent software from our website:"), 0,
                      wxALL, 4);
        m_link = new wxHyperlinkCtrl(frame, kLinkId, address, address);
        download->Add(m_link, 0, wxALL, 4);
        top->Add(download, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
    }
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 12);
    SetSizerAndFit(top);
    CentreOnParent();
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
}

int CDeviceSelectionDlg::CheckedRadio() const
{
    for (int r = 0; r < CDeviceSelection::kRadioCount; ++r) {
        if (m_radios[r]->GetValue())
            return r;
    }
    return CDeviceSelection::kAllPortsRadio;
}

void CDeviceSelectionDlg::OnOK()
{
    m_selection.m_radio = CheckedRadio();
    if (m_selection.Confirm(m_ui))
        EndModal(wxID_OK);
}

} // namespace devselect
