// The tree-list control: a header over a scrolled window of rows that the
// control draws itself. Every shown row is one tree item, indented by its
// level, with tree lines, an expand box, a check box when enabled, an image,
// the item's text in the first column and one text per further column.
// Items expand and collapse with the mouse and the keyboard, move by drag
// and drop (scrolling at the edges and opening the item under the pointer
// after a while), and are edited in place cell by cell. The current column
// (moved with Left and Right) is the cell of the selected row the keyboard
// acts on; it is drawn in the focus cell colour.
//
// It is a base class: a subclass sets the images, fills the tree and
// overrides the hooks below. Where it departs from the usual tree list:
// Left and Right on the first column close and open the selected branch
// (elsewhere they move the current column); a click edits on release, so
// that a press that turns into a drag edits nothing, and a click on a check
// box or an expand box edits nothing either; a moved item keeps its data
// (the copy hook copies it by default); the columns keep their order; a
// root's expand box stands on its image, drawn only when it has none.
#pragma once

#include "app/controls/TreeListRows.h"

#include <wx/bitmap.h>
#include <wx/headercol.h>
#include <wx/listbase.h>
#include <wx/scrolwin.h>
#include <wx/timer.h>

class wxDC;
class wxHeaderCtrl;
class wxImageList;
class CCellEditEvent;

class CTreeListCtrl : public wxScrolled<wxWindow>
{
public:
    // The in-place text edits' ids: the first column, further columns.
    static constexpr int kLabelEditId = 4659;
    static constexpr int kCellEditId = 4660;
    static constexpr int kScrollUnitX = 10;

    CTreeListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize);
    ~CTreeListCtrl() override;

    // --- columns ---
    long AppendColumn(const wxString& heading, wxListColumnFormat format = wxLIST_FORMAT_LEFT, int width = -1);
    int GetColumnCount() const { return int(m_columns.size()); }
    int GetColumnWidth(int column) const;
    bool SetColumnWidth(int column, int width);

    // --- rows ---
    // Adds a row under parent (top level when null); returns it.
    STreeListRow* AddRow(STreeListRow* parent, std::unique_ptr<STreeListRow> row);
    void DeleteAllRows();
    int GetItemCount() const { return int(m_rows.GetCount()); }
    // The row shown at a list index; null when none.
    STreeListRow* GetRowData(long index) const { return m_rows.At(index); }
    long GetRowIndex(const STreeListRow* row) const { return m_rows.IndexOf(row); }
    const CTreeListRows& GetRows() const { return m_rows; }
    wxString GetItemText(long row, int column = 0) const;
    // Sets a cell's text in its record and shows it.
    bool SetItem(long row, int column, const wxString& text);
    // The list index of the selected row; -1 when none.
    long GetSelectedRow() const { return m_nSelected; }
    // Selects (and focuses) the row at a list index; -1 selects none.
    void SelectRow(long index);
    bool HasChildren(const STreeListRow* row) const { return row && row->HasChildren(); }
    bool IsExpanded(const STreeListRow* row) const { return row && row->expanded; }
    void Expand(STreeListRow* row, bool expand);
    long ExpandAll(STreeListRow* row);
    // Deletes an item with its subtree; selects the row that takes its place.
    void DeleteRow(STreeListRow* row);
    // Shows the rows again after a change of the records.
    void RefreshRows();
    void EnableCheckBoxes(bool enable);
    bool HasCheckBoxes() const { return m_bCheckBoxes; }

    // --- geometry, in the control's client coordinates ---
    int GetRowHeight() const { return m_nRowHeight; }
    bool GetSubItemRect(long row, long column, wxRect& rect) const;
    // The row at a point (-1 none) and its column (-1 none).
    long HitTest(const wxPoint& point, int* column = nullptr) const;
    // Scrolls so that the row is shown; FALSE when there is no such row.
    bool EnsureVisible(long row);
    // Scrolls so that the whole column lies in the client area.
    void EnsureColumnVisible(int column);
    // The window that shows the rows (the in-place editors' parent).
    wxWindow* GetRowsWindow() const { return m_body; }
    // A rectangle of the control's client area in the rows window's.
    wxRect ToRowsWindow(const wxRect& rect) const;

    // The list column the keyboard acts on.
    int GetCurrentColumn() const { return m_nCurrentColumn; }
    void SetCurrentColumn(int column);
    bool IsDragging() const { return m_bDragging; }
    long GetDropRow() const { return m_nDropTarget; }

    // Opens the text edit over a cell; null when the row is not there.
    wxWindow* EditSubItem(long row, int column);

    // --- hooks ---
    // A copy of a row's record (its children are not copied); used when a
    // row is moved.
    virtual std::unique_ptr<STreeListRow> CopyRowData(const STreeListRow& row) const;
    // The image a row shows (-1 none).
    virtual int GetRowImage(const STreeListRow& row) const;
    virtual wxColour GetFocusCellColor() const { return wxColour(192, 0, 0); }
    // The end of an in-place text edit: stores the text.
    virtual void SetItemText(long row, int column, const wxString& text);
    // A click on a cell (list index, list column): edits the cell.
    virtual void OnCellClick(long row, int column);
    // The cell key (Enter or F2) on the current cell; TRUE when handled.
    virtual BOOL OnCellKey();
    // The image dragged with a row; an invalid bitmap refuses the drag.
    virtual wxBitmap CreateDragImage(long index);
    virtual BOOL OnItemExpanding(STreeListRow*, long) { return TRUE; }
    virtual void OnItemExpanded(STreeListRow*, long) {}
    virtual BOOL OnCollapsing(STreeListRow*) { return TRUE; }
    virtual void OnItemCollapsed(STreeListRow*) {}
    virtual BOOL OnDeleteItem(STreeListRow*, long) { return TRUE; }
    virtual BOOL OnVkMultiply(STreeListRow*, long) { return TRUE; }
    virtual BOOL OnVkSubtract(STreeListRow*, long) { return TRUE; }
    virtual BOOL OnVkAdd(STreeListRow*, long) { return TRUE; }
    // First on every left click; FALSE ignores the click.
    virtual BOOL OnLButtonDownAllowed(long /*row*/, int /*column*/) { return TRUE; }

protected:
    // The row images; their size is the indent step.
    void SetRowImages(wxImageList* images);
    void SetCellImages(wxImageList* images) { m_cellImages = images; }
    wxSize GetImageSize() const { return wxSize(m_nImageWidth, m_nImageHeight); }

    wxSize GetSizeAvailableForScrollTarget(const wxSize& size) override;

private:
    friend class CTreeListBody;

    void OnSize(wxSizeEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnEndEdit(CCellEditEvent& event);
    void OnBodyMouse(wxMouseEvent& event);
    void OnDragTimer(wxTimerEvent& event);
    void PaintRows(wxDC& dc, const wxRect& update);
    void PaintRow(wxDC& dc, long index, const wxRect& rect);

    // Rows window <-> content (unscrolled) coordinates.
    wxRect RowRect(long index) const;  // content coordinates
    long RowAtContent(const wxPoint& content, int* column) const;
    std::vector<int> ColumnWidths() const;
    int TotalWidth() const;
    void UpdateGeometry();
    // Runs a change of the rows, keeping the selection with its record.
    void ChangeRows(const std::function<void()>& change);
    void RefreshRow(long index);
    void ToggleExpand(STreeListRow* row, long index);
    // A click at a point of the rows (content coordinates): check box or
    // expand box; TRUE when it was used.
    bool ClickLogic(const wxPoint& content);
    void MoveSelection(long index);
    void StartDrag(long index, const wxPoint& content);
    void EndDrag(bool drop);

    CTreeListRows m_rows;
    std::vector<wxHeaderColumnSimple> m_columns;
    wxHeaderCtrl* m_header = nullptr;
    wxWindow* m_body = nullptr;
    wxImageList* m_rowImages = nullptr;
    wxImageList* m_cellImages = nullptr;
    int m_nImageWidth = 16;
    int m_nImageHeight = 16;
    int m_nRowHeight = 20;
    int m_nCurrentColumn = 0;
    long m_nSelected = -1;
    bool m_bCheckBoxes = false;

    // A press that may become a click or a drag.
    long m_nPressRow = -1;
    int m_nPressColumn = -1;
    wxPoint m_pressPoint;
    bool m_bPressed = false;
    // The drag.
    long m_nDragSource = -1;
    long m_nDropTarget = -1;
    bool m_bDragging = false;
    wxBitmap m_dragImage;
    wxPoint m_dragPoint;  // content coordinates
    wxTimer m_dragTimer;
};
