// The run engine's services to the trace storage that need no board: the
// record count of a range of the sample-memory ring, the expansions of the
// older packed record format, and reads that fail cleanly without a board.
#include "app/capture/TracePage.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwInterface.h"
#include "app/hardware/MemoryImages.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/RunEngine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

TEST(RunEngine, RecordCountOfARangeOfTheRing)
{
    CRunEngine engine;
    engine.m_nMemorySize = 1000;
    engine.m_nTriggerAddress = 10;
    engine.m_nWriteAddress = 20;
    EXPECT_EQ(engine.RangeRecordCount(100, 199), 100);
    EXPECT_EQ(engine.RangeRecordCount(900, 99), 200);  // wraps: the ring length is added
    EXPECT_EQ(engine.RangeRecordCount(5, 5), 1);
    // Trigger and write address equal: a range that wraps is not corrected.
    engine.m_nWriteAddress = 10;
    EXPECT_EQ(engine.RangeRecordCount(900, 99), 0);
    // Both 0: no capture.
    engine.m_nTriggerAddress = engine.m_nWriteAddress = 0;
    EXPECT_EQ(engine.RangeRecordCount(100, 199), 0);
}

TEST(RunEngine, SinglePageModeAndSettings)
{
    CRunEngine engine;
    engine.m_nMemorySize = 0x2000000;
    EXPECT_FALSE(engine.IsSinglePageMode());
    engine.m_nExtractionMode = 1;
    EXPECT_TRUE(engine.IsSinglePageMode());
    engine.m_bSecondPort = TRUE;
    EXPECT_FALSE(engine.IsSinglePageMode());
    engine.m_bSecondPort = FALSE;
    engine.m_nMemorySize = 0x40000;
    EXPECT_FALSE(engine.IsSinglePageMode());

    CAnalPrjSettings settings;
    settings.m_bExternalClock = 1;
    settings.m_nClockChoice = 3;
    settings.m_nBusSpeedCode = 2;
    engine.AttachSettings(&settings);
    EXPECT_EQ(engine.GetSettings(), &settings);
    EXPECT_EQ(engine.m_bExternalClock, 1u);
    EXPECT_EQ(engine.m_nClockChoice, 3u);
    EXPECT_EQ(engine.m_nBusSpeedCode, 2);
}

TEST(RunEngine, WordPairsWidenToErrorEntriesKeepingZeroUnits)
{
    CProtocolErrorRam source(8);
    CProtocolErrorRam target(8);
    ASSERT_TRUE(source.Allocate());
    ASSERT_TRUE(target.Allocate());
    const Bytes words = {0x01, 0x02, 0x00, 0x00, 0x00, 0x80, 0xFF, 0x00};
    std::copy(words.begin(), words.end(), source.GetBuffer());
    std::fill(target.GetBuffer(), target.GetBuffer() + 32, BYTE{0xEE});
    CRunEngine::ExpandWordPairs(target, source, 0, 4);
    EXPECT_EQ(target.GetUsedBytes(), 16);
    const Bytes expected = {0x01, 0x02, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,  // a zero unit leaves the entry
                            0x00, 0x80, 0xEE, 0xEE, 0xFF, 0x00, 0xEE, 0xEE};
    EXPECT_EQ(Bytes(target.GetBuffer(), target.GetBuffer() + 16), expected);
    CRunEngine::ExpandWordPairs(target, source, 0, 0);
    EXPECT_EQ(target.GetUsedBytes(), 0);
    // More units than either buffer holds: the walk stops at the buffer.
    CRunEngine::ExpandWordPairs(target, source, 0, 1000);
    EXPECT_EQ(target.GetUsedBytes(), target.GetMemorySize());
}

TEST(RunEngine, PackedRecordsExpandIntoCaptureRecordsWithinTheTarget)
{
    // An event record, a packet record with three data units, a record cut
    // short at the end.
    const Bytes packed = {0x10, 0x0C, 1, 2, 3, 4, 5,  //
                          0x69, 0x00, 6, 7, 8, 9, 10,  //
                          0xA1, 0x00, 0xA2, 0x00, 0xA3, 0x20,  //
                          0x77, 0x02, 11};
    CSamplingRam source(16);
    ASSERT_TRUE(source.Allocate());
    std::copy(packed.begin(), packed.end(), source.GetBuffer());
    CSamplingRam target(16);
    ASSERT_TRUE(target.Allocate());
    std::fill(target.GetBuffer(), target.GetBuffer() + 16 * 8, BYTE{0x5F});
    CRunEngine::ExpandPacketRecords(target, source, 6 * 8, static_cast<int>(packed.size()));
    EXPECT_EQ(target.GetUsedBytes(), 48);
    const BYTE* r = target.GetBuffer();
    EXPECT_EQ(Bytes(r, r + 8), (Bytes{0x10, 0x0C, 1, 2, 3, 4, 5, 0x5F}));
    EXPECT_EQ(Bytes(r + 8, r + 16), (Bytes{0x69, 0x00, 6, 7, 8, 9, 10, 0x5F}));
    EXPECT_EQ(Bytes(r + 16, r + 24), (Bytes{0xA1, 0x50, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F}));
    EXPECT_EQ(Bytes(r + 24, r + 32), (Bytes{0xA2, 0x50, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F}));
    EXPECT_EQ(Bytes(r + 32, r + 40), (Bytes{0xA3, 0x50, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F}));
    // The last record takes only the bytes the stream holds.
    EXPECT_EQ(Bytes(r + 40, r + 43), (Bytes{0x77, 0x02, 11}));

    // A stream longer than the target: the walk stops at its end.
    CSamplingRam small(2);
    ASSERT_TRUE(small.Allocate());
    CRunEngine::ExpandPacketRecords(small, source, 6 * 8, static_cast<int>(packed.size()));
    EXPECT_EQ(small.GetUsedBytes(), small.GetMemorySize());
}

TEST(RunEngine, WithoutABoardEveryReadFails)
{
    CHwInterface hw;  // no back-end bound
    CAnalyzerHardware hardware;
    hardware.SetInterface(&hw);
    CRunEngine engine(&hardware);
    engine.m_nMemorySize = 0x40000;
    engine.m_nTriggerAddress = 100;
    engine.m_nWriteAddress = 500;
    CTracePage page;
    page.m_nPort1Start = 100;
    page.m_nPort1End = 199;
    EXPECT_FALSE(engine.AttachSampleRams(&page));
    EXPECT_FALSE(engine.ReadRawImages(100, 199));
    engine.ReleaseRawImages();
    EXPECT_EQ(engine.GetRawSampleImage(), nullptr);
    EXPECT_FALSE(engine.AttachSampleRams(nullptr));
}

} // namespace
