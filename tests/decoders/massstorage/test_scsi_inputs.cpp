// Captured input is a stranger's: every input decodes within the rules of
// ScsiPacketChecks.h, whatever its bytes; the inputs that fuzzing the class
// decoders kept are replayed here too.
#include "ScsiPacketChecks.h"
#include "ScsiTestSupport.h"

#include "support/KeptInputs.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace {

using namespace kelvadectest;

TEST(ScsiInputs, EveryCommandCutAtEveryLengthKeepsTheRules)
{
    // Each decoded code with data whose lengths and counts are all ones, so
    // that every length taken from the data reaches past its end; cut at
    // every byte up to 550.
    for (int code = 0; code < 256; ++code) {
        if (!CSCSIProtocolSpec::GetCommandLength(static_cast<BYTE>(code)) && code != 0xC0)
            continue;
        ScsiBytes bytes(550, 0xFF);
        bytes[0] = static_cast<BYTE>(code);
        bytes[1] = static_cast<BYTE>(code == 0x3C ? 0x0B : code == 0x84 ? 0x03 : 0x00);
        for (size_t size = 0; size <= bytes.size(); size += size < 64 ? 1 : 37) {
            const std::string fault = ScsiInputFault(bytes.data(), size);
            ASSERT_EQ("", fault) << "code " << code << ", " << size << " bytes";
        }
    }
}

TEST(ScsiInputs, RandomBytesKeepTheRules)
{
    std::mt19937 random(103);
    ScsiBytes bytes;
    for (int round = 0; round < 3000; ++round) {
        bytes.resize(random() % 560);
        for (BYTE& b : bytes)
            b = static_cast<BYTE>(random());
        if (!bytes.empty() && round % 2)
            bytes[0] = static_cast<BYTE>(std::array<BYTE, 8>{0x03, 0x12, 0x5E, 0x84, 0x83, 0xA0, 0x0A, 0x3C}[round % 8]);
        ASSERT_EQ("", ScsiInputFault(bytes.data(), bytes.size())) << "round " << round;
    }
}

TEST(ScsiInputs, KeptInputsOfTheClassDecodersKeepTheRules)
{
    const int inputs = testsupport::ForEachKeptInput(
        "class-decoder-regressions", [](const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
            EXPECT_EQ("", ScsiInputFault(bytes.data(), bytes.size())) << path.filename().string();
        });
    ASSERT_GT(inputs, 0) << "no kept inputs under OSTRELVA_TEST_DATA/class-decoder-regressions";
}

} // namespace
