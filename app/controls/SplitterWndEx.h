// CSplitterWndEx: a splitter window whose rows can be hidden and shown again
// without destroying their panes. Hidden panes keep their windows; showing
// a row restores the height it had when it was hidden.
//
// The bookkeeping (which actual rows are shown, in which logical place,
// the pane identifiers of the logical places and the sizes kept while a
// row is hidden) is CSplitterRows, plain logic; the window is a
// wxSplitterWindow of two rows, one column.
#pragma once

#include <list>
#include <vector>
#include <wx/splitter.h>

// Rows and columns of a static splitter with hideable rows.
class CSplitterRows
{
public:
    // The identifier of the pane at logical row 0, column 0; a pane's
    // identifier is this plus 16 times its logical row plus its column.
    static constexpr int kFirstPaneId = 59648;

    // A row's or column's size: least, ideal, current.
    struct SSize
    {
        int minimum = 0;
        int ideal = 0;
        int current = 0;
        bool operator==(const SSize&) const = default;
    };

    CSplitterRows(int rows, int columns);

    int MaxRows() const { return m_maxRows; }
    int MaxColumns() const { return m_maxColumns; }
    // Rows shown: the base's row count.
    int RowCount() const { return static_cast<int>(m_shownRows.size()); }
    bool IsRowShown(int row) const;
    // The actual row shown at a logical row: logical rows behind the shown
    // ones map, in order, to the hidden rows.
    int ActualRow(int logical) const;
    int ActualColumn(int logical) const;
    // The logical row of an actual one; -1 outside.
    int LogicalRow(int actual) const;
    // The pane identifier of an actual (row, column).
    int PaneId(int row, int column) const;

    // The sizes of the shown rows in logical order (the base's row
    // information).
    std::vector<SSize>& ShownSizes() { return m_shownSizes; }
    const std::vector<SSize>& ShownSizes() const { return m_shownSizes; }

    // Hides an actual row: false when it was not shown. When the active
    // row (an actual row) is the one hidden, it becomes the row of the next
    // logical place, or of logical row 0 after the last one.
    bool HideRow(int row, int* activeRow = nullptr);
    // Shows an actual row again with the size it had: false when shown.
    bool ShowRow(int row);

private:
    int m_maxRows;
    int m_maxColumns;
    std::list<int> m_shownRows;
    std::list<int> m_hiddenRows;
    std::list<int> m_shownColumns;
    std::vector<SSize> m_shownSizes;
    std::vector<SSize> m_savedRowSizes;
};

class CSplitterWndEx : public wxSplitterWindow
{
public:
    CSplitterWndEx();
    ~CSplitterWndEx() override;

    // A static splitter of rows (1 or 2) by one column under parent. The
    // identifier is the splitter's place in its frame (59648); the window
    // takes a toolkit id of its own.
    bool CreateStatic(wxWindow* parent, int rows, int columns, long style, int id);
    // Puts a pane's window into an actual row, with its initial height.
    bool CreateView(int row, int column, wxWindow* pane, int height);
    wxWindow* GetPane(int row, int column) const;
    void SetActivePane(int row, int column);
    // The actual row of the active pane.
    int GetActiveRow() const { return m_nActiveRow; }

    void HideRow(int row);
    void ShowRow(int row);
    const CSplitterRows& GetRows() const { return m_rows; }
    // The identifier of the pane at an actual place (its logical place's).
    int GetPaneId(int row, int column) const { return m_rows.PaneId(row, column); }

private:
    // Lays the shown panes out again; hidden panes are hidden.
    void renumber();
    // The height of a shown row now.
    int rowHeight(int row) const;

    CSplitterRows m_rows{1, 1};
    std::vector<wxWindow*> m_panes;
    int m_nActiveRow = 0;
};
