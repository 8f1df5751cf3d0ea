#include "app/hardware/AttachDlg.h"

#include "platform/CString.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <cstdlib>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using platform::wx::FromWx;
using platform::wx::ToWx;

CAttachDlg::CAttachDlg(UINT deviceCount, wxWindow* parent)
    : wxDialog(parent, IDD, kCaption), m_nDeviceCount(deviceCount)
{
    CString found;
    found.Format("%d Dovra devices found.", static_cast<int>(deviceCount));
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_count = new wxStaticText(this, IDC_COUNT, ToWx(found.c_str()));
    top->Add(m_count, 0, wxALL, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Attach to device"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_edit = new wxTextCtrl(this, IDC_INDEX, "0", wxDefaultPosition, wxSize(60, -1));
    row->Add(m_edit, 0, wxALIGN_CENTER_VERTICAL);
    m_spin = new wxSpinButton(this, IDC_SPIN, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    m_spin->SetRange(0, deviceCount > 0 ? static_cast<int>(deviceCount) - 1 : 0);
    m_spin->SetValue(0);
    row->Add(m_spin, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(row, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK, "Attach"), 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Abort"));
    top->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 10);
    SetSizerAndFit(top);
    CentreOnParent();

    m_spin->Bind(wxEVT_SPIN, &CAttachDlg::OnSpin, this);
    m_edit->Bind(wxEVT_TEXT, &CAttachDlg::OnEditChanged, this);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
}

// The spin is the edit's buddy: it shows the spin's position.
void CAttachDlg::OnSpin(wxSpinEvent& event)
{
    m_edit->ChangeValue(wxString::Format("%d", event.GetPosition()));
}

// A board index typed into the edit moves the spin there, so that the next
// step goes on from it.
void CAttachDlg::OnEditChanged(wxCommandEvent&)
{
    UINT index = 0;
    if (typedIndex(index))
        m_spin->SetValue(static_cast<int>(index));
}

bool CAttachDlg::typedIndex(UINT& index) const
{
    const std::string text = FromWx(m_edit->GetValue());
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    const bool number = !text.empty() && text[0] != '-' && end && *end == '\0';
    if (!number || m_nDeviceCount == 0 || value > m_nDeviceCount - 1)
        return false;
    index = static_cast<UINT>(value);
    return true;
}

bool CAttachDlg::OnOK()
{
    UINT index = 0;
    const UINT last = m_nDeviceCount > 0 ? m_nDeviceCount - 1 : 0;
    if (!typedIndex(index)) {
        CString message;
        message.Format("Please enter an integer between 0 and %u.", last);
        platform::ShowMessageBox(message.c_str(), nullptr, MB_ICONEXCLAMATION);
        m_edit->SetFocus();
        m_edit->SelectAll();
        return false;
    }
    m_nIndex = index;
    if (IsModal())
        EndModal(wxID_OK);
    return true;
}

namespace hw {

int AskWhichBoard(wxWindow* parent, int count)
{
    CAttachDlg dialog(static_cast<UINT>(count), parent);
    if (dialog.ShowModal() != wxID_OK)
        return -1;
    return static_cast<int>(dialog.GetIndex());
}

} // namespace hw
