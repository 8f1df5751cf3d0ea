// The sequencer's operations: building expressions, the code classes, states
// and rules, copies.
#include "app/sequencer/Sequencer.h"
#include "platform/Archive.h"
#include "support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Collects the codes up to and including the end marker, which is why the loop runs to i <=
// GetCodeCount(). A new expression counts one code, so indexes 0 and 1 are read and give {130,
// 255}. The bound of 128 matters for an expression without an end marker, whose count is already
// 128.
std::vector<int> SequencerModelCodes(const CSeqEventExpr& expr)
{
    std::vector<int> codes;
    for (int i = 0; i <= expr.GetCodeCount() && i < 128; ++i)
        codes.push_back(expr.GetCode(i));
    return codes;
}

// One row of the building test: steps makes its calls on a new expression and returns their
// results in call order. The expected codes include the end marker, because SequencerModelCodes
// delivers it too.
struct SBuildCase
{
    const char* what;
    std::function<std::vector<BOOL>(CSeqEventExpr&)> steps;
    std::vector<BOOL> results;
    std::vector<int> codes;
};

TEST(SeqEventExpr, AddAndSetCallsBuildTheirCodes)
{
    // The rows rely on a braced list evaluating its elements from left to right, which fixes the
    // order of the Add calls. The first Add replaces the 130 of a new expression and each later
    // one puts 167 before its operand, so patterns 2 and 5 give 2, 167, 5. A refused call writes
    // nothing: after 16 and -1, bus event 6 is still the first operand, stored as 64 + 6 = 70.
    const SBuildCase cases[] = {
        {"new expression", [](CSeqEventExpr&) { return std::vector<BOOL>{}; }, {}, {130, 255}},
        {"OR of pattern 2, pattern 5 and the protocol error",
         [](CSeqEventExpr& e) { return std::vector<BOOL>{e.AddMnemonic(2), e.AddMnemonic(5), e.AddProtocolError()}; },
         {TRUE, TRUE, TRUE},
         {2, 167, 5, 167, 128, 255}},
        {"capture nothing, then pattern 1",
         [](CSeqEventExpr& e) {
             // The Set call does not move the cursor, so the Add after it writes at the start and
             // replaces 132 instead of joining to it with 167.
             e.SetCode132();
             return std::vector<BOOL>{e.AddMnemonic(1)};
         },
         {TRUE},
         {1, 255}},
        {"bus events: 0 to 15 only",
         [](CSeqEventExpr& e) { return std::vector<BOOL>{e.AddBusEvent(16), e.AddBusEvent(-1), e.AddBusEvent(6)}; },
         {FALSE, FALSE, TRUE},
         {70, 255}},
        {"patterns: 0 to 7 only",
         [](CSeqEventExpr& e) { return std::vector<BOOL>{e.AddMnemonic(8), e.SetMnemonic(-1), e.SetMnemonic(7)}; },
         {FALSE, FALSE, TRUE},
         {7, 255}},
        {"Set bus event: a number beyond the bus-event codes is refused",
         [](CSeqEventExpr& e) { return std::vector<BOOL>{e.SetBusEvent(-1), e.SetBusEvent(192), e.SetBusEvent(29)}; },
         {FALSE, FALSE, TRUE},
         {93, 255}},
        {"a Set call leaves the cursor where the last Add left it",
         [](CSeqEventExpr& e) {
             // The Add stores 0 and moves the cursor on; SetTimeout then overwrites position 0
             // with 184. The second Add continues from the cursor, so 167 and 1 land behind 184.
             // The first result is held in a variable so that SetTimeout can run between the two
             // Adds.
             BOOL added = e.AddMnemonic(0);
             e.SetTimeout();
             return std::vector<BOOL>{added, e.AddMnemonic(1)};
         },
         {TRUE, TRUE},
         {184, 167, 1, 255}},
    };
    for (const SBuildCase& c : cases) {
        CSeqEventExpr expr;
        EXPECT_EQ(c.steps(expr), c.results) << c.what;
        EXPECT_EQ(SequencerModelCodes(expr), c.codes) << c.what;
    }
}

TEST(SeqEventExpr, AddStopsAt127CodesWithTheEndMarkerInPlace)
{
    CSeqEventExpr expr;
    // 64 operands need 63 separators, which makes 127 codes, and the end marker takes the last
    // index, 127. i % 8 keeps each number inside the pattern range; the last operand is 63 % 8 =
    // 7, which index 126 must still hold after the refused calls.
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(expr.AddMnemonic(i % 8)) << i;
    EXPECT_EQ(expr.GetCodeCount(), 127);
    EXPECT_EQ(expr.GetCode(127), 255);
    // A 65th operand would need a 128th code: refused, nothing changes.
    EXPECT_FALSE(expr.AddProtocolError());
    EXPECT_FALSE(expr.AddBusEvent(1));
    EXPECT_EQ(expr.GetCodeCount(), 127);
    EXPECT_EQ(expr.GetCode(126), 7);
    EXPECT_EQ(expr.GetCode(127), 255);
    EXPECT_EQ(expr.GetCursor(), 128u);
}

TEST(SeqEventExpr, EveryByteValueHasOneClass)
{
    for (int code = 0; code < 256; ++code) {
        // 255 is the class of a code that belongs to no other class, while the code 255 itself is
        // the end marker and has class 2. The codes 132 and 184, which SetCode132 and SetTimeout
        // store, also stay in class 255, so class 0 does not cover every code an expression can
        // hold.
        int expected = 255;
        if (code <= 7 || (code >= 32 && code <= 39) || (code >= 64 && code <= 100) || code == 128 || code == 130 ||
            code == 131)
            expected = 0;
        else if ((code >= 164 && code <= 167) || code == 169)
            expected = 1;
        else if (code == 255)
            expected = 2;
        EXPECT_EQ(CSeqEventExpr::ClassifyCode(code), expected) << code;
        EXPECT_EQ(CSeqEventExpr::IsBusEventCode(code), code >= 64 && code <= 100) << code;
    }
}

TEST(SeqEventExpr, BusEventTableKeepsItsOrderAndNumbers)
{
    // The order is part of what is checked, and it does not follow the numbers: Chirp (7) comes
    // after Suspend (15).
    const std::pair<const char*, int> expected[] = {
        {"End_Of_Packet", 1}, {"Bus_Idle", 2}, {"Resume", 4},  {"Bus_Reset", 6}, {"Disconnect", 11}, {"Keep_Alive", 12},
        {"Suspend", 15},      {"Chirp", 7},    {"Session", 3}, {"SRP", 8},       {"Connect", 14},    {"HNP", 29},
    };
    const auto& table = CSeqEventExpr::GetBusEvents();
    // A size mismatch has to end the test here, since the loop below indexes expected by the size
    // of the table.
    ASSERT_EQ(table.size(), std::size(expected));
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_STREQ(table[i].name, expected[i].first);
        EXPECT_EQ(table[i].number, expected[i].second);
    }
    // Numbers inside the bus-event range may have no name. 36 is the highest one, as 64 + 36 = 100
    // is the last bus-event code.
    for (int unnamed : {0, 5, 9, 10, 13, 16, 36})
        EXPECT_EQ(CSeqEventExpr::FindBusEventName(unnamed), nullptr) << unnamed;
}

TEST(SeqEventExpr, CopyTakesTheCodesOnly)
{
    CSeqEventExpr source, target;
    source.AddMnemonic(3);
    source.AddMnemonic(4);
    source.SetWord(9);
    // The source differs from a new expression in its word (9) and in the cursor its two Adds
    // moved, so the checks below show that neither travels with the codes.
    target.CopyFrom(source);
    EXPECT_EQ(SequencerModelCodes(target), (std::vector<int>{3, 167, 4, 255}));
    EXPECT_EQ(target.GetWord(), 1u);
    EXPECT_EQ(target.GetCursor(), 0u);
    EXPECT_TRUE(target.Contains(4));
    EXPECT_FALSE(target.Contains(130)) << "codes after the end marker do not count";
}

// ---------------------------------------------------------------------------
// States and rules

TEST(Sequencer, NewSequencerGoesToState1AtPattern0AndTriggersThere)
{
    CSequencer sequencer;
    // GetState gives nullptr for an index out of range, so the count is asserted before the
    // pointers are used.
    ASSERT_EQ(sequencer.GetStateCount(), 2);
    const CSeqState* first = sequencer.GetState(0);
    const CSeqState* second = sequencer.GetState(1);
    EXPECT_EQ(first->GetNumber(), 0);
    EXPECT_EQ(first->GetIfStatement().GetCondition().GetCode(0), 0);
    EXPECT_EQ(first->GetIfStatement().GetNextState(), 1);
    EXPECT_EQ(first->GetAction(CSeqState::SetTrigger), 0u);
    EXPECT_EQ(second->GetNumber(), 1);
    EXPECT_EQ(second->GetAction(CSeqState::SetTrigger), 1u);
    EXPECT_EQ(second->GetIfStatement().GetNextState(), 1) << "a state's If rule starts in the state itself";
    EXPECT_EQ(second->GetCaptureCondition().GetCode(0), 130);
    EXPECT_EQ(sequencer.GetState(2), nullptr);
    EXPECT_EQ(sequencer.GetState(-1), nullptr);
    EXPECT_EQ(sequencer.GetModeWord(), 1u);
}

TEST(Sequencer, StateNumbersFillTheLowestGap)
{
    CSequencer sequencer;
    EXPECT_EQ(sequencer.GetFreeStateNumber(), 2);
    // RemoveStateAt takes an index, not a state number. Once state 0 is gone, state 1 sits at
    // index 0 and index 1 no longer exists, so the second call is refused.
    ASSERT_TRUE(sequencer.RemoveStateAt(0));
    EXPECT_FALSE(sequencer.RemoveStateAt(1));
    EXPECT_EQ(sequencer.GetFreeStateNumber(), 0);
    EXPECT_EQ(sequencer.AddState()->GetNumber(), 0);
    EXPECT_EQ(sequencer.FindState(0), 1) << "appended after state 1";

    EXPECT_EQ(sequencer.AddStateNumbered(1), nullptr) << "number in use";
    EXPECT_EQ(sequencer.GetStateCount(), 2);
    EXPECT_EQ(sequencer.AddStateNumbered(5)->GetNumber(), 5);
    // The list now holds the numbers 1, 0 and 5 in that order. The lowest unused number is 2,
    // whatever the order and although 5 is the highest in use.
    EXPECT_EQ(sequencer.GetFreeStateNumber(), 2);
    EXPECT_EQ(sequencer.FindState(3), -1);

    sequencer.RemoveAllStates();
    EXPECT_EQ(sequencer.GetStateCount(), 0);
    EXPECT_EQ(sequencer.GetFreeStateNumber(), 0);
}

TEST(Sequencer, AStateTakesTenElseIfRules)
{
    CSeqState state(6);
    // The constant must be 10, as the count below shows. A new rule points back to its own state,
    // here 6, and has 130 as its condition until it is changed.
    for (int i = 0; i < CSeqState::kMaxStatements; ++i) {
        CSeqStatement* rule = state.AddStatement();
        ASSERT_NE(rule, nullptr) << i;
        EXPECT_EQ(rule->GetNextState(), 6);
        EXPECT_EQ(rule->GetCondition().GetCode(0), 130);
    }
    EXPECT_EQ(state.AddStatement(), nullptr);
    EXPECT_EQ(state.GetStatementCount(), 10);
    // Index 10 is one past the last rule. Removing a valid one frees a place, so the next
    // AddStatement succeeds again.
    EXPECT_FALSE(state.RemoveStatementAt(10));
    EXPECT_TRUE(state.RemoveStatementAt(0));
    EXPECT_NE(state.AddStatement(), nullptr);
}

TEST(Sequencer, UsesEventLooksAtCaptureAndEveryRule)
{
    CSeqState state(0);
    // The capture condition and the If rule of a new state both hold 130, so both are changed
    // below before the checks for 2 and 3.
    EXPECT_TRUE(state.UsesEvent(130));
    EXPECT_FALSE(state.UsesEvent(184));
    state.GetCaptureCondition().SetMnemonic(2);
    state.GetIfStatement().GetCondition().SetMnemonic(3);
    state.AddStatement();
    state.AddStatement()->GetCondition().SetTimeout();
    EXPECT_TRUE(state.UsesEvent(184)) << "the second Else If rule";
    EXPECT_TRUE(state.UsesEvent(2));
    EXPECT_TRUE(state.UsesEvent(3));
    // Both counter conditions start with code 0, so this would be true if UsesEvent looked at
    // them.
    EXPECT_FALSE(state.UsesEvent(0)) << "counter conditions do not count";

    CSequencer sequencer;
    EXPECT_FALSE(sequencer.UsesExerciser());
    sequencer.GetState(1)->SetAction(CSeqState::StartExerciser, 1);
    EXPECT_TRUE(sequencer.UsesExerciser());
}

TEST(Sequencer, RuleActionsByNameIgnoreCase)
{
    CSeqStatement rule;
    rule.SetAction("tag_event");
    EXPECT_EQ(rule.GetTagEvent(), 1u);
    rule.SetAction("DISCARD");
    EXPECT_EQ(rule.GetDiscard(), 1u);
    // Names match regardless of case but must match in full: the trailing space makes this a
    // different name, and the tag set above stays.
    rule.ClearAction("Tag_Event ");  // not the name: nothing changes
    rule.SetAction("Set_Trigger");
    EXPECT_EQ(rule.GetTagEvent(), 1u);
    rule.ClearAction("tag_EVENT");
    EXPECT_EQ(rule.GetTagEvent(), 0u);
    EXPECT_EQ(rule.GetDiscard(), 1u);
}

TEST(Sequencer, CounterValueIsTheTextsLeadingInteger)
{
    // Leading blanks are skipped and reading stops at the first character that is no digit; a text
    // without a leading number gives 0. A value too large for a LONG is held at its maximum,
    // 2147483647.
    const std::pair<const char*, LONG> cases[] = {
        {"0", 0}, {"262143", 262143}, {"  42", 42}, {"17abc", 17}, {"", 0}, {"x5", 0}, {"-3", -3},
        {"99999999999", 2147483647},
    };
    for (const auto& [text, value] : cases) {
        CSeqState state(0);
        state.SetCounterText(2, text);
        EXPECT_EQ(state.GetCounterValue(2), value) << text;
        EXPECT_EQ(state.GetCounterValue(5), value) << "any unit but 1 is unit 2";
        EXPECT_EQ(state.GetCounterValue(1), 0);
    }
}

// A state with every field away from its default.
void FillState(CSeqState& state)
{
    // The stop flag is not set here; a test that needs it sets it itself. The two Else If rules
    // added at the end differ, the first by its discard flag and the second by its condition, so a
    // swapped order would show.
    for (int a = 0; a < CSeqState::ActionCount; ++a)
        state.SetAction(static_cast<CSeqState::Action>(a), 1);
    state.SetProgramNumber(4);
    state.SetExternalBitsValue(0x55);
    state.SetCounterText(1, "12");
    state.SetCounterText(2, "34");
    state.SetTimer(1, "5", "us");
    state.SetTimer(2, "6", "ms");
    state.GetCounterCondition(1).SetProtocolError();
    state.GetCounterCondition(2).SetBusEvent(4);
    state.GetCaptureCondition().SetCode132();
    state.GetIfStatement().GetCondition().SetMnemonic(5);
    state.GetIfStatement().SetTagEvent(1);
    state.GetIfStatement().SetNextState(9);
    state.AddStatement()->SetDiscard(1);
    state.AddStatement()->GetCondition().SetTimeout();
}

TEST(Sequencer, CopyFromKeepsNumberVersionAndStopFlag)
{
    CSeqState source(2);
    FillState(source);
    source.SetStopFlag(1);
    CSeqState target(7);
    // Three rules against the two of the source: the copy has to replace the list, not append to
    // it or overwrite only its start.
    target.AddStatement();
    target.AddStatement();
    target.AddStatement();
    target.CopyFrom(source);

    EXPECT_EQ(target.GetNumber(), 7);
    EXPECT_EQ(target.GetStopFlag(), 0u);
    EXPECT_EQ(target.GetVersion(), 2u);
    for (int a = 0; a < CSeqState::ActionCount; ++a)
        EXPECT_EQ(target.GetAction(static_cast<CSeqState::Action>(a)), 1u) << a;
    EXPECT_EQ(target.GetProgramNumber(), 4);
    EXPECT_EQ(target.GetExternalBitsValue(), 0x55);
    EXPECT_EQ(target.GetCounterText(2), "34");
    EXPECT_EQ(target.GetTimerUnitText(2), "ms");
    EXPECT_EQ(target.GetCounterCondition(2).GetCode(0), 68);
    EXPECT_EQ(target.GetCaptureCondition().GetCode(0), 132);
    EXPECT_EQ(target.GetIfStatement().GetNextState(), 9);
    EXPECT_EQ(target.GetIfStatement().GetTagEvent(), 1u);
    ASSERT_EQ(target.GetStatementCount(), 2);
    EXPECT_EQ(target.GetStatement(1)->GetCondition().GetCode(0), 184);

    // The rules are copies: changing the source's leaves the target's.
    source.GetStatement(0)->SetDiscard(0);
    EXPECT_EQ(target.GetStatement(0)->GetDiscard(), 1u);

    // A copy that cleared the target's rules before reading the source's would lose them here,
    // where both are the same object.
    target.CopyFrom(target);
    EXPECT_EQ(target.GetStatementCount(), 2) << "copying a state onto itself keeps its rules";
}

TEST(Sequencer, AssignmentCopiesLabelsAndStatesButNotTheModeWord)
{
    // A source whose mode word is 5, read from a record.
    CSequencer source;
    // The mode word is the first field of the record, a little-endian u32, so changing byte 0
    // turns its 1 into 5. Reading the changed record back replaces the two states the source had.
    const testsupport::Bytes record = testsupport::StoreBytes([&](CArchive& ar) { source.Serialize(ar); });
    testsupport::Bytes five = record;
    five[0] = 5;
    testsupport::LoadBytes(five, [&](CArchive& ar) { source.Serialize(ar); });
    ASSERT_EQ(source.GetModeWord(), 5u);
    source.SetLabel(7, "last");
    // Leaves state 1 alone at index 0; 4 and 5 are appended after it, which gives the order 1, 4,
    // 5 checked in the target.
    source.RemoveStateAt(0);
    FillState(*source.AddStateNumbered(4));
    source.AddStateNumbered(4 + 1);

    CSequencer target;
    target.SetLabel(0, "old");
    target = source;
    EXPECT_EQ(target.GetModeWord(), 1u);
    EXPECT_EQ(target.GetLabel(7), "last");
    // The empty label of the source must overwrite "old"; copying only labels that have text would
    // leave it.
    EXPECT_EQ(target.GetLabel(0), "");
    ASSERT_EQ(target.GetStateCount(), 3);
    EXPECT_EQ(target.GetState(0)->GetNumber(), 1);
    EXPECT_EQ(target.GetState(1)->GetNumber(), 4);
    EXPECT_EQ(target.GetState(2)->GetNumber(), 5);
    EXPECT_EQ(target.GetState(1)->GetStatementCount(), 2);
    EXPECT_EQ(target.GetState(1)->GetIfStatement().GetNextState(), 9);
    // Each sequencer has its own state objects, so changing or removing a state in one cannot
    // reach the other.
    EXPECT_NE(target.GetState(1), source.GetState(1));
}

} // namespace
