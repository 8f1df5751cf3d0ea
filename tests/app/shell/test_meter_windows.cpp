// The Operating Current and VBus meters as a user meets them, in the
// simulated analyzer: opened from the Run menu (one window each), Start by
// a real click, the timer's ticks fired (no waiting for 250 ms), the value
// label drawn in red, Show Chart by a real click with the readings drawn
// in the chart, the chart closed from the Window menu clearing the check,
// the x10 range by Alt+F10 and Ctrl+F10, Enter and Escape, printing to a
// PDF read back, and the meters closing with the main frame.
#include "app/analysis/ChartCtrl.h"
#include "app/analysis/ChartDoc.h"
#include "app/analysis/ChartFormView.h"
#include "app/analysis/MeterReadings.h"
#include "app/shell/MainFrame.h"
#include "app/shell/MeterDialogs.h"
#include "app/shell/OstrelvaApp.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/PrintToPdf.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <string>

namespace {

using testsupport::ChooseMenu;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;

class MeterWindows : public testsupport::CScriptedShellTest
{
protected:
    void TearDown() override
    {
        CMeterDlg::SetPrintRunner({});
        testsupport::CScriptedShellTest::TearDown();
    }
    COstrelvaApp& App() { return *m_app->GetApplication(); }
    // The meter the Run menu entry opened, once it is on screen.
    CMeterDlg* OpenFromRunMenu(const char* entry, meter::EKind kind)
    {
        if (!ChooseMenu(m_frame, {"Run", entry}))
            return nullptr;
        CMeterDlg* dlg = m_frame->GetMeter(kind);
        if (!dlg || !PumpUntil([&] { return dlg->IsShownOnScreen() && dlg->GetStartButton()->IsShownOnScreen(); }))
            return nullptr;
        PumpFor(200);
        return dlg;
    }
    // Start by a real click; true once the meter measures.
    bool ClickStart(CMeterDlg* dlg)
    {
        ClickControl(dlg->GetStartButton());
        return PumpUntil([&] { return dlg->GetTimer().IsRunning(); });
    }
    static size_t RedPixels(wxWindow* window)
    {
        window->Refresh();
        window->Update();
        PumpFor(150);
        const wxImage image = testsupport::CaptureScreen(window->GetScreenRect());
        size_t n = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                n += image.GetRed(x, y) > 200 && image.GetGreen(x, y) < 60 && image.GetBlue(x, y) < 60;
        return n;
    }
    // The keys go to the meter, with the focus on one of its controls.
    static void FocusIn(CMeterDlg* dlg, wxWindow* control)
    {
        dlg->Raise();
        control->SetFocus();
        wxUIActionSimulator sim;
        sim.MouseMove(testsupport::ScreenCentre(dlg->GetValueLabel()));
        PumpUntil([&] { return wxWindow::FindFocus() == control; });
        PumpFor(100);
    }
    static void Key(int key, int modifiers = wxMOD_NONE)
    {
        wxUIActionSimulator sim;
        sim.Char(key, modifiers);
        PumpFor(200);
    }
};

TEST_F(MeterWindows, OperatingCurrentMeasuresChartsAndSwitchesItsRange)
{
    boxes->SetFallbackAnswer(IDOK);
    CMeterDlg* dlg = OpenFromRunMenu("Operating Current Measurement", meter::EKind::OperatingCurrent);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->GetTitle(), "Operating Current Measurement");
    EXPECT_EQ(dlg->GetValueLabel()->GetLabel(), "Value = 0 mA");
    // Nothing new while it is shown.
    ASSERT_TRUE(ChooseMenu(m_frame, {"Run", "Operating Current Measurement"}));
    EXPECT_EQ(m_frame->GetMeter(meter::EKind::OperatingCurrent), dlg);

    ASSERT_TRUE(ClickStart(dlg));
    EXPECT_EQ(dlg->GetTimer().GetInterval(), meter::kTickMs);
    EXPECT_EQ(dlg->GetStartButton()->GetLabel(), "S&top");
    EXPECT_EQ(App().GetBusyCount(), 1);
    ASSERT_GE(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Requests()[0].text.rfind("Attach the host and the device to 'Main Analyzer port", 0), 0u);
    // While it measures the meters' commands wait.
    EXPECT_FALSE(ChooseMenu(m_frame, {"Run", "VBus Measurement"}));

    // The simulated chip reads 37 counts.
    const int value = meter::OperatingCurrentMilliamps(37, App().GetSettings().m_nBoardType);
    dlg->GetTimer().Notify();
    PumpFor(100);
    EXPECT_EQ(dlg->GetValueLabel()->GetLabel(), wxString::Format("Value = %d mA", value));
    EXPECT_EQ(dlg->GetBar()->GetValue(), value);
    EXPECT_GT(RedPixels(dlg->GetValueLabel()), 20u) << "the value is drawn in red";

    // Show Chart: a chart fed on every tick, drawn where its scale puts the
    // readings.
    ClickControl(dlg->GetShowChart());
    ASSERT_TRUE(PumpUntil([&] { return App().FindChartDocument(dlg->GetRun().GetChartId()) != nullptr; }));
    CChartDoc* chart = App().FindChartDocument(dlg->GetRun().GetChartId());
    EXPECT_EQ(chart->GetTitle(), "Operating Current");
    auto* view = dynamic_cast<CChartFormView*>(chart->GetFirstView());
    ASSERT_NE(view, nullptr);
    CMorvenalChart* control = view->GetChart();
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return control->IsShownOnScreen() && control->GetClientSize().y > 100; }));
    for (int i = 0; i < 5; ++i)
        dlg->GetTimer().Notify();
    PumpFor(200);
    const auto& points = control->GetModel().GetPoints();
    ASSERT_EQ(points.size(), 10u);
    // (The window's own timer may add ticks while the test waits.) The
    // readings since the chart opened are labelled 0.000us, 250ms, ...
    // 1.000s for the fifth.
    const auto first = std::find_if(points.begin(), points.end(), [](const auto& p) { return p.label == "0.000us"; });
    ASSERT_NE(first, points.end());
    ASSERT_GE(points.end() - first, 5);
    for (auto p = first; p != points.end(); ++p)
        EXPECT_EQ(p->label, meter::TimeLabel(static_cast<DWORD>(p - first)));
    EXPECT_EQ(first[4].label, "1.000s");
    EXPECT_EQ(chart->GetLegend(0).str(), "Current = " + std::to_string(value) + " mA");
    control->Refresh();
    control->Update();
    PumpFor(200);
    const wxImage picture = testsupport::CaptureScreen(control->GetScreenRect());
    testsupport::SaveWindowCapture(control, "operating-current-chart.png");
    const std::optional<chart::CChartLayout>& layout = control->GetLastLayout();
    ASSERT_TRUE(layout);
    const int x = layout->XOfSlot(9);
    const int y = layout->YOfValue(static_cast<double>(points.back().values[0]));
    const wxColour series0 = CMorvenalChart::SeriesColour(0);
    const wxColour series2 = CMorvenalChart::SeriesColour(2);
    auto is = [&](const wxColour& c) {
        return picture.GetRed(x, y) == c.Red() && picture.GetGreen(x, y) == c.Green() && picture.GetBlue(x, y) == c.Blue();
    };
    // The newest point's mark (the maximum's mark lies over it when equal).
    EXPECT_TRUE(is(series0) || is(series2));

    // The chart closed from the Window menu clears the check.
    ASSERT_TRUE(ChooseMenu(m_frame, {"Window", "Close All"}));
    ASSERT_TRUE(PumpUntil([&] { return !dlg->GetShowChart()->GetValue(); }));
    EXPECT_EQ(App().FindChartDocument(dlg->GetRun().GetChartId()), nullptr);

    // Alt+F10 and Ctrl+F10 switch the x10 texts; the bar keeps the reading.
    FocusIn(dlg, dlg->GetShowChart());
    Key(WXK_F10, wxMOD_ALT);
    ASSERT_TRUE(PumpUntil([&] { return dlg->GetRun().IsX10(); }));
    EXPECT_EQ(dlg->GetValueLabel()->GetLabel(), wxString::Format("Value x10 = %d mA", value * 10));
    EXPECT_TRUE(dlg->FindWindow(3088)->IsShown());
    EXPECT_FALSE(dlg->FindWindow(3013)->IsShown());
    dlg->GetTimer().Notify();
    EXPECT_EQ(dlg->GetBar()->GetValue(), value);
    Key(WXK_F10, wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return !dlg->GetRun().IsX10(); }));
    EXPECT_TRUE(dlg->FindWindow(3013)->IsShown());

    // Enter outside Start does nothing; on Start it stops.
    Key(WXK_RETURN);
    EXPECT_TRUE(dlg->GetTimer().IsRunning());
    FocusIn(dlg, dlg->GetStartButton());
    Key(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return !dlg->GetTimer().IsRunning(); }));
    EXPECT_EQ(dlg->GetStartButton()->GetLabel(), "&Start");
    EXPECT_EQ(App().GetBusyCount(), 0);

    // Escape closes the window.
    wxWeakRef<wxWindow> ref(dlg);
    FocusIn(dlg, dlg->GetShowChart());
    Key(WXK_ESCAPE);
    ASSERT_TRUE(PumpUntil([&] { return !ref; }));
    EXPECT_EQ(m_frame->GetMeter(meter::EKind::OperatingCurrent), nullptr);
}

TEST_F(MeterWindows, VBusMeterPrintsItsPageAndClosesWithTheFrame)
{
    boxes->SetFallbackAnswer(IDOK);
    CMeterDlg* dlg = OpenFromRunMenu("VBus Measurement", meter::EKind::VBus);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->GetTitle(), "VBus Measurement");

    // Printed before any reading: 0 V; three copies are three pages, each
    // page 1 of 1.
    const std::string pdf = (m_home->Root() / "vbus.pdf").string();
    CMeterDlg::SetPrintRunner([&](wxPrintout& printout) {
        CMeterDlg::SetPrintCopies(printout, 3);
        return testsupport::printToPdf(printout, pdf) ? pageprint::EPrintResult::Printed
                                                      : pageprint::EPrintResult::Failed;
    });
    ClickControl(dlg->GetPrintButton());
    ASSERT_TRUE(PumpUntil([&] { return testsupport::pdfPages(pdf) == 3; }));
    const std::string text = testsupport::pdfText(pdf, 1, 1);
    for (const char* line : {"VBus Measurement Results :", "Measured Value : 0 V", "Maximum Allowable Value : 5.25 V",
                             "Maximum Measurable Value : 7.5 V", "Measuring Resolution Value : 30 V", "Tarvenel",
                             "Ostrelva Software", "Page 1 of 1"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_NE(testsupport::pdfText(pdf, 3, 3).find("Page 1 of 1"), std::string::npos);

    // A printer that cannot be found is said so.
    CMeterDlg::SetPrintRunner([](wxPrintout&) { return pageprint::EPrintResult::NoPrinter; });
    const size_t asked = boxes->Count();
    ClickControl(dlg->GetPrintButton());
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == asked + 1; }));
    EXPECT_EQ(boxes->Last().text, "Can not find printer. Please check installed/default printers.");

    ASSERT_TRUE(ClickStart(dlg));
    EXPECT_EQ(boxes->Last().text, "Attach the host to 'Main Analyzer port'");
    dlg->GetTimer().Notify();
    PumpFor(100);
    const meter::SVBus v = meter::VBusOf(173);
    EXPECT_EQ(dlg->GetValueLabel()->GetLabel(), wxString(meter::VBusValueText(v.volts).c_str()));
    EXPECT_EQ(dlg->GetBar()->GetValue(), v.millivolts);

    // The frame's close closes the meter and gives the busy count back.
    wxWeakRef<wxWindow> ref(dlg);
    CloseFrame();
    EXPECT_FALSE(ref);
    EXPECT_EQ(App().GetBusyCount(), 0);
}

} // namespace
