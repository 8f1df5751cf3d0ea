// The decoded-field blocks of an item: the texts of their rows, the groups
// of field names, and the extent the traffic model counts rows from.
#include "app/model/HLDFieldBlockList.h"

#include "common/ProtocolPacket.h"
#include "common/TestDecoder.h"
#include "decoders/usbclass/HIDReportSpec.h"
#include "decoders/usbclass/PrinterClassSpec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFieldBlockListCharWidth = 7;
constexpr int kFieldBlockListLineHeight = 13;

// A setup-like request of seven fields; the attributes outlive the packet.
struct SetupPacket
{
    std::vector<std::unique_ptr<SSpecFieldAttr>> attrs;
    CReqRespProtocolPacket packet;

    void add(const char* name, DWORD startBit, DWORD bits, const char* description, bool received = true)
    {
        attrs.push_back(std::make_unique<SSpecFieldAttr>(static_cast<WORD>(32000 + attrs.size()), name, "", description,
                                                         startBit, bits));
        packet.AddField(received ? CAdvAnlzData(1, static_cast<unsigned char>(bits)) : CAdvAnlzData(),
                        attrs.back().get());
    }

    SetupPacket()
    {
        add("bmRequestType-Direction", 0, 1, "Direction");
        add("bmRequestType-Type", 1, 2, "Type");
        add("bmRequestType-Recipient", 3, 5, "Recipient");
        add("bRequest", 8, 8, "Request");
        add("Lone-Dash", 12, 3, "A name with a dash between other names");
        add("wIndex", 16, 24, "A description long enough for two lines...");
        add("Missing", 40, 8, "Not in the data", false);
        packet.SetRequestName("GET_DESCRIPTOR");
        packet.SetNumberOfRequestFields(7);
    }
};

std::vector<std::string> Column(const CHLDFieldBlock& block, int column)
{
    std::vector<std::string> texts;
    for (int i = 0; i < block.GetRowCount(); ++i)
        texts.push_back(block.GetRow(i)->GetCell(column)->GetText().c_str());
    return texts;
}

TEST(FieldBlockList, RowTextsAndGroups)
{
    SetupPacket setup;
    CObArray packets;
    packets.Add(&setup.packet);
    CHLDFieldBlockList list;
    list.Build(&packets, nullptr);
    ASSERT_EQ(list.GetMode(), CHLDFieldBlockList::BlockMode);
    ASSERT_EQ(list.GetBlockCount(), 1);
    const CHLDFieldBlock& block = *list.GetBlock(0);
    ASSERT_EQ(block.GetRowCount(), 8);
    EXPECT_EQ(block.GetCaptionCell().GetText(), "GET_DESCRIPTOR");

    EXPECT_EQ(Column(block, 0), (std::vector<std::string>{"Offset", "Byte 0", "Byte 0, bit 1", "Byte 0, bit 3", "Byte 1",
                                                          "Byte 1, bit 4", "Byte 2", "Byte 5"}));
    EXPECT_EQ(Column(block, 1), (std::vector<std::string>{"Field Name", "Direction", "Type", "Recipient", "bRequest",
                                                          "Lone-Dash", "wIndex", "Missing"}));
    EXPECT_EQ(Column(block, 2),
              (std::vector<std::string>{"Size", "1 Bit", "2 Bits", "5 Bits", "1 Byte", "3 Bits", "3 Bytes", "0 Bytes"}));
    EXPECT_EQ(block.GetRow(7)->GetCell(3)->GetText(), "Not received");
    EXPECT_EQ(block.GetRow(0)->GetCell(4)->GetText(), "Description");

    ASSERT_EQ(block.GetGroupCount(), 1);
    EXPECT_EQ(block.GetGroup(0)->GetText(), "bmRequestType");
    EXPECT_EQ(block.GetGroup(0)->GetFirstRow(), 1);
    EXPECT_EQ(block.GetGroup(0)->GetLastRow(), 3);
}

TEST(FieldBlockList, ExtentOfTheBlocks)
{
    SetupPacket setup;
    CObArray packets;
    packets.Add(&setup.packet);
    CHLDFieldBlockList list;
    list.Build(&packets, nullptr);

    // Rows are line height x lines + 6 high. A row takes the lines of its
    // tallest cell: offsets with a bit ("Byte 0, bit 1") are wider than
    // their column of 11, sizes in bytes ("3 Bytes") than theirs of 6, and
    // the description of 42 characters than its column of 40. The header
    // and the rows of fields 1 and 4 take one line.
    const int oneLine = kFieldBlockListLineHeight + 6;
    const int twoLines = 2 * kFieldBlockListLineHeight + 6;
    const int caption = oneLine;
    const int expectedHeight = caption + 3 + 3 * oneLine + 5 * twoLines;
    const CSize extent = list.GetExtent(kFieldBlockListCharWidth, kFieldBlockListLineHeight);
    // As wide as the five columns it draws (11 + 25 + 6 + 21 + 40
    // characters), so that a hit test reaches the last column.
    EXPECT_EQ(extent.cx, kFieldBlockListCharWidth * 103 + 5 * 6);
    EXPECT_EQ(extent.cy, expectedHeight);
    list.SetOrigin(10, 20);
    const CRect rect = list.GetRect();
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.bottom, 20 + expectedHeight);

    // A request/response packet with response fields gives two blocks, 5
    // units apart.
    testdecoder::CTestPacket message;
    ASSERT_EQ(message.RestructBy(testdecoder::Message(0x01, 2, 0x00, {0xAA, 0xBB})), 1);
    packets.Add(&message);
    list.Build(&packets, nullptr);
    ASSERT_EQ(list.GetBlockCount(), 3);
    const CHLDFieldBlock& request = *list.GetBlock(1);
    const CHLDFieldBlock& response = *list.GetBlock(2);
    EXPECT_EQ(request.GetRow(1)->GetCell(3)->GetText(), "0x01 = GET");
    EXPECT_EQ(response.GetPart(), 1);
    EXPECT_EQ(response.GetRow(1)->GetCell(3)->GetText(), "0x00 = OK");
    EXPECT_EQ(response.GetRow(2)->GetCell(0)->GetText(), "Byte 1");
    const int total = expectedHeight + 5 + request.GetExtent(kFieldBlockListCharWidth, kFieldBlockListLineHeight).cy + 5 +
                      response.GetExtent(kFieldBlockListCharWidth, kFieldBlockListLineHeight).cy;
    EXPECT_EQ(list.GetExtent(kFieldBlockListCharWidth, kFieldBlockListLineHeight).cy, total);
}

// A wheel mouse's report descriptor: three buttons, X, Y and wheel.
const std::vector<BYTE> kMouseReport = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x05, 0x09, 0x19, 0x01, 0x29, 0x03, 0x15, 0x00,
    0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02, 0x95, 0x01, 0x75, 0x05, 0x81, 0x03, 0x05, 0x01, 0x09, 0x30,
    0x09, 0x31, 0x09, 0x38, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x03, 0x81, 0x06, 0xC0, 0xC0};

// The items of a report descriptor as HID lays them out, each as the number
// its prefix byte and data bytes form with the prefix on top, in
// hexadecimal digits: what the Value(Hex) column shows.
std::vector<std::string> ItemValues(const std::vector<BYTE>& descriptor)
{
    std::vector<std::string> values;
    for (size_t at = 0; at < descriptor.size();) {
        const BYTE prefix = descriptor[at];
        const size_t size = (prefix & 3) == 3 ? 4 : prefix & 3;
        std::string digits;
        char two[3];
        std::snprintf(two, sizeof two, "%02X", prefix);
        digits += two;
        for (size_t k = size; k > 0; --k) {
            std::snprintf(two, sizeof two, "%02X", descriptor[at + k]);
            digits += two;
        }
        values.push_back(digits);
        at += 1 + size;
    }
    return values;
}

// A report descriptor's packet is one block of report items under its
// request name, measured 80 characters plus 6 a column wide; a HID packet
// of another kind keeps its field rows.
TEST(FieldBlockList, ReportDescriptorShowsOneRowPerItem)
{
    CByteArray bytes;
    for (BYTE b : kMouseReport)
        bytes.Add(b);
    CUSBHIDPacket packet(CUSBHIDPacket::ReportDescriptorKind, bytes);
    const int items = packet.GetNumberOfReportItems();
    const std::vector<std::string> values = ItemValues(kMouseReport);
    ASSERT_EQ(items, static_cast<int>(values.size()));
    CObArray packets;
    packets.Add(&packet);
    CHLDFieldBlockList list;
    list.Build(&packets, nullptr);
    ASSERT_EQ(list.GetBlockCount(), 1);
    const CHLDFieldBlock& block = *list.GetBlock(0);
    EXPECT_FALSE(packet.GetRequestName().IsEmpty());
    EXPECT_EQ(block.GetCaptionCell().GetText(), packet.GetRequestName());
    ASSERT_EQ(block.GetRowCount(), items + 1);
    EXPECT_EQ(block.GetGroupCount(), 0);
    const CHLDFieldRow& header = *block.GetRow(0);
    EXPECT_EQ(header.GetMode(), CHLDFieldRow::ReportItemMode);
    ASSERT_EQ(header.GetCellCount(), 2);
    EXPECT_EQ(header.GetCell(0)->GetText(), " Item");
    EXPECT_EQ(header.GetCell(1)->GetText(), "Value(Hex)");
    EXPECT_EQ(header.GetCell(0)->GetCharsPerLine(), 69);
    EXPECT_EQ(header.GetCell(1)->GetCharsPerLine(), 11);
    for (int i = 1; i <= items; ++i) {
        const CHLDFieldRow& row = *block.GetRow(i);
        ASSERT_EQ(row.GetCellCount(), 2) << i;
        EXPECT_EQ(row.GetCell(0)->GetText(), packet.GetReportItem(i - 1)) << i;
        EXPECT_FALSE(row.GetCell(0)->GetText().IsEmpty()) << i;
        EXPECT_EQ(std::string(row.GetCell(1)->GetText().c_str()), values[static_cast<size_t>(i - 1)]) << i;
    }
    EXPECT_NE(std::string(block.GetRow(1)->GetCell(0)->GetText().c_str()).find("Usage Page"), std::string::npos)
        << block.GetRow(1)->GetCell(0)->GetText().c_str();
    EXPECT_EQ(list.GetExtent(kCharWidth, kLineHeight).cx, kCharWidth * 80 + 2 * 6);

    // The HID class descriptor's packet is not a listing: field rows.
    CByteArray hid;
    for (BYTE b : {0x09, 0x21, 0x11, 0x01, 0x00, 0x01, 0x22, 0x34, 0x00})
        hid.Add(b);
    CUSBHIDPacket descriptor(CUSBHIDPacket::ClassDescriptorKind, hid);
    packets.SetAt(0, &descriptor);
    list.Build(&packets, nullptr);
    ASSERT_GE(list.GetBlockCount(), 1);
    EXPECT_EQ(list.GetBlock(0)->GetRow(0)->GetMode(), CHLDFieldRow::FieldMode);
    EXPECT_EQ(list.GetBlock(0)->GetRow(0)->GetCell(0)->GetText(), "Offset");
}

TEST(FieldBlockList, EmptyAndUserDefinedPackets)
{
    CHLDFieldBlockList list;
    list.Build(nullptr, nullptr);
    EXPECT_EQ(list.GetExtent(kFieldBlockListCharWidth, kFieldBlockListLineHeight), CSize(0, 0));

    CObArray packets;
    list.Build(&packets, nullptr);
    EXPECT_EQ(list.GetBlockCount(), 0);

    // A packet without request fields or response gives no block.
    CReqRespProtocolPacket empty;
    packets.Add(&empty);
    list.Build(&packets, nullptr);
    EXPECT_EQ(list.GetBlockCount(), 0);
    EXPECT_EQ(list.GetExtent(kFieldBlockListCharWidth, kFieldBlockListLineHeight), CSize(0, 0));

    // A first packet of another kind is a user-defined packet.
    CObArray user;
    CByteArray notAPacket;
    user.Add(&notAPacket);
    list.Build(&user, nullptr);
    EXPECT_EQ(list.GetMode(), CHLDFieldBlockList::FieldTreeMode);
    EXPECT_EQ(list.GetBlockCount(), 0);
}

TEST(FieldBlockList, TextCellLines)
{
    CHLDTextCell cell(0);
    EXPECT_EQ(cell.GetCharsPerLine(), 1);
    cell.SetCharsPerLine(10);
    cell.SetText("twenty-one characters", FALSE);
    EXPECT_EQ(cell.GetLineCount(), 3);
    cell.SetText("short", TRUE);
    EXPECT_EQ(cell.GetLineCount(), 3);
    EXPECT_EQ(cell.GetExtent(kFieldBlockListCharWidth, kFieldBlockListLineHeight), CSize(10 * kFieldBlockListCharWidth + 6, 3 * kFieldBlockListLineHeight + 6));
}

TEST(FieldBlockList, PrinterDeviceIdDescriptionShowsTheStringAsText)
{
    // GET_DEVICE_ID: setup, then the ID with its two-byte length prefix.
    const std::string id = "MFG:Acme;MDL:Jet 9;CMD:PCL;";
    CByteArray bytes;
    for (BYTE b : {0xA1, 0x00, 0x00, 0x00, 0x00, 0x01, 0x40, 0x00})
        bytes.Add(b);
    bytes.Add(0x00);
    bytes.Add(static_cast<BYTE>(id.size() + 2));
    for (char c : id)
        bytes.Add(static_cast<BYTE>(c));
    CPrinterClassPacket packet(bytes);
    ASSERT_EQ(packet.GetNumberOfResponseFields(), 1);
    CObArray packets;
    packets.Add(&packet);
    CHLDFieldBlockList list;
    list.Build(&packets, nullptr);
    ASSERT_EQ(list.GetBlockCount(), 2);
    const CHLDFieldBlock& response = *list.GetBlock(1);
    ASSERT_EQ(response.GetRowCount(), 2);
    const std::string description = response.GetRow(1)->GetCell(4)->GetText().c_str();
    const std::string plain = packet.GetFieldDesc(1, ResponseSide).c_str();
    EXPECT_EQ(description.substr(0, plain.size()), plain);
    const std::string tail = "\n\nASCII Format:\n";
    ASSERT_GT(description.size(), plain.size() + tail.size());
    EXPECT_EQ(description.substr(plain.size(), tail.size()), tail);
    // The length prefix (0x00, 0x1D) shows as dots, the ID as it is.
    EXPECT_EQ(description.substr(plain.size() + tail.size()), ".." + id);
    // The request's fields keep their descriptions as they are.
    const CHLDFieldBlock& request = *list.GetBlock(0);
    for (int i = 1; i < request.GetRowCount(); ++i)
        EXPECT_EQ(std::string(request.GetRow(i)->GetCell(4)->GetText().c_str()).find("ASCII Format"), std::string::npos);
}

} // namespace
