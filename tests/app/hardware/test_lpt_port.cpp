// The parallel-port back-end over simulated ports: which port detection
// settles on, the control-line sequence of each primitive, bitstream loads
// with their load codes, and a memory write the user cancels. (The board
// suite runs every memory, chip and board test over this back-end too.)
#include "app/hardware/HwLptPort.h"

#include "HwTestSupport.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>

namespace {

using namespace hwtest;
using boardsim::BoardCore;
using boardsim::EppBoardSpec;
using boardsim::SimLptBoard;
using boardsim::SimParallelPort;

// The accesses of one port: "c<control>", "d<data>" written, "r<offset>"
// read.
Lines PortLog(const SimParallelPort& ports, int lpt)
{
    Lines lines;
    char text[16];
    for (const SimParallelPort::Access& a : ports.Log()) {
        if (a.lpt != lpt || a.extendedControl)
            continue;
        if (!a.write)
            std::snprintf(text, sizeof text, "r%u", a.offset);
        else
            std::snprintf(text, sizeof text, "%c%02X", a.offset == 2 ? 'c' : 'd', a.value);
        lines.emplace_back(text);
    }
    return lines;
}

Lines Join(std::initializer_list<Lines> parts)
{
    Lines all;
    for (const Lines& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The lines at rest are 0x2B; a frame is 0x0A.
Lines Command(const char* value)
{
    return {"c0A", std::string("d") + value, "c0E", "c0A", "c2B"};
}
Lines Data(const char* value)
{
    return {"c0A", std::string("d") + value, "c08", "c0A", "c2B"};
}
Lines Address(std::initializer_list<const char*> bytes)
{
    Lines lines{"c0A"};
    for (const char* b : bytes)
        lines.insert(lines.end(), {std::string("d") + b, "c02", "c0A"});
    lines.push_back("c2B");
    return lines;
}
const Lines kReadCycle = {"c29", "c2B", "r0"};

// --- detection ----------------------------------------------------------------------------

TEST(LptDetection, SettlesOnTheFirstPortWhoseBoardIsInTheTable)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, boardsim::CoreSpec>> analyzers;
        std::vector<int> otherBoards;  // boards of another kind (their lines float)
        int port;
        int found;
        BYTE id;
        std::vector<int> touched;  // ports that saw any access
        const char* told = "";      // the board type and variant kept
    };
    boardsim::CoreSpec typeZero;
    typeZero.boardType = 0;
    typeZero.boardVariant = 0;
    boardsim::CoreSpec typeOne;
    typeOne.boardType = 1;
    typeOne.boardVariant = 2;
    const Case cases[] = {
        {"Lpt2OnlyWithATypeZeroBoard", {{2, typeZero}}, {}, 0, 2, 0xEE, {1, 2}, "board 0 0"},
        {"FirstOfTwoBoards", {{1, typeOne}, {3, typeZero}}, {}, 0, 1, 0x75, {1}, "board 1 2"},
        {"PastABoardOfAnotherKind", {{3, typeOne}}, {1, 2}, 0, 3, 0x75, {1, 2, 3}, "board 1 2"},
        {"ThatPortAlone", {{1, typeOne}, {2, typeZero}}, {}, 2, 2, 0xEE, {2}, "board 0 0"},
        {"NoBoardOnThatPort", {{1, typeOne}}, {}, 3, 0, 0, {3}},
        {"NoPortFour", {{1, typeOne}}, {}, 4, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimParallelPort ports;
        boardsim::PortSimulatorScope scope(ports);
        for (const auto& [lpt, core] : c.analyzers)
            ports.ConnectAnalyzer(lpt, std::make_shared<SimLptBoard>(core));
        for (int lpt : c.otherBoards)
            ports.Connect(lpt, EppBoardSpec{});
        RecordingUsbHost portHost;
        RecordingHost host;
        CHwLptPort port(&portHost, &host);
        BYTE id = 0;
        EXPECT_EQ(port.DetectBoard(id, c.port), c.found);
        EXPECT_EQ(id, c.id);
        std::vector<int> touched;
        for (int lpt = 1; lpt <= 3; ++lpt) {
            if (!PortLog(ports, lpt).empty())
                touched.push_back(lpt);
            // Only the port of a found board stays open.
            EXPECT_EQ(ports.IsOpen(lpt), lpt == c.found) << lpt;
        }
        EXPECT_EQ(touched, c.touched);
        if (c.found) {
            EXPECT_EQ(port.GetLptNumber(), c.found);
            EXPECT_EQ(portHost.Told(), Lines({c.told}));
            // The handshake: lines released (from the shadow of 0x2D at
            // first), then command 225, then the data lines read without a
            // strobe.
            const Lines released = c.touched.front() == c.found ? Lines{"c2F", "c2F", "c2B", "c2B"}
                                                                : Lines{"c2B", "c2B", "c2B", "c2B"};
            EXPECT_EQ(PortLog(ports, c.found), Join({released, Command("E1"), {"r0"}}));
        } else {
            EXPECT_TRUE(portHost.Told().empty());
            // A port tried and not found leaves no port number; port 4 is
            // never tried.
            EXPECT_EQ(port.GetLptNumber(), c.port == 4 ? 1 : 0);
        }
    }
}

TEST(LptDetection, WithoutTheLibraryNothingIsFoundAndNothingEnds)
{
    platform::ScriptedMessageBoxes boxes;
    RecordingUsbHost portHost;
    RecordingHost host;
    CHwLptPort port(&portHost, &host, nullptr, "libplinvo-missing.so");
    EXPECT_FALSE(port.IsLibraryLoaded());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Cannot load Plinvo.dll");
    BYTE id = 0;
    EXPECT_EQ(port.DetectBoard(id, 0), 0);
    EXPECT_FALSE(port.WriteRegister(1, 2, 3));
    EXPECT_FALSE(port.WriteCommand(0));
    EXPECT_EQ(port.LoadFpga("x.bpf", 0), kLoadNoLibrary);
    // In automation mode nothing is shown.
    host.automation = TRUE;
    CHwLptPort quiet(&portHost, &host, nullptr, "libplinvo-missing.so");
    EXPECT_EQ(boxes.Count(), 1u);
}

// --- the wire -------------------------------------------------------------------------------

TEST(LptWire, EachPrimitiveIsItsControlLineSequence)
{
    LptBoard board;
    ASSERT_TRUE(board.Ready());
    CHwLptPort& port = board.Port();
    struct Case
    {
        const char* name;
        std::function<BOOL()> run;
        Lines wire;
    };
    BYTE value = 0;
    const Case cases[] = {
        {"Command", [&] { return port.WriteCommand(0x5A); }, Command("5A")},
        {"RegisterWrite", [&] { return port.WriteRegister(11, 0x030201, 0x77); },
         Join({Address({"01", "02", "03", "0B"}), Data("77")})},
        {"RegisterRead", [&] { return port.ReadRegister(11, 0x030201, value) && value == 0x77; },
         Join({Address({"01", "02", "03", "0B"}), kReadCycle})},
        {"Status", [&] { return port.ReadStatus(value); }, {"r1"}},
        {"BoardId", [&] { return port.ReadBoardId(value) && value == 0x6F; }, Join({Command("E1"), kReadCycle})},
        {"CaptureInformationLatch", [&] { return port.LatchCaptureInfo(); }, Command("B4")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board.Ports().ClearLog();
        EXPECT_TRUE(c.run());
        EXPECT_EQ(PortLog(board.Ports(), 2), c.wire);
        EXPECT_EQ(port.GetControlShadow(), 0x2B);
    }
    // The slow read waits 20 ms between its address and its read cycle.
    board.Clock().waits.clear();
    ASSERT_TRUE(port.ReadRegisterSlow(11, 0x030201, value));
    EXPECT_EQ(value, 0x77);
    EXPECT_EQ(board.Clock().waits, std::vector<DWORD>({20}));
}

TEST(LptWire, RegisterOperationsGiveThePortsResult)
{
    // A port without a board takes every write: the port does not know.
    SimParallelPort ports;
    boardsim::PortSimulatorScope scope(ports);
    RecordingUsbHost portHost;
    RecordingHost host;
    CHwLptPort port(&portHost, &host);
    ASSERT_TRUE(port.AttachPort(1));
    EXPECT_TRUE(port.WriteRegister(10, 0, 0xA5));
    EXPECT_TRUE(port.WriteCommand(0));
    // A port that is not open takes nothing.
    port.DetachBoard();
    EXPECT_FALSE(port.WriteRegister(10, 0, 0xA5));
    BYTE value = 0x42;
    EXPECT_FALSE(port.ReadStatus(value));
    EXPECT_EQ(value, 0x42);
    // Attaching again reopens the port of the board, LPT1 at first.
    EXPECT_TRUE(port.Attach(0));
    EXPECT_TRUE(ports.IsOpen(1));
}

// --- bitstream loads --------------------------------------------------------------------------

class LptLoad : public ::testing::Test
{
protected:
    LptLoad()
    {
        EXPECT_TRUE(m_board.Ready());
        m_file.resize(300);
        for (size_t i = 0; i < m_file.size(); ++i)
            m_file[i] = static_cast<std::uint8_t>(i * 7 + 3);
        m_path = m_temp.Write("board.bpf", std::string(m_file.begin(), m_file.end()));
        m_board.PortHost().memoryProgress = TRUE;
    }

    // Bytes written to the data register while the FPGA took them: each
    // one a write followed by a status read.
    Bytes LoadedBytes()
    {
        Bytes bytes;
        const auto log = m_board.Ports().Log();
        for (size_t i = 0; i + 4 < log.size(); ++i) {
            if (log[i].write && log[i].offset == 0 && !log[i + 4].write && log[i + 4].offset == 1)
                bytes.push_back(log[i].value);
        }
        return bytes;
    }

    LptBoard m_board;
    testsupport::TempFolder m_temp;
    Bytes m_file;
    std::string m_path;
    platform::ScriptedMessageBoxes m_boxes;
};

TEST_F(LptLoad, ABitstreamOfNBytesMakesNPlusOneWritesTheLastFF)
{
    CHwLptPort& port = m_board.Port();
    m_board.Ports().ClearLog();
    ASSERT_EQ(port.LoadFpga(m_path.c_str(), 1), kLoadOk);
    Bytes expected = m_file;
    expected.push_back(0xFF);
    EXPECT_EQ(LoadedBytes(), expected);
    EXPECT_EQ(m_board.Core().BoardBitstream(), expected);
    EXPECT_EQ(m_board.Board().LoadClocks(), 20);
    EXPECT_TRUE(port.IsBitstreamLoaded());
    EXPECT_EQ(port.GetPreviousSpeed(), 1);
    EXPECT_EQ(m_boxes.Count(), 0u);
    // The guard opens the load; command 135 reads configuration done; then
    // the board is started.
    const Lines wire = PortLog(m_board.Ports(), 2);
    const Lines opening = Join({Command("A3"), {"c29", "c2B"}, Command("B5"), {"c2B", "c2B", "c0A"}});
    ASSERT_GE(wire.size(), opening.size());
    EXPECT_EQ(Lines(wire.begin(), wire.begin() + static_cast<long>(opening.size())), opening);
    EXPECT_EQ(m_board.Core().LogText(),
              Lines({"board bitstream 301 bytes", "command 135", "data lines", "command 0", "command 150",
                     "command 165", "write (10, 0) 00", "write (10, 0) A5", "command 165", "write (10, 0) 00",
                     "write (10, 0) A5"}));
    EXPECT_EQ(m_board.Clock().waits, std::vector<DWORD>({1, 10}));
    EXPECT_EQ(m_board.Host().events,
              Lines({"close sample file ''", "progress Programming FPGA...", "progress hidden",
                     "detached mark cleared", "bitstream " + m_path}));
    EXPECT_EQ(m_board.PortHost().Told(), Lines({"range 210000", "busy", "not busy"}));
    EXPECT_EQ(m_board.PortHost().steps, 300);

    // The expansion memory's bitstream: its own guard, no start.
    m_board.Core().ClearLog();
    m_board.Host().events.clear();
    ASSERT_EQ(port.LoadExpansionFpga(m_path.c_str()), kLoadOk);
    EXPECT_EQ(m_board.Core().ExpansionBitstream(), expected);
    EXPECT_EQ(m_board.Core().LogText(), Lines({"expansion bitstream 301 bytes", "command 135", "data lines",
                                               "command 0"}));
    EXPECT_EQ(m_board.Host().events,
              Lines({"progress Programming Expansion Memory FPGA ...", "progress hidden"}));
    EXPECT_EQ(port.GetPreviousSpeed(), 1);
}

TEST_F(LptLoad, FailedLoadsGiveTheirCodeAndSaySo)
{
    struct Case
    {
        const char* name;
        std::function<void()> fault;
        bool missingFile;
        int code;
        const char* message;
        size_t bytesSent;
    };
    const Case cases[] = {
        {"NoFile", [] {}, true, kLoadFileNotFound, "FPGA Load Error, No BPF File Found.", 0},
        {"StatusErrorAtByte100", [&] { m_board.Board().StatusErrorAtByte(100); }, false, kLoadStatusError,
         "FPGA Load Error, Status Error.", 100},
        {"NoConfigurationDone", [&] { m_board.Core().RefuseBitstreams(true); }, false, kLoadNoConfigDone,
         "FPGA Load Error, No Config Done Generated.", 301},
        {"CancelledAfterByte40", [&] { m_board.PortHost().onStep = [&](int n) {
                                           m_board.PortHost().operationLocked = n >= 40;
                                       }; },
         false, kLoadCancelled, nullptr, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_board.Board().StatusErrorAtByte(0);
        m_board.Core().ClearFaults();
        m_board.PortHost().steps = 0;
        m_board.Ports().ClearLog();
        m_boxes.Clear();
        c.fault();
        CHwLptPort& port = m_board.Port();
        EXPECT_EQ(port.LoadFpga(c.missingFile ? m_temp.Path("none.bpf").c_str() : m_path.c_str(), 0), c.code);
        if (c.message) {
            ASSERT_EQ(m_boxes.Count(), 1u);
            EXPECT_EQ(m_boxes.Last().text, c.message);
        } else {
            EXPECT_EQ(m_boxes.Count(), 0u);
        }
        EXPECT_FALSE(port.IsBitstreamLoaded());
        EXPECT_EQ(LoadedBytes().size(), c.bytesSent);
        // The busy mark is off again.
        EXPECT_FALSE(m_board.PortHost().busy);
        // A cancel lets the port go.
        EXPECT_EQ(port.IsAttached(), c.code != kLoadCancelled);
    }
}

// --- memories -----------------------------------------------------------------------------------

TEST(LptMemory, ACancelledWriteStopsAfterTheCurrentByte)
{
    LptBoard board;
    ASSERT_TRUE(board.Ready());
    CHwLptPort& port = board.Port();
    board.PortHost().onStep = [&board](int n) { board.PortHost().operationLocked = n >= 10; };
    const Bytes data(100, 0x3C);
    board.Core().ClearLog();
    EXPECT_FALSE(port.WriteRam(3, 8, 100, data.data(), "Exerciser", TRUE, ""));
    // Bytes 0 to 10 reached the board (the 11th was under way when the user
    // cancelled), and nothing after them.
    const auto log = board.Core().Log();
    ASSERT_EQ(log.size(), 11u);
    EXPECT_EQ(log.back().address, 18u);
    EXPECT_EQ(board.Core().Memory(3, 8, 12), Bytes({0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C,
                                                    0x3C, BoardCore::FreshByte(3, 19)}));
    EXPECT_EQ(board.PortHost().Told(), Lines({"busy", "not busy"}));
    // The next write reaches the board at once.
    board.Core().ClearLog();
    ASSERT_TRUE(port.WriteRegister(11, 2, 0x55));
    EXPECT_EQ(board.Core().LogText(), Lines({"write (11, 2) 55"}));

    // Without the busy flag the user's cancel is not looked at.
    board.Core().ClearLog();
    EXPECT_TRUE(port.WriteRam(3, 0, 100, data.data(), "Exerciser", FALSE, ""));
    EXPECT_EQ(board.Core().Log().size(), 100u);
}

// A memory write goes in batches: a port access that fails while its batch
// is sent fails the write, though no single byte's write saw it.
TEST(LptMemory, AFailedBatchFailsTheWrite)
{
    LptBoard board;
    ASSERT_TRUE(board.Ready());
    const Bytes data(100, 0x5A);
    board.Core().FailAccess(50);
    EXPECT_FALSE(board.Port().WriteRam(3, 0, 100, data.data(), "Exerciser", FALSE, ""));
    // The batch stops at the failed byte.
    EXPECT_EQ(board.Core().Log().size(), 50u);
    EXPECT_EQ(board.Core().LogText().back(), "write (3, 49) 5A failed");
    // Single writes go out at once again.
    board.Core().ClearLog();
    ASSERT_TRUE(board.Port().WriteRegister(11, 2, 0x55));
    EXPECT_EQ(board.Core().LogText(), Lines({"write (11, 2) 55"}));
}

TEST(LptMemory, ProgressTexts)
{
    LptBoard board;
    ASSERT_TRUE(board.Ready());
    CHwLptPort& port = board.Port();
    board.PortHost().memoryProgress = TRUE;
    Bytes buffer(4, 0);
    ASSERT_TRUE(port.WriteRam(1, 0, 4, buffer.data(), "Packet", FALSE, ""));
    ASSERT_TRUE(port.WriteRam(1, 0, 4, buffer.data(), "Packet RAM", FALSE, ""));
    ASSERT_TRUE(port.ReadRam(1, 0, 4, buffer.data(), "Packet", FALSE, ""));
    ASSERT_TRUE(port.ReadRam(1, 0, 4, buffer.data(), "Packet RAM", FALSE, ""));
    ASSERT_TRUE(port.ReadRam(1, 0, 4, buffer.data(), "Packet", FALSE, "Reading"));
    // Inside a longer operation the progress is that operation's.
    board.PortHost().busy = TRUE;
    ASSERT_TRUE(port.ReadRam(1, 0, 4, buffer.data(), "Packet", FALSE, ""));
    EXPECT_EQ(board.Host().events,
              Lines({"progress Programming Packet RAM ...", "progress hidden", "progress Programming Packet RAM ...",
                     "progress hidden", "progress Dumping Packet RAM ...", "progress hidden",
                     "progress Dumping Packet RAM ...", "progress hidden", "progress Reading", "progress hidden"}));
}

// --- the simulated board's own checks ------------------------------------------------------------

TEST(SimulatedLptBoard, KeepsDeparturesFromTheProtocol)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::uint32_t, int>> steps;  // offset, value (-1: a read)
        const char* error;
    };
    const Case cases[] = {
        {"AddressStrobeOutsideAFrame", {{2, 0x23}}, "address strobe outside a frame"},
        {"CommandStrobeOutsideAFrame", {{2, 0x2F}}, "command strobe outside a frame"},
        {"DataReadWhileThePortDrives", {{2, 0x0A}, {0, -1}}, "data register read while the port drives the data lines"},
        {"ShortAddressPhase", {{2, 0x0A}, {0, 1}, {2, 0x02}, {2, 0x0A}, {2, 0x2B}}, "address phase of 1 bytes"},
        {"DataWithoutAnAddress", {{2, 0x0A}, {0, 1}, {2, 0x08}, {2, 0x0A}}, "data written without an address"},
        {"ReadCycleWithoutAnAddress", {{2, 0x29}}, "read cycle without an address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimLptBoard board;
        ASSERT_TRUE(board.Write(2, 0x2B));
        for (const auto& [offset, value] : c.steps) {
            std::uint8_t byte = 0;
            if (value < 0)
                board.Read(offset, &byte);
            else
                board.Write(offset, static_cast<std::uint8_t>(value));
        }
        EXPECT_EQ(board.ProtocolErrors(), Lines({c.error}));
    }
}

} // namespace
