// The board memory images the capture decoders read, and the analyzer
// hardware's answers without a board.
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwInterface.h"
#include "app/hardware/MemoryImages.h"

#include <gtest/gtest.h>

namespace {

TEST(MemoryImages, GeometryOfTheCaptureMemories)
{
    CSamplingRam sampling;
    EXPECT_EQ(sampling.GetDepth(), 0x40000);
    EXPECT_EQ(sampling.GetRecordSize(), 8);
    EXPECT_EQ(sampling.GetDataBits(), 64);
    // The depth is 0x40000 = 2^18 records of 2^3 bytes, so 21 bits address bytes here. The
    // protocol error memory below has 2^17 records and 17 bits, which address records.
    EXPECT_EQ(sampling.GetAddressBits(), 21);
    EXPECT_EQ(sampling.GetName(), "Sampling");
    EXPECT_EQ(sampling.GetSelectCode(), 0);
    EXPECT_EQ(sampling.GetTriggerRecord(), -1);
    EXPECT_EQ(sampling.GetBaseRecord(), 0u);

    CProtocolErrorRam errors;
    EXPECT_EQ(errors.GetDepth(), 0x20000);
    EXPECT_EQ(errors.GetRecordSize(), 4);
    EXPECT_EQ(errors.GetAddressBits(), 17);
    EXPECT_EQ(errors.GetName(), "Protocol Error");
    EXPECT_EQ(errors.GetSelectCode(), 12);
    EXPECT_EQ(errors.GetDemoNumber(), 1);
}

TEST(MemoryImages, AllocateClearAndUsedBytes)
{
    CSamplingRam ram;
    EXPECT_FALSE(ram.IsAllocated());
    EXPECT_FALSE(ram.Clear());
    ram.SetUsedBytes(64);
    EXPECT_EQ(ram.GetRecordCount(), 0);  // nothing is valid without a buffer

    ASSERT_TRUE(ram.Allocate());
    // Allocating marks the whole memory as used, and Clear further down takes the count back to 0
    // while keeping the buffer.
    EXPECT_EQ(ram.GetUsedBytes(), ram.GetMemorySize());
    EXPECT_EQ(ram.GetRecordCount(), 0x40000);
    BYTE* buffer = ram.GetBuffer();
    buffer[0] = 0x55;
    // The memory is 0x200000 bytes, so this writes at offset 0x200000 + 79, the last byte of the
    // slack behind it.
    buffer[ram.GetMemorySize() + 10 * 8 - 1] = 0xAA;  // the slack of ten records
    ASSERT_TRUE(ram.Allocate());
    EXPECT_EQ(ram.GetBuffer(), buffer);  // never reallocated
    EXPECT_TRUE(ram.Clear());
    EXPECT_EQ(ram.GetUsedBytes(), 0);
    EXPECT_EQ(buffer[0], 0);

    // 29 bytes hold three whole records of 8, and the 5 bytes left over do not count as a record.
    ram.SetUsedBytes(8 * 3 + 5);
    EXPECT_EQ(ram.GetRecordCount(), 3);
    // A count above the memory size is cut to that size, and a negative one becomes 0.
    ram.SetUsedBytes(ram.GetMemorySize() + 8);
    EXPECT_EQ(ram.GetUsedBytes(), ram.GetMemorySize());
    ram.SetUsedBytes(-8);
    EXPECT_EQ(ram.GetUsedBytes(), 0);
}

TEST(MemoryImages, SamplingResetAndBank)
{
    CSamplingRam ram;
    // Even after a refused reset the bank and the page mode read as the values passed in.
    EXPECT_FALSE(ram.Reset(0, TRUE));  // no buffer to clear
    EXPECT_EQ(ram.GetBank(), 0);
    EXPECT_TRUE(ram.IsSinglePageMode());
    ASSERT_TRUE(ram.Allocate(12345));
    EXPECT_TRUE(ram.Reset(2, FALSE));
    EXPECT_EQ(ram.GetUsedBytes(), 0);
    EXPECT_EQ(ram.GetBank(), 2);
    // The default bank is 1, not 0, and choosing it leaves the page mode as Reset set it.
    ram.SetDefaultBank();
    EXPECT_EQ(ram.GetBank(), 1);
    EXPECT_FALSE(ram.IsSinglePageMode());
}

TEST(AnalyzerHardware, WithoutABoard)
{
    CAnalyzerHardware hw;
    CHwInterface none;
    EXPECT_EQ(hw.GetTimeCounter(), 0u);  // no interface
    hw.SetInterface(&none);
    EXPECT_EQ(hw.GetTimeCounter(), 0u);  // no back-end: the reads fail
    hw.SetSimulationMode(TRUE);
    EXPECT_TRUE(hw.IsSimulationMode());
    EXPECT_EQ(hw.GetTimeCounter(), 0u);

    // The first latch asked reads the board once and keeps the answer; the
    // other answers 0 until the first is reset.
    EXPECT_EQ(hw.QueryLatchA(), 0u);
    EXPECT_EQ(hw.QueryLatchB(), 0u);
    // With A reset, B is now the first one asked, so it takes the claim and A has to wait for
    // ResetLatchB.
    hw.ResetLatchA();
    EXPECT_EQ(hw.QueryLatchB(), 0u);
    EXPECT_EQ(hw.QueryLatchA(), 0u);
    hw.ResetLatchB();
}

TEST(AnalyzerHardware, DataPatternTriggerOfTheCurrentChip)
{
    struct Case
    {
        DWORD kind, mode, multiple;
        BOOL set;
    };
    // Only kind 31 with data mode 0 and a nonzero multiple flag counts; the other rows break one
    // or more of these conditions.
    const Case cases[] = {{31, 0, 1, TRUE}, {31, 0, 0, FALSE}, {31, 1, 1, FALSE}, {30, 0, 1, FALSE}, {0, 0, 0, FALSE}};
    CAnalyzerHardware hw;
    for (const Case& c : cases) {
        // The reference reaches into the chip held by hw, so the three assignments change what the
        // query reads.
        CDataTriggerRecord& t = hw.GetCurrentChip().GetTriggerRecord();
        t.m_nKind = c.kind;
        t.m_nDataMode = c.mode;
        t.m_bMultipleTransaction = c.multiple;
        EXPECT_EQ(hw.IsPatternTriggerKind31(), c.set) << c.kind << " " << c.mode << " " << c.multiple;
    }
}

} // namespace
