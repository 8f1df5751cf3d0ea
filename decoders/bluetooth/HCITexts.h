// The texts of the Bluetooth HCI decoder as table rows: one row per field
// id (name, abbreviation, description, default layout), one row per named
// value of a field, and the link control commands with their parameters.
#pragma once

#include "decoders/DecoderTables.h"

#include <span>

// Ids 27000 to 27280, in order.
std::span<const SFieldRow> HCIFieldRows();

// The option lists of the OCF fields of opcodes outside groups 1 to 6:
// every vendor OCF is "Vendor Command", every OCF of an unknown group
// "UnKnown".
std::span<const SOptionListRows> HCIVendorOptionLists();
// The option lists of the link control commands, in the order the spec
// appends them: the OGF, the link control OCFs (the command names), then
// the values of the link control parameters and the QoS service type.
std::span<const SOptionListRows> HCILinkControlOptionLists();
// The option lists of the ACL data packets' flags.
std::span<const SOptionListRows> HCIDataPacketOptionLists();
// The HCI error codes 0x01 to 0x29 and the reserved codes 0x2A to 0xFF
// (no option for 0x00, success), 8-bit bounds; the status fields of events
// and return parameters take them, the field's own success text after them.
std::span<const SOptionRow> HCIErrorCodeOptions();

// One link control command (OGF 1): its OCF, its name, its parameters in
// the order they are read, and the parameter (a BD_ADDR or a
// Connection_Handle) that carries a description of the command's own.
struct SHCILinkCommand
{
    WORD ocf;
    const char* name;
    std::span<const WORD> parameters;
    // 0: none.
    WORD describedParameter;
    const char* description;
};

// The 22 link control commands, in OCF order.
std::span<const SHCILinkCommand> HCILinkCommands();

// The names of the informational parameter commands (OGF 4) by OCF; null
// for an OCF that is not one.
const char* HCIInformationCommandName(WORD ocf);

// How the parameters of a command of groups 2 to 6 follow its header.
enum class HCIParameterLayout : BYTE
{
    // The parameters in order.
    InOrder,
    // The first parameter counts the entries; the others are one entry,
    // read as often as it says.
    CountedList,
    // Set_Event_Filter: the filter type, then by the filter type and its
    // condition type.
    EventFilter
};

// One command of groups 2 to 6: its OCF, its request name, its parameters
// (as the layout reads them), and the parameter whose first field in the
// packet carries a description of the command's own.
struct SHCICommand
{
    WORD ocf;
    const char* name;
    std::span<const WORD> parameters;
    // 0: none.
    WORD describedParameter = 0;
    const char* description = nullptr;
    HCIParameterLayout layout = HCIParameterLayout::InOrder;
};

// When the reader of a group names the request.
enum class HCIRequestNaming : BYTE
{
    // As soon as something follows the OCF field.
    AfterOcf,
    // Named before its reader runs, by the check of the opcode.
    BeforeReading,
    // With the first parameter: a command cut within its header keeps the
    // packet's name.
    WithParameters
};

// A command group of OGF 2 to 6: its opcode fields and its commands in
// OCF order.
struct SHCICommandGroup
{
    BYTE ogf;
    WORD ocfField;
    WORD ogfField;
    HCIRequestNaming naming;
    std::span<const SHCICommand> commands;
};

// Link policy, host controller and baseband, informational parameters,
// status parameters, testing: OGF 2 to 6 in order.
std::span<const SHCICommandGroup> HCICommandGroups();

// The option lists of each group in the order the spec appends them: the
// OGF, the OCFs (the command names), then the values of the group's
// parameters (the host controller group's lists include the loopback mode
// of the testing commands).
std::span<const SOptionListRows> HCIPolicyOptionLists();
std::span<const SOptionListRows> HCIHostControlOptionLists();
std::span<const SOptionListRows> HCIInformationOptionLists();
std::span<const SOptionListRows> HCIStatusOptionLists();
std::span<const SOptionListRows> HCITestingOptionLists();
