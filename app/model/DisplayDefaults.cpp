// The default cells of the display settings: one row per cell, in the order
// the groups hold them.
#include "app/model/DisplayDefaults.h"

namespace {

using enum DefaultCellSlot;

constexpr COLORREF kGrey = 0xC0C0C0;

// clang-format off
constexpr DefaultCell kDefaultCells[] = {
    // Packet Fields.
    {PacketField, 0x0100, "HSync", "High Speed Synchronize: ", 3, 10, 0x400080, kGrey, 0, true},
    {PacketField, 0x0101, "Sync", "Synchronize: ", 5, 9, 0x008000, kGrey, 0, true},
    {PacketField, 0x0102, "PID", "Packet Identifier: ", 4, 6, 0x408000, kGrey, 0, true},
    {PacketField, 0x0103, "Check", "Check Packet Identifier: ", 4, 9, 0x8000FF, kGrey, 0, true},
    {PacketField, 0x0104, "Dev. Addr", "Device Address: ", 3, 12, 0x404080, kGrey, 0, true},
    {PacketField, 0x0105, "EndP", "Endpoint Number: ", 5, 8, 0xFF8080, kGrey, 0, true},
    {PacketField, 0x0106, "Frame No.", "Frame Number: ", 3, 12, 0xFF0000, kGrey, 0, true},
    {PacketField, 0x0107, "Data", "Data Payload: ", 2, 30, 0x400080, kGrey, 0, true},
    {PacketField, 0x010E, "CRC5", "Cyclic Redundancy Check(CRC5): ", 4, 8, 0x0000FF, kGrey, 0, true},
    {PacketField, 0x010F, "CRC16", "Cyclic Redundancy Check(CRC16): ", 2, 10, 0x808000, kGrey, 0, true},
    {PacketField, 0x0108, "Hub Addr", "Hub Address: ", 3, 11, 0x008000, kGrey, 0, true},
    {PacketField, 0x0109, "SC", "Start/Complete: ", 4, 6, 0x800080, kGrey, 0, true},
    {PacketField, 0x010A, "Hub Port", "Hub Port Number: ", 3, 11, 0x408080, kGrey, 0, true},
    {PacketField, 0x010B, "S", "Start: ", 5, 5, 0x400080, kGrey, 0, true},
    {PacketField, 0x010C, "E", "End: ", 5, 5, 0xFF0000, kGrey, 0, true},
    {PacketField, 0x010D, "ET", "Endpoint Type: ", 5, 6, 0xFF8080, kGrey, 0, true},
    {PacketField, 0x0110, "P", "Port Number: ", 6, 3, 0x408080, kGrey, 0, true},
    {PacketField, 0x0111, "Name", "Name: ", 6, 10, 0x000000, kGrey, 0, true},
    {PacketField, 0x0112, "S", "Speed Type: ", 6, 2, 0x000080, kGrey, 0, true},
    {PacketField, 0x0114, "Start Time", "Start Time: ", 1, 13, 0xA00000, kGrey, 0, true},
    {PacketField, 0x0115, "Duration Time", "Duration Time: ", 1, 14, 0x804000, kGrey, 0, true},
    {PacketField, 0x0119, "EOP Duration Time", "EOP Duration Time: ", 1, 17, 0x4080FF, kGrey, 0, true},
    {PacketField, 0x001F, "Data Length", "Data Length", 2, 12, 0x404080, kGrey, 0, true},

    // Single cells.
    {VBusValue, 0x011C, "VBus Value", "VBus Value: ", 6, 15, 0x00FFFF, 0x1841FF, 0, true},
    {OperatingCurrent, 0x011D, "Operating Current Value", "Operating Current Value: ", 6, 25, 0x00FFFF, 0x1841FF, 0, true},
    {DataPatternTriggered, 0x011E, "Data Pattern Triggered On", "Data Pattern Triggered On: ", 6, 25, 0x000000, 0xFFB0B0, 0, true},
    {Handshake, 0x0118, "Handshake", "Handshake Type: ", 7, 14, 0x8000FF, kGrey, 0, true},
    {InterpretedData, 0x011A, "Interpreted Data", "Interpreted Data: ", 7, 22, 0x8000FF, kGrey, 0, true},
    {Port1, 0x0001, "P", "Port Number: 1", 0, 2, 0x000000, kGrey, 0, true},
    {Port2, 0x0002, "P", "Port Number: 2", 0, 2, 0x000000, kGrey, 0, true},
    {HighSpeed, 0x0000, "S", "Speed Type: High", 7, 2, 0x000000, kGrey, 0, true},
    {FullSpeed, 0x0000, "S", "Speed Type: Full", 7, 2, 0x000000, kGrey, 0, true},
    {LowSpeed, 0x0000, "S", "Speed Type: Low", 7, 2, 0x000000, kGrey, 0, true},
    {PacketNumber, 0x0000, "Packet", "Packet Number: ", 0, 8, 0x000000, 0x87C2C2, 1, true},
    {EventNumber, 0x0000, "Event", "Event Number: ", 0, 8, 0x000000, 0x80FFFF, 1, true},
    {TransactionNumber, 0x0000, "Transaction", "Transaction Number: ", 0, 12, 0x000000, 0x808040, 1, true},
    {SplitNumber, 0x0000, "Split", "Split Number: ", 0, 7, 0x000000, 0x7A7ABC, 1, true},
    {TransferNumber, 0x0000, "Transfer", "Transfer Number: ", 0, 13, 0x00D200, 0x804000, 1, true},
    {ProtocolError, 0x0116, "Protocol Error", "Protocol Error(s) Type: ", 6, 17, 0x0000FF, kGrey, 0, true},
    {Mnemonics, 0x0117, "Mnemonics", "Matched Mnemonic(s): ", 6, 17, 0x000000, kGrey, 0, true},
    {CompactMode, 0x0128, "Compact Mode Type", "Type", 6, 0, 0x000000, kGrey, 5, true},
    {IdleTime, 0x001B, "Idle Time", "", 6, 0, 0xFF0000, kGrey, 0, true},

    // Transfer Fields.
    {TransferField, 0x2001, "Feature", "Feature: ", 2, 10, 0x800080, kGrey, 0, true},
    {TransferField, 0x2002, "Descriptor Type", "Descriptor Type: ", 2, 17, 0x000080, kGrey, 0, true},
    {TransferField, 0x2003, "Descriptor Index", "Descriptor Index: ", 2, 18, 0x004000, kGrey, 0, true},
    {TransferField, 0x2004, "Interface Value", "Interface Value: ", 2, 18, 0x000080, kGrey, 0, true},
    {TransferField, 0x2005, "New Dev. Addr", "New Dev. Addr: ", 2, 18, 0xFF0000, kGrey, 0, true},
    {TransferField, 0x2006, "Configuration Value", "Configuration Value: ", 2, 21, 0x800080, kGrey, 0, true},
    {TransferField, 0x2007, "Alternative Setting", "Alternative Setting: ", 2, 21, 0xFF0080, kGrey, 0, true},
    {TransferField, 0x2008, "End Point", "End Point: ", 2, 18, 0xC08000, kGrey, 0, true},
    {TransferField, 0x2009, "Hub Port No.", "Hub Port No.: ", 2, 18, 0x800080, kGrey, 0, true},
    {TransferField, 0x2013, "Control Transfer", "Control Transfer Type: ", 6, 15, 0x00FFFF, 0x804000, 0, true},
    {TransferField, 0x2017, "Isochronous Transfer", "Isochronous Transfer Type: ", 6, 15, 0x00FFFF, 0xAA7D7D, 0, true},
    {TransferField, 0x2018, "Bulk Transfer", "Bulk Transfer Type: ", 6, 15, 0x00FFFF, 0xFF0000, 0, true},
    {TransferField, 0x2019, "Interrupt Transfer", "Interrupt Transfer Type: ", 6, 15, 0x00FFFF, 0xBD866B, 0, true},
    {TransferField, 0x201B, "Bytes Transferred", "Bytes Transferred: ", 0, 19, 0x804000, kGrey, 0, true},
    {TransferField, 0x201C, "Split Control Transfer", "Split Control Transfer Type: ", 6, 15, 0x00FFFF, 0x804000, 0, true},
    {TransferField, 0x201D, "Split Isochronous Transfer", "Split Isochronous Transfer Type: ", 6, 19, 0x00FFFF, 0xAA7D7D, 0, true},
    {TransferField, 0x201E, "Split Bulk Transfer", "Split Bulk Transfer Type: ", 6, 15, 0x00FFFF, 0xFF0000, 0, true},
    {TransferField, 0x201F, "Split Interrupt Transfer", "Split Interrupt Transfer Type: ", 6, 15, 0x00FFFF, 0xBD866B, 0, true},
    {TransferField, 0x2020, "bReqType", "bRequestType : ", 2, 8, 0x000000, kGrey, 0, true},
    {TransferField, 0x2021, "Dir", "Request Direction : ", 6, 10, 0x000000, kGrey, 3, true},
    {TransferField, 0x2022, "Type", "Request Type : ", 6, 12, 0x000000, kGrey, 3, true},
    {TransferField, 0x2023, "Recipient", "Request Recipient : ", 6, 12, 0x000000, kGrey, 3, true},
    {TransferField, 0x2024, "bRequest", "bRequest : ", 2, 18, 0x000000, kGrey, 3, true},
    {TransferField, 0x2025, "wValue", "wValue : ", 2, 10, 0x000000, kGrey, 0, true},
    {TransferField, 0x2026, "Desc Type", "Descriptor Type : ", 6, 14, 0x000000, kGrey, 3, true},
    {TransferField, 0x2027, "Desc Index", "Descriptor Index : ", 2, 14, 0x000000, kGrey, 0, false},
    {TransferField, 0x2028, "wIndex", "wIndex : ", 2, 10, 0x000000, kGrey, 0, true},
    {TransferField, 0x2029, "wLength", "Data Stage Length : ", 2, 12, 0x000000, kGrey, 0, true},
    {TransferField, 0x202A, "Transfer Data", "Transfer Data : ", 2, 25, 0x000000, kGrey, 4, true},
    {TransferField, 0x202B, "Splits No", "Number of transfer's splits: ", 0, 13, 0x000000, kGrey, 0, true},

    // Other Fields.
    {OtherField, 0x2000, "Frame Numbers", "Frame Numbers: ", 2, 15, 0x000000, kGrey, 0, true},

    // Packet Types.
    {PacketType, 0x0201, "Token Out", "Packet Type: Token Out", 4, 13, 0x800000, kGrey, 3, true},
    {PacketType, 0x0202, "ACK", "Packet Type: ACK", 4, 13, 0xFF0000, kGrey, 3, true},
    {PacketType, 0x0203, "Data0", "Packet Type: Data0", 4, 13, 0x008080, kGrey, 3, true},
    {PacketType, 0x0204, "Ping", "Packet Type: Ping", 4, 13, 0xA00000, kGrey, 3, true},
    {PacketType, 0x0205, "SOF", "Packet Type: SOF", 4, 13, 0x0080FF, kGrey, 3, true},
    {PacketType, 0x0206, "NYet", "Packet Type: NYet", 4, 13, 0x008000, kGrey, 3, true},
    {PacketType, 0x0207, "Data2", "Packet Type: Data2", 4, 13, 0xC08000, kGrey, 3, true},
    {PacketType, 0x0208, "Split", "Packet Type: Split", 4, 13, 0xFF8000, kGrey, 3, true},
    {PacketType, 0x0209, "Token In", "Packet Type: Token In", 4, 13, 0x800040, kGrey, 3, true},
    {PacketType, 0x020A, "NAK", "Packet Type: NAK", 4, 13, 0x008000, kGrey, 3, true},
    {PacketType, 0x020B, "Data1", "Packet Type: Data1", 4, 13, 0x404080, kGrey, 3, true},
    {PacketType, 0x020C, "Preamble", "Packet Type: Preamble", 4, 13, 0xC08000, kGrey, 3, true},
    {PacketType, 0x020D, "Setup", "Packet Type: Setup", 4, 13, 0x0080FF, kGrey, 3, true},
    {PacketType, 0x020E, "Stall", "Packet Type: Stall", 4, 13, 0x800080, kGrey, 3, true},
    {PacketType, 0x020F, "MData", "Packet Type: MData", 4, 13, 0x000080, kGrey, 3, true},
    {PacketType, 0x0210, "User Def", "Packet Type: User Define", 4, 13, 0x800080, kGrey, 3, true},
    {PacketType, 0x0211, "UnKnown", "Packet Type: Unknown", 4, 13, 0xC08000, kGrey, 3, true},
    {PacketType, 0x0213, "No Response", "Packet Type: NoResponse", 4, 13, 0x400080, kGrey, 3, true},
    {PacketType, 0x0212, "Err", "Packet Type: Error", 4, 13, 0x400080, kGrey, 3, true},

    // Event Types.
    {EventType, 0x0401, "FS_EOP", "Event Type: Full Speed EOP", 6, 12, 0xFF8000, kGrey, 0, true},
    {EventType, 0x0402, "Idle", "Event Type: Idle", 6, 12, 0x8000FF, kGrey, 0, true},
    {EventType, 0x0404, "Resume", "Event Type: Resume", 6, 12, 0xC08000, kGrey, 0, true},
    {EventType, 0x0406, "Reset", "Event Type: Reset", 6, 12, 0x008000, kGrey, 0, true},
    {EventType, 0x040B, "Disconnect", "Event Type: Disconnect", 6, 12, 0x800080, kGrey, 0, true},
    {EventType, 0x040C, "Keep_Alive", "Event Type: Keep Alive", 6, 12, 0x00FFFF, kGrey, 0, true},
    {EventType, 0x040F, "Suspend", "Event Type: Suspend", 6, 12, 0xFF8000, kGrey, 0, true},
    {EventType, 0x0409, "LS_EOP", "Event Type: Low Speed EOP", 6, 12, 0x804000, kGrey, 0, true},
    {EventType, 0x0405, "HS_EOP", "Event Type: High Speed EOP", 2, 12, 0xFF0080, kGrey, 0, true},
    {EventType, 0x040D, "HS_EOP", "Event Type: High Speed EOP", 2, 12, 0xFF0080, kGrey, 0, true},
    {EventType, 0x0410, "Unknown", "Event Type: Unknown", 6, 12, 0x0000FF, kGrey, 0, true},
    {EventType, 0x0414, "Connect_A", "Event Type: Connect_A", 6, 12, 0x80FF80, kGrey, 0, true},
    {EventType, 0x0415, "Connect_B", "Event Type: Connect_B", 6, 12, 0x008000, kGrey, 0, true},
    {EventType, 0x0411, "Session_A_Valid", "Event Type: Session_A_Valid", 6, 12, 0x8000FF, kGrey, 0, true},
    {EventType, 0x0412, "Session_B_Valid", "Event Type: Session_B_Valid", 6, 12, 0xFF0000, kGrey, 0, true},
    {EventType, 0x0413, "Session_End", "Event Type: Session_End", 6, 12, 0x400080, kGrey, 0, true},
    {EventType, 0x0416, "SRP_DPlus", "Event Type: SRP_DPlus", 6, 12, 0x800080, kGrey, 0, true},
    {EventType, 0x0417, "SRP_DMinus", "Event Type: SRP_DMinus", 6, 12, 0xFF8000, kGrey, 0, true},
    {EventType, 0x0418, "SRP_VBus", "Event Type: SRP_VBus", 6, 12, 0x004080, kGrey, 0, true},
    {EventType, 0x041A, "Chirp_K", "Event Type: Chirp_K", 6, 12, 0xFF0000, kGrey, 0, true},
    {EventType, 0x041B, "Chirp_J", "Event Type: Chirp_J", 6, 12, 0x404080, kGrey, 0, true},
    {EventType, 0x041D, "HNP", "Event Type: HNP", 6, 12, 0xFF8080, kGrey, 0, true},
    {EventType, 0x041C, "SE0", "Event Type: SE0", 6, 12, 0x00FFFF, kGrey, 0, true},

    // Transaction Types.
    {TransactionType, 0x0800, "Bulk IN", "Transaction Type: Bulk IN", 6, 16, 0x800080, kGrey, 0, true},
    {TransactionType, 0x0801, "Bulk OUT", "Transaction Type: Bulk OUT", 6, 16, 0x808040, kGrey, 0, true},
    {TransactionType, 0x0802, "Iso IN", "Transaction Type: Iso IN", 6, 16, 0xFF0000, kGrey, 0, true},
    {TransactionType, 0x0803, "Iso OUT", "Transaction Type: Iso OUT", 6, 16, 0x008080, kGrey, 0, true},
    {TransactionType, 0x0804, "SetUp", "Transaction Type: SetUp", 6, 16, 0xFF0000, kGrey, 0, true},
    {TransactionType, 0x0805, "PING", "Transaction Type: PING", 6, 16, 0x800080, kGrey, 0, true},
    {TransactionType, 0x0806, "Bulk IN SSplit", "Transaction Type: Bulk IN SSplit", 6, 16, 0x8000FF, kGrey, 0, true},
    {TransactionType, 0x0807, "Bulk OUT SSplit", "Transaction Type: Bulk OUT SSplit", 6, 16, 0x008080, kGrey, 0, true},
    {TransactionType, 0x0808, "Iso IN SSplit", "Transaction Type: Iso IN SSplit", 6, 16, 0x004080, kGrey, 0, true},
    {TransactionType, 0x0809, "Iso OUT SSplit", "Transaction Type: Iso OUT SSplit", 6, 16, 0xFF0000, kGrey, 0, true},
    {TransactionType, 0x080A, "Int IN SSplit", "Transaction Type: Int IN SSplit", 6, 16, 0x408000, kGrey, 0, true},
    {TransactionType, 0x080B, "Int OUT SSplit", "Transaction Type: Int OUT SSplit", 6, 16, 0x808000, kGrey, 0, true},
    {TransactionType, 0x080C, "SetUp SSplit", "Transaction Type: SetUp SSplit", 6, 16, 0x804000, kGrey, 0, true},
    {TransactionType, 0x080D, "Bulk IN CSplit", "Transaction Type: Bulk IN CSplit", 6, 16, 0x8000FF, kGrey, 0, true},
    {TransactionType, 0x080E, "Bulk OUT CSplit", "Transaction Type: Bulk OUT CSplit", 6, 16, 0x404080, kGrey, 0, true},
    {TransactionType, 0x080F, "Iso IN CSplit", "Transaction Type: Iso IN CSplit", 6, 16, 0x800040, kGrey, 0, true},
    {TransactionType, 0x0810, "Iso OUT CSplit", "Transaction Type: Iso OUT CSplit", 6, 16, 0x804040, kGrey, 0, true},
    {TransactionType, 0x0811, "Int IN CSplit", "Transaction Type: Int IN CSplit", 6, 16, 0xFF0000, kGrey, 0, true},
    {TransactionType, 0x0812, "Int OUT CSplit", "Transaction Type: Int OUT CSplit", 6, 16, 0x408000, kGrey, 0, true},
    {TransactionType, 0x0813, "SetUp CSplit", "Transaction Type: SetUp CSplit", 6, 16, 0x804000, kGrey, 0, true},
    {TransactionType, 0x0814, "User Defined", "Transaction Type: User Defined", 6, 16, 0x000000, kGrey, 0, true},
    {TransactionType, 0x0815, "Bulk In Preamble", "Transaction Type: Bulk In Preamble", 6, 16, 0x800080, kGrey, 0, true},
    {TransactionType, 0x0816, "Bulk Out Preamble", "Transaction Type: Bulk Out Preamble", 6, 16, 0x008080, kGrey, 0, true},
    {TransactionType, 0x0817, "Setup Preamble", "Transaction Type: Setup Preamble", 6, 16, 0x804000, kGrey, 0, true},
    {TransactionType, 0x0818, "Control IN SSplit", "Transaction Type: Control IN SSplit", 6, 16, 0x800080, kGrey, 0, true},
    {TransactionType, 0x0819, "Control IN CSplit", "Transaction Type: Control IN CSplit", 6, 16, 0x800040, kGrey, 0, true},
    {TransactionType, 0x081A, "Control OUT SSplit", "Transaction Type: Control OUT SSplit", 6, 16, 0xA00000, kGrey, 0, true},
    {TransactionType, 0x081B, "Control OUT CSplit", "Transaction Type: Control OUT CSplit", 6, 16, 0x408080, kGrey, 0, true},
    {TransactionType, 0x081D, "SOFs", "Packet Type: SOFs", 6, 16, 0x804080, kGrey, 0, true},
    {TransactionType, 0x081E, "KeepAlives", "Event Type: KeepAlives", 6, 16, 0x804000, kGrey, 0, true},
    {TransactionType, 0x081F, "High Speed Reset", "Event Type: High Speed Reset", 6, 16, 0x800040, kGrey, 0, true},

    // Split Types.
    {SplitType, 0x1000, "Bulk IN Split", "Split Type: Bulk IN Split", 6, 15, 0x8000FF, kGrey, 0, true},
    {SplitType, 0x1001, "Bulk OUT Split", "Split Type: Bulk OUT Split", 6, 15, 0x808000, kGrey, 0, true},
    {SplitType, 0x1002, "Iso IN Split", "Split Type: Iso IN Split", 6, 15, 0x404080, kGrey, 0, true},
    {SplitType, 0x1003, "Iso OUT Split", "Split Type: Iso OUT Split", 6, 15, 0xFF0000, kGrey, 0, true},
    {SplitType, 0x1004, "Int IN Split", "Split Type: Int IN Split", 6, 15, 0x800080, kGrey, 0, true},
    {SplitType, 0x1005, "Int OUT Split", "Split Type: Int OUT Split", 6, 15, 0x408000, kGrey, 0, true},
    {SplitType, 0x1006, "SetUp Split", "Split Type: SetUp Split", 6, 15, 0xC08000, kGrey, 0, true},
    {SplitType, 0x1009, "User Define", "Split Type: User Define", 6, 15, 0x000000, kGrey, 0, true},
    {SplitType, 0x1007, "Control IN Split", "Split Type: Control IN Split", 6, 15, 0x800000, kGrey, 0, true},
    {SplitType, 0x1008, "Control OUT Split", "Split Type: Control OUT Split", 6, 15, 0xFF8000, kGrey, 0, true},
};
// clang-format on

} // namespace

std::span<const DefaultCell> DefaultCells()
{
    return kDefaultCells;
}

void ApplyDefault(CDisplayCell& cell, const DefaultCell& row)
{
    cell.SetIdWord(row.idWord);
    cell.m_strHeader = row.header;
    cell.m_strTip = row.tip;
    cell.m_nDataFormat = row.format;
    cell.m_nLength = row.length;
    cell.m_crText = row.text;
    cell.m_crBackground = row.background;
    cell.m_nDrawKind = row.drawKind;
    cell.m_bReadOnly = row.readOnly ? TRUE : FALSE;
}
