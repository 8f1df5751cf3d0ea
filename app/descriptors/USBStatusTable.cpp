/*
 * Turns the status bytes of a device, interface or endpoint into the texts of a small table.
 * SetData packs the bytes and the recipient into the object, and the getters work each answer out
 * from those on request, caching nothing. GetTableText takes its row limit from GetRowCount, so a
 * change to one recipient's rows has to be made in the bit column, the row count and the text
 * branches together.
 */
#include "app/descriptors/USBStatusTable.h"

namespace {

// The "Bit" column of each recipient's table (row 0 is the heading).
const char* const kDeviceBits[] = {"Bit", "0", "1", "2-15"};
const char* const kInterfaceBits[] = {"Bit", "0-15"};
const char* const kEndpointBits[] = {"Bit", "0", "1-15"};

} // namespace

int CUSBStatusTable::SetData(const BYTE* bytes, int length, int recipient)
{
    m_dwStatus = 0;
    // A null pointer or a negative length keeps 0 bytes, and a length of 8 keeps 2.
    m_nLength = bytes ? (length < 0 ? 0 : (length > 2 ? 2 : length)) : 0;
    // The first byte is the low one: 0x01, 0x00 becomes 0x0001. With no bytes kept the status
    // stays 0.
    for (int i = 0; i < m_nLength; ++i)
        m_dwStatus |= static_cast<DWORD>(bytes[i]) << (8 * i);
    m_nRecipient = recipient;
    return m_nLength;
}

int CUSBStatusTable::GetRowCount() const
{
    switch (m_nRecipient) {
    case RecipientDevice:
        return 4;
    case RecipientInterface:
        return 2;
    case RecipientEndpoint:
        return 3;
    default:
        return 0;
    }
}

CString CUSBStatusTable::GetTableName() const
{
    switch (m_nRecipient) {
    case RecipientDevice:
        return "Device Status";
    case RecipientInterface:
        return "Interface Status";
    case RecipientEndpoint:
        return "Endpoint Status";
    default:
        return CString();
    }
}

CString CUSBStatusTable::GetTableText(int row, int column) const
{
    // An unknown recipient has 0 rows, so it is turned away here; that is why the default branches
    // below can stand for the endpoint.
    if (row < 0 || row >= GetRowCount() || column < 0 || column > 2)
        return CString();
    if (column == 0) {
        switch (m_nRecipient) {
        case RecipientDevice:
            return kDeviceBits[row];
        case RecipientInterface:
            return kInterfaceBits[row];
        default:
            return kEndpointBits[row];
        }
    }
    if (row == 0)
        return column == 1 ? "Value" : "Description";

    const int b0 = static_cast<int>(m_dwStatus & 0xFF);
    const int word = static_cast<int>(m_dwStatus & 0xFFFF);
    // Values are shown in place, not shifted down to bit 0.
    switch (m_nRecipient) {
    case RecipientDevice:
        if (column == 1) {
            if (row == 1)
                return FormatString("%d", b0 & 1);
            // A first byte of 0x03 reads "1" in row 1 and "2" here.
            if (row == 2)
                return FormatString("%d", b0 & 2);
            return FormatString("0x%.2X", b0 & 0xFC);
        }
        if (row == 1)
            return (b0 & 1) ? "The device is self powered." : "The device is bus powered.";
        if (row == 2)
            return (b0 & 2) ? "The device is remote wakeup." : "The device is not remote wakeup.";
        return "Reserved, must be reset to zero.";
    case RecipientInterface:
        return column == 1 ? FormatString("0x%.2X", word) : CString("Reserved. must be reset to zero.");
    default:
        if (column == 1)
            return row == 1 ? FormatString("%d", b0 & 1) : FormatString("0x%.2X", b0 & 0xFE);
        if (row == 1)
            return (b0 & 1) ? "The endpoint is halted." : "The endpoint is not halted.";
        return "Reserved. must be reset to zero.";
    }
}
