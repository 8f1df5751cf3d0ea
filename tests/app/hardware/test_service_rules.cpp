// What the hardware panel's service dialogs do below their windows: the
// field texts, each chip dialog's "&Dump" and "&Program" against the
// simulated board, the register dialog's files, listing and transfers,
// and the General Settings word.
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwInterface.h"
#include "app/hardware/ServiceRules.h"

#include "HwTestSupport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace hwtest;
using boardsim::BoardCore;

// Drives the service functions behind the hardware dialogs and checks their texts, files and board
// traffic. The text tests need no board. The others use the ServiceBoard fixture, which connects a
// CAnalyzerHardware to a simulated board: a test runs a dump, program or transfer and then takes
// the board's access log as lines of text. The small helpers build the expected lines, so whole
// sequences of reads can be compared. Taking the log through the fixture also empties it, so a
// later check sees only newer traffic.
std::string R(int group, int address)
{
    return "read (" + std::to_string(group) + ", " + std::to_string(address) + ") 1";
}

// One line per byte at rising addresses: Rs(4, 140) stands for reads of (4, 140) to (4, 143).
Lines Rs(int group, int first, int bytes = 4)
{
    Lines lines;
    for (int i = 0; i < bytes; ++i)
        lines.push_back(R(group, first + i));
    return lines;
}

Lines Cat(std::initializer_list<Lines> parts)
{
    Lines all;
    for (const Lines& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::string ReadText(const std::string& path)
{
    // Binary mode keeps line ends as they were written, so sizes and offsets can be compared
    // exactly.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ServiceTexts, HexadecimalFieldsAreLowerCaseAndCutToTheirDigits)
{
    struct Case
    {
        // Too few digits keep the low end of the value, so 0x133 in two digits is 33; too many are
        // filled with zeros on the left.
        DWORD value;
        int digits;
        const char* text;
    } cases[] = {
        {0x133, 2, "33"}, {0xAB, 8, "000000ab"}, {0xFFFFFFFF, 4, "ffff"}, {0x1234ABCD, 8, "1234abcd"}, {5, 10, "0000000005"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(service::HexText(c.value, c.digits), c.text) << c.value;
    EXPECT_EQ(service::BinText(0x1A5, 8), "10100101");
    EXPECT_EQ(service::ParseHex("00Ab"), 0xABu);
    EXPECT_EQ(service::ParseBin("0101"), 5u);
    // The run word is shown as 24 binary digits, highest bit first: 0x800021 has bits 23, 5 and 0
    // set.
    EXPECT_EQ(service::RunWordText(0x800021), "100000000000000000100001");
}

TEST(ServiceTexts, RegisterDialogFileAndListing)
{
    std::vector<BYTE> bytes;
    // 17 bytes are one more than a listing row of sixteen holds, which forces a second row with a
    // single byte in it.
    for (int i = 0; i < 0x11; ++i)
        bytes.push_back(static_cast<BYTE>(0xA0 + i));
    const std::string file = service::FileText(bytes);
    EXPECT_EQ(file.size(), 34u);
    EXPECT_EQ(file.substr(0, 6), "A0A1A2");
    EXPECT_EQ(file.substr(32), "B0");
    const std::string listing = service::Listing(bytes);
    EXPECT_EQ(listing.substr(0, 15), "\r\n0000       a0");
    // The listing opens with a line break of its own; searching from index 2 skips it and finds
    // the start of the second row.
    const size_t second = listing.find("\r\n", 2);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(listing.substr(second), "\r\n0010       b0  ");
    EXPECT_EQ(listing.find("\r\n", second + 2), std::string::npos);

    // Two characters a byte, a last single one a byte of its own.
    EXPECT_EQ(service::BytesFromText("A0B"), std::vector<BYTE>({0xA0, 0x0B}));
    EXPECT_EQ(service::BytesFromText(file), bytes);
    EXPECT_TRUE(service::BytesFromText("").empty());
}

TEST(ServiceTexts, SelfTestBitstreamsByBoardTypeAndVariant)
{
    // The first argument picks the board type and the second the variant. A pair without a
    // bitstream gives an empty name, not an error.
    EXPECT_EQ(service::SelfTestBitstream(0, 2), "QELT15B4TST.bpf");
    EXPECT_EQ(service::SelfTestBitstream(1, 2), "QELT20B3TST.bpf");
    EXPECT_EQ(service::SelfTestBitstream(2, 0), "QELT30B2TST.bpf");
    EXPECT_EQ(service::SelfTestBitstream(3, 1), "QELT30B3TST.bpf");
    EXPECT_EQ(service::SelfTestBitstream(3, 3), "");
    EXPECT_EQ(service::SelfTestBitstream(4, 0), "");
    // The folder may come with or without its closing slash; one is added only where it is absent.
    EXPECT_EQ(service::DefaultOutFile("/home/u/data/"), "/home/u/data/TestOutFile.txt");
    EXPECT_EQ(service::DefaultInFile("/home/u/data"), "/home/u/data/TestInFile.txt");
}

// --- against the simulated board -----------------------------------------------------------

class ServiceBoard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(board.Ready());
        hw.SetInterface(&board.Interface());
        hw.SetHost(nullptr, &board.Clock());
        hw.SetSimulationMode(FALSE);
        // Drops whatever the setup itself put in the log, so a test starts from an empty one.
        Core().ClearLog();
    }
    BoardCore& Core() { return board.Core(); }
    Lines Log()
    {
        Lines lines;
        for (const BoardCore::Access& a : Core().Log()) {
            BoardCore::Access shown = a;
            // Reads are shown with a count of 1 whatever their size, to match the lines R builds.
            // Writes are described as they were logged.
            if (a.op == BoardCore::Op::Read)
                shown.count = 1;
            lines.push_back(BoardCore::Describe(shown));
        }
        Core().ClearLog();
        return lines;
    }

    // The board is declared before hw, so it is destroyed after it and outlives the object that
    // was given its interface and clock.
    UsbBoard board;
    CAnalyzerHardware hw;
    testsupport::TempFolder folder;
};

TEST_F(ServiceBoard, Port1DialogRefreshReadsThePostTriggerRegistersAroundCommand165)
{
    // -2 is none of the results expected below (0, 1, or -1 after a failure), so a call that left
    // the variable alone would be noticed.
    int triggered = -2;
    ASSERT_TRUE(service::Port1Refresh(hw, triggered));
    const Lines log = Log();
    const Lines reads = Rs(4, 140);
    // The status is read however the wire asks for it; the command and the
    // registers around it are fixed.
    ASSERT_GE(log.size(), 9u);
    EXPECT_EQ(Lines(log.begin(), log.begin() + 4), reads);
    const auto command = std::find(log.begin(), log.end(), "command 165");
    ASSERT_NE(command, log.end());
    EXPECT_EQ(Lines(command + 1, command + 5), reads);
    EXPECT_TRUE(triggered == 0 || triggered == 1);

    ASSERT_TRUE(service::Port1Open(hw, triggered));
    const Lines open = Log();
    // The first eight lines are the four registers read twice, so opening adds a pass ahead of the
    // one a refresh starts with.
    EXPECT_EQ(Lines(open.begin(), open.begin() + 8), Cat({reads, reads}));

    // A failed read ends the refresh there.
    Core().FailAccess(2);
    EXPECT_FALSE(service::Port1Refresh(hw, triggered));
    EXPECT_EQ(triggered, -1);
    const Lines failed = Log();
    EXPECT_EQ(std::count(failed.begin(), failed.end(), "command 165"), 0);
}

TEST_F(ServiceBoard, Port1ProgramWritesThePeMaskInvertedAsRunsDo)
{
    hw.GetPort1Chip().SetPeMask(0x00F0);
    int triggered = 0;
    ASSERT_TRUE(service::Port1Program(hw, triggered));
    const Lines log = Log();
    ASSERT_GE(log.size(), 2u);
    // The inverse of 0x00F0 is 0xFF0F, sent low byte first: 0F to address 2, then FF to address 3.
    EXPECT_EQ(log[0], "write (10, 2) 0F");
    EXPECT_EQ(log[1], "write (10, 3) FF");
    // Then the read-back of the window registers.
    EXPECT_NE(std::find(log.begin(), log.end(), R(4, 136)), log.end());
}

TEST_F(ServiceBoard, ChipDumpsFillTheShadowsTheDialogsShow)
{
    Core().Poke(5, 0, {0x01, 0x02, 0x03, 0x00});
    ASSERT_TRUE(service::Chip2Dump(hw));
    const service::SChip2Texts chip2 = service::Chip2Texts(hw);
    EXPECT_EQ(chip2.count[4], "00000000");
    EXPECT_EQ(chip2.count[5], "00000000");
    // The text must agree with the shadow value the dump filled, written as eight hexadecimal
    // digits.
    EXPECT_EQ(chip2.count[0], service::HexText(hw.GetChip2().GetCount(0), 8));
    EXPECT_FALSE(Log().empty());

    hw.GetChip2().SetInterval(100);
    ASSERT_TRUE(service::Chip2Program(hw));
    const Lines program = Log();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.back(), "write (5, 63) 00");

    hw.GetPort2Chip().SetTriggerAddress(0x12345);
    ASSERT_TRUE(service::Port2Program(hw));
    EXPECT_FALSE(Log().empty());
    ASSERT_TRUE(service::TimingDump(hw));
    EXPECT_FALSE(Log().empty());
    ASSERT_TRUE(service::InrushProgram(hw));
    const Lines inrush = Log();
    ASSERT_FALSE(inrush.empty());
    EXPECT_EQ(inrush[0], "write (17, 0) 00");
    const service::SInrushLabels labels = service::InrushLabels(hw);
    EXPECT_NE(labels.inrush.find("Inrush Current Is"), std::string::npos);
}

// In simulation the calls succeed without a single board access. The trigger state comes back as
// 0, and the trigger address set beforehand stays 0x77 because nothing is read over it.
TEST_F(ServiceBoard, InSimulationTheDialogsShowTheShadowsAndLeaveTheBoard)
{
    hw.SetSimulationMode(TRUE);
    hw.GetPort1Chip().SetTriggerAddress(0x77);
    int triggered = -2;
    EXPECT_TRUE(service::Port1Open(hw, triggered));
    EXPECT_TRUE(service::Port1Program(hw, triggered));
    EXPECT_TRUE(service::Port2Dump(hw));
    EXPECT_TRUE(service::TimingProgram(hw));
    EXPECT_EQ(triggered, 0);
    EXPECT_EQ(hw.GetPort1Chip().GetTriggerAddress(), 0x77u);
    EXPECT_TRUE(Log().empty());
}

TEST_F(ServiceBoard, RegisterReadWritesTheFileAndTheListingThatWriteSendsBack)
{
    Bytes memory;
    for (int i = 0; i < 0x11; ++i)
        memory.push_back(static_cast<std::uint8_t>(0x30 + i));
    Core().SetMemory(3, 0x40, memory);
    const std::string in = folder.Path("in.txt");
    std::string listing;
    ASSERT_EQ(service::ReadMemoryToFile(&board.Interface(), 3, 0x40, 0x11, in, listing), "");
    const std::string text = ReadText(in);
    EXPECT_EQ(text.size(), 34u);
    EXPECT_EQ(text.substr(0, 4), "3031");
    // Row offsets count from the start of the data, not from the address read. Byte 16 is 0x30 +
    // 16 = 0x40, so it opens row 0010 although the read began at address 0x40.
    EXPECT_NE(listing.find("\r\n0010       40  "), std::string::npos);

    // The file read goes back to consecutive registers from Addr on.
    Core().ClearLog();
    ASSERT_EQ(service::WriteFileToRegisters(&board.Interface(), 11, 0x20, in), "");
    std::uint8_t back[0x11] = {};
    // Peek looks at the board's registers directly, so the check does not depend on the read
    // functions under test.
    Core().Peek(11, 0x20, back, sizeof back);
    EXPECT_EQ(Bytes(back, back + sizeof back), memory);

    // A three-character file gives two bytes.
    const std::string three = folder.Write("three.txt", "A5C");
    ASSERT_EQ(service::WriteFileToRegisters(&board.Interface(), 11, 0x40, three), "");
    std::uint8_t two[2] = {};
    Core().Peek(11, 0x40, two, 2);
    EXPECT_EQ(two[0], 0xA5);
    EXPECT_EQ(two[1], 0x0C);
}

TEST_F(ServiceBoard, RegisterWriteRefusesMissingAndOversizedFilesWithoutWriting)
{
    EXPECT_EQ(service::WriteFileToRegisters(&board.Interface(), 11, 0, folder.Path("missing.txt")), "Can not Open File");
    // A file of exactly the limit must pass and one character more must be refused, so an error by
    // one in the comparison shows on either side.
    const std::string limit = folder.Write("limit.txt", std::string(service::kMaxOutFileBytes, '0'));
    const std::string over = folder.Write("over.txt", std::string(service::kMaxOutFileBytes + 1, '0'));
    Core().ClearLog();
    const std::string message = service::WriteFileToRegisters(&board.Interface(), 11, 0, over);
    // The message names the size of the refused file, 2000001, which is the limit of 2000000 plus
    // one.
    EXPECT_NE(message.find("2000001"), std::string::npos) << message;
    EXPECT_NE(message.find("nothing was written"), std::string::npos) << message;
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(service::WriteFileToRegisters(&board.Interface(), 4, 0, limit), "");
    const auto written = Core().Log();
    // Two characters make one byte and each byte is a write of its own, so the limit file gives
    // half as many writes as it has characters. The fixture's Log() call above emptied the log, so
    // none come from earlier steps.
    EXPECT_EQ(std::count_if(written.begin(), written.end(),
                            [](const BoardCore::Access& a) { return a.op == BoardCore::Op::Write; }),
              static_cast<long>(service::kMaxOutFileBytes / 2));

    Core().FailAccess(1);
    EXPECT_EQ(service::WriteFileToRegisters(&board.Interface(), 11, 0, folder.Write("b.txt", "01")), "Can not write Data");
    std::string listing;
    // The folders in this path do not exist. The read does not create them, and the failure is
    // reported as one of the file, not of the board.
    EXPECT_EQ(service::ReadMemoryToFile(&board.Interface(), 3, 0, 4, folder.Path("no/such/x.txt"), listing),
              "Can not Create File");
    Core().StopAnswering(true);
    EXPECT_EQ(service::ReadMemoryToFile(&board.Interface(), 3, 0, 4, folder.Path("x.txt"), listing), "Can not Read Data");
}

TEST_F(ServiceBoard, GeneralSettingsDumpShowsTheBoardsWordAgain)
{
    // The first argument selects the bits to change and the second gives their new values. Only
    // the word kept in hw changes; the board sees nothing until WriteRunControl, as the empty log
    // shows.
    hw.SetRunBits(service::kExternalClockBit, service::kExternalClockBit);
    EXPECT_EQ(hw.GetRunControlWord() & service::kExternalClockBit, service::kExternalClockBit);
    EXPECT_TRUE(Log().empty());
    ASSERT_TRUE(hw.ReadRunControlWord());
    // The board never received the bit, so reading its word back from the three registers drops it
    // again.
    EXPECT_EQ(hw.GetRunControlWord() & service::kExternalClockBit, 0u);
    EXPECT_EQ(Log(), Lines({R(4, 148), R(4, 149), R(4, 150)}));
    hw.SetRunBits(service::kDeviceBit | service::kFullSpeedBit, service::kDeviceBit | service::kFullSpeedBit);
    ASSERT_TRUE(hw.WriteRunControl());
    const Lines log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "write (15, 0) 12");
}

TEST_F(ServiceBoard, SelfTestFpgaLoadsTheExpansionMemoryOnlyWhenAModuleIsFitted)
{
    std::filesystem::create_directories(folder.Path("UMem"));
    folder.Write("UMem/umem.bpf", std::string(2000, 'u'));
    // The expansion memory's image is looked up under this folder, in UMem, while the board's own
    // bitstream is passed by its path.
    board.Host().systemDataDir = (folder.Root() + "/").c_str();
    const std::string bitstream = folder.Write("QELT30B2TST.bpf", std::string(3000, 'b'));
    // Code 3 stands for no module and code 0 for a fitted one. The empty case runs first, since an
    // image loaded for the other could otherwise still be in the simulated board.
    for (std::uint8_t code : {3, 0}) {
        SCOPED_TRACE(int(code));
        Core().Edit([code](boardsim::CoreSpec& spec) { spec.moduleCode = code; });
        Core().Poke(26, 1, {0x01});  // the expansion memory is ready
        // Clears the whole run word, so whatever is set after the load was set by the load itself.
        hw.SetRunBits(0xFFFFFFFF, 0);
        Log();
        EXPECT_TRUE(service::LoadSelfTestFpga(hw, bitstream));
        const bool expansion = code != 3;
        EXPECT_EQ(!Core().ExpansionBitstream().empty(), expansion);
        EXPECT_EQ(Core().BoardBitstream().size(), 3000u);
        // Bit 0x100 is the lowest bit of the word's second byte, which is why the log shows it as
        // 01 written to address 1 of group 15.
        EXPECT_EQ(hw.GetRunControlWord(), expansion ? 0x100u : 0u);
        const Lines log = Log();
        EXPECT_EQ(std::find(log.begin(), log.end(), "write (15, 1) 01") != log.end(), expansion);
    }
    // The empty name of variant 3: only the folder goes to the load, which
    // fails.
    EXPECT_FALSE(service::LoadSelfTestFpga(hw, folder.Root() + "/" + service::SelfTestBitstream(3, 3)));
}

} // namespace
