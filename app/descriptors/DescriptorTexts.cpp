// The five-column field tables of the descriptor records: offset, field
// name, size, value and an explanation of the value in words.
#include "app/descriptors/USBDescriptors.h"

namespace {

// One row of a field table: offset, size and name of a field.
struct FieldRow
{
    // Position of the field's first byte in the raw descriptor.
    int offset;
    // In bytes. The helpers treat 2 as a little-endian word and any other size as a single byte.
    int size;
    const char* name;
};

// Row 1 of the shown table is entry 0 here, since row 0 holds the headings. The switch in
// GetTableText goes by these row numbers, so entries can't be moved without changing it. The
// fields must follow each other without gaps, as isReceived adds up their sizes to find where a
// field ends.
const FieldRow kDeviceFields[] = {
    {0, 1, "bLength"},         {1, 1, "bDescriptorType"}, {2, 2, "bcdUSB"},          {4, 1, "bDeviceClass"},
    {5, 1, "bDeviceSubClass"}, {6, 1, "bDeviceProtocol"}, {7, 1, "bMaxPacketSize0"}, {8, 2, "idVendor"},
    {10, 2, "idProduct"},      {12, 2, "bcdDevice"},      {14, 1, "iManufacturer"},  {15, 1, "iProduct"},
    {16, 1, "iSerialNumber"},  {17, 1, "bNumConfigurations"}};

// Same start as the device table up to byte 7, but what follows is the number of configurations
// and a reserved byte, 10 bytes in all.
const FieldRow kQualifierFields[] = {
    {0, 1, "bLength"},         {1, 1, "bDescriptorType"}, {2, 2, "bcdUSB"},
    {4, 1, "bDeviceClass"},    {5, 1, "bDeviceSubClass"}, {6, 1, "bDeviceProtocol"},
    {7, 1, "bMaxPacketSize0"}, {8, 1, "bNumConfigurations"}, {9, 1, "bReserved"}};

// Also serves the other-speed configuration, which has the same layout and differs only in some
// descriptions.
const FieldRow kConfigurationFields[] = {
    {0, 1, "bLength"},        {1, 1, "bDescriptorType"},     {2, 2, "wTotalLength"},
    {4, 1, "bNumInterfaces"}, {5, 1, "bConfigurationValue"}, {6, 1, "iConfiguration"},
    {7, 1, "bmAttributes"},   {8, 1, "bMaxPower"}};

// Each field is one byte, so the field of row n lies at byte n - 1; GetTableText of the alternate
// setting relies on this.
const FieldRow kInterfaceFields[] = {
    {0, 1, "bLength"},         {1, 1, "bDescriptorType"},    {2, 1, "bInterfaceNumber"},
    {3, 1, "bAlternateSetting"}, {4, 1, "bNumEndpoints"},    {5, 1, "bInterfaceClass"},
    {6, 1, "bInterfaceSubClass"}, {7, 1, "bInterfaceProtocol"}, {8, 1, "iInterface"}};

const FieldRow kEndpointFields[] = {{0, 1, "bLength"},      {1, 1, "bDescriptorType"}, {2, 1, "bEndpointAddress"},
                                    {3, 1, "bmAttributes"}, {4, 2, "wMaxPacketSize"},  {6, 1, "bInterval"}};

// One-byte fields again, so that row less one is also the offset.
const FieldRow kOTGFields[] = {{0, 1, "bLength"}, {1, 1, "bDescriptorType"}, {2, 1, "bmAttributes"}};

// Indexed by column, 0 to 4; the string table uses them as well.
const char* const kHeadings[] = {"Offset", "Field", "Size", "Value", "Description"};

// The value of a row's field (one byte, or a 16-bit little-endian word).
int fieldValue(const FieldRow& field, const BYTE* raw)
{
    // The low byte comes first: bytes 00 02 give 0x0200.
    if (field.size == 2)
        return raw[field.offset] | (raw[field.offset + 1] << 8);
    return raw[field.offset];
}

// Stores a value in a row's field.
template <size_t N>
BOOL setFieldValue(const FieldRow (&fields)[N], BYTE* raw, int row, DWORD value)
{
    // N comes from the array itself, so each table brings its own limit. The heading row 0 and
    // rows past the end return FALSE with the bytes untouched.
    if (row < 1 || row > static_cast<int>(N))
        return FALSE;
    const FieldRow& field = fields[row - 1];
    // Value bits that don't fit are dropped: 0x12345 stored in a word leaves 0x2345, in a byte
    // 0x45.
    raw[field.offset] = static_cast<BYTE>(value & 0xFF);
    if (field.size == 2)
        raw[field.offset + 1] = static_cast<BYTE>((value >> 8) & 0xFF);
    return TRUE;
}

// A field counts as received when every byte up to and including it arrived.
bool isReceived(const FieldRow* fields, int row, int received)
{
    // Adds up the sizes of rows 1 to row. If 8 bytes of a device descriptor arrived, row 7 ends at
    // 8 and counts as received, while row 8, idVendor, ends at 10 and doesn't. A word of which one
    // byte arrived is thus treated as missing.
    int sum = 0;
    for (int i = 0; i < row; ++i)
        sum += fields[i].size;
    return sum <= received;
}

// Columns 0 to 3 of a row, and the "Not Received" of column 4: the cell
// texts every table shares. Sets described when the caller must supply the
// description.
template <size_t N>
CString commonCell(const FieldRow (&fields)[N], const BYTE* raw, int received, int row, int column, bool& described)
{
    // Cleared first, so that each early return below tells the caller to use the returned text as
    // it is. It becomes true in one place: column 4 of a valid row whose bytes have arrived.
    // Callers can therefore index their table with row - 1 once it is set.
    described = false;
    if (column < 0 || column > 4)
        return CString();
    // Headings are given whatever has been received.
    if (row == 0)
        return kHeadings[column];
    if (row < 1 || row > static_cast<int>(N))
        return CString();
    const FieldRow& field = fields[row - 1];
    switch (column) {
    case 0:
        return FormatString("%d", field.offset);
    case 1:
        return field.name;
    case 2:
        return FormatString("%d", field.size);
    case 3:
        // Offset, name and size are known from the table, but the value would be a leftover of the
        // buffer if its bytes never came.
        if (!isReceived(fields, row, received))
            return "--";
        // Two hex digits per byte, so a word of 0x0200 shows as "0x0200" and a byte of 9 as
        // "0x09".
        return field.size == 2 ? FormatString("0x%.4x", fieldValue(field, raw))
                               : FormatString("0x%.2x", fieldValue(field, raw));
    default:
        if (!isReceived(fields, row, received))
            return "Not Received";
        // The empty text is a placeholder that the caller replaces.
        described = true;
        return CString();
    }
}

// Release numbers are binary-coded decimal, so printing the bytes in hex gives the decimal digits:
// 0x0210 becomes "2.10". The part after the point has two digits, the part before it no leading
// zero.
CString bcdText(const char* prefix, int value)
{
    return FormatString("%s%x.%.2x", prefix, (value >> 8) & 0xFF, value & 0xFF);
}

// In USB descriptors index 0 means that there is no such string. The format must contain exactly
// one %d, for the index.
CString stringIndexText(int index, const char* format)
{
    if (index == 0)
        return "No string descriptor is available";
    return FormatString(format, index);
}

const char kDifferentClasses[] = "The device supports different class specifications on different interfaces\n"
                                 "and the interfaces may not operate independently\n";

} // namespace

// --- class, subclass and protocol texts -----------------------------------------------------

namespace usbdesc {

// The texts name only a few classes. Any other code, such as 8, gets the general wording about
// differing interfaces.
CString DeviceClassText(BYTE code)
{
    switch (code) {
    case 0:
        return "Each interface within a configuration specifies its own class";
    case 2:
        return "The device class is Communication (or with WMC 1.0 class information at\ninterface level)";
    case 9:
        return "The device class is HUB";
    case 0xDC:
        return "The device class is Diagnostic Device";
    case 0xE0:
        return "The device class is Wireless Controller";
    case 0xFF:
        return "The device class is vendor specific";
    default:
        return kDifferentClasses;
    }
}

// Codes between the listed ones, such as 4 or 12, fall to the reserved text at the end.
CString InterfaceClassText(BYTE code)
{
    switch (code) {
    case 0:
        return "Reserved for future standardization";
    case 1:
        return "The interface class is Audio";
    case 2:
        return "The interface class is CDC-Control(Commincation Device Calss-Control)";
    case 3:
        return "The interface class is HID (Human Interface Device)";
    case 5:
        return "The interface class is Physical";
    case 6:
        return "The interface class is Image (subclass & protocol must be 1)";
    case 7:
        return "The interface class is Printer";
    case 8:
        return "The interface class is Mass-Storage";
    case 9:
        return "The interface class is HUB";
    case 10:
        return "The interface class is CDC-Data(Commincation Device Calss-Data)";
    case 11:
        return "The interface class is Chip/Smart Card";
    case 13:
        return "The interface class is  Content-Security";
    case 0xDC:
        return "The interface class is Diagnostic Device";
    case 0xE0:
        return "The interface class is Wireless Controller";
    case 0xFE:
        return "The interface class is Application-Specific";
    case 0xFF:
        return "The device class is Vendor-Specific";
    default:
        return "This value is reserved for assignment by the USB-IF";
    }
}

// The meaning of a subclass depends on its class, so the class is looked up first. A class case
// either returns its text or breaks out to the general texts at the end, which depend on the
// subclass alone. bDevice selects the wording for a device or for an interface.
CString SubClassText(BYTE classCode, BYTE subClass, BOOL bDevice)
{
    const CString prefix = bDevice ? "The device subclass is " : "The interface subclass is ";
    // Puts the prefix before a name. Texts that are whole sentences are returned without it.
    auto named = [&](const char* name) { return prefix + name; };
    switch (classCode) {
    case 1:
        switch (subClass) {
        case 0:
            return named("SUBCLASS_UNDEFINED");
        case 1:
            return named("AUDIOCONTROL");
        case 2:
            return named("AUDIOSTREAMING");
        case 3:
            return named("MIDISTREAMING");
        }
        break;
    // Each subclass value is answered here: 0 to 7 by the list, 0x10 for instance as future use
    // and 0x90 as vendor specific, because the split lies at 0x80.
    case 2: {
        static const char* const models[] = {"RESERVED",
                                             "Direct Line Control Model",
                                             "Abstract Control Model",
                                             "Telephone Control Model",
                                             "Multi-Channel Control Model",
                                             "CAPI Control Model",
                                             "Ethernet Networking Control Model",
                                             "ATM Networking Control Model"};
        if (subClass <= 7)
            return named(models[subClass]);
        return named(subClass < 0x80 ? "RESERVED (future use)" : "RESERVED (vendor specific)");
    }
    // All values return here, so the general texts, including the vendor one for 0xFF, don't apply
    // to this class.
    case 3:
        if (subClass == 0)
            return named("No Subclass");
        if (subClass == 1)
            return named(bDevice ? "Boot Device Subclass" : "Boot Interface Subclass");
        return named("Reserved");
    // The same sentence serves for subclass and protocol, whatever value the descriptor holds.
    case 6:
        return "Subclass and protocol must be 1";
    case 7:
        if (subClass == 1)
            return named("Printers");
        break;
    case 8: {
        // The codes start at 1, hence the index less one: subclass 6 is the last entry, the SCSI
        // command set.
        static const char* const sets[] = {"Reduced Block Commands (RBC) T10 Project 1240-D",
                                           "SFF-8020i, MMC-2 (ATAPI)",
                                           "QIC-157",
                                           "UFI",
                                           "SFF-8070i",
                                           "SCSI transparent command set"};
        if (subClass >= 1 && subClass <= 6)
            return named(sets[subClass - 1]);
        if (subClass >= 7)
            return named("Reserved for future use");
        // Reached just with subclass 0, which then gets the general text for zero.
        break;
    }
    // For this class and the next two the text tells what the field should hold, without looking
    // at its value.
    case 10:
        return "This field is un-used and should have a value of 00h";
    case 11:
        return "Must be 00h. Reserved for future use";
    case 13:
        return "Not used. Must be set to 0";
    case 0xDC:
        if (subClass == 1)
            return named("Reprogrammable Diagnostic Device");
        break;
    case 0xE0:
        if (subClass == 1)
            return named("RF Controller");
        break;
    case 0xFE:
        if (subClass == 1)
            return named("Device Firmware Update");
        // Offered for interfaces only; a device with this value gets the general reserved text.
        if (subClass == 2 && !bDevice)
            return named(" IrDA Bridge");
        break;
    }
    // Classes without a case above, such as 0, 9 or 0xFF, come straight here, as do the values
    // that a case left unanswered.
    if (subClass == 0)
        return bDevice ? "This field like bDeviceClass must also be reset to zero."
                       : "Reserved for future standardization";
    if (subClass == 0xFF)
        return "The device sub class is vendor specific";
    return bDevice ? "All values are reserved for assignment by the USB-IF"
                   : "This value is reserved for assignment by the USB-IF";
}

// Built like SubClassText: class first, then the general texts for what is left. The subclass
// isn't passed in, so a text rests on class and protocol alone; a HID protocol of 1 reads as
// keyboard whatever the subclass says.
CString ProtocolText(BYTE classCode, BYTE protocol, BOOL bDevice)
{
    const CString prefix = bDevice ? "The device protocol is " : "The interface protocol is ";
    auto named = [&](const char* name) { return prefix + name; };
    switch (classCode) {
    case 1:
        if (protocol == 0)
            return named("PR_PROTOCOL_UNDEFINED");
        break;
    // Every protocol value returns inside this case; those other than 0, 1 and 0xFF are shown as
    // reserved.
    case 2:
        if (protocol == 0)
            return "No class specific protocol required";
        if (protocol == 1)
            return named("Common AT commands");
        if (protocol == 0xFF)
            return named("Vendor-specific");
        return named("RESERVED (future use)");
    case 3:
        if (protocol == 0)
            return named("NONE");
        if (protocol == 1)
            return named("Keyboard");
        if (protocol == 2)
            return named("Mouse");
        return named("Reserved");
    case 6:
        return "Subclass and protocol must be 1";
    // The default covers the values from 4 to 0xFE, so printers never reach the general texts.
    case 7:
        switch (protocol) {
        case 0:
            return named("Reserved, undefined");
        case 1:
            return named(bDevice ? "Unidirectional device" : "Unidirectional interface");
        case 2:
            return named(bDevice ? "Bi-directional device" : "Bi-directional interface");
        case 3:
            return named(bDevice ? "1284.4 compatible bi-directional device"
                                 : "1284.4 compatible bi-directional interface");
        case 0xFF:
            return named("Reserved for future use");
        default:
            return "Vendor-specific printers do not use class-specific protocols";
        }
    case 8:
        // The mass-storage rows keep the interface wording for devices too.
        switch (protocol) {
        case 0:
            return "The interface protocol is Control/Bulk/Interrupt protocol(with command completion interrupt)";
        case 1:
            return "The interface protocol is Control/Bulk/Interrupt protocol(with no command completion "
                   "interrupt)";
        case 0x50:
            return "The interface protocol is Bulk-Only Transport";
        default:
            return "The interface protocol is Reserved";
        }
    // Only the two transaction translator values are named. A hub with protocol 0 goes on to the
    // general text for zero.
    case 9:
        if (protocol == 1)
            return named("Single TT Organized Hub");
        if (protocol == 2)
            return named("Multiple TTs Organized Hub");
        break;
    // Also complete in itself: values not listed, 0xFF included, are shown as reserved for future
    // use.
    case 10:
        switch (protocol) {
        case 0:
            return "No class specific protocol required";
        case 0x30:
            return named(bDevice ? "Physical device protocol for ISDN BRI" : "Physical interface protocol for ISDN BRI");
        case 0x31:
            return named("HDLC");
        case 0x32:
            return named("Transparent");
        case 0x50:
            return named("Management protocol for Q.921 data link protocol");
        case 0x51:
            return named("Data link protocol for Q.931");
        case 0x52:
            return named("TEI-multiplexor for Q.921 data link protocol");
        default:
            return named("RESERVED (future use)");
        }
    case 11:
        return "Must be 00h. Reserved for future use";
    case 13:
        return "Not used. Must be set to 0";
    case 0xDC:
        if (protocol == 1)
            return named("USB2 Compliance Device");
        break;
    case 0xE0:
        if (protocol == 1)
            return named(bDevice ? "Bluetooth Programming Device" : "Bluetooth Programming Interface");
        break;
    }
    // The device texts all return within this block, so what follows it is for interfaces.
    if (bDevice) {
        if (protocol == 0)
            return "The device does not use class-specific protocols on a device basis.";
        if (protocol == 0xFF)
            return "The device uses a vendor-specific protocol on a device basis.";
        return "this code identifies the protocols that the device uses as defined by the\n"
               "specification of the device class.";
    }
    if (protocol == 0)
        return "Reserved for future standardization";
    if (protocol == 0xFF)
        return "The device uses a vendor-specific protocol on a device basis";
    return "This value is reserved for assignment by the USB-IF";
}

} // namespace usbdesc

// --- device -----------------------------------------------------------------------------------

CString CUSBDesDev::GetTableText(int row, int column) const
{
    // commonCell fills every cell but the descriptions, and sets described when one is needed. The
    // other fixed tables below use the same two steps.
    bool described = false;
    CString text = commonCell(kDeviceFields, m_raw, m_nReceived, row, column, described);
    if (!described)
        return text;
    // The row is known to be within the table here, since commonCell sets described for valid rows
    // only.
    const int value = fieldValue(kDeviceFields[row - 1], m_raw);
    switch (row) {
    case 1:
        return FormatString("Size of this descriptor is %d Bytes", value);
    case 2:
        return "DEVICE Descriptor Type";
    // A stored 0x0200 ends the text with "2.00".
    case 3:
        return bcdText("USB Specification Release Number is ", value);
    case 4:
        return usbdesc::DeviceClassText(GetDeviceClass());
    // The class code goes along because the subclass and protocol values have no meaning without
    // it.
    case 5:
        return usbdesc::SubClassText(GetDeviceClass(), GetDeviceSubClass(), TRUE);
    case 6:
        return usbdesc::ProtocolText(GetDeviceClass(), GetDeviceProtocol(), TRUE);
    case 7:
        return FormatString("Maximum Packet Size for endpoint zero is %d bytes", value);
    // Decimal here, while the value column shows the same number in hex: 0x1234 beside 4660.
    case 8:
        return FormatString("VendorID is %d", value);
    case 9:
        return FormatString("ProductID is %d", value);
    case 10:
        return bcdText("Device Release Number is ", value);
    case 11:
        return stringIndexText(value, "String Descriptor number %d describes manufacturer");
    case 12:
        return stringIndexText(value, "String Descriptor number %d describes product");
    case 13:
        return stringIndexText(value, "String Descriptor number %d describes the device serial number");
    // Row 14, the last one of the table.
    default:
        return value <= 2 ? FormatString("Number of configuration is %d ", value)
                          : FormatString("Number of configurations are %d ", value);
    }
}

// --- device qualifier ----------------------------------------------------------------------------

CString CUSBDesDevQualifier::GetTableText(int row, int column) const
{
    // Same scheme as the device, with the qualifier's own fields and wording.
    bool described = false;
    CString text = commonCell(kQualifierFields, m_raw, m_nReceived, row, column, described);
    if (!described)
        return text;
    const int value = fieldValue(kQualifierFields[row - 1], m_raw);
    switch (row) {
    case 1:
        return FormatString("Size of this descriptor is %d Bytes", value);
    case 2:
        return "DEVICE_QUALIFIER Descriptor Type";
    case 3:
        return bcdText("USB Specification Release Number is ", value);
    // The qualifier tells apart just 0, 0xFF and the rest for class, subclass and protocol, and
    // doesn't use the class-dependent texts of usbdesc.
    case 4:
        if (value == 0)
            return "Each interface specifies its own class";
        if (value == 0xFF)
            return "The device class is vendor specific";
        return kDifferentClasses;
    case 5:
        if (value == 0)
            return "This field like bDeviceClass must also be reset to zero.";
        if (value == 0xFF)
            return "The device class is vendor specific";
        return "All values are reserved for assignment by the USB-IF.";
    case 6:
        if (value == 0)
            return "The device does not use class-specific protocols on a device basis.";
        if (value == 0xFF)
            return "the device uses a vendor-specific protocol on a device basis.";
        return "this code identifies the protocols that the device uses as defined by the\n"
               "specification of the device class.";
    case 7:
        return FormatString("Maximum packet size for other speed is %d", value);
    case 8:
        return FormatString("Number of Other-speed Configurations is %d", value);
    // Row 9, bReserved; its value isn't looked at.
    default:
        return "Reserved for future use, must be zero";
    }
}

// --- configuration ------------------------------------------------------------------------------

CString CUSBDesCfg::GetTableText(int row, int column) const
{
    // The descriptions are in a function of their own, so that the other-speed configuration can
    // replace single rows and leave the remaining cells to this code.
    bool described = false;
    CString text = commonCell(kConfigurationFields, m_raw, m_nReceived, row, column, described);
    return described ? GetDescriptionText(row) : text;
}

CString CUSBDesCfg::GetDescriptionText(int row) const
{
    // Checks the row itself, as it can also be reached without commonCell. It doesn't ask whether
    // the field was received; that is decided in GetTableText.
    if (row < 1 || row > kRows)
        return CString();
    const int value = fieldValue(kConfigurationFields[row - 1], m_raw);
    switch (row) {
    case 1:
        return FormatString("Size of this descriptor is %d bytes", value);
    case 2:
        return "CONFIGURATION Descriptor Type";
    case 3:
        return FormatString("Total length of data returned is %d bytes", value);
    case 4:
        return FormatString("Number of interfaces supported by this speed configuration is %d", value);
    case 5:
        return FormatString("Value to use as an argument to the SetConfiguration() request is %d", value);
    case 6:
        return stringIndexText(value, "Index of string descriptor describing this configuration is %d");
    // Only bits 6 and 5 are evaluated, the other lines are fixed text. A value of 0xC0 gives self
    // powered without remote wakeup, 0xA0 bus powered with remote wakeup.
    case 7: {
        CString s = "Configuration characteristics:\n";
        s += "   D7:  Reserved (set to one)\n";
        s += (value & 0x40) ? "   D6:  Self powered\n" : "   D6:  Bus powered\n";
        s += (value & 0x20) ? "   D5:  Remote wakeup\n" : "   D5:  No remote wakeup\n";
        s += "   D4..0:  Reserved (reset to zero)\n";
        return s;
    }
    // bMaxPower counts in units of 2 mA, so a byte of 50 is shown as 100 mA.
    default:
        return FormatString("Maximum power consumption of the USB device from the bus \nin this specific "
                            "configuration when the  device is fully operational is %d mA",
                            value * 2);
    }
}

// Replaces the descriptor type and the string index row and passes the others on. Row 6 names the
// index even when it is 0, where the plain configuration says that no string is available.
CString CUSBDesOtherSpeedCfg::GetDescriptionText(int row) const
{
    if (row == 2)
        return "OTHER_SPEED_CONFIGURATION Descriptor Type";
    if (row == 6)
        return FormatString("Index of string descriptor describing this configuration is %d", m_raw[6]);
    return CUSBDesCfg::GetDescriptionText(row);
}

// --- interface (alternate setting) ----------------------------------------------------------------

CString CUSBDesAlt::GetTableText(int row, int column) const
{
    bool described = false;
    CString text = commonCell(kInterfaceFields, m_raw, m_nReceived, row, column, described);
    if (!described)
        return text;
    // Works without the table because each interface field is a single byte; a 16-bit field would
    // need fieldValue.
    const int value = m_raw[row - 1];
    switch (row) {
    case 1:
        return FormatString("Size of this descriptor is %d bytes", value);
    case 2:
        return "INTERFACE Descriptor Type";
    case 3:
        return FormatString("Number of this interface is %d", value);
    case 4:
        return FormatString("Value used to select this alternate setting is %d", value);
    case 5:
        return FormatString("Number of endpoints used by this interface is %d", value);
    // Rows 6 to 8 all depend on the interface class. FALSE selects the interface wording.
    case 6:
        return usbdesc::InterfaceClassText(GetInterfaceClass());
    case 7:
        return usbdesc::SubClassText(GetInterfaceClass(), GetInterfaceSubClass(), FALSE);
    case 8:
        return usbdesc::ProtocolText(GetInterfaceClass(), GetInterfaceProtocol(), FALSE);
    // Row 9, the string index.
    default:
        return stringIndexText(value, "Index of string descriptor describing this interface is %d");
    }
}

// --- endpoint ---------------------------------------------------------------------------------------

CString CUSBDesEP::GetTableText(int row, int column) const
{
    bool described = false;
    CString text = commonCell(kEndpointFields, m_raw, m_nReceived, row, column, described);
    if (!described)
        return text;
    // Needed here in place of a plain byte access, since wMaxPacketSize takes two bytes.
    const int value = fieldValue(kEndpointFields[row - 1], m_raw);
    switch (row) {
    case 1:
        return FormatString("Size of this descriptor is %d Bytes", value);
    case 2:
        return "ENDPOINT Descriptor Type";
    // The address byte packs number and direction: 0x81 is endpoint 1, IN. The line for bits 6 to
    // 4 is fixed text.
    case 3: {
        CString s = FormatString("Bit 3..0: The endpoint number is %d\n", value & 15);
        s += "Bit 6..4: Reserved, Reset to zero\n";
        s += (value & 0x80) ? "Bit 7: Direction of this endpoint is IN\n" : "Bit 7: Direction of this endpoint is OUT\n";
        return s;
    }
    case 4: {
        // These three lists are indexed with two-bit values, so their four entries cover each
        // possible index.
        static const char* const types[] = {
            "Bits 1..0: Transfer type is Control\n", "Bits 1..0: Transfer type is Isochronous\n",
            "Bits 1..0: Transfer type is Bulk\n", "Bits 1..0: Transfer type is Interrupt\n"};
        static const char* const syncs[] = {"Bits 3..2: No Synchronization\n",
                                            "Bits 3..2: Synchronization type is Asynchronous\n",
                                            "Bits 3..2: Synchronization type is Adaptive\n",
                                            "Bits 3..2: Synchronization type is Synchronous\n"};
        static const char* const usages[] = {"Bits 5..4: Usage type is Data endpoint\n",
                                             "Bits 5..4: Usage type is Feedback endpoint\n",
                                             "Bits 5..4: Usage type is Implicit feedback Data endpoint\n",
                                             "Bits 5..4: This usage type is Reserved\n"};
        CString s = types[value & 3];
        // Synchronization and usage have a meaning for isochronous endpoints, type 1, and the
        // other types stop here. A value of 0x05 goes on and reads as isochronous, asynchronous,
        // data endpoint; 0x02 is bulk with the upper bits reserved.
        if ((value & 3) != 1)
            return s + "Bits 7..2: Reserved, reset to zero\n";
        s += syncs[(value >> 2) & 3];
        s += usages[(value >> 4) & 3];
        s += "Bits 7..6: Reserved, reset to zero\n";
        return s;
    }
    // The word holds two numbers: 0x1400 gives 0x400, or 1024 bytes, in bits 10 to 0 and 2
    // additional transactions in bits 12 and 11.
    case 5: {
        CString s = FormatString("Bits 10..0: Maximum packet size is %d bytes\n", value & 0x7FF);
        const int extra = (value >> 11) & 3;
        // Two bits allow the values 0 to 3, but just 0 to 2 are defined as counts.
        if (extra == 3)
            s += "Bits 12..11: This value is reserved\n";
        else
            s += FormatString("Bits 12..11: Number of additional transaction opportunities per microframe is %d\n",
                              extra);
        s += "Bits 15..13: Reserved, reset to zero\n";
        return s;
    }
    // Row 6. The text leaves the unit open, as it depends on the bus speed, which isn't consulted
    // here.
    default:
        return FormatString("Interval for polling endpoint for data transfers is %d  Frames / MicroFrames", value);
    }
}

// --- OTG -----------------------------------------------------------------------------------------------

CString CUSBDesOTG::GetTableText(int row, int column) const
{
    bool described = false;
    CString text = commonCell(kOTGFields, m_raw, m_nReceived, row, column, described);
    if (!described)
        return text;
    // All three fields are one byte wide, so the row gives the offset directly.
    const int value = m_raw[row - 1];
    switch (row) {
    case 1:
        return FormatString("Size of this descriptor is %d Bytes", value);
    case 2:
        return "OTG Descriptor Type";
    // Bit 1 stands for HNP and bit 0 for SRP, so a value of 3 shows both as supported and 1 shows
    // SRP alone.
    default: {
        CString s = "Attribute Fields:\n";
        s += "      Bits 7..2: Reserved (rest to zero)\n";
        s += (value & 2) ? "      Bits 1:    HNP supported\n" : "      Bits 1:    HNP not supported\n";
        s += (value & 1) ? "      Bits 0:    SRP supported" : "      Bits 0:    SRP not supported";
        return s;
    }
    }
}

// --- string ------------------------------------------------------------------------------------------------

CString CUSBDesString::GetTableText(int row, int column, int lineWidth) const
{
    // Does the work of commonCell itself, because a string descriptor has no fixed field table:
    // its rows depend on whether it is the language list or a text.
    if (column < 0 || column > 4)
        return CString();
    if (row == 0)
        return kHeadings[column];
    if (row < 1)
        return CString();
    // Columns 3 and 4 compare the row number itself with the received bytes.
    if (column >= 3 && row > m_nReceived)
        return column == 3 ? "--" : "Not Received";
    // The two header bytes are the same for both kinds. Row less one is the offset as well as the
    // index of the name.
    if (row == 1 || row == 2) {
        static const char* const names[] = {"bLength", "bDescriptorType"};
        switch (column) {
        case 0:
            return FormatString("%d", row - 1);
        case 1:
            return names[row - 1];
        case 2:
            return "1";
        case 3:
            return FormatString("0x%.2X", m_raw[row - 1]);
        default:
            return row == 1 ? FormatString("Size of this descriptor is %d bytes", m_raw[0])
                            : CString("STRING Descriptor Type");
        }
    }
    // The language list has one row for each 16-bit code, starting with row 3: that is entry 0 at
    // offset 2, and row 5 is entry 2 at offset 6.
    if (m_bLanguageList) {
        const int i = row - 3;
        // Entries beyond the record's body read as 0.
        const int at = 2 + 2 * i;
        // Bytes 09 04 give 0x0409, which column 3 shows in hex and column 4 as decimal 1033. The
        // test looks at the second byte of the pair, so that neither read passes the end of the
        // buffer.
        const int value = at + 1 < kMaxSize ? (m_raw[at] | (m_raw[at + 1] << 8)) : 0;
        switch (column) {
        case 0:
            return FormatString("%d", at);
        case 1:
            return FormatString("wLANGID[%d]", i);
        case 2:
            return "2";
        case 3:
            return FormatString("0x%.4X", value);
        default:
            return FormatString("LANGID code %d is: %d", i, value);
        }
    }
    // A text descriptor has a single row after the header, whatever its length.
    if (row != 3)
        return CString();
    switch (column) {
    case 0:
        return "2";
    case 1:
        return "bString";
    case 2:
        // The length byte includes the two header bytes: 18 means 16 bytes of text, or 8 UTF-16
        // units.
        return FormatString("%d", static_cast<int>(m_raw[0]) - 2);
    case 3:
        // Points to the next column, where the text itself stands.
        return "-->";
    default:
        // The text is given whole; callers lay it out in lines of lineWidth.
        (void)lineWidth;
        return GetText();
    }
}

// Rows are numbered as in the shown table, so row 8 sets idVendor. Just the bytes change: the
// received count stays, and a field beyond it still shows as not received.
BOOL CUSBDesDev::SetFieldValue(int row, DWORD value)
{
    return setFieldValue(kDeviceFields, m_raw, row, value);
}

BOOL CUSBDesDevQualifier::SetFieldValue(int row, DWORD value)
{
    return setFieldValue(kQualifierFields, m_raw, row, value);
}

// Writes the one field. A new wTotalLength or bNumInterfaces leaves the interface list as it is.
BOOL CUSBDesCfg::SetFieldValue(int row, DWORD value)
{
    return setFieldValue(kConfigurationFields, m_raw, row, value);
}

BOOL CUSBDesAlt::SetFieldValue(int row, DWORD value)
{
    return setFieldValue(kInterfaceFields, m_raw, row, value);
}

// Row 3 sets the whole address byte, direction bit included, and so is wider than SetNumber or
// SetDirectionIn.
BOOL CUSBDesEP::SetFieldValue(int row, DWORD value)
{
    return setFieldValue(kEndpointFields, m_raw, row, value);
}

BOOL CUSBDesOTG::SetFieldValue(int row, DWORD value)
{
    return setFieldValue(kOTGFields, m_raw, row, value);
}

// --- Hex texts of the fields, for the descriptor tree ------------------------------

namespace {

// Differs from the value column of the tables: no "0x" in front, and no check of what was
// received. Words come in lower case and bytes in upper case, so 0xABCD reads "abcd" and 0xE0
// reads "E0". A number outside the table gives an empty text.
template <size_t N>
CString hexText(const FieldRow (&fields)[N], const BYTE* raw, int number)
{
    if (number < 1 || number > static_cast<int>(N))
        return CString();
    const FieldRow& field = fields[number - 1];
    const unsigned value = static_cast<unsigned>(fieldValue(field, raw));
    return field.size == 2 ? FormatString("%04x", value) : FormatString("%02X", value);
}

} // namespace

// Field numbers are the table's row numbers. Out of range returns 0, which is also a valid field
// value, so callers must know their number is good if they need to tell the two apart.
DWORD CUSBDesDev::GetField(int number) const
{
    if (number < 1 || number > kRows)
        return 0;
    return static_cast<DWORD>(fieldValue(kDeviceFields[number - 1], m_raw));
}

CString CUSBDesDev::GetHexText(int number) const
{
    return hexText(kDeviceFields, m_raw, number);
}

CString CUSBDesDevQualifier::GetHexText(int number) const
{
    return hexText(kQualifierFields, m_raw, number);
}

// Reads the same bytes for an other-speed configuration, as the layouts match.
CString CUSBDesCfg::GetHexText(int number) const
{
    return hexText(kConfigurationFields, m_raw, number);
}

CString CUSBDesAlt::GetHexText(int number) const
{
    return hexText(kInterfaceFields, m_raw, number);
}

CString CUSBDesEP::GetHexText(int number) const
{
    // Field 3 shows the endpoint number by itself instead of the address byte, so an address of
    // 0x81 appears as "1" and the direction isn't visible in this text.
    if (number == 3)
        return FormatString("%x", static_cast<unsigned>(GetNumber()));
    return hexText(kEndpointFields, m_raw, number);
}
