/*
 * Feeds hand-written text to the board type table and the message table and checks what each makes
 * of it. Board types come from runs of five tagged values, put together by one helper and either
 * parsed from memory or read from a folder; messages come from pairs of lines in a file and are
 * looked up by id after a load. The message table is a single shared instance, so its fixture
 * destroys it after each test. Separate cases cover hexadecimal group masks and the filling of
 * placeholders in a message text.
 */
#include "hal/ZEMBoardTypes.h"
#include "hal/ZEMMessages.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::string Board(const std::string& pid, const std::string& desc, const std::string& group, char dual, char kwt)
{
    // Values have no opening quote; the quote after each one marks its end, which lets
    // descriptions and groups contain spaces.
    return "; HALTAG_PID=" + pid + "\" HALTAG_DESC=" + desc + "\" HALTAG_GROUP=" + group +
           "\" HALTAG_ISDUALBOARD=" + dual + "\" HALTAG_KWT_SUPPORTED=" + kwt + "\"\n";
}

TEST(BoardTypes, EachBoardIsFiveTagsInOrder)
{
    CZEMBoardTypes table;
    // The dual character drives two flags: 0 sets neither, 1 the dual flag, 2 the RVO flag and 3
    // both. For KWT, 0 reads as unsupported, while 1 and x both read as supported.
    table.Parse("[Version]\nSignature=x\n" + Board("0210", "Analyzer USB 2.0", "0001", '0', '1') +
                "[Strings]\n" + Board("0110", "Old analyzer", "00 02", '1', '0') +
                Board("0120", "Dual RVO", "ABC", '2', '1') + Board("0220", "Both", "80000000", '3', 'x') +
                Board("0210", "Second entry of 0210", "0004", '1', '0'));
    ASSERT_EQ(table.GetBoardTypesCount(), 5);
    struct
    {
        WORD pid;
        const char* desc;
        DWORD group;
        int dual, rvo, kwt;
    } expected[] = {{0x0210, "Analyzer USB 2.0", 0x0001, 0, 0, 1},
                    {0x0110, "Old analyzer", 0x0002, 1, 0, 0},
                    {0x0120, "Dual RVO", 0x0ABC, 0, 1, 1},
                    {0x0220, "Both", 0x80000000, 1, 1, 1},
                    {0x0210, "Second entry of 0210", 0x0004, 1, 0, 0}};
    for (int i = 0; i < 5; ++i) {
        const SBOARD_TYPES& e = table.GetBoardTypes()[i];
        EXPECT_EQ(e.productId, expected[i].pid) << i;
        EXPECT_STREQ(e.description, expected[i].desc);
        EXPECT_EQ(e.groupMask, expected[i].group) << i;
        EXPECT_EQ(e.dualBoard, expected[i].dual) << i;
        EXPECT_EQ(e.dualRvoBoard, expected[i].rvo) << i;
        EXPECT_EQ(e.kwtSupported, expected[i].kwt) << i;
    }
    // Lookups take the first entry of a product; the filter any of them.
    char name[256];
    EXPECT_EQ(table.GetBoardTypeString(0x0210, name), 1);
    EXPECT_STREQ(name, "Analyzer USB 2.0");
    EXPECT_EQ(table.IsDualBoard(0x0210), 0);
    EXPECT_EQ(table.IsKWTSupportedBoard(0x0210), 1);
    // Group 0x0004 belongs only to the second entry of 0x0210, so a filter that stopped at the
    // first entry would fail here.
    EXPECT_TRUE(table.MatchesDeviceTypeFilter(0x0210, 0x0004));
    EXPECT_FALSE(table.MatchesDeviceTypeFilter(0x0210, 0x0008));
    // A failed lookup still writes to the buffer, so callers must go by the return value and not
    // by the text.
    EXPECT_EQ(table.GetBoardTypeString(0x0999, name), 0);
    EXPECT_STREQ(name, "Not found!");
    EXPECT_EQ(table.IsDualRVOBoard(0x0999), 0);
    EXPECT_FALSE(table.MatchesDeviceTypeFilter(0x0999, 0xFFFFFFFF));
}

TEST(BoardTypes, BadFilesAreReadWithoutOverrun)
{
    // More boards than the table holds: the first 1024 are kept.
    std::string many;
    for (int i = 0; i < 1100; ++i) {
        char pid[8];
        // The product id is the loop index, so entry 1023 holding 1023 shows that the surplus is
        // dropped from the end.
        std::snprintf(pid, sizeof pid, "%04X", i);
        many += Board(pid, "b", "1", '0', '0');
    }
    CZEMBoardTypes table;
    table.Parse(many);
    EXPECT_EQ(table.GetBoardTypesCount(), 1024);
    EXPECT_EQ(table.GetBoardTypes()[1023].productId, 1023);

    // Missing tags leave their fields empty and do not take the next
    // board's; overlong values are cut.
    const std::string longDesc(400, 'D');
    // Parsing again replaces the 1024 entries from above. The last board has neither a closing
    // quote nor further tags and still counts.
    table.Parse("HALTAG_PID=12345\" HALTAG_KWT_SUPPORTED=1\"\n" + Board("0220", longDesc, "123456789ABC", '9', '1') +
                "HALTAG_PID=0330");
    ASSERT_EQ(table.GetBoardTypesCount(), 3);
    const SBOARD_TYPES* e = table.GetBoardTypes();
    // A product id takes four digits, so the 5 of 12345 is dropped.
    EXPECT_EQ(e[0].productId, 0x1234);
    EXPECT_STREQ(e[0].description, "");
    EXPECT_EQ(e[0].groupMask, 0u);
    EXPECT_EQ(e[0].kwtSupported, 1);
    EXPECT_EQ(std::strlen(e[1].description), 255u);
    // Eight digits fill the 32-bit mask; the remaining 9ABC is ignored instead of shifting the
    // first digits out.
    EXPECT_EQ(e[1].groupMask, 0x12345678u);
    // A dual character of 9 sets neither flag.
    EXPECT_EQ(e[1].dualBoard, 0);
    EXPECT_EQ(e[1].dualRvoBoard, 0);
    EXPECT_EQ(e[2].productId, 0x0330);
    EXPECT_STREQ(e[2].description, "");

    // No tag at all: an empty table.
    table.Parse("[Version]\n; nothing here\n");
    EXPECT_EQ(table.GetBoardTypesCount(), 0);
}

TEST(BoardTypes, TheFileIsReadFromTheFolderGiven)
{
    testsupport::TempFolder folder;
    CZEMBoardTypes table;
    EXPECT_EQ(table.Read(folder.Root().c_str()), ZEM_E_NO_INF);
    folder.Write("Quasko.inf", Board("0210", "Analyzer", "1", '0', '1'));
    // The folder is accepted with a trailing slash here and was given without one above.
    EXPECT_EQ(table.Read((folder.Root() + "/").c_str()), 0u);
    EXPECT_EQ(table.GetBoardTypesCount(), 1);
}

TEST(BoardTypes, TheGroupMaskIsHexadecimalTextFromTheLeft)
{
    // Spaces take no place, but another foreign character counts as a zero digit: 1G gives 1 * 16
    // + 0 = 0x10.
    struct
    {
        const char* text;
        DWORD value;
    } cases[] = {{"", 0}, {"1", 0x1}, {"ABC", 0xABC}, {"a b c", 0xABC}, {"0001", 0x1}, {"FFFFFFFF", 0xFFFFFFFF},
                 {"1G", 0x10}};
    for (const auto& c : cases)
        EXPECT_EQ(CZEMBoardTypes::HexTextValue(c.text), c.value) << c.text;
}

class Messages : public ::testing::Test
{
protected:
    // The table outlives a test unless it is destroyed, and the next test would then find this
    // one's path and messages.
    ~Messages() override { CZEMMessageTable::KillInstance(); }
    CZEMMessageTable& Table() { return CZEMMessageTable::GetInstance(); }
    testsupport::TempFolder m_folder;
};

TEST_F(Messages, PairsFollowSixLinesOfHeading)
{
    Table().SetFilePath(m_folder.Root().c_str());
    CString text = "untouched";
    EXPECT_EQ(Table().Load(), 0);
    EXPECT_EQ(Table().GetFailureText(), "Incorrect Messages file name or path.");
    EXPECT_EQ(Table().Lookup("IDE_USB_OPENING", text), 0);
    EXPECT_EQ(Table().GetFailureText(), "The Messages file is empty or corrupted.");
    // A failed lookup leaves the caller's text as it was.
    EXPECT_EQ(text, "untouched");

    const std::string longLine(600, 'L');
    // The pairs mix both kinds of line ending, and the last text ends with the file, without a
    // line break.
    m_folder.Write("EMessages.cfg", "h1\nh2\nh3\nh4\nh5\nh6\n"
                                    "IDE_USB_OPENING\r\nThe USB port could not be opened.\r\n"
                                    "IDE_LONG\n" + longLine + "\n"
                                    "IDE_THREE\nfirst\\nsecond\\nthird\n"
                                    "IDE_START\n\\nstarts with the marker\n"
                                    "IDE_LAST\nno line break at the end");
    ASSERT_EQ(Table().Load(), 1);
    EXPECT_EQ(Table().GetCount(), 5);
    ASSERT_EQ(Table().Lookup("IDE_USB_OPENING", text), 1);
    EXPECT_EQ(text, "The USB port could not be opened.");
    // A long line is cut, and the pairs after it stay in step.
    ASSERT_EQ(Table().Lookup("IDE_LONG", text), 1);
    EXPECT_EQ(text.GetLength(), 254);
    ASSERT_EQ(Table().Lookup("IDE_THREE", text), 1);
    EXPECT_EQ(text, "first\nsecond\nthird");
    ASSERT_EQ(Table().Lookup("IDE_START", text), 1);
    // The two-character marker becomes a line break inside a text, but at its very start it stays
    // as written.
    EXPECT_EQ(text, "\\nstarts with the marker");
    ASSERT_EQ(Table().Lookup("IDE_LAST", text), 1);
    EXPECT_EQ(text, "no line break at the end");
    // Ids are case-sensitive. A miss in a filled table has its own failure text, distinct from
    // that of an empty table.
    EXPECT_EQ(Table().Lookup("ide_last", text), 0);
    EXPECT_EQ(Table().GetFailureText(), "Not found the Message id or corrupted Messages file.");
}

TEST_F(Messages, ASixLineFileHoldsNoMessage)
{
    m_folder.Write("EMessages.cfg", "1\n2\n3\n4\n5\n6\n");
    Table().SetFilePath((m_folder.Root() + "/").c_str());
    // Loading succeeds because the file can be read; that it holds no pair shows only at the
    // lookup.
    ASSERT_EQ(Table().Load(), 1);
    CString text;
    EXPECT_EQ(Table().Lookup("IDE_USB_OPENING", text), 0);
    EXPECT_EQ(Table().GetFailureText(), "The Messages file is empty or corrupted.");

    Table().SetFilePath("");
    EXPECT_NE(Table().GetFilePath().Find("System/Config/EMessages.cfg"), -1);
}

TEST(MessageText, OnlyThePlaceholdersGivenAreFilled)
{
    // Values are used up from left to right and converted by their own type, so the number 12
    // fills %s as decimal text. A doubled percent sign becomes one, and a lone one at the end
    // stays.
    struct
    {
        const char* text;
        std::vector<MessageValue> values;
        const char* expected;
    } cases[] = {
        {"Address %s is in use.", {std::string("192.168.0.10")}, "Address 192.168.0.10 is in use."},
        {"%s (%s)", {std::string("10.0.0.1"), std::string("000A1B2C3D4E")}, "10.0.0.1 (000A1B2C3D4E)"},
        {"Board %04X-%08X not found", {0x000AL, 0x1B2C3D4EL}, "Board 000A-1B2C3D4E not found"},
        {"%d%% done", {50LL}, "50% done"},
        // No value left, or no placeholder: copied as it stands.
        {"%s and %s", {std::string("one")}, "one and %s"},
        {"%n%p%*d", {1LL, 2LL}, "%n%p%*d"},
        {"100%", {}, "100%"},
        {"%s", {12LL}, "12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FillPlaceholders(c.text, c.values), c.expected) << c.text;
}

} // namespace
