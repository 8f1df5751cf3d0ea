// The custom project's window as the user reaches it: File > Open of a
// .cpr written here, the pages of its template read back from the tabs,
// real clicks in its run controls, File > Save, Setting > Set As Default
// Project, Configuration > Custom Mode with the Standard bar's "Last saved
// project", Run with the run-status indicator, File > Print and the Edit
// commands going to the active page, and what the window draws. The
// Sequencer and Timing Analyzer tabs of a project whose template has them:
// copy and paste of a state, File > Print to a PDF file, the analyzer
// choice and File > Export.
#include "app/shell/GtkSupport.h"
#include "app/projects/capture/AnalAdvPADoc.h"
#include "app/projects/capture/CustomPrjDoc.h"
#include "app/hardware/HwStatusPanel.h"
#include "app/projects/RunEngine.h"
#include "app/sequencer/AnalSeqPage.h"
#include "app/sequencer/AnalTAPage.h"
#include "app/sequencer/SeqTextCtrl.h"
#include "app/projects/ui/CustomPrjFormView.h"
#include "app/projects/ui/CustomPrjRun.h"
#include "app/projects/capture/PerfSamplingRun.h"
#include "app/projects/QuickRun.h"
#include "app/analysis/ChartCtrl.h"
#include "app/analysis/ChartDoc.h"
#include "app/analysis/ChartFormView.h"
#include "app/projects/ui/CustomPrjSheet.h"
#include "app/projects/ui/AnalExpsPage.h"
#include "app/projects/ui/PerfSettingPages.h"
#include "app/projects/ui/PAExpressionDlgs.h"
#include "app/projects/capture/AnalPASettings.h"
#include "app/projects/capture/PerfPageRules.h"
#include "app/controls/CheckControls.h"
#include "support/WxTestSupport.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ShellCommands.h"
#include "platform/Clipboard.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/HeldTimers.h"
#include "support/SystemPrintDialog.h"
#include "support/TempFolder.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

namespace {

namespace fs = std::filesystem;
using namespace customprj;
using testsupport::ChooseMenu;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;

std::string CustomProjectWindowReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A page of the test's own for a kind the program has no page for yet; it
// counts the print and copy commands that reach it.
struct SCounts
{
    int prints = 0;
    int copies = 0;
    int reloads = 0;
};

CCustomPrjSheet::PageMaker CountingPage(const char* name, SCounts* counts)
{
    return [name, counts](CCustomPrjSheet* sheet, const SCustomPageContext&) -> wxWindow* {
        auto* page = new wxPanel(sheet, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name);
        page->Bind(wxEVT_MENU, [counts](wxCommandEvent&) { ++counts->prints; }, wxID_PRINT);
        page->Bind(wxEVT_MENU, [counts](wxCommandEvent&) { ++counts->copies; },
                   shellcmd::WxId(shellcmd::ID_EDIT_COPY));
        page->Bind(wxEVT_MENU, [counts](wxCommandEvent&) { ++counts->reloads; },
                   CCustomPrjFormPanel::ID_RELOAD_DATA_BLOCKS);
        return page;
    };
}

// The pixels of a state's name drawn in the sequencer text's name colour
// (navy) at its first occurrence; 0 when the text has no such name.
int NamePixels(CSeqTextCtrl* editor, const char* name)
{
    const int at = editor->GetModelText().Find(name);
    if (at < 0)
        return 0;
    editor->EnsureVisible(editor->LineFromPosition(editor->ToPosition(at)));
    editor->Refresh();
    PumpFor(200);
    const wxPoint p = editor->ClientToScreen(editor->PointOfOffset(at));
    const int line = editor->TextHeight(0);
    const wxImage image = testsupport::CaptureScreen(wxRect(p, wxSize(line * 4, line)));
    const unsigned char* px = image.GetData();
    int count = 0;
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, px += 3)
        if (std::abs(px[0] - 0) <= 30 && std::abs(px[1] - 0) <= 30 && std::abs(px[2] - 128) <= 30)
            ++count;
    return count;
}

class CustomProjectWindow : public testsupport::CTraceShellTest
{
protected:
    void SetUp() override
    {
        testsupport::CTraceShellTest::SetUp();
        boxes = std::make_unique<platform::ScriptedMessageBoxes>();
        // The program's makers of the kinds the tests put pages of their own
        // in, given back afterwards.
        for (EPage kind : kOwnKinds)
            kept.push_back({kind, CCustomPrjSheet::GetPageMaker(kind), CCustomPrjSheet::GetPageTitle(kind)});
    }
    void TearDown() override
    {
        for (const SKeptMaker& maker : kept)
            CCustomPrjSheet::SetPageMaker(maker.kind, maker.maker, maker.title);
        CCustomPrjFormView::SetRunMaker(nullptr);
        boxes->SetFallbackAnswer(IDNO);
        CloseFrame();
        boxes.reset();
        testsupport::CTraceShellTest::TearDown();
    }

    COstrelvaApp& App() { return *m_app->GetApplication(); }

    // A kind-0 project file whose template selects the components.
    fs::path WriteProject(const char* name, const std::vector<BYTE>& selected, DWORD activePage,
                          DWORD sampleCount = 1000, const std::function<void(CAnalPrjSettings&)>& adjust = {})
    {
        const fs::path file = m_home->Root() / name;
        CCustomPrjDoc doc;
        CCustomPrjTemplateInfo& info = doc.GetData().GetTemplateInfo();
        info.SetName("Capture and Trigger");
        const std::vector<BYTE> ids{0, 1, 2, 3, 4, 5};
        std::vector<BYTE> states;
        for (BYTE id : ids)
            states.push_back(std::find(selected.begin(), selected.end(), id) != selected.end() ? 1 : 2);
        info.AddComponentIds(ids);
        info.AddComponentStates(states);
        doc.GetData().GetSettings()->m_dwProjectWord = activePage;
        doc.GetData().GetSettings()->m_dwSampleCount = sampleCount;
        if (adjust)
            adjust(*doc.GetData().GetSettings());
        EXPECT_TRUE(doc.OnSaveDocument(file.c_str()));
        return file;
    }

    std::vector<CCustomPrjDoc*> Projects() const
    {
        std::vector<CCustomPrjDoc*> found;
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (auto* project = dynamic_cast<CCustomPrjDoc*>(doc))
                found.push_back(project);
        return found;
    }

    CCustomPrjFormView* OpenView()
    {
        CCustomPrjFormView* view = nullptr;
        PumpUntil([&] {
            const auto projects = Projects();
            view = projects.size() == 1 ? dynamic_cast<CCustomPrjFormView*>(projects[0]->GetFirstView()) : nullptr;
            return view && view->GetPanel() && view->GetPanel()->IsShownOnScreen() &&
                   view->GetPanel()->GetClientSize().y > 100;
        });
        PumpFor(300);
        return view;
    }

    // File > Open with the chooser answered with the file.
    CCustomPrjFormView* OpenWithFileOpen(const fs::path& file)
    {
        testsupport::WhenFileChooserOpen([file](GtkWidget* chooser) { testsupport::AcceptFile(chooser, file.string()); });
        EXPECT_TRUE(ChooseMenu(m_frame, {"File", "Open..."}));
        return OpenView();
    }

    template <class T>
    T* Control(CCustomPrjFormView* view, int id)
    {
        return dynamic_cast<T*>(view->GetPanel()->FindWindow(id));
    }

    // A real click on the sheet's tab of a page kind.
    bool ClickTab(CCustomPrjSheet* sheet, EPage kind)
    {
        const int index = sheet->FindPage(sheet->GetPageWindow(kind));
        if (index < 0)
            return false;
        // The tab row lies above the pages: the first point there that the
        // notebook finds on the tab.
        const int rowBottom = sheet->GetPage(0)->GetPosition().y;
        for (int y = 4; y < std::max(rowBottom, 8); y += 4)
            for (int x = 4; x < sheet->GetClientSize().x; x += 6)
                if (sheet->HitTest(wxPoint(x, y)) == index) {
                    testsupport::ClickAtScreen(sheet->ClientToScreen(wxPoint(x + 10, y + 4)));
                    PumpFor(300);
                    return sheet->GetSelection() == index;
                }
        return false;
    }

    std::vector<wxString> Tabs(CCustomPrjSheet* sheet)
    {
        std::vector<wxString> tabs;
        for (size_t i = 0; i < sheet->GetPageCount(); ++i)
            tabs.push_back(sheet->GetPageText(i));
        return tabs;
    }

    std::unique_ptr<platform::ScriptedMessageBoxes> boxes;
    static constexpr EPage kOwnKinds[] = {PageSettings, PageNote, PagePacket};
    struct SKeptMaker
    {
        EPage kind;
        CCustomPrjSheet::PageMaker maker;
        wxString title;
    };
    std::vector<SKeptMaker> kept;
};

// File > Open of a custom project of the performance kind: with component
// 6 chosen it holds advanced performance settings, and its window shows.
TEST_F(CustomProjectWindow, FileOpenOfAPerformanceProjectShowsItsWindow)
{
    const SProjectEnvironment environment = App().GetSettings().GetProjectEnvironment();
    const fs::path file = m_home->Root() / "Rates.cpr";
    {
        CCustomPrjDoc doc(environment, MakePerformanceSettingsMaker(environment));
        CCustomPrjTemplateInfo& info = doc.GetData().GetTemplateInfo();
        info.SetName("Performance");
        info.m_dwProjectKind = CCustomPrjData::kPerformanceKind;
        info.AddComponentIds({6, 7, 2, 3, 5});
        info.AddComponentStates({1, 0, 1, 0, 1});
        ASSERT_NE(doc.GetData().GetSettings(), nullptr);
        doc.GetData().GetSettings()->m_dwSampleCount = 777;
        ASSERT_TRUE(doc.OnSaveDocument(file.c_str()));
    }
    CCustomPrjFormView* view = OpenWithFileOpen(file);
    ASSERT_NE(view, nullptr);
    const auto projects = Projects();
    ASSERT_EQ(projects.size(), 1u);
    auto* settings = dynamic_cast<CAnalAdvPASettings*>(projects[0]->GetData().GetSettings());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->m_dwSampleCount, 777u);
    for (const platform::MessageBoxRequest& request : boxes->Requests())
        EXPECT_NE(request.text, CCustomPrjDoc::kTextPerformanceNotYet);
}

// Pixels of a grid cell drawn in a colour (within a tolerance), inside the
// cell's border and the cursor's frame.
int CustomProjectCellPixels(wxGrid* grid, int row, int column, const wxColour& colour)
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

// File > Open of a performance .cpr with the advanced option: its
// "Performance Options" and "Expressions" tabs. A counter set to
// "Keep_Alive" reads back after a switch of tabs and names its variable; on
// the Expressions tab Ctrl+A adds a row, typed text turns red while it ends
// in an operator and black when complete, and Edit > Copy and Paste put a
// copy before the current row.
TEST_F(CustomProjectWindow, PerformanceTabsSetCountersAndEditExpressions)
{
    const SProjectEnvironment environment = App().GetSettings().GetProjectEnvironment();
    const fs::path file = m_home->Root() / "Counters.cpr";
    {
        CCustomPrjDoc doc(environment, MakePerformanceSettingsMaker(environment));
        CCustomPrjTemplateInfo& info = doc.GetData().GetTemplateInfo();
        info.SetName("Performance");
        info.m_dwProjectKind = CCustomPrjData::kPerformanceKind;
        info.AddComponentIds({6, 7, 5});
        info.AddComponentStates({1, 0, 1});
        ASSERT_TRUE(doc.OnSaveDocument(file.c_str()));
    }
    CCustomPrjFormView* view = OpenWithFileOpen(file);
    ASSERT_NE(view, nullptr);
    CCustomPrjDoc* doc = view->GetProject();
    auto* settings = dynamic_cast<CAnalAdvPASettings*>(doc->GetData().GetSettings());
    ASSERT_NE(settings, nullptr);
    CCustomPrjSheet* sheet = view->GetSheet();
    const auto tabs = Tabs(sheet);
    EXPECT_NE(std::find(tabs.begin(), tabs.end(), "Performance Options"), tabs.end());
    EXPECT_NE(std::find(tabs.begin(), tabs.end(), "Expressions"), tabs.end());

    ASSERT_TRUE(ClickTab(sheet, PageAdvancedPerformanceSettings));
    auto* options = dynamic_cast<CAnalAdvPASettingPage*>(sheet->GetPageWindow(PageAdvancedPerformanceSettings));
    ASSERT_NE(options, nullptr);
    wxChoice* counter1 = options->GetList(true, 0);
    const int keepAlive = counter1->FindString("Keep_Alive", true);
    ASSERT_NE(keepAlive, wxNOT_FOUND);
    counter1->SetSelection(keepAlive);
    wxCommandEvent chosen(wxEVT_CHOICE, counter1->GetId());
    chosen.SetEventObject(counter1);
    chosen.SetInt(keepAlive);
    counter1->GetEventHandler()->ProcessEvent(chosen);
    PumpFor(100);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(settings->m_counterConditions[0].GetCode(0), 76);

    ASSERT_TRUE(ClickTab(sheet, PageExpressions));
    auto* expressions = dynamic_cast<CAnalExpsPage*>(sheet->GetPageWindow(PageExpressions));
    ASSERT_NE(expressions, nullptr);
    EXPECT_EQ(expressions->GetNames()->GetString(0), "Keep_Alive_Count");
    ASSERT_TRUE(ClickTab(sheet, PageAdvancedPerformanceSettings));
    EXPECT_EQ(counter1->GetStringSelection(), "Keep_Alive");
    EXPECT_FALSE(options->GetExpressionButton(true, 0)->IsShown());

    // Expressions: Ctrl+A with the focus in the grid adds "New Expr".
    ASSERT_TRUE(ClickTab(sheet, PageExpressions));
    wxGrid* grid = expressions->GetGrid();
    ClickControl(grid->GetGridWindow());
    wxUIActionSimulator sim;
    sim.Char('A', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 1; }));
    EXPECT_EQ(grid->GetCellValue(0, 0), "New Expr");
    EXPECT_EQ(settings->m_expressions.GetExpressionCount(), 1);

    // A real click on the expression cell, then typing.
    grid->MakeCellVisible(0, 1);
    const wxRect cell = grid->CellToRect(0, 1);
    int cx = 0, cy = 0;
    grid->CalcScrolledPosition(cell.x + cell.width / 2, cell.y + cell.height / 2, &cx, &cy);
    testsupport::ClickAtScreen(grid->GetGridWindow()->ClientToScreen(wxPoint(cx, cy)));
    EXPECT_EQ(grid->GetGridCursorCol(), 1);
    sim.Text("Keep_Alive_Count+");
    ASSERT_TRUE(PumpUntil([&] { return grid->GetCellValue(0, 1) == "Keep_Alive_Count+"; }));
    EXPECT_EQ(settings->m_expressions.GetExpressionText(0), "Keep_Alive_Count+");
    EXPECT_GT(CustomProjectCellPixels(grid, 0, 1, *wxRED), 10) << "an incomplete text in red";
    sim.Text("2");
    ASSERT_TRUE(PumpUntil([&] { return grid->GetCellValue(0, 1) == "Keep_Alive_Count+2"; }));
    EXPECT_EQ(CustomProjectCellPixels(grid, 0, 1, *wxRED), 0);
    EXPECT_GT(CustomProjectCellPixels(grid, 0, 1, *wxBLACK), 10) << "a valid text in black";
    // Backspace takes the last token back.
    sim.Char(WXK_BACK);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetCellValue(0, 1) == "Keep_Alive_Count+"; }));
    sim.Text("2");
    ASSERT_TRUE(PumpUntil([&] { return grid->GetCellValue(0, 1) == "Keep_Alive_Count+2"; }));

    // Edit > Copy, Ctrl+A for a second row, Edit > Paste before it.
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Copy"}));
    sim.Char('A', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetNumberRows() == 2; }));
    ASSERT_EQ(grid->GetGridCursorRow(), 1);
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Paste"}));
    ASSERT_EQ(settings->m_expressions.GetExpressionCount(), 3);
    EXPECT_EQ(settings->m_expressions.GetExpressionName(1), "New Expr");
    EXPECT_EQ(settings->m_expressions.GetExpressionText(1), "Keep_Alive_Count+2");
    EXPECT_EQ(settings->m_expressions.GetExpressionUnit(1), "");
    EXPECT_EQ(settings->m_expressions.GetExpressionText(2), "");
    EXPECT_EQ(grid->GetNumberRows(), 3);
    EXPECT_EQ(grid->GetCellValue(1, 1), "Keep_Alive_Count+2");
}

// The rows of a list box's line in its client area, found by hit tests
// (the toolkit's list box tells no line rectangles).
wxRect CustomProjectLineRect(wxListBox* list, int line)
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

// A real double click on a list box's line.
void CustomProjectDoubleClickLine(wxListBox* list, int line)
{
    const wxRect rect = CustomProjectLineRect(list, line);
    ASSERT_FALSE(rect.IsEmpty());
    wxUIActionSimulator sim;
    sim.MouseMove(list->ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2)));
    PumpFor(60);
    sim.MouseDblClick();
    PumpFor(200);
}

// "EXPRESSION" in a counter's list opens the event dialog: double clicks
// and "+" build Bus_Idle+Resume, Ok refuses a trailing "+" with
// "Expression Error" and then takes the whole text; the counter's variable
// is Counter2 and its "..." button shows. "..." again with "<--" and
// "&Cancel" leaves the counter as it was.
TEST_F(CustomProjectWindow, PerformanceCounterExpressionFromTheEventDialog)
{
    const SProjectEnvironment environment = App().GetSettings().GetProjectEnvironment();
    const fs::path file = m_home->Root() / "Either.cpr";
    {
        CCustomPrjDoc doc(environment, MakePerformanceSettingsMaker(environment));
        CCustomPrjTemplateInfo& info = doc.GetData().GetTemplateInfo();
        info.m_dwProjectKind = CCustomPrjData::kPerformanceKind;
        info.AddComponentIds({6});
        info.AddComponentStates({1});
        ASSERT_TRUE(doc.OnSaveDocument(file.c_str()));
    }
    CCustomPrjFormView* view = OpenWithFileOpen(file);
    ASSERT_NE(view, nullptr);
    auto* settings = dynamic_cast<CAnalAdvPASettings*>(view->GetProject()->GetData().GetSettings());
    ASSERT_NE(settings, nullptr);
    CCustomPrjSheet* sheet = view->GetSheet();
    ASSERT_TRUE(ClickTab(sheet, PageAdvancedPerformanceSettings));
    auto* options = dynamic_cast<CAnalAdvPASettingPage*>(sheet->GetPageWindow(PageAdvancedPerformanceSettings));
    ASSERT_NE(options, nullptr);
    wxChoice* counter2 = options->GetList(true, 1);
    const int expression = counter2->FindString(perfpage::kTextExpressionEntry, true);
    ASSERT_NE(expression, wxNOT_FOUND);

    const bool ran = testsupport::WithModalDialog<CPAEventExprDlg>(
        [&](CPAEventExprDlg& dialog) {
            wxListBox* events = dialog.GetEvents();
            ASSERT_EQ(events->GetString(8), "Bus_Idle");
            dialog.GetEvents()->SetSelection(wxNOT_FOUND);
            // The text starts as the counter's present event.
            auto* text = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CPAEventExprDlg::ID_TEXT));
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->GetValue(), "Name2");
            ClickControl(dialog.FindWindow(CPAEventExprDlg::ID_BACK));
            EXPECT_EQ(text->GetValue(), "");
            CustomProjectDoubleClickLine(events, 8);
            ClickControl(dialog.FindWindow(CPAEventExprDlg::ID_OR));
            ClickControl(dialog.FindWindow(CPAEventExprDlg::ID_OK));
            EXPECT_TRUE(dialog.IsModal()) << "a trailing + is refused";
            ASSERT_GE(boxes->Count(), 1u);
            EXPECT_EQ(boxes->Last().text, perfpage::kTextExpressionError);
            CustomProjectDoubleClickLine(events, 9);
            EXPECT_EQ(text->GetValue(), "Bus_Idle+Resume");
            ClickControl(dialog.FindWindow(CPAEventExprDlg::ID_OK));
        },
        [&] {
            counter2->SetSelection(expression);
            wxCommandEvent chosen(wxEVT_CHOICE, counter2->GetId());
            chosen.SetEventObject(counter2);
            chosen.SetInt(expression);
            counter2->GetEventHandler()->ProcessEvent(chosen);
        });
    ASSERT_TRUE(ran);
    EXPECT_EQ(settings->m_counterConditions[1].ToString(perfpage::PatternNamesOf(*settings)), "Bus_Idle+Resume");
    EXPECT_EQ(settings->m_expressions.GetVariableName(1), "Counter2");
    wxButton* more = options->GetExpressionButton(true, 1);
    ASSERT_TRUE(more->IsShown());

    // "..." with "<--" and Cancel: nothing changes.
    const bool cancelled = testsupport::WithModalDialog<CPAEventExprDlg>(
        [&](CPAEventExprDlg& dialog) {
            ClickControl(dialog.FindWindow(CPAEventExprDlg::ID_BACK));
            EXPECT_EQ(dialog.GetText(), "Bus_Idle+");
            ClickControl(dialog.FindWindow(CPAEventExprDlg::ID_CANCEL));
        },
        [&] { ClickControl(more); });
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(settings->m_counterConditions[1].ToString(perfpage::PatternNamesOf(*settings)), "Bus_Idle+Resume");

    // After a switch of tabs the counter shows "EXPRESSION" again.
    ASSERT_TRUE(ClickTab(sheet, PageExpressions));
    ASSERT_TRUE(ClickTab(sheet, PageAdvancedPerformanceSettings));
    EXPECT_EQ(counter2->GetStringSelection(), perfpage::kTextExpressionEntry);
    EXPECT_TRUE(more->IsShown());

    // "Manual Absolute:" sets 100 and enables the field; 0 is refused with
    // a message and 100 shown again; 250 is taken.
    wxTextCtrl* value = options->GetScaleValue();
    EXPECT_FALSE(value->IsEnabled());
    ClickControl(options->FindWindow(CAnalAdvPASettingPage::ID_MANUAL_ABSOLUTE));
    EXPECT_EQ(settings->m_nScaleMode, 3u);
    EXPECT_EQ(settings->m_nManualScale, 100);
    EXPECT_TRUE(value->IsEnabled());
    EXPECT_EQ(value->GetValue(), "100");
    const size_t before = boxes->Count();
    ASSERT_TRUE(testsupport::TypeIntoField(value, "0"));
    ClickControl(options->GetExpressionList());
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == before + 1; }));
    EXPECT_EQ(boxes->Last().text, perfpage::kTextIntegerNumber);
    PumpFor(100);
    EXPECT_EQ(value->GetValue(), "100");
    EXPECT_EQ(settings->m_nManualScale, 100);
    ASSERT_TRUE(testsupport::TypeIntoField(value, "250"));
    ClickControl(options->GetExpressionList());
    EXPECT_EQ(settings->m_nManualScale, 250);
    EXPECT_EQ(boxes->Count(), before + 1);
}

// A custom project with the easy performance option shows its page; a real
// click on an item's check box checks it, stores it, shows its formula and
// greys the others; a click on a greyed one changes nothing.
TEST_F(CustomProjectWindow, EasyPerformanceOptionPicksOneItem)
{
    const SProjectEnvironment environment = App().GetSettings().GetProjectEnvironment();
    const fs::path file = m_home->Root() / "Easy.cpr";
    {
        CCustomPrjDoc doc(environment, MakePerformanceSettingsMaker(environment));
        CCustomPrjTemplateInfo& info = doc.GetData().GetTemplateInfo();
        info.m_dwProjectKind = CCustomPrjData::kPerformanceKind;
        info.AddComponentIds({6, 7});
        info.AddComponentStates({0, 1});
        ASSERT_TRUE(doc.OnSaveDocument(file.c_str()));
    }
    CCustomPrjFormView* view = OpenWithFileOpen(file);
    ASSERT_NE(view, nullptr);
    auto* settings = dynamic_cast<CAnalPASettings*>(view->GetProject()->GetData().GetSettings());
    ASSERT_NE(settings, nullptr);
    CCustomPrjSheet* sheet = view->GetSheet();
    ASSERT_TRUE(ClickTab(sheet, PageEasyPerformanceSettings));
    auto* page = dynamic_cast<CAnalPASettingPage*>(sheet->GetPageWindow(PageEasyPerformanceSettings));
    ASSERT_NE(page, nullptr);
    CCheckListBoxEx* items = page->GetItems();
    ASSERT_EQ(items->GetCount(), 7u);
    EXPECT_EQ(items->GetString(1), "Idle Time");

    auto clickBox = [&](unsigned line) {
        const wxRect rect = CustomProjectLineRect(items, static_cast<int>(line));
        ASSERT_FALSE(rect.IsEmpty());
        // The check box stands at the line's left.
        testsupport::ClickAtScreen(items->ClientToScreen(wxPoint(rect.x + 10, rect.y + rect.height / 2)));
    };
    clickBox(1);
    ASSERT_TRUE(PumpUntil([&] { return items->IsChecked(1); }));
    EXPECT_EQ(settings->m_selectedItems, (std::vector<DWORD>{1}));
    EXPECT_FALSE(items->IsLineEnabled(0));
    EXPECT_TRUE(items->IsLineEnabled(1));
    EXPECT_TRUE(view->GetProject()->IsModified());
    clickBox(3);
    PumpFor(200);
    EXPECT_FALSE(items->IsChecked(3)) << "a greyed line keeps its mark";
    EXPECT_EQ(settings->m_selectedItems, (std::vector<DWORD>{1}));
    clickBox(1);
    ASSERT_TRUE(PumpUntil([&] { return !items->IsChecked(1); }));
    EXPECT_TRUE(settings->m_selectedItems.empty());
    EXPECT_TRUE(items->IsLineEnabled(3));
}

// File > Print on the Expressions tab: the header, the title and every
// expression's name and text on one page (a list holds at most 32, fewer
// than the 55 a page takes). The Delete key asks first, Edit > Cut does
// not; Edit > Paste of a record whose sizes do not fit its block says so
// and changes nothing.
TEST_F(CustomProjectWindow, ExpressionsTabPrintsDeletesCutsAndRefusesADamagedRecord)
{
    const SProjectEnvironment environment = App().GetSettings().GetProjectEnvironment();
    const fs::path file = m_home->Root() / "Many.cpr";
    {
        CCustomPrjDoc doc(environment, MakePerformanceSettingsMaker(environment));
        CCustomPrjTemplateInfo& info = doc.GetData().GetTemplateInfo();
        info.m_dwProjectKind = CCustomPrjData::kPerformanceKind;
        info.AddComponentIds({6});
        info.AddComponentStates({1});
        CPAExpressionList& list = doc.GetData().GetSettings()->m_expressions;
        for (int i = 0; i < 32; ++i)
            ASSERT_TRUE(list.AddExpression(CString(("Expr" + std::to_string(i)).c_str()), "P1Count*2", ""));
        ASSERT_TRUE(doc.OnSaveDocument(file.c_str()));
    }
    CCustomPrjFormView* view = OpenWithFileOpen(file);
    ASSERT_NE(view, nullptr);
    CCustomPrjSheet* sheet = view->GetSheet();
    ASSERT_TRUE(ClickTab(sheet, PageExpressions));
    auto* page = dynamic_cast<CAnalExpsPage*>(sheet->GetPageWindow(PageExpressions));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetGrid()->GetNumberRows(), 32);

    testsupport::TempFolder folder;
    const std::string pdf = folder.Path("expressions.pdf");
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog(
        [&] { ASSERT_TRUE(testsupport::ClickMenuPath(m_frame, {"File", "Print..."})); }, pdf));
    const testsupport::SPrintedPages pages = testsupport::ReadPrintedPages(pdf);
    ASSERT_EQ(pages.pages, 1) << "32 expressions on one page";
    // The title at the top, the list's rows down the page.
    EXPECT_GT(pages.Page(1).DarkShare(0, 0.1), 0);
    EXPECT_GT(pages.Page(1).DarkShare(0.1, 0.8), 0.002);
    std::string printed = pages.Text();
    EXPECT_NE(printed.find("Ostrelva Software"), std::string::npos) << printed;
    EXPECT_NE(printed.find("New Performance Analyzer Expressions :"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Expr31"), std::string::npos) << printed;
    // The text as the list shows it with the counters' present names.
    const CString text = page->GetGrid()->GetCellValue(31, 1).utf8_string();
    EXPECT_EQ(text, "Name1_Count*2");
    EXPECT_NE(printed.find(text.c_str()), std::string::npos) << printed;

    // The Delete key on the third row asks; No keeps it.
    wxGrid* grid = page->GetGrid();
    ClickControl(grid->GetGridWindow());
    grid->SetGridCursor(2, 0);
    PumpFor(100);
    boxes->Answer(IDNO);
    const size_t asked = boxes->Count();
    wxUIActionSimulator sim;
    sim.Char(WXK_DELETE);
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == asked + 1; }));
    EXPECT_EQ(boxes->Last().text, "Do you want to delete \"Expr2\" ?");
    EXPECT_EQ(boxes->Last().caption, "Delete Alert");
    EXPECT_EQ(grid->GetNumberRows(), 32);
    // Edit > Cut takes it without a question.
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Cut"}));
    EXPECT_EQ(boxes->Count(), asked + 1);
    ASSERT_EQ(grid->GetNumberRows(), 31);
    EXPECT_EQ(grid->GetCellValue(2, 0), "Expr3");

    // A record any program may have put there, with a name length past
    // its block: refused, the list as it was.
    std::vector<BYTE> damaged = expspage::EncodeRecord("Expr2", "Name1_Count*2");
    damaged[5] = 0xF0;
    ASSERT_TRUE(platform::GetClipboard().SetData(expspage::kClipboardFormat, damaged));
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Paste"}));
    EXPECT_EQ(boxes->Last().text, expspage::kTextBadRecord);
    EXPECT_EQ(grid->GetNumberRows(), 31);
    EXPECT_EQ(view->GetProject()->GetData().GetSettings()->m_expressions.GetExpressionCount(), 31);
}

// File > Open of a .cpr: the tabs are the pages of its template (the
// settings and note pages here the test's own), the stored page is the
// active one; a click on Aut&o Run marks the project; File > Save writes it
// and the program remembers it; Set As Default Project writes the same
// bytes as the default project of the program's speed.
TEST_F(CustomProjectWindow, FileOpenShowsTheTemplatesPagesAndSaveWritesTheChange)
{
    SCounts counts;
    CCustomPrjSheet::SetPageMaker(PageSettings, CountingPage("settings", &counts), "Settings");
    CCustomPrjSheet::SetPageMaker(PageNote, CountingPage("note", &counts), "Note");
    const fs::path file = WriteProject("capture.cpr", {1, 5}, 2, 2048);

    CCustomPrjFormView* view = OpenWithFileOpen(file);
    ASSERT_NE(view, nullptr) << (boxes->Count() ? boxes->Last().text : "no window");
    CCustomPrjDoc* doc = view->GetProject();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName().str(), file.string());
    CCustomPrjSheet* sheet = view->GetSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(Tabs(sheet), (std::vector<wxString>{"Data Capture and Trigger", "Settings", "Note"}));
    EXPECT_EQ(sheet->GetSelection(), 2) << "the page the project remembers";
    // The capture project's run controls.
    EXPECT_TRUE(Control<wxWindow>(view, CCustomPrjFormPanel::ID_OUTPUT_FILE)->IsShown());
    EXPECT_TRUE(Control<wxWindow>(view, CCustomPrjFormPanel::ID_PRE_TRIGGER)->IsShown());
    EXPECT_FALSE(Control<wxWindow>(view, CCustomPrjFormPanel::ID_INTERVAL)->IsShown());
    EXPECT_FALSE(Control<wxWindow>(view, CCustomPrjFormPanel::ID_SAVE_INTO_FILE)->IsShown());
    EXPECT_FALSE(Control<wxWindow>(view, CCustomPrjFormPanel::ID_RUN_EXERCISER)->IsShown()) << "no exerciser";
    EXPECT_EQ(Control<wxTextCtrl>(view, CCustomPrjFormPanel::ID_SAMPLES)->GetValue(), "2048");
    EXPECT_EQ(Control<wxButton>(view, CCustomPrjFormPanel::ID_RUN)->GetLabel(), "&Run");

    // The recent-file list names the project.
    ASSERT_GE(m_app->GetDocManager()->GetFileHistory()->GetCount(), 1u);
    EXPECT_EQ(m_app->GetDocManager()->GetFileHistory()->GetHistoryFile(0), wxString(file.string()));

    // A sample count below 10 is refused with the board's maximum, and the
    // focus goes back; 4096 is taken and marks the project.
    auto* samples = Control<wxTextCtrl>(view, CCustomPrjFormPanel::ID_SAMPLES);
    auto* output = Control<wxTextCtrl>(view, CCustomPrjFormPanel::ID_OUTPUT_FILE);
    ASSERT_TRUE(testsupport::TypeIntoField(samples, "9"));
    ClickControl(output);
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == 1; }));
    EXPECT_EQ(boxes->Last().text, "Please enter an integer between 10 and 33554432");
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == samples; }));
    EXPECT_EQ(doc->GetData().GetSettings()->m_dwSampleCount, 2048u);
    EXPECT_FALSE(doc->IsModified());
    ASSERT_TRUE(testsupport::TypeIntoField(samples, "4096"));
    ClickControl(output);
    EXPECT_TRUE(PumpUntil([&] { return doc->GetData().GetSettings()->m_dwSampleCount == 4096u; }));
    EXPECT_TRUE(doc->IsModified());

    // The user picks the first page: the project remembers it.
    testsupport::ClickAtScreen(sheet->ClientToScreen(wxPoint(30, 10)));
    EXPECT_TRUE(PumpUntil([&] { return sheet->GetSelection() == 0; }));
    EXPECT_EQ(doc->GetData().GetSettings()->m_dwProjectWord, 0u);

    // A real click on Aut&o Run marks the project and enables the count.
    auto* autoRun = Control<wxCheckBox>(view, CCustomPrjFormPanel::ID_AUTO_RUN);
    ClickControl(autoRun);
    ASSERT_TRUE(PumpUntil([&] { return autoRun->GetValue(); }));
    EXPECT_TRUE(doc->IsModified());
    auto* count = Control<wxTextCtrl>(view, CCustomPrjFormPanel::ID_AUTO_RUN_COUNT);
    EXPECT_TRUE(count->IsEnabled());
    // The count: 0 is refused with the range, 999999 is taken.
    const size_t told = boxes->Count();
    ASSERT_TRUE(testsupport::TypeIntoField(count, "0"));
    ClickControl(output);
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == told + 1; }));
    EXPECT_EQ(boxes->Last().text, "Please enter an integer between 1 and 999999.");
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == count; }));
    ASSERT_TRUE(testsupport::TypeIntoField(count, "999999"));
    ClickControl(output);
    EXPECT_TRUE(PumpUntil([&] {
        return dynamic_cast<CAnalCapSettings*>(doc->GetData().GetSettings())->m_nAutoRunCount == 999999u;
    }));
    EXPECT_EQ(boxes->Count(), told + 1);

    // File > Save writes the file in place.
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Save"}));
    EXPECT_TRUE(PumpUntil([&] { return !doc->IsModified(); }));
    EXPECT_EQ(App().GetSettings().m_strLastCustomProject.str(), file.string());
    {
        CCustomPrjDoc read;
        ASSERT_TRUE(read.OnOpenDocument(file.c_str()));
        auto* settings = dynamic_cast<CAnalCapSettings*>(read.GetData().GetSettings());
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->m_bAutoRun, 1u);
        EXPECT_EQ(settings->m_nAutoRunCount, 999999u);
        EXPECT_EQ(settings->m_dwSampleCount, 4096u);
        EXPECT_EQ(settings->m_dwProjectWord, 0u);
    }

    // Setting > Set As Default Project asks, then writes the project as the
    // default project of the speed.
    boxes->Answer(IDYES);
    ASSERT_TRUE(ChooseMenu(m_frame, {"Setting", "Set As Default Project"}));
    ASSERT_GE(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Last().text.find("as Default Project?") != std::string::npos, true) << boxes->Last().text;
    const CUSBSetting& settings = App().GetSettings();
    fs::path defaults;
    for (const char* candidate : {"DefaultPrjHighSpeed.cpr", "DefaultPrjAutoSpeed.cpr", "DefaultPrjFullSpeed.cpr"})
        if (fs::exists(fs::path(settings.GetEasyRunDir().str()) / candidate))
            defaults = fs::path(settings.GetEasyRunDir().str()) / candidate;
    ASSERT_FALSE(defaults.empty()) << "no default project in " << settings.GetEasyRunDir().str();
    EXPECT_EQ(CustomProjectWindowReadAll(defaults), CustomProjectWindowReadAll(file)) << "the default project is the whole project";
    EXPECT_EQ(counts.prints, 0);
}

// A template without a note keeps the note page out; the sequencer page of
// the advanced capture option and the easy exerciser's program page are
// there; the Edit commands follow the
// active page and File > Print goes to the page that prints itself.
TEST_F(CustomProjectWindow, EditAndPrintGoToTheActivePage)
{
    SCounts counts;
    CCustomPrjSheet::SetPageMaker(PageSettings, CountingPage("settings", &counts), "Settings");
    CCustomPrjSheet::SetPageMaker(PageNote, CountingPage("note", &counts), "Note");
    SCounts packetCounts;
    CCustomPrjSheet::SetPageMaker(PagePacket, CountingPage("packets", &packetCounts), "Packets");
    const fs::path file = WriteProject("advanced.cpr", {0, 3}, 3);
    CCustomPrjFormView* view = OpenWithFileOpen(file);
    ASSERT_NE(view, nullptr);
    CCustomPrjSheet* sheet = view->GetSheet();
    EXPECT_EQ(Tabs(sheet), (std::vector<wxString>{"Packets", "Sequencer", "Exerciser Program", "Settings"}));
    EXPECT_EQ(sheet->GetActivePageKind(), PageSettings);

    // The settings page's word of a new data-block file reaches the packet
    // page only, once.
    wxCommandEvent reload(wxEVT_MENU, CCustomPrjFormPanel::ID_RELOAD_DATA_BLOCKS);
    reload.SetEventObject(sheet);
    sheet->GetEventHandler()->ProcessEvent(reload);
    PumpFor(100);
    EXPECT_EQ(packetCounts.reloads, 1);
    EXPECT_EQ(counts.reloads, 0);
    EXPECT_FALSE(Control<wxWindow>(view, CCustomPrjFormPanel::ID_RUN_EXERCISER)->IsShown())
        << "the advanced capture starts its exerciser itself";

    // Settings page: no Copy; Print reaches the page.
    EXPECT_FALSE(ChooseMenu(m_frame, {"Edit", "Copy"}));
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Print..."}));
    EXPECT_TRUE(PumpUntil([&] { return counts.prints == 1; }));
    EXPECT_EQ(counts.copies, 0);

    // Ctrl+P with the focus in the window does the same.
    view->GetPanel()->SetFocus();
    PumpFor(100);
    wxUIActionSimulator sim;
    sim.Char('P', wxMOD_CONTROL);
    EXPECT_TRUE(PumpUntil([&] { return counts.prints == 2; }));

    // The sequencer page: Copy is on.
    sheet->SetSelection(1);
    PumpFor(200);
    EXPECT_EQ(sheet->GetActivePageKind(), PageSequencer);
    EXPECT_TRUE(ChooseMenu(m_frame, {"Edit", "Copy"}));
    EXPECT_EQ(counts.copies, 0) << "Copy goes to the sequencer page, not the others";
}

// Custom Mode's "Last saved project" brings the saved project back; Run
// without the program's runs says so and leaves the indicator hidden; with
// a run that starts, the run-status indicator shows while the button reads
// "&Stop" and goes at "&Run". Closing while the run's poll timer runs ends
// the busy mark.
TEST_F(CustomProjectWindow, RunShowsTheRunStatusIndicatorWhileTheButtonReadsStop)
{
    // Without the program's run the button says that runs are not there.
    CCustomPrjFormView::SetRunMaker(nullptr);
    const fs::path file = WriteProject("last.cpr", {1, 5}, 0);
    App().GetSettings().m_strLastCustomProject = file.string();
    App().GetSettings().m_dwRunWord2 = 1;
    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Custom Mode"}));
    ASSERT_TRUE(testsupport::ClickTool(m_frame->GetBar(mainframe::StandardBar), shellcmd::WxId(shellcmd::ID_LAST_CUSTOM_PROJECT)));
    CCustomPrjFormView* view = OpenView();
    ASSERT_NE(view, nullptr) << (boxes->Count() ? boxes->Last().text : "no window");
    EXPECT_EQ(view->GetProject()->GetPathName().str(), file.string());

    auto* run = Control<wxButton>(view, CCustomPrjFormPanel::ID_RUN);
    CHwStatusPanel* panel = m_frame->GetHardwarePanel();
    ASSERT_TRUE(run && panel);
    const size_t before = boxes->Count();
    // The whole run strip lies inside the program's window beside the
    // project bar.
    EXPECT_TRUE(m_frame->GetScreenRect().Contains(run->GetScreenRect()));
    ClickControl(run);
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == before + 1; }));
    EXPECT_EQ(boxes->Last().text, CCustomPrjFormView::kRunsNotYet);
    EXPECT_FALSE(panel->IsShownOnScreen());

    // Close the window and open it again with a run that flips its button.
    struct SFlipRun : ICustomPrjRun
    {
        CCustomPrjFormView& view;
        std::vector<ERun>* runs;
        SFlipRun(CCustomPrjFormView& v, std::vector<ERun>* r) : view(v), runs(r) {}
        void OnRun(ERun r) override
        {
            runs->push_back(r);
            const bool start = !view.IsStopShown();
            view.SetRunCaption(start ? kStopText : kRunText);
            if (start) {
                COstrelvaApp::Get()->BeginBusy();
                view.GetForm()->TimerStarted(CCustomPrjForm::TimerCapturePoll);
            } else {
                COstrelvaApp::Get()->EndBusy();
                view.GetForm()->TimerStopped(CCustomPrjForm::TimerCapturePoll);
            }
        }
        void OnAbort() override {}
        void Cancel() override {}
    };
    std::vector<ERun> runs;
    CCustomPrjFormView::SetRunMaker([&runs](CCustomPrjFormView& v) { return std::make_unique<SFlipRun>(v, &runs); });
    wxWeakRef<wxWindow> frame(view->GetFrame());
    frame->Close();
    ASSERT_TRUE(PumpUntil([&] { return !frame; }));
    ASSERT_TRUE(testsupport::ClickTool(m_frame->GetBar(mainframe::StandardBar), shellcmd::WxId(shellcmd::ID_LAST_CUSTOM_PROJECT)));
    view = OpenView();
    ASSERT_NE(view, nullptr);
    run = Control<wxButton>(view, CCustomPrjFormPanel::ID_RUN);

    // While the program is busy a press on Run is ignored.
    App().BeginBusy();
    ClickControl(run);
    PumpFor(200);
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(run->GetLabel(), "&Run");
    App().EndBusy();

    ClickControl(run);
    ASSERT_TRUE(PumpUntil([&] { return run->GetLabel() == "&Stop"; }));
    EXPECT_TRUE(PumpUntil([&] { return panel->IsShownOnScreen(); }));
    EXPECT_EQ(runs, (std::vector<ERun>{ERun::EasyCapture}));
    // The indicator may lie over the button: Stop by the key of the
    // focused button.
    run->SetFocus();
    PumpUntil([&] { return wxWindow::FindFocus() == run; });
    wxUIActionSimulator keys;
    keys.Char(WXK_SPACE);
    ASSERT_TRUE(PumpUntil([&] { return run->GetLabel() == "&Run"; }));
    EXPECT_TRUE(PumpUntil([&] { return !panel->IsShownOnScreen(); }));
    EXPECT_EQ(App().GetBusyCount(), 0);

    // Started again and closed while its poll timer runs: busy ends.
    ClickControl(run);
    ASSERT_TRUE(PumpUntil([&] { return App().GetBusyCount() == 1; }));
    frame = view->GetFrame();
    frame->Close();
    ASSERT_TRUE(PumpUntil([&] { return !frame; }));
    EXPECT_EQ(App().GetBusyCount(), 0);
    m_frame->ShowHardwarePanel(FALSE);
}

// A custom project with the advanced performance option, opened by File >
// Open: "&Run" by a click opens the Events Count Chart, fed on timer 8's
// ticks; back on the project's tab "&Stop" ends the run at the next tick.
// Started again and its window closed mid-run, the busy mark ends.
TEST_F(CustomProjectWindow, AdvancedPerformanceOptionRunsIntoAChartUntilStop)
{
    // (Cancel at the exerciser question runs without it.)
    boxes->SetFallbackAnswer(IDCANCEL);
    const SProjectEnvironment environment = App().GetSettings().GetProjectEnvironment();
    const fs::path file = m_home->Root() / "Rates.cpr";
    {
        CCustomPrjDoc doc(environment, MakePerformanceSettingsMaker(environment));
        CCustomPrjTemplateInfo& info = doc.GetData().GetTemplateInfo();
        info.SetName("Performance");
        info.m_dwProjectKind = CCustomPrjData::kPerformanceKind;
        info.AddComponentIds({6, 7, 2, 3, 5});
        info.AddComponentStates({1, 0, 1, 0, 1});
        ASSERT_TRUE(doc.OnSaveDocument(file.c_str()));
    }
    CCustomPrjFormView* view = OpenWithFileOpen(file);
    ASSERT_NE(view, nullptr);
    auto* run = Control<wxButton>(view, CCustomPrjFormPanel::ID_RUN);
    ASSERT_NE(run, nullptr);
    auto* host = dynamic_cast<CCustomPrjRunOfView*>(view->GetRun());
    ASSERT_NE(host, nullptr);
    auto pollTimer = [&] { return host->GetTimer(CCustomPrjForm::TimerPerformancePoll); };

    ClickControl(run);
    ASSERT_TRUE(PumpUntil([&] { return pollTimer() && pollTimer()->IsRunning(); }));
    EXPECT_EQ(run->GetLabel(), "&Stop");
    EXPECT_EQ(App().GetBusyCount(), 1);
    std::vector<CChartDoc*> charts;
    for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
        if (auto* chart = dynamic_cast<CChartDoc*>(doc))
            charts.push_back(chart);
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_EQ(charts[0]->GetTitle(), perfrun::kCountsChartTitle);
    auto* chartView = dynamic_cast<CChartFormView*>(charts[0]->GetFirstView());
    ASSERT_NE(chartView, nullptr);
    CMorvenalChart* chart = chartView->GetChart();
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return chart->IsShownOnScreen() && chart->GetClientSize().y > 100; }));
    for (int i = 0; i < 3; ++i)
        pollTimer()->Notify();
    PumpFor(150);
    EXPECT_EQ(host->GetPerformanceRun()->GetSampling().GetSampleNumber(), 3);
    EXPECT_NE(charts[0]->GetLegend(0).str().find("_Count("), std::string::npos) << charts[0]->GetLegend(0).str();

    // The first counter's line is drawn in its colour.
    chart->Refresh();
    chart->Update();
    PumpFor(200);
    const wxImage picture = testsupport::CaptureScreen(chart->GetScreenRect());
    const wxColour colour = CMorvenalChart::SeriesColour(0);
    int drawn = 0;
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
            drawn += picture.GetRed(x, y) == colour.Red() && picture.GetGreen(x, y) == colour.Green() &&
                     picture.GetBlue(x, y) == colour.Blue();
    EXPECT_GT(drawn, 0);

    // The chart took the front: the user goes back to the project's tab.
    ASSERT_TRUE(testsupport::ClickNotebookTab(m_frame->GetNotebook(), view->GetFrame()));
    ASSERT_TRUE(PumpUntil([&] { return run->IsShownOnScreen(); }));
    ClickControl(run);
    ASSERT_TRUE(PumpUntil([&] { return run->GetLabel() == "&Run"; }));
    pollTimer()->Notify();
    PumpFor(150);
    EXPECT_FALSE(pollTimer()->IsRunning());
    EXPECT_EQ(App().GetBusyCount(), 0);

    // Started again and closed while it polls: busy ends, once.
    ASSERT_TRUE(testsupport::ClickNotebookTab(m_frame->GetNotebook(), view->GetFrame()));
    ClickControl(run);
    ASSERT_TRUE(PumpUntil([&] { return App().GetBusyCount() == 1; }));
    boxes->SetFallbackAnswer(IDNO);
    wxWeakRef<wxWindow> frame(view->GetFrame());
    frame->Close();
    ASSERT_TRUE(PumpUntil([&] { return !frame; }));
    EXPECT_EQ(App().GetBusyCount(), 0);
}

// Run > "Default Analyzer/Host Exerciser Project" with a default project of
// the advanced performance option: the project opens and runs at once into
// the Events Count Chart, fed on its poll timer's ticks; its "&Stop" ends
// the run at the next tick.
TEST_F(CustomProjectWindow, TheDefaultProjectOfThePerformanceKindRunsFromTheRunMenu)
{
    // (Cancel at the exerciser question runs without it.)
    boxes->SetFallbackAnswer(IDCANCEL);
    const CUSBSetting& settings = App().GetSettings();
    const fs::path file =
        fs::path(settings.GetEasyRunDir().str()) /
        quickrun::DefaultProjectFileName(settings.IsFixedSpeedBoard() != FALSE, settings.GetAnalyzerSpeed());
    fs::create_directories(file.parent_path());
    {
        const SProjectEnvironment environment = settings.GetProjectEnvironment();
        CCustomPrjDoc doc(environment, MakePerformanceSettingsMaker(environment));
        CCustomPrjTemplateInfo& info = doc.GetData().GetTemplateInfo();
        info.SetName("Performance");
        info.m_dwProjectKind = CCustomPrjData::kPerformanceKind;
        info.AddComponentIds({6, 7, 2, 3, 5});
        info.AddComponentStates({1, 0, 1, 0, 1});
        ASSERT_TRUE(doc.OnSaveDocument(file.c_str()));
    }

    ASSERT_TRUE(ChooseMenu(m_frame, {"Run", "Default Analyzer/Host Exerciser Project"}));
    CCustomPrjFormView* view = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (auto* project = dynamic_cast<CCustomPrjDoc*>(doc))
                view = dynamic_cast<CCustomPrjFormView*>(project->GetFirstView());
        return view != nullptr && App().GetBusyCount() == 1;
    }));
    EXPECT_EQ(view->GetDocument()->GetFilename().utf8_string(), file.string());
    auto* host = dynamic_cast<CCustomPrjRunOfView*>(view->GetRun());
    ASSERT_NE(host, nullptr);
    wxTimer* poll = host->GetTimer(CCustomPrjForm::TimerPerformancePoll);
    ASSERT_NE(poll, nullptr);
    EXPECT_TRUE(poll->IsRunning());
    testsupport::CHeldTimers held{poll};
    auto* run = Control<wxButton>(view, CCustomPrjFormPanel::ID_RUN);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->GetLabel(), "&Stop");

    std::vector<CChartDoc*> charts;
    for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
        if (auto* chart = dynamic_cast<CChartDoc*>(doc))
            charts.push_back(chart);
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_EQ(charts[0]->GetTitle(), perfrun::kCountsChartTitle);
    auto* chartView = dynamic_cast<CChartFormView*>(charts[0]->GetFirstView());
    ASSERT_NE(chartView, nullptr);
    CMorvenalChart* chart = chartView->GetChart();
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return chart->IsShownOnScreen() && chart->GetClientSize().y > 100; }));
    for (int i = 0; i < 2; ++i)
        held.Fire(*poll);
    PumpFor(150);
    EXPECT_EQ(host->GetPerformanceRun()->GetSampling().GetSampleNumber(), 2);

    // The first counter's line is drawn in its colour.
    chart->Refresh();
    chart->Update();
    PumpFor(200);
    const wxImage picture = testsupport::CaptureScreen(chart->GetScreenRect());
    const wxColour colour = CMorvenalChart::SeriesColour(0);
    int drawn = 0;
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
            drawn += picture.GetRed(x, y) == colour.Red() && picture.GetGreen(x, y) == colour.Green() &&
                     picture.GetBlue(x, y) == colour.Blue();
    EXPECT_GT(drawn, 0);

    ASSERT_TRUE(testsupport::ClickNotebookTab(m_frame->GetNotebook(), view->GetFrame()));
    ASSERT_TRUE(PumpUntil([&] { return run->IsShownOnScreen(); }));
    ClickControl(run);
    ASSERT_TRUE(PumpUntil([&] { return run->GetLabel() == "&Run"; }));
    held.Fire(*poll);
    PumpFor(150);
    EXPECT_FALSE(poll->IsRunning());
    EXPECT_EQ(App().GetBusyCount(), 0);
}

// What the window draws: the sheet's tabs above the run controls, the Run
// button's text; a click right of the pre-trigger thumb moves the share.
TEST_F(CustomProjectWindow, TheWindowIsDrawnWithItsSheetAboveTheRunControls)
{
    const fs::path file = WriteProject("drawn.cpr", {1, 5}, 0);
    CCustomPrjFormView* view = OpenWithFileOpen(file);
    ASSERT_NE(view, nullptr);
    testsupport::SaveWindowCapture(view->GetPanel(), "custom-project-window.png");
    auto* run = Control<wxButton>(view, CCustomPrjFormPanel::ID_RUN);
    const wxImage runImage = testsupport::CaptureScreen(run->GetScreenRect());
    ASSERT_TRUE(runImage.IsOk());
    EXPECT_GE(testsupport::CountColours(runImage).colours, 3u);
    const wxImage form = testsupport::CaptureScreen(view->GetPanel()->GetScreenRect());
    EXPECT_GE(testsupport::CountColours(form).colours, 8u);
    const wxRect sheet = view->GetSheet()->GetScreenRect();
    EXPECT_LT(sheet.GetBottom(), run->GetScreenRect().GetTop());
    EXPECT_GT(sheet.width, view->GetPanel()->GetClientSize().x / 2);

    CCustomPrjDoc* doc = view->GetProject();
    auto* bar = Control<wxWindow>(view, CCustomPrjFormPanel::ID_PRE_TRIGGER);
    auto* caption = Control<wxWindow>(view, CCustomPrjFormPanel::ID_PRE_TRIGGER_LABEL);
    const wxRect barRect = bar->GetScreenRect();
    testsupport::ClickAtScreen(wxPoint(barRect.GetRight() - 6, barRect.y + barRect.height / 2));
    ASSERT_TRUE(PumpUntil([&] { return doc->GetData().GetSettings()->m_dwPreTrigger > 50; }));
    const DWORD share = doc->GetData().GetSettings()->m_dwPreTrigger;
    EXPECT_EQ(caption->GetLabel(), wxString::Format("Pre-Tri&gger ( %u %% )", static_cast<unsigned>(share)));
    EXPECT_TRUE(doc->IsModified());
    doc->Modify(false);

    // The run controls keep their distance to the bottom when the program's
    // window, and with it the project's, grows shorter.
    wxWindow* panelWindow = view->GetPanel();
    const auto belowRun = [&] {
        return panelWindow->GetClientSize().y - panelWindow->ScreenToClient(run->GetScreenRect().GetBottomLeft()).y;
    };
    const int height = panelWindow->GetClientSize().y;
    const int below = belowRun();
    m_frame->SetSize(m_frame->GetSize() - wxSize(0, 80));
    ASSERT_TRUE(PumpUntil([&] { return panelWindow->GetClientSize().y < height; }));
    PumpFor(200);
    EXPECT_NEAR(belowRun(), below, 2);
    EXPECT_LT(view->GetSheet()->GetScreenRect().GetBottom(), run->GetScreenRect().GetTop());

    // A change asks on close; No closes without writing.
    const auto written = fs::last_write_time(file);
    ClickControl(Control<wxWindow>(view, CCustomPrjFormPanel::ID_ENTIRE_MEMORY));
    ASSERT_TRUE(PumpUntil([&] { return doc->IsModified(); }));
    EXPECT_EQ(doc->GetData().GetSettings()->m_bWholeMemory, 1u);
    EXPECT_FALSE(Control<wxWindow>(view, CCustomPrjFormPanel::ID_SAMPLES)->IsEnabled());
    boxes->Answer(IDNO);
    wxWeakRef<wxWindow> frame(view->GetFrame());
    frame->Close();
    ASSERT_TRUE(PumpUntil([&] { return !frame; }));
    ASSERT_GE(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Last().text, "Save changes to " + file.string() + "?");
    EXPECT_EQ(fs::last_write_time(file), written);
    EXPECT_TRUE(Projects().empty());
    EXPECT_EQ(App().GetRunEngine().GetSettings(), nullptr) << "the run engine keeps no settings of a closed project";
}

} // namespace

// A template with the advanced capture and the timing analyzer: the
// Sequencer tab copies State1 with Ctrl+C, pastes it with Ctrl+V as State2
// (drawn), prints to a PDF file through File > Print, and Edit > Cut takes
// the state out again.
TEST_F(CustomProjectWindow, SequencerTabCopiesPastesCutsAndPrints)
{
    // Packet, Sequencer, Timing Analyzer, Settings: the third is remembered.
    const fs::path file = WriteProject("sequencer.cpr", {0, 4}, 2);
    CCustomPrjFormView* view = OpenWithFileOpen(file);
    ASSERT_NE(view, nullptr);
    CCustomPrjSheet* sheet = view->GetSheet();
    const std::vector<wxString> tabs = Tabs(sheet);
    const auto sequencerTab = std::find(tabs.begin(), tabs.end(), "Sequencer");
    ASSERT_NE(sequencerTab, tabs.end());
    EXPECT_NE(std::find(sequencerTab, tabs.end(), "Timing Analyzer"), tabs.end()) << "after the Sequencer tab";
    EXPECT_EQ(sheet->GetActivePageKind(), PageTimingAnalyzer);

    ASSERT_TRUE(ClickTab(sheet, PageSequencer));
    auto* page = dynamic_cast<CAnalSeqPage*>(sheet->GetPageWindow(PageSequencer));
    ASSERT_NE(page, nullptr);
    CSeqTextCtrl* editor = page->GetEditor();
    ASSERT_TRUE(PumpUntil([&] { return editor->IsShownOnScreen() && editor->GetLength() > 0; }));
    CSequencer& sequencer = view->GetProject()->GetData().GetSettings()->m_sequencer;
    ASSERT_EQ(sequencer.GetStateCount(), 2);
    EXPECT_FALSE(view->GetProject()->IsModified());

    // State1 (it sets the trigger) under the caret, copied with Ctrl+C.
    const int otherwise = editor->GetModelText().Find("Otherwise", editor->GetModelText().Find("State1 {"));
    ASSERT_GT(otherwise, 0);
    testsupport::ClickAtScreen(
        editor->ClientToScreen(editor->PointOfOffset(otherwise + 2) + wxPoint(2, editor->TextHeight(0) / 2)));
    PumpFor(200);
    ASSERT_EQ(page->GetLogic().GetCurrentState(), 1);
    wxUIActionSimulator sim;
    sim.Char('c', wxMOD_CONTROL);
    PumpFor(200);
    ASSERT_TRUE(platform::GetClipboard().HasFormat("Sequencer Page"));
    EXPECT_EQ(NamePixels(editor, "State2"), 0);

    // Ctrl+V: State2 with State1's actions, drawn; the project is changed.
    sim.Char('v', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return sequencer.GetStateCount() == 3; }));
    EXPECT_NE(sequencer.GetState(2)->GetAction(CSeqState::SetTrigger), 0u);
    EXPECT_GT(NamePixels(editor, "State2"), 20);
    EXPECT_TRUE(view->GetProject()->IsModified());
    testsupport::SaveWindowCapture(view->GetPanel(), "custom-project-sequencer-pasted.png");

    // File > Print, through the system's print dialog: the page's text on
    // a PDF page.
    testsupport::TempFolder folder;
    const std::string pdf = folder.Path("sequencer.pdf");
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog(
        [&] { ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Print..."})); }, pdf));
    ASSERT_EQ(testsupport::ReadPrintedPages(pdf).pages, 1);
    const std::string printed = testsupport::pdfText(pdf);
    EXPECT_NE(printed.find("Ostrelva Software - Sequencer"), std::string::npos) << printed;
    EXPECT_NE(printed.find("State2 {"), std::string::npos) << printed;

    // Edit > Cut with State2 under the caret takes it out, and the drawing.
    const int pasted = editor->GetModelText().Find("Otherwise", editor->GetModelText().Find("State2 {"));
    ASSERT_GT(pasted, 0);
    editor->EnsureVisible(editor->LineFromPosition(editor->ToPosition(pasted)));
    PumpFor(100);
    testsupport::ClickAtScreen(
        editor->ClientToScreen(editor->PointOfOffset(pasted + 2) + wxPoint(2, editor->TextHeight(0) / 2)));
    PumpFor(200);
    ASSERT_EQ(page->GetLogic().GetCurrentState(), 2);
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Cut"}));
    ASSERT_TRUE(PumpUntil([&] { return sequencer.GetStateCount() == 2; }));
    EXPECT_EQ(NamePixels(editor, "State2"), 0);
}

// The Timing Analyzer tab of a timing-only project: the window's protocol
// analyzer output is off until a real click on "Protocol Analyzer" turns
// that analyzer on (the project changed); File > Export writes the page's
// settings text.
TEST_F(CustomProjectWindow, TimingAnalyzerTabChoosesTheAnalyzersAndExports)
{
    const fs::path file = WriteProject("timing.cpr", {0, 4}, 0, 1000, [](CAnalPrjSettings& settings) {
        settings.m_bTimingAnalyzer = 1;
        settings.m_bProtocolAnalyzer = 0;
    });
    CCustomPrjFormView* view = OpenWithFileOpen(file);
    ASSERT_NE(view, nullptr);
    CCustomPrjSheet* sheet = view->GetSheet();
    ASSERT_TRUE(ClickTab(sheet, PageTimingAnalyzer));
    auto* page = dynamic_cast<CAnalTAPage*>(sheet->GetPageWindow(PageTimingAnalyzer));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(sheet->GetPageText(static_cast<size_t>(sheet->FindPage(page))), "Timing Analyzer");
    CAnalPrjSettings& settings = *view->GetProject()->GetData().GetSettings();
    auto* output = Control<wxWindow>(view, CCustomPrjFormPanel::ID_OUTPUT_FILE);
    auto* browse = Control<wxWindow>(view, CCustomPrjFormPanel::ID_OUTPUT_BROWSE);
    ASSERT_TRUE(output && browse);
    EXPECT_TRUE(output->IsShown());
    EXPECT_FALSE(output->IsEnabled()) << "the protocol analyzer does not record";
    EXPECT_FALSE(browse->IsEnabled());
    EXPECT_FALSE(view->GetProject()->IsModified());

    ClickControl(page->GetControl(CAnalTAPage::idProtocol));
    ASSERT_TRUE(PumpUntil([&] { return settings.m_bProtocolAnalyzer == 1; }));
    EXPECT_EQ(settings.m_bTimingAnalyzer, 0u);
    EXPECT_TRUE(output->IsEnabled());
    EXPECT_TRUE(browse->IsEnabled());
    EXPECT_FALSE(page->GetControl(CAnalTAPage::idOutputFile)->IsEnabled());
    EXPECT_TRUE(view->GetProject()->IsModified());
    testsupport::SaveWindowCapture(view->GetPanel(), "custom-project-timing-analyzer.png");

    // Edit offers nothing here; File > Export writes the choice.
    EXPECT_FALSE(ChooseMenu(m_frame, {"Edit", "Copy"}));
    testsupport::TempFolder folder;
    testsupport::WhenFileChooserOpen(
        [&](GtkWidget* chooser) { testsupport::AcceptName(chooser, folder.Root(), "timing.txt"); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Export..."}));
    const std::string path = folder.Path("timing.txt");
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(path) && fs::file_size(path) > 0; }));
    const std::string text = CustomProjectWindowReadAll(path);
    EXPECT_NE(text.find("Text File For Timing Analyzer Setting"), std::string::npos) << text;
    EXPECT_NE(text.find("\tProtocol Analyzer: Enable"), std::string::npos) << text;
    EXPECT_NE(text.find("\tTiming Analyzer: Disable"), std::string::npos) << text;
}
