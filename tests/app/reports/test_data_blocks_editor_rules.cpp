// The data-blocks editor's decisions without its window: the grid a block
// is shown in, the generators' address, typing into cells, deleting
// selected cells, the views' cell lengths and the export file's name.
#include "app/reports/DataBlocksEditorRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using dbseditor::SGridShape;

// A block of the given bytes (each eight bit characters).
CDataBlock EditorBlockOfBytes(int count, int first = 0x41)
{
    std::string bits;
    for (int i = 0; i < count; ++i)
        for (int bit = 7; bit >= 0; --bit)
            bits += (((first + i) & 0xFF) >> bit & 1) ? '1' : '0';
    CDataBlock block;
    block.InsertBits(bits.data(), static_cast<DWORD>(bits.size()), 0);
    return block;
}

SGridShape EditorShape(int cells, int length, int view = dbseditor::ViewHex)
{
    SGridShape shape;
    shape.cellsPerRow = cells;
    shape.cellLength = length;
    shape.viewMode = view;
    return shape;
}

TEST(DataBlocksEditorGrid, HeadingsNameTheBytesOfEachCell)
{
    struct Case
    {
        int cells, length;
        std::vector<const char*> headings;
    };
    const Case cases[] = {
        {4, 1, {"Address", "0", "1", "2", "3", "Text"}},
        {2, 2, {"Address", "(0-1)", "(2-3)", "Text"}},
        {2, 4, {"Address", "Bytes(0-3)", "Bytes(4-7)", "Text"}},
        {1, 16, {"Address", "Bytes(0-15)", "Text"}},
    };
    for (const Case& c : cases) {
        const auto headings = dbseditor::ColumnHeadings(EditorShape(c.cells, c.length));
        ASSERT_EQ(headings.size(), c.headings.size());
        for (size_t i = 0; i < headings.size(); ++i)
            EXPECT_EQ(headings[i], c.headings[i]) << c.cells << "x" << c.length;
    }
}

TEST(DataBlocksEditorGrid, RowsShowWholeCellsThenTheShortRest)
{
    // 17 bytes at 16 a row: the heading, a full row, a row of one byte.
    const CDataBlock seventeen = EditorBlockOfBytes(17);
    const SGridShape sixteen = EditorShape(16, 1);
    EXPECT_EQ(dbseditor::RowCount(&seventeen, sixteen), 3);
    auto rows = dbseditor::Rows(&seventeen, sixteen);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].address, "0");
    EXPECT_EQ(rows[0].cells[0], "41");
    EXPECT_EQ(rows[0].cells[15], "50");
    EXPECT_EQ(rows[0].text, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(rows[1].address, "16");
    EXPECT_EQ(rows[1].cells[0], "51");
    EXPECT_EQ(rows[1].cells[1], "");
    EXPECT_EQ(rows[1].text, "Q");

    // 3 bytes in cells of 2: a whole cell, then one of the last byte.
    const CDataBlock three = EditorBlockOfBytes(3);
    rows = dbseditor::Rows(&three, EditorShape(4, 2));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cells[0], "4142");
    EXPECT_EQ(rows[0].cells[1], "43");
    EXPECT_EQ(rows[0].cells[2], "");
    EXPECT_EQ(rows[0].text, "ABC");
    rows = dbseditor::Rows(&three, EditorShape(4, 2, dbseditor::ViewBinary));
    EXPECT_EQ(rows[0].cells[0], "0100000101000010");

    // Don't-care bits: 'X' for a whole nibble, '?' for a mixed one, and '?'
    // in the Text column; bits after the last whole byte are not shown.
    CDataBlock dontCare;
    dontCare.InsertBits("XXXX00X10100000110", 18, 0);
    rows = dbseditor::Rows(&dontCare, EditorShape(16, 1));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cells[0], "X?");
    EXPECT_EQ(rows[0].cells[1], "41");
    EXPECT_EQ(rows[0].cells[2], "");
    EXPECT_EQ(rows[0].text, "?A");

    // No block, or an empty one: the headings alone.
    const CDataBlock empty;
    EXPECT_EQ(dbseditor::RowCount(nullptr, sixteen), 1);
    EXPECT_EQ(dbseditor::RowCount(&empty, sixteen), 1);
    EXPECT_TRUE(dbseditor::Rows(nullptr, sixteen).empty());
}

TEST(DataBlocksEditorGrid, WidthsAndTheGeneratorsAddress)
{
    EXPECT_EQ(dbseditor::DataColumnTwips(EditorShape(16, 2, dbseditor::ViewBinary)), 2150);
    EXPECT_EQ(dbseditor::DataColumnTwips(EditorShape(16, 2)), 590);
    EXPECT_EQ(dbseditor::TextColumnTwips(EditorShape(16, 2)), 4230);
    EXPECT_EQ(dbseditor::TwipsToPixels(1440), 96);
    // A heading wider than the cells' digits widens the data columns to it
    // and its margins; a narrower one leaves them.
    struct SWidthCase
    {
        SGridShape shape;
        int heading;
        int pixels;
    };
    const SWidthCase widths[] = {
        {EditorShape(16, 4), 84, 94},                       // "Bytes(60-63)": 1110 twips are 74 pixels
        {EditorShape(16, 4), 60, 74},                       // a heading that fits
        {EditorShape(16, 1), 30, 40},                       // "255"-wide headings of one-byte cells
        {EditorShape(16, 2, dbseditor::ViewBinary), 50, 143}, // binary cells are wider than any heading
    };
    for (const SWidthCase& c : widths)
        EXPECT_EQ(dbseditor::DataColumnPixels(c.shape, c.heading), c.pixels)
            << c.shape.cellLength << " bytes, heading " << c.heading;

    const CDataBlock seventeen = EditorBlockOfBytes(17);
    const CDataBlock longest = EditorBlockOfBytes(1023);
    const SGridShape shape = EditorShape(4, 2);
    struct Case
    {
        const CDataBlock* block;
        int row, col;
        bool hasText;
        DWORD address;
    };
    const Case cases[] = {
        {&seventeen, 2, 3, true, 12},   // row 2 starts at byte 8; cell 3 two cells on
        {&seventeen, 2, 3, false, 17},  // an empty cell: the block's end
        {&seventeen, 0, 1, true, 17},   // the heading row
        {&seventeen, 1, 5, true, 17},   // the Text column
        {&longest, 0, 0, false, 1022},  // 1023 lowered by one
        {nullptr, 1, 1, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dbseditor::DefaultAddress(c.block, shape, c.row, c.col, c.hasText), c.address)
            << c.row << "," << c.col;
}

TEST(DataBlocksEditorGrid, TypingFillsACellMovesOnAndStopsAtTheLastCell)
{
    CDataBlock block = EditorBlockOfBytes(3, 0);
    const SGridShape shape = EditorShape(2, 1);
    const int rows = dbseditor::RowCount(&block, shape);
    ASSERT_EQ(rows, 3);
    dbseditor::CGridTyping typing;

    // "F" "f" over "00": the byte becomes FF and the cursor moves right.
    auto r = typing.Key(1, 1, 'F', "00", shape, rows, &block);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(r.text, "F0");
    EXPECT_EQ(block.GetHexString(), "F00102");
    EXPECT_EQ(r.col, 1);
    r = typing.Key(1, 1, 'f', r.text, shape, rows, &block);
    EXPECT_EQ(r.text, "FF");
    EXPECT_EQ(block.GetHexString(), "FF0102");
    EXPECT_EQ(r.row, 1);
    EXPECT_EQ(r.col, 2);

    // A refused key changes nothing; 'x' is a don't-care nibble.
    r = typing.Key(1, 2, 'g', "01", shape, rows, &block);
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(r.col, 2);
    r = typing.Key(1, 2, 'x', "01", shape, rows, &block);
    EXPECT_EQ(r.text, "X1");
    EXPECT_EQ(block.GetDataString(), "11111111XXXX000100000010");
    // From the last data column on to the next row.
    r = typing.Key(1, 2, '3', r.text, shape, rows, &block);
    EXPECT_EQ(r.row, 2);
    EXPECT_EQ(r.col, 1);

    // The last cell of the grid: full, it stays, and keys are ignored
    // until another cell is typed into.
    r = typing.Key(2, 2, 'A', "", shape, rows, &block);
    r = typing.Key(2, 2, 'B', r.text, shape, rows, &block);
    EXPECT_EQ(r.text, "AB");
    EXPECT_EQ(r.row, 2);
    EXPECT_EQ(r.col, 2);
    EXPECT_TRUE(typing.AtEnd());
    EXPECT_FALSE(typing.Key(2, 2, 'C', r.text, shape, rows, &block).changed);
    EXPECT_TRUE(typing.Key(2, 1, 'C', "02", shape, rows, &block).changed);

    // The binary view takes bits only; the Text column nothing.
    const SGridShape binary = EditorShape(2, 1, dbseditor::ViewBinary);
    dbseditor::CGridTyping bits;
    EXPECT_FALSE(bits.Key(1, 1, '2', "11111111", binary, rows, &block).changed);
    r = bits.Key(1, 1, '0', "11111111", binary, rows, &block);
    EXPECT_EQ(r.text, "01111111");
    EXPECT_EQ(block.GetDataString().Left(8), "01111111");
    EXPECT_FALSE(bits.Key(1, 3, '1', "", binary, rows, &block).changed);
}

TEST(DataBlocksEditorGrid, DeletingSelectedCellsAsksThenRemovesTheirBytes)
{
    struct Case
    {
        const char* what;
        dbseditor::SSelection selection;
        bool asked;
        const char* left;  // the block's bytes after a yes
    };
    // Five bytes 41..45 in rows of four 1-byte cells.
    const Case cases[] = {
        {"row 1, columns 2 to 3", {1, 2, 1, 3}, true, "414445"},
        {"the corners reversed", {1, 3, 1, 2}, true, "414445"},
        {"two rows, column 1", {2, 1, 1, 1}, true, "424344"},
        {"the Text column alone", {1, 5, 2, 5}, false, "4142434445"},
        {"up to the Text column", {1, 4, 1, 5}, true, "41424345"},
        {"beyond the block", {2, 2, 2, 4}, false, "4142434445"},
    };
    const SGridShape shape = EditorShape(4, 1);
    for (const Case& c : cases) {
        CDataBlock block = EditorBlockOfBytes(5);
        int asked = 0;
        const bool removed = dbseditor::DeleteSelectedCells(block, shape, c.selection, [&] {
            ++asked;
            return true;
        });
        EXPECT_EQ(asked, c.asked ? 1 : 0) << c.what;
        EXPECT_EQ(removed, c.asked) << c.what;
        EXPECT_EQ(block.GetHexString(), c.left) << c.what;
    }
    // No: nothing goes.
    CDataBlock block = EditorBlockOfBytes(5);
    EXPECT_FALSE(dbseditor::DeleteSelectedCells(block, shape, {1, 1, 1, 4}, [] { return false; }));
    EXPECT_EQ(block.GetHexString(), "4142434445");
}

TEST(DataBlocksEditorGrid, ViewsOfferTheirCellLengthsAndExportsTheirExtension)
{
    EXPECT_EQ(dbseditor::CellLengths(dbseditor::ViewHex), (std::vector<int>{1, 2, 4, 8, 16}));
    EXPECT_EQ(dbseditor::CellLengths(dbseditor::ViewBinary), (std::vector<int>{1, 2, 4, 8}));
    EXPECT_EQ(dbseditor::CellLengthForView(16, dbseditor::ViewBinary), 8);
    EXPECT_EQ(dbseditor::CellLengthForView(16, dbseditor::ViewHex), 16);
    EXPECT_EQ(dbseditor::CellLengthForView(4, dbseditor::ViewBinary), 4);
    EXPECT_EQ(dbseditor::CellLengthLabel(1), "1   Byte");
    EXPECT_EQ(dbseditor::CellLengthLabel(16), "16 Byte");
    EXPECT_EQ(dbseditor::CellsPerRowLabel(8), "8   Column");
    EXPECT_EQ(dbseditor::CellsPerRowLabel(16), "16 Column");

    struct Case
    {
        const char* chosen;
        int view;
        const char* written;
    };
    const Case cases[] = {
        {"/tmp/abc", dbseditor::ViewHex, "/tmp/abc.htx"},
        {"/tmp/abc", dbseditor::ViewBinary, "/tmp/abc.btx"},
        {"/tmp/abc.txt", dbseditor::ViewHex, "/tmp/abc.txt"},
        {"/tmp/a.b/abc", dbseditor::ViewBinary, "/tmp/a.b/abc.btx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dbseditor::ExportFileName(c.chosen, c.view), c.written);
}

} // namespace
