// The texts of the PPP decoder as table rows: one row per field id of the
// field catalogue (name, abbreviation, description, default layout; several
// names end in a blank and are kept so) and the option lists of the named
// values, one row per value or range.
#pragma once

#include "decoders/DecoderTables.h"

#include <span>

// Ids 6000 to 6157, in order.
std::span<const SFieldRow> PPPFieldRows();
// The protocol numbers of the "PPP Header" field: 13 ranges that together
// cover every 16-bit number, the named protocols singled out.
const SOptionListRows& PPPProtocolOptions();
// The CHAP codes 1 to 4.
const SOptionListRows& PPPChapCodeOptions();
// LCP's lists in their order: option types, codes, authentication
// protocols (16 bits).
std::span<const SOptionListRows* const> PPPLcpOptions();
// CCP's lists in their order: codes, option types, DCE modes.
std::span<const SOptionListRows* const> PPPCcpOptions();
// IPCP's lists in their order: codes, "Comp Slot ID", option types,
// compression protocols (16 bits).
std::span<const SOptionListRows* const> PPPIpcpOptions();
// IPV6CP's lists: codes, option types.
std::span<const SOptionListRows* const> PPPIpv6cpOptions();
// The IPv4 lists: Version, the five named TOS fields, Flags, Protocol,
// Option Type, Security.
std::span<const SOptionListRows* const> PPPIpOptions();
