// The flagged positions of a page: the list's bookkeeping and applying it to
// a freshly built page.
#include "app/capture/TracePositionList.h"
#include "app/capture/TransferList.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "support/TransferFixtures.h"

#include <gtest/gtest.h>

namespace {

CTracePosition at(int transfer, int split = -1, int transaction = -1, int packet = -1, DWORD mask = 15)
{
    CTracePosition p;
    p.SetLevelMask(mask);
    p.SetTransferIndex(transfer);
    p.SetSplitIndex(split);
    p.SetTransactionIndex(transaction);
    p.SetPacketIndex(packet);
    return p;
}

constexpr int kExpanded = CTracePositionList::kFlagExpanded;
constexpr int kDecoding = CTracePositionList::kFlagDecodingShown;

} // namespace

TEST(TracePositionList, FlagsAreKeptPerItemAndEmptyEntriesGo)
{
    CTracePositionList list;
    list.SetFlag(at(0), kExpanded, TRUE);
    list.SetFlag(at(1), kExpanded, TRUE);
    list.SetFlag(at(0), kDecoding, TRUE);
    ASSERT_EQ(2, list.GetCount());
    EXPECT_TRUE(list.TestFlag(0, kDecoding));
    EXPECT_EQ(0, list.Find(at(0)));

    // Clearing one of two flags keeps the entry; clearing the last removes
    // it, and its index then names the next entry.
    list.SetFlag(at(0), kExpanded, FALSE);
    EXPECT_EQ(2, list.GetCount());
    list.SetFlag(at(0), kDecoding, FALSE);
    ASSERT_EQ(1, list.GetCount());
    EXPECT_EQ(1, list.GetPosition(0).GetTransferIndex());
    EXPECT_EQ(-1, list.GetPosition(1).GetTransferIndex());
    EXPECT_EQ(0, list.GetPosition(1).GetPage());
    EXPECT_FALSE(list.TestFlag(5, kExpanded));
}

TEST(TracePositionList, ClearingAFlagOfAnUnknownItemChangesNothing)
{
    CTracePositionList list;
    list.SetFlag(at(0), kExpanded, TRUE);
    list.SetFlag(at(3), kExpanded, FALSE);
    EXPECT_EQ(1, list.GetCount());
    EXPECT_EQ(-1, list.Find(at(3)));
}

TEST(TracePositionList, ItemsAreMatchedByTheLevelsTheViewShows)
{
    // Under the transaction view (mask 3) the transfer and split indices do
    // not name the item.
    CTracePositionList list;
    list.SetFlag(at(0, 0, 4, -1, 3), kExpanded, TRUE);
    EXPECT_EQ(0, list.Find(at(7, 2, 4, -1, 3)));
    EXPECT_EQ(-1, list.Find(at(0, 0, 5, -1, 3)));
}

TEST(TracePositionList, SetFlagForKindReachesEveryEntryOfTheKind)
{
    CTracePositionList list;
    list.SetFlag(at(0), kExpanded, TRUE);
    list.SetFlag(at(1), kExpanded, TRUE);           // two neighbouring transfers
    list.SetFlag(at(1, 0), kExpanded, TRUE);        // a split
    list.SetFlag(at(2), kExpanded, TRUE);
    list.SetFlag(at(2), kDecoding, TRUE);           // keeps a flag

    list.SetFlagForKind(kTraceKindTransfer, kExpanded, FALSE);
    ASSERT_EQ(2, list.GetCount());
    EXPECT_EQ(kTraceKindSplit, list.GetPosition(0).GetItemKind());
    EXPECT_EQ(2, list.GetPosition(1).GetTransferIndex());
    EXPECT_FALSE(list.TestFlag(1, kExpanded));
    EXPECT_TRUE(list.TestFlag(1, kDecoding));

    list.SetFlagForKind(kTraceKindSplit, kDecoding, TRUE);
    EXPECT_TRUE(list.TestFlag(0, kDecoding));
}

TEST(TracePositionList, AppliesFlagsToTheItemsOfABuiltPage)
{
    CTransferList transfers;
    transfers.Add(testsupport::MakeControlTransfer({0x80, 0x06, 0, 1, 0, 0, 0x12, 0},
                                                   testsupport::ByteVector(18, 1))
                      .release());
    CUSBTransfer* transfer = transfers.GetAt(0);
    CUSBSplit* data = transfer->GetSplitAt(1);
    CUSBTransaction* transaction = data->GetTransactionAt(0);
    CUSBPacket* payload = transaction->GetPacketAt(1);
    transaction->SetExpanded(TRUE);

    CTracePositionList list;
    list.SetFlag(at(0), kExpanded, TRUE);
    list.SetFlag(at(0, 1), kDecoding, TRUE);
    list.SetFlag(at(0, 1, 0), kDecoding, TRUE);    // rows collapsed, decoding shown
    list.SetFlag(at(0, 1, 0, 1), kExpanded, TRUE);
    list.SetFlag(at(0, 9), kExpanded, TRUE);       // no such split
    list.SetFlag(at(4), kExpanded, TRUE);          // no such transfer
    list.ApplyTo(transfers);

    EXPECT_TRUE(transfer->IsExpanded());
    EXPECT_FALSE(transfer->IsDecodingExpanded());
    EXPECT_TRUE(data->IsDecodingExpanded());
    EXPECT_FALSE(data->IsExpanded());
    EXPECT_TRUE(transaction->IsDecodingExpanded());
    EXPECT_FALSE(transaction->IsExpanded());
    EXPECT_TRUE(payload->IsDataExpanded());
    EXPECT_FALSE(transfer->GetSplitAt(0)->IsDecodingExpanded());
}
