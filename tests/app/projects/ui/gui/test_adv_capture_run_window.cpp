// An advanced capture project run the user's way: Configuration > Advance
// Mode, Alt+F9, the output file typed into its field, a click on Run.
// Without a board the run shows the demonstration trace and the simulation
// notice; on a simulated board the capture opens as a trace window that
// asks before it is closed; a failing check shows its message. With the
// timing analyzer chosen on the "Timing Analyzer" tab the run's timing file
// opens in the timing window.
#include "app/shell/CaptureBoardFixture.h"
#include "app/analysis/TADocument.h"
#include "app/projects/ui/AnalAdvCapSheet.h"
#include "app/projects/ui/gui/TimingRunWindows.h"
#include "app/sequencer/AnalTAPage.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "support/TimingBusScript.h"
#include "app/projects/capture/AdvCaptureRun.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/projects/RunEngine.h"
#include "app/projects/ui/AdvRunHost.h"
#include "app/projects/ui/AnalAdvCapFormView.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/controls/WaitPopupDlg.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/ScriptedTraceFile.h"
#include "support/TestHosts.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ChooseMenu;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;

class AdvCaptureRunWindow : public testsupport::CScriptedShellTest
{
protected:
    COstrelvaApp& App() { return *m_app->GetApplication(); }

    // Advance Mode, Alt+F9, and the new project's window once it is drawn.
    CAnalAdvCapFormView* NewProject()
    {
        if (!ChooseMenu(m_frame, {"Configuration", "Advance Mode"}))
            return nullptr;
        m_frame->Raise();
        m_frame->SetFocus();
        PumpFor(150);
        wxUIActionSimulator sim;
        sim.Char(WXK_F9, wxMOD_ALT);
        CAnalAdvCapFormView* view = nullptr;
        PumpUntil([&] {
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                if (dynamic_cast<CAnalAdvCapDoc*>(doc))
                    view = dynamic_cast<CAnalAdvCapFormView*>(doc->GetFirstView());
            return view && view->GetPanel() && view->GetPanel()->IsShownOnScreen() &&
                   view->GetPanel()->GetClientSize().y > 100;
        });
        PumpFor(300);
        return view;
    }

    wxTextCtrl* OutputField(CAnalAdvCapFormView* view)
    {
        return dynamic_cast<wxTextCtrl*>(view->GetPanel()->FindWindow(CAnalAdvCapFormPanel::ID_OUTPUT_FILE));
    }
    wxButton* RunButton(CAnalAdvCapFormView* view)
    {
        return dynamic_cast<wxButton*>(view->GetPanel()->FindWindow(CAnalAdvCapFormPanel::ID_RUN));
    }

    // The "Timing Analyzer" tab by a real click, then the analyzers' choice
    // (the page's idTiming, idProtocol or idBoth) by another.
    CAnalTAPage* ChooseAnalyzers(CAnalAdvCapFormView* view, int choice)
    {
        CAnalAdvCapSheet* sheet = view->GetSheet();
        auto* page = dynamic_cast<CAnalTAPage*>(sheet->GetPageWindow(advcapsheet::PageTimingAnalyzer));
        if (!page)
            return nullptr;
        const int index = sheet->FindPage(page);
        if (index < 0 || !testsupport::ClickBookTab(sheet, static_cast<size_t>(index)) ||
            !PumpUntil([&] { return sheet->GetSelection() == index; }))
            return nullptr;
        ClickControl(page->GetControl(choice));
        const CAnalPrjSettings& settings = view->GetProject()->GetSettings();
        const bool timing = choice != CAnalTAPage::idProtocol, protocol = choice != CAnalTAPage::idTiming;
        if (!PumpUntil([&] {
                return (settings.m_bTimingAnalyzer != 0) == timing && (settings.m_bProtocolAnalyzer != 0) == protocol;
            }))
            return nullptr;
        return page;
    }
    static wxTextCtrl* TimingFileField(CAnalTAPage* page)
    {
        return dynamic_cast<wxTextCtrl*>(page->GetControl(CAnalTAPage::idOutputFile));
    }
    size_t DPlusPixels(CTAView* view)
    {
        return timingrun::DPlusPixels(view, App().GetSettings().GetTAViewerConfig().GetColour(33));
    }
    static std::string ReadAll(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    CTransfersDoc* TraceOf(const fs::path& path)
    {
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (auto* trace = dynamic_cast<CTransfersDoc*>(doc))
                if (doc->GetFilename() == wxString::FromUTF8(path.string()))
                    return trace;
        return nullptr;
    }
};

// Simulation: Run opens the demonstration trace as the run's sample file
// and shows the notice; the engine keeps the run copy of the project.
TEST_F(AdvCaptureRunWindow, RunInSimulationShowsTheDemonstrationAndTheNotice)
{
    ASSERT_TRUE(App().GetAnalyzerHardware().IsSimulationMode());
    CAnalAdvCapFormView* view = NewProject();
    ASSERT_NE(view, nullptr);
    const fs::path output = m_home->Root() / "capture.smp";
    ASSERT_TRUE(testsupport::TypeIntoField(OutputField(view), output.string()));
    ASSERT_EQ(view->GetProject()->GetSettings().m_strSampleOutput, CString(output.string()));

    wxButton* run = RunButton(view);
    ASSERT_NE(run, nullptr);
    ClickControl(run);
    CAdvRunHostOfView* host = view->GetRunHost();
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return host->GetNotice() && host->GetNotice()->IsShownOnScreen(); }))
        << "no simulation notice";
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;
    CTransfersDoc* trace = TraceOf(output);
    ASSERT_NE(trace, nullptr);
    EXPECT_GT(trace->GetStore().GetPageCount(), 0);
    EXPECT_EQ(view->GetRun()->GetState(), easyrun::State::Idle);
    EXPECT_EQ(run->GetLabel(), "&Run");
    EXPECT_EQ(App().GetBusyCount(), 0);
    EXPECT_EQ(App().GetRunEngine().GetSettings(), &view->GetRun()->GetRunCopy());
    EXPECT_EQ(view->GetRun()->GetRunCopy().m_strSampleOutput, CString(output.string()));
    EXPECT_EQ(App().GetSettings().GetRequiredHardwareMode(), 2u);
    testsupport::SaveWindowCapture(m_frame, "adv-run-simulation.png");
    EXPECT_TRUE(PumpUntil([&] { return host->GetNotice() == nullptr; }));
}

// Simulation with the timing analyzer alone, chosen on the "Timing
// Analyzer" tab by real clicks: Run stores the demonstration timing
// document as the run's timing file and opens it in the timing window; no
// trace is made.
TEST_F(AdvCaptureRunWindow, RunInSimulationWithTheTimingAnalyzerOpensTheDemoTimingFile)
{
    ASSERT_TRUE(App().GetAnalyzerHardware().IsSimulationMode());
    CAnalAdvCapFormView* view = NewProject();
    ASSERT_NE(view, nullptr);
    CAnalTAPage* page = ChooseAnalyzers(view, CAnalTAPage::idTiming);
    ASSERT_NE(page, nullptr);
    const fs::path timing = m_home->Root() / "adv.tas";
    ASSERT_TRUE(testsupport::TypeIntoField(TimingFileField(page), timing.string()));
    ASSERT_EQ(view->GetProject()->GetSettings().m_strTimingOutput, CString(timing.string()));

    ClickControl(RunButton(view));
    CTAView* timingView = timingrun::TimingViewOf(*m_app->GetDocManager(), timing);
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;
    ASSERT_NE(timingView, nullptr) << "the timing file was not opened";
    ASSERT_TRUE(PumpUntil([&] { return view->GetRun()->GetState() == easyrun::State::Idle; }));
    std::string folder = App().GetSettings().GetSimulationDir().str();
    if (folder.back() != '/')
        folder += '/';
    const std::string demo = ReadAll(folder + "Timing1.tas");
    ASSERT_GT(demo.size(), 100u);
    EXPECT_TRUE(ReadAll(timing) == demo) << "the timing file is not the demonstration's";
    EXPECT_GT(DPlusPixels(timingView), 50u);
    for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
        EXPECT_EQ(dynamic_cast<CTransfersDoc*>(doc), nullptr) << "a trace without the protocol analyzer";
    EXPECT_EQ(RunButton(view)->GetLabel(), "&Run");
    EXPECT_EQ(App().GetBusyCount(), 0);
    testsupport::SaveWindowCapture(m_frame, "adv-run-simulation-timing.png");
}

// A check that fails says why and starts nothing: an empty output file.
TEST_F(AdvCaptureRunWindow, ARunWithoutAnOutputFileIsRefused)
{
    CAnalAdvCapFormView* view = NewProject();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(testsupport::TypeIntoField(OutputField(view), ""));
    ASSERT_TRUE(view->GetProject()->GetSettings().m_strSampleOutput.IsEmpty());
    ClickControl(RunButton(view));
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() >= 1; }));
    EXPECT_EQ(boxes->Last().text, "Enter output file.");
    EXPECT_EQ(view->GetRun()->GetState(), easyrun::State::Idle);
    EXPECT_EQ(RunButton(view)->GetLabel(), "&Run");
    EXPECT_EQ(App().GetBusyCount(), 0);
}

class AdvCaptureRunOnBoard : public AdvCaptureRunWindow
{
protected:
    void SetUp() override
    {
        m_install = std::make_unique<boardrun::CInstalledDataCopy>();
        AdvCaptureRunWindow::SetUp();
    }
    void TearDown() override
    {
        AdvCaptureRunWindow::TearDown();
        m_install.reset();
    }
    std::unique_ptr<boardrun::CInstalledDataCopy> m_install;
};

// Run on the board: the project's own settings run (no temporary project),
// the board is polled until its capture ends, and the capture opens as a
// trace window holding the scripted capture; closing it asks whether to
// save the samples.
TEST_F(AdvCaptureRunOnBoard, RunOpensTheBoardsCaptureThatAsksBeforeItCloses)
{
    const fs::path reference = m_home->Root() / "reference.smp";
    testsupport::CTraceHost host;
    host.hardware.SetSimulationMode(TRUE);
    host.quiet = true;
    ASSERT_FALSE(capture_test::WriteScriptedTrace(reference, capture_test::ScriptExampleSession, 400, &host).empty());
    CTransfersDoc expected(&host);
    ASSERT_TRUE(expected.OnOpenDocument(reference.c_str()));
    const std::string expectedText = boardrun::traceText(expected, (m_home->Root() / "reference.txt").string());
    expected.OnCloseDocument();

    COstrelvaApp& app = App();
    boardrun::CaptureBoard board(app, capture_test::ScriptExampleSession, 0);
    ASSERT_TRUE(board.Ready());
    boardrun::InstallBitstreams(app);
    CAnalAdvCapFormView* view = NewProject();
    ASSERT_NE(view, nullptr);
    CAnalAdvCapSettings& settings = view->GetProject()->GetSettings();
    settings.m_bWholeMemory = TRUE;
    settings.m_dwSampleCount = static_cast<DWORD>(board.RecordCount());
    settings.m_dwPreTrigger = 0;
    const fs::path output = m_home->Root() / "board.smp";
    ASSERT_TRUE(testsupport::TypeIntoField(OutputField(view), output.string()));

    ClickControl(RunButton(view));
    CTransfersDoc* trace = nullptr;
    const bool opened = PumpUntil([&] { return (trace = TraceOf(output)) != nullptr; });
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;
    ASSERT_TRUE(opened) << "no trace window; run state " << static_cast<int>(view->GetRun()->GetState());
    EXPECT_EQ(view->GetRun()->GetState(), easyrun::State::Idle);
    EXPECT_EQ(app.GetBusyCount(), 0);
    EXPECT_EQ(app.GetRunEngine().GetSettings(), &view->GetRun()->GetRunCopy());
    const std::string extracted = boardrun::traceText(*trace, (m_home->Root() / "board.txt").string());
    EXPECT_GT(extracted.size(), 1000u);
    EXPECT_EQ(boardrun::sameTraceText(extracted, expectedText), "");

    wxView* traceView = trace->GetFirstView();
    ASSERT_NE(traceView, nullptr);
    PumpFor(500);
    const wxImage drawn = testsupport::CaptureScreen(traceView->GetFrame()->GetScreenRect());
    EXPECT_GT(testsupport::CountColours(drawn).colours, 8u) << "the trace window draws no rows";
    testsupport::SaveWindowCapture(traceView->GetFrame(), "adv-run-board-trace.png");

    // Closing the trace asks; No closes it.
    const size_t before = boxes->Count();
    boxes->Answer(IDNO);
    wxWeakRef<wxWindow> frame(traceView->GetFrame());
    traceView->GetFrame()->Close();
    ASSERT_TRUE(PumpUntil([&] { return !frame; })) << "the trace window stayed";
    std::vector<std::string> asked;
    for (size_t i = before; i < boxes->Count(); ++i)
        asked.push_back(boxes->Requests()[i].text);
    EXPECT_EQ(asked, std::vector<std::string>{"Do you want to save samples to board.smp?"});
}

// Both analyzers on the board, chosen on the "Timing Analyzer" tab: the
// board's timing memory holds a full-speed bus drawn by the test renderer
// (idle, then six start-of-frame packets). Run opens the capture's trace
// and the timing file read from the board, tiled, and the two files name
// the same run.
TEST_F(AdvCaptureRunOnBoard, RunWithBothAnalyzersOpensTheTimingFileBesideTheTrace)
{
    using capture_test::CTimingBusScript;
    CTimingBusScript bus;
    bus.Hold(1, 0, 20000, 8);
    for (int p = 0; p < 6; ++p) {
        bus.Packet(CTimingBusScript::Sof(0x123 + p));
        bus.Hold(1, 0, 400, 8);
    }
    const std::vector<BYTE> records = bus.Records();
    const DWORD count = static_cast<DWORD>(records.size() / 4);

    COstrelvaApp& app = App();
    boardrun::CaptureBoard board(app, capture_test::ScriptExampleSession, 0);
    ASSERT_TRUE(board.Ready());
    boardrun::InstallBitstreams(app);
    // The timing analyzer stopped (triggered, bit 1 of (33, 8)) with its
    // trigger at record 100 in the idle and its next record after the bus;
    // bits 30 and 31 of the write address: the sampling ended at full speed.
    auto le32 = [](DWORD v) {
        return std::vector<std::uint8_t>{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                                         std::uint8_t(v >> 24)};
    };
    boardsim::BoardCore& core = board.Board().Core();
    core.Poke(33, 0, le32(100));
    core.Poke(33, 4, le32(count | 0x40000000u));
    core.Poke(33, 8, {0x02});
    core.SetMemory(34, 0, std::vector<std::uint8_t>(records.begin(), records.end()));

    CAnalAdvCapFormView* view = NewProject();
    ASSERT_NE(view, nullptr);
    CAnalTAPage* page = ChooseAnalyzers(view, CAnalTAPage::idBoth);
    ASSERT_NE(page, nullptr);
    CAnalAdvCapSettings& settings = view->GetProject()->GetSettings();
    settings.m_bWholeMemory = TRUE;
    settings.m_dwSampleCount = static_cast<DWORD>(board.RecordCount());
    settings.m_dwPreTrigger = 0;
    const fs::path output = m_home->Root() / "both.smp";
    const fs::path timing = m_home->Root() / "both.tas";
    ASSERT_TRUE(testsupport::TypeIntoField(OutputField(view), output.string()));
    ASSERT_TRUE(testsupport::TypeIntoField(TimingFileField(page), timing.string()));
    ASSERT_EQ(settings.m_strTimingOutput, CString(timing.string()));

    ClickControl(RunButton(view));
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(timing) && view->GetRun()->GetState() == easyrun::State::Idle; }))
        << "no timing file; run state " << static_cast<int>(view->GetRun()->GetState());
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;
    CTransfersDoc* trace = TraceOf(output);
    ASSERT_NE(trace, nullptr);
    ASSERT_TRUE(trace->HasTALink());

    // The written file: the bus's six start-of-frame packets, and the
    // trace's run.
    CTADoc written;
    {
        CFile file;
        ASSERT_TRUE(file.Open(timing.c_str(), CFile::modeRead));
        CArchive ar(&file, CArchive::load);
        written.Serialize(ar);
    }
    const CTAExtractedData& data = written.GetExtractedData();
    int sofs = 0;
    for (int i = 0; i < data.GetEventCount(); ++i)
        sofs += data.GetEvent(i)->GetCode() == CTAEvent::kPacket + 5 ? 1 : 0;
    EXPECT_EQ(sofs, 6);
    // The report flags the PIDs seen.
    EXPECT_EQ(written.GetReportData().GetPid(5), 1u);
    EXPECT_EQ(written.GetReportData().GetPid(9), 0u);
    ASSERT_TRUE(written.IsLinked());
    SRunIdentifier link;
    trace->GetTALinkId(link);
    BYTE expected[16] = {};
    std::memcpy(expected, &link.data1, 4);
    std::memcpy(expected + 4, &link.data2, 2);
    std::memcpy(expected + 6, &link.data3, 2);
    std::memcpy(expected + 8, link.data4, 8);
    BYTE id[16] = {};
    written.GetLinkId(id);
    EXPECT_EQ(std::memcmp(id, expected, 16), 0) << "the timing file names another run";

    // The timing window on the file draws the bus, beside the trace's.
    CTAView* timingView = timingrun::TimingViewOf(*m_app->GetDocManager(), timing);
    ASSERT_NE(timingView, nullptr) << "the timing file was not opened";
    EXPECT_TRUE(timingView->GetRecord().IsLinked());
    EXPECT_EQ(timingView->GetRecord().GetExtractedData().GetSampleCount(), data.GetSampleCount());
    EXPECT_GT(DPlusPixels(timingView), 20u);
    const wxRect timingRect = timingView->GetFrame()->GetScreenRect();
    wxRect traceRect = trace->GetFirstView()->GetFrame()->GetScreenRect();
    traceRect.Deflate(2);
    EXPECT_FALSE(timingRect.Intersects(traceRect)) << "the two windows are not tiled";
    testsupport::SaveWindowCapture(m_frame, "adv-run-board-timing.png");

    // Closing the trace asks about its samples; No closes it.
    boxes->Answer(IDNO);
    wxWeakRef<wxWindow> frame(trace->GetFirstView()->GetFrame());
    trace->GetFirstView()->GetFrame()->Close();
    EXPECT_TRUE(PumpUntil([&] { return !frame; }));
}

} // namespace
