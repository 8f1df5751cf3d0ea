// The trace printout's page layout, the printout run onto a PDF without a
// print service in a pane of the test's own: the page count, the texts of
// the first and last page, the selection, the header modes, page ranges
// and plain rows. The trace window's File > Print and Print Preview, through
// the system's print dialog, are tried in test_trace_menus.cpp.
#include "support/ExampleTrace.h"
#include "support/PrintToPdf.h"
#include "support/TempFolder.h"
#include "support/WxTestSupport.h"

#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/TracePrintout.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/ViewerTransfers.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using testsupport::colouredPixels;
using testsupport::pdfPages;
using testsupport::pdfText;
using testsupport::printToPdf;

namespace {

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
