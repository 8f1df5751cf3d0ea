// The descriptor grid's layout rules and the field values it stores.
#include "app/descriptors/USBDescriptors.h"
#include "app/emulation/ui/DescriptorGridCtrl.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using namespace descriptorgrid;

TEST(DescriptorGridLayout, KindsRowsLinesAndEditableValues)
{
    CUSBDesDev device;
    CUSBDesDevQualifier qualifier;
    CUSBDesCfg configuration;
    CUSBDesOtherSpeedCfg otherSpeed;
    CUSBDesInt interface;
    CUSBDesAlt alternate;
    CUSBDesEP endpoint;
    CUSBDesOTG otg;
    CUSBDesString text;
    EXPECT_EQ(KindOf(&device), kDevice);
    EXPECT_EQ(KindOf(&qualifier), kQualifier);
    EXPECT_EQ(KindOf(&otherSpeed), kOtherSpeed);  // before the configuration it derives from
    EXPECT_EQ(KindOf(&configuration), kConfiguration);
    EXPECT_EQ(KindOf(&interface), kInterface);
    EXPECT_EQ(KindOf(&alternate), kAlternate);
    EXPECT_EQ(KindOf(&endpoint), kEndpoint);
    EXPECT_EQ(KindOf(&otg), kOTG);
    EXPECT_EQ(KindOf(&text), kOther);
    EXPECT_EQ(KindOf(nullptr), kOther);

    struct Case
    {
        EKind kind;
        int rows;
        int lines;                  // all field rows together
        std::vector<int> locked;    // value rows not edited
        std::vector<int> grey;
    };
    const std::vector<Case> cases = {
        {kDevice, 15, 16, {2, 14}, {2, 14}},
        {kConfiguration, 9, 13, {2, 3, 4}, {2, 3, 4}},
        {kOtherSpeed, 9, 13, {}, {2}},
        {kInterface, 10, 9, {2, 3, 5}, {2, 3, 5}},
        {kAlternate, 10, 9, {2, 3, 5}, {2, 3, 5}},
        {kEndpoint, 7, 14, {2}, {2}},
        {kQualifier, 10, 11, {}, {2}},
        {kOTG, 4, 6, {2}, {2}},
        {kOther, 1, 0, {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RowCount(c.kind), c.rows) << c.kind;
        int lines = 0;
        for (int row = 1; row < c.rows; ++row) {
            lines += LineCount(c.kind, row);
            const bool locked = std::find(c.locked.begin(), c.locked.end(), row) != c.locked.end();
            EXPECT_EQ(IsEditable(c.kind, row), !locked) << c.kind << " row " << row;
            const bool grey = std::find(c.grey.begin(), c.grey.end(), row) != c.grey.end();
            EXPECT_EQ(IsGreyValue(c.kind, row), grey) << c.kind << " row " << row;
        }
        EXPECT_EQ(lines, c.lines) << c.kind;
        EXPECT_FALSE(IsEditable(c.kind, 0));
        EXPECT_FALSE(IsEditable(c.kind, c.rows));
    }
}

TEST(DescriptorGridLayout, ValuesAreStoredInTheirFieldsAndShownInUpperCase)
{
    EXPECT_EQ(ValueText("0x1f"), "1F");
    EXPECT_EQ(ValueText("0X0a00"), "0A00");
    EXPECT_EQ(ValueText("ab"), "AB");

    CUSBDesDev device;
    ASSERT_TRUE(SetField(&device, 7, 0x1F));       // bMaxPacketSize0
    EXPECT_EQ(device.GetMaxPacketSize0(), 31);
    EXPECT_EQ(ValueText(FieldText(&device, 7, 3)), "1F");
    ASSERT_TRUE(SetField(&device, 8, 0x04B4));     // idVendor, little endian
    EXPECT_EQ(device.GetBytes()[8], 0xB4);
    EXPECT_EQ(device.GetBytes()[9], 0x04);
    EXPECT_EQ(device.GetVendorId(), 0x04B4);
    EXPECT_FALSE(SetField(&device, 15, 1));

    // An interface shows and edits its first alternate setting.
    CUSBDesInt interface;
    EXPECT_FALSE(SetField(&interface, 4, 2));
    CUSBDesAlt* first = interface.AddAlternate();
    ASSERT_TRUE(SetField(&interface, 5, 3));        // bNumEndpoints
    EXPECT_EQ(FieldText(&interface, 5, 3), FieldText(first, 5, 3));
    EXPECT_EQ(first->GetBytes()[4], 3);
}

} // namespace
