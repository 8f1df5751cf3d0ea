// The back-end over the hardware access layer, against the simulated board
// on USB: its requests in golden bytes, the board's accesses in order,
// memory reads in pieces, bitstream loads, the last error, the identity
// without traffic, and replies of the wrong length.
#include "app/hardware/HwHalPort.h"
#include "app/hardware/HwInterface.h"
#include "hal/Vantrel.h"
#include "hal/ZEMDeviceManager.h"
#include "hal/ZEMMAL.h"
#include "hal/ZEMUsbDevice.h"
#include "platform/MessageBox.h"

#include "HwTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

using namespace hwtest;
using boardsim::CoreSpec;
using Sent = std::vector<std::pair<std::uint8_t, Bytes>>;

constexpr std::uint8_t kRead = 0x5D;
constexpr std::uint8_t kWrite = 0x5F;
constexpr const char* kProgramming = "progress Please wait while programming Hardware ...";

// A board with a module fitted (code 0: pages of 0x200000 sampling records),
// whose status says: bitstream configured, sample ready, run ended.
CoreSpec Analyzer()
{
    CoreSpec core;
    core.moduleCode = 0;
    core.status = 0x16;
    core.configState = 0x20;
    for (int i = 0; i < 64; ++i)
        core.captureInfo[static_cast<size_t>(i)] = static_cast<std::uint8_t>(0xC0 + i);
    return core;
}

Bytes Counting(size_t n, int from = 1)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(from + static_cast<int>(i) * 7);
    return b;
}

// --- the requests in golden bytes ------------------------------------------------------------

struct Golden
{
    const char* name;
    std::function<void(CHwInterface&, HalBoard&)> call;
    Sent sent;
};

void PrintTo(const Golden& g, std::ostream* os)
{
    *os << g.name;
}

class GoldenRequests : public ::testing::TestWithParam<Golden>
{
};

TEST_P(GoldenRequests, AreSentAsWorkedOut)
{
    const Golden& g = GetParam();
    HalBoard board(Analyzer());
    ASSERT_TRUE(board.Ready());
    g.call(board.Interface(), board);
    EXPECT_EQ(board.Commands(), g.sent);
    EXPECT_EQ(board.Board().ProtocolErrors(), Lines());
}

// Header: kind (2 bytes), target (address << 8) + group (4), parameter (4),
// reserved (4).
const Bytes kCommand0 = {0, 0, 0x28, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Requests, GoldenRequests,
    ::testing::Values(
        Golden{"WriteRegister", [](CHwInterface& hw, HalBoard&) { hw.WriteRegister(11, 2, 0x5A); },
               {{kWrite, {0, 0, 0x0B, 0x02, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}}, {kWrite, {0x5A, 0x00}}}},
        Golden{"WriteRegisters",
               [](CHwInterface& hw, HalBoard&) {
                   const BYTE data[3] = {1, 2, 3};
                   hw.WriteRegisters(17, 0x0104, data, 3);
               },
               {{kWrite, {0, 0, 0x11, 0x04, 0x01, 0, 3, 0, 0, 0, 0, 0, 0, 0}}, {kWrite, {1, 2, 3, 0}}}},
        Golden{"ReadRegister",
               [](CHwInterface& hw, HalBoard&) {
                   BYTE v = 0;
                   hw.ReadRegister(10, 4, v);
               },
               {{kRead, {0, 0, 0x0A, 0x04, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}}}},
        Golden{"WriteCommand", [](CHwInterface& hw, HalBoard&) { hw.WriteCommand(150); },
               {{kWrite, kCommand0}, {kWrite, {0x96, 0x00}}}},
        Golden{"ReadStatus", [](CHwInterface& hw, HalBoard&) { hw.ReadStatus(); },
               {{kRead, {0, 0, 0x28, 0x02, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}}, {kWrite, kCommand0}, {kWrite, {0, 0}}}},
        Golden{"LatchCaptureInfo", [](CHwInterface& hw, HalBoard&) { hw.LatchCaptureInfo(); },
               {{kWrite, kCommand0}, {kWrite, {0xB4, 0x00}}}},
        Golden{"ReadCaptureInfo",
               [](CHwInterface& hw, HalBoard&) {
                   BYTE record[64];
                   hw.ReadCaptureInfo(record);
               },
               {{kRead, {0, 0, 0x18, 0, 0, 0, 0x3F, 0, 0, 0, 0, 0, 0, 0}}}},
        Golden{"WriteRam",
               [](CHwInterface& hw, HalBoard&) {
                   const BYTE data[3] = {7, 8, 9};
                   hw.WriteRam(3, 0x123456, 3, data, "Exerciser", FALSE, "");
               },
               {{kWrite, {0, 0, 0x03, 0x56, 0x34, 0x12, 3, 0, 0, 0, 0, 0, 0, 0}}, {kWrite, {7, 8, 9, 0}}}},
        Golden{"ReadRam",
               [](CHwInterface& hw, HalBoard&) {
                   BYTE data[5];
                   hw.ReadRam(0x1C, 0x10, 5, data, "Protocol Error", FALSE, "");
               },
               {{kRead, {0, 0, 0x1C, 0x10, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0}}}},
        Golden{"BoardBitstream",
               [](CHwInterface& hw, HalBoard&) {
                   testsupport::TempFolder temp;
                   hw.LoadFpga(temp.Write("b.bpf", "\xAA\xBB\xCC").c_str());
               },
               {{kWrite, {0, 0, 0x29, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}},
                {kWrite, {0xAA, 0xBB, 0xCC, 0x00}},
                {kRead, {0, 0, 0x28, 0x02, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
                {kWrite, kCommand0},
                {kWrite, {0, 0}}}},
        Golden{"ExpansionBitstream",
               [](CHwInterface& hw, HalBoard&) {
                   testsupport::TempFolder temp;
                   hw.LoadExpansionFpga(temp.Write("e.bpf", "\x01\x02").c_str());
               },
               {{kWrite, {0, 0, 0x2A, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
                {kWrite, {0x01, 0x02}},
                {kRead, {0, 0, 0x28, 0x02, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
                {kWrite, kCommand0},
                {kWrite, {0, 0}}}}),
    [](const ::testing::TestParamInfo<Golden>& info) { return std::string(info.param.name); });

// --- the board's accesses in order ------------------------------------------------------------

struct Sequence
{
    const char* name;
    std::function<std::string(CHwInterface&, HalBoard&)> call;
    Lines accesses;
    std::string result;
    std::vector<DWORD> waits;
};

void PrintTo(const Sequence& s, std::ostream* os)
{
    *os << s.name;
}

class AccessSequences : public ::testing::TestWithParam<Sequence>
{
};

TEST_P(AccessSequences, ReachTheBoardInOrder)
{
    const Sequence& s = GetParam();
    HalBoard board(Analyzer());
    ASSERT_TRUE(board.Ready());
    EXPECT_EQ(s.call(board.Interface(), board), s.result);
    EXPECT_EQ(board.Core().LogText(), s.accesses);
    EXPECT_EQ(board.Clock().waits, s.waits);
    EXPECT_EQ(board.Interface().GetLastHalError(), 0u);
}

std::string N(long long v)
{
    return std::to_string(v);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, AccessSequences,
    ::testing::Values(
        Sequence{"ReadStatusThenCommand0",
                 [](CHwInterface& hw, HalBoard&) {
                     const BOOL r = hw.ReadStatus();
                     return N(r) + " " + N(hw.GetStatusByte());
                 },
                 {"status", "command 0"}, "1 22", {}},
        Sequence{"IsRunEnded", [](CHwInterface& hw, HalBoard&) { return N(hw.IsRunEnded()); },
                 {"status", "command 0"}, "1", {}},
        Sequence{"GetStatusFlag",
                 [](CHwInterface& hw, HalBoard&) {
                     int flag = 9;
                     const BOOL r = hw.GetStatusFlag(flag);
                     return N(r) + " " + N(flag);
                 },
                 {"status", "command 0"}, "1 1", {}},
        // While command 135 is in force the status byte reads the
        // configuration state.
        Sequence{"ReadConfigState", [](CHwInterface& hw, HalBoard&) { return N(hw.ReadConfigState()); },
                 {"command 135", "status", "command 0", "command 0"}, "1", {}},
        // Connectable: the code of type 2, variant 0, and command 0.
        Sequence{"ReadBoardId", [](CHwInterface& hw, HalBoard&) { return N(hw.ReadBoardId()); }, {"command 0"},
                 "111", {}},
        Sequence{"CheckBoardId", [](CHwInterface& hw, HalBoard&) { return N(hw.CheckBoardId()); },
                 {"read (11, 2) 2"}, "1", {10}},
        Sequence{"ReadMemoryModuleCode", [](CHwInterface& hw, HalBoard&) { return N(hw.ReadMemoryModuleCode()); },
                 {"read (4, 150) 2"}, "0", {10}},
        Sequence{"WriteRegisters",
                 [](CHwInterface& hw, HalBoard& b) {
                     const BYTE data[3] = {1, 2, 3};
                     const BOOL r = hw.WriteRegisters(17, 4, data, 3);
                     return N(r) + " " + N(b.Core().Spec().status);
                 },
                 {"write (17, 4) 01 02 03"}, "1 22", {10}},
        Sequence{"CaptureInfo",
                 [](CHwInterface& hw, HalBoard&) {
                     BYTE record[64] = {};
                     hw.LatchCaptureInfo();
                     const BOOL r = hw.ReadCaptureInfo(record);
                     return N(r) + " " + N(record[0]) + " " + N(record[63]);
                 },
                 {"command 180", "read (24, 0) 64"}, "1 192 255", {}},
        // (26, 1) of the board reads ready (bit 0 of its fresh byte 0xF9).
        Sequence{"WaitExpansionMemoryReady",
                 [](CHwInterface& hw, HalBoard&) { return N(hw.WaitExpansionMemoryReady()); },
                 {"read (26, 1) 2", "write (26, 0) 04", "write (26, 0) 00"}, "1", {10}},
        // The EEPROM image comes from the command layer, not from a register.
        Sequence{"ReadSerialEeprom",
                 [](CHwInterface& hw, HalBoard& b) {
                     b.Board().Edit([](boardsim::BoardSpec& s) { std::iota(s.eeprom.begin(), s.eeprom.end(), 1); });
                     BYTE buffer[130];
                     std::memset(buffer, 0xEE, sizeof buffer);
                     const BOOL r = hw.ReadSerialEeprom(buffer, 128);
                     BYTE slow = 0;
                     const BOOL s = hw.ReadRegisterSlow(129, 63, slow);
                     return N(r) + " " + N(buffer[0]) + " " + N(buffer[127]) + " " + N(buffer[128]) + " " + N(s) +
                            " " + N(slow);
                 },
                 {}, "1 1 128 238 1 64", {}}),
    [](const ::testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

// --- memories --------------------------------------------------------------------------------------

TEST(HalMemoryReads, GoInPiecesOf2MBAndAnOddRestReadsOneByteMore)
{
    HalBoard board(Analyzer());
    ASSERT_TRUE(board.Ready());
    CHwInterface& hw = board.Interface();
    boardsim::BoardCore& core = board.Core();
    // Page 2 of the sampled data (select 0x20) holds records 0x400000 on.
    const std::uint64_t page2 = 2ull * 0x200000 * 8;
    core.SetMemory(0, page2 + 0x100, Counting(64));

    // Exactly 4,194,304 bytes: two requests, no third.
    std::vector<BYTE> whole(4194304);
    ASSERT_TRUE(hw.ReadRam(0x20, 0x100, 4194304, whole.data(), "Sampling", FALSE, ""));
    EXPECT_EQ(core.LogText(), Lines({"read (32, 256) 2097152", "read (32, 2097408) 2097152"}));
    EXPECT_TRUE(whole == core.Memory(0, page2 + 0x100, 4194304));

    // One byte more: a third request of that byte, read as two.
    core.ClearLog();
    auto more = std::make_unique<BYTE[]>(4194305);
    ASSERT_TRUE(hw.ReadRam(0x20, 0x100, 4194305, more.get(), "Sampling", FALSE, ""));
    EXPECT_EQ(core.LogText(),
              Lines({"read (32, 256) 2097152", "read (32, 2097408) 2097152", "read (32, 4194560) 2"}));
    EXPECT_EQ(more[4194304], core.Memory(0, page2 + 0x100 + 4194304, 1)[0]);

    // Three bytes: four asked, three stored in a buffer of three.
    core.ClearLog();
    auto three = std::make_unique<BYTE[]>(3);
    ASSERT_TRUE(hw.ReadRam(3, 8, 3, three.get(), "Exerciser", FALSE, ""));
    EXPECT_EQ(core.LogText(), Lines({"read (3, 8) 4"}));
    EXPECT_EQ(Bytes(three.get(), three.get() + 3), core.Memory(3, 8, 3));
    EXPECT_EQ(board.Host().events, Lines({"wait cursor", "wait cursor ended", "wait cursor", "wait cursor ended",
                                          "wait cursor", "wait cursor ended"}));
}

TEST(HalMemoryWrites, OneRequestWithProgressAndNothingForNoBytes)
{
    HalBoard board(Analyzer());
    ASSERT_TRUE(board.Ready());
    CHwInterface& hw = board.Interface();
    const Bytes data = Counting(4096);
    ASSERT_TRUE(hw.WriteRam(3, 0x400, 4096, data.data(), "Exerciser", TRUE, ""));
    EXPECT_EQ(board.Core().LogText(), Lines({"write (3, 1024) 4096 bytes"}));
    EXPECT_EQ(board.Core().Memory(3, 0x400, 4096), data);
    EXPECT_TRUE(hw.WriteRam(3, 0, 0, nullptr, "Exerciser", TRUE, ""));
    EXPECT_EQ(board.Core().Log().size(), 1u);
    EXPECT_EQ(board.Host().events, Lines({kProgramming, "wait cursor", "progress hidden", "wait cursor ended",
                                          kProgramming, "wait cursor", "progress hidden", "wait cursor ended"}));
}

TEST(HalMemories, WhatTheRequestCannotCarryIsRefusedWithoutTraffic)
{
    HalBoard board(Analyzer());
    ASSERT_TRUE(board.Ready());
    CHwInterface& hw = board.Interface();
    // More than the command layer takes in one request.
    std::vector<BYTE> big(2097153);
    EXPECT_FALSE(hw.WriteRam(3, 0, 2097153, big.data(), "Exerciser", FALSE, ""));
    EXPECT_EQ(hw.GetLastHalError(), ZEM_MAL_STAGE_ARGUMENT);
    // An address beyond the request's 24 bits.
    BYTE four[4] = {};
    EXPECT_FALSE(hw.ReadRam(0x20, 0x1000000, 4, four, "Sampling", FALSE, ""));
    EXPECT_FALSE(hw.WriteRam(0x20, 0xFFFFFE, 4194304, big.data(), "Sampling", FALSE, ""));
    EXPECT_TRUE(board.Commands().empty());
    // A read whose second piece would start beyond it stops there.
    std::vector<BYTE> pieces(4194304);
    EXPECT_FALSE(hw.ReadRam(0x20, 0xF00000, 4194304, pieces.data(), "Sampling", FALSE, ""));
    EXPECT_EQ(board.Core().LogText(), Lines({"read (32, 15728640) 2097152"}));
}

// --- bitstreams ------------------------------------------------------------------------------------

class HalBitstreams : public ::testing::Test
{
protected:
    HalBitstreams() : board(Analyzer())
    {
        board.Host().systemDataDir = (temp.Root() + "/").c_str();
        board.Core().Edit([](CoreSpec& s) { s.status = 0; });
    }
    std::string File(const std::string& name, size_t size, int from = 3)
    {
        const Bytes bytes = Counting(size, from);
        return temp.Write(name, std::string(bytes.begin(), bytes.end()));
    }

    testsupport::TempFolder temp;
    HalBoard board;
    platform::ScriptedMessageBoxes boxes;
};

TEST_F(HalBitstreams, ABoardBitstreamIsKeptByTheBoardAndNamedOnceConfigured)
{
    ASSERT_TRUE(board.Ready());
    const std::string path = File("a.bpf", 1000);
    EXPECT_EQ(board.Interface().LoadFpga(path.c_str()), kLoadOk);
    EXPECT_EQ(board.Core().BoardBitstream(), Counting(1000, 3));
    EXPECT_EQ(board.Core().LogText(), Lines({"board bitstream 1000 bytes", "status", "command 0"}));
    EXPECT_EQ(board.Host().events,
              Lines({"close sample file ''", kProgramming, "wait cursor", "progress hidden", "detached mark cleared",
                     "bitstream " + path, "wait cursor ended"}));
    EXPECT_EQ(board.Clock().waits, std::vector<DWORD>({10}));
    EXPECT_EQ(board.Port().GetPreviousSpeed(), -1);

    // The expansion memory's: (42, 0), status bit 0x40; no sample file is
    // closed and the name is not kept.
    board.Core().ClearLog();
    board.Host().events.clear();
    const std::string umem = File("umem.bpf", 300, 9);
    EXPECT_EQ(board.Interface().LoadExpansionFpga(umem.c_str()), kLoadOk);
    EXPECT_EQ(board.Core().ExpansionBitstream(), Counting(300, 9));
    EXPECT_EQ(board.Core().LogText(), Lines({"expansion bitstream 300 bytes", "status", "command 0"}));
    EXPECT_EQ(board.Host().events, Lines({kProgramming, "wait cursor", "progress hidden", "detached mark cleared",
                                          "wait cursor ended"}));
    EXPECT_EQ(board.Host().lastBitstream, path.c_str());
}

TEST_F(HalBitstreams, LoadCodesOfWhatGoesWrong)
{
    ASSERT_TRUE(board.Ready());
    const std::string path = File("a.bpf", 64);
    CHwInterface& hw = board.Interface();
    struct Case
    {
        const char* name;
        std::function<void()> fault;
        std::string file;
        int code;
        bool traffic;
    };
    const Case cases[] = {
        // The board takes the bytes but does not report itself configured.
        {"refused", [&] { board.Core().RefuseBitstreams(true); }, path, kLoadStatusError, true},
        // The status cannot be read after the load.
        {"status unreadable", [&] { board.Core().FailAccess(2); }, path, kLoadStatusError, true},
        // Mended: the bytes did not reach the board.
        {"load failed", [&] { board.Core().FailAccess(1); }, path, kLoadTransferFailed, true},
        // Larger than one request: nothing is sent.
        {"too large", [] {}, File("big.bpf", 2097153), kLoadTransferFailed, false},
        {"missing", [] {}, temp.Path("none.bpf"), kLoadFileNotFound, false},
        {"empty", [] {}, File("empty.bpf", 0), kLoadFileNotFound, false},
        {"a folder", [] {}, temp.Root(), kLoadFileNotFound, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board.Core().ClearFaults();
        board.Core().Edit([](CoreSpec& s) { s.status = 0; });
        board.Board().ClearLog();
        board.Host().events.clear();
        c.fault();
        EXPECT_EQ(hw.LoadFpga(c.file.c_str()), c.code);
        EXPECT_EQ(!board.Commands().empty(), c.traffic);
        EXPECT_EQ(std::count(board.Host().events.begin(), board.Host().events.end(), "detached mark cleared"), 0);
        // The wait cursor is never left on.
        EXPECT_EQ(std::count(board.Host().events.begin(), board.Host().events.end(), "wait cursor"),
                  std::count(board.Host().events.begin(), board.Host().events.end(), "wait cursor ended"));
    }
}

TEST_F(HalBitstreams, EachLoadChecksItsOwnConfiguredBit)
{
    ASSERT_TRUE(board.Ready());
    const std::string path = File("a.bpf", 16);
    board.Core().RefuseBitstreams(true);
    // The board bitstream is configured (0x10): a refused expansion load
    // leaves only 0x40 clear, and fails.
    board.Core().Edit([](CoreSpec& s) { s.status = 0x10; });
    EXPECT_EQ(board.Interface().LoadExpansionFpga(path.c_str()), kLoadStatusError);
    board.Core().Edit([](CoreSpec& s) { s.status = 0x40; });
    EXPECT_EQ(board.Interface().LoadFpga(path.c_str()), kLoadStatusError);
    EXPECT_EQ(board.Core().BitstreamLoads(), 2);
}

TEST_F(HalBitstreams, AMissingFileIsReportedUnlessInAutomation)
{
    ASSERT_TRUE(board.Ready());
    EXPECT_EQ(board.Interface().LoadFpga(temp.Path("none.bpf").c_str()), kLoadFileNotFound);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "FPGA Load Error, No BPF File Found.");
    board.Host().automation = TRUE;
    EXPECT_EQ(board.Interface().LoadExpansionFpga(temp.Path("none.bpf").c_str()), kLoadFileNotFound);
    EXPECT_EQ(boxes.Count(), 1u);
}

TEST_F(HalBitstreams, TheChoiceTakesTheVersionedTypeZeroNamesOnThisBackEnd)
{
    ASSERT_TRUE(board.Ready());
    board.Host().boardType = 0;
    File("QELT15b4HE50.bpf", 10, 50);
    File("QELT15b4FE50.bpf", 10, 60);
    File("QELT15B4HE.bpf", 10, 70);
    struct Case
    {
        int version;
        int speed;
        int mode;
        const char* file;
        int from;
    };
    const Case cases[] = {{2, 0, 3, "QELT15b4HE50.bpf", 50}, {3, 1, 0, "QELT15b4FE50.bpf", 60},
                          {1, 0, 0, "QELT15B4HE.bpf", 70}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        board.Host().hardwareVersion = c.version;
        EXPECT_EQ(board.Interface().LoadBoardBitstream(c.speed, c.mode), kLoadOk);
        EXPECT_EQ(board.Host().lastBitstream, temp.Path(c.file).c_str());
        EXPECT_EQ(board.Core().BoardBitstream(), Counting(10, c.from));
    }
    // Variant 3 has no file: code 1.
    board.Host().boardVariant = 3;
    EXPECT_EQ(board.Interface().LoadBoardBitstream(0, 0), kLoadFileNotFound);
}

// --- errors, identity, attach -----------------------------------------------------------------

TEST(HalLastError, EveryRequestsResultReachesTheInterface)
{
    HalBoard board(Analyzer());
    ASSERT_TRUE(board.Ready());
    CHwInterface& hw = board.Interface();
    board.Core().FailAccess(1);
    EXPECT_FALSE(hw.WriteRegister(11, 2, 1));
    EXPECT_EQ(hw.GetLastHalError(), ZEM_MAL_STAGE_WRITE | ZEM_USB_E_WRITE);
    // The board is attached again for the next request.
    EXPECT_TRUE(hw.WriteRegister(11, 2, 1));
    EXPECT_EQ(hw.GetLastHalError(), 0u);
    // A board that stops answering.
    board.Core().StopAnswering(true);
    BYTE value = 0x33;
    EXPECT_FALSE(hw.ReadRegister(11, 2, value));
    EXPECT_EQ(value, 0x33);
    EXPECT_EQ(hw.GetLastHalError() & 0xFFFF0000, ZEM_MAL_STAGE_WRITE);
    EXPECT_EQ(hw.IsRunEnded(), -1);
}

TEST(HalBoardId, ABoardThatIsNotConnectableGivesFFWithoutTraffic)
{
    HalBoard board(Analyzer());
    ASSERT_TRUE(board.Ready());
    CHwInterface& hw = board.Interface();
    // A failed exchange detaches the board and marks it not connectable.
    board.Core().FailAccess(1);
    EXPECT_FALSE(hw.WriteCommand(0));
    ASSERT_EQ(board.Manager()->IsConnectable(board.Port().GetCommandLayer()->GetDeviceId()), 0);
    board.Board().ClearLog();
    EXPECT_EQ(hw.ReadBoardId(), 0xFF);
    EXPECT_TRUE(board.Board().Log().empty());
    EXPECT_TRUE(board.Core().Log().empty());
}

TEST(HalAttach, DetachAndAttachGiveTheLayersResult)
{
    HalBoard board(Analyzer());
    ASSERT_TRUE(board.Ready());
    CHwInterface& hw = board.Interface();
    EXPECT_TRUE(hw.DetachBoard());
    EXPECT_EQ(board.Port().GetHal()->IsAttached(), 0);
    EXPECT_TRUE(hw.AttachBoard(0));
    EXPECT_EQ(board.Port().GetHal()->IsAttached(), 1);
    // Mended: a board that is gone cannot be attached, and says so.
    EXPECT_TRUE(hw.DetachBoard());
    board.Bus().Unplug("1-1");
    EXPECT_FALSE(hw.AttachBoard(0));
    EXPECT_NE(hw.GetLastHalError(), 0u);
}

TEST(HalReplies, AReplyShorterOrLongerThanAskedFailsAndWritesNothingPastTheBuffer)
{
    auto fault = [](HalBoard& board, int extra) {
        if (extra < 0)
            board.Board().AnswerShort(-extra);
        else
            board.Board().AnswerLong(extra);
    };
    for (int extra : {-1, 1, 2, 600}) {
        SCOPED_TRACE(extra);
        HalBoard board(Analyzer());
        ASSERT_TRUE(board.Ready());
        fault(board, extra);
        // A heap block of exactly the bytes asked.
        auto exact = std::make_unique<BYTE[]>(10);
        std::memset(exact.get(), 0x5A, 10);
        EXPECT_FALSE(board.Interface().ReadRam(3, 0, 10, exact.get(), "Exerciser", FALSE, ""));
        EXPECT_EQ(Bytes(exact.get(), exact.get() + 10), Bytes(10, 0x5A));
        EXPECT_EQ(board.Interface().GetLastHalError() & 0xFFFF0000, ZEM_MAL_STAGE_READ);

        // Mended: the capture information reports the failure.
        HalBoard other(Analyzer());
        ASSERT_TRUE(other.Ready());
        fault(other, extra);
        auto record = std::make_unique<BYTE[]>(64);
        EXPECT_FALSE(other.Interface().ReadCaptureInfo(record.get()));
    }
}

TEST(HalPort, WithoutACommandLayerEveryRequestFails)
{
    RecordingHost host;
    FakeClock clock;
    CHwHalPort port(&host, &clock);
    BYTE value = 7;
    BYTE buffer[8] = {};
    EXPECT_FALSE(port.WriteRegister(1, 2, 3));
    EXPECT_FALSE(port.ReadRegister(1, 2, value));
    EXPECT_FALSE(port.ReadRegisterSlow(1, 2, value));
    EXPECT_FALSE(port.ReadSerialEeprom(buffer, 8));
    EXPECT_FALSE(port.ReadStatus(value));
    EXPECT_FALSE(port.ReadBoardId(value));
    EXPECT_FALSE(port.ReadRam(3, 0, 8, buffer, "", FALSE, ""));
    EXPECT_FALSE(port.Attach(0));
    EXPECT_FALSE(port.Detach());
    EXPECT_EQ(value, 7);
    EXPECT_EQ(port.GetLastError(), CHwHalPort::kNoCommandLayer);
    EXPECT_EQ(port.GetHal(), nullptr);
}

TEST(HalPort, TheRequestHeader)
{
    BYTE header[CHwHalPort::kHeaderSize];
    ASSERT_TRUE(CHwHalPort::MakeRequest(0xFE, 0xFFFFFF, 0x12345678, header));
    EXPECT_EQ(Bytes(header, header + 14), Bytes({0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0}));
    EXPECT_FALSE(CHwHalPort::MakeRequest(0, 0x1000000, 1, header));
}

} // namespace
