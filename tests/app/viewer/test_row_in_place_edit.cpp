// In-place editing in the row window without a display: a commit that
// changes a row's transfer becomes exactly one modify step of the program
// editor's history (and nothing else does), Tab and Shift+Tab walk the
// fields across rows, and the drop-down list's selection, cancel and final
// choice reach the row that it edits (a choice that changes the transfer is
// one modify step too).
#include "app/capture/TransferList.h"
#include "app/exerciser/ExrEditHistory.h"
#include "app/model/TracePosition.h"
#include "app/model/USBTransfer.h"
#include "app/render/RowControls.h"
#include "app/viewer/RowInPlaceEdit.h"
#include "support/EditableTestRow.h"

#include <gtest/gtest.h>

#include <functional>

#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::CEditableTestRow;

// The edit box the rows open: its text is what the user typed.
struct FakeEditBox : CRowEditControl
{
    void Initialize(int, int, int) override {}
    void SetText(const CString& t) override { text = t.str(); }
    CString GetText(int) const override { return CString(text.c_str()); }
    void Place(const CRect& r) override
    {
        rect = r;
        readOnly = false;
    }
    void ShowAndFocus() override { shown = true; }
    void Hide() override { shown = false; }
    void SetUpperCase(BOOL) override {}

    std::string text;
    CRect rect;
    bool shown = false;
    bool readOnly = false;
};

// The row window as the editing sees it: two rows over a program of three
// transfers (the third has no row on screen), the X cursor, the history.
// A row whose list choice changes its transfer, when the choice is made or
// when the list closes (as the rows' fields do).
class RowInPlaceEditListRow : public CEditableTestRow
{
public:
    using CEditableTestRow::CEditableTestRow;
    int OnSelectCommand(int mode) override
    {
        CEditableTestRow::OnSelectCommand(mode);
        if (mode == rowedit::ChoiceChanged && onChoice)
            onChoice(*GetTransfer());
        return 1;
    }
    void OnComboClosed() override
    {
        CEditableTestRow::OnComboClosed();
        if (onClose)
            onClose(*GetTransfer());
    }
    std::function<void(CUSBTransfer&)> onChoice;
    std::function<void(CUSBTransfer&)> onClose;
};

class RowInPlaceEdit : public testing::Test, public rowedit::IEditHost
{
protected:
    void SetUp() override
    {
        m_program.AllocateTransfers(3);
        for (int i = 0; i < 3; ++i)
            m_program.GetAt(i)->SetBytesTransferred(10 * (i + 1));
        m_history.Attach(&m_program);
        for (int i = 0; i < 2; ++i) {
            auto row = std::make_unique<CEditableTestRow>(m_program.GetAt(i), i);
            row->SetEditControl(&m_edit);
            row->Layout(30, 1 + i * (CEditableTestRow::kHeight + 5));
            m_rows.push_back(std::move(row));
        }
        MoveXCursorTo(0);
    }

    void MoveXCursorTo(int transfer)
    {
        m_x = CTracePosition();
        m_x.Set(0, transfer, 15);
    }
    CEditableTestRow& Row(int i) { return *m_rows[static_cast<size_t>(i)]; }
    // Opens field f of row r as a click on it does and types text.
    void Type(int r, int f, const std::string& text)
    {
        const CPoint p = Row(r).FieldCentre(f);
        Row(r).BeginCellEdit(0, p.x, p.y);
        ASSERT_TRUE(m_edit.shown);
        m_edit.text = text;
    }
    void ShowCombo(int r, int f)
    {
        m_comboShown = true;
        m_comboRect = Row(r).FieldRect(f);
    }

    // IEditHost
    int GetViewerKind() const override { return m_kind; }
    DWORD GetLevelMask() const override { return 15; }
    std::vector<CTraceRowRenderer*> GetEditRows() override
    {
        std::vector<CTraceRowRenderer*> rows;
        for (auto& row : m_rows)
            rows.push_back(row.get());
        return rows;
    }
    bool IsEditBoxVisible() const override { return m_edit.shown; }
    bool IsEditBoxReadOnly() const override { return m_edit.readOnly; }
    CRect GetEditBoxRect() const override { return m_edit.rect; }
    void HideEditBox() override { m_edit.shown = false; }
    bool IsComboVisible() const override { return m_comboShown; }
    CRect GetComboRect() const override { return m_comboRect; }
    void HideCombo() override { m_comboShown = false; }
    void TakeFocus() override { ++m_focusTaken; }
    CTracePosition* GetXCursor() override { return &m_x; }
    void Redraw() override { ++m_redraws; }
    void FillRows() override { ++m_fills; }
    CExrEditHistory* GetEditHistory() override { return m_withHistory ? &m_history : nullptr; }
    void EnableUndoRedo(BOOL undo, BOOL redo) override { m_buttons.push_back({undo, redo}); }

    CTransferList m_program;
    CExrEditHistory m_history;
    std::vector<std::unique_ptr<CEditableTestRow>> m_rows;
    FakeEditBox m_edit;
    CTracePosition m_x;
    int m_kind = 101;
    bool m_withHistory = true;
    bool m_comboShown = false;
    CRect m_comboRect;
    int m_focusTaken = 0;
    int m_redraws = 0;
    int m_fills = 0;
    std::vector<std::pair<BOOL, BOOL>> m_buttons;
};

TEST_F(RowInPlaceEdit, ChangedFieldIsRecordedOnceAsAModifyStepThatUndoes)
{
    Type(0, 0, "42");
    EXPECT_TRUE(rowedit::EndTextEdit(*this));

    EXPECT_FALSE(m_edit.shown);
    EXPECT_EQ(m_program.GetAt(0)->GetBytesTransferred(), 42);
    ASSERT_EQ(m_history.GetUndoCount(), 1);
    const CExrEditHistory::SStep* step = m_history.GetNewestStep();
    EXPECT_EQ(step->action, CExrEditHistory::ActionModify);
    EXPECT_EQ(step->index, 0);
    EXPECT_EQ(step->count, 1);
    ASSERT_EQ(step->transfers.size(), 1u);
    EXPECT_EQ(step->transfers.front()->GetBytesTransferred(), 10) << "the step keeps the state before the edit";
    EXPECT_TRUE(step->position.IsSameItem(m_x));
    ASSERT_EQ(m_buttons.size(), 1u);
    EXPECT_EQ(m_buttons.back(), std::make_pair(TRUE, FALSE));

    // The step is the edit: undoing it gives the program its old value.
    m_history.Execute(CExrEditHistory::ActionUndo, 0, 0, nullptr, CTracePosition());
    EXPECT_EQ(m_program.GetAt(0)->GetBytesTransferred(), 10);
    EXPECT_TRUE(m_history.CanRedo());
}

TEST_F(RowInPlaceEdit, CommitsThatChangeNothingRecordedRecordNothing)
{
    struct Case
    {
        const char* name;
        int field;
        const char* text;
        bool noTransfer;
        bool withHistory;
        // Expected byte count and name of transfer 0 afterwards.
        int bytes;
        const char* itemName;
    };
    const Case cases[] = {
        {"the value it had", 0, "10", false, true, 10, ""},
        {"text the field refuses", 0, "4x2", false, true, 10, ""},
        {"a row without a transfer", 1, "Renamed", true, true, 10, ""},
        {"no history (the field still takes it)", 1, "Renamed", false, false, 10, "Renamed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        m_rows.clear();
        m_withHistory = c.withHistory;
        auto row = std::make_unique<CEditableTestRow>(c.noTransfer ? nullptr : m_program.GetAt(0), 0);
        row->SetEditControl(&m_edit);
        row->Layout(30, 1);
        m_rows.push_back(std::move(row));
        Type(0, c.field, c.text);

        EXPECT_FALSE(rowedit::EndTextEdit(*this));
        EXPECT_FALSE(m_edit.shown);
        EXPECT_EQ(Row(0).m_nCommits, 1) << "the row is given the text in every case";
        EXPECT_EQ(m_program.GetAt(0)->GetBytesTransferred(), c.bytes);
        EXPECT_EQ(m_program.GetAt(0)->GetDefaultName().str(), c.itemName);
        EXPECT_EQ(m_history.GetUndoCount(), 0);
        EXPECT_TRUE(m_buttons.empty());
        m_buttons.clear();
        m_history.Clear(CExrEditHistory::UndoStack);
        m_program.RemoveAll();
    }
}

TEST_F(RowInPlaceEdit, ReadOnlyEditBoxIsOnlyHidden)
{
    Type(0, 0, "42");
    m_edit.readOnly = true;

    EXPECT_FALSE(rowedit::EndTextEdit(*this));
    EXPECT_FALSE(m_edit.shown);
    EXPECT_EQ(Row(0).m_nCommits, 0);
    EXPECT_EQ(m_program.GetAt(0)->GetBytesTransferred(), 10);
    EXPECT_EQ(m_history.GetUndoCount(), 0);
}

TEST_F(RowInPlaceEdit, TabWalksTheFieldsAcrossRowsAndLeavesAfterTheLast)
{
    // No editor open: the first field on screen.
    ASSERT_TRUE(rowedit::NextField(*this));
    EXPECT_EQ(Row(0).m_nOpened, 0);
    EXPECT_EQ(m_edit.rect, Row(0).FieldRect(0));

    // Each Tab commits the field and opens the next, into the next row.
    m_edit.text = "11";
    ASSERT_TRUE(rowedit::NextField(*this));
    EXPECT_EQ(m_program.GetAt(0)->GetBytesTransferred(), 11);
    EXPECT_EQ(m_edit.rect, Row(0).FieldRect(1));
    ASSERT_TRUE(rowedit::NextField(*this));
    EXPECT_EQ(m_edit.rect, Row(1).FieldRect(0));
    ASSERT_TRUE(rowedit::NextField(*this));
    EXPECT_EQ(m_edit.rect, Row(1).FieldRect(1));

    // Past the last field of the last row: committed, closed, FALSE.
    m_edit.text = "Last";
    EXPECT_FALSE(rowedit::NextField(*this));
    EXPECT_FALSE(m_edit.shown);
    EXPECT_EQ(m_program.GetAt(1)->GetDefaultName().str(), "Last");

    // Commits by Tab are the row's only: the history has none of them.
    EXPECT_EQ(m_history.GetUndoCount(), 0);
}

TEST_F(RowInPlaceEdit, ShiftTabOpensTheLastFieldThenWalksBack)
{
    Row(1).m_readOnly[1] = true;
    // No editor open: the last editable field of the last row.
    ASSERT_TRUE(rowedit::PreviousField(*this));
    EXPECT_EQ(m_edit.rect, Row(1).FieldRect(0));
    // From the first field of a row to the last field of the row above.
    m_edit.text = "21";
    ASSERT_TRUE(rowedit::PreviousField(*this));
    EXPECT_EQ(m_program.GetAt(1)->GetBytesTransferred(), 21);
    EXPECT_EQ(m_edit.rect, Row(0).FieldRect(1));
    ASSERT_TRUE(rowedit::PreviousField(*this));
    EXPECT_EQ(m_edit.rect, Row(0).FieldRect(0));
    EXPECT_FALSE(rowedit::PreviousField(*this));
    EXPECT_FALSE(m_edit.shown);
}

TEST_F(RowInPlaceEdit, TraceViewerOpensNoFieldOnTab)
{
    m_kind = 100;
    EXPECT_FALSE(rowedit::NextField(*this));
    EXPECT_FALSE(rowedit::PreviousField(*this));
    EXPECT_FALSE(m_edit.shown);
    EXPECT_EQ(Row(0).m_nOpened, -1);
    EXPECT_EQ(Row(1).m_nOpened, -1);
}

TEST_F(RowInPlaceEdit, FieldReachedWithTabIsRecordedAgainstItsOwnRow)
{
    // The X cursor stays on row 0 while Tab moves the edit into row 1.
    Type(0, 1, "");
    m_edit.text = m_program.GetAt(0)->GetDefaultName().str();
    ASSERT_TRUE(rowedit::NextField(*this));
    m_edit.text = "77";
    EXPECT_TRUE(rowedit::EndTextEdit(*this));

    EXPECT_EQ(m_program.GetAt(0)->GetBytesTransferred(), 10);
    EXPECT_EQ(m_program.GetAt(1)->GetBytesTransferred(), 77);
    ASSERT_EQ(m_history.GetUndoCount(), 1);
    EXPECT_EQ(m_history.GetNewestStep()->index, 1);
    m_history.Execute(CExrEditHistory::ActionUndo, 0, 0, nullptr, CTracePosition());
    EXPECT_EQ(m_program.GetAt(0)->GetBytesTransferred(), 10);
    EXPECT_EQ(m_program.GetAt(1)->GetBytesTransferred(), 20);
}

TEST_F(RowInPlaceEdit, ComboChoicesReachTheRowTheListEdits)
{
    // The list lies over a field of row 1 while the X cursor is on row 0.
    ShowCombo(1, 0);
    rowedit::ApplyComboSelection(*this);
    EXPECT_EQ(Row(1).m_choices, std::vector<int>{rowedit::ChoiceChanged});
    EXPECT_EQ(m_redraws, 1);
    EXPECT_EQ(m_fills, 0);

    // A choice that changes the row's height rebuilds every row.
    Row(1).m_bModified = TRUE;
    rowedit::ApplyComboSelection(*this);
    EXPECT_EQ(m_fills, 1);

    rowedit::CancelComboSelection(*this);
    EXPECT_EQ(Row(1).m_choices.back(), rowedit::ChoiceCancelled);

    // The end: final choice, list hidden, closed, the modified row rebuilt
    // from its own transfer.
    rowedit::EndComboEdit(*this);
    EXPECT_EQ(Row(1).m_choices.back(), rowedit::ChoiceFinal);
    EXPECT_FALSE(m_comboShown);
    EXPECT_EQ(Row(1).m_nComboClosed, 1);
    EXPECT_EQ(Row(1).m_nResets, 1);
    EXPECT_EQ(Row(1).m_pRebuiltFrom, m_program.GetAt(1));
    EXPECT_TRUE(Row(0).m_choices.empty());

    // Nothing open: the end does nothing; a selection goes to the X cursor's row.
    rowedit::EndComboEdit(*this);
    EXPECT_EQ(Row(1).m_nComboClosed, 1);
    rowedit::ApplyComboSelection(*this);
    EXPECT_EQ(Row(0).m_choices, std::vector<int>{rowedit::ChoiceChanged});
}

TEST_F(RowInPlaceEdit, TabFromTheListClosesItWithoutACommit)
{
    ShowCombo(0, 0);
    ASSERT_TRUE(rowedit::NextField(*this));
    EXPECT_FALSE(m_comboShown);
    EXPECT_EQ(m_focusTaken, 1);
    EXPECT_EQ(Row(0).m_nCommits, 0);
    EXPECT_EQ(m_edit.rect, Row(0).FieldRect(1));
}

TEST_F(RowInPlaceEdit, EndEditingClosesTheListThenCommitsTheBox)
{
    ShowCombo(1, 0);
    Type(0, 0, "55");
    rowedit::EndEditing(*this);
    EXPECT_FALSE(m_comboShown);
    EXPECT_EQ(Row(1).m_choices, std::vector<int>{rowedit::ChoiceFinal});
    EXPECT_FALSE(m_edit.shown);
    EXPECT_EQ(m_program.GetAt(0)->GetBytesTransferred(), 55);
    EXPECT_EQ(m_history.GetUndoCount(), 1);
}

TEST_F(RowInPlaceEdit, AListChoiceThatChangesTheTransferIsOneModifyStep)
{
    auto made = std::make_unique<RowInPlaceEditListRow>(m_program.GetAt(1), 1);
    made->SetEditControl(&m_edit);
    made->Layout(30, 1 + CEditableTestRow::kHeight + 5);
    RowInPlaceEditListRow& row = *made;
    m_rows[1] = std::move(made);
    MoveXCursorTo(1);
    struct SCase
    {
        const char* what;
        int onChoice;  // bytes the choice sets (0: none)
        int onClose;   // bytes the closing sets (0: none)
        int steps;
    };
    const SCase cases[] = {
        {"taken when chosen", 77, 0, 1},
        {"taken when the list closes", 0, 88, 1},
        {"chosen and taken again on closing", 66, 66, 1},
        {"nothing changed", 0, 0, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        row.onChoice = [&c](CUSBTransfer& t) {
            if (c.onChoice)
                t.SetBytesTransferred(c.onChoice);
        };
        row.onClose = [&c](CUSBTransfer& t) {
            if (c.onClose)
                t.SetBytesTransferred(c.onClose);
        };
        ShowCombo(1, 0);
        rowedit::ApplyComboSelection(*this);
        rowedit::EndComboEdit(*this);
        ASSERT_EQ(m_history.GetUndoCount(), c.steps);
        if (!c.steps)
            continue;
        const CExrEditHistory::SStep* step = m_history.GetNewestStep();
        EXPECT_EQ(step->action, CExrEditHistory::ActionModify);
        EXPECT_EQ(step->index, 1);
        EXPECT_EQ(step->transfers.front()->GetBytesTransferred(), 20) << "the transfer before the choice";
        EXPECT_EQ(m_buttons.back(), std::make_pair(TRUE, FALSE));
        m_history.Execute(CExrEditHistory::ActionUndo, 0, 0, nullptr, CTracePosition());
        EXPECT_EQ(m_program.GetAt(1)->GetBytesTransferred(), 20) << "Undo gives the transfer as it was";
        m_history.Clear(CExrEditHistory::RedoStack);
    }
    // Without a history (the trace viewer) a choice records nothing.
    m_withHistory = false;
    row.onChoice = [](CUSBTransfer& t) { t.SetBytesTransferred(55); };
    ShowCombo(1, 0);
    rowedit::ApplyComboSelection(*this);
    rowedit::EndComboEdit(*this);
    EXPECT_EQ(m_program.GetAt(1)->GetBytesTransferred(), 55);
    EXPECT_EQ(m_history.GetUndoCount(), 0);
}

} // namespace
