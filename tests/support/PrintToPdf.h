// Printing a printout onto the pages of a PDF file as the toolkit's
// printer does, without the system's print service, and reading the pages
// back: their count, their text (pdftotext) and their colours (pdftoppm).
#pragma once

#include <cairo-pdf.h>
#include <cairo.h>

#include <wx/dc.h>
#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/print.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace testsupport {

// The text of a PDF's pages through pdftotext; empty when it failed.
inline std::string pdfText(const std::string& pdf, int first = 0, int last = 0)
{
    std::string command = "pdftotext -layout";
    if (first > 0)
        command += " -f " + std::to_string(first) + " -l " + std::to_string(last);
    command += " '" + pdf + "' -";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

inline int pdfPages(const std::string& pdf)
{
    std::string info;
    if (FILE* pipe = popen(("pdfinfo '" + pdf + "'").c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            info.append(buffer, n);
        pclose(pipe);
    }
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// The pixels of a PDF page that are neither black, white nor grey, after
// pdftoppm renders it; -1 when it could not be rendered.
inline int colouredPixels(const std::string& pdf, int page, const std::string& stem)
{
    const std::string command = "pdftoppm -r 40 -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                " -singlefile '" + pdf + "' '" + stem + "'";
    if (std::system(command.c_str()) != 0)
        return -1;
    std::ifstream in(stem + ".ppm", std::ios::binary);
    std::string magic;
    int width = 0;
    int height = 0;
    int depth = 0;
    in >> magic >> width >> height >> depth;
    in.get();
    if (magic != "P6" || width <= 0 || height <= 0)
        return -1;
    std::string pixels(static_cast<size_t>(width) * height * 3, '\0');
    in.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    int coloured = 0;
    for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
        const int r = static_cast<unsigned char>(pixels[i]);
        const int g = static_cast<unsigned char>(pixels[i + 1]);
        const int b = static_cast<unsigned char>(pixels[i + 2]);
        if (std::max({r, g, b}) - std::min({r, g, b}) > 40)
            ++coloured;
    }
    return coloured;
}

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

// Runs a printout as the toolkit's printer does, onto the pages of a PDF
// file (A4, in points: 72 device units an inch). The system's print
// service is not needed, so the test runs on a machine without printers.
inline bool printToPdf(wxPrintout& printout, const std::string& path, int firstPage = 0, int lastPage = 0)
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
        ok = printout.OnBeginDocument(from, to);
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
