// Check list box and three-state check tree under a display, driven by the
// keyboard and the mouse as a user drives them.
#include "app/controls/CheckControls.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;

class CheckControlsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Checks", wxPoint(40, 40), wxSize(420, 300));
        m_sizer = new wxBoxSizer(wxHORIZONTAL);
        m_frame->SetSizer(m_sizer);
    }
    void TearDown() override { testsupport::DestroyAndWait(m_frame); }

    void ShowAndFocus(wxWindow* control)
    {
        m_frame->Layout();
        m_frame->Show();
        m_frame->Raise();
        ASSERT_TRUE(PumpUntil([&] { return control->IsShownOnScreen(); }));
        PumpFor(200);
        control->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == control; })) << "no keyboard focus";
    }

    void Save(wxWindow* window, const char* name)
    {
        if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
            testsupport::CaptureScreen(window->GetScreenRect())
                .SaveFile(wxString::FromUTF8(dir) + "/" + name, wxBITMAP_TYPE_PNG);
    }

    wxFrame* m_frame = nullptr;
    wxBoxSizer* m_sizer = nullptr;
};

TEST_F(CheckControlsTest, TreeTogglesWithTheSpaceBarAndAClickOnTheIconButNotOnTheLabel)
{
    auto* tree = new CCheckTreeCtrl(m_frame, wxID_ANY);
    m_sizer->Add(tree, 1, wxEXPAND);
    EXPECT_FALSE(tree->AreImagesAttached());
    const wxTreeItemId usb = tree->InsertItem("USB");
    EXPECT_TRUE(tree->AreImagesAttached());
    EXPECT_EQ(tree->GetImageList()->GetImageCount(), 3);
    const wxTreeItemId setup = tree->InsertItem("SETUP", usb);
    const wxTreeItemId in = tree->InsertItem("IN", usb);
    const wxTreeItemId out = tree->InsertItem("OUT", usb, setup);  // after SETUP
    tree->ExpandAll();
    EXPECT_EQ(tree->GetNextSibling(setup), out);
    EXPECT_EQ(tree->GetNextSibling(out), in);
    for (const wxTreeItemId& item : {usb, setup, in, out})
        EXPECT_EQ(tree->GetCheck(item), CCheckTreeCtrl::kUnchecked);

    int toggles = 0;
    m_frame->Bind(EVT_CHECK_TREE_TOGGLE, [&](wxCommandEvent& e) {
        EXPECT_EQ(e.GetId(), 1124);
        ++toggles;
    });

    ASSERT_NO_FATAL_FAILURE(ShowAndFocus(tree));
    wxUIActionSimulator sim;

    // The keyboard: space on a partly checked item unchecks it, once.
    tree->SetCheck(usb, CCheckTreeCtrl::kPartlyChecked);
    tree->SelectItem(usb);
    PumpFor(50);
    sim.Char(WXK_SPACE);
    ASSERT_TRUE(PumpUntil([&] { return toggles == 1; })) << "space did not toggle";
    EXPECT_EQ(tree->GetCheck(usb), CCheckTreeCtrl::kUnchecked);
    EXPECT_EQ(tree->GetHitItem(), usb);
    sim.Char(WXK_SPACE);
    ASSERT_TRUE(PumpUntil([&] { return toggles == 2; }));
    EXPECT_EQ(tree->GetCheck(usb), CCheckTreeCtrl::kChecked);
    // Down moves to SETUP; the hit item follows; space checks it.
    sim.Char(WXK_DOWN);
    ASSERT_TRUE(PumpUntil([&] { return tree->GetHitItem() == setup; })) << "the hit item did not follow the keys";
    sim.Char(WXK_SPACE);
    ASSERT_TRUE(PumpUntil([&] { return toggles == 3; }));
    EXPECT_EQ(tree->GetCheck(setup), CCheckTreeCtrl::kChecked);
    EXPECT_EQ(tree->GetCheck(usb), CCheckTreeCtrl::kChecked);
    PumpFor(100);
    Save(m_frame, "check-tree.png");

    // The mouse: the label of IN selects it and changes no check.
    wxRect label;
    ASSERT_TRUE(tree->GetBoundingRect(in, label, true));
    sim.MouseMove(tree->ClientToScreen(wxPoint(label.x + label.width / 2, label.y + label.height / 2)));
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return tree->GetHitItem() == in; }));
    PumpFor(100);
    EXPECT_EQ(toggles, 3);
    EXPECT_EQ(tree->GetCheck(in), CCheckTreeCtrl::kUnchecked);

    // Its icon toggles it.
    wxPoint icon(label.x - 1, label.y + label.height / 2);
    int flags = 0;
    while (icon.x > 0 && !(tree->HitTest(icon, flags).IsOk() && (flags & wxTREE_HITTEST_ONITEMICON)))
        --icon.x;
    ASSERT_GT(icon.x, 0) << "no icon left of the label";
    icon.x -= 6;  // inside the 16-pixel image
    ASSERT_TRUE(tree->HitTest(icon, flags).IsOk() && (flags & wxTREE_HITTEST_ONITEMICON));
    sim.MouseMove(tree->ClientToScreen(icon));
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return toggles == 4; })) << "a click on the icon did not toggle";
    EXPECT_EQ(tree->GetCheck(in), CCheckTreeCtrl::kChecked);
    EXPECT_EQ(tree->GetHitItem(), in);

    // The images show: the checked, partly checked and unchecked boxes differ.
    tree->SetCheck(out, CCheckTreeCtrl::kPartlyChecked);
    PumpFor(150);
    Save(m_frame, "check-tree-mixed.png");
    auto iconPixels = [&](const wxTreeItemId& item) {
        wxRect r;
        tree->GetBoundingRect(item, r, true);
        const wxPoint p = tree->ClientToScreen(wxPoint(r.x - 18, r.y + (r.height - 16) / 2));
        return testsupport::CaptureScreen(wxRect(p, wxSize(16, 16)));
    };
    tree->SetCheck(usb, CCheckTreeCtrl::kUnchecked);
    PumpFor(150);
    auto bytes = [](const wxImage& image) {
        return std::vector<unsigned char>(image.GetData(), image.GetData() + 16 * 16 * 3);
    };
    const wxImage checked = iconPixels(in), partly = iconPixels(out), unchecked = iconPixels(usb);
    EXPECT_GE(testsupport::CountColours(checked).colours, 2u) << "no check box drawn";
    EXPECT_NE(bytes(checked), bytes(partly));
    EXPECT_NE(bytes(checked), bytes(unchecked));
    EXPECT_NE(bytes(partly), bytes(unchecked));
}

TEST_F(CheckControlsTest, ListBoxTellsACheckChangeFromASelectionChange)
{
    auto* list = new CCheckListBoxEx(m_frame, 4321);
    list->Append(std::vector<wxString>{"Packets", "Transactions", "Transfers"});
    m_sizer->Add(list, 1, wxEXPAND);
    int selectionNotes = 0;
    m_frame->Bind(wxEVT_LISTBOX, [&](wxCommandEvent& e) {
        EXPECT_EQ(e.GetId(), 4321);
        ++selectionNotes;
    });
    ASSERT_NO_FATAL_FAILURE(ShowAndFocus(list));
    wxUIActionSimulator sim;

    const int rowHeight = list->GetCharHeight() + 4;
    auto clickText = [&](int row) {
        sim.MouseMove(list->ClientToScreen(wxPoint(list->GetClientSize().x - 10, row * rowHeight + rowHeight / 2)));
        sim.MouseClick();
    };

    // A click on a row's text (not its box) selects it and changes no check.
    clickText(1);
    ASSERT_TRUE(PumpUntil([&] { return list->GetSelection() == 1; })) << "the click did not select";
    PumpFor(100);
    EXPECT_FALSE(list->IsChecked(1));
    EXPECT_EQ(list->m_bCheckChanged, FALSE);

    // Space toggles the item, sets the flag and tells the parent as a click
    // would.
    const int notesBefore = selectionNotes;
    sim.Char(WXK_SPACE);
    ASSERT_TRUE(PumpUntil([&] { return selectionNotes > notesBefore; })) << "the parent heard nothing";
    EXPECT_TRUE(list->IsChecked(1));
    EXPECT_EQ(list->m_bCheckChanged, TRUE);
    // Down moves on; space checks the next item.
    sim.Char(WXK_DOWN);
    ASSERT_TRUE(PumpUntil([&] { return list->GetSelection() == 2; }));
    sim.Char(WXK_SPACE);
    ASSERT_TRUE(PumpUntil([&] { return list->IsChecked(2); })) << "space did not check the item reached by the keys";
    PumpFor(50);
    EXPECT_EQ(list->m_bCheckChanged, TRUE);
    EXPECT_TRUE(list->IsChecked(1));
    EXPECT_FALSE(list->IsChecked(0));
    Save(m_frame, "check-list.png");

    // Another click on text after a toggle clears the flag again.
    clickText(0);
    ASSERT_TRUE(PumpUntil([&] { return list->GetSelection() == 0; }));
    PumpFor(100);
    EXPECT_FALSE(list->IsChecked(0));
    EXPECT_EQ(list->m_bCheckChanged, FALSE);

    // A click on the box toggles and sets the flag.
    sim.MouseMove(list->ClientToScreen(wxPoint(12, rowHeight / 2)));
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return list->IsChecked(0); })) << "a click on the box did not check it";
    EXPECT_EQ(list->m_bCheckChanged, TRUE);
}

} // namespace
