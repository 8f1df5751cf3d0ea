// The kept inputs of the information header's fuzz target, replayed: each
// loads or is refused through the archive's exceptions and still prints as
// text; the seeds, whole headers, load.
#include "tests/fileinfo/HeaderInputChecks.h"
#include "tests/support/KeptInputs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HeaderInputs, KeptInputsReplay)
{
    const int inputs = testsupport::ForEachKeptInput(
        "header-reader-regressions", [](const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
            bool loaded = false;
            EXPECT_NO_THROW(loaded = headerchecks::CheckInput(bytes.data(), bytes.size())) << path;
            if (path.filename().string().rfind("seed-", 0) == 0) {
                EXPECT_TRUE(loaded) << path;
            }
        });
    ASSERT_GT(inputs, 0) << "the kept inputs are missing";
}

} // namespace
