// The direct USB back-end's wire form against the simulated board without a
// network identity: the command packets, the memory read stream and its
// pieces, the bitstream loads and their codes, the capture information and
// the board's identification.
#include "app/hardware/HwUsbPort.h"
#include "app/hardware/MemoryImages.h"

#include "HwTestSupport.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace hwtest;
using boardsim::BoardCore;
using boardsim::CoreSpec;

// Sampling pages of 16 MB.
CoreSpec LargePages()
{
    CoreSpec core;
    core.moduleCode = 0;
    return core;
}

Bytes Pattern(size_t n, unsigned seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>((i * 29 + seed * 13 + (i >> 9)) & 0xFF);
    return b;
}

// The bytes that came on one endpoint, transfer by transfer.
std::vector<size_t> Sizes(const std::vector<boardsim::SimBoard::Transfer>& log, std::uint8_t endpoint)
{
    std::vector<size_t> sizes;
    for (const auto& t : log) {
        if (t.endpoint == endpoint)
            sizes.push_back(t.bytes.size());
    }
    return sizes;
}

size_t Total(const std::vector<size_t>& sizes)
{
    size_t total = 0;
    for (size_t s : sizes)
        total += s;
    return total;
}

TEST(UsbPortPackets, EachOperationIsOnePacketOfElevenBytes)
{
    UsbBoard board;
    ASSERT_TRUE(board.Ready());
    CHwUsbPort& port = board.Port();
    BYTE value = 0;
    ASSERT_TRUE(port.WriteRegister(11, 0x123456, 0x5A));
    ASSERT_TRUE(port.ReadRegister(11, 0x123456, value));
    EXPECT_EQ(value, 0x5A);
    ASSERT_TRUE(port.WriteCommand(135));
    ASSERT_TRUE(port.ReadBoardId(value));
    ASSERT_TRUE(port.LatchCaptureInfo());
    BYTE record[64] = {};
    ASSERT_TRUE(port.ReadCaptureInfo(record));
    const std::vector<Bytes> expected = {
        {0x56, 0x34, 0x12, 0x00, 0x5A, 0x00, 0x00, 0x00, 0x0B, 0x04, 0x00},
        {0x56, 0x34, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x02, 0x00},
        {135, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40},
        {180, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00},
        {0x00, 0x00, 0x00, 0x00, 0x01, 0x3F, 0x00, 0x00, 24, 0x00, 0x20},
    };
    EXPECT_EQ(board.Board().Writes(boardsim::kCommandOut), expected);
    // The identity read waits 100 ms first.
    EXPECT_EQ(board.Clock().waits, std::vector<DWORD>{100});
    EXPECT_EQ(board.Board().ProtocolErrors(), Lines{});
}

TEST(UsbPortPackets, SlowReadIsTwoPacketsTwentyMillisecondsApartAndStatusEndsWithCommandZero)
{
    CoreSpec core;
    core.status = 0x16;
    UsbBoard board(core);
    ASSERT_TRUE(board.Ready());
    board.Core().Poke(129, 3, {0x9C});
    BYTE value = 0;
    ASSERT_TRUE(board.Port().ReadRegisterSlow(129, 3, value));
    EXPECT_EQ(value, 0x9C);
    EXPECT_EQ(board.Clock().waits, std::vector<DWORD>{20});
    ASSERT_TRUE(board.Port().ReadStatus(value));
    EXPECT_EQ(value, 0x16);
    const auto writes = board.Board().Writes(boardsim::kCommandOut);
    ASSERT_EQ(writes.size(), 4u);
    auto op = [&writes](size_t i) { return writes[i][9] | writes[i][10] << 8; };
    EXPECT_EQ(op(0), 0x0010);
    EXPECT_EQ(op(1), 0x0020);
    EXPECT_EQ(op(2), 0x8000);
    EXPECT_EQ(op(3), 0x4000);
    EXPECT_EQ(writes[3][0], 0);
    EXPECT_EQ(board.Core().LogText().back(), "command 0");
    EXPECT_EQ(board.Board().ProtocolErrors(), Lines{});
}

// A read streams a leading byte and the data; it is taken in whole pieces
// of 3,145,792 bytes and a rest rounded up to whole 64-byte packets.
TEST(UsbPortMemory, ReadsInWholePiecesAndARestOfWholePacketsDroppingTheLeadingByteOnce)
{
    const struct
    {
        DWORD count;
        size_t wire;  // bytes read from the data pipe
    } cases[] = {
        {100, 128},
        {63, 64},
        {64, 128},
        {3145791, 3145792},
        {3145792, 3145792 + 64},
        {2 * 3145792 + 10, 2 * 3145792 + 64},
    };
    UsbBoard board(LargePages(), 1, false);
    ASSERT_TRUE(board.Ready());
    const Bytes stored = Pattern(2 * 3145792 + 64, 3);
    board.Core().SetMemory(0, 0, stored);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        board.Board().ClearLog();
        // A write's start sets the read position.
        ASSERT_TRUE(board.Port().WriteRam(0, 0, 0, nullptr, "Sampling", FALSE, ""));
        Bytes back(c.count + 8, 0xEE);
        ASSERT_TRUE(board.Port().ReadRam(0, 0, c.count, back.data(), "Sampling", FALSE, ""));
        EXPECT_TRUE(std::equal(back.begin(), back.begin() + c.count, stored.begin()));
        EXPECT_EQ(back[c.count], 0xEE);  // nothing stored past the count
        EXPECT_EQ(Total(Sizes(board.Board().Log(), boardsim::kDataInFx2)), c.wire);
        EXPECT_EQ(board.Board().ProtocolErrors(), Lines{});
    }
}

TEST(UsbPortMemory, ProgressShowsOneStepPerWholePieceAfterTheFirst)
{
    UsbBoard board(LargePages(), 1, false);
    ASSERT_TRUE(board.Ready());
    RecordingUsbHost& usb = board.UsbHost();
    usb.memoryProgress = TRUE;
    Bytes back(3 * 3145792);
    ASSERT_TRUE(board.Port().ReadRam(0, 0, 3 * 3145792, back.data(), "Sampling", FALSE, "Reading samples"));
    EXPECT_EQ(usb.Told(), (Lines{"range 3"}));
    EXPECT_EQ(usb.steps, 2);
    EXPECT_EQ(board.Host().events, (Lines{"progress Reading samples", "progress hidden"}));
    // No text, or a busy application: no progress.
    board.Host().events.clear();
    ASSERT_TRUE(board.Port().ReadRam(0, 0, 100, back.data(), "Sampling", FALSE, ""));
    usb.busy = TRUE;
    ASSERT_TRUE(board.Port().ReadRam(0, 0, 100, back.data(), "Sampling", FALSE, "Reading"));
    EXPECT_EQ(board.Host().events, Lines{});
}

TEST(UsbPortMemory, WriteSendsTheStartThenBlocksOf4096AndTheRest)
{
    UsbBoard board;
    ASSERT_TRUE(board.Ready());
    RecordingUsbHost& usb = board.UsbHost();
    usb.memoryProgress = TRUE;
    const Bytes data = Pattern(2 * 4096 + 300, 5);
    ASSERT_TRUE(board.Port().WriteRam(36, 0x400, static_cast<DWORD>(data.size()), data.data(), "Exerciser", FALSE,
                                      ""));
    EXPECT_EQ(board.Core().Memory(36, 0x400, data.size()), data);
    EXPECT_EQ(Sizes(board.Board().Log(), boardsim::kDataOut), (std::vector<size_t>{4096, 4096, 300}));
    const Bytes start = board.Board().Writes(boardsim::kCommandOut).at(0);
    EXPECT_EQ(start, (Bytes{0x00, 0x04, 0x00, 0x00, 0, 0, 0, 0, 36, 0x00, 0x04}));
    EXPECT_EQ(board.Host().events, (Lines{"progress Programming Exerciser RAM ...", "progress hidden"}));
    EXPECT_EQ(usb.steps, 2);
    board.Host().events.clear();
    ASSERT_TRUE(board.Port().WriteRam(36, 0, 4, data.data(), "Exerciser RAM", FALSE, ""));
    EXPECT_EQ(board.Host().events, (Lines{"progress Programming Exerciser RAM ...", "progress hidden"}));
}

// The wire carries no start address: a read streams from where the board's
// read position stands. The paged reads of the memory images start each
// segment where the last one stopped, or the simulated board keeps the
// departure.
TEST(UsbPortMemory, ReadsThatDoNotContinueTheStreamAreKept)
{
    UsbBoard board;
    ASSERT_TRUE(board.Ready());
    CHwInterface& hw = board.Interface();
    BYTE one = 0;
    ASSERT_TRUE(hw.ReadRam(1, 0, 1, &one, "Packet", FALSE, ""));
    ASSERT_TRUE(hw.ReadRam(1, 1, 1, &one, "Packet", FALSE, ""));
    EXPECT_EQ(board.Board().ReadDepartures(), Lines{});
    ASSERT_TRUE(hw.ReadRam(1, 8, 1, &one, "Packet", FALSE, ""));
    EXPECT_EQ(board.Board().ReadDepartures(), Lines{"read of select 1 from 8 while the stream stands at 2"});
}

// A window read of a memory image sends the stop command and one read
// packet of the window's bytes and the image's select code: the window's
// first record is nowhere on the wire.
TEST(UsbPortMemory, AnImageWindowReadCarriesItsSizeAndSelectCodeButNoStart)
{
    UsbBoard board;
    ASSERT_TRUE(board.Ready());
    CPort1PacketRam packets;
    CSequencerStateRam states;
    for (CHwRam* image : std::initializer_list<CHwRam*>{&packets, &states}) {
        SCOPED_TRACE(image->GetName().c_str());
        image->SetInterface(&board.Interface());
        board.Board().ClearLog();
        ASSERT_TRUE(image->ReadRange(9, 4));
        const DWORD bytes = 4 * static_cast<DWORD>(image->GetRecordSize());
        const std::vector<Bytes> expected = {
            {165, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40},
            {static_cast<std::uint8_t>(bytes), 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, image->GetSelectCode(), 0x00,
             0x08},
        };
        EXPECT_EQ(board.Board().Writes(boardsim::kCommandOut), expected);
    }
}

// The memory images read a range from its first record: from the start of
// the memory the stream holds, from the middle it departs.
TEST(UsbPortMemory, MemoryImageRangesFromTheirMiddleDepartFromTheStream)
{
    UsbBoard board;
    ASSERT_TRUE(board.Ready());
    CPort1PacketRam packets;
    packets.SetInterface(&board.Interface());
    ASSERT_TRUE(packets.ReadRange(0, 64));
    ASSERT_TRUE(packets.ReadRange(64, 64));
    EXPECT_EQ(board.Board().ReadDepartures(), Lines{});
    ASSERT_TRUE(packets.ReadRange(1000, 16));
    EXPECT_EQ(board.Board().ReadDepartures(), Lines{"read of select 1 from 1000 while the stream stands at 128"});
}

// --- bitstreams ---------------------------------------------------------------------------

class UsbPortBitstream : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(board.Ready()); }
    std::string File(size_t size, const char* name = "QELT30B2A.bpf")
    {
        bytes = Pattern(size, 11);
        return temp.Write(name, std::string(bytes.begin(), bytes.end()));
    }
    // The operations of the command packets, in order.
    std::vector<int> Operations()
    {
        std::vector<int> ops;
        for (const Bytes& w : board.Board().Writes(boardsim::kCommandOut))
            ops.push_back(w[9] | w[10] << 8);
        return ops;
    }

    UsbBoard board;
    testsupport::TempFolder temp;
    Bytes bytes;
    platform::ScriptedMessageBoxes boxes;
};

TEST_F(UsbPortBitstream, BlocksOf4096AndTheRestBetweenGuardAndEndThenTheBoardIsStarted)
{
    const std::string path = File(2 * 4096 + 1000);
    board.UsbHost().memoryProgress = TRUE;
    EXPECT_EQ(board.Port().LoadFpga(path.c_str(), 1), kLoadOk);
    EXPECT_EQ(board.Core().BoardBitstream(), bytes);
    EXPECT_EQ(Sizes(board.Board().Log(), boardsim::kDataOut), (std::vector<size_t>{4096, 4096, 1000}));
    EXPECT_EQ(Operations(), (std::vector<int>{0x0100, 0x0200, 0x0004, 0x0004}));
    const auto writes = board.Board().Writes(boardsim::kCommandOut);
    EXPECT_EQ(writes[0][0] | writes[0][1] << 8, hw::kBoardBitstreamGuard);
    EXPECT_EQ(board.Core().LogText().back(), "write (10, 0) A5");
    EXPECT_EQ(board.Core().LogText().end()[-2], "write (10, 0) 00");
    EXPECT_EQ(board.Clock().waits, std::vector<DWORD>{10});
    EXPECT_EQ(board.Host().events,
              (Lines{"close sample file ''", "progress Programming FPGA...", "progress hidden",
                     "detached mark cleared", "bitstream " + path}));
    EXPECT_EQ(board.UsbHost().Told(), (Lines{"range 2", "busy", "not busy"}));
    EXPECT_EQ(board.Port().GetPreviousSpeed(), 1);
    EXPECT_EQ(board.Board().ProtocolErrors(), Lines{});
}

// Files beyond the old 2,000,000-byte load buffer load whole.
TEST_F(UsbPortBitstream, ALargeFileIsStreamedWhole)
{
    const std::string path = File(2100000);
    EXPECT_EQ(board.Port().LoadFpga(path.c_str(), 0), kLoadOk);
    EXPECT_EQ(board.Core().BoardBitstream(), bytes);
}

TEST_F(UsbPortBitstream, TheExpansionMemoryBitstreamHasItsOwnGuardAndLeavesTheBoardMarks)
{
    const std::string path = File(5000, "umem.bpf");
    board.UsbHost().memoryProgress = TRUE;
    EXPECT_EQ(board.Port().LoadExpansionFpga(path.c_str()), kLoadOk);
    EXPECT_EQ(board.Core().ExpansionBitstream(), bytes);
    EXPECT_EQ(board.Core().BoardBitstream(), Bytes{});
    const auto writes = board.Board().Writes(boardsim::kCommandOut);
    EXPECT_EQ(writes[0][0] | writes[0][1] << 8, hw::kExpansionBitstreamGuard);
    EXPECT_EQ(board.Host().events, (Lines{"progress Programming Expansion Memory FPGA ...", "progress hidden"}));
    EXPECT_EQ(board.Clock().waits, (std::vector<DWORD>{10, 10}));
    EXPECT_EQ(board.Board().ProtocolErrors(), Lines{});
}

// Load codes 0, 1, 6, 8 (9: below, without the library).
TEST_F(UsbPortBitstream, LoadCodes)
{
    const std::string path = File(5000);
    EXPECT_EQ(board.Port().LoadFpga((temp.Root() + "/missing.bpf").c_str(), 0), kLoadFileNotFound);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "FPGA Load Error, No BPF File Found.");
    board.Host().automation = TRUE;
    EXPECT_EQ(board.Port().LoadFpga((temp.Root() + "/missing.bpf").c_str(), 0), kLoadFileNotFound);
    EXPECT_EQ(boxes.Count(), 1u);

    // A failed block, the begin packet, the end packet, the start register.
    for (int n : {2, 1, 4, 6}) {
        SCOPED_TRACE(n);
        board.Board().FailTransfer(n);
        EXPECT_EQ(board.Port().LoadFpga(path.c_str(), 0), kLoadTransferFailed);
    }
    EXPECT_FALSE(board.UsbHost().busy);
    EXPECT_EQ(board.Port().LoadFpga(path.c_str(), 0), kLoadOk);
    ASSERT_TRUE(board.Port().Detach());
    EXPECT_EQ(board.Port().LoadFpga(path.c_str(), 0), kLoadNoBoard);
}

TEST(UsbPortLibrary, WithoutTheLibraryEveryOperationFailsAfterOneMessage)
{
    platform::ScriptedMessageBoxes boxes;
    RecordingHost host;
    RecordingUsbHost usb;
    FakeClock clock;
    CHwUsbPort port(&usb, &host, &clock, "libquasko-missing.so");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Cannot load Quasko.dll");
    EXPECT_FALSE(port.IsLibraryLoaded());
    BYTE value = 0;
    EXPECT_EQ(port.LoadFpga("x.bpf", 0), kLoadNoLibrary);
    EXPECT_EQ(port.LoadExpansionFpga("x.bpf"), kLoadNoLibrary);
    EXPECT_FALSE(port.ReadRegister(1, 2, value));
    EXPECT_FALSE(port.WriteRegister(1, 2, 3));
    EXPECT_FALSE(port.ReadStatus(value));
    EXPECT_FALSE(port.ReadBoardId(value));
    EXPECT_FALSE(port.Attach(0));
    EXPECT_FALSE(port.Detach());
    EXPECT_EQ(port.AttachFirstBoard(), 0);
    EXPECT_EQ(port.Reconnect(), 0);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(clock.waits, std::vector<DWORD>{});
    // Automation mode: not even that one.
    host.automation = TRUE;
    CHwUsbPort quiet(&usb, &host, &clock, "libquasko-missing.so");
    EXPECT_EQ(boxes.Count(), 1u);
}

// --- capture information and identity ----------------------------------------------------

TEST(UsbPortCaptureInfo, RecordBytesComeFromTheReceivedBytesAfterTheLeadingOne)
{
    CoreSpec core;
    for (int i = 0; i < 64; ++i)
        core.captureInfo[static_cast<size_t>(i)] = static_cast<std::uint8_t>(3 * i + 1);
    UsbBoard board(core);
    ASSERT_TRUE(board.Ready());
    BYTE record[64];
    std::fill(std::begin(record), std::end(record), 0xEE);
    ASSERT_TRUE(board.Interface().LatchCaptureInfo());
    ASSERT_TRUE(board.Interface().ReadCaptureInfo(record));
    for (int k = 0; k <= 60; ++k)
        EXPECT_EQ(record[k], 3 * k + 1) << k;
    for (int k = 61; k < 64; ++k)
        EXPECT_EQ(record[k], 0xEE) << k;
    EXPECT_EQ(Sizes(board.Board().Log(), boardsim::kDataInFx2), std::vector<size_t>{63});
}

// A failed read is a failure (the read's result is not thrown away).
TEST(UsbPortCaptureInfo, AFailedReadFails)
{
    UsbBoard board;
    ASSERT_TRUE(board.Ready());
    BYTE record[64] = {};
    ASSERT_TRUE(board.Interface().LatchCaptureInfo());
    board.Board().FailTransfer(1);
    EXPECT_FALSE(board.Interface().ReadCaptureInfo(record));
    BYTE value = 0;
    board.Board().FailTransfer(2);
    EXPECT_FALSE(board.Port().ReadRegister(11, 2, value));
    EXPECT_FALSE(board.UsbHost().attached);
}

TEST(UsbPortIdentity, TheIdentityByteSetsTheBoardTypeAndVariant)
{
    const struct
    {
        int type, variant;
        int wantType, wantVariant;
    } cases[] = {
        {2, 0, 2, 0},
        {1, 2, 1, 2},
        {0, 3, 0, 3},  // identity byte 0x00
        {0, 0, 0, 0},  // 0xEE: the first of the row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.variant));
        CoreSpec core;
        core.boardType = c.type;
        core.boardVariant = c.variant;
        UsbBoard board(core);
        ASSERT_TRUE(board.Ready());
        EXPECT_TRUE(board.Port().IdentifyBoard());
        EXPECT_EQ(board.UsbHost().boardType, c.wantType);
        EXPECT_EQ(board.UsbHost().boardVariant, c.wantVariant);
    }
}

TEST(UsbPortIdentity, AnotherVendorIsRefused)
{
    {
        UsbBoard board;
        ASSERT_TRUE(board.Ready());
        board.Board().Edit([](boardsim::BoardSpec& s) { s.vendorId = 0x1234; });
        EXPECT_FALSE(board.Port().IdentifyBoard());
    }
}

} // namespace
