// Check boxes inside lists and trees.
//
// CCheckListBoxEx: a check list box that records whether the user's last
// click or space key really changed a check mark (the owner reads
// m_bCheckChanged), and tells its parent of a space key as of a click.
// A line may be disabled: it is drawn greyed (box and text) and its check
// mark stays as the program set it (a click or the space key on it changes
// nothing and tells no one), since the toolkit's own list cannot disable
// single lines.
//
// CCheckTreeCtrl: a tree whose item images are three-state check boxes
// (0 unchecked, 1 checked, 2 partly checked). A click on an item's icon, or
// the space bar on the selected item, toggles it (partly checked and checked
// become unchecked, unchecked becomes checked) and sends the parent a
// command event of id kToggleCommandId.
#pragma once

#include "platform/Types.h"

#include <memory>
#include <wx/checklst.h>
#include <wx/treectrl.h>

class wxImageList;

class CCheckListBoxEx : public wxCheckListBox
{
public:
    CCheckListBoxEx(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize);
    ~CCheckListBoxEx() override;

    // TRUE when the last left click or space key changed the check state
    // of an item.
    BOOL m_bCheckChanged = FALSE;

    // Lines are enabled until disabled here; emptying the list enables all.
    void EnableLine(unsigned line, bool enable);
    bool IsLineEnabled(unsigned line) const { return line >= m_disabled.size() || !m_disabled[line]; }

protected:
    void DoClear() override;

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnToggled(wxCommandEvent& event);
    // Sets the greying of disabled lines on the list's cells, or takes it
    // off (before the list goes: the toolkit still draws while the base
    // class is destroyed).
    void hookGreying(bool on);

    // The check states when the click or key began.
    std::vector<bool> m_statesBefore;
    std::vector<bool> m_disabled;
    bool m_bGreyHooked = false;
};

// Sent to the parent of a check tree when an item was toggled.
wxDECLARE_EVENT(EVT_CHECK_TREE_TOGGLE, wxCommandEvent);

class CCheckTreeCtrl : public wxTreeCtrl
{
public:
    static constexpr int kToggleCommandId = 1124;
    enum ECheck : int { kUnchecked = 0, kChecked = 1, kPartlyChecked = 2 };

    CCheckTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT);
    ~CCheckTreeCtrl() override;

    // Inserts an unchecked item under parent (a top-level item when parent
    // is not given), after insertAfter (last when not given).
    wxTreeItemId InsertItem(const wxString& text, wxTreeItemId parent = wxTreeItemId(),
                            wxTreeItemId insertAfter = wxTreeItemId());
    using wxTreeCtrl::InsertItem;

    void SetCheck(wxTreeItemId item, int state);
    int GetCheck(wxTreeItemId item) const;
    wxTreeItemId GetHitItem() const { return m_hitItem; }
    // Toggles the hit item and tells the parent.
    void ToggleCheck();

    // Whether the check images have been given to the tree (on the first
    // insertion).
    bool AreImagesAttached() const { return !m_bImagesNotAttached; }

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);

    wxTreeItemId m_hitItem;
    std::unique_ptr<wxImageList> m_checkImages;
    BOOL m_bImagesNotAttached = TRUE;
};
