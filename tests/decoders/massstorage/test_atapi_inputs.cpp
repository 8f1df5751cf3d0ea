// Captured input is a stranger's: every input decodes as an ATAPI command
// within the rules of AtapiPacketChecks.h, whatever its bytes; the inputs
// that fuzzing the class decoders kept are replayed here too.
#include "AtapiPacketChecks.h"
#include "ScsiTestSupport.h"

#include "support/KeptInputs.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace kelvadectest;

TEST(AtapiInputs, EveryCodeCutAtEveryLengthKeepsTheRules)
{
    // Behind each operation code bytes of all ones, cut at every length up
    // to 64, then in larger steps past what a packet's fields can hold.
    for (int code = 0; code < 256; ++code) {
        ScsiBytes bytes(20000, 0xFF);
        bytes[0] = static_cast<BYTE>(code);
        for (size_t size = 0; size <= bytes.size(); size += size < 64 ? 1 : size < 600 ? 37 : 4099)
            ASSERT_EQ("", AtapiInputFault(bytes.data(), size)) << "code " << code << ", " << size << " bytes";
    }
}

TEST(AtapiInputs, RandomBytesKeepTheRules)
{
    std::mt19937 random(105);
    ScsiBytes bytes;
    const BYTE codes[] = {0x04, 0x1B, 0x25, 0x28, 0x2F, 0x46, 0x12, 0xA1, 0xAC, 0xBD, 0xBF, 0xC0};
    for (int round = 0; round < 2000; ++round) {
        bytes.resize(random() % 560);
        for (BYTE& b : bytes)
            b = static_cast<BYTE>(random());
        if (!bytes.empty() && round % 2)
            bytes[0] = codes[round % std::size(codes)];
        ASSERT_EQ("", AtapiInputFault(bytes.data(), bytes.size())) << "round " << round;
    }
}

TEST(AtapiInputs, KeptInputsOfTheClassDecodersKeepTheRules)
{
    const int inputs = testsupport::ForEachKeptInput(
        "class-decoder-regressions", [](const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
            EXPECT_EQ("", AtapiInputFault(bytes.data(), bytes.size())) << path.filename().string();
        });
    ASSERT_GT(inputs, 0) << "no kept inputs under OSTRELVA_TEST_DATA/class-decoder-regressions";
}

} // namespace
