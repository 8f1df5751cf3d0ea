// A payload report as the user meets it: a report built by the library
// opened through File > Open, its rows read back as pixels (the payloads'
// alternating colours, the selection, the cursor markers), real clicks and
// a drag selecting bytes (the status panes read back), a drag below the
// window scrolling, a right click in the cursor margin, the hover
// information, the movement keys, the Data Report bar that shows with the
// window and hides when the last report closes, and the bar's Print and
// Print Preview (through the system's print dialog; the preview's page
// read back; a window wider than the page prints every sub-header's
// caption; a page range from a band's right-hand page prints that band's
// rows), the Search Dialog's Enter, and the File menu's keys while a
// payload window is active.
#include "app/reports/QELTTallyraDoc.h"
#include "app/shell/DocManager.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ShellCommands.h"
#include "payloadreport/PayLoadHistogram.h"
#include "payloadreport/PayLoadSearchDlg.h"
#include "payloadreport/PayLoadStatusBar.h"
#include "payloadreport/PayLoadViewRules.h"
#include "payloadreport/TallyraSettingDlg.h"
#include "payloadreport/TallyraView.h"
#include "statreport/STRFormView.h"
#include "platform/MessageBox.h"
#include "platform/wx/MenuPlaces.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/PrintedPages.h"
#include "support/SystemPrintDialog.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include <wx/aui/auibar.h>
#include <wx/datetime.h>
#include <wx/print.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ChooseMenu;
using testsupport::PumpFor;
using testsupport::PumpUntil;

// Counts pixels of a colour in a part of an image.
size_t PayLoadWindowPixels(const wxImage& image, const wxRect& part, unsigned char r, unsigned char g, unsigned char b)
{
    size_t n = 0;
    const wxRect in = part.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
    for (int y = in.y; y < in.GetBottom(); ++y)
        for (int x = in.x; x < in.GetRight(); ++x)
            n += image.GetRed(x, y) == r && image.GetGreen(x, y) == g && image.GetBlue(x, y) == b;
    return n;
}

// Counts the pixels of dark grey text and of blue text in a part of an
// image (text is drawn smoothed: few pixels are of the pure colour).
size_t PayLoadDarkPixels(const wxImage& image, const wxRect& part, bool blue)
{
    size_t n = 0;
    const wxRect in = part.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
    for (int y = in.y; y < in.GetBottom(); ++y)
        for (int x = in.x; x < in.GetRight(); ++x) {
            const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
            n += blue ? r == g && b > r + 60 : r == g && g == b && r < 120;
        }
    return n;
}

class PayLoadReportWindow : public testsupport::CScriptedShellTest
{
protected:
    // Forty payloads of two devices, 20 bytes each, alternating handshakes.
    fs::path BuildReport(const char* name)
    {
        const fs::path folder = m_home->Root() / "reports";
        fs::create_directories(folder);
        const fs::path file = folder / name;
        CQELTTallyraDoc doc;
        doc.SetTallyraFilePathName(file.string().c_str());
        for (int p = 0; p < 40; ++p) {
            CDWordArray params, subs;
            params.Add(p < 20 ? 3 : 4), params.Add(1), params.Add(1);
            subs.Add(static_cast<DWORD>(p / 4)), subs.Add(static_cast<DWORD>(p)), subs.Add(p % 2 ? 10 : 2),
                subs.Add(0);
            BYTE bytes[20];
            for (int i = 0; i < 20; ++i)
                bytes[i] = static_cast<BYTE>(p * 20 + i);
            doc.AddDataPayLoad(params, subs, bytes, 20);
        }
        doc.Finish();
        return file;
    }

    CTallyraView* OpenReport(const fs::path& file)
    {
        testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, file.string()); });
        if (!ChooseMenu(m_frame, {"File", "Open..."}))
            return nullptr;
        CTallyraView* view = nullptr;
        PumpUntil([&] {
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                if (auto* report = dynamic_cast<CQELTTallyraDoc*>(doc))
                    view = dynamic_cast<CTallyraView*>(report->GetFirstView());
            return view && view->IsInitialised() && view->GetCanvas()->IsShownOnScreen() &&
                   view->GetCanvas()->GetClientSize().y > 200;
        });
        PumpFor(300);
        return view;
    }
    wxImage Shown(CTallyraView* view)
    {
        PumpFor(150);
        return testsupport::CaptureScreen(view->GetCanvas()->GetScreenRect());
    }
    // The screen point of byte column c on row r of the window.
    static wxPoint ByteOnScreen(CTallyraView* view, int c, int r)
    {
        CPayLoadDataWriter& w = view->GetWriter();
        return view->GetCanvas()->ClientToScreen(
            wxPoint(w.GetDataX() + c * w.GetCellWidth() + w.GetCellWidth() / 2, r * w.GetRowHeight() + w.GetRowHeight() / 2));
    }
    static std::string Pane(CTallyraView* view, int i) { return view->GetPanel()->GetStatusBar()->GetPaneText(i); }
};

} // namespace

TEST_F(PayLoadReportWindow, OpensFromFileOpenAndSelectsScrollsAndHovers)
{
    const fs::path file = BuildReport("payloads.rpt");
    EXPECT_FALSE(m_frame->IsBarShown(mainframe::DataReportBar));
    CTallyraView* view = OpenReport(file);
    ASSERT_NE(view, nullptr) << (boxes->Count() ? boxes->Last().text : "no payload window");
    EXPECT_TRUE(m_frame->IsBarShown(mainframe::DataReportBar));
    EXPECT_FALSE(view->GetPanel()->IsFormShown()) << "the summary's row is hidden at first";
    const int h = view->GetHeaderLines();
    // Rows: the header lines, a sub-header, then payloads of two rows each.
    ASSERT_GT(view->GetTotalRows(), 80);
    EXPECT_EQ(view->GetWriter().GetXCursorRow(), h + 1);
    EXPECT_EQ(Pane(view, 4), "Payload Offset : ");
    EXPECT_EQ(Pane(view, 5), "Selection Length : ");

    // The first payload in black, the second in blue.
    const CPayLoadDataWriter& w = view->GetWriter();
    const int rh = w.GetRowHeight();
    const wxImage first = Shown(view);
    testsupport::SaveWindowCapture(view->GetCanvas(), "payload-report.png");
    const wxRect cells(w.GetDataX(), (h + 1) * rh, 15 * w.GetCellWidth(), 2 * rh);
    EXPECT_GT(PayLoadDarkPixels(first, cells, false), 50u) << "payload 1's digits";
    EXPECT_EQ(PayLoadDarkPixels(first, cells, true), 0u);
    const wxRect second(cells.x, cells.y + 2 * rh, cells.width, 2 * rh);
    EXPECT_GT(PayLoadDarkPixels(first, second, true), 50u) << "payload 2's digits in blue";
    // The X-cursor's marker in the margin left of the data.
    const wxRect margin(w.GetOriginX() - CPayLoadDataWriter::kMarkerMargin, (h + 1) * rh, 12, rh);
    EXPECT_GT(PayLoadWindowPixels(first, margin, 255, 0, 0), 5u);

    // A click on byte 2 of the first payload, then a shift to byte 5 of its
    // second row by a drag: the panes tell the selection.
    wxUIActionSimulator sim;
    sim.MouseMove(ByteOnScreen(view, 2, h + 1));
    PumpFor(40);
    sim.MouseDown();
    ASSERT_TRUE(PumpUntil([&] { return view->GetWriter().IsDragging(); }));
    sim.MouseMove(ByteOnScreen(view, 3, h + 2));
    ASSERT_TRUE(PumpUntil([&] { return Pane(view, 5) == " Selection Length : 17 Byte(s)"; }))
        << Pane(view, 5);
    sim.MouseUp();
    PumpUntil([&] { return !view->GetWriter().IsDragging(); });
    EXPECT_EQ(Pane(view, 0), "Device Address : 3");
    EXPECT_EQ(Pane(view, 4), " Offset : 2 - 18");
    const wxImage selected = Shown(view);
    EXPECT_GT(PayLoadWindowPixels(selected, cells, 0, 0, 150), 200u) << "the selection's background";
    EXPECT_EQ(PayLoadWindowPixels(first, cells, 0, 0, 150), 0u);

    // A right click in the cursor margin moves the Y-cursor.
    const int yRow = h + 4;
    sim.MouseMove(view->GetCanvas()->ClientToScreen(wxPoint(w.GetOriginX() - 3, yRow * rh + rh / 2)));
    PumpFor(40);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return view->GetWriter().GetYCursorRow() == yRow; }));
    EXPECT_FALSE(view->IsContextMenuAllowed());
    const wxRect yMargin(w.GetOriginX() - CPayLoadDataWriter::kMarkerMargin, yRow * rh, 12, rh);
    EXPECT_GT(PayLoadWindowPixels(Shown(view), yMargin, 0, 0, 255), 5u) << "the Y-cursor's marker";

    // Resting on a byte shows its facts.
    sim.MouseMove(ByteOnScreen(view, 7, h + 3));
    ASSERT_TRUE(PumpUntil([&] { return view->GetItemTip().IsShown(); }));
    EXPECT_EQ(view->GetItemTip().GetText(),
              "Transaction Type : In\nDevice Address : 3\nEndpoint No. : 1\nTransfer No. : 0\n"
              "Transaction No. : 1\nHandshake : Not Acknowledged\nOffset within payload : 7\nPayload Length : 20\n");
    sim.MouseMove(ByteOnScreen(view, 9, h + 3));
    ASSERT_TRUE(PumpUntil([&] { return !view->GetItemTip().IsShown(); })) << "moving off hides the tip";

    // The movement keys: Page Down, then Ctrl+Home back to the top.
    view->GetCanvas()->SetFocus();
    PumpFor(100);
    // The window may still be taking its final height from the bars'
    // arrangement (slowly on a loaded desktop): the key waits until the
    // page's height has held for a while, and pages by that height.
    int perPage = view->GetRowsPerPage();
    for (int settled = 0, waited = 0; settled < 3 && waited < 30; ++waited) {
        PumpFor(100);
        const int now = view->GetRowsPerPage();
        settled = now == perPage ? settled + 1 : 0;
        perPage = now;
    }
    // (The clicks above may have scrolled a row: the page counts from the
    // first row shown at the key.)
    // A page moves on by the page less two rows; a tall window may hold
    // most of the report, and near the end a page lands past that.
    const int firstAtKey = view->GetFirstVisibleRow();
    const int pagedTo = std::min(firstAtKey + perPage - 2,
                                 payloadview::LastFirstRow(view->GetTotalRows(), perPage));
    sim.Char(WXK_PAGEDOWN);
    ASSERT_TRUE(PumpUntil([&] { return view->GetFirstVisibleRow() >= pagedTo; }))
        << view->GetFirstVisibleRow() << " " << firstAtKey << " " << perPage << " " << view->GetRowsPerPage()
        << " " << view->GetTotalRows();
    const wxImage paged = Shown(view);
    const wxImage pagedCells = paged.GetSubImage(cells), firstCells = first.GetSubImage(cells);
    EXPECT_FALSE(std::equal(pagedCells.GetData(), pagedCells.GetData() + cells.width * cells.height * 3,
                            firstCells.GetData()))
        << "other rows are drawn";
    sim.Char(WXK_HOME, wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return view->GetFirstVisibleRow() == 0; }));

    // A drag below the window scrolls it and extends the selection.
    const wxRect canvas = view->GetCanvas()->GetScreenRect();
    sim.MouseMove(ByteOnScreen(view, 1, h + 1));
    PumpFor(40);
    sim.MouseDown();
    ASSERT_TRUE(PumpUntil([&] { return view->GetWriter().IsDragging(); }));
    sim.MouseMove(wxPoint(canvas.x + canvas.width / 3, canvas.GetBottom() + 30));
    ASSERT_TRUE(PumpUntil([&] { return view->GetFirstVisibleRow() >= 3; }));
    sim.MouseUp();
    PumpUntil([&] { return !view->GetWriter().IsDragging(); });
    EXPECT_TRUE(view->GetWriter().HasSelection());
    EXPECT_GT(view->GetWriter().GetSelection()[2], view->GetRowsPerPage());

    // Closing the last payload report hides the bar.
    view->GetFrame()->Close();
    ASSERT_TRUE(PumpUntil([&] { return !m_frame->IsBarShown(mainframe::DataReportBar); }));
    EXPECT_EQ(boxes->Count(), 0u) << (boxes->Count() ? boxes->Last().text : "");
}

namespace {

// The Data Report bar's button of a command, clicked for real.
bool ClickReportTool(CMainFrame* frame, int command)
{
    return testsupport::ClickTool(frame->GetBar(mainframe::DataReportBar), shellcmd::WxId(command));
}

// Whether the bar's button of a command is enabled once the idle updates ran.
bool ReportToolEnabled(CMainFrame* frame, int command)
{
    PumpFor(150);
    wxAuiToolBar* bar = frame->GetBar(mainframe::DataReportBar);
    return bar->GetToolEnabled(shellcmd::WxId(command));
}

// The labels of a popped-up menu, without mnemonics.
std::vector<wxString> PayLoadMenuLabels(wxMenu* menu)
{
    std::vector<wxString> labels;
    if (menu)
        for (wxMenuItem* item : menu->GetMenuItems())
            labels.push_back(item->IsSeparator() ? wxString("-") : item->GetItemLabelText());
    return labels;
}

} // namespace

TEST_F(PayLoadReportWindow, TheBarTheContextMenuAndTheKeysRunTheViewsCommands)
{
    CTallyraView* view = OpenReport(BuildReport("commands.rpt"));
    ASSERT_NE(view, nullptr) << (boxes->Count() ? boxes->Last().text : "no payload window");
    wxAuiToolBar* bar = m_frame->GetBar(mainframe::DataReportBar);
    ASSERT_TRUE(PumpUntil([&] { return bar->IsShownOnScreen(); }));
    EXPECT_TRUE(ReportToolEnabled(m_frame, payloadcmd::ZoomIn));
    EXPECT_TRUE(ReportToolEnabled(m_frame, payloadcmd::Statistics));
    EXPECT_FALSE(ReportToolEnabled(m_frame, payloadcmd::SearchNext)) << "nothing searched yet";

    // Data Report Statistics shows the summary below the rows, and hides it.
    ASSERT_TRUE(ClickReportTool(m_frame, payloadcmd::Statistics));
    ASSERT_TRUE(PumpUntil([&] { return view->GetPanel()->IsFormShown(); }));
    EXPECT_GT(view->GetPanel()->GetForm()->GetReportData().GetReportData().GetPageCount(), 0);
    ASSERT_TRUE(ClickReportTool(m_frame, payloadcmd::Statistics));
    ASSERT_TRUE(PumpUntil([&] { return !view->GetPanel()->IsFormShown(); }));

    // Zoom In narrows the logical width: the same rows drawn larger.
    const int desktop = view->GetDesktopWidth();
    const int rowHeight = view->GetWriter().GetRowHeight();
    const int rowsBefore = view->GetRowsPerPage();
    const wxImage before = Shown(view);
    ASSERT_TRUE(ClickReportTool(m_frame, payloadcmd::ZoomIn));
    ASSERT_TRUE(PumpUntil([&] { return view->GetLogicalWidth() == desktop - 100; }));
    EXPECT_LT(view->GetRowsPerPage(), rowsBefore) << "larger rows, fewer of them";
    const wxImage zoomed = Shown(view);
    EXPECT_FALSE(std::equal(zoomed.GetData(), zoomed.GetData() + zoomed.GetWidth() * zoomed.GetHeight() * 3,
                            before.GetData()));
    ASSERT_TRUE(ClickReportTool(m_frame, payloadcmd::ZoomOut));
    ASSERT_TRUE(PumpUntil([&] { return view->GetLogicalWidth() == desktop; }));
    EXPECT_EQ(view->GetWriter().GetRowHeight(), rowHeight);

    // Zoom To opens its menu below its button; "50%" doubles the width.
    const wxRect zoomTo = bar->GetToolRect(shellcmd::WxId(payloadcmd::ZoomMenu));
    std::vector<wxString> zoomLabels;
    testsupport::UseDropDownMenu(
        bar, zoomTo.GetPosition() + wxPoint(zoomTo.width / 2, zoomTo.height / 2),
        [&](wxMenu* menu) -> std::vector<int> {
            zoomLabels = PayLoadMenuLabels(menu);
            return {WXK_DOWN, WXK_DOWN, WXK_RETURN};
        },
        wxMOUSE_BTN_LEFT, view->GetCanvas());
    EXPECT_EQ(zoomLabels, (std::vector<wxString>{"25%", "50%", "70%", "80%", "100%", "120%", "140%", "150%",
                                                 "Fit Width", "Actual Size"}));
    ASSERT_TRUE(PumpUntil([&] { return view->GetLogicalWidth() == desktop * 2; }));
    EXPECT_GT(view->GetRowsPerPage(), rowsBefore);
    // Ctrl+minus steps out further, Ctrl+plus back.
    view->GetCanvas()->SetFocus();
    PumpFor(100);
    wxUIActionSimulator sim;
    sim.Char(WXK_NUMPAD_ADD, wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return view->GetLogicalWidth() == desktop * 2 - 100; }));

    // Go To > Y-Cursor brings the Y-cursor's row to the top.
    const int yRow = 40;
    view->GetWriter().SetCursorRows(view->GetWriter().GetXCursorRow(), yRow);
    const wxRect goTo = bar->GetToolRect(shellcmd::WxId(payloadcmd::GoToMenu));
    std::vector<wxString> goToLabels;
    testsupport::UseDropDownMenu(
        bar, goTo.GetPosition() + wxPoint(goTo.width / 2, goTo.height / 2),
        [&](wxMenu* menu) -> std::vector<int> {
            goToLabels = PayLoadMenuLabels(menu);
            return {WXK_DOWN, WXK_DOWN, WXK_RETURN};
        },
        wxMOUSE_BTN_LEFT, view->GetCanvas());
    EXPECT_EQ(goToLabels, (std::vector<wxString>{"X-Cursor", "Y-Cursor", "Header(s)"}));
    ASSERT_TRUE(PumpUntil([&] { return view->GetFirstVisibleRow() == std::min(yRow, view->GetTotalRows() - view->GetRowsPerPage()); }))
        << view->GetFirstVisibleRow();

    // The context menu of a data byte: View Setting > Binary Format.
    view->ScrollToRow(0);
    const int h = view->GetHeaderLines();
    std::vector<wxString> contextLabels;
    testsupport::UseDropDownMenu(
        view->GetCanvas(), view->GetCanvas()->ScreenToClient(ByteOnScreen(view, 2, h + 1)),
        [&](wxMenu* menu) -> std::vector<int> {
            contextLabels = PayLoadMenuLabels(menu);
            // View Setting's entries: Setting Dialog, Transfers Only, Show
            // ASCII Panel, ASCII, Hex, Binary Format.
            return {WXK_DOWN, WXK_DOWN, WXK_RIGHT, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RETURN};
        },
        wxMOUSE_BTN_RIGHT);
    EXPECT_EQ(contextLabels, (std::vector<wxString>{"Copy Selection As", "View Setting", "Save As Text",
                                                    "Search Pattern", "Next Search", "Previous Search"}));
    ASSERT_TRUE(PumpUntil([&] { return view->GetWriter().GetFormat() == 1; })) << "binary";
    EXPECT_EQ(view->GetWriter().CellText(0x5A, 1), "01011010");

    // Ctrl+E opens the settings; Transfers Only and OK lay the rows out
    // anew.
    const int rowsSeparate = view->GetTotalRows();
    view->GetCanvas()->SetFocus();
    PumpFor(100);
    const bool ran = testsupport::WithModalDialog<CTallyraSettingDlg>(
        [&](CTallyraSettingDlg& dialog) {
            testsupport::ClickControl(testsupport::FindChild<wxRadioButton>(&dialog, CTallyraSettingDlg::idViewFirst));
            testsupport::ClickControl(dialog.FindWindow(wxID_OK));
        },
        [&] { sim.Char('e', wxMOD_CONTROL); });
    ASSERT_TRUE(ran);
    ASSERT_TRUE(PumpUntil([&] { return view->GetTotalRows() != rowsSeparate; }));
    EXPECT_EQ(view->IsCommandChecked(payloadcmd::ContinuousView), true);

    // Histogram opens its chart; Print Preview its window.
    bool charted = false;
    ASSERT_TRUE(testsupport::WithModalDialog<CPayLoadHistogramDlg>(
        [&](CPayLoadHistogramDlg& dialog) {
            PumpFor(100);
            charted = dialog.GetPicture().IsOk();
        },
        [&] { ClickReportTool(m_frame, payloadcmd::Histogram); }));
    EXPECT_TRUE(charted);
    ASSERT_TRUE(ClickReportTool(m_frame, payloadcmd::PrintPreview));
    wxPreviewFrame* preview = testsupport::ShownPreviewFrame();
    ASSERT_NE(preview, nullptr);
    // The first page as it prints: the header band, the rows, the footer.
    const testsupport::CRenderedPage page = testsupport::ReadPreviewPage(preview);
    EXPECT_GT(page.DarkShare(0, 0.08), 0) << "the header";
    EXPECT_GT(page.DarkShare(0.08, 0.9), 0.005) << "the rows";
    EXPECT_GT(page.DarkShare(0.9, 1), 0) << "the page number";
    EXPECT_TRUE(testsupport::ClosePreview(preview));

    // With no payload window the bar's buttons grey again.
    view->GetFrame()->Close();
    ASSERT_TRUE(PumpUntil([&] { return !m_frame->IsBarShown(mainframe::DataReportBar); }));
    ASSERT_TRUE(ChooseMenu(m_frame, {"View", "Toolbars", "Data Report"}));
    ASSERT_TRUE(PumpUntil([&] { return bar->IsShownOnScreen(); }));
    EXPECT_FALSE(ReportToolEnabled(m_frame, payloadcmd::ZoomIn));
    EXPECT_FALSE(ReportToolEnabled(m_frame, payloadcmd::Statistics));
    EXPECT_EQ(boxes->Count(), 0u) << (boxes->Count() ? boxes->Last().text : "");
}

// The Data Report bar's Print, clicked for real, goes through the system's
// print dialog (Print to File, PDF): the rows in bands of a page's height,
// each page with the title, the maker and the date at its top and "Page n"
// (from 0) at its foot; the window keeps the rows it shows.
TEST_F(PayLoadReportWindow, TheBarsPrintPrintsTheRowsInPagesNumberedFromZero)
{
    CTallyraView* view = OpenReport(BuildReport("printed.rpt"));
    ASSERT_NE(view, nullptr);
    view->ScrollToRow(5);
    PumpFor(100);
    const int firstRow = view->GetFirstVisibleRow();
    ASSERT_GT(firstRow, 0);
    const fs::path pdf = m_home->Root() / "report.pdf";
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog(
        [&] { ASSERT_TRUE(ClickReportTool(m_frame, payloadcmd::Print)); }, pdf));
    const testsupport::SPrintedPages printed = testsupport::ReadPrintedPages(pdf);
    ASSERT_GT(printed.pages, 1);
    const std::string first = printed.Text(1);
    EXPECT_NE(first.find("Ostrelva Suite - Data Report"), std::string::npos) << first;
    EXPECT_NE(first.find("Tarvenel"), std::string::npos);
    EXPECT_NE(first.find(wxDateTime::Now().Format("%b %d, %Y").utf8_string()), std::string::npos);
    EXPECT_NE(first.find("Page 0"), std::string::npos);
    EXPECT_NE(first.find("00000000"), std::string::npos) << "the first payload's offset column";
    EXPECT_NE(printed.Text(2).find("Page 1"), std::string::npos);
    for (int n = 1; n <= printed.pages; ++n) {
        SCOPED_TRACE(n);
        EXPECT_GT(printed.Page(n).DarkShare(0, 0.08), 0) << "the header";
        EXPECT_GT(printed.Page(n).DarkShare(0.9, 1), 0) << "the page number";
    }
    EXPECT_GT(printed.Page(1).DarkShare(0.08, 0.9), 0.005) << "the rows";
    EXPECT_EQ(boxes->Count(), 0u) << (boxes->Count() ? boxes->Last().text : "");
    // The window shows its own rows again.
    EXPECT_EQ(view->GetFirstVisibleRow(), firstRow);
}

namespace {

// The text of a printed PDF with every run of blanks made one blank.
std::string PayLoadPrintedWords(const std::string& text)
{
    std::string words;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
        if (!blank)
            words += c;
        else if (!words.empty() && words.back() != ' ')
            words += ' ';
    }
    return words;
}

// The sub-header strips of a page picture (rows where the strip's colour
// fills at least a third of the width, taken together where they touch)
// and, for each, how many dark pixels (its caption's) lie between the
// strip's ends.
std::vector<size_t> SubHeaderStripInk(const wxImage& page)
{
    std::vector<size_t> strips;
    bool inStrip = false;
    for (int y = 0; y < page.GetHeight(); ++y) {
        int coloured = 0, left = page.GetWidth(), right = -1;
        for (int x = 0; x < page.GetWidth(); ++x)
            if (page.GetRed(x, y) == 129 && page.GetGreen(x, y) == 213 && page.GetBlue(x, y) == 237) {
                ++coloured;
                left = std::min(left, x);
                right = x;
            }
        // The strip's colour is of brightness 190; a caption's smoothed
        // letters are well below it.
        size_t dark = 0;
        for (int x = left + 1; x < right; ++x)
            dark += (page.GetRed(x, y) * 299 + page.GetGreen(x, y) * 587 + page.GetBlue(x, y) * 114) / 1000 < 140;
        const bool strip = coloured * 3 >= page.GetWidth();
        if (strip && !inStrip)
            strips.push_back(0);
        if (strip)
            strips.back() += dark;
        inStrip = strip;
    }
    return strips;
}

} // namespace

// A report window wider than a printed page (zoomed out): Print Preview's
// page shows every run's sub-header strip with its caption, and the pages
// printed through the system's print dialog carry every "Transfer : n"
// the window shows, wherever the screen centres them.
TEST_F(PayLoadReportWindow, PrintedSubHeadersCarryTheirCaptionsFromAWindowWiderThanThePage)
{
    CTallyraView* view = OpenReport(BuildReport("wide.rpt"));
    ASSERT_NE(view, nullptr);
    // The bar's Zoom Out widens the window's logical width (what a page
    // measures in) past twice a page's: A4 and Letter are under 850 screen
    // pixels wide.
    auto logicalWidth = [view] { return view->GetCanvas()->GetClientSize().x / view->GetScale(); };
    for (int click = 0; click < 12 && logicalWidth() < 1800; ++click) {
        const int before = view->GetLogicalWidth();
        ASSERT_TRUE(ClickReportTool(m_frame, payloadcmd::ZoomOut));
        ASSERT_TRUE(PumpUntil([&] { return view->GetLogicalWidth() == before + 100; }));
    }
    ASSERT_GE(logicalWidth(), 1800);

    ASSERT_TRUE(ClickReportTool(m_frame, payloadcmd::PrintPreview));
    wxPreviewFrame* preview = testsupport::ShownPreviewFrame();
    ASSERT_NE(preview, nullptr);
    const wxImage previewPage = testsupport::CapturePreviewPage(preview);
    ASSERT_TRUE(previewPage.IsOk());
    const std::vector<size_t> strips = SubHeaderStripInk(previewPage);
    EXPECT_GE(strips.size(), 2u) << "the page shows runs of payloads";
    for (size_t s = 0; s < strips.size(); ++s)
        EXPECT_GT(strips[s], 0u) << "strip " << s << " has no caption";
    EXPECT_TRUE(testsupport::ClosePreview(preview));

    const fs::path pdf = m_home->Root() / "wide.pdf";
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog(
        [&] { ASSERT_TRUE(ClickReportTool(m_frame, payloadcmd::Print)); }, pdf));
    const std::string words = PayLoadPrintedWords(testsupport::pdfText(pdf.string()));
    for (int transfer = 0; transfer < 10; ++transfer)
        EXPECT_NE(words.find("Transfer : " + std::to_string(transfer)), std::string::npos) << transfer;
    EXPECT_EQ(boxes->Count(), 0u) << (boxes->Count() ? boxes->Last().text : "");
}

// A print range that starts on the right-hand page of a band (data wider
// than a page: two pages a band) prints that band's rows, not the rows the
// window shows: the page reads as the same page of the whole report does.
// The range's pages all print (GTK is told the report's page count).
TEST_F(PayLoadReportWindow, APrintRangeStartingOnABandsSecondPagePrintsThatBandsRows)
{
    CTallyraView* view = OpenReport(BuildReport("range.rpt"));
    ASSERT_NE(view, nullptr);
    // Binary cells: the data is wider than a page.
    ASSERT_TRUE(view->RunCommand(payloadcmd::BinFormat));
    ASSERT_TRUE(PumpUntil([&] { return view->GetWriter().GetFormat() == 1; }));

    const fs::path whole = m_home->Root() / "whole.pdf";
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog(
        [&] { ASSERT_TRUE(ClickReportTool(m_frame, payloadcmd::Print)); }, whole));
    const testsupport::SPrintedPages all = testsupport::ReadPrintedPages(whole);
    ASSERT_GE(all.pages, 4);
    // Two pages a band on A4 and on Letter (in screen pixels at 96 an
    // inch): page 4 is the second band's right-hand page.
    EXPECT_EQ(view->PrintLayout(794, 1123).across, 2);
    EXPECT_EQ(view->PrintLayout(816, 1056).across, 2);
    EXPECT_NE(all.Text(1).find("00000000"), std::string::npos) << "the offsets on a band's first page";
    ASSERT_NE(all.Text(4).find("Page 3"), std::string::npos);
    ASSERT_NE(all.Text(4), all.Text(2)) << "two bands of different rows";

    // The window shows the first rows; pages 4 to the end start on the
    // second band's right-hand page.
    view->ScrollToRow(0);
    PumpFor(100);
    const fs::path range = m_home->Root() / "range.pdf";
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog(
        [&] { ASSERT_TRUE(ClickReportTool(m_frame, payloadcmd::Print)); }, range,
        "4-" + std::to_string(all.pages)));
    const testsupport::SPrintedPages printed = testsupport::ReadPrintedPages(range);
    ASSERT_EQ(printed.pages, all.pages - 3);
    for (int n = 1; n <= printed.pages; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(PayLoadPrintedWords(printed.Text(n)), PayLoadPrintedWords(all.Text(n + 3)));
        EXPECT_GT(printed.Page(n).DarkShare(0.08, 0.9), 0) << "the rows";
    }
    EXPECT_EQ(view->GetFirstVisibleRow(), 0);
    EXPECT_EQ(boxes->Count(), 0u) << (boxes->Count() ? boxes->Last().text : "");
}

// Ctrl+F in the window opens the Search Dialog; a hexadecimal pattern
// typed and Enter run the search as the Search button does: the dialog
// closes and the first hit (payload 6, offsets 5 to 7) is selected.
TEST_F(PayLoadReportWindow, EnterInTheSearchDialogsPatternRunsTheSearch)
{
    CTallyraView* view = OpenReport(BuildReport("search.rpt"));
    ASSERT_NE(view, nullptr);
    view->GetCanvas()->SetFocus();
    PumpFor(100);
    bool typed = false;
    const bool ran = testsupport::WithModalDialog<CPayLoadSearchDlg>(
        [&](CPayLoadSearchDlg& dialog) {
            EXPECT_EQ(dialog.GetTitle(), "Search Dialog");
            auto* pattern = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CPayLoadSearchDlg::idPattern));
            typed = testsupport::TypeIntoField(pattern, "7D7E7F");
            wxUIActionSimulator().Char(WXK_RETURN);
            PumpUntil([&] { return !dialog.IsShown(); }, 10000);
        },
        [&] { wxUIActionSimulator().Char('f', wxMOD_CONTROL); });
    ASSERT_TRUE(ran) << "Ctrl+F opens the Search Dialog";
    EXPECT_TRUE(typed);
    ASSERT_TRUE(PumpUntil([&] { return view->GetWriter().HasSelection(); })) << "Enter ran the search";
    ASSERT_TRUE(PumpUntil([&] { return Pane(view, 5) == " Selection Length : 3 Byte(s)"; })) << Pane(view, 5);
    EXPECT_EQ(Pane(view, 4), " Offset : 5 - 7");
    EXPECT_TRUE(ReportToolEnabled(m_frame, payloadcmd::SearchNext));
    EXPECT_EQ(boxes->Count(), 0u) << (boxes->Count() ? boxes->Last().text : "");
}

// While a payload window is the active one, its File menu shows no
// accelerator that the window takes for itself (Ctrl+S saves the report as
// text there, the other Ctrl letters run the view's commands); the frame's
// own keys come back when the window closes.
TEST_F(PayLoadReportWindow, TheFileMenuOfAPayloadWindowShowsOnlyKeysTheWindowHonours)
{
    wxMenu* file = platform::wx::MenuTitled(m_frame->GetMenuBar(), "&File");
    ASSERT_NE(file, nullptr);
    auto accelerators = [file] {
        std::vector<std::string> keys;
        for (wxMenuItem* item : file->GetMenuItems()) {
            const wxString label = item->GetItemLabel();
            if (label.Find('\t') != wxNOT_FOUND)
                keys.push_back(label.AfterFirst('\t').Upper().utf8_string());
        }
        return keys;
    };
    auto shows = [&](const std::string& key) {
        const std::vector<std::string> keys = accelerators();
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    ASSERT_TRUE(shows("CTRL+S")) << "the frame's Save";

    CTallyraView* view = OpenReport(BuildReport("keys.rpt"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !shows("CTRL+S"); }));
    for (const std::string& key : accelerators()) {
        SCOPED_TRACE(key);
        for (const char* taken : {"CTRL+C", "CTRL+E", "CTRL+F", "CTRL+G", "CTRL+H", "CTRL+I", "CTRL+R", "CTRL+T"})
            EXPECT_NE(key, taken);
    }
    EXPECT_TRUE(shows("CTRL+O")) << "Open, which the window leaves to the frame";
    // The Save item is still there, without the key.
    EXPECT_NE(file->FindItem("Save"), wxNOT_FOUND);

    view->GetFrame()->Close();
    ASSERT_TRUE(PumpUntil([&] { return shows("CTRL+S"); })) << "Save's key back with the window gone";
    EXPECT_EQ(boxes->Count(), 0u) << (boxes->Count() ? boxes->Last().text : "");
}
