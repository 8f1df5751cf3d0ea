// The HID report descriptor decoder and the HID packet: the fields each kind
// of item gives, the names of item types, tags, pages and usages, the report
// item listing, the field limit, the packet's kinds and the life of the spec
// that packets of a kind share.
#include "ClassTestSupport.h"

#include "decoders/usbclass/HIDReportSpec.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kelvadectest;

// Builds a report descriptor packet from the bytes and has HidReportFault check it against the
// same data, so a test that decodes through here gets that check besides its own. A fault is
// reported with EXPECT, not ASSERT: the packet is still returned and the calling test goes on to
// its own comparisons.
CUSBHIDPacket DecodeReport(const Bytes& bytes)
{
    CByteArray array;
    ToByteArray(bytes, array);
    CUSBHIDPacket packet(CUSBHIDPacket::ReportDescriptorKind, array);
    // An empty text means no fault; any other text becomes the failure message.
    const std::string fault = HidReportFault(packet, CAdvAnlzData(array));
    EXPECT_TRUE(fault.empty()) << fault;
    return packet;
}

// Collects the listing by index from 0. A packet of a kind without a listing counts -1 items, so
// the loop does not run and the result is empty, just as for an empty descriptor.
std::vector<std::string> Lines(const CUSBHIDPacket& packet)
{
    std::vector<std::string> lines;
    for (int i = 0; i < packet.GetNumberOfReportItems(); ++i)
        lines.emplace_back(packet.GetReportItem(i).c_str());
    return lines;
}

// Writes a value as its length in bits, a colon and upper-case hex without leading zeros. The
// bytes 05 01 give "16:501": the length shows that the missing digit is a zero of the prefix.
std::string Hex(const CAdvAnlzData& value)
{
    // The longest text is 10 digits, a colon, 16 hex digits and the ending null, 28 characters in
    // all.
    char text[40];
    std::snprintf(text, sizeof text, "%u:%llX", value.GetLength(), value.Cast64Bits());
    return text;
}

// Three items with one data byte give four fields each and the End Collection, which has no data,
// gives three: 3 * 4 + 3 = 15. The length follows in the same way, 3 * 16 + 8 = 56 bits.
TEST(HidReportFields, MouseStartGivesFifteenFieldsNamedByPageAndUsage)
{
    const CUSBHIDPacket packet = DecodeReport({0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0xC0});
    EXPECT_STREQ("Report Descriptor", packet.GetRequestName());
    // Each row is the field id, its start bit, its length in bits and its value. A prefix is split
    // from its low bits up: 0xA1 is 1010 00 01, so bSize is 1, bType 0 and bTag 10. The id of the
    // tag field depends on the type, and the id of a usage field on the usage page set before it.
    EXPECT_EQ((std::vector<Field>{{HidReportSize, 0, 2, 1},
                                  {HidReportType, 2, 2, 1},
                                  {HidReportGlobalTag, 4, 4, 0},
                                  {HidReportUsagePage, 8, 8, 1},
                                  {HidReportSize, 16, 2, 1},
                                  {HidReportType, 18, 2, 2},
                                  {HidReportLocalTag, 20, 4, 0},
                                  {HidReportUsageGenericDesktop, 24, 8, 2},
                                  {HidReportSize, 32, 2, 1},
                                  {HidReportType, 34, 2, 0},
                                  {HidReportMainTag, 36, 4, 10},
                                  {HidReportData, 40, 8, 1},
                                  {HidReportSize, 48, 2, 0},
                                  {HidReportType, 50, 2, 0},
                                  {HidReportMainTag, 52, 4, 12}}),
              Fields(packet, RequestSide));
    EXPECT_EQ(15, packet.GetNumberOfRequestFields());
    EXPECT_EQ(56u, packet.GetPacketLength());
    // Field numbers start at 1 here, so 4, 8 and 11 are the usage page, the usage and the tag of
    // the Collection item, the fourth, eighth and eleventh rows above.
    EXPECT_EQ("Generic Desktop Controls", Brief(packet, 4, RequestSide));
    EXPECT_EQ("Mouse", Brief(packet, 8, RequestSide));
    EXPECT_EQ("Collection", Brief(packet, 11, RequestSide));
    EXPECT_EQ(CUSBHIDPacket::ReportListingFormat, packet.GetPacketFormat());
}

// The fields after the prefix, for items whose data the reader must read
// right so that the next item starts where it should.
struct ItemCase
{
    // Shown only when the case fails; the test's own name is the index of the case.
    const char* what;
    Bytes bytes;
    std::vector<Field> fields;
};

class HidReportItemFields : public ::testing::TestWithParam<ItemCase>
{
};

// Compares the whole list of fields, so a field too many fails as much as a wrong one. Where a
// second item follows, its start bit shows how many data bytes the first one took.
TEST_P(HidReportItemFields, ReadsEachItemWhole)
{
    const ItemCase& c = GetParam();
    const CUSBHIDPacket packet = DecodeReport(c.bytes);
    std::vector<Field> fields = Fields(packet, RequestSide);
    EXPECT_EQ(c.fields, fields) << c.what;
}

// A bSize of 3 stands for four data bytes, which are split into two 16-bit fields, low half first:
// 17 01 00 00 80 gives 1 at bit 8 and 0x8000 at bit 24. A prefix whose data is cut off still gets
// its data field, with length 0. A usage whose page has no names, or that comes before any page,
// is HidReportUnexpected but keeps its length, so the item after it still starts in place. The
// names are made from the index because gtest allows only letters, digits and underscores in them.
INSTANTIATE_TEST_SUITE_P(
    Items, HidReportItemFields,
    ::testing::Values(
        ItemCase{"two-byte consumer usage",
                 {0x05, 0x0C, 0x0A, 0x38, 0x02},
                 {{HidReportSize, 0, 2, 1},
                  {HidReportType, 2, 2, 1},
                  {HidReportGlobalTag, 4, 4, 0},
                  {HidReportUsagePage, 8, 8, 0x0C},
                  {HidReportSize, 16, 2, 2},
                  {HidReportType, 18, 2, 2},
                  {HidReportLocalTag, 20, 4, 0},
                  {HidReportUsageConsumer, 24, 16, 0x0238}}},
        ItemCase{"four-byte usage page, then a usage of it",
                 {0x07, 0x0C, 0x00, 0x00, 0x00, 0x09, 0xE9},
                 {{HidReportSize, 0, 2, 3},
                  {HidReportType, 2, 2, 1},
                  {HidReportGlobalTag, 4, 4, 0},
                  {HidReportUsagePage, 8, 16, 0x0C},
                  {HidReportReserved, 24, 16, 0},
                  {HidReportSize, 40, 2, 1},
                  {HidReportType, 42, 2, 2},
                  {HidReportLocalTag, 44, 4, 0},
                  {HidReportUsageConsumer, 48, 8, 0xE9}}},
        ItemCase{"four-byte logical minimum in two halves",
                 {0x17, 0x01, 0x00, 0x00, 0x80},
                 {{HidReportSize, 0, 2, 3},
                  {HidReportType, 2, 2, 1},
                  {HidReportGlobalTag, 4, 4, 1},
                  {HidReportData, 8, 16, 1},
                  {HidReportReserved, 24, 16, 0x8000}}},
        ItemCase{"long item",
                 {0xFE, 0x02, 0x80, 0xAA, 0xBB},
                 {{HidReportSize, 0, 2, 2},
                  {HidReportType, 2, 2, 3},
                  {HidReportReserved, 4, 4, 15},
                  {HidReportLongDataSize, 8, 8, 2},
                  {HidReportLongItemTag, 16, 8, 0x80},
                  {HidReportData, 24, 16, 0xBBAA}}},
        ItemCase{"lone logical minimum prefix",
                 {0x15},
                 {{HidReportSize, 0, 2, 1},
                  {HidReportType, 2, 2, 1},
                  {HidReportGlobalTag, 4, 4, 1},
                  {HidReportData, 8, 0, 0}}},
        ItemCase{"usage under the vendor page",
                 {0x06, 0x00, 0xFF, 0x09, 0x01, 0x15, 0x00},
                 {{HidReportSize, 0, 2, 2},
                  {HidReportType, 2, 2, 1},
                  {HidReportGlobalTag, 4, 4, 0},
                  {HidReportUsagePage, 8, 16, 0xFF00},
                  {HidReportSize, 24, 2, 1},
                  {HidReportType, 26, 2, 2},
                  {HidReportLocalTag, 28, 4, 0},
                  {HidReportUnexpected, 32, 8, 1},
                  {HidReportSize, 40, 2, 1},
                  {HidReportType, 42, 2, 1},
                  {HidReportGlobalTag, 44, 4, 1},
                  {HidReportData, 48, 8, 0}}},
        ItemCase{"usage before any usage page",
                 {0x09, 0x30, 0x75, 0x08},
                 {{HidReportSize, 0, 2, 1},
                  {HidReportType, 2, 2, 2},
                  {HidReportLocalTag, 4, 4, 0},
                  {HidReportUnexpected, 8, 8, 0x30},
                  {HidReportSize, 16, 2, 1},
                  {HidReportType, 18, 2, 1},
                  {HidReportGlobalTag, 20, 4, 7},
                  {HidReportData, 24, 8, 8}}},
        ItemCase{"usage page of size 0 reads no byte and sets page 0",
                 {0x05, 0x01, 0x04, 0x09, 0x30},
                 {{HidReportSize, 0, 2, 1},
                  {HidReportType, 2, 2, 1},
                  {HidReportGlobalTag, 4, 4, 0},
                  {HidReportUsagePage, 8, 8, 1},
                  {HidReportSize, 16, 2, 0},
                  {HidReportType, 18, 2, 1},
                  {HidReportGlobalTag, 20, 4, 0},
                  {HidReportSize, 24, 2, 1},
                  {HidReportType, 26, 2, 2},
                  {HidReportLocalTag, 28, 4, 0},
                  {HidReportUnexpected, 32, 8, 0x30}}},
        ItemCase{"short item of type 3 with data",
                 {0x3D, 0x12, 0x34, 0xC0},
                 {{HidReportSize, 0, 2, 1},
                  {HidReportType, 2, 2, 3},
                  {HidReportReserved, 4, 4, 3},
                  {HidReportData, 8, 8, 0x12},
                  {HidReportSize, 16, 2, 0},
                  {HidReportType, 18, 2, 1},
                  {HidReportGlobalTag, 20, 4, 3},
                  {HidReportSize, 24, 2, 0},
                  {HidReportType, 26, 2, 0},
                  {HidReportMainTag, 28, 4, 12}}}),
    [](const ::testing::TestParamInfo<ItemCase>& info) { return std::to_string(info.index); });

// An empty report descriptor still has a listing, one of 0 lines. That differs from the -1 of the
// kinds that have none, so callers can tell the two apart.
TEST(HidReportFields, EmptyDescriptorGivesNoFieldsAndNoLines)
{
    const CUSBHIDPacket packet = DecodeReport({});
    EXPECT_EQ(0, packet.GetNumberOfFields());
    EXPECT_STREQ("Report Descriptor", packet.GetRequestName());
    EXPECT_EQ(0, packet.GetNumberOfReportItems());
    EXPECT_EQ(CUSBHIDPacket::ReportListingFormat, packet.GetPacketFormat());
}

// Each open collection adds three blanks. An End Collection lowers the level before its own line
// is written, so it lines up with the Collection it closes. The Input's data 0x02 has only bit 1
// set, which turns the second word from Array to Variable and leaves the others at their words for
// a clear bit.
TEST(HidReportListing, MouseDescriptorListsFifteenIndentedLines)
{
    const CUSBHIDPacket packet =
        DecodeReport({0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x05, 0x09, 0x19, 0x01,
                      0x29, 0x03, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02, 0xC0, 0xC0});
    EXPECT_EQ((std::vector<std::string>{
                  "Usage Page(Generic Desktop Controls)",
                  "Usage(Mouse)",
                  "Collection(Application)",
                  "   Usage(Pointer)",
                  "   Collection(Physical)",
                  "      Usage Page(Button)",
                  "      Usage Minimum(1)",
                  "      Usage Maximum(3)",
                  "      Logical Minimum(0)",
                  "      Logical Maximum(1)",
                  "      Report Count(3)",
                  "      Report Size(1)",
                  "      Input(Data,Variable,Absolute,No Wrap,Linear,Preferred,No Null Position,Bit Field)",
                  "   End Collection",
                  "End Collection",
              }),
              Lines(packet));
    // A line's value has the prefix above the data: 05 01 is 0x0501, and C0, without data, is 8
    // bits long.
    EXPECT_EQ("16:501", Hex(packet.GetReportValue(0)));
    EXPECT_EQ("8:C0", Hex(packet.GetReportValue(14)));
    EXPECT_EQ("16:8102", Hex(packet.GetReportValue(12)));
}

// One descriptor, its lines and the value of its last line.
struct LineCase
{
    Bytes bytes;
    std::vector<std::string> lines;
    // In the form that Hex writes, bits and then hex digits.
    const char* lastValue;
};

class HidReportLines : public ::testing::TestWithParam<LineCase>
{
};

// The texts are compared with their blanks, so a case with a Collection also checks the indent of
// the lines after it.
TEST_P(HidReportLines, ListsEachItemAsOneLine)
{
    const LineCase& c = GetParam();
    const CUSBHIDPacket packet = DecodeReport(c.bytes);
    EXPECT_EQ(c.lines, Lines(packet));
    // Stops here on an empty listing, since the index below would then be -1.
    ASSERT_GT(packet.GetNumberOfReportItems(), 0);
    EXPECT_EQ(c.lastValue, Hex(packet.GetReportValue(packet.GetNumberOfReportItems() - 1)));
}

// Logical and physical limits are signed by the width of their data: 15 FF is -1, but 26 FF 00 is
// 255. Counts and sizes are unsigned, so four FF bytes give 4294967295. A value holds the data as
// a number, not in byte order: 16 00 80 becomes 168000. A four-byte usage page goes by its low
// half, so 07 0C 00 01 00 is Consumer. A usage without a name shows its hex digits at the width of
// its data, 01 or 00010002. Only Output and Feature name the Volatile bit. An End Collection's
// data byte shows in the value but not in the line.
INSTANTIATE_TEST_SUITE_P(
    Items, HidReportLines,
    ::testing::Values(
        LineCase{{0x15, 0xFF}, {"Logical Minimum(-1)"}, "16:15FF"},
        LineCase{{0x16, 0x00, 0x80}, {"Logical Minimum(-32768)"}, "24:168000"},
        LineCase{{0x26, 0xFF, 0x00}, {"Logical Maximum(255)"}, "24:2600FF"},
        LineCase{{0x27, 0xFF, 0xFF, 0xFF, 0xFF}, {"Logical Maximum(-1)"}, "40:27FFFFFFFF"},
        LineCase{{0x35, 0xFF}, {"Physical Minimum(-1)"}, "16:35FF"},
        LineCase{{0x46, 0x00, 0x80}, {"Physical Maximum(-32768)"}, "24:468000"},
        LineCase{{0x97, 0xFF, 0xFF, 0xFF, 0xFF}, {"Report Count(4294967295)"}, "40:97FFFFFFFF"},
        LineCase{{0x55, 0x0F}, {"Unit Exponent(15)"}, "16:550F"},
        LineCase{{0x75, 0x08}, {"Report Size(8)"}, "16:7508"},
        LineCase{{0x84}, {"Report ID(0)"}, "8:84"},
        LineCase{{0xA1, 0x80, 0x09, 0x30}, {"Collection(Reserved)", "   Usage(30)"}, "16:930"},
        LineCase{{0x81, 0x03},
                 {"Input(Constant,Variable,Absolute,No Wrap,Linear,Preferred,No Null Position,Bit Field)"},
                 "16:8103"},
        LineCase{{0x91, 0x82},
                 {"Output(Data,Variable,Absolute,No Wrap,Linear,Preferred,No Null Position,Volatile,Bit Field)"},
                 "16:9182"},
        LineCase{{0xB2, 0x02, 0x01},
                 {"Feature(Data,Variable,Absolute,No Wrap,Linear,Preferred,No Null Position,Non Volatile,Buffered "
                  "Bytes)"},
                 "24:B20102"},
        LineCase{{0x07, 0x0C, 0x00, 0x01, 0x00, 0x09, 0xE9}, {"Usage Page(Consumer)", "Usage(VolumeIncrement)"}, "16:9E9"},
        LineCase{{0x04, 0x08}, {"Usage Page(Undefined)", "Usage(00)"}, "8:8"},
        LineCase{{0x05, 0x0C, 0x0A, 0x38, 0x02}, {"Usage Page(Consumer)", "Usage(ACPan)"}, "24:A0238"},
        LineCase{{0x05, 0x01, 0x0B, 0x02, 0x00, 0x01, 0x00}, {"Usage Page(Generic Desktop Controls)", "Usage(00010002)"},
                 "40:B00010002"},
        LineCase{{0x05, 0x01, 0x08}, {"Usage Page(Generic Desktop Controls)", "Usage(Undefined)"}, "8:8"},
        LineCase{{0x06, 0x00, 0xFF, 0x09, 0x01}, {"Usage Page(Vendor-defined)", "Usage(01)"}, "16:901"},
        LineCase{{0x05, 0x02, 0x09, 0xB2}, {"Usage Page(Simulation Controls)", "Usage(Anti_Torque Control)"},
                 "16:9B2"},
        LineCase{{0xFE, 0x02, 0x80, 0xAA, 0xBB, 0x75, 0x01}, {"Long Item(Tag 80,Size 2)", "Report Size(1)"},
                 "16:7501"},
        // Each page's usage shows by its abbreviation, tabs and blanks kept.
        LineCase{{0x05, 0x07, 0x09, 0x04}, {"Usage Page(Keyboard/Keypad)", "Usage(Keyboard a and A)"}, "16:904"},
        LineCase{{0x05, 0x0C, 0x09, 0xCD}, {"Usage Page(Consumer)", "Usage(Play_Pause\t)"}, "16:9CD"},
        LineCase{{0x05, 0x0C, 0x0A, 0xA4, 0x01}, {"Usage Page(Consumer)", "Usage(ALPreviousTask_Applicati)"},
                 "24:A01A4"},
        LineCase{{0x05, 0x09, 0x09, 0x07}, {"Usage Page(Button)", "Usage(Button [1..65535] )"}, "16:907"},
        LineCase{{0x05, 0x0B, 0x09, 0x20}, {"Usage Page(Telephony)", "Usage(Hookswitch)"}, "16:920"},
        LineCase{{0x05, 0x06, 0x09, 0x20}, {"Usage Page(Generic Device Controls)", "Usage(Battery Strength)"},
                 "16:920"},
        LineCase{{0x05, 0x40, 0x09, 0x88}, {"Usage Page(Medical Instruments)", "Usage(2_dmodeselect)"}, "16:988"},
        LineCase{{0x05, 0x05, 0x09, 0x38}, {"Usage Page(Game Controls)", "Usage(38)"}, "16:938"},
        LineCase{{0x3D, 0x12}, {"3(18)"}, "16:3D12"},
        LineCase{{0xC1, 0x05}, {"End Collection"}, "16:C105"}));

// The level is allowed to fall below 0, and later collections have to make up for that.
TEST(HidReportListing, CollectionsIndentTheirLinesAndEndCollectionsUnindent)
{
    // Three nested collections, then an End Collection too many: its line
    // and the next ones stay unindented until the level is above 0 again.
    const CUSBHIDPacket packet =
        DecodeReport({0x05, 0x01, 0xA1, 0x00, 0xA1, 0x01, 0xA1, 0x02, 0x09, 0x30, 0xC0, 0xC0, 0xC0, 0xC0,
                      0x09, 0x31, 0xA1, 0x00, 0x09, 0x32, 0xA1, 0x00, 0x09, 0x33});
    // Three collections take the level to 3 and four End Collections to -1. The next Collection
    // only brings it back to 0, which is why Usage(Z) has no indent; the one after it makes it 1,
    // and Usage(Rx) gets three blanks. A level held at 0 would indent Usage(Z) as well.
    EXPECT_EQ((std::vector<std::string>{
                  "Usage Page(Generic Desktop Controls)",
                  "Collection(Physical)",
                  "   Collection(Application)",
                  "      Collection(Logical)",
                  "         Usage(X)",
                  "      End Collection",
                  "   End Collection",
                  "End Collection",
                  "End Collection",
                  "Usage(Y)",
                  "Collection(Physical)",
                  "Usage(Z)",
                  "Collection(Physical)",
                  "   Usage(Rx)",
              }),
              Lines(packet));
}

// The first descriptor gives two lines and the second gives one, so a listing that was added to
// instead of replaced would show at once.
TEST(HidReportListing, NewDecodeReplacesTheListingAndCopiesTakeIt)
{
    CUSBHIDPacket packet = DecodeReport({0x75, 0x08, 0x95, 0x02});
    CByteArray other;
    ToByteArray({0x15, 0xFF}, other);
    packet.RestructBy(CAdvAnlzData(other));
    EXPECT_EQ((std::vector<std::string>{"Logical Minimum(-1)"}), Lines(packet));

    const CUSBHIDPacket copy(packet);
    EXPECT_EQ(Lines(packet), Lines(copy));
    EXPECT_EQ(Fields(packet, RequestSide), Fields(copy, RequestSide));
    // Starts as another kind on purpose: the assignment has to bring the kind along with the
    // fields and the listing.
    CUSBHIDPacket assigned(CUSBHIDPacket::ClassRequestKind);
    assigned = packet;
    EXPECT_EQ(CUSBHIDPacket::ReportDescriptorKind, assigned.GetKind());
    EXPECT_EQ(Lines(packet), Lines(assigned));
    EXPECT_EQ("16:15FF", Hex(assigned.GetReportValue(0)));
}

// With one item only index 0 is valid; -1 and 1 are the nearest misses on either side. The zero
// comes back 64 bits long, a length no short item has, as its prefix and data make at most 40
// bits.
TEST(HidReportListing, IndexOutOfRangeGivesAnEmptyLineAndZero)
{
    const CUSBHIDPacket packet = DecodeReport({0x75, 0x08});
    for (int index : {-1, 1, 1000}) {
        EXPECT_STREQ("", packet.GetReportItem(index)) << index;
        EXPECT_EQ("64:0", Hex(packet.GetReportValue(index))) << index;
    }
}

// A packet holds at most 254 fields, so a long descriptor is not dropped but cut: what no longer
// fits goes undivided into the last field.
TEST(HidReportListing, LongDescriptorEndsInOneFieldHoldingTheRest)
{
    // 64 items of four fields each would need 256 fields.
    Bytes bytes;
    // The data byte is the item's index, so a line tells which item it came from: lines[62] must
    // read Report Size(62).
    for (int i = 0; i < 64; ++i)
        bytes.insert(bytes.end(), {0x75, static_cast<BYTE>(i)});
    const CUSBHIDPacket packet = DecodeReport(bytes);
    // The checks below read field 254 and so need this count to hold.
    ASSERT_EQ(254, packet.GetNumberOfFields());
    EXPECT_EQ(254, packet.GetNumberOfRequestFields());
    // 63 items take 252 fields; the last item's bSize is the 253rd and the
    // 254th holds the rest of it: one line for both.
    const std::vector<std::string> lines = Lines(packet);
    ASSERT_EQ(64u, lines.size());
    EXPECT_EQ("Report Size(62)", lines[62]);
    EXPECT_EQ("Unexpected(3F75)", lines[63]);
    // The cut item 75 3F is taken as one little-endian number, 0x3F75. A whole item would have its
    // prefix on top and give 753F. Its bSize takes 2 of the 16 bits, which leaves the 14 bits
    // checked below for the last field.
    EXPECT_EQ("16:3F75", Hex(packet.GetReportValue(63)));
    EXPECT_EQ(CProtocolSpec::UnexpectedFieldId, packet.GetFieldId(254));
    EXPECT_EQ(14u, packet.GetFieldLength(254));
}

// The kinds in the loop leave out ReportDescriptorKind, the one with a listing. For the others the
// count is -1, and reading a line or its value gives the same empty results as an index out of
// range.
TEST(HidPacketKinds, OtherKindsHaveNoListing)
{
    EXPECT_EQ(CUSBHIDPacket::ClassDescriptorKind, CUSBHIDPacket().GetKind());
    CByteArray bytes;
    ToByteArray({0x05, 0x01}, bytes);
    for (int kind : {0, 1, 3, 4, -1}) {
        CUSBHIDPacket packet(kind, bytes);
        EXPECT_EQ(-1, packet.GetNumberOfReportItems()) << kind;
        EXPECT_STREQ("", packet.GetReportItem(0)) << kind;
        EXPECT_EQ("64:0", Hex(packet.GetReportValue(0))) << kind;
        EXPECT_NE(CUSBHIDPacket::ReportListingFormat, packet.GetPacketFormat()) << kind;
    }
    // A kind without a spec decodes nothing.
    CUSBHIDPacket unknown(7, bytes);
    // GetSpec can return null, so code that takes a kind from outside must check it before use.
    // The packet itself copes with that: decoding again returns 0 and adds no fields.
    EXPECT_EQ(nullptr, unknown.GetSpec());
    EXPECT_EQ(0, unknown.GetNumberOfFields());
    EXPECT_EQ(0, unknown.RestructBy(CAdvAnlzData(bytes)));
}

// Follows the shared spec through its life by two signs: its address while packets overlap, and
// the number of field references it keeps, which decoding raises and a newly built spec has at 0.
TEST(HidPacketKinds, SpecLivesWhileAnyPacketOfItsKindDoes)
{
    auto first = std::make_unique<CUSBHIDPacket>(CUSBHIDPacket::ReportDescriptorKind);
    // Borrowed from the packets that share it: valid only while one of this kind is left, so it is
    // not used after first changes its kind below.
    CProtocolSpec* spec = first->GetSpec();
    ASSERT_NE(nullptr, spec);
    {
        // This packet does the decoding. As first has decoded nothing yet, the references counted
        // after this block can only come from here, and they must outlast the packet that caused
        // them.
        CUSBHIDPacket second = DecodeReport({0x05, 0x01, 0x09, 0x02});
        EXPECT_EQ(spec, second.GetSpec());
    }
    // The second packet's end left the spec to the first: its kept copies
    // are still there, and names still come from it.
    EXPECT_GT(spec->GetNumberOfFieldReferences(), 0);
    CByteArray bytes;
    ToByteArray({0x05, 0x02}, bytes);
    first->RestructBy(CAdvAnlzData(bytes));
    EXPECT_EQ("Simulation Controls", Brief(*first, 4, RequestSide));
    // A packet of another kind takes nothing of it.
    first->SetHIDSpec(CUSBHIDPacket::ClassRequestKind);
    // The packet ends as a class request packet, so its hold on the report descriptor spec must be
    // gone by now, through the change of kind or through this end.
    first.reset();
    // With no packet left the next one builds the spec anew.
    CUSBHIDPacket fresh(CUSBHIDPacket::ReportDescriptorKind);
    // The count is checked and not the address, because a new spec may be placed where the old one
    // was. The check also relies on no other report descriptor packet being alive in the process,
    // such as a static one.
    EXPECT_EQ(0, fresh.GetSpec()->GetNumberOfFieldReferences());
}

// Packets are built and destroyed at the same time on four threads, so the shared spec is taken
// and given back, and may be built and ended, while others use it. The line checked needs the
// spec's usage names, so a broken spec would show in its text.
TEST(HidPacketKinds, PacketsComeAndGoOnFourThreads)
{
    std::vector<std::thread> threads;
    // Sized before the threads start and not changed in size later. Each thread writes only its
    // own entry, so no lock is needed.
    std::vector<std::string> faults(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &faults] {
            // Each thread has its own bytes, with its number as the data of the Report Size item,
            // so the packets share the spec but not their input.
            CByteArray bytes;
            ToByteArray({0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, static_cast<BYTE>(0x75), static_cast<BYTE>(t), 0xC0},
                        bytes);
            // Ends at the thread's first fault, so that the message kept is the first one.
            for (int i = 0; i < 300 && faults[t].empty(); ++i) {
                CUSBHIDPacket packet(CUSBHIDPacket::ReportDescriptorKind, bytes);
                if (std::string(packet.GetReportItem(1).c_str()) != "Usage(Mouse)")
                    faults[t] = "line 1: " + std::string(packet.GetReportItem(1).c_str());
            }
        });
    // The joins must come before faults is read: until then a thread may still write to it.
    // Destroying a std::thread that has not been joined would also end the program.
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& fault : faults)
        EXPECT_EQ("", fault);
}

} // namespace
