// The statistical report's outputs as a user reaches them: the form's
// toolbar buttons, pressed by real clicks, write the text table and the
// workbook into the file chosen in the chooser (which starts in the
// report's user data folder), print every shown page through the system's
// print dialog (hidden columns and filtered rows absent) and open a
// preview that draws the table.
#include "platform/MessageBox.h"
#include "statreport/ReportGridModel.h"
#include "statreport/ReportOutput.h"
#include "statreport/STRFormView.h"
#include "statreport/STRPrintout.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/PrintToPdf.h"
#include "support/SystemPrintDialog.h"
#include "support/SmallStatReport.h"
#include "support/TempFolder.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <wx/aui/auibar.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/prntbase.h>

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;

std::string ReadReportFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A form of the "Packets" page on a frame, its outputs starting in a
// folder of the test's own; "Percent" hidden and the row of port 2
// filtered away, as a user leaves them with the grid's menus.
class ReportOutputForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.IsOk());
        m_frame = new wxFrame(nullptr, wxID_ANY, "report outputs", wxPoint(40, 40), wxSize(760, 360));
        m_frame->Show();
        m_form = new CSTRFormView(m_frame);
        m_frame->SendSizeEvent();
        CSTRReportData& data = m_form->GetReportData();
        testsupport::NamePages(data, {{"Packets", 1}});
        data.SetUserDataDir(m_folder.Root().c_str());
        testsupport::FillPortPage(data, 1);
        m_form->OnInitialUpdate();
        CSTRReportItems& items = data.GetReportData();
        strgrid::SetColumnVisible(items, 0, 4, false);
        CColumnData* port = items.GetPage(0)->GetCloumnItem(1);
        for (INT_PTR i = 0; i < port->m_filterValues.GetSize(); ++i)
            if (port->m_filterValues[i] == CString("1"))
                strgrid::ApplyColumnFilter(items, 0, 1, strgrid::kFilterValue, static_cast<int>(i));
        m_form->GetGrid(0)->RefreshPage(false);
        m_frame->Layout();
        ASSERT_TRUE(PumpUntil([&] { return m_form->GetGrid(0)->IsShownOnScreen(); }));
        PumpFor(200);
    }
    void TearDown() override
    {
        if (wxPreviewFrame* preview = m_form ? m_form->GetPreviewFrame() : nullptr)
            testsupport::DestroyAndWait(preview);
        testsupport::DestroyAndWait(m_frame);
    }
    CSTRReportItems& Items() { return m_form->GetReportData().GetReportData(); }
    // Presses a toolbar button with the chooser answered by a name typed in
    // the folder the chooser opened in: the file must land in the user data
    // folder.
    std::string SaveThroughChooser(int tool, const std::string& name, const std::string& written)
    {
        std::string title;
        testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) {
            title = gtk_window_get_title(GTK_WINDOW(chooser));
            testsupport::AcceptName(chooser, "", name);
        });
        EXPECT_TRUE(testsupport::ClickTool(m_form->GetToolBar(), tool));
        const std::string path = m_folder.Path(written);
        EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(path); })) << path;
        return title;
    }

    testsupport::TempFolder m_folder;
    wxFrame* m_frame = nullptr;
    CSTRFormView* m_form = nullptr;
};

TEST_F(ReportOutputForm, SaveAsTextWritesTheTableTheGridShows)
{
    const std::string title = SaveThroughChooser(CSTRFormView::kSaveTextId, "report", "report.txt");
    EXPECT_EQ(title, CSTRFormView::kTextTitle);
    const std::string bytes = ReadReportFile(m_folder.Path("report.txt"));
    ASSERT_EQ(bytes.rfind("Statistical Report                      Tarvenel", 0), 0u) << bytes;
    // Below the dated first line, the table of what the grid shows.
    const std::string table = strout::FormatTextReport(strout::SelectOutput(Items()), std::tm{});
    EXPECT_EQ(bytes.substr(bytes.find("\r\n")), table.substr(table.find("\r\n")));
    EXPECT_NE(bytes.find("|Type |Port |Duration Time |Count |  \r\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("|OUT  |1    |500.00 ms     |3     |  \r\n"), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("250.00 ms"), std::string::npos) << "the filtered row";
    EXPECT_EQ(bytes.find("Percent"), std::string::npos) << "the hidden column";
}

TEST_F(ReportOutputForm, TheSpreadsheetExportWritesAWorkbook)
{
    const std::string title = SaveThroughChooser(CSTRFormView::kExportId, "sheet", "sheet.xlsx");
    EXPECT_EQ(title, CSTRFormView::kSheetTitle);
    const std::string book = m_folder.Path("sheet.xlsx");
    EXPECT_EQ(ReadReportFile(book).substr(0, 2), "PK") << "a zipped workbook";
    if (std::system("/usr/bin/python3 -c 'import openpyxl' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    const std::string out = m_folder.Path("cells.txt");
    const std::string command = "/usr/bin/python3 -c \"import openpyxl,sys; ws=openpyxl.load_workbook(sys.argv[1]).active; "
                                "open(sys.argv[2],'w').write('|'.join(str(ws.cell(r,c).value) for r,c in "
                                "((1,1),(2,3),(3,1),(3,3),(4,1),(5,4))))\" '" +
                                book + "' '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadReportFile(out), "Packets :|Duration Time|OUT|0.5|IN|8");
}

TEST_F(ReportOutputForm, PrintPrintsTheShownColumnsAndRows)
{
    const std::filesystem::path pdf = m_folder.Path("report.pdf");
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog(
        [&] { ASSERT_TRUE(testsupport::ClickTool(m_form->GetToolBar(), CSTRFormView::kPrintId)); }, pdf));
    const testsupport::SPrintedPages printed = testsupport::ReadPrintedPages(pdf);
    ASSERT_EQ(printed.pages, 1);
    const std::string text = printed.Text();
    for (const char* shown : {"Packets:", "Type", "Port", "Duration Time", "Count", "OUT", "IN", "500.00 ms",
                              "1000.00 ms", "Tarvenel", "Ostrelva Suite", "Page 1"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
    EXPECT_EQ(text.find("Percent"), std::string::npos) << text;
    EXPECT_EQ(text.find("250.00 ms"), std::string::npos) << text;
    // The heading and the table in the upper part, the page number at the
    // foot, nothing between.
    const testsupport::CRenderedPage& page = printed.Page(1);
    EXPECT_GT(page.DarkShare(0, 0.3), 0.003) << "the heading and the table";
    EXPECT_EQ(page.DarkShare(0.4, 0.85), 0) << "below the table";
    EXPECT_GT(page.DarkShare(0.9, 1), 0) << "the page number";
}

TEST_F(ReportOutputForm, WithoutAPrinterNothingIsPrinted)
{
    platform::ScriptedMessageBoxes boxes;
    int pagesPrinted = -1;
    m_form->SetPrintRunner([&](wxPrintout& printout) {
        // A printer that tells no resolution: pages cannot be measured.
        wxBitmap page(200, 200);
        wxMemoryDC dc(page);
        printout.SetDC(&dc);
        printout.SetPPIScreen(96, 96);
        printout.SetPPIPrinter(0, 0);
        printout.SetPageSizeMM(210, 297);
        printout.OnPreparePrinting();
        int minPage = 0;
        int from = 0;
        int to = 0;
        printout.GetPageInfo(&minPage, &pagesPrinted, &from, &to);
        printout.SetDC(nullptr);
        return false;
    });
    ASSERT_TRUE(testsupport::ClickTool(m_form->GetToolBar(), CSTRFormView::kPrintId));
    ASSERT_TRUE(PumpUntil([&] { return boxes.Count() > 0; }));
    EXPECT_EQ(boxes.Last().text, strout::kNoPrinterMessage);
    EXPECT_EQ(pagesPrinted, 0);
}

TEST_F(ReportOutputForm, PrintPreviewDrawsTheTable)
{
    ASSERT_TRUE(testsupport::ClickTool(m_form->GetToolBar(), CSTRFormView::kPrintPreviewId));
    ASSERT_TRUE(PumpUntil([&] { return m_form->GetPreviewFrame() && m_form->GetPreviewFrame()->IsShownOnScreen(); }));
    wxPreviewFrame* frame = m_form->GetPreviewFrame();
    EXPECT_EQ(frame->GetTitle(), "Print Preview");
    // The page as it prints: the heading and the table in its upper part,
    // the page number at its foot.
    const testsupport::CRenderedPage page = testsupport::ReadPreviewPage(frame);
    ASSERT_TRUE(page.IsOk());
    EXPECT_GT(page.DarkShare(0, 0.3), 0.003) << "the heading and the table";
    EXPECT_EQ(page.DarkShare(0.4, 0.85), 0) << "below the table";
    EXPECT_GT(page.DarkShare(0.9, 1), 0) << "the page number";
}

// A report of many pages printed from its second printed page: the footer
// counts from the first page printed.
TEST(ReportPrintout, TheFooterCountsFromTheFirstPagePrinted)
{
    CSTRReportData data;
    CStringArray names;
    CByteArray ids;
    for (int p = 1; p <= 40; ++p) {
        names.Add(CString(("Part " + std::to_string(p)).c_str()));
        ids.Add(static_cast<BYTE>(p));
    }
    data.DefinePagesId(&names, &ids);
    for (int p = 1; p <= 40; ++p)
        testsupport::FillPortPage(data, p);
    CSTRReportItems& items = data.GetReportData();
    for (int p = 0; p < items.GetPageCount(); ++p)
        strgrid::InitializePage(*items.GetPage(p));
    strgrid::BuildFilterValues(items);
    testsupport::TempFolder folder;
    const std::string pdf = folder.Path("pages.pdf");
    CSTRPrintout printout(items, std::tm{});
    ASSERT_TRUE(testsupport::printToPdf(printout, pdf, 2, 3));
    ASSERT_GE(printout.Pages().down, 3);
    EXPECT_EQ(printout.Pages().across, 1);
    ASSERT_EQ(testsupport::pdfPages(pdf), 2);
    EXPECT_NE(testsupport::pdfText(pdf, 1, 1).find("Page 1"), std::string::npos);
    EXPECT_NE(testsupport::pdfText(pdf, 2, 2).find("Page 2"), std::string::npos);
}

} // namespace
