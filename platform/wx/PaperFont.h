// Fonts on a printed page. A printer's DC, a preview's and a PDF's each map
// a font's points onto their own pixels, which are not the screen's: a font
// chosen in points comes out larger or smaller on paper than the page's
// layout expects. PaperFont measures the font on the page's DC and scales
// it so that it takes on paper the height it takes on the screen.
#pragma once

#include <wx/font.h>

class wxDC;

namespace platform::wx {

// The font, scaled so that its line height on the DC, in the DC's logical
// units, is its height on the screen in inches times unitsPerInch (the
// logical units of an inch of paper). The DC's font is left as it was.
wxFont PaperFont(wxDC& dc, const wxFont& font, double unitsPerInch);

} // namespace platform::wx
