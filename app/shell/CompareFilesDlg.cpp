#include "app/shell/CompareFilesDlg.h"

#include "app/controls/MorvenalFileDialog.h"
#include "app/shell/CompareFiles.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

using platform::wx::FromWx;
using platform::wx::ToWx;

CCompareFilesDlg::CCompareFilesDlg(wxWindow* parent)
    : wxDialog(parent, kDialogId, "Comapre Files")
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* fields = new wxBoxSizer(wxHORIZONTAL);

    auto addField = [&](const char* caption, int editId, int browseId) {
        auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, caption);
        auto* edit = new wxTextCtrl(box->GetStaticBox(), editId, wxEmptyString, wxDefaultPosition, wxSize(260, -1));
        auto* browse =
            new wxButton(box->GetStaticBox(), browseId, "...", wxDefaultPosition, wxSize(32, -1), wxBU_EXACTFIT);
        box->Add(edit, 1, wxALIGN_CENTER_VERTICAL | wxALL, 4);
        box->Add(browse, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
        fields->Add(box, 1, wxEXPAND | wxALL, 4);
        return edit;
    };
    m_firstPath = addField(" First File ", kFirstPath, kBrowseFirst);
    m_secondPath = addField("Second file ", kSecondPath, kBrowseSecond);
    top->Add(fields, 0, wxEXPAND);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    m_status = new wxStaticText(this, kStatus, "Status : ");
    bottom->Add(m_status, 1, wxALIGN_CENTER_VERTICAL | wxALL, 8);
    bottom->Add(new wxButton(this, kCompare, "&Compare"), 0, wxALL, 4);
    bottom->Add(new wxButton(this, wxID_OK, "&Done"), 0, wxALL, 4);
    top->Add(bottom, 0, wxEXPAND);
    SetSizerAndFit(top);
    SetEscapeId(wxID_OK);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Compare(); }, kCompare);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Browse(true); }, kBrowseFirst);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Browse(false); }, kBrowseSecond);
    Bind(wxEVT_TEXT, &CCompareFilesDlg::OnPathChanged, this, kFirstPath);
    Bind(wxEVT_TEXT, &CCompareFilesDlg::OnPathChanged, this, kSecondPath);

    SetStatus(comparefiles::kStatusStart);
    CentreOnParent();
}

CString CCompareFilesDlg::GetFirstPath() const
{
    return FromWx(m_firstPath->GetValue()).c_str();
}

CString CCompareFilesDlg::GetSecondPath() const
{
    return FromWx(m_secondPath->GetValue()).c_str();
}

CString CCompareFilesDlg::GetStatusText() const
{
    return FromWx(m_status->GetLabel()).c_str();
}

void CCompareFilesDlg::SetStatus(const char* text)
{
    m_status->SetLabel(ToWx(text));
    Layout();
}

void CCompareFilesDlg::OnPathChanged(wxCommandEvent&)
{
    if (m_settingPath)
        return;
    SetStatus(comparefiles::StatusAfterTyping(m_firstPath->IsEmpty(), m_secondPath->IsEmpty()));
}

bool CCompareFilesDlg::ChooseFile(CString& path)
{
    // The program's file prompt: it opens where the user chose last, with
    // the entry of the list chosen last, and remembers this choice.
    CMorvenalFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, comparefiles::kBrowseFilter, this);
    if (dialog.DoModal() != IDOK)
        return false;
    // Linux file names are case-sensitive: the path keeps its case.
    path = dialog.GetPathName();
    return true;
}

void CCompareFilesDlg::Browse(bool firstField)
{
    CString path;
    if (!ChooseFile(path))
        return;
    wxTextCtrl* field = firstField ? m_firstPath : m_secondPath;
    wxTextCtrl* other = firstField ? m_secondPath : m_firstPath;
    m_settingPath = true;
    field->SetValue(ToWx(path));
    m_settingPath = false;
    SetStatus(comparefiles::StatusAfterBrowse(firstField, other->IsEmpty()));
}

void CCompareFilesDlg::Compare()
{
    const std::string first = FromWx(m_firstPath->GetValue());
    const std::string second = FromWx(m_secondPath->GetValue());
    if (const char* missing = comparefiles::MissingPathMessage(first.empty(), second.empty())) {
        platform::ShowMessageBox(missing, nullptr, MB_OK);
        return;
    }
    SetStatus(comparefiles::kStatusComparing);
    SCompareOutcome outcome;
    {
        wxBusyCursor wait;
        outcome = CompareFileContents(first, second);
    }
    switch (outcome.result) {
    case ECompareResult::Identical:
        platform::ShowMessageBox(comparefiles::kIdentical, nullptr, MB_OK);
        break;
    case ECompareResult::Different:
        platform::ShowMessageBox(comparefiles::kNotIdentical, nullptr, MB_OK);
        break;
    case ECompareResult::Failed:
        platform::ShowMessageBox(outcome.error.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
        SetStatus(comparefiles::kStatusFailed);
        return;
    }
    SetStatus(comparefiles::kStatusDone);
}
