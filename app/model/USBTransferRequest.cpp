// CUSBTransfer: the setup packet of a control transfer, the standard request
// vocabulary, the texts of the setup fields and the descriptor or status
// object that the data stage of a standard request carries.
#include "app/model/USBTransfer.h"

#include "app/descriptors/USBDescriptors.h"
#include "app/descriptors/USBStatusTable.h"
#include "app/model/ExrClassReqCodes.h"
#include "app/model/ItemRows.h"
#include "app/model/RowNameTables.h"
#include "app/model/TransferProgram.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"

#include <algorithm>

namespace {

// --- the standard request vocabulary --------------------------------------------------

const char* const kSetupFieldLabels[] = {"",
                                         "Feature",
                                         "Descriptor Type",
                                         "Descriptor Index",
                                         "Interface Value",
                                         "New Dev. Addr",
                                         "Configuration Value",
                                         "Alternative Setting",
                                         "End Point",
                                         "Hub Port No."};

// Request words (bmRequestType x 256 + bRequest) of the standard requests.
enum RequestWord : WORD
{
    // The low bits of the high byte carry the recipient (0 device, 1 interface, 2 endpoint) and
    // its top bit the direction, so one request code appears under several words: 0x8006, 0x8106
    // and 0x8206 are all request 6 read from the device.
    ClearDeviceFeature = 0x0001,
    SetDeviceFeature = 0x0003,
    SetAddress = 0x0005,
    SetDeviceDescriptor = 0x0007,
    SetInterfaceDescriptor = 0x0107,
    SetEndpointDescriptor = 0x0207,
    SetConfiguration = 0x0009,
    ClearInterfaceFeature = 0x0101,
    SetInterfaceFeature = 0x0103,
    SetInterface = 0x010B,
    ClearEndpointFeature = 0x0201,
    SetEndpointFeature = 0x0203,
    GetDeviceStatus = 0x8000,
    GetDeviceDescriptor = 0x8006,
    GetInterfaceDescriptor = 0x8106,
    GetEndpointDescriptor = 0x8206,
    GetConfiguration = 0x8008,
    GetInterfaceStatus = 0x8100,
    GetInterface = 0x810A,
    GetEndpointStatus = 0x8200,
    SynchFrame = 0x820C,
    // Hub class requests whose selectors have names.
    ClearHubFeature = 0x2001,
    // High byte 0x20 is a class request to the device (the hub itself), 0x23 a class request to
    // another recipient (a port), so these words have setup type 1.
    SetHubFeature = 0x2003,
    ClearPortFeature = 0x2301,
    SetPortFeature = 0x2303
};

bool isOneOf(WORD word, std::initializer_list<WORD> words)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Covers the standard feature requests for all three recipients. The hub words stay out because
// their selectors come from tables of their own.
bool isFeatureRequest(WORD word)
{
    return isOneOf(word, {ClearDeviceFeature, SetDeviceFeature, ClearInterfaceFeature, SetInterfaceFeature,
                          ClearEndpointFeature, SetEndpointFeature});
}

// The name of a feature selector of a request; nullptr when the request's
// table does not name it.
const char* featureSelectorName(WORD word, int selector)
{
    if (isFeatureRequest(word)) {
        static const char* const names[] = {"Endpoint Halt", "Device Remote Wakeup", "Test Mode",
                                            "B_HNP_Enable",  "A_HNP_Support",        "A_ALT_HNP_Support"};
        // The selector is the table index, so the range test must come first. Selector 2 gives
        // "Test Mode"; 6 gives nullptr and the caller shows the number instead.
        return selector >= 0 && selector < 6 ? names[selector] : nullptr;
    }
    if (word == ClearHubFeature || word == SetHubFeature) {
        static const char* const names[] = {"Hub_Local_Power", "Hub_Over_Current"};
        return selector >= 0 && selector < 2 ? names[selector] : nullptr;
    }
    if (word == SetPortFeature || word == ClearPortFeature) {
        // Shared by two selector ranges: a clear request with selector 17 reads low[17 - 16], so
        // it shows "Port_Enable", the same text as selector 1.
        static const char* const low[] = {"Port_Connection", "Port_Enable", "Port_Suspend", "Port_Over_Current",
                                          "Port_Reset"};
        if (selector >= 0 && selector <= 4)
            return low[selector];
        // The change selectors 16 to 20 only clear.
        if (word == ClearPortFeature && selector >= 16 && selector <= 20)
            return low[selector - 16];
        // Reached by the selectors outside the table, and also by 16 to 20 in a set request, which
        // end in the default case and stay unnamed.
        switch (selector) {
        case 8:
            return "Port_Power";
        case 9:
            return "Port_Low_Speed";
        case 21:
            return "Port_Test";
        case 22:
            return "Port_Indicator";
        default:
            return nullptr;
        }
    }
    return nullptr;
}

// The radix of a display format: 10 for format 0, 2 for 4 and 5, else 16.
int baseOf(int format)
{
    // No format is rejected: whatever is not 0, 4 or 5 is shown in hexadecimal.
    if (format == 0)
        return 10;
    if (format == 4 || format == 5)
        return 2;
    return 16;
}

// A number in a radix, without prefix or padding.
CString numberText(DWORD value, int base)
{
    if (base == 10)
        return FormatString("%u", value);
    if (base == 16)
        return FormatString("%X", value);
    // Any base other than 10 and 16 lands here and is written in binary. Bits are taken from the
    // low end and put in front, so 5 grows as "1", "01", "101". The test at the end of the loop
    // makes 0 come out as "0" and not as an empty text.
    CString digits;
    do {
        digits = CString((value & 1) ? '1' : '0') + digits;
        value >>= 1;
    } while (value);
    return digits;
}

// The value with its low bits bits in reverse order.
DWORD reverseBits(DWORD value, int bits)
{
    // Bits at or above the given width are dropped, and the width decides where a bit lands: 1
    // becomes 0x40 over 7 bits but 0x8000 over 16. The width must not exceed 32, the size of the
    // value being shifted.
    DWORD result = 0;
    for (int i = 0; i < bits; ++i)
        if (value & (1u << i))
            result |= 1u << (bits - 1 - i);
    return result;
}

bool isSetupTransactionType(int type)
{
    return type == CUSBTransaction::TypeSetup || type == CUSBTransaction::TypeSetupSSplit;
}


// The first data packet of the first transaction of split 0, when that
// transaction is a setup transaction.
CUSBPacket* setupDataPacket(const CUSBTransfer& transfer)
{
    // Each level is tested for null before the next is used, so an empty transfer yields nullptr.
    // The packet comes back writable although the transfer is const; SetSetupDataText relies on
    // that to edit it in place.
    const CUSBSplit* split = transfer.GetSplitAt(0);
    const CUSBTransaction* transaction = split ? split->GetTransactionAt(0) : nullptr;
    if (!transaction || !isSetupTransactionType(transaction->GetType()))
        return nullptr;
    // The transaction also holds packets that carry no data, such as the token, so the data packet
    // is searched for by its PID and not by a fixed position.
    for (int i = 0; i < transaction->GetPacketCount(); ++i) {
        CUSBPacket* packet = transaction->GetPacketAt(i);
        if (packet->IsPacket() && CUSBPacket::IsDataPid(packet->GetPid()))
            return packet;
    }
    return nullptr;
}

} // namespace

// --- names -----------------------------------------------------------------------------

const char* CUSBTransfer::GetRequestDirectionName(int code)
{
    // An unknown code gives an empty text, never null, so GetFieldText can build a CString from
    // the result without a test.
    const char* name = FindCodeText(RequestDirectionNames(), code);
    return name ? name : "";
}

const char* CUSBTransfer::GetRequestTypeName(int code)
{
    const char* name = FindCodeText(RequestTypeNames(), code);
    return name ? name : "";
}

const char* CUSBTransfer::GetRequestRecipientName(int code)
{
    return RequestRecipientName(code);
}

const char* CUSBTransfer::GetStandardRequestName(int code)
{
    // Unlike the direction and type names, null is passed through for an unknown code.
    // GetRequestText needs it to choose the "Other-" form.
    return FindCodeText(StandardRequestNames(), code);
}

const char* CUSBTransfer::GetSetupFieldLabel(int kind)
{
    // Entry 0 of the table is an unused placeholder, so a kind is its own index. Kinds outside 1
    // to 9 get an empty label.
    return kind >= 1 && kind <= 9 ? kSetupFieldLabels[kind] : "";
}

const char* CUSBTransfer::GetDescriptorTypeName(int type)
{
    // Null for an unknown type, which makes GetFieldText fall back to the number.
    return FindCodeText(DescriptorTypeNames(), type);
}

// --- setup fields ------------------------------------------------------------------------

const BYTE* CUSBTransfer::setupBytes(int& length) const
{
    // Length and pointer always agree on return: either both are set or the length is 0 and the
    // pointer null. The field getters below depend on this and test only the length before they
    // read.
    length = 0;
    const CUSBSplit* split = GetSplitAt(0);
    if (!split)
        return nullptr;
    const BYTE* data = split->GetData(length, FALSE);
    if (!data || length < 0)
        length = 0;
    return length ? data : nullptr;
}

BYTE CUSBTransfer::GetSetupDirection() const
{
    int n = 0;
    const BYTE* setup = setupBytes(n);
    // Bit 7 of the first byte: 1 is device to host, 0 host to device. 0xFF for a missing byte
    // cannot be mistaken for either.
    return n >= 1 ? static_cast<BYTE>(setup[0] >> 7) : 0xFF;
}

BYTE CUSBTransfer::GetSetupType() const
{
    // Stricter than the other getters: split 0 must also hold a transaction, otherwise the type
    // counts as missing.
    const CUSBSplit* split = GetSplitAt(0);
    if (!split || split->GetTransactionCount() == 0)
        return 0xFF;
    int n = 0;
    const BYTE* setup = setupBytes(n);
    // Bits 5 and 6: 0 standard, 1 class, 2 vendor, 3 reserved. For 0xA1 the shift gives 5 and the
    // mask leaves 1, a class request.
    return n >= 1 ? static_cast<BYTE>((setup[0] >> 5) & 3) : 0xFF;
}

BYTE CUSBTransfer::GetSetupRecipient() const
{
    int n = 0;
    const BYTE* setup = setupBytes(n);
    return n >= 1 ? static_cast<BYTE>(setup[0] & 0x1F) : 0xFF;
}

BYTE CUSBTransfer::GetSetupRequestType(BOOL* found) const
{
    int n = 0;
    const BYTE* setup = setupBytes(n);
    // The fallback value 0 is also a legal request type (standard, to the device), so only found
    // tells a missing byte from a real one.
    if (found)
        *found = n >= 1;
    return n >= 1 ? setup[0] : 0;
}

BYTE CUSBTransfer::GetSetupRequest(BOOL* found) const
{
    int n = 0;
    const BYTE* setup = setupBytes(n);
    if (found)
        *found = n >= 2;
    // 0xFF can be a real request code too; use found where the difference matters.
    return n >= 2 ? setup[1] : 0xFF;
}

WORD CUSBTransfer::GetSetupRequestWord(BOOL* found) const
{
    int n = 0;
    const BYTE* setup = setupBytes(n);
    if (found)
        *found = n >= 2;
    // The first byte goes high, so 0x80, 0x06 becomes 0x8006. This is the reverse of the 16-bit
    // setup fields below, which are low byte first. The fallback 0xFFFF equals no RequestWord, so
    // callers may switch on the result without asking for found.
    return n >= 2 ? static_cast<WORD>(setup[0] * 256 + setup[1]) : 0xFFFF;
}

BYTE CUSBTransfer::GetSetupValueLow() const
{
    int n = 0;
    const BYTE* setup = setupBytes(n);
    // Content with three bytes, while GetSetupValueSelector reads the same byte only when both
    // bytes of the value field are there.
    return n >= 3 ? setup[2] : 0xFF;
}

WORD CUSBTransfer::GetSetupValueSelector() const
{
    int n = 0;
    const BYTE* setup = setupBytes(n);
    // Returned as a WORD so that 0xFFFF for "missing" lies outside the 0 to 255 a real byte can
    // give.
    return n >= 4 ? setup[2] : 0xFFFF;
}

BYTE CUSBTransfer::GetSetupDescriptorType() const
{
    int n = 0;
    const BYTE* setup = setupBytes(n);
    // The high byte of the value field; for descriptor requests the low byte is the descriptor
    // index.
    return n >= 4 ? setup[3] : 0xFF;
}

WORD CUSBTransfer::GetSetupIndexLow() const
{
    int n = 0;
    const BYTE* setup = setupBytes(n);
    // The low byte of the index field, with the same out-of-range 0xFFFF marker as the selector.
    return n >= 6 ? setup[4] : 0xFFFF;
}

WORD CUSBTransfer::GetSetupValue(BOOL* found) const
{
    int n = 0;
    const BYTE* setup = setupBytes(n);
    if (found)
        *found = n >= 4;
    // Low byte first: 0x00, 0x01 reads as 0x0100. Since 0xFFFF is a possible field value, only
    // found proves that the field is missing.
    return n >= 4 ? static_cast<WORD>(setup[2] | (setup[3] << 8)) : 0xFFFF;
}

WORD CUSBTransfer::GetSetupIndex(BOOL* found) const
{
    int n = 0;
    const BYTE* setup = setupBytes(n);
    if (found)
        *found = n >= 6;
    return n >= 6 ? static_cast<WORD>(setup[4] | (setup[5] << 8)) : 0xFFFF;
}

WORD CUSBTransfer::GetSetupLength(BOOL* found) const
{
    int n = 0;
    const BYTE* setup = setupBytes(n);
    if (found)
        *found = n >= 8;
    // The length is the last field, so this one needs the full eight-byte setup packet.
    return n >= 8 ? static_cast<WORD>(setup[6] | (setup[7] << 8)) : 0xFFFF;
}

WORD CUSBTransfer::GetConfigurationValue() const
{
    // A set request carries the value in its setup packet; for every other request the first byte
    // of the data stage is taken. The request is not checked further, so the caller must ask only
    // where a configuration value makes sense. 0xFFFF means that nothing arrived.
    if (GetSetupRequestWord() == SetConfiguration)
        return GetSetupValueSelector();
    CByteArray stage;
    GetControlDataStage(stage);
    return stage.GetSize() ? stage[0] : 0xFFFF;
}

WORD CUSBTransfer::GetAlternateSetting() const
{
    // Same split as GetConfigurationValue: the setting is in the setup packet when it is set and
    // in the data stage otherwise. The six bytes asked for run through the index field, which
    // names the interface, although only byte 2 is returned.
    if (GetSetupRequestWord() == SetInterface) {
        int n = 0;
        const BYTE* setup = setupBytes(n);
        return n >= 6 ? setup[2] : 0xFFFF;
    }
    CByteArray stage;
    GetControlDataStage(stage);
    return stage.GetSize() ? stage[0] : 0xFFFF;
}

// --- texts ----------------------------------------------------------------------------------

CString CUSBTransfer::GetRequestName() const
{
    BOOL found = FALSE;
    GetSetupRequestType(&found);
    if (!found)
        return "--";
    // The type is decided before the request word is looked at, so class, vendor and reserved
    // requests never reach the standard names. The hub words, being class requests, end here as
    // well.
    switch (GetSetupType()) {
    case 1:
        return "Class Type Request";
    case 2:
        return "Vendor Type Request";
    case 3:
        return "Reserved Type Request";
    default:
        break;
    }
    const WORD word = GetSetupRequestWord(&found);
    if (!found)
        return "--";
    switch (word) {
    case ClearDeviceFeature:
        return "Clear Device Feature";
    case SetDeviceFeature:
        return "Set Device Feature";
    case SetAddress:
        return "Set Address";
    case SetDeviceDescriptor:
    case SetInterfaceDescriptor:
    case SetEndpointDescriptor:
        return "Set Descriptor";
    case SetConfiguration:
        return "Set Configuration";
    case ClearInterfaceFeature:
        return "Clear Interface Feature";
    case SetInterfaceFeature:
        return "Set Interface Feature";
    case SetInterface:
        return "Set Interface";
    case ClearEndpointFeature:
        return "Clear Endpoint Feature";
    case SetEndpointFeature:
        return "Set Endpoint Feature";
    case GetDeviceStatus:
        return "Get Device Status";
    case GetDeviceDescriptor:
    case GetInterfaceDescriptor:
    case GetEndpointDescriptor:
        return "Get Descriptor";
    case GetConfiguration:
        return "Get Configuration";
    case GetInterfaceStatus:
        return "Get Interface Status";
    case GetInterface:
        return "Get Interface";
    case GetEndpointStatus:
        return "Get Endpoint Status";
    case SynchFrame:
        return "Synch Frame";
    default:
        return "Unknown Standard Request";
    }
}

BOOL CUSBTransfer::HasSetupField(int kind) const
{
    // These two kinds belong to OUT transfers in data mode, whatever the transfer type, so they
    // are settled before the control test. The pattern is offered only while no data block is in
    // use.
    if (kind == KindDataBlock || kind == KindDataPattern) {
        if (!IsTransferDataMode() || !IsOutProgramType(m_nType))
            return FALSE;
        return kind == KindDataBlock || !UsesDataBlock();
    }
    if (!IsControlType(m_nType))
        return FALSE;
    // The transfer's own fields apply to every control transfer, the setup
    // fields 1 to 9 only to requests that are not class requests.
    switch (kind) {
    case KindPort:
    case KindName:
    case KindTransferType:
    case KindStartTime:
    case KindDuration:
        return TRUE;
    default:
        break;
    }
    // Vendor and reserved requests pass this test; only class requests are turned away. The kinds
    // outside the setup field range end here too.
    if (kind < KindFeature || kind > KindHubPort || GetSetupType() == 1)
        return FALSE;
    BOOL found = FALSE;
    const WORD word = GetSetupRequestWord(&found);
    // The word is taken apart again into request type and request: 0x8006 gives 0x80 and 0x06.
    return found && IsRequestFieldShown(kind, static_cast<BYTE>(word >> 8), static_cast<BYTE>(word)) ? TRUE : FALSE;
}

CString CUSBTransfer::GetFieldText(int kind, int format, BOOL bReversed) const
{
    const int base = baseOf(format);
    // Bit reversal works over 16 bits unless a width is given, even for fields of one byte:
    // selector 6 reversed is 0x6000. Only the fields that go through this helper honour bReversed;
    // names, times, endpoints and byte counts ignore it.
    auto number = [&](DWORD value, int bits = 16) {
        return numberText(bReversed ? reverseBits(value, bits) : value, base);
    };
    BOOL found = FALSE;
    switch (kind) {
    case KindFeature: {
        const WORD selector = GetSetupValueSelector();
        // The missing marker has to be caught before the lookup and the number, or it would be
        // shown as selector FFFF.
        if (selector == 0xFFFF)
            return "--";
        if (const char* name = featureSelectorName(GetSetupRequestWord(), selector))
            return name;
        return number(selector);
    }
    case KindDescriptorType: {
        // Called only for found: the type byte alone cannot show that it is missing, because its
        // fallback 0xFF is also a possible value.
        GetSetupValue(&found);
        if (!found)
            return "--";
        const BYTE type = GetSetupDescriptorType();
        if (const char* name = GetDescriptorTypeName(type))
            return name;
        return number(type);
    }
    case KindDescriptorIndex:
    case KindDeviceAddress: {
        int n = 0;
        const BYTE* setup = setupBytes(n);
        // Both kinds live in the low byte of the value field, so three setup bytes are enough. As
        // an example of the reversal, address 1 becomes 0x40, shown as 64 in decimal.
        if (n < 3)
            return "--";
        // A reversed address turns over its own 7 bits; unreversed it shows the whole byte.
        if (kind == KindDeviceAddress && bReversed)
            return number(setup[2] & 0x7F, 7);
        return number(setup[2]);
    }
    case KindInterface:
    case KindHubPort: {
        const WORD low = GetSetupIndexLow();
        return low == 0xFFFF ? CString("--") : number(low);
    }
    case KindConfiguration: {
        const WORD value = GetConfigurationValue();
        // The wording differs from "--" because the value may have to come from the data stage and
        // not from the setup packet.
        return value == 0xFFFF ? CString("Not Received") : number(value);
    }
    case KindAlternateSetting: {
        const WORD value = GetAlternateSetting();
        return value == 0xFFFF ? CString("Not Received") : number(value);
    }
    case KindEndpoint: {
        const WORD low = GetSetupIndexLow();
        // Goes around the number helper, so the direction and endpoint number are never
        // bit-reversed.
        return low == 0xFFFF ? CString("--") : GetEndpointText(static_cast<BYTE>(low), base);
    }
    case KindPort: {
        const BYTE port = GetPort();
        return port == 1 ? CString("1") : port == 2 ? CString("2") : CString("Unknown");
    }
    case KindName:
        return m_defaultName.Get();
    case KindSpeed:
        switch (GetSpeed()) {
        case 0:
            return "High";
        case 1:
            return "Full";
        case 2:
            return "Low";
        default:
            return "Unknown";
        }
    case KindTransferType: {
        static const char* const names[] = {"Control", "Isochronous", "Bulk", "Interrupt"};
        return m_nType <= 3 ? CString(names[m_nType]) : CString("Unknown");
    }
    case KindStartTime:
        return GetStartTimeText(TRUE);
    case KindDuration:
        return GetDurationText(TRUE);
    case KindBytesTransferred:
        return numberText(static_cast<DWORD>(GetTotalBytes()), base);
    case KindRequestDirection: {
        const BYTE code = GetSetupDirection();
        return code == 0xFF ? CString("--") : CString(GetRequestDirectionName(code));
    }
    case KindRequestType: {
        const BYTE code = GetSetupType();
        return code == 0xFF ? CString("--") : CString(GetRequestTypeName(code));
    }
    case KindRequestRecipient: {
        const BYTE code = GetSetupRecipient();
        return code == 0xFF ? CString("--") : CString(GetRequestRecipientName(code));
    }
    case KindValue: {
        // The full 16-bit fields are judged by found and not by 0xFFFF, so a real value of 0xFFFF
        // is still shown as a number.
        const WORD value = GetSetupValue(&found);
        return found ? number(value) : CString("--");
    }
    case KindIndex: {
        const WORD value = GetSetupIndex(&found);
        return found ? number(value) : CString("--");
    }
    case KindLength: {
        const WORD value = GetSetupLength(&found);
        return found ? number(value) : CString("--");
    }
    default:
        return CString();
    }
}

CString CUSBTransfer::GetRequestText(int format, const CExrClassReqCodes* classCodes) const
{
    BOOL found = FALSE;
    const BYTE request = GetSetupRequest(&found);
    if (!found)
        return "--";
    const CString number = RequestCodeText(request, format);
    // Standard requests show a name or "Other-" with the code; class requests do the same when a
    // code table is given. Vendor and reserved requests, and class requests without a table, show
    // the bare code.
    switch (GetSetupType()) {
    case 0:
        if (const char* name = GetStandardRequestName(request))
            return name;
        return "Other-" + number;
    case 1:
        if (classCodes) {
            // Looked up by the whole word, because the same class request code can mean different
            // things for different recipients.
            const CString name = classCodes->GetRequestName(GetSetupRequestWord());
            return name.IsEmpty() ? "Other-" + number : name;
        }
        return number;
    default:
        return number;
    }
}

CString CUSBTransfer::GetEndpointText(BYTE endpointAddress, int base)
{
    // Bit 7 is the direction and the low four bits the number; bits 4 to 6 are ignored. 0x81 gives
    // "IN Endpoint 1", and 0x0A in base 16 gives "OUT Endpoint A".
    return CString((endpointAddress & 0x80) ? "IN Endpoint " : "OUT Endpoint ") +
           numberText(endpointAddress & 0x0F, base);
}

CString CUSBTransfer::GetDescriptorCaption() const
{
    // Works from the setup packet alone, so a caption can exist while GetStandardDescriptor still
    // returns null for an empty data stage.
    if (m_nType != TypeControl || GetSetupType() != 0)
        return CString();
    BOOL found = FALSE;
    const BYTE request = GetSetupRequest(&found);
    // Requests 6 and 7 read and write a descriptor, and both name its type in the value field.
    // Every path in this block returns, so the status words below are only met by other requests.
    if (found && (request == 6 || request == 7)) {
        switch (GetSetupDescriptorType()) {
        case 1:
            return "Device Descriptor";
        case 2:
        case 7:
            return "Configuration Descriptor";
        case 3:
            return "String Descriptor";
        case 4:
            return "Interface Descriptor";
        case 5:
            return "EndPoint Descriptor";
        case 6:
            return "Device_Qul Descriptor";
        case 9:
            return "OTG Descriptor";
        default:
            return CString();
        }
    }
    switch (GetSetupRequestWord()) {
    case GetDeviceStatus:
        return "Device Status";
    case GetInterfaceStatus:
        return "Interface Status";
    case GetEndpointStatus:
        return "Endpoint Status";
    default:
        return CString();
    }
}

CObject* CUSBTransfer::GetStandardDescriptor()
{
    if (m_nType != TypeControl || GetSetupType() != 0)
        return nullptr;
    // Decoded once and then handed out from m_pDescriptor, so callers share one object that
    // belongs to the transfer and must not delete it. A change to the underlying data has to go
    // through deleteDescriptor(), as in SetSetupDataText, or the old object would be returned. A
    // null result is not kept, so a later call tries again.
    if (m_pDescriptor)
        return m_pDescriptor;

    CByteArray stage;
    GetControlDataStage(stage);
    if (stage.GetSize() == 0)
        return nullptr;
    // This points into the local array, which ends with the call, so a descriptor class must copy
    // whatever it wants to keep. The limit below is applied before the cast to WORD: 70000 bytes
    // become 65535, where a plain cast would wrap to 4464.
    const BYTE* data = stage.GetData();
    // The descriptor records walk at most 65535 bytes.
    WORD length = static_cast<WORD>(std::min<INT_PTR>(stage.GetSize(), 0xFFFF));

    const BYTE request = GetSetupRequest();
    // Outside the descriptor requests only the three status requests have an object; others, such
    // as Get Configuration, return null even with data present.
    if (request != 6 && request != 7) {
        int recipient = -1;
        switch (GetSetupRequestWord()) {
        case GetDeviceStatus:
            recipient = CUSBStatusTable::RecipientDevice;
            break;
        case GetInterfaceStatus:
            recipient = CUSBStatusTable::RecipientInterface;
            break;
        case GetEndpointStatus:
            recipient = CUSBStatusTable::RecipientEndpoint;
            break;
        default:
            return nullptr;
        }
        auto* status = new CUSBStatusTable;
        // The recipient goes along with the data because the status bits mean different things for
        // a device, an interface and an endpoint.
        status->SetData(data, length, recipient);
        m_pDescriptor = status;
        return m_pDescriptor;
    }

    // The class is chosen by the type that was asked for in the setup packet, not by the type byte
    // in the data. The configuration case is the one exception.
    const BYTE type = GetSetupDescriptorType();
    switch (type) {
    case DescDevice: {
        auto* device = new CUSBDesDev;
        device->Parse(data, length);
        m_pDescriptor = device;
        break;
    }
    case DescConfiguration:
    case DescOtherSpeedConfiguration: {
        // Other-speed is chosen if it was requested or if the data itself says type 7 in its
        // second byte. The length test keeps a one-byte data stage from being read past its end.
        CUSBDesCfg* configuration = (type == DescOtherSpeedConfiguration || (length >= 2 && data[1] == 7))
                                        ? new CUSBDesOtherSpeedCfg
                                        : new CUSBDesCfg;
        configuration->Parse(data, length);
        m_pDescriptor = configuration;
        break;
    }
    case DescString: {
        auto* text = new CUSBDesString;
        // String index 0 returns the list of supported language codes instead of text, so the
        // object is told which form to expect before it parses.
        text->SetLanguageList(GetSetupValueLow() == 0);
        text->Parse(data, length);
        m_pDescriptor = text;
        break;
    }
    case DescInterface: {
        auto* item = new CUSBDesInt;
        item->Parse(data, length);
        m_pDescriptor = item;
        break;
    }
    case DescEndpoint: {
        auto* endpoint = new CUSBDesEP;
        endpoint->Parse(data, length);
        m_pDescriptor = endpoint;
        break;
    }
    case DescDeviceQualifier: {
        auto* qualifier = new CUSBDesDevQualifier;
        qualifier->Parse(data, length);
        m_pDescriptor = qualifier;
        break;
    }
    case DescOTG: {
        auto* otg = new CUSBDesOTG;
        otg->Parse(data, length);
        m_pDescriptor = otg;
        break;
    }
    default: {
        // Unlisted types are handed over with their type code and not parsed, so a descriptor
        // request with data always yields an object.
        auto* other = new CUSBDesNonStandard;
        other->SetData(data, length, type);
        m_pDescriptor = other;
        break;
    }
    }
    return m_pDescriptor;
}

CString CUSBTransfer::GetSetupDataText(int format) const
{
    const CUSBPacket* packet = setupDataPacket(*this);
    return packet ? packet->GetDataText(format) : CString();
}

BOOL CUSBTransfer::SetSetupDataText(const CString& text, int format)
{
    CUSBPacket* packet = setupDataPacket(*this);
    // On failure nothing else is touched, and the decoded descriptor stays valid.
    if (!packet || !packet->SetDataText(text, format))
        return FALSE;
    // A new setup packet: what was decoded from the old one is stale.
    deleteDescriptor();
    // The packet is passed on only after the new bytes are in it. Without a builder the edit still
    // counts as done.
    if (ITransferProgram* builder = rendererBuilder())
        builder->FillDataPacket(packet);
    return TRUE;
}

// --- payload ------------------------------------------------------------------------------------

namespace {

void appendSplitPayload(const CUSBSplit& split, CByteArray& bytes, BOOL bAll)
{
    CByteArray part;
    switch (split.GetType()) {
    // For the setup and control splits bAll has no effect: they are always read with FALSE.
    case CUSBSplit::TypeSetup:
    case CUSBSplit::TypeControlIn:
    case CUSBSplit::TypeControlOut:
        split.GetDataBytes(part, FALSE);
        break;
    case CUSBSplit::TypePlain:
        split.GetDataBytes(part, bAll);
        break;
    default: {
        const int handshake = split.GetHandshake();
        // Without bAll a split counts only if its data was accepted. NYET belongs here beside ACK:
        // the receiver took this data but is not ready for more. Any other handshake leaves part
        // empty and adds nothing.
        if (bAll || handshake == CUSBPacket::PidAck || handshake == CUSBPacket::PidNyet) {
            int length = 0;
            const std::unique_ptr<BYTE[]> data = split.GetAllData(length, TRUE);
            for (int i = 0; i < length; ++i)
                part.Add(data[i]);
        }
        break;
    }
    }
    bytes.Append(part);
}

} // namespace

void CUSBTransfer::GetPayload(CByteArray& bytes, BOOL bAll) const
{
    // Cleared first, so the caller's array never mixes old and new bytes. Splits are appended in
    // order, starting at 0, so for a control transfer the setup split is included.
    bytes.RemoveAll();
    for (int i = 0; i < GetSplitCount(); ++i)
        if (const CUSBSplit* split = GetSplitAt(i))
            appendSplitPayload(*split, bytes, bAll);
}

void CUSBTransfer::GetDataStagePayload(CByteArray& bytes) const
{
    bytes.RemoveAll();
    if (!IsControlType(m_nType))
        return;
    // Starts at 1 because split 0 holds the setup packet. With bAll FALSE, splits judged by their
    // handshake add only accepted data; a transfer that is not a control transfer has already
    // returned with an empty array.
    for (int i = 1; i < GetSplitCount(); ++i)
        if (const CUSBSplit* split = GetSplitAt(i))
            appendSplitPayload(*split, bytes, FALSE);
}
