// The low-level dialog's work on a board's connection object: raw reads
// and writes against the simulated board, their history, the dump file and
// the file to send, the identity and the serial EEPROM as text.
#include "BoardLab.h"

#include "tools/haltest/HexText.h"
#include "tools/haltest/LowLevel.h"

#include "support/TempFolder.h"

#include <fstream>
#include <numeric>
#include <sstream>

namespace {

using namespace brenlowtest;
using brenlow::CLowLevel;

// A file that cannot be opened gives no lines at all. Callers that use back() or an index
// therefore check the number of lines first where it is in doubt.
std::vector<std::string> FileLines(const std::string& path)
{
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

TEST(LowLevelTexts, ReadDataShowsTheLast256BytesAndTheDumpBreaksEvery16)
{
    Bytes bytes(300);
    // The values wrap after 255, so byte 299 holds 299 - 256 = 43, which is 2B.
    std::iota(bytes.begin(), bytes.end(), 0);
    const std::string shown = brenlow::ShownReadData(bytes);
    // Each byte takes two digits and a blank. Of 300 bytes the first 44 fall away, so the text
    // starts with byte 44, which is 2C.
    EXPECT_EQ(shown.size(), 256u * 3);
    EXPECT_EQ(shown.substr(0, 9), "2C 2D 2E ");  // byte 44 first
    EXPECT_EQ(shown.substr(shown.size() - 3), "2B ");  // byte 299 last
    EXPECT_EQ(brenlow::ShownReadData(Bytes{0x0A, 0xFF}), "0A FF ");

    std::istringstream dump(brenlow::DumpText(bytes));
    std::vector<std::string> lines;
    for (std::string line; std::getline(dump, line);)
        lines.push_back(line);
    // 300 bytes make 18 full lines of 16 and a last line of 12. That last line starts with byte
    // 288, whose value is 288 - 256 = 32, or 20 in hexadecimal.
    ASSERT_EQ(lines.size(), 19u);
    for (size_t i = 0; i < 18; ++i)
        EXPECT_EQ(lines[i].size(), 48u) << i;
    EXPECT_EQ(lines[0].substr(0, 6), "00 01 ");
    EXPECT_EQ(lines[18], "20 21 22 23 24 25 26 27 28 29 2A 2B ");

    // The size follows the data: blanks are not counted, an odd digit is.
    for (const auto& [data, size] : {std::pair{"12345", "2"}, std::pair{"1 2 3 4 5", "2"}, std::pair{"", "0"},
                                     std::pair{"AB CD EF 01", "4"}})
        EXPECT_EQ(brenlow::SizeOfData(data), size) << data;
}

using LowLevel = UsbBoardLab;

TEST_F(LowLevel, AReadShowsItsBytesAppendsThemToTheDumpAndIsKeptInTheHistory)
{
    Bytes sent(300);
    std::iota(sent.begin(), sent.end(), 0);
    // The board is given its answer before the read is started.
    m_board->SendData(sent);
    CLowLevel low(*m_mal->GetHAL());
    // The size is a decimal text, unlike the data, which is hexadecimal.
    low.fields.size = "300";
    low.fields.dump = true;
    low.fields.dumpPath = m_temp.Path("reads.txt");
    low.Read();
    EXPECT_EQ(low.fields.status, "Vantrel Read Error Code = 0         300 bytes read.");
    EXPECT_EQ(low.fields.data, brenlow::ShownReadData(sent));
    // A read uses up the size field, so each further read in this test has to set it again.
    EXPECT_EQ(low.fields.size, "");
    const std::vector<std::string> lines = FileLines(low.fields.dumpPath);
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines.back(), "20 21 22 23 24 25 26 27 28 29 2A 2B ");
    ASSERT_EQ(low.History().size(), 1u);
    EXPECT_EQ(low.History()[0].kind, brenlow::SHistoryEntry::Read);
    EXPECT_EQ(low.History()[0].size, "300");
    // The history keeps 512 digits at most here, which is 256 bytes without blanks, while the
    // entry's size still says 300.
    EXPECT_EQ(low.History()[0].data.size(), 512u);

    // A second read appends to the same file.
    m_board->SendData(Bytes{0xAA, 0xBB});
    low.fields.size = "2";
    low.Read();
    // The first read left 12 bytes on the last line, so the two new bytes join it instead of
    // starting a line of their own.
    EXPECT_EQ(FileLines(low.fields.dumpPath).back(), "20 21 22 23 24 25 26 27 28 29 2A 2B AA BB ");
    // The newest entry comes first, with its data written without blanks.
    EXPECT_EQ(low.HistoryLines(), std::vector<std::string>({"Read   2  AABB", "Read   300  " + low.History()[0].data}));

    // Nothing to read: a box and no call.
    low.fields.size = "";
    low.Read();
    EXPECT_EQ(Boxes(m_boxes), std::vector<std::string>({"Size is zero!"}));
    EXPECT_EQ(low.History().size(), 2u);
}

TEST_F(LowLevel, AWriteSendsTheSizeItNamesFromTheDataAndRefusesWhatItCannotRead)
{
    // A null box stands for a write that must go through; otherwise box is the exact message and
    // sent stays empty.
    struct Case
    {
        const char* size;
        const char* data;
        Bytes sent;  // empty: nothing sent
        const char* box;
    };
    // The size decides how much is sent. "12345" with size 4 gives the pairs 12 and 34, drops the
    // odd 5 and is filled up with two zero bytes; ten bytes with size 4 are cut to the first four.
    // In the messages blanks count as characters, so the G of "12 G4" is number 4, and a 0x prefix
    // is refused.
    const Case cases[] = {
        {"4", "12345", {0x12, 0x34, 0x00, 0x00}, nullptr},
        {"4", "00 11 22 33 44 55 66 77 88 99", {0x00, 0x11, 0x22, 0x33}, nullptr},
        {"2", "ab cd", {0xAB, 0xCD}, nullptr},
        {"0", "12", {}, "Buffer is empty or Size is zero!"},
        {"3", "  ", {}, "Buffer is empty or Size is zero!"},
        // Pasted text: the first character that is no digit is named.
        {"2", "12 G4", {}, "Character 4 of the data is not a hexadecimal digit."},
        {"1", "0x1F", {}, "Character 2 of the data is not a hexadecimal digit."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        m_board->ClearLog();
        m_boxes.Clear();
        // A new object for each case starts with an empty history, so the counts below belong to
        // this case alone.
        CLowLevel low(*m_mal->GetHAL());
        low.fields.size = c.size;
        low.fields.data = c.data;
        low.Write();
        if (c.box) {
            EXPECT_EQ(Boxes(m_boxes), std::vector<std::string>({c.box}));
            EXPECT_TRUE(m_board->Writes(boardsim::kDataOut).empty());
            EXPECT_TRUE(low.History().empty());
            // A refused write keeps the data in its field, so it can be corrected; a completed
            // write clears both data and size.
            EXPECT_EQ(low.fields.data, c.data);
            continue;
        }
        EXPECT_EQ(Boxes(m_boxes), std::vector<std::string>());
        ASSERT_EQ(m_board->Writes(boardsim::kDataOut), std::vector<Bytes>({c.sent}));
        EXPECT_EQ(low.fields.status, brenlow::Format("Vantrel Write Error Code = 0         %zu bytes written.",
                                                     c.sent.size()));
        EXPECT_EQ(low.fields.data, "");
        EXPECT_EQ(low.fields.size, "");
        ASSERT_EQ(low.History().size(), 1u);
        // The history keeps what was typed, less the blanks, and not what was sent: "12345" stays
        // with its odd digit and without the zero bytes.
        EXPECT_EQ(low.History()[0].data, brenlow::WithoutBlanks(c.data));
    }
}

TEST_F(LowLevel, TheHistoryRunsAgainOrFillsTheData)
{
    CLowLevel low(*m_mal->GetHAL());
    low.fields.size = "2";
    low.fields.data = "5A A5";
    low.Write();
    m_board->SendData(Bytes{1, 2, 3});
    low.fields.size = "3";
    low.Read();
    ASSERT_EQ(low.HistoryLines(), std::vector<std::string>({"Read   3  010203", "Write   2  5AA5"}));

    // Line 1 is the write: run again.
    m_board->ClearLog();
    // Running a line adds a new entry at the top and moves the others down, so the same index
    // means another entry on the next call.
    low.RunHistoryLine(1);
    EXPECT_EQ(m_board->Writes(boardsim::kDataOut), std::vector<Bytes>({{0x5A, 0xA5}}));
    // Line 0 is now that write (newest first); line 1 the read.
    m_board->SendData(Bytes{7, 8, 9});
    low.RunHistoryLine(1);
    // The read is repeated on the board with its old size of 3. It shows the new bytes and not
    // those kept in the history.
    EXPECT_EQ(low.fields.data, "07 08 09 ");
    EXPECT_EQ(low.History().size(), 4u);

    // Without auto-run a double click only fills the data.
    low.fields.autoRun = false;
    m_board->ClearLog();
    low.RunHistoryLine(3);
    EXPECT_EQ(low.fields.data, "5AA5");
    EXPECT_EQ(low.History().size(), 4u);
    EXPECT_TRUE(m_board->Log().empty());
}

TEST_F(LowLevel, AFileIsSentWholeAndItsEntryRunsAgainOnlyFromAFile)
{
    testsupport::TempFolder folder;
    CLowLevel low(*m_mal->GetHAL());
    low.fields.writeFromFile = true;
    low.fields.writePath = folder.Write("block.bin", std::string("\x01\x02\x03\x04\x05", 5));
    low.Write();
    EXPECT_EQ(m_board->Writes(boardsim::kDataOut), std::vector<Bytes>({{1, 2, 3, 4, 5}}));
    EXPECT_EQ(low.fields.status, "Vantrel Write Error Code = 0         5 bytes written.");
    // A file's entry carries neither size nor data, so the line ends in blanks and the entry
    // cannot repeat the transfer by itself.
    ASSERT_EQ(low.HistoryLines(), std::vector<std::string>({"Write     "}));

    low.fields.writePath = folder.Write("empty.bin", "");
    low.Write();
    low.fields.writePath = folder.Path("missing.bin");
    low.Write();
    low.fields.writePath = folder.Root();  // a folder is no file to send
    low.Write();
    // The file's entry, with the box cleared, has no data of its own.
    low.fields.writeFromFile = false;
    // With the file box cleared the entry goes through the ordinary write, which finds no data and
    // refuses. That is the fourth message below.
    low.RunHistoryLine(0);
    EXPECT_EQ(Boxes(m_boxes), std::vector<std::string>({"File Empty!", "Error in Open Send File",
                                                        "Error in Open Send File",
                                                        "Buffer is empty or Size is zero!"}));
    // Only the first file ever reached the board; the three refused ones and the history run sent
    // nothing.
    EXPECT_EQ(m_board->Writes(boardsim::kDataOut).size(), 1u);
}

TEST_F(LowLevel, IdentityAndTheSerialEepromAsText)
{
    CLowLevel low(*m_mal->GetHAL());
    // The old text shows that asking for the address clears the status.
    low.fields.status = "old";
    low.GetMacAddress();
    EXPECT_EQ(low.fields.mac, "000A0000000A");
    EXPECT_EQ(low.fields.status, "");
    low.GetBoardId();
    EXPECT_EQ(low.fields.boardId, "21");
    low.GetProductId();
    EXPECT_EQ(low.fields.productId, "0210");

    low.ReadSeeprom();
    const auto image = m_board->Eeprom();
    EXPECT_EQ(low.fields.seeprom, brenlow::BytesAsHex(image.data(), image.size()));

    // The text's first bytes changed; an odd last digit is dropped.
    low.fields.seeprom = "A1B2" + low.fields.seeprom.substr(4) + "F";
    low.WriteSeeprom();
    auto written = m_board->Eeprom();
    EXPECT_EQ(written[0], 0xA1);
    EXPECT_EQ(written[1], 0xB2);
    // Byte 2 is unchanged, so the digits after the replaced ones kept their places.
    EXPECT_EQ(written[2], image[2]);
    EXPECT_EQ(m_board->ProtocolErrors(), std::vector<std::string>());

    // A pasted character that is no digit refuses the write.
    low.fields.seeprom = "00 11";
    low.WriteSeeprom();
    EXPECT_EQ(Boxes(m_boxes), std::vector<std::string>({"Character 3 of the SEEPROM text is not a hexadecimal digit."}));
    // Still the value of the previous write, so nothing was stored before the refusal.
    EXPECT_EQ(m_board->Eeprom()[0], 0xA1);
}

using LowLevelOnEthernet = EthernetBoardLab;

TEST_F(LowLevelOnEthernet, WriteSeepromIsRefusedBeforeAnyCall)
{
    CLowLevel low(*m_mal->GetHAL());
    low.ReadSeeprom();
    // 256 digits stand for the 128 bytes of the EEPROM.
    ASSERT_EQ(low.fields.seeprom.size(), 256u);
    const auto before = m_board->Eeprom();
    m_board->ClearLog();
    // The text is complete and made of valid digits only, so the refusal can come from the port
    // alone.
    low.fields.seeprom = std::string(256, 'F');
    low.WriteSeeprom();
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().text,
              "On Ethernet connection, write to SEEPROM is illegal!\nPlease Use from another connection port.");
    EXPECT_EQ(m_boxes.Last().icon(), static_cast<UINT>(MB_ICONERROR));
    // The log was cleared after the read, so an empty one means that the refused write did not
    // even ask the board anything.
    EXPECT_TRUE(m_board->Log().empty());
    EXPECT_EQ(m_board->Eeprom(), before);
}

} // namespace
