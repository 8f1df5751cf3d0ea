// The texts of the HID report descriptor decoder as table rows: one row per
// field id (name, description, default layout) and one row per named value
// of the item types, the item tags, the usage pages and the usages of the
// pages that have a usage list here.
#pragma once

#include "decoders/DecoderTables.h"

#include <span>

// Ids 27700 to 27725, in order.
std::span<const SFieldRow> HIDReportFieldRows();
// The option lists in the order the spec appends them: item type, Main,
// Global and Local tags, usage page, then the usage lists of the pages.
std::span<const SOptionListRows> HIDReportOptionLists();
