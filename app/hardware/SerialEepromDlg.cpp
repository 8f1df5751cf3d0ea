#include "app/hardware/SerialEepromDlg.h"

#include "app/controls/EscapeKey.h"
#include "app/hardware/SerialEepromChip.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

CSerialEepromDlg::CSerialEepromDlg(CSerialEepromChip& chip, wxWindow* parent)
    : wxDialog(parent, IDD, kCaption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_chip(chip)
{
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    m_grid = new wxGrid(this, IDC_GRID, wxDefaultPosition, wxSize(220, 360));
    m_grid->CreateGrid(kRows, 2);
    m_grid->EnableEditing(false);
    m_grid->SetRowLabelSize(40);
    for (int r = 0; r < kRows; ++r)
        m_grid->SetRowLabelValue(r, wxString::Format("%d", r + 1));
    m_grid->SetColLabelValue(0, "1");
    m_grid->SetColLabelValue(1, "2");
    top->Add(m_grid, 1, wxEXPAND | wxALL, 8);

    auto* side = new wxBoxSizer(wxVERTICAL);
    side->Add(new wxButton(this, IDC_DUMP, "&Dump"), 0, wxEXPAND | wxBOTTOM, 4);
    side->Add(new wxButton(this, IDC_PROGRAM, "&Program"), 0, wxEXPAND | wxBOTTOM, 4);
    side->Add(new wxButton(this, IDC_SAVE, "&Save"), 0, wxEXPAND | wxBOTTOM, 4);
    side->Add(new wxButton(this, IDC_LOAD, "&Load"), 0, wxEXPAND | wxBOTTOM, 12);
    side->Add(new wxTextCtrl(this, IDC_EDIT1, ""), 0, wxEXPAND | wxBOTTOM, 4);
    side->Add(new wxTextCtrl(this, IDC_EDIT2, ""), 0, wxEXPAND);
    top->Add(side, 0, wxALL, 8);
    SetSizerAndFit(top);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDump(); }, IDC_DUMP);
    // Program, Save and Load have no action.
    Bind(wxEVT_BUTTON, [](wxCommandEvent&) {}, IDC_PROGRAM);
    Bind(wxEVT_BUTTON, [](wxCommandEvent&) {}, IDC_SAVE);
    Bind(wxEVT_BUTTON, [](wxCommandEvent&) {}, IDC_LOAD);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
    escapekey::CloseOnEscape(this);
    Show();
}

void CSerialEepromDlg::OnDump()
{
    // The grid shows the copy whatever the read gave; a failed read leaves
    // the copy as it was.
    m_chip.ReadFirst64(m_chip.GetImage());
    Fill();
}

void CSerialEepromDlg::Fill()
{
    for (int r = 0; r < kRows; ++r) {
        m_grid->SetCellValue(r, 0, wxString::Format("%02x", m_chip.GetByte(2 * r)));
        m_grid->SetCellValue(r, 1, wxString::Format("%02x", m_chip.GetByte(2 * r + 1)));
    }
}
