// Drawing a table report: the painter lays out the header tables, the
// scrolled tables and the bottom tables in turn and draws their shown cells
// onto a drawing surface (the view's off-screen picture, or a test's
// recording). Positions are character units of the surface's font: a
// column is the width and a row the height of "B".
//
// A cell of height 0 is drawn as the text "--" once per column of its
// width, a cell of width 0 as a vertical line of its height, any other cell
// as a rectangle in its outline and fill colours (when at least two pixels
// high) with its text placed by its format.
#pragma once

#include "app/reports/ReportTables.h"

#include <vector>

// Where the painter draws.
class IReportSurface
{
public:
    virtual ~IReportSurface() = default;
    // The size in pixels of a text in the surface's font.
    virtual SIZE TextExtent(const CString& text) = 0;
    // The solid pen (one pixel wide), the solid brush and the text colour
    // of what follows; texts are drawn on an opaque background.
    virtual void SetColours(COLORREF outline, COLORREF fill, COLORREF text) = 0;
    // A line from (x0, y0) up to, not including, (x1, y1).
    virtual void DrawLine(int x0, int y0, int x1, int y1) = 0;
    // The outline and fill of left <= x < right, top <= y < bottom.
    virtual void DrawRectangle(const RECT& rect) = 0;
    // A text with its top left corner at (x, y), cut to clip when given.
    virtual void DrawTextAt(const CString& text, int x, int y, const RECT* clip) = 0;
};

// One line of a cell's text and where it starts.
struct SPlacedText
{
    CString text;
    int x = 0;
    int y = 0;
};

// The lines of a text drawn in rect with format (drawtext:: flags): a
// single line (DT_SINGLELINE) is placed left, centred or right and at the
// top, middle (DT_VCENTER) or bottom (DT_BOTTOM); otherwise the text's
// lines (and, with DT_WORDBREAK, words wrapped at the rectangle's width)
// stand one below the other from the top. An '&' takes the character after
// it unless DT_NOPREFIX is given ("&&" is one '&').
std::vector<SPlacedText> PlaceCellText(const CString& text, UINT format, const RECT& rect, IReportSurface& surface);

class CReportPainter
{
public:
    // Draws the header tables from the page setup's top row, tables first
    // to last below them and the bottom tables at the foot of the page
    // rows. With erase, everything is drawn in the background colour.
    void DrawPage(IReportSurface& surface, CReportTableSet& set, int first, int last, int rowUnit, bool erase);
    // Draws the shown cells of a table's drawn rows (laid out before).
    void DrawTable(IReportSurface& surface, const CReportTable& table);

    int m_nCurrentRow = 0;
    int m_nCurrentColumn = 0;

private:
    void drawTable(IReportSurface& surface, const CReportTable& table, const COLORREF* eraseColour);
};
