#include "app/model/ViewerFont.h"

#include <wx/dc.h>
#include <wx/font.h>

#include <cstring>
#include <strings.h>

bool operator==(const LOGFONT& a, const LOGFONT& b)
{
    return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
           a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
           a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
           a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily &&
           std::strncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

LOGFONT DefaultViewerLogFont()
{
    LOGFONT font;
    font.lfHeight = -11;
    font.lfWeight = 400;
    font.lfOutPrecision = 3;
    font.lfClipPrecision = 2;
    font.lfQuality = 1;
    font.lfPitchAndFamily = 0x22;
    SetFaceName(font, "Arial");
    return font;
}

void SetFaceName(LOGFONT& font, const char* face)
{
    std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
    if (face)
        std::memcpy(font.lfFaceName, face, strnlen(face, LF_FACESIZE - 1));
}

const char* ResolveFaceName(const char* face)
{
    struct Substitute
    {
        const char* stored;
        const char* installed;
    };
    static constexpr Substitute kSubstitutes[] = {{"Arial", "Liberation Sans"},
                                                    {"Courier New", "Liberation Mono"},
                                                    {"Times New Roman", "Liberation Serif"}};
    for (const Substitute& s : kSubstitutes)
        if (strcasecmp(face, s.stored) == 0)
            return s.installed;
    return face;
}

CViewerFont::CViewerFont() : m_logFont(DefaultViewerLogFont()) {}

CViewerFont::~CViewerFont() = default;

void CViewerFont::SetLogFont(const LOGFONT& font)
{
    m_logFont = font;
    m_logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    m_pFont.reset();
}

const wxFont& CViewerFont::GetFont() const
{
    if (!m_pFont) {
        // A negative height is the character height, a positive one the cell
        // height; the toolkit's pixel size is the former, which the cell
        // height approaches closely enough for a viewer font.
        const int height = m_logFont.lfHeight < 0 ? -m_logFont.lfHeight : m_logFont.lfHeight;
        wxFontInfo info(wxSize(0, height ? height : 11));
        info.FaceName(ResolveFaceName(m_logFont.lfFaceName));
        if (m_logFont.lfWeight > 0)
            info.Weight(m_logFont.lfWeight);
        info.Italic(m_logFont.lfItalic != 0).Underlined(m_logFont.lfUnderline != 0).Strikethrough(
            m_logFont.lfStrikeOut != 0);
        // Low nibble of the pitch and family: 1 fixed pitch; high nibble:
        // 1 roman, 2 swiss, 3 modern.
        switch (m_logFont.lfPitchAndFamily & 0xF0) {
        case 0x10:
            info.Family(wxFONTFAMILY_ROMAN);
            break;
        case 0x30:
            info.Family(wxFONTFAMILY_MODERN);
            break;
        default:
            info.Family(wxFONTFAMILY_SWISS);
            break;
        }
        m_pFont = std::make_unique<wxFont>(info);
    }
    return *m_pFont;
}

void MeasureCharSize(wxDC& dc, const wxFont& font, int& cx, int& cy)
{
    wxCoord w = 0;
    wxCoord h = 0;
    dc.GetTextExtent("D", &w, &h, nullptr, nullptr, &font);
    cx = w;
    cy = h;
}
