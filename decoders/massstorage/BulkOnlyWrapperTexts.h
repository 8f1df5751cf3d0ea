// The texts of the bulk-only wrapper decoder as table rows: one row per
// field id (name, description, place in the wrapper) and one row per named
// value of a field.
#pragma once

#include "decoders/DecoderTables.h"

#include <span>

// Ids 24500 to 24513, in order.
std::span<const SFieldRow> BulkOnlyWrapperFieldRows();
// The option lists in the order the spec appends them.
std::span<const SOptionListRows> BulkOnlyWrapperOptionLists();
