// The kept inputs of the timing files' fuzz target, replayed: each loads or
// is refused, as a timing document and as the display configuration, and
// what loads answers every question of the timing window.
#include "tests/app/analysis/TimingInputChecks.h"
#include "tests/support/KeptInputs.h"

#include <gtest/gtest.h>

namespace {

TEST(TimingInputs, KeptInputsReplay)
{
    const int inputs = testsupport::ForEachKeptInput(
        "timing-file-regressions", [](const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
            EXPECT_NO_THROW(timingchecks::CheckInput(bytes.data(), bytes.size())) << path;
        });
    ASSERT_GT(inputs, 0) << "the kept inputs are missing";
}

} // namespace
