// The field settings of the user's scripts across a restart: the settings
// of the compiled example scripts are read from the UDD configuration
// folder at the end of start-up, and every script's are written there at
// exit through the safe save. A file that cannot be read is kept as
// NAME.bad and named in the start's message.
#include "app/shell/USBSetting.h"
#include "platform/MessageBox.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class FieldFormatsAtStart : public testing::Test
{
protected:
    void SetUp() override
    {
        m_install = m_home.Root() / "share/ostrelva";
        fs::create_directories(m_install / "examples/UDD Scripts");
        std::ofstream(m_install / "examples/UDD Scripts/Proto.asl")
            << "[ProductName = QELT]\nProtocolName = \"Proto\"\nEnd\n[Decoding]\n{\n"
               "  Op = AddField(0, 8, \"Operation\", \"op\", \"OP\");\n}\nEnd\n";
    }
    std::string ScriptPath() const { return (m_install / "examples/UDD Scripts/Proto.asl").string(); }
    fs::path CfgPath() const { return m_home.UserRoot() / "SystemData/UDD Cfg/Proto.cfg"; }

    testsupport::CTempHome m_home;
    fs::path m_install;
};

TEST_F(FieldFormatsAtStart, AChosenFormatIsBackAfterARestart)
{
    platform::ScriptedMessageBoxes boxes;
    {
        CUSBSetting s;
        s.Start(m_install.string(), m_home.UserRoot().string());
        s.LoadUddScripts(false);
        ASSERT_EQ(s.GetFieldFormats().GetCount(), 1);
        CUDDScriptFieldFormats* formats = s.GetFieldFormats().FindOrAddScript(ScriptPath().c_str());
        EXPECT_EQ(s.GetFieldFormats().GetCount(), 1);
        formats->SetDisplayFormat("op", 7);
        formats->SetMsbFirst("op", FALSE);
    }
    ASSERT_TRUE(fs::exists(CfgPath()));
    {
        CUSBSetting s;
        s.Start(m_install.string(), m_home.UserRoot().string());
        s.LoadUddScripts(false);
        CUDDScriptFieldFormats* formats = s.GetFieldFormats().FindOrAddScript(ScriptPath().c_str());
        EXPECT_EQ(formats->GetDisplayFormat("op"), 7);
        EXPECT_FALSE(formats->IsMsbFirst("op"));
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(FieldFormatsAtStart, ADamagedFileIsKeptAndNamed)
{
    fs::create_directories(CfgPath().parent_path());
    std::ofstream(CfgPath(), std::ios::binary) << std::string("\x05\x00\x00\x00\x00\x00", 6);
    platform::ScriptedMessageBoxes boxes;
    CUSBSetting s;
    s.SetSaveAtExit(false);
    s.Start(m_install.string(), m_home.UserRoot().string());
    s.LoadUddScripts(false);
    ASSERT_EQ(boxes.Count(), 1u);
    const std::string text = boxes.Last().text;
    EXPECT_NE(text.find("Proto.cfg (kept as Proto.cfg.bad)"), std::string::npos) << text;
    EXPECT_TRUE(fs::exists(CfgPath().string() + ".bad"));
    EXPECT_FALSE(fs::exists(CfgPath()));
    ASSERT_EQ(s.GetFieldFormats().GetCount(), 1);
    EXPECT_EQ(s.GetFieldFormats().GetAt(0)->GetCount(), 0);
}

} // namespace
