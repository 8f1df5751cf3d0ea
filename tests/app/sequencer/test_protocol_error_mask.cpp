// The protocol-error enable list: its items for a mask and the mask the
// checks give back.
#include "app/sequencer/ProtocolErrorMask.h"

#include <gtest/gtest.h>

namespace {

using namespace protocolerrormask;

TEST(ProtocolErrorMask, DefaultMaskChecksAllButBusErrorWhichIsFixed)
{
    const auto items = Items(kDefaultMask, false);
    ASSERT_EQ(items.size(), 15u);
    EXPECT_EQ(items[0].text, CString("ERR0 - Bit Stuff"));
    EXPECT_EQ(items[3].text, CString("ERR3 - Sync Error"));
    EXPECT_EQ(items[12].text, CString("ERR12 - Bus Error (SE1)"));
    EXPECT_EQ(items[14].text, CString("ERR14 - Truncated Transaction"));
    for (int n = 0; n < 15; ++n) {
        EXPECT_EQ(items[n].checked, n != 12) << n;
        EXPECT_EQ(items[n].enabled, n != 12) << n;
    }
    for (const SItem& item : Items(kDefaultMask, true))
        EXPECT_FALSE(item.enabled) << static_cast<const char*>(item.text);
}

TEST(ProtocolErrorMask, ChecksRebuildTheLowBitsAndKeepTheOthers)
{
    std::array<bool, kItemCount> all{};
    all.fill(true);
    all[12] = false;
    // The default mask survives a round through the list.
    EXPECT_EQ(MaskFromChecks(all, kDefaultMask), kDefaultMask);
    EXPECT_EQ(MaskFromChecks(all, 0), 0x00006FFFu);
    std::array<bool, kItemCount> some{};
    some[0] = some[14] = true;
    EXPECT_EQ(MaskFromChecks(some, 0xABCD0000u | 0x7FFF), 0xABCD4001u);
    EXPECT_EQ(MaskFromChecks({}, 0xFFFFFFFFu), 0xFFFF8000u);
}

}  // namespace
