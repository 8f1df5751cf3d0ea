// The texts of the HID class request, HID class descriptor and physical
// descriptor decoders as table rows: one row per field id (name,
// description, default layout) and one row per named value of a field.
#pragma once

#include "decoders/DecoderTables.h"

#include <span>

// Class requests: ids 27700 to 27715, in order, and the option lists in the
// order the spec appends them.
std::span<const SFieldRow> HIDRequestFieldRows();
std::span<const SOptionListRows> HIDRequestOptionLists();
// The short name (the option's abbreviation) of a request code.
const char* HIDRequestShortName(ULONGLONG code);

// The HID class descriptor: ids 27700 to 27706, and its option lists.
std::span<const SFieldRow> HIDDescriptorFieldRows();
std::span<const SOptionListRows> HIDDescriptorOptionLists();

// Physical descriptors: ids 27700 to 27707, and their option lists.
std::span<const SFieldRow> HIDPhysicalFieldRows();
std::span<const SOptionListRows> HIDPhysicalOptionLists();

// The names a designator entry's fields take, filled with the entry's
// number counted from 1.
extern const char* const kHidPhysicalDesignatorName;
extern const char* const kHidPhysicalEffortName;
extern const char* const kHidPhysicalQualifierName;
