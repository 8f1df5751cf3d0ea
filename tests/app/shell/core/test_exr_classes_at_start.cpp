// The program's user-defined classes: read from "ExrClsInfo.cfg" at start,
// saved at exit; a damaged file leaves the fresh set, is kept beside and
// named in the start's one message.
#include "app/exerciser/ExrClassesData.h"
#include "app/shell/USBSetting.h"
#include "platform/MessageBox.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class ExrClassesAtStart : public testing::Test
{
protected:
    void SetUp() override
    {
        m_install = m_home.Root() / "share/ostrelva";
        fs::create_directories(m_install);
        fs::create_directories(m_home.Cfg());
    }

    std::string Path() const { return (m_home.Cfg() / "ExrClsInfo.cfg").string(); }

    testsupport::CTempHome m_home;
    fs::path m_install;
};

TEST_F(ExrClassesAtStart, EditedSetIsSavedAtExitAndReadAtTheNextStart)
{
    platform::ScriptedMessageBoxes boxes;
    {
        CUSBSetting s;
        s.Start(m_install.string(), m_home.UserRoot().string());
        EXPECT_EQ(s.GetExrClasses().GetCount(), 1);
        s.GetExrClasses().AddClass("Audio")->AddRequest("Set Cur", "2101000100000200");
    }
    ASSERT_TRUE(fs::exists(Path()));
    {
        CUSBSetting s;
        s.Start(m_install.string(), m_home.UserRoot().string());
        CExrClassesData& set = s.GetExrClasses();
        ASSERT_EQ(set.GetCount(), 2);
        EXPECT_EQ(set.FindClassById(1)->GetName(), "Audio");
        EXPECT_EQ(set.GetNextId(), 2);
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(ExrClassesAtStart, ADamagedFileLeavesTheFreshSetAndIsKept)
{
    // A class count of a million in a file of twelve bytes.
    const std::string damaged("\x05\0\0\0\x40\x42\x0F\0\x01\0\0\0", 12);
    std::ofstream(Path(), std::ios::binary) << damaged;

    platform::ScriptedMessageBoxes boxes;
    {
        CUSBSetting s;
        s.Start(m_install.string(), m_home.UserRoot().string());
        CExrClassesData& set = s.GetExrClasses();
        ASSERT_EQ(set.GetCount(), 1);
        EXPECT_EQ(set.GetClassAt(0)->GetName(), "HUB");
        EXPECT_EQ(set.GetClassAt(0)->GetRequestCount(), 10);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_NE(boxes.Last().text.find("ExrClsInfo.cfg (kept as ExrClsInfo.cfg.bad)"), std::string::npos)
            << boxes.Last().text;
    }
    std::ifstream kept(Path() + ".bad", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), damaged);
    // The fresh set is what the exit wrote.
    CExrClassesData written;
    written.RemoveAll();
    ASSERT_TRUE(written.LoadFromFile(Path().c_str()));
    EXPECT_EQ(written.GetCount(), 1);
}

} // namespace
