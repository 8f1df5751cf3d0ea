// The command tree list of the device-emulation projects' Supported Commands
// page: a tree-list whose rows show open, closed or leaf images and whose
// choice cells are edited with a drop-down list opened in place, by a click
// or by the cell key (F2 or Return) on the current cell.
#pragma once

#include "app/controls/TreeListCtrl.h"

#include <memory>

class CInPlaceListCombo;

class CCmdTreeListCtrl : public CTreeListCtrl
{
public:
    static constexpr int kChoiceListId = 4661;
    enum ERowImage : int { kCollapsedImage = 0, kExpandedImage = 1, kLeafImage = 2 };

    CCmdTreeListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize);
    ~CCmdTreeListCtrl() override;

    std::unique_ptr<STreeListRow> CopyRowData(const STreeListRow& row) const override;
    int GetRowImage(const STreeListRow& row) const override;
    void OnCellClick(long row, int column) override;
    BOOL OnCellKey() override;
    // Refuses the drag unless dragging is enabled.
    wxBitmap CreateDragImage(long index) override;

    // Opens the choice list over a cell (list index, list column); the new
    // list, or null when the row cannot be shown.
    CInPlaceListCombo* ShowChoiceList(long row, int column, const std::vector<wxString>& choices);
    // Whether a cell is edited with a choice list.
    bool IsChoiceCell(long row, int column) const;

    // Rows can be dragged only when enabled (never by default).
    void EnableDrag(bool enable) { m_bDragEnabled = enable ? TRUE : FALSE; }
    wxSize GetIconSize() const { return m_iconSize; }

private:
    void OnChoice(wxCommandEvent& event);

    std::unique_ptr<wxImageList> m_rowImages;
    wxSize m_iconSize;
    BOOL m_bDragEnabled = FALSE;
    wxString m_originalText;  // of the cell whose choice list is open
};
