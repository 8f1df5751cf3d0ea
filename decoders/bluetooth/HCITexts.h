// The texts of the Bluetooth HCI decoder as table rows: one row per field
// id (name, abbreviation, description, default layout), one row per named
// value of a field, and the link control commands with their parameters.
#pragma once

#include "decoders/DecoderTables.h"

#include <span>

// Ids 27000 to 27279, in order.
std::span<const SFieldRow> HCIFieldRows();

// The option list of vendor commands' OCF field.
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
