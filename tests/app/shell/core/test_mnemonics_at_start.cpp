// The program's mnemonics: read from "Mnemonics.cfg" at start, bound to the
// program's data blocks; a file that cannot be read to its end leaves the
// defaults, is kept beside and named in the start's one message.
#include "app/model/USBPacket.h"
#include "app/sequencer/MnemonicSet.h"
#include "app/shell/USBSetting.h"
#include "platform/MessageBox.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class MnemonicsAtStart : public testing::Test
{
protected:
    void SetUp() override
    {
        m_install = m_home.Root() / "share/ostrelva";
        fs::create_directories(m_install);
        fs::create_directories(m_home.Cfg());
    }

    std::string Path() const { return (m_home.Cfg() / "Mnemonics.cfg").string(); }

    testsupport::CTempHome m_home;
    fs::path m_install;
};

TEST_F(MnemonicsAtStart, TheFileIsReadIntoTheSetOfTheDataBlocks)
{
    {
        CMnemonicSet saved;
        saved.SetName(2, "Setup");
        saved.GetPattern(2)->SetPid(CUSBPacket::PidSetup);
        saved.SetEnabled(2, 1);
        ASSERT_TRUE(saved.SaveFile(Path().c_str()));
    }
    const std::uintmax_t size = fs::file_size(Path());
    platform::ScriptedMessageBoxes boxes;
    {
        CUSBSetting s;
        s.Start(m_install.string(), m_home.UserRoot().string());
        CMnemonicSet& set = s.GetMnemonics();
        EXPECT_EQ(set.GetName(2), "Setup");
        EXPECT_EQ(set.GetPatternPid(2), CUSBPacket::PidSetup);
        EXPECT_EQ(set.IsEnabled(2), 1);
        EXPECT_EQ(set.GetDataBlocks(), &s.GetDataBlocks());
    }
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(fs::file_size(Path()), size);

    // Without the file: the defaults, and no file is written at exit.
    fs::remove(Path());
    {
        CUSBSetting s;
        s.Start(m_install.string(), m_home.UserRoot().string());
        EXPECT_EQ(s.GetMnemonics().GetName(2), "Name3");
        EXPECT_EQ(s.GetMnemonics().GetDataBlocks(), &s.GetDataBlocks());
    }
    EXPECT_FALSE(fs::exists(Path()));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(MnemonicsAtStart, AFileCutShortLeavesTheDefaults)
{
    CMnemonicSet saved;
    for (int i = 0; i < 8; ++i) {
        saved.SetName(i, "Changed");
        saved.GetPattern(i)->SetPid(CUSBPacket::PidAck);
        saved.SetEnabled(i, 1);
    }
    ASSERT_TRUE(saved.SaveFile(Path().c_str()));
    // The flags and six patterns are whole; the seventh is cut.
    fs::resize_file(Path(), fs::file_size(Path()) - 60);
    std::ifstream in(Path(), std::ios::binary);
    const std::string damaged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    platform::ScriptedMessageBoxes boxes;
    {
        CUSBSetting s;
        s.Start(m_install.string(), m_home.UserRoot().string());
        CMnemonicSet& set = s.GetMnemonics();
        EXPECT_FALSE(set.IsAnyEnabled());
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(set.GetPatternPid(i), CUSBPacket::PidIn) << i;
            EXPECT_EQ(set.GetName(i), CString("Name") + CString(std::to_string(i + 1))) << i;
        }
        EXPECT_EQ(set.GetDataBlocks(), &s.GetDataBlocks());
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_NE(boxes.Last().text.find("Mnemonics.cfg (kept as Mnemonics.cfg.bad)"), std::string::npos)
            << boxes.Last().text;
    }
    std::ifstream kept(Path() + ".bad", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), damaged);
    EXPECT_FALSE(fs::exists(Path()));
}

} // namespace
