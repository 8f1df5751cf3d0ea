/*
 * Holds the rules behind a page of exerciser commands, without touching a window. The vocabularies
 * tie it together: they supply the choices offered for an entry, and NameOf turns the stored codes
 * back into names. MakeCommand turns an entry into a CExrCommand, and RowTexts turns a command
 * into the cells of its row. The functions keep no state besides constant tables; CheckStartMode
 * gets the last seen speed from its caller and hands the new one back.
 */
#include "app/exerciser/ExrPageRules.h"

#include "app/descriptors/USBDescriptors.h"
#include "app/descriptors/USBDev.h"
#include "app/exerciser/ExrCommand.h"
#include "app/model/DataBlockList.h"

#include <algorithm>

namespace exrpage {

// Each code is the request type byte followed by the request number: 0x8006 is type 0x80 (device
// to host) and request 6. The table is built on the first call and lives until the program ends,
// so references to it stay valid.
const Vocabulary& StandardRequests()
{
    static const Vocabulary v{{"Get Configuration", 0x8008}, {"Get Descriptor", 0x8006},   {"Get Interface", 0x810A},
                              {"Get Device Status", 0x8000}, {"Set Address", 0x0005},      {"Set Configuration", 0x0009}};
    return v;
}

// Class requests, coded the same way: type 0x20 or 0xA0 addresses the hub, 0x23 or 0xA3 one of its
// ports.
const Vocabulary& HubRequests()
{
    static const Vocabulary v{{"Clear Hub Feature", 0x2001}, {"Clear Port Feature", 0x2301},
                              {"Get Class Descriptor", 0xA006}, {"Get Hub Status", 0xA000},
                              {"Set Hub Feature", 0x2003},   {"Set Port Feature", 0x2303},
                              {"Clear TT Buffer", 0x2308},   {"Reset TT", 0x2309},
                              {"Get TT Status", 0xA30A},     {"Stop TT", 0x230B}};
    return v;
}

// The order matters: CommandEntries takes entry 0 as IN and entry 1 as OUT.
const Vocabulary& DataTransfers()
{
    static const Vocabulary v{{"IN", CExrCommand::kDataIn}, {"OUT", CExrCommand::kDataOut}};
    return v;
}

const Vocabulary& HubFeatures()
{
    static const Vocabulary v{{"Hub_Local_Power", 0}, {"Hub_Over_Current", 1}};
    return v;
}

const Vocabulary& SetPortSelectors()
{
    static const Vocabulary v{{"Port_Connection", 0}, {"Port_Enable", 1}, {"Port_Suspend", 2},
                              {"Port_Over_Current", 3}, {"Port_Reset", 4},  {"Port_Power", 8},
                              {"Port_Low_Speed", 9},   {"Port_Test", 21},  {"Port_Indicator", 22}};
    return v;
}

// Names repeat because codes 16 to 20 are the change bits of the features 0 to 4. Only the code
// tells them apart, so a choice must be kept by code and not by name.
const Vocabulary& ClearPortSelectors()
{
    static const Vocabulary v{{"Port_Connection", 0},    {"Port_Enable", 1},  {"Port_Suspend", 2},
                              {"Port_Over_Current", 3},  {"Port_Reset", 4},   {"Port_Power", 8},
                              {"Port_Low_Speed", 9},     {"Port_Connection", 16}, {"Port_Enable", 17},
                              {"Port_Suspend", 18},      {"Port_Over_Current", 19}, {"Port_Reset", 20},
                              {"Port_Test", 21},         {"Port_Indicator", 22}};
    return v;
}

const Vocabulary& EndpointTypes()
{
    static const Vocabulary v{{"Control", 0}, {"Isochronous", 1}, {"Bulk", 2}, {"Interrupt", 3}};
    return v;
}

const Vocabulary& DescriptorTypes()
{
    static const Vocabulary v{{"Device", 1}, {"Configuration", 2}};
    return v;
}

// Without High the first entry has code 1, so a list position is not a speed code.
Vocabulary Speeds(bool withHigh)
{
    Vocabulary v;
    if (withHigh)
        v.push_back({"High", 0});
    v.push_back({"Full", 1});
    v.push_back({"Low", 2});
    return v;
}

// Gives null for an unknown code, so callers must test the result before making text of it.
const char* NameOf(const Vocabulary& vocabulary, int code)
{
    for (const SNamedCode& entry : vocabulary)
        if (entry.code == code)
            return entry.name;
    return nullptr;
}

// Tells which inputs a request needs. The selector table is non-null only for the four feature
// requests, and RowTexts relies on that to decide whether a row has a selector cell.
SCommandFields FieldsFor(int request)
{
    switch (request) {
    case 0x2001:
        return {FieldSelector, &HubFeatures()};
    case 0x2003:
        return {FieldSelector | FieldPort, &HubFeatures()};
    case 0x2301:
        return {FieldSelector | FieldPort, &ClearPortSelectors()};
    case 0x2303:
        return {FieldSelector | FieldPort, &SetPortSelectors()};
    case 0x0005:
        return {FieldAddress, nullptr};
    case 0x0009:
        return {FieldCfgVal, nullptr};
    case 0x8006:
        return {FieldDescriptorType, nullptr};
    case CExrCommand::kDataOut:
        return {FieldData, nullptr};
    default:
        return {};
    }
}

Vocabulary UserEndpointEntries(bool hub)
{
    if (hub)
        return {{"Control", 0}, {"Interrupt", 3}};
    return EndpointTypes();
}

Vocabulary ScannedEndpointEntries(const CUSBDesAlt& alternate)
{
    // The record keeps a default endpoint beyond those the device has: the
    // endpoints are those bNumEndpoints counts.
    Vocabulary v;
    // The smaller count wins: 3 endpoints declared but 2 recorded gives 2.
    const int count = std::min<int>(alternate.GetNumEndpoints(), alternate.GetEndpointCount());
    for (int i = 0; i < count; ++i)
        if (const CUSBDesEP* endpoint = alternate.GetEndpoint(i)) {
            const int type = endpoint->GetTransferType();
            v.push_back({NameOf(EndpointTypes(), type), type});
        }
    // Control comes after the device's own endpoints, so their list positions can serve as
    // endpoint indices in MakeCommand.
    v.push_back({"Control", 0});
    return v;
}

// Control endpoints get requests, the other types data transfers. An empty scannedIn offers both
// directions; true leaves only IN, false only OUT.
Vocabulary CommandEntries(int endpointType, bool hub, std::optional<bool> scannedIn)
{
    Vocabulary v;
    if (endpointType == 0) {
        v = StandardRequests();
        // v is a copy, so adding the hub requests does not alter the shared standard table.
        if (hub)
            v.insert(v.end(), HubRequests().begin(), HubRequests().end());
        return v;
    }
    if (!scannedIn)
        return DataTransfers();
    return {*scannedIn ? DataTransfers()[0] : DataTransfers()[1]};
}

// Follows the first configuration, interface and alternate setting of the device. The chain is
// cleared first, so after a fault the links before the missing one are filled and the later ones
// empty.
EChainFault FindChain(const CUSBDevScanner& scanner, BYTE address, SDeviceChain& chain)
{
    chain = {};
    chain.device = scanner.FindDevice(address);
    if (!chain.device)
        return EChainFault::Device;
    chain.configuration = chain.device->GetDeviceDescriptor()->GetConfiguration(0);
    if (!chain.configuration)
        return EChainFault::Configuration;
    chain.interface = chain.configuration->GetInterface(0);
    if (!chain.interface)
        return EChainFault::Interface;
    chain.alternate = chain.interface->GetAlternate(0);
    if (!chain.alternate)
        return EChainFault::Alternate;
    return EChainFault::None;
}

const char* ChainFaultText(EChainFault fault)
{
    switch (fault) {
    case EChainFault::Device:
        return "Bad Device Descriptor information, you cannot add commands for this device.";
    case EChainFault::Configuration:
        return "Bad Configuration descriptor information you cannot add commands for this device.";
    case EChainFault::Interface:
        return "Bad Interface Descriptor information you cannot add commands for this device.";
    case EChainFault::Alternate:
        return "Bad Alternative Setting Descriptor information you cannot add commands for this device.";
    default:
        return "";
    }
}

namespace {

// Any other character counts as 0 but still takes up a digit: "1G" reads as 0x10.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// Hexadecimal text read as a number, the last character least significant;
// only the low 32 bits are kept, whatever the length.
unsigned hexValue(const CString& text)
{
    unsigned value = 0;
    for (int i = 0; i < text.GetLength(); ++i)
        value = (value << 4) | static_cast<unsigned>(hexDigit(text[i]));
    return value;
}

// Any character but '1' is a 0 bit that keeps its place, so "1x1" gives 5.
unsigned binaryValue(const CString& text)
{
    unsigned value = 0;
    for (int i = 0; i < text.GetLength(); ++i)
        value = (value << 1) | (text[i] == '1' ? 1u : 0u);
    return value;
}

} // namespace

std::vector<BYTE> HexBytes(const CString& text)
{
    std::string digits(text.c_str());
    // An odd number of digits gets a leading zero, so "ABC" becomes the bytes 0A BC. Empty text
    // gives no bytes.
    if (digits.size() % 2)
        digits.insert(digits.begin(), '0');
    std::vector<BYTE> bytes;
    bytes.reserve(digits.size() / 2);
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<BYTE>(hexDigit(digits[i]) << 4 | hexDigit(digits[i + 1])));
    return bytes;
}

BYTE PortNumber(const CString& text)
{
    // Decimal digits only, as the user typed them; anything else gives 0.
    if (text.IsEmpty() || text.GetLength() > 9)
        return 0;
    // At most nine digits get here, so the value stays within 999,999,999 and cannot wrap.
    unsigned value = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    // Only the low byte is kept: "260" gives 4.
    return static_cast<BYTE>(value);
}

// Builds the command in a local and copies it out at the very end, so a refusal leaves the
// caller's command unchanged. Only entries for a scanned device can be refused.
bool MakeCommand(const SPageEntry& entry, const CUSBDevScanner* scanner, CExrCommand& command, CString& refusal)
{
    refusal.Empty();
    CExrCommand made;
    // A chosen data block takes precedence and the typed data is then ignored; -1 marks a command
    // that carries its own bytes.
    if (entry.dataBlock >= 0) {
        made.m_nUseDataBlock = 1;
        made.m_nDataBlock = entry.dataBlock;
    } else {
        const std::vector<BYTE> bytes = HexBytes(entry.dataText);
        made.SetData(bytes.data(), static_cast<DWORD>(bytes.size()));
        made.m_nDataBlock = -1;
    }
    made.m_nConfiguration = static_cast<WORD>(hexValue(entry.cfgVal) & 0xFF);
    // USB device addresses have 7 bits, so "FF" becomes 7F.
    made.m_nNewAddress = static_cast<BYTE>(hexValue(entry.newAddress) & 0x7F);
    made.m_nSelector = static_cast<WORD>(entry.selector & 0xFF);
    made.m_nPort = PortNumber(entry.port);
    made.m_nDescriptorType = static_cast<BYTE>(entry.descriptorType);

    // These values stand for a user-defined device, about which no descriptors are known; a
    // scanned one replaces both.
    int descriptorLength = 9;
    int packetSize0 = 8;
    if (entry.userDefined) {
        made.m_nAddress = static_cast<BYTE>(hexValue(entry.devAddr) & 0x7F);
        made.m_nEndpoint = static_cast<BYTE>(binaryValue(entry.endpoint) & 0x0F);
        made.m_nEndpointType = static_cast<BYTE>(entry.endpointType);
        made.m_nDeviceSpeed = static_cast<BYTE>(entry.speed);
        made.m_nHub = entry.hub ? 1 : 0;
    } else {
        SDeviceChain chain;
        // Having no scanner is treated like a device that was not found.
        const EChainFault fault =
            scanner ? FindChain(*scanner, entry.scannedAddress, chain) : EChainFault::Device;
        if (fault != EChainFault::None) {
            refusal = ChainFaultText(fault);
            return false;
        }
        made.m_nAddress = entry.scannedAddress;
        packetSize0 = chain.device->GetDeviceDescriptor()->GetMaxPacketSize0();
        descriptorLength = chain.configuration->GetTotalLength();
        made.m_nEndpointType = static_cast<BYTE>(entry.endpointType);
        made.m_nEndpoint = 0;
        // endpointEntry is a position in the list from ScannedEndpointEntries. Control, or a
        // position beyond the device's endpoints, leaves endpoint 0. The mask drops the direction
        // bit, so 0x81 gives 1.
        if (entry.endpointType != 0 && entry.endpointEntry < chain.alternate->GetNumEndpoints())
            if (const CUSBDesEP* endpoint = chain.alternate->GetEndpoint(entry.endpointEntry))
                made.m_nEndpoint = static_cast<BYTE>(endpoint->GetEndpointAddress() & 0x0F);
        made.m_nHub = chain.device->IsHub() ? 1 : 0;
        made.m_nDeviceSpeed = chain.device->GetDeviceSpeed();
    }
    // Device, interface and endpoint descriptors have fixed lengths. Other types, configuration
    // among them, keep the length set above.
    if (entry.request == 0x8006) {
        if (entry.descriptorType == 1)
            descriptorLength = 18;
        else if (entry.descriptorType == 4)
            descriptorLength = 9;
        else if (entry.descriptorType == 5)
            descriptorLength = 7;
    }
    // Whole packets plus one: 18 bytes in packets of 8 give 18 / 8 + 1 = 3. An exact multiple also
    // gets the extra one, so 16 bytes give 3. A packet size of 0 gives 0 instead of a division by
    // zero.
    made.m_nPacketCount = static_cast<short>(packetSize0 ? descriptorLength / packetSize0 + 1 : 0);
    made.m_nBusSpeed = entry.busSpeed;
    made.m_nRequest = static_cast<WORD>(entry.request);
    made.m_nLoopStart = 0;
    made.m_nLoopEnd = 0;
    command = made;
    return true;
}

const char* LoopText(int state)
{
    switch (state) {
    case LoopStart:
        return "Start";
    case LoopEnd:
        return "End";
    case LoopRepeat:
        return "Repeat";
    default:
        return kNoLoop;
    }
}

int LoopStateOf(const CExrCommand& command)
{
    // Both flags must be tested first, or a repeat would be taken for a plain start.
    if (command.m_nLoopStart && command.m_nLoopEnd)
        return LoopRepeat;
    if (command.m_nLoopStart)
        return LoopStart;
    if (command.m_nLoopEnd)
        return LoopEnd;
    return LoopNone;
}

// Steps to the next state and from LoopRepeat, or any value out of range, back to LoopNone. This
// relies on the states being consecutive numbers.
int NextLoopState(int state)
{
    return state >= LoopNone && state < LoopRepeat ? state + 1 : LoopNone;
}

// The reverse of LoopStateOf: both flags are written each time, so no mark of the previous state
// remains.
void ApplyLoopState(CExrCommand& command, int state)
{
    command.m_nLoopStart = state == LoopStart || state == LoopRepeat;
    command.m_nLoopEnd = state == LoopEnd || state == LoopRepeat;
}

CString DeviceText(const CUSBDev& device)
{
    return device.GetVidPidText();
}

// Scanner and blocks may be null; the row then shows the device as user-defined and leaves the
// block name empty.
SRowTexts RowTexts(const CExrCommand& command, const CUSBDevScanner* scanner, const CDataBlockList* blocks)
{
    SRowTexts row;
    row.loopState = LoopStateOf(command);
    row.cells[0] = LoopText(row.loopState);

    const CUSBDev* device = scanner ? scanner->FindDevice(command.m_nAddress) : nullptr;
    row.cells[1] = (device ? DeviceText(*device) : CString(kUserDefined)) +
                   FormatString(" (%02x)", static_cast<unsigned>(command.m_nAddress));

    const char* type = NameOf(EndpointTypes(), command.m_nEndpointType);
    row.cells[2] = CString(type ? type : "") + FormatString(" (%02x)", static_cast<unsigned>(command.m_nEndpoint));

    const int request = command.m_nRequest;
    const bool hub = command.m_nHub != 0;
    // Hub requests are looked up only for a hub command, so 0x2303 on any other device shows as
    // "Invalid Command".
    const char* name = NameOf(DataTransfers(), request);
    if (!name)
        name = NameOf(StandardRequests(), request);
    if (!name && hub)
        name = NameOf(HubRequests(), request);
    row.cells[3] = name ? name : "Invalid Command";
    if (request == 0x8006 || request == 0xA006) {
        const char* descriptor = NameOf(DescriptorTypes(), command.m_nDescriptorType);
        row.cells[3] += CString("  ") + (descriptor ? descriptor : "");
    }

    if (const Vocabulary* selectors = FieldsFor(request).selectors) {
        // Selectors are named only for a hub; any other device shows "Invalid Selector" for these
        // requests.
        const char* selector = hub ? NameOf(*selectors, command.m_nSelector) : nullptr;
        row.cells[4] = selector ? selector : "Invalid Selector";
    }

    switch (request) {
    case 0x0009:
        row.cells[5] = FormatString("  Cfg. Val. = %02x", static_cast<unsigned>(command.m_nConfiguration & 0xFF));
        break;
    case 0x0005:
        row.cells[5] = FormatString("  Addr. = %02x", static_cast<unsigned>(command.m_nNewAddress));
        break;
    case 0x2301:
    case 0x2303:
        // The port in decimal, as it was entered.
        row.cells[5] = FormatString("  Port  %u", static_cast<unsigned>(command.m_nPort));
        break;
    case CExrCommand::kDataOut:
        if (command.m_nUseDataBlock)
            row.cells[5] = blocks ? blocks->GetBlockName(command.m_nDataBlock) : CString();
        else
            for (DWORD i = 0; i < command.GetDataCount(); ++i)
                row.cells[5] += FormatString("%02X", static_cast<unsigned>(command.GetData()[i]));
        break;
    default:
        break;
    }
    return row;
}

CString FilterHex(const CString& text, int bits, int digits)
{
    // Shifting a 32-bit value by 32 is undefined, hence the separate full mask. With 7 bits and 2
    // digits "FF" becomes "7F". The digit count is a minimum width, so the mask is what limits the
    // length.
    const unsigned mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    return FormatString("%0*X", digits, hexValue(text) & mask);
}

CString FilterBinary(const CString& text, int digits)
{
    // Keeps the rightmost digits: "10110" with 4 digits becomes "0110". The count must stay below
    // 32 for the shift to be defined.
    const unsigned value = binaryValue(text) & ((1u << digits) - 1);
    CString out;
    for (int i = digits - 1; i >= 0; --i)
        out += (value >> i) & 1 ? "1" : "0";
    return out;
}

// Decides whether the start mode can be chosen or is forced to 1. The caller must pass the
// returned lastSeen into the next call, since it decides whether the detected speed is used again.
SStartResult CheckStartMode(const SStartInput& input)
{
    SStartResult result;
    result.lastSeen = input.lastSeen;
    // This case leaves lastSeen as it came in.
    if ((input.fixedSpeedBoard && input.appAnalyzerSpeed == 0) || input.projectSpeed == 0) {
        result.enabled = false;
        result.forcedMode = 1;
        return result;
    }
    if (input.projectSpeed == 3) {
        BYTE speed = input.busSpeed;
        // The detected speed is taken only on the change to project speed 3; an empty lastSeen
        // differs from 3 as well, so the first call takes it too. Later calls use the bus speed
        // passed in.
        if (input.lastSeen != std::optional<BYTE>(3)) {
            speed = input.detectedSpeed;
            result.busSpeed = speed;
            result.probed = true;
        }
        result.lastSeen = 3;
        if (speed == 0) {
            result.enabled = false;
            result.forcedMode = 1;
            result.busSpeed = 0;
        }
        return result;
    }
    // Remembering another speed makes a later return to 3 use the detected speed again.
    result.lastSeen = input.projectSpeed;
    return result;
}

SScannedStart StartAfterScan(int boardType, BYTE scannedSpeed)
{
    SScannedStart start;
    // Other board types come back with ruled not set here, so the caller can tell that the scan
    // decides nothing for them.
    if (boardType != 2 && boardType != 3)
        return start;
    start.ruled = true;
    start.enabled = scannedSpeed != 0;
    start.mode = scannedSpeed != 0 ? 0 : 1;
    return start;
}

std::array<int, 6> PrintColumnWidths(const std::vector<std::array<CString, 6>>& rows)
{
    std::array<int, 6> widths{};
    for (size_t c = 0; c < widths.size(); ++c)
        widths[c] = static_cast<int>(std::string(kColumnTitles[c]).size());
    for (const auto& row : rows)
        for (size_t c = 0; c < widths.size(); ++c)
            widths[c] = std::max(widths[c], row[c].GetLength());
    return widths;
}

int PrintRowsPerPage(int height, int rowHeight)
{
    if (rowHeight <= 0)
        return 1;
    // With height 1000 and row height 20 this is 954 / 20 - 1 = 46. The lower bound of 1 keeps a
    // small page from giving zero or negative rows.
    return std::max(1, (height - 46) / rowHeight - 1);
}

int PrintPageCount(int rows, int rowsPerPage)
{
    if (rows <= 0 || rowsPerPage <= 0)
        return 0;
    // Rounds up so that a partly filled last page counts: 93 rows at 46 per page give 138 / 46 =
    // 3.
    return (rows + rowsPerPage - 1) / rowsPerPage;
}

} // namespace exrpage
