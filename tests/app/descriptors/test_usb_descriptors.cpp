// The descriptor records: parsing real descriptor blocks, short and broken
// data, and the field tables with their explanations.
#include "app/descriptors/USBDescriptors.h"
#include "app/descriptors/USBStatusTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// One cell of a field table and the text it should hold.
struct Cell
{
    // Row 0 is the heading, and each further row is one field, not one byte: in the device
    // descriptor row 9 is idProduct at offset 10.
    int row;
    // Descriptor tables hold offset, field name, size, value and description in columns 0 to 4.
    // The status table has only bits, value and description, in columns 0 to 2.
    int column;
    const char* text;
};

// Checks the cells of a table's text, naming a failing cell.
template <class Table>
void ExpectCells(const Table& table, std::initializer_list<Cell> cells)
{
    // EXPECT rather than ASSERT lets the loop go on, so one run reports each wrong cell. Any class
    // with GetTableText(row, column) can be passed.
    for (const Cell& c : cells)
        EXPECT_EQ(table.GetTableText(c.row, c.column), CString(c.text)) << "row " << c.row << " column " << c.column;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The configuration of a mass-storage device: one interface, bulk IN and
// bulk OUT endpoints.
const Bytes kStorageConfig = Join({{0x09, 0x02, 0x20, 0x00, 0x01, 0x01, 0x00, 0x80, 0x32},
                                   {0x09, 0x04, 0x00, 0x00, 0x02, 0x08, 0x06, 0x50, 0x00},
                                   {0x07, 0x05, 0x81, 0x02, 0x00, 0x02, 0x00},
                                   {0x07, 0x05, 0x02, 0x02, 0x00, 0x02, 0x00}});

// A keyboard: the HID descriptor follows the interface descriptor.
const Bytes kKeyboardConfig = Join({{0x09, 0x02, 0x22, 0x00, 0x01, 0x01, 0x00, 0xA0, 0x32},
                                    {0x09, 0x04, 0x00, 0x00, 0x01, 0x03, 0x01, 0x01, 0x00},
                                    {0x09, 0x21, 0x11, 0x01, 0x00, 0x01, 0x22, 0x3F, 0x00},
                                    {0x07, 0x05, 0x81, 0x03, 0x08, 0x00, 0x0A}});

const BYTE* ParseConfig(CUSBDesCfg& cfg, const Bytes& bytes, WORD& remaining)
{
    // The count goes in as the size of the block and comes back as what Parse left over. Parse
    // returns null when it has used up everything.
    remaining = static_cast<WORD>(bytes.size());
    return cfg.Parse(bytes.data(), remaining);
}

TEST(DescriptorParse, MassStorageConfiguration)
{
    CUSBDesCfg cfg;
    WORD remaining = 0;
    EXPECT_EQ(ParseConfig(cfg, kStorageConfig, remaining), nullptr);
    EXPECT_EQ(remaining, 0);
    // This counts the configuration descriptor's own 9 bytes only. The total length of 0x20 covers
    // the whole block: 9 + 9 + 7 + 7 = 32.
    EXPECT_EQ(cfg.GetReceivedLength(), 9);
    EXPECT_EQ(cfg.GetTotalLength(), 0x20);
    EXPECT_EQ(cfg.GetMaxPower(), 0x32);
    ASSERT_EQ(cfg.GetInterfaceCount(), 1);
    const CUSBDesInt* item = cfg.GetInterface(0);
    ASSERT_EQ(item->GetAlternateCount(), 1);
    const CUSBDesAlt* alt = item->GetAlternate(0);
    EXPECT_EQ(alt->GetInterfaceClass(), 8);
    EXPECT_EQ(alt->GetNumEndpoints(), 2);
    // The count includes a default record behind the parsed ones, so two endpoint descriptors give
    // 3 and a loop up to this count also visits a record that never came from the device.
    // GetNumEndpoints gives the 2 stated by the interface descriptor.
    ASSERT_EQ(alt->GetEndpointCount(), 3) << "one default endpoint beyond those parsed";
    EXPECT_EQ(alt->GetEndpoint(0)->GetLabel(), CString("Bulk IN Endpoint 1"));
    EXPECT_EQ(alt->GetEndpoint(1)->GetLabel(), CString("Bulk OUT Endpoint 2"));
    // The bytes 0x00, 0x02 are read low byte first, as 0x0200.
    EXPECT_EQ(alt->GetEndpoint(1)->GetMaxPacketSize(), 512);
    const CUSBDesEP* extra = alt->GetEndpoint(2);
    EXPECT_EQ(extra->GetEndpointAddress(), 0x81);
    EXPECT_EQ(extra->GetMaxPacketSize(), 8);
    EXPECT_EQ(extra->GetInterval(), 0xFF);
    EXPECT_FALSE(cfg.HasClassDescriptors());

    // Rows 6, 7 and 8 of an interface table are class, subclass and protocol. The meaning of the
    // last two depends on the class, here 8, 6 and 0x50.
    EXPECT_EQ(alt->GetTableText(6, 4), CString("The interface class is Mass-Storage"));
    EXPECT_EQ(alt->GetTableText(7, 4), CString("The interface subclass is SCSI transparent command set"));
    EXPECT_EQ(alt->GetTableText(8, 4), CString("The interface protocol is Bulk-Only Transport"));
    // The attribute byte is 0x80: only D7 is set, so D6 reads as bus powered and D5 as no remote
    // wakeup.
    EXPECT_EQ(cfg.GetTableText(7, 4), CString("Configuration characteristics:\n   D7:  Reserved (set to one)\n"
                                              "   D6:  Bus powered\n   D5:  No remote wakeup\n"
                                              "   D4..0:  Reserved (reset to zero)\n"));
    // The field counts in units of 2 mA, so 0x32 = 50 is shown as 100 mA.
    EXPECT_EQ(cfg.GetTableText(8, 4), CString("Maximum power consumption of the USB device from the bus \nin this "
                                              "specific configuration when the  device is fully operational is "
                                              "100 mA"));
}

TEST(DescriptorParse, ClassDescriptorBelongsToItsAlternateSetting)
{
    CUSBDesCfg cfg;
    WORD remaining = 0;
    ParseConfig(cfg, kKeyboardConfig, remaining);
    const CUSBDesAlt* alt = cfg.GetInterface(0)->GetAlternate(0);
    // The descriptor of type 0x21 stands between the interface and its endpoint, so it is stored
    // with the alternate setting opened just before it.
    ASSERT_EQ(alt->GetClassDescriptorCount(), 1);
    const CUSBDesStandard* hid = alt->GetClassDescriptor(0);
    EXPECT_EQ(hid->GetDescriptorType(), 0x21);
    EXPECT_EQ(hid->GetBytes().size(), 9u);
    // The class descriptor also reports the class, subclass and protocol of the interface it
    // belongs to. It needs them because its type byte has a meaning only within that class.
    EXPECT_EQ(hid->GetInterfaceClass(), 3);
    EXPECT_EQ(hid->GetInterfaceSubClass(), 1);
    EXPECT_EQ(hid->GetInterfaceProtocol(), 1);
    // One parsed endpoint and the default one behind it.
    EXPECT_EQ(alt->GetEndpointCount(), 2);
    // The configuration looks through its interfaces for this answer, since the descriptor is held
    // by the alternate setting.
    EXPECT_TRUE(cfg.HasClassDescriptors());
    // Find gives the position of the text or -1, so this accepts it anywhere in the cell. The
    // attribute byte 0xA0 has D5 set, hence the remote wakeup.
    EXPECT_GE(cfg.GetTableText(7, 4).Find("   D6:  Bus powered\n   D5:  Remote wakeup\n"), 0);
    EXPECT_EQ(alt->GetTableText(8, 4), CString("The interface protocol is Keyboard"));
    // For an interrupt endpoint bits 7..2 are reserved; only an isochronous one has
    // synchronization and usage bits explained, as the next test shows.
    EXPECT_EQ(alt->GetEndpoint(0)->GetTableText(4, 4),
              CString("Bits 1..0: Transfer type is Interrupt\nBits 7..2: Reserved, reset to zero\n"));
}

TEST(DescriptorParse, AlternateSettingsAndOTG)
{
    // An OTG descriptor, interface 0 with two alternate settings, then
    // interface 1.
    const Bytes block = Join({{9, 2, 50, 0, 2, 1, 0, 0xE0, 50},
                              {3, 9, 3},
                              {9, 4, 0, 0, 1, 0xFF, 0, 0, 0},
                              {7, 5, 0x81, 1, 0x00, 0x14, 1},
                              {9, 4, 0, 1, 0, 0xFF, 0, 0, 0},
                              {9, 4, 1, 0, 0, 7, 1, 2, 0}});
    CUSBDesCfg cfg;
    WORD remaining = 0;
    ParseConfig(cfg, block, remaining);
    // Three interface descriptors make two interfaces: the second repeats interface number 0 with
    // alternate setting 1 and joins the first.
    ASSERT_EQ(cfg.GetInterfaceCount(), 2);
    ASSERT_EQ(cfg.GetInterface(0)->GetAlternateCount(), 2);
    EXPECT_EQ(cfg.GetInterface(0)->GetAlternate(1)->GetAlternateSetting(), 1);
    EXPECT_TRUE(cfg.HasOTGDescriptor());
    // The attribute byte is 3, so both bit 0 (SRP) and bit 1 (HNP) are reported as supported.
    EXPECT_EQ(cfg.GetOTGDescriptor()->GetTableText(3, 4),
              CString("Attribute Fields:\n      Bits 7..2: Reserved (rest to zero)\n      Bits 1:    HNP supported\n"
                      "      Bits 0:    SRP supported"));
    EXPECT_EQ(cfg.GetInterface(1)->GetAlternate(0)->GetTableText(8, 4),
              CString("The interface protocol is Bi-directional interface"));
    // Isochronous endpoint: wMaxPacketSize 0x1400, bmAttributes 0x01.
    const CUSBDesEP* iso = cfg.GetInterface(0)->GetAlternate(0)->GetEndpoint(0);
    // 0x1400 is 0x1000 + 0x400: the low eleven bits give 1024, and 0x1000 is 2 shifted left by 11,
    // so two additional transactions.
    EXPECT_EQ(iso->GetTableText(5, 4), CString("Bits 10..0: Maximum packet size is 1024 bytes\n"
                                               "Bits 12..11: Number of additional transaction opportunities per "
                                               "microframe is 2\nBits 15..13: Reserved, reset to zero\n"));
    EXPECT_EQ(iso->GetTableText(4, 4),
              CString("Bits 1..0: Transfer type is Isochronous\nBits 3..2: No Synchronization\n"
                      "Bits 5..4: Usage type is Data endpoint\nBits 7..6: Reserved, reset to zero\n"));
}

TEST(DescriptorParse, ShortAndBrokenBlocks)
{
    // A configuration alone.
    CUSBDesCfg only;
    // Set by hand to the 9 bytes present. The header still announces 0x20 bytes, but Parse must
    // stop at what it was given.
    WORD remaining = 9;
    const Bytes config(kStorageConfig.begin(), kStorageConfig.begin() + 9);
    EXPECT_EQ(only.Parse(config.data(), remaining), nullptr);
    EXPECT_EQ(only.GetInterfaceCount(), 0);

    // Cut in the middle of the first endpoint (4 of 7 bytes).
    const Bytes cut(kStorageConfig.begin(), kStorageConfig.begin() + 22);
    CUSBDesCfg partial;
    ParseConfig(partial, cut, remaining);
    const CUSBDesAlt* alt = partial.GetInterface(0)->GetAlternate(0);
    ASSERT_GE(alt->GetEndpointCount(), 1);
    EXPECT_EQ(alt->GetEndpoint(0)->GetReceivedLength(), 4);
    // Byte 3, the attributes, was the last to arrive, so row 4 has a value. The packet size at
    // bytes 4 and 5 is missing and must not be shown as a default.
    ExpectCells(*alt->GetEndpoint(0), {{4, 3, "0x02"}, {5, 3, "--"}, {5, 4, "Not Received"}});

    // A configuration header of 3 bytes: wTotalLength did not arrive.
    CUSBDesCfg header;
    // The third byte is only the low half of the two-byte total length, and a field that arrived
    // in part counts as not received.
    const Bytes three = {9, 2, 0x20};
    ParseConfig(header, three, remaining);
    EXPECT_EQ(header.GetReceivedLength(), 3);
    ExpectCells(header, {{2, 3, "0x02"}, {3, 3, "--"}, {8, 4, "Not Received"}});

    // Zero length bytes end the walk instead of looping on the spot.
    const Bytes zeros[] = {
        {9, 2, 20, 0, 1, 1, 0, 0x80, 50, 0, 4, 0, 0},
        {0, 2, 9, 0, 1, 1, 0, 0x80, 50},
        Join({{9, 2, 20, 0, 1, 1, 0, 0x80, 50}, {9, 4, 0, 0, 1, 3, 0, 0, 0}, {0, 0x24, 1}}),
        Join({{9, 2, 20, 0, 1, 1, 0, 0x80, 50}, {9, 4, 0, 0, 1, 3, 0, 0, 0}, {0, 5, 0x81}}),
        {9, 2, 20, 0, 1, 1, 0, 0x80, 50, 1},
    };
    // The blocks put the zero length after the configuration, in the configuration itself, in a
    // class descriptor and in an endpoint; the last block ends with a single stray byte. The main
    // check is that Parse returns at all, as a walk that advances by zero would hang the test.
    for (const Bytes& z : zeros) {
        CUSBDesCfg cfg;
        ParseConfig(cfg, z, remaining);
        EXPECT_LE(cfg.GetInterfaceCount(), 1);
    }

    // A device answer of 8 bytes, the first request of an enumeration.
    CUSBDesDev device;
    const Bytes first = {0x12, 0x01, 0x10, 0x01, 0x00, 0x00, 0x00, 0x08};
    // Parse returns the length the descriptor states, 18, not the 8 bytes supplied.
    // GetReceivedLength tells how much really came.
    EXPECT_EQ(device.Parse(first.data(), 8), 0x12);
    EXPECT_EQ(device.GetReceivedLength(), 8);
    EXPECT_EQ(device.GetUSBVersion(), 0x0110);
    EXPECT_EQ(device.GetNumConfigurations(), 1) << "bytes 8 to 17 keep their values";
    // Row 7 is the packet size at offset 7, the last byte received; row 8 is the vendor id, which
    // starts at offset 8.
    ExpectCells(device, {{7, 3, "0x08"}, {8, 3, "--"}});
}

TEST(DescriptorTexts, ClassSubclassAndProtocol)
{
    struct Case
    {
        BYTE cls, sub, proto;
        const char* classText;
        const char* subText;
        const char* protoText;
    };
    // The expected texts repeat the program's wording to the letter, so a changed text must be
    // changed here too. The rows also cover the fallbacks: an unlisted class, and protocol 0xFF,
    // which reads as vendor specific even when the class is unlisted.
    const Case interfaces[] = {
        {2, 2, 1, "The interface class is CDC-Control(Commincation Device Calss-Control)",
         "The interface subclass is Abstract Control Model", "The interface protocol is Common AT commands"},
        {4, 0, 0, "This value is reserved for assignment by the USB-IF", "Reserved for future standardization",
         "Reserved for future standardization"},
        {12, 5, 0xFF, "This value is reserved for assignment by the USB-IF",
         "This value is reserved for assignment by the USB-IF",
         "The device uses a vendor-specific protocol on a device basis"},
        {0xFF, 0xFF, 1, "The device class is Vendor-Specific", "The device sub class is vendor specific",
         "This value is reserved for assignment by the USB-IF"},
        {0xFE, 2, 0, "The interface class is Application-Specific", "The interface subclass is  IrDA Bridge",
         "Reserved for future standardization"},
        {2, 0x90, 0x40, "The interface class is CDC-Control(Commincation Device Calss-Control)",
         "The interface subclass is RESERVED (vendor specific)", "The interface protocol is RESERVED (future use)"},
    };
    for (const Case& c : interfaces) {
        EXPECT_EQ(usbdesc::InterfaceClassText(c.cls), CString(c.classText));
        // The last argument chooses whose code is explained: FALSE for an interface, TRUE for a
        // device.
        EXPECT_EQ(usbdesc::SubClassText(c.cls, c.sub, FALSE), CString(c.subText));
        EXPECT_EQ(usbdesc::ProtocolText(c.cls, c.proto, FALSE), CString(c.protoText));
    }
    EXPECT_EQ(usbdesc::SubClassText(3, 1, TRUE), CString("The device subclass is Boot Device Subclass"));
    // The same pair of 0xFE and 2 names the IrDA Bridge for an interface, but is a reserved value
    // for a device.
    EXPECT_EQ(usbdesc::SubClassText(0xFE, 2, TRUE), CString("All values are reserved for assignment by the USB-IF"));
    EXPECT_EQ(usbdesc::SubClassText(0, 0, TRUE), CString("This field like bDeviceClass must also be reset to zero."));
    // Class 8 gives the interface wording even when asked for a device, whereas class 7 below has
    // a device text of its own.
    EXPECT_EQ(usbdesc::ProtocolText(8, 0x50, TRUE), CString("The interface protocol is Bulk-Only Transport"));
    EXPECT_EQ(usbdesc::ProtocolText(7, 2, TRUE), CString("The device protocol is Bi-directional device"));
    // Class 0 has no protocols of its own, so protocol 3 gets the general explanation.
    EXPECT_EQ(usbdesc::ProtocolText(0, 3, TRUE),
              CString("this code identifies the protocols that the device uses as defined by the\n"
                      "specification of the device class."));
    EXPECT_EQ(usbdesc::DeviceClassText(0xEF),
              CString("The device supports different class specifications on different interfaces\n"
                      "and the interfaces may not operate independently\n"));
}

TEST(DescriptorTexts, DeviceTableRows)
{
    CUSBDesDev device;
    // A record that was never parsed shows its default values, not "Not Received". String index 0
    // means that there is no string, and a column past the last gives an empty text.
    ExpectCells(device, {{0, 0, "Offset"},
                         {0, 4, "Description"},
                         {9, 0, "10"},
                         {9, 1, "idProduct"},
                         {9, 2, "2"},
                         {11, 4, "No string descriptor is available"},
                         {1, 5, ""}});
    // The last four bytes are string indexes 1, 2 and 3 for manufacturer, product and serial
    // number, then 3 configurations. Row 12 therefore names string 2 and row 14 three
    // configurations.
    const Bytes three = {0x12, 0x01, 0x00, 0x02, 0, 0, 0, 64, 0, 0, 0, 0, 0, 0, 1, 2, 3, 3};
    device.Parse(three.data(), 18);
    ExpectCells(device, {{14, 4, "Number of configurations are 3 "},
                         {12, 4, "String Descriptor number 2 describes product"}});

    CUSBDesOtherSpeedCfg other;
    ExpectCells(other, {{2, 4, "OTHER_SPEED_CONFIGURATION Descriptor Type"},
                        {6, 4, "Index of string descriptor describing this configuration is 0"}});
    // The string index is 0 in both records, but the plain configuration says there is no string
    // while the other-speed one prints the number.
    CUSBDesCfg plain;
    EXPECT_EQ(plain.GetTableText(6, 4), CString("No string descriptor is available"));

    CUSBDesDevQualifier qualifier;
    ExpectCells(qualifier, {{3, 4, "USB Specification Release Number is 1.00"},
                            {9, 4, "Reserved for future use, must be zero"}});
}

TEST(StatusTable, ValuesInPlace)
{
    CUSBStatusTable status;
    const BYTE device[] = {0x03, 0x00};
    // The result is the number of bytes taken. The two bytes form one value, low byte first, so
    // 0x0003 sets bits 0 and 1.
    EXPECT_EQ(status.SetData(device, 2, CUSBStatusTable::RecipientDevice), 2);
    // A heading and one row each for bit 0, bit 1 and the reserved bits 2-15.
    EXPECT_EQ(status.GetRowCount(), 4);
    // Values are shown in place, without shifting them down: bit 1 of 0x0003 appears as 2, not as
    // 1.
    ExpectCells(status, {{1, 1, "1"},
                         {2, 1, "2"},
                         {3, 1, "0x00"},
                         {1, 2, "The device is self powered."},
                         {2, 2, "The device is remote wakeup."},
                         {3, 2, "Reserved, must be reset to zero."},
                         {3, 0, "2-15"}});

    // No data is accepted and clears the earlier status: both bits now read as zero.
    EXPECT_EQ(status.SetData(nullptr, 0, CUSBStatusTable::RecipientDevice), 0);
    ExpectCells(status, {{1, 2, "The device is bus powered."}, {2, 2, "The device is not remote wakeup."}});

    const BYTE five[] = {1, 0, 7, 7, 7};
    // A status is two bytes long, so only 2 of the 5 are taken and the trailing sevens have no
    // effect. For an endpoint bit 0 means halted and bits 1-15 are reserved.
    EXPECT_EQ(status.SetData(five, 5, CUSBStatusTable::RecipientEndpoint), 2);
    EXPECT_EQ(status.GetTableName(), CString("Endpoint Status"));
    ExpectCells(status, {{1, 1, "1"},
                         {1, 2, "The endpoint is halted."},
                         {2, 0, "1-15"},
                         {2, 2, "Reserved. must be reset to zero."}});

    // 7 is no known recipient. The table is emptied, name included, so the endpoint rows set above
    // do not linger.
    status.SetData(five, 2, 7);
    EXPECT_EQ(status.GetRowCount(), 0);
    EXPECT_EQ(status.GetTableName(), CString(""));
}

} // namespace
