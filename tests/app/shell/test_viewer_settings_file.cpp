// The application's display settings live in "Viewer.cfg": read when the
// shell starts, written when it stops.
#include "app/shell/GuiApp.h"
#include "app/shell/OstrelvaApp.h"
#include "platform/Paths.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(ViewerSettingsFile, WrittenAtShutDownAndReadAtStartUp)
{
    std::string home = (fs::temp_directory_path() / "ostrelva-viewer-XXXXXX").string();
    ASSERT_NE(mkdtemp(home.data()), nullptr);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    COstrelvaWxApp* app = COstrelvaWxApp::Get();
    ASSERT_NE(app, nullptr);

    ASSERT_TRUE(app->InitShell());
    const fs::path file = COstrelvaApp::Get()->GetSettings().GetDisplaySettingsPath().c_str();
    EXPECT_EQ(file, fs::path(home) / "ostrelva" / "Viewer.cfg");
    EXPECT_FALSE(fs::exists(file));
    CDisplaySettings& settings = COstrelvaApp::Get()->GetSettings().GetDisplaySettings();
    settings.m_nDataBytesPerRow = 16;
    settings.GetPacketFieldCell(0)->m_bVisible = FALSE;
    app->ExitShell();
    EXPECT_TRUE(fs::exists(file));

    ASSERT_TRUE(app->InitShell());
    CDisplaySettings& again = COstrelvaApp::Get()->GetSettings().GetDisplaySettings();
    EXPECT_EQ(again.m_nDataBytesPerRow, 16);
    EXPECT_FALSE(again.GetPacketFieldCell(0)->m_bVisible);
    app->ExitShell();

    std::error_code ec;
    fs::remove_all(home, ec);
}

} // namespace
