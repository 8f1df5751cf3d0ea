// The endpoint configuration as the assignment dialog and the non-control
// view use it: copies and their comparison, the coverage of a list of
// device addresses, and the entries a trace does not hold dropped.
#include "app/exerciser/EndpointConfig.h"
#include "support/InventoryFill.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Device 5 with bulk IN 1 and OUT 2, device 9 with IN 1, device 3 with
// endpoint 0 only.
struct STrace
{
    CTraceInventory inventory;
    STrace() { testsupport::FillInventory(inventory, {{3, 0, true}, {5, 1, true}, {5, 2, false}, {9, 1, true}}); }
};

TEST(EndpointConfigEdits, CopiesCompareAndDifferOnEveryField)
{
    CEndpointConfig base;
    base.AddEntry(5, 1, 1, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
    base.AddEntry(5, 2, 2, CEndpointConfig::kTypeInterrupt, 8, TRUE, FALSE);
    base.SetNoBreakAddress(5, TRUE);
    struct SCase
    {
        const char* name;
        void (*edit)(CEndpointConfig&);
    };
    const SCase cases[] = {
        {"type", [](CEndpointConfig& c) { c.SetType(5, 1, 1, CEndpointConfig::kTypeIsochronous); }},
        {"size", [](CEndpointConfig& c) { c.SetMaxPacketSize(5, 1, 1, 512); }},
        {"single", [](CEndpointConfig& c) { c.SetSingleTransaction(5, 2, 2, FALSE); }},
        {"active", [](CEndpointConfig& c) { c.SetActiveForAddress(5, TRUE); }},
        {"no-break", [](CEndpointConfig& c) { c.SetNoBreakAddress(5, FALSE); }},
        {"removed", [](CEndpointConfig& c) { c.RemoveAt(0); }},
        {"added", [](CEndpointConfig& c) { c.AddEntry(9, 1, 1, 2, 64, FALSE, TRUE); }},
    };
    for (const SCase& c : cases) {
        CEndpointConfig copy;
        copy.CopyFrom(base);
        EXPECT_FALSE(copy.IsDifferent(base)) << c.name;
        c.edit(copy);
        EXPECT_TRUE(copy.IsDifferent(base)) << c.name;
    }
}

TEST(EndpointConfigEdits, AddressesAreCoveredWhenOneDeviceIsComplete)
{
    STrace trace;
    CEndpointConfig config;
    config.SetInventory(&trace.inventory);
    CByteArray addresses;
    for (BYTE a : {3, 5, 9})
        addresses.Add(a);
    CByteArray flags;
    EXPECT_FALSE(config.CheckAddresses(addresses, flags));
    ASSERT_EQ(flags.GetSize(), 3);
    EXPECT_EQ(flags[1], 0);

    // Device 5 half configured, device 9 whole.
    config.AddEntry(5, 1, 1, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
    config.AddEntry(9, 1, 1, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
    flags.RemoveAll();
    EXPECT_TRUE(config.CheckAddresses(addresses, flags));
    EXPECT_EQ(flags[0], 0);  // endpoint 0 only: never complete
    EXPECT_EQ(flags[1], 0);
    EXPECT_EQ(flags[2], 1);
    // An inactive entry does not count.
    config.SetActiveForAddress(9, FALSE);
    flags.RemoveAll();
    EXPECT_FALSE(config.CheckAddresses(addresses, flags));
    CByteArray none;
    EXPECT_FALSE(config.CheckAddresses(none, flags));
}

TEST(EndpointConfigEdits, EntriesTheTraceDoesNotHoldAreDropped)
{
    STrace trace;
    CEndpointConfig config;
    config.SetInventory(&trace.inventory);
    config.AddEntry(5, 1, 1, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
    config.AddEntry(5, 1, 2, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);  // OUT 1 never occurs
    config.AddEntry(7, 3, 1, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);  // no device 7
    config.AddEntry(5, 2, 2, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
    config.RemoveAbsentEndpoints();
    EXPECT_EQ(config.GetCount(), 2);
    EXPECT_TRUE(config.Contains(5, 1, 1));
    EXPECT_TRUE(config.Contains(5, 2, 2));
    EXPECT_TRUE(config.HasCompleteDevice());
}

} // namespace
