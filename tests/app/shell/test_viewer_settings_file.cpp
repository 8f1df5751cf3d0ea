// The application's display settings live in "Viewer.cfg" of the
// configuration folder: read when the shell starts, written when it stops.
#include "app/shell/GuiApp.h"
#include "app/shell/OstrelvaApp.h"
#include "platform/Paths.h"
#include "support/TempHome.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Two start and stop rounds run on the same application object: the first changes two settings,
// the second expects to find them again.
TEST(ViewerSettingsFile, WrittenAtShutDownAndReadAtStartUp)
{
    // Set up before InitShell, since the settings path is expected inside this home's
    // configuration folder.
    testsupport::CTempHome home;
    COstrelvaWxApp* app = COstrelvaWxApp::Get();
    ASSERT_NE(app, nullptr);

    ASSERT_TRUE(app->InitShell());
    const fs::path file = COstrelvaApp::Get()->GetSettings().GetDisplaySettingsPath().c_str();
    EXPECT_EQ(file, home.Cfg() / "Viewer.cfg");
    // Starting up alone writes nothing, so the file found after ExitShell came from shutting down.
    EXPECT_FALSE(fs::exists(file));
    CDisplaySettings& settings = COstrelvaApp::Get()->GetSettings().GetDisplaySettings();
    settings.m_nDataBytesPerRow = 16;
    settings.GetPacketFieldCell(0)->m_bVisible = FALSE;
    app->ExitShell();
    EXPECT_TRUE(fs::exists(file));

    ASSERT_TRUE(app->InitShell());
    // Fetched again after the second InitShell, so the checks don't rely on the first round's
    // reference.
    CDisplaySettings& again = COstrelvaApp::Get()->GetSettings().GetDisplaySettings();
    EXPECT_EQ(again.m_nDataBytesPerRow, 16);
    EXPECT_FALSE(again.GetPacketFieldCell(0)->m_bVisible);
    app->ExitShell();
}

} // namespace
