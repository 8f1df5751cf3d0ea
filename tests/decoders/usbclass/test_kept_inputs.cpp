// The inputs that fuzzing the class decoders kept: each decoded as the fuzz
// target decodes it, every packet keeping its rules.
#include "PacketChecks.h"

#include "support/KeptInputs.h"

#include <gtest/gtest.h>

namespace {

TEST(ClassDecoderKeptInputs, DecodeWithinTheRules)
{
    const int inputs = testsupport::ForEachKeptInput(
        "class-decoder-regressions", [](const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
            EXPECT_EQ("", kelvadectest::InputFault(bytes.data(), bytes.size())) << path.filename().string();
        });
    ASSERT_GT(inputs, 0) << "no kept inputs under OSTRELVA_TEST_DATA/class-decoder-regressions";
}

} // namespace
