// The Operating Current and VBus meters as a user meets them, in the
// simulated analyzer: opened from the Run menu (one window each), Start by
// a real click, the timer's ticks fired (no waiting for 250 ms), the value
// label drawn in red, Show Chart by a real click with the readings drawn
// in the chart, the chart closed from the Window menu clearing the check,
// the x10 range by Alt+F10 and Ctrl+F10, Enter and Escape, printing
// through the system's print dialog to a PDF read back, and the meters
// closing with the main frame. The suspend
// meters (CCAL, the Vcc and pull-up entries typed) and the unconfigured
// meter likewise; their settling waits go to a clock that only counts them.
#include "app/analysis/ChartCtrl.h"
#include "app/analysis/ChartDoc.h"
#include "app/analysis/ChartFormView.h"
#include "app/analysis/MeterReadings.h"
#include "app/hardware/HwHost.h"
#include "app/shell/MainFrame.h"
#include "app/analysis/ui/MeterDialogs.h"
#include "app/shell/OstrelvaApp.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/PrintedPages.h"
#include "support/SystemPrintDialog.h"
#include "support/TraceShellFixture.h"
#include "app/shell/CaptureBoardFixture.h"
#include "app/shell/GtkSupport.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <string>

namespace {

using testsupport::ChooseMenu;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;

// The meters' settling waits, counted and not waited.
class MeterWindowsClock : public IHwClock
{
public:
    std::vector<DWORD> waits;
    ULONGLONG now = 0;
    void Wait(DWORD ms) override
    {
        waits.push_back(ms);
        now += ms;
    }
    ULONGLONG Now() override { return now; }
};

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
    // The keys go to the meter, with the focus on one of its controls. The
    // meter comes to the front first (Start takes the focus then), as the
    // pointer enters it.
    static void FocusIn(CMeterDlg* dlg, wxWindow* control)
    {
        wxUIActionSimulator sim;
        sim.MouseMove(testsupport::ScreenCentre(dlg->GetValueLabel()));
        dlg->Raise();
        if (PumpUntil([&] { return dlg->IsActive(); }, 2000))
            PumpFor(50);
        control->SetFocus();
        PumpUntil([&] { return wxWindow::FindFocus() == control; });
        PumpFor(100);
    }
    static void Key(int key, int modifiers = wxMOD_NONE)
    {
        wxUIActionSimulator sim;
        sim.Char(key, modifiers);
        PumpFor(200);
    }
    // The meter's page printed by a real click on Print, through the
    // system's print dialog (Print to File, PDF, so many copies): a page a
    // copy, each with the header at its top, the results below it and the
    // page number at its foot.
    testsupport::SPrintedPages PrintedPages(CMeterDlg* dlg, const char* name, int copies = 1)
    {
        testsupport::SPrintChoice choice;
        choice.pdf = m_home->Root() / name;
        choice.copies = copies;
        if (!testsupport::PrintThroughSystemDialog([&] { ClickControl(dlg->GetPrintButton()); }, choice))
            return {};
        testsupport::SPrintedPages printed = testsupport::ReadPrintedPages(choice.pdf);
        EXPECT_EQ(printed.pages, copies);
        for (const testsupport::CRenderedPage& page : printed.rendered) {
            EXPECT_GT(page.DarkShare(0, 0.05), 0) << "the header";
            EXPECT_GT(page.DarkShare(0.05, 0.4, 0.05, 0.95), 0.001) << "the results";
            EXPECT_GT(page.DarkShare(0.94, 1, 0.5, 1), 0) << "the page number";
        }
        return printed;
    }
    std::string PrintedText(CMeterDlg* dlg, const char* name)
    {
        const testsupport::SPrintedPages printed = PrintedPages(dlg, name);
        return printed.pages == 1 ? printed.Text(1) : std::string();
    }
    // Show Chart by a real click: the chart's newest reading is drawn in
    // its series' colour where the chart's scale puts it.
    void ExpectChartDrawsTheReadings(CMeterDlg* dlg, const char* title, const std::string& legend)
    {
        ClickControl(dlg->GetShowChart());
        ASSERT_TRUE(PumpUntil([&] { return App().FindChartDocument(dlg->GetRun().GetChartId()) != nullptr; }));
        CChartDoc* chart = App().FindChartDocument(dlg->GetRun().GetChartId());
        EXPECT_EQ(chart->GetTitle(), title);
        auto* view = dynamic_cast<CChartFormView*>(chart->GetFirstView());
        ASSERT_NE(view, nullptr);
        CMorvenalChart* control = view->GetChart();
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return control->IsShownOnScreen() && control->GetClientSize().y > 100; }));
        for (int i = 0; i < 3; ++i)
            dlg->GetTimer().Notify();
        PumpFor(200);
        EXPECT_EQ(chart->GetLegend(0).str(), legend);
        const auto& points = control->GetModel().GetPoints();
        ASSERT_FALSE(points.empty());
        control->Refresh();
        control->Update();
        PumpFor(200);
        const wxImage picture = testsupport::CaptureScreen(control->GetScreenRect());
        const std::optional<chart::CChartLayout>& layout = control->GetLastLayout();
        ASSERT_TRUE(layout);
        const int x = layout->XOfSlot(layout->SlotOfPoint(static_cast<int>(points.size()) - 1));
        const int y = layout->YOfValue(static_cast<double>(points.back().values[0]));
        auto is = [&](const wxColour& c) {
            return picture.GetRed(x, y) == c.Red() && picture.GetGreen(x, y) == c.Green() &&
                   picture.GetBlue(x, y) == c.Blue();
        };
        EXPECT_TRUE(is(CMorvenalChart::SeriesColour(0)) || is(CMorvenalChart::SeriesColour(2)))
            << "the newest point at " << x << "," << y;
    }
    MeterWindowsClock clock;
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

    // Printed before any reading: 0 V; three copies chosen in the print
    // dialog are three pages, each page 1 of 1.
    const testsupport::SPrintedPages printed = PrintedPages(dlg, "vbus.pdf", 3);
    ASSERT_EQ(printed.pages, 3);
    const std::string text = printed.Text(1);
    for (const char* line : {"VBus Measurement Results :", "Measured Value : 0 V", "Maximum Allowable Value : 5.25 V",
                             "Maximum Measurable Value : 7.5 V", "Measuring Resolution Value : 30 V", "Tarvenel",
                             "Ostrelva Software", "Page 1 of 1"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_NE(printed.Text(3).find("Page 1 of 1"), std::string::npos);

    // A job the system refuses for want of a printer is said so.
    CMeterDlg::SetPrintRunner([](wxPrintout&) { return pageprint::EPrintResult::NoPrinter; });
    const size_t asked = boxes->Count();
    ClickControl(dlg->GetPrintButton());
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == asked + 1; }));
    EXPECT_EQ(boxes->Last().text, "Can not find printer. Please check installed/default printers.");
    CMeterDlg::SetPrintRunner({});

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

TEST_F(MeterWindows, SuspendMeterWithCcalMeasuresChartsAndPrints)
{
    boxes->SetFallbackAnswer(IDOK);
    App().GetSettings().m_nBoardType = 2;
    m_frame->SetMeterClock(&clock);
    CMeterDlg* dlg = OpenFromRunMenu("Suspend Current Measurement", meter::EKind::SuspendCurrent);
    ASSERT_NE(dlg, nullptr);
    auto* suspend = dynamic_cast<CSuspendCurrentDlg*>(dlg);
    ASSERT_NE(suspend, nullptr) << "a board of type 2 gets the CCAL form";
    EXPECT_EQ(dlg->GetTitle(), "Suspend Current Measurement");

    // Printed before any reading: 0 uA.
    const std::string before = PrintedText(dlg, "suspend.pdf");
    for (const char* line : {"Suspend Current Measurement Results :", "Measured Value : 0 uA",
                             "Maximum Allowable Value : 2500 uA", "Measuring Resolution Value : 10 uA", "Page 1 of 1"})
        EXPECT_NE(before.find(line), std::string::npos) << line << "\n" << before;

    // CCAL by a real click, then Start: the chip armed at once, CCAL greyed.
    ClickControl(suspend->GetCcal());
    ASSERT_TRUE(PumpUntil([&] { return suspend->GetCcal()->GetValue(); }));
    ASSERT_TRUE(ClickStart(dlg));
    EXPECT_EQ(boxes->Last().text, "Attach the exerciser and the device to 'Main Analyzer port'");
    EXPECT_FALSE(suspend->GetCcal()->IsEnabled());
    EXPECT_EQ(clock.waits, (std::vector<DWORD>{1000}));
    // The simulated chip reads 307 counts.
    const int value = meter::SuspendCurrentMicroamps(307);
    dlg->GetTimer().Notify();
    PumpFor(100);
    EXPECT_EQ(dlg->GetValueLabel()->GetLabel(), wxString::Format("%d uA", value));
    EXPECT_EQ(dlg->GetBar()->GetValue(), value);
    EXPECT_GT(RedPixels(dlg->GetValueLabel()), 20u);
    ExpectChartDrawsTheReadings(dlg, "Suspend Current", "Current = " + std::to_string(value) + " uA");

    // Stop by a real click: CCAL usable again; the next start without CCAL
    // runs the project method (in simulation: three seconds, then a second).
    // (The chart's window came over the meter: the meter comes to the
    // front first.)
    FocusIn(dlg, dlg->GetShowChart());
    ClickControl(dlg->GetStartButton());
    ASSERT_TRUE(PumpUntil([&] { return !dlg->GetTimer().IsRunning(); }));
    EXPECT_TRUE(suspend->GetCcal()->IsEnabled());
    EXPECT_EQ(App().GetBusyCount(), 0);
    ClickControl(suspend->GetCcal());
    ASSERT_TRUE(PumpUntil([&] { return !suspend->GetCcal()->GetValue(); }));
    clock.waits.clear();
    ASSERT_TRUE(ClickStart(dlg));
    EXPECT_EQ(clock.waits, (std::vector<DWORD>{3000, 1000}));

    wxWeakRef<wxWindow> ref(dlg);
    FocusIn(dlg, dlg->GetShowChart());
    Key(WXK_ESCAPE);
    ASSERT_TRUE(PumpUntil([&] { return !ref; }));
    EXPECT_EQ(App().GetBusyCount(), 0);
}

TEST_F(MeterWindows, VccMeterChecksWhatIsTypedAndPrintsTheEntries)
{
    boxes->SetFallbackAnswer(IDOK);
    App().GetSettings().m_nBoardType = 1;
    m_frame->SetMeterClock(&clock);
    CMeterDlg* dlg = OpenFromRunMenu("Suspend Current Measurement", meter::EKind::SuspendCurrent);
    ASSERT_NE(dlg, nullptr);
    auto* vcc = dynamic_cast<CSuspendCurrentVccDlg*>(dlg);
    ASSERT_NE(vcc, nullptr) << "a board of type 1 gets the Vcc form";
    EXPECT_EQ(vcc->GetVccEdit()->GetValue(), "5");
    EXPECT_EQ(vcc->GetPullUpEdit()->GetValue(), "1.5");

    // A refused Vcc: the message, the entry selected and focused, nothing
    // starts.
    ASSERT_TRUE(testsupport::TypeIntoField(vcc->GetVccEdit(), "5.51"));
    size_t asked = boxes->Count();
    ClickControl(dlg->GetStartButton());
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == asked + 1; }));
    EXPECT_EQ(boxes->Last().text, "Please enter a number between 1.5 and 5.5 for VCC");
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == vcc->GetVccEdit(); }));
    long from = -1, to = -1;
    EXPECT_TRUE(PumpUntil([&] {
        vcc->GetVccEdit()->GetSelection(&from, &to);
        return from == 0 && to == 4;
    })) << from << ".." << to;
    EXPECT_FALSE(dlg->GetTimer().IsRunning());
    EXPECT_EQ(dlg->GetStartButton()->GetLabel(), "&Start");

    // A refused pull-up, on Print too: nothing is printed.
    ASSERT_TRUE(testsupport::TypeIntoField(vcc->GetVccEdit(), "5"));
    ASSERT_TRUE(testsupport::TypeIntoField(vcc->GetPullUpEdit(), "16"));
    asked = boxes->Count();
    EXPECT_TRUE(testsupport::NoSystemPrintDialogComes([&] {
        ClickControl(dlg->GetPrintButton());
        ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == asked + 1; }));
    })) << "nothing is printed";
    EXPECT_EQ(boxes->Last().text, "Please enter a non-zero number smaller than 15 for R Pull-Up");
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == vcc->GetPullUpEdit(); }));

    // Open: the pull-up edit is off, the page says 99999 kOhm.
    ClickControl(vcc->GetOpenRadio());
    ASSERT_TRUE(PumpUntil([&] { return !vcc->GetPullUpEdit()->IsEnabled(); }));
    const std::string page = PrintedText(dlg, "vcc.pdf");
    for (const char* line : {"Vcc : 5.000 (V)", "R Pull-Up : 99999.000 (KOhm)", "Measured Value : 0 uA",
                             "769 uA", "Measuring Resolution Value : 207.0 uA"})
        EXPECT_NE(page.find(line), std::string::npos) << line << "\n" << page;

    // Start greys while the board is programmed; the pull-up edit (which
    // shares the id of another meter's Start) stays off.
    FocusIn(dlg, dlg->GetShowChart());
    App().EnableRunButtons(FALSE);
    EXPECT_FALSE(dlg->GetStartButton()->IsEnabled());
    App().EnableRunButtons(TRUE);
    EXPECT_TRUE(dlg->GetStartButton()->IsEnabled());
    EXPECT_FALSE(vcc->GetPullUpEdit()->IsEnabled());

    // Back to a resistance: measured with 1.5 kOhm.
    ClickControl(vcc->GetPullUpRadio());
    ASSERT_TRUE(PumpUntil([&] { return vcc->GetPullUpEdit()->IsEnabled(); }));
    ASSERT_TRUE(testsupport::TypeIntoField(vcc->GetPullUpEdit(), "1.5"));
    ASSERT_TRUE(ClickStart(dlg));
    EXPECT_EQ(boxes->Last().text, "Attach the host and the device to 'Main Analyzer port, Ic, Is, Iu'");
    dlg->GetTimer().Notify();
    PumpFor(100);
    // The simulated chip's 307 counts (nothing is read in simulation); the
    // bar stops at the top of its range.
    const int value = meter::SuspendVccMicroamps(307, 5.0f, 1.5f);
    EXPECT_EQ(value, 1225);
    EXPECT_EQ(dlg->GetValueLabel()->GetLabel(), wxString::Format("%duA", value));
    EXPECT_EQ(dlg->GetBar()->GetValue(), 255);
    ExpectChartDrawsTheReadings(dlg, "Suspend Current", "Current = " + std::to_string(value) + " uA");
    CloseFrame();
}

TEST_F(MeterWindows, UnconfiguredMeterMeasuresAndPrints)
{
    boxes->SetFallbackAnswer(IDOK);
    App().GetSettings().m_nBoardType = 2;
    m_frame->SetMeterClock(&clock);
    CMeterDlg* dlg = OpenFromRunMenu("UnConfigured Current Measurement", meter::EKind::UnconfiguredCurrent);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->GetTitle(), "UnConfigured Current Measurement");
    EXPECT_NE(PrintedText(dlg, "unconfigured-before.pdf").find("Measured Value : 0 mA"), std::string::npos);

    ASSERT_TRUE(ClickStart(dlg));
    EXPECT_EQ(boxes->Last().text, "Attach the exerciser and the device to 'Main Analyzer port'");
    EXPECT_EQ(clock.waits, (std::vector<DWORD>{3000, 1000}));
    // Start greys while the board is programmed; Print (id 1001) does not.
    FocusIn(dlg, dlg->GetShowChart());
    App().EnableRunButtons(FALSE);
    EXPECT_FALSE(dlg->GetStartButton()->IsEnabled());
    EXPECT_TRUE(dlg->GetPrintButton()->IsEnabled());
    App().EnableRunButtons(TRUE);
    EXPECT_TRUE(dlg->GetStartButton()->IsEnabled());
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == dlg->GetStartButton(); }));

    // 23 counts in simulation: 8 mA on a board of type 2.
    dlg->GetTimer().Notify();
    PumpFor(100);
    EXPECT_EQ(dlg->GetValueLabel()->GetLabel(), "8 mA");
    EXPECT_EQ(dlg->GetBar()->GetValue(), 8);
    EXPECT_GT(RedPixels(dlg->GetValueLabel()), 20u);
    const std::string page = PrintedText(dlg, "unconfigured.pdf");
    for (const char* line : {"UnConfigured Current Measurement Results :", "Measured Value : 8 mA",
                             "Maximum Allowable Value : 100 mA", "Measuring Resolution Value : 2.7 mA"})
        EXPECT_NE(page.find(line), std::string::npos) << line << "\n" << page;

    // A job that fails is said so; a print dialog cancelled says nothing.
    CMeterDlg::SetPrintRunner([](wxPrintout&) { return pageprint::EPrintResult::Failed; });
    size_t asked = boxes->Count();
    ClickControl(dlg->GetPrintButton());
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == asked + 1; }));
    EXPECT_EQ(boxes->Last().text, "Printing error occurred. Unable to find printer.");
    CMeterDlg::SetPrintRunner({});
    asked = boxes->Count();
    EXPECT_TRUE(testsupport::CancelSystemPrintDialog([&] { ClickControl(dlg->GetPrintButton()); }));
    PumpFor(200);
    EXPECT_EQ(boxes->Count(), asked);

    // Enter on Start stops.
    FocusIn(dlg, dlg->GetStartButton());
    Key(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return !dlg->GetTimer().IsRunning(); }));
    EXPECT_EQ(dlg->GetStartButton()->GetLabel(), "&Start");
    EXPECT_EQ(App().GetBusyCount(), 0);
}

// Coming back to the front by a click, as a user does, gives Start the
// focus: Enter then stops the measurement. (A bare display gives no window
// the focus on a click: the test runs under a window manager, CTest's
// shell_tests_window_manager.)
TEST_F(MeterWindows, ComingToTheFrontGivesStartTheFocus)
{
    if (!testsupport::WindowManagerKeepsStack() ||
        !PumpUntil([&] { return testsupport::StackIndex(m_frame) >= 0; }))
        GTEST_SKIP() << "no window manager";
    boxes->SetFallbackAnswer(IDOK);
    CMeterDlg* dlg = OpenFromRunMenu("VBus Measurement", meter::EKind::VBus);
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(ClickStart(dlg));
    FocusIn(dlg, dlg->GetShowChart());
    ASSERT_EQ(wxWindow::FindFocus(), dlg->GetShowChart());

    // A click into the main frame beside the meter brings the frame to the
    // front; a click on the meter's reading brings the meter back.
    const wxRect meter = dlg->GetScreenRect();
    const wxRect frame = m_frame->GetScreenRect();
    const wxPoint beside(meter.GetRight() + 40 < frame.GetRight() ? meter.GetRight() + 20 : frame.x + 20,
                         frame.GetBottom() - 60);
    testsupport::ClickAtScreen(beside);
    ASSERT_TRUE(PumpUntil([&] { return !dlg->IsActive(); }));
    ClickControl(dlg->GetValueLabel());
    ASSERT_TRUE(PumpUntil([&] { return dlg->IsActive(); }));
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == dlg->GetStartButton(); }));
    Key(WXK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return !dlg->GetTimer().IsRunning(); }));
    EXPECT_EQ(dlg->GetStartButton()->GetLabel(), "&Start");
}

// The meters on the simulated board, reached from the Run menu: the
// board's current chip answers with scripted readings, which the window
// draws.
class MeterWindowsOnBoard : public MeterWindows
{
protected:
    void SetUp() override
    {
        m_install = std::make_unique<boardrun::CInstalledDataCopy>();
        MeterWindows::SetUp();
        boxes->SetFallbackAnswer(IDOK);
        m_frame->SetMeterClock(&clock);
    }
    void TearDown() override
    {
        MeterWindows::TearDown();
        m_install.reset();
    }
    // A chip ready at the first status read after its mode, reading a, b
    // and c (suspend, operating, VBus).
    static boardsim::CurrentChipSpec Reading(std::uint16_t a, std::uint16_t b, std::uint16_t c)
    {
        boardsim::CurrentChipSpec chip;
        chip.modelled = true;
        chip.readyAfterReads = 1;
        chip.readings = {{a, b, c}};
        return chip;
    }

    std::unique_ptr<boardrun::CInstalledDataCopy> m_install;
};

TEST_F(MeterWindowsOnBoard, EachMeterDrawsTheBoardsReading)
{
    struct Case
    {
        const char* entry;
        meter::EKind kind;
        int boardType;
        boardsim::CurrentChipSpec chip;
        const char* prompt;
        std::string label;
        bool ccal = false;
    } cases[] = {
        // 2652 counts: 1000 mA on a board of type 2.
        {"Operating Current Measurement", meter::EKind::OperatingCurrent, 2, Reading(0, 2652, 0),
         "Attach the host and the device to 'Main Analyzer port'", "Value = 1000 mA"},
        // 1360 counts: 5 V.
        {"VBus Measurement", meter::EKind::VBus, 2, Reading(0, 0, 1360), "Attach the host to 'Main Analyzer port'",
         "5.000 V"},
        // CCAL: 500 counts, (500 x 1.33 - 220) x 1000 / 816 uA.
        {"Suspend Current Measurement", meter::EKind::SuspendCurrent, 2, Reading(500, 0, 0),
         "Attach the exerciser and the device to 'Main Analyzer port'", "545 uA", true},
        // Without CCAL the measurement project for the device's speed runs
        // on the board first. A type-0 board's one-byte register is the
        // whole reading: 200 counts, (200 x 1.33 - 220) x 1000 / 816 uA.
        {"Suspend Current Measurement", meter::EKind::SuspendCurrent, 0, Reading(200, 0, 0),
         "Attach the exerciser and the device to 'Main Analyzer port'", "56 uA"},
        // A type-1 board's Vcc form, 5 V and 1.5 kOhm: one count is 302 uA.
        {"Suspend Current Measurement", meter::EKind::SuspendCurrent, 1, Reading(1, 0, 0),
         "Attach the host and the device to 'Main Analyzer port, Ic, Is, Iu'", "302uA"},
        // The measurement project runs on the board first (twice); 23
        // counts after command 0 are 69 mA on a board of type 1.
        {"UnConfigured Current Measurement", meter::EKind::UnconfiguredCurrent, 1, Reading(0, 23, 0),
         "Attach the exerciser and the device to 'Main Analyzer port, Ic, Iu'", "69 mA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " on a board of type " + std::to_string(c.boardType));
        boardrun::CurrentChipBoard board(App(), c.chip, c.boardType);
        ASSERT_TRUE(board.Ready());
        boardrun::InstallBitstreams(App(), c.boardType);
        // The bus speed the board saw: full speed.
        board.Board().Core().Poke(10, 1, {0x02});
        CMeterDlg* dlg = OpenFromRunMenu(c.entry, c.kind);
        ASSERT_NE(dlg, nullptr);
        if (auto* suspend = dynamic_cast<CSuspendCurrentDlg*>(dlg); suspend && c.ccal) {
            ClickControl(suspend->GetCcal());
            ASSERT_TRUE(PumpUntil([&] { return suspend->GetCcal()->GetValue(); }));
        }
        const size_t asked = boxes->Count();
        ASSERT_TRUE(ClickStart(dlg)) << (boxes->Count() ? boxes->Last().text : std::string());
        ASSERT_GT(boxes->Count(), asked);
        EXPECT_EQ(boxes->Requests()[asked].text, c.prompt);
        EXPECT_EQ(boxes->Count(), asked + 1) << boxes->Last().text;
        dlg->GetTimer().Notify();
        PumpFor(100);
        EXPECT_EQ(dlg->GetValueLabel()->GetLabel().utf8_string(), c.label);
        EXPECT_GT(RedPixels(dlg->GetValueLabel()), 20u) << "the reading is drawn in red";
        // Stop by a real click, and the window closed by Escape.
        FocusIn(dlg, dlg->GetShowChart());
        ClickControl(dlg->GetStartButton());
        ASSERT_TRUE(PumpUntil([&] { return !dlg->GetTimer().IsRunning(); }));
        EXPECT_EQ(App().GetBusyCount(), 0);
        wxWeakRef<wxWindow> ref(dlg);
        FocusIn(dlg, dlg->GetShowChart());
        Key(WXK_ESCAPE);
        ASSERT_TRUE(PumpUntil([&] { return !ref; }));
    }
}

// Closed by Escape while it measures, the unconfigured meter stops the
// measurement project it keeps running on the board, as Stop does (command
// 165 in the board's log), and gives the busy count back.
TEST_F(MeterWindowsOnBoard, UnconfiguredMeterClosedWhileMeasuringStopsItsProject)
{
    boardrun::CurrentChipBoard board(App(), Reading(0, 23, 0), 1);
    ASSERT_TRUE(board.Ready());
    boardrun::InstallBitstreams(App(), 1);
    board.Board().Core().Poke(10, 1, {0x02});
    CMeterDlg* dlg = OpenFromRunMenu("UnConfigured Current Measurement", meter::EKind::UnconfiguredCurrent);
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(ClickStart(dlg)) << (boxes->Count() ? boxes->Last().text : std::string());
    dlg->GetTimer().Notify();
    PumpFor(100);
    ASSERT_EQ(dlg->GetValueLabel()->GetLabel(), "69 mA");
    ASSERT_EQ(App().GetBusyCount(), 1);

    board.Board().Core().ClearLog();
    wxWeakRef<wxWindow> ref(dlg);
    FocusIn(dlg, dlg->GetShowChart());
    Key(WXK_ESCAPE);
    ASSERT_TRUE(PumpUntil([&] { return !ref; }));
    const hwtest::Lines log = board.Board().Core().LogText();
    EXPECT_NE(std::find(log.begin(), log.end(), "command 165"), log.end()) << ::testing::PrintToString(log);
    EXPECT_EQ(App().GetBusyCount(), 0);
}

// The x10 range on the printed page: Ctrl+F10, then Print.
TEST_F(MeterWindowsOnBoard, OperatingMeterPrintsItsReadingInTheX10Range)
{
    boardrun::CurrentChipBoard board(App(), Reading(0, 2652, 0));
    ASSERT_TRUE(board.Ready());
    boardrun::InstallBitstreams(App());
    CMeterDlg* dlg = OpenFromRunMenu("Operating Current Measurement", meter::EKind::OperatingCurrent);
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(ClickStart(dlg));
    dlg->GetTimer().Notify();
    PumpFor(100);
    ASSERT_EQ(dlg->GetValueLabel()->GetLabel(), "Value = 1000 mA");
    FocusIn(dlg, dlg->GetShowChart());
    Key(WXK_F10, wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return dlg->GetRun().IsX10(); }));
    const std::string page = PrintedText(dlg, "x10.pdf");
    for (const char* line : {"Operating Current Measurement Results :", "Measured Value x10: = 10000 mA",
                             "Maximum Allowable Value x10 : 5000 mA", "Maximum Measurable Value x10 : 7690 mA",
                             "Measuring Resolution Value x10: 27.0 mA"})
        EXPECT_NE(page.find(line), std::string::npos) << line << "\n" << page;
    CloseFrame();
}

} // namespace
