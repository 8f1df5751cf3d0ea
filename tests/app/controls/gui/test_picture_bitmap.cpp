// Pictures loaded into bitmaps under a display.
#include "app/controls/PanoramaBitmap.h"
#include "platform/MessageBox.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <wx/image.h>

namespace {

TEST(PictureBitmap, LoadsPicturesOfEveryKindAndReleasesThePreviousOne)
{
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.IsOk());
    const std::string dir = folder.Root();
    wxImage picture(96, 48);
    picture.SetRGB(wxRect(0, 0, 96, 48), 200, 30, 40);
    // The blue corner and the red field give two known probe points, and PNG keeps their values
    // exactly.
    picture.SetRGB(wxRect(0, 0, 10, 10), 0, 0, 255);
    const std::string png = dir + "/splash.png", jpg = dir + "/Splash.jpg", junk = dir + "/junk.jpg";
    ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG));
    // Size crops the canvas instead of scaling, so this file is 31 by 17 and cannot be confused
    // with the first. JPEG is lossy, so only its dimensions are compared below.
    ASSERT_TRUE(picture.Copy().Size(wxSize(31, 17), wxPoint()).SaveFile(wxString::FromUTF8(jpg), wxBITMAP_TYPE_JPEG));
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the load.
    std::ofstream(junk, std::ios::binary) << "not a picture at all";

    // Set up before the first load, so that the count at the end covers the failed loads too: they
    // report by return value, with no message box.
    platform::ScriptedMessageBoxes boxes;
    CPanoramaBitmap bitmap;
    EXPECT_EQ(bitmap.GetPictureWidth(), 0);
    ASSERT_TRUE(bitmap.LoadFromFile(png));
    EXPECT_EQ(bitmap.GetPictureWidth(), 96);
    EXPECT_EQ(bitmap.GetPictureHeight(), 48);
    ASSERT_TRUE(bitmap.IsOk());
    EXPECT_EQ(bitmap.GetWidth(), 96);
    const wxImage back = bitmap.ConvertToImage();
    EXPECT_EQ(back.GetBlue(2, 2), 255);
    EXPECT_EQ(back.GetRed(50, 30), 200);

    // A second picture replaces the first.
    ASSERT_TRUE(bitmap.LoadFromFile(jpg));
    EXPECT_EQ(bitmap.GetPictureWidth(), 31);
    EXPECT_EQ(bitmap.GetPictureHeight(), 17);
    EXPECT_EQ(bitmap.GetWidth(), 31);

    // Bytes the loader rejects leave no picture and make no bitmap.
    CPanoramaBitmap other;
    EXPECT_FALSE(other.LoadFromFile(junk));
    EXPECT_FALSE(other.HasPicture());
    EXPECT_FALSE(other.IsOk());
    EXPECT_EQ(other.GetPictureWidth(), 0);
    EXPECT_FALSE(other.LoadFromFile(dir + "/missing.png"));
    // With no picture held there is nothing to build a bitmap from, so this fails too.
    EXPECT_FALSE(other.CreateFromPicture());
    EXPECT_EQ(boxes.Count(), 0u);
    bitmap.FreePicture();
    EXPECT_FALSE(bitmap.HasPicture());
    EXPECT_EQ(bitmap.GetPictureWidth(), 0);
}

} // namespace
