// What the view filter hides by PID, bus event and transaction type, and
// whether it hides anything a trace holds.
#include "app/capture/SplitsFilterData.h"
#include "app/capture/TraceInventory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(FilterItemTests, PacketsByPid)
{
    CSplitsFilterData f;
    for (int pid = 0; pid < 16; ++pid)
        EXPECT_EQ(f.IsPacketFiltered(pid), 0u) << pid;
    f.SetHideSOFs(1);
    EXPECT_EQ(f.IsPacketFiltered(5), 1u);
    EXPECT_EQ(f.IsPacketFiltered(1), 0u);
    f.SetHideSOFs(0);
    f.SetHideNonDataPackets(1);
    // Every PID but the data PIDs, SOF and values beyond 15 included.
    for (int pid : {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 16})
        EXPECT_EQ(f.IsPacketFiltered(pid), 1u) << pid;
    for (int pid : {3, 7, 11, 15})
        EXPECT_EQ(f.IsPacketFiltered(pid), 0u) << pid;
}

TEST(FilterItemTests, BusEventsByCodeOrKind)
{
    CSplitsFilterData f;
    f.SetHideKeepAlives(1);
    EXPECT_EQ(f.IsBusEventFiltered(12), 1u);
    EXPECT_EQ(f.IsBusEventFiltered(5, TRUE), 1u);   // kind 5: keep-alive
    EXPECT_EQ(f.IsBusEventFiltered(5, FALSE), 0u);  // code 5: a high-speed end of packet
    f.SetHideEOPs(1);
    for (int code : {1, 5, 9, 13})
        EXPECT_EQ(f.IsBusEventFiltered(code), 1u) << code;
    EXPECT_EQ(f.IsBusEventFiltered(0, TRUE), 1u);
    f.SetHideChirps(1);
    for (int code : {7, 26, 27, 28})
        EXPECT_EQ(f.IsBusEventFiltered(code), 1u) << code;
    EXPECT_EQ(f.IsBusEventFiltered(7, TRUE), 1u);
    // Other codes and kinds are never hidden.
    for (int code : {0, 2, 4, 6, 11, 15, 17, 29})
        EXPECT_EQ(f.IsBusEventFiltered(code), 0u) << code;
    for (int kind : {1, 2, 3, 4, 6, 8, 9, 10, 11})
        EXPECT_EQ(f.IsBusEventFiltered(kind, TRUE), 0u) << kind;
}

TEST(FilterItemTests, TransactionsByType)
{
    struct Flag
    {
        void (CSplitsFilterData::*set)(DWORD);
        std::vector<UINT> hidden;
    };
    const Flag flags[] = {
        {&CSplitsFilterData::SetHideInTransactions, {0, 2, 21, 6, 8, 10, 13, 15, 17, 24, 25}},
        {&CSplitsFilterData::SetHideOutTransactions, {1, 3, 22, 7, 9, 11, 14, 16, 18, 26, 27}},
        {&CSplitsFilterData::SetHideSetupTransactions, {4, 23, 12, 19}},
        {&CSplitsFilterData::SetHideNonSplitTransactions, {0, 1, 2, 3, 4, 5, 21, 22, 23}},
    };
    for (const Flag& flag : flags) {
        CSplitsFilterData f;
        (f.*flag.set)(1);
        for (UINT type = 0; type <= 30; ++type) {
            const bool hidden = std::find(flag.hidden.begin(), flag.hidden.end(), type) != flag.hidden.end();
            EXPECT_EQ(f.IsTransactionTypeFiltered(type), hidden ? 1u : 0u) << "type " << type;
        }
    }
    // A lone packet or event is never hidden by its type.
    CSplitsFilterData all;
    all.SetHideInTransactions(1);
    all.SetHideOutTransactions(1);
    all.SetHideSetupTransactions(1);
    all.SetHideNonSplitTransactions(1);
    EXPECT_EQ(all.IsTransactionTypeFiltered(20), 0u);
}

TEST(FilterItemTests, HidingAnythingPresentGoesByWhatTheTraceHolds)
{
    CTraceInventory inventory;
    inventory.SetPageCount(2);  // answers from the merged summaries
    CTraceContentSummary page;
    page.SetPidMask(1, static_cast<WORD>((1u << 5) | (1u << 3)));  // SOF and DATA0 at full speed
    page.SetSpeeds(0x2);
    page.SetAddress(4);
    page.RebuildAddressList();
    inventory.MergePageSummary(page);

    CSplitsFilterData f;
    EXPECT_EQ(f.HidesAnythingPresent(TRUE, &inventory), 0u);
    // Kinds the trace does not hold change nothing.
    f.SetSpeedFiltered(0, TRUE);
    f.SetPortFiltered(2, TRUE);
    f.SetHideKeepAlives(1);
    EXPECT_EQ(f.HidesAnythingPresent(FALSE, &inventory), 0u);
    // What the trace holds: SOFs, full speed.
    CSplitsFilterData sofs;
    sofs.SetHideSOFs(1);
    EXPECT_EQ(sofs.HidesAnythingPresent(FALSE, &inventory), 1u);
    CSplitsFilterData fullSpeed;
    fullSpeed.SetSpeedFiltered(1, TRUE);
    EXPECT_EQ(fullSpeed.HidesAnythingPresent(FALSE, &inventory), 1u);
    EXPECT_EQ(f.HidesAnythingPresent(FALSE, nullptr), 0u);
}

} // namespace
