// The texts of the ATAPI (MMC-2) command decoder as table rows: one row per
// field id (names, abbreviation, description, nominal start bit and
// default length) and one row per named value of a field.
#pragma once

#include "decoders/DecoderTables.h"

#include <span>

// Ids 26500 to 26782, in order.
std::span<const SFieldRow> AtapiFieldRows();
// The option lists in the order the spec appends them, after the SCSI ones.
std::span<const SOptionListRows> AtapiOptionLists();
