// The Mnemonics dialog's work on the program's set, without its window:
// what OK, Save, Load and Cancel leave in the set and in the files.
#include "app/sequencer/MnemonicsEditing.h"

#include "app/model/USBPacket.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace {

// The enabled flags a mnemonics file holds (version 2: the flags follow
// the version word).
std::vector<int> FlagsInFile(const std::string& path)
{
    CMnemonicSet read;
    for (int i = 0; i < read.GetCount(); ++i)
        read.SetEnabled(i, 7);  // a value no file holds: shows a flag not read
    EXPECT_TRUE(read.LoadFile(path.c_str()));
    std::vector<int> flags;
    for (int i = 0; i < read.GetCount(); ++i)
        flags.push_back(read.IsEnabled(i));
    return flags;
}

std::vector<int> FlagsOf(const CMnemonicSet& set)
{
    std::vector<int> flags;
    for (int i = 0; i < set.GetCount(); ++i)
        flags.push_back(set.IsEnabled(i));
    return flags;
}

class MnemonicsEditingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_config = m_folder.Path("Mnemonics.cfg");
        // The file as written at the last OK: pattern 1 named "Setup" and enabled.
        m_set.SetName(1, "Setup");
        m_set.SetEnabled(1, 1);
        ASSERT_TRUE(m_set.SaveFile(m_config.c_str()));
    }

    testsupport::TempFolder m_folder;
    std::string m_config;
    CMnemonicSet m_set;
};

TEST_F(MnemonicsEditingTest, OkStoresTheBoxesInTheSetAndInMnemonicsCfg)
{
    CMnemonicsEditing editing(m_set, m_config.c_str());
    EXPECT_EQ(editing.GetCheck(1), 1);  // the boxes start from the set
    editing.SetCheck(1, 0);
    editing.SetCheck(0, 1);
    editing.SetCheck(3, 1);
    m_set.SetName(2, "Edited");  // a row's edit reaches the set at once
    ASSERT_TRUE(editing.Ok());
    const std::vector<int> expected = {1, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(FlagsInFile(m_config), expected);
    EXPECT_EQ(FlagsOf(m_set), expected);
    CMnemonicSet stored;
    ASSERT_TRUE(stored.LoadFile(m_config.c_str()));
    EXPECT_EQ(stored.GetName(2), CString("Edited"));
}

TEST_F(MnemonicsEditingTest, SaveWritesTheFlagsTheSetHoldsNotTheBoxes)
{
    CMnemonicsEditing editing(m_set, m_config.c_str());
    editing.SetCheck(0, 1);
    editing.SetCheck(1, 0);
    // A name in capitals: the file is written where the user chose it.
    const std::string saved = m_folder.Path("Mine.MNC");
    ASSERT_TRUE(editing.SaveTo(saved.c_str()));
    EXPECT_EQ(FlagsInFile(saved), (std::vector<int>{0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(editing.SaveTo(m_folder.Path("no/such/folder/x.mnc").c_str()));
}

TEST_F(MnemonicsEditingTest, LoadTakesTheFileButKeepsTheBoxesForOk)
{
    CMnemonicSet other;
    other.SetName(5, "Loaded");
    other.SetEnabled(5, 1);
    other.SetEnabled(6, 1);
    const std::string path = m_folder.Path("other.mnc");
    ASSERT_TRUE(other.SaveFile(path.c_str()));

    CMnemonicsEditing editing(m_set, m_config.c_str());
    m_set.GetPattern(5)->SetHidden(TRUE);
    editing.SetCheck(2, 1);
    ASSERT_TRUE(editing.LoadFrom(path.c_str()));
    EXPECT_EQ(m_set.GetName(5), CString("Loaded"));
    EXPECT_FALSE(m_set.GetPattern(5)->IsHidden());
    EXPECT_EQ(editing.GetCheck(1), 1);
    EXPECT_EQ(editing.GetCheck(2), 1);
    EXPECT_EQ(editing.GetCheck(5), 0);
    ASSERT_TRUE(editing.Ok());
    EXPECT_EQ(FlagsInFile(m_config), (std::vector<int>{0, 1, 1, 0, 0, 0, 0, 0}));
}

TEST_F(MnemonicsEditingTest, LoadOfAMissingOrDamagedFileChangesNothing)
{
    std::ofstream(m_folder.Path("cut.mnc"), std::ios::binary) << std::string("\x02\x00\x00\x00\x01", 5);
    CMnemonicsEditing editing(m_set, m_config.c_str());
    for (const char* name : {"missing.mnc", "cut.mnc"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(editing.LoadFrom(m_folder.Path(name).c_str()));
        EXPECT_EQ(m_set.GetName(1), CString("Setup"));
        EXPECT_EQ(FlagsOf(m_set), (std::vector<int>{0, 1, 0, 0, 0, 0, 0, 0}));
    }
}

TEST_F(MnemonicsEditingTest, CancelReadsMnemonicsCfgBack)
{
    CMnemonicsEditing editing(m_set, m_config.c_str());
    m_set.SetName(1, "Edited");
    editing.SetCheck(4, 1);
    editing.Cancel();
    EXPECT_EQ(m_set.GetName(1), CString("Setup"));
    EXPECT_EQ(FlagsOf(m_set), (std::vector<int>{0, 1, 0, 0, 0, 0, 0, 0}));
}

// Without a readable "Mnemonics.cfg", Cancel puts the set back as the
// dialog found it rather than keeping the edits it was meant to undo.
TEST_F(MnemonicsEditingTest, CancelWithoutAReadableFileRestoresTheSetAsOpened)
{
    for (const char* content : {"", "\x02\x00\x00\x00"}) {
        SCOPED_TRACE(testing::Message() << "file of " << std::char_traits<char>::length(content) << " bytes");
        std::ofstream(m_config, std::ios::binary | std::ios::trunc) << content;
        CMnemonicsEditing editing(m_set, m_config.c_str());
        m_set.SetName(1, "Edited");
        m_set.SetEnabled(3, 1);
        editing.Cancel();
        EXPECT_EQ(m_set.GetName(1), CString("Setup"));
        EXPECT_EQ(FlagsOf(m_set), (std::vector<int>{0, 1, 0, 0, 0, 0, 0, 0}));
    }
    std::remove(m_config.c_str());
    CMnemonicsEditing editing(m_set, m_config.c_str());
    m_set.SetName(0, "Edited");
    editing.Cancel();
    EXPECT_EQ(m_set.GetName(0), CString("Name1"));
}

}  // namespace
