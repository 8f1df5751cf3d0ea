#include "app/model/RowNameTables.h"

#include <algorithm>
#include <initializer_list>

namespace {

constexpr CodeText kPidChoices[] = {{5, "SOF"},       {8, "Split"},  {9, "Token In"}, {1, "Token Out"},
                                    {13, "Setup"},    {4, "Ping"},   {3, "Data0"},    {11, "Data1"},
                                    {7, "Data2"},     {15, "MData"}, {2, "ACK"},      {10, "NAK"},
                                    {6, "NYet"},      {14, "Stall"}, {12, "Preamble"}, {16, "User Defined"}};

constexpr CodeText kDirections[] = {{0, "H To D"}, {1, "D To H"}};

constexpr CodeText kRequestTypes[] = {{0, "Standard"}, {1, "Class"}, {2, "Vendor"}, {3, "Reserved"}};

constexpr CodeText kRecipients[] = {{0, "Device"}, {1, "Interface"}, {2, "Endpoint"}, {3, "Other"}, {4, "Reserved"}};

constexpr CodeText kStandardRequests[] = {{0, "Get Status"},        {1, "Clear Feature"},   {3, "Set Feature"},
                                          {5, "Set Address"},       {6, "Get Descriptor"},  {7, "Set Descriptor"},
                                          {8, "Get Configuration"}, {9, "Set Configuration"}, {10, "Get Interface"},
                                          {11, "Set Interface"},    {12, "Synch Frame"}};

constexpr CodeText kDescriptorTypes[] = {{1, "Device"},
                                         {2, "Configuration"},
                                         {3, "String"},
                                         {4, "Interface"},
                                         {5, "End Point"},
                                         {6, "Device Qualifier"},
                                         {7, "Other Speed Configuration"},
                                         {8, "Int Pwr"},
                                         {9, "OTG"},
                                         {0x21, "HID Class-HID"},
                                         {0x22, "HID Class-Report"},
                                         {0x23, "HID Class-Physical"},
                                         {0x29, "Hub Class"}};

constexpr FormatLabel kFormatLabels[] = {{0, "(Dec)", "  (Format: Decimal)"},
                                         {2, "(Hex)", "  (Format: Hexadecimal)"},
                                         {3, "(Hex)", "  (Format: Hexadecimal)"},
                                         {4, "(Bin)", "  (Format: Binary)"},
                                         {5, "(Bin)", "  (Format: Binary)"},
                                         {7, "(ASCII)", "  (Format: ASCII)"}};

const FormatLabel* findFormatLabel(int format)
{
    const auto it = std::find_if(std::begin(kFormatLabels), std::end(kFormatLabels),
                                 [format](const FormatLabel& row) { return row.format == format; });
    return it != std::end(kFormatLabels) ? it : nullptr;
}

// A standard request as the setup's first two bytes.
struct RequestPair
{
    BYTE requestType;
    BYTE request;
};

// Which (bmRequestType, bRequest) pairs show a request field.
struct RequestField
{
    int fieldId;
    std::initializer_list<RequestPair> requests;
};

// clang-format off
const RequestField kRequestFields[] = {
    {1, {{0x00, 1}, {0x01, 1}, {0x02, 1}, {0x00, 3}, {0x01, 3}, {0x02, 3}}},
    {2, {{0x80, 6}, {0x81, 6}, {0x82, 6}, {0x00, 7}, {0x01, 7}, {0x02, 7}}},
    {3, {{0x80, 6}, {0x81, 6}, {0x82, 6}, {0x00, 7}, {0x01, 7}, {0x02, 7}}},
    {4, {{0x81, 10}, {0x01, 11}, {0x01, 1}, {0x81, 0}, {0x01, 3}}},
    {5, {{0x00, 5}}},
    {6, {{0x00, 9}, {0x80, 8}}},
    {7, {{0x81, 10}, {0x01, 11}}},
    {8, {{0x82, 12}, {0x02, 1}, {0x02, 3}, {0x82, 0}}},
    {9, {}},
};
// clang-format on

constexpr int kAnyRecipient = -1;

// A caption of a setup cell for a standard request (and recipient).
struct SetupRelabel
{
    int fieldId;
    int request;
    int recipient;
    SetupCellLabel label;
};

constexpr SetupCellLabel kSelector = {"Selector", "Feature Selector : "};
constexpr SetupCellLabel kNewAddress = {"New Dev Addr", "New Device Address : "};
constexpr SetupCellLabel kConfiguration = {"Cfg Value", "Configuration Value : "};
constexpr SetupCellLabel kAlternate = {"Alt Setting", "Alternate Setting Number: "};
constexpr SetupCellLabel kInterface = {"Interface No", "Interface Number: "};
constexpr SetupCellLabel kEndpoint = {"Endpoint No", "Endpoint Number: "};
constexpr SetupCellLabel kDescriptorLength = {"Desc Len", "Descriptor Length: "};

constexpr SetupRelabel kRelabels[] = {
    {kValueFieldId, 1, kAnyRecipient, kSelector},
    {kValueFieldId, 3, kAnyRecipient, kSelector},
    {kValueFieldId, 5, kAnyRecipient, kNewAddress},
    {kValueFieldId, 8, kAnyRecipient, kConfiguration},
    {kValueFieldId, 9, kAnyRecipient, kConfiguration},
    {kValueFieldId, 11, kAnyRecipient, kAlternate},
    {kIndexFieldId, 0, 1, kInterface},
    {kIndexFieldId, 1, 1, kInterface},
    {kIndexFieldId, 3, 1, kInterface},
    {kIndexFieldId, 0, 2, kEndpoint},
    {kIndexFieldId, 1, 2, kEndpoint},
    {kIndexFieldId, 3, 2, kEndpoint},
    {kIndexFieldId, 10, kAnyRecipient, kInterface},
    {kIndexFieldId, 11, kAnyRecipient, kInterface},
    {kIndexFieldId, 12, kAnyRecipient, kEndpoint},
    {kLengthFieldId, 6, kAnyRecipient, kDescriptorLength},
    {kLengthFieldId, 7, kAnyRecipient, kDescriptorLength},
};

} // namespace

const char* FindCodeText(std::span<const CodeText> table, int code)
{
    const auto it = std::find_if(table.begin(), table.end(), [code](const CodeText& row) { return row.code == code; });
    return it != table.end() ? it->text : nullptr;
}

std::span<const CodeText> PidChoiceNames()
{
    return kPidChoices;
}

std::span<const FormatLabel> FormatLabels()
{
    return kFormatLabels;
}

const char* FormatTag(int format)
{
    const FormatLabel* label = findFormatLabel(format);
    return label ? label->tag : "";
}

const char* FormatNote(int format)
{
    const FormatLabel* label = findFormatLabel(format);
    return label ? label->note : "";
}

std::span<const CodeText> RequestDirectionNames()
{
    return kDirections;
}

std::span<const CodeText> RequestTypeNames()
{
    return kRequestTypes;
}

std::span<const CodeText> RequestRecipientNames()
{
    return kRecipients;
}

const char* RequestRecipientName(int recipient)
{
    if (recipient < 0)
        return "";
    return FindCodeText(kRecipients, std::min(recipient, 4));
}

std::span<const CodeText> StandardRequestNames()
{
    return kStandardRequests;
}

std::span<const CodeText> DescriptorTypeNames()
{
    return kDescriptorTypes;
}

CString RequestCodeText(int code, int format)
{
    CString text;
    if (format == 0) {
        text.Format("%d", code);
    } else if (format == 4 || format == 5) {
        text = "0b";
        for (int bit = 7; bit >= 0; --bit)
            text += ((code >> bit) & 1) ? '1' : '0';
    } else {
        text.Format("0x%.2X", code & 0xFF);
    }
    return text;
}

BOOL IsRequestFieldShown(int fieldId, BYTE requestType, BYTE request)
{
    for (const RequestField& field : kRequestFields) {
        if (field.fieldId != fieldId)
            continue;
        for (const RequestPair& pair : field.requests)
            if (pair.requestType == requestType && pair.request == request)
                return TRUE;
    }
    return FALSE;
}

const SetupCellLabel* FindSetupCellLabel(int fieldId, BYTE requestType, BYTE request)
{
    if (((requestType >> 5) & 3) != 0)
        return nullptr;
    const int recipient = requestType & 0x1F;
    for (const SetupRelabel& r : kRelabels)
        if (r.fieldId == fieldId && r.request == request && (r.recipient == kAnyRecipient || r.recipient == recipient))
            return &r.label;
    return nullptr;
}
