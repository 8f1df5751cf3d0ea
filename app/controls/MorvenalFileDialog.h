// The file dialog of every open and save prompt of the main program. The
// folder and the filter entry the user confirmed last carry over to the next
// prompt of any document kind for the rest of the program run; a cancelled
// prompt changes neither.
//
// The folder lives in the settings object (GetLastDir/SetLastDir: the
// user's data folder until a prompt is confirmed, or the folder the
// settings kept from the last run), the filter entry beside it (the first
// until a prompt is confirmed); the dialog reaches them through the memory
// the application object installs (FileDialogMemory.h). Without an
// application object (a tool, a test without one) the dialog starts in the
// chooser's default folder with its first entry and remembers nothing.
#pragma once

#include "common/XFileDialog.h"

class CMorvenalFileDialog : public CXFileDialog
{
    DECLARE_DYNAMIC(CMorvenalFileDialog)
public:
    // The framework's six arguments, passed on unchanged; the initial
    // folder and the selected filter entry are the remembered ones. A
    // remembered entry past the end of this dialog's filter list selects
    // its first entry.
    CMorvenalFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                        DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                        wxWindow* pParentWnd = nullptr);
    ~CMorvenalFileDialog() override;

    // The chosen path in lower case, for comparing its extension without
    // regard to case. Linux file names are case-sensitive: open the file
    // through GetPathName.
    CString GetLowerCasePathName() const;
    // The filter entry chosen (1 for the first).
    DWORD GetFilterIndex() const { return GetSelectedFilter(); }

    // --- the carry-over, reachable without a window ---
    // The folder of a confirmed name: the path with as many characters cut
    // from its end as the file title has ("/data/run1.smp", "run1.smp" ->
    // "/data/").
    static CString FolderOfChosenFile(const CString& path, const CString& title);
    // What the next dialog starts with.
    static CString GetRememberedFolder();
    static DWORD GetRememberedFilterIndex();
    // Records a confirmed prompt: the folder of the path and the entry.
    static void RememberChoice(const CString& path, DWORD filterIndex);

protected:
    // A dialog that adds the controls of a registered template (see
    // CXFileDialog::RegisterTemplate).
    CMorvenalFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                        LPCTSTR lpszFilter, wxWindow* pParentWnd, int nTemplateID);

    void OnFileNameOK(wxWindow* dialog) override;
};

// The program's file dialog with a choice of the data format of a text
// file below the chooser: "ASCII", "Bin" or "Hex" (m_nFormat 0, 1, 2; 0
// until the user picks another). Titled "Open".
class CTextFormatFileDialog : public CMorvenalFileDialog
{
    DECLARE_DYNAMIC(CTextFormatFileDialog)
public:
    static constexpr int kTemplateId = 1545;
    enum
    {
        IDC_FORMAT_GROUP = 3129,
        IDC_FORMAT_ASCII = 3132,
        IDC_FORMAT_BIN = 3133,
        IDC_FORMAT_HEX = 3134
    };

    CTextFormatFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                          DWORD dwFlags = OFN_HIDEREADONLY, LPCTSTR lpszFilter = nullptr,
                          wxWindow* pParentWnd = nullptr);

    int m_nFormat = 0;

protected:
    void OnFileNameOK(wxWindow* dialog) override;

private:
    static wxWindow* createControls(wxWindow* parent);
};
