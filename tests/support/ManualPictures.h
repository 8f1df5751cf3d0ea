// The pictures of the user manual (docs/manual/images). The ManualPictures
// tests open each window the manual shows the way a user does, wait until
// the screen shows it settled, check that it was drawn, and save the
// picture under its name into the folder OSTRELVA_MANUAL_PICTURES names
// (./scripts/ostrelva-dev screenshots); without it they save nothing.
#pragma once

#include "support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <set>
#include <string>
#include <wx/dialog.h>
#include <wx/image.h>

namespace testsupport {

// What the screen shows in a rectangle once it stands still: captured
// again until two pictures in a row agree (an empty picture when none did
// within the limit).
inline wxImage SettledPicture(const wxRect& rect, int limitMs = 10000)
{
    wxImage last;
    wxImage settled;
    PumpUntil(
        [&] {
            const wxImage now = CaptureScreen(rect);
            const bool same = last.IsOk() && now.IsOk() && now.GetSize() == last.GetSize() &&
                              std::equal(now.GetData(), now.GetData() + now.GetWidth() * now.GetHeight() * 3,
                                         last.GetData());
            last = now;
            if (same)
                settled = now;
            PumpFor(150);
            return same;
        },
        limitMs);
    return settled;
}

// The number of bands, of `bands` horizontal bands, that hold at least
// three colours: text, lines and their background.
inline int DrawnBands(const wxImage& image, int bands = 8)
{
    int drawn = 0;
    const int height = image.GetHeight();
    for (int band = 0; band < bands && height > 0; ++band) {
        std::set<unsigned> colours;
        for (int y = band * height / bands; y < (band + 1) * height / bands && colours.size() < 3; ++y)
            for (int x = 0; x < image.GetWidth() && colours.size() < 3; ++x)
                colours.insert((unsigned(image.GetRed(x, y)) << 16) | (unsigned(image.GetGreen(x, y)) << 8) |
                               image.GetBlue(x, y));
        drawn += colours.size() >= 3;
    }
    return drawn;
}

// Checks the picture of a window (its top band drawn, and at least half of
// its bands) and saves it as NAME.png when the pictures are wanted.
inline void SaveManualPicture(const wxImage& picture, const std::string& name)
{
    ASSERT_TRUE(picture.IsOk()) << name << ": the window never stood still";
    ASSERT_GT(picture.GetWidth(), 100) << name;
    ASSERT_GT(picture.GetHeight(), 60) << name;
    EXPECT_EQ(DrawnBands(picture.GetSubImage(wxRect(0, 0, picture.GetWidth(), picture.GetHeight() / 8)), 1), 1)
        << name << ": nothing drawn at the top";
    EXPECT_GE(DrawnBands(picture), 4) << name << ": less than half of the window drawn";
    if (const char* folder = std::getenv("OSTRELVA_MANUAL_PICTURES"); folder && *folder) {
        const std::string path = std::string(folder) + "/" + name + ".png";
        EXPECT_TRUE(picture.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG)) << path;
    }
}

// Where a window stands on the screen. A top-level window is asked of the
// X server: the toolkit learns a new window's place late without a window
// manager.
inline wxRect PictureRectOf(wxWindow* window)
{
    if (window->IsTopLevel())
        if (GdkWindow* shown = gtk_widget_get_window(window->GetHandle())) {
            GdkRectangle frame{};
            gdk_window_get_frame_extents(shown, &frame);
            return wxRect(frame.x, frame.y, frame.width, frame.height);
        }
    return window->GetScreenRect();
}

// The settled picture of a window, checked and saved.
inline void SaveManualPicture(wxWindow* window, const std::string& name)
{
    ASSERT_NE(window, nullptr) << name;
    // Without a window manager a dialog may open under the frame (a frame
    // raised would hide the bars that float over it).
    if (wxDynamicCast(window, wxDialog))
        window->Raise();
    window->Refresh();
    window->Update();
    SaveManualPicture(SettledPicture(PictureRectOf(window)), name);
}

} // namespace testsupport
