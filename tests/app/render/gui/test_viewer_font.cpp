// The viewer font on a display: the stored faces resolve to the installed
// Liberation faces, and the width of a cell computed from the measured
// character size is the same on every run and machine.
#include "app/model/DisplaySettings.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/font.h>

namespace {

int TextWidth(const wxFont& font, const char* text)
{
    wxBitmap bitmap(64, 64);
    wxMemoryDC dc(bitmap);
    wxCoord w = 0;
    wxCoord h = 0;
    dc.GetTextExtent(text, &w, &h, nullptr, nullptr, &font);
    return w;
}

TEST(ViewerFont, StoredFacesDrawWithTheLiberationFaces)
{
    CDisplaySettings settings;
    const wxFont arial = settings.GetFont();
    ASSERT_TRUE(arial.IsOk());
    EXPECT_EQ(arial.GetFaceName(), "Liberation Sans");

    LOGFONT logFont = settings.GetLogFont();
    SetFaceName(logFont, "Courier New");
    settings.SetLogFont(logFont);
    const wxFont courier = settings.GetFont();
    EXPECT_EQ(courier.GetFaceName(), "Liberation Mono");

    // The faces are really there: a proportional and a fixed face measure a
    // text differently, and the fixed one gives every character one width.
    const char* text = "iiiiWWWW";
    EXPECT_NE(TextWidth(arial, text), TextWidth(courier, text));
    EXPECT_EQ(TextWidth(courier, "iiii"), TextWidth(courier, "WWWW"));
}

TEST(ViewerFont, CellWidthFromTheMeasuredCharacterIsFixed)
{
    // Measured twice on fresh settings and devices: the same size each time,
    // and the size the default font has with the installed face (11-pixel
    // Liberation Sans: "D" is 7 pixels wide and 11 high, so the "Data" cell
    // is 222 pixels wide).
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        CDisplaySettings settings;
        wxBitmap bitmap(64, 64);
        wxMemoryDC dc(bitmap);
        int cx = 0;
        int cy = 0;
        MeasureCharSize(dc, settings.GetFont(), cx, cy);
        settings.SetCharSize(cx, cy);
        settings.GetCharSize(cx, cy);
        EXPECT_EQ(cx, 7);
        EXPECT_EQ(cy, 11);
        // The "Data" cell: 30 characters and the frame.
        EXPECT_EQ(settings.FindCell(7)->GetPixelWidth(cx), 222);
    }
}

} // namespace
