// The kept inputs of the ASL decoding fuzz target (tests/data/
// asl-decode-regressions), and a fixed set of random transfers, decoded by
// every sample script within the decoding rules (DecodeChecks.h).
#include "asl/CompileScripts.h"
#include "asl/DecodeChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace {

TEST(AslDecodeKeptInputs, SampleScriptsDecodeKeptAndRandomInputsWithinTheRules)
{
    const std::string data = asltest::TestDataFolder();
    asltest::SampleEngines engines(data + "/asl/decode");
    ASSERT_GE(engines.Count(), 2u);
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data + "/asl-decode-regressions")) {
        const std::string bytes = asltest::ReadFile(entry.path().string());
        EXPECT_EQ(engines.DecodeFault(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "")
            << entry.path().filename();
        ++kept;
    }
    EXPECT_GT(kept, 0);
    std::mt19937 random(96);
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> bytes(random() % 80);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(random());
        ASSERT_EQ(engines.DecodeFault(bytes.data(), bytes.size()), "") << "random input " << i;
    }
}

} // namespace
