// The choice grid in a small owner of its own, used with real keys and
// clicks: the choice list of column 2, the swap of rows 1 and 2 that a
// changed choice makes, and the key that ends a choice moving on.
#include "app/controls/InPlaceListCombo.h"
#include "app/controls/ChoiceGridCtrl.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;

class ChoiceGridTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Requirements", wxPoint(60, 60), wxSize(560, 260));
        m_grid = new CChoiceGridCtrl(m_frame, wxID_ANY);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_grid, 1, wxEXPAND);
        m_frame->SetSizer(sizer);
        m_grid->AppendCols(6);
        m_grid->AppendRows(5);
        const char* rows[5][6] = {
            {"Endpoint", "Kind", "Direction", "Size", "Interval", "Count"},
            {"1", "Bulk", "IN", "64", "0", "1"},
            {"2", "Bulk", "OUT", "512", "0", "2"},
            {"3", "Interrupt", "IN", "8", "10", "3"},
            {"4", "Control", "OUT", "8", "0", "4"},
        };
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 6; ++c)
                m_grid->SetCellValue(r, c, rows[r][c]);
        m_grid->EnableEditing(true);
        for (int i = 0; i < 3; ++i)
            m_rowList.Add(nullptr);  // rows 0 to 3 may be edited
        m_choices.Add("IN");
        m_choices.Add("OUT");
        m_choices.Add("Either");
        m_grid->SetRowList(&m_rowList);
        m_grid->SetChoices(&m_choices);
        m_frame->Bind(wxEVT_GRID_CELL_CHANGED, [this](wxGridEvent& e) { m_changed.emplace_back(e.GetRow(), e.GetCol()); });
        m_frame->Bind(wxEVT_GRID_EDITOR_SHOWN, [this](wxGridEvent&) { ++m_begun; });
        m_frame->Show();
        ASSERT_TRUE(PumpUntil([&] { return m_grid->IsShownOnScreen(); }));
        PumpFor(150);
    }
    void TearDown() override { testsupport::DestroyAndWait(m_frame); }

    // Puts the grid cursor on a cell with a real click, then presses F2.
    void StartEdit(int row, int col)
    {
        const wxRect rect = m_grid->CellToRect(row, col);
        const wxPoint at = m_grid->GetGridWindow()->ClientToScreen(
            m_grid->CalcScrolledPosition(rect.GetPosition()) + wxPoint(rect.width / 2, rect.height / 2));
        m_sim.MouseMove(at);
        PumpFor(30);
        m_sim.MouseClick();
        ASSERT_TRUE(PumpUntil([&] { return m_grid->GetGridCursorRow() == row && m_grid->GetGridCursorCol() == col; }));
        PumpFor(50);
        m_sim.Char(WXK_F2);
    }
    std::vector<wxString> Row(int row) const
    {
        std::vector<wxString> texts;
        for (int c = 0; c < 6; ++c)
            texts.push_back(m_grid->GetCellValue(row, c));
        return texts;
    }
    CInPlaceListCombo* List() const { return m_grid->GetChoiceList(); }

    wxUIActionSimulator m_sim;
    wxFrame* m_frame = nullptr;
    CChoiceGridCtrl* m_grid = nullptr;
    CPtrArray m_rowList;
    CStringArray m_choices;
    std::vector<std::pair<int, int>> m_changed;
    int m_begun = 0;
};

using Texts = std::vector<wxString>;

TEST_F(ChoiceGridTest, ADifferentChoiceSwapsRowsOneAndTwoAndTheSameChoiceChangesNothing)
{
    const Texts first = Row(1), second = Row(2);
    ASSERT_NO_FATAL_FAILURE(StartEdit(2, 2));
    ASSERT_TRUE(PumpUntil([&] { return List() != nullptr; })) << "F2 opened no choice list";
    EXPECT_EQ(List()->GetSelection(), 1) << "the cell's text is not the selection";
    EXPECT_EQ(List()->GetCount(), 3u);
    EXPECT_EQ(m_begun, 1);

    // Return on the same entry: nothing changes.
    m_sim.Char(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return List() == nullptr; }));
    PumpFor(100);
    EXPECT_EQ(Row(1), first);
    EXPECT_EQ(Row(2), second);

    // Down to "Either", Return: rows 1 and 2 exchange columns 2 to 5; the
    // chosen text itself is not stored.
    ASSERT_NO_FATAL_FAILURE(StartEdit(2, 2));
    ASSERT_TRUE(PumpUntil([&] { return List() != nullptr; }));
    m_changed.clear();
    m_sim.Char(WXK_DOWN);
    m_sim.Char(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return List() == nullptr; }));
    ASSERT_TRUE(PumpUntil([&] { return m_grid->GetCellValue(1, 2) == "OUT"; })) << "no swap";
    EXPECT_EQ(Row(1), (Texts{"1", "Bulk", "OUT", "512", "0", "2"}));
    EXPECT_EQ(Row(2), (Texts{"2", "Bulk", "IN", "64", "0", "1"}));
    EXPECT_EQ(Row(3), (Texts{"3", "Interrupt", "IN", "8", "10", "3"}));
    EXPECT_GE(m_changed.size(), 8u) << "the owner did not hear of every swapped cell";
}

TEST_F(ChoiceGridTest, OtherColumnsAndRowsPastTheRowListOpenNoEditor)
{
    ASSERT_NO_FATAL_FAILURE(StartEdit(1, 3));
    m_sim.Text("9");
    PumpFor(200);
    EXPECT_EQ(List(), nullptr);
    EXPECT_FALSE(m_grid->IsCellEditControlEnabled());
    EXPECT_EQ(m_grid->GetCellValue(1, 3), "64");

    ASSERT_NO_FATAL_FAILURE(StartEdit(4, 2));  // past the row list
    PumpFor(200);
    EXPECT_EQ(List(), nullptr);
    EXPECT_EQ(m_begun, 2);  // F2 and the typed key on the cell in reach, none past the row list
}

TEST_F(ChoiceGridTest, TheKeyThatEndsAChoiceMovesOnAndOpensTheNextList)
{
    ASSERT_NO_FATAL_FAILURE(StartEdit(1, 2));
    ASSERT_TRUE(PumpUntil([&] { return List() != nullptr; }));
    // Ctrl+Down: the cursor goes to row 2, whose list opens.
    m_sim.Char(WXK_DOWN, wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return m_grid->GetGridCursorRow() == 2; })) << "Ctrl+Down did not move on";
    ASSERT_TRUE(PumpUntil([&] { return List() != nullptr && List()->GetRow() == 2; })) << "no list on the next cell";
    EXPECT_EQ(Row(1)[2], "IN");
    // Tab: the cursor goes right to column 3, which takes no list.
    m_sim.Char(WXK_TAB);
    ASSERT_TRUE(PumpUntil([&] { return m_grid->GetGridCursorCol() == 3; })) << "Tab did not move on";
    PumpFor(200);
    EXPECT_EQ(List(), nullptr);
    EXPECT_EQ(m_grid->GetGridCursorRow(), 2);
}

} // namespace
