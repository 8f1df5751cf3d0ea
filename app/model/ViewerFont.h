// The viewer font: the logical font the display settings store and the
// toolkit font made from it.
//
// The stored face names are those of the settings files ("Arial",
// "Courier New"); they resolve to the metric-compatible Liberation faces
// that the program installs, so that a row measures the same on every
// machine.
#pragma once

#include "platform/Types.h"

#include <memory>

class wxDC;
class wxFont;

// Length of a face name, terminating NUL included.
constexpr int LF_FACESIZE = 32;

// A logical font as the settings record stores it.
struct LOGFONT
{
    LONG lfHeight = 0;  // negative: character height in pixels
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;  // 400 normal, 700 bold
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};

bool operator==(const LOGFONT& a, const LOGFONT& b);

// The viewer's default: "Arial", 11 pixels high, normal weight.
LOGFONT DefaultViewerLogFont();

// Stores a face name, cut to what the structure holds.
void SetFaceName(LOGFONT& font, const char* face);

// The face the toolkit is asked for: "Arial", "Courier New", "Times New Roman"
// (any case) give Liberation Sans, Mono, Serif; other faces stay as they are.
const char* ResolveFaceName(const char* face);

// A logical font and the toolkit font made from it on first use (so that
// settings can be built and stored without a display).
class CViewerFont
{
public:
    CViewerFont();
    ~CViewerFont();
    CViewerFont(const CViewerFont&) = delete;
    CViewerFont& operator=(const CViewerFont&) = delete;

    const LOGFONT& GetLogFont() const { return m_logFont; }
    // Takes a new logical font; the toolkit font is made again.
    void SetLogFont(const LOGFONT& font);

    // The toolkit font of the logical font.
    const wxFont& GetFont() const;

private:
    LOGFONT m_logFont;
    mutable std::unique_ptr<wxFont> m_pFont;
};

// The character size the rows lay out with: the extent of "D" in the font.
void MeasureCharSize(wxDC& dc, const wxFont& font, int& cx, int& cy);
