// The transfer: its item tree and pools, values taken from its children,
// protocol errors, archive records of every version and the flat record.
#include "app/descriptors/USBDescriptors.h"
#include "app/hld/UDDHLDInterpreter.h"
#include "app/model/HLDInterpreter.h"
#include "app/model/HLDProtocolEndPoints.h"
#include "app/model/ItemPools.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "asl/UDDInterpreterEngine.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "support/ArchiveBytes.h"
#include "support/TransferFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <memory>
#include <vector>

using testsupport::AppendPlain;
using testsupport::ByteVector;
using testsupport::Bytes;
using testsupport::Concat;
using testsupport::ShortString;
using testsupport::Le16;
using testsupport::Le32;
using testsupport::MakeControlTransfer;

namespace {

// The blocks handed out by the four item pools.
struct PoolUse
{
    // Now fills these by position and they share one type, so a new order here must be matched
    // there, or counts would swap without a compile error.
    DWORD packets, transactions, splits, transfers;

    static PoolUse Now()
    {
        return {CUSBPacket::GetPool().GetUsedCount(), CUSBTransaction::GetPool().GetUsedCount(),
                CUSBSplit::GetPool().GetUsedCount(), CUSBTransfer::GetPool().GetUsedCount()};
    }
    // The defaulted comparison checks all four counts, so blocks lost at one level fail a test
    // even when the other levels balance.
    bool operator==(const PoolUse&) const = default;
};

// A transfer of every level: a control transfer with real splits and plain
// splits, transactions of several packets and a bus event.
CUSBTransfer* NewTree(int seed)
{
    // The caller owns the returned tree. The pool test wraps it in a unique_ptr at once, and
    // deleting the transfer must free everything below it.
    auto* transfer = new CUSBTransfer;
    transfer->SetType(CUSBTransfer::TypeControl, FALSE);
    AppendPlain(*transfer, CUSBTransaction::TypeSetup, {0x80, 0x06, 0, 1, 0, 0, 0x12, 0});
    transfer->AppendNewSplit(CUSBSplit::TypeControlIn, TRUE);
    transfer->AppendNewSplit(CUSBSplit::TypeBulkOut, TRUE);
    CUSBSplit* events = transfer->AppendNewSplit(CUSBSplit::TypePlain, FALSE);
    events->AddTransaction(CUSBTransaction::TypeSingle, FALSE);
    // FALSE marks the item as a bus event and not a packet, so the first argument is an event code
    // and not a PID.
    events->GetTransactionAt(0)->AddPacket(6, FALSE);  // a bus reset
    // Seeds 0, 1 and 2 add no, one and two extra transactions and then the cycle repeats, so
    // neighbouring trees in a test differ in size.
    for (int i = 0; i < seed % 3; ++i)
        AppendPlain(*transfer, CUSBTransaction::TypeAsyncOut, {BYTE(i)});
    return transfer;
}

class TransferPools : public ::testing::Test
{
protected:
    // This runs after the test body has returned, also when an ASSERT ended it early, so the local
    // transfers are gone before the pools they came from are released.
    void TearDown() override { ReleaseItemPools(); }
};

TEST_F(TransferPools, DeletingTransfersReturnsEveryBlockOfTheirTrees)
{
    // Pools too small for all of them: the rest comes from the heap, which
    // the leak checker watches.
    CreateItemPools(8);
    ASSERT_TRUE(CUSBTransfer::GetPool().HasArea());
    // The baseline is taken after the pools exist, and later checks are relative to it, so items
    // already alive do not disturb them.
    const PoolUse before = PoolUse::Now();
    {
        // The inner scope matters: the vector destroys all trees at its closing brace, and the
        // final comparison must run after that.
        std::vector<std::unique_ptr<CUSBTransfer>> transfers;
        for (int i = 0; i < 3000; ++i)
            transfers.emplace_back(NewTree(i));
        const PoolUse during = PoolUse::Now();
        // Each tree has exactly one transfer, so this count is exact. The lower levels depend on
        // how many default children the items build, so for them growth is enough.
        EXPECT_EQ(during.transfers, before.transfers + 3000);
        EXPECT_GT(during.splits, before.splits);
        EXPECT_GT(during.transactions, before.transactions);
        EXPECT_GT(during.packets, before.packets);
    }
    EXPECT_EQ(PoolUse::Now(), before);
}

TEST_F(TransferPools, SingleItemTransferFreesItsSplit)
{
    // A single-item program transfer (types 5 to 10) owns its split like any
    // other transfer; only a list that borrowed the split detaches it.
    CreateItemPools(1);
    const PoolUse before = PoolUse::Now();
    // The loop counts through the type constants as integers, so it relies on the types from
    // TypeIsoIn to TypeIntOut being consecutive.
    for (int type = CUSBTransfer::TypeIsoIn; type <= CUSBTransfer::TypeIntOut; ++type) {
        auto* transfer = new CUSBTransfer;
        transfer->SetType(type, TRUE);
        ASSERT_EQ(transfer->GetSplitCount(), 1) << type;
        // The count is compared after each deletion and not once at the end, so a failure names
        // the type whose split was left behind.
        delete transfer;
        EXPECT_EQ(PoolUse::Now(), before) << "type " << type;
    }

    // The test owns this split throughout. The view would delete it in its destructor, so
    // DetachSplits has to run before the view's scope ends, or the delete below would free the
    // split a second time.
    auto* borrowed = new CUSBSplit(CUSBSplit::TypePlain, TRUE);
    {
        CUSBTransfer view;
        view.SetType(CUSBTransfer::TypeBulkIn, FALSE);
        view.AddSplit(borrowed);
        view.DetachSplits();
    }
    EXPECT_EQ(borrowed->GetTransactionCount(), 1) << "a detached split outlives the view";
    delete borrowed;
    EXPECT_EQ(PoolUse::Now(), before);
}

TEST(Transfer, SplitListOperations)
{
    CUSBTransfer t;
    // A transfer without splits has no child to take values from, so speed and direction read
    // 0xFF, both times read -1.0, and the transfer counts as incomplete.
    EXPECT_EQ(t.GetType(), CUSBTransfer::TypeNone);
    EXPECT_EQ(t.GetState(), 0x300u);
    EXPECT_EQ(t.GetVersion(), 6);
    EXPECT_EQ(t.GetSpeed(), 0xFF);
    EXPECT_EQ(t.GetDirection(), 0xFF);
    EXPECT_EQ(t.GetStartTime(), -1.0);
    EXPECT_EQ(t.GetDuration(), -1.0);
    EXPECT_TRUE(t.IsIncomplete());

    // An insert position may be at most the current count: 1 is refused in an empty list while 0
    // is accepted. The second insert at 0 then pushes the bulk split to index 1.
    EXPECT_FALSE(t.InsertNewSplit(1, CUSBSplit::TypeBulkIn));
    EXPECT_TRUE(t.InsertNewSplit(0, CUSBSplit::TypeBulkIn));
    EXPECT_TRUE(t.InsertNewSplit(0, CUSBSplit::TypeIsoOut));
    ASSERT_EQ(t.GetSplitCount(), 2);
    EXPECT_EQ(t.GetSplitAt(0)->GetType(), CUSBSplit::TypeIsoOut);
    EXPECT_EQ(t.GetSplitAt(1)->GetTransactionCount(), 2) << "built with its default transactions";
    // An index outside the list gives null on either side, so callers can probe a position without
    // checking the count first.
    EXPECT_EQ(t.GetSplitAt(2), nullptr);
    EXPECT_EQ(t.GetSplitAt(-1), nullptr);

    // The source lives on the stack and is set at two positions, so the transfer must hold copies
    // of it. With two splits present, index 2 equals the count and appends, index 3 would leave a
    // gap and is refused, and so is a null source.
    CUSBSplit source(CUSBSplit::TypeSetup, TRUE);
    EXPECT_FALSE(t.SetSplitAt(3, &source));
    EXPECT_FALSE(t.SetSplitAt(0, nullptr));
    EXPECT_TRUE(t.SetSplitAt(2, &source));
    EXPECT_TRUE(t.SetSplitAt(0, &source));
    EXPECT_TRUE(t.GetSplitAt(0)->IsEqual(source));
    EXPECT_TRUE(t.GetSplitAt(2)->IsEqual(source));

    auto* mine = new CUSBSplit;
    // Unlike SetSplitAt, InsertSplit keeps the pointer itself, as the identity check below shows.
    // The refused call at 9 leaves the split with the caller, which is why the same pointer can be
    // offered again at 3.
    EXPECT_FALSE(t.InsertSplit(9, mine));
    EXPECT_TRUE(t.InsertSplit(3, mine));
    EXPECT_EQ(t.GetSplitAt(3), mine);
    EXPECT_TRUE(t.RemoveSplitAt(3));
    EXPECT_FALSE(t.RemoveSplitAt(3));
    // Of four splits one was removed. The three left are of the types setup, bulk IN and setup, so
    // each of them counts as a real split; plain ones would not.
    EXPECT_EQ(t.GetRealSplitCount(), 3);
}

TEST(Transfer, AssignCopiesTheTreeAndEqualityComparesIt)
{
    auto source = MakeControlTransfer({0x80, 0x06, 0, 1, 0, 0, 18, 0}, ByteVector(18, 0x5A));
    source->SetDefaultName("7");
    source->SetBookmarkComment("look here");
    source->SetBytesTransferred(18);
    source->SetOwnerWord(1, 0xABCD);
    CUSBTransfer copy;
    // The target starts with seven splits where the source has three, so Assign must drop the
    // surplus and replace splits of other types, not just fill an empty list.
    copy.AppendNewSplit(CUSBSplit::TypeBulkIn, TRUE);
    for (int i = 0; i < 6; ++i)
        copy.AppendNewSplit(CUSBSplit::TypePlain, TRUE);
    copy.Assign(*source);
    EXPECT_TRUE(copy == *source);
    EXPECT_EQ(copy.GetSplitCount(), 3);
    EXPECT_EQ(copy.GetOwnerWord(1), 0xABCDu);
    EXPECT_EQ(copy.GetName(), "7");
    CByteArray stage;
    copy.GetDataStage(stage);
    EXPECT_EQ(stage.GetSize(), 18);

    // Packet 1 of the first data transaction is its data packet. Emptying it changes nothing in
    // the counts or types above, so the comparison has to go down to the payload to see it.
    copy.GetSplitAt(1)->GetTransactionAt(0)->GetPacketAt(1)->GetPayload().SetBytes(nullptr, 0);
    EXPECT_FALSE(copy == *source) << "a different payload deep in the tree";
}

TEST(Transfer, NamesAndNumbers)
{
    CUSBTransfer t;
    EXPECT_EQ(t.GetNumber(), -1);
    t.SetDefaultName("41");
    EXPECT_EQ(t.GetNumber(), 41);
    EXPECT_EQ(t.GetAssignedNumber(), -1);
    // The number is read from the leading digits of the name in use, so "12 (from 3)" gives 12 and
    // the rest of the text is ignored.
    t.SetAssignedName("12 (from 3)");
    EXPECT_EQ(t.GetName(), "12 (from 3)");
    EXPECT_EQ(t.GetNumber(), 12);
    // Clearing the flag only changes which name is in use. The assigned name stays stored, so its
    // number is still 12 while GetNumber goes back to the default name's 41.
    t.SetAssignedNameFlag(FALSE);
    EXPECT_EQ(t.GetNumber(), 41);
    EXPECT_EQ(t.GetAssignedNumber(), 12);
}

// A transfer of every kind of numbered item: a setup stage, a bulk split,
// a run of SOFs, a run of bus events and a lone packet.
std::unique_ptr<CUSBTransfer> MakeNumberingTree()
{
    // With no data stage this gives split 0 for the setup and split 1 for the status. The splits
    // appended below become 2 (bulk), 3 (SOFs), 4 (bus events) and 5 (the lone packet); the case
    // table in RenumberedItemsReadAsTheirTexts relies on these indexes.
    auto t = MakeControlTransfer({0x80, 0x06, 0, 1, 0, 0, 0, 0});
    CUSBSplit* bulk = t->AppendNewSplit(CUSBSplit::TypeBulkIn, FALSE);
    bulk->AddTransaction(CUSBTransaction::TypeAsyncIn, TRUE);
    CUSBSplit* sofSplit = t->AppendNewSplit(CUSBSplit::TypePlain, FALSE);
    sofSplit->AddTransaction(CUSBTransaction::TypeSofs, FALSE);
    CUSBTransaction* sofs = sofSplit->GetTransactionAt(0);
    for (int i = 0; i < 3; ++i)
        sofs->AddPacket(CUSBPacket::PidSof, TRUE);
    CUSBSplit* events = t->AppendNewSplit(CUSBSplit::TypePlain, FALSE);
    events->AddTransaction(CUSBTransaction::TypeHighSpeedReset, FALSE);
    for (int i = 0; i < 2; ++i)
        events->GetTransactionAt(0)->AddPacket(1, FALSE);
    t->AppendNewSplit(CUSBSplit::TypePlain, FALSE)->AddTransaction(CUSBTransaction::TypeSingle, FALSE);
    t->GetSplitAt(t->GetSplitCount() - 1)->GetTransactionAt(0)->AddPacket(CUSBPacket::PidAck, TRUE);
    return t;
}

// Names the tree's items with the texts a trace gives them, item by item
// through the text setters: "%d" for the transfer, a split and a packet,
// "%d " for a transaction, "%d -> %d" for a run.
void NameAsTexts(CUSBTransfer& t, SItemNumbers next)
{
    // The counters are passed by value, so the caller's copy stays as it was. Renumber differs: it
    // takes them by reference and leaves them advanced for the next transfer.
    auto text = [](DWORD n) { return CString(std::to_string(n).c_str()); };
    t.SetDefaultName(text(next.transfers++));
    for (int s = 0; s < t.GetSplitCount(); ++s) {
        CUSBSplit* split = t.GetSplitAt(s);
        // A plain split gets no caption and uses up no number, so the split counter moves on for
        // real splits alone.
        if (split->GetType() != CUSBSplit::TypePlain)
            split->SetCaption(text(next.splits++));
        for (int x = 0; x < split->GetTransactionCount(); ++x) {
            CUSBTransaction* transaction = split->GetTransactionAt(x);
            const DWORD count = static_cast<DWORD>(transaction->GetPacketCount());
            // A run's caption is made from the counters without advancing them; the packet loop
            // below does that. It must therefore be set before the loop: with the packet counter
            // at 40 + 9 = 49 and three SOFs it reads "49 -> 51", and afterwards the counter stands
            // at 52.
            if (transaction->GetType() == CUSBTransaction::TypeSofs)
                transaction->SetCaption(text(next.packets) + " -> " + text(next.packets + count - 1));
            else if (transaction->GetType() == CUSBTransaction::TypeHighSpeedReset)
                transaction->SetCaption(text(next.events) + " -> " + text(next.events + count - 1));
            else if (transaction->GetType() != CUSBTransaction::TypeSingle)
                transaction->SetCaption(text(next.transactions++) + " ");
            for (int p = 0; p < transaction->GetPacketCount(); ++p) {
                CUSBPacket* packet = transaction->GetPacketAt(p);
                // Packets and bus events are counted separately, so an event between two packets
                // leaves no gap in the packet numbers.
                packet->SetName(text(packet->IsPacket() ? next.packets++ : next.events++));
            }
        }
    }
}

struct NumberedItemCase
{
    // The two indexes below choose the level that is checked: {2, -1, -1} is the split itself, {2,
    // 0, -1} its first transaction and {2, 0, 0} that transaction's first packet.
    int split;
    int transaction;   // -1: the split itself
    int packet;        // -1: the transaction itself
    const char* text;  // caption or name
    // -1 stands for an item without a single number of its own, which covers both an empty caption
    // and a run such as "49 -> 51".
    int number;        // GetCaptionNumber or GetNameNumber
};

// A tree numbered on from the numbers of earlier pages reads, compares,
// copies and stores exactly as the same tree named by texts.
TEST(Transfer, RenumberedItemsReadAsTheirTexts)
{
    // The counters are in the order transfers, splits, transactions, packets, events. Each starts
    // at a different value, so a number taken from the wrong counter shows up in the texts.
    const SItemNumbers start{7, 3, 12, 40, 5};
    auto numbered = MakeNumberingTree();
    SItemNumbers next = start;
    numbered->Renumber(next);
    // The tree uses up one transfer number, one split number for the bulk split, three transaction
    // numbers for setup, status and bulk, and two event numbers. Packets take 3 * 3 for those
    // transactions, 3 SOFs and 1 ACK, so 40 + 13 = 53.
    EXPECT_EQ(next.transfers, 8u);
    EXPECT_EQ(next.splits, 4u);
    EXPECT_EQ(next.transactions, 15u);
    EXPECT_EQ(next.packets, 53u);
    EXPECT_EQ(next.events, 7u);

    EXPECT_EQ(numbered->GetName(), "7");
    EXPECT_EQ(numbered->GetDefaultName(), "7");
    EXPECT_EQ(numbered->GetNumber(), 7);
    // The blank after a transaction's number belongs to its caption, so "12 " is compared with it.
    // The lone packet's transaction has no caption and takes no number.
    const NumberedItemCase cases[] = {
        {0, -1, -1, "", -1},        {0, 0, -1, "12 ", 12},      {0, 0, 0, "40", 40},
        {0, 0, 2, "42", 42},        {1, 0, -1, "13 ", 13},      {2, -1, -1, "3", 3},
        {2, 0, -1, "14 ", 14},      {2, 0, 0, "46", 46},        {3, 0, -1, "49 -> 51", -1},
        {3, 0, 1, "50", 50},        {4, 0, -1, "5 -> 6", -1},   {4, 0, 1, "6", 6},
        {5, 0, -1, "", -1},         {5, 0, 0, "52", 52},
    };
    for (const NumberedItemCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.split << "/" << c.transaction << "/" << c.packet);
        CUSBSplit* split = numbered->GetSplitAt(c.split);
        CString text;
        int number = 0;
        if (c.transaction < 0) {
            text = split->GetCaption();
            number = split->GetCaptionNumber();
        } else if (c.packet < 0) {
            split->GetTransactionAt(c.transaction)->GetCaption(text);
            number = split->GetTransactionAt(c.transaction)->GetCaptionNumber();
        } else {
            const CUSBPacket* packet = split->GetTransactionAt(c.transaction)->GetPacketAt(c.packet);
            text = packet->GetName();
            number = packet->GetNameNumber();
            // The name field shown for a bus event is empty although the event does have a number,
            // so the field text and GetName agree for packets only.
            EXPECT_EQ(packet->GetFieldText(CUSBPacket::FieldName, 0, FALSE, FALSE), packet->IsPacket() ? text : "");
        }
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(number, c.number);
    }

    auto named = MakeNumberingTree();
    NameAsTexts(*named, start);
    // Equality is checked from both sides because the operands hold their names differently, one
    // as numbers and one as texts, and either may be on the left.
    EXPECT_TRUE(*numbered == *named);
    EXPECT_TRUE(*named == *numbered);
    const Bytes bytes = testsupport::StoreBytes([&](CArchive& ar) { named->Serialize(ar); });
    EXPECT_EQ(testsupport::StoreBytes([&](CArchive& ar) { numbered->Serialize(ar); }), bytes);
    // The copy is compared with the tree named by texts, so Assign must carry the numbers over in
    // a form that still reads and stores the same.
    CUSBTransfer copy;
    copy.Assign(*numbered);
    EXPECT_TRUE(copy == *named);
    EXPECT_EQ(testsupport::StoreBytes([&](CArchive& ar) { copy.Serialize(ar); }), bytes);

    // One number different deep in the tree is a difference.
    SItemNumbers later = start;
    // Only the event counter moves, so the trees now differ just in the run caption, "6 -> 7"
    // against "5 -> 6", and in the names of its two events. Renumbering also replaces the texts
    // that were set on this tree.
    ++later.events;
    named->Renumber(later);
    EXPECT_FALSE(*numbered == *named);
}

// A name set by the user wins over the numbers, and numbering again after
// a text was set gives the number back, as it always has.
TEST(Transfer, RenumberingAndNamesSetByTheUser)
{
    auto t = MakeNumberingTree();
    SItemNumbers next{20, 0, 0, 100, 0};
    // The assigned name is set before numbering, so Renumber must change the default name alone
    // and leave the shown name as it is.
    t->SetAssignedName("31 mine");
    t->Renumber(next);
    EXPECT_EQ(t->GetName(), "31 mine");
    EXPECT_EQ(t->GetNumber(), 31);
    EXPECT_EQ(t->GetDefaultName(), "20");
    t->SetAssignedNameFlag(FALSE);
    EXPECT_EQ(t->GetName(), "20");

    CUSBPacket* packet = t->GetSplitAt(0)->GetTransactionAt(0)->GetPacketAt(0);
    CUSBSplit* split = t->GetSplitAt(2);
    EXPECT_EQ(packet->GetName(), "100");
    packet->SetName("");
    EXPECT_EQ(packet->GetName(), "100") << "an empty text is ignored";
    // Numbers are formatted as signed values, so the highest DWORD reads "-1". It is still a real
    // number and must not be taken for an item that has none.
    packet->SetNameNumber(0xFFFFFFFFu);
    EXPECT_EQ(packet->GetName(), "-1") << "the last number a counter holds";
    split->SetCaptionNumber(0xFFFFFFFFu);
    EXPECT_EQ(split->GetCaption(), "-1");
    // Text set through the field goes in as typed, and the number is then parsed from its leading
    // digits: "7b" gives 7.
    EXPECT_TRUE(packet->SetFieldText(CUSBPacket::FieldName, "7b", 0));
    EXPECT_EQ(packet->GetName(), "7b");
    EXPECT_EQ(packet->GetNameNumber(), 7);
    split->SetCaption("x");
    EXPECT_EQ(split->GetCaption(), "x");
    // A caption that is present but has no leading digits gives 0, whereas a missing caption gives
    // -1 in the numbering test above.
    EXPECT_EQ(split->GetCaptionNumber(), 0);

    // The first Renumber advanced the counters, so they are set afresh here to make the same
    // numbers come out again. The bulk split is the first one that is not plain, hence its caption
    // "0".
    next = SItemNumbers{20, 0, 0, 100, 0};
    t->Renumber(next);
    EXPECT_EQ(packet->GetName(), "100");
    EXPECT_EQ(split->GetCaption(), "0");
    EXPECT_EQ(t->GetAssignedName(), "31 mine");
}

TEST(Transfer, ValuesTakenFromTheChildren)
{
    auto t = MakeControlTransfer({0x80, 0x06, 0, 1, 0, 0, 18, 0}, ByteVector(18, 1), CUSBPacket::SpeedFull);
    // Address and endpoint are set on the setup split alone, and the transfer must report them
    // although it is never given them itself.
    t->GetSplitAt(0)->SetDeviceAddress(5);
    t->GetSplitAt(0)->SetEndpoint(3);
    EXPECT_EQ(t->GetSpeed(), CUSBPacket::SpeedFull);
    EXPECT_EQ(t->GetPort(), 1);
    EXPECT_TRUE(t->SetPort(2));
    EXPECT_EQ(t->GetPort(), 2);
    EXPECT_EQ(t->GetDeviceAddress(), 5);
    EXPECT_EQ(t->GetEndpoint(), 3);
    EXPECT_EQ(t->GetDirection(), 1) << "bmRequestType bit 7 set: IN";
    EXPECT_FALSE(t->IsOutTransfer());
    // Setup, data and status are three transactions of three packets each, which makes nine. They
    // sit in plain splits, so the real split count stays 0.
    EXPECT_EQ(t->GetPacketCount(), 9);
    EXPECT_EQ(t->GetRealPacketCount(), 9);
    EXPECT_EQ(t->GetEventCount(), 0);
    EXPECT_EQ(t->GetRealTransactionCount(), 3);
    EXPECT_EQ(t->GetRealSplitCount(), 0);
    EXPECT_FALSE(t->IsIncomplete());

    // Bit 7 of the first setup byte is clear here, so the direction is 2 for OUT, where the read
    // above gave 1 for IN.
    auto out = MakeControlTransfer({0x00, 0x09, 1, 0, 0, 0, 0, 0});
    EXPECT_EQ(out->GetDirection(), 2);
    EXPECT_TRUE(out->IsOutTransfer());

    CUSBTransfer bulk;
    bulk.SetType(CUSBTransfer::TypeBulkOut, TRUE);
    EXPECT_EQ(bulk.GetDirection(), 2);
    EXPECT_TRUE(bulk.IsOutTransfer());
}

TEST(Transfer, MarksAreClearedThroughTheTree)
{
    auto t = MakeControlTransfer({0x80, 0x00, 0, 0, 0, 0, 2, 0}, {1, 0});
    CUSBSplit* split = t->GetSplitAt(1);
    CUSBTransaction* transaction = split->GetTransactionAt(0);
    CUSBPacket* packet = transaction->GetPacketAt(1);
    // One item at each level is marked, all on one path through the tree, so a clearing that stops
    // at some level leaves a mark below it that the checks find.
    t->SetHidden(TRUE);
    split->SetHidden(TRUE);
    transaction->SetHidden(TRUE);
    packet->SetHidden(TRUE);
    split->SetBookmark(TRUE);
    transaction->SetBookmark(TRUE);
    packet->SetBookmark(TRUE);
    // The transfer's own bookmark is set by its state bit. ClearBookmarks works on the children
    // only, and this bit is what shows that.
    t->SetState(t->GetState() | CUSBTransfer::StateBookmark);

    t->ClearBookmarks();
    EXPECT_FALSE(split->HasBookmark());
    EXPECT_FALSE(transaction->HasBookmark());
    EXPECT_FALSE(packet->HasBookmark());
    EXPECT_TRUE(t->GetState() & CUSBTransfer::StateBookmark) << "the transfer's own bookmark stays";

    t->ClearMarks();
    EXPECT_FALSE(t->IsHidden());
    EXPECT_FALSE(split->IsHidden());
    EXPECT_FALSE(transaction->IsHidden());
    EXPECT_FALSE(packet->IsHidden());
}

TEST(Transfer, FormatSeconds)
{
    struct Case
    {
        double seconds;
        BOOL grouped;
        const char* text;
    };
    // The whole part is padded to three digits but never cut, so 1234.5 keeps four. There are
    // eight decimals, and grouping puts a blank after the third and the sixth. The sign stands
    // before the padding: -0.5 becomes "-000.500 000 00".
    const Case cases[] = {
        {1.25, TRUE, "001.250 000 00"},         {1.25, FALSE, "001.25000000"},
        {0.00012345, TRUE, "000.000 123 45"},   {-0.5, TRUE, "-000.500 000 00"},
        {1234.5, TRUE, "1234.500 000 00"},      {0.0, FALSE, "000.00000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUSBTransfer::FormatSeconds(c.seconds, c.grouped), c.text) << c.seconds;
}

TEST(Transfer, ItemTimesNameTheDeepestItemInRange)
{
    auto t = MakeControlTransfer({0x80, 0x06, 0, 1, 0, 0, 2, 0}, {1, 2});
    // The packets get times 1 ms apart across the whole tree: the setup has 1.000 to 1.002, the
    // data stage 1.003 to 1.005, and the status follows from 1.006. Split 1, packet 1 is therefore
    // at 1.004.
    double at = 1.0;
    for (int s = 0; s < t->GetSplitCount(); ++s) {
        CUSBTransaction* transaction = t->GetSplitAt(s)->GetTransactionAt(0);
        for (int p = 0; p < transaction->GetPacketCount(); ++p) {
            transaction->GetPacketAt(p)->SetTime(at);
            at += 0.001;
        }
    }
    CTracePosition position;
    position.SetSplitIndex(1);
    position.SetTransactionIndex(0);
    position.SetPacketIndex(1);
    // Times are kept in picoseconds.
    constexpr double ps = 2e-12;
    EXPECT_NEAR(t->GetItemStartTime(&position), 1.004, ps);
    const CUSBPacket* packet = t->GetSplitAt(1)->GetTransactionAt(0)->GetPacketAt(1);
    EXPECT_NEAR(t->GetItemEndTime(&position), 1.004 + packet->GetDuration(), ps);
    // From here one index after another is put out of range, and the deeper bad ones are left in
    // place. The answer must come from the last level that still resolves: transaction, then
    // split, then the whole transfer.
    position.SetPacketIndex(7);
    EXPECT_NEAR(t->GetItemStartTime(&position), 1.003, ps) << "the transaction's start";
    position.SetTransactionIndex(4);
    EXPECT_NEAR(t->GetItemStartTime(&position), 1.003, ps) << "the split's start";
    position.SetSplitIndex(9);
    EXPECT_NEAR(t->GetItemStartTime(&position), 1.0, ps) << "the transfer's start";
    EXPECT_NEAR(t->GetItemStartTime(nullptr), 1.0, ps);
    EXPECT_DOUBLE_EQ(t->GetItemEndTime(nullptr), t->GetSplitAt(2)->GetEndTime());

    // The idle time between the setup stage and the first data item.
    const CUSBSplit* setup = t->GetSplitAt(0);
    // The gap runs from the end of the setup split, its start plus its span, to the start of the
    // data split at 1.003.
    EXPECT_NEAR(t->GetSetupToDataGap(), 1.003 - setup->GetStartTime() - setup->GetTimeSpan(), 1e-12);
}

TEST(Transfer, DataStagePayload)
{
    ByteVector descriptor(100);
    for (size_t i = 0; i < descriptor.size(); ++i)
        descriptor[i] = BYTE(i);
    // The 100 bytes are spread over two data transactions of 64 and 36 bytes, so with setup and
    // status the transfer has four splits. Splits 1 and 2 are the data stage.
    auto t = MakeControlTransfer({0x80, 0x06, 0, 2, 0, 0, 100, 0}, descriptor);
    ASSERT_EQ(t->GetSplitCount(), 4);
    // A NAKed data transaction carries nothing the device delivered.
    CUSBTransaction* nak = t->GetSplitAt(2)->GetTransactionAt(0);
    // Packet 2 is the handshake after the token and the data. Turning it into a NAK takes the last
    // 36 bytes out of the data stage but leaves them in the packet.
    nak->GetPacketAt(2)->SetPid(CUSBPacket::PidNak);

    CByteArray stage;
    t->GetDataStage(stage);
    EXPECT_EQ(stage.GetSize(), 64);
    EXPECT_EQ(t->GetDataStageLength(), 64);
    DWORD length = 0;
    // The first call passes no buffer and TRUE, and only reports the length. The second passes
    // FALSE and fills a buffer of that size, so the two calls belong in this order.
    t->GetControlDataStage(length, nullptr, TRUE);
    EXPECT_EQ(length, 64u);
    std::vector<BYTE> buffer(length);
    t->GetControlDataStage(length, buffer.data(), FALSE);
    EXPECT_EQ(ByteVector(buffer.begin(), buffer.end()), ByteVector(descriptor.begin(), descriptor.begin() + 64));

    CByteArray all;
    // GetData covers the whole transfer, so the 8 setup bytes come first. TRUE also counts data
    // that was not accepted, giving 108 bytes; FALSE leaves out the NAKed 36 and gives 72.
    t->GetData(all, TRUE);
    EXPECT_EQ(all.GetSize(), 8 + 100);
    t->GetData(all, FALSE);
    EXPECT_EQ(all.GetSize(), 8 + 64);

    CUSBTransfer bulk;
    bulk.SetType(CUSBTransfer::TypeBulkIn, FALSE);
    AppendPlain(bulk, CUSBTransaction::TypeAsyncIn, {1, 2, 3});
    // The array still holds the 64 bytes of the control transfer, so a size of 0 also shows that
    // old content is dropped. The same goes for the length below.
    bulk.GetDataStage(stage);
    EXPECT_EQ(stage.GetSize(), 0) << "only control transfers have a data stage";
    bulk.GetControlDataStage(length, nullptr, TRUE);
    EXPECT_EQ(length, 0u);
}

// --- protocol errors -------------------------------------------------------------

struct ErrorCase
{
    const char* what;
    ByteVector setup;
    int dataSpeed;     // speed of the data stage (-1: none)
    int statusSpeed;
    int statusType;    // transaction type of the status stage (-1: none)
    ByteVector statusPayload;
    int transferType;
    // The codes are listed in the order in which GetErrorCodes reports them, because the test
    // compares the lists as they stand.
    std::vector<WORD> codes;
};

class TransferErrors : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(TransferErrors, AreComputedOnDemand)
{
    const ErrorCase& c = GetParam();
    CUSBTransfer t;
    t.SetType(c.transferType, FALSE);
    // The setup is at high speed in each case, and it is the reference for the speed checks. A
    // full-speed data or status stage is therefore a mismatch.
    AppendPlain(t, CUSBTransaction::TypeSetup, c.setup, CUSBPacket::SpeedHigh);
    if (c.dataSpeed >= 0)
        AppendPlain(t, CUSBTransaction::TypeAsyncIn, {1, 2, 3, 4}, c.dataSpeed);
    if (c.statusType >= 0)
        AppendPlain(t, c.statusType, c.statusPayload, c.statusSpeed);
    WORD codes[CUSBTransfer::kMaxErrorCodes] = {};
    // The count starts at a junk value, so GetErrorCodes has to set it even when there is nothing
    // to report.
    WORD count = 99;
    t.GetErrorCodes(codes, count);
    EXPECT_EQ(std::vector<WORD>(codes, codes + count), c.codes) << c.what;
    for (WORD code : c.codes)
        EXPECT_STRNE(CUSBTransfer::GetErrorText(code), "") << code;
}

const ByteVector kGetDescriptor = {0x80, 0x06, 0, 1, 0, 0, 18, 0};
const ByteVector kSetConfiguration = {0x00, 0x09, 1, 0, 0, 0, 0, 0};
// These short names keep each case in the table below on one or two lines.
constexpr int HS = CUSBPacket::SpeedHigh;
constexpr int FS = CUSBPacket::SpeedFull;
constexpr int IN = CUSBTransaction::TypeAsyncIn;
constexpr int OUT = CUSBTransaction::TypeAsyncOut;

// Code 46 is a data stage and 47 a status stage at another speed, 44 a status with data, and 45 a
// status that is missing or runs the wrong way. After 45 the status is not checked further: "write
// ends with OUT" also has another speed and a payload byte, yet gives 45 alone. Without setup
// bytes no direction is known, so only the data stage's 46 remains.
INSTANTIATE_TEST_SUITE_P(
    ControlTransfers, TransferErrors,
    ::testing::Values(
        ErrorCase{"good read", kGetDescriptor, HS, HS, OUT, {}, CUSBTransfer::TypeControl, {}},
        ErrorCase{"good write", kSetConfiguration, -1, HS, IN, {}, CUSBTransfer::TypeControl, {}},
        ErrorCase{"data stage at another speed", kGetDescriptor, FS, HS, OUT, {}, CUSBTransfer::TypeControl, {46}},
        ErrorCase{"write ends with OUT", kSetConfiguration, -1, FS, OUT, {7}, CUSBTransfer::TypeControl, {45}},
        ErrorCase{"read ends with IN", kGetDescriptor, HS, HS, IN, {}, CUSBTransfer::TypeControl, {45}},
        ErrorCase{"status at another speed", kGetDescriptor, HS, FS, OUT, {}, CUSBTransfer::TypeControl, {47}},
        ErrorCase{"status with data", kGetDescriptor, HS, HS, OUT, {0}, CUSBTransfer::TypeControl, {44}},
        ErrorCase{"everything at once", kGetDescriptor, FS, FS, OUT, {1, 2}, CUSBTransfer::TypeControl,
                  {46, 47, 44}},
        ErrorCase{"setup only", kGetDescriptor, -1, HS, -1, {}, CUSBTransfer::TypeControl, {45}},
        ErrorCase{"no setup bytes", {}, FS, FS, OUT, {1}, CUSBTransfer::TypeControl, {46}},
        ErrorCase{"split control is not checked", kGetDescriptor, FS, FS, IN, {1}, CUSBTransfer::TypeSplitControl,
                  {}},
        ErrorCase{"bulk is not checked", kGetDescriptor, FS, FS, IN, {1}, CUSBTransfer::TypeBulkIn, {}}));

// --- archive record -----------------------------------------------------------------

CString Name(const char* text)
{
    return CString(text);
}


struct RecordCase
{
    const char* what;
    Bytes bytes;
    BYTE version;
    int type;
    // Versions 1 and 2 store the state in one byte, and loading adds 0x300 to it, so 0xC0 becomes
    // 0x3C0. From version 3 on the 32-bit word is taken as it stands, such as 0x4C0.
    DWORD state;  // as loaded
    const char* comment;
    // Records before version 4 have no such field and load as 0. Versions 4 and 5 keep 16 bits, so
    // 0xFFFF must load as 65535 and not as -1; version 6 has 32 bits and can hold 70000.
    int bytesTransferred;
};

class TransferRecord : public ::testing::TestWithParam<RecordCase>
{
};

TEST_P(TransferRecord, LoadsAndWritesBackInItsVersion)
{
    const RecordCase& c = GetParam();
    CUSBTransfer t;
    EXPECT_EQ(testsupport::LoadBytes(c.bytes, [&](CArchive& ar) { t.Serialize(ar); }), 0u) << c.what;
    EXPECT_EQ(t.GetVersion(), c.version) << c.what;
    EXPECT_EQ(t.GetType(), c.type) << c.what;
    EXPECT_EQ(t.GetState(), c.state) << c.what;
    EXPECT_EQ(t.GetDefaultName(), Name("12")) << c.what;
    EXPECT_EQ(t.GetBookmarkComment(), Name(c.comment)) << c.what;
    EXPECT_EQ(t.GetBytesTransferred(), c.bytesTransferred) << c.what;
    EXPECT_EQ(t.GetSplitCount(), 0);
    // The version read is kept in the transfer and used again for writing, so an old record comes
    // back byte for byte and is not raised to version 6.
    EXPECT_EQ(testsupport::StoreBytes([&](CArchive& ar) { t.Serialize(ar); }), c.bytes) << c.what;

    // Loaded into a transfer used before, nothing of its earlier use stays.
    CUSBTransfer used;
    used.SetType(CUSBTransfer::TypeBulkOut, FALSE);
    used.SetBookmark(TRUE);
    used.SetBookmarkComment("old");
    used.SetBytesTransferred(4321);
    const BYTE payload[] = {1, 2, 3};
    // The records in the table carry no data pattern, so these bytes must be gone after loading
    // for the two transfers to compare equal.
    used.GetDataPattern().SetBytes(payload, 3);
    testsupport::LoadBytes(c.bytes, [&](CArchive& ar) { used.Serialize(ar); });
    EXPECT_EQ(used.GetBookmarkComment(), Name(c.comment)) << c.what;
    EXPECT_EQ(used.GetBytesTransferred(), c.bytesTransferred) << c.what;
    EXPECT_TRUE(used == t) << c.what;
}

// Records of a bulk IN transfer named "12" with a bookmark (state 0x80 | 0x40).
INSTANTIATE_TEST_SUITE_P(
    EveryVersion, TransferRecord,
    ::testing::Values(
        RecordCase{"version 1: one-byte state, comment by the bookmark alone",
                   Concat({{1, 7}, Le32(0), ShortString("12"), {0xC0}, ShortString("note")}), 1, 7, 0x3C0, "note", 0},
        RecordCase{"version 2: comment-present word set",
                   Concat({{2, 7}, Le32(0), ShortString("12"), {0xC0}, Le32(1), ShortString("note")}), 2, 7, 0x3C0, "note", 0},
        RecordCase{"version 2: comment-present word clear", Concat({{2, 7}, Le32(0), ShortString("12"), {0xC0}, Le32(0)}),
                   2, 7, 0x3C0, "", 0},
        RecordCase{"version 3: 32-bit state",
                   Concat({{3, 7}, Le32(0), ShortString("12"), Le32(0x4C0), Le32(1), ShortString("note")}), 3, 7, 0x4C0, "note", 0},
        RecordCase{"version 4: 16-bit bytes transferred",
                   Concat({{4, 7}, Le32(0), ShortString("12"), Le32(0x4C0), Le32(0), Le16(300)}), 4, 7, 0x4C0, "", 300},
        RecordCase{"version 4: type 4 has no bytes transferred",
                   Concat({{4, 4}, Le32(0), ShortString("12"), Le32(0x300), Le32(0)}), 4, 4, 0x300, "", 0},
        RecordCase{"version 5", Concat({{5, 7}, Le32(0), ShortString("12"), Le32(0x1300), Le32(0), Le16(0xFFFF)}), 5, 7,
                   0x1300, "", 0xFFFF},
        RecordCase{"version 6: 32-bit bytes transferred",
                   Concat({{6, 7}, Le32(0), ShortString("12"), Le32(0x380), Le32(1), ShortString("note"), Le32(70000)}), 6, 7, 0x380,
                   "note", 70000}));

TEST(TransferRecord, NewTransferWritesVersion6WithoutViewMarks)
{
    CUSBTransfer t;
    t.SetType(CUSBTransfer::TypeBulkOut, FALSE);
    t.SetDefaultName("12");
    t.SetBytesTransferred(5);
    // Selected and hidden are marks of the view. They are masked out of the stored state, which
    // stays 0x300, while the state in memory is left alone.
    t.SetState(t.GetState() | CUSBTransfer::StateSelected);
    t.SetHidden(TRUE);
    const Bytes bytes = testsupport::StoreBytes([&](CArchive& ar) { t.Serialize(ar); });
    EXPECT_EQ(bytes, Concat({{6, 8}, Le32(0), ShortString("12"), Le32(0x300), Le32(0), Le32(5)}));
    EXPECT_TRUE(t.IsHidden()) << "the hidden mark survives in memory";

    CUSBTransfer loaded;
    testsupport::LoadBytes(bytes, [&](CArchive& ar) { loaded.Serialize(ar); });
    EXPECT_FALSE(loaded.GetState() & CUSBTransfer::StateSelected);
    EXPECT_FALSE(loaded.IsHidden());
}

TEST(TransferRecord, TransferDataOfAnOutTransfer)
{
    // Version 5 and later carry the payload of a transfer-data OUT transfer.
    CUSBTransfer t;
    t.SetType(CUSBTransfer::TypeBulkOut, FALSE);
    t.SetDefaultName("12");
    // The mode is kept in the state: the expected record below has 0x1300 where an ordinary new
    // transfer has 0x300.
    t.SetTransferDataMode(TRUE);
    const BYTE payload[] = {0xAA, 0xBB};
    t.GetDataPattern().SetBytes(payload, 2);
    // The pattern is stored as its length, a word of 0, the bytes, the index of its data block and
    // one more word. The index is -1 here because the bytes were set directly; the record below
    // has 3 in that place.
    const Bytes data = Concat({Le32(2), Le32(0), {0xAA, 0xBB}, Le32(0xFFFFFFFF), Le32(0)});
    const Bytes bytes = testsupport::StoreBytes([&](CArchive& ar) { t.Serialize(ar); });
    EXPECT_EQ(bytes, Concat({{6, 8}, Le32(0), ShortString("12"), Le32(0x1300), Le32(0), Le32(0), data}));

    // Taken from a data block: the data is fetched after loading.
    CUSBTransfer fromBlock;
    testsupport::LoadBytes(Concat({{5, 8}, Le32(0), ShortString("12"), Le32(0x3300), Le32(0), Le16(2),
                                   Concat({Le32(0), Le32(0), Le32(3), Le32(1)})}),
                           [&](CArchive& ar) { fromBlock.Serialize(ar); });
    EXPECT_TRUE(fromBlock.IsDataBlockPending());
    EXPECT_EQ(fromBlock.GetDataPattern().GetDataBlockIndex(), 3);

    // An IN transfer carries none.
    CUSBTransfer in;
    in.SetType(CUSBTransfer::TypeBulkIn, FALSE);
    in.SetTransferDataMode(TRUE);
    in.GetDataPattern().SetBytes(payload, 2);
    // The sum is version and type, the split count, the empty name's length byte, the state, the
    // comment word and the bytes transferred. Nothing is added for the two pattern bytes.
    EXPECT_EQ(testsupport::StoreBytes([&](CArchive& ar) { in.Serialize(ar); }).size(), 2u + 4 + 1 + 4 + 4 + 4);
}

TEST(TransferRecord, RoundTripOfAWholeTree)
{
    // Three plain splits and a real bulk split are stored together, so the record has to carry
    // children of both kinds.
    auto t = MakeControlTransfer({0x80, 0x06, 0, 2, 0, 0, 9, 0}, {9, 2, 9, 0, 1, 1, 0, 0x80, 50});
    t->AppendNewSplit(CUSBSplit::TypeBulkIn, TRUE);
    const Bytes bytes = testsupport::StoreBytes([&](CArchive& ar) { t->Serialize(ar); });
    CUSBTransfer loaded;
    EXPECT_EQ(testsupport::LoadBytes(bytes, [&](CArchive& ar) { loaded.Serialize(ar); }), 0u);
    EXPECT_TRUE(loaded == *t);
    // Storing the loaded tree again also catches a field that is written but that the equality
    // above does not compare.
    EXPECT_EQ(testsupport::StoreBytes([&](CArchive& ar) { loaded.Serialize(ar); }), bytes);
}

TEST(TransferRecord, BadCountsAreRefused)
{
    const Bytes records[] = {
        Concat({{6, 0}, Le32(0x7FFFFFFF), ShortString("")}),  // far more splits than bytes
        Concat({{6, 0}, Le32(0xFFFFFFFF), ShortString("")}),  // a negative count
        Concat({{6, 0}, Le32(1), {5, 9}, Le32(1), {20}}),  // cut off inside the first split
    };
    for (const Bytes& bytes : records) {
        CUSBTransfer t;
        EXPECT_THROW(testsupport::LoadBytes(bytes, [&](CArchive& ar) { t.Serialize(ar); }), CArchiveException);
        // The claimed count must not be turned into splits ahead of the data: after the failure
        // there are at most a couple, not 0x7FFFFFFF.
        EXPECT_LE(t.GetSplitCount(), 2);
    }
}

// --- flat record --------------------------------------------------------------------

// The record handed to ReadRecord: from its size word on.
DWORD ReadBack(CUSBTransfer& t, const std::vector<BYTE>& record)
{
    // A record starts with a 4-byte kind word, which ReadRecord is not given, so pointer and
    // length both move by 4. The value returned on success still counts the whole record, kind
    // word included.
    return t.ReadRecord(record.data() + 4, static_cast<DWORD>(record.size() - 4));
}

std::vector<BYTE> Record(const CUSBTransfer& t)
{
    // WriteRecord is given no buffer length, so GetRecordSize must be exact before the call.
    // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value.
    std::vector<BYTE> record(t.GetRecordSize());
    EXPECT_EQ(t.WriteRecord(record.data()), record.size());
    return record;
}

TEST(TransferFlatRecord, LayoutAndRoundTrip)
{
    auto t = MakeControlTransfer({0x00, 0x05, 2, 0, 0, 0, 0, 0});
    t->SetBookmarkComment("abc");
    t->SetBytesTransferred(-1);
    t->SetState(t->GetState() | CUSBTransfer::StateSelected | CUSBTransfer::StateHidden);
    const std::vector<BYTE> record = Record(*t);
    const DWORD dataSize = t->GetDataPattern().GetRecordSize();
    const DWORD splitSizes = t->GetSplitAt(0)->GetBufferSize() + t->GetSplitAt(1)->GetBufferSize();
    // The fixed part is 30 bytes: 16 before the comment, then its closing zero, 4 for the bytes
    // transferred, 1 for the version, 4 for the state and 4 for the data size. The three letters,
    // the data pattern and the two splits come on top.
    ASSERT_EQ(record.size(), 30 + 3 + dataSize + splitSizes);
    EXPECT_EQ(Bytes(record.begin(), record.begin() + 16),
              Concat({Le32(3), Le32(DWORD(record.size())), Le32(2), Le32(3)}));
    EXPECT_EQ(Bytes(record.begin() + 16, record.begin() + 30 + 3),
              Concat({{'a', 'b', 'c', 0}, Le32(0xFFFFFFFF), {6}, Le32(t->GetState()), Le32(dataSize)}));

    CUSBTransfer pasted;
    EXPECT_EQ(ReadBack(pasted, record), record.size());
    EXPECT_EQ(pasted.GetState(), t->GetState() & ~DWORD(0x18)) << "hidden and selected marks are not pasted";
    // The view marks are written to the flat record and dropped when it is read, whereas the
    // archive drops them when storing. The state is put back here so that the comparison covers
    // everything else.
    pasted.SetState(t->GetState());
    EXPECT_TRUE(pasted == *t);
    EXPECT_EQ(pasted.GetBookmarkComment(), Name("abc"));
    EXPECT_EQ(pasted.GetBytesTransferred(), -1);
}

TEST(TransferFlatRecord, ControlTransferGetsItsStatusStage)
{
    auto setupOnly = MakeControlTransfer({0x00, 0x05, 2, 0, 0, 0, 0, 0});
    // Without its status stage the transfer has only the setup left, and reading the record has to
    // add the missing stage.
    setupOnly->RemoveSplitAt(1);
    CUSBTransfer pasted;
    ASSERT_GT(ReadBack(pasted, Record(*setupOnly)), 0u);
    ASSERT_EQ(pasted.GetSplitCount(), 2);
    const CUSBTransaction* status = pasted.GetSplitAt(1)->GetTransactionAt(0);
    ASSERT_NE(status, nullptr);
    // A write without data is closed by an IN transaction, so the added status must be of that
    // type.
    EXPECT_EQ(status->GetType(), CUSBTransaction::TypeAsyncIn);

    CUSBTransfer splitControl;
    // The default split control transfer has a setup and a status split. With index 1 removed, the
    // added stage must be a real control IN split and not a plain one.
    splitControl.SetType(CUSBTransfer::TypeSplitControl, TRUE);
    splitControl.RemoveSplitAt(1);
    CUSBTransfer pastedSplit;
    ASSERT_GT(ReadBack(pastedSplit, Record(splitControl)), 0u);
    ASSERT_EQ(pastedSplit.GetSplitCount(), 2);
    EXPECT_EQ(pastedSplit.GetSplitAt(1)->GetType(), CUSBSplit::TypeControlIn);
}

TEST(TransferFlatRecord, LoneItemWritesItsSplit)
{
    CUSBTransfer lone;
    AppendPlain(lone, CUSBTransaction::TypeAsyncIn, {1});
    // This transfer has no type and holds a single split, so its record is that split's alone,
    // with no transfer header around it.
    EXPECT_EQ(lone.GetRecordSize(), lone.GetSplitAt(0)->GetBufferSize());
    std::vector<BYTE> record = Record(lone);
    DWORD kind = 0;
    // The kind word is copied out because a byte vector is no DWORD object to read through a cast
    // pointer. Kind 1 is a transaction, where a whole transfer has kind 3.
    std::memcpy(&kind, record.data(), 4);
    EXPECT_EQ(kind, 1u) << "a plain split writes its transaction";
}

TEST(TransferFlatRecord, LoneBusEventInsideATransferIsPasted)
{
    // A bulk transfer with a reset between its transactions: the event's
    // plain split writes the event's own record (kind 0).
    CUSBTransfer t;
    t.SetType(CUSBTransfer::TypeBulkIn, FALSE);
    AppendPlain(t, CUSBTransaction::TypeAsyncIn, {1, 2});
    CUSBSplit* eventSplit = t.AppendNewSplit(CUSBSplit::TypePlain, FALSE);
    eventSplit->AddTransaction(CUSBTransaction::TypeSingle, FALSE);
    eventSplit->GetTransactionAt(0)->AddPacket(3, FALSE);
    AppendPlain(t, CUSBTransaction::TypeAsyncIn, {3});
    const std::vector<BYTE> record = Record(t);

    CUSBTransfer pasted;
    // The whole record must be used up, so the third split after the event is read as well and
    // reading does not stop at the kind 0 record.
    EXPECT_EQ(ReadBack(pasted, record), record.size());
    ASSERT_EQ(pasted.GetSplitCount(), 3) << "the event is kept";
    const CUSBTransaction* lone = pasted.GetSplitAt(1)->GetTransactionAt(0);
    ASSERT_NE(lone, nullptr);
    // The record holds only the event, so reading must rebuild the plain split and the single-item
    // transaction around it.
    EXPECT_EQ(lone->GetType(), CUSBTransaction::TypeSingle);
    EXPECT_EQ(pasted.GetEventCount(), 1);
    EXPECT_TRUE(pasted == t);
}

TEST(TransferFlatRecord, DamagedRecordsAreRefused)
{
    auto t = MakeControlTransfer({0x80, 0x06, 0, 1, 0, 0, 2, 0}, {1, 2});
    t->SetBookmarkComment("x");
    const std::vector<BYTE> good = Record(*t);

    CUSBTransfer target;
    // Shorter than its size says.
    EXPECT_EQ(target.ReadRecord(good.data() + 4, DWORD(good.size() - 5)), 0u);
    // Three bytes cannot even hold the size word, so the length has to be checked before that word
    // is read.
    EXPECT_EQ(target.ReadRecord(good.data() + 4, 3), 0u);
    // A comment longer than the record.
    std::vector<BYTE> longComment = good;
    // The comment length is a little-endian word at offset 12. Its two low bytes make it 65535,
    // far beyond the record.
    longComment[12] = 0xFF;
    longComment[13] = 0xFF;
    EXPECT_EQ(ReadBack(target, longComment), 0u);
    // A data size past the end.
    std::vector<BYTE> bigData = good;
    // The 16 leading bytes and the one-letter comment are followed by its closing zero, 4 bytes
    // transferred, 1 version byte and 4 state bytes, 10 in all, so the data size stands at offset
    // 27. Setting its top byte to 0x7F makes it about two billion.
    const size_t dataSizeAt = 16 + 1 + 10;
    bigData[dataSizeAt + 3] = 0x7F;
    EXPECT_EQ(ReadBack(target, bigData), 0u);
    // A split record claiming more bytes than remain: the items before it
    // stay, nothing is read past the record.
    std::vector<BYTE> bigSplit = good;
    // The second split begins after the 30 fixed bytes, the one-letter comment, the data pattern
    // and the first split.
    const size_t secondSplit = 30 + 1 + t->GetDataPattern().GetRecordSize() + t->GetSplitAt(0)->GetBufferSize();
    // Adding 4 steps over the split's kind word to its size, and 3 more reaches the top byte of
    // that size, which then claims over a billion bytes.
    bigSplit[secondSplit + 4 + 3] = 0x40;
    // The outer record is still sound, so its full size is returned and not 0. Damage in a split
    // costs that split and the ones after it, not the whole transfer.
    EXPECT_EQ(ReadBack(target, bigSplit), bigSplit.size());
    ASSERT_EQ(target.GetSplitCount(), 2) << "the unreadable splits are left out and the status stage added";
    EXPECT_EQ(target.GetSplitAt(1)->GetTransactionAt(0)->GetType(), CUSBTransaction::TypeAsyncIn);
}

// --- payload of split control transfers --------------------------------------------

TEST(Transfer, RefusedControlOutDataIsNotPayload)
{
    // A split control transfer: setup, control OUT data, control IN status.
    // The hub refuses the start-split of the data (NAK): the data did not
    // reach the device.
    CUSBTransfer t;
    t.SetType(CUSBTransfer::TypeSplitControl, TRUE);
    // The default transfer has a setup and a status split, so inserting at 1 puts the data stage
    // between them.
    ASSERT_TRUE(t.InsertNewSplit(1, CUSBSplit::TypeControlOut));
    CUSBTransaction* start = t.GetSplitAt(1)->GetTransactionAt(0);
    ASSERT_EQ(start->GetType(), CUSBTransaction::TypeControlOutSSplit);
    const BYTE data[] = {1, 2, 3};
    // The start-split transaction has four packets: the split token, the OUT token, the data and
    // the handshake. That is why the handshake is changed at index 3 below, where a plain
    // transaction has it at 2.
    testsupport::FirstDataPacket(start)->GetPayload().SetBytes(data, 3);
    CByteArray bytes;
    t.GetData(bytes, TRUE);
    EXPECT_EQ(bytes.GetSize(), 8 + 3);
    start->GetPacketAt(3)->SetPid(CUSBPacket::PidNak);
    // FALSE asks for accepted data only. With TRUE the three bytes counted before the handshake
    // was touched.
    t.GetData(bytes, FALSE);
    EXPECT_EQ(bytes.GetSize(), 8) << "only the setup packet was accepted";
    start->GetPacketAt(3)->SetPid(CUSBPacket::PidNyet);
    t.GetData(bytes, FALSE);
    EXPECT_EQ(bytes.GetSize(), 8 + 3) << "NYET: accepted, the next may be refused";
}

// --- high-level decoding ----------------------------------------------------------

// An interpreter that captions every transfer it is asked about and
// decodes one packet for it.
class RecordingInterpreter : public CHLDInterpreter
{
public:
    void Interpret(CTracePosition position) override { AddItem(position, "command", ""); }
    void InterpretToPackets(CTracePosition, CTracePosition*, CObArray* packets) override
    {
        ++packetRuns;
        // The new item is left with the array and is not deleted here. One item for each run lets
        // the tests compare the array's size with packetRuns.
        packets->Add(new CHLDTransferInfo);
    }
    void InterpretDescriptorObject(CTracePosition, CObArray* packets, CUSBDesNonStandard* descriptor) override
    {
        lastDescriptor = descriptor;
        packets->Add(new CHLDTransferInfo);
    }

    // Counting the runs shows whether items were decoded again or taken from an earlier result.
    int packetRuns = 0;
    // This is only a note of what was passed in; the interpreter does not own the descriptor and
    // must not delete it.
    CUSBDesNonStandard* lastDescriptor = nullptr;
};

CTracePosition TransferPosition(int index)
{
    CTracePosition position;
    position.Set(0, index, 15);
    return position;
}

TEST(TransferDecoding, ClassDescriptorsGoToTheDescriptorDecoder)
{
    // The transfer keeps a pointer to the interpreter, which is given a pointer to this entry.
    // Declared in this order, they are destroyed after the transfer that uses them.
    CHLDProtocolEndPoints hid;
    hid.SetProtocolType(13);
    RecordingInterpreter interpreter;
    interpreter.SetProtocolEntry(&hid);
    // The request is a GET_DESCRIPTOR to an interface for type 0x22, the HID report descriptor,
    // with four bytes of it returned. It is a class descriptor and not one of the standard device
    // ones.
    auto t = MakeControlTransfer({0x81, 0x06, 0x00, 0x22, 0x00, 0x00, 0x04, 0x00}, {0x05, 0x01, 0x09, 0x02});

    t->DecodeHighLevel(&interpreter, TransferPosition(3), TRUE);
    EXPECT_EQ(t->GetInterpreter(), &interpreter);
    EXPECT_EQ(t->GetStartPosition().GetTransferIndex(), 3);
    ASSERT_NE(t->GetDecodingResult(), nullptr);
    EXPECT_EQ(t->GetDecodingResult()->GetCommand(), CString("command"));
    EXPECT_EQ(interpreter.lastDescriptor, t->GetStandardDescriptor());
    EXPECT_EQ(t->GetDecodedItems().GetSize(), 1);
    EXPECT_EQ(interpreter.packetRuns, 0) << "decoded items exist: nothing decoded again";

    // Decoding with a null interpreter takes the earlier result back, including the decoded items.
    t->DecodeHighLevel(nullptr, TransferPosition(3), FALSE);
    EXPECT_EQ(t->GetDecodingResult(), nullptr);
    EXPECT_EQ(t->GetDecodedItems().GetSize(), 0);

    // Any other decoder decodes the items when they are first asked for.
    CHLDProtocolEndPoints storage;
    storage.SetProtocolType(0);
    interpreter.SetProtocolEntry(&storage);
    auto bulk = MakeControlTransfer({0xA1, 0xFE, 0, 0, 0, 0, 1, 0}, {0});
    bulk->DecodeHighLevel(&interpreter, TransferPosition(4), FALSE);
    // The size is asked for twice on purpose: the first call runs the decoder, and the second must
    // find the kept items, so the run count below is 1 and not 2.
    EXPECT_EQ(bulk->GetDecodedItems().GetSize(), 1);
    EXPECT_EQ(bulk->GetDecodedItems().GetSize(), 1);
    EXPECT_EQ(interpreter.packetRuns, 1);

    // A lone item hands the request to its split.
    CUSBTransfer lone;
    AppendPlain(lone, CUSBTransaction::TypeAsyncIn, {1});
    // The transfer itself stays without an interpreter, and the request travels through the split
    // to the transaction, where it is looked up below.
    lone.DecodeHighLevel(&interpreter, TransferPosition(5), FALSE);
    EXPECT_EQ(lone.GetInterpreter(), nullptr);
    EXPECT_EQ(lone.GetSplitAt(0)->GetTransactionAt(0)->GetInterpreter(), &interpreter);
}

TEST(TransferDecoding, UserDefinedDecodingCopiesTheEngineErrors)
{
    CHLDProtocolEndPoints script;
    script.SetProtocolType(CHLDProtocolEndPoints::kUserDefined);
    CUDDHLDInterpreter interpreter("decoder.asl");
    interpreter.SetProtocolEntry(&script);
    // The interpreter compiled its (missing) script when it was made: the
    // list starts afresh with the decoding's error.
    interpreter.GetEngine()->RemoveAllErrors();
    interpreter.GetEngine()->GetErrorHandler()->AddError(17, 4);

    auto t = MakeControlTransfer({0xC0, 0x01, 0, 0, 0, 0, 0, 0});
    // This older error must disappear: decoding replaces the transfer's list and does not add to
    // it, so the count afterwards is 1 and not 2.
    t->GetErrorHandler().AddError(1, 1);
    t->DecodeHighLevel(&interpreter, TransferPosition(0), TRUE);
    ASSERT_EQ(t->GetErrorHandler().GetNumberOfErrors(), 1);
    EXPECT_EQ(t->GetErrorHandler().GetErrorCode(0), 17u);
    EXPECT_EQ(t->GetErrorHandler().GetErrorLineNumber(0), 4);

    // With an empty engine list a second decoding must clear the transfer's list too, or the old
    // error would stay on a transfer that now decodes well.
    interpreter.GetEngine()->RemoveAllErrors();
    t->DecodeHighLevel(&interpreter, TransferPosition(0), TRUE);
    EXPECT_EQ(t->GetErrorHandler().GetNumberOfErrors(), 0);
}

TEST(TransferDecoding, HighLevelItemPosition)
{
    CUSBTransfer command;
    AppendPlain(command, CUSBTransaction::TypePing);
    AppendPlain(command, CUSBTransaction::TypeAsyncOut, {'U', 'S', 'B', 'C'});
    AppendPlain(command, CUSBTransaction::TypeAsyncOut, {1, 2});
    CTracePosition position;
    command.GetHighLevelItemPosition(position);
    // 31 has the five lowest bits set, so the position names an item below the transfer and not
    // just the transfer itself.
    EXPECT_EQ(position.GetLevelMask(), 31u);
    EXPECT_EQ(position.GetSplitIndex(), 1) << "the first split that is not a PING";

    CUSBTransfer read;
    AppendPlain(read, CUSBTransaction::TypeAsyncIn, {1, 2, 3, 4});
    // The payload begins with "USBS", the signature of a command status wrapper in USB mass
    // storage. It makes this split the one that is named, ahead of the data split before it.
    AppendPlain(read, CUSBTransaction::TypeAsyncIn, {'U', 'S', 'B', 'S', 0, 0, 0, 0});
    read.GetHighLevelItemPosition(position);
    EXPECT_EQ(position.GetSplitIndex(), 1) << "named by the command status wrapper";
    // Without the signature nothing singles out split 1, so the choice falls back to the first
    // split. The same position object is used again, so the old index 1 must be overwritten.
    read.GetSplitAt(1)->GetTransactionAt(0)->GetPacketAt(1)->GetPayload().SetBytes(nullptr, 0);
    read.GetHighLevelItemPosition(position);
    EXPECT_EQ(position.GetSplitIndex(), 0);
}

} // namespace
