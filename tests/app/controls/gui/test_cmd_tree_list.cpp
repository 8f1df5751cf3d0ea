// The command tree list under a display: row images, copies of rows, and the
// in-place choice list opened and used with the keyboard and the mouse.
#include "app/controls/InPlaceListCombo.h"
#include "app/controls/CmdTreeListCtrl.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;

// Holds a three-column list with a closed root row and two choice rows under it. Once the root is
// expanded, the visible rows are 0 for the root, 1 for Device and 2 for Configuration, and the
// tests address cells by these numbers. SetUp leaves the frame hidden; a test that needs real
// keys, clicks or scrolling calls Show first.
class CmdTreeListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Commands", wxPoint(60, 60), wxSize(520, 320));
        m_list = new CCmdTreeListCtrl(m_frame, wxID_ANY);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_list, 1, wxEXPAND);
        m_frame->SetSizer(sizer);
        m_list->AppendColumn("Command", wxLIST_FORMAT_LEFT, 200);
        m_list->AppendColumn("Response", wxLIST_FORMAT_LEFT, 140);
        m_list->AppendColumn("Data", wxLIST_FORMAT_LEFT, 120);

        auto root = std::make_unique<STreeListRow>();
        root->text = "GET_DESCRIPTOR";
        // The list takes the row over; the fixture keeps only the returned pointer, which also
        // serves as the parent for the two child rows.
        m_root = m_list->AddRow(nullptr, std::move(root));
        m_device = m_list->AddRow(m_root, ChoiceRow("Device", "Stall"));
        m_config = m_list->AddRow(m_root, ChoiceRow("Configuration", "Unknown"));
    }
    // The list is a child of the frame and goes with it, so the row pointers must not be used
    // after this.
    void TearDown() override { testsupport::DestroyAndWait(m_frame); }

    // Column texts, choice flags and choice lists are numbered from the first column after the
    // tree column, so index 0 is column 1 on the screen. Only that one gets choices; "12 01" in
    // column 2 has none. The response need not be among the choices, as "Unknown" shows.
    static std::unique_ptr<STreeListRow> ChoiceRow(const char* text, const char* response)
    {
        auto row = std::make_unique<STreeListRow>();
        row->text = text;
        row->columnTexts = {response, "12 01"};
        row->choiceFlags[0] = 1;
        row->choiceLists[0] = {"ACK", "NAK", "Stall"};
        return row;
    }

    // Simulated keys go to whichever window has the focus, so this waits until the list is on
    // screen and really has it. A failed ASSERT only leaves this helper, which is why callers wrap
    // it in ASSERT_NO_FATAL_FAILURE.
    void Show()
    {
        m_frame->Show();
        m_frame->Raise();
        ASSERT_TRUE(PumpUntil([&] { return m_list->IsShownOnScreen(); }));
        PumpFor(200);
        m_list->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == m_list; })) << "no keyboard focus";
    }

    // Looks the list up by its window id on each call, so the result is null while none is open
    // and the tests can poll it for opening and closing.
    CInPlaceListCombo* Combo() const
    {
        return dynamic_cast<CInPlaceListCombo*>(m_list->FindWindow(CCmdTreeListCtrl::kChoiceListId));
    }

    wxFrame* m_frame = nullptr;
    CCmdTreeListCtrl* m_list = nullptr;
    STreeListRow* m_root = nullptr;
    STreeListRow* m_device = nullptr;
    STreeListRow* m_config = nullptr;
};

TEST_F(CmdTreeListTest, RowImagesFollowTheTreeAndCopiesOwnTheirChoices)
{
    EXPECT_EQ(m_list->GetIconSize(), wxSize(28, 16));
    EXPECT_EQ(m_list->GetItemCount(), 1);  // the children are closed in
    EXPECT_EQ(m_list->GetRowImage(*m_root), CCmdTreeListCtrl::kCollapsedImage);
    m_list->Expand(m_root, true);
    EXPECT_EQ(m_list->GetItemCount(), 3);
    EXPECT_EQ(m_list->GetRowImage(*m_root), CCmdTreeListCtrl::kExpandedImage);
    EXPECT_EQ(m_list->GetRowImage(*m_device), CCmdTreeListCtrl::kLeafImage);
    // An image set on the row itself wins over the one derived from the tree, even when its index
    // is 0.
    m_device->image = 0;
    EXPECT_EQ(m_list->GetRowImage(*m_device), 0);
    // Device has two column texts; an index past them gives an empty text.
    EXPECT_EQ(m_device->GetColumnText(5), "");

    std::unique_ptr<STreeListRow> copy = m_list->CopyRowData(*m_device);
    EXPECT_EQ(copy->text, "Device");
    EXPECT_EQ(copy->columnTexts, m_device->columnTexts);
    EXPECT_EQ(copy->choiceFlags, m_device->choiceFlags);
    // Changes both an entry and the length of the copy's list, so sharing either with the original
    // row would show up in the check below.
    copy->choiceLists[0][0] = "changed";
    copy->choiceLists[0].push_back("more");
    EXPECT_EQ(m_device->choiceLists[0], (std::vector<wxString>{"ACK", "NAK", "Stall"}));
}

TEST_F(CmdTreeListTest, TheKeyboardOpensAChoiceListAndChoosesFromIt)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    wxUIActionSimulator sim;
    m_list->SelectRow(0);
    PumpFor(50);
    // Right on a closed branch opens it; Down reaches the Device row.
    sim.Char(WXK_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return m_list->GetItemCount() == 3; })) << "Right did not open the branch";
    sim.Char(WXK_DOWN);
    ASSERT_TRUE(PumpUntil([&] { return m_list->GetSelectedRow() == 1; }));
    // Return on the tree column opens nothing.
    sim.Char(WXK_RETURN);
    // That nothing opens cannot be polled for, so the test gives the key a fixed time to take
    // effect.
    PumpFor(100);
    EXPECT_EQ(Combo(), nullptr);
    // Right moves to the Response column; Return opens its choices with the
    // cell's value selected.
    sim.Char(WXK_RIGHT);
    // Device is a leaf, so Right moves the column instead of opening a branch. Return must wait
    // for that, as it opens nothing on the tree column.
    ASSERT_TRUE(PumpUntil([&] { return m_list->GetCurrentColumn() == 1; }));
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return Combo() != nullptr; })) << "no choice list opened";
    CInPlaceListCombo* combo = Combo();
    // "Stall" is entry 2 of ACK, NAK, Stall.
    EXPECT_EQ(combo->GetSelection(), 2);
    EXPECT_EQ(combo->GetCount(), 3u);
    wxRect cell;
    ASSERT_TRUE(m_list->GetSubItemRect(1, 1, cell));
    EXPECT_EQ(combo->GetPosition().x, cell.x);
    // The list is as wide as the Response column, set to 140 in SetUp.
    EXPECT_EQ(combo->GetSize().x, 140);
    PumpFor(300);
    if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
        testsupport::CaptureScreen(m_frame->GetScreenRect())
            .SaveFile(wxString::FromUTF8(dir) + "/cmd-tree-choice.png", wxBITMAP_TYPE_PNG);

    // Up chooses NAK; Return ends the choice and the cell keeps it.
    sim.Char(WXK_UP);
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return Combo() == nullptr; })) << "the choice list did not close";
    PumpFor(100);
    // Both checks read the same cell: text 0 of the row's data is column 1 of visible row 1.
    EXPECT_EQ(m_device->GetColumnText(0), "NAK");
    EXPECT_EQ(m_list->GetItemText(1, 1), "NAK");

    // A value that is not among the choices opens with none selected;
    // Escape leaves it as it was.
    sim.Char(WXK_DOWN);
    ASSERT_TRUE(PumpUntil([&] { return m_list->GetSelectedRow() == 2; }));
    // The current column is still Response after moving down, so F2 opens the list without another
    // Right.
    sim.Char(WXK_F2);
    ASSERT_TRUE(PumpUntil([&] { return Combo() != nullptr; }));
    EXPECT_EQ(Combo()->GetSelection(), wxNOT_FOUND);
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(PumpUntil([&] { return Combo() == nullptr; }));
    PumpFor(100);
    EXPECT_EQ(m_config->GetColumnText(0), "Unknown");
}

TEST_F(CmdTreeListTest, AClickOnAChoiceCellOpensItsListButNotOnTheTreeColumn)
{
    m_list->Expand(m_root, true);
    ASSERT_NO_FATAL_FAILURE(Show());
    m_list->OnCellClick(1, 0);
    EXPECT_EQ(Combo(), nullptr);
    m_list->OnCellClick(1, 2);  // not a choice cell
    EXPECT_EQ(Combo(), nullptr);

    wxRect cell;
    ASSERT_TRUE(m_list->GetSubItemRect(1, 1, cell));
    wxUIActionSimulator sim;
    // The cell rectangle is in client coordinates, while the simulator wants screen coordinates.
    sim.MouseMove(m_list->ClientToScreen(wxPoint(cell.x + 20, cell.y + cell.height / 2)));
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return Combo() != nullptr; })) << "the click opened no choice list";
    EXPECT_EQ(Combo()->GetRow(), 1);
    EXPECT_EQ(Combo()->GetColumn(), 1);
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(PumpUntil([&] { return Combo() == nullptr; }));
    EXPECT_EQ(m_device->GetColumnText(0), "Stall");
}

TEST_F(CmdTreeListTest, AChoiceListOnAColumnScrolledOutOfViewScrollsItIn)
{
    // The columns now take 300 + 140 + 900 = 1340 pixels, far more than the 520 pixel frame, so
    // the list can scroll sideways. Response lies between 300 and 440.
    m_list->SetColumnWidth(0, 300);
    m_list->SetColumnWidth(2, 900);
    m_list->Expand(m_root, true);
    ASSERT_NO_FATAL_FAILURE(Show());
    // Scroll right past the left edge of the Response column.
    int unitX = 0, unitY = 0;
    m_list->GetScrollPixelsPerUnit(&unitX, &unitY);
    // Scroll counts in units, not pixels, and a unit of 0 would make the division below fail. With
    // a unit of 10, for example, 340 / 10 = 34 units puts the left edge of Response at 300 - 340 =
    // -40.
    ASSERT_GT(unitX, 0);
    m_list->Scroll(340 / unitX, -1);
    PumpFor(100);
    wxRect cell;
    ASSERT_TRUE(m_list->GetSubItemRect(1, 1, cell));
    // Makes sure the cell really starts out of view; otherwise the check after opening would prove
    // nothing.
    ASSERT_LT(cell.x, 0);

    ASSERT_NE(m_list->ShowChoiceList(1, 1, m_device->choiceLists[0]), nullptr);
    PumpFor(100);
    // Opening the list scrolled the view, so the old rectangle is out of date and is fetched
    // again.
    ASSERT_TRUE(m_list->GetSubItemRect(1, 1, cell));
    EXPECT_GE(cell.x, 0) << "the cell's left edge is still out of view";
    ASSERT_NE(Combo(), nullptr);
    EXPECT_EQ(Combo()->GetPosition().x, cell.x);
    Combo()->Dismiss();
    // Lets the list finish closing before TearDown destroys the frame.
    PumpUntil([&] { return Combo() == nullptr; });
}

} // namespace
