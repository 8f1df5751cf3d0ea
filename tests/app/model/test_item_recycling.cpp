// Items let go on a thread that recycles them: the next items are built in
// their memory and are exactly what fresh items are, whatever the items
// before held; the memory goes back to the pools when recycling ends.
#include "app/model/ItemPools.h"
#include "app/model/ItemRecycling.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "platform/Archive.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// A transfer of every split type, each with its default transactions and
// their default packets.
void buildSplits(CUSBTransfer& transfer)
{
    for (int type = 0; type < CUSBSplit::kTypeCount; ++type)
        transfer.AppendNewSplit(type, TRUE);
}

testsupport::Bytes stored(CUSBTransfer& transfer)
{
    return testsupport::StoreBytes([&](CArchive& ar) { transfer.Serialize(ar); });
}

testsupport::Bytes stored(CUSBPacket& packet)
{
    return testsupport::StoreBytes([&](CArchive& ar) { packet.Serialize(ar); });
}

TEST(ItemRecycling, ItemsBuiltWhereOthersWereLetGoAreFreshItems)
{
    CreateItemPools(1);
    {
    CUSBTransfer fresh;
    buildSplits(fresh);
    ASSERT_GT(fresh.GetSplitAt(CUSBSplit::TypeSetup)->GetTransactionCount(), 0);
    CUSBPacket freshPacket;
    const DWORD packetsBefore = CUSBPacket::GetPool().GetUsedCount();
    const DWORD splitsBefore = CUSBSplit::GetPool().GetUsedCount();
    {
        CItemRecycling recycling;
        ASSERT_TRUE(CItemRecycling::IsOn());
        CUSBTransfer transfer;
        buildSplits(transfer);
        // What the items before hold and fresh items do not.
        std::set<const void*> splits;
        const BYTE payload[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        for (int s = 0; s < transfer.GetSplitCount(); ++s) {
            CUSBSplit* split = transfer.GetSplitAt(s);
            splits.insert(split);
            split->SetCaption("before");
            split->SetTransferState(0x1234);
            split->SetBookmarkComment("before");
            for (int t = 0; t < split->GetTransactionCount(); ++t) {
                CUSBTransaction* transaction = split->GetTransactionAt(t);
                transaction->SetCaption("before");
                transaction->SetBookmarkComment("before");
                transaction->SetHidden(TRUE);
                // More packets than a transaction holds inside itself.
                while (transaction->GetPacketCount() > 0 && transaction->GetPacketCount() < 6)
                    transaction->InsertPacketCopyAt(0, transaction->GetPacketAt(0));
                for (int p = 0; p < transaction->GetPacketCount(); ++p) {
                    transaction->GetPacketAt(p)->GetPayload().SetBytes(payload, sizeof payload);
                    transaction->GetPacketAt(p)->SetName("before");
                }
            }
        }
        transfer.RemoveAllSplits();
        buildSplits(transfer);
        int reused = 0;
        for (int s = 0; s < transfer.GetSplitCount(); ++s)
            reused += splits.count(transfer.GetSplitAt(s)) ? 1 : 0;
        EXPECT_EQ(reused, transfer.GetSplitCount()) << "splits built in the memory of those let go";
        EXPECT_EQ(stored(transfer), stored(fresh));

        // A packet made where one with a payload and a comment was.
        CUSBPacket* old = CItemRecycling::MakePacket();
        old->GetPayload().SetBytes(payload, sizeof payload);
        old->SetBookmarkComment("packet before");
        old->SetTrigger(TRUE);
        CItemRecycling::Release(old);
        CUSBPacket* packet = CItemRecycling::MakePacket();
        EXPECT_EQ(packet, old);
        EXPECT_EQ(stored(*packet), stored(freshPacket));
        delete packet;
    }
    EXPECT_FALSE(CItemRecycling::IsOn());
    // The memory of the items kept went back when recycling ended.
    EXPECT_EQ(CUSBPacket::GetPool().GetUsedCount(), packetsBefore);
    EXPECT_EQ(CUSBSplit::GetPool().GetUsedCount(), splitsBefore);
    }
    ReleaseItemPools();
}

} // namespace
