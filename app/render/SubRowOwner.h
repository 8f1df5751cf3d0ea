// CSubRowOwner: the part shared by the rows that own a list of sub-rows of
// one kind (a split row's transaction rows, a transaction row's packet
// rows, a transfer row's split rows): the list itself, and passing the row
// state, the tip, the value list and the data-block list down to every
// sub-row. A slot may be empty (a transfer row keeps rows only for the
// splits that can be on screen); empty slots are skipped.
#pragma once

#include "app/render/RowControls.h"
#include "app/render/RowEditWalk.h"
#include "app/render/RowRanges.h"
#include "app/render/TraceRowRenderer.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

template <class SubRow>
class CSubRowOwner : public CTraceRowRenderer
{
public:
    // Sub-row i, or nullptr at or past the count.
    SubRow* GetSubRow(int i) const
    {
        return i >= 0 && i < GetSubRowCount() ? m_subRows[static_cast<size_t>(i)].get() : nullptr;
    }
    int GetSubRowCount() const { return static_cast<int>(m_subRows.size()); }
    void DeleteSubRows() { m_subRows.clear(); }
    // The sub-row that shows the item at an index of the row's item;
    // nullptr when it has none (filtered out, or the row collapsed).
    SubRow* GetSubRowOf(int recordIndex) const
    {
        for (const auto& row : m_subRows)
            if (row && row->GetRecordIndex() == recordIndex)
                return row.get();
        return nullptr;
    }

    void SetRowState(std::uintptr_t state) override
    {
        CTraceRowRenderer::SetRowState(state);
        for (auto& row : m_subRows)
            if (row)
                row->SetRowState(state);
    }
    void SetToolTip(CRowToolTip* tip) override
    {
        CTraceRowRenderer::SetToolTip(tip);
        for (auto& row : m_subRows)
            if (row)
                row->SetToolTip(tip);
    }
    void SetEditControl(CRowEditControl* edit) override
    {
        CTraceRowRenderer::SetEditControl(edit);
        for (auto& row : m_subRows)
            if (row)
                row->SetEditControl(edit);
    }
    void SetComboBox(CRowValueList* list) override
    {
        CTraceRowRenderer::SetComboBox(list);
        for (auto& row : m_subRows)
            if (row)
                row->SetComboBox(list);
    }
    void SetDataBlockList(CDataBlockList* list) override
    {
        CTraceRowRenderer::SetDataBlockList(list);
        for (auto& row : m_subRows)
            if (row)
                row->SetDataBlockList(list);
    }

    void OnComboClosed() override
    {
        for (auto& row : m_subRows)
            if (row)
                row->OnComboClosed();
    }

protected:
    // The first of the rows that holds the point; nullptr when none does.
    static SubRow* subRowAt(const std::vector<SubRow*>& rows, int x, int y)
    {
        for (SubRow* row : rows)
            if (row->PtInRow(x, y))
                return row;
        return nullptr;
    }

    // The first of the rows whose lines hold the point; nullptr when none
    // does.
    static SubRow* subRowOnLine(const std::vector<SubRow*>& rows, int x, int y)
    {
        for (SubRow* row : rows)
            if (row->IsYInRow(x, y))
                return row;
        return nullptr;
    }

    // TRUE with the renderer of the first of the rows that the point hits;
    // FALSE with no renderer when none does.
    static BOOL hitTestSubRows(const std::vector<SubRow*>& rows, int x, int y, CTraceRowRenderer*& renderer)
    {
        for (SubRow* row : rows)
            if (row->HitTest(x, y, renderer))
                return TRUE;
        renderer = nullptr;
        return FALSE;
    }

    // The first sub-row's non-zero answer to a list choice; 0 when none
    // takes it.
    int selectCommandInSubRows(int reason)
    {
        for (auto& row : m_subRows)
            if (const int answer = row ? row->OnSelectCommand(reason) : 0)
                return answer;
        return 0;
    }

    // Pixel height of the first `lines` lines of the rows, in order, as they
    // are laid out one under another; `lines` goes down by the lines of the
    // rows walked (not below 0).
    static int linesHeightOf(const std::vector<SubRow*>& rows, int& lines)
    {
        int height = 0;
        for (SubRow* row : rows) {
            if (lines <= 0)
                break;
            const int count = row->GetRowCount();
            int part = std::min(lines, count);
            height += row->GetRowsHeight(part, nullptr);
            lines -= count;
        }
        lines = std::max(lines, 0);
        return height;
    }

    // The row drawn on line `line` of the rows laid out one under another;
    // nullptr past their lines, with `line` gone down by all of them.
    static CTraceRowRenderer* rowAtLineOf(const std::vector<SubRow*>& rows, int& line)
    {
        for (SubRow* row : rows)
            if (CTraceRowRenderer* found = row->GetRowAtLine(line))
                return found;
        return nullptr;
    }

    // The line count of each of the rows, in order.
    static std::vector<int> rowCountsOf(const std::vector<SubRow*>& rows)
    {
        std::vector<int> counts;
        for (SubRow* row : rows)
            counts.push_back(row->GetRowCount());
        return counts;
    }

    // What in-place editing asks of each of the rows, in order.
    static std::vector<SubRowEditing> editingOf(const std::vector<SubRow*>& rows)
    {
        std::vector<SubRowEditing> subs;
        for (SubRow* row : rows)
            subs.push_back({[row](int x, int y) { return row->PtInRow(x, y) != FALSE; },
                            [row] { return row->EditFirstCell(); }, [row] { return row->EditLastCell(); },
                            [row](int x, int y) { return row->EditNextCell(x, y); },
                            [row](int x, int y) { return row->EditPreviousCell(x, y); }});
        return subs;
    }

    // The loop-start (32773), loop-end (32774) and bookmark (32775) commands
    // on an item's own line: the loop marks flip; the bookmark goes, or,
    // when there is none, is set with the comment asked for (nothing when
    // cancelled); a bookmark change marks the document's rows changed. TRUE
    // when the item changed.
    template <class Item>
    bool applyMarkCommand(Item& item, int command, const std::function<BOOL(CString&)>& askComment)
    {
        switch (command) {
        case 32773:
            item.SetLoopStart(!item.IsLoopStart());
            return true;
        case 32774:
            item.SetLoopEnd(!item.IsLoopEnd());
            return true;
        case 32775:
            if (item.HasBookmark()) {
                item.SetBookmark(FALSE);
            } else {
                CString comment = item.GetBookmarkComment();
                if (!askComment || !askComment(comment))
                    return false;
                item.SetBookmarkComment(comment);
                item.SetBookmark(TRUE);
            }
            if (m_pEditListener)
                m_pEditListener->SetRowChanged();
            return true;
        default:
            return false;
        }
    }

    // A double click on the bookmark icon of a bookmarked item asks for its
    // comment again; a new comment marks the row edited and the document's
    // rows changed. TRUE when the icon held the point.
    template <class Item>
    bool editBookmarkComment(Item& item, const CRect& icon, int x, int y,
                             const std::function<BOOL(CString&)>& askComment)
    {
        if (!item.HasBookmark() || !::PtInRect(&icon, CPoint(x, y)))
            return false;
        CString comment = item.GetBookmarkComment();
        if (askComment && askComment(comment)) {
            item.SetBookmarkComment(comment);
            modified();
            if (m_pEditListener)
                m_pEditListener->SetRowChanged();
        }
        return true;
    }

    // Whether a row shows its own line (a row wrapping its sub-rows does
    // not) and whether it is expanded.
    struct LineState
    {
        bool ownLine;
        bool expanded;
    };
    // A double click of a row with the sub-rows given: on its own line the
    // bookmark icon edits the comment and the header cell expands or
    // collapses the row; below it, while expanded, the sub-row whose lines
    // hold the point takes the click.
    template <class Item>
    void doubleClickAt(Item& item, const LineState& line, const CRect& bookmark, UINT mouseFlags, int x, int y,
                       const std::vector<SubRow*>& rows, const std::function<BOOL(CString&)>& askComment)
    {
        if (line.ownLine) {
            if (editBookmarkComment(item, bookmark, x, y, askComment))
                return;
            if (m_headerCell.PtInCell(x, y)) {
                ExpandOrCollapse();
                return;
            }
            if (!line.expanded)
                return;
        }
        if (SubRow* row = subRowOnLine(rows, x, y))
            row->OnRowDoubleClick(mouseFlags, x, y);
    }
    // A context command of a row with the sub-rows given: on the first line
    // of its own line it goes to the item's marks, and a change is drawn and
    // reported as an edit; below it, while expanded, to the sub-row whose
    // lines hold the point.
    template <class Item>
    void contextCommandAt(Item& item, const LineState& line, int command, int x, int y,
                          const std::vector<SubRow*>& rows, const std::function<BOOL(CString&)>& askComment)
    {
        if (!line.ownLine || !IsYInFirstCell(x, y)) {
            if (line.ownLine && !line.expanded)
                return;
            if (SubRow* row = subRowOnLine(rows, x, y))
                row->OnContextCommand(command, x, y);
            return;
        }
        if (!applyMarkCommand(item, command, askComment))
            return;
        redraw();
        modified();
    }

    // --- a row with an own line over its sub-rows --------------------------------------
    //
    // `ownLine`: the row draws a line of its own (a row that only wraps its
    // sub-rows does not); `expanded`: the sub-rows show under that line.

    // Pixel height of the first `lines` lines as Layout stacks them: the own
    // line, then the rows; `lines` goes down by the lines walked.
    int ownAndSubLinesHeight(bool ownLine, bool expanded, const std::vector<SubRow*>& rows, int& lines)
    {
        int height = 0;
        if (ownLine) {
            height += (m_bShowHeaders ? rowHeight() : rowHeight() / 2) + 5;
            --lines;
            if (!expanded)
                return height;
        }
        return height + linesHeightOf(rows, lines);
    }

    // The row drawn on line `line`: this row on its own line, else one of
    // the rows; nullptr past them, with `line` gone down by the lines walked.
    CTraceRowRenderer* ownOrSubRowAtLine(bool ownLine, bool expanded, const std::vector<SubRow*>& rows, int& line)
    {
        if (ownLine) {
            if (line == 0)
                return this;
            --line;
            if (!expanded)
                return nullptr;
        }
        return rowAtLineOf(rows, line);
    }

    // A line on the decoding rows under the own line is this row's: TRUE
    // (with `line` 0); otherwise `line` goes down by those rows. They are
    // counted (decodingRows) only when there is an own line and `line` is
    // past it.
    static bool lineOnDecodingRows(bool ownLine, int& line, const std::function<int()>& decodingRows)
    {
        if (!ownLine || line <= 0)
            return false;
        const int decoding = decodingRows();
        if (line <= decoding) {
            line = 0;
            return true;
        }
        line -= decoding;
        return false;
    }

    // An edit that ends off the first line of the own line goes to the row
    // that holds the point (below the own line only while expanded). TRUE
    // when the point was off that line.
    bool endEditOffOwnLine(bool ownLine, bool expanded, const std::vector<SubRow*>& rows, int x, int y)
    {
        if (ownLine && IsYInFirstCell(x, y))
            return false;
        if (ownLine && !expanded)
            return true;
        if (SubRow* row = subRowAt(rows, x, y))
            row->EndCellEdit(x, y);
        return true;
    }

    // Whether a data field lies at the point: on the first line of the own
    // line the own answer (ownField), below it while expanded the first of
    // the rows that has one.
    BOOL dataFieldAtOwnOrSubRows(bool ownLine, bool expanded, const std::vector<SubRow*>& rows, int x, int y,
                                 BOOL check, const std::function<BOOL()>& ownField)
    {
        if (ownLine) {
            if (check && !PtInRow(x, y))
                return FALSE;
            if (IsYInFirstCell(x, y))
                return ownField();
            if (!expanded)
                return FALSE;
        }
        for (SubRow* row : rows)
            if (row->IsDataFieldAt(x, y, check))
                return TRUE;
        return FALSE;
    }

    // Every sub-row, in order.
    std::vector<SubRow*> allSubRows() const
    {
        std::vector<SubRow*> rows;
        for (const auto& row : m_subRows)
            if (row)
                rows.push_back(row.get());
        return rows;
    }

    // A new sub-row takes the row's windows, display settings, PID field
    // table, data blocks and listeners, before it is given its item.
    void handDownTo(SubRow& row, CPidFieldTable* pidFields) const
    {
        row.SetViewWnd(m_pViewWnd);
        row.SetDisplaySettings(m_pSettings);
        row.SetPidFieldTable(pidFields);
        row.SetOwnerWnd(m_pOwnerWnd);
        row.SetDataBlockList(m_pDataBlocks);
        row.SetEditListener(m_pEditListener);
        row.SetNotifyTarget(m_pNotifyTarget);
    }

    // Draws the rows under the own line, each with its tree line from this
    // row; rows that end above `top` are passed over.
    void paintSubRowsWithLines(wxDC& dc, const CRect* clip, const std::vector<SubRow*>& rows, int top = INT_MIN) const
    {
        for (SubRow* row : rows) {
            if (row->GetRect().bottom < top)
                continue;
            row->Paint(dc, clip);
            drawTreeLineTo(dc, *row, false);
        }
    }

    // The start of a layout of some of the row's lines: the row at (x, y),
    // no height yet, its expand box placed, `first` not below 0. FALSE
    // (nothing placed but the origin) for a row without its item or
    // settings, or with no line to lay out.
    bool beginRowsLayout(bool bound, int x, int y, int& first, int last)
    {
        CTraceRowRenderer::Layout(x, y);
        if (!bound || !m_pSettings || last < 0)
            return false;
        first = std::max(first, 0);
        LayoutExpandBox();
        m_rcRow = CRect(x, y, x, y);
        return true;
    }

    // Printing: the lines first to last - 1 of the rows (numbered from
    // `start`, as WalkRowRange counts them) laid out one under another from
    // `ny` at x, 25 pixels apart; the row grows to hold them. `prepare` is
    // told each row first.
    void layoutSubRowLines(const std::vector<SubRow*>& rows, int start, int first, int last, int x, int& ny,
                           const std::function<void(SubRow&)>& prepare = {})
    {
        for (const SubRowRange& part : WalkRowRange(rowCountsOf(rows), start, first, last)) {
            SubRow* row = rows[static_cast<size_t>(part.index)];
            if (prepare)
                prepare(*row);
            row->LayoutRows(x, ny, part.first, part.last);
            m_rcRow.bottom = row->GetRect().bottom;
            m_rcRow.right = std::max<int>(m_rcRow.right, row->GetRowRight());
            ny = row->GetRect().bottom + 25;
        }
    }
    // Printing: the same lines drawn, each row with its tree line from this
    // row when asked.
    void paintSubRowLines(wxDC& dc, const std::vector<SubRow*>& rows, int start, int first, int last,
                          bool treeLines) const
    {
        for (const SubRowRange& part : WalkRowRange(rowCountsOf(rows), start, first, last)) {
            SubRow* row = rows[static_cast<size_t>(part.index)];
            row->PaintRows(dc, part.first, part.last);
            if (treeLines)
                drawTreeLineTo(dc, *row, true);
        }
    }

    // The own line (when there is one) and the lines of the rows.
    static int ownAndSubRowCount(bool ownLine, const std::vector<SubRow*>& rows)
    {
        int count = ownLine ? 1 : 0;
        for (SubRow* row : rows)
            count += row->GetRowCount();
        return count;
    }

    // A hit on the own line answers with this row; elsewhere on it nothing
    // is hit and the hit text is cleared; below it, while expanded, the rows
    // answer.
    BOOL hitTestOwnOrSubRows(bool ownLine, bool expanded, const std::vector<SubRow*>& rows, int x, int y,
                             CTraceRowRenderer*& renderer)
    {
        renderer = nullptr;
        if (!PtInRow(x, y))
            return FALSE;
        if (ownLine) {
            if (CTraceRowRenderer::HitTest(x, y, renderer) && renderer == this)
                return TRUE;
            m_strHitText.Empty();
            m_nHitCode = 0;
            if (!expanded)
                return FALSE;
        }
        return hitTestSubRows(rows, x, y, renderer);
    }

    // Whether the point lies on the header of the own line or, while
    // expanded, of a sub-row.
    BOOL ptInOwnOrSubRowHeader(bool ownLine, bool expanded, int x, int y) const
    {
        if (!::PtInRect(&m_rcRow, CPoint(x, y)))
            return FALSE;
        if (ownLine && CTraceRowRenderer::PtInRowHeader(x, y))
            return TRUE;
        if (ownLine && !expanded)
            return FALSE;
        for (const auto& row : m_subRows)
            if (row->PtInRowHeader(x, y))
                return TRUE;
        return FALSE;
    }

    // Lays the rows out one under another from (x, y), 5 pixels apart,
    // stopping after the first that ends below `limit`; the row's rectangle
    // grows to hold them. The row's bottom.
    int stackSubRows(const std::vector<SubRow*>& rows, int x, int y, BOOL indent = FALSE, int limit = INT_MAX)
    {
        int ny = y;
        for (SubRow* row : rows) {
            const int bottom = row->Layout(x, ny, indent);
            m_rcRow.bottom = bottom;
            m_rcRow.right = std::max<int>(m_rcRow.right, row->GetRowRight());
            ny = bottom + 5;
            if (ny > limit)
                break;
        }
        return m_rcRow.bottom;
    }

    // Expands a collapsed item's row (its sub-rows are built) or collapses
    // an expanded one (its sub-rows and decoding rows go); the row is laid
    // out and drawn again and the owner told.
    template <class Item>
    void expandOrCollapseItem(Item& item, const std::function<void()>& createSubRows)
    {
        if (m_pEditListener)
            m_pEditListener->SetRowChanged();
        ToggleExpanded();
        const BOOL now = item.IsExpanded();
        if (now) {
            createSubRows();
        } else {
            DeleteSubRows();
            if (item.IsDecodingExpanded()) {
                item.SetDecodingExpanded(FALSE);
                setInterpretedIcon(FALSE);
                notifyOwner(CRowWindow::NoteDecodingRows, 0);
            }
        }
        Layout(m_ptOrigin.x, m_ptOrigin.y);
        redraw();
        notifyOwner(CRowWindow::NoteExpanded, now);
    }

    // Shows or hides an item's decoding rows: the state flips, the
    // "Interpreted Data" cell's icon follows, the owner is told.
    template <class Item>
    void toggleDecodingRowsOf(Item& item)
    {
        if (m_pEditListener)
            m_pEditListener->SetRowChanged();
        const BOOL shown = item.IsDecodingExpanded() ? FALSE : TRUE;
        item.SetDecodingExpanded(shown);
        setInterpretedIcon(shown);
        Layout(m_ptOrigin.x, m_ptOrigin.y);
        notifyOwner(CRowWindow::NoteDecodingRows, shown);
    }

    // A press on the own line's "Interpreted Data" cell opens or closes the
    // item's decoding rows (its script's errors are shown instead when it
    // has any); one on its decoded blocks goes to their tables. TRUE when
    // one of the two held the point.
    template <class Item, class Blocks>
    bool pressDecoding(Item& item, const CRect& decoding, Blocks* blocks, int x, int y)
    {
        if (isOnInterpretedCell(x, y)) {
            if (!showScriptErrors(item.GetErrorHandler())) {
                toggleDecodingRowsOf(item);
                redraw();
            }
            return true;
        }
        if (::PtInRect(&decoding, CPoint(x, y))) {
            // A script's tables open and close rows and tables, or show the
            // packet's protocol errors.
            tablesClicked(blocks ? blocks->OnClick(x, y) : 0);
            return true;
        }
        return false;
    }

    // Commits an edit of the visible port ("1" or "2") or speed cell under
    // the point into the item; other texts are refused. TRUE when one of
    // the two cells held the point.
    template <class Item>
    bool commitPortOrSpeed(Item& item, const CString& text, int x, int y)
    {
        if (m_portCell.IsVisible() && m_portCell.PtInCell(x, y)) {
            if (text != "1" && text != "2")
                return true;
            item.SetPort(text == "1" ? 1 : 2);
            m_portCell.SetValueText(text);
        } else if (m_speedCell.IsVisible() && m_speedCell.PtInCell(x, y)) {
            const int speed = SpeedFromText(text);
            if (speed < 0)
                return true;
            item.SetSpeed(speed);
            m_speedCell.SetValueText(text);
        } else {
            return false;
        }
        redraw();
        modified();
        return true;
    }

    // Tells the edit listener that the row's record changed.
    void modified()
    {
        if (m_pEditListener)
            m_pEditListener->OnRowEdited(TRUE);
    }

    std::vector<std::unique_ptr<SubRow>> m_subRows;
};
