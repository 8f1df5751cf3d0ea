/*
 * Converts between the settings mask and the rows of a check list: Items spreads bits 0 to 14 over
 * rows, and MaskFromChecks folds the row checks back over the previous mask.
 */
#include "app/sequencer/ProtocolErrorMask.h"

#include "app/model/ProtocolErrorTexts.h"

namespace protocolerrormask {

std::vector<SItem> Items(DWORD mask, bool readOnly)
{
    const auto texts = ProtocolErrorsOf(ErrorLevel::Packet);
    std::vector<SItem> items;
    for (int n = 0; n < kItemCount; ++n) {
        SItem item;
        item.text.Format("ERR%d - ", n);
        if (static_cast<size_t>(n) < texts.size())
            item.text += texts[static_cast<size_t>(n)].name;
        item.checked = (mask >> n) & 1u;
        item.enabled = !readOnly && n != kFixedItem;
        items.push_back(item);
    }
    return items;
}

DWORD MaskFromChecks(const std::array<bool, kItemCount>& checks, DWORD previous)
{
    // Only the listed bits are cleared: 0xFFFFEFFF becomes 0xFFFF8000 before the checked rows are
    // added.
    DWORD mask = previous & ~kListedBits;
    for (int n = 0; n < kItemCount; ++n)
        if (checks[static_cast<size_t>(n)])
            mask |= 1u << n;
    return mask;
}

}  // namespace protocolerrormask
