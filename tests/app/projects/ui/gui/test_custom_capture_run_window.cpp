// A custom project's capture run the way a user starts it: the project
// opened by File > Open, its Run button clicked; without a board the
// demonstration trace opens as the run's sample file with its notice.
#include "app/shell/GtkSupport.h"
#include "app/projects/capture/CustomCaptureRun.h"
#include "app/projects/capture/CustomPrjDoc.h"
#include "app/projects/ui/CustomPrjFormView.h"
#include "app/projects/ui/CustomPrjSheet.h"
#include "app/sequencer/Sequencer.h"
#include "app/projects/ui/CustomPrjRun.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/QuickRunHost.h"
#include "app/shell/ShellCommands.h"
#include "app/controls/WaitPopupDlg.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"
#include "support/ScriptedTraceFile.h"
#include "support/TestHosts.h"
#include "app/hardware/HwStatusPanel.h"
#include "app/controls/BalloonTip.h"
#include "app/projects/capture/AnalCapSettings.h"
#include "app/projects/RunEngine.h"
#include "platform/Paths.h"
#include "app/shell/CaptureBoardFixture.h"
#include "app/projects/ui/gui/TimingRunWindows.h"
#include "app/sequencer/AnalTAPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <wx/button.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ChooseMenu;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;

class CustomCaptureRunWindow : public testsupport::CScriptedShellTest
{
protected:
    COstrelvaApp& App() { return *m_app->GetApplication(); }

    // A capture project whose template selects the components, writing its
    // captures to output.
    fs::path WriteProject(const char* name, const std::vector<BYTE>& selected, const fs::path& output,
                          const std::function<void(CAnalCapSettings&)>& edit = {})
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
        doc.GetData().GetSettings()->m_strSampleOutput = output.string().c_str();
        if (auto* capture = dynamic_cast<CAnalCapSettings*>(doc.GetData().GetSettings()); edit && capture)
            edit(*capture);
        EXPECT_TRUE(doc.OnSaveDocument(file.c_str()));
        return file;
    }

    // File > Open with the chooser answered with the file.
    CCustomPrjFormView* OpenWithFileOpen(const fs::path& file)
    {
        testsupport::WhenFileChooserOpen(
            [file](GtkWidget* chooser) { testsupport::AcceptFile(chooser, file.string()); });
        EXPECT_TRUE(ChooseMenu(m_frame, {"File", "Open..."}));
        CCustomPrjFormView* view = nullptr;
        PumpUntil([&] {
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                if (auto* project = dynamic_cast<CCustomPrjDoc*>(doc))
                    view = dynamic_cast<CCustomPrjFormView*>(project->GetFirstView());
            return view && view->GetPanel() && view->GetPanel()->IsShownOnScreen() &&
                   view->GetPanel()->GetClientSize().y > 100;
        });
        PumpFor(300);
        return view;
    }

    CTransfersDoc* TraceOf(const fs::path& path)
    {
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (auto* trace = dynamic_cast<CTransfersDoc*>(doc))
                if (doc->GetFilename() == wxString::FromUTF8(path.string()))
                    return trace;
        return nullptr;
    }

    // Setting > Set As Default Project for the project of the view,
    // answered Yes; then the project is closed. The default file written.
    fs::path SetAsDefaultAndClose(CCustomPrjFormView* view)
    {
        boxes->Answer(IDYES);
        EXPECT_TRUE(ChooseMenu(m_frame, {"Setting", "Set As Default Project"}));
        const CUSBSetting& settings = App().GetSettings();
        const fs::path written =
            fs::path(settings.GetEasyRunDir().str()) /
            quickrun::DefaultProjectFileName(settings.IsFixedSpeedBoard() != FALSE, settings.GetAnalyzerSpeed());
        EXPECT_TRUE(fs::exists(written));
        view->GetDocument()->GetDocumentManager()->CloseDocument(view->GetDocument(), true);
        PumpFor(200);
        boxes->Clear();
        return written;
    }

    void CloseDocument(wxDocument* doc)
    {
        doc->GetDocumentManager()->CloseDocument(doc, true);
        PumpFor(200);
    }
};

// Simulation: for the advanced and the easy capture component alike, Run
// opens the demonstration trace as the run's sample file and shows the
// notice, which goes by itself.
TEST_F(CustomCaptureRunWindow, RunInSimulationOpensTheDemonstrationWithItsNotice)
{
    ASSERT_TRUE(App().GetAnalyzerHardware().IsSimulationMode());
    const std::pair<const char*, std::vector<BYTE>> cases[] = {{"advanced", {0, 5}}, {"easy", {1, 5}}};
    for (const auto& [name, components] : cases) {
        SCOPED_TRACE(name);
        const fs::path output = m_home->Root() / (std::string(name) + ".smp");
        const fs::path file = WriteProject((std::string(name) + ".cpr").c_str(), components, output);
        CCustomPrjFormView* view = OpenWithFileOpen(file);
        ASSERT_NE(view, nullptr);
        auto* host = dynamic_cast<CCustomPrjRunOfView*>(view->GetRun());
        ASSERT_NE(host, nullptr) << "the program's run is installed";

        ClickControl(view->GetPanel()->GetRunButton());
        ASSERT_TRUE(PumpUntil([&] { return host->GetNotice() && host->GetNotice()->IsShownOnScreen(); }))
            << "no simulation notice";
        for (const auto& request : boxes->Requests())
            ADD_FAILURE() << "shown: " << request.text;
        CTransfersDoc* trace = TraceOf(output);
        ASSERT_NE(trace, nullptr) << "the demonstration trace is the run's file";
        EXPECT_GT(trace->GetStore().GetPageCount(), 0);
        EXPECT_TRUE(fs::exists(output));
        ASSERT_NE(host->GetCaptureRun(), nullptr);
        EXPECT_EQ(host->GetCaptureRun()->GetState(), easyrun::State::Idle);
        EXPECT_EQ(view->GetPanel()->GetRunButton()->GetLabel(), "&Run");
        EXPECT_FALSE(view->GetPanel()->GetAbortButton()->IsEnabled());
        EXPECT_EQ(App().GetBusyCount(), 0);
        EXPECT_TRUE(PumpUntil([&] { return host->GetNotice() == nullptr; }));

        // Close the trace and the project before the next case.
        trace->GetDocumentManager()->CloseDocument(trace, true);
        view->GetDocument()->GetDocumentManager()->CloseDocument(view->GetDocument(), true);
        PumpFor(200);
        boxes->Clear();
    }
}

// Simulation with both analyzers, chosen on the project's "Timing
// Analyzer" tab by real clicks: Run opens the demonstration trace and the
// demonstration timing document, stored as the run's timing file, in the
// timing window beside the trace's.
TEST_F(CustomCaptureRunWindow, RunInSimulationWithTheTimingAnalyzerOpensTheDemoTimingFile)
{
    ASSERT_TRUE(App().GetAnalyzerHardware().IsSimulationMode());
    const fs::path output = m_home->Root() / "custom.smp";
    const fs::path timing = m_home->Root() / "custom.tas";
    const std::vector<BYTE> components{customprj::CompAdvancedCapture, customprj::CompTimingAnalyzer,
                                       customprj::CompNote};
    const fs::path file = WriteProject("timing.cpr", components, output, [&](CAnalCapSettings& settings) {
        settings.m_strTimingOutput = timing.string().c_str();
    });
    CCustomPrjFormView* view = OpenWithFileOpen(file);
    ASSERT_NE(view, nullptr);
    CCustomPrjSheet* sheet = view->GetSheet();
    auto* page = dynamic_cast<CAnalTAPage*>(sheet->GetPageWindow(customprj::PageTimingAnalyzer));
    ASSERT_NE(page, nullptr);
    const int index = sheet->FindPage(page);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(testsupport::ClickBookTab(sheet, static_cast<size_t>(index)));
    ASSERT_TRUE(PumpUntil([&] { return sheet->GetSelection() == index; }));
    ClickControl(page->GetControl(CAnalTAPage::idBoth));
    const CAnalPrjSettings& settings = *view->GetProject()->GetData().GetSettings();
    ASSERT_TRUE(PumpUntil([&] { return settings.m_bTimingAnalyzer && settings.m_bProtocolAnalyzer; }));
    ASSERT_EQ(settings.m_strTimingOutput, CString(timing.string()));
    auto* host = dynamic_cast<CCustomPrjRunOfView*>(view->GetRun());
    ASSERT_NE(host, nullptr);

    ClickControl(view->GetPanel()->GetRunButton());
    CTAView* timingView = timingrun::TimingViewOf(*m_app->GetDocManager(), timing);
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;
    ASSERT_NE(timingView, nullptr) << "the timing file was not opened";
    CTransfersDoc* trace = TraceOf(output);
    ASSERT_NE(trace, nullptr) << "the demonstration trace is the run's file";
    std::string folder = App().GetSettings().GetSimulationDir().str();
    if (folder.back() != '/')
        folder += '/';
    auto readAll = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string demo = readAll(folder + "Timing1.tas");
    ASSERT_GT(demo.size(), 100u);
    EXPECT_TRUE(readAll(timing.string()) == demo) << "the timing file is not the demonstration's";
    EXPECT_GT(timingrun::DPlusPixels(timingView, App().GetSettings().GetTAViewerConfig().GetColour(33)), 50u);
    const wxRect timingRect = timingView->GetFrame()->GetScreenRect();
    wxRect traceRect = trace->GetFirstView()->GetFrame()->GetScreenRect();
    traceRect.Deflate(2);
    EXPECT_FALSE(timingRect.Intersects(traceRect)) << "the two windows are not tiled";
    ASSERT_NE(host->GetCaptureRun(), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return host->GetCaptureRun()->GetState() == easyrun::State::Idle; }));
    EXPECT_EQ(App().GetBusyCount(), 0);
    testsupport::SaveWindowCapture(m_frame, "custom-run-simulation-timing.png");
}

// Before a run the sequencer page must agree to be left: a rule that goes
// to a state the sequencer lacks refuses the Run click with the page's
// message, the page in front, and starts nothing.
TEST_F(CustomCaptureRunWindow, RunIsRefusedWhileTheSequencerPageCannotBeLeft)
{
    const fs::path output = m_home->Root() / "refused.smp";
    CCustomPrjFormView* view =
        OpenWithFileOpen(WriteProject("refused.cpr", {0, 5}, output, [](CAnalCapSettings& s) {
            CSeqState* state = s.m_sequencer.GetStateCount() > 0 ? s.m_sequencer.GetState(0) : s.m_sequencer.AddState();
            state->GetIfStatement().SetNextState(7);
        }));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetSheet()->GetPageWindow(customprj::PageSequencer), nullptr);

    ClickControl(view->GetPanel()->GetRunButton());
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() > 0; })) << "no message";
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Last().caption, "Sequencer");
    EXPECT_NE(boxes->Last().text.find("goes to State7, which does not exist"), std::string::npos) << boxes->Last().text;
    PumpFor(300);
    EXPECT_EQ(view->GetSheet()->GetActivePageKind(), std::optional<customprj::EPage>(customprj::PageSequencer));
    EXPECT_EQ(view->GetPanel()->GetRunButton()->GetLabel(), "&Run");
    EXPECT_EQ(App().GetBusyCount(), 0);
    EXPECT_EQ(TraceOf(output), nullptr);
    EXPECT_FALSE(fs::exists(output));
}

// File > Save As holds its flag while its file chooser is open: a second
// Save As arriving meanwhile does nothing, and the first writes its file.
TEST_F(CustomCaptureRunWindow, ASecondSaveAsWhileTheFirstRunsIsIgnored)
{
    CCustomPrjFormView* view = OpenWithFileOpen(WriteProject("saved.cpr", {0, 5}, m_home->Root() / "saved.smp"));
    ASSERT_NE(view, nullptr);
    const int guards = CFlagGuard::LiveCount();
    bool flagWhileOpen = false;
    bool secondReturned = false;
    const fs::path copy = m_home->Root() / "copy.cpr";
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) {
        flagWhileOpen = m_frame->IsSavingAs();
        wxCommandEvent again(wxEVT_MENU, shellcmd::WxId(shellcmd::ID_FILE_SAVE_AS));
        again.SetEventObject(m_frame);
        m_frame->GetEventHandler()->ProcessEvent(again);
        secondReturned = true;
        testsupport::AcceptName(chooser, m_home->Root().string(), "copy.cpr");
    });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Save As..."}));
    EXPECT_TRUE(PumpUntil([&] { return fs::exists(copy); })) << "the first Save As wrote nothing";
    EXPECT_TRUE(flagWhileOpen);
    EXPECT_TRUE(secondReturned) << "the second Save As did not return at once";
    EXPECT_FALSE(m_frame->IsSavingAs());
    EXPECT_EQ(CFlagGuard::LiveCount(), guards);
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;
}

// Run > Default Analyzer/Host Exerciser Project runs the project that
// Setting > Set As Default Project wrote: it opens from the EasyRun folder
// and its capture's trace opens. A second quick run closes the first
// run's project before opening it again; without the board's default file
// the command warns and runs nothing.
TEST_F(CustomCaptureRunWindow, QuickRunRunsTheDefaultProjectInSimulation)
{
    ASSERT_TRUE(App().GetAnalyzerHardware().IsSimulationMode());
    const fs::path output = m_home->Root() / "quick.smp";
    CCustomPrjFormView* opened = OpenWithFileOpen(WriteProject("quick.cpr", {0, 5}, output));
    ASSERT_NE(opened, nullptr);
    const fs::path defaultFile = SetAsDefaultAndClose(opened);

    wxWeakRef<wxDocument> first;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The menu entry, then the Standard bar's button.
        if (round == 0)
            ASSERT_TRUE(ChooseMenu(m_frame, {"Run", "Default Analyzer/Host Exerciser Project"}));
        else
            ASSERT_TRUE(testsupport::ClickTool(m_frame->GetBar(mainframe::StandardBar),
                                               shellcmd::WxId(shellcmd::ID_RUN_DEFAULT_PROJECT)));
        CQuickRunOfFrame* quick = m_frame->GetQuickRun();
        ASSERT_NE(quick, nullptr);
        CCustomPrjFormView* view = quick->GetProjectView();
        ASSERT_NE(view, nullptr) << "the default project is open";
        EXPECT_EQ(std::string(view->GetProject()->GetFilename().utf8_str()), defaultFile.string());
        if (round == 1) {
            EXPECT_FALSE(first) << "the first quick run's project was closed";
        }
        first = view->GetDocument();
        auto* host = dynamic_cast<CCustomPrjRunOfView*>(view->GetRun());
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return host->GetNotice() && host->GetNotice()->IsShownOnScreen(); }))
            << "no simulation notice";
        CTransfersDoc* trace = TraceOf(output);
        ASSERT_NE(trace, nullptr) << "the run's trace is open";
        EXPECT_GT(trace->GetStore().GetPageCount(), 0);
        EXPECT_EQ(App().GetBusyCount(), 0);
        for (const auto& request : boxes->Requests())
            ADD_FAILURE() << "shown: " << request.text;
        EXPECT_TRUE(PumpUntil([&] { return host->GetNotice() == nullptr; }));
        CloseDocument(trace);
    }

    // The user closes the quick run's project: the next quick run does not
    // touch the window that went.
    CloseDocument(first.get());
    EXPECT_EQ(m_frame->GetQuickRun()->GetProject(), nullptr);

    // A board that chooses its speed reads its own file: with only the
    // fixed-speed boards' file there, the command warns and opens nothing.
    App().GetSettings().m_nBoardType = 3;
    const fs::path autoSpeed = defaultFile.parent_path() / "DefaultPrjAutoSpeed.cpr";
    const fs::path fullSpeed = defaultFile.parent_path() / "DefaultPrjFullSpeed.cpr";
    if (defaultFile != fullSpeed)
        fs::copy_file(defaultFile, fullSpeed, fs::copy_options::overwrite_existing);
    fs::remove(autoSpeed);
    ASSERT_TRUE(ChooseMenu(m_frame, {"Run", "Default Analyzer/Host Exerciser Project"}));
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Last().text, quickrun::kTextNoDefaultProject);
    EXPECT_EQ(boxes->Last().caption, "Warning");
    EXPECT_TRUE(m_app->GetDocManager()->GetDocumentsVector().empty());

    // Closing the project documents lets the quick run go.
    EXPECT_TRUE(App().CloseProjectDocuments());
    EXPECT_EQ(m_frame->GetQuickRun(), nullptr);
}

// The program's installed files are a copy of the test's own, with every
// bitstream the board asks for among them.
class CustomCaptureRunOnBoard : public CustomCaptureRunWindow
{
protected:
    void SetUp() override
    {
        m_install = std::make_unique<testsupport::TempFolder>();
        fs::copy(platform::InstalledDataDir(), m_install->Root(), fs::copy_options::recursive);
        const char* old = std::getenv("OSTRELVA_DATA_DIR");
        m_oldDataDir = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("OSTRELVA_DATA_DIR", m_install->Root().c_str(), 1);
        CustomCaptureRunWindow::SetUp();
    }
    void InstallBitstreams()
    {
        COstrelvaApp& app = App();
        app.GetSettings().m_nBoardType = 2;
        app.GetSettings().m_nBoardVariant = 0;
        app.GetSettings().SetLoadedHardwareMode(0);
        app.GetSettings().SetRequiredHardwareMode(0);
        const fs::path folder = app.GetSettings().GetInstallSystemDataDir().str();
        fs::create_directories(folder);
        for (int speed : {0, 1, 2, 3})
            for (int mode : {0, 1, 2}) {
                const CString name = CRunEngine::BitstreamName(2, 0, 0, app.GetHardwareRevision(), speed, mode);
                if (!name.IsEmpty())
                    std::ofstream(folder / name.str(), std::ios::binary) << std::string(600, 'b') << name.str();
            }
    }
    void TearDown() override
    {
        CustomCaptureRunWindow::TearDown();
        if (m_oldDataDir)
            setenv("OSTRELVA_DATA_DIR", m_oldDataDir->c_str(), 1);
        else
            unsetenv("OSTRELVA_DATA_DIR");
        m_install.reset();
    }

    std::unique_ptr<testsupport::TempFolder> m_install;
    std::optional<std::string> m_oldDataDir;
};

// On the board: a project opened by File > Open, Run; the board records
// its capture, the run uploads it into the sample file, which is kept, and
// opens it as a trace window.
TEST_F(CustomCaptureRunOnBoard, RunOpensTheBoardsCaptureAsATrace)
{
    COstrelvaApp& app = App();
    boardrun::CaptureBoard board(app, capture_test::ScriptExampleSession, 0);
    ASSERT_TRUE(board.Ready());
    InstallBitstreams();
    const fs::path output = m_home->Root() / "board.smp";
    const fs::path file = WriteProject("board.cpr", {0, 5}, output);
    CCustomPrjFormView* view = OpenWithFileOpen(file);
    ASSERT_NE(view, nullptr);
    CAnalPrjSettings* settings = view->GetProject()->GetData().GetSettings();
    settings->m_bWholeMemory = TRUE;
    settings->m_dwSampleCount = static_cast<DWORD>(board.RecordCount());
    settings->m_dwPreTrigger = 0;

    ClickControl(view->GetPanel()->GetRunButton());
    CTransfersDoc* trace = nullptr;
    const bool opened = PumpUntil([&] { return (trace = TraceOf(output)) != nullptr; });
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;
    ASSERT_TRUE(opened) << "no trace window";
    auto* host = dynamic_cast<CCustomPrjRunOfView*>(view->GetRun());
    ASSERT_TRUE(host && host->GetCaptureRun());
    EXPECT_TRUE(PumpUntil([&] { return host->GetCaptureRun()->GetState() == easyrun::State::Idle; }));
    EXPECT_EQ(view->GetPanel()->GetRunButton()->GetLabel(), "&Run");
    EXPECT_EQ(app.GetBusyCount(), 0);
    EXPECT_TRUE(fs::exists(output)) << "the sample file is kept at the output path";
    EXPECT_GT(trace->GetStore().GetPageCount(), 0);
    EXPECT_TRUE(trace->HasTALink()) << "the run's identifier is in the trace";
    EXPECT_TRUE(app.GetRunEngine().m_bTriggered);
    EXPECT_EQ(static_cast<LONGLONG>(app.GetRunEngine().m_nTriggerAddress), board.TriggerRecord());
    EXPECT_FALSE(trace->GetNavigator().GetTriggerCursor()->IsNull());
}

// The scripted capture as the trace's text, to compare a run's trace with.
std::string ReferenceText(const fs::path& folder)
{
    const fs::path reference = folder / "reference.smp";
    testsupport::CTraceHost host;
    host.hardware.SetSimulationMode(TRUE);
    host.quiet = true;
    if (capture_test::WriteScriptedTrace(reference, capture_test::ScriptExampleSession, 400, &host).empty())
        return "(no reference)";
    CTransfersDoc expected(&host);
    if (!expected.OnOpenDocument(reference.c_str()))
        return "(no reference)";
    const std::string text = boardrun::traceText(expected, (folder / "reference.txt").string());
    expected.OnCloseDocument();
    return text;
}

// What the panel shows: more than one colour once it has drawn.
bool PanelDrawn(CHwStatusPanel* panel)
{
    if (!panel || !panel->IsShownOnScreen())
        return false;
    return testsupport::CountColours(testsupport::CaptureScreen(panel->GetScreenRect())).colours > 1;
}

// The quick run on the board: the default project set from an opened
// project runs from the Run menu and its trace holds the board's capture.
TEST_F(CustomCaptureRunOnBoard, QuickRunRunsTheDefaultProjectOnTheBoard)
{
    const std::string expectedText = ReferenceText(m_home->Root());
    COstrelvaApp& app = App();
    boardrun::CaptureBoard board(app, capture_test::ScriptExampleSession, 0);
    ASSERT_TRUE(board.Ready());
    InstallBitstreams();
    const fs::path output = m_home->Root() / "quick-board.smp";
    const DWORD records = static_cast<DWORD>(board.RecordCount());
    CCustomPrjFormView* opened =
        OpenWithFileOpen(WriteProject("quick-board.cpr", {0, 5}, output, [records](CAnalCapSettings& s) {
            s.m_bWholeMemory = TRUE;
            s.m_dwSampleCount = records;
            s.m_dwPreTrigger = 0;
        }));
    ASSERT_NE(opened, nullptr);
    SetAsDefaultAndClose(opened);

    ASSERT_TRUE(ChooseMenu(m_frame, {"Run", "Default Analyzer/Host Exerciser Project"}));
    CTransfersDoc* trace = nullptr;
    const bool ok = PumpUntil([&] { return (trace = TraceOf(output)) != nullptr; });
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;
    ASSERT_TRUE(ok) << "no trace window";
    CQuickRunOfFrame* quick = m_frame->GetQuickRun();
    ASSERT_TRUE(quick && quick->GetProjectView());
    auto* host = dynamic_cast<CCustomPrjRunOfView*>(quick->GetProjectView()->GetRun());
    ASSERT_TRUE(host && host->GetCaptureRun());
    EXPECT_TRUE(PumpUntil([&] { return host->GetCaptureRun()->GetState() == easyrun::State::Idle; }));
    EXPECT_EQ(app.GetBusyCount(), 0);
    const std::string extracted = boardrun::traceText(*trace, (m_home->Root() / "board.txt").string());
    EXPECT_GT(extracted.size(), 1000u);
    EXPECT_EQ(boardrun::sameTraceText(extracted, expectedText), "");
}

// Auto Run through the window: the series writes one numbered file per
// capture (a name without a dot keeps the dot before the number's end),
// the last capture stays open; the hardware panel shows while the first
// capture runs and goes when it ends.
TEST_F(CustomCaptureRunOnBoard, AutoRunWritesNumberedFilesWhileThePanelShowsTheCapture)
{
    COstrelvaApp& app = App();
    boardrun::CaptureBoard board(app, capture_test::ScriptExampleSession, 0);
    ASSERT_TRUE(board.Ready());
    InstallBitstreams();
    app.GetSettings().m_dwRunWord2 = 1;
    CHwStatusPanel* panel = m_frame->GetHardwarePanel();
    ASSERT_NE(panel, nullptr);
    // Each capture runs until enough status reads passed for the panel to
    // be seen.
    board.Board().Core().Edit([](boardsim::CoreSpec& spec) { spec.captureRun.statusReads = 12; });
    struct Case
    {
        const char* output;
        DWORD count;
        std::vector<const char*> files;
    };
    const Case cases[] = {{"series.smp", 3, {"series1.smp", "series2.smp", "series3.smp"}},
                          {"plain", 2, {"plain1.", "plain2."}}};
    const DWORD records = static_cast<DWORD>(board.RecordCount());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const fs::path output = m_home->Root() / c.output;
        const DWORD count = c.count;
        CCustomPrjFormView* view = OpenWithFileOpen(
            WriteProject((std::string(c.output) + ".cpr").c_str(), {0, 5}, output, [=](CAnalCapSettings& s) {
                s.m_bWholeMemory = TRUE;
                s.m_dwSampleCount = records;
                s.m_dwPreTrigger = 0;
                s.m_bAutoRun = 1;
                s.m_nAutoRunCount = count;
            }));
        ASSERT_NE(view, nullptr);
        auto* host = dynamic_cast<CCustomPrjRunOfView*>(view->GetRun());
        ASSERT_NE(host, nullptr);

        ClickControl(view->GetPanel()->GetRunButton());
        EXPECT_TRUE(PumpUntil([&] { return PanelDrawn(panel); })) << "the panel does not show the capture";
        const bool done = PumpUntil([&] {
            return host->GetCaptureRun() && host->GetCaptureRun()->GetState() == easyrun::State::Idle &&
                   TraceOf(m_home->Root() / c.files.back()) != nullptr;
        }, 40000);
        for (const auto& request : boxes->Requests())
            ADD_FAILURE() << "shown: " << request.text;
        ASSERT_TRUE(done) << "the series did not end with its last trace open";
        for (const char* name : c.files)
            EXPECT_TRUE(fs::exists(m_home->Root() / name)) << name;
        EXPECT_FALSE(fs::exists(output)) << "the series writes numbered files only";
        EXPECT_EQ(host->GetCaptureRun()->GetTotalRuns(), static_cast<int>(count));
        EXPECT_EQ(view->GetPanel()->GetRunButton()->GetLabel(), "&Run");
        EXPECT_EQ(app.GetBusyCount(), 0);
        EXPECT_TRUE(PumpUntil([&] { return !panel->IsShownOnScreen(); })) << "the panel stayed";

        CloseDocument(TraceOf(m_home->Root() / c.files.back()));
        CloseDocument(view->GetDocument());
        boxes->Clear();
    }
}

// Abort while the board records: the capture stops, nothing is uploaded or
// opened and the series ends; Run > Stop instead lets the capture be
// uploaded and opened, and ends the series there.
TEST_F(CustomCaptureRunOnBoard, AbortUploadsNothingAndStopUploadsTheCaptureThatRuns)
{
    COstrelvaApp& app = App();
    boardrun::CaptureBoard board(app, capture_test::ScriptExampleSession, 0);
    ASSERT_TRUE(board.Ready());
    InstallBitstreams();
    app.GetSettings().m_dwRunWord2 = 1;
    CHwStatusPanel* panel = m_frame->GetHardwarePanel();
    // The board records until it is stopped.
    board.Board().Core().Edit([](boardsim::CoreSpec& spec) { spec.captureRun.statusReads = 1000000; });
    const fs::path output = m_home->Root() / "held.smp";
    const DWORD records = static_cast<DWORD>(board.RecordCount());
    CCustomPrjFormView* view =
        OpenWithFileOpen(WriteProject("held.cpr", {0, 5}, output, [records](CAnalCapSettings& s) {
            s.m_bWholeMemory = TRUE;
            s.m_dwSampleCount = records;
            s.m_dwPreTrigger = 0;
            s.m_bAutoRun = 1;
            s.m_nAutoRunCount = 5;
        }));
    ASSERT_NE(view, nullptr);
    auto* host = dynamic_cast<CCustomPrjRunOfView*>(view->GetRun());
    ASSERT_NE(host, nullptr);
    auto running = [&] {
        return host->GetCaptureRun() && host->GetCaptureRun()->GetState() == easyrun::State::Capturing;
    };
    auto idle = [&] { return host->GetCaptureRun() && host->GetCaptureRun()->GetState() == easyrun::State::Idle; };

    ClickControl(view->GetPanel()->GetRunButton());
    ASSERT_TRUE(PumpUntil(running));
    EXPECT_TRUE(PumpUntil([&] { return PanelDrawn(panel); }));
    PumpFor(400);
    ASSERT_TRUE(running()) << "the board stopped by itself";
    ASSERT_TRUE(view->GetPanel()->GetAbortButton()->IsEnabled());
    // The panel pops up at the frame's lower right corner, over the window's
    // run strip: the user closes it with its own button, then aborts.
    if (panel->GetScreenRect().Intersects(view->GetPanel()->GetAbortButton()->GetScreenRect())) {
        wxWindow* close = panel->FindWindow(CBalloonTipWnd::IDC_CLOSE);
        ASSERT_NE(close, nullptr);
        ClickControl(close);
        ASSERT_TRUE(PumpUntil([&] { return !panel->IsShownOnScreen(); }));
    }
    ClickControl(view->GetPanel()->GetAbortButton());
    ASSERT_TRUE(PumpUntil(idle)) << "Abort did not end the capture";
    PumpFor(800);
    EXPECT_TRUE(idle()) << "no further capture of the series";
    EXPECT_FALSE(fs::exists(m_home->Root() / "held1.smp")) << "an aborted capture is not uploaded";
    EXPECT_EQ(TraceOf(m_home->Root() / "held1.smp"), nullptr);
    EXPECT_EQ(app.GetBusyCount(), 0);
    EXPECT_EQ(view->GetPanel()->GetRunButton()->GetLabel(), "&Run");
    EXPECT_FALSE(view->GetPanel()->GetAbortButton()->IsEnabled());
    EXPECT_TRUE(PumpUntil([&] { return !panel->IsShownOnScreen(); }));

    // Run > Stop: the capture that runs is uploaded and opened, the series
    // ends with it.
    ClickControl(view->GetPanel()->GetRunButton());
    ASSERT_TRUE(PumpUntil(running));
    PumpFor(300);
    ASSERT_TRUE(ChooseMenu(m_frame, {"Run", "Stop"}));
    const bool opened = PumpUntil([&] { return TraceOf(m_home->Root() / "held1.smp") != nullptr && idle(); });
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;
    ASSERT_TRUE(opened) << "the stopped capture was not opened";
    PumpFor(800);
    EXPECT_TRUE(idle());
    EXPECT_FALSE(fs::exists(m_home->Root() / "held2.smp")) << "Stop ends the series";
    EXPECT_EQ(app.GetBusyCount(), 0);
}

} // namespace
