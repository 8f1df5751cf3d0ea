// The timing window's Bookmark dialog: names the sample a double click or
// "Set New Bookmark" points at, renames, changes and deletes the
// document's bookmarks and jumps to one of them. Its rules are
// CTABookmarkForm's; Move X and Move Y are the configuration's.
#pragma once

#include "app/analysis/TABookmarks.h"

#include <wx/dialog.h>

class CTAView;
class wxCheckBox;
class wxComboBox;
class wxListBox;
class wxStaticText;

class CTABookmarkDlg : public wxDialog
{
public:
    enum EId
    {
        IDD = 786,
        ID_ADD = 1004,
        ID_DELETE = 1006,
        ID_LIST = 1792,
        ID_NAME = 1817,
        ID_GO_TO = 1820,
        ID_MOVE_X = 1822,
        ID_MOVE_Y = 1823,
        ID_FILE = 1826,
        ID_SAMPLE = 1827,
        ID_CHANGE = 3000,
        ID_CLOSE = 8,
    };

    // position: the display position to name (-1: none, from the control
    // bar's "Bookmarks").
    CTABookmarkDlg(CTAView& view, int position, wxWindow* parent);

    CTABookmarkForm& GetForm() { return m_form; }
    wxComboBox* GetNameBox() const { return m_pName; }
    wxListBox* GetList() const { return m_pList; }
    wxStaticText* GetSampleText() const { return m_pSample; }

private:
    void showFields();
    void storeMoves();
    void finish(int code);
    void onAdd(wxCommandEvent&);
    void onDelete(wxCommandEvent&);
    void onChange(wxCommandEvent&);
    void onGoTo(wxCommandEvent&);
    void onSelect(wxCommandEvent&);
    void onNameEdited(wxCommandEvent&);

    CTAView& m_view;
    CTABookmarkForm m_form;
    wxComboBox* m_pName = nullptr;
    wxListBox* m_pList = nullptr;
    wxStaticText* m_pSample = nullptr;
    wxCheckBox* m_pMoveX = nullptr;
    wxCheckBox* m_pMoveY = nullptr;
    bool m_bFilling = false;
    bool m_bFinished = false;
};
