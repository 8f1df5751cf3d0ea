// CLineNumberMargin: the strip beside a script editor with the numbers of
// the visible lines and a marker at the current line. Its owner (the
// editor view) writes the line height, the first visible line and the
// current line, then refreshes it.
#pragma once

#include <wx/font.h>
#include <wx/window.h>

#include <vector>

// Where the margin draws: each number at (3, y), the marker at (0,
// markerY), or no marker (markerY -1). Nothing while lineHeight is 0.
struct SMarginLayout
{
    struct SNumber
    {
        int number, y;
    };
    std::vector<SNumber> numbers;
    int markerY = -1;
};
// firstLine from 0, currentLine from 1.
SMarginLayout LayOutMargin(int lineHeight, int clientHeight, int firstLine, int currentLine);

class CLineNumberMargin : public wxWindow
{
public:
    static constexpr unsigned long kBackground = 0xE8E8E8;

    CLineNumberMargin(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxSize(40, -1));

    void SetNumberFont(const wxFont& font) { m_font = font; }
    void SetLineHeight(int height) { m_nLineHeight = height; }
    void SetFirstLine(int line) { m_nFirstLine = line; }
    void SetCurrentLine(int line) { m_nCurrentLine = line; }
    int GetLineHeight() const { return m_nLineHeight; }
    int GetFirstLine() const { return m_nFirstLine; }
    int GetCurrentLine() const { return m_nCurrentLine; }
    // The marker's colour (a small triangle pointing at the text).
    static wxColour MarkerColour() { return wxColour(0xC0, 0x20, 0x20); }

private:
    void onPaint(wxPaintEvent& event);

    wxFont m_font;
    int m_nLineHeight = 0;
    int m_nFirstLine = 0;
    int m_nCurrentLine = 0;
};
