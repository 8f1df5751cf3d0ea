// Reading a printed PDF back as a user looks at it: how many pages it has,
// the text on them (pdftotext) and how much of each page is drawn dark
// (each page rendered by pdftoppm), band by band where the layout is
// known. A page that is all black or blank is no page a user can read:
// ReadPrintedPages fails the test for it, naming the page.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <unistd.h>

namespace testsupport {

// The text of a PDF's pages through pdftotext (pages first to last, all
// when first is 0); empty when it failed.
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

// The page count of a PDF (pdfinfo); -1 when it could not be read.
inline int pdfPages(const std::string& pdf)
{
    std::string info;
    if (FILE* pipe = popen(("pdfinfo '" + pdf + "' 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            info.append(buffer, n);
        pclose(pipe);
    }
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// One page as pdftoppm renders it (RGB).
class CRenderedPage
{
public:
    // Reads a binary PPM (P6, depth 255); an empty page when it is none.
    static CRenderedPage FromPpm(const std::string& file)
    {
        CRenderedPage page;
        std::ifstream in(file, std::ios::binary);
        std::string magic;
        int depth = 0;
        in >> magic >> page.m_width >> page.m_height >> depth;
        in.get();
        if (magic != "P6" || page.m_width <= 0 || page.m_height <= 0 || depth != 255) {
            page.m_width = page.m_height = 0;
            return page;
        }
        page.m_rgb.resize(static_cast<size_t>(page.m_width) * page.m_height * 3);
        in.read(reinterpret_cast<char*>(page.m_rgb.data()), static_cast<std::streamsize>(page.m_rgb.size()));
        if (!in)
            page = CRenderedPage();
        return page;
    }

    // A picture of a page (a preview's, read from the screen): RGB rows.
    static CRenderedPage FromRgb(int width, int height, const unsigned char* rgb)
    {
        CRenderedPage page;
        if (width <= 0 || height <= 0 || !rgb)
            return page;
        page.m_width = width;
        page.m_height = height;
        page.m_rgb.assign(rgb, rgb + static_cast<size_t>(width) * height * 3);
        return page;
    }

    bool IsOk() const { return m_width > 0 && m_height > 0; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // The share of the pixels in a band of the page darker than `below`
    // (0 to 255 of brightness); the band's edges are shares of the page's
    // height and width (0 at the top and the left, 1 at the bottom and
    // the right).
    double DarkShare(double top = 0, double bottom = 1, double left = 0, double right = 1, int below = 128) const
    {
        int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        if (!Band(top, bottom, left, right, x0, x1, y0, y1))
            return 0;
        size_t dark = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                dark += Brightness(x, y) < below ? 1 : 0;
        return static_cast<double>(dark) / (static_cast<double>(x1 - x0) * (y1 - y0));
    }

    // Pixels of a band that are neither black, white nor grey.
    int ColouredPixels(double top = 0, double bottom = 1, double left = 0, double right = 1) const
    {
        int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        if (!Band(top, bottom, left, right, x0, x1, y0, y1))
            return 0;
        int coloured = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* p = Pixel(x, y);
                coloured += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 40 ? 1 : 0;
            }
        return coloured;
    }

    // Whether anything at all is drawn: a pixel visibly darker than paper.
    bool HasInk() const { return DarkShare(0, 1, 0, 1, 200) > 0; }

    // Where the drawing of a band lies: the first and the last row that
    // hold a pixel darker than `below`, as shares of the page's height
    // ({0, 0} for a band with none).
    std::pair<double, double> InkedRows(double top = 0, double bottom = 1, int below = 128) const
    {
        int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        if (!Band(top, bottom, 0, 1, x0, x1, y0, y1))
            return {0, 0};
        int first = -1;
        int last = -1;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (Brightness(x, y) < below) {
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
        if (first < 0)
            return {0, 0};
        return {static_cast<double>(first) / m_height, static_cast<double>(last + 1) / m_height};
    }

private:
    const unsigned char* Pixel(int x, int y) const { return &m_rgb[(static_cast<size_t>(y) * m_width + x) * 3]; }
    int Brightness(int x, int y) const
    {
        const unsigned char* p = Pixel(x, y);
        return (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000;
    }
    bool Band(double top, double bottom, double left, double right, int& x0, int& x1, int& y0, int& y1) const
    {
        x0 = std::clamp(static_cast<int>(left * m_width), 0, m_width);
        x1 = std::clamp(static_cast<int>(right * m_width + 0.5), 0, m_width);
        y0 = std::clamp(static_cast<int>(top * m_height), 0, m_height);
        y1 = std::clamp(static_cast<int>(bottom * m_height + 0.5), 0, m_height);
        return x1 > x0 && y1 > y0;
    }

    int m_width = 0;
    int m_height = 0;
    std::vector<unsigned char> m_rgb;
};

// Renders one page of a PDF (from 1) at `dpi` through pdftoppm; an empty
// page when it could not be rendered.
inline CRenderedPage RenderPdfPage(const std::string& pdf, int page, int dpi = 50)
{
    const std::filesystem::path stem = std::filesystem::temp_directory_path() /
                                       ("ostrelva-page-" + std::to_string(::getpid()) + "-" + std::to_string(page));
    const std::string command = "pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
                                std::to_string(page) + " -singlefile '" + pdf + "' '" + stem.string() + "'";
    CRenderedPage rendered;
    if (std::system(command.c_str()) == 0)
        rendered = CRenderedPage::FromPpm(stem.string() + ".ppm");
    std::error_code ignored;
    std::filesystem::remove(stem.string() + ".ppm", ignored);
    return rendered;
}

// The pixels of a PDF page that are neither black, white nor grey, after
// pdftoppm renders it; -1 when it could not be rendered.
inline int colouredPixels(const std::string& pdf, int page, const std::string& /*stem*/ = {})
{
    const CRenderedPage rendered = RenderPdfPage(pdf, page, 40);
    return rendered.IsOk() ? rendered.ColouredPixels() : -1;
}

// A printed PDF read back.
struct SPrintedPages
{
    std::string pdf;
    int pages = -1;
    std::vector<CRenderedPage> rendered;  // page n at n - 1

    std::string Text() const { return pdfText(pdf); }
    std::string Text(int page) const { return pdfText(pdf, page, page); }
    // Page n (from 1), as rendered.
    const CRenderedPage& Page(int page) const { return rendered.at(static_cast<size_t>(page - 1)); }
};

// A page is all black when more than this share of it is dark.
inline constexpr double kAllBlackShare = 0.6;

// Reads a printed PDF back: its page count, and every page rendered at
// `dpi`. Fails the test for a file that is no PDF, and for each page
// that is blank or all black. With OSTRELVA_TEST_CAPTURE_DIR set, the PDF
// is kept there too (named after the test), to be looked at.
inline SPrintedPages ReadPrintedPages(const std::filesystem::path& pdf, int dpi = 50)
{
    if (const char* keep = std::getenv("OSTRELVA_TEST_CAPTURE_DIR")) {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = (test ? std::string(test->test_suite_name()) + "." + test->name() + "-" : "") +
                                 pdf.filename().string();
        std::error_code ignored;
        std::filesystem::copy_file(pdf, std::filesystem::path(keep) / name,
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    }
    SPrintedPages read;
    read.pdf = pdf.string();
    read.pages = pdfPages(read.pdf);
    if (read.pages < 1) {
        ADD_FAILURE() << pdf << " is no PDF with pages";
        return read;
    }
    for (int page = 1; page <= read.pages; ++page) {
        read.rendered.push_back(RenderPdfPage(read.pdf, page, dpi));
        const CRenderedPage& rendered = read.rendered.back();
        if (!rendered.IsOk())
            ADD_FAILURE() << "page " << page << " of " << pdf << " could not be rendered";
        else if (!rendered.HasInk())
            ADD_FAILURE() << "page " << page << " of " << pdf << " is blank";
        else if (rendered.DarkShare() > kAllBlackShare)
            ADD_FAILURE() << "page " << page << " of " << pdf << " is all black (" << rendered.DarkShare() * 100
                          << "% dark)";
    }
    return read;
}

} // namespace testsupport
