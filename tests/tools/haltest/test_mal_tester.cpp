// The MAL tester's work on a board's command layer: each button's call,
// what it sends and shows, the checks made before a call, the two FPGA
// image styles and the firmware loads.
#include "BoardLab.h"

#include "tools/haltest/HexText.h"
#include "tools/haltest/MalTester.h"

#include "support/TempFolder.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <numeric>

namespace {

using namespace brenlowtest;
using brenlow::CMalTester;

TEST(MalTesterTexts, FieldReadingsAndImageStyles)
{
    // One or two digits are the byte itself. With more digits the byte is the upper half of the
    // 16-bit value: "123" is 0x0123 and gives 01, not 12.
    struct Reading
    {
        const char* text;
        DWORD value;
        BYTE byte;
    };
    const Reading readings[] = {
        {"", 0, 0x00}, {"1", 0x0001, 0x01}, {"5", 0x0005, 0x05}, {"A7", 0x00A7, 0xA7},
        {"123", 0x0123, 0x01}, {"1f90", 0x1F90, 0x1F}, {"FFFF", 0xFFFF, 0xFF},
    };
    for (const Reading& r : readings) {
        EXPECT_EQ(brenlow::ValueReading(r.text), r.value) << r.text;
        EXPECT_EQ(brenlow::ByteReading(r.text), r.byte) << r.text;
    }
    // Six digits send three bytes and five zero bytes; a lone last digit
    // is no pair.
    EXPECT_EQ(brenlow::ConfigurationBytes("0102A3"), Bytes({0x01, 0x02, 0xA3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(brenlow::ConfigurationBytes("0102A"), Bytes({0x01, 0x02, 0, 0, 0, 0, 0, 0}));
    // Eight bytes are the limit; the pairs 88 and 99 are left out.
    EXPECT_EQ(brenlow::ConfigurationBytes("00112233445566778899"), Bytes({0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}));

    // KWT: the 128-byte header skipped unless bypassed; shorter files load
    // nothing.
    Bytes file(1000);
    // Each of the first 256 bytes holds its own position, so a first byte of 128 proves that
    // exactly the header was skipped. 1000 - 128 leaves 872.
    std::iota(file.begin(), file.end(), 0);
    EXPECT_EQ(brenlow::KwtImage(file, false)->size(), 872u);
    EXPECT_EQ(brenlow::KwtImage(file, false)->front(), 128);
    EXPECT_EQ(brenlow::KwtImage(file, true)->size(), 1000u);
    // One byte short of the header gives no image at all, which is different from an empty image.
    // With the header bypassed the same 127 bytes are accepted.
    EXPECT_FALSE(brenlow::KwtImage(Bytes(127), false));
    EXPECT_EQ(brenlow::KwtImage(Bytes(127), true)->size(), 127u);

    // QNV: each byte's bits reversed.
    for (const auto& [in, out] : {std::pair{0x01, 0x80}, std::pair{0x0F, 0xF0}, std::pair{0xC3, 0xC3},
                                  std::pair{0x00, 0x00}, std::pair{0x12, 0x48}})
        EXPECT_EQ(brenlow::ReverseBits(static_cast<BYTE>(in)), out) << in;
    // The bits turn round within each byte, while the bytes keep their order: 0x01 becomes 0x80
    // and stays in front.
    EXPECT_EQ(brenlow::QnvImage(Bytes{0x01, 0x0F, 0xC3}), Bytes({0x80, 0xF0, 0xC3}));
}

class MalTester : public UsbBoardLab
{
protected:
    // Each tester works on the fixture's one command layer, and its dump goes into the test's
    // temporary folder.
    CMalTester Tester() { return CMalTester(*m_mal, m_temp.Path("DumpTest.dmp")); }
};

TEST_F(MalTester, EachButtonCallsItsCommandAndShowsItsCode)
{
    // The board's values are set before the tester is made, since the tester already asks for data
    // when it is constructed.
    m_board->Edit([](boardsim::BoardSpec& s) {
        s.deviceStatus = 0x0001;  // running, not triggered
        s.fpgaId = {0x1234, 0x0042};
    });
    CMalTester t = Tester();
    // No button has been pressed yet, so the product id was filled in by the constructor.
    EXPECT_EQ(t.fields.productId, "0210");
    // The check receives both the fields and the board's own state, so a row can test what is
    // shown, what was sent, or both. It may be null.
    struct Row
    {
        const char* name;
        std::function<void(CMalTester&)> press;
        const char* status;
        std::function<void(const CMalTester&, const boardsim::BoardSpec&)> check;
    };
    // One tester and one board serve all rows, so their order matters. "Config" reads the board's
    // first values before "Set config" replaces them, and "Read single" depends on the address and
    // the byte left by "Write single".
    const Row rows[] = {
        {"Startup", [](CMalTester& m) { m.StartupRequest(); }, "ZEMMAL StartupReq Error Code = 0",
         [](const CMalTester& m, const boardsim::BoardSpec&) {
             EXPECT_EQ(m.fields.boardId, "21");
             EXPECT_EQ(m.fields.mac, "000A0000000A");
         }},
        {"Status", [](CMalTester& m) { m.GetDeviceStatus(); }, "ZEMMAL Get Device Status Error Code = 0",
         [](const CMalTester& m, const boardsim::BoardSpec&) {
             EXPECT_EQ(m.fields.running, "Yes");
             EXPECT_EQ(m.fields.triggered, "No");
         }},
        {"Config", [](CMalTester& m) { m.GetDeviceConfig(); }, "ZEMMAL Get Device Config Error Code = 0",
         [](const CMalTester& m, const boardsim::BoardSpec&) {
             EXPECT_EQ(m.fields.configWord, "1234");
             EXPECT_EQ(m.fields.configBytes, "0102030405060708");
         }},
        {"Set config",
         [](CMalTester& m) {
             m.fields.configWord = "1";
             m.fields.configBytes = "AABBCC";
             m.SetDeviceConfig();
         },
         "ZEMMAL Set Device Config Error Code = 0",
         [](const CMalTester&, const boardsim::BoardSpec& s) {
             // The word goes out with its low byte first, so "1" becomes 01 00. The three typed
             // bytes follow, filled up with zeros to eight.
             EXPECT_EQ(Bytes(s.deviceConfig.begin(), s.deviceConfig.end()),
                       Bytes({0x01, 0x00, 0xAA, 0xBB, 0xCC, 0, 0, 0, 0, 0}));
         }},
        {"Memory setting",
         [](CMalTester& m) {
             // These two fields are decimal, unlike the configuration fields. 1000 is 0x03E8 and
             // leaves as E8 03 00 00, low byte first in four bytes; 200 is C8.
             m.fields.bufferSize = "1000";
             m.fields.postTrigSize = "200";
             m.SetMemorySetting();
         },
         "ZEMMAL Set Memory Setting Error Code = 0",
         [](const CMalTester&, const boardsim::BoardSpec& s) {
             EXPECT_EQ(Bytes(s.memorySetting.begin(), s.memorySetting.end()), Bytes({0xE8, 0x03, 0, 0, 0xC8, 0, 0, 0}));
         }},
        {"Virtex 2", [](CMalTester& m) { m.EnableVirtex(2); }, "ZEMMAL Enable Virtex #2 Error Code = 0",
         [](const CMalTester& m, const boardsim::BoardSpec& s) {
             // The bus number goes into the second byte of the setting: 2 selects the second
             // Virtex, and disabling the bus puts 0 there.
             EXPECT_EQ(m.fields.virtexBus, "Virtex #2 was Enabled.");
             EXPECT_EQ(s.virtexBus[1], 2);
         }},
        {"Virtex off", [](CMalTester& m) { m.DisableVirtexBus(); }, "ZEMMAL Disable Virtex Error Code = 0",
         [](const CMalTester& m, const boardsim::BoardSpec& s) {
             EXPECT_EQ(m.fields.virtexBus, "Virtex Bus was Disabled.");
             EXPECT_EQ(s.virtexBus[1], 0);
         }},
        {"Get FPGA id 2",
         [](CMalTester& m) {
             // The index counts from 1, so 2 reads the second entry, 0x0042. The id is shown in
             // decimal, hence "66".
             m.fields.fpgaIndex = "2";
             m.GetFpgaId();
         },
         "ZEMMAL Get Fpga Id Error Code = 0",
         [](const CMalTester& m, const boardsim::BoardSpec&) { EXPECT_EQ(m.fields.fpgaId, "66"); }},
        {"Set FPGA id 1",
         [](CMalTester& m) {
             m.fields.fpgaIndex = "1";
             // The id is typed in decimal as well: 4660 is 0x1234.
             m.fields.fpgaId = "4660";
             m.SetFpgaId();
         },
         "ZEMMAL Set Fpga Id Error Code = 0",
         [](const CMalTester&, const boardsim::BoardSpec& s) { EXPECT_EQ(s.fpgaId[0], 0x1234); }},
        {"Write single",
         [](CMalTester& m) {
             // Address and data are hexadecimal here. The lower-case "a7" is accepted and comes
             // back as "A7" in the next row.
             m.fields.address = "5";
             m.fields.data = "a7";
             m.WriteSingleData();
         },
         "ZEMMAL Write Single Data Error Code = 0",
         [](const CMalTester&, const boardsim::BoardSpec& s) { EXPECT_EQ(s.exerciserMemory[5], 0xA7); }},
        {"Read single",
         [](CMalTester& m) {
             // The field is emptied first, so the value it shows afterwards must have come from
             // the board. The address is still 5 from the row before.
             m.fields.data = "";
             m.ReadSingleData();
         },
         "ZEMMAL Read Single Data Error Code = 0",
         [](const CMalTester& m, const boardsim::BoardSpec&) { EXPECT_EQ(m.fields.data, "A7"); }},
        {"Memory config", [](CMalTester& m) { m.GetMemoryConfig(); }, "",
         [](const CMalTester& m, const boardsim::BoardSpec&) { EXPECT_FALSE(m.fields.bankNumbers.empty()); }},
        {"Product id",
         [](CMalTester& m) {
             // Three digits are read as the number 0x0220, without a leading zero being asked for.
             m.fields.productId = "220";
             m.UpdateProductId();
         },
         "Vantrel Update Product ID Done.", nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The placeholder text shows that the press itself set the status. That includes "Memory
        // config", which reports no code and leaves the status empty.
        t.fields.status = "before";
        r.press(t);
        EXPECT_EQ(t.fields.status, r.status);
        if (r.check)
            r.check(t, m_board->Spec());
    }
    // The controller takes the id with its chip's mark; the EEPROM keeps it as given.
    EXPECT_EQ(m_board->ProgrammedProductIds(), std::vector<std::uint16_t>({0x3220}));
    // The EEPROM holds the id with its high byte first: 0x0220 is 02 in byte 118 and 20 in byte
    // 119.
    EXPECT_EQ(m_board->Eeprom()[118], 0x02);
    EXPECT_EQ(m_board->Eeprom()[119], 0x20);
    EXPECT_EQ(Boxes(m_boxes), std::vector<std::string>());
    EXPECT_EQ(m_board->ProtocolErrors(), std::vector<std::string>());
}

TEST_F(MalTester, DumpMemoryWritesTheBoardsMemoryIntoItsFile)
{
    CMalTester t = Tester();
    // Addresses count units of 16 bytes, and the end address is included. From 2 to 3 makes two
    // units, 32 bytes, beginning at byte 2 * 16 = 32 of the memory.
    t.fields.startAddress = "2";
    t.fields.endAddress = "3";
    t.DumpMemory();
    EXPECT_EQ(t.fields.status, "ZEMMAL Dump Memory Error Code = 0");
    std::ifstream file(m_temp.Path("DumpTest.dmp"), std::ios::binary);
    // The extra parentheses round the first iterator are needed; without them the line would
    // declare a function instead of reading the file.
    const Bytes dumped((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(dumped.size(), 32u);
    for (size_t i = 0; i < dumped.size(); ++i)
        EXPECT_EQ(dumped[i], boardsim::SimBoard::MemoryByte(32 + i)) << i;
}

TEST_F(MalTester, ChecksBeforeACallStopTheCommand)
{
    CMalTester t = Tester();
    struct Row
    {
        const char* name;
        std::function<void(CMalTester&)> press;
        const char* box;
    };
    // Each press sets one field to a value that must be refused before the board hears of it. An
    // index has to be 1 or 2, so 0 and 3 test both edges.
    const Row rows[] = {
        {"FPGA id index 0",
         [](CMalTester& m) {
             m.fields.fpgaIndex = "0";
             m.GetFpgaId();
         },
         "Virtex index is 1 or 2"},
        {"FPGA id index 3",
         [](CMalTester& m) {
             m.fields.fpgaIndex = "3";
             m.SetFpgaId();
         },
         "Virtex index is 1 or 2"},
        {"KWT index 3",
         [](CMalTester& m) {
             m.fields.kwtIndex = "3";
             // The check shows its box itself, so a caller needs only the result to decide whether
             // to go on.
             EXPECT_FALSE(m.KwtIndexValid());
         },
         "Virtex index is 1 or 2"},
        {"Link Width",
         [](CMalTester& m) {
             // The message names the field by its label in the dialog: configWord is called Link
             // Width there.
             m.fields.configWord = "1G";
             m.SetDeviceConfig();
         },
         "Character 2 of Link Width is not a hexadecimal digit."},
        {"Address X",
         [](CMalTester& m) {
             // The keyboard filter lets X through, so the text has to be checked again before it
             // is used as a number.
             m.fields.address = "X5";
             m.ReadSingleData();
         },
         "Character 1 of Address is not a hexadecimal digit."},
        {"Product id",
         [](CMalTester& m) {
             // Blanks are not skipped in this field: the blank itself is the bad character, number
             // 3.
             m.fields.productId = "02 1";
             m.UpdateProductId();
         },
         "Character 3 of Product ID is not a hexadecimal digit."},
    };
    // Bad values from earlier rows stay in their fields. The address row still carries the "1G" of
    // the row before and yet reports the address only, so each command checks just the fields it
    // uses.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        m_boxes.Clear();
        m_board->ClearLog();
        t.fields.status = "before";
        // A refused GetFpgaId must leave the id as it stands, so a known value is put there before
        // each press.
        t.fields.fpgaId = "7";
        r.press(t);
        EXPECT_EQ(Boxes(m_boxes), std::vector<std::string>({r.box}));
        EXPECT_EQ(t.fields.status, "before");
        EXPECT_EQ(t.fields.fpgaId, "7");
        EXPECT_TRUE(m_board->Commands().empty());
    }

    // Not attached: the startup request changes nothing, not even the status.
    m_mal->DetachDevice();
    t.fields.status = "before";
    t.StartupRequest();
    EXPECT_EQ(t.fields.status, "before");
    // No startup request has succeeded in this test, so the board id is still empty.
    EXPECT_EQ(t.fields.boardId, "");
}

TEST_F(MalTester, FpgaImagesOfBothStylesReachTheBoard)
{
    testsupport::TempFolder folder;
    std::string image(1000, '\0');
    // The pattern has different values at bytes 0 and 128 (0 and 896 mod 256 = 128), so an image
    // with the header left in cannot pass for one without it.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>(i * 7);
    const std::string path = folder.Write("design.bin", image);
    const Bytes whole(image.begin(), image.end());
    CMalTester t = Tester();

    // No index has been set, so this load goes by the default, which is the first FPGA.
    t.LoadKwt(path);
    EXPECT_EQ(t.fields.status, "ZEMMAL Load KWT style Fpga Error Code = 0");
    EXPECT_EQ(m_board->Spec().fpga[0], Bytes(whole.begin() + 128, whole.end()));
    t.fields.bypassHeader = true;
    t.fields.kwtIndex = "2";
    t.LoadKwt(path);
    // With the bypass switched on the file arrives whole, header included, and index 2 places it
    // in the second entry.
    EXPECT_EQ(m_board->Spec().fpga[1], whole);

    t.LoadQnv(folder.Write("qnv.bin", std::string("\x01\x0F\xC3", 3)));
    EXPECT_EQ(t.fields.status, "ZEMMAL Load QNV style Fpga Error Code = 0");
    // The KWT index is still 2, yet the first FPGA receives the image, so a QNV load does not
    // follow that index. The three bytes replace the longer KWT image completely.
    EXPECT_EQ(m_board->Spec().fpga[0], Bytes({0x80, 0xF0, 0xC3}));

    // Files that cannot be used give 0x1000000 without a load: missing, a
    // folder, and a KWT image shorter than its header.
    t.fields.bypassHeader = false;
    m_board->ClearLog();
    // The 100-byte file is refused only because the header is no longer bypassed; its length lies
    // below the 128 bytes to be skipped.
    for (const std::string& bad : {folder.Path("missing.bin"), folder.Root(), folder.Write("short.bin", std::string(100, 'x'))}) {
        t.fields.status = "";
        t.LoadKwt(bad);
        // The code is shown in hexadecimal without a prefix, so 0x1000000 reads as 1000000.
        EXPECT_EQ(t.fields.status, "ZEMMAL Load KWT style Fpga Error Code = 1000000") << bad;
    }
    t.LoadQnv(folder.Path("missing.bin"));
    EXPECT_EQ(t.fields.status, "ZEMMAL Load QNV style Fpga Error Code = 1000000");
    EXPECT_TRUE(m_board->Commands().empty());
    EXPECT_EQ(m_board->ProtocolErrors(), std::vector<std::string>());
}

TEST_F(MalTester, FirmwareLoadsReportTheirResultAndAskForAPowerCycle)
{
    CMalTester t = Tester();
    EXPECT_TRUE(t.FirmwareAllowed());
    // An empty path yields no result text, so the status ends after the equals sign.
    t.LoadFirmware(brenlow::Firmware::EzUsb, "");
    EXPECT_EQ(t.fields.status, "Vantrel load EZUSB result = ");
    t.LoadFirmware(brenlow::Firmware::Spartan, m_temp.Path("missing.xsvf"));
    EXPECT_EQ(t.fields.status, "Vantrel load Spartan result = FAIL");
    const std::string powerCycle = "This function needs to power cycle.\nPlease exit from software and restart board.";
    // The request for a power cycle appears after each of the two loads, even the one that
    // reported FAIL.
    EXPECT_EQ(Boxes(m_boxes), std::vector<std::string>({powerCycle, powerCycle}));
}

using MalTesterOnEthernet = EthernetBoardLab;

TEST_F(MalTesterOnEthernet, FirmwareLoadsWorkOnUsbOnly)
{
    // This test dumps nothing, so the tester gets no dump path.
    CMalTester t(*m_mal, "");
    t.fields.status = "before";
    // The check shows the message itself but leaves the status alone. It is separate from
    // LoadFirmware, so a caller has to ask it first.
    EXPECT_FALSE(t.FirmwareAllowed());
    EXPECT_EQ(Boxes(m_boxes), std::vector<std::string>({"This function works with USB port only."}));
    EXPECT_EQ(t.fields.status, "before");
    // The command layer itself works on Ethernet.
    t.StartupRequest();
    EXPECT_EQ(t.fields.status, "ZEMMAL StartupReq Error Code = 0");
    EXPECT_EQ(t.fields.mac, "000A0000000A");
}

} // namespace
