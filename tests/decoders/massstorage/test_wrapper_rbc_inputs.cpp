// Captured input is a stranger's: every input decodes as a wrapper and as
// an RBC command within the rules of WrapperPacketChecks.h, whatever its
// bytes; the inputs that fuzzing the class decoders kept are replayed here
// too.
#include "ScsiTestSupport.h"
#include "WrapperPacketChecks.h"

#include "support/KeptInputs.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace kelvadectest;

TEST(WrapperRbcInputs, EveryCodeCutAtEveryLengthKeepsTheRules)
{
    // Behind each operation code (and behind both signatures) bytes of all
    // ones, cut at every length up to 550 and then in larger steps past
    // what one field of 65535 bits holds.
    for (int code = 0; code < 258; ++code) {
        ScsiBytes bytes(20000, 0xFF);
        if (code < 256)
            bytes[0] = static_cast<BYTE>(code);
        else
            bytes = ScsiJoin({0x55, 0x53, 0x42, BYTE(code == 256 ? 0x43 : 0x53)}, bytes);
        for (size_t size = 0; size <= bytes.size(); size += size < 64 ? 1 : size < 600 ? 37 : 4099) {
            const std::string fault = WrapperAndRbcInputFault(bytes.data(), size);
            ASSERT_EQ("", fault) << "code " << code << ", " << size << " bytes";
        }
    }
}

TEST(WrapperRbcInputs, RandomBytesKeepTheRules)
{
    std::mt19937 random(104);
    ScsiBytes bytes;
    const BYTE codes[] = {0x04, 0x1B, 0x25, 0x28, 0x2A, 0x2F, 0x35, 0x3B, 0x12, 0xA8};
    for (int round = 0; round < 2000; ++round) {
        bytes.resize(random() % 560);
        for (BYTE& b : bytes)
            b = static_cast<BYTE>(random());
        if (!bytes.empty() && round % 2)
            bytes[0] = codes[round % std::size(codes)];
        ASSERT_EQ("", WrapperAndRbcInputFault(bytes.data(), bytes.size())) << "round " << round;
    }
}

TEST(WrapperRbcInputs, KeptInputsOfTheClassDecodersKeepTheRules)
{
    const int inputs = testsupport::ForEachKeptInput(
        "class-decoder-regressions", [](const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
            EXPECT_EQ("", WrapperAndRbcInputFault(bytes.data(), bytes.size())) << path.filename().string();
        });
    ASSERT_GT(inputs, 0) << "no kept inputs under OSTRELVA_TEST_DATA/class-decoder-regressions";
}

} // namespace
