// With a display, the header's display record describes the screen the
// program runs on.
#include "fileinfo/HdrRecords.h"
#include "fileinfo/SystemFacts.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/gdicmn.h>

TEST(DisplayMode, PrimaryDisplayOfTheRunningProgram)
{
    garnice::SDisplayMode mode;
    ASSERT_TRUE(garnice::QueryToolkitDisplayMode(mode));
    const wxSize size = wxGetDisplaySize();
    EXPECT_EQ(size.GetWidth(), mode.width);
    EXPECT_EQ(size.GetHeight(), mode.height);
    GdkVisual* visual = gdk_screen_get_system_visual(gdk_screen_get_default());
    EXPECT_EQ(gdk_visual_get_depth(visual), mode.bitsPerPixel);

    CHdrDisplay display;
    display.GetCurUlvamets();
    EXPECT_EQ(CHdrDisplay::ResolutionText(&mode), display.GetScrnResolution());
    EXPECT_EQ(CHdrDisplay::DepthText(&mode), display.GetScrnDepth());
    EXPECT_NE(" ", display.GetScrnResolution());
}
