// The kept inputs of the performance projects' fuzz target, replayed: each
// expression list, stored form and project file reads or is refused, and
// what reads answers the windows' questions.
#include "tests/app/projects/PerformanceProjectChecks.h"
#include "tests/support/KeptInputs.h"

#include "platform/MessageBox.h"

#include <gtest/gtest.h>

namespace {

TEST(PerformanceProjectInputs, KeptInputsReplay)
{
    platform::ScriptedMessageBoxes quiet;
    const int inputs = testsupport::ForEachKeptInput(
        "performance-project-regressions", [&](const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
            quiet.Clear();
            EXPECT_NO_THROW(performancechecks::CheckInput(bytes.data(), bytes.size())) << path;
        });
    ASSERT_GT(inputs, 0) << "the kept inputs are missing";
}

} // namespace
