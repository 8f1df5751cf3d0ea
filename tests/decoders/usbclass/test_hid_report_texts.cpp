// The names of the HID report descriptor decoder: item types, tags, usage
// pages and the usages of the generic desktop and simulation pages, looked
// up as 8-, 16- and 32-bit values, with their option numbers; and the usage
// lists' cover of every usage id.
#include "ClassTestSupport.h"

#include "decoders/usbclass/HIDReportSpec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kelvadectest;

// A name that is prose, checked only for being there and not being the
// abbreviation.
constexpr const char* kProse = "";

struct NameCase
{
    WORD fieldId;
    ULONGLONG value;
    unsigned char bits;
    const char* abbr;  // null: no entry names the value
    const char* name;  // null: the abbreviation
    WORD number;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.fieldId << " 0x" << std::hex << c.value << std::dec << "/" << int(c.bits);
}

class HidReportNames : public ::testing::TestWithParam<NameCase>
{
protected:
    // The spec lives while a packet of its kind does.
    CUSBHIDPacket m_Packet{CUSBHIDPacket::ReportDescriptorKind};
};

TEST_P(HidReportNames, NamesTheValue)
{
    const NameCase& c = GetParam();
    const CProtocolSpec* spec = m_Packet.GetSpec();
    ASSERT_NE(nullptr, spec);
    const CAdvAnlzData value(c.value, c.bits);
    EXPECT_EQ(c.abbr ? c.abbr : "", std::string(spec->GetFieldOptionAbbr(c.fieldId, value).c_str()));
    const std::string name = spec->GetFieldOptionName(c.fieldId, value).c_str();
    if (c.name == kProse) {
        EXPECT_FALSE(name.empty());
        EXPECT_NE(c.abbr, name);
    } else {
        EXPECT_EQ(c.name ? c.name : (c.abbr ? c.abbr : ""), name);
    }
    if (!c.abbr)
        return;
    const CFieldOptionArray* options = spec->GetFieldOptions(c.fieldId);
    ASSERT_NE(nullptr, options);
    for (INT_PTR i = 0; i < options->GetSize(); ++i)
        if (options->GetAt(i)->Matches(value)) {
            EXPECT_EQ(c.number, options->GetAt(i)->m_wOptionId);
            return;
        }
    ADD_FAILURE() << "no option holds the value";
}

INSTANTIATE_TEST_SUITE_P(
    Tables, HidReportNames,
    ::testing::Values(
        NameCase{HidReportType, 0, 2, "Main", kProse, 0}, NameCase{HidReportType, 2, 2, "Local", kProse, 2},
        NameCase{HidReportType, 3, 2, "Reserved", nullptr, 3},
        NameCase{HidReportMainTag, 0, 4, "Reserved", nullptr, 5}, NameCase{HidReportMainTag, 7, 4, "Reserved", nullptr, 5},
        NameCase{HidReportMainTag, 8, 4, "Input", kProse, 0}, NameCase{HidReportMainTag, 9, 4, "Output", kProse, 1},
        NameCase{HidReportMainTag, 10, 4, "Collection", kProse, 3},
        NameCase{HidReportMainTag, 11, 4, "Feature", kProse, 2},
        NameCase{HidReportMainTag, 12, 4, "End Collection", kProse, 4},
        NameCase{HidReportMainTag, 15, 4, "Reserved", nullptr, 5},
        NameCase{HidReportGlobalTag, 0, 4, "Usage Page", kProse, 0},
        NameCase{HidReportGlobalTag, 11, 4, "Pop", kProse, 11},
        NameCase{HidReportGlobalTag, 12, 4, "Reserved", kProse, 12},
        NameCase{HidReportGlobalTag, 15, 4, "Reserved", kProse, 12},
        NameCase{HidReportLocalTag, 0, 4, "Usage", kProse, 0},
        NameCase{HidReportLocalTag, 4, 4, "Designator Minimum ", kProse, 4},
        NameCase{HidReportLocalTag, 8, 4, "String Maximum", kProse, 8},
        NameCase{HidReportLocalTag, 9, 4, nullptr, nullptr, 0},
        NameCase{HidReportLocalTag, 10, 4, "Delimiter", kProse, 9},
        NameCase{HidReportLocalTag, 11, 4, "Reserved", "Reserved.", 10},
        NameCase{HidReportLocalTag, 15, 4, "Reserved", "Reserved.", 10},
        NameCase{HidReportUsagePage, 0x0E, 8, "Reserved", nullptr, 14},
        NameCase{HidReportUsagePage, 0x0F, 8, "PID Page", nullptr, 15},
        NameCase{HidReportUsagePage, 0x13, 8, "Reserved", nullptr, 14},
        NameCase{HidReportUsagePage, 0x14, 16, "Alphanumeric Display", nullptr, 17},
        NameCase{HidReportUsagePage, 0x40, 8, "Medical Instruments", nullptr, 18},
        NameCase{HidReportUsagePage, 0x83, 8, "Monitor pages", nullptr, 19},
        NameCase{HidReportUsagePage, 0x84, 8, "Power pages", nullptr, 20},
        NameCase{HidReportUsagePage, 0x8B, 8, "Reserved", nullptr, 14},
        NameCase{HidReportUsagePage, 0x8E, 8, "Magnetic Stripe Reading (MSR) Devices", nullptr, 23},
        NameCase{HidReportUsagePage, 0x91, 8, "Arcade Page", nullptr, 26},
        NameCase{HidReportUsagePage, 0x92, 8, "Reserved", nullptr, 14},
        NameCase{HidReportUsagePage, 0xFEFF, 16, "Reserved", nullptr, 14},
        NameCase{HidReportUsagePage, 0xFF00, 16, "Vendor-defined", nullptr, 27},
        NameCase{HidReportUsagePage, 0xFFFF, 32, "Vendor-defined", nullptr, 27},
        NameCase{HidReportUsagePage, 0x10000, 32, nullptr, nullptr, 0},
        NameCase{HidReportUsageGenericDesktop, 0x00, 8, "Undefined", nullptr, 0},
        NameCase{HidReportUsageGenericDesktop, 0x02, 8, "Mouse", nullptr, 2},
        NameCase{HidReportUsageGenericDesktop, 0x0002, 16, "Mouse", nullptr, 2},
        NameCase{HidReportUsageGenericDesktop, 0x03, 8, "Reserved", nullptr, 3},
        NameCase{HidReportUsageGenericDesktop, 0x08, 8, "Multi-axis Controller", nullptr, 8},
        NameCase{HidReportUsageGenericDesktop, 0x2F, 8, "Reserved", nullptr, 3},
        NameCase{HidReportUsageGenericDesktop, 0x30, 32, "X", nullptr, 9},
        NameCase{HidReportUsageGenericDesktop, 0x3C, 8, "Motion Wakeup ", nullptr, 21},
        NameCase{HidReportUsageGenericDesktop, 0x3F, 8, "Reserved", nullptr, 3},
        NameCase{HidReportUsageGenericDesktop, 0x47, 8, "Feature Notification", nullptr, 31},
        NameCase{HidReportUsageGenericDesktop, 0x48, 8, "Reserved", nullptr, 3},
        NameCase{HidReportUsageGenericDesktop, 0x93, 8, "D-pad Left", nullptr, 51},
        NameCase{HidReportUsageGenericDesktop, 0xA8, 8, "System Hibernate", nullptr, 60},
        NameCase{HidReportUsageGenericDesktop, 0xB6, 8, "System Display Swap Primary/Secondary", nullptr, 67},
        NameCase{HidReportUsageGenericDesktop, 0xB7, 8, "System Display LCD Autoscale", nullptr, 68},
        NameCase{HidReportUsageGenericDesktop, 0xB8, 8, "Reserved", nullptr, 3},
        NameCase{HidReportUsageGenericDesktop, 0x1234, 16, "Reserved", nullptr, 3},
        NameCase{HidReportUsageGenericDesktop, 65538, 32, nullptr, nullptr, 0},
        NameCase{HidReportUsageSimulation, 0x0C, 8, "Bicycle Simulation Device", nullptr, 12},
        NameCase{HidReportUsageSimulation, 0x0D, 8, "Reserved", nullptr, 13},
        NameCase{HidReportUsageSimulation, 0x20, 16, "Flight Control Stick", nullptr, 14},
        NameCase{HidReportUsageSimulation, 0x25, 8, "Track Control", nullptr, 19},
        NameCase{HidReportUsageSimulation, 0xB2, 8, "Anti_Torque Control", nullptr, 22},
        NameCase{HidReportUsageSimulation, 0xD0, 8, "Rear Brake", nullptr, 52},
        NameCase{HidReportUsageSimulation, 0xD1, 8, "Reserved", nullptr, 13},
        NameCase{HidReportUsageSimulation, 0xFFFF, 16, "Reserved", nullptr, 13},
        // Pages whose usages have no names yet.
        NameCase{HidReportUsageConsumer, 0xE9, 8, nullptr, nullptr, 0}));

TEST(HidReportTexts, UsageListsCoverEveryUsageIdOnceInOrder)
{
    const CUSBHIDPacket packet(CUSBHIDPacket::ReportDescriptorKind);
    struct
    {
        WORD fieldId;
        INT_PTR entries;
    } const lists[] = {{HidReportUsageGenericDesktop, 75}, {HidReportUsageSimulation, 55}};
    for (const auto& list : lists) {
        const CFieldOptionArray* options = packet.GetSpec()->GetFieldOptions(list.fieldId);
        ASSERT_NE(nullptr, options);
        ASSERT_EQ(list.entries, options->GetSize()) << list.fieldId;
        ULONGLONG next = 0;
        for (INT_PTR i = 0; i < options->GetSize(); ++i) {
            const SFieldOption* option = options->GetAt(i);
            EXPECT_EQ(next, option->m_Lowest.Cast64Bits()) << list.fieldId << " entry " << i;
            EXPECT_EQ(option->m_strName, option->m_strAbbr);
            next = option->m_Highest.Cast64Bits() + 1;
        }
        EXPECT_EQ(0x10000u, next) << list.fieldId;
    }
}

TEST(HidReportTexts, FieldsAndLayer)
{
    const CUSBHIDPacket packet(CUSBHIDPacket::ReportDescriptorKind);
    const CProtocolSpec* spec = packet.GetSpec();
    EXPECT_EQ(26, spec->GetNumberOfLayerFields());
    EXPECT_EQ(27700, spec->GetLayerFieldId(0));
    EXPECT_EQ(27725, spec->GetLayerFieldId(25));
    EXPECT_EQ("Unexpected", std::string(spec->GetLayerFieldName(27725).c_str()));
    EXPECT_EQ("Usage Generic Desktop Controls", std::string(spec->GetLayerFieldName(27710).c_str()));
    EXPECT_EQ(nullptr, spec->GetDefaultFieldAttr(27699));
    EXPECT_EQ(nullptr, spec->GetDefaultFieldAttr(27726));
    const SSpecFieldAttr* data = spec->GetDefaultFieldAttr(HidReportData);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(0u, data->m_dwMinLength);
    EXPECT_EQ(65535u, data->m_dwMaxLength);
}

} // namespace
