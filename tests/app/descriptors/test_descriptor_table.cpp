// The descriptor tables of a control transfer: their size in viewer rows and
// their text export.
#include "app/model/DescriptorTable.h"
#include "app/model/DisplaySettings.h"
#include "platform/File.h"
#include "support/TransferFixtures.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::ByteVector;
using testsupport::MakeControlTransfer;

namespace {

const ByteVector kRootHubDevice = {0x12, 0x01, 0x00, 0x02, 0x09, 0x00, 0x01, 0x40, 0x6B,
                                   0x1D, 0x02, 0x00, 0x06, 0x05, 0x03, 0x02, 0x01, 0x01};

const ByteVector kStorageConfig = {0x09, 0x02, 0x20, 0x00, 0x01, 0x01, 0x00, 0x80, 0x32, 0x09, 0x04,
                                   0x00, 0x00, 0x02, 0x08, 0x06, 0x50, 0x00, 0x07, 0x05, 0x81, 0x02,
                                   0x00, 0x02, 0x00, 0x07, 0x05, 0x02, 0x02, 0x00, 0x02, 0x00};

std::string Exported(CDescriptorTable& table)
{
    CMemFile file;
    table.WriteText(&file);
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Viewer metrics: character width, line height, row height.
struct Metrics : CDisplaySettings
{
    Metrics(int cw, int lh, int row)
    {
        m_nCharWidth = cw;
        m_nCharHeight = lh;
        m_nRowHeight = row;
    }
};

TEST(DescriptorTable, NothingWithoutTables)
{
    CDescriptorTable table;
    EXPECT_FALSE(table.SetTransfer(nullptr));
    EXPECT_FALSE(table.IsValid());
    Metrics m(7, 14, 35);
    EXPECT_EQ(table.GetLineCount(&m), 0);

    auto noData = MakeControlTransfer({0x80, 6, 0, 1, 0, 0, 18, 0});
    EXPECT_FALSE(table.SetTransfer(noData.get()));
    EXPECT_EQ(Exported(table), "");

    // A descriptor without a record of its own is decoded but has no table.
    auto report = MakeControlTransfer({0x81, 6, 0, 0x22, 0, 0, 4, 0}, {5, 1, 9, 2});
    EXPECT_TRUE(table.SetTransfer(report.get()));
    EXPECT_TRUE(table.IsValid());
    EXPECT_EQ(table.GetExtent(&m).cy, 0);
    EXPECT_EQ(table.GetLineCount(&m), 0);
    EXPECT_EQ(Exported(table), "");
}

TEST(DescriptorTable, RowsOfTheDeviceTable)
{
    auto t = MakeControlTransfer({0x80, 6, 0, 1, 0, 0, 18, 0}, kRootHubDevice);
    CDescriptorTable table;
    ASSERT_TRUE(table.SetTransfer(t.get()));
    // 15 rows of 17 lines (bDeviceClass and bDeviceProtocol take two): the
    // title box and gap 13, the heading line, and 10 pixels a row.
    Metrics m(7, 14, 35);
    const CSize extent = table.GetExtent(&m);
    EXPECT_EQ(extent.cx, 7 * (6 + 20 + 6 + 7 + 55) + 50);
    // 13 + 14 x 18 + 150 = 415: rounded to rows of 40 pixels.
    EXPECT_EQ(extent.cy, 440);
    EXPECT_EQ(table.GetLineCount(&m), 11);
}

TEST(DescriptorTable, HeightRoundsToViewerRows)
{
    // A device status table: 4 rows of one line, 53 + 5 x line height high.
    auto t = MakeControlTransfer({0x80, 0, 0, 0, 0, 0, 2, 0}, {1, 0});
    CDescriptorTable table;
    ASSERT_TRUE(table.SetTransfer(t.get()));
    struct Case
    {
        int lineHeight;
        int height;
        int lines;
    };
    // Rows of 16 pixels plus 5: a rest above 10 rounds up, one of 10 or less
    // does not.
    const Case cases[] = {{1, 63, 3}, {3, 68, 4}, {2, 63, 3}, {32, 213, 11}};
    for (const Case& c : cases) {
        Metrics m(7, c.lineHeight, 16);
        EXPECT_EQ(table.GetExtent(&m).cy, c.height) << c.lineHeight;
        EXPECT_EQ(table.GetLineCount(&m), c.lines) << c.lineHeight;
    }
}

TEST(DescriptorTable, ConfigurationNestsItsInterfacesAndEndpoints)
{
    auto t = MakeControlTransfer({0x80, 6, 0, 2, 0, 0, 32, 0}, kStorageConfig);
    CDescriptorTable table;
    ASSERT_TRUE(table.SetTransfer(t.get()));
    EXPECT_EQ(table.GetClassBlockCount(), 0);
    // Configuration 103 + 15 lh; the interface table 113 + 11 lh with its two
    // endpoints of 83 + 16 lh, each 5 below the one before; the interface
    // 5 more.
    Metrics m(7, 10, 35);
    EXPECT_EQ(table.GetExtent(&m).cy, 1000) << "402 + 58 x 10 = 982, rounded to rows of 40";
    EXPECT_EQ(table.GetLineCount(&m), 25);

    const std::string text = Exported(table);
    EXPECT_EQ(text.find("\r\n------ Table Name = Configuration Descriptor ------ \r\n"), 0u);
    EXPECT_EQ(Count(text, "------ Table Name = "), 4u);
    EXPECT_EQ(Count(text, "------ Table Name = Bulk IN Endpoint 1 Descriptor------ \r\n"), 1u);
    EXPECT_EQ(Count(text, "------ Table Name = Bulk OUT Endpoint 2 Descriptor------ \r\n"), 1u);
    EXPECT_EQ(Count(text, "------ Row "), 8u + 9 + 6 + 6) << "the default endpoint is not shown";
}

TEST(DescriptorTable, ClassDescriptorsAreCollected)
{
    const ByteVector keyboard = {0x09, 0x02, 0x22, 0x00, 0x01, 0x01, 0x00, 0xA0, 0x32, 0x09, 0x04, 0x00,
                                 0x00, 0x01, 0x03, 0x01, 0x01, 0x00, 0x09, 0x21, 0x11, 0x01, 0x00, 0x01,
                                 0x22, 0x3F, 0x00, 0x07, 0x05, 0x81, 0x03, 0x08, 0x00, 0x0A};
    auto t = MakeControlTransfer({0x80, 6, 0, 2, 0, 0, 34, 0}, keyboard);
    CDescriptorTable table;
    ASSERT_TRUE(table.SetTransfer(t.get()));
    // Without a decoder assigned to the device the HID descriptor stays
    // undecoded and takes no room.
    EXPECT_FALSE(table.IsClassDecoded(0));
    EXPECT_EQ(table.GetClassBlockCount(), 0);
    const std::string text = Exported(table);
    EXPECT_EQ(Count(text, "------ Table Name = "), 3u);
}

TEST(DescriptorTable, TextExportOfAStatusTable)
{
    auto t = MakeControlTransfer({0x82, 0, 0, 0, 0x81, 0, 2, 0}, {1, 0});
    CDescriptorTable table;
    ASSERT_TRUE(table.SetTransfer(t.get()));
    const std::string expected = "\r\n------ Table Name = Endpoint Status ------ \r\n"
                                 "------ Row 1 ------ \r\n"
                                 "Bit         : 0\r\n"
                                 "Value       : 1\r\n"
                                 "Description : The endpoint is halted.\r\n"
                                 "\r\n"
                                 "------ Row 2 ------ \r\n"
                                 "Bit         : 1-15\r\n"
                                 "Value       : 0x00\r\n"
                                 "Description : Reserved. must be reset to zero.\r\n"
                                 "\r\n";
    EXPECT_EQ(Exported(table), expected);
}

TEST(DescriptorTable, TextExportTitlesAndRows)
{
    struct Case
    {
        ByteVector setup;
        ByteVector data;
        const char* title;
        size_t rows;
    };
    const Case cases[] = {
        {{0x80, 6, 0, 1, 0, 0, 18, 0}, kRootHubDevice, "------ Table Name = Device Descriptor ------ ", 14},
        {{0x80, 6, 0, 6, 0, 0, 10, 0},
         {10, 6, 0, 2, 0, 0, 0, 64, 1, 0},
         "------ Table Name = Devive Qualifier Descriptor ------ ",
         9},
        {{0x80, 6, 0, 9, 0, 0, 3, 0}, {3, 9, 1}, "------ Table Name = OTG Descriptor ------ ", 3},
        {{0x80, 6, 0, 3, 0, 0, 4, 0}, {6, 3, 9, 4, 7, 4}, "------ Table Name = String Descriptor ------ ", 4},
        {{0x80, 6, 1, 3, 9, 4, 4, 0}, {4, 3, 'O', 0}, "------ Table Name = String Descriptor ------ ", 3},
        {{0x80, 6, 0, 5, 0, 0, 7, 0},
         {7, 5, 0x83, 3, 8, 0, 1},
         "------ Table Name = Interrupt IN Endpoint 3 Descriptor------ ",
         6},
        {{0x80, 6, 0, 4, 0, 0, 9, 0},
         {9, 4, 2, 0, 0, 3, 0, 0, 0},
         "------ Table Name = Interface Descriptor ------ ",
         9},
    };
    for (const Case& c : cases) {
        auto t = MakeControlTransfer(c.setup, c.data);
        CDescriptorTable table;
        ASSERT_TRUE(table.SetTransfer(t.get())) << c.title;
        const std::string text = Exported(table);
        EXPECT_EQ(text.find(std::string("\r\n") + c.title + "\r\n"), 0u) << c.title;
        EXPECT_EQ(Count(text, "------ Row "), c.rows) << c.title;
        EXPECT_EQ(Count(text, "------ Table Name = "), 1u) << c.title;
    }

    // The string's text row.
    auto t = MakeControlTransfer({0x80, 6, 1, 3, 9, 4, 4, 0}, {4, 3, 'O', 0});
    CDescriptorTable table;
    table.SetTransfer(t.get());
    EXPECT_NE(Exported(table).find("Description : O\r\n"), std::string::npos);
}

TEST(DescriptorTable, StringTextRowHeight)
{
    // A text of 59 characters takes two lines of 55; bLength 2 still one.
    auto rowsOf = [](BYTE length) {
        ByteVector data(length, 'a');
        data[0] = length;
        data[1] = 3;
        auto t = MakeControlTransfer({0x80, 6, 1, 3, 9, 4, 0xFF, 0}, data);
        CDescriptorTable table;
        table.SetTransfer(t.get());
        // Rows of 103 pixels: neither height is rounded.
        Metrics m(7, 10, 98);
        return table.GetExtent(&m).cy;
    };
    // 13 + 10 x (1 + lines) + 10 x 4 rows.
    EXPECT_EQ(rowsOf(120), 113) << "a text row of two lines";
    EXPECT_EQ(rowsOf(2), 103) << "a text row of one line";
}

} // namespace
