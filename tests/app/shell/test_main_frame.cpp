// The application shell under a display: start-up, the main frame drawing,
// and a clean close.
#include "app/shell/MainFrame.h"
#include "app/shell/GuiApp.h"
#include "app/shell/OstrelvaApp.h"
#include "platform/Clipboard.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/weakref.h>

namespace {

namespace fs = std::filesystem;

// Each run gets its own configuration folder, so the user's is untouched
// and what the shell writes can be checked.
class ShellTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "ostrelva-shell-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_home = pattern;
        setenv("XDG_CONFIG_HOME", m_home.c_str(), 1);
        m_app = COstrelvaWxApp::Get();
        ASSERT_NE(m_app, nullptr);
        ASSERT_TRUE(m_app->InitShell());
        // The application object is current while the shell runs.
        ASSERT_NE(COstrelvaApp::Get(), nullptr);
        EXPECT_EQ(COstrelvaApp::Get(), m_app->GetApplication());
    }

    void TearDown() override
    {
        if (m_app)
            m_app->ExitShell();
        std::error_code ec;
        fs::remove_all(m_home, ec);
    }

    // Closes the frame and waits until it is gone.
    void CloseFrame(CMainFrame* frame)
    {
        wxWeakRef<CMainFrame> ref(frame);
        EXPECT_TRUE(frame->Close());
        EXPECT_TRUE(testsupport::PumpUntil([&] { return !ref; })) << "the main frame was not destroyed";
    }

    std::string m_home;
    COstrelvaWxApp* m_app = nullptr;
};

TEST_F(ShellTest, MainFrameDrawsItsWindowAndClosesCleanly)
{
    CMainFrame* frame = m_app->CreateMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(m_app->GetTopWindow(), frame);
    EXPECT_EQ(frame->GetTitle(), "Ostrelva");
    EXPECT_EQ(frame->GetDocumentManager(), m_app->GetDocManager());

    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    std::vector<wxString> menus;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        menus.push_back(bar->GetMenuLabelText(i));
    EXPECT_EQ(menus, (std::vector<wxString>{"File", "Tools", "Window", "Help"}));
    EXPECT_NE(bar->FindItem(wxID_OPEN), nullptr);
    EXPECT_NE(bar->FindItem(wxID_EXIT), nullptr);
    EXPECT_NE(bar->FindItem(wxID_ABOUT), nullptr);
    ASSERT_NE(frame->GetStatusBar(), nullptr);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(), "Ready");

    ASSERT_TRUE(testsupport::PumpUntil([&] { return frame->IsShownOnScreen(); }));
    testsupport::PumpFor(500);  // let it map and paint

    const wxRect rect = frame->GetScreenRect();
    ASSERT_GT(rect.width, 100);
    ASSERT_GT(rect.height, 100);
    const wxImage image = testsupport::CaptureScreen(rect);
    ASSERT_TRUE(image.IsOk());
    if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
        image.SaveFile(wxString::FromUTF8(dir) + "/main-frame.png", wxBITMAP_TYPE_PNG);
    const auto census = testsupport::CountColours(image);
    // A drawn frame has menu and status texts on its background: several
    // colours, and a fair number of pixels off the background.
    EXPECT_GE(census.colours, 3u) << "the captured frame is blank";
    EXPECT_LT(census.dominantShare, 0.999) << "the captured frame is almost one colour";

    // The menu bar (above the client area) and the status bar each show text.
    const int clientTop = frame->ClientToScreen(wxPoint(0, 0)).y - rect.y;
    ASSERT_GT(clientTop, 0);
    EXPECT_GE(testsupport::CountColours(image.GetSubImage(wxRect(0, 0, rect.width, clientTop))).colours, 3u)
        << "the menu bar is blank";
    wxRect status = frame->GetStatusBar()->GetScreenRect();
    status.Offset(-rect.x, -rect.y);
    ASSERT_TRUE(wxRect(0, 0, rect.width, rect.height).Contains(status));
    EXPECT_GE(testsupport::CountColours(image.GetSubImage(status)).colours, 3u) << "the status bar is blank";

    CloseFrame(frame);
    EXPECT_EQ(m_app->GetMainFrame(), nullptr);
}

TEST_F(ShellTest, ShellInstallsTheGuiSeamsAndExitPutsTheDefaultsBack)
{
    EXPECT_EQ(dynamic_cast<platform::ConsoleMessageBoxes*>(&platform::GetMessageBoxHandler()), nullptr);
    EXPECT_EQ(dynamic_cast<platform::InProcessClipboard*>(&platform::GetClipboard()), nullptr);
    EXPECT_EQ(platform::GetApplicationTitle(), "Ostrelva");

    m_app->ExitShell();
    EXPECT_NE(dynamic_cast<platform::ConsoleMessageBoxes*>(&platform::GetMessageBoxHandler()), nullptr);
    EXPECT_NE(dynamic_cast<platform::InProcessClipboard*>(&platform::GetClipboard()), nullptr);
    EXPECT_EQ(m_app->GetDocManager(), nullptr);
    // The settings (recent files) went to the user's configuration folder.
    EXPECT_TRUE(platform::FileExists(platform::PathJoin(m_home, "ostrelva/ostrelva.conf")));
}

TEST_F(ShellTest, AFileThatNoDocumentTypeOpensIsReportedAndRefused)
{
    platform::ScriptedMessageBoxes boxes;
    EXPECT_FALSE(m_app->OpenDocumentFile("/nonexistent/trace.smp"));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().caption, "Ostrelva");
    EXPECT_NE(boxes.Last().text.find("/nonexistent/trace.smp"), std::string::npos);
    EXPECT_EQ(boxes.Last().icon(), MB_ICONEXCLAMATION);
}

} // namespace

int main(int argc, char** argv)
{
    return testsupport::RunGuiTests<COstrelvaWxApp>(argc, argv);
}
