// A capture run without a board: the run engine opens the demonstration
// traces of the user's simulation folder in turn through the main frame and
// saves each as the run's sample file.
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/RunEngine.h"
#include "app/shell/DocManager.h"
#include "app/shell/GuiApp.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/tracedoc/TransfersDoc.h"
#include "support/TempHome.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <wx/weakref.h>

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DemoSampleRun : public testing::Test
{
protected:
    void SetUp() override
    {
        m_home = std::make_unique<testsupport::CTempHome>();
        fs::create_directories(m_home->DataHome());
        m_app = COstrelvaWxApp::Get();
        ASSERT_NE(m_app, nullptr);
        ASSERT_TRUE(m_app->InitShell());
        m_frame = m_app->CreateMainFrame();
        ASSERT_NE(m_frame, nullptr);
        ASSERT_TRUE(testsupport::PumpUntil([&] { return m_frame->IsShownOnScreen(); }));
    }
    void TearDown() override
    {
        if (m_app && m_app->GetApplication())
            m_app->GetApplication()->GetRunEngine().AttachSettings(nullptr);
        if (m_frame) {
            wxWeakRef<CMainFrame> ref(m_frame);
            m_frame->Close(true);
            EXPECT_TRUE(testsupport::PumpUntil([&] { return !ref; }));
        }
        if (m_app)
            m_app->ExitShell();
        m_home.reset();
    }

    std::unique_ptr<testsupport::CTempHome> m_home;
    COstrelvaWxApp* m_app = nullptr;
    CMainFrame* m_frame = nullptr;
};

TEST_F(DemoSampleRun, OpensTheDemonstrationTracesInTurnAndSavesEachAsTheRunsFile)
{
    COstrelvaApp& app = *m_app->GetApplication();
    const fs::path simulation(static_cast<const char*>(app.GetSettings().GetSimulationDir()));
    ASSERT_TRUE(fs::exists(simulation / "DemoSmp1.smp"));
    CAnalPrjSettings settings;
    const fs::path output = m_home->Root() / "run.smp";
    settings.m_strSampleOutput = output.string().c_str();
    CRunEngine& engine = app.GetRunEngine();
    engine.AttachSettings(&settings);
    app.GetRunHost().SetDemoCounter(9);

    for (const char* demo : {"DemoSmp9.smp", "DemoSmp1.smp"}) {
        SCOPED_TRACE(demo);
        fs::remove(output);
        ASSERT_TRUE(engine.OpenDemoSample());
        testsupport::PumpFor(100);
        // The run's file holds the demonstration trace, and the open
        // document is that file now.
        ASSERT_TRUE(fs::exists(output));
        EXPECT_GT(fs::file_size(output), 1000u);
        wxDocument* doc = m_app->GetDocManager()->GetCurrentDocument();
        ASSERT_NE(dynamic_cast<CTransfersDoc*>(doc), nullptr);
        EXPECT_EQ(doc->GetFilename(), wxString::FromUTF8(output.string()));
        EXPECT_GT(static_cast<CTransfersDoc*>(doc)->GetStore().GetPageCount(), 0);
        // The demonstration file itself stays as shipped.
        EXPECT_FALSE(readAll(simulation / demo).empty());
    }
    EXPECT_EQ(app.GetRunHost().GetDemoCounter(), 2);
}

} // namespace
