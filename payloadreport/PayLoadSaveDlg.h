// The payload report library's file dialogs.
//
// CPayLoadFileDialog: the base of the library's save and open prompts, the
// suite's file chooser without any memory across prompts: every prompt
// starts in the chooser's own default folder with its first file type.
//
// CPayLoadSaveDlg: "Save As Text" of the payload view. Below the chooser's
// files: a hint, the text format's radix (Hex, Binary, ASCII; enabled for
// the text file type only) and the range (CPayLoadRangeDlg: all samples,
// between two cursors, between two numbered items of a type, the selected
// samples). The choice comes back as CPayLoadExportOptions.
#pragma once

#include "payloadreport/PayLoadTextExporter.h"

#include "common/XFileDialog.h"

#include <vector>

#include <wx/panel.h>
#include <wx/weakref.h>

class wxChoice;
class wxRadioButton;
class wxTextCtrl;

class CPayLoadFileDialog : public CXFileDialog
{
    DECLARE_DYNAMIC(CPayLoadFileDialog)
public:
    CPayLoadFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                       wxWindow* pParentWnd = nullptr, int nTemplateID = 0);

    // The chosen path in lower case, for comparing its extension without
    // regard to case; the file itself is the one GetPathName names.
    CString GetLowerCasePathName() const;
    // The file type chosen (1 for the first).
    DWORD GetFilterIndex() const { return GetSelectedFilter(); }
};

// The range part of the save dialog.
class CPayLoadRangeDlg : public wxPanel
{
public:
    enum ControlId : int
    {
        idDialog = 2345,
        idRangeGroup = 1011,
        idAll = 2928,
        idCursors = 1250,
        idFromCursor = 1052,
        idToCursor = 1053,
        idNumbers = 1251,
        idFromType = 1054,
        idFromNumber = 1001,
        idToType = 1055,
        idToNumber = 1002,
        idSelection = 1252,
    };

    // Fills its controls from info; the cursors offered and whether the
    // selection may be chosen are given.
    CPayLoadRangeDlg(wxWindow* parent, const CPayLoadRangeInfo& info, bool x, bool y, bool t, bool selection);

    // What the controls hold.
    const CPayLoadRangeInfo& ReadBack();
    const CPayLoadRangeInfo& GetInfo() const { return m_info; }

private:
    void fillCursors(wxChoice* list, std::vector<int>& data, int& stored, bool x, bool y, bool t);
    void fillTypes(wxChoice* list, std::vector<int>& data, int& stored);
    void choose(int kind);
    static int dataOf(const wxChoice* list, const std::vector<int>& data, int fallback);

    CPayLoadRangeInfo m_info;
    std::vector<int> m_fromCursorData, m_toCursorData, m_fromTypeData, m_toTypeData;
    wxRadioButton* m_radios[4] = {};
    wxChoice* m_fromCursor = nullptr;
    wxChoice* m_toCursor = nullptr;
    wxChoice* m_fromType = nullptr;
    wxChoice* m_toType = nullptr;
    wxTextCtrl* m_fromNumber = nullptr;
    wxTextCtrl* m_toNumber = nullptr;
};

class CPayLoadSaveDlg : public CPayLoadFileDialog
{
    DECLARE_DYNAMIC(CPayLoadSaveDlg)
public:
    static constexpr int kTemplateId = 1912;
    static constexpr const char* kTitle = "Save As Text";
    static constexpr const char* kFilter = "Text File (*.txt)|*.txt|Binary File (*.bin)|*.bin|";
    static constexpr const char* kHint = "Please select save format (Binary/Text) from save as type combo box.";
    enum ControlId : int
    {
        idHint = 2662,
        idTextFormat = 3114,
        idRadix = 3113,
        idHex = 1234,
        idBinary = 1233,
        idAscii = 1005,
        idPlaceholder = 1012,
    };

    explicit CPayLoadSaveDlg(wxWindow* parent = nullptr);
    ~CPayLoadSaveDlg() override;

    void SetCursorAvailability(bool x, bool y, bool t);
    void EnableSelectedSamples(bool enable) { m_bSelection = enable; }
    CPayLoadExportOptions& Options() { return m_options; }

    INT_PTR DoModal() override;

    // The save dialog open now (nullptr when none), and its parts: tests
    // reach the controls below the chooser through them.
    static CPayLoadSaveDlg* Open();
    wxWindow* GetExtraPanel() const { return m_panel.get(); }
    CPayLoadRangeDlg* GetRangeDlg() const { return m_range.get(); }

protected:
    void OnFileNameOK(wxWindow* dialog) override;

private:
    static wxWindow* createControls(wxWindow* parent);
    wxWindow* buildControls(wxWindow* parent);
    // The file type the chooser shows now: the radix is for text files.
    void typeChanged(int fileType);
    void readBack();

    CPayLoadExportOptions m_options;
    bool m_bCursorX = true;
    bool m_bCursorY = true;
    bool m_bCursorT = false;
    bool m_bSelection = false;
    wxWeakRef<wxWindow> m_panel;
    wxWeakRef<CPayLoadRangeDlg> m_range;
    wxWindow* m_chooser = nullptr;
};
