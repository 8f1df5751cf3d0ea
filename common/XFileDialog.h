// The suite's file dialog: the system's file chooser (wxFileDialog) with the
// caller's extra controls, the caller's texts for its two buttons, centred
// on the screen, and an event to the parent window when the user confirms a
// file name.
//
// Filters are written "Name (*.x)|*.x|All Files (*.*)|*.*||",
// and match file names without regard to case ("*.smp" shows "TRACE.SMP");
// "*.*" shows every file. Paths keep their case: Linux file names are
// case-sensitive. A name typed without an extension gets the default one.
//
// Flags are the OFN_ values below. With OFN_EXPLORER the dialog
// uses the template registered under the template id (RegisterTemplate):
// the extra controls it creates appear in the chooser; without such a
// template DoModal returns -1 and shows nothing.
//
// The file chooser has no way to relabel its location, name and filter
// captions: the three label texts are kept (GetLabelText) but not shown.
#pragma once

#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <optional>
#include <string>
#include <vector>
#include <wx/event.h>
#include <wx/weakref.h>
#include <wx/window.h>

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_EXPLORER = 0x00080000;

// Sent to the parent when the user confirms a file name: the event's id is
// the dialog's id, its string the path chosen.
wxDECLARE_EVENT(EVT_XFILEDIALOG_FILENAMEOK, wxCommandEvent);

class CXFileDialog : public CObject
{
    DECLARE_DYNAMIC(CXFileDialog)
public:
    // Creates the extra controls of a template in the chooser's parent
    // window given; returns the window holding them.
    using ExtraControlCreator = wxWindow* (*)(wxWindow* parent);

    // Ids of the chooser's three labels, whose texts a caller may give.
    static constexpr int kLookInLabel = 1091;
    static constexpr int kFileNameLabel = 1090;
    static constexpr int kFileTypeLabel = 1089;

    CXFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                 DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                 wxWindow* pParentWnd = nullptr, int nTemplateID = 0, LPCTSTR lpszInitialDir = nullptr,
                 LPCTSTR lpszTitle = nullptr, LPCTSTR lpszOk = nullptr, LPCTSTR lpszCancel = nullptr,
                 LPCTSTR lpszLabel1091 = nullptr, LPCTSTR lpszLabel1090 = nullptr,
                 LPCTSTR lpszLabel1089 = nullptr, int nFilterIndex = 1);
    ~CXFileDialog() override;

    // Registers (or, with a null creator, registers without extra
    // controls) the template a dialog's template id names.
    static void RegisterTemplate(int templateId, ExtraControlCreator creator);
    static void UnregisterTemplate(int templateId);

    // IDOK when the user chose a file, IDCANCEL when not, -1 when an
    // OFN_EXPLORER dialog's template is not registered.
    virtual INT_PTR DoModal();

    // The full path chosen, as the user typed or picked it.
    CString GetPathName() const { return m_pathName; }
    // Every path chosen (OFN_ALLOWMULTISELECT), in the chooser's order; the
    // one path otherwise.
    const std::vector<CString>& GetPathNames() const { return m_pathNames; }
    // The filter chosen (1 for the first), or the one given before DoModal.
    DWORD GetSelectedFilter() const { return m_nFilterIndex; }

    DWORD GetFlags() const { return m_dwFlags; }
    // The folder and the file name the next DoModal opens with (a dialog
    // shown again after its answer was refused).
    void SetInitialFolder(const CString& folder) { m_initialDir = folder; }
    void SetFileName(const CString& name) { m_fileName = name; }
    // The chooser's title ("" the system's).
    void SetTitle(const char* title) { m_title = title; }
    // The caller's text for a label control (kLookInLabel, ...) or button
    // (IDOK, IDCANCEL); nothing when none was given.
    std::optional<CString> GetLabelText(int controlId) const;

    // --- the arithmetic, reachable without a window ---
    // wxFileDialog style flags of an open or save dialog with OFN_ flags.
    static long DialogStyle(BOOL openFileDialog, DWORD flags);
    // A filter in that form as a wxFileDialog wildcard: the empty pairs at its
    // end dropped.
    static std::string ToWxWildcard(const char* filter);
    // The patterns of each filter of a wildcard, split at ';'.
    static std::vector<std::vector<std::string>> WildcardPatterns(const std::string& wildcard);
    // A pattern matching the same names without regard to case
    // ("*.smp" -> "*.[sS][mM][pP]").
    static std::string CaseInsensitivePattern(const std::string& pattern);
    // The path with ".ext" added when its file name has no extension and a
    // default extension is given (with or without its dot).
    static std::string WithDefaultExtension(const std::string& path, const char* defaultExtension);
    // A button text with '&' marking its mnemonic in the system's form.
    static std::string MnemonicText(const char* text);

protected:
    // Tells the parent that the user confirmed the path.
    virtual void OnFileNameOK(wxWindow* dialog);

private:
    BOOL m_bOpenFileDialog;
    CString m_defExt;
    CString m_fileName;
    DWORD m_dwFlags;
    CString m_filter;
    wxWeakRef<wxWindow> m_pParentWnd;
    int m_nTemplateID;
    // The caller's texts, copied: a caller's buffer may be gone by the
    // time the dialog opens.
    std::optional<CString> m_okText;
    std::optional<CString> m_cancelText;
    std::optional<CString> m_label1091;
    std::optional<CString> m_label1090;
    std::optional<CString> m_label1089;
    CString m_initialDir;
    CString m_title;
    DWORD m_nFilterIndex;
    CString m_pathName;
    std::vector<CString> m_pathNames;
};
