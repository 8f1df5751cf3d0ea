// The window of the ring that a finished capture occupies, worked out from
// the capture state the board reports, and the search for the nearest
// record at which a whole item starts.
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/RunEngine.h"

#include "ExtractionBoard.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using extraction_test::CExtractionBoard;
using extraction_test::kDataRecord;
using extraction_test::kFullSpeedEnd;
using extraction_test::kIdleRecord;

constexpr DWORD kRing = 0x10000;

struct WindowCase
{
    const char* name;
    DWORD whole, rolled, triggered;
    DWORD write, trigger;
    DWORD start, last, count, storedTrigger;
};

// Sample count 1000 and 50 % before the trigger: 500 records in count
// mode, half the ring with the whole memory.
const WindowCase kWindowCases[] = {
    {"CountMode", 0, 0, 0, 5000, 77, 4000, 4999, 1000, 4999},
    {"CountModeShortCaptureStartsAtZero", 0, 0, 0, 300, 77, 0, 299, 300, 299},
    {"CountModeTriggered", 0, 0, 1, 5000, 4800, 4302, 4999, 698, 4800},
    {"CountModeTriggeredNearTheStart", 0, 0, 1, 600, 100, 0, 599, 600, 100},
    {"CountModeRolledWrapsBackOverTheEnd", 0, 1, 0, 200, 77, kRing - 800, 199, 1000, 199},
    {"CountModeRolledTriggered", 0, 1, 1, 200, 100, kRing - 398, 199, 598, 100},
    {"WholeMemory", 1, 0, 0, 5000, 77, 0, 4999, 5000, 4999},
    {"WholeMemoryNothingWritten", 1, 0, 0, 0, 0, 0, 0, 0, 0},
    {"WholeMemoryEndingAtTheLastRecord", 1, 0, 0, kRing, 77, 0, kRing - 1, kRing, kRing - 1},
    {"WholeMemoryTriggered", 1, 0, 1, 5000, 2000, 0, 4999, 5000, 2000},
    {"WholeMemoryRolled", 1, 1, 0, 200, 77, 200, 199, kRing, 199},
    {"FullMemoryTriggeredStartsAtTheWriteAddress", 1, 1, 1, 200, 150, 200, 199, kRing, 150},
    {"FullMemoryTriggeredWriteAddressZero", 1, 1, 1, 0, 150, 0, kRing - 1, kRing, 150},
};

class SampleWindow : public testing::TestWithParam<WindowCase>
{
};

TEST_P(SampleWindow, StartLastCountAndTrigger)
{
    const WindowCase& c = GetParam();
    CAnalPrjSettings settings;
    settings.m_bWholeMemory = c.whole;
    settings.m_dwSampleCount = 1000;
    settings.m_dwPreTrigger = 50;
    CExtractionBoard board;
    board.AttachSettings(&settings);
    board.ring = kRing;
    board.write = c.write;
    board.trigger = c.trigger;
    board.triggered = c.triggered;
    board.rolledOver = c.rolled;
    // Every record is an item of its own: the boundary search moves
    // nothing.
    board.recordAt = [](LONGLONG) { return kIdleRecord; };

    ASSERT_TRUE(board.ComputeSampleWindow());
    EXPECT_EQ(board.m_nWindowStart, c.start);
    EXPECT_EQ(board.m_nWindowLast, c.last);
    EXPECT_EQ(board.m_nWindowCount, c.count);
    EXPECT_EQ(board.m_nTriggerAddress, c.storedTrigger);
    EXPECT_EQ(board.m_nWriteAddress, c.write);
    EXPECT_EQ(board.m_nMemorySize, kRing);
    EXPECT_EQ(board.m_bTriggered, c.triggered ? TRUE : FALSE);
    EXPECT_EQ(board.m_bRolledOver, c.rolled ? TRUE : FALSE);
    // Command 165 stops the board before anything is read from it.
    ASSERT_FALSE(board.commands.empty());
    EXPECT_EQ(board.commands.front(), 165);
}

INSTANTIATE_TEST_SUITE_P(EightCases, SampleWindow, testing::ValuesIn(kWindowCases),
                         [](const testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

// Packets of ten records (nine data bytes and an end record) from record 0
// of the ring on: an item starts at every multiple of ten.
ULONGLONG tenRecordPackets(LONGLONG address)
{
    return address % 10 == 9 ? kFullSpeedEnd : kDataRecord;
}

struct BoundaryCase
{
    const char* name;
    DWORD rolled;
    LONG address;
    int direction;
    LONG expected;
};

const BoundaryCase kBoundaryCases[] = {
    {"BackwardsInsideAPacket", 0, 5003, 0, 3},
    {"BackwardsAtAPacketStart", 0, 5000, 0, 0},
    {"BackwardsOnTheEndRecord", 0, 5009, 0, 9},
    {"ForwardsInsideAPacket", 0, 5003, 1, 7},
    {"ForwardsAtAPacketStart", 0, 5010, 1, 0},
    {"BackwardsNearTheStartOfAFreshMemory", 0, 305, 0, 5},
    // 65536 is not a multiple of ten: the packet that starts at 65530 runs
    // over the ring's end and ends at record 9.
    {"BackwardsAcrossTheRingEnd", 1, 5, 0, 11},
    {"ForwardsAcrossTheRingEnd", 1, kRing - 3, 1, 13},
    {"AtZeroOfAFreshMemory", 0, 0, 0, 0},
};

class RecordBoundary : public testing::TestWithParam<BoundaryCase>
{
};

TEST_P(RecordBoundary, CountsToTheNearestItemStart)
{
    const BoundaryCase& c = GetParam();
    CExtractionBoard board;
    board.ring = kRing;
    board.m_nMemorySize = kRing;
    board.rolledOver = c.rolled;
    board.recordAt = tenRecordPackets;
    EXPECT_EQ(board.FindRecordBoundary(c.address, 2048, c.direction), c.expected);
    EXPECT_EQ(board.m_bRolledOver, c.rolled ? TRUE : FALSE);
}

INSTANTIATE_TEST_SUITE_P(BothWays, RecordBoundary, testing::ValuesIn(kBoundaryCases),
                         [](const testing::TestParamInfo<BoundaryCase>& info) { return std::string(info.param.name); });

TEST(RecordBoundary, ReadsTheBlockAroundTheAddressWrappingRoundTheRing)
{
    CExtractionBoard board;
    board.ring = kRing;
    board.m_nMemorySize = kRing;
    board.rolledOver = TRUE;
    board.recordAt = tenRecordPackets;
    board.FindRecordBoundary(100, 2048, 0);
    ASSERT_EQ(board.blockReads.size(), 1u);
    EXPECT_EQ(board.blockReads[0].first, static_cast<LONG>(kRing - 924));
    EXPECT_EQ(board.blockReads[0].second, 2048);
}

// A boundary search that cannot read the board has found nothing: the
// window cannot be placed and the extraction stops, instead of taking the
// unread block as a boundary.
TEST(RecordBoundary, AFailedReadEndsTheWindowInsteadOfPassingAsFound)
{
    struct Failure
    {
        const char* name;
        int stateReads;      // the window's own read succeeds, the search's fails
        int commandFailsAt;  // the window's command 165 succeeds, the search's fails
        bool sampleReadFails;
    };
    const Failure failures[] = {
        {"capture state", 1, 0, false},
        {"command 165", -1, 2, false},
        {"sample block", -1, 0, true},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        CAnalPrjSettings settings;
        settings.m_dwSampleCount = 1000;
        CExtractionBoard board;
        board.AttachSettings(&settings);
        board.ring = kRing;
        board.write = 5000;
        board.stateReads = f.stateReads;
        board.commandFailsAt = f.commandFailsAt;
        board.recordAt = tenRecordPackets;
        if (f.sampleReadFails) {
            board.recordAt = nullptr;
            board.FailAfter(0);
        }
        EXPECT_FALSE(board.ComputeSampleWindow());
    }
}

TEST(SampleWindow, TheBoundaryMovesTheStartToAWholePacket)
{
    CAnalPrjSettings settings;
    settings.m_dwSampleCount = 1003;
    CExtractionBoard board;
    board.AttachSettings(&settings);
    board.ring = kRing;
    board.write = 5000;
    board.recordAt = tenRecordPackets;
    ASSERT_TRUE(board.ComputeSampleWindow());
    // 5000 - 1003 = 3997 lies inside the packet that starts at 3990.
    EXPECT_EQ(board.m_nWindowStart, 3990u);
    EXPECT_EQ(board.m_nWindowCount, 1010u);

    // The whole memory rolled over: the oldest record lies inside a packet,
    // and the window starts at the next whole one.
    settings.m_bWholeMemory = 1;
    board.rolledOver = TRUE;
    board.write = 5003;
    ASSERT_TRUE(board.ComputeSampleWindow());
    EXPECT_EQ(board.m_nWindowStart, 5010u);
    EXPECT_EQ(board.m_nWindowLast, 5002u);
    EXPECT_EQ(board.m_nWindowCount, kRing - 7);
}

TEST(SampleWindow, RefusesWhenTheBoardCannotBeRead)
{
    CAnalPrjSettings settings;
    CExtractionBoard board;
    board.AttachSettings(&settings);
    board.stateReads = 0;
    EXPECT_FALSE(board.ComputeSampleWindow());

    CExtractionBoard stopped;
    stopped.AttachSettings(&settings);
    stopped.failingCommands = {165};
    EXPECT_FALSE(stopped.ComputeSampleWindow());
}

struct ClockCase
{
    DWORD choice;
    BOOL fixedSpeed;
    BYTE busSpeed;
    DWORD expected;
};

TEST(ExerciserClock, RateByChoiceBoardAndBusSpeed)
{
    const ClockCase cases[] = {
        {0, TRUE, 1, 125000},   {1, TRUE, 0, 250000},   {2, TRUE, 1, 500000},   {3, TRUE, 1, 1000000},
        {0, FALSE, 2, 125000},  {1, FALSE, 2, 250000},  {2, FALSE, 2, 500000},  {3, FALSE, 2, 1000000},
        {0, FALSE, 1, 2000000}, {1, FALSE, 1, 4000000}, {2, FALSE, 0, 6000000}, {3, FALSE, 1, 7500000},
        {4, TRUE, 1, 123456},   {4, FALSE, 0, 123456},  {5, FALSE, 1, 0},       {255, TRUE, 2, 0},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "choice " << c.choice << " fixed " << c.fixedSpeed << " bus "
                                        << static_cast<int>(c.busSpeed));
        EXPECT_EQ(CRunEngine::ExerciserClockRate(c.choice, c.fixedSpeed, c.busSpeed, 123456), c.expected);
    }
}

// The second port's window: half the ring (0x8000 records), sample count
// 1000 and 50 % before the trigger (500 records; 0x4000 with the whole
// memory).
struct Port2Case
{
    const char* name;
    DWORD whole, rolled, triggered;
    DWORD write, trigger;
    LONG start, count, triggerIndex;
};

constexpr LONG kHalf = kRing / 2;

const Port2Case kPort2Cases[] = {
    {"CountMode", 0, 0, 0, 5000, 0, 4000, 1000, 998},
    {"CountModeShortCaptureStartsAtZero", 0, 0, 0, 300, 0, 0, 300, 298},
    {"WholeMemory", 1, 0, 0, 5000, 0, 0, 5000, 4998},
    {"Triggered", 0, 0, 1, 5000, 4800, 4302, 698, 498},
    {"RolledTriggered", 0, 1, 1, 700, 600, 101, 599, 499},
    {"RolledTriggeredReachingBackOverTheEnd", 0, 1, 1, 300, 100, kHalf - 399, 699, 499},
    // The records before the trigger were written over: the window starts
    // at the oldest record, the write address, and covers the whole half.
    {"RolledTriggeredPastTheWriteAddress", 1, 1, 1, 20000, 1000, 20000, kHalf, kHalf - 19000},
    {"RolledTriggeredWriteAddressZero", 1, 1, 1, 0, 1000, 0, kHalf, 1000},
    {"NothingWritten", 0, 0, 0, 0, 0, 0, 0, -1},
};

class SecondPortWindow : public testing::TestWithParam<Port2Case>
{
};

TEST_P(SecondPortWindow, ReadsTheWindowIntoTheSecondBank)
{
    const Port2Case& c = GetParam();
    CAnalPrjSettings settings;
    settings.m_bWholeMemory = c.whole;
    settings.m_dwSampleCount = 1000;
    settings.m_dwPreTrigger = 50;
    CExtractionBoard board;
    board.AttachSettings(&settings);
    board.m_nMemorySize = kRing;
    board.port2.write = c.write;
    board.port2.trigger = c.trigger;
    board.port2.triggered = c.triggered;
    board.port2.rolledOver = c.rolled;
    board.recordAt = [](LONGLONG a) { return static_cast<ULONGLONG>(a) << 16; };

    CSamplingRam image;
    ASSERT_TRUE(board.ReadSampleRange(image));
    ASSERT_FALSE(board.blockReads.empty());
    EXPECT_EQ(board.blockReads[0].first, c.start);
    EXPECT_EQ(image.GetTriggerRecord(), c.triggerIndex);
    ASSERT_EQ(image.GetUsedBytes(), c.count * 8);
    // The window's records in ring order: past the half's end it goes on
    // from record 0.
    for (LONG i = 0; i < c.count; ++i) {
        ULONGLONG r = 0;
        std::memcpy(&r, image.GetBuffer() + static_cast<size_t>(i) * 8, 8);
        ASSERT_EQ(r, static_cast<ULONGLONG>((c.start + i) % kHalf) << 16) << "record " << i;
    }
    // The second port's bank: one page of its own.
    EXPECT_EQ(image.GetBank(), 0);
    EXPECT_TRUE(image.IsSinglePageMode());
    EXPECT_EQ(image.IsWrapped(), c.rolled ? TRUE : FALSE);
    ASSERT_FALSE(board.commands.empty());
    EXPECT_EQ(board.commands.front(), 165);
}

INSTANTIATE_TEST_SUITE_P(Cases, SecondPortWindow, testing::ValuesIn(kPort2Cases),
                         [](const testing::TestParamInfo<Port2Case>& info) { return std::string(info.param.name); });

TEST(SecondPortWindowFailures, AFailedAccessOrAnAddressOutsideTheHalfReadsNothing)
{
    CAnalPrjSettings settings;
    struct Failure
    {
        const char* name;
        void (*set)(CExtractionBoard&);
    };
    const Failure failures[] = {
        {"stop command", [](CExtractionBoard& b) { b.failingCommands.insert(165); }},
        {"port-2 state", [](CExtractionBoard& b) { b.port2Readable = false; }},
        {"write address past the half", [](CExtractionBoard& b) { b.port2.write = kHalf + 5; }},
        {"board read", [](CExtractionBoard& b) {
             b.recordAt = nullptr;
             b.FailAfter(0);
         }},
    };
    for (const Failure& f : failures) {
        CExtractionBoard board;
        board.AttachSettings(&settings);
        board.m_nMemorySize = kRing;
        board.port2.write = 500;
        board.recordAt = [](LONGLONG) { return kIdleRecord; };
        f.set(board);
        CSamplingRam image;
        EXPECT_FALSE(board.ReadSampleRange(image)) << f.name;
    }
}

} // namespace
