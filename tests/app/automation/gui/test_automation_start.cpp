// The program as a user starts it for scripts: the manual's bus example
// run as written, and the answers given without a display.
#include "support/TempFolder.h"
#include "support/TestSessionBus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::RunClient;
using testsupport::SClientResult;

// Finds the program next to the running test binary, by way of the /proc/self/exe link, so the
// result does not depend on the working directory. Whether the program exists there is not checked
// here.
std::string startProgram()
{
    return (fs::read_symlink("/proc/self/exe").parent_path() / "ostrelva").string();
}

// The first script of the user manual's automation page and the output the
// page says it prints: the ```python block of "A first script" and the
// plain ``` block after it.
struct SManualExample
{
    std::string script;
    std::string output;
};

// Both strings stay empty when OSTRELVA_RESOURCES is unset or the section heading is not found.
// The test asserts on both, so a moved page or a renamed heading fails it instead of letting it
// compare nothing with nothing.
SManualExample manualBusExample()
{
    const char* resources = std::getenv("OSTRELVA_RESOURCES");
    if (!resources)
        return {};
    // The manual lies beside the resources folder: with OSTRELVA_RESOURCES=/src/resources the page
    // is /src/docs/manual/automation.md.
    std::ifstream in(fs::path(resources).parent_path() / "docs" / "manual" / "automation.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string page = text.str();
    const size_t section = page.find("## A first script");
    if (section == std::string::npos)
        return {};
    // Cuts out the text between a fence and the next three backticks. With "```python\n" found at
    // 100 the code starts at 110; a closing fence at 150 gives 40 characters and sets *after to
    // 153. On failure *after is left alone.
    auto block = [&page](size_t from, const std::string& fence, size_t* after) -> std::string {
        const size_t begin = page.find(fence, from);
        if (begin == std::string::npos)
            return {};
        const size_t code = begin + fence.size();
        const size_t end = page.find("```", code);
        if (end == std::string::npos)
            return {};
        *after = end + 3;
        return page.substr(code, end - code);
    };
    SManualExample example;
    size_t after = 0;
    example.script = block(section, "```python\n", &after);
    // The search has to go on behind the script's closing fence. That fence is itself three
    // backticks and a newline, so starting before it would take the prose between the two blocks
    // for the output.
    if (!example.script.empty())
        example.output = block(after, "```\n", &after);
    return example;
}

TEST(AutomationStart, TheManualsBusExampleRunsAsWrittenOnASessionBusThatStartsTheProgram)
{
    const SManualExample example = manualBusExample();
    ASSERT_FALSE(example.script.empty()) << "no python example in the manual's automation page";
    ASSERT_FALSE(example.output.empty()) << "no output shown after the example";
    const std::string program = startProgram();
    testsupport::TempFolder home;
    const std::vector<std::string> environment = {
        "XDG_DATA_HOME=" + home.Path("data"), "XDG_CONFIG_HOME=" + home.Path("config"),
        "XDG_CACHE_HOME=" + home.Path("cache"), "HOME=" + home.Root(), "G_DEBUG="};
    const SClientResult registered = RunClient({program, "--regserver"}, nullptr, 30s, environment);
    ASSERT_EQ(registered.exitCode, 0) << registered.err;

    testsupport::CTestSessionBus::SOptions options;
    // Must be the services folder below the XDG_DATA_HOME that --regserver ran with; otherwise the
    // bus does not know how to start the program.
    options.serviceDir = home.Path("data") + "/dbus-1/services";
    options.environment = environment;
    testsupport::CTestSessionBus bus(options);
    ASSERT_TRUE(bus.IsRunning()) << bus.Error();
    testsupport::TempFolder scripts;
    const std::string script = scripts.Write("example.py", example.script);
    // The test does not start the program itself. The script's first call to the name has to make
    // the bus do so, hence the longer time limit.
    const SClientResult r = RunClient({"/usr/bin/python3", script}, nullptr, 120s,
                                      {"DBUS_SESSION_BUS_ADDRESS=" + bus.Address()});
    ASSERT_FALSE(r.timedOut);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Started for automation, on no board: what the page says it prints.
    EXPECT_EQ(r.out, example.output);
}

// Help, version and a start without any display, each answered before the
// toolkit starts (which would end with 255 and no hint).
struct SDisplaylessStart
{
    std::vector<std::string> arguments;
    int exitCode;
    // Both texts are searched for as parts of the output, so the wording around them may change
    // freely.
    std::string outHolds;
    std::string errHolds;
};

class AutomationStartWithoutDisplay : public testing::TestWithParam<SDisplaylessStart>
{
};

TEST_P(AutomationStartWithoutDisplay, AnswersWithTheTextAUserNeeds)
{
    const SDisplaylessStart& start = GetParam();
    // env takes both display variables out of the child's environment alone, so the row holds even
    // when the test itself runs under a display.
    std::vector<std::string> command = {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", startProgram()};
    command.insert(command.end(), start.arguments.begin(), start.arguments.end());
    const SClientResult r = RunClient(command, nullptr, 30s);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, start.exitCode) << r.out << r.err;
    EXPECT_NE(r.out.find(start.outHolds), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(start.errHolds), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Unable to initialize GTK"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Starts, AutomationStartWithoutDisplay,
    testing::Values(
        SDisplaylessStart{{"--help"}, 0, "--automation", ""},
        SDisplaylessStart{{"-h"}, 0, "Usage: ostrelva", ""},
        SDisplaylessStart{{"--version"}, 0, "ostrelva Version 7.45", ""},
        SDisplaylessStart{{"--automation"}, 1, "", "dbus-update-activation-environment DISPLAY"},
        SDisplaylessStart{{}, 1, "", "neither DISPLAY nor WAYLAND_DISPLAY is set"}));

} // namespace
