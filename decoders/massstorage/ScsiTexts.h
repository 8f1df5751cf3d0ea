// The texts of the SCSI primary command decoder as table rows: one row per
// field id (name, description, default layout), the named values of five
// fields and the command names the spec registers as formats.
#pragma once

#include "decoders/DecoderTables.h"

#include <span>

// Ids 22000 to 22139, in order.
std::span<const SFieldRow> ScsiFieldRows();
// The option lists in the order the spec appends them: operation code,
// peripheral device type, response code, buffer mode, version.
std::span<const SOptionListRows> ScsiOptionLists();
// The command names keyed by operation code, in the order they are added.
std::span<const SFormatRow> ScsiFormatRows();
