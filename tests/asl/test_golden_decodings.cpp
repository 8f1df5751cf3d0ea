// Every sample script of tests/data/asl/decode compiles to the log of its
// ".log" file and decodes each input of its ".packets" file into the
// packet written there (asl/PacketDump.h), worked out by hand.
#include "asl/CompileScripts.h"
#include "asl/PacketDump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

std::vector<std::string> SampleScripts()
{
    std::vector<std::string> names;
    const std::filesystem::path folder = std::filesystem::path(asltest::TestDataFolder()) / "asl" / "decode";
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".asl")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AslGoldenDecodings, SampleScriptsDecodeIntoTheirGoldenPackets)
{
    const std::vector<std::string> names = SampleScripts();
    ASSERT_GE(names.size(), 2u);
    const std::string data = asltest::TestDataFolder() + "/asl/decode/";
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        testsupport::TempFolder folder;
        const std::string script = folder.Write(name + ".asl", asltest::ReadFile(data + name + ".asl"));
        const std::string log = folder.Path(name + ".txt");
        CUDDInterpreterEngine engine;
        engine.Reset();
        EXPECT_EQ(engine.LoadAndCompileScript(script.c_str(), log.c_str(), 1), 1);
        EXPECT_EQ(asltest::ReadFile(log), asltest::ReadFile(data + name + ".log"));

        const std::string golden = asltest::ReadFile(data + name + ".packets");
        std::istringstream lines(golden);
        std::string line;
        std::string decoded;
        while (std::getline(lines, line)) {
            const std::string packet = asltest::DecodeLine(engine, line);
            if (!packet.empty())
                decoded += (decoded.empty() ? "" : "\n") + packet;
        }
        EXPECT_EQ(decoded, golden);
        engine.Reset();
    }
}

} // namespace
