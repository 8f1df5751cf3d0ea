// An advanced capture project run the user's way: Configuration > Advance
// Mode, Alt+F9, the output file typed into its field, a click on Run.
// Without a board the run shows the demonstration trace and the simulation
// notice; on a simulated board the capture opens as a trace window that
// asks before it is closed; a failing check shows its message.
#include "app/shell/CaptureBoardFixture.h"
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

#include <filesystem>
#include <memory>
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
    ASSERT_TRUE(PumpUntil([&] { return host->GetNotice() && host->GetNotice()->IsShownOnScreen(); }, 8000))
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
    EXPECT_TRUE(PumpUntil([&] { return host->GetNotice() == nullptr; }, 4000));
}

// A check that fails says why and starts nothing: an empty output file.
TEST_F(AdvCaptureRunWindow, ARunWithoutAnOutputFileIsRefused)
{
    CAnalAdvCapFormView* view = NewProject();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(testsupport::TypeIntoField(OutputField(view), ""));
    ASSERT_TRUE(view->GetProject()->GetSettings().m_strSampleOutput.IsEmpty());
    ClickControl(RunButton(view));
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() >= 1; }, 3000));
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
    const bool opened = PumpUntil([&] { return (trace = TraceOf(output)) != nullptr; }, 20000);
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
    ASSERT_TRUE(PumpUntil([&] { return !frame; }, 5000)) << "the trace window stayed";
    std::vector<std::string> asked;
    for (size_t i = before; i < boxes->Count(); ++i)
        asked.push_back(boxes->Requests()[i].text);
    EXPECT_EQ(asked, std::vector<std::string>{"Do you want to save samples to board.smp?"});
}

} // namespace
