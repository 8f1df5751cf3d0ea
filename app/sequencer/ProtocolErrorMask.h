// The protocol-error enable list: which of the first 15 packet protocol
// errors the analyzer checks, one bit of the settings' 32-bit mask each.
// Bit 12 (Bus Error (SE1)) is shown but can never be changed here.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <array>
#include <vector>

namespace protocolerrormask {

inline constexpr DWORD kDefaultMask = 0xFFFFEFFF;
inline constexpr int kItemCount = 15;
inline constexpr int kFixedItem = 12;
// The bits the list shows (0 to 14).
inline constexpr DWORD kListedBits = (1u << kItemCount) - 1;

struct SItem
{
    CString text;  // "ERR3 - Sync Error"
    bool checked = false;
    bool enabled = true;
};

// The list's items for a mask: checked when the bit is 1; every item
// disabled in read-only mode, item 12 always.
std::vector<SItem> Items(DWORD mask, bool readOnly);

// The mask rebuilt from the list's checks: bits 0 to 14 from the items,
// bits 15 to 31 as they were in the mask the list was filled from.
DWORD MaskFromChecks(const std::array<bool, kItemCount>& checks, DWORD previous);

}  // namespace protocolerrormask
