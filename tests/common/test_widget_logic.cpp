// What the library's buttons, bars and image table decide without a display:
// where an image button puts its image and text, how the tool bar's update
// state changes a button, how icons turn grey, where an embedded drop-menu
// button goes, and how images are found by number.
#include "common/ButtonCtrl.h"
#include "common/DMBInplaceBars.h"
#include "common/ImageToolBars.h"
#include "common/MorvenalButton.h"
#include "common/MorvenalToolBar.h"
#include "common/ResourceImages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <wx/imagpng.h>

namespace {

// --- image button layout ----------------------------------------------------------------------

MorvenalButtonLayoutInput button(CSize client)
{
    MorvenalButtonLayoutInput in;
    in.client = client;
    return in;
}

TEST(MorvenalButtonLayout, ImageAloneIsCentredBothWays)
{
    MorvenalButtonLayoutInput in = button(CSize(80, 40));
    in.hasImage = true;
    in.image = CSize(32, 32);
    EXPECT_EQ(LayOutMorvenalButton(in).image, CPoint(24, 4));
    in.pressed = true;
    EXPECT_EQ(LayOutMorvenalButton(in).image, CPoint(25, 5));
}

TEST(MorvenalButtonLayout, AutomaticLayoutPutsTheTextInTheRoomRightOfTheImage)
{
    MorvenalButtonLayoutInput in = button(CSize(120, 30));
    in.hasImage = true;
    in.image = CSize(16, 16);
    in.hasText = true;
    in.text = CSize(40, 14);
    const MorvenalButtonLayout layout = LayOutMorvenalButton(in);
    EXPECT_EQ(layout.image, CPoint(4, 7));
    // Text starts after 4 + 16 + 8 = 28; half of the 52 left over is 26;
    // vertically one pixel above the centre.
    EXPECT_EQ(layout.text, CPoint(28 + 26, 7));

    // Text wider than the room: it starts right after the gap.
    in.text = CSize(200, 14);
    EXPECT_EQ(LayOutMorvenalButton(in).text.x, 28);

    // No image: centred.
    in.hasImage = false;
    in.text = CSize(40, 14);
    EXPECT_EQ(LayOutMorvenalButton(in).text, CPoint(40, 7));
}

TEST(MorvenalButtonLayout, StoredPositionsCentreOnAxesGivenAsMinusOne)
{
    MorvenalButtonLayoutInput in = button(CSize(80, 60));
    in.automatic = false;
    in.hasImage = true;
    in.image = CSize(32, 32);
    in.imagePos = CPoint(-1, 5);
    in.hasText = true;
    in.text = CSize(30, 14);
    in.textPos = CPoint(-1, 36);
    const MorvenalButtonLayout layout = LayOutMorvenalButton(in);
    EXPECT_EQ(layout.image, CPoint(24, 5));
    EXPECT_EQ(layout.text, CPoint(25, 36));
    EXPECT_EQ(CMorvenalButton::CheckPointForCentering(CPoint(3, -1), 10, 10, CSize(80, 60)), CPoint(3, 25));
}

TEST(ButtonCtrlDrawing, FocusInsetOverBitmaps)
{
    EXPECT_EQ(CButtonCtrl::FocusInset(80, 24), 3);
    EXPECT_EQ(CButtonCtrl::FocusInset(80, 9), 2);  // 10 / 5
    EXPECT_EQ(CButtonCtrl::FocusInset(3, 3), 0);
}

// --- tool bar command state -----------------------------------------------------------------------

TEST(CoolCmdUI, CheckedButtonShowsPressedNotChecked)
{
    const UINT plain = TBBS_BUTTON;
    EXPECT_EQ(CCoolCmdUI::CheckedStyle(plain, 1), TBBS_PRESSED);
    EXPECT_EQ(CCoolCmdUI::CheckedStyle(plain, 1) & TBBS_CHECKED, 0u);
    EXPECT_EQ(CCoolCmdUI::CheckedStyle(plain, 2), TBBS_INDETERMINATE);
    EXPECT_EQ(CCoolCmdUI::CheckedStyle(TBBS_PRESSED | TBBS_INDETERMINATE, 0), plain);
    EXPECT_EQ(CCoolCmdUI::CheckedStyle(TBBS_PRESSED, 7), plain);
    // Checking twice gives the same style: the second call changes nothing.
    EXPECT_EQ(CCoolCmdUI::CheckedStyle(CCoolCmdUI::CheckedStyle(plain, 1), 1), TBBS_PRESSED);
}

TEST(CoolCmdUI, DisablingReleasesAPressedButton)
{
    EXPECT_EQ(CCoolCmdUI::EnabledStyle(TBBS_PRESSED, FALSE), TBBS_DISABLED);
    EXPECT_EQ(CCoolCmdUI::EnabledStyle(TBBS_PRESSED | TBBS_DISABLED, TRUE), TBBS_PRESSED);
    EXPECT_EQ(CCoolCmdUI::EnabledStyle(TBBS_DROPDOWN | TBBS_DISABLED, TRUE), TBBS_DROPDOWN);
}

// --- grey icons -------------------------------------------------------------------------------------

TEST(IconToolBar, GreyLevelIsTheRootMeanSquareOfTheComponents)
{
    EXPECT_EQ(CMorvenalIconToolBar::GrayLevel(255, 0, 0), 147);
    EXPECT_EQ(CMorvenalIconToolBar::GrayLevel(0, 255, 0), 147);
    EXPECT_EQ(CMorvenalIconToolBar::GrayLevel(0, 0, 255), 147);
    EXPECT_EQ(CMorvenalIconToolBar::GrayLevel(255, 255, 255), 255);
    EXPECT_EQ(CMorvenalIconToolBar::GrayLevel(0, 0, 0), 0);
    EXPECT_EQ(CMorvenalIconToolBar::GrayLevel(100, 100, 100), 100);
}

TEST(IconToolBar, GreyCopyKeepsTransparentPixels)
{
    wxImage image(2, 1);
    image.SetRGB(0, 0, 255, 0, 0);
    image.SetRGB(1, 0, 255, 0, 255);  // the mask colour
    image.SetMaskColour(255, 0, 255);
    const wxImage grey = CMorvenalIconToolBar::ConvertImageToGrayScale(image);
    ASSERT_TRUE(grey.IsOk());
    EXPECT_EQ(grey.GetRed(0, 0), 147);
    EXPECT_EQ(grey.GetGreen(0, 0), 147);
    EXPECT_EQ(grey.GetBlue(0, 0), 147);
    ASSERT_TRUE(grey.HasAlpha());
    EXPECT_EQ(grey.GetAlpha(0, 0), 255);
    EXPECT_EQ(grey.GetAlpha(1, 0), 0);
    EXPECT_FALSE(CMorvenalIconToolBar::ConvertImageToGrayScale(wxImage()).IsOk());
}

// --- embedded drop-menu button ----------------------------------------------------------------

TEST(InplaceBars, DropMenuButtonGoesRightOfItsItemAndWider)
{
    EXPECT_EQ(DropMenuBtnPlace(CRect(100, 2, 150, 20)), CRect(158, 2, 158 + 50 + 64, 20));
}

// --- images by number --------------------------------------------------------------------------------

class ImageFolder : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrelva-images-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        std::filesystem::create_directories(m_dir + "/images");
        if (const char* old = std::getenv("OSTRELVA_DATA_DIR"))
            m_old = old;
        setenv("OSTRELVA_DATA_DIR", m_dir.c_str(), 1);
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
    }

    void TearDown() override
    {
        if (m_old.empty())
            unsetenv("OSTRELVA_DATA_DIR");
        else
            setenv("OSTRELVA_DATA_DIR", m_old.c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    std::string m_dir;
    std::string m_old;
};

TEST_F(ImageFolder, ImagesAreReadOnceFromTheImagesFolder)
{
    wxImage dot(3, 2);
    dot.SetRGB(wxRect(0, 0, 3, 2), 10, 200, 30);
    ASSERT_TRUE(dot.SaveFile(wxString::FromUTF8(m_dir + "/images/dot.png"), wxBITMAP_TYPE_PNG));
    framlet::RegisterImageResource(64001, "dot.png");
    EXPECT_EQ(framlet::ImageResourceFolder(), m_dir + "/images");

    const wxImage loaded = framlet::LoadImageResource(64001);
    ASSERT_TRUE(loaded.IsOk());
    EXPECT_EQ(loaded.GetSize(), wxSize(3, 2));
    EXPECT_EQ(loaded.GetGreen(1, 1), 200);

    // Kept after the first read.
    std::filesystem::remove(m_dir + "/images/dot.png");
    EXPECT_TRUE(framlet::LoadImageResource(64001).IsOk());

    // Unknown numbers and missing or unreadable files give no image.
    EXPECT_FALSE(framlet::LoadImageResource(64999).IsOk());
    framlet::RegisterImageResource(64002, "missing.png");
    EXPECT_FALSE(framlet::LoadImageResource(64002).IsOk());
    {
        FILE* junk = std::fopen((m_dir + "/images/junk.png").c_str(), "w");
        ASSERT_NE(junk, nullptr);
        std::fputs("not an image", junk);
        std::fclose(junk);
    }
    framlet::RegisterImageResource(64003, "junk.png");
    EXPECT_FALSE(framlet::LoadImageResource(64003).IsOk());

    // An image made in code replaces a file.
    wxImage made(1, 1);
    made.SetRGB(0, 0, 1, 2, 3);
    framlet::RegisterImageResource(64002, made);
    EXPECT_EQ(framlet::LoadImageResource(64002).GetBlue(0, 0), 3);
    framlet::UnregisterImageResource(64002);
    EXPECT_FALSE(framlet::LoadImageResource(64002).IsOk());
}

} // namespace
