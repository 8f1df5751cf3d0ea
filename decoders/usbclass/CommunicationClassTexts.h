// The texts of the communication-device class request decoder as table
// rows: one row per field id (name, abbreviation, description, default
// layout) and one row per named value of a field.
#pragma once

#include "decoders/DecoderTables.h"

#include <span>

// Ids 25000 to 25070, in order.
std::span<const SFieldRow> CommunicationClassFieldRows();
// The option lists in the order the spec appends them.
std::span<const SOptionListRows> CommunicationClassOptionLists();
