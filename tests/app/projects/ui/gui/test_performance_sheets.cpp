// The performance projects' windows as the user reaches them: Configuration
// > Advance Mode and Alt+F10 (a new advanced performance project),
// Configuration > Easy Mode and Alt+F2 (a new easy one), Run > Advanced
// Performance Analyzer Project (the last one saved). Their sheets' tabs in
// order, the page the project remembers, the Expressions tab driven by real
// keys and clicks (Ctrl+A, Ctrl+I, the operator buttons, the variable list,
// the expression dialog on a double click), and the easy project's kinds
// and items. File > Import Program From .SMP File and File > Print through
// the advanced window, each tab printing itself.
#include "app/analysis/PAExpressionList.h"
#include "app/capture/TransferList.h"
#include "app/exerciser/ui/AnalExrSplitsPage.h"
#include "app/exerciser/ui/ExrProgramPane.h"
#include "app/model/USBTransfer.h"
#include "app/projects/ui/PacketsPage.h"
#include "app/sequencer/ui/PacketsBorder.h"
#include "app/shell/GtkSupport.h"
#include "app/viewer/ItemClipboard.h"
#include "platform/Clipboard.h"
#include "app/controls/CheckControls.h"
#include "app/projects/capture/AnalAdvPADoc.h"
#include "app/projects/capture/AnalPADoc.h"
#include "app/projects/ui/AnalExpsPage.h"
#include "app/projects/ui/AnalPAFormViews.h"
#include "app/projects/ui/AnalPASheets.h"
#include "app/projects/ui/PAExpressionDlgs.h"
#include "app/projects/ui/PerfSettingPages.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/ScriptedTraceFile.h"
#include "support/TempFolder.h"
#include "support/SystemPrintDialog.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <wx/button.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ChooseMenu;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;

// A list box line's rectangle in its client area, found by hit tests.
wxRect PerfSheetLineRect(wxListBox* list, int line)
{
    int top = -1, bottom = -1;
    for (int y = 0; y < list->GetClientSize().y; ++y)
        if (list->HitTest(wxPoint(list->GetClientSize().x / 2, y)) == line) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    return top < 0 ? wxRect() : wxRect(0, top, list->GetClientSize().x, bottom - top + 1);
}

void PerfSheetDoubleClickLine(wxListBox* list, int line)
{
    const wxRect rect = PerfSheetLineRect(list, line);
    ASSERT_FALSE(rect.IsEmpty());
    wxUIActionSimulator sim;
    sim.MouseMove(list->ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2)));
    PumpFor(60);
    sim.MouseDblClick();
    PumpFor(200);
}

// The screen point of a grid cell's centre.
wxPoint PerfSheetCellCentre(wxGrid* grid, int row, int column)
{
    grid->MakeCellVisible(row, column);
    const wxRect cell = grid->CellToRect(row, column);
    int x = 0, y = 0;
    grid->CalcScrolledPosition(cell.x + cell.width / 2, cell.y + cell.height / 2, &x, &y);
    return grid->GetGridWindow()->ClientToScreen(wxPoint(x, y));
}

// Pixels of a grid cell near a colour.
int PerfSheetCellPixels(wxGrid* grid, int row, int column, const wxColour& colour)
{
    grid->MakeCellVisible(row, column);
    grid->ForceRefresh();
    PumpFor(200);
    const wxRect cell = grid->CellToRect(row, column);
    int x = 0, y = 0;
    grid->CalcScrolledPosition(cell.x, cell.y, &x, &y);
    const wxPoint at = grid->GetGridWindow()->ClientToScreen(wxPoint(x, y));
    const wxImage image = testsupport::CaptureScreen(wxRect(at, cell.GetSize()).Deflate(4));
    const unsigned char* px = image.GetData();
    int count = 0;
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, px += 3)
        if (std::abs(px[0] - colour.Red()) <= 40 && std::abs(px[1] - colour.Green()) <= 40 &&
            std::abs(px[2] - colour.Blue()) <= 40)
            ++count;
    return count;
}

// Pixels of a list line on screen: the dark ones (text drawn black) and the
// mid-grey ones (text drawn greyed).
struct SPerfSheetLineInk
{
    int dark = 0;
    int grey = 0;
};
SPerfSheetLineInk PerfSheetLineInk(wxListBox* list, int line)
{
    SPerfSheetLineInk ink;
    const wxRect rect = PerfSheetLineRect(list, line);
    if (rect.IsEmpty())
        return ink;
    const wxImage image = testsupport::CaptureScreen(wxRect(list->ClientToScreen(rect.GetTopLeft()), rect.GetSize()));
    const unsigned char* px = image.GetData();
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, px += 3) {
        const int high = std::max({px[0], px[1], px[2]}), low = std::min({px[0], px[1], px[2]});
        if (high < 90)
            ++ink.dark;
        else if (high - low < 20 && low >= 110 && high <= 190)
            ++ink.grey;
    }
    return ink;
}

class PerformanceSheetWindow : public testsupport::CScriptedShellTest
{
protected:
    template <class Doc>
    std::vector<Doc*> Projects() const
    {
        std::vector<Doc*> found;
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (auto* project = dynamic_cast<Doc*>(doc))
                found.push_back(project);
        return found;
    }

    // The one window of a document class, once its sheet shows its pages.
    template <class Doc, class View>
    View* AwaitView()
    {
        View* view = nullptr;
        PumpUntil([&] {
            const auto projects = Projects<Doc>();
            view = projects.size() == 1 ? dynamic_cast<View*>(projects[0]->GetFirstView()) : nullptr;
            return view && view->GetSheet() && view->GetSheet()->IsShownOnScreen() &&
                   view->GetSheet()->GetPageCount() > 0 && view->GetSheet()->GetClientSize().y > 100;
        });
        PumpFor(300);
        return view;
    }

    // A mode by its menu, then the New key of its performance project.
    bool PressNewKey(const char* mode, int key)
    {
        if (!ChooseMenu(m_frame, {"Configuration", mode}))
            return false;
        m_frame->Raise();
        m_frame->SetFocus();
        PumpFor(150);
        wxUIActionSimulator sim;
        sim.Char(key, wxMOD_ALT);
        return true;
    }

    CAnalAdvPAFormView* NewAdvancedProject()
    {
        if (!PressNewKey("Advance Mode", WXK_F10))
            return nullptr;
        return AwaitView<CAnalAdvPADoc, CAnalAdvPAFormView>();
    }

    // A real click on a page's tab; true once that page is the active one.
    bool ClickTab(CPerfSheet* sheet, int kind)
    {
        const auto& kinds = sheet->GetPageKinds();
        const auto at = std::find(kinds.begin(), kinds.end(), kind);
        if (at == kinds.end() || !testsupport::ClickBookTab(sheet, static_cast<size_t>(at - kinds.begin())))
            return false;
        return PumpUntil([&] { return sheet->GetActivePageKind() == kind; });
    }

    static std::vector<wxString> Tabs(CPerfSheet* sheet)
    {
        std::vector<wxString> tabs;
        for (size_t i = 0; i < sheet->GetPageCount(); ++i)
            tabs.push_back(sheet->GetPageText(i));
        return tabs;
    }
};

// Alt+F10 in Advance Mode: the advanced sheet's six tabs in their order,
// the Packet tab first active for a new project. A click on "Performance
// Options" is remembered: File > Save As writes the project, the program
// keeps it as the last advanced performance project, and Run > Advanced
// Performance Analyzer Project opens it on that tab again after the window
// was closed.
TEST_F(PerformanceSheetWindow, AltF10OpensTheAdvancedSheetAndItsLastPageComesBack)
{
    CAnalAdvPAFormView* view = NewAdvancedProject();
    ASSERT_NE(view, nullptr);
    CAnalAdvPASheet* sheet = view->GetSheet();
    EXPECT_EQ(Tabs(sheet), (std::vector<wxString>{"Packet", "Exerciser Program", "Expressions", "Performance Options",
                                                  "Settings", "Project Note"}));
    EXPECT_EQ(sheet->GetActivePage(), pasheet::AdvPackets);
    EXPECT_FALSE(view->GetProject()->IsModified());

    ASSERT_TRUE(ClickTab(sheet, pasheet::AdvPerformanceOptions));
    auto* options = dynamic_cast<CAnalAdvPASettingPage*>(sheet->GetPageWindow(pasheet::AdvPerformanceOptions));
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->IsShownOnScreen());
    EXPECT_EQ(view->GetProject()->GetSettings().m_dwProjectWord, 3u);

    const fs::path file = m_home->Root() / "rates.app";
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) {
        testsupport::AcceptName(chooser, file.parent_path().string(), file.filename().string());
    });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Save As..."}));
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(file); }));
    PumpFor(200);
    EXPECT_EQ(std::string(m_app->GetApplication()->GetSettings().m_strLastAdvancedPerformance.c_str()),
              file.string());

    ASSERT_TRUE(ChooseMenu(m_frame, {"Window", "Close All"}));
    ASSERT_TRUE(PumpUntil([&] { return Projects<CAnalAdvPADoc>().empty(); }));
    PumpFor(300);

    ASSERT_TRUE(ChooseMenu(m_frame, {"Run", "Advanced Performance Analyzer Project"}));
    CAnalAdvPAFormView* again = AwaitView<CAnalAdvPADoc, CAnalAdvPAFormView>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetProject()->GetFilename().utf8_string(), file.string());
    EXPECT_EQ(again->GetSheet()->GetActivePage(), pasheet::AdvPerformanceOptions);
    EXPECT_TRUE(again->GetSheet()->GetPageWindow(pasheet::AdvPerformanceOptions)->IsShownOnScreen());
}

// The Expressions tab: Ctrl+A adds "New Expr"; the variable list's double
// clicks and the operator buttons build an expression in its row, drawn in
// black once complete; a second Ctrl+A and "(" start another row, and
// Ctrl+I puts an empty row before it. A double click on the first row
// opens the expression dialog, whose new name comes back to the row.
TEST_F(PerformanceSheetWindow, ExpressionsTabByKeysButtonsAndTheDialog)
{
    CAnalAdvPAFormView* view = NewAdvancedProject();
    ASSERT_NE(view, nullptr);
    CAnalAdvPASheet* sheet = view->GetSheet();
    CPAExpressionList& list = view->GetProject()->GetSettings().m_expressions;
    ASSERT_TRUE(ClickTab(sheet, pasheet::AdvExpressions));
    auto* page = dynamic_cast<CAnalExpsPage*>(sheet->GetPageWindow(pasheet::AdvExpressions));
    ASSERT_NE(page, nullptr);
    wxGrid* grid = page->GetGrid();
    wxListBox* names = page->GetNames();
    ASSERT_EQ(names->GetCount(), 9u);
    const wxString first = names->GetString(0), second = names->GetString(1);

    ClickControl(grid->GetGridWindow());
    wxUIActionSimulator sim;
    sim.Char('A', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 1; }));
    EXPECT_EQ(grid->GetCellValue(0, 0), "New Expr");
    EXPECT_TRUE(view->GetProject()->IsModified());

    auto button = [&](int id) { ClickControl(page->FindWindow(id)); };
    for (int id : {CAnalExpsPage::ID_PLUS, CAnalExpsPage::ID_TIMES, CAnalExpsPage::ID_OPEN, CAnalExpsPage::ID_MINUS,
                   CAnalExpsPage::ID_CLOSE, CAnalExpsPage::ID_DIVIDE})
        button(id);
    const wxString built = "+*(-)/";
    ASSERT_EQ(grid->GetCellValue(0, 1), built);
    EXPECT_EQ(wxString::FromUTF8(list.GetExpressionText(0).c_str()), built);
    EXPECT_GT(PerfSheetCellPixels(grid, 0, 1, *wxRED), 10) << "a text the check refuses is red";

    // A second row holding "(", then Ctrl+I on it: an empty row before it.
    ClickControl(grid->GetGridWindow());
    sim.Char('A', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 2; }));
    ASSERT_EQ(grid->GetGridCursorRow(), 1);
    button(CAnalExpsPage::ID_OPEN);
    ASSERT_EQ(grid->GetCellValue(1, 1), "(");
    testsupport::ClickAtScreen(PerfSheetCellCentre(grid, 1, 0));
    sim.Char('I', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 3; }));
    ASSERT_EQ(list.GetExpressionCount(), 3);
    EXPECT_EQ(grid->GetCellValue(1, 1), "");
    EXPECT_EQ(grid->GetCellValue(2, 1), "(");
    EXPECT_EQ(list.GetExpressionText(2), "(");
    EXPECT_EQ(wxString::FromUTF8(list.GetExpressionText(0).c_str()), built);

    // A real double click on the first row's name: the dialog shows the
    // row, and its OK takes the new name.
    const bool ran = testsupport::WithModalDialog<CPAExpressionDlg>(
        [&](CPAExpressionDlg& dialog) {
            auto* name = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CPAExpressionDlg::ID_NAME));
            auto* text = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CPAExpressionDlg::ID_EXPRESSION));
            ASSERT_NE(name, nullptr);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(name->GetValue(), "New Expr");
            EXPECT_EQ(text->GetValue(), built);
            ASSERT_TRUE(testsupport::TypeIntoField(name, "Mix"));
            ClickControl(dialog.FindWindow(wxID_OK));
        },
        [&] {
            wxUIActionSimulator mouse;
            mouse.MouseMove(PerfSheetCellCentre(grid, 0, 0));
            PumpFor(60);
            mouse.MouseDblClick();
        });
    ASSERT_TRUE(ran);
    EXPECT_EQ(grid->GetCellValue(0, 0), "Mix");
    EXPECT_EQ(list.GetExpressionName(0), "Mix");
    EXPECT_EQ(wxString::FromUTF8(list.GetExpressionText(0).c_str()), built);
}

// A real double click on a line of the variable list adds that name to the
// current row's expression, after the operator the buttons put there.
TEST_F(PerformanceSheetWindow, AVariableDoubleClickedJoinsTheExpression)
{
    CAnalAdvPAFormView* view = NewAdvancedProject();
    ASSERT_NE(view, nullptr);
    CAnalAdvPASheet* sheet = view->GetSheet();
    ASSERT_TRUE(ClickTab(sheet, pasheet::AdvExpressions));
    auto* page = dynamic_cast<CAnalExpsPage*>(sheet->GetPageWindow(pasheet::AdvExpressions));
    ASSERT_NE(page, nullptr);
    wxGrid* grid = page->GetGrid();
    wxListBox* names = page->GetNames();
    ASSERT_TRUE(PumpUntil([&] { return names->IsShownOnScreen() && names->GetClientSize().y > 40; }));
    ClickControl(grid->GetGridWindow());
    wxUIActionSimulator sim;
    sim.Char('A', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 1; }));

    const wxString first = names->GetString(0), second = names->GetString(1);
    PerfSheetDoubleClickLine(names, 1);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetCellValue(0, 1) == second; })) << grid->GetCellValue(0, 1);
    ClickControl(page->FindWindow(CAnalExpsPage::ID_PLUS));
    PerfSheetDoubleClickLine(names, 0);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetCellValue(0, 1) == second + "+" + first; }))
        << grid->GetCellValue(0, 1);
    CPAExpressionList& list = view->GetProject()->GetSettings().m_expressions;
    EXPECT_EQ(wxString::FromUTF8(list.GetExpressionText(0).c_str()), second + "+" + first);
    EXPECT_GT(list.CheckExpression(list.GetExpressionText(0)), 0);
}

// Alt+F2 in Easy Mode: the easy sheet's four tabs; the Performance Options
// tab's kind radio and item check box, clicked, choose the measurement and
// show its formula; the exerciser program page is the easy command list's.
TEST_F(PerformanceSheetWindow, AltF2OpensTheEasySheetWhoseItemIsChosenByClicks)
{
    ASSERT_TRUE(PressNewKey("Easy Mode", WXK_F2));
    CAnalPAFormView* view = AwaitView<CAnalPADoc, CAnalPAFormView>();
    ASSERT_NE(view, nullptr);
    CAnalPASheet* sheet = view->GetSheet();
    EXPECT_EQ(Tabs(sheet), (std::vector<wxString>{"Performance Options", "Exerciser Program", "Settings",
                                                  "Project Note"}));
    EXPECT_EQ(sheet->GetActivePage(), pasheet::EasyPerformanceOptions);
    CAnalPASettings& settings = view->GetProject()->GetSettings();

    auto* page = dynamic_cast<CAnalPASettingPage*>(sheet->GetPageWindow(pasheet::EasyPerformanceOptions));
    ASSERT_NE(page, nullptr);
    ClickControl(page->FindWindow(CAnalPASettingPage::kKindRadios[2]));
    ASSERT_TRUE(PumpUntil([&] { return settings.m_nCategory == 2; }));
    CCheckListBoxEx* items = page->GetItems();
    ASSERT_EQ(items->GetCount(), 5u);
    EXPECT_EQ(items->GetString(1), "Nak");
    const wxRect rect = PerfSheetLineRect(items, 1);
    ASSERT_FALSE(rect.IsEmpty());
    testsupport::ClickAtScreen(items->ClientToScreen(wxPoint(rect.x + 10, rect.y + rect.height / 2)));
    ASSERT_TRUE(PumpUntil([&] { return items->IsChecked(1); }));
    EXPECT_EQ(settings.m_selectedItems, (std::vector<DWORD>{1}));
    EXPECT_TRUE(page->GetFormula()->GetLabel().StartsWith("Number Of Nak Packets / Number Of All Handshake Packets"));
    EXPECT_FALSE(items->IsLineEnabled(0));
    EXPECT_TRUE(view->GetProject()->IsModified());

    ASSERT_TRUE(ClickTab(sheet, pasheet::EasyExerciserProgram));
    EXPECT_EQ(settings.m_dwProjectWord, 1u);
    EXPECT_NE(sheet->GetPageWindow(pasheet::EasyExerciserProgram), nullptr);
}

// The Performance Options tab lists every expression the Expressions tab
// holds, and greys the line of one a run cannot evaluate: typed through the
// expression dialog, a plain name is drawn black and its box takes a click
// (written back once the list loses the focus); one nested 33 parentheses
// deep, more than a run evaluates, is drawn grey and its box keeps its mark.
TEST_F(PerformanceSheetWindow, AnExpressionARunCannotEvaluateIsListedGreyed)
{
    CAnalAdvPAFormView* view = NewAdvancedProject();
    ASSERT_NE(view, nullptr);
    CAnalAdvPASheet* sheet = view->GetSheet();
    CPAExpressionList& list = view->GetProject()->GetSettings().m_expressions;
    ASSERT_TRUE(ClickTab(sheet, pasheet::AdvExpressions));
    auto* page = dynamic_cast<CAnalExpsPage*>(sheet->GetPageWindow(pasheet::AdvExpressions));
    ASSERT_NE(page, nullptr);
    wxGrid* grid = page->GetGrid();
    const std::string variable = page->GetNames()->GetString(0).utf8_string();
    const std::string deep = std::string(33, '(') + variable + std::string(33, ')');
    ClickControl(grid->GetGridWindow());
    wxUIActionSimulator sim;
    sim.Char('A', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 1; }));
    sim.Char('A', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 2; }));
    for (int row = 0; row < 2; ++row) {
        const std::string text = row == 0 ? variable : deep;
        const bool ran = testsupport::WithModalDialog<CPAExpressionDlg>(
            [&](CPAExpressionDlg& dialog) {
                auto* field = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CPAExpressionDlg::ID_EXPRESSION));
                ASSERT_NE(field, nullptr);
                ASSERT_TRUE(testsupport::TypeIntoField(field, text));
                ClickControl(dialog.FindWindow(wxID_OK));
            },
            [&] {
                wxUIActionSimulator mouse;
                mouse.MouseMove(PerfSheetCellCentre(grid, row, 0));
                PumpFor(60);
                mouse.MouseDblClick();
            });
        ASSERT_TRUE(ran);
        ASSERT_EQ(list.GetExpressionText(row).str(), text);
    }
    EXPECT_GT(list.ValidateExpression(list.GetExpressionText(1)), 0);
    EXPECT_LE(list.CheckExpression(list.GetExpressionText(1)), 0);

    ASSERT_TRUE(ClickTab(sheet, pasheet::AdvPerformanceOptions));
    auto* options = dynamic_cast<CAnalAdvPASettingPage*>(sheet->GetPageWindow(pasheet::AdvPerformanceOptions));
    ASSERT_NE(options, nullptr);
    CCheckListBoxEx* lines = options->GetExpressionList();
    ASSERT_TRUE(PumpUntil([&] { return lines->GetCount() == 2 && lines->IsShownOnScreen(); }));
    EXPECT_EQ(lines->GetString(0).utf8_string(), "New Expr: " + variable);
    EXPECT_EQ(lines->GetString(1).utf8_string(), "New Expr: " + deep);
    EXPECT_TRUE(lines->IsLineEnabled(0));
    EXPECT_FALSE(lines->IsLineEnabled(1));
    lines->Refresh();
    lines->Update();
    PumpFor(200);
    const SPerfSheetLineInk plain = PerfSheetLineInk(lines, 0), greyed = PerfSheetLineInk(lines, 1);
    testsupport::SaveWindowCapture(options, "perf-options-greyed-line.png");
    EXPECT_GT(plain.dark, 30) << "the plain expression's text is black";
    EXPECT_LT(greyed.dark, 5) << "nothing of the deep expression's line is black";
    EXPECT_GT(greyed.grey, 30) << "the deep expression's text is grey";

    // A click on each line's box: the plain one turns, the greyed one not.
    const bool wasOn[2] = {lines->IsChecked(0), lines->IsChecked(1)};
    for (int line = 0; line < 2; ++line) {
        const wxRect rect = PerfSheetLineRect(lines, line);
        ASSERT_FALSE(rect.IsEmpty());
        testsupport::ClickAtScreen(lines->ClientToScreen(wxPoint(rect.x + 10, rect.y + rect.height / 2)));
    }
    ASSERT_TRUE(PumpUntil([&] { return lines->IsChecked(0) != wasOn[0]; }));
    EXPECT_EQ(lines->IsChecked(1), wasOn[1]);
    // The checks reach the project once the list loses the focus.
    ClickControl(options->GetScaleValue()->IsEnabled() ? static_cast<wxWindow*>(options->GetScaleValue())
                                                       : options->FindWindow(CAnalAdvPASettingPage::kFlagBoxes[0]));
    ASSERT_TRUE(PumpUntil([&] { return (list.IsExpressionEnabled(0) != 0) != wasOn[0]; }));
    EXPECT_EQ(list.IsExpressionEnabled(1) != 0, wasOn[1]);
}

// The advanced window hands the Edit and File menus to its active page:
// on the Expressions tab Edit > Copy and Edit > Paste put a copy of the
// current row before the row the cursor is on; on the Settings tab File >
// Export writes the exerciser settings as text.
TEST_F(PerformanceSheetWindow, TheEditAndFileMenusReachTheActivePage)
{
    CAnalAdvPAFormView* view = NewAdvancedProject();
    ASSERT_NE(view, nullptr);
    CAnalAdvPASheet* sheet = view->GetSheet();
    CPAExpressionList& list = view->GetProject()->GetSettings().m_expressions;
    ASSERT_TRUE(ClickTab(sheet, pasheet::AdvExpressions));
    auto* page = dynamic_cast<CAnalExpsPage*>(sheet->GetPageWindow(pasheet::AdvExpressions));
    ASSERT_NE(page, nullptr);
    wxGrid* grid = page->GetGrid();
    wxListBox* names = page->GetNames();
    ASSERT_TRUE(PumpUntil([&] { return names->IsShownOnScreen() && names->GetClientSize().y > 40; }));
    ClickControl(grid->GetGridWindow());
    wxUIActionSimulator sim;
    sim.Char('A', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 1; }));
    const wxString first = names->GetString(0);
    PerfSheetDoubleClickLine(names, 0);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetCellValue(0, 1) == first; })) << grid->GetCellValue(0, 1);

    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Copy"}));
    ClickControl(grid->GetGridWindow());
    sim.Char('A', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 2; }));
    ASSERT_EQ(grid->GetGridCursorRow(), 1);
    view->GetProject()->Modify(false);
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Paste"}));
    ASSERT_TRUE(PumpUntil([&] { return list.GetExpressionCount() == 3; }));
    EXPECT_EQ(wxString::FromUTF8(list.GetExpressionText(1).c_str()), first);
    EXPECT_EQ(list.GetExpressionName(1), "New Expr");
    EXPECT_EQ(list.GetExpressionText(2), "");
    EXPECT_EQ(grid->GetCellValue(1, 1), first);
    EXPECT_TRUE(view->GetProject()->IsModified());

    ASSERT_TRUE(ClickTab(sheet, pasheet::AdvSettings));
    const fs::path file = m_home->Root() / "settings.txt";
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) {
        testsupport::AcceptName(chooser, file.parent_path().string(), file.filename().string());
    });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Export..."}));
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(file) && fs::file_size(file) > 0; }));
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("Tarvenel  -  Ostrelva Software  Text File For Exerciser Settings", 0), 0u) << text;
}

// The dark pixels (text and lines) a window shows on the screen.
int PerfSheetDarkPixels(wxWindow* window)
{
    window->Refresh();
    window->Update();
    PumpFor(200);
    const wxImage image = testsupport::CaptureScreen(wxRect(window->GetScreenPosition(), window->GetClientSize()));
    const unsigned char* px = image.GetData();
    int count = 0;
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, px += 3)
        if (px[0] + px[1] + px[2] < 200)
            ++count;
    return count;
}

// File > Import Program From .SMP File in the advanced window, chosen while
// the Packet tab is in front: the Exerciser Program tab comes to the front,
// the file chooser takes a full-speed recording, and its transfers become
// the project's program, drawn on the tab; Edit > Paste adds a transfer
// from the clipboard, Edit > Undo and Redo take it back and again. File >
// Print then reaches each tab's own print, each through the system's print
// dialog answered with the file printer into the PDF file the user has:
// the program's pages, the packet patterns, the expressions and the
// settings. No print dialog is left open, and the main window keeps its
// title.
TEST_F(PerformanceSheetWindow, ImportProgramAndPrintReachTheTabsOfTheAdvancedWindow)
{
    CAnalAdvPAFormView* view = NewAdvancedProject();
    ASSERT_NE(view, nullptr);
    CAnalAdvPASheet* sheet = view->GetSheet();
    CAnalAdvPASettings& settings = view->GetProject()->GetSettings();
    auto* program = dynamic_cast<CAnalExrSplitsPage*>(sheet->GetPageWindow(pasheet::AdvExerciserProgram));
    ASSERT_NE(program, nullptr);
    CExrProgramPane* pane = program->GetPane();
    settings.SetExerciserSpeed(1);
    ASSERT_TRUE(ClickTab(sheet, pasheet::AdvExerciserProgram));
    ASSERT_TRUE(PumpUntil([&] { return pane->GetCanvas()->IsShownOnScreen(); }));
    const int emptyInk = PerfSheetDarkPixels(pane->GetCanvas());
    ASSERT_TRUE(ClickTab(sheet, pasheet::AdvPackets));
    view->GetProject()->Modify(false);

    const fs::path sample = m_home->Root() / "bulk.smp";
    ASSERT_TRUE(capture_test::WriteFullSpeedBulkSample(sample));
    boxes->SetFallbackAnswer(IDOK);
    bool chooserOpened = false;
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) {
        chooserOpened = true;
        testsupport::AcceptFile(chooser, sample.string());
    });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Import Program From .SMP File"}));
    ASSERT_TRUE(PumpUntil([&] { return settings.m_transfers.GetCount() == 60 && !pane->GetRows().empty(); }))
        << settings.m_transfers.GetCount() << " " << (boxes->Count() ? boxes->Last().text : std::string("no message"));
    EXPECT_TRUE(chooserOpened);
    EXPECT_EQ(sheet->GetActivePageKind(), pasheet::AdvExerciserProgram) << "the program's tab came to the front";
    const CUSBTransfer* out = settings.m_transfers.GetAt(2);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetSplitAt(0)->GetTransactionAt(0)->GetPacketCount(), 3) << "OUT, DATA0, ACK";
    EXPECT_TRUE(view->GetProject()->IsModified());
    EXPECT_GE(pane->GetCanvas()->GetRowBoxes().size(), 3u);
    EXPECT_GT(PerfSheetDarkPixels(pane->GetCanvas()), emptyInk + 500) << "the imported rows are drawn";
    testsupport::SaveWindowCapture(view->GetPanel(), "adv-performance-program-imported.png");

    // An OUT transfer on the clipboard (as another window copies it) goes
    // into the program by Edit > Paste, which changes the project.
    platform::ScopedClipboard clipboard;
    itemclipboard::CImageWriter writer;
    writer.Add(*out);
    clipboard.Get().SetData(itemclipboard::kFormatName, writer.Finish());
    view->GetProject()->Modify(false);
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Paste"}));
    ASSERT_TRUE(PumpUntil([&] { return settings.m_transfers.GetCount() == 61; }))
        << (boxes->Count() ? boxes->Last().text : std::string("no message"));
    EXPECT_TRUE(view->GetProject()->IsModified());
    // Edit > Undo takes the paste back, Redo puts it in again; neither is
    // offered on another tab.
    EXPECT_FALSE(ChooseMenu(m_frame, {"Edit", "Redo"})) << "nothing undone yet";
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Undo"}));
    ASSERT_TRUE(PumpUntil([&] { return settings.m_transfers.GetCount() == 60; }));
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Redo"}));
    ASSERT_TRUE(PumpUntil([&] { return settings.m_transfers.GetCount() == 61; }));

    const wxString title = m_frame->GetTitle();
    testsupport::TempFolder folder;
    // The program tab: its pages in order, each with the header.
    const std::string programPdf = folder.Path("program.pdf");
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog(
        [&] { ASSERT_TRUE(testsupport::ClickMenuPath(m_frame, {"File", "Print..."})); }, programPdf));
    const testsupport::SPrintedPages programPages = testsupport::ReadPrintedPages(programPdf);
    ASSERT_GE(programPages.pages, 1);
    const std::string printedProgram = programPages.Text();
    EXPECT_NE(printedProgram.find("Tarvenel"), std::string::npos) << printedProgram;
    EXPECT_NE(printedProgram.find("Bulk OUT"), std::string::npos) << printedProgram;
    EXPECT_GT(programPages.Page(1).DarkShare(0.05, 0.5), 0.002) << "the program's rows";

    // The Packet tab: its eight patterns on one page.
    ASSERT_TRUE(ClickTab(sheet, pasheet::AdvPackets));
    const std::string packetsPdf = folder.Path("packets.pdf");
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog(
        [&] { ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Print..."})); }, packetsPdf));
    EXPECT_EQ(testsupport::ReadPrintedPages(packetsPdf).pages, 1);

    // The Expressions tab: the list's title on its page.
    ASSERT_TRUE(ClickTab(sheet, pasheet::AdvExpressions));
    const std::string expressionsPdf = folder.Path("expressions.pdf");
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog(
        [&] { ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Print..."})); }, expressionsPdf));
    EXPECT_EQ(testsupport::ReadPrintedPages(expressionsPdf).pages, 1);
    const std::string printedExpressions = testsupport::pdfText(expressionsPdf);
    EXPECT_NE(printedExpressions.find("Expressions :"), std::string::npos) << printedExpressions;
    EXPECT_FALSE(ChooseMenu(m_frame, {"Edit", "Undo"})) << "the program's steps on its own tab only";
    // Print Preview is the program tab's alone.
    EXPECT_FALSE(ChooseMenu(m_frame, {"File", "Print Preview"}));

    // The Settings tab prints itself through the system's print dialog.
    ASSERT_TRUE(ClickTab(sheet, pasheet::AdvSettings));
    const fs::path settingsPdf = m_home->Root() / "settings.pdf";
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog(
        [&] { ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Print..."})); }, settingsPdf));
    EXPECT_EQ(testsupport::ReadPrintedPages(settingsPdf).pages, 1);
    const std::string printedSettings = testsupport::pdfText(settingsPdf.string());
    EXPECT_NE(printedSettings.find("Exerciser Settings"), std::string::npos) << printedSettings;
    EXPECT_FALSE(testsupport::SystemPrintDialogShown(false)) << "a print dialog was left open";
    EXPECT_EQ(m_frame->GetTitle(), title);
}

// File > Export with the advanced window's Exerciser Program tab in front:
// the Save dialog titled "Export" takes a name, and the file holds the
// program's transfers as labelled text blocks, one after another, below
// the text file's header.
TEST_F(PerformanceSheetWindow, ExportWritesTheProgramTabAsText)
{
    CAnalAdvPAFormView* view = NewAdvancedProject();
    ASSERT_NE(view, nullptr);
    CAnalAdvPASheet* sheet = view->GetSheet();
    CAnalAdvPASettings& settings = view->GetProject()->GetSettings();
    settings.SetExerciserSpeed(1);
    const fs::path sample = m_home->Root() / "bulk.smp";
    ASSERT_TRUE(capture_test::WriteFullSpeedBulkSample(sample));
    boxes->SetFallbackAnswer(IDOK);
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, sample.string()); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Import Program From .SMP File"}));
    ASSERT_TRUE(PumpUntil([&] { return settings.m_transfers.GetCount() == 60; }));
    ASSERT_EQ(sheet->GetActivePageKind(), pasheet::AdvExerciserProgram);

    const fs::path file = m_home->Root() / "program.txt";
    std::string title;
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) {
        title = gtk_window_get_title(GTK_WINDOW(chooser));
        testsupport::AcceptName(chooser, file.parent_path().string(), file.filename().string());
    });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Export..."}));
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(file) && fs::file_size(file) > 0; }))
        << (boxes->Count() ? boxes->Last().text : std::string("no message"));
    EXPECT_EQ(title, "Export");
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    ASSERT_GT(lines.size(), 6u) << text;
    const std::string dashes(105, '-');
    EXPECT_EQ(lines[0], "Tarvenel  -  Ostrelva Software  Text File For Viewer : ");
    EXPECT_EQ(lines[1] + lines[2], "");
    EXPECT_EQ(lines[3], dashes);
    EXPECT_NE(lines[4].find(", 20"), std::string::npos) << "the export's date: " << lines[4];
    EXPECT_EQ(lines[5], dashes);

    // The first transfers' blocks in order (a SOF alone, an IN and an OUT
    // transaction), and a packet block for every packet of the program.
    std::vector<std::string> outline;
    int packetBlocks = 0;
    for (size_t i = 6; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        packetBlocks += line == "********** Packet Fields **********";
        if (outline.size() < 20 &&
            (line.rfind("**********", 0) == 0 || line.rfind("Transaction Type", 0) == 0 ||
             line.rfind("PacketType", 0) == 0 || line.rfind("Data(Hex)", 0) == 0))
            outline.push_back(line);
    }
    const std::vector<std::string> golden = {
        "********** Packet Fields **********",       "PacketType\t : SOF",
        "********** Transaction Header **********",  "Transaction Type : In ",
        "********** Packet Fields **********",       "PacketType\t : TOKEN IN",
        "********** Packet Fields **********",       "PacketType\t : DATA0",
        "Data(Hex)\t : ",                             "********** Packet Fields **********",
        "PacketType\t : ACK",                        "********** Transaction Header **********",
        "Transaction Type : Out ",                   "********** Packet Fields **********",
        "PacketType\t : Token Out",                  "********** Packet Fields **********",
        "PacketType\t : DATA0",                      "Data(Hex)\t : 01020304",
        "********** Packet Fields **********",       "PacketType\t : ACK"};
    EXPECT_EQ(outline, golden);
    int packets = 0;
    for (int i = 0; i < settings.m_transfers.GetCount(); ++i)
        packets += settings.m_transfers.GetAt(i)->GetPacketCount();
    EXPECT_EQ(packetBlocks, packets) << "every transfer of the program is written";
}


} // namespace
