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
using S = CUSBSplit::Type;
using T = CUSBTransaction::Type;
using P = CUSBPacket::Pid;

namespace {

// What USB 2.0 says of a split transaction type, written apart from the
// completion's table: start or complete split, whether the transfer is
// periodic (isochronous or interrupt), and the direction.
struct SSplitKind
{
    int type;
    bool complete;
    bool periodic;
    bool in;
};

constexpr SSplitKind kKinds[] = {
    {T::TypeBulkInSSplit, false, false, true},  {T::TypeBulkOutSSplit, false, false, false},
    {T::TypeIsoOutSSplit, false, true, false},  {T::TypeIntOutSSplit, false, true, false},
    {T::TypeSetupSSplit, false, false, false},  {T::TypeBulkInCSplit, true, false, true},
    {T::TypeBulkOutCSplit, true, false, false}, {T::TypeIsoInCSplit, true, true, true},
    {T::TypeIntInCSplit, true, true, true},     {T::TypeIntOutCSplit, true, true, false},
    {T::TypeSetupCSplit, true, false, false},
};

const SSplitKind* kindOf(int type)
{
    for (const SSplitKind& k : kKinds)
        if (k.type == type)
            return &k;
    return nullptr;
}

bool isHandshake(int pid)
{
    return pid == P::PidAck || pid == P::PidNak || pid == P::PidNyet || pid == P::PidStall;
}
bool isData(int pid)
{
    return pid == P::PidData0 || pid == P::PidData1 || pid == P::PidData2 || pid == P::PidMData;
}

std::vector<int> pids(const CUSBTransaction& t)
{
    std::vector<int> out;
    for (int i = 0; i < t.GetPacketCount(); ++i)
        out.push_back(t.GetPacketAt(i)->GetPid());
    return out;
}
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
    ASSERT_GT(count, 0);
    for (int r = 0; r < count; ++r) {
        const viewer::SSplitCompletionRule& rule = rules[r];
        SCOPED_TRACE(testing::Message() << "rule " << r << ", type " << rule.rebuildAs);
        const SSplitKind* kind = kindOf(rule.rebuildAs);
        ASSERT_NE(kind, nullptr);
        CUSBTransaction t;
        t.SetType(rule.rebuildAs, TRUE);
        // A short transaction is one with fewer packets than the whole
        // exchange.
        EXPECT_EQ(rule.fullPacketCount, t.GetPacketCount());
        ASSERT_GT(t.GetPacketCount(), 0);
        EXPECT_EQ(t.GetPacketAt(0)->GetPid(), P::PidSplit);
        const bool answered = kind->complete || !kind->periodic;
        if (!answered) {
            EXPECT_EQ(rule.devicePacket, viewer::kNoDevicePacket);
            continue;
        }
        ASSERT_EQ(rule.devicePacket, t.GetPacketCount() - 1);
        const int pid = t.GetPacketAt(rule.devicePacket)->GetPid();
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
        int devicePacket;
    };
    const SCase cases[] = {
        {"bulk IN start", S::TypeBulkIn, T::TypeBulkInSSplit, 2, T::TypeBulkInSSplit, 2},
        {"bulk IN complete", S::TypeBulkIn, T::TypeBulkInCSplit, 2, T::TypeBulkInCSplit, 2},
        {"bulk OUT start, hub's ACK missing", S::TypeBulkOut, T::TypeBulkOutSSplit, 3, T::TypeBulkOutSSplit, 3},
        {"bulk OUT complete", S::TypeBulkOut, T::TypeBulkOutCSplit, 1, T::TypeBulkOutCSplit, 2},
        {"iso IN complete", S::TypeIsoIn, T::TypeIsoInCSplit, 2, T::TypeIsoInCSplit, 2},
        {"int OUT start", S::TypeIntOut, T::TypeIntOutSSplit, 2, T::TypeIntOutSSplit, -1},
        {"int OUT complete", S::TypeIntOut, T::TypeIntOutCSplit, 2, T::TypeIntOutCSplit, 2},
        {"setup start", S::TypeSetup, T::TypeSetupSSplit, 3, T::TypeSetupSSplit, 3},
        {"setup complete", S::TypeSetup, T::TypeSetupCSplit, 2, T::TypeSetupCSplit, 2},
        // Not short, or not a type the split's rules name: as captured.
        {"bulk IN start, whole", S::TypeBulkIn, T::TypeBulkInSSplit, 3, -1, -1},
        {"bulk IN split holding a bulk OUT start", S::TypeBulkIn, T::TypeBulkOutSSplit, 1, -1, -1},
        {"int IN start", S::TypeIntIn, T::TypeIntInSSplit, 1, -1, -1},
        {"plain wrapper", S::TypePlain, T::TypeBulkInSSplit, 1, -1, -1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto split = splitWith(c.splitType, c.transactionType, c.keep);
        const std::vector<int> before = pids(*split->GetTransactionAt(0));
        CompleteSplitTransactions(split.get());
        ASSERT_EQ(split->GetTransactionCount(), 1);
        const CUSBTransaction& t = *split->GetTransactionAt(0);
        if (c.expectedType < 0) {
            EXPECT_EQ(t.GetType(), c.transactionType);
            EXPECT_EQ(pids(t), before);
            continue;
        }
        CUSBTransaction full;
        full.SetType(c.expectedType, TRUE);
        EXPECT_EQ(t.GetType(), c.expectedType);
        EXPECT_EQ(pids(t), pids(full));
        std::vector<int> hosts(static_cast<size_t>(full.GetPacketCount()), 1);
        if (c.devicePacket >= 0)
            hosts[static_cast<size_t>(c.devicePacket)] = 0;
        EXPECT_EQ(hostFlags(t), hosts);
    }
}

TEST(SplitCompletion, AnInterruptInCompleteSplitEndingWithAHandshakeIsRebuilt)
{
    // SPLIT, IN, NYET: three packets, but no data.
    auto split = std::make_unique<CUSBSplit>(S::TypeIntIn, FALSE);
    CUSBTransaction captured;
    captured.SetType(T::TypeIntInCSplit, TRUE);
    captured.RemovePacketAt(2);
    captured.AddPacket(P::PidNyet, TRUE);
    captured.GetPacketAt(1)->SetBookmarkComment("captured IN");
    split->SetTransactionAt(0, &captured, TRUE);

    CompleteSplitTransactions(split.get());
    const CUSBTransaction& t = *split->GetTransactionAt(0);
    EXPECT_EQ(pids(t), (std::vector<int>{P::PidSplit, P::PidIn, P::PidData0}));
    EXPECT_EQ(hostFlags(t), (std::vector<int>{1, 1, 0}));
    // The captured IN agrees with the default sequence and is kept.
    EXPECT_EQ(t.GetPacketAt(1)->GetBookmarkComment(), CString("captured IN"));

    // With its data the same transaction is whole and stays.
    auto whole = splitWith(S::TypeIntIn, T::TypeIntInCSplit, 3);
    whole->GetTransactionAt(0)->GetPacketAt(2)->SetBookmarkComment("captured");
    CompleteSplitTransactions(whole.get());
    EXPECT_EQ(whole->GetTransactionAt(0)->GetPacketAt(2)->GetBookmarkComment(), CString("captured"));
}

TEST(SplitCompletion, AShortSetupStartKeepsTheCapturedPacketsThatAgree)
{
    // SPLIT, SETUP, DATA1 captured: DATA1 disagrees with the default DATA0.
    auto split = std::make_unique<CUSBSplit>(S::TypeSetup, FALSE);
    CUSBTransaction captured;
    captured.SetType(T::TypeSetupSSplit, TRUE);
    captured.RemovePacketAt(3);
    captured.GetPacketAt(0)->SetBookmarkComment("captured SPLIT");
    captured.GetPacketAt(1)->SetBookmarkComment("captured");
    captured.RemovePacketAt(2);
    captured.AddPacket(P::PidData1, TRUE);
    split->SetTransactionAt(0, &captured, TRUE);

    CompleteSplitTransactions(split.get());
    const CUSBTransaction& t = *split->GetTransactionAt(0);
    EXPECT_EQ(pids(t), (std::vector<int>{P::PidSplit, P::PidSetup, P::PidData0, P::PidAck}));
    EXPECT_EQ(hostFlags(t), (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(t.GetPacketAt(0)->GetBookmarkComment(), CString("captured SPLIT"));
    EXPECT_EQ(t.GetPacketAt(1)->GetBookmarkComment(), CString("captured"));
}

TEST(SplitCompletion, AShortIsoOutSplitHasOnlyItsFirstTransactionRebuilt)
{
    auto split = std::make_unique<CUSBSplit>(S::TypeIsoOut, FALSE);
    CUSBTransaction first;
    first.SetType(T::TypeAsyncOut, FALSE);
    first.AddPacket(P::PidSplit, TRUE);
    CUSBTransaction second;
    second.SetType(T::TypeIsoOutSSplit, TRUE);
    second.RemovePacketAt(2);
    split->SetTransactionAt(0, &first, TRUE);
    split->SetTransactionAt(1, &second, TRUE);

    CompleteSplitTransactions(split.get());
    ASSERT_EQ(split->GetTransactionCount(), 2);
    EXPECT_EQ(split->GetTransactionAt(0)->GetType(), T::TypeIsoOutSSplit);
    EXPECT_EQ(pids(*split->GetTransactionAt(0)), (std::vector<int>{P::PidSplit, P::PidOut, P::PidData0}));
    EXPECT_EQ(hostFlags(*split->GetTransactionAt(0)), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(split->GetTransactionAt(1)->GetPacketCount(), 2);

    CompleteSplitTransactions(nullptr);  // nothing to do
}

TEST(SplitCompletion, CopyMatchingPacketsCopiesOnlyWhereThePidsAgree)
{
    CUSBTransaction from;
    from.SetType(T::TypeAsyncIn, TRUE);  // IN, DATA0, ACK
    from.AddPacket(P::PidAck, TRUE);     // beyond the target's packets
    for (int i = 0; i < from.GetPacketCount(); ++i)
        from.GetPacketAt(i)->SetBookmarkComment(std::to_string(i + 1).c_str());
    CUSBTransaction to;
    to.SetType(T::TypeAsyncIn, TRUE);
    to.GetPacketAt(1)->SetPid(P::PidData1);
    CopyMatchingPackets(&from, &to);
    ASSERT_EQ(to.GetPacketCount(), 3);
    EXPECT_EQ(to.GetPacketAt(0)->GetBookmarkComment(), CString("1"));
    EXPECT_EQ(to.GetPacketAt(1)->GetBookmarkComment(), CString(""));
    EXPECT_EQ(to.GetPacketAt(2)->GetBookmarkComment(), CString("3"));
    CopyMatchingPackets(nullptr, &to);
}
