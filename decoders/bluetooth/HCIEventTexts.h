// The HCI events as table rows: the layout of every event of codes 0x01 to
// 0x20, the return parameters of every command a Command Complete event
// answers, and the named values of their fields.
#pragma once

#include "decoders/DecoderTables.h"

#include <span>

// How the parameters of an event follow its header.
enum class HCIEventLayout : BYTE
{
    // The parameters in order.
    InOrder,
    // The first parameter counts the records; the others are one record,
    // read as often as it says.
    Records,
    // Num_HCI_Command_Packets, the opcode and the command's return
    // parameters.
    CommandComplete,
    // Status, Num_HCI_Command_Packets and the opcode as OCF and OGF fields.
    CommandStatus
};

// One event: its code, its request name, its parameters as the layout
// reads them.
struct SHCIEvent
{
    BYTE code;
    const char* name;
    std::span<const WORD> parameters;
    HCIEventLayout layout = HCIEventLayout::InOrder;
};

// The 32 events of codes 0x01 to 0x20, in code order.
std::span<const SHCIEvent> HCIEvents();

// The return parameters of one command: its OCF, the request name its
// Command Complete event takes, the fields in order (none for a command
// answered by Command Status).
struct SHCIReturnParameters
{
    WORD ocf;
    const char* name;
    std::span<const WORD> parameters;
};

// The commands of one group (OGF 1 to 6) in OCF order; an OCF without a
// row is named "UnKnown".
struct SHCIReturnGroup
{
    BYTE ogf;
    std::span<const SHCIReturnParameters> commands;
};

// OGF 1 to 6 in order.
std::span<const SHCIReturnGroup> HCIReturnParameterGroups();

// The text a status field gives its success value (0x00); the field's
// error-code list comes before it.
struct SHCISuccessOption
{
    WORD fieldId;
    const char* abbr;
    // Null when the name is the abbreviation.
    const char* name = nullptr;
};

// The event codes' names (the option abbreviation is what labels an event).
const SOptionListRows& HCIEventCodeOptionList();
// The success texts of the sixteen event status fields, in the order built.
std::span<const SHCISuccessOption> HCIEventSuccessOptions();
// The named values of the event parameters, then the ACL and SCO packet
// types, in the order built.
std::span<const SOptionListRows> HCIEventParameterOptionLists();

// The success texts of the 72 return-parameter status fields, by field id.
std::span<const SHCISuccessOption> HCIReturnSuccessOptions();
// The named values of thirteen return parameters, by field id.
std::span<const SOptionListRows> HCIReturnParameterOptionLists();

// Names of a Data Buffer Overflow event's link type; kept as texts, no field
// of the decoder shows them.
std::span<const SOptionRow> HCIBufferOverflowLinkTypeOptions();
