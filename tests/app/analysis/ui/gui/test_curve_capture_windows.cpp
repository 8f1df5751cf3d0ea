// The Inrush Current Measurement and VBus Droop Measurement windows and the
// droop curve window as a user meets them: opened from the Run menu, the
// output file chosen with "...", Run by a real click, the red prompt drawn
// and flashing (its 700 ms timer fired at once), the 100 ms poll fired
// until the simulated board's capture is done; then the curve opens at the
// front with its bar and verdict (pixels read back). In Simulation Mode the
// shipped demo curve is copied to the chosen path. The droop viewer opens
// from File > Open, draws its information box green or red by the droop,
// exports its text with the droop heading, prints, and its bar goes with
// the last droop window.
#include "app/analysis/CurveCapture.h"
#include "app/analysis/CurvePlot.h"
#include "app/analysis/ui/CurveCaptureRun.h"
#include "app/controls/InPlaceEdits.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwTestSupport.h"
#include "app/analysis/ui/CurveCaptureDialogs.h"
#include "app/analysis/ui/CurveDoc.h"
#include "app/analysis/ui/CurveView.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ShellCommands.h"
#include "app/analysis/ui/VBusDroopCurveViewer.h"
#include "common/XDropMenu.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/HeldTimers.h"
#include "support/PrintedPages.h"
#include "support/SystemPrintDialog.h"
#include "support/RealInput.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"
#include "app/shell/CaptureBoardFixture.h"
#include "app/shell/GtkSupport.h"
#include "CurvePageChecks.h"

#include <gtest/gtest.h>

#include <wx/aui/auibar.h>
#include <wx/button.h>
#include <wx/prntbase.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <typeinfo>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::ChooseMenu;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;

std::string curveCaptureWindowFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A board whose current chip captures (the simulator's models).
boardsim::CurrentChipSpec curveCaptureChip(double dipVolts = 0.25)
{
    boardsim::CurrentChipSpec chip;
    chip.modelled = true;
    chip.captures = true;
    chip.readyAfterReads = 2;
    chip.droop.dipVolts = dipVolts;
    return chip;
}

class CurveCaptureWindows : public testsupport::CScriptedShellTest
{
protected:
    void SetUp() override
    {
        m_install = std::make_unique<boardrun::CInstalledDataCopy>();
        testsupport::CScriptedShellTest::SetUp();
        boxes->SetFallbackAnswer(IDOK);
        m_frame->SetCaptureClock(&m_clock);
    }
    void TearDown() override
    {
        if (m_frame)
            m_frame->SetCaptureClock(nullptr);
        testsupport::CScriptedShellTest::TearDown();
        m_install.reset();
    }
    COstrelvaApp& App() { return *m_app->GetApplication(); }

    // The curve windows of a class now open.
    template <class View>
    std::vector<View*> Views()
    {
        std::vector<View*> views;
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (auto* v = dynamic_cast<View*>(doc->GetFirstView()); v && typeid(*v) == typeid(View))
                views.push_back(v);
        return views;
    }
    // The window of that class once it is on screen and painted.
    template <class View>
    View* ShownView(size_t count = 1)
    {
        View* view = nullptr;
        PumpUntil(
            [&] {
                const std::vector<View*> views = Views<View>();
                view = views.size() == count ? views.back() : nullptr;
                return view && view->GetCanvas() && view->GetCanvas()->IsShownOnScreen() &&
                       view->GetPlotRect().Width() > 300;
            });
        if (view)
            PumpFor(300);
        return view;
    }

    static wxImage Picture(wxWindow* window)
    {
        window->Refresh();
        window->Update();
        PumpFor(200);
        return testsupport::CaptureScreen(wxRect(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize()));
    }
    static int Count(const wxImage& image, const wxRect& r, const wxColour& c)
    {
        int n = 0;
        for (int y = std::max(r.y, 0); y < std::min(r.GetBottom() + 1, image.GetHeight()); ++y)
            for (int x = std::max(r.x, 0); x < std::min(r.GetRight() + 1, image.GetWidth()); ++x)
                n += image.GetRed(x, y) == c.Red() && image.GetGreen(x, y) == c.Green() && image.GetBlue(x, y) == c.Blue();
        return n;
    }
    // The droop viewer's information box, in its canvas.
    static wxRect DroopInfoBox(CCurveView* view)
    {
        const wxSize size = view->GetCanvas()->GetClientSize();
        return wxRect(size.x - 270, CVBusDroopCurveViewer::kInfoTop, 250, 110);
    }

    // The red of the prompt's text in the window's read-back.
    static int PromptRed(CCurveCaptureDlg& dlg)
    {
        const wxImage image = testsupport::CaptureScreen(dlg.GetPrompt()->GetScreenRect());
        int n = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                n += image.GetRed(x, y) > 200 && image.GetGreen(x, y) < 60 && image.GetBlue(x, y) < 60;
        return n;
    }

    // Runs the capture window of the Run menu's entry: "..." chooses the
    // output file when one is named, Run, the prompt's flashing looked at,
    // then the poll fired until the window closes. Whether it closed.
    template <class Dlg>
    bool RunCapture(const char* entry, const std::string& fileName)
    {
        bool closed = false;
        const bool ran = testsupport::WithModalDialog<Dlg>(
            [&](Dlg& dlg) {
                // The window's own poll and flash timers tick only when the test
                // fires them (a tick of the real 100 ms poll would end a
                // simulated capture before the test has looked at the window).
                testsupport::CHeldTimers held{&dlg.GetPollTimer(), &dlg.GetFlashTimer()};
                // A window manager places the window when it will: the
                // user clicks into it once it stands above the main window.
                const auto aboveFrame = [&] {
                    return PumpUntil([&] {
                        return testsupport::StackIndex(m_frame) < 0 ||
                               testsupport::StackIndex(&dlg) > testsupport::StackIndex(m_frame);
                    });
                };
                EXPECT_TRUE(aboveFrame()) << "the window is not above the main window";
                if (!fileName.empty()) {
                    testsupport::WhenFileChooserOpen([&](GtkWidget* c) {
                        testsupport::AcceptName(c, m_home->Root().string(), fileName);
                    });
                    ClickControl(dlg.GetBrowseButton());
                    EXPECT_TRUE(PumpUntil([&] {
                        return dlg.GetOutputField()->GetValue().utf8_string() == (m_home->Root() / fileName).string();
                    })) << dlg.GetOutputField()->GetValue();
                }
                EXPECT_FALSE(dlg.GetPrompt()->IsShown());
                // The program's focus left on a control of the main frame
                // while no window has the keyboard (the window that had it
                // went, and nothing gave the new window the focus): the
                // frame's control is not where the user works, so
                // programming the board at Run must not focus it and bring
                // the frame over this window (its prompt is read back
                // below).
                EXPECT_TRUE(testsupport::UnfocusAllWindows());
                m_frame->GetDropMenuStatusBar()->GetButton()->SetFocus();
                dlg.Raise();
                EXPECT_TRUE(aboveFrame()) << "the window is not above the main window";
                EXPECT_TRUE(PumpUntil([&] {
                    wxWindow* focus = wxWindow::FindFocus();
                    return focus && wxGetTopLevelParent(focus) == m_frame;
                }));
                EXPECT_TRUE(PumpUntil([&] { return !m_frame->IsActive(); }));
                ClickControl(dlg.GetRunButton());
                if (!PumpUntil([&] { return dlg.GetPollTimer().IsRunning(); })) {
                    ADD_FAILURE() << "the capture did not start";
                    return;
                }
                EXPECT_EQ(dlg.GetPollTimer().GetInterval(), curvecapture::kPollMs);
                // The prompt drawn in red, gone at the flash, back at the
                // next.
                EXPECT_EQ(dlg.GetPrompt()->GetForegroundColour(), wxColour(255, 0, 0));
                EXPECT_TRUE(PumpUntil([&] { return PromptRed(dlg) > 10; })) << "the prompt is drawn in red";
                testsupport::SaveWindowCapture(&dlg, "curve-capture-dialog.png");
                EXPECT_EQ(dlg.GetFlashTimer().GetInterval(), curvecapture::kFlashMs);
                held.Fire(dlg.GetFlashTimer());
                EXPECT_FALSE(dlg.IsPromptLit());
                EXPECT_TRUE(PumpUntil([&] { return PromptRed(dlg) == 0; })) << "the prompt's text is hidden";
                EXPECT_TRUE(dlg.GetPrompt()->IsShown());
                held.Fire(dlg.GetFlashTimer());
                EXPECT_TRUE(dlg.IsPromptLit());
                EXPECT_EQ(dlg.GetPrompt()->GetForegroundColour(), wxColour(255, 0, 0));
                EXPECT_TRUE(PumpUntil([&] { return PromptRed(dlg) > 10; })) << "the prompt is drawn again";
                for (int i = 0; i < 10 && dlg.IsModal(); ++i) {
                    held.Fire(dlg.GetPollTimer());
                    PumpFor(50);
                }
                closed = !dlg.IsModal();
            },
            [&] { EXPECT_TRUE(ChooseMenu(m_frame, {"Run", entry})); }, 20000);
        return ran && closed;
    }

    std::unique_ptr<boardrun::CInstalledDataCopy> m_install;
    hwtest::FakeClock m_clock;
};

TEST_F(CurveCaptureWindows, InrushCaptureOnTheBoardOpensTheCurveAtTheFrontWithItsVerdict)
{
    boardrun::CurrentChipBoard board(App(), curveCaptureChip());
    ASSERT_TRUE(board.Ready());
    boardrun::InstallBitstreams(App());
    ASSERT_TRUE(RunCapture<CInrushCurrentDlg>("Inrush Current Measurement", "capture.irc"));
    ASSERT_GE(boxes->Count(), 2u);
    EXPECT_EQ(boxes->Requests()[0].text, "Attach the device to 'Inrush' port to discharge the device");
    EXPECT_EQ(boxes->Requests()[1].text, "Device has been discharged, detach the device");
    EXPECT_EQ(boxes->Count(), 2u) << boxes->Last().text;
    EXPECT_EQ(m_clock.waits, (std::vector<DWORD>{1000, 500, 500}));

    CCurveView* view = ShownView<CCurveView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument()->GetFilename().utf8_string(), (m_home->Root() / "capture.irc").string());
    EXPECT_EQ(view->GetCurveDocument()->m_curve.GetCount(), curvecapture::kInrushSamples);
    EXPECT_EQ(m_frame->GetActiveChild(), view->GetFrame());
    EXPECT_TRUE(m_frame->IsBarShown(mainframe::InrushBar));
    auto* verdict = dynamic_cast<wxTextCtrl*>(m_frame->GetBar(mainframe::InrushBar)->FindWindow(CCurveView::IDC_VERDICT));
    ASSERT_NE(verdict, nullptr);
    EXPECT_TRUE(verdict->GetValue().StartsWith("In Rush")) << verdict->GetValue();
    const wxImage image = Picture(view->GetCanvas());
    testsupport::SaveWindowCapture(view->GetFrame(), "inrush-capture-curve.png");
    const CRect plot = view->GetPlotRect();
    EXPECT_GT(Count(image, wxRect(plot.left, plot.top, plot.Width(), plot.Height()), CCurveView::kCurve), 300);
}

TEST_F(CurveCaptureWindows, DroopCaptureOnTheBoardOpensTheViewerWithItsBarAndAGreenVerdict)
{
    boardrun::CurrentChipBoard board(App(), curveCaptureChip());
    ASSERT_TRUE(board.Ready());
    boardrun::InstallBitstreams(App());
    ASSERT_TRUE(RunCapture<CVBusDroopDlg>("VBus Droop Measurement", ""));
    ASSERT_GE(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Requests()[0].text, "Attach the host and suitable standard load to main Analyzer port.");
    // The default file in the user's data folder.
    const fs::path out = fs::path(App().GetSettings().GetUserDataDir().str()) / "Out.vbd";
    EXPECT_TRUE(fs::exists(out));

    CVBusDroopCurveViewer* view = ShownView<CVBusDroopCurveViewer>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(m_frame->GetActiveChild(), view->GetFrame());
    EXPECT_TRUE(m_frame->IsBarShown(mainframe::VBusDroopBar));
    EXPECT_FALSE(m_frame->IsBarShown(mainframe::InrushBar));
    // The bars were laid out again: the droop bar's buttons lie inside
    // the frame.
    wxAuiToolBar* bar = m_frame->GetBar(mainframe::VBusDroopBar);
    const wxRect info = bar->GetToolRect(shellcmd::WxId(CVBusDroopCurveViewer::ID_DROOP_SHOW_INFO));
    ASSERT_FALSE(info.IsEmpty());
    EXPECT_LE(bar->ClientToScreen(info.GetBottomRight()).x, m_frame->GetScreenRect().GetRight());

    // Info (a real click on the bar's button) shows the box: 4.7 V at the
    // step's bottom from 5.0 V is a droop of 301 mV, which passes.
    EXPECT_EQ(Count(Picture(view->GetCanvas()), DroopInfoBox(view), wxColour(0, 255, 0)), 0);
    ASSERT_TRUE(testsupport::ClickTool(bar, shellcmd::WxId(CVBusDroopCurveViewer::ID_DROOP_SHOW_INFO)));
    EXPECT_TRUE(view->IsInfoShown());
    const wxImage image = Picture(view->GetCanvas());
    testsupport::SaveWindowCapture(view->GetFrame(), "droop-capture-viewer.png");
    EXPECT_GT(Count(image, DroopInfoBox(view), wxColour(0, 255, 0)), 10) << "the verdict is drawn in green";
    EXPECT_EQ(Count(image, DroopInfoBox(view), wxColour(255, 0, 0)), 0);
    // The cursor's read-out in volts.
    view->GetCanvas()->SetFocus();
    PumpFor(50);
    wxUIActionSimulator sim;
    sim.Char(WXK_RIGHT);
    PumpFor(200);
    auto* y = dynamic_cast<wxTextCtrl*>(bar->FindWindow(CCurveView::IDC_READOUT_Y));
    ASSERT_NE(y, nullptr);
    EXPECT_TRUE(y->GetValue().StartsWith(" Y : ")) << y->GetValue();
    EXPECT_TRUE(y->GetValue().EndsWith("v")) << y->GetValue();
}

// A droop curve of 10,000 samples: 5.0 V, then from sample 1000 on the
// bus at 5.0 V less a dip of so many counts.
bool writeDroopFile(const fs::path& path, int dipCounts)
{
    std::vector<int> raw(10000, 1360);
    for (size_t i = 1000; i < raw.size(); ++i)
        raw[i] = 1360 - dipCounts;
    CCurveData curve;
    curvecapture::FillDroopCurve(curve, raw);
    return curvecapture::WriteCurveFile(path.string().c_str(), curve);
}

TEST_F(CurveCaptureWindows, TheDroopViewerFromFileOpenJudgesExportsAndPrints)
{
    // 120 counts: 441 mV, a failing droop.
    const fs::path file = m_home->Root() / "failing.vbd";
    ASSERT_TRUE(writeDroopFile(file, 120));
    testsupport::WhenFileChooserOpen([&](GtkWidget* c) { testsupport::AcceptFile(c, file.string()); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Open..."}));
    CVBusDroopCurveViewer* view = ShownView<CVBusDroopCurveViewer>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(boxes->Count(), 0u) << boxes->Last().text;
    EXPECT_TRUE(m_frame->IsBarShown(mainframe::VBusDroopBar));
    // Ctrl+R shows the box: the verdict in red.
    view->GetCanvas()->SetFocus();
    PumpFor(50);
    wxUIActionSimulator sim;
    sim.Char('r', wxMOD_CONTROL);
    PumpFor(200);
    ASSERT_TRUE(view->IsInfoShown());
    const wxImage image = Picture(view->GetCanvas());
    EXPECT_GT(Count(image, DroopInfoBox(view), wxColour(255, 0, 0)), 10) << "the verdict is drawn in red";
    EXPECT_EQ(Count(image, DroopInfoBox(view), wxColour(0, 255, 0)), 0);

    // File > Save As Text: the droop heading, a line per sample.
    const fs::path text = m_home->Root() / "droop.txt";
    testsupport::WhenFileChooserOpen(
        [&](GtkWidget* c) { testsupport::AcceptName(c, m_home->Root().string(), "droop.txt"); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Save As Text"}));
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(text); }));
    PumpFor(200);
    const std::string written = curveCaptureWindowFile(text);
    const std::string dashes(64, '-');
    const std::string heading = "Tarvenel  -  Ostrelva Software  Output File For VBus Droop : \r\n\r\n\r\n" + dashes +
                                "\r\n      Time (us)                             Voltage (mV)\r\n" + dashes + "\r\n";
    ASSERT_EQ(written.substr(0, heading.size()), heading);
    size_t lines = 0;
    for (size_t at = written.find("\r\n", heading.size()); at != std::string::npos; at = written.find("\r\n", at + 2))
        ++lines;
    EXPECT_EQ(lines, 10000u);

    // File > Print through the system's print dialog: the page's heading,
    // the curve and the result lines.
    const fs::path pdf = m_home->Root() / "droop.pdf";
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog(
        [&] { ASSERT_TRUE(testsupport::ClickMenuPath(m_frame, {"File", "Print..."})); }, pdf));
    const testsupport::SPrintedPages pages = testsupport::ReadPrintedPages(pdf);
    ASSERT_EQ(pages.pages, 1);
    const std::string printed = pages.Text();
    for (const char* line : {"Tarvenel", "The Result is as Below :", "Minimum = 4559", "Maximum = 5000",
                             "Droop Voltage = 441"})
        EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
    const CRect plot = view->GetPlotRect();
    curvepage::ExpectCurvePage(pages.Page(1), plot, "printed");

    // File > Print Preview shows that page too, its texts as large as on
    // paper.
    ASSERT_TRUE(testsupport::ClickMenuPath(m_frame, {"File", "Print Preview"}));
    wxPreviewFrame* preview = testsupport::ShownPreviewFrame();
    ASSERT_NE(preview, nullptr);
    curvepage::ExpectCurvePage(testsupport::ReadPreviewPage(preview), plot, "preview");
    EXPECT_TRUE(testsupport::ClosePreview(preview));
}

// A droop below 2.5 V (raw samples under 680) is stored below 0: after
// Best Fit (Ctrl+B) the whole dip lies inside the plot and is drawn, and a
// click on it puts the crosshair on its bottom.
TEST_F(CurveCaptureWindows, ADroopBelowTwoAndAHalfVoltsShowsWholeInThePlot)
{
    std::vector<int> raw(10000, 1360);
    for (size_t i = 3000; i < 4000; ++i)
        raw[i] = 400;
    CCurveData curve;
    curvecapture::FillDroopCurve(curve, raw);
    ASSERT_EQ(curve.GetSample(3500), 400 - 680);
    const fs::path file = m_home->Root() / "dip.vbd";
    ASSERT_TRUE(curvecapture::WriteCurveFile(file.string().c_str(), curve));
    testsupport::WhenFileChooserOpen([&](GtkWidget* c) { testsupport::AcceptFile(c, file.string()); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Open..."}));
    CVBusDroopCurveViewer* view = ShownView<CVBusDroopCurveViewer>();
    ASSERT_NE(view, nullptr);
    view->GetCanvas()->SetFocus();
    PumpFor(50);
    wxUIActionSimulator sim;
    sim.Char('b', wxMOD_CONTROL);
    PumpFor(200);

    const curveplot::SWindow& w = view->GetPlotWindow();
    const CRect plot = view->GetPlotRect();
    EXPECT_EQ(w.bottom, (400 - 680) * 11 / 10);
    const int dipY = curveplot::YOf(w, plot, 400 - 680);
    EXPECT_GT(dipY, plot.top);
    EXPECT_LT(dipY, plot.bottom);
    const int from = curveplot::XOf(w, plot, 3000) + 2;
    const int to = curveplot::XOf(w, plot, 3999) - 2;
    const wxImage image = Picture(view->GetCanvas());
    testsupport::SaveWindowCapture(view->GetFrame(), "droop-dip.png");
    EXPECT_GE(Count(image, wxRect(from, dipY - 1, to - from, 3), CCurveView::kCurve), (to - from) / 2)
        << "the dip's bottom drawn at " << dipY;

    // A click on the dip: the crosshair's row lies on its bottom.
    testsupport::ClickAtScreen(view->GetCanvas()->ClientToScreen(wxPoint((from + to) / 2, dipY)));
    ASSERT_TRUE(PumpUntil([&] { return w.cursor >= 3000 && w.cursor < 4000; })) << w.cursor;
    const int cursorY = curveplot::YOf(w, plot, view->GetCurveDocument()->m_curve.GetSample(w.cursor));
    EXPECT_GT(cursorY, plot.top);
    EXPECT_LT(cursorY, plot.bottom);
    EXPECT_GT(Count(Picture(view->GetCanvas()), wxRect(plot.right - 40, cursorY, 30, 1), CCurveView::kCursor), 20);
}

// Samples a stranger's droop file holds far apart (INT_MAX and INT_MIN):
// the droop from peak to peak is their whole distance, a failing droop in
// red, not a wrapped pass.
TEST_F(CurveCaptureWindows, AStrangersDroopOfExtremeSamplesFails)
{
    CCurveData curve;
    curvecapture::FillDroopCurve(curve, std::vector<int>(1000, 1360));
    std::vector<int32_t> samples = curve.GetSamples();
    samples[10] = INT_MAX;
    samples[20] = INT_MIN;
    curve.SetSamples(samples);
    const fs::path file = m_home->Root() / "extreme.vbd";
    ASSERT_TRUE(curvecapture::WriteCurveFile(file.string().c_str(), curve));
    testsupport::WhenFileChooserOpen([&](GtkWidget* c) { testsupport::AcceptFile(c, file.string()); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Open..."}));
    CVBusDroopCurveViewer* view = ShownView<CVBusDroopCurveViewer>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(boxes->Count(), 0u) << boxes->Last().text;
    view->GetCanvas()->SetFocus();
    PumpFor(50);
    wxUIActionSimulator sim;
    sim.Char('r', wxMOD_CONTROL);
    PumpFor(200);
    ASSERT_TRUE(view->IsInfoShown());
    const wxImage image = Picture(view->GetCanvas());
    EXPECT_GT(Count(image, DroopInfoBox(view), wxColour(255, 0, 0)), 10) << "the verdict is drawn in red";
    EXPECT_EQ(Count(image, DroopInfoBox(view), wxColour(0, 255, 0)), 0);
    // The value range fits an int: its top is INT_MAX, its bottom as low
    // as that leaves room for.
    EXPECT_EQ(view->GetPlotWindow().valueMax, INT_MAX);
    EXPECT_EQ(view->GetPlotWindow().valueMin, 0);
}

// The droop bar goes with the last droop window, while an inrush window
// stays open with its own bar.
TEST_F(CurveCaptureWindows, ClosingTheLastDroopWindowHidesItsBarWithAnInrushWindowOpen)
{
    const fs::path droop = m_home->Root() / "a.vbd";
    ASSERT_TRUE(writeDroopFile(droop, 50));
    const fs::path inrush = m_home->Root() / "a.irc";
    {
        CCurveData curve;
        curvecapture::FillInrushCurve(curve, std::vector<int>(2000, 400), curvecapture::ERange::Sensitive, false);
        ASSERT_TRUE(curvecapture::WriteCurveFile(inrush.string().c_str(), curve));
    }
    testsupport::WhenFileChooserOpen([&](GtkWidget* c) { testsupport::AcceptFile(c, inrush.string()); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"View", "Inrush Current File"}));
    ASSERT_NE(ShownView<CCurveView>(), nullptr);
    testsupport::WhenFileChooserOpen([&](GtkWidget* c) { testsupport::AcceptFile(c, droop.string()); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Open..."}));
    CVBusDroopCurveViewer* view = ShownView<CVBusDroopCurveViewer>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(m_frame->IsBarShown(mainframe::VBusDroopBar));
    EXPECT_TRUE(m_frame->IsBarShown(mainframe::InrushBar));
    view->GetFrame()->Close();
    ASSERT_TRUE(PumpUntil([&] { return Views<CVBusDroopCurveViewer>().empty(); }));
    EXPECT_TRUE(PumpUntil([&] { return !m_frame->IsBarShown(mainframe::VBusDroopBar); }));
    EXPECT_TRUE(m_frame->IsBarShown(mainframe::InrushBar));
    EXPECT_EQ(Views<CCurveView>().size(), 1u);
}

// Without a board the demo curve stands for the capture: copied over the
// chosen file and opened; without the demo file its message, and the
// window closes.
TEST_F(CurveCaptureWindows, SimulationModeShowsTheDemoCurveOrSaysItIsMissing)
{
    ASSERT_TRUE(App().GetAnalyzerHardware().IsSimulationMode());
    const fs::path demo = fs::path(App().GetSettings().GetSimulationDir().str()) / "InrushDemo.irc";
    ASSERT_TRUE(fs::exists(demo)) << demo;
    ASSERT_TRUE(RunCapture<CInrushCurrentDlg>("Inrush Current Measurement", "demo.irc"));
    EXPECT_EQ(curveCaptureWindowFile(m_home->Root() / "demo.irc"), curveCaptureWindowFile(demo));
    CCurveView* view = ShownView<CCurveView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetCurveDocument()->m_curve.GetCount(), curvecapture::kInrushSamples);

    fs::remove(fs::path(App().GetSettings().GetSimulationDir().str()) / "VBusDroopDemo.vbd");
    boxes->Clear();
    ASSERT_TRUE(RunCapture<CVBusDroopDlg>("VBus Droop Measurement", ""));
    ASSERT_GE(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Last().text, "Can not find VBus droop demo sample file");
    EXPECT_TRUE(Views<CVBusDroopCurveViewer>().empty());
}

// The "..." button shows its dots; in Simulation Mode an output file in a
// folder that is missing is named in a message, and the window stays open
// for another name.
TEST_F(CurveCaptureWindows, AnOutputFileInAMissingFolderIsNamedAndTheWindowStays)
{
    ASSERT_TRUE(App().GetAnalyzerHardware().IsSimulationMode());
    const fs::path missing = m_home->Root() / "missing" / "out.irc";
    bool stayed = false;
    const bool ran = testsupport::WithModalDialog<CInrushCurrentDlg>(
        [&](CInrushCurrentDlg& dlg) {
            testsupport::CHeldTimers held{&dlg.GetPollTimer(), &dlg.GetFlashTimer()};
            EXPECT_TRUE(PumpUntil([&] {
                return testsupport::StackIndex(m_frame) < 0 ||
                       testsupport::StackIndex(&dlg) > testsupport::StackIndex(m_frame);
            }));
            // The dots: dark pixels in the middle of the button.
            wxButton* browse = dlg.GetBrowseButton();
            ASSERT_TRUE(PumpUntil([&] { return browse->IsShownOnScreen(); }));
            browse->Refresh();
            browse->Update();
            PumpFor(150);
            const wxImage button = testsupport::CaptureScreen(browse->GetScreenRect());
            testsupport::SaveWindowCapture(&dlg, "curve-capture-browse.png");
            int dots = 0;
            for (int y = button.GetHeight() / 4; y < 3 * button.GetHeight() / 4; ++y)
                for (int x = button.GetWidth() / 5; x < 4 * button.GetWidth() / 5; ++x)
                    dots += button.GetRed(x, y) + button.GetGreen(x, y) + button.GetBlue(x, y) < 3 * 120;
            EXPECT_GE(dots, 3) << "the label's dots";

            ASSERT_TRUE(testsupport::TypeIntoField(dlg.GetOutputField(), missing.string()));
            const size_t asked = boxes->Count();
            ClickControl(dlg.GetRunButton());
            ASSERT_TRUE(PumpUntil([&] { return dlg.GetPollTimer().IsRunning(); }));
            held.Fire(dlg.GetPollTimer());
            ASSERT_TRUE(PumpUntil([&] { return boxes->Count() > asked; }));
            EXPECT_EQ(boxes->Last().text, "The output file cannot be written:\n\n" + missing.string());
            PumpFor(200);
            stayed = dlg.IsModal() && dlg.IsShownOnScreen();
            EXPECT_FALSE(dlg.GetPollTimer().IsRunning());
        },
        [&] { EXPECT_TRUE(ChooseMenu(m_frame, {"Run", "Inrush Current Measurement"})); }, 20000);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(stayed) << "the window stays open";
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(Views<CCurveView>().empty());
}

} // namespace
