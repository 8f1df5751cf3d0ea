// Reads without a board: the capture and inrush readers take recorded files
// of the simulation folder that their creator names, the sampling reader
// cycling through the demo samples with the counter it is handed.
#include "app/hardware/MemoryImages.h"
#include "common/HeaderFile.h"
#include "platform/MessageBox.h"
#include "support/ArchiveBytes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le32;

namespace {

class SimulationReads : public ::testing::Test
{
protected:
    void Write(const std::string& name, const Bytes& bytes)
    {
        std::ofstream out(m_dir.Path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A demo sample whose one record is eight bytes of value n.
    void WriteDemo(int n)
    {
        const Bytes header = testsupport::StoreBytes([](CArchive& ar) {
            CHeaderFile h("USB");
            h.Initialize("Sample", "1");
            h.Serialize(ar);
        });
        Write("DemoSmp" + std::to_string(n) + ".smp_",
              Concat({header, Le32(0), Le32(8), Bytes(8, static_cast<BYTE>(n)), Le32(static_cast<DWORD>(n)), Le32(7)}));
    }
    template <typename T>
    void Prepare(T& image)
    {
        image.SetSimulationMode(TRUE);
        image.SetSimulationDir(m_dir.Root().c_str());
    }

    testsupport::TempFolder m_dir;
    platform::ScriptedMessageBoxes m_boxes;
};

TEST_F(SimulationReads, SamplesCycleThroughTheTenDemoFiles)
{
    for (int n = 1; n <= 10; ++n)
        WriteDemo(n);
    int counter = 1;
    int lineCounter = 1;
    CSamplingRam samples;
    CSamplingLineRam lines;
    Prepare(samples);
    Prepare(lines);
    samples.SetDemoCounter(&counter);
    lines.SetDemoCounter(&lineCounter);
    std::vector<int> seen;
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(samples.ReadCapture(i * 1000, 5 + i));  // whatever the window
        seen.push_back(samples.GetBuffer()[0]);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2}));
    EXPECT_EQ(samples.GetUsedBytes(), 8);
    EXPECT_EQ(samples.GetTriggerRecord(), 2);
    EXPECT_EQ(samples.GetBaseRecord(), 7u);
    // The line image counts for itself.
    ASSERT_TRUE(lines.ReadCapture(0, 1));
    EXPECT_EQ(lines.GetBuffer()[0], 1);
    EXPECT_EQ(lineCounter, 2);
    EXPECT_EQ(counter, 3);

    // A missing file fails, says why and leaves the counter.
    std::remove(m_dir.Path("DemoSmp3.smp_").c_str());
    EXPECT_FALSE(samples.ReadCapture(0, 1));
    EXPECT_EQ(counter, 3);
    EXPECT_EQ(m_boxes.Count(), 1u);
    // So does a damaged one.
    Write("DemoSmp3.smp_", Bytes(20, 0));
    EXPECT_FALSE(samples.ReadCapture(0, 1));
    EXPECT_EQ(counter, 3);
}

TEST_F(SimulationReads, ErrorsAndInrushLoadTheirImageFiles)
{
    Write("RAMPE2.ram", Concat({Le32(8), {1, 2, 3, 4, 5, 6, 7, 8}}));
    CProtocolErrorRam errors;
    Prepare(errors);
    errors.SetDemoNumber(2);
    ASSERT_TRUE(errors.ReadCapture(0, 100));
    EXPECT_EQ(errors.GetUsedBytes(), 8);
    errors.SetDemoNumber(1);
    EXPECT_FALSE(errors.ReadCapture(0, 100));

    CInrushRam inrush;
    Prepare(inrush);
    EXPECT_FALSE(inrush.ReadCapture(0, 10));  // no file: cleared and failed
    EXPECT_TRUE(inrush.IsAllocated());
    EXPECT_EQ(inrush.GetUsedBytes(), 0);
    Write("RAMInrush1.ram", Concat({Le32(4), {0x34, 0x12, 0x78, 0x56}}));
    ASSERT_TRUE(inrush.ReadCapture(500, 3));
    EXPECT_EQ(inrush.GetRecordCount(), 2);
    EXPECT_EQ(inrush.GetBuffer()[1], 0x12);
}

TEST_F(SimulationReads, WritesAndWindowReadsTouchNothing)
{
    CSequencerStateRam states;
    Prepare(states);
    EXPECT_TRUE(states.WriteRange(0, 32));
    EXPECT_TRUE(states.ReadRange(0, 32));
    EXPECT_FALSE(states.IsAllocated());
    CSamplingRam samples;
    Prepare(samples);
    EXPECT_TRUE(samples.WriteRange(0, 32));
}

} // namespace
