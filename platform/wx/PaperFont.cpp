/*
 * Scales a font for a page by measuring the same sample text on a screen DC and on the page's DC.
 */
#include "platform/wx/PaperFont.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>

#include <algorithm>

namespace platform::wx {

wxFont PaperFont(wxDC& dc, const wxFont& font, double unitsPerInch)
{
    wxFont scaled(font);
    wxBitmap probe(8, 8);
    wxMemoryDC screen(probe);
    screen.SetFont(font);
    const double inches = static_cast<double>(screen.GetTextExtent("Hg").y) / std::max(screen.GetPPI().y, 1);
    const wxFont kept = dc.GetFont();
    dc.SetFont(font);
    const int measured = dc.GetTextExtent("Hg").y;
    if (kept.IsOk())
        dc.SetFont(kept);
    // A 0.2 inch line at 600 units per inch should take 120; if 240 were measured, the size is
    // halved.
    if (measured > 0 && inches > 0)
        scaled.SetFractionalPointSize(font.GetFractionalPointSize() * inches * unitsPerInch / measured);
    return scaled;
}

} // namespace platform::wx
