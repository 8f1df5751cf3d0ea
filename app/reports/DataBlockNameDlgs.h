// The two small dialogs of the data-blocks editor: "Rename Data Block" (a
// block's new name) and "Import From Clipboard" (the name of the block
// pasted from the clipboard's text and the form the text is read in).
#pragma once

#include "platform/CString.h"

#include <wx/dialog.h>

class wxButton;
class wxRadioButton;
class wxTextCtrl;

class CRenameDataBlockDlg : public wxDialog
{
public:
    enum
    {
        IDC_NAME = 1000
    };

    CRenameDataBlockDlg(wxWindow* parent, const CString& name);

    // The text trimmed of white space at both ends; OK is enabled only
    // while it is not empty.
    CString GetBlockName() const;
    wxTextCtrl* GetNameEdit() const { return m_name; }

private:
    void followText();

    wxTextCtrl* m_name = nullptr;
    wxButton* m_ok = nullptr;
};

class CImportClipboardDlg : public wxDialog
{
public:
    enum
    {
        IDC_NAME = 1000,
        IDC_ASCII,
        IDC_BIN,
        IDC_HEX
    };
    static constexpr const char* kNoNameText = "Please enter name of Data Block.";

    // name: the name offered ("DataBlock [n]").
    CImportClipboardDlg(wxWindow* parent, const CString& name);

    // The name as typed and the form chosen: 0 ASCII, 1 binary text, 2 hex
    // text (the first choice). OK with an empty name says so and keeps the
    // dialog open.
    CString GetBlockName() const;
    int GetKind() const;

private:
    void onOk(wxCommandEvent& event);

    wxTextCtrl* m_name = nullptr;
    wxRadioButton* m_ascii = nullptr;
    wxRadioButton* m_bin = nullptr;
    wxRadioButton* m_hex = nullptr;
};
