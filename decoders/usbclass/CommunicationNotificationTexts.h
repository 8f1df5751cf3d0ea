// The texts of the communication-device notification decoder as table
// rows: one row per field id (name, abbreviation, description, default
// layout) and one row per named value of a field.
#pragma once

#include "decoders/DecoderTables.h"

#include <span>

// Ids 27500 to 27530, in order.
std::span<const SFieldRow> CommunicationNotificationFieldRows();
// The option lists in the order the spec appends them.
std::span<const SOptionListRows> CommunicationNotificationOptionLists();
