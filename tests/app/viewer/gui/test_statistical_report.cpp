// The statistical report as a user gets it: Report > Statistical Report
// over the example trace asks for the range, shows the report below the
// trace one tab per page (read back from the screen), and the same command
// hides it again; a click on a row's count moves the X cursor to the row's
// first item, the form's buttons to its other items, and its "X" closes
// it; a reversed item range gives the swapped range's report; item numbers
// run from 0 to the count minus 1, as the trace shows them; with "Port"
// hidden the packets per PID and speed of a two-port trace (converted from a
// RAM image) are those tshark reads.
#include "app/hardware/MemoryImages.h"
#include "app/search/ReportRangeDlg.h"
#include "app/shell/OstrelvaApp.h"
#include "app/tracedoc/FileConversion.h"
#include "app/tracedoc/TxtViewerDoc.h"
#include "app/viewer/TraceViewMenus.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/TransfersView.h"
#include "app/viewer/TransfersViewChildFrame.h"
#include "platform/MessageBox.h"
#include "statreport/STRDialogs.h"
#include "statreport/STRFormView.h"
#include "support/CaptureBuilder.h"
#include "support/ChildProcess.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <wx/aui/auibar.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/time.h>
#include <wx/uiaction.h>

namespace {

using testsupport::PumpFor;

class StatisticalReportTest : public testsupport::CTraceShellTest
{
protected:
    StatisticalReportTest() : CTraceShellTest("report.smp") {}

    CTransfersViewChildFrame* Frame() const { return m_view->GetChildFrame(); }
    CSTRFormView* Form() const { return Frame()->GetReportForm(); }

    static CReportRangeDlg* ShownRange()
    {
        return testsupport::ShownModal<CReportRangeDlg>();
    }
    static void Click(wxWindow* control) { testsupport::ClickControl(control); }
    // A real click on one of the form's toolbar buttons.
    void ClickFormTool(int id) { EXPECT_TRUE(testsupport::ClickTool(Form()->GetToolBar(), id)) << id; }
    bool ToolEnabled(int id) const { return Form()->GetToolBar()->GetToolEnabled(id); }
    // The grid row of a data row: below the header and filter rows.
    static int GridRow(int row) { return row + CSTRReportGrid::kFirstDataRow; }
    // The report command as the Report menu sends it, with the range
    // dialog's steps once it is on screen (closed after 20 s otherwise).
    bool Report(const std::function<void(CReportRangeDlg&)>& steps)
    {
        const bool ran = testsupport::WithModalDialog<CReportRangeDlg>(steps, [this] { MenuCommand(); });
        PumpFor(300);
        return ran;
    }
    void MenuCommand()
    {
        wxCommandEvent event(wxEVT_MENU, viewer::MenuIdOfCommand(33220));
        event.SetEventObject(m_frame);
        m_frame->ProcessWindowEvent(event);
    }
    // The range dialog's steps for a range of packet numbers.
    static std::function<void(CReportRangeDlg&)> PacketRange(const char* from, const char* to)
    {
        return [=](CReportRangeDlg& dialog) {
            // Clicking into the number edit chooses the number range.
            auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CReportRangeDlg::kFromNumberId));
            Click(edit);
            EXPECT_TRUE(dynamic_cast<wxRadioButton*>(dialog.FindWindow(CReportRangeDlg::kNumberRangeId))->GetValue());
            edit->ChangeValue(from);
            dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CReportRangeDlg::kToNumberId))->ChangeValue(to);
            for (int id : {CReportRangeDlg::kFromKindId, CReportRangeDlg::kToKindId}) {
                auto* kinds = dynamic_cast<wxChoice*>(dialog.FindWindow(id));
                kinds->SetSelection(kinds->FindString("Packet"));
            }
            Click(dialog.FindWindow(wxID_OK));
        };
    }
    // A real click on a cell of a page's grid.
    void ClickCell(int page, int row, int column)
    {
        Form()->GetTabs()->SetSelection(static_cast<size_t>(page));
        PumpFor(300);
        CInPlaceGridCtrl* grid = Form()->GetGrid(page);
        ASSERT_TRUE(grid->IsShownOnScreen());
        const wxRect cell = grid->CellToRect(GridRow(row), column);
        wxUIActionSimulator sim;
        sim.MouseMove(grid->GetGridWindow()->ClientToScreen(cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2)));
        PumpFor(40);
        sim.MouseClick();
        PumpFor(400);
    }
    // Every cell text of every page, page by page.
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (size_t p = 0; p < Form()->GetTabs()->GetPageCount(); ++p) {
            CInPlaceGridCtrl* grid = Form()->GetGrid(static_cast<int>(p));
            texts.push_back(Form()->GetTabs()->GetPageText(p).utf8_string());
            for (int r = 0; r < grid->GetNumberRows(); ++r)
                for (int c = 0; c < grid->GetNumberCols(); ++c)
                    texts.push_back(grid->GetCellValue(r, c).utf8_string());
        }
        return texts;
    }
};

TEST_F(StatisticalReportTest, AllSamplesShowTheReportBelowTheTraceAndTheCommandHidesIt)
{
    ASSERT_NE(Open(), nullptr);
    ASSERT_FALSE(Frame()->IsReportPaneShown());
    ASSERT_TRUE(Report([&](CReportRangeDlg& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Select Statistical Report Range");
        EXPECT_TRUE(dynamic_cast<wxRadioButton*>(dialog.FindWindow(CReportRangeDlg::kAllSamplesId))->GetValue());
        Click(dialog.FindWindow(wxID_OK));
    }));
    ASSERT_TRUE(Frame()->IsReportPaneShown());
    wxNotebook* tabs = Form()->GetTabs();
    ASSERT_GE(tabs->GetPageCount(), 3u);
    EXPECT_EQ(tabs->GetPageText(1), "Packets");
    EXPECT_EQ(tabs->GetPageText(tabs->GetPageCount() - 1), "Others");
    CInPlaceGridCtrl* packets = Form()->GetGrid(1);
    ASSERT_NE(packets, nullptr);
    EXPECT_EQ(packets->GetCellValue(CSTRReportGrid::kHeaderRow, 4), "Count");
    EXPECT_EQ(packets->GetCellValue(packets->GetNumberRows() - 1, 5), "100.00");

    // The first tab's grid on screen: its link counts are drawn in blue.
    tabs->SetSelection(0);
    PumpFor(300);
    CInPlaceGridCtrl* first = Form()->GetGrid(0);
    ASSERT_TRUE(first->IsShownOnScreen());
    const wxImage image = testsupport::CaptureScreen(first->GetScreenRect());
    testsupport::SaveWindowCapture(Form(), "statistical_report.png");
    int blue = 0;
    const unsigned char* p = image.GetData();
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, p += 3)
        if (p[2] > 150 && p[0] < 90 && p[1] < 90)
            ++blue;
    EXPECT_GT(blue, 10) << "no blue link text in the report";

    // A click on a packet row's count moves the X cursor to that row's
    // first packet.
    tabs->SetSelection(1);
    PumpFor(300);
    ASSERT_TRUE(packets->IsShownOnScreen());
    const wxRect cell = packets->CellToRect(GridRow(0), 4);
    wxUIActionSimulator sim;
    sim.MouseMove(packets->GetGridWindow()->ClientToScreen(cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2)));
    PumpFor(40);
    sim.MouseClick();
    PumpFor(400);
    EXPECT_EQ(Form()->GetReportData().GetSelectedRowIndex(), 0);
    const CTracePosition* x = m_view->GetPane()->GetXCursor();
    ASSERT_NE(x, nullptr);
    EXPECT_FALSE(x->IsNull());
    EXPECT_GE(x->GetPacketIndex(), 0) << "the X cursor stands on a packet";

    // The same command hides the pane.
    MenuCommand();
    PumpFor(200);
    EXPECT_FALSE(Frame()->IsReportPaneShown());
    EXPECT_FALSE(Form()->IsShownOnScreen());
}

TEST_F(StatisticalReportTest, TheFormsButtonsGoToTheRowsOtherItemsAndItsCloseButtonHidesIt)
{
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(Report([&](CReportRangeDlg& dialog) { Click(dialog.FindWindow(wxID_OK)); }));
    ASSERT_TRUE(Frame()->IsReportPaneShown());
    const int next = CSTRFormView::kNextId;
    const int previous = CSTRFormView::kPreviousId;
    auto* number = dynamic_cast<wxTextCtrl*>(Form()->FindWindow(CSTRFormView::kObjectNumberId));
    ASSERT_TRUE(number);
    EXPECT_FALSE(ToolEnabled(next)) << "no row picked yet";
    EXPECT_FALSE(number->IsEnabled());

    // The packets page's first row counts more than one packet.
    Form()->GetTabs()->SetSelection(1);
    PumpFor(300);
    CInPlaceGridCtrl* packets = Form()->GetGrid(1);
    long count = 0;
    ASSERT_TRUE(packets->GetCellValue(GridRow(0), 4).ToLong(&count));
    ASSERT_GE(count, 3);
    const wxRect cell = packets->CellToRect(GridRow(0), 4);
    wxUIActionSimulator sim;
    sim.MouseMove(packets->GetGridWindow()->ClientToScreen(cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2)));
    PumpFor(40);
    sim.MouseClick();
    PumpFor(400);
    EXPECT_EQ(number->GetValue(), "1");
    EXPECT_TRUE(dynamic_cast<wxStaticText*>(Form()->FindWindow(CSTRFormView::kLinkTextId))
                    ->GetLabel()
                    .StartsWith(wxString::Format("of %ld", count)));
    EXPECT_FALSE(ToolEnabled(previous)) << "on the first item";
    const CTracePosition first = *m_view->GetPane()->GetXCursor();

    ClickFormTool(next);
    EXPECT_EQ(number->GetValue(), "2");
    const CTracePosition second = *m_view->GetPane()->GetXCursor();
    EXPECT_TRUE(second != first) << "the X cursor moved to the second item";
    EXPECT_GE(second.GetPacketIndex(), 0);
    ClickFormTool(next);
    EXPECT_EQ(number->GetValue(), "3");
    ClickFormTool(previous);
    EXPECT_EQ(number->GetValue(), "2");
    EXPECT_FALSE(*m_view->GetPane()->GetXCursor() != second);

    // A number beyond the count is refused and the current one shown again.
    platform::ScriptedMessageBoxes boxes;
    number->ChangeValue(wxString::Format("%ld", count + 1));
    ClickFormTool(CSTRFormView::kGoToId);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, CString(CSTRFormView::kRangeText) + CString(std::to_string(count).c_str()));
    EXPECT_EQ(number->GetValue(), "2");
    EXPECT_FALSE(*m_view->GetPane()->GetXCursor() != second);

    // Another row starts again from its own first item.
    const wxRect below = packets->CellToRect(GridRow(1), 4);
    sim.MouseMove(packets->GetGridWindow()->ClientToScreen(below.GetPosition() + wxPoint(below.width / 2, below.height / 2)));
    PumpFor(40);
    sim.MouseClick();
    PumpFor(400);
    EXPECT_EQ(number->GetValue(), "1");

    Click(Form()->FindWindow(CSTRFormView::kCloseId));
    PumpFor(200);
    EXPECT_FALSE(Frame()->IsReportPaneShown());
}

TEST_F(StatisticalReportTest, AReversedItemRangeGivesTheSwappedRangesReport)
{
    ASSERT_NE(Open(), nullptr);
    const auto range = PacketRange;
    ASSERT_TRUE(Report(range("60", "10")));
    ASSERT_TRUE(Frame()->IsReportPaneShown());
    const std::vector<std::string> reversed = Texts();
    MenuCommand();
    PumpFor(200);
    ASSERT_FALSE(Frame()->IsReportPaneShown());
    ASSERT_TRUE(Report(range("10", "60")));
    ASSERT_TRUE(Frame()->IsReportPaneShown());
    EXPECT_EQ(Texts(), reversed);
    ASSERT_GT(reversed.size(), 10u);
}

// The packets' numbers as the trace shows them, 0 to the count minus 1,
// report the whole trace; the count names no packet: refused with a
// message, and the dialog stays open.
TEST_F(StatisticalReportTest, TheFirstToTheLastPacketsNumbersReportTheWholeTraceAndTheCountIsRefused)
{
    ASSERT_NE(Open(), nullptr);
    platform::ScriptedMessageBoxes boxes;
    const int count = m_view->GetTraceDocument()->GetEngine().GetItemCount(1);
    const std::string last = std::to_string(count - 1);
    const std::string over = std::to_string(count);
    bool open = false;
    ASSERT_TRUE(Report([&](CReportRangeDlg& dialog) {
        PacketRange("0", over.c_str())(dialog);
        testsupport::PumpUntil([&] { return boxes.Count() > 0; });
        open = dialog.IsModal() && dialog.IsShown();
        Click(dialog.FindWindow(wxID_CANCEL));
    }));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Enter a non zero number smaller than " + over);
    EXPECT_TRUE(open);
    EXPECT_FALSE(Frame()->IsReportPaneShown());

    ASSERT_TRUE(Report(PacketRange("0", last.c_str())));
    ASSERT_TRUE(Frame()->IsReportPaneShown());
    EXPECT_EQ(boxes.Count(), 1u) << boxes.Last().text;
    // The "Packets" page counts every packet of the trace, as the report of
    // all samples does.
    auto packets = [&] {
        std::vector<std::string> texts;
        CInPlaceGridCtrl* grid = nullptr;
        for (size_t p = 0; p < Form()->GetTabs()->GetPageCount(); ++p)
            if (Form()->GetTabs()->GetPageText(p) == "Packets")
                grid = Form()->GetGrid(static_cast<int>(p));
        EXPECT_NE(grid, nullptr);
        for (int r = 0; grid && r < grid->GetNumberRows(); ++r)
            for (int c = 0; c < grid->GetNumberCols(); ++c)
                texts.push_back(grid->GetCellValue(r, c).utf8_string());
        return texts;
    };
    const std::vector<std::string> numbered = packets();
    ASSERT_GT(numbered.size(), 10u);
    MenuCommand();
    PumpFor(200);
    ASSERT_FALSE(Frame()->IsReportPaneShown());
    ASSERT_TRUE(Report([&](CReportRangeDlg& dialog) { Click(dialog.FindWindow(wxID_OK)); }));
    ASSERT_TRUE(Frame()->IsReportPaneShown());
    EXPECT_EQ(packets(), numbered);
}

// The report of another range starts with an empty bar: nothing of the row
// picked in the report before (its count and name, drawn beside the object
// number) is left on screen.
TEST_F(StatisticalReportTest, AReportOfAnotherRangeShowsNothingOfTheRowPickedBefore)
{
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(Report([&](CReportRangeDlg& dialog) { Click(dialog.FindWindow(wxID_OK)); }));
    ASSERT_TRUE(Frame()->IsReportPaneShown());
    auto* linkText = dynamic_cast<wxStaticText*>(Form()->FindWindow(CSTRFormView::kLinkTextId));
    auto* number = dynamic_cast<wxTextCtrl*>(Form()->FindWindow(CSTRFormView::kObjectNumberId));
    ASSERT_TRUE(linkText && number);
    // How much of the bar's text beside the object number is not its
    // background.
    auto inked = [&] {
        return 1.0 - testsupport::CountColours(testsupport::CaptureScreen(linkText->GetScreenRect())).dominantShare;
    };

    ClickCell(1, 1, 4);
    ASSERT_TRUE(linkText->GetLabel().StartsWith("of ")) << linkText->GetLabel();
    ClickFormTool(CSTRFormView::kNextId);
    ASSERT_EQ(number->GetValue(), "2");
    PumpFor(200);
    const double before = inked();
    EXPECT_GT(before, 0.01) << "the picked row's text is drawn";

    MenuCommand();
    PumpFor(200);
    ASSERT_FALSE(Frame()->IsReportPaneShown());
    ASSERT_TRUE(Report(PacketRange("10", "60")));
    ASSERT_TRUE(Frame()->IsReportPaneShown());
    PumpFor(200);
    testsupport::SaveWindowCapture(Form(), "statistical_report_second_range.png");
    EXPECT_EQ(linkText->GetLabel(), "");
    EXPECT_EQ(number->GetValue(), "1");
    EXPECT_FALSE(number->IsEnabled());
    EXPECT_EQ(inked(), 0.0) << "text of the report before is still drawn";
}

// A column hidden with the form's Setting dialog stays hidden in the next
// report: the form keeps the choice in STSReport.cfg of the user's
// configuration folder when it closes.
TEST_F(StatisticalReportTest, AColumnHiddenWithTheSettingDialogStaysHiddenInTheNextReport)
{
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(Report([&](CReportRangeDlg& dialog) { Click(dialog.FindWindow(wxID_OK)); }));
    ASSERT_TRUE(Frame()->IsReportPaneShown());
    Form()->GetTabs()->SetSelection(1);
    PumpFor(300);
    auto headers = [&] {
        std::vector<std::string> texts;
        CInPlaceGridCtrl* grid = Form()->GetGrid(1);
        for (int c = 0; c < grid->GetNumberCols(); ++c)
            texts.push_back(grid->GetCellValue(CSTRReportGrid::kHeaderRow, c).utf8_string());
        return texts;
    };
    std::string hidden;
    const bool ran = testsupport::WithModalDialog<CSTRSettingDlg>(
        [&](CSTRSettingDlg& dialog) {
            wxCheckListBox* items = dialog.GetItems();
            ASSERT_GE(items->GetCount(), 2u);
            hidden = items->GetString(1).utf8_string();
            items->SetFocus();
            PumpFor(100);
            wxUIActionSimulator keys;
            for (int key : {int(WXK_HOME), int(WXK_DOWN), int(' ')}) {
                keys.Char(key);
                PumpFor(150);
            }
            EXPECT_FALSE(items->IsChecked(1));
            Click(dialog.FindWindow(wxID_OK));
        },
        [&] { ClickFormTool(CSTRFormView::kSettingId); }, 20000);
    ASSERT_TRUE(ran);
    PumpFor(300);
    ASSERT_FALSE(hidden.empty());
    const std::vector<std::string> shown = headers();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), hidden), 0) << hidden;

    Click(Form()->FindWindow(CSTRFormView::kCloseId));
    PumpFor(200);
    ASSERT_FALSE(Frame()->IsReportPaneShown());
    const CString path = Form()->GetReportData().GetReportData().m_strCfgPath;
    EXPECT_TRUE(path.str().ends_with("STSReport.cfg")) << path.str();
    EXPECT_TRUE(std::ifstream(path.str()).good());

    ASSERT_TRUE(Report([&](CReportRangeDlg& dialog) { Click(dialog.FindWindow(wxID_OK)); }));
    ASSERT_TRUE(Frame()->IsReportPaneShown());
    Form()->GetTabs()->SetSelection(1);
    PumpFor(300);
    EXPECT_EQ(headers(), shown);
}

// The form's Save as text writes every page of the trace's report into the
// file chosen, the chooser starting in the user's data folder.
TEST_F(StatisticalReportTest, SaveAsTextWritesTheReportWhereTheUserChose)
{
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(Report([&](CReportRangeDlg& dialog) { Click(dialog.FindWindow(wxID_OK)); }));
    ASSERT_TRUE(Frame()->IsReportPaneShown());
    const std::string folder = Form()->GetReportData().GetUserDataDir().str();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/trace-report.txt";
    std::filesystem::remove(path);
    testsupport::WhenFileChooserOpen([](GtkWidget* chooser) { testsupport::AcceptName(chooser, "", "trace-report"); });
    ClickFormTool(CSTRFormView::kSaveTextId);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return std::filesystem::exists(path); })) << path;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.rfind("Statistical Report", 0), 0u);
    for (size_t p = 0; p < Form()->GetTabs()->GetPageCount(); ++p) {
        const std::string title = Form()->GetTabs()->GetPageText(p).utf8_string() + " :  \r\n";
        EXPECT_NE(bytes.find(title), std::string::npos) << title;
    }
    std::filesystem::remove(path);
}

// Full-speed traffic on both ports (SOFs, an IN answered with data and ACK,
// an OUT answered with NAK, a round a millisecond), port 2's rounds within
// port 1's, then a low-speed IN on port 2: each full-speed PID is seen on
// both ports.
void StatReportTwoPorts(capture_test::CCaptureBuilder& b)
{
    constexpr LONGLONG kRound = capture_test::kTicksPerSecond / 1000;
    auto round = [&](int frame) {
        b.Sof(frame, capture_test::kFull);
        b.Transaction(capture_test::kIn, 2, 1, capture_test::kData0, {1, 2, 3}, capture_test::kAck,
                      capture_test::kFull);
        b.Transaction(capture_test::kOut, 2, 2, capture_test::kNak, capture_test::kFull);
        b.Wait(kRound);
    };
    b.SetPort(1);
    for (int i = 0; i < 6; ++i)
        round(100 + i);
    b.SetPort(2);
    b.AdvanceTo(kRound);
    for (int i = 0; i < 3; ++i)
        round(200 + i);
    b.Transaction(capture_test::kIn, 4, 1, capture_test::kData1, {9}, capture_test::kAck, capture_test::kLow);
    b.Finish();
}

// The Packets page with "Port" hidden through its header's context menu:
// the rows of a PID at a speed seen on both ports fold into one, whose
// count is the number of such packets tshark reads from the two ports.
TEST_F(StatisticalReportTest, PacketsPerPidAndSpeedWithThePortHiddenAgreeWithTshark)
{
    const std::string tshark = testsupport::FindProgram("tshark");
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the outside check is skipped";
    // The board's images of the two ports, stored as a RAM-image sample and
    // converted into a trace as Tools > File Conversion converts it.
    capture_test::CCaptureBuilder session;
    StatReportTwoPorts(session);
    {
        CTxtViewerDoc sample;
        CSampleRamImages& images = sample.GetImages();
        images.SetSecondImageWord(1);
        ASSERT_TRUE(session.Install(*images.GetFirstImage(), 1));
        ASSERT_TRUE(session.Install(*images.GetSecondImage(), 2));
        ASSERT_TRUE(session.InstallErrors(*images.GetErrorImage()));
        std::filesystem::create_directories(m_home->Root() / "ram");
        std::filesystem::create_directories(m_home->Root() / "traces");
        ASSERT_TRUE(sample.OnSaveDocument((m_home->Root() / "ram" / "two-ports.smp").string().c_str()));
    }
    const file_conversion::SSampleConversion converted = file_conversion::ConvertFirstSample(
        (m_home->Root() / "ram").string().c_str(), (m_home->Root() / "traces").string().c_str(),
        m_app->GetApplication(), {});
    ASSERT_EQ(converted.outcome, file_conversion::SSampleConversion::Converted);
    m_view = Open(std::filesystem::path(converted.target.str()));
    ASSERT_NE(m_view, nullptr);
    // A converted trace is saved in today's layout when it closes: the
    // close at the end of the test leaves it as it is.
    struct SLeaveUnsaved
    {
        wxDocument* doc;
        ~SLeaveUnsaved() { doc->Modify(false); }
    } leave{m_view->GetDocument()};
    ASSERT_TRUE(Report([&](CReportRangeDlg& dialog) { Click(dialog.FindWindow(wxID_OK)); }));
    ASSERT_TRUE(Frame()->IsReportPaneShown());
    wxNotebook* tabs = Form()->GetTabs();
    int page = -1;
    for (size_t p = 0; p < tabs->GetPageCount(); ++p)
        if (tabs->GetPageText(p) == "Packets")
            page = static_cast<int>(p);
    ASSERT_GE(page, 0);
    ASSERT_TRUE(testsupport::ClickBookTab(tabs, static_cast<size_t>(page)));
    CSTRReportGrid* grid = Form()->GetGrid(page);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return grid->IsShownOnScreen(); }, 5000));
    PumpFor(200);
    auto columnOf = [&](const char* header) {
        for (int c = 0; c < grid->GetNumberCols(); ++c)
            if (grid->GetCellValue(CSTRReportGrid::kHeaderRow, c) == header)
                return c;
        return -1;
    };
    // The rows shown: (type, speed) -> count, and how many rows there are;
    // the totals row has no type.
    using SPacketRows = std::map<std::pair<std::string, std::string>, long>;
    auto rowsShown = [&](size_t& count) {
        SPacketRows rows;
        count = 0;
        const int type = columnOf("Type");
        const int speed = columnOf("Speed");
        const int number = columnOf("Count");
        for (int r = CSTRReportGrid::kFirstDataRow; r < grid->GetNumberRows(); ++r) {
            const std::string name = grid->GetCellValue(r, type).utf8_string();
            if (name.empty())
                continue;
            ++count;
            rows[{name, grid->GetCellValue(r, speed).utf8_string()}] +=
                std::strtol(grid->GetCellValue(r, number).utf8_string().c_str(), nullptr, 10);
        }
        return rows;
    };
    size_t before = 0;
    const SPacketRows unfolded = rowsShown(before);
    const int port = columnOf("Port");
    ASSERT_GE(port, 0);
    const wxRect header = grid->CellToRect(CSTRReportGrid::kHeaderRow, port);
    testsupport::UseDropDownMenu(grid->GetGridWindow(),
                                 grid->CalcScrolledPosition(header.GetPosition()) +
                                     wxPoint(header.width / 2, header.height / 2),
                                 [](wxMenu* menu) -> std::vector<int> {
                                     EXPECT_NE(menu, nullptr);
                                     if (!menu)
                                         return {};
                                     EXPECT_TRUE(menu->IsEnabled(CSTRReportGrid::kHideId));
                                     return {WXK_DOWN, WXK_RETURN};
                                 },
                                 wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return columnOf("Port") < 0; }, 5000)) << "Port is hidden";
    size_t after = 0;
    const SPacketRows folded = rowsShown(after);
    EXPECT_EQ(folded, unfolded) << "a row per PID and speed, counts added up";
    EXPECT_LT(after, before) << "rows of both ports folded";
    EXPECT_EQ(after, folded.size()) << "no PID and speed shown twice";

    // What tshark reads: each port's packets of each speed, dissected as
    // that speed; the PIDs named as the report names them.
    static const std::map<int, std::string> kPidShown = {
        {5, "SOF"},   {8, "Split"},  {9, "Token In"}, {1, "Token Out"}, {13, "Setup"}, {4, "Ping"},
        {3, "Data0"}, {11, "Data1"}, {7, "Data2"},    {15, "MData"},    {2, "ACK"},    {10, "NAK"},
        {6, "NYet"},  {14, "Stall"}, {12, "Preamble"}};
    static const char* const kSpeedShown[] = {"High", "Full", "Low"};
    static const char* const kSpeedDissected[] = {"High-Speed", "Full-Speed", "Low-Speed"};
    SPacketRows theirs;
    for (int p : {1, 2})
        for (int speed = 0; speed < 3; ++speed) {
            std::vector<BYTE> bytes;
            capture_test::CCaptureBuilder::AppendPcapHeader(bytes);
            if (session.AppendPcapRecords(bytes, p, speed) == 0)
                continue;
            const std::filesystem::path pcap =
                m_home->Root() / ("port" + std::to_string(p) + "-" + std::to_string(speed) + ".pcap");
            std::ofstream(pcap, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<std::streamsize>(bytes.size()));
            std::string out;
            ASSERT_EQ(testsupport::RunProgram({tshark, "-n", "-r", pcap.string(), "-T", "fields", "-E", "occurrence=f",
                                               "-e", "usbll.pid", "-o",
                                               std::string("usbll.global_pref_dissect_unknown_speed_as:") +
                                                   kSpeedDissected[speed]},
                                              out),
                      0)
                << out;
            std::istringstream lines(out);
            std::string line;
            while (std::getline(lines, line)) {
                if (line.empty())
                    continue;
                const int pid = static_cast<int>(std::strtol(line.c_str(), nullptr, 0)) & 0x0F;
                ASSERT_TRUE(kPidShown.count(pid)) << line;
                theirs[{kPidShown.at(pid), kSpeedShown[speed]}]++;
            }
        }
    EXPECT_EQ(folded, theirs);
    EXPECT_EQ(theirs.size(), 9u) << "six PIDs at full speed, three at low speed";
}

} // namespace
