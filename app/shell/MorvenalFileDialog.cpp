/*
 * Opens the file dialog where the last accepted choice left it, with the same folder and filter,
 * and stores both again when a file is accepted. The memory is kept in the application's settings.
 * Without an application object, reading gives an empty folder and filter index 0, and storing
 * does nothing.
 */
#include "app/shell/MorvenalFileDialog.h"

#include "app/shell/OstrelvaApp.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cctype>

IMPLEMENT_DYNAMIC(CMorvenalFileDialog, CXFileDialog)

CMorvenalFileDialog::CMorvenalFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName,
                                         DWORD dwFlags, LPCTSTR lpszFilter, wxWindow* pParentWnd)
    : CXFileDialog(bOpenFileDialog, lpszDefExt, lpszFileName, dwFlags, lpszFilter, pParentWnd, 0,
                   GetRememberedFolder(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   static_cast<int>(GetRememberedFilterIndex()))
{
}

CMorvenalFileDialog::~CMorvenalFileDialog() = default;

CString CMorvenalFileDialog::GetLowerCasePathName() const
{
    // Lowers ASCII letters only. Bytes from 0x80 up are copied as they are, so multi-byte UTF-8
    // characters in a path stay intact.
    std::string path = GetPathName().str();
    std::transform(path.begin(), path.end(), path.begin(),
                   [](unsigned char c) { return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c); });
    return CString(path.c_str());
}

CString CMorvenalFileDialog::FolderOfChosenFile(const CString& path, const CString& title)
{
    const std::string& full = path.str();
    // The smaller length keeps the subtraction from wrapping when the title is longer than the
    // path. "/data/run.smp" with "run.smp" keeps 13 - 7 = 6 characters, "/data/", including the
    // closing separator.
    const size_t cut = std::min(full.size(), title.str().size());
    return CString(full.substr(0, full.size() - cut).c_str());
}

CString CMorvenalFileDialog::GetRememberedFolder()
{
    COstrelvaApp* app = COstrelvaApp::Get();
    return app ? app->GetSettings().GetLastDir() : CString();
}

DWORD CMorvenalFileDialog::GetRememberedFilterIndex()
{
    COstrelvaApp* app = COstrelvaApp::Get();
    return app ? app->GetSettings().m_dwFileDialogFilterIndex : 0;
}

void CMorvenalFileDialog::RememberChoice(const CString& path, DWORD filterIndex)
{
    COstrelvaApp* app = COstrelvaApp::Get();
    if (!app)
        return;
    CUSBSetting& settings = app->GetSettings();
    settings.SetLastDir(FolderOfChosenFile(path, platform::PathFileName(path.str()).c_str()));
    settings.m_dwFileDialogFilterIndex = filterIndex;
}

void CMorvenalFileDialog::OnFileNameOK(wxWindow* dialog)
{
    RememberChoice(GetPathName(), GetFilterIndex());
    CXFileDialog::OnFileNameOK(dialog);
}
