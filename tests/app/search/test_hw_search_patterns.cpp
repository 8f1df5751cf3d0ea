// The board search's set-up, built without a board: the packet patterns,
// two-packet pairs and sequencer states a criterion needs, the data
// search's word and patterns, the names of the prepared projects, and the
// "Search.acp" the build leaves behind, read back as a project.
#include "app/capture/SplitsFilterData.h"
#include "app/model/SearchPattern.h"
#include "app/model/USBPacket.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/search/HwSearchDefinitions.h"
#include "app/sequencer/SeqEventExpr.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using E = CSeqEventExpr;

CSearchPattern Criterion(const std::vector<int>& pids, const std::vector<int>& types = {},
                         const std::vector<int>& events = {})
{
    CSearchPattern c;
    c.m_pidSlots.fill(-1);
    c.m_eventSlots.fill(-1);
    c.m_otgSlots.fill(-1);
    c.m_transactionTypeSlots.fill(-1);
    c.m_mnemonicSlots.fill(nullptr);
    c.m_packetErrors.fill(FALSE);
    for (size_t i = 0; i < pids.size(); ++i)
        c.m_pidSlots[i] = pids[i];
    for (size_t i = 0; i < types.size(); ++i)
        c.m_transactionTypeSlots[i] = types[i];
    for (size_t i = 0; i < events.size(); ++i)
        c.m_eventSlots[i] = events[i];
    c.m_bPids = !pids.empty();
    c.m_bTransactionTypes = !types.empty();
    c.m_bEvents = !events.empty();
    return c;
}

// The codes of an expression up to its end marker.
std::vector<int> Codes(const CSeqEventExpr& e)
{
    std::vector<int> out;
    for (int i = 0; i < e.GetCodeCount(); ++i)
        out.push_back(e.GetCode(i));
    return out;
}

// The codes of an OR of operands.
std::vector<int> Or(const std::vector<int>& operands)
{
    std::vector<int> out;
    for (int code : operands) {
        if (!out.empty())
            out.push_back(E::codeOr);
        out.push_back(code);
    }
    return out;
}

struct SPairText
{
    int first, second, state;
    bool operator==(const SPairText&) const = default;
};

std::vector<SPairText> Pairs(const CHwSearchDefinition& d)
{
    std::vector<SPairText> out;
    for (const auto& p : d.GetPairs())
        out.push_back({p.first, p.second, p.state});
    return out;
}

std::vector<std::string> SlotNames(const CHwSearchDefinition& d)
{
    std::vector<std::string> out;
    for (int i = 0; i < d.GetPatternCount(); ++i) {
        const CUSBPacket* p = d.GetMnemonics().GetPattern(i);
        out.push_back(std::to_string(p->GetPid()) + ":" + p->GetName().c_str());
    }
    return out;
}

TEST(HwSearchPatterns, SlotsPairsAndStatesOfCriteria)
{
    struct Case
    {
        const char* what;
        std::vector<int> pids, types;
        bool builds;
        std::vector<std::string> slots;
        std::vector<int> singles;
        std::vector<SPairText> pairs;
        int states;
    } cases[] = {
        {"the same PID twice takes one slot", {9, 9, 3}, {}, true, {"9:", "3:"}, {0, 1}, {}, 1},
        {"nine different PIDs are too many", {1, 2, 3, 4, 5, 6, 7, 9, 10}, {}, false, {}, {}, {}, 1},
        {"eight different PIDs fit", {1, 2, 3, 4, 5, 6, 7, 9}, {}, true,
         {"1:", "2:", "3:", "4:", "5:", "6:", "7:", "9:"}, {0, 1, 2, 3, 4, 5, 6, 7}, {}, 1},
        {"type 1 with type 7 keeps the single TOut only", {}, {1, 7}, true, {"1:TOut"}, {0}, {}, 1},
        {"type 0 with type 6 keeps the pair in state 1", {}, {0, 6}, true, {"9:TIn", "8:BSSplit", "9:Tin"}, {0},
         {{1, 2, 1}}, 2},
        {"TIn after the split of type 17 equals the single TIn", {}, {0, 17}, true, {"9:TIn"}, {0}, {}, 1},
        {"types 0 and 2 give one single", {}, {0, 2}, true, {"9:TIn"}, {0}, {}, 1},
        {"one first packet, two seconds: one state", {}, {13, 14}, true, {"8:BCSplt", "9:Tin", "1:TOut"}, {},
         {{0, 1, 1}, {0, 2, 1}}, 2},
        {"two first packets share their second packet's slot", {}, {6, 8}, true,
         {"8:BSSplit", "9:Tin", "8:IsoSSplt"}, {}, {{0, 1, 1}, {2, 1, 2}}, 3},
        {"Setup after two control splits takes one slot", {}, {12, 19}, true,
         {"8:CtrlSSplt", "13:Setup", "8:SetupCSplt"}, {}, {{0, 1, 1}, {2, 1, 2}}, 3},
        {"types without a pattern add nothing", {}, {5, 20, 21, 22, 23, 28, 31}, true, {}, {}, {}, 1},
        {"pairs beyond eight slots fail", {}, {6, 7, 8, 10, 12, 13, 15}, false, {}, {}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CHwSearchDefinition d{SHwSearchParts{}};
        const CSearchPattern criterion = Criterion(c.pids, c.types);
        EXPECT_EQ(d.BuildPatterns(criterion) != FALSE, c.builds);
        if (!c.builds) {
            EXPECT_STREQ(d.GetError().c_str(), "Required packet count for checked search items\n is more than 8 packet.");
            continue;
        }
        EXPECT_EQ(SlotNames(d), c.slots);
        EXPECT_EQ(d.GetSinglePatterns(), c.singles);
        EXPECT_EQ(Pairs(d), c.pairs);
        EXPECT_EQ(d.GetStateCount(), c.states);
    }
}

TEST(HwSearchPatterns, SplitAndDataPatternsCarryTheirFields)
{
    CHwSearchDefinition d{SHwSearchParts{}};
    ASSERT_TRUE(d.BuildPatterns(Criterion({11}, {16})));
    const CMnemonicSet& set = d.GetMnemonics();
    // The DATA1 pattern cares about its PID only.
    EXPECT_EQ(set.GetPattern(0)->GetPayloadByteCount(), 1024);
    EXPECT_EQ(set.GetPattern(0)->GetPayload().GetHexText().Left(4), CString("XXXX"));
    // The isochronous complete split: ET 1, SC 1, both significant.
    const CUSBPacket* split = set.GetPattern(1);
    EXPECT_EQ(split->GetFieldValue(CUSBPacket::FieldET), 1);
    EXPECT_EQ(split->GetFieldValue(CUSBPacket::FieldSC), 1);
    EXPECT_EQ(split->GetFieldText(CUSBPacket::FieldET, 4).Find('X'), -1);
    EXPECT_EQ(split->GetFieldText(CUSBPacket::FieldSC, 4).Find('X'), -1);
    EXPECT_STREQ(set.GetPattern(2)->GetName().c_str(), "TOut");
}

TEST(HwSearchPatterns, DataSearchWords)
{
    struct Case
    {
        const char* what;
        BOOL dataPattern;
        int mode, op, combination, length;
        DWORD word;
    } cases[] = {
        {"length only, greater than or equal to 64", TRUE, CSearchPattern::MatchLengthOnly, 4, 0, 64, 0x1002C0},
        {"pattern only", TRUE, CSearchPattern::MatchPatternOnly, 4, 0, 1, 0x4001},
        {"pattern and length, And, equal", TRUE, CSearchPattern::MatchPatternAndLength, 1, 0, 2, 0x84C1},
        {"pattern or length, not equal", TRUE, CSearchPattern::MatchPatternAndLength, 2, 1, 3, 0xC341},
        {"length only, less than", TRUE, CSearchPattern::MatchLengthOnly, 5, 0, 8, 0x20140},
        {"length only, less than or equal", TRUE, CSearchPattern::MatchLengthOnly, 6, 0, 8, 0x201C0},
        {"length only, greater than", TRUE, CSearchPattern::MatchLengthOnly, 3, 0, 8, 0x20240},
        {"length only, no condition", TRUE, CSearchPattern::MatchLengthOnly, 0, 0, 8, 0x20040},
        {"data pattern off: the length alone", FALSE, CSearchPattern::MatchLengthOnly, 4, 0, 5, 0x14000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSearchPattern criterion;
        criterion.m_bDataPattern = c.dataPattern;
        criterion.m_nMatchMode = c.mode;
        criterion.m_nCompareOperator = c.op;
        criterion.m_nCombination = c.combination;
        criterion.m_nLength = c.length;
        EXPECT_EQ(CHwSearchDefinition::DataSearchWord(criterion), c.word);
    }
}

TEST(HwSearchPatterns, DataPatternsAreThreeUserPackets)
{
    CHwSearchDefinition d{SHwSearchParts{}};
    CSearchPattern criterion;
    criterion.SetDataPatternBits("1010XXXX00000001");
    ASSERT_TRUE(d.BuildDataPatterns(criterion));
    const CMnemonicSet& set = d.GetMnemonics();
    ASSERT_EQ(d.GetPatternCount(), 3);
    EXPECT_EQ(d.GetSinglePatterns(), std::vector<int>{0});
    const CString first = set.GetPatternBits(0);
    EXPECT_EQ(first.GetLength(), 8 * 1027);
    EXPECT_EQ(first.Left(32), CString("XX00XX111010XXXX00000001XXXXXXXX"));
    EXPECT_EQ(set.GetPatternBits(1), CString("XX00XX11XXXXXXXX1010XXXX00000001"));
    const CString third = set.GetPatternBits(2);
    EXPECT_EQ(third.GetLength(), 8 * 1027);
    EXPECT_EQ(third.Mid(8 * 1026), CString("1010XXXX"));
    // A pattern entered in hexadecimal gives the same bits.
    CSearchPattern hex;
    hex.SetDataPatternHex("AX01");
    ASSERT_TRUE(d.BuildDataPatterns(hex));
    EXPECT_EQ(d.GetMnemonics().GetPatternBits(1), CString("XX00XX11XXXXXXXX1010XXXX00000001"));
}

class SearchProjectBuild : public ::testing::Test
{
protected:
    SHwSearchParts Parts() const
    {
        SHwSearchParts parts;
        parts.userSystemDataDir = temp.Root() + "/";
        parts.systemDataDir = temp.Root() + "/";
        return parts;
    }
    // The project written, read back.
    CAnalAdvCapDoc& Saved()
    {
        saved = std::make_unique<CAnalAdvCapDoc>();
        EXPECT_TRUE(hwsearch::LoadPreparedProject(*saved, temp.Root() + "/Search.acp"));
        return *saved;
    }
    testsupport::TempFolder temp;
    std::unique_ptr<CAnalAdvCapDoc> saved;
};

TEST_F(SearchProjectBuild, StatesAndExpressionsReadBackFromTheProject)
{
    // TIn single, the BSSplit/Tin pair in state 1, bus event 3 and OTG
    // event 20 (outside 0..15, left out).
    CSearchPattern criterion = Criterion({}, {0, 6}, {3});
    criterion.m_otgSlots[0] = 20;
    CHwSearchDefinition d(Parts());
    ASSERT_TRUE(d.BuildPatterns(criterion));
    ASSERT_TRUE(d.BuildSequencerAndProject(criterion));
    const CSequencer& seq = Saved().GetSettings().m_sequencer;
    ASSERT_EQ(seq.GetStateCount(), 2);
    const CSeqState* zero = seq.GetState(0);
    EXPECT_EQ(Codes(zero->GetCaptureCondition()), Or({0, E::codeProtocolError, E::codeFirstBusEvent + 3}));
    EXPECT_NE(zero->GetAction(CSeqState::SetTrigger), 0u);
    EXPECT_EQ(Codes(zero->GetIfStatement().GetCondition()), Or({1}));
    EXPECT_EQ(zero->GetIfStatement().GetNextState(), 1);
    EXPECT_EQ(zero->GetStatementCount(), 0);
    const CSeqState* one = seq.GetState(1);
    EXPECT_EQ(Codes(one->GetCaptureCondition()), Or({2, 0, E::codeFirstBusEvent + 3}));
    EXPECT_EQ(one->GetIfStatement().GetNextState(), 0);
    // The patterns went into the project too.
    EXPECT_STREQ(Saved().GetSettings().m_capturePatterns.GetPattern(1)->GetName().c_str(), "BSSplit");
    // The state with pairs stops, in the definition's own sequencer (the
    // flag is not stored).
    EXPECT_NE(d.GetSequencer().GetState(0)->GetStopFlag(), 0u);
}

TEST_F(SearchProjectBuild, FurtherPairStatesGetRulesOfTheirOwn)
{
    // Two first packets: rule 1 is the If rule, rule 2 an Else If; a first
    // slot shared by two pairs is named once per pair.
    const CSearchPattern criterion = Criterion({}, {13, 6, 14});
    CHwSearchDefinition d(Parts());
    ASSERT_TRUE(d.BuildPatterns(criterion));
    ASSERT_EQ(Pairs(d), (std::vector<SPairText>{{0, 1, 1}, {2, 1, 2}, {0, 3, 1}}));
    ASSERT_TRUE(d.BuildSequencerAndProject(criterion));
    const CSequencer& seq = Saved().GetSettings().m_sequencer;
    ASSERT_EQ(seq.GetStateCount(), 3);
    const CSeqState* zero = seq.GetState(0);
    EXPECT_EQ(Codes(zero->GetCaptureCondition()), Or({E::codeProtocolError}));
    EXPECT_EQ(Codes(zero->GetIfStatement().GetCondition()), Or({0, 0}));
    ASSERT_EQ(zero->GetStatementCount(), 1);
    EXPECT_EQ(Codes(zero->GetStatement(0)->GetCondition()), Or({2}));
    EXPECT_EQ(zero->GetStatement(0)->GetNextState(), 2);
    EXPECT_EQ(Codes(seq.GetState(1)->GetCaptureCondition()), Or({1, 3}));
    EXPECT_EQ(Codes(seq.GetState(2)->GetCaptureCondition()), Or({1}));
}

TEST_F(SearchProjectBuild, AFolderThatCannotTakeTheProjectFailsTheBuild)
{
    SHwSearchParts parts = Parts();
    parts.userSystemDataDir = temp.Root() + "/missing/";
    CHwSearchDefinition d(parts);
    const CSearchPattern criterion = Criterion({9});
    ASSERT_TRUE(d.BuildPatterns(criterion));
    EXPECT_FALSE(d.BuildSequencerAndProject(criterion));
    EXPECT_FALSE(d.GetError().IsEmpty());
}

TEST(HwSearchProjectNames, FilterDigitsAndPrefix)
{
    struct Case
    {
        int nonSplit, naked, nonData, speed;
        const char* name;
    } cases[] = {
        {0, 0, 1, 0, "HSFilter001.acp"}, {0, 0, 1, 1, "Filter001.acp"},  {1, 0, 1, 0, "Filter101.acp"},
        {1, 0, 1, 2, "Filter101.acp"},   {0, 0, 0, 0, "Filter000.acp"},  {0, 1, 0, 0, "HSFilter010.acp"},
        {0, 1, 1, 0, "HSFilter011.acp"}, {1, 1, 1, 0, "Filter111.acp"},  {1, 0, 0, 0, "Filter100.acp"},
        {0, 1, 1, 3, "Filter011.acp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSplitsFilterData filter;
        filter.SetHideNonSplitTransactions(c.nonSplit);
        filter.SetHideNAKedTransactions(c.naked);
        filter.SetHideNonDataPackets(c.nonData);
        EXPECT_STREQ(CHwFilterDefinition::FileNameFor(filter, static_cast<BYTE>(c.speed)).c_str(), c.name);
    }
}

TEST(HwSearchProjectNames, UddAndUldNames)
{
    SHwSearchParts parts;
    parts.systemDataDir = "/data/";
    CString name;
    CUddSearchDefinition udd(parts);
    udd.GetFileName(name);
    EXPECT_STREQ(name.c_str(), "UDD_FS.acp");
    udd.SetFastestSpeed(0);
    udd.GetFileName(name);
    EXPECT_STREQ(name.c_str(), "UDD_HS.acp");
    CUldSearchDefinition uld(parts);
    uld.SetFastestSpeed(0);
    uld.SetDirection(1);
    uld.GetFileName(name);
    EXPECT_STREQ(name.c_str(), "/data/ULD Search/ULD_HS_IN.acp");
    uld.SetFastestSpeed(2);
    uld.SetDirection(0);
    uld.GetFileName(name);
    EXPECT_STREQ(name.c_str(), "/data/ULD Search/ULD_FS_OUT.acp");
}

} // namespace
