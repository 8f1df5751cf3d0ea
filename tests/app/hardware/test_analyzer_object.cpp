// The analyzer hardware object apart from the board: which images it
// clears and hands the simulation flag to, and what it keeps in a setup
// stream.
#include "app/hardware/AnalyzerHardware.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// One row of the table both passes of the first test walk. The name labels a failing row, since
// the checks run in a loop, and touched is the expected outcome for clearing and for the
// simulation flag alike.
struct Image
{
    const char* name;
    CHwRam* image;
    bool touched;  // cleared and told the simulation flag
};

// Returns pointers into the analyzer passed in, so the rows are valid only while that object
// lives. Building the table touches no buffer, which is why the test can call it afresh for each
// pass.
std::vector<Image> Images(CAnalyzerHardware& a)
{
    return {
        {"port-2 packets", &a.GetPort2Packets(), true},
        {"sampling", &a.GetSampling(), true},
        {"port-2 sequencer", &a.GetPort2Sequencer(), true},
        {"port-1 packets", &a.GetPort1Packets(), true},
        {"sequencer states", &a.GetSequencerStates(), true},
        {"sequencer events", &a.GetSequencerEvents(), true},
        {"word image 1", &a.GetWordImage(0), true},
        {"word image 2", &a.GetWordImage(1), true},
        {"word image 3", &a.GetWordImage(2), true},
        {"exerciser program 1", &a.GetExerciserProgram(0), true},
        {"exerciser program 2", &a.GetExerciserProgram(1), true},
        {"inrush", &a.GetInrush(), true},
        {"performance events", &a.GetPerfEvent(), true},
        {"performance packets", &a.GetPerfPacket(), true},
        {"performance transactions", &a.GetPerfTransaction(), true},
        {"timing analyzer", &a.GetTimingAnalyzerRam(), true},
        {"spare port-1 packets", &a.GetPort1PacketsSpare(), false},
        {"inrush bytes", &a.GetInrushBytes(), false},
        {"device-mode exerciser", &a.GetDeviceModeExerciser(), false},
    };
}

TEST(AnalyzerObject, ClearMemoryImagesClearsWhatARunFillsAndTheFlagReachesTheSame)
{
    CAnalyzerHardware analyzer;
    for (const Image& i : Images(analyzer)) {
        ASSERT_TRUE(i.image->Allocate()) << i.name;
        // Only the first 64 bytes are filled, so the checks after clearing look at offsets 0 and
        // 63, the two ends of that stretch.
        std::memset(i.image->GetBuffer(), 0x77, 64);
    }
    ASSERT_TRUE(analyzer.ClearMemoryImages());
    for (const Image& i : Images(analyzer)) {
        // An untouched image must still show 0x77; a plain check for zero would not notice
        // ClearMemoryImages reaching too far.
        EXPECT_EQ(i.image->GetBuffer()[0], i.touched ? 0 : 0x77) << i.name;
        EXPECT_EQ(i.image->GetBuffer()[63], i.touched ? 0 : 0x77) << i.name;
    }
    EXPECT_EQ(analyzer.GetSampling().GetBank(), 2);
    EXPECT_TRUE(analyzer.GetSampling().IsSinglePageMode());
    // The word images are 32 words at select code 4.
    EXPECT_EQ(analyzer.GetWordImage(1).GetMemorySize(), 128);
    EXPECT_EQ(analyzer.GetWordImage(1).GetSelectCode(), 4);

    analyzer.SetSimulationMode(TRUE);
    for (const Image& i : Images(analyzer))
        EXPECT_EQ(i.image->IsSimulationMode() != FALSE, i.touched) << i.name;
    EXPECT_TRUE(analyzer.GetPort1Chip().IsSimulationMode());
    EXPECT_TRUE(analyzer.GetTimingChip().IsSimulationMode());
    analyzer.SetSimulationMode(FALSE);
    EXPECT_FALSE(analyzer.GetPort1Chip().IsSimulationMode());
    EXPECT_FALSE(analyzer.GetChip2().IsSimulationMode());
}

TEST(AnalyzerObject, ThePort1ChipStartsInSimulationAndThePort2ChipDoesNot)
{
    CPort1AnalyzerChip port1;
    CPort2AnalyzerChip port2;
    EXPECT_TRUE(port1.IsSimulationMode());
    EXPECT_FALSE(port2.IsSimulationMode());
    // Nothing reaches a board, and there is none.
    EXPECT_TRUE(port1.WriteAll());
    // The port-2 chip is not simulated and was given no interface, so its write has nowhere to go
    // and reports failure, while the simulated port-1 chip reports success.
    EXPECT_FALSE(port2.WriteAll());
}

TEST(AnalyzerObject, SetupStreamKeepsChip2SetsAndTheSetupImages)
{
    testsupport::TempFolder temp;
    const std::string path = temp.Path("setup.bin");
    CAnalyzerHardware stored;
    stored.SetSimulationMode(TRUE);
    // Three recorded register sets (a simulated Sample keeps the recorded
    // sets and samples into rows of its own).
    {
        CMemFile record;
        {
            CArchive ar(&record, CArchive::store);
            ar << static_cast<DWORD>(3);
            // The count 3 is followed by two groups of kValues DWORDs for each of the three sets,
            // numbered upwards from 0.
            for (DWORD i = 0; i < 2 * 3 * CChip2::kValues; ++i)
                ar << i;
            ar.Close();
        }
        // Writing left the position at the end of the memory file, so loading needs the rewind.
        // The archive was closed first, which flushes its buffer into the file.
        record.SeekToBegin();
        CArchive ar(&record, CArchive::load);
        ASSERT_TRUE(stored.GetChip2().LoadRegisterSets(ar));
    }
    ASSERT_TRUE(stored.GetSequencerStates().Allocate());
    stored.GetSequencerStates().GetBuffer()[5] = 0x42;
    ASSERT_TRUE(stored.GetPerfTransaction().Allocate());
    stored.GetPerfTransaction().GetBuffer()[1023] = 0x24;
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        stored.Serialize(ar);
        ar.Close();
    }
    // No Allocate call is made on this object, so the buffers indexed below must exist once
    // Serialize has read the stream.
    CAnalyzerHardware loaded;
    {
        CFile file(path.c_str(), CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        loaded.Serialize(ar);
    }
    EXPECT_EQ(loaded.GetChip2().GetSetCount(), 3u);
    EXPECT_EQ(loaded.GetSequencerStates().GetBuffer()[5], 0x42);
    EXPECT_EQ(loaded.GetPerfTransaction().GetBuffer()[1023], 0x24);
    // Compares the two images through their own operator, beyond the single byte checked above.
    EXPECT_TRUE(loaded.GetSequencerStates() == stored.GetSequencerStates());
}

TEST(AnalyzerObject, TimingChipStreamRoundTrip)
{
    testsupport::TempFolder temp;
    const std::string path = temp.Path("timing.bin");
    CTimingAnalyzerChip chip;
    chip.SetTriggerMode(3);
    chip.SetSpeed(2);
    chip.SetPostTrigger(0x1234);
    chip.SetTriggerEnabled(1);
    chip.SetTriggerByte(9, 0x99);
    chip.SetFullToHighChange(77);
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        chip.Serialize(ar);
        // Close flushes the archive, and the end of the block closes the file, before its size is
        // taken.
        ar.Close();
    }
    // u8, u8, five u32, ten bytes, two u32, u16.
    EXPECT_EQ(std::filesystem::file_size(path), 2u + 5 * 4 + 10 + 2 * 4 + 2);
    CTimingAnalyzerChip back;
    CFile file(path.c_str(), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    back.Serialize(ar);
    EXPECT_EQ(back.GetTriggerMode(), 3);
    EXPECT_EQ(back.GetSpeed(), 2);
    EXPECT_EQ(back.GetPostTrigger(), 0x1234u);
    EXPECT_EQ(back.GetTriggerByte(9), 0x99);
    EXPECT_EQ(back.GetFullToHighChange(), 77);
    // Not set on the stored chip, so -1 stands for no change recorded and must come back signed.
    EXPECT_EQ(back.GetHighToFullChange(), -1);
}

} // namespace
