// What the data report window decides, without a display: the geometry of
// its rows and cells, the scroll requests of its bar, keys and wheel, the
// selection, the trace packet of a clicked byte, the pattern search in the
// three formats with Next and Previous, Copy, the text and binary exports
// (the text one checked against xxd of the binary one) and the printed
// page count. The reports are .vdr files written here byte by byte.
#include "app/reports/DataReportViewRules.h"

#include "app/reports/DataReportDoc.h"
#include "platform/MessageBox.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace datareportview;

void ViewRulesPutLe(std::string& s, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct SViewRulesEntry
{
    DWORD page;
    DWORD packet;
    std::vector<BYTE> payload;
};

// One block of a .vdr file: fields, total, count, entries.
std::string ViewRulesBlock(const std::string& fields, const std::vector<SViewRulesEntry>& entries)
{
    size_t total = 0;
    for (const auto& e : entries)
        total += e.payload.size();
    char digits[16];
    std::snprintf(digits, sizeof digits, "%010zu", total);
    std::string s = fields + digits;
    ViewRulesPutLe(s, static_cast<DWORD>(entries.size()));
    for (const auto& e : entries) {
        ViewRulesPutLe(s, e.page);
        ViewRulesPutLe(s, e.packet);
        ViewRulesPutLe(s, static_cast<DWORD>(e.payload.size()));
        s.append(e.payload.begin(), e.payload.end());
    }
    return s;
}

std::vector<BYTE> ViewRulesRun(size_t n, BYTE first)
{
    std::vector<BYTE> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<BYTE>(first + i);
    return bytes;
}

std::string ViewRulesFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A report of two blocks at 20 bytes a row: address 5 endpoint 1 with
// entries of 15, 10 and 20 bytes (lines 2 to 4: 0x00.., 0x10.., 0x20..),
// and the errant packets' block with one entry of 20 bytes (0x40.., lines
// 7). Lines: 0 address, 1 label, 2-4 data, 5 address, 6 label, 7 data.
class DataReportViewRulesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string bytes =
            ViewRulesBlock(std::string("5\0\0" "1\0", 5), {{3, 11, ViewRulesRun(15, 0x00)},
                                                           {3, 12, ViewRulesRun(10, 0x10)},
                                                           {4, 7, ViewRulesRun(20, 0x20)}}) +
            ViewRulesBlock(" -1-1", {{9, 2, ViewRulesRun(20, 0x40)}});
        m_path = m_folder.Path("two.vdr");
        std::ofstream(m_path, std::ios::binary) << bytes;
        ASSERT_TRUE(m_doc.OpenReport(m_path.c_str()));
        m_doc.SetDataFormat(2);
        m_doc.SetBytesPerRow(20);
        ASSERT_EQ(m_doc.GetLineCount(), 8);
    }

    testsupport::TempFolder m_folder;
    std::string m_path;
    CDataReportDoc m_doc;
    platform::ScriptedMessageBoxes m_boxes;
};

} // namespace

TEST(DataReportViewGeometry, RowsCellsAndBandsFollowTheCharacterSize)
{
    // cx 7, cy 14.
    EXPECT_EQ(RowTop(0, 14), 10);
    EXPECT_EQ(RowTop(3, 14), 67);
    EXPECT_EQ(RowAt(66, 14), 2);
    EXPECT_EQ(RowAt(67, 14), 3);
    EXPECT_EQ(BandWidth(EDraw::Hex, 20, 7), 420);
    EXPECT_EQ(BandWidth(EDraw::Binary, 5, 7), 315);
    EXPECT_EQ(ByteX(EDraw::Hex, 0, 7), 84);
    EXPECT_EQ(ByteX(EDraw::Hex, 3, 7), 132);
    EXPECT_EQ(ByteX(EDraw::Binary, 2, 7), 200);
    // The mouse finds the byte drawn at each cell, also scrolled sideways.
    for (EDraw draw : {EDraw::Hex, EDraw::Ascii, EDraw::Binary})
        for (int j = 0; j < 8; ++j) {
            EXPECT_EQ(ByteAt(ByteX(draw, j, 7) + 1, 0, 7, draw), j);
            EXPECT_EQ(ByteAt(ByteX(draw, j, 7) + 1 - 2 * kColumnPixels, 2, 7, draw), j);
        }
    EXPECT_LT(ByteAt(30, 0, 7, EDraw::Hex), 0);
    // The icons of a label row.
    EXPECT_EQ(HotIconAt(ReportLineLabel, 25), 0);
    EXPECT_EQ(HotIconAt(ReportLineLabel, 30), 1);
    EXPECT_EQ(HotIconAt(ReportLineLabel, 60), 2);
    EXPECT_EQ(HotIconAt(ReportLineLabel, 85), 0);
    EXPECT_EQ(HotIconAt(ReportLineData, 30), 0);
    EXPECT_EQ(LinesPerPage(570, 14), 30);
    EXPECT_EQ(HorizontalMaximum(EDraw::Hex, 20), 52);
    EXPECT_EQ(HorizontalMaximum(EDraw::Binary, 5), 52);
}

TEST(DataReportViewGeometry, TextsOfTheRows)
{
    EXPECT_EQ(AddressText("12\0" "3\0", EDraw::Hex), "Device Address : 12 <<<>>> End Point : 3");
    EXPECT_EQ(AddressText(" -1-1", EDraw::Hex), " Errant Packets");
    EXPECT_EQ(AddressText(" -1-1", EDraw::Binary), " Erant Packets ");
    EXPECT_EQ(AddressText(" -1-1", EDraw::Ascii), " Erant Packets ");
    EXPECT_EQ(OffsetText(40), "00000040");
    EXPECT_EQ(ByteText(EDraw::Hex, 0x0A), "0A");
    EXPECT_EQ(ByteText(EDraw::Binary, 0x81), "10000001");
    EXPECT_EQ(ByteText(EDraw::Ascii, 'k'), "k");
    EXPECT_EQ(DrawOf(0), EDraw::Hex);
    EXPECT_EQ(DrawOf(3), EDraw::Hex);
    EXPECT_EQ(DrawOf(5), EDraw::Binary);
    EXPECT_EQ(DrawOf(7), EDraw::Ascii);
    EXPECT_EQ(DrawOf(1), EDraw::None);
    EXPECT_EQ(DrawOf(6), EDraw::None);
}

TEST(DataReportViewScrolling, RequestsKeysAndWheel)
{
    struct SCase
    {
        EScroll request;
        int first;
        int expected;
    };
    // 100 lines, 30 a page.
    const SCase cases[] = {
        {EScroll::Bottom, 0, 70},   {EScroll::Top, 50, 0},       {EScroll::LineDown, 69, 70},
        {EScroll::LineDown, 70, 70}, {EScroll::LineUp, 0, 0},     {EScroll::LineUp, 5, 4},
        {EScroll::PageDown, 10, 40}, {EScroll::PageDown, 45, 70}, {EScroll::PageUp, 20, 0},
        {EScroll::PageUp, 40, 10},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Scroll(c.request, c.first, 100, 30), c.expected) << int(c.request) << " from " << c.first;
    EXPECT_EQ(Scroll(EScroll::Jump, 3, 100, 30, 55), 55);
    // Fewer lines than a page: the end is line 0.
    EXPECT_EQ(Scroll(EScroll::Bottom, 0, 8, 30), 0);
    EXPECT_EQ(Scroll(EScroll::PageDown, 0, 8, 30), 0);

    ASSERT_TRUE(KeyScroll(WXK_END));
    EXPECT_EQ(KeyScroll(WXK_END)->request, EScroll::Bottom);
    EXPECT_EQ(KeyScroll(WXK_RIGHT)->vertical, false);
    EXPECT_EQ(KeyScroll(WXK_PAGEUP)->request, EScroll::PageUp);
    EXPECT_FALSE(KeyScroll('A'));
    // A notch towards the user goes one line down.
    EXPECT_EQ(WheelScroll(-120), std::make_pair(EScroll::LineDown, 1));
    EXPECT_EQ(WheelScroll(240), std::make_pair(EScroll::LineUp, 2));
    EXPECT_EQ(WheelScroll(60).second, 0);
}

TEST(DataReportViewSelection, BytesBetweenStartAndEnd)
{
    const SSelection two{2, 15, 3, 4};
    EXPECT_FALSE(IsSelected(two, 2, 14));
    EXPECT_TRUE(IsSelected(two, 2, 19));
    EXPECT_TRUE(IsSelected(two, 3, 4));
    EXPECT_FALSE(IsSelected(two, 3, 5));
    EXPECT_FALSE(IsSelected(two, 4, 0));
    const SSelection three{2, 15, 4, 0};
    EXPECT_TRUE(IsSelected(three, 3, 19));
    const SSelection one{7, 3, 7, 5};
    EXPECT_FALSE(IsSelected(one, 7, 2));
    EXPECT_TRUE(IsSelected(one, 7, 5));
    EXPECT_FALSE(IsSelected(SSelection{}, 0, 0));
}

TEST_F(DataReportViewRulesTest, AClickedByteNamesThePacketOfItsEntry)
{
    // Line 2: entry 0 (0..14) and entry 1 from byte 15; line 3: entry 1's
    // tail (0..4) and entry 2 from byte 5.
    struct SCase
    {
        int line;
        int byte;
        int page;
        int packet;
    };
    const SCase cases[] = {{2, 0, 3, 11}, {2, 14, 3, 11}, {2, 15, 3, 12}, {3, 4, 3, 12},
                           {3, 5, 4, 7},  {4, 19, 4, 7},  {7, 10, 9, 2}};
    for (const SCase& c : cases) {
        const auto position = PacketOfByte(m_doc, c.line, c.byte);
        ASSERT_TRUE(position) << c.line << ":" << c.byte;
        EXPECT_EQ(position->GetPage(), c.page) << c.line << ":" << c.byte;
        EXPECT_EQ(position->GetPacketIndex(), c.packet) << c.line << ":" << c.byte;
        EXPECT_EQ(position->GetLevelMask(), 1u);
    }
    EXPECT_FALSE(PacketOfByte(m_doc, 1, 0));
    EXPECT_FALSE(PacketOfByte(m_doc, 99, 0));
}

TEST_F(DataReportViewRulesTest, BytesAreColouredByTheirEntrysParity)
{
    char buffer[datareport::kLineBufferSize + 1];
    CReportLineEntryArray entries;
    int kind = 0, length = 0, offset = 0, entry = 0;
    ASSERT_TRUE(m_doc.GetLine(3, buffer, &kind, &length, &offset, &entries, &entry));
    const auto colours = ByteColours(length, entry, entries);
    ASSERT_EQ(colours.size(), 20u);
    EXPECT_EQ(colours[0], kOddEntry);   // entry 1's tail
    EXPECT_EQ(colours[4], kOddEntry);
    EXPECT_EQ(colours[5], kEvenEntry);  // entry 2
    EXPECT_EQ(colours[19], kEvenEntry);
}

TEST_F(DataReportViewRulesTest, SearchFollowsTheByteBoundaryRules)
{
    CDataReportSearch search;
    struct SCase
    {
        const char* pattern;
        int format;
        int line;
        int startByte;
        int endByte;
    };
    // Line 2 holds 00..0e 10..14, line 3 15..19 20..2e, line 4 2f..33, line 7
    // 40..53.
    const SCase found[] = {
        {"0a", SearchHex, 2, 10, 10},
        {"0A0B", SearchHex, 2, 10, 11},
        {"1", SearchHex, 2, 15, 15},             // the first byte whose high digit is 1
        {"00010001", SearchBinary, 2, 16, 16},   // 0x11
        {"0000001000000011", SearchBinary, 2, 2, 3},
        {"@A", SearchAscii, 7, 0, 1},
    };
    for (const SCase& c : found) {
        ASSERT_EQ(search.Search(m_doc, c.pattern, c.format), CDataReportSearch::Found) << c.pattern;
        EXPECT_EQ(search.GetMatch().startLine, c.line) << c.pattern;
        EXPECT_EQ(search.GetMatch().startByte, c.startByte) << c.pattern;
        EXPECT_EQ(search.GetMatch().endByte, c.endByte) << c.pattern;
        EXPECT_TRUE(search.IsNextEnabled());
        EXPECT_FALSE(search.IsPreviousEnabled());
    }
    // "a0" lies only off the byte boundary (in "0a0b"); line 2 ends with
    // 0x14 and line 3 begins with 0x15: no match across lines.
    for (const char* pattern : {"a0", "1415", "0b1", "zz"})
        EXPECT_EQ(search.Search(m_doc, pattern, SearchHex), CDataReportSearch::NotFound) << pattern;
    EXPECT_FALSE(search.IsNextEnabled());
}

TEST_F(DataReportViewRulesTest, NextGoesOnAndPreviousComesBack)
{
    CDataReportSearch search;
    // "1" (high digit 1): bytes 0x10..0x13 on line 2, 0x14..0x17 on line 3.
    ASSERT_EQ(search.Search(m_doc, "1", SearchHex), CDataReportSearch::Found);
    std::vector<std::pair<int, int>> seen{{search.GetMatch().startLine, search.GetMatch().startByte}};
    while (search.Next(m_doc) == CDataReportSearch::Found)
        seen.emplace_back(search.GetMatch().startLine, search.GetMatch().startByte);
    const std::vector<std::pair<int, int>> expected = {{2, 15}, {2, 16}, {2, 17}, {2, 18}, {2, 19},
                                                       {3, 0},  {3, 1},  {3, 2},  {3, 3},  {3, 4}};
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(search.IsNextEnabled());
    EXPECT_TRUE(search.IsPreviousEnabled());
    // Back from line 3 byte 4 to its earlier bytes, then over to line 2.
    ASSERT_EQ(search.Previous(m_doc), CDataReportSearch::Found);
    EXPECT_EQ(search.GetMatch().startLine, 3);
    EXPECT_EQ(search.GetMatch().startByte, 3);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(search.Previous(m_doc), CDataReportSearch::Found);
    EXPECT_EQ(search.GetMatch().startByte, 0);
    ASSERT_EQ(search.Previous(m_doc), CDataReportSearch::Found);
    EXPECT_EQ(search.GetMatch().startLine, 2);
    EXPECT_EQ(search.GetMatch().startByte, 19);
    // Previous over a block's header lines: "@" (0x40) of block 2 back to
    // nothing in block 1 ("4" is no byte of it).
    ASSERT_EQ(search.Search(m_doc, "4", SearchHex), CDataReportSearch::Found);
    EXPECT_EQ(search.GetMatch().startLine, 7);
    ASSERT_EQ(search.Next(m_doc), CDataReportSearch::Found);
    ASSERT_EQ(search.Previous(m_doc), CDataReportSearch::Found);
    EXPECT_EQ(search.GetMatch().startByte, 0);
    EXPECT_EQ(search.Previous(m_doc), CDataReportSearch::NotFound);
}

TEST_F(DataReportViewRulesTest, NothingToSearchInAnEmptyReport)
{
    const std::string empty = m_folder.Path("empty.vdr");
    std::ofstream(empty, std::ios::binary) << "";
    CDataReportDoc doc;
    doc.OpenReport(empty.c_str());
    CDataReportSearch search;
    EXPECT_EQ(search.Search(doc, "00", SearchHex), CDataReportSearch::Nothing);
    EXPECT_EQ(search.Next(doc), CDataReportSearch::Nothing);
    EXPECT_EQ(search.Previous(doc), CDataReportSearch::Nothing);
}

TEST_F(DataReportViewRulesTest, CopyJoinsTheSelectedBytesInTheReportsFormat)
{
    // From byte 18 of line 2 to byte 1 of line 3.
    const SSelection selection{2, 18, 3, 1};
    EXPECT_EQ(CopyText(m_doc, selection), "13141516");
    m_doc.SetDataFormat(4);
    m_doc.SetBytesPerRow(8);
    // Binary rows of 8: line 2 holds 0x00..0x07.
    EXPECT_EQ(CopyText(m_doc, SSelection{2, 7, 3, 0}), "0000011100001000");
    m_doc.SetDataFormat(7);
    m_doc.SetBytesPerRow(20);
    // Over the header lines of the second block into its data.
    EXPECT_EQ(CopyText(m_doc, SSelection{4, 4, 7, 1}), "3@A");
    EXPECT_EQ(CopyText(m_doc, SSelection{}), "");
}

TEST_F(DataReportViewRulesTest, ExportsHoldEveryPayloadByteAndKeepTheFilesMode)
{
    const std::string bin = m_folder.Path("out.bin");
    const std::string txt = m_folder.Path("out.txt");
    std::ofstream(bin) << "old";
    ::chmod(bin.c_str(), 0640);
    ASSERT_TRUE(WriteExport(m_doc, bin.c_str(), false));
    ASSERT_TRUE(WriteExport(m_doc, txt.c_str(), true));
    const std::string binary = ViewRulesFile(bin);
    const std::string text = ViewRulesFile(txt);
    ASSERT_EQ(binary.size(), 65u);
    ASSERT_EQ(text.size(), 130u);
    EXPECT_EQ(text.substr(0, 6), "000102");
    EXPECT_EQ(text.substr(88, 4), "3340");
    EXPECT_EQ(static_cast<BYTE>(binary[45]), 0x40);
    struct stat st{};
    ASSERT_EQ(::stat(bin.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Outside check: xxd's upper-case plain dump of the binary export.
    const std::string command = "xxd -p -u '" + bin + "' | tr -d '\\n'";
    std::string dumped;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            dumped.append(buffer, n);
        pclose(pipe);
    }
    EXPECT_EQ(dumped, text);
    // A folder that does not exist: refused, nothing written.
    EXPECT_FALSE(WriteExport(m_doc, m_folder.Path("none/out.txt").c_str(), true));
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path("none")));
}

TEST(DataReportViewPrinting, FiftyFiveLinesAPage)
{
    EXPECT_EQ(PrintPageCount(55), 1);
    EXPECT_EQ(PrintPageCount(56), 2);
    EXPECT_EQ(PrintPageCount(110), 2);
    EXPECT_EQ(PrintPageCount(0), 1);
}
