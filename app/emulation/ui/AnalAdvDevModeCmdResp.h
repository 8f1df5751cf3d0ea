// CAnalAdvDevModeCmdResp: the "Supported Commands" page of the advanced
// device-emulation sheet. A tree lists the commands the emulated device
// answers under one root "Commands"; Add (with CCommandNameDlg), Delete
// and Edit (a rename in place) change the list; beside the tree the
// exerciser program editor (in its device-emulation kind) edits the
// selected command's traffic. The rules are devemcmds::CDevEmCommandEditor's
// (app/emulation/DevEmCommandRules.h): the editor's program is its working
// settings, carried into the command left and out of the one selected
// through the editor's own LoadCommandProgram.
#pragma once

#include "app/emulation/ui/AnalAdvDevModeSheet.h"
#include "platform/CString.h"

#include <memory>
#include <wx/dialog.h>
#include <wx/treectrl.h>

class CAnalAdvAdvDevModeDoc;
class CAnalAdvDevModeCmdCellData;
class CExrProgramPane;
class wxButton;
class wxImageList;
class wxStaticText;
class wxTextCtrl;

namespace devemcmds {
class CDevEmCommandEditor;
}

class CAnalAdvDevModeCmdResp : public CDevEmPage
{
public:
    enum : int
    {
        ID_TREE = 3109,
        ID_ADD = 3111,
        ID_DELETE = 3112,
        ID_EDIT = 3113,
        ID_PLACEHOLDER = 3136,
        ID_FRAME = 3092
    };
    static constexpr const char* kTitle = "Supported Commands";

    // doc: an advanced project (the page is made for no other kind).
    CAnalAdvDevModeCmdResp(wxWindow* parent, CAnalAdvAdvDevModeDoc* doc);
    ~CAnalAdvDevModeCmdResp() override;

    // The document's command list again (after an import or a default
    // device): the tree is filled anew and the first command selected.
    void OnApply() override;
    void OnRelease() override;

    // Selects the command of that index (nothing for a negative one).
    void SelectCommand(int index);
    // The record of the selected item, or null (the root).
    CAnalAdvDevModeCmdCellData* GetSelectedCommand() const;
    // Stores the editor's traffic into the selected command (before the
    // project is saved, compiled or closed).
    void StoreSelected();
    CExrProgramPane* GetProgramPane() const { return m_pPane; }
    wxTreeCtrl* GetTree() const { return m_pTree; }
    wxButton* GetButton(int id) const;
    devemcmds::CDevEmCommandEditor& GetEditor() { return *m_editor; }

    // The buttons.
    void OnAdd();
    void OnDelete();
    void OnEdit();

private:
    void fillTree();
    // The index of a command item; -1 for the root (or none).
    int indexOf(const wxTreeItemId& item) const;
    void onSelectionChanged();
    void onEndLabelEdit(wxTreeEvent& event);
    void onToggleMode(int mode);
    void showEditor(bool show);

    CAnalAdvAdvDevModeDoc* m_pDoc;
    std::unique_ptr<devemcmds::CDevEmCommandEditor> m_editor;
    wxTreeCtrl* m_pTree = nullptr;
    wxTreeItemId m_root;
    std::unique_ptr<wxImageList> m_images;
    CExrProgramPane* m_pPane = nullptr;
    wxStaticText* m_pPlaceholder = nullptr;
    bool m_bFilling = false;
};

// The "Command name" dialog: the name of a new command ("Command" at
// first), its whole text selected in the edit when the dialog opens.
class CCommandNameDlg : public wxDialog
{
public:
    enum : int
    {
        ID_NAME = 1000
    };
    explicit CCommandNameDlg(wxWindow* parent, const CString& name = "Command");

    CString GetCommandName() const;
    wxTextCtrl* GetEdit() const { return m_pEdit; }

private:
    wxTextCtrl* m_pEdit = nullptr;
};
