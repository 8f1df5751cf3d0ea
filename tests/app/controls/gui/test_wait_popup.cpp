// The wait popup as a caller shows it before a long step: drawn by the time
// ShowAndPaint returns, its text wrapped inside the box and cut below it,
// and owned by no window.
#include "app/controls/WaitPopupDlg.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <wx/frame.h>

namespace {

// Characters of a fixed width: a measure that needs no display.
int fixedWidth(const std::string& text)
{
    return static_cast<int>(text.size()) * 10;
}

TEST(WaitPopupText, BreaksAtLineEndsAndBetweenWordsWithinTheWidth)
{
    struct SCase
    {
        const char* text;
        std::vector<std::string> lines;
    };
    const SCase cases[] = {
        {"\n This may take several minutes. \n Please Wait ...",
         {"", " This may take several", "minutes. ", " Please Wait ..."}},
        {"short", {"short"}},
        {"averyveryveryverylongword and more", {"averyveryveryverylongword", "and more"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<std::string> lines = WrapWaitText(c.text, 250, fixedWidth);
        EXPECT_EQ(lines, c.lines);
    }
}

class WaitPopup : public testing::Test
{
protected:
    // How many dark (text) pixels a band of the popup's client area shows.
    static int DarkPixels(CWaitPopupDlg& popup, const wxRect& band)
    {
        const wxImage shot = testsupport::CaptureScreen(
            wxRect(popup.ClientToScreen(band.GetTopLeft()), band.GetSize()));
        int dark = 0;
        for (int y = 0; y < shot.GetHeight(); ++y)
            for (int x = 0; x < shot.GetWidth(); ++x)
                dark += shot.GetRed(x, y) < 100 && shot.GetGreen(x, y) < 100 ? 1 : 0;
        return dark;
    }
};

TEST_F(WaitPopup, TheSmallFormIsDrawnBeforeTheCallerBlocksWithItsTextCutBelowTheBox)
{
    auto frame = std::unique_ptr<wxFrame, void (*)(wxFrame*)>(new wxFrame(nullptr, wxID_ANY, "caller"),
                                                              [](wxFrame* f) { f->Destroy(); });
    frame->Show();
    // Far more text than the box holds.
    CString text;
    for (int i = 0; i < 30; ++i)
        text += "Please wait while the board is programmed. ";
    CWaitPopupDlg popup(frame.get(), TRUE, text);
    EXPECT_EQ(popup.GetParent(), nullptr) << "the popup has no owner";
    popup.ShowAndPaint();
    // No event is handled from here on: the caller blocks.
    ASSERT_TRUE(popup.IsShown());
    EXPECT_EQ(popup.GetClientSize(), wxSize(CWaitPopupDlg::kSmallWidth, CWaitPopupDlg::kSmallHeight));
    const wxImage corner = testsupport::CaptureScreen(wxRect(popup.ClientToScreen(wxPoint(3, 3)), wxSize(1, 1)));
    ASSERT_TRUE(corner.IsOk());
    EXPECT_EQ(wxColour(corner.GetRed(0, 0), corner.GetGreen(0, 0), corner.GetBlue(0, 0)), wxColour(255, 255, 128));
    EXPECT_GT(DarkPixels(popup, CWaitPopupDlg::kTextRect), 200) << "the text is drawn";
    EXPECT_EQ(DarkPixels(popup, wxRect(0, CWaitPopupDlg::kTextRect.GetBottom() + 1, CWaitPopupDlg::kSmallWidth,
                                       CWaitPopupDlg::kSmallHeight - CWaitPopupDlg::kTextRect.GetBottom() - 1)),
              0)
        << "text below the box is cut";
    EXPECT_EQ(DarkPixels(popup, wxRect(0, 0, CWaitPopupDlg::kTextRect.x, CWaitPopupDlg::kSmallHeight)), 0)
        << "the text stays inside its margins";
    if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
        testsupport::CaptureScreen(popup.GetScreenRect())
            .SaveFile(wxString::FromUTF8(dir) + "/wait-popup.png", wxBITMAP_TYPE_PNG);
}

TEST_F(WaitPopup, ThePictureFormWithoutItsPictureStaysBlank)
{
    CWaitPopupDlg popup(nullptr, FALSE, "");
    popup.ShowAndPaint();
    ASSERT_TRUE(popup.IsShown());
    EXPECT_GT(popup.GetClientSize().x, CWaitPopupDlg::kSmallWidth);
    const wxImage shot = testsupport::CaptureScreen(popup.GetScreenRect());
    ASSERT_TRUE(shot.IsOk());
    EXPECT_EQ(testsupport::CountColours(shot).colours, 1u);
}

} // namespace
