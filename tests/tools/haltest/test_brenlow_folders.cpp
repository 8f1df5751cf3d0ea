// Where brenlow keeps what it writes: the network adapter choice goes to
// the user's copy of the board list's folder, never into the installation.
#include "tools/haltest/Folders.h"

#include "devselect/AdapterChoice.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(BrenlowFolders, TheAdapterChoiceIsWrittenInTheUsersCopyOfTheBoardListFolder)
{
    testsupport::TempFolder temp;
    const fs::path installed = temp.Path("install");
    const fs::path user = temp.Path("user");
    fs::create_directories(installed / "SystemData/Inf");
    fs::create_directories(user / "SystemData/Inf");
    temp.Write("install/SystemData/Inf/EMessages.cfg", "installed messages");
    temp.Write("install/SystemData/Inf/Quasko.inf", "installed boards");
    // The user's own file from an earlier start stays as it is.
    temp.Write("user/SystemData/Inf/Quasko.inf", "user's boards");

    const brenlow::SFolders folders = brenlow::FoldersOf(installed.string(), user.string());
    EXPECT_EQ(fs::path(folders.inf), user / "SystemData/Inf");
    EXPECT_EQ(folders.messages, folders.inf);
    EXPECT_EQ(readText(user / "SystemData/Inf/EMessages.cfg"), "installed messages");
    EXPECT_EQ(readText(user / "SystemData/Inf/Quasko.inf"), "user's boards");

    // The choice between two adapters, saved as the dialog saves it.
    devselect::CAdapterChoice choice([] {
        return std::vector<devselect::SAdapter>{{"eth0", "10.0.0.2", {0, 1, 2, 3, 4, 5}},
                                                {"eth1", "10.0.1.2", {0, 1, 2, 3, 4, 6}}};
    });
    choice.SetConfigFolder(folders.messages.c_str());
    EXPECT_EQ(choice.IsChoiceNeeded(), 1);
    ASSERT_TRUE(choice.Save(1));
    EXPECT_EQ(readText(user / "SystemData/Inf/adapter.cfg"), "000102030406");
    EXPECT_FALSE(fs::exists(installed / "SystemData/Inf/adapter.cfg"));
}

} // namespace
