// The library's tool bars and image buttons under a display: a bar narrower
// than its buttons wraps into rows with every button keeping its size, its
// buttons send commands and follow update-UI state, the embedded drop-menu
// button follows its pane, and image buttons draw their icon where asked.
#include "common/DMBInplaceBars.h"
#include "common/ImageToolBars.h"
#include "common/MorvenalButton.h"
#include "common/ResourceImages.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

namespace {

// The first of five numbers in a row, 63001 to 63005; the other image and bar numbers must stay
// clear of them.
constexpr UINT kFirstIcon = 63001;
constexpr UINT kToolBar = 63100;
constexpr UINT kButtonIcon = 63200;

// Plain coloured squares for the icons, drawn here.
wxImage square(int size, unsigned char r, unsigned char g, unsigned char b)
{
    wxImage image(size, size);
    image.SetRGB(wxRect(0, 0, size, size), r, g, b);
    return image;
}

// In the order of the buttons. The colours all differ, so finding one on the screen tells which
// icon was drawn.
const wxColour kIconColours[] = {{200, 30, 30}, {30, 160, 30}, {30, 30, 200}, {200, 160, 0}, {150, 0, 150}};

void registerIcons()
{
    // Runs before every test of the fixture and registers the same numbers again. In the bar's
    // list, 0 stands for the separator, which gets no icon.
    for (int i = 0; i < 5; ++i)
        framlet::RegisterImageResource(kFirstIcon + i,
                                       square(32, kIconColours[i].Red(), kIconColours[i].Green(), kIconColours[i].Blue()));
    // Five buttons, a separator, and a drop-down button to be.
    RegisterToolBarResource(kToolBar, {9001, 9002, 0, 9003, 9004, 9005});
}

bool containsColour(const wxImage& image, const wxColour& colour)
{
    // Pixels lie row after row without gaps, so a single pointer can walk the whole image. The
    // match is exact, but one pixel is enough.
    const unsigned char* p = image.GetData();
    const long n = static_cast<long>(image.GetWidth()) * image.GetHeight();
    for (long i = 0; i < n; ++i, p += 3)
        if (p[0] == colour.Red() && p[1] == colour.Green() && p[2] == colour.Blue())
            return true;
    return false;
}

// Whether the screen shows the colour in the rectangle, once painting is done.
bool showsColour(const wxRect& rect, const wxColour& colour)
{
    // Takes a new picture on every try, so a late paint still counts; false means that the colour
    // did not appear before the wait ended.
    return testsupport::PumpUntil([&] { return containsColour(testsupport::CaptureScreen(rect), colour); });
}

// Registers the icons and makes the frame but does not show it: a test first adds its controls and
// then calls Show itself, so that the first layout already includes them.
class FrameTest : public testing::Test
{
protected:
    void SetUp() override
    {
        registerIcons();
        m_frame = new wxFrame(nullptr, wxID_ANY, "Bars", wxPoint(40, 40), wxSize(700, 300));
    }

    void TearDown() override
    {
        // A frame that is not gone in time counts as a failure of the test that used it.
        EXPECT_TRUE(testsupport::DestroyAndWait(m_frame));
    }

    CMorvenalIconToolBar* MakeBar(wxWindow* parent)
    {
        // The order matters: the buttons are loaded first, then their icons are named, then
        // InitImageList builds the lists from those icons. The drop-down style goes to 9005, a
        // button that must exist by then. The parent owns the bar.
        auto* bar = new CMorvenalIconToolBar(parent, wxID_ANY);
        EXPECT_TRUE(bar->LoadToolBar(kToolBar));
        for (int i = 0; i < 5; ++i)
            bar->SetIcon(kFirstIcon + i);
        bar->InitImageList();
        bar->SetButtonDropDown(9005);
        return bar;
    }

    wxFrame* m_frame = nullptr;
};

TEST_F(FrameTest, NarrowBarWrapsIntoRowsAndEveryButtonKeepsItsSize)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    CMorvenalIconToolBar* bar = MakeBar(m_frame);
    // The bar gets the full width and only the height it asks for, while the panel takes the rest.
    // A change in the number of rows therefore shows up in the bar's height.
    sizer->Add(bar, 0, wxEXPAND);
    sizer->Add(new wxPanel(m_frame), 1, wxEXPAND);
    m_frame->SetSizer(sizer);
    m_frame->Show();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return bar->IsShownOnScreen(); }));
    testsupport::PumpFor(200);

    // Large images: buttons 40 x 39, the drop-down button 14 wider.
    auto sizes = [&] {
        // Collects the size of all items in order, separator included; used before and after
        // wrapping so both can be compared with the same list.
        std::vector<wxSize> out;
        for (int i = 0; i < bar->GetCount(); ++i) {
            CRect r;
            bar->GetItemRect(i, &r);
            out.emplace_back(r.Width(), r.Height());
        }
        return out;
    };
    // The third entry is the separator, 8 wide, and the last is the drop-down button, 40 + 14 =
    // 54. Side by side they take 222 pixels.
    const std::vector<wxSize> expected = {{40, 39}, {40, 39}, {8, 39}, {40, 39}, {40, 39}, {54, 39}};
    EXPECT_EQ(sizes(), expected);
    EXPECT_EQ(bar->GetRowCount(), 1);
    // One row plus a margin of 2 above and 2 below.
    EXPECT_EQ(bar->GetSize().y, 39 + 4);

    // Narrower than its buttons: rows, and the frame gives the bar their height.
    m_frame->SetClientSize(110, 300);
    // Both are awaited, because the bar may have wrapped before the frame has given it the new
    // height. Three rows of 39 already make 117, well over 100.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return bar->GetRowCount() > 1 && bar->GetSize().y > 100; }))
        << "rows " << bar->GetRowCount() << ", height " << bar->GetSize().y;
    testsupport::PumpFor(200);
    const int rows = bar->GetRowCount();
    EXPECT_GE(rows, 3);
    std::set<int> tops;
    for (int i = 0; i < bar->GetCount(); ++i) {
        CRect r;
        bar->GetItemRect(i, &r);
        EXPECT_LE(r.right, bar->GetClientSize().x) << "button " << i << " lies outside the bar";
        // Item 2 is the separator, which may lie between two rows with a top of its own and would
        // be counted as a row.
        if (i != 2)
            tops.insert(r.top);
    }
    EXPECT_EQ(static_cast<int>(tops.size()), rows);
    // Every button keeps its own size (the separator that ends a row becomes
    // the band between rows, 8 high).
    std::vector<wxSize> wrapped = sizes();
    // A wrapped separator reports the size of the band, so its entry is replaced by the expected
    // one. If it did not end a row, it still has to be 8 x 39.
    if (bar->GetButtonStyle(2) & TBBS_WRAPPED)
        wrapped[2] = wxSize(8, 39);
    EXPECT_EQ(wrapped, expected);
    CRect last;
    bar->GetItemRect(bar->GetCount() - 1, &last);
    EXPECT_EQ(bar->GetClientSize().y, last.bottom + 2) << "the bar is not as high as its rows";

    // The rows are drawn: the icon of the last plain button shows in its place.
    CRect fourth;
    // Item 4 is the fourth button, since the separator takes a place among the items but no icon;
    // hence colour index 3.
    bar->GetItemRect(4, &fourth);
    const wxPoint at = bar->ClientToScreen(wxPoint(fourth.left, fourth.top));
    EXPECT_TRUE(showsColour(wxRect(at, wxSize(fourth.Width(), fourth.Height())), kIconColours[3]))
        << "the button's icon is not drawn in its row";
    if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
        testsupport::CaptureScreen(bar->GetScreenRect()).SaveFile(wxString::FromUTF8(dir) + "/toolbar-wrapped.png",
                                                                  wxBITMAP_TYPE_PNG);

    // Wide again: one row.
    m_frame->SetClientSize(700, 300);
    // The 222 pixels of buttons fit again, so the height must go back from several rows to 39 + 4
    // = 43.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return bar->GetRowCount() == 1 && bar->GetSize().y == 43; }));
}

TEST_F(FrameTest, ButtonsSendCommandsAndFollowUpdateState)
{
    CMorvenalIconToolBar* bar = MakeBar(m_frame);
    // There is no sizer here, so the size is set by hand; 400 is wide enough to keep the items in
    // one row.
    bar->SetSize(0, 0, 400, 43);
    std::vector<int> commands;
    std::vector<int> dropDowns;
    // Bound to the frame, not the bar, so the commands also have to travel up to the parent.
    m_frame->Bind(wxEVT_TOOL, [&](wxCommandEvent& event) { commands.push_back(event.GetId()); });
    m_frame->Bind(wxEVT_TOOL_DROPDOWN, [&](wxCommandEvent& event) { dropDowns.push_back(event.GetId()); });
    bool checkSecond = true;
    // Answers for two buttons and skips the rest, which leaves those to the default handling.
    // checkSecond is captured by reference, so a later change is seen at the next update.
    m_frame->Bind(wxEVT_UPDATE_UI, [&](wxUpdateUIEvent& event) {
        if (event.GetId() == 9001)
            event.Enable(false);
        else if (event.GetId() == 9002)
            event.Check(checkSecond);
        else
            event.Skip();
    });
    m_frame->Show();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return bar->IsShownOnScreen(); }));
    // Update events are handled while the loop is idle, so the style is polled and not read once.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return (bar->GetButtonStyle(0) & TBBS_DISABLED) != 0; }))
        << "the update handler did not disable the button";
    // A checked button shows pressed, without the check-box style.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return (bar->GetButtonStyle(1) & TBBS_PRESSED) != 0; }));
    EXPECT_EQ(bar->GetButtonStyle(1) & TBBS_CHECKBOX, 0u);
    // Only the variable changes; the bar has to learn of it through its next update event.
    checkSecond = false;
    EXPECT_TRUE(testsupport::PumpUntil([&] { return (bar->GetButtonStyle(1) & TBBS_PRESSED) == 0; }));

    wxUIActionSimulator sim;
    // Moves the real pointer to dx pixels from the item's left edge, halfway down, and clicks. The
    // pumping lets the click be handled before the next one.
    auto click = [&](int index, int dx) {
        CRect r;
        bar->GetItemRect(index, &r);
        sim.MouseMove(bar->ClientToScreen(wxPoint(r.left + dx, r.top + r.Height() / 2)));
        sim.MouseClick();
        testsupport::PumpFor(150);
    };
    click(0, 20);  // disabled: nothing
    click(3, 20);
    CRect drop;
    bar->GetItemRect(5, &drop);
    click(5, 10);                 // the button part
    // Item 5 is 54 wide and its arrow takes the last 14, so 54 - 5 = 49 hits the arrow and 10 the
    // button part.
    click(5, drop.Width() - 5);   // the arrow
    // Four clicks give two commands and one drop-down: the disabled button sends nothing, and the
    // arrow sends no command.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return commands.size() == 2 && dropDowns.size() == 1; }));
    EXPECT_EQ(commands, (std::vector<int>{9003, 9005}));
    EXPECT_EQ(dropDowns, (std::vector<int>{9005}));
}

TEST_F(FrameTest, IconModesResizeEveryButton)
{
    CMorvenalIconToolBar* bar = MakeBar(m_frame);
    bar->SetSize(0, 0, 600, 43);
    m_frame->Show();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return bar->IsShownOnScreen(); }));
    EXPECT_EQ(bar->GetButtonSizeForMode(), CSize(40, 39));
    // Mode 0 switches to small images. The space around the image stays the same, 8 across and 7
    // down: 32 gives 40 x 39 and 16 gives 24 x 23.
    bar->SetIconMode(0);
    EXPECT_EQ(bar->GetButtonSizeForMode(), CSize(24, 23));
    CRect r;
    bar->GetItemRect(0, &r);
    EXPECT_EQ(r.Size(), CSize(24, 23));
    // Five icons give five images, as the separator has none, and the list for disabled buttons is
    // filled from the same icons.
    EXPECT_EQ(bar->GetImageList(CMorvenalToolBar::SmallNormal)->GetImageCount(), 5);
    EXPECT_EQ(bar->GetImageList(CMorvenalToolBar::SmallDisabled)->GetImageCount(), 5);

    // Text mode: as wide as the widest text, higher by a line.
    bar->SetButtonText(3, "Longer caption");
    bar->SetTextMode(true);
    const CSize text = bar->GetTextExtent();
    EXPECT_GT(text.cx, 24);
    EXPECT_GT(text.cy, 0);
    // The text may widen the button but not make it narrower than 24, and its height is added to
    // the 23 of the small button.
    EXPECT_EQ(bar->GetButtonSizeForMode(), CSize(std::max(24, int(text.cx)), 23 + text.cy));
    // Button 0 was given no text here, yet it takes the common size.
    bar->GetItemRect(0, &r);
    EXPECT_EQ(r.Size(), bar->GetButtonSizeForMode());
    testsupport::PumpFor(100);
    EXPECT_EQ(bar->GetSize().y, 23 + text.cy + 4) << "the bar did not take the taller buttons' height";
}

TEST_F(FrameTest, BitmapStripsFillTheListsAndAControlRidesOnItsPlace)
{
    // A strip of three 16 x 16 images; magenta is the mask colour.
    wxImage strip(48, 16);
    // Paints everything in the mask colour, then puts an 8 x 8 square in the middle of each image,
    // at x = 16 * i + 4, which is 4, 20 and 36.
    strip.SetRGB(wxRect(0, 0, 48, 16), 255, 0, 255);
    strip.SetRGB(wxRect(4, 4, 8, 8), 200, 30, 30);
    strip.SetRGB(wxRect(20, 4, 8, 8), 30, 160, 30);
    strip.SetRGB(wxRect(36, 4, 8, 8), 30, 30, 200);
    framlet::RegisterImageResource(63300, strip);

    auto* bar = new COOBmpToolBar(m_frame);
    // Four entries, but the 0 is a separator, so the three images of the strip go to 9201, 9202
    // and 9203.
    const UINT ids[] = {9201, 9202, 0, 9203};
    ASSERT_TRUE(bar->SetButtons(ids, 4));
    bar->SetBitmap(63300, CMorvenalToolBar::SmallNormal, RGB(255, 0, 255));
    // The last argument puts this bitmap in the second set and not in the one used for building,
    // as the two getters show. No image is registered here under 63301, and InitImageList has to
    // cope with that.
    bar->SetBitmap(63301, CMorvenalToolBar::SmallHot, 0, false);
    EXPECT_EQ(bar->GetSecondBitmap(CMorvenalToolBar::SmallHot).nBitmapID, 63301u);
    EXPECT_EQ(bar->GetBuildBitmap(CMorvenalToolBar::SmallHot).nBitmapID, 0u);
    bar->InitImageList();
    bar->SetIconMode(0);
    wxImageList* normal = bar->GetImageList(CMorvenalToolBar::SmallNormal);
    ASSERT_NE(normal, nullptr);
    ASSERT_EQ(normal->GetImageCount(), 3);
    const wxImage second = normal->GetBitmap(1).ConvertToImage();
    // Point (8, 8) lies in the square, which covers 4 to 11; a strip cut at the wrong place would
    // not have green at 160 here.
    EXPECT_EQ(second.GetGreen(8, 8), 160);
    // The cleared magenta may come back as a mask or as alpha; only a mask is checked further, at
    // a corner outside the square.
    EXPECT_TRUE(second.HasMask() || second.HasAlpha());
    if (second.HasMask()) {
        EXPECT_TRUE(second.IsTransparent(0, 0));
    }
    // The list exists but holds no images.
    EXPECT_EQ(bar->GetImageList(CMorvenalToolBar::SmallHot)->GetImageCount(), 0);

    // The separator becomes the place of a control with its identifier.
    bar->SetButtonInfo(2, 9300, TBBS_SEPARATOR, 60);
    m_frame->Show();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return bar->IsShownOnScreen(); }));
    CRect place;
    bar->GetItemRect(2, &place);
    EXPECT_EQ(place.Width(), 60);
    // The control is a child of the bar and has the number of the place, which links the two.
    auto* control = new wxPanel(bar, 9300, wxPoint(place.left, place.top), wxSize(60, 20));
    // Narrow: the control's place moves to another row and the control with it.
    bar->SetSize(0, 0, 100, 200);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return bar->GetRowCount() > 1; }));
    CRect moved;
    bar->GetItemRect(2, &moved);
    EXPECT_NE(moved.TopLeft(), place.TopLeft());
    EXPECT_EQ(control->GetPosition(), wxPoint(moved.left, moved.top));
}

TEST_F(FrameTest, InplaceBarsKeepTheirDropMenuButtonBesideItsItem)
{
    // The number given to the constructor names the pane or tool that the drop-menu button stays
    // beside.
    auto* status = new CDMBInplaceStatusBar(59142);
    ASSERT_TRUE(status->Create(m_frame));
    m_frame->SetStatusBar(status);
    const UINT panes[] = {0, 59141, 59142, 0};
    ASSERT_TRUE(status->SetIndicators(panes, 4));
    // The first pane takes the width left over and the others are fixed, so pane 2 moves when the
    // frame's width changes.
    const int widths[] = {-1, 180, 65, 0};
    status->SetStatusWidths(4, widths);

    auto* tools = new CDMBInplaceToolBar(9102);
    ASSERT_TRUE(tools->Create(m_frame, wxID_ANY, wxPoint(0, 0)));
    tools->AddTool(9101, "One", wxBitmap(square(16, 200, 0, 0)));
    tools->AddTool(9102, "Two", wxBitmap(square(16, 0, 200, 0)));
    tools->Realize();
    // 9999 matches no tool of this bar, which covers the case where there is nothing to stand
    // beside.
    auto* elsewhere = new CDMBInplaceToolBar(9999);
    ASSERT_TRUE(elsewhere->Create(m_frame, wxID_ANY, wxPoint(0, 60)));
    elsewhere->AddTool(9101, "One", wxBitmap(square(16, 200, 0, 0)));
    elsewhere->Realize();
    // An ordinary bar with the same two tools as the second one, used below as the measure for the
    // extra width.
    auto* plain = new wxAuiToolBar(m_frame, wxID_ANY, wxPoint(0, 120));
    plain->AddTool(9101, "One", wxBitmap(square(16, 200, 0, 0)));
    plain->AddTool(9102, "Two", wxBitmap(square(16, 0, 200, 0)));
    plain->Realize();

    m_frame->Show();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return status->IsShownOnScreen(); }));
    testsupport::PumpFor(200);

    auto expectBeside = [](wxWindow* button, const wxRect& item) {
        // A wxRect holds a width and height while a CRect holds right and bottom edges, so the
        // rectangle is converted on the way in and back again for the comparison.
        const CRect place = DropMenuBtnPlace(CRect(item.x, item.y, item.x + item.width, item.y + item.height));
        EXPECT_EQ(button->GetRect(), wxRect(place.left, place.top, place.Width(), place.Height()));
    };
    wxRect pane;
    // Field 2 is pane 59142, the one the status bar was constructed with.
    ASSERT_TRUE(status->GetFieldRect(2, pane));
    expectBeside(status->GetDropMenuBtn(), pane);
    expectBeside(tools->GetDropMenuBtn(), tools->GetToolRect(9102));
    // No tool with its identifier: the button stays where it was made.
    EXPECT_EQ(elsewhere->GetDropMenuBtn()->GetRect(), wxRect(0, 0, 0, 0));
    // Room for the button.
    EXPECT_EQ(tools->GetBestSize().x, plain->GetBestSize().x + kDropMenuBarExtraWidth);
    // The docking layout must ask for the same extra room as the best size does, or the button
    // would be cut off.
    EXPECT_EQ(tools->CalcDynamicLayout(-1, 0).cx, plain->GetBestSize().x + kDropMenuBarExtraWidth);

    // The pane moves with the frame's width; the button follows.
    m_frame->SetSize(500, 300);
    // The test now != pane keeps the old position, where the button already fits, from ending the
    // wait before the resize has arrived. The button starts 8 pixels right of the pane.
    ASSERT_TRUE(testsupport::PumpUntil([&] {
        wxRect now;
        return status->GetFieldRect(2, now) && now != pane && status->GetDropMenuBtn()->GetPosition().x ==
                                                                  now.x + now.width + 8;
    }));
}

TEST_F(FrameTest, ImageButtonDrawsItsIconCentredAndKeepsItWhenAnotherFails)
{
    framlet::RegisterImageResource(kButtonIcon, square(32, 20, 120, 220));
    auto* panel = new wxPanel(m_frame);
    auto* button = new CMorvenalButton(panel, 1282, wxString(), wxPoint(20, 20), wxSize(80, 60));
    ASSERT_TRUE(button->SetIcon(kButtonIcon, 32, 32));
    // No image has this number. The call must return false and leave the first icon in place,
    // which the next three checks confirm.
    EXPECT_FALSE(button->SetIcon(kButtonIcon + 1, 32, 32)) << "an unknown icon loaded";
    EXPECT_TRUE(button->HasIcon());
    EXPECT_EQ(button->GetImageSize(), CSize(32, 32));
    // Centred both ways: (80 - 32) / 2 = 24 and (60 - 32) / 2 = 14.
    EXPECT_EQ(button->GetLayout().image, CPoint(24, 14));

    // As the dialogs place them: icon centred 4 from the top, caption at 36.
    auto* captioned = new CMorvenalButton(panel, 1285, "Add", wxPoint(120, 20), wxSize(80, 60));
    captioned->SetIcon(kButtonIcon, 32, 32);
    // A -1 centres along that axis, so x is again 24 while y stays at the given 4.
    captioned->SetImagePos(CPoint(-1, 4));
    // Returns the position that was set before, which is (0, 0) on a new button. The caption at 36
    // starts right below the icon, as 4 + 32 = 36.
    const CPoint previous = captioned->SetTextPos(CPoint(-1, 36));
    EXPECT_EQ(previous, CPoint(0, 0));
    EXPECT_EQ(captioned->GetLayout().image, CPoint(24, 4));
    EXPECT_EQ(captioned->GetLayout().text.y, 36);

    m_frame->Show();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return captioned->IsShownOnScreen(); }));
    testsupport::PumpFor(300);
    const wxColour icon(20, 120, 220);
    // The middle of the 80 x 60 button; the 4 x 4 square around it lies well inside the icon,
    // which covers x 24 to 55 and y 14 to 45.
    const wxPoint centre = button->ClientToScreen(wxPoint(40, 30));
    EXPECT_TRUE(showsColour(wxRect(centre - wxPoint(2, 2), wxSize(4, 4)), icon))
        << "the icon is not drawn in the middle of the button";
    // This area ends at x = 11, left of the icon. One picture is enough, because the check before
    // has already seen the icon painted.
    EXPECT_FALSE(containsColour(testsupport::CaptureScreen(wxRect(button->ClientToScreen(wxPoint(4, 4)), wxSize(8, 4))),
                                icon));
    // At y = 6 the icon is only there if it starts at 4; centred in height it would start at 14.
    const wxPoint top = captioned->ClientToScreen(wxPoint(40, 6));
    EXPECT_TRUE(showsColour(wxRect(top, wxSize(2, 2)), icon));

    // A click reports like a button's.
    int clicks = 0;
    // Bound to the panel, since a button's command travels up to its parent; the number keeps
    // clicks on the captioned button out of the count.
    panel->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) {
        if (event.GetId() == 1282)
            ++clicks;
    });
    wxUIActionSimulator sim;
    sim.MouseMove(centre);
    sim.MouseClick();
    EXPECT_TRUE(testsupport::PumpUntil([&] { return clicks == 1; }));
}

} // namespace
