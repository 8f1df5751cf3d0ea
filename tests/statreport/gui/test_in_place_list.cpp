// The in-place list of a report grid as a user gets it: a double click on
// a cell of an editable grid opens the list over the cell on the cell's
// text; the keys choose another entry, and the grid takes it with its item
// data when the list closes.
#include "statreport/InPlaceList.h"
#include "statreport/STRFormView.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

namespace {

using testsupport::PumpFor;

// Drives the in-place list with simulated mouse and key input on a shown 3 by 3 grid whose cell
// (1, 1) holds "1->0". The fixture records what the end-of-edit event carries, and the tests
// compare that with the grid's text and its list pointer. Simulated input is handled only while
// the event loop runs, so each step is followed by a pump.
class InPlaceListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "grid", wxPoint(50, 50), wxSize(500, 300));
        m_grid = new CInPlaceGridCtrl(m_frame, wxID_ANY);
        m_grid->AppendCols(3);
        m_grid->AppendRows(3);
        m_grid->SetColSize(1, 120);
        m_grid->SetCellValue(1, 1, "1->0");
        m_grid->SetInPlaceEditing(true);
        m_grid->GetGridWindow()->Bind(EVT_INPLACE_END_EDIT, [this](CInPlaceEditEvent& event) {
            m_ended = true;
            m_data = event.m_nItemData;
            m_row = event.m_nRow;
            m_column = event.m_nColumn;
            // Lets the event go on to other handlers; without it this recorder would swallow it.
            event.Skip();
        });
        m_frame->Show();
        testsupport::PumpUntil([&] { return m_grid->IsShownOnScreen(); });
        PumpFor(300);
    }
    void TearDown() override { testsupport::DestroyAndWait(m_frame); }

    wxPoint CellCentre(int row, int col)
    {
        // The cell rectangle ignores scrolling, so it is shifted by the scroll position before it
        // becomes a screen point. Column 1 is 120 wide, so its centre lies 60 in from the left.
        const wxRect cell = m_grid->CellToRect(row, col);
        return m_grid->GetGridWindow()->ClientToScreen(m_grid->CalcScrolledPosition(cell.GetPosition()) +
                                                       wxPoint(cell.width / 2, cell.height / 2));
    }

    wxFrame* m_frame = nullptr;
    CInPlaceGridCtrl* m_grid = nullptr;
    bool m_ended = false;
    long m_data = -1;
    int m_row = -1;
    int m_column = -1;
};

TEST_F(InPlaceListTest, ADoubleClickOpensTheListOverTheCellAndTheKeysChooseAnotherEntry)
{
    wxUIActionSimulator sim;
    sim.MouseMove(CellCentre(1, 1));
    PumpFor(50);
    sim.MouseDblClick();
    PumpFor(400);
    CInPlaceList* list = m_grid->GetInPlaceList();
    ASSERT_NE(list, nullptr);
    // Turns null by itself when the window is destroyed, so it can be tested after the raw pointer
    // has gone stale.
    wxWeakRef<CInPlaceList> alive(list);
    EXPECT_EQ(list->GetId(), CInPlaceList::kControlId);
    EXPECT_EQ(list->GetCount(), 3u);
    EXPECT_EQ(list->GetString(0), "0<->1");
    EXPECT_EQ(list->GetValue(), "1->0") << "on the cell's text";
    EXPECT_TRUE(list->GetScreenRect().Contains(CellCentre(1, 1))) << "over the cell";

    // The drop-down is open: Down, then Enter, picks the next entry.
    sim.Char(WXK_DOWN);
    PumpFor(150);
    sim.Char(WXK_RETURN);
    PumpFor(400);
    ASSERT_TRUE(m_ended);
    EXPECT_EQ(m_row, 1);
    EXPECT_EQ(m_column, 1);
    // The list opened on entry 1, "1->0"; one Down leads to entry 2, "0<-1", whose item data is 2.
    EXPECT_EQ(m_data, 2);
    EXPECT_EQ(m_grid->GetCellValue(1, 1), "0<-1");
    EXPECT_EQ(m_grid->GetInPlaceList(), nullptr);
    EXPECT_FALSE(alive) << "the list destroys itself";
}

TEST_F(InPlaceListTest, AClickElsewhereKeepsTheTextAndAGridThatIsNotEditableOpensNothing)
{
    wxUIActionSimulator sim;
    sim.MouseMove(CellCentre(1, 1));
    PumpFor(50);
    sim.MouseDblClick();
    PumpFor(400);
    ASSERT_NE(m_grid->GetInPlaceList(), nullptr);
    // The click lands on another cell; the edit still ends with an event, carrying data 1 for the
    // unchanged entry.
    sim.MouseMove(CellCentre(2, 2));
    PumpFor(50);
    sim.MouseClick();
    PumpFor(400);
    ASSERT_TRUE(m_ended);
    EXPECT_EQ(m_data, 1) << "the entry it opened on";
    EXPECT_EQ(m_grid->GetCellValue(1, 1), "1->0");
    EXPECT_EQ(m_grid->GetInPlaceList(), nullptr);

    // The same double click as before now opens nothing, so the switch alone makes the difference.
    m_grid->SetInPlaceEditing(false);
    sim.MouseMove(CellCentre(1, 1));
    PumpFor(50);
    sim.MouseDblClick();
    PumpFor(300);
    EXPECT_EQ(m_grid->GetInPlaceList(), nullptr);
}

} // namespace
