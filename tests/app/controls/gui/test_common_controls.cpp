// The splitter bar, the scroll bar and the main program's tip as a user
// meets them: dragged, clicked and hovered with the real mouse.
#include "app/controls/ScrollBarEx.h"
#include "app/controls/SplitterBar.h"
#include "app/controls/ToolTip.h"
#include "support/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/uiaction.h>

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;

class CommonControlsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Controls", wxPoint(50, 50), wxSize(500, 360));
        m_panel = new wxPanel(m_frame);
        m_frame->Show();
        m_frame->Raise();
        ASSERT_TRUE(PumpUntil([&] { return m_panel->IsShownOnScreen(); }));
        PumpFor(100);
    }
    void TearDown() override { testsupport::DestroyAndWait(m_frame); }

    static bool MoveMouse(const wxPoint& screen)
    {
        wxUIActionSimulator().MouseMove(screen);
        return PumpUntil([&] { return wxGetMousePosition() == screen; });
    }

    wxFrame* m_frame = nullptr;
    wxPanel* m_panel = nullptr;
};

TEST_F(CommonControlsTest, SplitterDraggedPastAnEdgeStopsThereAndTellsTheParentOnce)
{
    auto* left = new wxPanel(m_panel, wxID_ANY, wxPoint(10, 10), wxSize(200, 250));
    auto* right = new wxPanel(m_panel, wxID_ANY, wxPoint(210, 10), wxSize(200, 250));
    left->SetBackgroundColour(*wxBLUE);
    right->SetBackgroundColour(*wxGREEN);
    auto* bar = new CSplitterBar(m_panel, 77, wxRect(205, 10, 4, 250), false);
    bar->SetPanes(left, right);
    int moves = 0;
    m_panel->Bind(EVT_SPLITTER_MOVED, [&](wxCommandEvent& e) {
        EXPECT_EQ(77, e.GetId());
        ++moves;
    });
    PumpFor(100);
    EXPECT_EQ(10, bar->GetLimits().minimum);
    EXPECT_EQ(410, bar->GetLimits().maximum);
    const int barWidth = bar->GetSize().x;

    wxUIActionSimulator sim;
    // A drag to the middle of the left pane.
    ASSERT_TRUE(MoveMouse(bar->ClientToScreen(wxPoint(barWidth / 2, 100))));
    sim.MouseDown();
    PumpFor(50);
    EXPECT_TRUE(bar->IsDragging());
    ASSERT_TRUE(MoveMouse(m_panel->ClientToScreen(wxPoint(90, 110))));
    ASSERT_TRUE(MoveMouse(m_panel->ClientToScreen(wxPoint(110, 110))));
    sim.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return moves == 1; }));
    EXPECT_FALSE(bar->IsDragging());
    EXPECT_EQ(110, bar->GetPosition().x);
    EXPECT_EQ(10, left->GetPosition().x);
    EXPECT_EQ(110 + 1 - 10, left->GetSize().x);
    EXPECT_EQ(110 + barWidth - 1, right->GetPosition().x);
    EXPECT_EQ(410, right->GetRect().GetRight() + 1);

    // What the user sees: the left pane's blue now ends where the bar is.
    PumpFor(150);
    const wxImage shot = testsupport::CaptureScreen(wxRect(m_panel->ClientToScreen(wxPoint(10, 150)), wxSize(400, 1)));
    ASSERT_TRUE(shot.IsOk());
    EXPECT_EQ(255, shot.GetBlue(90, 0));
    EXPECT_NE(255, shot.GetBlue(150, 0));

    // Far past the right pane's outer edge: it stops at that edge.
    ASSERT_TRUE(MoveMouse(bar->ClientToScreen(wxPoint(barWidth / 2, 100))));
    sim.MouseDown();
    PumpFor(50);
    ASSERT_TRUE(MoveMouse(m_panel->ClientToScreen(wxPoint(470, 120))));
    sim.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return moves == 2; }));
    EXPECT_EQ(410, bar->GetPosition().x);

    // A press outside the bar starts nothing.
    ASSERT_TRUE(MoveMouse(m_panel->ClientToScreen(wxPoint(50, 100))));
    sim.MouseClick();
    PumpFor(100);
    EXPECT_FALSE(bar->IsDragging());
    EXPECT_EQ(2, moves);
}

TEST_F(CommonControlsTest, ScrollBarMovesItsThumbWhereClickedAndTheParentReadsIt)
{
    auto* bar = new CScrollBarEx(m_panel, wxID_ANY, wxPoint(20, 20), wxSize(20, 300), wxSB_VERTICAL);
    bar->SetRange(0, 100, 10);
    int events = 0;
    int seen = -1;
    m_panel->Bind(wxEVT_SCROLL_CHANGED, [&](wxScrollEvent& e) {
        ++events;
        seen = bar->GetScrollPos();
        e.Skip();
    });
    m_panel->Bind(wxEVT_SCROLL_THUMBRELEASE, [&](wxScrollEvent& e) {
        ++events;
        seen = bar->GetScrollPos();
        e.Skip();
    });
    PumpFor(200);
    EXPECT_EQ(0, bar->GetScrollPos());
    EXPECT_EQ(110, bar->GetRange());  // 0 .. maximum + page - 1
    EXPECT_EQ(10, bar->GetThumbSize());
    // A click low in the trough: the thumb goes there, never past the maximum.
    ASSERT_TRUE(MoveMouse(bar->ClientToScreen(wxPoint(10, 290))));
    wxUIActionSimulator().MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return events > 0; }));
    PumpFor(100);
    EXPECT_GT(bar->GetScrollPos(), 50);
    EXPECT_LE(bar->GetScrollPos(), 100);
    EXPECT_EQ(seen, bar->GetScrollPos());
    EXPECT_EQ(bar->GetScrollPos(), bar->GetScrollInfo().position);
}

TEST_F(CommonControlsTest, TipShowsOneLineBelowRightOfTheMouse)
{
    CToolTip tip;
    ASSERT_TRUE(tip.Create(m_panel));
    tip.On(TRUE);
    const wxPoint spot(400, 40);
    ASSERT_TRUE(MoveMouse(m_panel->ClientToScreen(spot)));
    // Far wider than the room right of the spot: the shared tip would wrap it.
    const CString text = "Transaction type: a long tip text that does not fit beside the point";
    tip.Set(CPoint(spot.x, spot.y), text);
    ASSERT_TRUE(PumpUntil([&] { return tip.IsShown(); }));
    wxWindow* window = tip.GetTipWindow();
    EXPECT_EQ("CToolTip", window->GetName());
    ASSERT_EQ(1u, tip.GetLines().size());
    const wxRect shown = window->GetScreenRect();
    const wxPoint screenSpot = m_panel->ClientToScreen(spot);
    int width = 0, height = 0;
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    window->GetTextExtent(wxString(static_cast<const char*>(text)), &width, &height, nullptr, nullptr, &font);
    EXPECT_EQ(wxSize(width + 8, height + 4), shown.GetSize());
    // 7 right and 9 below, less the border, plus the offset (10, 5), unless the screen edge moved it.
    if (shown.GetRight() < wxGetDisplaySize().x - 1) {
        EXPECT_EQ(screenSpot + wxPoint(7 - 4 + 10, 9 - 2 + 5), shown.GetPosition());
    }
    PumpFor(150);
    const wxImage image = testsupport::CaptureScreen(shown);
    const auto census = testsupport::CountColours(image);
    EXPECT_GE(census.colours, 3u) << "the tip shows its text";
    EXPECT_GT(census.dominantShare, 0.5) << "on the tip background";
}

} // namespace
