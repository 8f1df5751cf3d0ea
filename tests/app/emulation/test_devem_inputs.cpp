// The kept inputs of the device-emulation files' fuzz target, replayed: each
// loads or is refused as every kind's file, and what loads stores to the
// same bytes again and encodes its commands inside the reply area.
#include "tests/app/emulation/DevEmInputChecks.h"
#include "tests/support/KeptInputs.h"

#include <gtest/gtest.h>

namespace {

TEST(DevEmInputs, KeptInputsReplay)
{
    const int inputs = testsupport::ForEachKeptInput(
        "devem-file-regressions", [](const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
            EXPECT_NO_THROW(devemchecks::CheckInput(bytes.data(), bytes.size())) << path;
        });
    ASSERT_GT(inputs, 0) << "the kept inputs are missing";
}

} // namespace
