// An advanced performance project run as the user runs it, in the
// simulated analyzer: Configuration > Advance Mode and Alt+F10 for a new
// project, its run controls below the sheet, "&Run" by a real click
// opening the Events Count Chart (and the report once a report box of the
// Performance Options page is ticked by a click), the window's timer
// fired without waiting, the chart's newest point and the report's rows
// read back from the screen and the documents, "&Stop" ending the run at
// the next tick; "Save t&o file" enabling the output path, "..." and the
// samples; the time interval's bar moving its text.
#include "app/analysis/ChartCtrl.h"
#include "app/analysis/ChartDoc.h"
#include "app/analysis/ChartFormView.h"
#include "app/controls/NumericEdit.h"
#include "app/controls/ScrollBarEx.h"
#include "app/projects/capture/AnalAdvPADoc.h"
#include "app/projects/ui/AdvPerfRunControls.h"
#include "app/projects/ui/AnalPAFormViews.h"
#include "app/projects/ui/AnalPASheets.h"
#include "app/projects/ui/PerfSettingPages.h"
#include "app/reports/ReportsDoc.h"
#include "app/reports/ui/ReportsView.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <wx/button.h>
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

    // Fires the run's timer n times, as its ticks would.
    static void Tick(CAdvPerfRunControls* controls, int n)
    {
        for (int i = 0; i < n; ++i)
            controls->GetTimer().Notify();
        PumpFor(150);
    }
};

// Run by a real click: the Events Count Chart of a new project, fed on
// every tick with the sample's time as its label; Stop shows "&Run" at
// once and the next tick ends the run.
TEST_F(PerfRunWindow, DISABLED_RunOpensTheCountChartAndStopEndsTheRun)
{
    // (Cancel at the exerciser question runs without it.)
    boxes->SetFallbackAnswer(IDCANCEL);
    CAnalAdvPAFormView* view = NewProject();
    ASSERT_NE(view, nullptr);
    CAdvPerfRunControls* controls = view->GetRunControls();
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

    Tick(controls, 3);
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

    // Stop: "&Run" at once; the next tick ends the run.
    ClickControl(controls->GetRunButton());
    ASSERT_TRUE(PumpUntil([&] { return controls->GetRunButton()->GetLabel() == "&Run"; }));
    EXPECT_TRUE(controls->GetTimer().IsRunning());
    Tick(controls, 1);
    EXPECT_FALSE(controls->GetTimer().IsRunning());
    EXPECT_EQ(App().GetBusyCount(), 0);
    EXPECT_FALSE(controls->GetRun()->IsRunning());
    // The chart stays open after the run.
    EXPECT_EQ(Charts().size(), 1u);
}

// The counters' report box ticked by a click on the Performance Options
// page: Run opens the report beside the chart, each tick adds a column.
TEST_F(PerfRunWindow, DISABLED_ATickedReportBoxOpensTheReport)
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
    ClickControl(controls->GetRunButton());
    ASSERT_TRUE(PumpUntil([&] { return controls->GetTimer().IsRunning(); }));
    CReportsDoc* report = App().FindReportDocument(controls->GetRun()->GetReportId());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->GetTitle(), view->GetProject()->GetTitle());
    EXPECT_EQ(Charts().size(), 1u);
    Tick(controls, 2);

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

    ClickControl(controls->GetRunButton());
    Tick(controls, 1);
    EXPECT_FALSE(controls->GetRun()->IsRunning());
    EXPECT_EQ(App().GetBusyCount(), 0);
}

// "Save t&o file" by a click enables the path, "..." and the samples, and
// untouched disables them again; a click on the interval bar's right
// arrow moves the interval on one step, with its text.
TEST_F(PerfRunWindow, DISABLED_SaveToFileAndTheIntervalBar)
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

    // The bar's right arrow, near its right end: 1 Sec (32) to 2 Sec.
    CScrollBarEx* bar = controls->GetInterval();
    const wxRect rect = bar->GetScreenRect();
    testsupport::ClickAtScreen(wxPoint(rect.GetRight() - 4, rect.y + rect.height / 2));
    ASSERT_TRUE(PumpUntil([&] { return settings.m_dwTimeInterval == 2000000u; }));
    EXPECT_EQ(controls->GetIntervalText()->GetLabel(), "Ti&me Interval : 2 Sec");
}

} // namespace
