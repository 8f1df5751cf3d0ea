// The analyzer board through each back-end the suite knows: every memory
// keeps what is written to it, the paged capture memories are read page
// segment by page segment, the chips and the board tests read and write
// their registers, and the board's faults (a stuck data bit, a tied address
// line, a failed access, a board that stops answering) reach the caller.
// What is checked here is the same over every back-end; the wire forms have
// tests of their own.
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwInterface.h"
#include "app/hardware/MemoryImages.h"
#include "platform/MessageBox.h"

#include "HwTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace hwtest;
using boardsim::BoardCore;
using boardsim::CoreSpec;

CoreSpec WithModule(std::uint8_t code)
{
    CoreSpec core;
    core.moduleCode = code;
    return core;
}

Bytes Pattern(size_t n, unsigned seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>((i * 131 + seed * 17 + (i >> 8)) & 0xFF);
    return b;
}

// The (group, address) of every transfer of one kind the board saw, in
// order. Accesses that continue each other make one transfer: the parallel
// port moves one byte at a time.
using Target = std::pair<int, std::uint32_t>;
std::vector<Target> Transfers(const BoardCore& core, BoardCore::Op op)
{
    std::vector<Target> transfers;
    std::uint64_t next = 0;
    int group = -1;
    for (const BoardCore::Access& a : core.Log()) {
        if (a.op != op)
            continue;
        if (a.group != group || a.address != next)
            transfers.emplace_back(a.group, a.address);
        group = a.group;
        next = static_cast<std::uint64_t>(a.address) + a.count;
    }
    return transfers;
}

std::vector<Target> Reads(const BoardCore& core)
{
    return Transfers(core, BoardCore::Op::Read);
}

// How the simulated board keeps a memory read that did not start where the
// board's stream stood.
std::string Departure(int select, std::uint64_t from, std::uint64_t stands)
{
    return "read of select " + std::to_string(select) + " from " + std::to_string(from) +
           " while the stream stands at " + std::to_string(stands);
}

class BoardSuite : public ::testing::TestWithParam<Backend>
{
protected:
    // The reads that departed from the stream, on a wire whose reads carry
    // no start (the direct USB one); none elsewhere.
    Lines Departures(const Lines& withoutStarts) const
    {
        return GetParam().readsCarryStart ? Lines{} : withoutStarts;
    }

    std::unique_ptr<BoardConnection> Connect(const CoreSpec& core = {})
    {
        auto board = GetParam().connect(core);
        EXPECT_TRUE(board->Ready());
        // The host says what the board is.
        board->Host().boardType = core.boardType;
        board->Host().boardVariant = core.boardVariant;
        board->Core().ClearLog();
        return board;
    }
};

// --- memories ---------------------------------------------------------------------------------

TEST_P(BoardSuite, EveryMemoryKeepsWhatIsWrittenToItUpToItsLastRecord)
{
    auto board = Connect();
    CHwInterface& hw = board->Interface();
    BoardCore& core = board->Core();
    for (const BoardCore::MemoryInfo& m : BoardCore::Memories(3)) {
        if (m.select == BoardCore::kSamplingSelect || m.select == BoardCore::kErrorSelect)
            continue;  // paged: below
        SCOPED_TRACE(m.name);
        const DWORD size = static_cast<DWORD>(m.depth * static_cast<std::uint64_t>(m.width));
        const DWORD n = std::min<DWORD>(size, 4096);
        const Bytes data = Pattern(n, m.select);
        ASSERT_TRUE(hw.WriteRam(m.select, size - n, n, data.data(), m.name, FALSE, ""));
        EXPECT_EQ(core.Memory(m.select, size - n, n), data);
        Bytes back(n);
        ASSERT_TRUE(hw.ReadRam(m.select, size - n, n, back.data(), m.name, FALSE, ""));
        EXPECT_EQ(back, data);
    }
    // Each read starts where its write did, which is where the stream stands.
    EXPECT_EQ(board->ReadDepartures(), Lines{});
}

TEST_P(BoardSuite, MemoryImagesReadTheirRecords)
{
    auto board = Connect();
    BoardCore& core = board->Core();
    CPort1PacketRam packets;
    CPort2PacketRam port2;
    CSequencerEventRam events;
    CSequencerStateRam states;
    Lines departures;
    for (CHwRam* image : std::initializer_list<CHwRam*>{&packets, &port2, &events, &states}) {
        SCOPED_TRACE(image->GetName().c_str());
        image->SetInterface(&board->Interface());
        const int width = image->GetRecordSize();
        const int first = image->GetDepth() / 2;
        const int count = image->GetDepth() - first;
        ASSERT_TRUE(image->ReadRange(first, count));
        // Nothing set this memory's stream: a direct USB board streams it
        // from its start, not from the window's first record.
        departures.push_back(Departure(image->GetSelectCode(), static_cast<std::uint64_t>(first) * width, 0));
        EXPECT_EQ(image->GetUsedBytes(), count * width);
        EXPECT_EQ(Bytes(image->GetBuffer(), image->GetBuffer() + count * width),
                  core.Memory(image->GetSelectCode(), static_cast<std::uint64_t>(first) * width,
                              static_cast<size_t>(count) * width));
    }
    EXPECT_EQ(board->ReadDepartures(), Departures(departures));
}

// The (group, address) of the first transfer of each kind the board saw,
// and whether a command came before the first read.
std::vector<Target> Writes(const BoardCore& core)
{
    return Transfers(core, BoardCore::Op::Write);
}

TEST_P(BoardSuite, WindowsOfEveryImageLandAtItsSelectCodeAndRecords)
{
    auto board = Connect();
    BoardCore& core = board->Core();
    CPort1PacketRam packets;
    CSequencerEventRam events;
    CSequencerStateRam states;
    CExerciserProgramRam program;
    CInrushRam inrush;
    CPerfEventRam perfEvents;
    CPerfPacketRam perfPackets;
    CPerfTransactionRam perfTransactions;
    CTimingAnalyzerRam timing;
    CDeviceModeExerciserRam device;
    std::uint64_t inrushEnd = 0;  // where the inrush window's read stopped
    for (CHwRam* image : std::initializer_list<CHwRam*>{&packets, &events, &states, &program, &inrush, &perfEvents,
                                                        &perfPackets, &perfTransactions, &timing, &device}) {
        SCOPED_TRACE(image->GetName().c_str());
        image->SetInterface(&board->Interface());
        ASSERT_TRUE(image->Allocate());
        const int width = image->GetRecordSize();
        const int first = image->GetDepth() / 2 + 1;
        const int count = std::min(image->GetDepth() - first, 100);
        const Bytes data = Pattern(static_cast<size_t>(count) * width, image->GetSelectCode());
        std::memcpy(image->GetBuffer(), data.data(), data.size());
        core.ClearLog();
        // Image records 0 .. count - 1 are board records first .. first + count - 1.
        ASSERT_TRUE(image->WriteRange(first, count));
        ASSERT_FALSE(Writes(core).empty());
        EXPECT_EQ(Writes(core).front(), Target(image->GetSelectCode(), static_cast<std::uint32_t>(first * width)));
        EXPECT_EQ(core.Memory(image->GetSelectCode(), static_cast<std::uint64_t>(first) * width, data.size()), data);

        // Read back into a cleared image: the stop command, then the window.
        ASSERT_TRUE(image->Clear());
        core.ClearLog();
        ASSERT_TRUE(image->ReadRange(first, count));
        const std::vector<BoardCore::Access> log = core.Log();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front().op, BoardCore::Op::Command);
        EXPECT_EQ(log.front().data, Bytes{165});
        ASSERT_FALSE(Reads(core).empty());
        EXPECT_EQ(Reads(core).front(), Target(image->GetSelectCode(), static_cast<std::uint32_t>(first * width)));
        EXPECT_EQ(Bytes(image->GetBuffer(), image->GetBuffer() + data.size()), data);
        EXPECT_EQ(image->GetUsedBytes(), static_cast<int>(data.size()));
        if (image == &inrush)
            inrushEnd = static_cast<std::uint64_t>(first + count) * width;
    }
    // Each window read follows its own write, which set the stream there.
    EXPECT_EQ(board->ReadDepartures(), Lines{});
    // A count beyond the depth is refused before anything reaches the board.
    core.ClearLog();
    EXPECT_FALSE(states.WriteRange(0, states.GetDepth() + 1));
    EXPECT_TRUE(core.Log().empty());
    // The whole-image forms start at record 0.
    ASSERT_TRUE(states.WriteAll());
    EXPECT_EQ(Writes(core).front(), Target(4, 0));
    ASSERT_TRUE(states.ReadAll());
    EXPECT_EQ(states.GetUsedBytes(), 32 * 4);
    // A window beyond the depth reads nothing and is no failure.
    core.ClearLog();
    EXPECT_TRUE(states.ReadRange(0, states.GetDepth() + 1));
    EXPECT_EQ(states.GetUsedBytes(), 0);
    EXPECT_TRUE(core.Log().empty());

    // The inrush read clears the image and gives its read's result.
    core.SetMemory(18, 0, {0x34, 0x12, 0x78, 0x56});
    ASSERT_TRUE(inrush.ReadCapture(0, 2));
    EXPECT_EQ(Bytes(inrush.GetBuffer(), inrush.GetBuffer() + 4), (Bytes{0x34, 0x12, 0x78, 0x56}));
    core.FailAccess(2);  // the read after the stop command
    EXPECT_FALSE(inrush.ReadCapture(0, 2));
    EXPECT_EQ(inrush.GetUsedBytes(), 0);
    // The inrush reads start at record 0 where earlier reads had left the
    // stream elsewhere.
    EXPECT_EQ(board->ReadDepartures(), Departures({Departure(18, 0, inrushEnd), Departure(18, 0, 4)}));
}

TEST_P(BoardSuite, TheSampleMemoryIsWrittenPageSegmentByPageSegment)
{
    auto board = Connect(WithModule(3));
    CHwInterface& hw = board->Interface();
    BoardCore& core = board->Core();
    ASSERT_EQ(hw.ReadMemoryModuleCode(), 3);
    CSamplingRam samples;
    samples.SetInterface(&hw);
    samples.SetDefaultBank();
    ASSERT_TRUE(samples.Allocate());
    const Bytes data = Pattern(0x20 * 8, 7);
    std::memcpy(samples.GetBuffer(), data.data(), data.size());
    samples.SetUsedBytes(24);
    core.ClearLog();
    ASSERT_TRUE(samples.WriteRange(0x1FFF0, 0x20));
    EXPECT_EQ(Writes(core), (std::vector<Target>{{0x00, 0x1FFF0 * 8}, {0x10, 0}}));
    EXPECT_EQ(core.Memory(0, 0x1FFF0 * 8, data.size()), data);
    EXPECT_EQ(samples.GetUsedBytes(), 24);  // left as they were

    // No command goes before or between the segments of a capture read.
    core.ClearLog();
    ASSERT_TRUE(samples.ReadCapture(0x1FFF0, 0x20));
    for (const BoardCore::Access& a : core.Log())
        EXPECT_NE(a.op, BoardCore::Op::Command);
    // An empty window succeeds without a transfer; a negative one fails.
    core.ClearLog();
    CProtocolErrorRam errors;
    errors.SetInterface(&hw);
    EXPECT_TRUE(samples.ReadCapture(5, 0));
    EXPECT_TRUE(errors.ReadCapture(5, 0));
    EXPECT_TRUE(samples.WriteRange(5, 0));
    EXPECT_TRUE(core.Log().empty());
    EXPECT_FALSE(samples.ReadCapture(5, -1));
    EXPECT_FALSE(errors.ReadCapture(5, -1));
    EXPECT_FALSE(samples.WriteRange(5, -1));
    EXPECT_EQ(samples.GetUsedBytes(), 0);
    EXPECT_TRUE(core.Log().empty());
    // The capture read follows the write of the same window.
    EXPECT_EQ(board->ReadDepartures(), Lines{});
}

struct CaptureCase
{
    const char* name;
    std::uint8_t moduleCode;
    bool sampling;
    int first;
    int count;
    std::vector<Target> reads;  // select code and byte start of each segment
    int bank = -1;              // sampling: single-page mode with this bank
    bool wrapped = false;       // the capture ran over the memory's end
};

TEST_P(BoardSuite, CaptureMemoriesAreReadPageSegmentByPageSegment)
{
    const CaptureCase cases[] = {
        // Module code 0: protocol-error pages of 0x400000 records.
        {"ErrorsOverAPageEnd", 0, false, 0x3FFFF0, 0x20, {{0x0C, 0x3FFFF0 * 4}, {0x1C, 0}}},
        // No module: two sampling pages of 0x20000; one record more fetched.
        {"SamplesOverAPageEnd", 3, true, 0x1FFF0, 0x10, {{0x00, 0x1FFF0 * 8}, {0x10, 0}}},
        {"SamplesOfPage17", 2, true, 17 * 0x200000 + 5, 4, {{0x1E, 40}}},
        {"SamplesOfPage31", 2, true, 31 * 0x200000, 2, {{0xFE, 0}}},
        {"SamplesOfPage15", 1, true, 15 * 0x200000 + 1, 2, {{0xF0, 8}}},
        {"SinglePageBank1", 3, true, 0x100, 8, {{0x00, 0x800}}, 1},
        {"SinglePageBank0", 3, true, 0x100, 8, {{0x10, 0x800}}, 0},
        // Windows at the memory's end: no record behind the last of a
        // memory that has not wrapped; a wrapped one goes on from record 0.
        {"SamplesEndingAtTheLastRecord", 3, true, 0x3FFF0, 0x10, {{0x10, 0x1FFF0 * 8}}},
        {"SamplesOverTheEndOfAWrappedMemory", 3, true, 0x3FFF8, 0x10, {{0x10, 0x1FFF8 * 8}, {0x00, 0}}, -1, true},
        {"ErrorsEndingAtTheLastRecord", 3, false, 0x3FFF0, 0x10, {{0x0C, 0x3FFF0 * 4}}},
    };
    for (const CaptureCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto board = Connect(WithModule(c.moduleCode));
        CHwInterface& hw = board->Interface();
        BoardCore& core = board->Core();
        ASSERT_EQ(hw.ReadMemoryModuleCode(), c.moduleCode);
        core.ClearLog();
        std::unique_ptr<CHwRam> image;
        BOOL read = FALSE;
        if (c.sampling) {
            auto samples = std::make_unique<CSamplingRam>();
            samples->SetInterface(&hw);
            if (c.bank >= 0)
                samples->Reset(c.bank, TRUE);
            else
                samples->SetDefaultBank();
            samples->SetWrapped(c.wrapped);
            read = samples->ReadCapture(c.first, c.count);
            image = std::move(samples);
        } else {
            auto errors = std::make_unique<CProtocolErrorRam>(0x40000);
            errors->SetInterface(&hw);
            errors->SetWrapped(c.wrapped);
            read = errors->ReadCapture(c.first, c.count);
            image = std::move(errors);
        }
        ASSERT_TRUE(read);
        EXPECT_EQ(Reads(core), c.reads);
        // Each later segment starts a page at 0 and so continues its stream;
        // a first segment inside a page departs on a direct USB board.
        const Target head = c.reads.front();
        EXPECT_EQ(board->ReadDepartures(),
                  Departures(head.second == 0 ? Lines{} : Lines{Departure(head.first, head.second, 0)}));
        const int width = image->GetRecordSize();
        EXPECT_EQ(image->GetUsedBytes(), c.count * width);
        // The records of the window, from the memory's own place: in
        // single-page mode bank 0 is the second page; a window over the end
        // goes on from record 0.
        std::uint64_t from = static_cast<std::uint64_t>(c.first) * width;
        if (c.bank == 0)
            from += 0x20000 * 8;
        const std::uint64_t size = static_cast<std::uint64_t>(c.count) * width;
        const std::uint64_t end = static_cast<std::uint64_t>(image->GetPageSize()) * image->GetPageCount() * width;
        const std::uint64_t before = c.wrapped ? std::min(size, end - from) : size;
        const int memory = c.sampling ? 0 : 12;
        Bytes expected = core.Memory(memory, from, static_cast<size_t>(before));
        const Bytes rest = core.Memory(memory, 0, static_cast<size_t>(size - before));
        expected.insert(expected.end(), rest.begin(), rest.end());
        EXPECT_EQ(Bytes(image->GetBuffer(), image->GetBuffer() + size), expected);
    }
}

TEST_P(BoardSuite, AStuckDataBitOrATiedAddressLineShowsInWhatIsReadBack)
{
    auto board = Connect();
    CHwInterface& hw = board->Interface();
    BoardCore& core = board->Core();
    // Bit 9 of the exerciser memory's 32-bit records stuck at 1: byte 1 of
    // every record reads with bit 1 set.
    core.StickDataBit(3, 9, true);
    const Bytes zeros(16, 0);
    ASSERT_TRUE(hw.WriteRam(3, 0, 16, zeros.data(), "Exerciser", FALSE, ""));
    Bytes back(16);
    ASSERT_TRUE(hw.ReadRam(3, 0, 16, back.data(), "Exerciser", FALSE, ""));
    EXPECT_EQ(back, Bytes({0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0}));

    // Address line 3 of the packet memory tied low: record 8 is record 0.
    core.TieAddressLine(1, 3, false);
    const BYTE first = 0x11;
    const BYTE eighth = 0xAB;
    ASSERT_TRUE(hw.WriteRam(1, 0, 1, &first, "Packet", FALSE, ""));
    ASSERT_TRUE(hw.WriteRam(1, 8, 1, &eighth, "Packet", FALSE, ""));
    BYTE two[2] = {};
    ASSERT_TRUE(hw.ReadRam(1, 0, 1, &two[0], "Packet", FALSE, ""));
    ASSERT_TRUE(hw.ReadRam(1, 8, 1, &two[1], "Packet", FALSE, ""));
    EXPECT_EQ(two[0], 0xAB);
    EXPECT_EQ(two[1], 0xAB);
    // Other memories are sound.
    const BYTE value = 0x3C;
    ASSERT_TRUE(hw.WriteRam(2, 8, 1, &value, "Sequencer Event", FALSE, ""));
    BYTE got = 0;
    ASSERT_TRUE(hw.ReadRam(2, 0, 1, &got, "Sequencer Event", FALSE, ""));
    EXPECT_NE(got, 0x3C);
    // These single records are read where the last write or read did not
    // leave the stream.
    EXPECT_EQ(board->ReadDepartures(), Departures({Departure(1, 0, 8), Departure(1, 8, 1), Departure(2, 0, 8)}));
}

// --- chips, status and tests --------------------------------------------------------------------

TEST_P(BoardSuite, TheBoardAccessTestAndTheMemorySize)
{
    for (std::uint8_t code : {0, 1, 2, 3}) {
        SCOPED_TRACE(code);
        auto board = Connect(WithModule(code));
        CAnalyzerHardware analyzer;
        analyzer.SetInterface(&board->Interface());
        ASSERT_TRUE(analyzer.TestBoardAccess());
        static constexpr int kSizes[4] = {0x1000000, 0x2000000, 0x4000000, 0x40000};
        EXPECT_EQ(analyzer.GetKeptSampleMemorySize(), kSizes[code]);
        int count = 0, size = 0, total = 0;
        board->Interface().GetMemoryModules(count, size, total);
        EXPECT_EQ(total, code == 3 ? 3 : 192 << code);
    }
    // Any failed access fails the test.
    for (int n = 1; n <= 12; ++n) {
        SCOPED_TRACE(n);
        auto board = Connect();
        CAnalyzerHardware analyzer;
        analyzer.SetInterface(&board->Interface());
        board->Core().FailAccess(n);
        EXPECT_FALSE(analyzer.TestBoardAccess());
    }
}

TEST_P(BoardSuite, ChipRegistersAreReadFromTheBoard)
{
    auto board = Connect();
    board->Core().Poke(10, 4, {0x34, 0x12, 0xE1});
    board->Core().Poke(17, 1, {0x2F});
    CAnalyzerHardware analyzer;
    analyzer.SetInterface(&board->Interface());
    // ((0xE1 AND 31) x 65536 + 0x1234) x 10
    EXPECT_EQ(analyzer.GetTimeCounter(), (1u * 65536 + 0x1234) * 10);
    ASSERT_TRUE(analyzer.GetCurrentChip().ReadStatus());
    EXPECT_EQ(analyzer.GetCurrentChip().GetStatusByte(), 0x2F);
    EXPECT_EQ(analyzer.QueryLatchA(), 1u);  // bit 5: the board measures VBus
}

TEST_P(BoardSuite, StatusIdentityAndCaptureInformation)
{
    CoreSpec core;
    core.boardType = 1;
    core.boardVariant = 2;
    core.status = 0x04;
    core.configState = 0x20;
    for (int i = 0; i < 64; ++i)
        core.captureInfo[static_cast<size_t>(i)] = static_cast<std::uint8_t>(3 * i + 1);
    auto board = Connect(core);
    CHwInterface& hw = board->Interface();
    CAnalyzerHardware analyzer;
    analyzer.SetInterface(&hw);

    EXPECT_EQ(hw.IsRunEnded(), 0);
    EXPECT_EQ(analyzer.GetStatusBit(), 0);
    int flag = 0;
    ASSERT_TRUE(analyzer.GetSampleReadyFlag(flag));
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(hw.ReadConfigState(), 1);
    board->Core().Edit([](CoreSpec& s) { s.status = 0x02; });
    EXPECT_EQ(analyzer.GetStatusBit(), 1);
    ASSERT_TRUE(hw.GetStatusFlag(flag));
    EXPECT_EQ(flag, 0);

    EXPECT_EQ(hw.ReadBoardId(), board->Core().IdentityByte());
    EXPECT_EQ(hw.ReadBoardId(), 0x75);
    EXPECT_TRUE(hw.CheckBoardId());

    BYTE record[64] = {};
    ASSERT_TRUE(hw.LatchCaptureInfo());
    ASSERT_TRUE(hw.ReadCaptureInfo(record));
    // The bytes every back-end fills.
    for (int k : {0, 4, 7, 16, 35, 36, 38, 39, 40, 47, 48, 53, 54, 56, 57, 59})
        EXPECT_EQ(record[k], 3 * k + 1) << k;
}

// The serial EEPROM's words show at (129, i) and (137, i) only once its
// three select commands came in a row, and until the next command.
TEST_P(BoardSuite, SerialEepromWordsAfterTheirSelectCommands)
{
    CoreSpec core;
    for (int i = 0; i < 128; ++i)
        core.eeprom[static_cast<size_t>(i)] = static_cast<std::uint8_t>(0xC0 ^ i);
    auto board = Connect(core);
    CHwInterface& hw = board->Interface();
    auto select = [&hw](std::initializer_list<BYTE> commands) {
        for (BYTE c : commands)
            ASSERT_TRUE(hw.WriteCommand(c));
    };
    BYTE high = 0;
    BYTE low = 0;
    select({150, 165, 120});
    ASSERT_TRUE(hw.ReadRegister(129, 5, high));
    ASSERT_TRUE(hw.ReadRegister(137, 5, low));
    EXPECT_EQ(high, core.eeprom[11]);
    EXPECT_EQ(low, core.eeprom[10]);
    // Another command ends the selection; out of order selects nothing.
    for (auto commands : {std::initializer_list<BYTE>{150, 165, 120, 0x6D}, {165, 150, 120}, {150, 120, 165}}) {
        select(commands);
        ASSERT_TRUE(hw.ReadRegister(129, 5, high));
        EXPECT_EQ(high, BoardCore::FreshByte(129, 5));
    }
}

TEST_P(BoardSuite, ABoardBitstreamReachesTheBoardWhole)
{
    auto board = Connect();
    testsupport::TempFolder temp;
    const Bytes bytes = Pattern(5000, 7);
    const std::string path = temp.Write("QELT30B2A.bpf", std::string(bytes.begin(), bytes.end()));
    board->Host().systemDataDir = (temp.Root() + "/").c_str();
    EXPECT_EQ(board->Interface().LoadBoardBitstream(0, 0), kLoadOk);
    Bytes received = bytes;
    received.insert(received.end(), GetParam().bitstreamTail.begin(), GetParam().bitstreamTail.end());
    EXPECT_EQ(board->Core().BoardBitstream(), received);
    EXPECT_EQ(board->Host().lastBitstream, path.c_str());
    board->Core().RefuseBitstreams(true);
    if (GetParam().checksConfigured) {
        EXPECT_NE(board->Interface().LoadFpga(path.c_str()), kLoadOk);
    }
}

// A folder (the path of a board variant without a bitstream of its own is
// the bitstream folder itself) or an empty file is no bitstream: the load
// says so and leaves the board as it was, so a real load after it works.
TEST_P(BoardSuite, AFolderOrAnEmptyFileIsNoBitstreamAndTheBoardIsLeftAsItWas)
{
    platform::ScriptedMessageBoxes boxes;
    auto board = Connect();
    BoardCore& core = board->Core();
    testsupport::TempFolder temp;
    const std::string empty = temp.Write("empty.bpf", "");
    board->Host().systemDataDir = (temp.Root() + "/").c_str();
    board->Host().boardVariant = 3;
    const int loads = core.BitstreamLoads();
    EXPECT_EQ(board->Interface().LoadBoardBitstream(0, 0), kLoadFileNotFound);
    EXPECT_EQ(board->Interface().LoadFpga(temp.Root().c_str()), kLoadFileNotFound);
    EXPECT_EQ(board->Interface().LoadFpga(empty.c_str()), kLoadFileNotFound);
    EXPECT_EQ(board->Interface().LoadExpansionFpga(temp.Root().c_str()), kLoadFileNotFound);
    EXPECT_TRUE(core.Log().empty());
    EXPECT_EQ(core.BitstreamLoads(), loads);
    ASSERT_EQ(boxes.Count(), 4u);
    EXPECT_EQ(boxes.Last().text, "FPGA Load Error, No BPF File Found.");

    const Bytes bytes = Pattern(300, 3);
    const std::string path = temp.Write("real.bpf", std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(board->Interface().LoadFpga(path.c_str()), kLoadOk);
    Bytes received = bytes;
    received.insert(received.end(), GetParam().bitstreamTail.begin(), GetParam().bitstreamTail.end());
    EXPECT_EQ(core.BoardBitstream(), received);
}

TEST_P(BoardSuite, AFailedAccessOrABoardThatStopsAnsweringReachesTheCaller)
{
    auto board = Connect();
    CHwInterface& hw = board->Interface();
    CAnalyzerHardware analyzer;
    analyzer.SetInterface(&hw);
    board->Core().FailAccess(1);
    EXPECT_FALSE(hw.WriteRegister(11, 2, 0x5A));
    // The next access goes through.
    EXPECT_TRUE(hw.WriteRegister(11, 2, 0x5A));
    BYTE value = 0;
    ASSERT_TRUE(hw.ReadRegister(11, 2, value));
    EXPECT_EQ(value, 0x5A);

    board->Core().StopAnswering(true);
    value = 0x77;
    EXPECT_FALSE(hw.ReadRegister(11, 2, value));
    EXPECT_EQ(value, 0x77);
    Bytes memory(8, 0xEE);
    EXPECT_FALSE(hw.ReadRam(3, 0, 8, memory.data(), "Exerciser", FALSE, ""));
    // A lost board is not a finished run.
    EXPECT_EQ(hw.IsRunEnded(), -1);
    EXPECT_EQ(analyzer.GetStatusBit(), -1);
    EXPECT_FALSE(analyzer.TestBoardAccess());

    board->Core().StopAnswering(false);
    EXPECT_TRUE(analyzer.TestBoardAccess());
}

// The data lines of a wire without addresses: the identity byte while
// command 225 is in force, the status byte (or the configuration state
// under 135) otherwise; every read is logged.
TEST(BoardCoreDataLines, IdentityUnderCommand225)
{
    CoreSpec spec;
    spec.boardType = 2;
    spec.boardVariant = 1;
    spec.status = 0x12;
    spec.configState = 0x20;
    BoardCore core(spec);
    const struct
    {
        std::vector<std::uint8_t> commands;
        std::uint8_t lines;
    } cases[] = {
        {{}, 0x12}, {{225}, 0x67}, {{225, 180}, 0x67}, {{225, 0}, 0x12}, {{135}, 0x20}, {{135, 225}, 0x67},
    };
    for (const auto& c : cases) {
        core.Command(0);
        for (std::uint8_t command : c.commands)
            core.Command(command);
        EXPECT_EQ(core.ReadDataLines(), BoardCore::Answer::Done);
        EXPECT_EQ(core.DataLines(), c.lines) << ::testing::PrintToString(c.commands);
    }
    EXPECT_EQ(core.LogText().back(), "data lines");
    core.StopAnswering(true);
    EXPECT_EQ(core.ReadDataLines(), BoardCore::Answer::Unanswered);
}

INSTANTIATE_TEST_SUITE_P(Backends, BoardSuite, ::testing::ValuesIn(Backends()),
                         [](const ::testing::TestParamInfo<Backend>& info) { return std::string(info.param.name); });

} // namespace
