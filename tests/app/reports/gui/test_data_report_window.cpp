// The viewer data report window as the user meets it: Report > Viewer Data
// Report... on the example trace with "Report All", the lines drawn as they
// come (the bands, the offsets and the bytes read back from the screen), a
// real click on a byte moving the trace's X cursor, a search from the
// report's bar typed and ended with Return, and Next, the context menu's Setting
// changing the bytes per row, a drag selection copied with Ctrl+C, File >
// Save As Text, and the question on closing an unsaved report; a new report
// tiled with its trace in front, whatever window was; a .vdr file opened
// through File > Open and printed to PDF.
#include "app/reports/DBsDoc.h"
#include "app/reports/DBsFormView.h"
#include "app/reports/DataReportDlgs.h"
#include "app/reports/DataReportDoc.h"
#include "app/reports/DataReportSettings.h"
#include "app/search/SearchDataPatternDlg.h"
#include "app/controls/CommandIds.h"
#include "app/controls/NumericEdit.h"
#include "app/shell/DocManager.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/tracedoc/TraceNavigator.h"
#include "app/viewer/DataReportView.h"
#include "platform/Clipboard.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/SystemPrintDialog.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <wx/button.h>
#include <wx/grid.h>
#include <wx/radiobut.h>
#include <wx/aui/auibar.h>
#include <wx/uiaction.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ChooseMenu;
using testsupport::PumpFor;
using testsupport::PumpUntil;

std::string DataReportWindowFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t DataReportPixels(const wxImage& image, COLORREF colour)
{
    const unsigned char r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    size_t n = 0;
    const unsigned char* p = image.GetData();
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, p += 3)
        n += p[0] == r && p[1] == g && p[2] == b;
    return n;
}

class DataReportWindow : public testsupport::CScriptedShellTest
{
protected:
    CDataReportView* ReportView() const
    {
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (dynamic_cast<CDataReportDoc*>(doc))
                return dynamic_cast<CDataReportView*>(doc->GetFirstView());
        return nullptr;
    }
    // Report > Viewer Data Report... with "Report All"; the view once the
    // build has returned.
    CDataReportView* ReportAll()
    {
        const bool ran = testsupport::WithModalDialog<CSelectReportTypeDlg>(
            [](CSelectReportTypeDlg& dialog) {
                auto* all = wxDynamicCast(dialog.FindWindow(selectreporttype::kIdAll), wxRadioButton);
                EXPECT_TRUE(all && all->GetValue());
                testsupport::ClickControl(dialog.FindWindow(wxID_OK));
            },
            [this] { EXPECT_TRUE(ChooseMenu(m_frame, {"Report", "Viewer Data Report..."})); });
        EXPECT_TRUE(ran);
        CDataReportView* view = nullptr;
        PumpUntil([&] {
            view = ReportView();
            return view && view->IsBuildDone();
        });
        PumpFor(300);
        return view;
    }
    wxImage Shown(CDataReportView* view)
    {
        view->GetCanvas()->Refresh();
        PumpFor(300);
        // The client area, without the window's scroll bars.
        wxWindow* canvas = view->GetCanvas();
        return testsupport::CaptureScreen(wxRect(canvas->ClientToScreen(wxPoint(0, 0)), canvas->GetClientSize()));
    }
    // The screen point of byte j of row i.
    wxPoint ByteOnScreen(CDataReportView* view, int row, int byte)
    {
        const auto draw = datareportview::DrawOf(view->GetReportDoc()->GetDataFormat());
        const int x = datareportview::ByteX(draw, byte, view->GetCharWidth()) + view->GetCharWidth() / 2 -
                      datareportview::kColumnPixels * view->GetFirstColumn();
        const int y = datareportview::RowTop(row, view->GetCharHeight()) + view->GetCharHeight() / 2;
        return view->GetCanvas()->ClientToScreen(wxPoint(x, y));
    }
    // A real click on a tool of the report's bar.
    static bool ClickReportTool(wxAuiToolBar* bar, int command)
    {
        return testsupport::ClickTool(bar, commandids::WxId(command));
    }
    // The first row of the screen that shows a data line.
    static int FirstDataRow(CDataReportView* view)
    {
        const auto& kinds = view->GetRowKinds();
        for (size_t i = 0; i < kinds.size(); ++i)
            if (kinds[i] == ReportLineData)
                return int(i);
        return -1;
    }
};

} // namespace

TEST_F(DataReportWindow, ReportAllShowsThePayloadsAndAClickMovesTheTracesXCursor)
{
    ASSERT_NE(Open(), nullptr);
    CDataReportView* view = ReportAll();
    ASSERT_NE(view, nullptr);
    CDataReportDoc* doc = view->GetReportDoc();
    ASSERT_TRUE(doc->IsComplete());
    ASSERT_GT(doc->GetLineCount(), 2);
    EXPECT_EQ(view->GetSourcePane(), m_view->GetPane());
    // The frame's Data Report bar shows with the report.
    EXPECT_TRUE(m_frame->IsBarShown(mainframe::DataReportBar));
    // Stop Report is off once the report is complete.
    EXPECT_TRUE(PumpUntil(
        [&] { return !view->GetReportBar()->GetToolEnabled(commandids::WxId(CDataReportView::kStopReport)); }));

    // The address band, the label band and blue bytes of the first entry.
    const wxImage shown = Shown(view);
    testsupport::SaveWindowCapture(view->GetCanvas(), "data-report.png");
    const int cy = view->GetCharHeight();
    const wxImage top = shown.GetSubImage(wxRect(0, datareportview::RowTop(0, cy), 400, cy));
    EXPECT_GT(DataReportPixels(top, datareportview::kAddressBand), 1000u);
    const wxImage label = shown.GetSubImage(wxRect(0, datareportview::RowTop(1, cy), 400, cy));
    EXPECT_GT(DataReportPixels(label, datareportview::kLabelBand), 1000u);
    const int dataRow = FirstDataRow(view);
    ASSERT_EQ(dataRow, 2);
    const wxImage data = shown.GetSubImage(wxRect(0, datareportview::RowTop(2, cy), shown.GetWidth(), cy));
    EXPECT_GT(DataReportPixels(data, datareportview::kEvenEntry), 5u) << "the first entry's bytes in blue";

    // A real click on the first byte: the trace's X cursor goes to the data
    // packet that carried it, at the levels the trace shows.
    const auto packet = datareportview::PacketOfByte(*doc, 2, 0);
    ASSERT_TRUE(packet);
    CTracePosition expected;
    m_view->GetPane()->GetNavigator()->ConvertLevel(expected, *packet, m_view->GetPane()->GetVisibleLevels());
    testsupport::ClickAtScreen(ByteOnScreen(view, 2, 0));
    ASSERT_TRUE(PumpUntil([&] { return !(*m_view->GetPane()->GetXCursor() != expected); }))
        << "X cursor at page " << m_view->GetPane()->GetXCursor()->GetPage();
    EXPECT_EQ(view->GetSelection().startLine, 2);
    EXPECT_EQ(view->GetSelection().startByte, 0);

    // File > Save As Text: the payload as upper-case hex digits.
    const fs::path out = m_home->Root() / "payload.txt";
    testsupport::WhenFileChooserOpen(
        [&](GtkWidget* chooser) { testsupport::AcceptName(chooser, m_home->Root().string(), "payload.txt"); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Save As Text"}));
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(out); }));
    const std::string text = DataReportWindowFile(out);
    EXPECT_EQ(text, datareportview::ExportContent(*doc, true));
    ASSERT_GE(text.size(), 2u);
    char first[3];
    std::snprintf(first, sizeof first, "%02X", static_cast<unsigned char>(datareportview::ExportContent(*doc, false)[0]));
    EXPECT_EQ(text.substr(0, 2), first);

    // Closing the finished, unsaved report asks to save it; No drops it and
    // the bar goes with the last report.
    boxes->SetFallbackAnswer(IDNO);
    const size_t asked = boxes->Count();
    view->GetFrame()->Close();
    ASSERT_TRUE(PumpUntil([&] { return ReportView() == nullptr; }));
    ASSERT_GT(boxes->Count(), asked);
    EXPECT_NE(boxes->Last().text.find("Save changes to"), std::string::npos) << boxes->Last().text;
    PumpFor(200);
    EXPECT_FALSE(m_frame->IsBarShown(mainframe::DataReportBar));
}

// With another document's window in front of the trace's tabs before the
// trace's (here a data blocks editor), a new report is tiled with the
// trace itself: the trace's rows show below the report as they showed
// before, and the other window is behind.
TEST_F(DataReportWindow, ANewReportIsTiledWithItsTraceInFront)
{
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "New", "Data Blocks"}));
    CDBsFormView* blocks = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (dynamic_cast<CDBsDoc*>(doc))
                blocks = dynamic_cast<CDBsFormView*>(doc->GetFirstView());
        return blocks && blocks->GetGrid() && blocks->GetGrid()->IsShownOnScreen();
    }, 10000));
    ASSERT_NE(Open(), nullptr);
    wxWindow* rows = m_view->GetPane()->GetRowWindow();
    ASSERT_TRUE(PumpUntil([&] { return rows->IsShownOnScreen() && !blocks->GetGrid()->IsShownOnScreen(); }));
    // The trace's first rows as the user sees them, band by band of pixel
    // rows.
    constexpr int kBandHeight = 120;
    auto topRows = [&] {
        return testsupport::CaptureScreen(
            wxRect(rows->ClientToScreen(wxPoint(0, 0)), wxSize(rows->GetClientSize().x, kBandHeight)));
    };
    auto differingLines = [](const wxImage& a, const wxImage& b) {
        if (a.GetSize() != b.GetSize())
            return kBandHeight;
        int differing = 0;
        for (int y = 0; y < kBandHeight; ++y)
            if (std::memcmp(a.GetData() + 3 * y * a.GetWidth(), b.GetData() + 3 * y * b.GetWidth(),
                            static_cast<size_t>(3 * a.GetWidth())) != 0)
                ++differing;
        return differing;
    };
    ASSERT_GT(rows->GetClientSize().y, kBandHeight);
    // Before the report: the rows once drawn and the screen settled (two
    // captures in a row alike).
    rows->Refresh();
    rows->Update();
    wxImage before = topRows();
    ASSERT_TRUE(PumpUntil([&] {
        const wxImage now = topRows();
        const bool settled = differingLines(now, before) == 0;
        before = now;
        return settled;
    }, 5000));

    CDataReportView* view = ReportAll();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return view->GetCanvas()->IsShownOnScreen(); }, 5000));
    EXPECT_TRUE(PumpUntil([&] { return rows->IsShownOnScreen(); }, 5000)) << "the trace is in front of its tabs";
    EXPECT_FALSE(blocks->GetGrid()->IsShownOnScreen());
    const wxRect report = view->GetCanvas()->GetScreenRect();
    const wxRect trace = rows->GetScreenRect();
    EXPECT_LE(report.GetBottom(), trace.GetTop()) << "the report above its trace";
    ASSERT_GT(rows->GetClientSize().y, kBandHeight);
    // The trace's first rows shown as before the report.
    wxImage after;
    PumpUntil([&] {
        after = topRows();
        return differingLines(after, before) == 0;
    }, 5000);
    testsupport::SaveWindowCapture(m_frame, "data-report-tiled.png");
    EXPECT_EQ(differingLines(after, before), 0) << "lines of the trace's first rows drawn otherwise";
}

TEST_F(DataReportWindow, SearchSettingAndCopyFromTheReportsOwnControls)
{
    ASSERT_NE(Open(), nullptr);
    CDataReportView* view = ReportAll();
    ASSERT_NE(view, nullptr);
    CDataReportDoc* doc = view->GetReportDoc();
    ASSERT_GT(doc->GetLineCount(), 2);

    // Search from the bar for the report's first byte, typed in hex and
    // ended with Return.
    char firstByte[3];
    std::snprintf(firstByte, sizeof firstByte, "%02x",
                  static_cast<unsigned char>(datareportview::ExportContent(*doc, false)[0]));
    const bool searched = testsupport::WithModalDialog<CSearchDataPatternDlg>(
        [&](CSearchDataPatternDlg& dialog) {
            EXPECT_TRUE(testsupport::TypeIntoField(&dialog.GetEdit(), firstByte));
            wxUIActionSimulator().Char(WXK_RETURN);
            EXPECT_TRUE(PumpUntil([&] { return !dialog.IsShown(); }, 3000)) << "Return searches";
        },
        [&] { EXPECT_TRUE(ClickReportTool(view->GetReportBar(), CDataReportView::kSearch)); });
    ASSERT_TRUE(searched);
    ASSERT_TRUE(PumpUntil([&] { return view->GetSelection().Exists(); }));
    EXPECT_EQ(view->GetSelection().startLine, 2);
    EXPECT_EQ(view->GetSelection().startByte, 0);
    // The match's line comes to the top.
    EXPECT_EQ(view->GetFirstLine(), 2);
    // Next goes on to a later match, or says there is none.
    const datareportview::SSelection first = view->GetSelection();
    ASSERT_TRUE(ClickReportTool(view->GetReportBar(), CDataReportView::kNext));
    PumpFor(300);
    if (view->GetSearch().IsNextEnabled()) {
        const auto& next = view->GetSelection();
        EXPECT_TRUE(next.startLine > first.startLine ||
                    (next.startLine == first.startLine && next.startByte > first.startByte));
    } else {
        EXPECT_EQ(boxes->Last().text, datareportview::kMatchNotFound);
    }

    // The context menu's Setting: 12 bytes a row.
    view->Scroll(datareportview::EScroll::Top, true);
    PumpFor(200);
    const bool set = testsupport::WithModalDialog<CDataReportSettingDlg>(
        [](CDataReportSettingDlg& dialog) {
            auto* bytes = wxDynamicCast(dialog.FindWindow(CDataReportSettingDlg::kIdBytes), wxTextCtrl);
            EXPECT_TRUE(testsupport::TypeIntoField(bytes, "12"));
            testsupport::ClickControl(dialog.FindWindow(wxID_OK));
        },
        [&] {
            testsupport::UseDropDownMenu(
                view->GetCanvas(), wxPoint(200, datareportview::RowTop(3, view->GetCharHeight()) + 4),
                [](wxMenu* menu) -> std::vector<int> {
                    EXPECT_NE(menu, nullptr);
                    return {WXK_DOWN, WXK_DOWN, WXK_RETURN};
                },
                wxMOUSE_BTN_RIGHT);
        });
    ASSERT_TRUE(set);
    ASSERT_TRUE(PumpUntil([&] { return doc->GetBytesPerRow() == 12; }));
    EXPECT_EQ(CDataReportView::Host().settings->m_nBytesPerRow, 12);
    const wxImage narrow = Shown(view);
    testsupport::SaveWindowCapture(view->GetCanvas(), "data-report-12.png");
    // Nothing is drawn past the twelfth byte's cell.
    const int cx = view->GetCharWidth();
    const int past = datareportview::ByteX(datareportview::EDraw::Hex, 12, cx) + cx;
    ASSERT_LT(past + 40, narrow.GetWidth());
    const wxImage right = narrow.GetSubImage(wxRect(past, 0, narrow.GetWidth() - past, narrow.GetHeight()));
    EXPECT_EQ(DataReportPixels(right, datareportview::kBackground), size_t(right.GetWidth()) * right.GetHeight());

    // A drag over the first four bytes, then Ctrl+C: their hex digits.
    wxUIActionSimulator sim;
    sim.MouseMove(ByteOnScreen(view, 2, 0));
    PumpFor(50);
    sim.MouseDown();
    PumpFor(50);
    sim.MouseMove(ByteOnScreen(view, 2, 3));
    PumpFor(80);
    sim.MouseUp();
    PumpFor(150);
    EXPECT_EQ(view->GetSelection().endByte, 3);
    platform::GetClipboard().Clear();
    sim.Char('c', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return platform::GetClipboard().HasText(); }));
    const std::string payload = datareportview::ExportContent(*doc, false);
    std::string expected;
    for (size_t i = 0; i < 4 && i < payload.size(); ++i) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(payload[i]));
        expected += two;
    }
    EXPECT_EQ(platform::GetClipboard().GetText().value_or(""), expected);
}

TEST_F(DataReportWindow, AReportFileOpensThroughFileOpenAndPrintsFiftyFiveLinesAPage)
{
    // One block of 1080 bytes (54 data lines at 20 a row): 56 lines.
    std::string bytes = std::string("3\0\0" "2\0", 5) + "0000001080";
    auto le = [&bytes](DWORD v) {
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    le(1);
    le(0);
    le(5);
    le(1080);
    for (int i = 0; i < 1080; ++i)
        bytes += static_cast<char>(i & 0xFF);
    const fs::path file = m_home->Root() / "saved.vdr";
    ASSERT_NE(CDataReportView::Host().settings, nullptr);
    EXPECT_EQ(CDataReportView::Host().settings->m_nBytesPerRow, 20);
    std::ofstream(file, std::ios::binary) << bytes;

    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, file.string()); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Open..."}));
    CDataReportView* view = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        view = ReportView();
        return view && view->GetCanvas() && view->GetCanvas()->IsShownOnScreen();
    })) << (boxes->Count() ? boxes->Last().text : "no report window");
    CDataReportDoc* doc = view->GetReportDoc();
    EXPECT_EQ(doc->GetLineCount(), 56);
    EXPECT_TRUE(doc->IsComplete());
    EXPECT_EQ(view->GetSourcePane(), nullptr);
    const wxImage shown = Shown(view);
    testsupport::SaveWindowCapture(view->GetCanvas(), "data-report-file.png");
    EXPECT_GT(DataReportPixels(shown, datareportview::kAddressBand), 1000u);

    // End shows the last page of lines.
    view->GetCanvas()->SetFocus();
    PumpFor(100);
    wxUIActionSimulator sim;
    sim.Char(WXK_END);
    ASSERT_TRUE(PumpUntil([&] { return view->GetFirstLine() > 0; }));
    EXPECT_EQ(view->GetFirstLine(), 56 - view->GetLinesPerPage());

    // File > Print, through the system's print dialog: two pages, the first
    // with the address line, the second with the last line's offset, the
    // rows drawn down the first page as the window draws them.
    const fs::path pdf = m_home->Root() / "report.pdf";
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog(
        [&] { ASSERT_TRUE(testsupport::ClickMenuPath(m_frame, {"File", "Print..."})); }, pdf));
    const testsupport::SPrintedPages printed = testsupport::ReadPrintedPages(pdf);
    EXPECT_EQ(printed.pages, 2);
    EXPECT_NE(printed.Text(1).find("Device Address : 3 <<<>>> End Point : 2"), std::string::npos) << printed.Text(1);
    EXPECT_NE(printed.Text(2).find("00001060"), std::string::npos) << printed.Text(2);
    EXPECT_GT(printed.Page(1).DarkShare(0, 0.5), 0.005) << "the rows";
    // The screen kept its rows.
    EXPECT_EQ(view->GetFirstLine(), 56 - view->GetLinesPerPage());

    // Closing an opened file asks nothing.
    const size_t asked = boxes->Count();
    view->GetFrame()->Close();
    ASSERT_TRUE(PumpUntil([&] { return ReportView() == nullptr; }));
    EXPECT_EQ(boxes->Count(), asked);
}
