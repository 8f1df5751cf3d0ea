// The texts of the printer class request decoder as table rows: one row per
// field id (name, description, default layout) and one row per named value
// of a field.
#pragma once

#include "decoders/DecoderTables.h"

#include <span>

// Ids 22500 to 22512, in order.
std::span<const SFieldRow> PrinterClassFieldRows();
// The option lists in the order the spec appends them.
std::span<const SOptionListRows> PrinterClassOptionLists();
