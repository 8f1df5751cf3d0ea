// The tree-list control as a user meets it, in a small owner of its own:
// what it draws, expanding and collapsing with clicks and keys, cell
// editing in place, deleting, and moving items by dragging them.
#include "app/controls/TreeListCtrl.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace {

using testsupport::CaptureScreen;
using testsupport::PumpFor;
using testsupport::PumpUntil;

// Counts the hooks' calls and can refuse a delete.
class CCountingTreeList : public CTreeListCtrl
{
public:
    using CTreeListCtrl::CTreeListCtrl;
    BOOL OnItemExpanding(STreeListRow*, long) override
    {
        ++expanding;
        return TRUE;
    }
    void OnItemCollapsed(STreeListRow*) override { ++collapsed; }
    BOOL OnDeleteItem(STreeListRow* row, long) override { return row->text != "Keep"; }

    int expanding = 0;
    int collapsed = 0;
};

// Root (Alpha (Alpha 1, Alpha 2), Beta), Other
class TreeListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Tree", wxPoint(60, 60), wxSize(420, 300));
        m_list = new CCountingTreeList(m_frame, wxID_ANY);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_list, 1, wxEXPAND);
        m_frame->SetSizer(sizer);
        m_list->AppendColumn("Name", wxLIST_FORMAT_LEFT, 180);
        m_list->AppendColumn("Value", wxLIST_FORMAT_RIGHT, 120);
        m_root = m_list->AddRow(nullptr, Row("Root", "0"));
        m_alpha = m_list->AddRow(m_root, Row("Alpha", "1"));
        m_alpha1 = m_list->AddRow(m_alpha, Row("Alpha 1", "11"));
        m_alpha2 = m_list->AddRow(m_alpha, Row("Alpha 2", "12"));
        m_beta = m_list->AddRow(m_root, Row("Beta", "2"));
        m_other = m_list->AddRow(nullptr, Row("Other", "3"));
        m_list->Expand(m_root, true);
    }
    void TearDown() override { testsupport::DestroyAndWait(m_frame); }

    static std::unique_ptr<STreeListRow> Row(const char* text, const char* value)
    {
        auto row = std::make_unique<STreeListRow>();
        row->text = text;
        row->columnTexts = {value};
        return row;
    }

    void Show()
    {
        m_frame->Show();
        m_frame->Raise();
        ASSERT_TRUE(PumpUntil([&] { return m_list->IsShownOnScreen(); }));
        PumpFor(200);
        m_list->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == m_list; })) << "no keyboard focus";
    }

    std::vector<wxString> Shown() const
    {
        std::vector<wxString> texts;
        for (int i = 0; i < m_list->GetItemCount(); ++i)
            texts.push_back(m_list->GetItemText(i));
        return texts;
    }

    // A point of a row's cell on the screen.
    wxPoint CellPoint(long row, int column, int dx = 30) const
    {
        wxRect cell;
        EXPECT_TRUE(m_list->GetSubItemRect(row, column, cell));
        return m_list->ClientToScreen(wxPoint(cell.x + dx, cell.y + cell.height / 2));
    }
    // The expand box of a shown row on the screen.
    wxRect BoxOnScreen(long row) const
    {
        wxRect cell;
        EXPECT_TRUE(m_list->GetSubItemRect(row, 0, cell));
        const STreeListRow* data = m_list->GetRowData(row);
        const wxRect box = treelist::ExpandBox(cell, data->level, 16, 16);
        return wxRect(m_list->ClientToScreen(box.GetPosition()), box.GetSize());
    }
    void Click(const wxPoint& screen)
    {
        m_sim.MouseMove(screen);
        PumpFor(30);
        m_sim.MouseClick();
        PumpFor(50);
    }
    wxTextCtrl* Edit(int id) const { return dynamic_cast<wxTextCtrl*>(m_list->FindWindow(id)); }

    wxUIActionSimulator m_sim;
    wxFrame* m_frame = nullptr;
    CCountingTreeList* m_list = nullptr;
    STreeListRow *m_root, *m_alpha, *m_alpha1, *m_alpha2, *m_beta, *m_other;
};

using Names = std::vector<wxString>;

TEST_F(TreeListTest, DrawsExpandBoxesAndTheFocusCellAndAClickOnABoxOpensIt)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    ASSERT_EQ(Shown(), (Names{"Root", "Alpha", "Beta", "Other"}));
    m_list->SelectRow(2);
    m_list->SetCurrentColumn(1);
    PumpFor(150);

    // Alpha's box: white inside a grey outline, with a plus (black above
    // the centre) while it is closed.
    const wxRect box = BoxOnScreen(1);
    wxImage shot = CaptureScreen(box);
    if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
        CaptureScreen(m_frame->GetScreenRect()).SaveFile(wxString::FromUTF8(dir) + "/tree-list.png", wxBITMAP_TYPE_PNG);
    const int cx = 5, cy = box.height / 2;
    EXPECT_EQ(wxColour(shot.GetRed(1, 1), shot.GetGreen(1, 1), shot.GetBlue(1, 1)), *wxWHITE);
    EXPECT_EQ(wxColour(shot.GetRed(0, cy), shot.GetGreen(0, cy), shot.GetBlue(0, cy)), wxColour(0xC6, 0xC6, 0xC6));
    EXPECT_LT(shot.GetRed(cx, cy - 1), 64) << "no plus sign";
    EXPECT_LT(shot.GetRed(cx - 1, cy), 64) << "no minus stroke";

    // The selected row's current cell is filled with the focus colour.
    wxRect cell;
    ASSERT_TRUE(m_list->GetSubItemRect(2, 1, cell));
    const wxImage focus = CaptureScreen(wxRect(m_list->ClientToScreen(cell.GetPosition()), cell.GetSize()));
    int red = 0;
    for (int y = 0; y < focus.GetHeight(); ++y)
        for (int x = 0; x < focus.GetWidth(); ++x)
            red += focus.GetRed(x, y) == 192 && focus.GetGreen(x, y) == 0 && focus.GetBlue(x, y) == 0;
    EXPECT_GT(red, cell.width * cell.height / 3) << "no focus cell colour";

    // A click on the box opens Alpha; the plus becomes a minus.
    Click(box.GetPosition() + wxPoint(5, box.height / 2));
    ASSERT_TRUE(PumpUntil([&] { return m_list->GetItemCount() == 6; })) << "the box click opened nothing";
    EXPECT_EQ(Shown(), (Names{"Root", "Alpha", "Alpha 1", "Alpha 2", "Beta", "Other"}));
    EXPECT_EQ(m_list->expanding, 1);
    EXPECT_EQ(m_list->GetSelectedRow(), 4) << "the selection stays with Beta";
    PumpFor(100);
    shot = CaptureScreen(box);
    EXPECT_EQ(shot.GetRed(cx, cy - 1), 255) << "still a plus";
    EXPECT_LT(shot.GetRed(cx - 1, cy), 64);

    // A double click on the row's text closes it again.
    m_sim.MouseMove(CellPoint(1, 0, 60));
    PumpFor(30);
    m_sim.MouseDblClick();
    ASSERT_TRUE(PumpUntil([&] { return m_list->GetItemCount() == 4; })) << "the double click closed nothing";
    EXPECT_EQ(m_list->collapsed, 1);
    PumpFor(200);  // the click's edit, if any, opens after the release
    if (wxTextCtrl* edit = Edit(CTreeListCtrl::kLabelEditId))
        edit->Destroy();
}

TEST_F(TreeListTest, KeysExpandCollapseMoveTheColumnAndDelete)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    m_list->SelectRow(1);  // Alpha
    PumpFor(50);
    m_sim.Char(WXK_NUMPAD_ADD);
    ASSERT_TRUE(PumpUntil([&] { return m_list->GetItemCount() == 6; })) << "+ opened nothing";
    m_sim.Char(WXK_NUMPAD_SUBTRACT);
    ASSERT_TRUE(PumpUntil([&] { return m_list->GetItemCount() == 4; })) << "- closed nothing";
    // '*' on the root opens every branch below it.
    m_list->Expand(m_root, false);
    m_list->SelectRow(0);
    m_sim.Char(WXK_NUMPAD_MULTIPLY);
    ASSERT_TRUE(PumpUntil([&] { return m_list->GetItemCount() == 6; })) << "* opened nothing";
    EXPECT_TRUE(m_alpha->expanded);

    // Left at the first column of an open branch closes it; Right on a
    // further column stops at the last one.
    m_list->SelectRow(4);  // Beta, a leaf
    m_sim.Char(WXK_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return m_list->GetCurrentColumn() == 1; }));
    m_sim.Char(WXK_RIGHT);
    PumpFor(50);
    EXPECT_EQ(m_list->GetCurrentColumn(), 1);
    m_sim.Char(WXK_LEFT);
    m_sim.Char(WXK_LEFT);
    ASSERT_TRUE(PumpUntil([&] { return m_list->GetCurrentColumn() == 0; }));
    int x = -1, y = -1;
    m_list->GetViewStart(&x, &y);
    EXPECT_EQ(x, 0);

    // Delete: Alpha 2 goes and Beta takes its row; the first row's delete
    // selects nothing; the hook may keep a row.
    m_sim.Char(WXK_UP);
    ASSERT_TRUE(PumpUntil([&] { return m_list->GetSelectedRow() == 3; }));
    m_sim.Char(WXK_DELETE);
    ASSERT_TRUE(PumpUntil([&] { return m_list->GetItemCount() == 5; }));
    EXPECT_EQ(Shown(), (Names{"Root", "Alpha", "Alpha 1", "Beta", "Other"}));
    EXPECT_EQ(m_list->GetSelectedRow(), 3);
    m_list->SetItem(3, 0, "Keep");
    m_sim.Char(WXK_DELETE);
    PumpFor(100);
    EXPECT_EQ(m_list->GetItemCount(), 5);
    m_sim.Char(WXK_HOME);
    ASSERT_TRUE(PumpUntil([&] { return m_list->GetSelectedRow() == 0; }));
    m_sim.Char(WXK_DELETE);
    ASSERT_TRUE(PumpUntil([&] { return m_list->GetItemCount() == 1; }));
    EXPECT_EQ(m_list->GetSelectedRow(), -1);
}

TEST_F(TreeListTest, CellsAreEditedInPlaceFromTheKeyboardAndByAClick)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    m_list->SelectRow(2);  // Beta
    m_list->SetCurrentColumn(1);
    m_sim.Char(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return Edit(CTreeListCtrl::kCellEditId) != nullptr; })) << "Enter opened no edit";
    wxTextCtrl* edit = Edit(CTreeListCtrl::kCellEditId);
    EXPECT_EQ(edit->GetValue(), "2");
    edit->SelectAll();
    m_sim.Text("42");
    m_sim.Char(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return m_beta->GetColumnText(0) == "42"; })) << "the edit stored nothing";
    ASSERT_TRUE(PumpUntil([&] { return Edit(CTreeListCtrl::kCellEditId) == nullptr; }));
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == m_list; })) << "the keyboard did not come back";

    // Escape leaves the text as it was.
    m_sim.Char(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return Edit(CTreeListCtrl::kCellEditId) != nullptr; }));
    m_sim.Text("9");
    m_sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(PumpUntil([&] { return Edit(CTreeListCtrl::kCellEditId) == nullptr; }));
    EXPECT_EQ(m_beta->GetColumnText(0), "42");

    // A click on the first column's text edits the label there.
    Click(CellPoint(3, 0, 40));
    ASSERT_TRUE(PumpUntil([&] { return Edit(CTreeListCtrl::kLabelEditId) != nullptr; })) << "the click opened no edit";
    EXPECT_EQ(Edit(CTreeListCtrl::kLabelEditId)->GetValue(), "Other");
    EXPECT_EQ(m_list->GetSelectedRow(), 3);
    EXPECT_EQ(m_list->GetCurrentColumn(), 0);
    m_sim.Char(WXK_END);
    m_sim.Text("s");
    m_sim.Char(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return m_other->text == "Others"; }));

    // An edit still open when its window closes goes with it.
    m_sim.Char(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return Edit(CTreeListCtrl::kLabelEditId) != nullptr; }));
    m_sim.Text("x");
    PumpFor(50);
}

TEST_F(TreeListTest, DraggingMovesAnItemButNeverIntoItsOwnBranchOrARoot)
{
    m_list->Expand(m_alpha, true);  // Root, Alpha, Alpha 1, Alpha 2, Beta, Other
    ASSERT_NO_FATAL_FAILURE(Show());
    const auto drag = [&](long from, long to, int waitMs = 0) {
        PumpFor(500);  // so that two presses never make a double click
        m_sim.MouseMove(CellPoint(from, 0, 60));
        PumpFor(30);
        m_sim.MouseDown();
        PumpFor(30);
        const wxPoint start = CellPoint(from, 0, 60), end = CellPoint(to, 0, 60);
        for (int step = 1; step <= 4; ++step) {
            m_sim.MouseMove(start + (end - start) * step / 4);
            PumpFor(30);
        }
        EXPECT_TRUE(m_list->IsDragging());
        PumpFor(waitMs);
        m_sim.MouseUp();
        ASSERT_TRUE(PumpUntil([&] { return !m_list->IsDragging(); }));
        PumpFor(50);
    };

    // Alpha 2 onto Beta: it becomes Beta's child (Beta is closed, so it
    // disappears until Beta opens).
    drag(3, 4);
    EXPECT_EQ(Shown(), (Names{"Root", "Alpha", "Alpha 1", "Beta", "Other"}));
    ASSERT_EQ(m_beta->children.size(), 1u);
    EXPECT_EQ(m_beta->children[0]->text, "Alpha 2");
    EXPECT_EQ(m_beta->children[0]->GetColumnText(0), "12");
    EXPECT_EQ(m_list->GetSelectedRow(), 3) << "the target is selected";

    // Alpha onto its own child, onto its parent, and a root anywhere.
    drag(1, 2);
    drag(1, 0);
    drag(4, 3);
    EXPECT_EQ(Shown(), (Names{"Root", "Alpha", "Alpha 1", "Beta", "Other"}));

    // Hovering over the closed Beta opens it after a while.
    drag(2, 3, 700);
    EXPECT_TRUE(m_beta->expanded);
    EXPECT_EQ(Shown(), (Names{"Root", "Alpha", "Beta", "Alpha 2", "Alpha 1", "Other"}));
}

} // namespace

namespace {

TEST_F(TreeListTest, CheckBoxesToggleAndTheHeaderFollowsTheRowsSideways)
{
    m_list->EnableCheckBoxes(true);
    ASSERT_NO_FATAL_FAILURE(Show());
    m_list->SelectRow(2);  // Beta
    m_sim.Char(' ');
    ASSERT_TRUE(PumpUntil([&] { return m_beta->checked; })) << "Space toggled nothing";
    // Other's check box lies at its label's left edge.
    wxRect cell;
    ASSERT_TRUE(m_list->GetSubItemRect(3, 0, cell));
    const int left = treelist::LabelLeft(cell, 0, 16);
    Click(m_list->ClientToScreen(wxPoint(left + 8, cell.y + cell.height / 2)));
    ASSERT_TRUE(PumpUntil([&] { return m_other->checked; })) << "the click toggled nothing";
    PumpFor(300);
    EXPECT_EQ(m_list->FindWindow(CTreeListCtrl::kLabelEditId), nullptr) << "a check box click opened an edit";

    // Scrolled sideways, the header moves with the rows.
    m_list->SetColumnWidth(1, 900);
    PumpFor(100);
    const wxRect header(m_list->GetScreenPosition() + wxPoint(2, 2), wxSize(m_list->GetClientSize().x - 4, 12));
    const wxImage before = testsupport::CaptureScreen(header);
    m_list->Scroll(12, -1);
    PumpFor(200);
    const wxImage after = testsupport::CaptureScreen(header);
    EXPECT_NE(std::string(reinterpret_cast<const char*>(before.GetData()), size_t(before.GetWidth() * before.GetHeight() * 3)),
              std::string(reinterpret_cast<const char*>(after.GetData()), size_t(after.GetWidth() * after.GetHeight() * 3)))
        << "the header did not scroll";
    ASSERT_TRUE(m_list->GetSubItemRect(0, 1, cell));
    EXPECT_EQ(cell.x, 180 - 12 * CTreeListCtrl::kScrollUnitX);
}

TEST_F(TreeListTest, DraggingNearTheBottomEdgeScrollsTheRows)
{
    for (int i = 0; i < 30; ++i)
        m_list->AddRow(m_other, Row("Leaf", "0"));
    m_list->Expand(m_other, true);
    ASSERT_NO_FATAL_FAILURE(Show());
    m_sim.MouseMove(CellPoint(1, 0, 60));
    PumpFor(30);
    m_sim.MouseDown();
    PumpFor(30);
    const wxRect rows = m_list->GetRowsWindow()->GetScreenRect();
    const wxPoint bottom(rows.x + 60, rows.GetBottom() - 4);
    m_sim.MouseMove(CellPoint(1, 0, 70));
    PumpFor(30);
    m_sim.MouseMove(bottom);
    PumpFor(30);
    ASSERT_TRUE(m_list->IsDragging());
    int x = 0, y = 0;
    ASSERT_TRUE(PumpUntil([&] {
        m_list->GetViewStart(&x, &y);
        return y >= 2;
    })) << "the rows did not scroll";
    m_sim.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return !m_list->IsDragging(); }));
}

} // namespace
