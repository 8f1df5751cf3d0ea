// The texts of the OBEX decoder as table rows: one row per field id (name,
// description, default layout), one row per named value of the opcode and
// of the header identifier, and one row per format the decoder names (a
// request or response code and its name).
#pragma once

#include "decoders/DecoderTables.h"

#include <span>

// Ids 5000 to 5013, in order.
std::span<const SFieldRow> OBEXFieldRows();
// The two option lists in the order the spec appends them: the opcode
// (104 rows) and the header identifier (40 rows). Within a list the first
// row whose bounds hold a value names it; rows that an earlier one hides
// are kept as they stand.
std::span<const SOptionListRows> OBEXOptionLists();
// The 75 formats in the order they are registered; some names stand for
// several codes.
std::span<const SFormatRow> OBEXFormatRows();
