// The kept inputs of the descriptor fuzz target, replayed: each loads or is
// refused with the archive's error, and every parser takes it whole.
#include "tests/app/descriptors/DescriptorInputChecks.h"
#include "tests/support/KeptInputs.h"

#include <gtest/gtest.h>

namespace {

TEST(DescriptorInputs, KeptInputsReplay)
{
    const int inputs = testsupport::ForEachKeptInput(
        "descriptor-stream-regressions", [](const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
            EXPECT_NO_THROW(descriptorchecks::CheckInput(bytes.data(), bytes.size())) << path;
        });
    ASSERT_GT(inputs, 0) << "the kept inputs are missing";
}

} // namespace
