// The tool tip as a user meets it: it appears after the mouse rests, broken
// into lines, and goes when a key is pressed or another tip shows.
#include "common/MorvenalToolTip.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>

namespace {

// Gives a tip a shown panel to belong to and shortens the delay. The delay is a static member
// shared by all tips, so the old value is kept and put back in TearDown; otherwise later tests
// would run with the short one.
class ToolTipWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        m_savedDelay = CMorvenalToolTip::_delay;
        CMorvenalToolTip::SetDelay(80);
        m_frame = new wxFrame(nullptr, wxID_ANY, "Tips", wxPoint(60, 60), wxSize(340, 200));
        m_panel = new wxPanel(m_frame);
        m_frame->Show();
        ASSERT_TRUE(testsupport::PumpUntil([&] { return m_panel->IsShownOnScreen(); }));
        // The tests place spots and measure text by the panel's width, so it must have its real
        // size by now.
        ASSERT_GE(m_panel->GetClientSize().x, 300);
    }
    void TearDown() override
    {
        CMorvenalToolTip::SetDelay(m_savedDelay);
        m_frame->Destroy();
        testsupport::PumpFor(20);
    }

    // Rests the mouse on a point of the panel.
    bool RestMouseAt(wxPoint client)
    {
        m_panel->WarpPointer(client.x, client.y);
        const wxPoint screen = m_panel->ClientToScreen(client);
        // The windowing system moves the pointer in its own time, so this waits until the reported
        // position is the wanted one, and returns false if it never is.
        return testsupport::PumpUntil([&] { return wxGetMousePosition() == screen; });
    }

    // A text between 2 and 3 times as wide as the room right of x.
    CString TextForThreeLines(int x)
    {
        const int room = m_panel->GetClientSize().x - x;
        wxScreenDC dc;
        dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
        std::string text;
        // Adds words until the text is at least 2.5 times as wide as the room. For a room of 300
        // it stops at 750 or more, and the check below makes sure it is still under 900, so it
        // needs three lines.
        while (dc.GetTextExtent(wxString(text)).x < room * 5 / 2)
            text += "Split transaction ";
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns
        // nothing.
        EXPECT_LT(dc.GetTextExtent(wxString(text)).x, room * 3);
        return CString(text);
    }

    short m_savedDelay = 500;
    wxFrame* m_frame = nullptr;
    wxPanel* m_panel = nullptr;
};

TEST_F(ToolTipWindow, AppearsAfterTheDelayInLinesAndGoesOnAKey)
{
    CMorvenalToolTip tip;
    // Ties the tip to the panel, whose area then decides which points Set accepts.
    ASSERT_TRUE(tip.Create(m_panel));
    const wxPoint spot(20, 30);
    ASSERT_TRUE(RestMouseAt(spot));
    const CString text = TextForThreeLines(spot.x);

    tip.Set(CPoint(spot.x, spot.y), text);
    EXPECT_FALSE(tip.IsTiming()) << "a tip that is not on never starts its delay";

    tip.On(TRUE);
    // The frame is only 340 wide, so x = 400 lies outside the panel.
    tip.Set(CPoint(400, 30), text);
    EXPECT_FALSE(tip.IsTiming()) << "a point outside the control is ignored";
    tip.Set(CPoint(spot.x, spot.y), text);
    EXPECT_TRUE(tip.IsTiming());
    // Checked before events are pumped again, while the delay is still running.
    EXPECT_FALSE(tip.IsShown()) << "the tip waits for the delay";

    ASSERT_TRUE(testsupport::PumpUntil([&] { return tip.IsShown(); }));
    EXPECT_EQ(CMorvenalToolTip::_current, &tip);
    ASSERT_EQ(tip.GetLines().size(), 3u);
    // The lines are cut by character count, not at words. The text repeats 18 characters, so its
    // length divides by 3 and the pieces are equal; any remainder would go to the last line, as
    // Mid without a length runs to the end.
    const int piece = text.GetLength() / 3;
    EXPECT_STREQ(tip.GetLines()[0], text.Left(piece));
    EXPECT_STREQ(tip.GetLines()[1], text.Mid(piece, piece));
    EXPECT_STREQ(tip.GetLines()[2], text.Mid(2 * piece));

    // Beside the spot, by the offset, and tall enough for its lines.
    wxWindow* window = tip.GetTipWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetName(), "CMorvenalToolTip");
    const wxPoint screenSpot = m_panel->ClientToScreen(spot);
    const wxRect shown = window->GetScreenRect();
    // The window sits 6 right of the spot and 3 below it: panel point (20, 30) gives (26, 33).
    EXPECT_EQ(shown.GetPosition(), screenSpot + wxPoint(10 - 4, 5 - 2));
    int lineHeight = 0;
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    window->GetTextExtent("Hg", nullptr, &lineHeight, nullptr, nullptr, &font);
    // Three lines of text are the least height; a margin may add to it.
    EXPECT_GE(shown.height, 3 * lineHeight);

    // Leaves time for the tip to be painted before the screen is read.
    testsupport::PumpFor(150);
    const wxImage image = testsupport::CaptureScreen(shown);
    if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
        image.SaveFile(wxString::FromUTF8(dir) + "/tool-tip.png", wxBITMAP_TYPE_PNG);
    const auto census = testsupport::CountColours(image);
    EXPECT_GE(census.colours, 3u) << "the tip shows its text";
    // More than half of the picture is a single colour, so the text does not fill the tip.
    EXPECT_GT(census.dominantShare, 0.5) << "on the tip background";

    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_SHIFT;
    // An event made by hand has no source until one is set. It goes to the panel, not to the tip,
    // and a modifier key alone is enough to hide it.
    key.SetEventObject(m_panel);
    m_panel->GetEventHandler()->ProcessEvent(key);
    EXPECT_FALSE(tip.IsShown());
    EXPECT_EQ(CMorvenalToolTip::_current, nullptr);
}

TEST_F(ToolTipWindow, ASecondTipHidesTheFirstAndTheLastTipTakesTheFilterAway)
{
    const wxPoint spot(40, 40);
    ASSERT_TRUE(RestMouseAt(spot));
    {
        // The tips live in an inner block so that both are destroyed before the static members are
        // checked below.
        CMorvenalToolTip first;
        CMorvenalToolTip second;
        // The filter is there as soon as a tip is constructed, before Create.
        EXPECT_NE(CMorvenalToolTip::_hookProc, nullptr);
        for (CMorvenalToolTip* tip : {&first, &second}) {
            ASSERT_TRUE(tip->Create(m_panel));
            tip->On(TRUE);
        }
        first.Set(CPoint(spot.x, spot.y), "first tip");
        ASSERT_TRUE(testsupport::PumpUntil([&] { return first.IsShown(); }));
        // Set while the first tip is still on the screen, so showing the second has to take the
        // first away and move _current over.
        second.Set(CPoint(spot.x, spot.y), "second tip");
        ASSERT_TRUE(testsupport::PumpUntil([&] { return second.IsShown(); }));
        EXPECT_FALSE(first.IsShown());
        EXPECT_EQ(CMorvenalToolTip::_current, &second);
        EXPECT_EQ(second.GetLines(), (std::vector<CString>{"second tip"}));
    }
    // The other test's tip was a local variable and is gone too, so the count really has to reach
    // zero.
    EXPECT_EQ(CMorvenalToolTip::_count, 0);
    EXPECT_EQ(CMorvenalToolTip::_hookProc, nullptr);
    EXPECT_EQ(CMorvenalToolTip::_current, nullptr);
    // After the last tip removed the filter, a new one must be able to install it again.
    CMorvenalToolTip again;
    EXPECT_NE(CMorvenalToolTip::_hookProc, nullptr);
}

} // namespace
