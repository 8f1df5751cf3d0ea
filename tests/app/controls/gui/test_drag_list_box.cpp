// Reordering a list box's entries by dragging them with the right button.
#include "app/controls/DragListBox.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;

std::vector<wxString> Entries(const wxListBox& list)
{
    std::vector<wxString> out;
    for (unsigned i = 0; i < list.GetCount(); ++i)
        out.push_back(list.GetString(i));
    return out;
}

TEST(DragListBox, EntriesMoveWhereTheRightButtonDropsThem)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Signals", wxPoint(80, 80), wxSize(300, 260));
    auto* list = new CDragListBox(frame, wxID_ANY);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list, 1, wxEXPAND);
    frame->SetSizer(sizer);
    list->Append(std::vector<wxString>{"D+", "D-", "VBus"});
    frame->Show();
    ASSERT_TRUE(PumpUntil([&] { return list->IsShownOnScreen(); }));
    PumpFor(200);

    // Row centres found through the list's own hit test.
    auto rowPoint = [&](int row) {
        for (int y = 0; y < list->GetClientSize().y; ++y)
            if (list->HitTest(wxPoint(20, y)) == row)
                return wxPoint(20, y + 4);
        return wxPoint(-1, -1);
    };
    const wxPoint first = rowPoint(0), third = rowPoint(2);
    ASSERT_GE(third.y, 0);

    // The first entry dropped on the third ends at index 2.
    wxUIActionSimulator sim;
    sim.MouseMove(list->ClientToScreen(first));
    sim.MouseDown(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return list->GetDragIndex() == 0; })) << "the right button began no drag";
    sim.MouseMove(list->ClientToScreen(third));
    PumpFor(50);
    sim.MouseUp(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return list->GetDragIndex() == -1; }));
    EXPECT_EQ(Entries(*list), (std::vector<wxString>{"D-", "VBus", "D+"}));

    // Below the last entry: to the end. Outside the list: nothing moves.
    list->BeginDrag(rowPoint(0));
    list->EndDrag(wxPoint(20, list->GetClientSize().y - 2));
    EXPECT_EQ(Entries(*list), (std::vector<wxString>{"VBus", "D+", "D-"}));
    // A drag let go outside the list is called off: the entry keeps its
    // place (no entry is lost by a drag that misses the list).
    sim.MouseMove(list->ClientToScreen(rowPoint(1)));
    sim.MouseDown(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return list->GetDragIndex() == 1; }));
    sim.MouseMove(list->ClientToScreen(wxPoint(list->GetClientSize().x + 60, list->GetClientSize().y + 40)));
    PumpFor(50);
    sim.MouseUp(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return list->GetDragIndex() == -1; }));
    EXPECT_EQ(Entries(*list), (std::vector<wxString>{"VBus", "D+", "D-"}));
    // A press below the entries drags nothing.
    list->BeginDrag(wxPoint(20, list->GetClientSize().y - 2));
    EXPECT_EQ(list->GetDragIndex(), -1);

    testsupport::DestroyAndWait(frame);
}

} // namespace
