// The tree-list control: a report-view list whose rows expand and collapse
// like a tree, each row with a text, further column texts and an image.
// Rows are kept as a tree of records; the list shows the rows of expanded
// parents. The current column (moved with Left and Right) is the cell the
// keyboard acts on.
#pragma once

#include "platform/Types.h"

#include <map>
#include <memory>
#include <vector>
#include <wx/listctrl.h>

class wxImageList;

// One row's record.
struct STreeListRow
{
    wxString text;
    std::vector<wxString> columnTexts;                  // the further columns, from 0
    int image = -1;                                     // -1: none of its own
    std::map<int, int> choiceFlags;                     // further column -> 1: a choice cell
    std::map<int, std::vector<wxString>> choiceLists;   // further column -> its choices
    std::map<int, DWORD> columnValues;                  // further column -> a value
    bool expanded = false;
    int level = 0;
    STreeListRow* parent = nullptr;
    std::vector<std::unique_ptr<STreeListRow>> children;

    // "" for a column beyond the stored texts.
    wxString GetColumnText(int column) const;
    void SetColumnText(int column, const wxString& text);
};

class CTreeListCtrl : public wxListCtrl
{
public:
    CTreeListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize);
    ~CTreeListCtrl() override;

    // Adds a row under parent (top level when null); returns it.
    STreeListRow* AddRow(STreeListRow* parent, std::unique_ptr<STreeListRow> row);
    // The row shown at a list index; null when none.
    STreeListRow* GetRowData(long index) const;
    long GetRowIndex(const STreeListRow* row) const;
    // The list index of the selected row; -1 when none.
    long GetSelectedRow() const { return GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }
    // Selects (and focuses) the row at a list index.
    void SelectRow(long index);
    bool HasChildren(const STreeListRow* row) const { return row && !row->children.empty(); }
    bool IsExpanded(const STreeListRow* row) const { return row && row->expanded; }
    void Expand(STreeListRow* row, bool expand);
    // Shows the rows again after a change of the records.
    void RefreshRows();

    // The list column the keyboard acts on.
    int GetCurrentColumn() const { return m_nCurrentColumn; }
    void SetCurrentColumn(int column);

    // A copy of a row's record (its children are not copied).
    virtual std::unique_ptr<STreeListRow> CopyRowData(const STreeListRow& row) const;
    // The image a row shows.
    virtual int GetRowImage(const STreeListRow& row) const;
    // A click on a cell (list index, list column).
    virtual void OnCellClick(long row, int column);
    // The cell key (F2 or Return) on the current cell; TRUE when handled.
    virtual BOOL OnCellKey();

protected:
    void SetRowImages(wxImageList* images);

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void AppendShown(STreeListRow* row, std::vector<STreeListRow*>& shown) const;

    std::vector<std::unique_ptr<STreeListRow>> m_roots;
    std::vector<STreeListRow*> m_shown;
    int m_nCurrentColumn = 0;
};
