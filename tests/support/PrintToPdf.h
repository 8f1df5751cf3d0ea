// Printing a printout onto the pages of a PDF file as the toolkit's
// printer does, without the system's print service or a window: for
// layout tests of a printout class alone. A window's print goes through
// its print dialog (SystemPrintDialog.h); the pages are read back with
// PrintedPages.h.
#pragma once

#include "support/PrintedPages.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <wx/dc.h>
#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/print.h>

#include <string>

namespace testsupport {

// A graphics DC over a cairo surface that knows its page size (a context
// made from a bare cairo context has none, and the DC would clip every
// drawing after the first clipped one to it).
class CSizedGCDCImpl : public wxGCDCImpl
{
public:
    CSizedGCDCImpl(wxDC* owner, wxGraphicsContext* context, int width, int height)
        : wxGCDCImpl(owner, context), m_width(width), m_height(height)
    {
    }
    void DoGetSize(int* width, int* height) const override
    {
        if (width)
            *width = m_width;
        if (height)
            *height = m_height;
    }

private:
    int m_width;
    int m_height;
};

class CPdfPageDC : public wxDC
{
public:
    CPdfPageDC(cairo_t* cr, int width, int height)
        : wxDC(new CSizedGCDCImpl(this, wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr),
                                  width, height))
    {
    }
};

// How the document is begun: as a printer begins it (the pages asked
// for), or as the toolkit's preview does (page 0 to 0: its print data name
// no range), which every page still prints under.
enum class EPdfBegin
{
    AsPrinter,
    AsPreview
};

// Runs a printout as the toolkit's printer does, onto the pages of a PDF
// file (A4, in points: 72 device units an inch). The system's print
// service is not needed, so the test runs on a machine without printers.
inline bool printToPdf(wxPrintout& printout, const std::string& path, int firstPage = 0, int lastPage = 0,
                       EPdfBegin begin = EPdfBegin::AsPrinter)
{
    constexpr double kWidth = 595.276;
    constexpr double kHeight = 841.89;
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), kWidth, kHeight);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        return false;
    cairo_t* cr = cairo_create(surface);
    bool ok = true;
    {
        CPdfPageDC dc(cr, static_cast<int>(kWidth), static_cast<int>(kHeight));
        printout.SetDC(&dc);
        const wxSize screen = wxGetDisplayPPI();
        printout.SetPPIScreen(screen.x, screen.y);
        printout.SetPPIPrinter(72, 72);
        printout.SetPageSizePixels(static_cast<int>(kWidth), static_cast<int>(kHeight));
        printout.SetPageSizeMM(210, 297);
        printout.SetPaperRectPixels(wxRect(0, 0, static_cast<int>(kWidth), static_cast<int>(kHeight)));
        printout.OnPreparePrinting();
        int minPage = 0;
        int maxPage = 0;
        int from = 0;
        int to = 0;
        printout.GetPageInfo(&minPage, &maxPage, &from, &to);
        // The pages the print dialog asked for, when it asked for some.
        if (firstPage > 0) {
            from = firstPage;
            to = lastPage;
        }
        printout.OnBeginPrinting();
        ok = begin == EPdfBegin::AsPreview ? printout.OnBeginDocument(0, 0) : printout.OnBeginDocument(from, to);
        for (int page = from; ok && page <= to && printout.HasPage(page); ++page) {
            ok = printout.OnPrintPage(page);
            cairo_show_page(cr);
        }
        printout.OnEndDocument();
        printout.OnEndPrinting();
        printout.SetDC(nullptr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return ok;
}

} // namespace testsupport
