// Split completion against USB 2.0's split transaction rules: the hub
// answers every complete-split, and the start-splits of bulk and control
// transfers, with the last packet of the exchange; the periodic start-splits
// carry no answer.
#include "app/viewer/SplitCompletion.h"

#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"

#include <gtest/gtest.h>

#include <string>
#include <memory>
#include <vector>

using viewer::CompleteSplitTransactions;
using viewer::CopyMatchingPackets;
using SplitKind = CUSBSplit::Type;
using SplitTxType = CUSBTransaction::Type;
using SplitPid = CUSBPacket::Pid;

namespace {

// What USB 2.0 says of a split transaction type, written apart from the
// completion's table: start or complete split, whether the transfer is
// periodic (isochronous or interrupt), and the direction.
struct SSplitKind
{
    // A CUSBTransaction::Type value, not a CUSBSplit::Type; the two enums name similar things but
    // are used side by side below.
    int type;
    bool complete;
    bool periodic;
    bool in;
};

// Interrupt IN and isochronous IN start-splits are left out on purpose of the test: a rule that
// rebuilds a type not listed here fails the first test. A new rule therefore needs a row in this
// table as well.
constexpr SSplitKind kKinds[] = {
    {SplitTxType::TypeBulkInSSplit, false, false, true},  {SplitTxType::TypeBulkOutSSplit, false, false, false},
    {SplitTxType::TypeIsoOutSSplit, false, true, false},  {SplitTxType::TypeIntOutSSplit, false, true, false},
    {SplitTxType::TypeSetupSSplit, false, false, false},  {SplitTxType::TypeBulkInCSplit, true, false, true},
    {SplitTxType::TypeBulkOutCSplit, true, false, false}, {SplitTxType::TypeIsoInCSplit, true, true, true},
    {SplitTxType::TypeIntInCSplit, true, true, true},     {SplitTxType::TypeIntOutCSplit, true, true, false},
    {SplitTxType::TypeSetupCSplit, true, false, false},
};

// Gives nullptr for a type the table does not list; the caller must check before using the result.
const SSplitKind* kindOf(int type)
{
    for (const SSplitKind& k : kKinds)
        if (k.type == type)
            return &k;
    return nullptr;
}

bool isHandshake(int pid)
{
    return pid == SplitPid::PidAck || pid == SplitPid::PidNak || pid == SplitPid::PidNyet || pid == SplitPid::PidStall;
}
bool isData(int pid)
{
    return pid == SplitPid::PidData0 || pid == SplitPid::PidData1 || pid == SplitPid::PidData2 || pid == SplitPid::PidMData;
}

// Packet ids in packet order, so one comparison covers the count, the kinds and the sequence.
std::vector<int> pids(const CUSBTransaction& t)
{
    std::vector<int> out;
    for (int i = 0; i < t.GetPacketCount(); ++i)
        out.push_back(t.GetPacketAt(i)->GetPid());
    return out;
}
// Runs parallel to pids(): 1 at an index means the host sent that packet, 0 that the device side
// did.
std::vector<int> hostFlags(const CUSBTransaction& t)
{
    std::vector<int> out;
    for (int i = 0; i < t.GetPacketCount(); ++i)
        out.push_back(t.GetPacketAt(i)->IsHostPacket() ? 1 : 0);
    return out;
}

// A split of a type holding one captured transaction of the given type with
// only the first n packets of its default sequence.
std::unique_ptr<CUSBSplit> splitWith(int splitType, int transactionType, int keep)
{
    auto split = std::make_unique<CUSBSplit>(splitType, FALSE);
    CUSBTransaction captured;
    // TRUE fills in the default packets of the type; with FALSE, as in the isochronous test below,
    // the transaction starts without them.
    captured.SetType(transactionType, TRUE);
    while (captured.GetPacketCount() > keep)
        captured.RemovePacketAt(captured.GetPacketCount() - 1);
    split->SetTransactionAt(0, &captured, TRUE);
    return split;
}

} // namespace

TEST(SplitCompletion, EveryRuleMarksThePacketTheHubAnswersWith)
{
    int count = 0;
    const viewer::SSplitCompletionRule* rules = viewer::SplitCompletionRules(count);
    // An empty table would skip the loop and let the test pass without checking a rule.
    ASSERT_GT(count, 0);
    for (int r = 0; r < count; ++r) {
        const viewer::SSplitCompletionRule& rule = rules[r];
        SCOPED_TRACE(testing::Message() << "rule " << r << ", type " << rule.rebuildAs);
        const SSplitKind* kind = kindOf(rule.rebuildAs);
        // This must be an ASSERT, because kind is dereferenced further down.
        ASSERT_NE(kind, nullptr);
        CUSBTransaction t;
        t.SetType(rule.rebuildAs, TRUE);
        // A short transaction is one with fewer packets than the whole
        // exchange.
        EXPECT_EQ(rule.fullPacketCount, t.GetPacketCount());
        ASSERT_GT(t.GetPacketCount(), 0);
        EXPECT_EQ(t.GetPacketAt(0)->GetPid(), SplitPid::PidSplit);
        // Only a periodic start-split goes unanswered. An interrupt OUT start, for example, has no
        // device packet, while its complete-split does, and so does a bulk OUT start.
        const bool answered = kind->complete || !kind->periodic;
        if (!answered) {
            EXPECT_EQ(rule.devicePacket, viewer::kNoDevicePacket);
            continue;
        }
        // The answer has to be the last packet. Stopping here on a mismatch also keeps a "no
        // device packet" value from being used as an index on the next line.
        ASSERT_EQ(rule.devicePacket, t.GetPacketCount() - 1);
        const int pid = t.GetPacketAt(rule.devicePacket)->GetPid();
        // Only the complete-split of an IN transfer brings data back. A bulk IN start-split is
        // also answered, but with the hub's handshake, so the direction alone does not decide.
        if (kind->complete && kind->in)
            EXPECT_TRUE(isData(pid)) << pid;
        else
            EXPECT_TRUE(isHandshake(pid)) << pid;
    }
}

TEST(SplitCompletion, ShortTransactionsAreRebuiltByTheirSplitsType)
{
    struct SCase
    {
        const char* name;
        int splitType;
        int transactionType;
        int keep;
        int expectedType;  // -1: left as captured
        // Index of the one packet expected from the device side, or -1 if the host sends them all.
        int devicePacket;
    };
    // The number after the transaction type is how many packets survive. A bulk OUT start has
    // four, so keeping 3 loses just the final ACK. A bulk OUT complete cut down to its SPLIT is
    // still rebuilt as a complete-split, because the captured type tells the two apart.
    const SCase cases[] = {
        {"bulk IN start", SplitKind::TypeBulkIn, SplitTxType::TypeBulkInSSplit, 2, SplitTxType::TypeBulkInSSplit, 2},
        {"bulk IN complete", SplitKind::TypeBulkIn, SplitTxType::TypeBulkInCSplit, 2, SplitTxType::TypeBulkInCSplit, 2},
        {"bulk OUT start, hub's ACK missing", SplitKind::TypeBulkOut, SplitTxType::TypeBulkOutSSplit, 3, SplitTxType::TypeBulkOutSSplit, 3},
        {"bulk OUT complete", SplitKind::TypeBulkOut, SplitTxType::TypeBulkOutCSplit, 1, SplitTxType::TypeBulkOutCSplit, 2},
        {"iso IN complete", SplitKind::TypeIsoIn, SplitTxType::TypeIsoInCSplit, 2, SplitTxType::TypeIsoInCSplit, 2},
        {"int OUT start", SplitKind::TypeIntOut, SplitTxType::TypeIntOutSSplit, 2, SplitTxType::TypeIntOutSSplit, -1},
        {"int OUT complete", SplitKind::TypeIntOut, SplitTxType::TypeIntOutCSplit, 2, SplitTxType::TypeIntOutCSplit, 2},
        {"setup start", SplitKind::TypeSetup, SplitTxType::TypeSetupSSplit, 3, SplitTxType::TypeSetupSSplit, 3},
        {"setup complete", SplitKind::TypeSetup, SplitTxType::TypeSetupCSplit, 2, SplitTxType::TypeSetupCSplit, 2},
        // Not short, or not a type the split's rules name: as captured.
        {"bulk IN start, whole", SplitKind::TypeBulkIn, SplitTxType::TypeBulkInSSplit, 3, -1, -1},
        {"bulk IN split holding a bulk OUT start", SplitKind::TypeBulkIn, SplitTxType::TypeBulkOutSSplit, 1, -1, -1},
        {"int IN start", SplitKind::TypeIntIn, SplitTxType::TypeIntInSSplit, 1, -1, -1},
        {"plain wrapper", SplitKind::TypePlain, SplitTxType::TypeBulkInSSplit, 1, -1, -1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto split = splitWith(c.splitType, c.transactionType, c.keep);
        // Taken before the call, since the completion changes the split in place and the old
        // sequence could not be read afterwards.
        const std::vector<int> before = pids(*split->GetTransactionAt(0));
        CompleteSplitTransactions(split.get());
        ASSERT_EQ(split->GetTransactionCount(), 1);
        // Fetched only after the completion, so it refers to whatever transaction the split holds
        // now.
        const CUSBTransaction& t = *split->GetTransactionAt(0);
        if (c.expectedType < 0) {
            EXPECT_EQ(t.GetType(), c.transactionType);
            EXPECT_EQ(pids(t), before);
            continue;
        }
        // The type's own default sequence serves as the expected result, which spares writing out
        // the packets for each case.
        CUSBTransaction full;
        full.SetType(c.expectedType, TRUE);
        EXPECT_EQ(t.GetType(), c.expectedType);
        EXPECT_EQ(pids(t), pids(full));
        // Starts with every packet from the host, then clears the one the hub sends: {1, 1, 0} for
        // a bulk IN start, {1, 1, 1} for an interrupt OUT start.
        std::vector<int> hosts(static_cast<size_t>(full.GetPacketCount()), 1);
        if (c.devicePacket >= 0)
            hosts[static_cast<size_t>(c.devicePacket)] = 0;
        EXPECT_EQ(hostFlags(t), hosts);
    }
}

// A packet count alone would take this transaction for a whole one, so the completion also has to
// look at what the last packet is.
TEST(SplitCompletion, AnInterruptInCompleteSplitEndingWithAHandshakeIsRebuilt)
{
    // SPLIT, IN, NYET: three packets, but no data.
    auto split = std::make_unique<CUSBSplit>(SplitKind::TypeIntIn, FALSE);
    CUSBTransaction captured;
    captured.SetType(SplitTxType::TypeIntInCSplit, TRUE);
    captured.RemovePacketAt(2);
    captured.AddPacket(SplitPid::PidNyet, TRUE);
    // Bookmark comments serve as markers: a packet fresh from the default sequence has none, so a
    // comment found later shows that the captured packet was carried over.
    captured.GetPacketAt(1)->SetBookmarkComment("captured IN");
    split->SetTransactionAt(0, &captured, TRUE);

    CompleteSplitTransactions(split.get());
    const CUSBTransaction& t = *split->GetTransactionAt(0);
    // NYET and the default DATA0 disagree at index 2, so the default wins there and the handshake
    // is gone.
    EXPECT_EQ(pids(t), (std::vector<int>{SplitPid::PidSplit, SplitPid::PidIn, SplitPid::PidData0}));
    EXPECT_EQ(hostFlags(t), (std::vector<int>{1, 1, 0}));
    // The captured IN agrees with the default sequence and is kept.
    EXPECT_EQ(t.GetPacketAt(1)->GetBookmarkComment(), CString("captured IN"));

    // With its data the same transaction is whole and stays.
    auto whole = splitWith(SplitKind::TypeIntIn, SplitTxType::TypeIntInCSplit, 3);
    whole->GetTransactionAt(0)->GetPacketAt(2)->SetBookmarkComment("captured");
    CompleteSplitTransactions(whole.get());
    EXPECT_EQ(whole->GetTransactionAt(0)->GetPacketAt(2)->GetBookmarkComment(), CString("captured"));
}

TEST(SplitCompletion, AShortSetupStartKeepsTheCapturedPacketsThatAgree)
{
    // SPLIT, SETUP, DATA1 captured: DATA1 disagrees with the default DATA0.
    auto split = std::make_unique<CUSBSplit>(SplitKind::TypeSetup, FALSE);
    CUSBTransaction captured;
    captured.SetType(SplitTxType::TypeSetupSSplit, TRUE);
    // The ACK goes first, and then the DATA0 at index 2, so that the appended DATA1 takes exactly
    // that place. Three of four packets remain, which makes the transaction short.
    captured.RemovePacketAt(3);
    captured.GetPacketAt(0)->SetBookmarkComment("captured SPLIT");
    captured.GetPacketAt(1)->SetBookmarkComment("captured");
    captured.RemovePacketAt(2);
    captured.AddPacket(SplitPid::PidData1, TRUE);
    split->SetTransactionAt(0, &captured, TRUE);

    CompleteSplitTransactions(split.get());
    const CUSBTransaction& t = *split->GetTransactionAt(0);
    // A SETUP is followed by DATA0 in USB, so the captured DATA1 is not kept, and the missing ACK
    // is added at the end.
    EXPECT_EQ(pids(t), (std::vector<int>{SplitPid::PidSplit, SplitPid::PidSetup, SplitPid::PidData0, SplitPid::PidAck}));
    EXPECT_EQ(hostFlags(t), (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(t.GetPacketAt(0)->GetBookmarkComment(), CString("captured SPLIT"));
    EXPECT_EQ(t.GetPacketAt(1)->GetBookmarkComment(), CString("captured"));
}

TEST(SplitCompletion, AShortIsoOutSplitHasOnlyItsFirstTransactionRebuilt)
{
    auto split = std::make_unique<CUSBSplit>(SplitKind::TypeIsoOut, FALSE);
    CUSBTransaction first;
    // Neither the type nor the packets say isochronous here: it is an ordinary OUT type holding a
    // lone SPLIT. The type of the enclosing split must decide what it is rebuilt as.
    first.SetType(SplitTxType::TypeAsyncOut, FALSE);
    first.AddPacket(SplitPid::PidSplit, TRUE);
    CUSBTransaction second;
    second.SetType(SplitTxType::TypeIsoOutSSplit, TRUE);
    second.RemovePacketAt(2);
    split->SetTransactionAt(0, &first, TRUE);
    split->SetTransactionAt(1, &second, TRUE);

    CompleteSplitTransactions(split.get());
    ASSERT_EQ(split->GetTransactionCount(), 2);
    EXPECT_EQ(split->GetTransactionAt(0)->GetType(), SplitTxType::TypeIsoOutSSplit);
    EXPECT_EQ(pids(*split->GetTransactionAt(0)), (std::vector<int>{SplitPid::PidSplit, SplitPid::PidOut, SplitPid::PidData0}));
    EXPECT_EQ(hostFlags(*split->GetTransactionAt(0)), (std::vector<int>{1, 1, 1}));
    // The second transaction is short as well, with two of its three packets, and has to stay that
    // way.
    EXPECT_EQ(split->GetTransactionAt(1)->GetPacketCount(), 2);

    CompleteSplitTransactions(nullptr);  // nothing to do
}

// Packets are paired by position. A pair with different pids is skipped without ending the copy,
// and source packets beyond the target's length are dropped.
TEST(SplitCompletion, CopyMatchingPacketsCopiesOnlyWhereThePidsAgree)
{
    CUSBTransaction from;
    from.SetType(SplitTxType::TypeAsyncIn, TRUE);  // IN, DATA0, ACK
    from.AddPacket(SplitPid::PidAck, TRUE);     // beyond the target's packets
    for (int i = 0; i < from.GetPacketCount(); ++i)
        from.GetPacketAt(i)->SetBookmarkComment(std::to_string(i + 1).c_str());
    CUSBTransaction to;
    to.SetType(SplitTxType::TypeAsyncIn, TRUE);
    // Breaks the match in the middle: index 1 is DATA0 in the source and DATA1 here, with matching
    // packets on both sides of it.
    to.GetPacketAt(1)->SetPid(SplitPid::PidData1);
    CopyMatchingPackets(&from, &to);
    ASSERT_EQ(to.GetPacketCount(), 3);
    EXPECT_EQ(to.GetPacketAt(0)->GetBookmarkComment(), CString("1"));
    // Empty because the pair was skipped; the "3" on the next packet shows that the copy went on
    // after the mismatch.
    EXPECT_EQ(to.GetPacketAt(1)->GetBookmarkComment(), CString(""));
    EXPECT_EQ(to.GetPacketAt(2)->GetBookmarkComment(), CString("3"));
    // A null source must be accepted and simply copy nothing.
    CopyMatchingPackets(nullptr, &to);
}
