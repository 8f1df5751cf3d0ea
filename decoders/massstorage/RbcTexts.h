// The texts of the reduced block command (RBC) decoder as table rows: one
// row per field id (name, description, default length), one row per named
// value of a field and one row per command name of the format list.
#pragma once

#include "decoders/DecoderTables.h"

#include <span>

// Ids 28000 to 28018, in order.
std::span<const SFieldRow> RbcFieldRows();
// The option lists in the order the spec appends them, after the SCSI ones.
std::span<const SOptionListRows> RbcOptionLists();
// The command names, in the order the spec adds them after the SCSI ones.
std::span<const SFormatRow> RbcFormatRows();
