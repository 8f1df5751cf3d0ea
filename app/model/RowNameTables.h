// Name tables of the trace rows, one {code, text} row per code: the PID
// choices of the packet-pattern editor and the setup vocabulary of control
// transfers (direction, request type, recipient, standard requests,
// descriptor types), with the rules that say which request fields a setup
// shows and how its value, index and length cells are captioned.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <span>

struct CodeText
{
    int code;
    const char* text;
};

// The text of a code in a table; nullptr when the table has no row for it.
const char* FindCodeText(std::span<const CodeText> table, int code);

// The PIDs the packet-pattern editor offers, in list order (16: user
// defined).
std::span<const CodeText> PidChoiceNames();

// bmRequestType bit 7: 0 "H To D", 1 "D To H".
std::span<const CodeText> RequestDirectionNames();
// bmRequestType bits 6-5: "Standard", "Class", "Vendor", "Reserved".
std::span<const CodeText> RequestTypeNames();
// bmRequestType bits 4-0, list values 0 to 4.
std::span<const CodeText> RequestRecipientNames();
// The recipient's name; "Reserved" above 4.
const char* RequestRecipientName(int recipient);
// The standard requests in list order, with their bRequest codes.
std::span<const CodeText> StandardRequestNames();
// The descriptor types in list order, with their codes. The drop-down list
// of a program editor offers the first kOfferedDescriptorTypes of them and
// "Other".
std::span<const CodeText> DescriptorTypeNames();
constexpr int kOfferedDescriptorTypes = 9;

// A request code as an "Other-" text writes it in a cell's format: decimal
// for format 0, "0b" and 8 binary digits for the binary formats 4 and 5,
// "0x" and 2 hexadecimal digits otherwise.
CString RequestCodeText(int code, int format);

// Whether the trace viewer shows request field 1 to 9 ("Feature" to "Hub
// Port No.") for a standard request (bmRequestType, bRequest) of a control
// transfer.
BOOL IsRequestFieldShown(int fieldId, BYTE requestType, BYTE request);

// What a packet-field cell of a split row adds for its display format: a
// tag after the caption ("(Hex)") and a note after the tip ("  (Format:
// Hexadecimal)"); empty texts for the formats without one.
struct FormatLabel
{
    int format;
    const char* tag;
    const char* note;
};
std::span<const FormatLabel> FormatLabels();
const char* FormatTag(int format);
const char* FormatNote(int format);

// The Transfer Fields ids of the setup cells that standard requests caption
// anew.
constexpr int kValueFieldId = 37;
constexpr int kIndexFieldId = 40;
constexpr int kLengthFieldId = 41;

struct SetupCellLabel
{
    const char* caption;
    const char* tip;
};

// The caption and tip a standard request gives its wValue, wIndex or
// wLength cell; nullptr when the cell keeps its own.
const SetupCellLabel* FindSetupCellLabel(int fieldId, BYTE requestType, BYTE request);
