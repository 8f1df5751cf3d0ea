// brenlow started without a display: help and version answer, any other
// start says what it lacks instead of the toolkit's bare failure.
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct SBrenlowStart
{
    std::vector<std::string> arguments;
    int exitCode;
    std::string outputHolds;  // on the output or the error output
};

class BrenlowStartWithoutDisplay : public testing::TestWithParam<SBrenlowStart>
{
};

TEST_P(BrenlowStartWithoutDisplay, AnswersWithoutTheToolkit)
{
    const SBrenlowStart& start = GetParam();
    const std::string program =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "brenlow").string();
    std::vector<std::string> command = {"/bin/sh", "-c", "exec env -u DISPLAY -u WAYLAND_DISPLAY \"$0\" \"$@\" 2>&1",
                                        program};
    command.insert(command.end(), start.arguments.begin(), start.arguments.end());
    std::string output;
    EXPECT_EQ(testsupport::RunProgram(command, output), start.exitCode) << output;
    EXPECT_NE(output.find(start.outputHolds), std::string::npos) << output;
    EXPECT_EQ(output.find("Unable to initialize GTK"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Starts, BrenlowStartWithoutDisplay,
                         testing::Values(SBrenlowStart{{"--help"}, 0, "Usage: brenlow"},
                                         SBrenlowStart{{"--version"}, 0, "brenlow 3.4.1.6"},
                                         SBrenlowStart{{}, 1, "neither DISPLAY nor WAYLAND_DISPLAY"}));

} // namespace
