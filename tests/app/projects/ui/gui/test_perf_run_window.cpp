// An advanced performance project run as the user runs it, in the
// simulated analyzer: Configuration > Advance Mode and Alt+F10 for a new
// project, its run controls below the sheet, "&Run" by a real click
// opening the Events Count Chart (and the report once a report box of the
// Performance Options page is ticked by a click), the window's timer
// fired without waiting, the chart's newest point and the report's rows
// read back from the screen and the documents, "&Stop" ending the run at
// the next tick (the result windows open as tabs in front of the project's
// window: its tab is clicked first); "Save t&o file" enabling the output
// path, "..." and the samples; the time interval's bar, turned by the
// wheel, moving its text. An easy project's window runs its measurement
// into a report the same way.
#include "app/analysis/ChartCtrl.h"
#include "app/analysis/ChartDoc.h"
#include "app/analysis/ChartFormView.h"
#include "app/controls/NumericEdit.h"
#include "app/controls/CheckControls.h"
#include "app/controls/ScrollBarEx.h"
#include "app/projects/capture/AnalAdvPADoc.h"
#include "app/projects/capture/AnalPADoc.h"
#include "app/projects/capture/EasyPerfRun.h"
#include "app/projects/ui/AdvPerfRunControls.h"
#include "app/projects/ui/AnalPAFormViews.h"
#include "app/projects/ui/AnalPASheets.h"
#include "app/projects/ui/EasyPerfRunControls.h"
#include "app/projects/ui/PerfSettingPages.h"
#include "app/reports/ReportsDoc.h"
#include "app/reports/ui/ReportsView.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "platform/Paths.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/HeldTimers.h"
#include "support/RealInput.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <unistd.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace {

using testsupport::ChooseMenu;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;

class PerfRunWindow : public testsupport::CScriptedShellTest
{
protected:
    COstrelvaApp& App() { return *m_app->GetApplication(); }

    // Advance Mode, then Alt+F10: the new project's window once its run
    // controls show.
    CAnalAdvPAFormView* NewProject()
    {
        if (!ChooseMenu(m_frame, {"Configuration", "Advance Mode"}))
            return nullptr;
        m_frame->Raise();
        m_frame->SetFocus();
        PumpFor(150);
        wxUIActionSimulator sim;
        sim.Char(WXK_F10, wxMOD_ALT);
        CAnalAdvPAFormView* view = nullptr;
        PumpUntil([&] {
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                if (auto* project = dynamic_cast<CAnalAdvPADoc*>(doc))
                    view = dynamic_cast<CAnalAdvPAFormView*>(project->GetFirstView());
            return view && view->GetRunControls() && view->GetRunControls()->GetRunButton()->IsShownOnScreen();
        });
        PumpFor(300);
        return view;
    }

    std::vector<CChartDoc*> Charts()
    {
        std::vector<CChartDoc*> charts;
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (auto* chart = dynamic_cast<CChartDoc*>(doc))
                charts.push_back(chart);
        return charts;
    }

    // The report's rows drawn in its window: dark pixels where its text is.
    static size_t ReportInk(CReportsDoc* report)
    {
        auto* reportView = dynamic_cast<CReportsView*>(report->GetFirstView());
        if (!reportView)
            return 0;
        wxWindow* area = reportView->GetArea();
        if (!PumpUntil([&] { return area->IsShownOnScreen(); }))
            return 0;
        area->Refresh();
        area->Update();
        PumpFor(200);
        const wxImage picture = testsupport::CaptureScreen(area->GetScreenRect());
        size_t dark = 0;
        for (int y = 0; y < picture.GetHeight(); ++y)
            for (int x = 0; x < picture.GetWidth(); ++x)
                dark += picture.GetRed(x, y) < 90 && picture.GetGreen(x, y) < 90 && picture.GetBlue(x, y) < 90;
        return dark;
    }

    // Fires the run's held timer n times, as its ticks would.
    static void Tick(testsupport::CHeldTimers& held, CPerfRunPanel* controls, int n)
    {
        for (int i = 0; i < n; ++i)
            held.Fire(controls->GetTimer());
        PumpFor(150);
    }
};

// Run by a real click: the Events Count Chart of a new project, fed on
// every tick with the sample's time as its label; Stop shows "&Run" at
// once and the next tick ends the run.
TEST_F(PerfRunWindow, RunOpensTheCountChartAndStopEndsTheRun)
{
    // (Cancel at the exerciser question runs without it.)
    boxes->SetFallbackAnswer(IDCANCEL);
    CAnalAdvPAFormView* view = NewProject();
    ASSERT_NE(view, nullptr);
    CAdvPerfRunControls* controls = view->GetRunControls();
    // Its ticks come when the test fires them.
    testsupport::CHeldTimers held{&controls->GetTimer()};
    EXPECT_EQ(controls->GetRunButton()->GetLabel(), "&Run");
    EXPECT_EQ(controls->GetIntervalText()->GetLabel(), "Ti&me Interval : 1 Sec");

    ClickControl(controls->GetRunButton());
    ASSERT_TRUE(PumpUntil([&] { return controls->GetTimer().IsRunning(); }));
    // Simulation: the timer follows the interval.
    EXPECT_EQ(controls->GetTimer().GetInterval(), 1000);
    EXPECT_EQ(controls->GetRunButton()->GetLabel(), "&Stop");
    EXPECT_EQ(App().GetBusyCount(), 1);
    const std::vector<CChartDoc*> charts = Charts();
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_EQ(charts[0]->GetTitle(), "Events Count Chart");
    auto* chartView = dynamic_cast<CChartFormView*>(charts[0]->GetFirstView());
    ASSERT_NE(chartView, nullptr);
    CMorvenalChart* chart = chartView->GetChart();
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return chart->IsShownOnScreen() && chart->GetClientSize().y > 100; }));

    Tick(held, controls, 3);
    const auto& points = chart->GetModel().GetPoints();
    ASSERT_EQ(points.size(), 10u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(points[static_cast<size_t>(7 + i)].label.str(), perfrun::SampleTimeText(i, 1000000).str());
    // The legend names each counter with its last count.
    const std::string legend = charts[0]->GetLegend(0).str();
    EXPECT_NE(legend.find("_Count("), std::string::npos) << legend;

    // The newest point drawn in its series' colour where the scale puts it.
    chart->Refresh();
    chart->Update();
    PumpFor(200);
    const wxImage picture = testsupport::CaptureScreen(chart->GetScreenRect());
    const std::optional<chart::CChartLayout>& layout = chart->GetLastLayout();
    ASSERT_TRUE(layout);
    const int x = layout->XOfSlot(9);
    int found = 0;
    for (int series = 0; series < 4; ++series) {
        const wxColour colour = CMorvenalChart::SeriesColour(series);
        const int y = layout->YOfValue(static_cast<double>(points.back().values[static_cast<size_t>(series)]));
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const int px = x + dx, py = y + dy;
                if (px >= 0 && py >= 0 && px < picture.GetWidth() && py < picture.GetHeight() &&
                    picture.GetRed(px, py) == colour.Red() && picture.GetGreen(px, py) == colour.Green() &&
                    picture.GetBlue(px, py) == colour.Blue()) {
                    ++found;
                    dy = dx = 4;
                }
            }
    }
    EXPECT_GT(found, 0) << "the newest point is drawn";

    // Stop: "&Run" at once; the next tick ends the run. The chart opened
    // as a tab in front of the project's window: the user goes back to the
    // project's tab first.
    EXPECT_FALSE(controls->GetRunButton()->IsShownOnScreen());
    ASSERT_TRUE(testsupport::ClickNotebookTab(m_frame->GetNotebook(), view->GetFrame()));
    ASSERT_TRUE(PumpUntil([&] { return controls->GetRunButton()->IsShownOnScreen(); }));
    ClickControl(controls->GetRunButton());
    ASSERT_TRUE(PumpUntil([&] { return controls->GetRunButton()->GetLabel() == "&Run"; }));
    EXPECT_TRUE(controls->GetTimer().IsRunning());
    Tick(held, controls, 1);
    EXPECT_FALSE(controls->GetTimer().IsRunning());
    EXPECT_EQ(App().GetBusyCount(), 0);
    EXPECT_FALSE(controls->GetRun()->IsRunning());
    // The chart stays open after the run.
    EXPECT_EQ(Charts().size(), 1u);
}

// The counters' report box ticked by a click on the Performance Options
// page: Run opens the report beside the chart, each tick adds a column.
// Back on the project's tab (its column shared with the report, narrower
// than its form) the window shows "&Stop", and one click on it ends the
// run at the next tick.
TEST_F(PerfRunWindow, ATickedReportBoxOpensTheReport)
{
    // (Cancel at the exerciser question runs without it.)
    boxes->SetFallbackAnswer(IDCANCEL);
    CAnalAdvPAFormView* view = NewProject();
    ASSERT_NE(view, nullptr);
    CAnalAdvPASheet* sheet = view->GetSheet();
    const auto& kinds = sheet->GetPageKinds();
    const auto at = std::find(kinds.begin(), kinds.end(), int(pasheet::AdvPerformanceOptions));
    ASSERT_NE(at, kinds.end());
    ASSERT_TRUE(testsupport::ClickBookTab(sheet, static_cast<size_t>(at - kinds.begin())));
    ASSERT_TRUE(PumpUntil([&] { return sheet->GetActivePage() == pasheet::AdvPerformanceOptions; }));
    wxWindow* page = sheet->GetPageWindow(pasheet::AdvPerformanceOptions);
    auto* countsReport = dynamic_cast<wxCheckBox*>(page->FindWindow(CAnalAdvPASettingPage::kFlagBoxes[0]));
    ASSERT_NE(countsReport, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return countsReport->IsShownOnScreen(); }));
    ClickControl(countsReport);
    ASSERT_TRUE(PumpUntil([&] { return view->GetProject()->GetSettings().IsCountsReportOn() != FALSE; }));

    CAdvPerfRunControls* controls = view->GetRunControls();
    // Its ticks come when the test fires them.
    testsupport::CHeldTimers held{&controls->GetTimer()};
    ClickControl(controls->GetRunButton());
    ASSERT_TRUE(PumpUntil([&] { return controls->GetTimer().IsRunning(); }));
    CReportsDoc* report = App().FindReportDocument(controls->GetRun()->GetReportId());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->GetTitle(), view->GetProject()->GetTitle());
    EXPECT_EQ(Charts().size(), 1u);
    Tick(held, controls, 2);

    // The label column and two samples: the time row, then the counters.
    CReportTableSet& tables = report->GetTableSet();
    ASSERT_EQ(tables.GetTableCount(), 7);
    const CReportTable* time = tables.GetTable(0);
    ASSERT_EQ(time->GetRowCount(), 1);
    ASSERT_EQ(time->GetRowCellCount(0), 3);
    EXPECT_EQ(time->GetCell(1).m_strText.str(), perfrun::SampleTimeText(0, 1000000).str());
    EXPECT_EQ(time->GetCell(2).m_strText.str(), perfrun::SampleTimeText(1, 1000000).str());
    const CReportTable* counters = tables.GetTable(4);
    ASSERT_EQ(counters->GetRowCount(), 4);
    EXPECT_NE(counters->GetCell(0).m_strText.str().find("_Count"), std::string::npos);

    // The report's window shows text where its rows are.
    EXPECT_GT(ReportInk(report), 30u) << "the report's rows are drawn";

    // The report and the chart side by side, both shown.
    EXPECT_TRUE(Charts()[0]->GetFirstView()->GetFrame()->IsShownOnScreen());

    ASSERT_TRUE(testsupport::ClickNotebookTab(m_frame->GetNotebook(), view->GetFrame()));
    // The whole button inside the project's window, and nothing over it.
    wxButton* stop = controls->GetRunButton();
    ASSERT_TRUE(PumpUntil([&] {
        return stop->IsShownOnScreen() && view->GetFrame()->GetScreenRect().Contains(stop->GetScreenRect());
    }));
    EXPECT_EQ(wxFindWindowAtPoint(testsupport::ScreenCentre(stop)), stop);
    ClickControl(stop);
    ASSERT_TRUE(PumpUntil([&] { return stop->GetLabel() == "&Run"; }));
    Tick(held, controls, 1);
    EXPECT_FALSE(controls->GetRun()->IsRunning());
    EXPECT_EQ(App().GetBusyCount(), 0);
}

// "Save t&o file" by a click enables the path, "..." and the samples, and
// untouched disables them again; a notch of the mouse wheel over the
// interval bar moves the interval on one step, with its text (the
// toolkit's bar has no arrows, and a click in its trough jumps to the
// click).
TEST_F(PerfRunWindow, SaveToFileAndTheIntervalBar)
{
    CAnalAdvPAFormView* view = NewProject();
    ASSERT_NE(view, nullptr);
    CAdvPerfRunControls* controls = view->GetRunControls();
    CAnalAdvPASettings& settings = view->GetProject()->GetSettings();
    EXPECT_FALSE(controls->GetSaveToFile()->GetValue());
    EXPECT_FALSE(controls->GetOutputFile()->IsEnabled());
    EXPECT_FALSE(controls->GetBrowseButton()->IsEnabled());
    EXPECT_FALSE(controls->GetSamples()->IsEnabled());

    ClickControl(controls->GetSaveToFile());
    ASSERT_TRUE(PumpUntil([&] { return controls->GetOutputFile()->IsEnabled(); }));
    EXPECT_TRUE(controls->GetBrowseButton()->IsEnabled());
    EXPECT_TRUE(controls->GetSamples()->IsEnabled());
    EXPECT_TRUE(controls->GetSamplesLabel()->IsEnabled());
    EXPECT_EQ(settings.GetOptions() & (CAnalPrjSettings::optPerformanceFile | CAnalPrjSettings::optNoPerformanceFile),
              DWORD(CAnalPrjSettings::optPerformanceFile));
    EXPECT_TRUE(view->GetProject()->IsModified());

    ClickControl(controls->GetSaveToFile());
    ASSERT_TRUE(PumpUntil([&] { return !controls->GetOutputFile()->IsEnabled(); }));
    EXPECT_FALSE(controls->GetSamples()->IsEnabled());

    // One notch down over the bar: 1 Sec (32) to 2 Sec.
    CScrollBarEx* bar = controls->GetInterval();
    const wxRect rect = bar->GetScreenRect();
    ASSERT_TRUE(m_frame->GetScreenRect().Contains(rect));
    ASSERT_TRUE(testsupport::WheelAt(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2), -1));
    ASSERT_TRUE(PumpUntil([&] { return settings.m_dwTimeInterval != 1000000u; }));
    EXPECT_EQ(bar->GetScrollPos(), 33);
    EXPECT_EQ(settings.m_dwTimeInterval, 2000000u);
    EXPECT_EQ(controls->GetIntervalText()->GetLabel(), "Ti&me Interval : 2 Sec");
}

// --- the easy project's window ----------------------------------------------------------------

// A line's rectangle in a list box's client area, found by hit tests.
wxRect EasyPerfRunLineRect(wxListBox* list, int line)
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

// The program started on an installation whose easy performance folder
// holds the test's own "GP_BusUtilization.app": a copy of the real
// installation made of links, with that folder added.
class EasyPerfRunWindow : public PerfRunWindow
{
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "ostrelva-install-XXXXXX").string();
        m_install = mkdtemp(pattern.data());
        const fs::path real = platform::InstalledDataDir();
        for (const fs::directory_entry& entry : fs::directory_iterator(real))
            if (entry.path().filename() != "SystemData")
                fs::create_directory_symlink(entry.path(), m_install / entry.path().filename());
        fs::create_directories(m_install / "SystemData" / "Easy Performance");
        if (fs::exists(real / "SystemData"))
            for (const fs::directory_entry& entry : fs::directory_iterator(real / "SystemData"))
                if (entry.path().filename() != "Easy Performance")
                    fs::create_directory_symlink(entry.path(), m_install / "SystemData" / entry.path().filename());
        // Bus utilisation as the time of the first timer per interval.
        CAnalAdvPADoc preset;
        preset.GetSettings().m_expressions.AddExpression("Utilisation", "P1Time/10000", "%");
        ASSERT_TRUE(preset.OnSaveDocument(
            (m_install / "SystemData" / "Easy Performance" / "GP_BusUtilization.app").string().c_str()));
        const char* old = std::getenv("OSTRELVA_DATA_DIR");
        m_oldDataDir = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("OSTRELVA_DATA_DIR", m_install.c_str(), 1);
        PerfRunWindow::SetUp();
    }
    void TearDown() override
    {
        PerfRunWindow::TearDown();
        if (m_oldDataDir)
            setenv("OSTRELVA_DATA_DIR", m_oldDataDir->c_str(), 1);
        else
            unsetenv("OSTRELVA_DATA_DIR");
        std::error_code ec;
        std::filesystem::remove_all(m_install, ec);
    }

    // Easy Mode, then Alt+F2: the new project's window once its run
    // controls show.
    CAnalPAFormView* NewEasyProject()
    {
        if (!ChooseMenu(m_frame, {"Configuration", "Easy Mode"}))
            return nullptr;
        m_frame->Raise();
        m_frame->SetFocus();
        PumpFor(150);
        wxUIActionSimulator sim;
        sim.Char(WXK_F2, wxMOD_ALT);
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

    // General Performance's Bus Utilization ticked by real clicks on the
    // Performance Options page; whether the project took it.
    bool TickBusUtilization(CAnalPAFormView* view)
    {
        auto* page = dynamic_cast<CAnalPASettingPage*>(view->GetSheet()->GetPageWindow(pasheet::EasyPerformanceOptions));
        if (!page)
            return false;
        ClickControl(page->FindWindow(CAnalPASettingPage::kKindRadios[0]));
        CCheckListBoxEx* items = page->GetItems();
        if (!PumpUntil([&] { return items->GetCount() > 0 && items->GetString(0) == "Bus Utilization"; }))
            return false;
        const wxRect line = EasyPerfRunLineRect(items, 0);
        if (line.IsEmpty())
            return false;
        testsupport::ClickAtScreen(items->ClientToScreen(wxPoint(line.x + 10, line.y + line.height / 2)));
        return PumpUntil([&] { return items->IsChecked(0); }) &&
               view->GetProject()->GetSettings().m_selectedItems == std::vector<DWORD>{0};
    }

    std::filesystem::path m_install;
    std::optional<std::string> m_oldDataDir;
};

// General Performance, Bus Utilization ticked by clicks; "&Run" by a click
// fills a report of the preset's expression, its row named by the
// measurement; back on the project's tab, "&Stop" ends the run at the next
// tick.
TEST_F(EasyPerfRunWindow, BusUtilizationRunsIntoAReportUntilStop)
{
    boxes->SetFallbackAnswer(IDCANCEL);
    CAnalPAFormView* view = NewEasyProject();
    ASSERT_NE(view, nullptr);
    CEasyPerfRunControls* controls = view->GetRunControls();
    // Its ticks come when the test fires them.
    testsupport::CHeldTimers held{&controls->GetTimer()};
    EXPECT_EQ(controls->GetRunButton()->GetLabel(), "&Run");

    // Without a measurement there is nothing to report.
    boxes->Answer(IDOK);
    ClickControl(controls->GetRunButton());
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() > 0; }));
    EXPECT_EQ(boxes->Last().text, easyperf::kTextNothingToReport);
    EXPECT_FALSE(controls->GetTimer().IsRunning());

    ASSERT_TRUE(TickBusUtilization(view));

    ClickControl(controls->GetRunButton());
    ASSERT_TRUE(PumpUntil([&] { return controls->GetTimer().IsRunning(); }));
    EXPECT_EQ(controls->GetRunButton()->GetLabel(), "&Stop");
    EXPECT_EQ(App().GetBusyCount(), 1);
    CReportsDoc* report = App().FindReportDocument(controls->GetRun()->GetSampling().GetReportId());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->GetTitle(), view->GetProject()->GetTitle());
    EXPECT_TRUE(Charts().empty());
    Tick(held, controls, 2);

    CReportTableSet& tables = report->GetTableSet();
    const CReportTable* expressions = tables.GetTable(2);
    ASSERT_EQ(expressions->GetRowCount(), 1);
    ASSERT_EQ(expressions->GetRowCellCount(0), 3);
    EXPECT_EQ(expressions->GetCell(0).m_strText.str(), "Bus Utilization_(%)");
    EXPECT_EQ(tables.GetTable(4)->GetRowCount(), 0);

    // The report's window shows its rows.
    EXPECT_GT(ReportInk(report), 30u) << "the report's rows are drawn";

    // The report took the front: the user goes back to the project's tab.
    ASSERT_TRUE(testsupport::ClickNotebookTab(m_frame->GetNotebook(), view->GetFrame()));
    ASSERT_TRUE(PumpUntil([&] { return controls->GetRunButton()->IsShownOnScreen(); }));
    ClickControl(controls->GetRunButton());
    ASSERT_TRUE(PumpUntil([&] { return controls->GetRunButton()->GetLabel() == "&Run"; }));
    Tick(held, controls, 1);
    EXPECT_FALSE(controls->GetTimer().IsRunning());
    EXPECT_FALSE(controls->GetRun()->IsRunning());
    EXPECT_EQ(App().GetBusyCount(), 0);
}

} // namespace
