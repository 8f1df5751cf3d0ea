// The easy performance window on the installation's own ready-made
// measurements, in the simulated analyzer: Configuration > Easy Mode and
// Alt+F2 (or Run > "Easy &Performance Analyzer Project", which opens the
// last saved easy project), General Performance and Bus Utilization ticked
// by real clicks, "&Run" by a click: the shipped "GP_BusUtilization.app"
// runs into a report whose row reads the bus utilization of the simulated
// board's samples, drawn on screen; "&Stop" ends the run at the next tick.
#include "app/controls/CheckControls.h"
#include "app/projects/capture/AnalPADoc.h"
#include "app/projects/capture/AnalPASettings.h"
#include "app/projects/capture/CustomPerfRun.h"
#include "app/projects/capture/CustomPrjDoc.h"
#include "app/projects/capture/CustomPrjForm.h"
#include "app/projects/capture/EasyPerfRun.h"
#include "app/projects/capture/PerfProjectDoc.h"
#include "app/projects/ui/CustomPrjFormView.h"
#include "app/projects/ui/CustomPrjRun.h"
#include "app/projects/ui/AnalPAFormViews.h"
#include "app/projects/ui/AnalPASheets.h"
#include "app/projects/ui/EasyPerfRunControls.h"
#include "app/projects/ui/PerfSettingPages.h"
#include "app/reports/ReportsDoc.h"
#include "app/reports/ui/ReportsView.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/QuickRunHost.h"
#include "support/FrameCommands.h"
#include "support/RealInput.h"
#include "support/TempFolder.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/uiaction.h>

namespace {

using testsupport::ChooseMenu;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;

class ShippedPresetWindow : public testsupport::CScriptedShellTest
{
protected:
    COstrelvaApp& App() { return *m_app->GetApplication(); }

    // The easy performance window once its run controls show.
    CAnalPAFormView* WaitForEasyWindow()
    {
        CAnalPAFormView* view = nullptr;
        PumpUntil([&] {
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                if (auto* project = dynamic_cast<CAnalPADoc*>(doc))
                    view = dynamic_cast<CAnalPAFormView*>(project->GetFirstView());
            return view && view->GetRunControls() && view->GetRunControls()->GetRunButton()->IsShownOnScreen();
        });
        PumpFor(300);
        return view;
    }

    static void Tick(CEasyPerfRunControls* controls, int n)
    {
        for (int i = 0; i < n; ++i)
            controls->GetTimer().Notify();
        PumpFor(150);
    }

        // The report's one row: the series name, then the samples' cells, each
    // one the shipped formula gives for a recorded sample.
    static void ExpectBusUtilizationRow(CReportsDoc& report, DWORD interval, int samples)
    {
        const CReportTable* expressions = report.GetTableSet().GetTable(2);
        ASSERT_EQ(expressions->GetRowCount(), 1);
        ASSERT_EQ(expressions->GetRowCellCount(0), 1 + samples);
        const int start = expressions->GetRowStart(0);
        EXPECT_EQ(expressions->GetCell(start).m_strText.str(), "Bus Utilization_(%)");
        const std::set<std::string> possible = BusUtilizationCells(interval);
        for (int c = 1; c <= samples; ++c) {
            const std::string cell = expressions->GetCell(start + c).m_strText.str();
            EXPECT_EQ(possible.count(cell), 1u) << cell;
        }
        EXPECT_EQ(report.GetTableSet().GetTable(4)->GetRowCount(), 0);
    }

    // The report cells the shipped formula, (interval - idle time) x 100 /
    // interval, gives for the simulated board's recorded samples: sample s
    // (0 to 19) of recording n (1 to 10) times the idle bus for
    // (s + 1) x (60000 + 1000 n) ticks of 60 a microsecond.
    static std::set<std::string> BusUtilizationCells(DWORD interval)
    {
        std::set<std::string> cells;
        const double iv = interval;
        for (int n = 1; n <= 10; ++n)
            for (int s = 0; s < 20; ++s) {
                const double idle = static_cast<double>((s + 1) * (60000 + 1000 * n) / 60);
                char cell[64];
                std::snprintf(cell, sizeof cell, "%.2f%%", (iv - idle) * (100.0 / iv));
                cells.insert(cell);
            }
        return cells;
    }

    // Runs the window's chosen measurement by a click on "&Run" and reads
    // the report back: one row named by the series, two samples of the
    // shipped formula, drawn on screen; back on the project's tab, "&Stop"
    // ends the run at the next tick.
    void RunIntoTheReportAndStop(CAnalPAFormView* view)
    {
        CEasyPerfRunControls* controls = view->GetRunControls();
        CAnalPASettings& settings = view->GetProject()->GetSettings();
        ClickControl(controls->GetRunButton());
        ASSERT_TRUE(PumpUntil([&] { return controls->GetTimer().IsRunning(); }));
        EXPECT_EQ(controls->GetRunButton()->GetLabel(), "&Stop");
        EXPECT_EQ(App().GetBusyCount(), 1);
        EXPECT_EQ(controls->GetRun()->GetPreset().m_strProjectName.str(), "GP_BusUtilization");
        CReportsDoc* report = App().FindReportDocument(controls->GetRun()->GetSampling().GetReportId());
        ASSERT_NE(report, nullptr);
        Tick(controls, 2);
        ExpectBusUtilizationRow(*report, settings.m_dwTimeInterval, 2);

        auto* reportView = dynamic_cast<CReportsView*>(report->GetFirstView());
        ASSERT_NE(reportView, nullptr);
        wxWindow* area = reportView->GetArea();
        ASSERT_TRUE(PumpUntil([&] { return area->IsShownOnScreen(); }));
        area->Refresh();
        area->Update();
        PumpFor(200);
        const wxImage picture = testsupport::CaptureScreen(area->GetScreenRect());
        size_t dark = 0;
        for (int y = 0; y < picture.GetHeight(); ++y)
            for (int x = 0; x < picture.GetWidth(); ++x)
                dark += picture.GetRed(x, y) < 90 && picture.GetGreen(x, y) < 90 && picture.GetBlue(x, y) < 90;
        EXPECT_GT(dark, 30u) << "the report's rows are drawn";

        ASSERT_TRUE(testsupport::ClickNotebookTab(m_frame->GetNotebook(), view->GetFrame()));
        ASSERT_TRUE(PumpUntil([&] { return controls->GetRunButton()->IsShownOnScreen(); }));
        ClickControl(controls->GetRunButton());
        ASSERT_TRUE(PumpUntil([&] { return controls->GetRunButton()->GetLabel() == "&Run"; }));
        Tick(controls, 1);
        EXPECT_FALSE(controls->GetTimer().IsRunning());
        EXPECT_FALSE(controls->GetRun()->IsRunning());
        EXPECT_EQ(App().GetBusyCount(), 0);
    }
};

// A line's rectangle in a list box's client area, found by hit tests.
wxRect ShippedPresetLineRect(wxListBox* list, int line)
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

TEST_F(ShippedPresetWindow, BusUtilizationRunsTheShippedPresetIntoAReport)
{
    boxes->SetFallbackAnswer(IDCANCEL);
    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Easy Mode"}));
    m_frame->Raise();
    m_frame->SetFocus();
    PumpFor(150);
    wxUIActionSimulator sim;
    sim.Char(WXK_F2, wxMOD_ALT);
    CAnalPAFormView* view = WaitForEasyWindow();
    ASSERT_NE(view, nullptr);
    CAnalPASettings& settings = view->GetProject()->GetSettings();

    auto* page = dynamic_cast<CAnalPASettingPage*>(view->GetSheet()->GetPageWindow(pasheet::EasyPerformanceOptions));
    ASSERT_NE(page, nullptr);
    ClickControl(page->FindWindow(CAnalPASettingPage::kKindRadios[0]));
    CCheckListBoxEx* items = page->GetItems();
    ASSERT_TRUE(PumpUntil([&] { return items->GetCount() > 0 && items->GetString(0) == "Bus Utilization"; }));
    const wxRect line = ShippedPresetLineRect(items, 0);
    ASSERT_FALSE(line.IsEmpty());
    testsupport::ClickAtScreen(items->ClientToScreen(wxPoint(line.x + 10, line.y + line.height / 2)));
    ASSERT_TRUE(PumpUntil([&] { return items->IsChecked(0); }));
    EXPECT_EQ(settings.m_selectedItems, (std::vector<DWORD>{0}));

    RunIntoTheReportAndStop(view);
    EXPECT_EQ(boxes->Count(), 0u);
}

// In Easy Mode, Run > "Easy &Performance Analyzer Project" opens the last
// saved easy project; its Bus Utilization runs the shipped preset.
TEST_F(ShippedPresetWindow, TheRunMenuReopensTheLastEasyProjectWhichRunsItsMeasurement)
{
    boxes->SetFallbackAnswer(IDCANCEL);
    testsupport::TempFolder folder;
    const std::string path = folder.Root() + "/utilization.epp";
    {
        CAnalPADoc saved;
        saved.GetSettings().m_nCategory = 0;
        saved.GetSettings().m_selectedItems = {0};
        ASSERT_TRUE(saved.OnSaveDocument(path.c_str()));
    }
    App().GetSettings().m_strLastEasyPerformance = path.c_str();

    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Easy Mode"}));
    PumpFor(150);
    ASSERT_TRUE(ChooseMenu(m_frame, {"Run", "Easy Performance Analyzer Project"}));
    CAnalPAFormView* view = WaitForEasyWindow();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetProject()->GetSettings().m_selectedItems, (std::vector<DWORD>{0}));
    EXPECT_EQ(view->GetProject()->GetSettings().GetPresetFileName().str(), "GP_BusUtilization.app");

    RunIntoTheReportAndStop(view);
    EXPECT_EQ(boxes->Count(), 0u);
}

// Run > "Default Analyzer/Host Exerciser &Project" opens the default custom
// project from the EasyRun folder and runs it at once: a performance
// project with the easy option, Bus Utilization chosen, runs the shipped
// preset into its report; back on its tab, "&Stop" ends the run at the
// next tick.
TEST_F(ShippedPresetWindow, TheDefaultProjectsQuickRunRunsTheShippedPreset)
{
    boxes->SetFallbackAnswer(IDCANCEL);
    ASSERT_TRUE(App().GetAnalyzerHardware().IsSimulationMode());
    const SProjectEnvironment environment = App().GetSettings().GetProjectEnvironment();
    // Where the quick run looks for the default project of this board.
    CQuickRunOfFrame where(*m_frame, App());
    const std::filesystem::path file = where.GetDialog().DefaultProjectPath().str();
    std::filesystem::create_directories(file.parent_path());
    DWORD interval = 0;
    {
        CCustomPrjDoc doc(environment, MakePerformanceSettingsMaker(environment));
        CCustomPrjTemplateInfo& info = doc.GetData().GetTemplateInfo();
        info.SetName("Utilization");
        info.m_dwProjectKind = CCustomPrjData::kPerformanceKind;
        info.AddComponentIds({6, 7, 2, 3, 5});
        info.AddComponentStates({0, 1, 1, 0, 1});
        auto* easy = dynamic_cast<CAnalPASettings*>(doc.GetData().GetSettings());
        ASSERT_NE(easy, nullptr);
        easy->m_nCategory = 0;
        easy->m_selectedItems = {0};
        interval = easy->m_dwTimeInterval;
        ASSERT_TRUE(doc.OnSaveDocument(file.c_str()));
    }

    ASSERT_TRUE(ChooseMenu(m_frame, {"Run", "Default Analyzer/Host Exerciser Project"}));
    CQuickRunOfFrame* quick = m_frame->GetQuickRun();
    ASSERT_NE(quick, nullptr);
    CCustomPrjFormView* view = quick->GetProjectView();
    ASSERT_NE(view, nullptr) << "the default project is open";
    auto* host = dynamic_cast<CCustomPrjRunOfView*>(view->GetRun());
    ASSERT_NE(host, nullptr);
    auto sampleTimer = [&] { return host->GetTimer(CCustomPrjForm::TimerPerformanceSample); };
    ASSERT_TRUE(PumpUntil([&] { return sampleTimer() && sampleTimer()->IsRunning(); }));
    auto* run = dynamic_cast<wxButton*>(view->GetPanel()->FindWindow(CCustomPrjFormPanel::ID_RUN));
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->GetLabel(), "&Stop");
    EXPECT_EQ(App().GetBusyCount(), 1);
    CCustomPerfRun* performance = host->GetPerformanceRun();
    ASSERT_NE(performance, nullptr);
    ASSERT_NE(performance->GetEasyRun(), nullptr);
    EXPECT_EQ(performance->GetEasyRun()->GetPreset().m_strProjectName.str(), "GP_BusUtilization");
    CReportsDoc* report = App().FindReportDocument(performance->GetSampling().GetReportId());
    ASSERT_NE(report, nullptr);
    for (int i = 0; i < 2; ++i)
        sampleTimer()->Notify();
    PumpFor(150);
    ExpectBusUtilizationRow(*report, interval, 2);

    ASSERT_TRUE(testsupport::ClickNotebookTab(m_frame->GetNotebook(), view->GetFrame()));
    ASSERT_TRUE(PumpUntil([&] { return run->IsShownOnScreen(); }));
    ClickControl(run);
    ASSERT_TRUE(PumpUntil([&] { return run->GetLabel() == "&Run"; }));
    sampleTimer()->Notify();
    PumpFor(150);
    EXPECT_FALSE(sampleTimer()->IsRunning());
    EXPECT_EQ(App().GetBusyCount(), 0);
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;
}

} // namespace
