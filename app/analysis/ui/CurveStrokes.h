// The strokes of a curve (curveplot::PlotCurve) drawn on a DC with lines,
// through a mapping of the view's pixels onto the DC's (the printed page is
// k by 7 times larger). The toolkit leaves out a line's end point, so each
// line's end is drawn as a point too.
//
// A repaint of the curve window draws a few thousand short lines, and the
// toolkit's DC makes a path object of its own for every line and every
// point. On a screen or bitmap DC drawn through cairo with a one-pixel
// solid pen (the window's), the strokes go to cairo straight away instead,
// with what the DC's line sets (the half-pixel shift that keeps thin lines
// sharp, the pen's colour, round caps and joins), and the points, each a
// whole pixel of the curve's colour, are filled at once when the strokes
// end (Finish): strokes of one colour give the same pixels in any order,
// so the picture stays the one the DC draws, in half the time. Finish comes
// before anything of another colour is drawn.
#pragma once

#include "app/analysis/CurvePlot.h"

#include <vector>
#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/pen.h>
#ifdef __WXGTK3__
#include <cairo.h>
#endif

class CCurveDcStrokes : public curveplot::IStrokeSink
{
public:
    // direct: the strokes may go to cairo straight away (screen and
    // bitmaps); otherwise each goes through the DC (the printed page).
    explicit CCurveDcStrokes(wxDC& dc, bool direct = true, int originX = 0, int originY = 0, int scaleX = 1,
                             int scaleY = 1)
        : m_dc(dc), m_ox(originX), m_oy(originY), m_sx(scaleX), m_sy(scaleY)
    {
#ifdef __WXGTK3__
        const wxPen& pen = dc.GetPen();
        wxGraphicsContext* gc = dc.GetGraphicsContext();
        if (direct && gc && gc->GetRenderer() == wxGraphicsRenderer::GetCairoRenderer() && pen.IsOk() &&
            pen.GetStyle() == wxPENSTYLE_SOLID && pen.GetWidth() == 1 && pen.GetCap() == wxCAP_ROUND &&
            pen.GetJoin() == wxJOIN_ROUND && scaleX == 1 && scaleY == 1)
            m_cairo = static_cast<cairo_t*>(gc->GetNativeContext());
        if (m_cairo) {
            cairo_save(m_cairo);
            const wxColour c = pen.GetColour();
            cairo_set_source_rgba(m_cairo, c.Red() / 255.0, c.Green() / 255.0, c.Blue() / 255.0, c.Alpha() / 255.0);
            cairo_set_line_width(m_cairo, 1.0);
            cairo_set_line_cap(m_cairo, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(m_cairo, CAIRO_LINE_JOIN_ROUND);
        }
#else
        (void)direct;
#endif
    }
    ~CCurveDcStrokes() override { Finish(); }
    CCurveDcStrokes(const CCurveDcStrokes&) = delete;
    CCurveDcStrokes& operator=(const CCurveDcStrokes&) = delete;

    void MoveTo(int x, int y) override
    {
        m_x = x;
        m_y = y;
    }
    void LineTo(int x, int y) override
    {
        const int x0 = map(m_x, m_ox, m_sx);
        const int y0 = map(m_y, m_oy, m_sy);
        const int x1 = map(x, m_ox, m_sx);
        const int y1 = map(y, m_oy, m_sy);
        m_x = x;
        m_y = y;
#ifdef __WXGTK3__
        if (m_cairo) {
            if (x0 != x1 || y0 != y1) {
                cairo_move_to(m_cairo, x0 + 0.5, y0 + 0.5);
                cairo_line_to(m_cairo, x1 + 0.5, y1 + 0.5);
                cairo_stroke(m_cairo);
            }
            m_points.emplace_back(x1, y1);
            return;
        }
#endif
        if (x0 != x1 || y0 != y1)
            m_dc.DrawLine(x0, y0, x1, y1);
        m_dc.DrawPoint(x1, y1);
    }
    // The held-back points filled, and cairo's state as the DC had it.
    void Finish()
    {
#ifdef __WXGTK3__
        if (!m_cairo)
            return;
        for (const wxPoint& p : m_points)
            cairo_rectangle(m_cairo, p.x, p.y, 1, 1);
        m_points.clear();
        cairo_fill(m_cairo);
        cairo_restore(m_cairo);
        m_cairo = nullptr;
#endif
    }

private:
    static int map(int v, int origin, int scale) { return origin + v * scale; }

    wxDC& m_dc;
    int m_ox, m_oy, m_sx, m_sy;
    int m_x = 0;
    int m_y = 0;
#ifdef __WXGTK3__
    cairo_t* m_cairo = nullptr;
    std::vector<wxPoint> m_points;
#endif
};
