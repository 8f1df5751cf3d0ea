// Chip2 without a board: the counter and timer registers replay recorded
// register sets, the file picked by a draw of 0 to 32767; the replay wraps
// at the set count, reads zeros when there is no set at all, and a
// register-set file that promises more sets than it holds is refused.
#include "app/hardware/AnalyzerChips.h"
#include "support/RunHosts.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The recorded sets of the shipped files: set s of file n.
DWORD RecordedCount(int n, int s, int i)
{
    return static_cast<DWORD>(((s + 1) * (10 * n + 3 * i + 1)) & 0xFFFFFF);
}
DWORD RecordedTime(int n, int s, int i)
{
    return static_cast<DWORD>(((s + 1) * (60000 * (i + 1) + 1000 * n)) & 0x3FFFFFFF);
}

class Chip2Replay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* resources = std::getenv("OSTRELVA_RESOURCES");
        ASSERT_NE(resources, nullptr);
        // A copy: tests never open the source tree's files in place.
        for (int n = 1; n <= 10; ++n) {
            const std::string name = "Chip2_" + std::to_string(n) + ".reg";
            fs::copy_file(fs::path(resources) / "SystemData" / "Simulation" / name, temp.Path(name));
        }
        host.simulationDir = (temp.Root() + "/").c_str();
        chip.SetHost(&host, nullptr);
        chip.SetSimulationMode(TRUE);
    }
    void WriteWords(const std::string& name, const std::vector<DWORD>& words)
    {
        std::ofstream out(temp.Path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(words.size() * 4));
    }

    testsupport::TempFolder temp;
    testsupport::CQuietAnalyzerHost host;
    CChip2 chip;
};

TEST_F(Chip2Replay, TheDrawPicksTheFileAndTheReplayWrapsAtTheSetCount)
{
    struct Case
    {
        int draw;
        int file;
    };
    for (const Case& c : {Case{0, 1}, Case{16383, 5}, Case{32766, 9}, Case{32767, 10}}) {
        SCOPED_TRACE(c.draw);
        CChip2 replay;
        replay.SetHost(&host, nullptr);
        replay.SetSimulationMode(TRUE);
        int draws = 0;
        replay.SetDraw([&] {
            ++draws;
            return c.draw;
        });
        for (int read = 0; read < 21; ++read) {
            ASSERT_TRUE(replay.ReadRegisters());
            const int set = read % 20;
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(replay.GetCount(i), RecordedCount(c.file, set, i)) << read;
                EXPECT_EQ(replay.GetTime(i), RecordedTime(c.file, set, i)) << read;
            }
        }
        // Loaded once, then replayed.
        EXPECT_EQ(draws, 1);
        EXPECT_TRUE(replay.AreSetsLoaded());
    }
}

TEST_F(Chip2Replay, WithoutAnySetTheRegistersReadZeros)
{
    host.simulationDir = (temp.Root() + "/missing/").c_str();
    chip.SetDraw([] { return 0; });
    ASSERT_TRUE(chip.ReadRegisters());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(chip.GetCount(i), 0u);
        EXPECT_EQ(chip.GetTime(i), 0u);
    }
    EXPECT_FALSE(chip.AreSetsLoaded());
    // Sampling without a set gives rows of zeros.
    ASSERT_TRUE(chip.Sample(2));
    EXPECT_EQ(chip.GetSampleCounts(), std::vector<DWORD>(8, 0));
    EXPECT_EQ(chip.GetSampleTimes(), std::vector<DWORD>(8, 0));
}

TEST_F(Chip2Replay, SamplingReplaysTheRecordedSetsAndKeepsThemForTheNextRuns)
{
    int draws = 0;
    chip.SetDraw([&] {
        ++draws;
        return 0;
    });
    // 25 rows from a file of 20 sets: the rows wrap at the set count.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(chip.Sample(25));
        ASSERT_EQ(chip.GetSampleCounts().size(), 100u);
        ASSERT_EQ(chip.GetSampleTimes().size(), 100u);
        for (int row = 0; row < 25; ++row)
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(chip.GetSampleCounts()[row * 4 + i], RecordedCount(1, row % 20, i)) << row;
                EXPECT_EQ(chip.GetSampleTimes()[row * 4 + i], RecordedTime(1, row % 20, i)) << row;
            }
    }
    // A run that reads the registers afterwards starts from the first
    // recorded set, as a first run does.
    EXPECT_EQ(chip.GetSetCount(), 20u);
    for (int read = 0; read < 3; ++read) {
        ASSERT_TRUE(chip.ReadRegisters());
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(chip.GetCount(i), RecordedCount(1, read, i)) << read;
    }
    EXPECT_EQ(draws, 1);
}

TEST_F(Chip2Replay, AFileThatPromisesMoreSetsThanItHoldsIsRefused)
{
    ASSERT_TRUE(chip.LoadRegisterFile(temp.Path("Chip2_3.reg").c_str()));
    // 5 sets promised, 2 held.
    std::vector<DWORD> words = {5};
    words.resize(1 + 2 * 8, 7);
    WriteWords("short.reg", words);
    EXPECT_FALSE(chip.LoadRegisterFile(temp.Path("short.reg").c_str()));
    EXPECT_EQ(chip.GetSetCount(), 20u);
    ASSERT_TRUE(chip.ReadRegisters());
    EXPECT_EQ(chip.GetCount(0), RecordedCount(3, 0, 0));
    // A count no file could hold.
    WriteWords("huge.reg", {0xFFFFFFFF, 1, 2, 3});
    EXPECT_FALSE(chip.LoadRegisterFile(temp.Path("huge.reg").c_str()));
    EXPECT_FALSE(chip.LoadRegisterFile(temp.Path("none.reg").c_str()));
    EXPECT_EQ(chip.GetSetCount(), 20u);
}

} // namespace
