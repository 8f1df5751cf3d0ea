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

TEST(EndpointConfigEdits, EntriesAreReadAndOverwrittenByIndex)
{
    STrace trace;
    CEndpointConfig config;
    config.SetInventory(&trace.inventory);
    config.AddEntry(5, 1, 1, CEndpointConfig::kTypeBulk, 64, FALSE, FALSE);
    ASSERT_FALSE(config.HasCompleteDevice());
    // Overwriting keeps the active flag and drops the cached completeness.
    config.SetActiveForAddress(5, TRUE);
    config.AddEntry(5, 2, 2, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
    EXPECT_TRUE(config.HasCompleteDevice());
    config.SetEntry(1, 5, 3, 2, CEndpointConfig::kTypeInterrupt, 8, TRUE);
    EXPECT_FALSE(config.HasCompleteDevice());
    BYTE address = 0, endpoint = 0, direction = 0, type = 0;
    WORD size = 0;
    BOOL single = FALSE, active = FALSE;
    config.GetEntry(1, address, endpoint, direction, type, size, single, active);
    EXPECT_EQ(address, 5);
    EXPECT_EQ(endpoint, 3);
    EXPECT_EQ(direction, 2);
    EXPECT_EQ(type, CEndpointConfig::kTypeInterrupt);
    EXPECT_EQ(size, 8);
    EXPECT_TRUE(single);
    EXPECT_TRUE(active);
    // Out of range: the marks of no entry, the direction as it was, and
    // nothing written.
    config.SetEntry(2, 9, 1, 1, CEndpointConfig::kTypeBulk, 64, FALSE);
    config.SetEntry(-1, 9, 1, 1, CEndpointConfig::kTypeBulk, 64, FALSE);
    EXPECT_EQ(config.GetCount(), 2);
    EXPECT_FALSE(config.Contains(9, 1, 1));
    for (int i : {-1, 2, 1000}) {
        direction = 77;
        config.GetEntry(i, address, endpoint, direction, type, size, single, active);
        EXPECT_EQ(address, 255) << i;
        EXPECT_EQ(endpoint, 255) << i;
        EXPECT_EQ(type, 255) << i;
        EXPECT_EQ(size, 0xFFFF) << i;
        EXPECT_FALSE(single) << i;
        EXPECT_FALSE(active) << i;
        EXPECT_EQ(direction, 77) << i;
    }
}

TEST(EndpointConfigEdits, TransferKindsAndAssignedEndpoints)
{
    STrace trace;
    CEndpointConfig config;
    config.SetInventory(&trace.inventory);
    config.AddEntry(5, 1, 1, 0, 64, FALSE, TRUE);  // no type: passed over
    config.AddEntry(5, 1, 1, CEndpointConfig::kTypeIsochronous, 64, FALSE, FALSE);
    config.AddEntry(5, 2, 2, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
    config.AddEntry(9, 1, 1, CEndpointConfig::kTypeInterrupt, 8, FALSE, TRUE);
    struct SCase
    {
        int address, endpoint, direction, kind;
    };
    const SCase kinds[] = {{5, 1, 1, 3}, {5, 2, 2, 1}, {9, 1, 1, 2}, {9, 1, 2, -1}, {4, 1, 1, -1}};
    for (const SCase& c : kinds)
        EXPECT_EQ(config.GetTransferKind(c.address, c.endpoint, c.direction), c.kind)
            << c.address << "/" << c.endpoint << "/" << c.direction;
    // Assigned: an endpoint the trace does not hold, or one with an active
    // typed entry. Device 5's IN 1 has only an inactive typed entry before
    // the untyped active one (whose type 0 is still a type).
    EXPECT_TRUE(config.IsEndpointAssigned(7, 3, 1));
    EXPECT_TRUE(config.IsEndpointAssigned(5, 2, 2));
    EXPECT_TRUE(config.IsEndpointAssigned(5, 1, 1));
    EXPECT_FALSE(config.IsEndpointAssigned(5, 2, 1));
    config.SetActiveForAddress(9, FALSE);
    EXPECT_FALSE(config.IsEndpointAssigned(9, 1, 1));
    EXPECT_EQ(config.GetTransferKind(9, 1, 1), 2);
}

} // namespace
