// The painter's drawing surface over a toolkit device context: the view's
// off-screen picture. Colours are the reports' 0x00BBGGRR values; texts
// stand on an opaque white background, as a fresh device context draws
// them.
//
// Given a text cache (the view keeps one from redraw to redraw), texts are
// measured and drawn through it when the context draws through cairo, with
// the same picture as the toolkit's own text drawing.
#pragma once

#include "app/reports/ReportPainter.h"

#include <wx/dc.h>

#include <map>
#include <string>

class CReportTextCache;

class CDCReportSurface : public IReportSurface
{
public:
    // The device context's font must be set before: the cache lays texts
    // out in it.
    explicit CDCReportSurface(wxDC& dc, CReportTextCache* texts = nullptr);
    ~CDCReportSurface() override;
    CDCReportSurface(const CDCReportSurface&) = delete;
    CDCReportSurface& operator=(const CDCReportSurface&) = delete;

    SIZE TextExtent(const CString& text) override;
    void SetColours(COLORREF outline, COLORREF fill, COLORREF text) override;
    void DrawLine(int x0, int y0, int x1, int y1) override;
    void DrawRectangle(const RECT& rect) override;
    void DrawTextAt(const CString& text, int x, int y, const RECT* clip) override;

    static wxColour Colour(COLORREF colour);

private:
    wxDC& m_dc;
    // The text cache in use; nullptr when the toolkit draws the texts.
    CReportTextCache* m_pTexts = nullptr;
    // The extents measured so far (the painter measures "B" often).
    std::map<std::string, SIZE> m_extents;
    bool m_bColoursSet = false;
    COLORREF m_outline = 0;
    COLORREF m_fill = 0;
    COLORREF m_text = 0;
};
