/*
 * Offers the scanned devices as a check list that behaves like a single choice. The rows are
 * worked out once and appended in order, so a list index is also an index into the stored rows.
 * Import hands the check marks to the form rules, which turn them into an address.
 */
#include "app/emulation/ui/ImportFromDeviceDlg.h"

#include "platform/wx/Text.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

CImportFromDeviceDlg::CImportFromDeviceDlg(wxWindow* parent, const CUSBHubDev& tree)
    : wxDialog(parent, wxID_ANY, kTitle), m_rows(devemform::ImportDeviceRows(tree))
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, kText), 0, wxALL, 10);
    m_pList = new wxCheckListBox(this, ID_DEVICES, wxDefaultPosition, wxSize(460, 160));
    for (const devemform::SImportDeviceRow& row : m_rows)
        m_pList->Append(platform::wx::ToWx(row.text));
    if (!m_rows.empty())
        m_pList->Check(0);
    top->Add(m_pList, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* import = new wxButton(this, wxID_OK, "&Import");
    buttons->Add(import, 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 5);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
    SetSizerAndFit(top);
    import->SetDefault();
    // Checking a row leaves it the only checked one.
    m_pList->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& e) { onCheck(e.GetInt()); });
    // Selecting a row that is already checked clears the others; selecting an unchecked one
    // changes nothing.
    m_pList->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) { onCheck(e.GetInt()); });
    import->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onImport(); });
}

void CImportFromDeviceDlg::onCheck(int row)
{
    // Unchecking a row also ends here, so the list can be left with none checked.
    if (row < 0 || static_cast<unsigned>(row) >= m_pList->GetCount() || !m_pList->IsChecked(row))
        return;
    for (unsigned i = 0; i < m_pList->GetCount(); ++i)
        if (static_cast<int>(i) != row)
            m_pList->Check(i, false);
}

void CImportFromDeviceDlg::onImport()
{
    std::vector<bool> checked;
    for (unsigned i = 0; i < m_pList->GetCount(); ++i)
        checked.push_back(m_pList->IsChecked(i));
    // Stored before the dialog ends, so the caller can read it; Cancel leaves -1.
    m_nChosen = devemform::ChosenDeviceAddress(m_rows, checked);
    EndModal(wxID_OK);
}
