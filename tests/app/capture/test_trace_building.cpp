// Building a trace from the scripted two-port session: every transaction,
// split transaction and transfer the script declares, with their items,
// senders, types, captions and numbers, and the trigger found; the page's
// transfer list in time order.
#include "GroupingCheck.h"
#include "app/capture/CaptureBoard.h"
#include "app/capture/CaptureParameters.h"
#include "app/capture/RawRecordDecoder.h"
#include "app/capture/SplitTransferBuilder.h"
#include "app/capture/TransactionRecognizer.h"
#include "app/capture/TransferList.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/USBTransfer.h"
#include "app/projects/AnalPrjSettings.h"
#include "support/CaptureSessions.h"

#include <gtest/gtest.h>

using namespace capture_test;

namespace {

class BuiltSession : public ::testing::Test, public CScriptedCapture
{
protected:
    BuiltSession() : CScriptedCapture(ScriptMixedSession) {}
    void SetUp() override { ASSERT_TRUE(IsInstalled()); }
};

TEST_F(BuiltSession, TransactionsOfBothPortsAreThoseOfTheScript)
{
    CTransactionRecognizer r;
    ASSERT_EQ(Recognize(r), 1);
    const SExpectedTree tree = MakeExpectedTree(script);
    ExpectTransactions(script, tree, r);
    // Numbers outside the table give an empty transaction.
    CUSBTransaction t;
    EXPECT_EQ(r.GetTransaction(-1, &t, 1), 0);
    EXPECT_EQ(r.GetTransaction(static_cast<LONG>(r.GetTransactionCount(2)), &t, 2), 0);
    EXPECT_EQ(t.GetPacketCount(), 0);
}

TEST_F(BuiltSession, TransfersSplitsAndNumbersAreThoseOfTheScript)
{
    // The numbers go on from a page before this one.
    const SNumbers start{3, 7, 40, 11, 900};
    CSplitTransferBuilder builder(start.control, start.split, start.transaction, start.event, start.packet);
    ASSERT_EQ(Build(builder), 1);
    const SExpectedTree tree = MakeExpectedTree(script, start);
    ExpectTransfers(script, tree, builder, start);

    // Among the session's transfers: control transfers with their stages, a
    // split transaction with its complete splits and an isochronous OUT in
    // parts.
    int control = 0;
    int splitTypes[10] = {};
    for (const STreeTransfer& t : tree.transfers) {
        control += t.type == 0;
        for (const STreeSplit& s : t.splits)
            ++splitTypes[s.type];
    }
    EXPECT_EQ(control, 5);
    EXPECT_EQ(splitTypes[0], 1);  // bulk IN: start, NYET, data
    EXPECT_EQ(splitTypes[3], 1);  // isochronous OUT in three parts

    // The trigger is the SET_ADDRESS setup packet, the first packet of a
    // control transfer.
    LONG found[4] = {-9, -9, -9, -9};
    ASSERT_TRUE(builder.FindTrigger(found[0], found[1], found[2], found[3]));
    ASSERT_GE(tree.trigger[0], 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(found[i], tree.trigger[i]) << i;
    EXPECT_EQ(tree.transfers[static_cast<size_t>(found[0])].type, 0);
    EXPECT_EQ(found[1], 0);
}

TEST_F(BuiltSession, AFreshCaptureBuildsTheSameTrace)
{
    // The project's settings in place of stored parameters, no board
    // hardware.
    CAnalPrjSettings settings;
    CSplitTransferBuilder builder(0, 0, 0, 0, 0);
    ASSERT_EQ(builder.Build(settings.GetCaptureSettings(), SCaptureBoard{}, &errors, &port1, &port2), 1);
    ExpectTransfers(script, MakeExpectedTree(script), builder);
}

TEST_F(BuiltSession, ThePagesTransferListOrdersEveryItemByTime)
{
    CSplitTransferBuilder builder(0, 0, 0, 0, 0);
    ASSERT_EQ(Build(builder), 1);
    CTransferList list;
    list.AllocateTransfers(static_cast<int>(builder.GetTransferCount()));
    for (int i = 0; i < list.GetCount(); ++i)
        ASSERT_EQ(builder.GetTransfer(i, list.GetAt(i)), 1);

    list.BuildPacketList();
    list.BuildTransactionList();
    list.BuildSplitList();
    const size_t items = script.Items(1).size() + script.Items(2).size();
    ASSERT_EQ(static_cast<size_t>(list.GetPacketLevelCount()), items);
    EXPECT_EQ(static_cast<size_t>(list.GetTransactionCount()), script.ExpectedTransactions().size());
    EXPECT_EQ(list.GetSplitCount(), static_cast<int>(builder.GetSplitCount()));
    for (int i = 1; i < list.GetPacketLevelCount(); ++i)
        ASSERT_LE(list.GetPacketByTime(i - 1)->GetTime(), list.GetPacketByTime(i)->GetTime()) << i;
    for (int i = 1; i < list.GetTransactionCount(); ++i)
        ASSERT_LE(list.GetTransactionByTime(i - 1)->GetStartTime(), list.GetTransactionByTime(i)->GetStartTime());
    EXPECT_EQ(list.GetPacketByTime(static_cast<int>(items)), nullptr);
    EXPECT_EQ(list.GetPacketByTime(-1), nullptr);

    // Deleting the transfers empties the time lists with them.
    list.RemoveAll();
    EXPECT_EQ(list.GetPacketLevelCount(), 0);
    EXPECT_EQ(list.GetTransactionCount(), 0);
    EXPECT_EQ(list.GetSplitCount(), 0);
}

TEST(TransferListTimeOrder, EqualTimesComeInTheReverseOfTreeOrder)
{
    // Two transfers whose transactions start at the same time.
    CTransferList list;
    list.AllocateTransfers(2);
    ASSERT_EQ(list.GetCount(), 2);
    CUSBTransaction* first[2] = {};
    for (int i = 0; i < 2; ++i) {
        CUSBSplit* split = list.GetAt(i)->AppendNewSplit(CUSBSplit::TypePlain, FALSE);
        split->AddTransaction(CUSBTransaction::TypeAsyncIn, TRUE);
        first[i] = split->GetTransactionAt(0);
    }
    ASSERT_EQ(first[0]->GetStartTime(), first[1]->GetStartTime());
    list.BuildTransactionList();
    ASSERT_EQ(list.GetTransactionCount(), 2);
    EXPECT_EQ(list.GetTransactionByTime(0), first[1]);
    EXPECT_EQ(list.GetTransactionByTime(1), first[0]);
    // A list is built only while it is empty.
    list.GetAt(0)->GetSplitAt(0)->AddTransaction(CUSBTransaction::TypeAsyncOut, TRUE);
    list.BuildTransactionList();
    EXPECT_EQ(list.GetTransactionCount(), 2);
    list.RemoveTimeLists();
    list.BuildTransactionList(1, 0);  // from and to swapped
    EXPECT_EQ(list.GetTransactionCount(), 3);

    // Ranges: a negative bound builds nothing; one past the end is cut.
    list.RemoveTimeLists();
    list.BuildSplitList(-1, 1);
    EXPECT_EQ(list.GetSplitCount(), 0);
    list.BuildSplitList(1, 5);
    EXPECT_EQ(list.GetSplitCount(), 1);
    EXPECT_EQ(list.GetSplitByTime(0), list.GetAt(1)->GetSplitAt(0));

    // Every item of a level takes the view's flags.
    list.BuildPacketList();
    EXPECT_EQ(list.SetTransactionExpandFlags(LevelTransactionsExpanded), 2);
    EXPECT_TRUE(first[1]->IsExpanded());
    list.SetTransactionExpandFlags(LevelSplitsExpanded);
    EXPECT_FALSE(first[1]->IsExpanded());
    list.SetSplitExpandFlags(LevelSplitsExpanded);
    EXPECT_TRUE(list.GetAt(0)->GetSplitAt(0)->IsExpanded());
    list.SetTransferExpandFlags(LevelTransfersExpanded);
    EXPECT_TRUE(list.GetAt(1)->IsExpanded());
    list.SetPacketExpandFlags(LevelPacketData);
    EXPECT_TRUE(first[0]->GetPacketAt(1)->IsDataExpanded());
    EXPECT_EQ(list.CountVisiblePackets(0), list.GetPacketLevelCount());
    first[0]->GetPacketAt(0)->SetHidden(TRUE);
    EXPECT_EQ(list.CountVisiblePackets(0), list.GetPacketLevelCount() - 1);
    EXPECT_EQ(list.CountVisibleTransfers(1), 1);
    EXPECT_EQ(list.CountVisibleTransfers(5), 0);

    // A copy holds copies of the transfers.
    CTransferList copy;
    copy.Copy(list);
    ASSERT_EQ(copy.GetCount(), 2);
    EXPECT_NE(copy.GetAt(0), list.GetAt(0));
    EXPECT_TRUE(*copy.GetAt(0) == *list.GetAt(0));
}

} // namespace
