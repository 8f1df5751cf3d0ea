// CSubRowOwner: the part shared by the rows that own a list of sub-rows of
// one kind (a split row's transaction rows, a transaction row's packet
// rows, a transfer row's split rows): the list itself, and passing the row
// state, the tip, the value list and the data-block list down to every
// sub-row. A slot may be empty (a transfer row keeps rows only for the
// splits that can be on screen); empty slots are skipped.
#pragma once

#include "app/render/RowControls.h"
#include "app/render/RowEditWalk.h"
#include "app/render/TraceRowRenderer.h"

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

    // The first sub-row's non-zero answer to a list choice; 0 when none
    // takes it.
    int selectCommandInSubRows(int reason)
    {
        for (auto& row : m_subRows)
            if (const int answer = row ? row->OnSelectCommand(reason) : 0)
                return answer;
        return 0;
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

    // Tells the edit listener that the row's record changed.
    void modified()
    {
        if (m_pEditListener)
            m_pEditListener->OnRowEdited(TRUE);
    }

    std::vector<std::unique_ptr<SubRow>> m_subRows;
};
