// The texts of the hub class request decoder as table rows: one row per
// field id (name, description, default layout) and one row per named value
// of a field.
#pragma once

#include "decoders/DecoderTables.h"

#include <span>

// Ids 23000 to 23056, in order.
std::span<const SFieldRow> HubClassFieldRows();
// The option lists in the order the spec appends them.
std::span<const SOptionListRows> HubClassOptionLists();

// The names of the hub descriptor's per-port fields, formatted with the
// port number: a port's bit of DeviceRemovable and of PortPwrCtrlMask.
inline constexpr const char* kRemovablePortName = "Device Removable-Port%d";
inline constexpr const char* kPowerMaskPortName = "Port Pwr Ctrl Mask-Port%d";
