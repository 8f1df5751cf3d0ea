// The program's data blocks: read from DataBlocks.dat in the user's
// system-data folder at start; a file that cannot be read leaves none, is
// kept beside and named in the start's one message. New projects take the
// same file and the program's speed facts and folders.
#include "app/projects/AnalPrjSettings.h"
#include "app/shell/USBSetting.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class DataBlocksAtStart : public testing::Test
{
protected:
    void SetUp() override
    {
        m_install = m_home.Root() / "share/ostrelva";
        fs::create_directories(m_install);
        fs::create_directories(m_home.UserRoot() / "SystemData");
    }

    std::string Path() const { return (m_home.UserRoot() / "SystemData/DataBlocks.dat").string(); }

    // Writes a data-blocks file of one named block of eight bits.
    void WriteFile(const char* name)
    {
        CDataBlockList blocks;
        blocks.AddEmpty(1);
        blocks.GetAt(0)->SetName(name);
        blocks.GetAt(0)->InsertBits("1010XXXX", 8, 0);
        CFile file(Path().c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        blocks.SerializeFile(ar);
        ar.Close();
    }

    testsupport::CTempHome m_home;
    fs::path m_install;
};

TEST_F(DataBlocksAtStart, TheFileIsReadAndNewProjectsTakeIt)
{
    WriteFile("Payload");
    platform::ScriptedMessageBoxes boxes;
    CUSBSetting s;
    s.m_nBoardType = 1;
    s.SetAnalyzerSpeed(0);
    s.Start(m_install.string(), m_home.UserRoot().string());
    ASSERT_EQ(s.GetDataBlocks().GetSize(), 1);
    EXPECT_EQ(s.GetDataBlocks().GetBlockName(0), "Payload");
    EXPECT_EQ(s.GetDataBlocks().GetAt(0)->GetDataString(), "1010XXXX");
    EXPECT_EQ(boxes.Count(), 0u);

    const SProjectEnvironment e = s.GetProjectEnvironment();
    EXPECT_EQ(e.analyzerSpeed, 0);
    EXPECT_TRUE(e.fixedSpeedBoard);
    EXPECT_EQ(e.userDataRoot, s.GetUserDataRoot().c_str());
    EXPECT_EQ(e.dataBlocksFile, Path());
    CAnalPrjSettings project(e);
    EXPECT_EQ(project.GetAnalyzerSpeed(), 0);
    EXPECT_EQ(project.m_dataBlocks.GetBlockName(0), "Payload");
    EXPECT_EQ(project.m_strSampleOutput, (m_home.UserRoot() / "UserData/Out.smp").string());
}

TEST_F(DataBlocksAtStart, AFileThatCannotBeReadIsKeptBesideAndLeavesNoBlocks)
{
    WriteFile("Payload");
    fs::resize_file(Path(), fs::file_size(Path()) - 3);
    const std::uintmax_t size = fs::file_size(Path());
    platform::ScriptedMessageBoxes boxes;
    {
        CUSBSetting s;
        s.Start(m_install.string(), m_home.UserRoot().string());
        EXPECT_EQ(s.GetDataBlocks().GetSize(), 0);
        ASSERT_EQ(boxes.Count(), 1u);
        const std::string text = boxes.Last().text;
        EXPECT_NE(text.find("DataBlocks.dat (kept as DataBlocks.dat.bad)"), std::string::npos) << text;
        EXPECT_NE(text.find((m_home.UserRoot() / "SystemData").string() + "."), std::string::npos) << text;
    }
    EXPECT_FALSE(fs::exists(Path()));
    EXPECT_EQ(fs::file_size(Path() + ".bad"), size);

    // A file of another kind is refused the same way.
    std::ofstream(Path(), std::ios::binary) << std::string(300, 'x');
    CUSBSetting again;
    again.Start(m_install.string(), m_home.UserRoot().string());
    EXPECT_EQ(again.GetDataBlocks().GetSize(), 0);
    EXPECT_TRUE(fs::exists(Path() + ".bad.2"));
}

} // namespace
