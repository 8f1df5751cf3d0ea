// The RAM editor's pages without a window: how a memory image is split into
// pages, rows and the columns of its layout, how a column's radix cycles,
// how an edited cell goes back into the image, where the arrow keys lead,
// and the editor's transfers and files against the simulated board.
#include "app/hardware/HwInterface.h"
#include "app/hardware/MemoryImages.h"
#include "app/hardware/RamPageModel.h"

#include "HwTestSupport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace hwtest;

// Expected paging of one image: the page count, then the first record and the number of rows of
// the last page.
struct PagingCase
{
    const char* name;
    std::function<std::unique_ptr<CHwRam>()> make;
    int pageSize;
    int pages;
    int lastFirst;
    int lastRows;
};

TEST(RamPageModel, PagesCoverTheDepthAndTheLastPageEndsAtTheLastRecord)
{
    // The page count is rounded up. The exerciser's 131072 records at 1000 a page give 132 pages;
    // the last starts at 131 * 1000 = 131000 and has 72 rows.
    const PagingCase cases[] = {
        {"sequencer states", [] { return std::make_unique<CSequencerStateRam>(); }, 256, 1, 0, 32},
        {"exerciser", [] { return std::make_unique<CExerciserProgramRam>(); }, 1000, 132, 131000, 72},
        {"exerciser by tens", [] { return std::make_unique<CExerciserProgramRam>(); }, 10, 13108, 131070, 2},
        {"sequencer events", [] { return std::make_unique<CSequencerEventRam>(); }, 256, 1024, 261888, 256},
    };
    for (const PagingCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = c.make();
        CRamPageModel model(*image);
        model.SetPageSize(c.pageSize);
        // Nothing in the test allocates the image, so the buffer has to come from the model.
        ASSERT_TRUE(image->IsAllocated());
        EXPECT_EQ(model.PageCount(), c.pages);
        EXPECT_EQ(model.CurrentPage(), 0);
        EXPECT_TRUE(model.ShowPage(c.pages - 1));
        EXPECT_EQ(model.FirstRecord(), c.lastFirst);
        EXPECT_EQ(model.Rows(), c.lastRows);
        // Steps beyond the last page are refused and leave the current page as it was.
        EXPECT_FALSE(model.NextPage());
        EXPECT_FALSE(model.ShowPage(c.pages));
        EXPECT_EQ(model.CurrentPage(), c.pages - 1);
    }
}

TEST(RamPageModel, PageSizeOutsideItsRangeKeepsThePreviousOne)
{
    CSequencerStateRam image;
    CRamPageModel model(image);
    model.Build(true, true);
    EXPECT_EQ(model.PageSize(), 256);
    // The accepted sizes run from 10 to 1000, and 9 and 1001 lie just outside. The 10 accepted
    // below splits 32 records into 4 pages.
    EXPECT_FALSE(model.SetPageSize(9));
    EXPECT_FALSE(model.SetPageSize(1001));
    EXPECT_EQ(model.PageSize(), 256);
    EXPECT_TRUE(model.SetPageSize(10));
    EXPECT_EQ(model.PageCount(), 4);
}

// A sequencer event record: address groups State (5), E (1), Ev (4),
// Packet (8); data N. S. (5), D, T, S.
TEST(RamPageModel, RowsSliceTheAddressAndTheRecordIntoTheLayoutsColumns)
{
    CSequencerEventRam image;
    CRamPageModel model(image);
    model.Build(true, true);
    ASSERT_EQ(model.AddressColumns(), 4);
    ASSERT_EQ(model.ColumnCount(), 8);
    const char* headers[] = {"State", "E", "Ev", "Packet", "N. S.", "D", "T", "S"};
    // In this layout the fields of 4 and 8 bits start in hexadecimal, and those of 5 bits and 1
    // bit start in binary.
    const int radix[] = {2, 2, 16, 16, 2, 2, 2, 2};
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(model.Column(c).header, headers[c]);
        EXPECT_EQ(model.Column(c).radix, radix[c]) << c;
    }
    EXPECT_EQ(model.Column(3).widthTwips, (8 * 5 + 5) * 20);
    EXPECT_EQ(model.Column(4).widthTwips, (5 * 5 + 10) * 20);

    image.GetBuffer()[0x2E5] = 0xB5;  // record 741, value 10110 1 0 1
    model.ShowPage(2);
    // Page 2 of 256 records starts at record 512. Row 0 is the header, so record 741 is at row 741
    // - 512 + 1 = 230.
    const int row = 741 - 512 + 1;
    // 741 in 18 bits: 00000 0 0010 11100101
    const char* expected[] = {"00000", "0", "2", "E5", "10110", "1", "0", "1"};
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(model.Cell(row, c), expected[c]) << c;

    // Without the fields: one column each, in its radix.
    model.Build(false, false);
    // The first argument of Build splits the address and the second splits the data. With both
    // off, the 18-bit address and the 8-bit record take one column each.
    ASSERT_EQ(model.ColumnCount(), 2);
    EXPECT_EQ(model.Column(0).header, "Address");
    EXPECT_EQ(model.Column(1).header, "Data");
    EXPECT_EQ(model.Column(1).widthTwips, (8 + 1) * 100);
    model.ShowPage(2);
    EXPECT_EQ(model.Cell(row, 0), "000000001011100101");
    EXPECT_EQ(model.Cell(row, 1), "B5");
}

TEST(RamPageModel, RadixCyclesFromBinaryThroughHexadecimalAndDecimalBack)
{
    CSequencerEventRam image;
    CRamPageModel model(image);
    model.Build(true, true);
    // Record 1 appears in row 2, below the header and record 0. Its top five bits 10110 read 16 in
    // hexadecimal and 22 in decimal.
    image.GetBuffer()[1] = 0xB5;
    model.ShowPage(0);
    const int ns = 4;
    EXPECT_EQ(model.Cell(2, ns), "10110");
    model.CycleRadix(ns);
    EXPECT_EQ(model.Column(ns).radix, 16);
    EXPECT_EQ(model.Cell(2, ns), "16");
    model.CycleRadix(ns);
    EXPECT_EQ(model.Column(ns).radix, 10);
    EXPECT_EQ(model.Cell(2, ns), "22");
    model.CycleRadix(ns);
    EXPECT_EQ(model.Column(ns).radix, 2);
    EXPECT_EQ(model.Cell(2, ns), "10110");
    // A zero field still shows all its binary digits.
    EXPECT_EQ(model.Cell(1, ns), "00000");
}

TEST(RamPageModel, AnEditedCellWritesItsRecordOnTheShownPageOnly)
{
    CSequencerEventRam image;
    CRamPageModel model(image);
    model.Build(true, true);
    ASSERT_TRUE(model.ShowPage(3));
    // A copy of the whole image, so that the comparison after the edit also catches a write to a
    // wrong page or a neighbouring record.
    Bytes before(image.GetBuffer(), image.GetBuffer() + image.GetMemorySize());
    const int row = 5;
    ASSERT_TRUE(model.SetCell(row, 4, "00011"));
    // Page 3 starts at record 768, so row 5 is record 772. The field fills the top five bits:
    // 00011 shifted left by 3 is 0x18, and the three flags stay 0.
    before[768 + row - 1] = 0x18;
    EXPECT_EQ(Bytes(image.GetBuffer(), image.GetBuffer() + image.GetMemorySize()), before);
    // Header and address cells are not edited.
    EXPECT_FALSE(model.SetCell(0, 4, "1"));
    EXPECT_FALSE(model.SetCell(row, 0, "1"));
}

TEST(RamPageModel, EditedTextsKeepTheColumnsDigits)
{
    struct Case
    {
        int col;
        // How many times CycleRadix is called before the text is edited: 0 leaves N. S. in binary,
        // 1 gives hexadecimal, 2 decimal.
        int cycles;
        const char* typed;
        const char* kept;
    };
    CPort1PacketRam packets;
    CRamPageModel wide(packets);
    wide.Build(true, false);  // one 8-bit data column, hexadecimal
    EXPECT_EQ(wide.Column(wide.AddressColumns()).radix, 16);
    EXPECT_EQ(wide.EditedText(wide.AddressColumns(), "1"), "01");
    // Eight bits take two hexadecimal digits, so the text keeps its two rightmost characters.
    EXPECT_EQ(wide.EditedText(wide.AddressColumns(), "1a2"), "a2");
    ASSERT_TRUE(wide.SetCell(3, wide.AddressColumns(), "1"));
    EXPECT_EQ(wide.Cell(3, wide.AddressColumns()), "01");
    // Row 3 is record 2, and a record is one byte, so the value lands at offset 2.
    EXPECT_EQ(packets.GetBuffer()[2], 1);

    const Case cases[] = {
        {1, 0, "11", "00011"},     // binary: padded to the width
        {1, 0, "1110000", "10000"},  // cut to its rightmost digits
        {1, 1, "F", "0F"},         // hexadecimal: (5 - 1) / 4 + 1 digits
        {1, 2, "31", "31"},        // decimal: as typed
    };
    for (const Case& c : cases) {
        CSequencerEventRam events;
        CRamPageModel m(events);
        // The address stays in a single column, which makes N. S. column 1 instead of 4.
        m.Build(false, true);
        for (int i = 0; i < c.cycles; ++i)
            m.CycleRadix(c.col);
        EXPECT_EQ(m.EditedText(c.col, c.typed), c.kept) << c.typed;
    }
}

TEST(RamPageModel, AHexadecimalColumnNarrowerThanItsDigitsKeepsItsWidthOnCommit)
{
    CSequencerEventRam image;
    CRamPageModel model(image);
    model.Build(true, true);
    image.GetBuffer()[0] = 0x07;  // N. S. 0, D 1, T 1, S 1
    model.ShowPage(0);
    model.CycleRadix(4);
    // Two hexadecimal digits could hold eight bits, but the column has five. 1F gives 11111, and
    // with the flags 111 behind it the byte becomes 0xFF. Storing by digits instead of bits would
    // overwrite the flags.
    ASSERT_TRUE(model.SetCell(1, 4, "1F"));
    // Five bits of N. S.; the flags after it stay where they were.
    EXPECT_EQ(image.GetBuffer()[0], 0xFF);
    model.ShowPage(0);
    EXPECT_EQ(model.Cell(1, 4), "1F");
    EXPECT_EQ(model.Cell(1, 7), "1");

    // A one-bit column shown in hexadecimal between others.
    model.CycleRadix(5);
    ASSERT_TRUE(model.SetCell(1, 5, "0"));
    // D is bit 2, so clearing it turns 0xFF into 0xFB and leaves the neighbouring bits alone.
    EXPECT_EQ(image.GetBuffer()[0], 0xFB);
    ASSERT_TRUE(model.SetCell(1, 5, "1"));
    EXPECT_EQ(image.GetBuffer()[0], 0xFF);

    // A decimal entry beyond the width keeps its lowest bits.
    model.CycleRadix(4);
    // The column went from hexadecimal to decimal. 33 is 100001, of which the low five bits 00001
    // are kept; followed by the flags 111 that makes 0x0F.
    ASSERT_TRUE(model.SetCell(1, 4, "33"));  // 100001
    EXPECT_EQ(image.GetBuffer()[0], 0x0F);
}

TEST(RamPageModel, DownArrowGoesToTheNextCellAndUpArrowToThePreviousOne)
{
    CSequencerStateRam image;  // 32 rows; address 1 column; 12 data columns
    CRamPageModel model(image);
    model.Build(true, true);
    ASSERT_EQ(model.AddressColumns(), 1);
    ASSERT_EQ(model.ColumnCount(), 13);
    struct Case
    {
        int row, col;
        int nextRow, nextCol;
    };
    // The walk covers data columns only, here 1 to 12. After column 12 it goes to column 1 of the
    // next row, and from the last row back to row 1.
    const Case cases[] = {
        {1, 1, 1, 2},
        {1, 12, 2, 1},
        {32, 12, 1, 1},
        {7, 5, 7, 6},
    };
    for (const Case& c : cases) {
        // Both calls change their arguments in place, so they work on copies. PreviousCell then
        // starts from where NextCell arrived and must lead back to the case's own cell.
        int row = c.row, col = c.col;
        model.NextCell(row, col);
        EXPECT_EQ(row, c.nextRow) << c.row << "," << c.col;
        EXPECT_EQ(col, c.nextCol) << c.row << "," << c.col;
        model.PreviousCell(row, col);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(col, c.col);
    }
}

// --- transfers and files ----------------------------------------------------------------------

class RamEditorBoard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(board.Ready());
        // Program and Dump go through the image's interface to the simulated board, so the image
        // needs this pointer and simulation turned off.
        image.SetInterface(&board.Interface());
        image.SetSimulationMode(FALSE);
        model.Build(true, true);
        // The low byte of these values is the record's own number, so a record that lands in the
        // wrong place shows where it came from.
        for (int r = 0; r < 64; ++r)
            model.SetRecordValue(r, 0x11000000u + static_cast<std::uint32_t>(r));
    }
    // Reads the simulated board's memory, not the image. 3 is the select code of the exerciser
    // program memory, and its 4-byte records turn record numbers into byte offsets.
    Bytes Records(int first, int count) { return board.Core().Memory(3, static_cast<std::uint64_t>(first) * 4, static_cast<size_t>(count) * 4); }

    // The order follows the dependencies: the image points to the board's interface and the model
    // is built on the image, so destruction runs from the model back to the board.
    UsbBoard board;
    CExerciserProgramRam image;
    CRamPageModel model{image};
    testsupport::TempFolder folder;
};

TEST_F(RamEditorBoard, ProgramOfARangeWritesTheShownRecordsToTheirOwnPlaces)
{
    // Taken before the transfer, to show that a range starting at 5 does not spill into the
    // records below it.
    const Bytes front = Records(0, 5);
    ASSERT_TRUE(model.Program(false, 5, 7));
    EXPECT_EQ(Records(0, 5), front);
    // Both ends of the range are included, so 5 to 7 is three records. They are little-endian:
    // 0x11000005 is stored as 05 00 00 11.
    const Bytes expected = {0x05, 0, 0, 0x11, 0x06, 0, 0, 0x11, 0x07, 0, 0, 0x11};
    EXPECT_EQ(Records(5, 3), expected);
    // The buffer is as it was.
    EXPECT_EQ(model.RecordValue(0), 0x11000000u);
    EXPECT_EQ(model.RecordValue(5), 0x11000005u);
    EXPECT_FALSE(model.Program(false, 7, 5));
    // The last record is depth - 1, so an end equal to the depth is refused, as is a range that
    // runs backwards.
    EXPECT_FALSE(model.Program(false, 0, image.GetDepth()));
}

TEST_F(RamEditorBoard, DumpOfARangePutsTheRecordsReadAtTheirRowsAndProgramWritesThemBack)
{
    board.Core().SetMemory(3, 40 * 4, {1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_TRUE(model.Dump(false, 40, 41));
    EXPECT_EQ(model.RecordValue(40), 0x04030201u);
    EXPECT_EQ(model.RecordValue(41), 0x08070605u);
    // The records read belong at 40 and 41. Had they been placed from the start of the image,
    // records 0 and 1 would have changed.
    EXPECT_EQ(model.RecordValue(0), 0x11000000u);
    EXPECT_EQ(model.RecordValue(1), 0x11000001u);
    model.ShowPage(0);
    EXPECT_EQ(model.Cell(41, model.ColumnCount() - 2), "0");  // D- of 0x04030201
    // Row 41 shows record 40, and the last column is its lowest bit, which is 1 in 0x04030201.
    EXPECT_EQ(model.Cell(41, model.ColumnCount() - 1), "1");

    // Clearing the board's copy first means the bytes found afterwards can only come from the
    // image.
    board.Core().SetMemory(3, 40 * 4, Bytes(8, 0));
    ASSERT_TRUE(model.Program(false, 40, 41));
    EXPECT_EQ(Records(40, 2), Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(RamEditorBoard, AFailedDumpLeavesTheImageAsItWas)
{
    board.Core().FailAccess(1);
    EXPECT_FALSE(model.Dump(false, 8, 9));
    // Checks all 64 preset records, not just 8 and 9, so that a partial transfer or one to a wrong
    // place would show.
    for (int r = 0; r < 64; ++r)
        ASSERT_EQ(model.RecordValue(r), 0x11000000u + static_cast<std::uint32_t>(r));
}

TEST_F(RamEditorBoard, AllProgramsAndDumpsTheWholeMemory)
{
    // With the first argument true the two record numbers do not limit the transfer: record 63 is
    // programmed although the range says 0 to 0.
    ASSERT_TRUE(model.Program(true, 0, 0));
    EXPECT_EQ(Records(63, 1), Bytes({63, 0, 0, 0x11}));
    // Only the board's copy changes here, so the dump has a difference to bring back.
    board.Core().SetMemory(3, 0, {9, 9, 9, 9});
    ASSERT_TRUE(model.Dump(true, 0, 0));
    EXPECT_EQ(model.RecordValue(0), 0x09090909u);
}

TEST_F(RamEditorBoard, SavedFilesLoadBack)
{
    const std::string range = folder.Path("range.ram");
    std::string report;
    ASSERT_TRUE(model.Save(range, false, 10, 12, report));
    EXPECT_NE(report.find("records 10 to 12 (3 records, 12 bytes)"), std::string::npos) << report;
    const std::string text = folder.Path("all.txt");
    ASSERT_TRUE(model.ExportText(text, report));
    std::ifstream dump(text);
    std::string first;
    // getline removes the line feed only, so the carriage return of the dump's line ending stays
    // in the string.
    std::getline(dump, first);
    // Edited records count as held: the dump covers them.
    EXPECT_EQ(first, "00000     11 00 00 00\r");
    std::string error;
    EXPECT_FALSE(model.Load(text, true, 0, error));
    EXPECT_NE(error.find("is a text dump"), std::string::npos) << error;

    for (int r = 0; r < 64; ++r)
        model.SetRecordValue(r, 0);
    // The file carries no record numbers. Records 10 to 12 go to 20 to 22 because loading starts
    // at the given record, and 23 stays 0.
    ASSERT_TRUE(model.Load(range, false, 20, error)) << error;
    EXPECT_EQ(model.RecordValue(20), 0x1100000Au);
    EXPECT_EQ(model.RecordValue(22), 0x1100000Cu);
    EXPECT_EQ(model.RecordValue(23), 0u);
    // With the second argument true the start record is ignored and the file loads from record 0.
    ASSERT_TRUE(model.Load(range, true, 20, error)) << error;
    EXPECT_EQ(model.RecordValue(0), 0x1100000Au);

    // A sample file: its header, a word, the byte count, the records.
    const std::string samples = folder.Path("capture.smp_");
    {
        std::ofstream out(samples, std::ios::binary);
        out << std::string(208, 'H') << std::string(4, '\0');
        const char bytes[] = {8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
        out.write(bytes, sizeof bytes);
    }
    // The start record 30 has no effect on a sample file, whose records go in from record 0.
    ASSERT_TRUE(model.Load(samples, false, 30, error)) << error;
    EXPECT_EQ(model.RecordValue(0), 0x04030201u);
    EXPECT_EQ(model.RecordValue(1), 0x08070605u);
}

// "All" writes every record of the image as the file Load reads: a
// 32-bit byte count, then the records; loaded back, the image is the same.
// The text dump of an image with no used bytes writes nothing and says why.
TEST_F(RamEditorBoard, AllSavesTheWholeImageThatLoadReadsBack)
{
    const std::string whole = folder.Path("whole.ram");
    // Marks the last record, so the round trip is checked at both ends of the memory.
    model.SetRecordValue(image.GetDepth() - 1, 0xCAFEF00Du);
    std::string report;
    // 5 to 3 would be refused as a range; it passes because true selects the whole image.
    ASSERT_TRUE(model.Save(whole, true, 5, 3, report));
    const int bytes = image.GetDepth() * image.GetRecordSize();
    // 131072 records of 4 bytes are 524288 bytes, and the count in front makes the file 524292
    // bytes long.
    EXPECT_EQ(std::filesystem::file_size(whole), 4u + static_cast<std::uintmax_t>(bytes));
    EXPECT_NE(report.find(std::to_string(image.GetDepth()) + " records, " + std::to_string(bytes) + " bytes"),
              std::string::npos)
        << report;
    std::ifstream in(whole, std::ios::binary);
    unsigned char head[8] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    // Shifts bind tighter than |, so this puts the little-endian count together: 00 00 08 00 is
    // 524288.
    EXPECT_EQ(head[0] | head[1] << 8 | head[2] << 16 | head[3] << 24, bytes);
    EXPECT_EQ(head[4], 0x00);  // record 0, little-endian
    EXPECT_EQ(head[7], 0x11);

    for (int r = 0; r < 64; ++r)
        model.SetRecordValue(r, 0);
    // The marked record lies outside the loop above and has to be cleared too, or the check after
    // loading would pass without the file.
    model.SetRecordValue(image.GetDepth() - 1, 0);
    std::string error;
    ASSERT_TRUE(model.Load(whole, true, 0, error)) << error;
    for (int r = 0; r < 64; ++r)
        ASSERT_EQ(model.RecordValue(r), 0x11000000u + static_cast<std::uint32_t>(r));
    EXPECT_EQ(model.RecordValue(image.GetDepth() - 1), 0xCAFEF00Du);

    CExerciserProgramRam fresh;
    CRamPageModel freshModel(fresh);
    const std::string text = folder.Path("fresh.txt");
    // Building a model on an image does not count as using it. Records have to be edited, loaded
    // or dumped before there are bytes to export.
    EXPECT_FALSE(freshModel.ExportText(text, report));
    EXPECT_FALSE(std::filesystem::exists(text));
    EXPECT_NE(report.find("Nothing exported"), std::string::npos) << report;
    EXPECT_NE(report.find("0 used bytes"), std::string::npos) << report;
    // The extension is matched without regard to case.
    EXPECT_TRUE(CRamPageModel::IsTextDumpName("/tmp/a.TXT"));
    EXPECT_FALSE(CRamPageModel::IsTextDumpName("/tmp/a.ram"));
}

TEST_F(RamEditorBoard, FilesOfAnotherFormAreRefusedAndLeaveTheImage)
{
    const std::string garbage = folder.Path("garbage.ram");
    {
        std::ofstream out(garbage, std::ios::binary);
        // Read little-endian, the first four bytes are a count of 0x7FFFFFFF, far more than the
        // 300 bytes that follow.
        out << "\xFF\xFF\xFF\x7F" << std::string(300, 'x');
    }
    const std::string empty = folder.Path("empty.ram");
    // The temporary stream creates the file and closes it at once, leaving it without even a byte
    // count.
    std::ofstream{empty};
    std::string error;
    for (const std::string& path : {garbage, empty, folder.Path("missing.ram")}) {
        // Cleared for each path, so a message left by the one before cannot satisfy the check
        // below.
        error.clear();
        EXPECT_FALSE(model.Load(path, true, 0, error)) << path;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(model.RecordValue(0), 0x11000000u);
    // A count larger than the memory loads what fits.
    const std::string big = folder.Path("big.ram");
    {
        const std::uint32_t bytes = static_cast<std::uint32_t>(image.GetMemorySize()) + 8;
        std::ofstream out(big, std::ios::binary);
        // The count is written in the machine's own byte order, which matches the file's on a
        // little-endian host.
        out.write(reinterpret_cast<const char*>(&bytes), 4);
        out << std::string(bytes, '\x22');
    }
    // The file has two records more than the memory, and from the last record on only one fits.
    // That one is loaded and the call succeeds, while a start at the depth itself is refused.
    EXPECT_TRUE(model.Load(big, false, image.GetDepth() - 1, error));
    EXPECT_EQ(model.RecordValue(image.GetDepth() - 1), 0x22222222u);
    EXPECT_FALSE(model.Load(big, false, image.GetDepth(), error));
}

} // namespace
