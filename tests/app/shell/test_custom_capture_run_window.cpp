// A custom project's capture run the way a user starts it: the project
// opened by File > Open, its Run button clicked; without a board the
// demonstration trace opens as the run's sample file with its notice.
#include "GtkSupport.h"
#include "app/exerciser/CustomCaptureRun.h"
#include "app/exerciser/CustomPrjDoc.h"
#include "app/shell/CustomPrjFormView.h"
#include "app/shell/CustomPrjRun.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/WaitPopupDlg.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"
#include "app/projects/RunEngine.h"
#include "platform/Paths.h"
#include "CaptureBoardFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <wx/button.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ChooseMenu;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;

class CustomCaptureRunWindow : public testsupport::CTraceShellTest
{
protected:
    void SetUp() override
    {
        testsupport::CTraceShellTest::SetUp();
        boxes = std::make_unique<platform::ScriptedMessageBoxes>();
    }
    void TearDown() override
    {
        boxes->SetFallbackAnswer(IDNO);
        CloseFrame();
        boxes.reset();
        testsupport::CTraceShellTest::TearDown();
    }

    COstrelvaApp& App() { return *m_app->GetApplication(); }

    // A capture project whose template selects the components, writing its
    // captures to output.
    fs::path WriteProject(const char* name, const std::vector<BYTE>& selected, const fs::path& output)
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

    std::unique_ptr<platform::ScriptedMessageBoxes> boxes;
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
        ASSERT_TRUE(PumpUntil([&] { return host->GetNotice() && host->GetNotice()->IsShownOnScreen(); }, 8000))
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
        EXPECT_TRUE(PumpUntil([&] { return host->GetNotice() == nullptr; }, 4000));

        // Close the trace and the project before the next case.
        trace->GetDocumentManager()->CloseDocument(trace, true);
        view->GetDocument()->GetDocumentManager()->CloseDocument(view->GetDocument(), true);
        PumpFor(200);
        boxes->Clear();
    }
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
    const bool opened = PumpUntil([&] { return (trace = TraceOf(output)) != nullptr; }, 20000);
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;
    ASSERT_TRUE(opened) << "no trace window";
    auto* host = dynamic_cast<CCustomPrjRunOfView*>(view->GetRun());
    ASSERT_TRUE(host && host->GetCaptureRun());
    EXPECT_TRUE(PumpUntil([&] { return host->GetCaptureRun()->GetState() == easyrun::State::Idle; }, 5000));
    EXPECT_EQ(view->GetPanel()->GetRunButton()->GetLabel(), "&Run");
    EXPECT_EQ(app.GetBusyCount(), 0);
    EXPECT_TRUE(fs::exists(output)) << "the sample file is kept at the output path";
    EXPECT_GT(trace->GetStore().GetPageCount(), 0);
    EXPECT_TRUE(trace->HasTALink()) << "the run's identifier is in the trace";
    EXPECT_TRUE(app.GetRunEngine().m_bTriggered);
    EXPECT_EQ(static_cast<LONGLONG>(app.GetRunEngine().m_nTriggerAddress), board.TriggerRecord());
    EXPECT_FALSE(trace->GetNavigator().GetTriggerCursor()->IsNull());
}

} // namespace
