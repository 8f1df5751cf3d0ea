/*
 * Runs the wizard's form modally over a document that the dialog owns, with no view between them.
 * The constructor gives the model its temporary folder, then builds the form and loads its first
 * page, so folders set later go straight into the document.
 */
#include "asl/generator/WeftworkDlg.h"

#include "asl/generator/WeftworkDoc.h"
#include "asl/generator/WeftworkView.h"

#include <filesystem>
#include <wx/sizer.h>

CWeftworkDlg::CWeftworkDlg(wxWindow* parent)
    : wxDialog(parent, IDD, kCaption, wxDefaultPosition, wxSize(1000, 760), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pDoc(std::make_unique<CWeftworkDoc>())
{
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (!ec)
        m_pDoc->SetTempDirPath(temp.string());
    m_pForm = new CWeftworkForm(this, nullptr, m_pDoc.get());
    m_pForm->SetFinishHandler([this] { EndModal(wxID_OK); });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pForm, 1, wxEXPAND);
    SetSizer(sizer);
    SetSize(wxSize(1000, 760));
    m_pForm->InitialUpdate();
    Layout();
}

CWeftworkDlg::~CWeftworkDlg()
{
    // The form goes before the document it works on.
    m_pForm->Detach();
    // Done here because m_pDoc is destroyed before the base class would delete the remaining
    // children.
    DestroyChildren();
}

void CWeftworkDlg::SetScriptFolder(const std::string& folder)
{
    m_pDoc->SetFilePathName(folder);
    // The document has no view here, so its UpdateAllViews does not reach the form.
    m_pForm->ModelChanged();
}

void CWeftworkDlg::SetTempFolder(const std::string& folder)
{
    m_pDoc->SetTempDirPath(folder);
}

int CWeftworkeratorCtrl::ShowScriptGnr()
{
    CWeftworkDlg dialog(nullptr);
    return dialog.ShowModal();
}
