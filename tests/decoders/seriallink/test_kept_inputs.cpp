// The inputs that fuzzing the class decoders kept, decoded as AT text, as
// an OBEX message and as HDLC-like framing as the fuzz target decodes them,
// every packet keeping its rules.
#include "AtPacketChecks.h"
#include "HdlcPacketChecks.h"
#include "ObexPacketChecks.h"

#include "support/KeptInputs.h"

#include <gtest/gtest.h>

namespace {

TEST(AtKeptInputs, DecodeWithinTheRules)
{
    const int inputs = testsupport::ForEachKeptInput(
        "class-decoder-regressions", [](const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
            EXPECT_EQ("", kelvadectest::AtInputFault(bytes.data(), bytes.size())) << path.filename().string();
            EXPECT_EQ("", kelvadectest::ObexInputFault(bytes.data(), bytes.size())) << path.filename().string();
            EXPECT_EQ("", kelvadectest::HdlcInputFault(bytes.data(), bytes.size())) << path.filename().string();
        });
    ASSERT_GT(inputs, 0) << "no kept inputs under OSTRELVA_TEST_DATA/class-decoder-regressions";
}

} // namespace
