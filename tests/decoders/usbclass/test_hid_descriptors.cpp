// The HID class descriptor and physical descriptor decoders, read through
// HID packets of kinds 1 and 3: the fields of the fixed parts, the announced
// pairs and designator entries (present, missing, past the field limit), the
// per-entry names and the named values.
#include "ClassTestSupport.h"

#include "decoders/usbclass/HIDDescriptorSpec.h"
#include "decoders/usbclass/HIDPhysicalSpec.h"
#include "decoders/usbclass/HIDReportSpec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

CUSBHIDPacket DecodeHid(int kind, const Bytes& bytes)
{
    CByteArray array;
    ToByteArray(bytes, array);
    CUSBHIDPacket packet(kind, array);
    const std::string fault = PacketFault(packet, CAdvAnlzData(array));
    EXPECT_TRUE(fault.empty()) << fault;
    return packet;
}

std::string OptionName(const CUSBHIDPacket& packet, int k)
{
    CAdvAnlzData value;
    packet.GetFieldData(static_cast<BYTE>(k), value);
    return packet.GetSpec()->GetFieldOptionName(packet.GetFieldId(static_cast<BYTE>(k)), value).c_str();
}

std::vector<std::string> FieldNames(const CUSBHIDPacket& packet)
{
    std::vector<std::string> names;
    for (int k = 1; k <= packet.GetNumberOfFields(); ++k)
        names.emplace_back(packet.GetFieldName(static_cast<BYTE>(k)).c_str());
    return names;
}

struct DescriptorCase
{
    const char* what;
    int kind;
    Bytes bytes;
    std::vector<Field> fields;
    // Option names of the fields that have them, by field number.
    std::vector<std::pair<int, const char*>> names;
};

void PrintTo(const DescriptorCase& c, std::ostream* os)
{
    *os << c.what;
}

class HidDescriptorFields : public ::testing::TestWithParam<DescriptorCase>
{
};

TEST_P(HidDescriptorFields, ReadEndToEnd)
{
    const DescriptorCase& c = GetParam();
    const CUSBHIDPacket packet = DecodeHid(c.kind, c.bytes);
    EXPECT_EQ(c.fields, Fields(packet, RequestSide));
    const char* expectedName = c.bytes.empty()                                  ? ""
                               : c.kind == CUSBHIDPacket::ClassDescriptorKind ? "HID Descriptor"
                                                                                : "Physical Descriptor";
    EXPECT_STREQ(expectedName, packet.GetRequestName());
    for (const auto& [k, name] : c.names)
        EXPECT_EQ(name, OptionName(packet, k)) << "field " << k;
}

constexpr int kClass = CUSBHIDPacket::ClassDescriptorKind;
constexpr int kPhysical = CUSBHIDPacket::PhysicalDescriptorKind;

// The fixed part of a HID descriptor announcing count pairs.
std::vector<Field> FixedPart(ULONGLONG count)
{
    return {{HidDescLength, 0, 8, 9},
            {HidDescType, 8, 8, 0x21},
            {HidDescVersion, 16, 16, 0x0111},
            {HidDescCountry, 32, 8, 0},
            {HidDescNumDescriptors, 40, 8, count}};
}

std::vector<Field> Join(std::vector<Field> a, const std::vector<Field>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    ClassDescriptors, HidDescriptorFields,
    ::testing::Values(
        DescriptorCase{"empty", kClass, {}, {}, {}},
        DescriptorCase{"the nine-byte descriptor",
                       kClass,
                       {0x09, 0x21, 0x11, 0x01, 0x00, 0x01, 0x22, 0x3F, 0x00},
                       Join(FixedPart(1), {{HidDescType, 48, 8, 0x22}, {HidDescClassLength, 56, 16, 63}}),
                       {{2, "HID"}, {4, "Not Supported"}, {6, "Report"}}},
        DescriptorCase{"two pairs",
                       kClass,
                       {0x09, 0x21, 0x11, 0x01, 0x00, 0x02, 0x22, 0x3F, 0x00, 0x23, 0x10, 0x00},
                       Join(FixedPart(2), {{HidDescType, 48, 8, 0x22},
                                           {HidDescClassLength, 56, 16, 63},
                                           {HidDescType, 72, 8, 0x23},
                                           {HidDescClassLength, 80, 16, 16}}),
                       {{8, "Physical"}}},
        DescriptorCase{"a second pair announced but missing",
                       kClass,
                       {0x09, 0x21, 0x11, 0x01, 0x00, 0x02, 0x22, 0x3F, 0x00},
                       Join(FixedPart(2), {{HidDescType, 48, 8, 0x22},
                                           {HidDescClassLength, 56, 16, 63},
                                           {HidDescType, 72, 0, 0},
                                           {HidDescClassLength, 72, 0, 0}}),
                       {}},
        DescriptorCase{"no pair, three bytes left",
                       kClass,
                       {0x09, 0x21, 0x11, 0x01, 0x00, 0x00, 0xAA, 0xBB, 0xCC},
                       Join(FixedPart(0), {{HidDescUnexpected, 48, 24, 0xCCBBAA}}),
                       {}},
        DescriptorCase{"five bytes: bNumDescriptors empty, no pair",
                       kClass,
                       {0x09, 0x21, 0x11, 0x01, 0x00},
                       Join({{HidDescLength, 0, 8, 9},
                             {HidDescType, 8, 8, 0x21},
                             {HidDescVersion, 16, 16, 0x0111},
                             {HidDescCountry, 32, 8, 0}},
                            {{HidDescNumDescriptors, 40, 0, 0}}),
                       {}}));

INSTANTIATE_TEST_SUITE_P(
    PhysicalDescriptors, HidDescriptorFields,
    ::testing::Values(
        DescriptorCase{"empty", kPhysical, {}, {}, {}},
        DescriptorCase{"set 0 alone",
                       kPhysical,
                       {0x02, 0x06, 0x00},
                       {{HidPhysNumber, 0, 8, 2},
                        {HidPhysLength, 8, 16, 6},
                        {HidPhysPreference, 24, 0, 0},
                        {HidPhysBias, 24, 0, 0}},
                       {}},
        DescriptorCase{"two entries and a byte left",
                       kPhysical,
                       {0x02, 0x06, 0x00, 0x20, 0x01, 0x25, 0x11, 0x40, 0xAA},
                       {{HidPhysNumber, 0, 8, 2},
                        {HidPhysLength, 8, 16, 6},
                        {HidPhysPreference, 24, 5, 0},
                        {HidPhysBias, 29, 3, 1},
                        {HidPhysDesignator, 32, 8, 1},
                        {HidPhysEffort, 40, 5, 5},
                        {HidPhysQualifier, 45, 3, 1},
                        {HidPhysDesignator, 48, 8, 0x11},
                        {HidPhysEffort, 56, 5, 0},
                        {HidPhysQualifier, 61, 3, 2},
                        {HidPhysUnexpected, 64, 8, 0xAA}},
                       {{4, "Right hand"}, {5, "Hand"}, {7, "Right"}, {8, "Thumb"}, {10, "Left"}}},
        DescriptorCase{"no entry, five bytes left",
                       kPhysical,
                       {0x00, 0x06, 0x00, 0x00, 1, 2, 3, 4, 5},
                       {{HidPhysNumber, 0, 8, 0},
                        {HidPhysLength, 8, 16, 6},
                        {HidPhysPreference, 24, 5, 0},
                        {HidPhysBias, 29, 3, 0},
                        {HidPhysUnexpected, 32, 40, 0x0504030201}},
                       {{4, "Not applicable"}}},
        DescriptorCase{"three entries announced, one and a half there",
                       kPhysical,
                       {0x03, 0x06, 0x00, 0x00, 0x01, 0x25, 0x11},
                       {{HidPhysNumber, 0, 8, 3},
                        {HidPhysLength, 8, 16, 6},
                        {HidPhysPreference, 24, 5, 0},
                        {HidPhysBias, 29, 3, 0},
                        {HidPhysDesignator, 32, 8, 1},
                        {HidPhysEffort, 40, 5, 5},
                        {HidPhysQualifier, 45, 3, 1},
                        {HidPhysDesignator, 48, 8, 0x11},
                        {HidPhysEffort, 56, 0, 0},
                        {HidPhysQualifier, 56, 0, 0}},
                       {}}));

TEST(HidClassDescriptor, CountriesAndDescriptorTypes)
{
    struct Case
    {
        BYTE country;
        const char* countryName;
        BYTE type;
        const char* typeName;
    };
    const Case cases[] = {{0, "Not Supported", 0x21, "HID"}, {13, "International (ISO)", 0x22, "Report"},
                          {33, "US", 0x23, "Physical"},      {35, "Turkish-F", 0x24, "Reserved"},
                          {36, "Reserved", 0x2F, "Reserved"}, {255, "Reserved", 0x20, ""},
                          {34, "Yugoslavia", 0x30, ""}};
    for (const Case& c : cases) {
        const CUSBHIDPacket packet = DecodeHid(kClass, {0x09, 0x21, 0x11, 0x01, c.country, 0x01, c.type, 0x10, 0x00});
        EXPECT_EQ(c.countryName, OptionName(packet, 4)) << int(c.country);
        EXPECT_EQ(c.typeName, OptionName(packet, 6)) << int(c.type);
    }
    // The whole range of types the HID class keeps, 0x24 to 0x2F, is
    // reserved, the hub's 0x29 among them.
    EXPECT_EQ("Reserved", OptionName(DecodeHid(kClass, {0x09, 0x29, 0x11, 0x01, 0x00, 0x00}), 2));
}

TEST(HidClassDescriptor, PairsAnnouncedBeyondTheFieldLimitEndThePacket)
{
    // 200 pairs announced, none there: fields of no bits up to the limit.
    CUSBHIDPacket empty = DecodeHid(kClass, {0x09, 0x21, 0x11, 0x01, 0x00, 200});
    EXPECT_EQ(CAdvAnlzPacket::MaxFields, empty.GetNumberOfFields());
    EXPECT_EQ(CAdvAnlzPacket::MaxFields, empty.GetNumberOfRequestFields());
    EXPECT_EQ(48u, empty.GetPacketLength());
    // 255 pairs all there, and more: the last field holds all that is left.
    Bytes bytes = {0x09, 0x21, 0x11, 0x01, 0x00, 255};
    for (int i = 0; i < 255 * 3 + 5; ++i)
        bytes.push_back(static_cast<BYTE>(i));
    const CUSBHIDPacket full = DecodeHid(kClass, bytes);
    ASSERT_EQ(CAdvAnlzPacket::MaxFields, full.GetNumberOfFields());
    EXPECT_EQ(CProtocolSpec::UnexpectedFieldId, full.GetFieldId(CAdvAnlzPacket::MaxFields));
    EXPECT_EQ(8u * bytes.size(), full.GetPacketLength());
}

TEST(HidPhysicalDescriptor, EntriesTakeNamesOfTheirOwn)
{
    const CUSBHIDPacket packet = DecodeHid(kPhysical, {0x02, 0x06, 0x00, 0x20, 0x01, 0x25, 0x11, 0x40, 0xAA});
    EXPECT_EQ((std::vector<std::string>{"bNumber", "bLength", "bPhysicalInfo-Preference", "bPhysicalInfo-Bias",
                                        "dPhysical1-bDesignator", "dPhysical1-bFlag-Effort",
                                        "dPhysical1-bFlag-Qualifier", "dPhysical2-bDesignator",
                                        "dPhysical2-bFlag-Effort", "dPhysical2-bFlag-Qualifier", "Unexpected"}),
              FieldNames(packet));
    // The named fields keep their ids' descriptions and the table its
    // names.
    EXPECT_EQ(packet.GetSpec()->GetDefaultFieldAttr(HidPhysDesignator)->m_strDescription,
              packet.GetFieldDesc(5));
    EXPECT_STREQ("dPhysical-bDesignator", packet.GetSpec()->GetDefaultFieldAttr(HidPhysDesignator)->m_strName);
    EXPECT_STREQ("dPhysical-bFlags-Qualifier", packet.GetSpec()->GetDefaultFieldAttr(HidPhysQualifier)->m_strName);
}

TEST(HidPhysicalDescriptor, ReservedValues)
{
    struct Case
    {
        BYTE info;
        BYTE designator;
        BYTE flags;
        const char* bias;
        const char* designatorName;
        const char* qualifier;
    };
    const Case cases[] = {
        {0x80, 0x27, 0xA0, "Either hand", "Cheek", "Center"},
        {0xA0, 0x28, 0xC0, "Reserved", "Reserved", "Reserved"},
        {0xE0, 0xFF, 0xE0, "Reserved", "Reserved", "Reserved"},
        {0x60, 0x13, 0x60, "Both hands", "Middle fingeR", "Both"},
        {0x40, 0x15, 0x80, "Left hand", "Little fingeR", "Either"},
    };
    for (const Case& c : cases) {
        const CUSBHIDPacket packet = DecodeHid(kPhysical, {0x01, 0x04, 0x00, c.info, c.designator, c.flags});
        EXPECT_EQ(c.bias, OptionName(packet, 4)) << int(c.info);
        EXPECT_EQ(c.designatorName, OptionName(packet, 5)) << int(c.designator);
        EXPECT_EQ(c.qualifier, OptionName(packet, 7)) << int(c.flags);
    }
}

TEST(HidPhysicalDescriptor, ManyEntriesEndAtTheFieldLimitWithNothingLost)
{
    // 83 entries fit; the 84th's first field holds all that is left.
    Bytes bytes = {255, 0x02, 0x00, 0x00};
    for (int i = 0; i < 100 * 2; ++i)
        bytes.push_back(static_cast<BYTE>(i % 0x28));
    const CUSBHIDPacket packet = DecodeHid(kPhysical, bytes);
    ASSERT_EQ(CAdvAnlzPacket::MaxFields, packet.GetNumberOfFields());
    EXPECT_STREQ("dPhysical83-bFlag-Qualifier", packet.GetFieldName(CAdvAnlzPacket::MaxFields - 1));
    EXPECT_EQ(CProtocolSpec::UnexpectedFieldId, packet.GetFieldId(CAdvAnlzPacket::MaxFields));
    EXPECT_EQ(8u * bytes.size(), packet.GetPacketLength());
    // Entry 84 ending where the data does: its three fields are the last.
    bytes.resize(4 + 84 * 2);
    const CUSBHIDPacket exact = DecodeHid(kPhysical, bytes);
    ASSERT_EQ(CAdvAnlzPacket::MaxFields + 2, 4 + 84 * 3);
    EXPECT_EQ(CAdvAnlzPacket::MaxFields, exact.GetNumberOfFields());
    EXPECT_EQ(8u * bytes.size(), exact.GetPacketLength());
}

TEST(HidPacketKinds, EachKindDecodesThroughItsOwnSpecAndRebuildsIt)
{
    const Bytes bytes = {0x09, 0x21, 0x11, 0x01, 0x00, 0x01, 0x22, 0x3F, 0x00};
    const struct
    {
        int kind;
        const char* name;
        int layerFields;
    } kinds[] = {{CUSBHIDPacket::ClassRequestKind, "Unknown", 16},
                 {CUSBHIDPacket::ClassDescriptorKind, "HID Descriptor", 7},
                 {CUSBHIDPacket::PhysicalDescriptorKind, "Physical Descriptor", 8}};
    for (const auto& k : kinds) {
        const CProtocolSpec* first = nullptr;
        {
            const CUSBHIDPacket packet = DecodeHid(k.kind, bytes);
            first = packet.GetSpec();
            ASSERT_NE(nullptr, first) << k.kind;
            EXPECT_STREQ(k.name, packet.GetRequestName()) << k.kind;
            EXPECT_EQ(k.layerFields, first->GetNumberOfLayerFields()) << k.kind;
            EXPECT_GT(first->GetNumberOfFieldReferences(), 0) << k.kind;
        }
        // The last packet of the kind took its spec along.
        const CUSBHIDPacket fresh(k.kind);
        ASSERT_NE(nullptr, fresh.GetSpec());
        EXPECT_EQ(0, fresh.GetSpec()->GetNumberOfFieldReferences()) << k.kind;
        EXPECT_EQ(-1, fresh.GetNumberOfReportItems());
    }
}

} // namespace
