// The statistical report as a user gets it: Report > Statistical Report
// over the example trace asks for the range, shows the report below the
// trace one tab per page (read back from the screen), and the same command
// hides it again; a click on a row's count moves the X cursor to the row's
// first item, the form's buttons to its other items, and its "X" closes
// it; a reversed item range gives the swapped range's report; item numbers
// run from 0 to the count minus 1, as the trace shows them.
#include "app/search/ReportRangeDlg.h"
#include "app/viewer/TraceViewMenus.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/TransfersView.h"
#include "app/viewer/TransfersViewChildFrame.h"
#include "platform/MessageBox.h"
#include "statreport/STRDialogs.h"
#include "statreport/STRFormView.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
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

} // namespace
