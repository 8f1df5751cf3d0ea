// The Select Device dialog of device groups: a group of one board is a
// board row, a group of several cascaded boards a named group row with its
// boards below it. Boards can be cascaded into a group, a group broken back
// into single boards, a group renamed in place; the choice is a list of
// group indexes.
#pragma once

#include "devselect/DeviceLists.h"
#include "devselect/DialogParts.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

namespace devselect {

class CGroupTreeModel;

class CGroupSelectDlg : public CRescanDialog
{
public:
    CGroupSelectDlg(wxWindow* parent, CZEMDeviceManager& dm);
    ~CGroupSelectDlg() override;

    void SetSelectionFlags(BYTE flags) { m_flags = flags; }
    void SetLastDeviceIds(const CArray<LONGLONG, LONGLONG>& ids);
    // A copy of the groups the manager stored last (kept; the list does not
    // preselect from them).
    struct SStoredGroup
    {
        CString name;
        std::vector<LONGLONG> ids;
    };
    void SetStoredGroups(std::vector<SStoredGroup> groups) { m_stored = std::move(groups); }
    const std::vector<SStoredGroup>& GetStoredGroups() const { return m_stored; }
    int DoModal() { return ShowModal(); }

    const std::vector<BYTE>& GetChosen() const { return m_chosen; }

    wxDataViewCtrl* GetTree() const { return m_tree; }
    const CGroupDeviceList& GetModel() const { return m_list; }
    // The tree item of a row of the list.
    wxDataViewItem ItemOfRow(int row) const;
    // The rows selected in the tree, in list order.
    std::vector<int> SelectedRows() const;

    // The in-place editor of a group's name, while it is open.
    wxTextCtrl* GetNameEditor() const { return m_editor; }
    // Ends an in-place edit of a group's name with this text; false (and
    // the message) when the name is refused.
    bool FinishRename(int row, const wxString& text);

private:
    void StartRename(int row);
    void EndRename(int row, bool cancelled);
    void Fill();
    void SelectRow(int row);
    void Evaluate();
    void StartRescan() override;
    void OnRound(int progress, bool last) override;

    CGroupDeviceList m_list;
    CArray<LONGLONG, LONGLONG> m_lastIds;
    std::vector<SStoredGroup> m_stored;
    BYTE m_flags = 0;
    std::vector<BYTE> m_chosen;

    CGroupTreeModel* m_model = nullptr;
    wxDataViewCtrl* m_tree = nullptr;
    wxStaticText* m_noDevice = nullptr;
    wxBitmapButton* m_cascade = nullptr;
    wxBitmapButton* m_break = nullptr;
    wxBitmapButton* m_rename = nullptr;
    wxRadioButton* m_single = nullptr;
    wxRadioButton* m_multi = nullptr;
    wxButton* m_ok = nullptr;
    wxTextCtrl* m_editor = nullptr;
};

} // namespace devselect
