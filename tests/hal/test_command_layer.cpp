// The command layer's exchange: packets of the speed, stage codes, a board
// that goes away and comes back, lengths from the board, the lock, and the
// argument checks made before anything is sent.
#include "hal/ZEMMAL.h"

#include "hal/ZEMDeviceManager.h"
#include "hal/ZEMEEPROM.h"
#include "hal/ZEMUsbDevice.h"

#include "HalTestSupport.h"

#include <numeric>
#include <sstream>
#include <streambuf>
#include <thread>

namespace {

using namespace haltest;
using Bytes = std::vector<std::uint8_t>;

// Starts from the FX2 board and sets what these tests rely on. The version is stored high byte
// first, so 0x01 at 116 and 0x07 at 117 read as 0x0107.
BoardSpec Board(bool highSpeed = true)
{
    BoardSpec s = Fx2Board(highSpeed);
    s.productId = kAnalyzer;
    s.eeprom[116] = 0x01;  // MCS version 0x0107
    s.eeprom[117] = 0x07;
    return s;
}

// Reduces the board's log to opcodes, in the order they arrived, so a test can compare a whole
// sequence at once. The data of the commands is dropped.
std::vector<std::uint8_t> Opcodes(const SimBoard& board)
{
    std::vector<std::uint8_t> ops;
    for (const SimBoard::Command& c : board.Commands())
        ops.push_back(c.opcode);
    return ops;
}

class CommandLayer : public ManagerFixture
{
protected:
    // The board plugged at "1-1", scanned and attached.
    std::unique_ptr<CZEMMAL> Connect(const BoardSpec& spec = Board())
    {
        // The board must be plugged before the scan, which is expected to find exactly one device.
        m_board = Plug("1-1", spec);
        m_dm = Manager(ZEM_PORT_USB);
        // EXPECT is used here because gtest's ASSERT macros return without a value and so cannot
        // stand in a function that returns one.
        EXPECT_EQ(m_dm->ScanDevices(), 1);
        auto mal = Attach(m_dm, 0);
        // Drops what scanning and attaching sent, so that the tests count commands from zero.
        m_board->ClearLog();
        return mal;
    }

    // Kept so a test can inject faults, read the log, or plug the very same board in again.
    std::shared_ptr<SimBoard> m_board;
    // Not owned by the fixture. After KillInstance it must not be used until Connect has set it
    // again.
    CZEMDeviceManager* m_dm = nullptr;
};

TEST_F(CommandLayer, CommandsGoInPacketsOfTheSpeedAndComeBackWhole)
{
    for (bool highSpeed : {true, false}) {
        SCOPED_TRACE(highSpeed ? "high speed" : "full speed");
        auto mal = Connect(Board(highSpeed));
        Bytes load(1000);
        // The byte values wrap every 256 bytes, which is no multiple of 510 or 62, so packets that
        // are lost or swapped show up in the comparison.
        std::iota(load.begin(), load.end(), 0);
        ASSERT_EQ(mal->LoadFpga(load.data(), 1000, 1), 0u);
        // Every packet carries a head of two bytes. At high speed 1000 + 2 * 2 makes 1004; at full
        // speed 16 * 64 makes 1024, and the last 8 bytes with their head make 10.
        std::vector<size_t> writes;
        for (const Bytes& w : m_board->Writes(boardsim::kDataOut))
            writes.push_back(w.size());
        // 1000 bytes: 510 + 490 at high speed; 16 full packets of 62 and 8
        // bytes at full speed, the last packet a write of its own (the
        // buffer's stop test counts the heads).
        EXPECT_EQ(writes, highSpeed ? std::vector<size_t>({1004}) : std::vector<size_t>({1024, 10}));
        // The FPGA index of LoadFpga counts from one, so index 1 fills slot 0. The heads must be
        // gone from what the board stored.
        EXPECT_EQ(m_board->Spec().fpga[0], load);

        // A reply of several packets: the 128-byte EEPROM image.
        BYTE image[128] = {};
        ASSERT_EQ(mal->GetSeepromData(image, 128), 0u);
        const auto eeprom = m_board->Eeprom();
        EXPECT_EQ(Bytes(image, image + 128), Bytes(eeprom.begin(), eeprom.end()));
        EXPECT_EQ(m_board->ProtocolErrors(), std::vector<std::string>());
        // The order matters: the layer shuts down while its device manager still exists, then the
        // manager goes, then the board. The second pass can then plug another board at the same
        // place and find just that one.
        mal->ShutDown();
        CZEMDeviceManager::KillInstance();
        m_bus.Unplug("1-1");
    }
}

// In simulation the calls succeed before looking at their arguments: a null buffer, a null stream,
// a read far above the limit and a range from 5 back to 4 all return 0. Output variables keep what
// the caller put in them.
TEST_F(CommandLayer, ASimulatedBoardAnswersEveryCommandWithoutHardware)
{
    CZEMDeviceManager* dm = Manager(ZEM_PORT_SIMULATED);
    ASSERT_EQ(dm->ScanDevices(), 1);
    CZEMMAL mal;
    EXPECT_EQ(mal.Initialize(0, 0), 0u);
    // Initialize returned 0, yet IsInitialized stays 0 in this mode; code that needs to know has
    // to ask IsSimulationMode as well.
    EXPECT_EQ(mal.IsInitialized(), 0);
    EXPECT_EQ(mal.IsSimulationMode(), 1);
    EXPECT_EQ(mal.AttachDevice(1), 0u);
    EXPECT_EQ(mal.IsAttached(), 1);
    WORD status = 0x1234;
    EXPECT_EQ(mal.GetDeviceStatus(&status), 0u);
    EXPECT_EQ(status, 0x1234);
    EXPECT_EQ(mal.GeneralRead(GeneralRequest(1, 2, 2).data(), nullptr, 5000000), 0u);
    EXPECT_EQ(mal.DumpMemory(static_cast<std::ostream*>(nullptr), 5, 4, 0, 0), 0u);
    mal.ShutDown();
}

TEST_F(CommandLayer, InitializeNeedsAnInitializedDeviceManager)
{
    CZEMMAL mal;
    // The log must be on before Initialize runs, or the failure would leave no lines to check.
    mal.GetHAL()->GetLogObject()->EnableLog(1);
    EXPECT_EQ(mal.Initialize(0, 0), ZEM_MAL_STAGE_INITIALIZE);
    EXPECT_EQ(mal.IsInitialized(), 0);
    const auto lines = LogLines(*mal.GetHAL()->GetLogObject());
    ASSERT_GE(lines.size(), 2u);
    // The first 38 characters end just after the two tabs, with the first letter of the message;
    // the rest of the line is left open.
    EXPECT_EQ(lines[1].substr(0, 38), "Initialize --> ErrorCode=0X00020000\t\tA");

    // A board index the list does not hold has no transport.
    CZEMDeviceManager* dm = Manager(ZEM_PORT_USB);
    EXPECT_EQ(dm->ScanDevices(), 0);
    // Results combine a stage in the upper 16 bits with a cause in the lower ones. Here the
    // manager exists, so a cause is added to the bare stage seen above.
    EXPECT_EQ(mal.Initialize(0, 0), ZEM_MAL_STAGE_INITIALIZE | ZEM_HAL_E_NO_TRANSPORT);
}

struct StageCase
{
    const char* name;
    // Makes the one call under test on an attached layer and hands back its result.
    std::function<DWORD(CZEMMAL&)> call;
    DWORD result;
};

// gtest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const StageCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommandStages : public CommandLayer, public ::testing::WithParamInterface<StageCase>
{
};

// Arguments that name no command, or that the buffers cannot hold, are
// refused before anything reaches the board; the lock stays free.
TEST_P(CommandStages, AreRefusedBeforeAnythingIsSent)
{
    const StageCase& c = GetParam();
    auto mal = Connect();
    // With locking on, a refusal that returned without releasing the lock would show in IsLocked
    // below.
    mal->SetLockEnable(1);
    EXPECT_EQ(c.call(*mal), c.result);
    EXPECT_TRUE(m_board->Commands().empty());
    EXPECT_EQ(mal->GetHAL()->IsLocked(), 0u);
    // A refusal leaves the board attached, unlike a failed exchange, which detaches it.
    EXPECT_EQ(mal->IsAttached(), 1);
    mal->ShutDown();
}

const BYTE kData[4] = {1, 2, 3, 4};
// At namespace scope because the case lambdas capture nothing and run long after the table is
// built. Its content is not checked.
std::ostringstream g_sink;

// An index or selector that names nothing gives the command stage; a bad size or range gives the
// argument stage. The last case differs: loading zero bytes returns 0, and still nothing is sent.
// The names become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandStages,
    ::testing::Values(
        StageCase{"RamStatusSelector",
                  [](CZEMMAL& m) {
                      // These may stay uninitialised, since the call is refused before anything is
                      // stored in them.
                      DWORD a, b, c, d;
                      WORD e;
                      LONGLONG f;
                      return m.GetRamStatus('X', &a, &b, &c, &d, &e, &f);
                  },
                  ZEM_MAL_STAGE_COMMAND},
        StageCase{"LoadFpgaIndex", [](CZEMMAL& m) { return m.LoadFpga(kData, 4, 3); }, ZEM_MAL_STAGE_COMMAND},
        StageCase{"SetFpgaIdIndex", [](CZEMMAL& m) { return m.SetFpgaId(1, 0); }, ZEM_MAL_STAGE_COMMAND},
        StageCase{"GetFpgaIdIndex",
                  [](CZEMMAL& m) {
                      WORD id;
                      return m.GetFpgaId(&id, 3);
                  },
                  ZEM_MAL_STAGE_COMMAND},
        StageCase{"GeneralReadAbove2MB",
                  [](CZEMMAL& m) {
                      // One byte above 2 * 1024 * 1024. The buffer really has that size, so it is
                      // the length alone that is refused.
                      std::vector<BYTE> out(2097153);
                      return m.GeneralRead(GeneralRequest(1, 0, 2097153).data(), out.data(), 2097153);
                  },
                  ZEM_MAL_STAGE_ARGUMENT},
        StageCase{"GeneralReadOfNothing",
                  [](CZEMMAL& m) {
                      BYTE out[2];
                      return m.GeneralRead(GeneralRequest(1, 0, 0).data(), out, 0);
                  },
                  ZEM_MAL_STAGE_ARGUMENT},
        StageCase{"GeneralWriteAbove2MB",
                  [](CZEMMAL& m) {
                      std::vector<BYTE> data(2097153);
                      return m.GeneralWrite(GeneralRequest(1, 0, 2097153).data(), data.data(), 2097153);
                  },
                  ZEM_MAL_STAGE_ARGUMENT},
        StageCase{"PatternRowsAbove64Bytes",
                  [](CZEMMAL& m) { return m.DumpPtrnGenHostProgram(&g_sink, 0, 10, 65); }, ZEM_MAL_STAGE_ARGUMENT},
        StageCase{"PatternRowsOfNothing",
                  [](CZEMMAL& m) { return m.DumpPtrnGenDeviceProgram(&g_sink, 0, 10, 0); }, ZEM_MAL_STAGE_ARGUMENT},
        StageCase{"PatternDumpBackwards",
                  [](CZEMMAL& m) { return m.DumpPtrnGenHostProgram(&g_sink, 5, 4, 4); }, ZEM_MAL_STAGE_ARGUMENT},
        StageCase{"MemoryDumpBackwards",
                  [](CZEMMAL& m) { return m.DumpMemory(&g_sink, 5, 4, 0, 0); }, ZEM_MAL_STAGE_ARGUMENT},
        StageCase{"LoadOfNothing", [](CZEMMAL& m) { return m.LoadProgram(kData, 0, 1); }, 0u}),
    [](const ::testing::TestParamInfo<StageCase>& info) { return std::string(info.param.name); });

TEST_F(CommandLayer, TheLargestGeneralTransfersPass)
{
    auto mal = Connect();
    std::vector<BYTE> data(2097152);
    // The term i * 7 repeats every 256 bytes; adding i >> 9 moves the pattern on by one every 512
    // bytes. Byte 0 is 0 and byte 512 is 1, so a 512-byte piece that is skipped or repeated is
    // noticed.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<BYTE>(i * 7 + (i >> 9));
    // A memory select of its own, written and read back whole.
    ASSERT_EQ(mal->GeneralWrite(GeneralRequest(50, 0, 2097152).data(), data.data(), 2097152), 0u);
    std::vector<BYTE> back(2097152);
    ASSERT_EQ(mal->GeneralRead(GeneralRequest(50, 0, 2097152).data(), back.data(), 2097152), 0u);
    EXPECT_TRUE(back == data);
    // An odd size asks one byte more and gives the caller only its own.
    std::vector<BYTE> odd(3, 0xEE);
    // The vector holds exactly three bytes, so the extra byte must stay in the layer's own buffer.
    // The expected values are 8 * 7, 9 * 7 and 10 * 7: 56, 63 and 70.
    ASSERT_EQ(mal->GeneralRead(GeneralRequest(50, 8, 3).data(), odd.data(), 3), 0u);
    EXPECT_EQ(odd, Bytes(data.begin() + 8, data.begin() + 11));
    EXPECT_EQ(m_board->ProtocolErrors(), std::vector<std::string>());
    mal->ShutDown();
}

struct FailureCase
{
    const char* name;
    // Arms the fault on the board once it is attached, so that scanning and attaching are not hit
    // by it.
    std::function<void(SimBoard&)> fault;
    DWORD result;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExchangeFailures : public CommandLayer, public ::testing::WithParamInterface<FailureCase>
{
};

// A failed exchange detaches the board and marks it not connectable; the
// next command attaches it again and goes through.
TEST_P(ExchangeFailures, DetachTheBoardUntilTheNextCommand)
{
    const FailureCase& c = GetParam();
    auto mal = Connect();
    c.fault(*m_board);
    BYTE out[10];
    // The buffer is larger than the six bytes asked for and filled with a marker, so both a
    // partial reply and an overrun would be seen.
    std::memset(out, 0x5A, sizeof out);
    EXPECT_EQ(mal->GeneralRead(GeneralRequest(11, 2, 6).data(), out, 6), c.result);
    EXPECT_EQ(Bytes(out, out + 10), Bytes(10, 0x5A));  // nothing reached the caller
    EXPECT_EQ(mal->GetHAL()->IsAttached(), 0);
    EXPECT_EQ(m_dm->IsConnectable(0), 0);
    // Lifts the lasting silence of one case. The other faults need no undoing for the next read to
    // succeed.
    m_board->GoSilent(false);

    // Forgets the pauses of the first attach, so the 1000 ms found below must come from attaching
    // again.
    m_pauses.Clear();
    ASSERT_EQ(mal->GeneralRead(GeneralRequest(11, 2, 6).data(), out, 6), 0u);
    EXPECT_EQ(Bytes(out, out + 6), m_board->General(11, 2, 6));
    EXPECT_EQ(out[6], 0x5A);
    EXPECT_EQ(mal->GetHAL()->IsAttached(), 1);
    EXPECT_EQ(m_dm->IsConnectable(0), 1);
    // The board was prepared (its second of settling counted, not waited).
    const auto pauses = m_pauses.Pauses();
    EXPECT_NE(std::find(pauses.begin(), pauses.end(), 1000u), pauses.end());
    mal->ShutDown();
}

// Transfers are counted from the moment the fault is set: 1 is the write of the request, 2 the
// read of the reply. Silence and a reply of the wrong length give the same code as a failed read.
INSTANTIATE_TEST_SUITE_P(
    Faults, ExchangeFailures,
    ::testing::Values(
        FailureCase{"WriteFails", [](SimBoard& b) { b.FailTransfer(1); }, ZEM_MAL_STAGE_WRITE | ZEM_USB_E_WRITE},
        FailureCase{"ReadFails", [](SimBoard& b) { b.FailTransfer(2); }, ZEM_MAL_STAGE_READ | ZEM_USB_E_READ},
        FailureCase{"Silent", [](SimBoard& b) { b.GoSilent(true); }, ZEM_MAL_STAGE_READ | ZEM_USB_E_READ},
        FailureCase{"ReplyShort", [](SimBoard& b) { b.AnswerShort(1); }, ZEM_MAL_STAGE_READ | ZEM_USB_E_READ},
        FailureCase{"ReplyLong", [](SimBoard& b) { b.AnswerLong(2); }, ZEM_MAL_STAGE_READ | ZEM_USB_E_READ}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(CommandLayer, ALongerReplyNeverWritesPastTheCallersBuffer)
{
    // Replies of several packets at full speed, longer than asked by part of
    // a packet and by whole packets.
    auto mal = Connect(Board(false));
    // At 62 bytes of payload a packet, 130 bytes take 62 + 62 + 6. Three more still fit the last
    // packet, making it 9; 62 and 124 more add one and two packets nobody asked for.
    for (int extra : {3, 62, 124}) {
        SCOPED_TRACE(extra);
        WORD status = 0;
        // The previous round left the board detached. This command must come before the fault is
        // set, or the long reply would go to it instead of the read.
        ASSERT_EQ(mal->GetDeviceStatus(&status), 0u);  // attached (again)
        auto exact = std::make_unique<BYTE[]>(130);  // a heap block the reply must stay inside
        m_board->AnswerLong(extra);
        const DWORD r = mal->GeneralRead(GeneralRequest(11, 0, 130).data(), exact.get(), 130);
        // The mask keeps the stage and leaves the cause in the lower 16 bits open.
        EXPECT_EQ(r & 0xFFFF0000, ZEM_MAL_STAGE_READ);
        EXPECT_EQ(mal->GetHAL()->IsAttached(), 0);
        m_board->ClearLog();
    }
    mal->ShutDown();
}

TEST_F(CommandLayer, AnUnpluggedBoardIsAttachedAgainOnceItIsBack)
{
    auto mal = Connect();
    m_bus.Unplug("1-1");
    WORD status = 0;
    // The write finds the board gone.
    EXPECT_EQ(mal->GetDeviceStatus(&status), ZEM_MAL_STAGE_WRITE | ZEM_USB_E_WRITE);
    EXPECT_EQ(m_dm->IsConnectable(0), 0);
    // Still gone: the re-attach fails.
    EXPECT_EQ(mal->GetDeviceStatus(&status), ZEM_MAL_STAGE_ATTACH | ZEM_USB_E_ATTACH);
    // The same board object goes back in, so its MAC is the one attached before. The next test
    // plugs a different one.
    m_bus.Plug("1-1", m_board);
    EXPECT_EQ(mal->GetDeviceStatus(&status), 0u);
    EXPECT_EQ(status, 0x0002);
    EXPECT_EQ(m_dm->IsConnectable(0), 1);
    mal->ShutDown();
}

TEST_F(CommandLayer, ABoardThatComesBackWithAnotherMacIsRefusedAndLeftDetached)
{
    auto mal = Connect();
    m_bus.Unplug("1-1");
    WORD status = 0;
    EXPECT_NE(mal->GetDeviceStatus(&status), 0u);
    BoardSpec other = Board();
    other.mac = {0x00, 0x0A, 0x77, 0x77, 0x77, 0x77};
    auto stranger = Plug("1-1", other);
    stranger->ClearLog();
    // The attach is turned down with the argument stage, not with the attach stage that a missing
    // board gives.
    EXPECT_EQ(mal->GetDeviceStatus(&status), ZEM_MAL_STAGE_ARGUMENT);
    EXPECT_EQ(mal->GetHAL()->IsAttached(), 0);
    EXPECT_EQ(m_dm->IsConnectable(0), 0);
    // The stranger was asked who it is, never given the command.
    const auto ops = Opcodes(*stranger);
    // 0x0B is the opcode GetDeviceStatus sends.
    EXPECT_EQ(std::count(ops.begin(), ops.end(), 0x0B), 0);
    // Nor is it given the next one.
    EXPECT_EQ(mal->GetDeviceStatus(&status), ZEM_MAL_STAGE_ARGUMENT);
    EXPECT_EQ(mal->GetHAL()->IsAttached(), 0);
    mal->ShutDown();
}

TEST_F(CommandLayer, ALockHeldElsewhereTimesOut)
{
    auto mal = Connect();
    mal->SetLockEnable(1);
    // A timeout of zero makes the command give up at once instead of holding up the test.
    EXPECT_EQ(mal->SetLockTimeout(0), 0u);
    ASSERT_EQ(mal->GetHAL()->Lock(0), 0u);  // another command holds it
    WORD status = 0;
    // The lock is held by this same thread and is still refused, so code that holds it must not
    // call a command. The timeout code comes back as it is, without a stage.
    EXPECT_EQ(mal->GetDeviceStatus(&status), 0xEEEEEEEEu);
    EXPECT_TRUE(m_board->Commands().empty());
    mal->GetHAL()->UnLock();
    EXPECT_EQ(mal->GetDeviceStatus(&status), 0u);
    EXPECT_EQ(mal->GetHAL()->IsLocked(), 0u);

    // With the lock enabled, a port found detached is attached again by the
    // lock itself.
    mal->GetHAL()->DetachPort();
    EXPECT_EQ(mal->GetDeviceStatus(&status), 0u);
    mal->ShutDown();
}

TEST_F(CommandLayer, TheFpgaIdIsAskedOnceMoreAfterAFailure)
{
    auto mal = Connect();
    m_board->FailTransfer(2);  // the first reply is lost
    WORD id = 0;
    EXPECT_EQ(mal->GetFpgaId(&id, 2), 0u);
    // The lost reply detached the board; the second asking attached it again.
    const auto ops = Opcodes(*m_board);
    // Expected order: the first asking, the commands of the attach beginning with 0x01, then the
    // second asking. How many commands the attach takes is left open.
    ASSERT_GE(ops.size(), 3u);
    EXPECT_EQ(ops.front(), 0x63);
    EXPECT_EQ(ops[1], 0x01);
    EXPECT_EQ(ops.back(), 0x63);
    EXPECT_EQ(std::count(ops.begin(), ops.end(), 0x63), 2);
    const auto lines = LogLines(*mal->GetHAL()->GetLogObject());
    // Calling rfind with position 0 tests whether the line starts with the text.
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.rfind("GetFpgId::SendRecvPackets(*)", 0) == 0; }),
              lines.end());
    mal->ShutDown();
}

TEST_F(CommandLayer, TheMcsVersionComesFromTheEepromOfOlderBoards)
{
    struct
    {
        WORD eeprom;
        bool asksTheBoard;
    } cases[] = {{0x0105, false}, {0x0106, true}, {0x8105, false}, {0x8106, true}, {0xFFFF, false}, {0, false}};
    auto mal = Connect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eeprom);
        m_board->Edit([&](BoardSpec& s) {
            s.eeprom[116] = static_cast<std::uint8_t>(c.eeprom >> 8);
            s.eeprom[117] = static_cast<std::uint8_t>(c.eeprom);
        });
        // The edit changed only the board, so the HAL has to load the image again. The log is
        // cleared afterwards to keep that traffic out of the count.
        mal->GetHAL()->GetEEPROM()->LoadEEPROM(1);
        m_board->ClearLog();
        WORD version = 0;
        EXPECT_EQ(mal->GetMcsVersion(&version), 0u);
        // For 0x0106 and 0x8106 the result is 0x0107, which shows that it came from the board's
        // answer and not from the EEPROM.
        EXPECT_EQ(version, c.asksTheBoard ? 0x0107 : c.eeprom);
        EXPECT_EQ(Opcodes(*m_board), c.asksTheBoard ? std::vector<std::uint8_t>({0x81}) : std::vector<std::uint8_t>());
    }
    mal->ShutDown();
}

TEST_F(CommandLayer, TheOtherControllerIsAskedItsFpgaVersion)
{
    BoardSpec spec = OtherBoard();
    spec.productId = kAnalyzer;
    auto mal = Connect(spec);
    DWORD version = 0;
    EXPECT_EQ(mal->GetSpartanVer(&version), 0u);
    EXPECT_EQ(version, 0x00030201u);
    EXPECT_EQ(Opcodes(*m_board), std::vector<std::uint8_t>({0x53}));
    mal->ShutDown();
}

// A stream whose writes fail.
class BrokenBuffer : public std::streambuf
{
protected:
    // Reporting fewer characters than were given makes ostream::write set the stream's bad bit,
    // which is how a dump can notice the failure.
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
    int overflow(int) override { return traits_type::eof(); }
};

TEST_F(CommandLayer, DumpsCoverEveryEntryInBlocksOf64000)
{
    auto mal = Connect();
    // One block of 1,024,000 bytes; one entry more makes a second block.
    std::ostringstream one;
    // The end is inclusive: 0 to 63999 is 64000 entries of 16 bytes, or 1,024,000 bytes.
    ASSERT_EQ(mal->DumpMemory(&one, 0, 63999, 0, 0), 0u);
    EXPECT_EQ(one.str().size(), 1024000u);
    std::ostringstream two;
    m_board->ClearLog();
    ASSERT_EQ(mal->DumpMemory(&two, 0, 64000, 0, 0), 0u);
    ASSERT_EQ(two.str().size(), 1024016u);
    const auto commands = m_board->Commands();
    ASSERT_EQ(commands.size(), 2u);
    // Start and end of the second block, low byte first: 0x0000FA00 is 64000, and both are equal
    // because one entry is left.
    EXPECT_EQ(commands[1].data, Bytes({0x00, 0xFA, 0, 0, 0x00, 0xFA, 0, 0}));
    // Byte 5 of entry 64000, since 64000 * 16 + 5 is 1024005; it proves that the second block
    // carries on at the right address.
    EXPECT_EQ(static_cast<std::uint8_t>(two.str()[1024005]), SimBoard::MemoryByte(1024005));

    // The pattern generator's programs: every entry from start to end.
    m_board->Edit([](BoardSpec& s) {
        s.ptrnGenHost.resize(64001 * 4);
        std::iota(s.ptrnGenHost.begin(), s.ptrnGenHost.end(), 0);
    });
    m_board->ClearLog();
    std::ostringstream rows;
    ASSERT_EQ(mal->DumpPtrnGenHostProgram(&rows, 0, 64000, 4), 0u);
    EXPECT_EQ(rows.str().size(), 64001u * 4);
    // The last of 256004 bytes has the value 256003 modulo 256, which is 3.
    EXPECT_EQ(static_cast<std::uint8_t>(rows.str().back()), static_cast<std::uint8_t>(64001 * 4 - 1));
    EXPECT_EQ(m_board->Commands().size(), 2u);
    std::ostringstream single;
    ASSERT_EQ(mal->DumpPtrnGenHostProgram(&single, 7, 7, 4), 0u);
    // Row 7 begins at byte 7 * 4 = 28, or 0x1C. An equal start and end give one row.
    EXPECT_EQ(single.str(), std::string("\x1C\x1D\x1E\x1F"));

    // A stream that takes nothing.
    BrokenBuffer broken;
    std::ostream out(&broken);
    EXPECT_EQ(mal->DumpMemory(&out, 0, 3, 0, 0), ZEM_MAL_STAGE_DUMP_OUTPUT);
    // A new stream, because the failed write left the first one in a bad state; this dump has to
    // fail by its own write.
    std::ostream rowsOut(&broken);
    EXPECT_EQ(mal->DumpPtrnGenDeviceProgram(&rowsOut, 0, 1, 4), ZEM_MAL_STAGE_DUMP_OUTPUT);
    EXPECT_EQ(m_board->ProtocolErrors(), std::vector<std::string>());
    mal->ShutDown();
}

TEST_F(CommandLayer, ADumpSizeAboveTheDumpBufferIsRefused)
{
    auto mal = Connect();
    // One byte more than the buffer holds. The size comes from the board, so it has to be checked
    // before any data is asked for.
    m_board->Edit([](BoardSpec& s) { s.realDumpSize = CZEMMAL::kDumpBufferSize + 1; });
    std::ostringstream out;
    EXPECT_EQ(mal->DumpMemory(&out, 0, 100, 1, 0), ZEM_MAL_STAGE_PARSE | ZEM_MAL_E_DUMP_SIZE);
    EXPECT_EQ(Opcodes(*m_board), std::vector<std::uint8_t>({0x55}));
    EXPECT_TRUE(out.str().empty());
    // The largest one passes.
    m_board->Edit([](BoardSpec& s) { s.realDumpSize = CZEMMAL::kDumpBufferSize; });
    EXPECT_EQ(mal->DumpMemory(&out, 0, 100, 1, 0), 0u);
    EXPECT_EQ(out.str().size(), CZEMMAL::kDumpBufferSize);
    mal->ShutDown();
}

TEST_F(CommandLayer, TheExerciserMustEchoTheAddress)
{
    auto mal = Connect();
    m_board->EchoWrongAddress(true);
    BYTE data = 0x11;
    // The exchange itself went through, so the result is the operation's stage alone, and the
    // caller's byte stays as it was.
    EXPECT_EQ(mal->ExReadSingleData(0x40, &data), ZEM_MAL_STAGE_EX_READ_SINGLE);
    EXPECT_EQ(data, 0x11);
    BYTE burst[300];
    std::memset(burst, 0x22, sizeof burst);
    EXPECT_EQ(mal->ExReadBurstData(0x40, burst, 300), ZEM_MAL_STAGE_EX_READ_BURST);
    EXPECT_EQ(burst[0], 0x22);
    // One command for the single read and one for the burst.
    EXPECT_EQ(m_board->Commands().size(), 2u);  // the first block ended the loop
    m_board->EchoWrongAddress(false);
    // An odd burst read asks the board's whole reply and keeps its own part.
    burst[61] = 0x33;
    ASSERT_EQ(mal->ExReadBurstData(0x40, burst, 61), 0u);
    // The last byte asked for has index 60; index 61 holds a marker that the reply must not
    // overwrite.
    EXPECT_EQ(burst[60], m_board->Spec().exerciserMemory[0x40 + 60]);
    EXPECT_EQ(burst[61], 0x33);
    // A failed exchange carries the operation's stage.
    m_board->FailTransfer(1);
    EXPECT_EQ(mal->ExWriteSingleData(0x40, 1), ZEM_MAL_STAGE_EX_WRITE_SINGLE | ZEM_MAL_STAGE_WRITE | ZEM_USB_E_WRITE);
    WORD status = 0;
    // Without this the next fault would hit the first transfer of the attach instead of the burst
    // write.
    ASSERT_EQ(mal->GetDeviceStatus(&status), 0u);  // attached again
    m_board->FailTransfer(1);
    EXPECT_EQ(mal->ExWriteBurstData(0x40, burst, 3), ZEM_MAL_STAGE_EX_WRITE_BURST | ZEM_MAL_STAGE_WRITE | ZEM_USB_E_WRITE);
    EXPECT_EQ(m_board->ProtocolErrors(), std::vector<std::string>());
    mal->ShutDown();
}

TEST_F(CommandLayer, AnFpgaFileIsLoadedByItsRange)
{
    auto mal = Connect();
    std::string file(300, '\0');
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<char>(i);
    const std::string path = m_temp.Write("board.bit", file);
    // The start is included and the end is not: bytes 100 to 249, 150 in all, go to slot 1 for
    // index 2.
    ASSERT_EQ(mal->LoadFpga(path.c_str(), nullptr, 100, 250, 2), 0u);
    EXPECT_EQ(m_board->Spec().fpga[1], Bytes(file.begin() + 100, file.begin() + 250));
    // A missing file, and a range past the file's end, send nothing.
    m_board->ClearLog();
    EXPECT_EQ(mal->LoadFpga(m_temp.Path("none.bit").c_str(), nullptr, 0, 10, 1), ZEM_MAL_STAGE_FPGA_FILE);
    // The file has 300 bytes. A range ending at 400 is refused whole rather than cut to the 100
    // bytes that exist.
    EXPECT_EQ(mal->LoadFpga(path.c_str(), nullptr, 200, 400, 1), ZEM_MAL_STAGE_FPGA_FILE);
    EXPECT_TRUE(m_board->Commands().empty());
    mal->ShutDown();
}

TEST_F(CommandLayer, RawTransfersGoStraightToTheTransport)
{
    auto mal = Connect();
    BYTE request[2] = {0x0B, 0x02};
    DWORD done = 0;
    ASSERT_EQ(mal->HugeWrite(request, 2, &done), 0u);
    EXPECT_EQ(done, 2u);
    BYTE reply[4] = {};
    // Writing and reading are separate steps here, so the caller must fetch the reply to its own
    // request. The last two bytes are the status 0x0002, low byte first.
    ASSERT_EQ(mal->HugeRead(reply, 4, &done), 0u);
    EXPECT_EQ(done, 4u);
    EXPECT_EQ(Bytes(reply, reply + 4), Bytes({0x0B, 0x00, 0x02, 0x00}));
    // Only remote boards check files.
    int result = 7;
    EXPECT_EQ(mal->CheckBinFile(nullptr, nullptr, 0, 0, nullptr, &result), 0u);
    EXPECT_EQ(result, 7);
    mal->ShutDown();
}

TEST_F(CommandLayer, AParallelPortBoardAttachesButCarriesNoCommandPackets)
{
    m_ports.Connect(1, boardsim::EppBoardSpec{0xA8, boardsim::Handshake::First});
    CZEMDeviceManager* dm = Manager(ZEM_PORT_EPP);
    // The scan returns three entries although the test connects one board.
    ASSERT_EQ(dm->ScanDevices(), 3);
    CZEMMAL mal;
    ASSERT_EQ(mal.Initialize(0, 0), 0u);
    dm->SetMAL(0, &mal);
    ASSERT_EQ(mal.AttachDevice(1), 0u);
    EXPECT_EQ(mal.IsAttached(), 1);
    EXPECT_EQ(mal.GetHAL()->GetProductId(), kParallelBoard);
    m_ports.ClearLog();
    WORD status = 0;
    EXPECT_EQ(mal.GetDeviceStatus(&status), ZEM_MAL_STAGE_WRITE | ZEM_MAL_E_NO_BUFFERS);
    EXPECT_TRUE(m_ports.DataWrites(1).empty());
    // Being refused for want of buffers does not detach the board, unlike a failed USB exchange.
    EXPECT_EQ(mal.IsAttached(), 1);
    EXPECT_EQ(mal.DetachDevice(), 0u);
    EXPECT_FALSE(m_ports.IsOpen(1));
    mal.ShutDown();
}

TEST_F(CommandLayer, CommandsFromTwoThreadsTakeTurnsUnderTheLock)
{
    auto mal = Connect();
    mal->GetHAL()->GetLogObject()->DisableLog();  // a log belongs to one thread
    mal->SetLockEnable(1);
    // Waiting without limit keeps a slow turn of the other thread from ending in the timeout code.
    mal->SetLockTimeout(INFINITE);
    // Starts at a failing value, so a thread that stored no result would be noticed. Each thread
    // writes its own element, and they are read after both joins.
    std::vector<DWORD> results(2, 1);
    auto run = [&](int who) {
        DWORD r = 0;
        // Stops at the first failure, so that its code is the one kept.
        for (int i = 0; i < 20 && r == 0; ++i) {
            BYTE out[6];
            r = mal->GeneralRead(GeneralRequest(11, 0, 6).data(), out, 6);
        }
        results[static_cast<size_t>(who)] = r;
    };
    std::thread first(run, 0);
    std::thread second(run, 1);
    first.join();
    second.join();
    EXPECT_EQ(results, std::vector<DWORD>({0, 0}));
    // Packets of two commands mixed together would show up here even if both threads got replies.
    EXPECT_EQ(m_board->ProtocolErrors(), std::vector<std::string>());
    mal->ShutDown();
}

} // namespace
