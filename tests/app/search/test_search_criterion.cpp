// The search criterion on one page: protocol errors of transactions,
// splits and transfers, mnemonics (packet patterns with don't-care bits),
// and the page test that must not rule out what its summary cannot tell.
#include "app/capture/TraceContentSummary.h"
#include "app/capture/TransferList.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/search/HwSearchLimits.h"
#include "app/search/TraceSearcher.h"
#include "app/sequencer/MnemonicSet.h"
#include "support/TransferFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using testsupport::AppendPlain;
using testsupport::MakeControlTransfer;
using Hit = std::tuple<int, int, int, int>;  // transfer, split, transaction, packet

constexpr int FS = CUSBPacket::SpeedFull;
constexpr int HS = CUSBPacket::SpeedHigh;

// A page of five transfers:
//   0  a clean control read (high speed)
//   1  an IN token nobody answered (full speed): transaction error 37
//   2  a SETUP start/complete split group short of packets: split errors 39, 40, 42
//   3  a control read whose status stage carries data: transfer error 44
//   4  a SETUP to device 5, endpoint 3 (full speed)
class SearchCriterionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::vector<BYTE> getDescriptor = {0x80, 0x06, 0, 1, 0, 0, 18, 0};
        m_list.Add(MakeControlTransfer(getDescriptor, {1, 2, 3, 4}).release());

        CUSBTransfer* alone = m_list.AddNew();
        alone->SetType(CUSBTransfer::TypeNone, FALSE);
        CUSBSplit* split = alone->AppendNewSplit(CUSBSplit::TypePlain, FALSE);
        split->AddTransaction(CUSBTransaction::TypeAsyncIn, FALSE);
        CUSBTransaction* in = split->GetTransactionAt(0);
        in->AddPacket(CUSBPacket::PidIn, TRUE);
        in->SetSpeed(FS);

        CUSBTransfer* group = m_list.AddNew();
        group->SetType(CUSBTransfer::TypeNone, FALSE);
        CUSBSplit* setupSplit = group->AppendNewSplit(6, FALSE);
        for (auto [type, packets] : {std::pair{12, 3}, std::pair{19, 2}, std::pair{4, 2}}) {
            setupSplit->AddTransaction(type, FALSE);
            CUSBTransaction* t = setupSplit->GetTransactionAt(setupSplit->GetTransactionCount() - 1);
            for (int i = 0; i < packets; ++i)
                t->AddPacket(CUSBPacket::PidIn, TRUE);
            t->SetSpeed(HS);
        }

        auto statusWithData = std::make_unique<CUSBTransfer>();
        statusWithData->SetType(CUSBTransfer::TypeControl, FALSE);
        AppendPlain(*statusWithData, CUSBTransaction::TypeSetup, getDescriptor);
        AppendPlain(*statusWithData, CUSBTransaction::TypeAsyncIn, {1, 2, 3, 4});
        AppendPlain(*statusWithData, CUSBTransaction::TypeAsyncOut, {0});
        m_list.Add(statusWithData.release());

        CUSBTransfer* device5 = m_list.AddNew();
        device5->SetType(CUSBTransfer::TypeNone, FALSE);
        CUSBSplit* setup = AppendPlain(*device5, CUSBTransaction::TypeSetup, {0, 9, 1, 0, 0, 0, 0, 0}, FS);
        setup->GetTransactionAt(0)->SetDeviceAddress(5);
        setup->GetTransactionAt(0)->SetEndpoint(3);

        // Captured packets have no don't-care bits.
        for (int t = 0; t < m_list.GetCount(); ++t)
            for (int s = 0; s < m_list.GetAt(t)->GetSplitCount(); ++s)
                for (int x = 0; x < m_list.GetAt(t)->GetSplitAt(s)->GetTransactionCount(); ++x) {
                    CUSBTransaction* transaction = m_list.GetAt(t)->GetSplitAt(s)->GetTransactionAt(x);
                    for (int k = 0; k < transaction->GetPacketCount(); ++k) {
                        CUSBPacket* packet = transaction->GetPacketAt(k);
                        for (int field : {CUSBPacket::FieldCheck, CUSBPacket::FieldAddress, CUSBPacket::FieldEndpoint,
                                          CUSBPacket::FieldFrame, CUSBPacket::FieldCRC5}) {
                            if (!packet->HasField(field))
                                continue;
                            CString bits = packet->GetFieldText(field, 4);
                            bits.Replace('X', '0');
                            packet->SetFieldText(field, bits, 4);
                        }
                    }
                }
    }

    // Every hit of a criterion, walking forward (or backward) over the page.
    std::vector<Hit> Hits(const std::function<void(CSearchPattern&)>& ask, bool forward = true)
    {
        CTraceSearcher searcher;
        CSearchPattern& c = searcher.GetCriterion();
        ask(c);
        c.m_bForward = forward ? TRUE : FALSE;
        c.m_pPage = &m_list;
        CTracePosition at;
        at.SetPage(0);
        at.SetLevelMask(0x1f);
        const int start = forward ? -5 : m_list.GetCount();
        at.SetTransferIndex(start);
        at.SetSplitIndex(forward ? -5 : -1);
        at.SetTransactionIndex(forward ? -5 : -1);
        at.SetPacketIndex(forward ? -5 : -1);
        std::vector<Hit> hits;
        while (searcher.MatchItem(at) && hits.size() < 50)
            hits.emplace_back(at.GetTransferIndex(), at.GetSplitIndex(), at.GetTransactionIndex(), at.GetPacketIndex());
        return hits;
    }

    CTransferList m_list;
};

TEST_F(SearchCriterionTest, ErrorsOfEachLevelAreFoundAtTheirItem)
{
    struct SCase
    {
        const char* what;
        std::function<void(CSearchPattern&)> ask;
        std::vector<Hit> hits;
    };
    const std::vector<SCase> cases = {
        {"transaction error 37", [](CSearchPattern& c) {
             c.m_bTransactionErrors = TRUE;
             c.m_transactionErrors[37 - 32] = TRUE;
         }, {{1, 0, 0, -1}}},
        {"split error 40", [](CSearchPattern& c) {
             c.m_bSplitErrors = TRUE;
             c.m_splitErrors[40 - 39] = TRUE;
         }, {{2, 0, -1, -1}}},
        {"split error 41 occurs nowhere", [](CSearchPattern& c) {
             c.m_bSplitErrors = TRUE;
             c.m_splitErrors[41 - 39] = TRUE;
         }, {}},
        {"transfer error 44", [](CSearchPattern& c) {
             c.m_bTransferErrors = TRUE;
             c.m_transferErrors[44 - 43] = TRUE;
         }, {{3, -1, -1, -1}}},
        {"transfer error 44 with high speed off", [](CSearchPattern& c) {
             c.m_bTransferErrors = TRUE;
             c.m_transferErrors[44 - 43] = TRUE;
             c.m_speeds[0] = FALSE;
         }, {}},
        {"the flags alone, no level selected", [](CSearchPattern& c) {
             c.m_transactionErrors.fill(TRUE);
             c.m_splitErrors.fill(TRUE);
             c.m_transferErrors.fill(TRUE);
         }, {}},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(Hits(c.ask), c.hits) << c.what;
        std::vector<Hit> back = c.hits;
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(Hits(c.ask, false), back) << c.what << " (backward)";
    }
}

TEST_F(SearchCriterionTest, MnemonicsMatchTheirPatternsOutsideDontCareBits)
{
    CMnemonicSet set;
    EXPECT_EQ(set.GetName(0), "Name1");
    EXPECT_EQ(set.GetPatternPid(7), CUSBPacket::PidIn);
    EXPECT_FALSE(set.IsAnyEnabled());
    // Pattern 2: a SETUP token to device 5, any endpoint, any CRC.
    CUSBPacket* pattern = set.GetPattern(2);
    pattern->SetPid(CUSBPacket::PidSetup);
    ASSERT_TRUE(pattern->SetFieldText(CUSBPacket::FieldAddress, "0000101", 4));
    ASSERT_TRUE(pattern->SetFieldText(CUSBPacket::FieldEndpoint, "XXXX", 4));
    ASSERT_TRUE(pattern->SetFieldText(CUSBPacket::FieldCRC5, "XXXXX", 4));
    const CMnemonicSet copy = set;
    EXPECT_TRUE(copy.GetPattern(2)->IsEqual(*pattern)) << "a copied set holds copies of the patterns";

    auto withSlot = [&](const CUSBPacket* p, BOOL selected) {
        return [p, selected](CSearchPattern& c) {
            c.m_bMnemonics = selected;
            c.m_mnemonicSlots[5] = p;
        };
    };
    EXPECT_EQ(Hits(withSlot(pattern, TRUE)), std::vector<Hit>({{4, 0, 0, 0}}));
    EXPECT_TRUE(Hits(withSlot(pattern, FALSE)).empty()) << "slots count only while mnemonics are selected";
    // Device 6 is found nowhere.
    ASSERT_TRUE(pattern->SetFieldText(CUSBPacket::FieldAddress, "0000110", 4));
    EXPECT_TRUE(Hits(withSlot(pattern, TRUE)).empty());
    // Every address: the SETUP tokens of the control transfers too.
    ASSERT_TRUE(pattern->SetFieldText(CUSBPacket::FieldAddress, "XXXXXXX", 4));
    EXPECT_EQ(Hits(withSlot(pattern, TRUE)), std::vector<Hit>({{0, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}}));
    CTraceSearcher searcher;
    EXPECT_FALSE(searcher.MatchMnemonics(nullptr));
}

TEST(SearchPageTest, ASummaryDoesNotRuleOutWhatItCannotTell)
{
    // A page of full-speed IN tokens answered with NAK.
    CTraceContentSummary summary;
    summary.SetPorts(1);
    summary.SetSpeeds(2);
    summary.SetPidMask(1, static_cast<WORD>((1u << CUSBPacket::PidIn) | (1u << CUSBPacket::PidNak)));
    CMnemonicSet set;
    struct SCase
    {
        const char* what;
        std::function<void(CSearchPattern&)> ask;
        BOOL may;
    };
    const std::vector<SCase> cases = {
        {"a PID the page lacks", [](CSearchPattern& c) { c.m_bPids = TRUE; c.m_pidSlots[0] = CUSBPacket::PidStall; }, FALSE},
        {"a mnemonic of a PID the page has", [&](CSearchPattern& c) {
             c.m_bMnemonics = TRUE;
             c.m_mnemonicSlots[0] = set.GetPattern(0);
         }, TRUE},
        {"a mnemonic of a PID the page lacks", [&](CSearchPattern& c) {
             set.GetPattern(1)->SetPid(CUSBPacket::PidSetup);
             c.m_bMnemonics = TRUE;
             c.m_mnemonicSlots[0] = set.GetPattern(1);
         }, FALSE},
        {"transaction errors are not in the summary", [](CSearchPattern& c) {
             c.m_bTransactionErrors = TRUE;
             c.m_transactionErrors[0] = TRUE;
         }, TRUE},
        {"transfer errors are not in the summary", [](CSearchPattern& c) {
             c.m_bTransferErrors = TRUE;
             c.m_transferErrors[1] = TRUE;
         }, TRUE},
    };
    for (const SCase& c : cases) {
        CTraceSearcher searcher;
        c.ask(searcher.GetCriterion());
        EXPECT_EQ(searcher.SummaryMayMatch(summary), c.may) << c.what;
    }
}

TEST(SearchPatternTest, CopiesCarryTheNewFieldsButNotTheLastFoundOffset)
{
    CMnemonicSet set;
    CSearchPattern a;
    a.m_bMnemonics = TRUE;
    a.m_mnemonicSlots[3] = set.GetPattern(3);
    a.m_bSplitErrors = TRUE;
    a.m_splitErrors[2] = TRUE;
    a.m_transferErrors[4] = TRUE;
    a.m_nLastFoundOffset = 7;
    CSearchPattern b;
    b.m_nLastFoundOffset = 2;
    b = a;
    EXPECT_TRUE(b.m_bMnemonics);
    EXPECT_EQ(b.m_mnemonicSlots[3], set.GetPattern(3)) << "the set owns the pattern; the copy points at it";
    EXPECT_TRUE(b.m_bSplitErrors && b.m_splitErrors[2] && b.m_transferErrors[4]);
    EXPECT_TRUE(b.IsOtherLevelErrorSelected());
    EXPECT_EQ(b.m_nLastFoundOffset, 2);
}

TEST(HwSearchLimitsTest, TheDataSearchTakesPatternsThatFitItsUserPackets)
{
    struct SCase
    {
        int bytes;
        BOOL fits;
    };
    for (const SCase& c : {SCase{0, FALSE}, SCase{1, TRUE}, SCase{1024, TRUE}, SCase{1025, TRUE}, SCase{1026, FALSE},
                           SCase{2000, FALSE}}) {
        CSearchPattern criterion;
        if (c.bytes)
            criterion.SetDataPatternHex(CString(std::string(static_cast<size_t>(c.bytes) * 2, 'A').c_str()));
        EXPECT_EQ(hwsearch::FitsDataSearch(criterion), c.fits) << c.bytes;
    }
}

} // namespace
