// The texts of the hub status-change notification decoder as table rows:
// one row per field id and one row per named value of a field.
#pragma once

#include "decoders/DecoderTables.h"

#include <span>

// Ids 23500 and 23501, in order.
std::span<const SFieldRow> HubNotificationFieldRows();
// The option lists in the order the spec appends them.
std::span<const SOptionListRows> HubNotificationOptionLists();

// The name of a port's field, formatted with the port number.
inline constexpr const char* kHubNotifyPortName = "Status of port%d";
// The request name of every decoded report.
inline constexpr const char* kHubNotifyRequestName = "HUB_CHANGED_STATUS";
