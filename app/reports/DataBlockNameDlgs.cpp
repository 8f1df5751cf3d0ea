/*
 * Builds two dialogs that ask for a block's name; the one for clipboard import also asks how the
 * pasted text is to be read. Names pass through UTF-8 on the way in and out. Renaming trims the
 * name and keeps OK disabled while nothing is left, whereas importing takes the name as typed and
 * tests it only when OK is pressed.
 */
#include "app/reports/DataBlockNameDlgs.h"

#include "platform/MessageBox.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

CString NameDlgText(const wxTextCtrl* edit)
{
    return CString(std::string(edit->GetValue().utf8_str()));
}

} // namespace

CRenameDataBlockDlg::CRenameDataBlockDlg(wxWindow* parent, const CString& name)
    : wxDialog(parent, wxID_ANY, "Rename Data Block")
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "New Name:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_name = new wxTextCtrl(this, IDC_NAME, wxString::FromUTF8(name.c_str()), wxDefaultPosition, wxSize(220, -1));
    row->Add(m_name, 1, wxEXPAND);
    top->Add(row, 0, wxEXPAND | wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    // The button exists only once the button sizer above has been created, so the lookup has to
    // come after it.
    m_ok = dynamic_cast<wxButton*>(FindWindow(wxID_OK));
    m_name->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { followText(); });
    // The initial text was set before the handler was bound, so OK's first state has to be worked
    // out here.
    followText();
    m_name->SetFocus();
    m_name->SelectAll();
}

CString CRenameDataBlockDlg::GetBlockName() const
{
    CString text = NameDlgText(m_name);
    text.Trim();
    return text;
}

void CRenameDataBlockDlg::followText()
{
    if (m_ok)
        m_ok->Enable(!GetBlockName().IsEmpty());
}

CImportClipboardDlg::CImportClipboardDlg(wxWindow* parent, const CString& name)
    : wxDialog(parent, wxID_ANY, "Import From Clipboard")
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Data Block Name"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    m_name = new wxTextCtrl(this, IDC_NAME, wxString::FromUTF8(name.c_str()), wxDefaultPosition, wxSize(240, -1));
    top->Add(m_name, 0, wxEXPAND | wxALL, 10);
    auto* group = new wxStaticBoxSizer(wxHORIZONTAL, this, "Paste as");
    // wxRB_GROUP starts a group that the next two buttons join, so choosing one clears the others.
    m_ascii = new wxRadioButton(group->GetStaticBox(), IDC_ASCII, "ASCII", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_bin = new wxRadioButton(group->GetStaticBox(), IDC_BIN, "Bin");
    m_hex = new wxRadioButton(group->GetStaticBox(), IDC_HEX, "Hex");
    for (wxRadioButton* radio : {m_ascii, m_bin, m_hex})
        group->Add(radio, 0, wxALL, 6);
    m_hex->SetValue(true);
    top->Add(group, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, &CImportClipboardDlg::onOk, this, wxID_OK);
    m_name->SetFocus();
}

CString CImportClipboardDlg::GetBlockName() const
{
    return NameDlgText(m_name);
}

// Returns 0 for ASCII, 1 for Bin and 2 for Hex, the preselected choice.
int CImportClipboardDlg::GetKind() const
{
    if (m_ascii->GetValue())
        return 0;
    return m_bin->GetValue() ? 1 : 2;
}

void CImportClipboardDlg::onOk(wxCommandEvent& event)
{
    if (GetBlockName().IsEmpty()) {
        AfxMessageBox(kNoNameText, MB_OK);
        m_name->SetFocus();
        // Returning without Skip() keeps the dialog open for another try.
        return;
    }
    // Passes the click on to wxDialog's own OK handling, which closes the dialog.
    event.Skip();
}
