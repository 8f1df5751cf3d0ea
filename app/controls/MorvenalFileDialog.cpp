#include "app/controls/MorvenalFileDialog.h"

#include "app/controls/FileDialogMemory.h"
#include "platform/Paths.h"

#include <algorithm>
#include <wx/filedlg.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <cctype>

IMPLEMENT_DYNAMIC(CMorvenalFileDialog, CXFileDialog)
IMPLEMENT_DYNAMIC(CTextFormatFileDialog, CMorvenalFileDialog)

CMorvenalFileDialog::CMorvenalFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName,
                                         DWORD dwFlags, LPCTSTR lpszFilter, wxWindow* pParentWnd)
    : CXFileDialog(bOpenFileDialog, lpszDefExt, lpszFileName, dwFlags, lpszFilter, pParentWnd, 0,
                   GetRememberedFolder(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   static_cast<int>(GetRememberedFilterIndex()))
{
}

CMorvenalFileDialog::CMorvenalFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName,
                                         DWORD dwFlags, LPCTSTR lpszFilter, wxWindow* pParentWnd, int nTemplateID)
    : CXFileDialog(bOpenFileDialog, lpszDefExt, lpszFileName, dwFlags | OFN_EXPLORER, lpszFilter, pParentWnd,
                   nTemplateID, GetRememberedFolder(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   static_cast<int>(GetRememberedFilterIndex()))
{
}

CMorvenalFileDialog::~CMorvenalFileDialog() = default;

CString CMorvenalFileDialog::GetLowerCasePathName() const
{
    std::string path = GetPathName().str();
    std::transform(path.begin(), path.end(), path.begin(),
                   [](unsigned char c) { return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c); });
    return CString(path.c_str());
}

CString CMorvenalFileDialog::FolderOfChosenFile(const CString& path, const CString& title)
{
    const std::string& full = path.str();
    const size_t cut = std::min(full.size(), title.str().size());
    return CString(full.substr(0, full.size() - cut).c_str());
}

CString CMorvenalFileDialog::GetRememberedFolder()
{
    IFileDialogMemory* memory = filedialogmemory::Get();
    return memory ? memory->GetRememberedFolder() : CString();
}

DWORD CMorvenalFileDialog::GetRememberedFilterIndex()
{
    IFileDialogMemory* memory = filedialogmemory::Get();
    return memory ? memory->GetRememberedFilterIndex() : 0;
}

void CMorvenalFileDialog::RememberChoice(const CString& path, DWORD filterIndex)
{
    IFileDialogMemory* memory = filedialogmemory::Get();
    if (!memory)
        return;
    memory->Remember(FolderOfChosenFile(path, platform::PathFileName(path.str()).c_str()), filterIndex);
}

void CMorvenalFileDialog::OnFileNameOK(wxWindow* dialog)
{
    RememberChoice(GetPathName(), GetFilterIndex());
    CXFileDialog::OnFileNameOK(dialog);
}

// --- the text format variant ----------------------------------------------------------

CTextFormatFileDialog::CTextFormatFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName,
                                             DWORD dwFlags, LPCTSTR lpszFilter, wxWindow* pParentWnd)
    : CMorvenalFileDialog(bOpenFileDialog, lpszDefExt, lpszFileName,
                          dwFlags | OFN_ENABLETEMPLATE | OFN_OVERWRITEPROMPT, lpszFilter, pParentWnd, kTemplateId)
{
    SetTitle("Open");
    RegisterTemplate(kTemplateId, &CTextFormatFileDialog::createControls);
}

wxWindow* CTextFormatFileDialog::createControls(wxWindow* parent)
{
    auto* panel = new wxPanel(parent);
    auto* group = new wxStaticBoxSizer(wxHORIZONTAL, panel, "Format");
    group->GetStaticBox()->SetId(IDC_FORMAT_GROUP);
    group->Add(new wxRadioButton(group->GetStaticBox(), IDC_FORMAT_ASCII, "ASCII", wxDefaultPosition, wxDefaultSize,
                                 wxRB_GROUP),
               0, wxALL, 4);
    group->Add(new wxRadioButton(group->GetStaticBox(), IDC_FORMAT_BIN, "Bin"), 0, wxALL, 4);
    group->Add(new wxRadioButton(group->GetStaticBox(), IDC_FORMAT_HEX, "Hex"), 0, wxALL, 4);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(group, 0, wxALL, 4);
    panel->SetSizerAndFit(top);
    return panel;
}

void CTextFormatFileDialog::OnFileNameOK(wxWindow* dialog)
{
    auto* chooser = dynamic_cast<wxFileDialog*>(dialog);
    if (wxWindow* panel = chooser ? chooser->GetExtraControl() : nullptr) {
        const int ids[] = {IDC_FORMAT_ASCII, IDC_FORMAT_BIN, IDC_FORMAT_HEX};
        for (int i = 0; i < 3; ++i)
            if (auto* button = dynamic_cast<wxRadioButton*>(panel->FindWindow(ids[i])); button && button->GetValue())
                m_nFormat = i;
    }
    CMorvenalFileDialog::OnFileNameOK(dialog);
}
