// The statistical report form as a user works it: a header click sorts (the
// sort mark drawn, the totals last), a filter cell opens the column's list
// and "Custom" its dialog, a right click hides and formats columns, Down
// stops above the totals, a cell's comment shows once the mouse rests, the
// Setting dialog hides columns and refuses to hide them all, and the
// choices come back from the configuration file the form saves on "X".
#include "platform/MessageBox.h"
#include "statreport/ReportGridModel.h"
#include "statreport/STRDialogs.h"
#include "statreport/STRFormView.h"
#include "support/FrameCommands.h"
#include "support/SmallStatReport.h"
#include "support/TempFolder.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <wx/aui/auibar.h>
#include <wx/checklst.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/popupwin.h>
#include <wx/uiaction.h>

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;

// Works the report form with simulated clicks and keys and reads the outcome from the grid's
// cells, from pixels on the screen and from the report data. Each test gets a frame, a form filled
// with one small page and a temporary folder for the configuration file, so saved choices do not
// reach another test. Input is handled only while the event loop runs, so the helpers pump after
// each action. The page has three data rows, counts 3, 2 and 5, with a totals row of 10 below
// them.
class ReportFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.IsOk());
        m_frame = new wxFrame(nullptr, wxID_ANY, "report", wxPoint(40, 40), wxSize(760, 360));
        m_frame->Show();
        OpenForm();
    }
    void TearDown() override { testsupport::DestroyAndWait(m_frame); }

    // A new form on the frame, filled as the trace's report fills it.
    void OpenForm()
    {
        // A child window is deleted at once, so the frame holds one form again when the new one is
        // made.
        if (m_form)
            m_form->Destroy();
        m_form = new CSTRFormView(m_frame);
        // A frame stretches its only child over its client area on a size event, which is how the
        // new form gets its size.
        m_frame->SendSizeEvent();
        CSTRReportData& data = m_form->GetReportData();
        testsupport::NamePages(data, {{"Packets", 1}});
        // The path is set before OnInitialUpdate. It is the same for each form of a test, so a
        // second form can find what the first one saved.
        data.SetPathNameCfgFile(m_folder.Path("STSReport.cfg").c_str());
        testsupport::FillPortPage(data, 1);
        m_form->OnInitialUpdate();
        m_frame->Layout();
        ASSERT_TRUE(PumpUntil([&] { return Grid() && Grid()->IsShownOnScreen(); }));
        PumpFor(300);
    }
    // Null while there is no form, which lets the wait in OpenForm ask for it at any time.
    CSTRReportGrid* Grid() const { return m_form ? m_form->GetGrid(0) : nullptr; }
    wxPoint CellCentre(int row, int col) const
    {
        // The cell rectangle ignores scrolling, so it is shifted by the scroll position and then
        // turned into a screen point for the simulator.
        const wxRect cell = Grid()->CellToRect(row, col);
        return Grid()->GetGridWindow()->ClientToScreen(Grid()->CalcScrolledPosition(cell.GetPosition()) +
                                                       wxPoint(cell.width / 2, cell.height / 2));
    }
    void ClickCell(int row, int col, int button = wxMOUSE_BTN_LEFT)
    {
        wxUIActionSimulator sim;
        // The simulator clicks wherever the pointer is, so it is moved there and given time to
        // arrive first.
        sim.MouseMove(CellCentre(row, col));
        PumpFor(50);
        sim.MouseClick(button);
        PumpFor(300);
    }
    // The texts of a grid column from the first data row down.
    std::vector<std::string> Column(int gridCol) const
    {
        std::vector<std::string> texts;
        // Runs to the last row, so the totals are the last text in the result.
        for (int r = CSTRReportGrid::kFirstDataRow; r < Grid()->GetNumberRows(); ++r)
            texts.push_back(Grid()->GetCellValue(r, gridCol).utf8_string());
        return texts;
    }
    std::vector<std::string> Headers() const
    {
        std::vector<std::string> texts;
        // The grid's last column is left out, so five headers mean six grid columns.
        for (int c = 0; c + 1 < Grid()->GetNumberCols(); ++c)
            texts.push_back(Grid()->GetCellValue(CSTRReportGrid::kHeaderRow, c).utf8_string());
        return texts;
    }
    // How many pixels of the cell on screen have about this colour.
    int PixelsOf(int row, int col, const wxColour& colour) const
    {
        const wxRect cell = Grid()->CellToRect(row, col);
        const wxRect screen(Grid()->GetGridWindow()->ClientToScreen(Grid()->CalcScrolledPosition(cell.GetPosition())),
                            cell.GetSize());
        // Reads the real screen, so anything lying over the cell is counted as well.
        const wxImage image = testsupport::CaptureScreen(screen);
        int found = 0;
        const unsigned char* p = image.GetData();
        // The image holds three bytes per pixel, red, green and blue. Each channel may differ by
        // up to 11, so a colour value of 40 accepts 29 to 51.
        for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, p += 3)
            if (std::abs(p[0] - colour.Red()) < 12 && std::abs(p[1] - colour.Green()) < 12 &&
                std::abs(p[2] - colour.Blue()) < 12)
                ++found;
        return found;
    }
    // Opens a column's context menu with a right click on its header and
    // types the keys that look gives.
    void ContextMenu(int gridCol, const std::function<std::vector<int>(wxMenu*)>& look)
    {
        const wxRect cell = Grid()->CellToRect(CSTRReportGrid::kHeaderRow, gridCol);
        testsupport::UseDropDownMenu(Grid()->GetGridWindow(),
                                     Grid()->CalcScrolledPosition(cell.GetPosition()) +
                                         wxPoint(cell.width / 2, cell.height / 2),
                                     look, wxMOUSE_BTN_RIGHT);
    }

    testsupport::TempFolder m_folder;
    wxFrame* m_frame = nullptr;
    CSTRFormView* m_form = nullptr;
};

TEST_F(ReportFormTest, AHeaderClickSortsWithItsMarkAndTheTotalsStayLast)
{
    using Texts = std::vector<std::string>;
    EXPECT_EQ(Headers(), (Texts{"Type", "Port", "Duration Time", "Count", "Percent"}));
    EXPECT_EQ(Column(3), (Texts{"3", "2", "5", "10"}));
    const wxColour mark(40, 40, 40);
    // No pixel has the mark's colour before the first click, so the ones counted later come from
    // the mark.
    EXPECT_EQ(PixelsOf(CSTRReportGrid::kHeaderRow, 3, mark), 0);

    ClickCell(CSTRReportGrid::kHeaderRow, 3);
    // The first click sorts downwards and the second upwards; 10 stays last both times although it
    // is the largest value.
    EXPECT_EQ(Column(3), (Texts{"5", "3", "2", "10"}));
    // A lower bound and not an exact count, as the number of matching pixels depends on how the
    // mark is drawn.
    EXPECT_GT(PixelsOf(CSTRReportGrid::kHeaderRow, 3, mark), 8) << "the sort mark is drawn";
    EXPECT_EQ(PixelsOf(CSTRReportGrid::kHeaderRow, 2, mark), 0);
    ClickCell(CSTRReportGrid::kHeaderRow, 3);
    EXPECT_EQ(Column(3), (Texts{"2", "3", "5", "10"}));
    // The totals are drawn in their own colour.
    EXPECT_GT(PixelsOf(CSTRReportGrid::kFirstDataRow + 3, 3, wxColour(168, 0, 168)), 3);
}

TEST_F(ReportFormTest, AFilterCellOpensTheColumnsListAndCustomItsDialog)
{
    using Texts = std::vector<std::string>;
    ClickCell(CSTRReportGrid::kFilterRow, 0);
    CInPlaceList* list = Grid()->GetInPlaceList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 4u);
    EXPECT_EQ(list->GetString(1), "Custom");
    EXPECT_EQ(list->GetString(3), "IN");
    wxUIActionSimulator sim;
    PumpFor(300);
    // End goes to the last entry, "IN".
    for (int key : {WXK_END, WXK_RETURN}) {
        sim.Char(key);
        PumpFor(200);
    }
    // The result of the wait is not used; the check after it reports a timeout with the text the
    // cell really has.
    PumpUntil([&] { return Grid()->GetCellValue(CSTRReportGrid::kFilterRow, 0) == "IN"; });
    EXPECT_EQ(Grid()->GetCellValue(CSTRReportGrid::kFilterRow, 0), "IN");
    // The totals are worked out again for the rows that are left, so one row of 5 gives a total of
    // 5.
    EXPECT_EQ(Column(3), (Texts{"5", "5"})) << "the IN row and its totals";
    EXPECT_GT(PixelsOf(CSTRReportGrid::kFilterRow, 0, wxColour(200, 0, 0)), 8) << "the filtered mark";

    // "Custom": the dialog lists the values; OUT alone kept.
    const bool ran = testsupport::WithModalDialog<CSTRCustomFilterDlg>(
        [&](CSTRCustomFilterDlg& dialog) {
            wxCheckListBox* values = dialog.GetList();
            ASSERT_EQ(values->GetCount(), 2u);
            EXPECT_EQ(values->GetString(0), "IN");
            values->Check(0, false);
            testsupport::ClickControl(dialog.FindWindow(wxID_OK));
        },
        [&] {
            ClickCell(CSTRReportGrid::kFilterRow, 0);
            ASSERT_NE(Grid()->GetInPlaceList(), nullptr);
            PumpFor(300);
            // The first entry, then the next: "Custom".
            for (int key : {WXK_HOME, WXK_DOWN, WXK_RETURN}) {
                sim.Char(key);
                PumpFor(200);
            }
        },
        20000);
    ASSERT_TRUE(ran);
    PumpFor(200);
    EXPECT_EQ(Grid()->GetCellValue(CSTRReportGrid::kFilterRow, 0), "Custom");
    // The custom choice replaces the earlier filter: with IN unticked, the rows 3 and 2 remain and
    // add up to 5.
    EXPECT_EQ(Column(3), (Texts{"3", "2", "5"}));
}

TEST_F(ReportFormTest, ARightClickHidesAColumnFoldingItsRowsAndRefusesTheLastKeyColumn)
{
    using Texts = std::vector<std::string>;
    ContextMenu(1, [](wxMenu* menu) -> std::vector<int> {
        EXPECT_NE(menu, nullptr);
        if (!menu)
            return {};
        EXPECT_TRUE(menu->IsEnabled(CSTRReportGrid::kHideId));
        EXPECT_EQ(menu->FindItem(CSTRReportGrid::kUnhideAllId), nullptr) << "nothing hidden yet";
        // Down goes to the first entry, which hides the column, and Enter chooses it.
        return {WXK_DOWN, WXK_RETURN};
    });
    PumpUntil([&] { return Headers().size() == 4; });
    EXPECT_EQ(Headers(), (Texts{"Type", "Duration Time", "Count", "Percent"}));
    // Count has moved from grid column 3 to 2. Without Port the OUT rows 3 and 2 share the same
    // key and become 5, beside the IN row of 5.
    EXPECT_EQ(Column(2), (Texts{"5", "5", "10"})) << "the OUT rows folded into one";
    // Percentages follow the folded rows: 5 of 10 is 50.00.
    EXPECT_EQ(Column(3), (Texts{"50.00", "50.00", "100.00"}));

    ContextMenu(0, [](wxMenu* menu) -> std::vector<int> {
        EXPECT_NE(menu, nullptr);
        if (!menu)
            return {};
        EXPECT_FALSE(menu->IsEnabled(CSTRReportGrid::kHideId)) << "Type is the last key column";
        // The id is the first unhide id plus the column's own number, 1 for Port, and does not
        // depend on its place in the shown grid.
        EXPECT_NE(menu->FindItem(CSTRReportGrid::kUnhideFirstId + 1), nullptr) << "Port can be shown again";
        EXPECT_NE(menu->FindItem(CSTRReportGrid::kUnhideAllId), nullptr);
        // Closes the menu without choosing, so the four headers must still be there afterwards.
        return {WXK_ESCAPE};
    });
    EXPECT_EQ(Headers().size(), 4u);
}

TEST_F(ReportFormTest, TheFormatMenuShowsAColumnInHexadecimal)
{
    using Texts = std::vector<std::string>;
    ContextMenu(1, [](wxMenu* menu) -> std::vector<int> {
        EXPECT_NE(menu, nullptr);
        if (!menu)
            return {};
        wxMenuItem* decimal = menu->FindItem(CSTRReportGrid::kDecimalId);
        EXPECT_TRUE(decimal && decimal->IsChecked()) << "a column as filled counts as decimal";
        // Hide, Format, into its menu (Hex first), choose.
        return {WXK_DOWN, WXK_DOWN, WXK_RIGHT, WXK_RETURN};
    });
    PumpUntil([&] { return Grid()->GetCellValue(CSTRReportGrid::kFirstDataRow, 1) == "0x01"; });
    // The totals row has no port, so its cell stays blank and gets no hexadecimal zero.
    EXPECT_EQ(Column(1), (Texts{"0x01", "0x02", "0x01", ""}));
    // The format is kept in the page's column item, not only in the text the grid shows.
    EXPECT_EQ(m_form->GetReportData().GetReportData().GetPage(0)->GetCloumnItem(1)->m_nDisplayFormat,
              strgrid::kFormatHex);
}

TEST_F(ReportFormTest, DownStopsAboveTheTotalsAndEachRowItPassesIsPicked)
{
    ClickCell(CSTRReportGrid::kFirstDataRow, 3);
    // The selected index counts data rows from 0, so the header and filter rows above are not part
    // of it.
    EXPECT_EQ(m_form->GetReportData().GetSelectedRowIndex(), 0);
    EXPECT_TRUE(m_form->IsLinkEnabled());
    wxUIActionSimulator sim;
    for (int key : {WXK_TAB, WXK_DOWN, WXK_DOWN, WXK_TAB}) {
        sim.Char(key);
        PumpFor(120);
    }
    // Two Downs from row 0 reach row 2, the last one above the totals; the Tabs leave the row as
    // it is.
    EXPECT_EQ(Grid()->GetGridCursorRow(), CSTRReportGrid::kFirstDataRow + 2);
    EXPECT_EQ(m_form->GetReportData().GetSelectedRowIndex(), 2);
    EXPECT_EQ(m_form->GetLinkMaximum(), 5);
    sim.Char(WXK_UP);
    PumpFor(150);
    EXPECT_EQ(m_form->GetReportData().GetSelectedRowIndex(), 1);
}

TEST_F(ReportFormTest, ACellsCommentShowsOnceTheMouseRests)
{
    wxUIActionSimulator sim;
    // Row 3 of the data area is the totals row, and column 3 is Count.
    sim.MouseMove(CellCentre(CSTRReportGrid::kFirstDataRow + 3, 3));
    PumpFor(20);
    // A second move of one pixel stays inside the cell, so the grid sees motion there before the
    // mouse rests.
    sim.MouseMove(CellCentre(CSTRReportGrid::kFirstDataRow + 3, 3) + wxPoint(1, 0));
    ASSERT_TRUE(PumpUntil([&] { return Grid()->GetTipWindow() != nullptr; }));
    EXPECT_EQ(Grid()->GetTipText(), "Total Count");
    EXPECT_TRUE(Grid()->GetTipWindow()->IsShownOnScreen());
    sim.MouseMove(CellCentre(CSTRReportGrid::kFirstDataRow, 1));
    PumpFor(50);
    EXPECT_EQ(Grid()->GetTipWindow(), nullptr) << "the tip goes with the mouse";
}

TEST_F(ReportFormTest, TheSettingDialogHidesColumnsAndTheFileBringsThemBack)
{
    using Texts = std::vector<std::string>;
    // Takes the place of the real message boxes before the dialog opens, so the refusal is
    // recorded and no box waits for an answer.
    platform::ScriptedMessageBoxes boxes;
    const bool ran = testsupport::WithModalDialog<CSTRSettingDlg>(
        [&](CSTRSettingDlg& dialog) {
            EXPECT_EQ(dialog.GetItems()->GetCount(), 2u);
            EXPECT_EQ(dialog.GetReports()->GetCount(), 3u);
            // "Reset All" and OK are refused, and the dialog stays.
            testsupport::ClickControl(dialog.FindWindow(CSTRSettingDlg::kResetAllId));
            testsupport::ClickControl(dialog.FindWindow(wxID_OK));
            // One box for two clicks: clearing the ticks is silent, and the refusal comes with OK.
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().text, strgrid::CSettingChoices::kPageRefusal);
            EXPECT_TRUE(dialog.IsShownOnScreen());
            // Ticks everything again, so that the one column unticked below is the only
            // difference.
            testsupport::ClickControl(dialog.FindWindow(CSTRSettingDlg::kCheckAllId));
            // Space on "Port" unticks it.
            wxCheckListBox* items = dialog.GetItems();
            // Simulated keys go to the focused window, so the list needs the focus first.
            items->SetFocus();
            PumpFor(100);
            wxUIActionSimulator keys;
            // The casts give the braces one element type, since the key codes are an enum and the
            // space is a char. Home and Down lead to entry 1, "Port".
            for (int key : {int(WXK_HOME), int(WXK_DOWN), int(' ')}) {
                keys.Char(key);
                PumpFor(150);
            }
            EXPECT_FALSE(items->IsChecked(1));
            testsupport::ClickControl(dialog.FindWindow(wxID_OK));
        },
        [&] { EXPECT_TRUE(testsupport::ClickTool(m_form->GetToolBar(), CSTRFormView::kSettingId)); }, 20000);
    ASSERT_TRUE(ran);
    PumpFor(200);
    EXPECT_EQ(Headers(), (Texts{"Type", "Duration Time", "Count", "Percent"}));

    // "X" saves the choice; the next report of these pages shows it.
    testsupport::ClickControl(m_form->FindWindow(CSTRFormView::kCloseId));
    const std::string path = m_folder.Path("STSReport.cfg");
    // Checked before the form is opened again, so a missing file is told apart from a form that
    // ignores it.
    ASSERT_TRUE(std::ifstream(path).good());
    OpenForm();
    // The new form was filled with all columns again, so Port can be absent only because of the
    // saved choice.
    EXPECT_EQ(Headers(), (Texts{"Type", "Duration Time", "Count", "Percent"}));
}

} // namespace
