// Where a decoding script's compile log goes: beside the script, its last
// three characters replaced by "txt"; a script of the installation's data
// folder logs into the user's data folder, at the same relative place.
#include "app/hld/ScriptLogPath.h"
#include "app/hld/UDDScriptList.h"

#include "ScriptFiles.h"
#include "support/TempFolder.h"
#include "support/UserDataFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(ScriptLogPath, BesideTheScriptOrInTheUserDataFolder)
{
    testsupport::TempFolder temp;
    const std::string installed = temp.Root() + "/share/ostrelva";
    const std::string user = temp.Root() + "/home/data";
    fs::create_directories(installed + "/scripts");
    struct SLogPathCase
    {
        std::string script;
        std::string log;
    };
    const SLogPathCase cases[] = {
        {temp.Root() + "/mine/printer.asl", temp.Root() + "/mine/printer.txt"},
        {"relative.ASL", "relative.txt"},
        {"ab", "abtxt"},  // shorter than the extension: nothing cut
        {"", "txt"},
        {installed + "/scripts/hid.asl", user + "/scripts/hid.txt"},
        {installed + "/top.asl", user + "/top.txt"},
        {installed + "/../ostrelva/scripts/hid.asl", user + "/scripts/hid.txt"},
        // A folder whose name only starts like the installation's.
        {installed + "-extra/x.asl", installed + "-extra/x.txt"},
    };
    for (const SLogPathCase& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(std::string(hld::ScriptLogPath(CString(c.script), installed, user).c_str()), c.log);
    }
    // Without a user data folder the log stays beside the script.
    EXPECT_EQ(std::string(hld::ScriptLogPath(CString(installed + "/a.asl"), installed, "").c_str()),
              installed + "/a.txt");
}

// A shipped example script (in the installation's data folder) that is
// compiled again writes its log into the user's data folder, not beside
// itself.
TEST(ScriptLogPath, AShippedScriptCompiledAgainLogsIntoTheUserDataFolder)
{
    testsupport::TempFolder installed;
    testsupport::CUserDataFolder user;
    const char* old = std::getenv("OSTRELVA_DATA_DIR");
    const std::string kept = old ? old : "";
    setenv("OSTRELVA_DATA_DIR", installed.Root().c_str(), 1);
    fs::create_directories(installed.Path("Examples"));
    const std::string script = installed.Write("Examples/shipped.asl", testsupport::ScriptText("Shipped"));
    CUDDScriptList list;
    EXPECT_EQ(list.LoadFolder(installed.Path("Examples").c_str(), false), 1);
    installed.Write("Examples/shipped.asl", testsupport::ScriptText("Shipped", {}, {}, true));
    fs::last_write_time(script, fs::last_write_time(script) + std::chrono::seconds(5));
    EXPECT_EQ(list.Refresh(), 1);
    EXPECT_TRUE(fs::exists(user.Root() / "ostrelva" / "Examples" / "shipped.txt"));
    EXPECT_FALSE(fs::exists(installed.Path("Examples/shipped.txt")));
    if (old)
        setenv("OSTRELVA_DATA_DIR", kept.c_str(), 1);
    else
        unsetenv("OSTRELVA_DATA_DIR");
}

} // namespace
