// Printing the example trace to a PDF file through the toolkit's printing
// framework: the page count, and the texts of the first and last page.
#include "support/WxTestSupport.h"
#include "support/ExampleTrace.h"
#include "support/TempFolder.h"

#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/TracePrintout.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/ViewerTransfers.h"

#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <wx/dcgraph.h>
#include <wx/frame.h>
#include <wx/graphics.h>
#include <wx/print.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The text of a PDF's pages through pdftotext; empty when it failed.
std::string pdfText(const std::string& pdf, int first = 0, int last = 0)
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

int pdfPages(const std::string& pdf)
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
int colouredPixels(const std::string& pdf, int page, const std::string& stem)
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
bool printToPdf(wxPrintout& printout, const std::string& path, int firstPage = 0, int lastPage = 0)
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

// The example trace in a trace pane of a frame of its own.
class TracePrint : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.IsOk());
        const std::filesystem::path example = testsupport::CopyExampleTrace(folder.Root());
        ASSERT_FALSE(example.empty());
        ASSERT_TRUE(doc.OnOpenDocument(example.c_str()));
        frame = new wxFrame(nullptr, wxID_ANY, "trace", wxDefaultPosition, wxSize(900, 600));
        pane = new CTraceViewerPane(&doc, &doc.GetNavigator(), &doc.GetStore(), &doc.GetEngine(), nullptr, nullptr, 0);
        ASSERT_TRUE(pane->Create(592, frame));
        frame->Show();
        testsupport::PumpFor(100);
    }
    void TearDown() override
    {
        if (frame)
            testsupport::DestroyAndWait(frame);
    }

    testsupport::TempFolder folder;
    CTransfersDoc doc;
    wxFrame* frame = nullptr;
    CTraceViewerPane* pane = nullptr;
};

} // namespace

TEST_F(TracePrint, TheExampleTracePrintsToPdfWithItsHeaderFooterAndEveryPage)
{

    const CTracePosition first = doc.GetEngine().GetItemCount(1) > 0 ? [&] {
        CTracePosition p;
        doc.GetEngine().PositionFromNumber(p, 1, 0, pane->GetVisibleLevels());
        return p;
    }()
                                                                     : CTracePosition();
    viewer::SPrintRange range;
    range.start = first;
    range.end = pane->GetLastPosition(pane->GetVisibleLevels());
    ASSERT_FALSE(range.start.IsNull());
    ASSERT_FALSE(range.end.IsNull());

    const char* keep = std::getenv("OSTRELVA_TEST_CAPTURE_DIR");
    const std::string pdf = keep ? std::string(keep) + "/trace.pdf" : folder.Path("trace.pdf");
    viewer::CTracePrintout printout(pane, range, false, "example.smp");
    EXPECT_TRUE(printToPdf(printout, pdf));

    const int pages = printout.GetPageCount();
    EXPECT_GT(pages, 1);
    EXPECT_EQ(pdfPages(pdf), pages);
    const std::string firstPage = pdfText(pdf, 1, 1);
    EXPECT_NE(firstPage.find("Tarvenel"), std::string::npos) << firstPage;
    EXPECT_NE(firstPage.find("Ostrelva Software"), std::string::npos);
    EXPECT_NE(firstPage.find("Page 1"), std::string::npos);
    // The rows as the pane shows them: the trace starts with SOF packets.
    EXPECT_NE(firstPage.find("SOF"), std::string::npos);
    const std::string lastPage = pdfText(pdf, pages, pages);
    EXPECT_NE(lastPage.find("Page " + std::to_string(pages)), std::string::npos) << lastPage;
}

TEST_F(TracePrint, TheSelectedRowsPrintFromTheFirstShownOneToTheLast)
{
    CViewerTransfers* rows = pane->GetRowWindow();
    ASSERT_NE(rows, nullptr);
    // Two rows of the first page, chosen out of order.
    rows->AddToSelection(viewer::SRowKey{5, 0});
    rows->AddToSelection(viewer::SRowKey{2, 0});

    viewer::SPrintRange range;
    range.start.Reset();
    range.end.Reset();
    range.selection = true;
    viewer::CTracePrintout printout(pane, range, false, "example.smp");
    const std::string pdf = folder.Path("selection.pdf");
    ASSERT_TRUE(printToPdf(printout, pdf));
    EXPECT_EQ(printout.GetStart().GetIndex(), 2);
    EXPECT_EQ(printout.GetEnd().GetIndex(), 5);
    EXPECT_EQ(printout.GetPageCount(), pdfPages(pdf));
    EXPECT_NE(pdfText(pdf, 1, 1).find("Page 1"), std::string::npos);

    // Nothing selected: nothing to print.
    rows->RemoveFromSelection(viewer::SRowKey{5, 0});
    rows->RemoveFromSelection(viewer::SRowKey{2, 0});
    viewer::CTracePrintout empty(pane, range, false, "example.smp");
    printToPdf(empty, folder.Path("empty.pdf"));
    EXPECT_EQ(empty.GetPageCount(), 0);
}

TEST_F(TracePrint, PrintedRowsShowTheirHeadersAsTheHeaderModeSays)
{
    viewer::SPrintRange range;
    doc.GetEngine().PositionFromNumber(range.start, 1, 0, pane->GetVisibleLevels());
    range.end = pane->GetLastPosition(pane->GetVisibleLevels());
    ASSERT_FALSE(range.start.IsNull());
    // Show all headers, hide all, hide repeated ones: the printed rows'
    // header lines, counted by the packet rows' "Packet Type" title.
    int headers[3] = {};
    for (int mode = 0; mode < 3; ++mode) {
        pane->SetHeaderMode(mode);
        testsupport::PumpFor(50);
        viewer::CTracePrintout printout(pane, range, false, "example.smp");
        const std::string pdf = folder.Path("mode" + std::to_string(mode) + ".pdf");
        ASSERT_TRUE(printToPdf(printout, pdf));
        const std::string text = pdfText(pdf);
        for (size_t at = text.find("Packet Type"); at != std::string::npos; at = text.find("Packet Type", at + 1))
            ++headers[mode];
    }
    EXPECT_GT(headers[0], 10);
    EXPECT_EQ(headers[1], 0) << "no header is printed";
    EXPECT_GT(headers[2], 0) << "a header that does not repeat the row above is printed";
    EXPECT_LT(headers[2], headers[0]) << "the runs of SOFs print one header each";
}

TEST_F(TracePrint, PagesTwoToFourPrintAsPagesOneToThree)
{
    viewer::SPrintRange range;
    doc.GetEngine().PositionFromNumber(range.start, 1, 0, pane->GetVisibleLevels());
    range.end = pane->GetLastPosition(pane->GetVisibleLevels());
    viewer::CTracePrintout whole(pane, range, false, "example.smp");
    const std::string all = folder.Path("all.pdf");
    ASSERT_TRUE(printToPdf(whole, all));
    ASSERT_GE(whole.GetPageCount(), 4);

    // Pages 2 to 4 of the same printout, as a print dialog asks for them:
    // the same rows, numbered from 1 in the footer.
    viewer::CTracePrintout part(pane, range, false, "example.smp");
    const std::string some = folder.Path("some.pdf");
    ASSERT_TRUE(printToPdf(part, some, 2, 4));
    ASSERT_EQ(pdfPages(some), 3);
    for (int page = 2; page <= 4; ++page) {
        const std::string printed = pdfText(some, page - 1, page - 1);
        const std::string expected = pdfText(all, page, page);
        EXPECT_NE(printed.find("Page " + std::to_string(page - 1)), std::string::npos) << printed;
        EXPECT_EQ(printed.substr(0, printed.rfind("Page ")), expected.substr(0, expected.rfind("Page "))) << page;
    }
}

TEST_F(TracePrint, PrintedRowsAreDrawnPlainWithoutFillsOrSelectionMarks)
{
    // The screen fills every cell with its colour and marks the selected
    // rows; the printed rows are outlines and black text only.
    CViewerTransfers* rows = pane->GetRowWindow();
    ASSERT_NE(rows, nullptr);
    rows->AddToSelection(viewer::SRowKey{1, 0});
    rows->AddToSelection(viewer::SRowKey{2, 0});
    testsupport::PumpFor(50);

    viewer::SPrintRange range;
    doc.GetEngine().PositionFromNumber(range.start, 1, 0, pane->GetVisibleLevels());
    range.end = pane->GetLastPosition(pane->GetVisibleLevels());
    viewer::CTracePrintout printout(pane, range, false, "example.smp");
    const std::string pdf = folder.Path("plain.pdf");
    ASSERT_TRUE(printToPdf(printout, pdf));
    const std::string text = pdfText(pdf, 1, 1);
    ASSERT_NE(text.find("SOF"), std::string::npos) << "the rows are printed";
    EXPECT_EQ(colouredPixels(pdf, 1, folder.Path("plain")), 0);
}
