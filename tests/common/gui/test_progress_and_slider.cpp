// The progress bar with text and the custom-drawn slider as a user sees them.
#include "common/MorvenalProgressCtrl.h"
#include "common/MorvenalSliderCtrl.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/stattext.h>

namespace {

// Compares one RGB pixel channel by channel and allows a difference of 8, both ends included: a
// green of 160 matches 152 to 168.
bool Near(const unsigned char* p, const wxColour& c)
{
    return std::abs(p[0] - c.Red()) <= 8 && std::abs(p[1] - c.Green()) <= 8 && std::abs(p[2] - c.Blue()) <= 8;
}

// Pixels of a part of an image close to a colour.
size_t CountNear(const wxImage& image, const wxRect& part, const wxColour& colour)
{
    size_t n = 0;
    // GetBottom and GetRight name the last row and column inside the rectangle, hence the + 1:
    // wxRect(2, 4, 30, 16) covers rows 4 to 19 and columns 2 to 31, 480 pixels. Pixels take three
    // bytes, so in an image 200 wide, pixel (2, 4) starts at byte 3 * (4 * 200 + 2) = 2406. The
    // part must lie inside the image, as nothing is clipped here.
    for (int y = part.y; y < part.GetBottom() + 1; ++y)
        for (int x = part.x; x < part.GetRight() + 1; ++x)
            if (Near(image.GetData() + 3 * (static_cast<size_t>(y) * image.GetWidth() + x), colour))
                ++n;
    return n;
}

// A COLORREF keeps red in its lowest byte; the channels are taken out one by one so that Near can
// compare them with image bytes.
wxColour Colour(COLORREF c)
{
    return wxColour(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Shows a frame with an empty panel. The tests create their controls as children of the panel, so
// destroying the frame removes them too.
class WidgetWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Widgets", wxPoint(40, 40), wxSize(420, 220));
        m_panel = new wxPanel(m_frame);
        m_frame->Show();
        ASSERT_TRUE(testsupport::PumpUntil([&] { return m_frame->IsShownOnScreen(); }));
    }
    void TearDown() override
    {
        m_frame->Destroy();
        testsupport::PumpFor(20);
    }

    // What the window shows now.
    wxImage Shot(wxWindow* window)
    {
        // Refresh only marks the window as out of date and Update paints it; the pumping then
        // gives the screen time to show the result. The picture is taken from the screen, not from
        // the control, so it holds what a user would see.
        window->Refresh();
        window->Update();
        testsupport::PumpFor(150);
        return testsupport::CaptureScreen(window->GetScreenRect());
    }

    wxFrame* m_frame = nullptr;
    wxPanel* m_panel = nullptr;
};

TEST_F(WidgetWindow, ProgressBarShowsItsFillAndTextAndHidesWithItsTextWindow)
{
    auto* text = new wxStaticText(m_panel, 1002, "", wxPoint(10, 60));
    auto* bar = new CMorvenalProgressCtrl(m_panel, 1001, wxPoint(10, 10), wxSize(200, 24));
    // This link makes the text window follow the bar: it hides, shows and changes its label
    // together with it.
    bar->m_pText = text;
    bar->SetMinMax(0, 20);
    bar->Hide();
    EXPECT_FALSE(bar->IsShown());
    EXPECT_FALSE(text->IsShown());

    // SetMax sets the number of steps, while the range of 0 to 20 stays. With 4 steps an Increment
    // moves the bar by 20 / 4 = 5, so two give position 10 and four give 20; Increment itself
    // returns the step count.
    bar->SetMax(4);
    bar->Clear();
    bar->Show();
    EXPECT_TRUE(text->IsShown());
    bar->SetText("Loading");
    EXPECT_EQ(text->GetLabel(), "Loading");
    EXPECT_STREQ(bar->GetText(), "Loading");
    EXPECT_EQ(bar->Increment(), 1);
    EXPECT_EQ(bar->Increment(), 2);
    EXPECT_EQ(bar->GetPos(), 10);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return bar->IsShownOnScreen(); }));

    const wxColour fill = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    const wxColour trough = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    // If the theme used one colour for both, the counts below could not tell filled from empty.
    ASSERT_NE(fill, trough);
    wxImage half = Shot(bar);
    // The sample rectangles are in pixels, so the picture has to be as wide as the bar was made.
    ASSERT_EQ(half.GetWidth(), 200);
    if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
        half.SaveFile(wxString::FromUTF8(dir) + "/progress-half.png", wxBITMAP_TYPE_PNG);
    // At half, the fill ends near x = 100: left stops at 31, right starts at 168, and middle spans
    // the border between them. Left and right hold 30 * 16 = 480 pixels, so a count over 400
    // leaves some room for other colours.
    const wxRect left(2, 4, 30, 16), right(168, 4, 30, 16), middle(40, 2, 120, 20);
    EXPECT_GT(CountNear(half, left, fill), 400u) << "the first half is filled";
    EXPECT_GT(CountNear(half, right, trough), 400u) << "the second half is empty";
    // The text lies over the middle, in colours of its own.
    const size_t plain = CountNear(half, middle, fill) + CountNear(half, middle, trough);
    // Of the 2400 pixels in the middle, those in neither the fill nor the trough colour must be
    // the text.
    EXPECT_GT(size_t(120 * 20) - plain, 30u) << "no text drawn over the bar";

    bar->Increment();
    bar->Increment();
    EXPECT_EQ(bar->GetPos(), 20);
    const wxImage full = Shot(bar);
    EXPECT_GT(CountNear(full, right, fill), 400u) << "a full bar is filled to its end";

    bar->Hide();
    EXPECT_FALSE(text->IsShown());
}

TEST_F(WidgetWindow, SliderDrawsItsColoursDarkerWhilePressedAndPlainWhenDisabled)
{
    auto* slider = new CMorvenalSliderCtrl(m_panel, 3192, 5, 0, 10, wxPoint(10, 10), wxSize(220, 34),
                                           wxSL_HORIZONTAL | wxSL_AUTOTICKS);
    // The two colours differ by far more than the tolerance in Near, so no pixel counts for both.
    const COLORREF green = RGB(0, 160, 0), red = RGB(200, 40, 40);
    slider->SetChannelColor(green);
    slider->SetThumbColor(red);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return slider->IsShownOnScreen(); }));
    const wxRect all(0, 0, 220, 34);

    wxImage image = Shot(slider);
    if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
        image.SaveFile(wxString::FromUTF8(dir) + "/slider.png", wxBITMAP_TYPE_PNG);
    EXPECT_GT(CountNear(image, all, Colour(green)), 300u) << "channel";
    EXPECT_GT(CountNear(image, all, Colour(red)), 40u) << "thumb";

    // Press the thumb and drag it to the end.
    int events = 0;
    // Skip passes the event on, so counting does not stop other handlers from getting it.
    slider->Bind(wxEVT_SLIDER, [&](wxCommandEvent& e) {
        ++events;
        e.Skip();
    });
    bool released = false;
    slider->Bind(wxEVT_SCROLL_THUMBRELEASE, [&](wxScrollEvent& e) {
        released = true;
        e.Skip();
    });
    // Computes the layout from the same size, style, range and position as the slider has, which
    // gives the thumb's rectangle; grip is its middle.
    const auto layout = CMorvenalSliderCtrl::ComputeLayout(220, 34, slider->GetWindowStyle(), 0, 10, 5);
    const wxPoint grip(layout.thumb.x + layout.thumb.width / 2, layout.thumb.y + layout.thumb.height / 2);
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetPosition(grip);
    // The mouse events are made by hand and given straight to the handler, so the real pointer
    // plays no part.
    slider->GetEventHandler()->ProcessEvent(down);
    ASSERT_TRUE(slider->IsThumbPressed());
    image = Shot(slider);
    const COLORREF pressed = CMorvenalSliderCtrl::DarkenColor(red, 51);
    EXPECT_GT(CountNear(image, all, Colour(pressed)), 40u) << "a pressed thumb is darker";
    // Hardly any pixel may keep the plain colour, so the whole thumb must have changed and not
    // just a part of it.
    EXPECT_LT(CountNear(image, all, Colour(red)), 5u);

    wxMouseEvent drag(wxEVT_MOTION);
    // The drag goes 30 pixels past the end of the travel, so the position has to stop at the
    // maximum, 10.
    drag.SetPosition(wxPoint(layout.travelEnd + 30, grip.y));
    // A motion event made by hand has no button held until this is set.
    drag.SetLeftDown(true);
    slider->GetEventHandler()->ProcessEvent(drag);
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetPosition(drag.GetPosition());
    slider->GetEventHandler()->ProcessEvent(up);
    EXPECT_EQ(slider->GetPos(), 10);
    // Press, drag and release together report one change, from 5 to 10.
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(released);
    EXPECT_FALSE(slider->IsThumbPressed());
    image = Shot(slider);
    EXPECT_GT(CountNear(image, all, Colour(red)), 40u) << "released, the thumb has its colour again";

    slider->Disable();
    image = Shot(slider);
    EXPECT_LT(CountNear(image, all, Colour(green)), 5u) << "a disabled channel is drawn in the face colour";
    EXPECT_EQ(slider->GetChannelColor(), green) << "and keeps its own colour";
    slider->Enable();
    image = Shot(slider);
    EXPECT_GT(CountNear(image, all, Colour(green)), 300u);
}

} // namespace
