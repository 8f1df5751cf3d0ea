// The sequencer compiler: the event memory of the default sequencer, what a
// capture condition stores and where rules jump, packet variants and their
// suppress mask, the complement of bus events by board type, the block of
// each state, the state and control words, the timer/counter values, the
// counter event words and the timer ticks.
#include "app/sequencer/SeqTermBuilder.h"

#include "SeqImages.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using testsupport::NextState;
using testsupport::SSeqImages;
using testsupport::Stored;
using E = CSeqEventExpr;

// The position of a name is the pattern's number: P3 is pattern 3, code 3 in an expression and bit
// 3 of an event address.
const E::PatternNames& Names()
{
    static const E::PatternNames names = {"P0", "P1", "P2", "P3", "P4", "P5", "P6", "P7"};
    return names;
}

// An expression from its text (pattern names P0 to P7).
void Set(CSeqEventExpr& expr, const char* text)
{
    EXPECT_TRUE(expr.Parse(text, Names())) << text;
}

// An expression from raw codes (end marker included when wanted).
void SetRaw(CSeqEventExpr& expr, const std::vector<BYTE>& codes)
{
    // Among the codes used below, 0 and 1 are the first two patterns, 164 and 165 the parentheses,
    // 166 is '!', 167 an operator between two operands, 180 Timer1_Elapsed, 181 Timer2_Elapsed,
    // 182 Counter1_Zero, 183 Counter2_Zero, 184 Timeout and 255 the end marker.
    expr.SetCodes(codes.data(), static_cast<int>(codes.size()));
}

// A sequencer of one state, number 0, whose If rule stays in it.
std::unique_ptr<CSequencer> OneState()
{
    auto sequencer = std::make_unique<CSequencer>();
    sequencer->RemoveAllStates();
    sequencer->AddState();
    return sequencer;
}

// Splits an event address of 13 bits: bits 0 to 7 tell which patterns match, bits 8 to 11 hold the
// bus-event number and bit 12 marks a protocol error. 0x601 gives 6, a Bus_Reset address with bit
// 0 set.
int BusOf(int address)
{
    return (address >> 8) & 15;
}

// The bus-event numbers of the addresses of a block where pred holds.
std::set<int> BusNumbersWhere(const SSeqImages& images, int block, const std::function<bool(BYTE)>& pred)
{
    // A number is reported as soon as one of its 512 addresses qualifies, so partial coverage does
    // not show; a test that needs full coverage has to count the entries as well.
    std::set<int> numbers;
    for (int a = 0; a < CSequencerEventRam::kBlockEntries; ++a)
        if (pred(images.Entry(block, a)))
            numbers.insert(BusOf(a));
    return numbers;
}

TEST(SeqCompiler, DefaultSequencer)
{
    CSequencer sequencer;
    SSeqImages images;
    images.Compile(sequencer);

    // State 0: a packet that matches pattern 0, as itself or as a packet
    // variant (bus-event numbers 1, 5, 9, 13), goes to state 1; every event
    // is stored.
    const std::set<int> packetNumbers = {0, 1, 5, 9, 13};
    for (int a = 0; a < CSequencerEventRam::kBlockEntries; ++a) {
        // Bit 0 of the address is pattern 0. An entry holds the store flag in bit 0, tag in bit 1,
        // discard in bit 2 and the next state from bit 3 on, so a stored jump to state 1 is 0x09
        // and a stored stay in state 0 is 0x01.
        const bool jumps = (a & 1) && packetNumbers.count(BusOf(a));
        ASSERT_EQ(images.Entry(0, a), (jumps ? 0x08 : 0x00) | CSequencerEventRam::kStore) << a;
        ASSERT_EQ(images.Entry(1, a), 0x08 | CSequencerEventRam::kStore) << a;
    }
    // The cleared value is the block's own number in the next-state field, 2 << 3, so an unused
    // state leads to itself.
    EXPECT_EQ(images.Entry(2, 0), 0x10);  // blocks of no state stay as cleared
    EXPECT_EQ(SSeqImages::Word(images.states, 0), 0u);
    EXPECT_EQ(SSeqImages::Word(images.states, 1), CSequencerStateRam::kTrigger);
    EXPECT_EQ(images.events.GetUsedBytes(), 2 * 8192);
    // This table is filled for all 32 states however few exist, while the event memory ends with
    // the last block in use.
    EXPECT_EQ(images.states.GetUsedBytes(), 32 * 4);
    for (const CHwRam* table : {&images.unit1, &images.unit2, &images.control}) {
        EXPECT_EQ(table->GetUsedBytes(), 32 * 4);
        for (int k = 0; k < 32; ++k)
            EXPECT_EQ(SSeqImages::Word(*table, k), 0u);
    }
}

// What a capture condition stores, and where an If rule with the same
// condition jumps: the same addresses; conditions the event memory cannot
// hold store nothing and jump nowhere.
TEST(SeqCompiler, ConditionsStoreAndJumpOnTheirEvents)
{
    struct SCase
    {
        const char* what;
        std::function<void(CSeqEventExpr&)> set;
        // Counted out of the 8192 addresses of a block. A bus-event number owns 512 of them, eight
        // pattern bits and the error bit being free. "P0+P1" misses the quarter where neither
        // matches, 512 - 128 = 384, and a packet term applies to number 0 and the four variant
        // numbers, hence the factor 5.
        int addresses;
    };
    // A packet term covers 256 addresses with bus-event number 0 for each
    // fixed address bit less, and as many at each of four packet variants.
    const SCase cases[] = {
        {"every event", [](CSeqEventExpr& e) { e.SetAnyEvent(); }, 8192},
        {"capture nothing (132)", [](CSeqEventExpr& e) { e.SetCode132(); }, 0},
        {"every packet", [](CSeqEventExpr& e) { Set(e, "Any_USB_Packet"); }, 5 * 512},
        {"protocol error", [](CSeqEventExpr& e) { Set(e, "Protocol_Error"); }, 5 * 256},
        {"pattern 0", [](CSeqEventExpr& e) { Set(e, "P0"); }, 5 * 256},
        {"not pattern 0: the other packets", [](CSeqEventExpr& e) { Set(e, "!P0"); }, 5 * 256},
        {"pattern 0 and pattern 1", [](CSeqEventExpr& e) { Set(e, "P0*P1"); }, 5 * 128},
        {"pattern 0 or pattern 1", [](CSeqEventExpr& e) { Set(e, "P0+P1"); }, 5 * 384},
        {"a bus event", [](CSeqEventExpr& e) { Set(e, "Bus_Reset"); }, 512},
        {"a bus event and a pattern exclude each other", [](CSeqEventExpr& e) { Set(e, "Bus_Reset*P0"); }, 0},
        {"timeout", [](CSeqEventExpr& e) { e.SetTimeout(); }, 0},
        {"timer 1", [](CSeqEventExpr& e) { SetRaw(e, {180, 255}); }, 0},
        {"a timer code inside", [](CSeqEventExpr& e) { SetRaw(e, {0, 167, 181, 255}); }, 0},
        {"no protocol error (129)", [](CSeqEventExpr& e) { SetRaw(e, {129, 255}); }, 0},
        {"an unused code", [](CSeqEventExpr& e) { SetRaw(e, {0, 167, 50, 255}); }, 0},
        {"a group left open", [](CSeqEventExpr& e) { SetRaw(e, {164, 0, 167, 1, 255}); }, 0},
        {"a group closed twice", [](CSeqEventExpr& e) { SetRaw(e, {0, 165, 167, 1, 255}); }, 0},
        {"a ')' before its '('", [](CSeqEventExpr& e) { SetRaw(e, {165, 0, 164, 255}); }, 0},
        {"an operator without its operand", [](CSeqEventExpr& e) { SetRaw(e, {0, 167, 255}); }, 0},
        {"'!' without its operand", [](CSeqEventExpr& e) { SetRaw(e, {166, 255}); }, 0},
        {"operands without an operator", [](CSeqEventExpr& e) { SetRaw(e, {0, 1, 255}); }, 0},
        {"no codes", [](CSeqEventExpr& e) { SetRaw(e, {255}); }, 0},
        {"no end marker", [](CSeqEventExpr& e) { SetRaw(e, std::vector<BYTE>(128, 0)); }, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto sequencer = OneState();
        CSeqState& state = *sequencer->GetState(0);
        c.set(state.GetCaptureCondition());
        c.set(state.GetIfStatement().GetCondition());
        // State 1 does not exist in this sequencer; the jump is compiled all the same and, unlike
        // a stay in state 0, it shows in the entry.
        state.GetIfStatement().SetNextState(1);
        state.GetIfStatement().SetTagEvent(1);
        SSeqImages images;
        images.Compile(*sequencer);

        int stored = 0;
        for (int a = 0; a < CSequencerEventRam::kBlockEntries; ++a) {
            const BYTE entry = images.Entry(0, a);
            stored += Stored(entry);
            // Each stored event jumps to state 1, tagged; the others stay.
            ASSERT_EQ(entry, Stored(entry) ? 0x0B : 0x00) << a;
        }
        EXPECT_EQ(stored, c.addresses);
        EXPECT_EQ(images.events.GetUsedBytes(), 8192);
    }
}

TEST(SeqCompiler, SuppressMaskKeepsPacketsFromTheirVariants)
{
    struct SCase
    {
        // Bit 0 takes away number 9, bit 1 number 1 and bit 2 both 5 and 13; number 0, the packet
        // itself, stays under each mask. The higher bits have no effect, so 0xF8 equals 0x00.
        BYTE mask;
        std::set<int> numbers;
    };
    const SCase cases[] = {
        {0x00, {0, 1, 5, 9, 13}}, {0x01, {0, 1, 5, 13}}, {0x02, {0, 5, 9, 13}},
        {0x04, {0, 1, 9}},        {0x07, {0}},           {0xF8, {0, 1, 5, 9, 13}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mask));
        auto sequencer = OneState();
        Set(sequencer->GetState(0)->GetCaptureCondition(), "P0");
        SSeqImages images;
        images.Compile(*sequencer, 3, c.mask);
        EXPECT_EQ(BusNumbersWhere(images, 0, Stored), c.numbers);
    }
}

// The complement of a bus event is every packet and the other bus events of
// a list without End_Of_Packet, and without the on-the-go events below
// board type 2.
TEST(SeqCompiler, ComplementOfABusEventByBoardType)
{
    struct SCase
    {
        const char* text;
        int boardType;
        // 1, 5, 9 and 13 are missing throughout because the mask below suppresses the packet
        // variants, and 10 because End_Of_Packet is left out of the list. Below board type 2 the
        // numbers 3 and 8 go too. "!End_Of_Packet" therefore gives the full list.
        std::set<int> numbers;
    };
    const SCase cases[] = {
        {"!Bus_Reset", 2, {0, 2, 3, 4, 7, 8, 11, 12, 14, 15}},
        {"!Bus_Reset", 1, {0, 2, 4, 7, 11, 12, 14, 15}},
        {"!End_Of_Packet", 3, {0, 2, 3, 4, 6, 7, 8, 11, 12, 14, 15}},
        {"!Session", 3, {0, 2, 4, 6, 7, 8, 11, 12, 14, 15}},
        {"!HNP", 0, {0, 2, 4, 6, 7, 11, 12, 15}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " on board type " + std::to_string(c.boardType));
        auto sequencer = OneState();
        Set(sequencer->GetState(0)->GetCaptureCondition(), c.text);
        SSeqImages images;
        images.Compile(*sequencer, c.boardType, 0x07);  // no packet variants
        EXPECT_EQ(BusNumbersWhere(images, 0, Stored), c.numbers);
        // Every event of those numbers, every packet among them.
        int stored = 0;
        // The set above shows a number once one address is stored; the count shows that all 512 of
        // each are.
        for (int a = 0; a < CSequencerEventRam::kBlockEntries; ++a)
            stored += Stored(images.Entry(0, a));
        EXPECT_EQ(stored, static_cast<int>(c.numbers.size()) * 512);
    }
}

TEST(SeqCompiler, IfRuleWinsOverElseIfRulesAndTheFirstElseIfOverLaterOnes)
{
    auto sequencer = OneState();
    CSeqState& state = *sequencer->GetState(0);
    Set(state.GetIfStatement().GetCondition(), "P0");
    state.GetIfStatement().SetNextState(1);
    state.GetIfStatement().SetTagEvent(1);
    CSeqStatement& first = *state.AddStatement();
    Set(first.GetCondition(), "P1");
    first.SetNextState(2);
    first.SetDiscard(1);
    CSeqStatement& second = *state.AddStatement();
    Set(second.GetCondition(), "P1+P2");
    second.SetNextState(35);  // cut to five bits: 3
    second.SetTagEvent(1);
    second.SetDiscard(1);
    CSeqStatement& timed = *state.AddStatement();  // never in the event memory
    timed.GetCondition().SetTimeout();
    timed.SetNextState(4);
    // With nothing captured the store bit stays clear, and the entries show the rules alone.
    state.GetCaptureCondition().SetCode132();

    SSeqImages images;
    images.Compile(*sequencer, 3, 0x07);
    struct SCase
    {
        // The low eight address bits, with bus-event number 0. 0x06 has patterns 1 and 2, so both
        // Else If rules hold and the first gives 2 << 3 | 0x04 = 0x14; 0x07 adds pattern 0 and the
        // If rule gives 1 << 3 | 0x02 = 0x0A.
        int patterns;
        BYTE entry;
    };
    const SCase cases[] = {
        {0x01, 0x0A}, {0x03, 0x0A}, {0x07, 0x0A},  // If: state 1, tagged
        {0x02, 0x14}, {0x06, 0x14},                // first Else If: state 2, discarded
        {0x04, 0x1E},                              // second Else If: state 3, tagged and discarded
        {0x08, 0x00}, {0x00, 0x00},                // no rule: stay, nothing stored
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(images.Entry(0, c.patterns), c.entry) << c.patterns;
        EXPECT_EQ(images.Entry(0, 0x1000 | c.patterns), c.entry) << c.patterns;  // with a protocol error
    }
    EXPECT_EQ(images.Entry(0, 0x600 | 0x01), 0x00);  // a bus event is no packet
}

TEST(SeqCompiler, StatesGoToTheBlockOfTheirNumber)
{
    // States 0, 3 and 40 (the editor leaves gaps; a number beyond the 32
    // blocks has none): state 0 jumps to state 3 on pattern 0.
    CSequencer sequencer;
    sequencer.RemoveStateAt(1);
    CSeqState& three = *sequencer.AddStateNumbered(3);
    three.SetAction(CSeqState::SetTrigger, 1);
    three.GetCaptureCondition().SetCode132();
    sequencer.AddStateNumbered(40)->SetAction(CSeqState::SetTrigger, 1);
    sequencer.GetState(0)->GetIfStatement().SetNextState(3);

    SSeqImages images;
    images.Compile(sequencer);
    EXPECT_EQ(images.Entry(0, 0x01), 0x19);  // stored, to state 3
    EXPECT_EQ(images.Entry(3, 0x01), 0x18);  // state 3 stays, stores nothing
    EXPECT_EQ(images.Entry(1, 0x01), 0x08);  // no state 1: as cleared
    EXPECT_EQ(SSeqImages::Word(images.states, 3), CSequencerStateRam::kTrigger);
    EXPECT_EQ(SSeqImages::Word(images.states, 1), 0u);
    // The highest block in use is 3, so blocks 0 to 3 count, the gaps included; state 40 adds
    // nothing.
    EXPECT_EQ(images.events.GetUsedBytes(), 4 * 8192);

    CSeqCompiler compiler(3);
    compiler.SetSequencer(&sequencer);
    // GetBlock and CompileStateWord take the index of a state, not its number: index 1 is state 3,
    // and index 2 is state 40, which gets block -1 and an empty word although its trigger is set.
    EXPECT_EQ(compiler.GetBlock(0), 0);
    EXPECT_EQ(compiler.GetBlock(1), 3);
    EXPECT_EQ(compiler.GetBlock(2), -1);
    EXPECT_EQ(compiler.CompileStateWord(1), CSequencerStateRam::kTrigger);
    EXPECT_EQ(compiler.CompileStateWord(2), 0u);
}

TEST(SeqCompiler, StateWord)
{
    struct SCase
    {
        const char* what;
        std::function<void(CSeqState&)> set;
        // Bit 0 is trigger, bit 1 stop, bit 2 the exerciser start, bits 3 to 5 its program, bit 6
        // the external bits with their value from bit 7. Bit 20 marks a Timeout rule, with tag in
        // bit 21, discard in bit 22 and the next state from bit 23.
        DWORD word;
    };
    const SCase cases[] = {
        {"nothing", [](CSeqState&) {}, 0},
        {"trigger, stop, exerciser program 13 (three bits: 5)",
         [](CSeqState& s) {
             s.SetAction(CSeqState::SetTrigger, 1);
             s.SetStopFlag(1);
             // The flag value 7 gives the single bit 2 and does not spill into the program field.
             // Program 13 is 0b1101, of which the low three bits, 5, remain.
             s.SetAction(CSeqState::StartExerciser, 7);
             s.SetProgramNumber(13);
         },
         0x1 | 0x2 | 0x4 | 5 << 3},
        {"external bits: the value decides, not the flag",
         [](CSeqState& s) {
             s.SetExternalBitsValue(0xA5);
             s.SetAction(CSeqState::ExternalBits, 0);
         },
         1u << 6 | 0xA5u << 7},
        {"external bits flag without a value", [](CSeqState& s) { s.SetAction(CSeqState::ExternalBits, 1); }, 0},
        {"an Else If Timeout rule",
         [](CSeqState& s) {
             CSeqStatement& rule = *s.AddStatement();
             rule.GetCondition().SetTimeout();
             rule.SetNextState(6);
             rule.SetDiscard(1);
         },
         1u << 20 | 1u << 22 | 6u << 23},
        {"the last of two Else If Timeout rules",
         [](CSeqState& s) {
             // The second rule carries neither tag nor discard, so the expected word proves that
             // it replaces the first one whole; merging the two would leave bits 21 and 22 set and
             // a next state of 6 | 9 = 15.
             for (BYTE next : {6, 9}) {
                 CSeqStatement& rule = *s.AddStatement();
                 rule.GetCondition().SetTimeout();
                 rule.SetNextState(next);
                 rule.SetTagEvent(next == 6);
                 rule.SetDiscard(next == 6);
             }
         },
         1u << 20 | 9u << 23},
        {"the If Timeout rule over an Else If one",
         [](CSeqState& s) {
             CSeqStatement& rule = *s.AddStatement();
             rule.GetCondition().SetTimeout();
             rule.SetNextState(6);
             rule.SetDiscard(1);
             // The If rule is set up after the Else If rule and still wins; nothing of the other
             // is mixed in, so bit 22 stays clear.
             s.GetIfStatement().GetCondition().SetTimeout();
             s.GetIfStatement().SetNextState(33);  // five bits: 1
             s.GetIfStatement().SetTagEvent(1);
         },
         1u << 20 | 1u << 21 | 1u << 23},
        {"a rule with Timeout not first",
         [](CSeqState& s) { SetRaw(s.GetIfStatement().GetCondition(), {0, 167, 184, 255}); },
         0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto sequencer = OneState();
        c.set(*sequencer->GetState(0));
        SSeqImages images;
        images.Compile(*sequencer);
        EXPECT_EQ(SSeqImages::Word(images.states, 0), c.word);
    }
}

TEST(SeqCompiler, ControlWord)
{
    struct SCase
    {
        const char* what;
        std::function<void(CSeqState&)> set;
        // Unit 1 has the low 16 bits and unit 2 the high 16, laid out alike. Bits 0 to 3 are the
        // mode: bits 1 and 3 for a running unit, bit 0 for a timer, bit 2 for setting rather than
        // enabling. Bits 4 to 8 hold the next state, bit 9 tag, bit 10 discard, and bit 11 marks a
        // rule on a unit that runs.
        DWORD word;
    };
    // Adds an Else If rule on a single code. The cases capture this lambda by reference, so it has
    // to be declared before them and outlive the loop.
    auto rule = [](CSeqState& s, BYTE code, BYTE next, DWORD tag, DWORD discard) {
        CSeqStatement& r = *s.AddStatement();
        r.GetCondition().SetSingleEvent(code);
        r.SetNextState(next);
        r.SetTagEvent(tag);
        r.SetDiscard(discard);
    };
    const SCase cases[] = {
        {"enable timer 1", [](CSeqState& s) { s.SetAction(CSeqState::EnableTimer1, 1); }, 0b1011},
        {"enable counter 1", [](CSeqState& s) { s.SetAction(CSeqState::EnableCounter1, 1); }, 0b1010},
        {"set timer 1", [](CSeqState& s) { s.SetAction(CSeqState::SetTimer1, 1); }, 0b1111},
        {"set counter 1", [](CSeqState& s) { s.SetAction(CSeqState::SetCounter1, 1); }, 0b1110},
        {"enabling goes before setting",
         [](CSeqState& s) {
             // Setting asks for a timer and enabling for a counter; the result 0b1010 is the
             // enabled counter, with no trace of the timer's bits 0 and 2.
             s.SetAction(CSeqState::SetTimer1, 1);
             s.SetAction(CSeqState::EnableCounter1, 1);
         },
         0b1010},
        {"unit 2", [](CSeqState& s) { s.SetAction(CSeqState::SetCounter2, 1); }, 0b1110u << 16},
        {"Timer1_Elapsed in a state that runs no unit",
         [&](CSeqState& s) { rule(s, 180, 5, 1, 0); },
         5u << 4 | 1u << 9},
        {"Counter1_Zero in a state that enables timer 1",
         [&](CSeqState& s) {
             s.SetAction(CSeqState::EnableTimer1, 1);
             rule(s, 182, 7, 0, 1);
         },
         0b1011 | 7u << 4 | 1u << 10 | 1u << 11},
        {"Timer2_Elapsed and Counter2_Zero: the If rule wins, then the last Else If",
         [&](CSeqState& s) {
             s.SetAction(CSeqState::SetTimer2, 1);
             rule(s, 181, 3, 1, 1);
             rule(s, 183, 4, 0, 0);
             // The If rule gives next state 34 & 31 = 2 with tag only. The Else If rules asked for
             // states 3 and 4, and the first also for discard, but bit 10 stays clear since the
             // rules are not merged.
             s.GetIfStatement().GetCondition().SetSingleEvent(183);
             s.GetIfStatement().SetNextState(34);  // five bits: 2
             s.GetIfStatement().SetTagEvent(1);
         },
         (0b1111u | 2u << 4 | 1u << 9 | 1u << 11) << 16},
        {"both units",
         [&](CSeqState& s) {
             s.SetAction(CSeqState::SetCounter1, 1);
             s.SetAction(CSeqState::EnableTimer2, 1);
             rule(s, 182, 1, 0, 0);
             rule(s, 181, 2, 0, 0);
         },
         0b1110 | 1u << 4 | 1u << 11 | (0b1011u | 2u << 4 | 1u << 11) << 16},
        {"Timeout and event rules leave the unit fields alone", [&](CSeqState& s) { rule(s, 184, 5, 1, 1); }, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto sequencer = OneState();
        c.set(*sequencer->GetState(0));
        SSeqImages images;
        images.Compile(*sequencer);
        EXPECT_EQ(SSeqImages::Word(images.control, 0), c.word);
        EXPECT_EQ(SSeqImages::Word(images.control, 1), 0u);
    }
}

TEST(SeqCompiler, UnitValues)
{
    struct SCase
    {
        const char* what;
        std::function<void(CSeqState&)> set;
        // For a counter, the initial value sits in bits 14 to 31 and the event word below it; for
        // a timer the whole word is the tick count.
        DWORD unit1;
        DWORD unit2;
    };
    const SCase cases[] = {
        {"nothing set", [](CSeqState&) {}, 0, 0},
        {"timers (the value without Set_Timer counts for nothing)",
         [](CSeqState& s) {
             s.SetAction(CSeqState::SetTimer1, 1);
             s.SetTimer(1, "71", "sec");
             s.SetTimer(2, "1", "us");
         },
         4261704681u, 0},
        {"counter: initial value above the event word",
         [](CSeqState& s) {
             s.SetAction(CSeqState::SetCounter2, 1);
             s.SetCounterText(2, "1000");
             Set(s.GetCounterCondition(2), "Protocol_Error*P2");
         },
         0, 1000u << 14 | 0x3004},
        {"timer before counter",
         [](CSeqState& s) {
             s.SetAction(CSeqState::SetTimer1, 1);
             s.SetAction(CSeqState::SetCounter1, 1);
             s.SetCounterText(1, "5");
         },
         1, 0},
        {"a condition that cannot be counted counts nothing",
         [](CSeqState& s) {
             s.SetAction(CSeqState::SetCounter1, 1);
             // 262143 is 2^18 - 1, the most the field holds. It is kept even though the condition
             // fails and leaves the event bits zero.
             s.SetCounterText(1, "262143");
             Set(s.GetCounterCondition(1), "P0*P1");
         },
         262143u << 14, 0},
        {"an initial value beyond 18 bits is cut",
         [](CSeqState& s) {
             s.SetAction(CSeqState::SetCounter1, 1);
             // 262145 is 2^18 + 1, so 1 is left. The low 0x1 is the default counter condition,
             // pattern 0.
             s.SetCounterText(1, "262145");
         },
         1u << 14 | 0x1, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto sequencer = OneState();
        c.set(*sequencer->GetState(0));
        SSeqImages images;
        images.Compile(*sequencer);
        EXPECT_EQ(SSeqImages::Word(images.unit1, 0), c.unit1);
        EXPECT_EQ(SSeqImages::Word(images.unit2, 0), c.unit2);
    }
}

TEST(SeqTermBuilder, CounterEventWords)
{
    struct SCase
    {
        const char* text;
        BOOL result;
        // Bits 0 to 7 are the patterns, bits 8 to 11 the bus-event number, bit 12 the protocol
        // error; bit 13 says that pattern and error must come together. Without it they are
        // alternatives, as in Any_USB_Packet, 0x10FF. Two patterns can be joined by '+' alone, so
        // "P0*P1" fails.
        DWORD word;  // or the error code
    };
    const SCase cases[] = {
        {"P3", TRUE, 0x0008},
        {"P0+P1", TRUE, 0x0003},
        {"!P5", TRUE, 0x0020},  // "!" means nothing to a counter
        {"Bus_Reset", TRUE, 0x0600},
        {"HNP", TRUE, 0x0E00},  // the number its event address carries
        {"Protocol_Error", TRUE, 0x1000},
        {"Any_USB_Packet", TRUE, 0x10FF},
        {"Protocol_Error*P2", TRUE, 0x3004},
        {"P2*Protocol_Error", TRUE, 0x3004},
        {"(P0+P1)*Protocol_Error", TRUE, 0x3003},
        {"P0*Protocol_Error+P1*Protocol_Error", TRUE, 0x3003},
        {"Bus_Reset+Resume", FALSE, 1007},
        {"Bus_Reset*Resume", FALSE, 1007},
        {"P0*P1", FALSE, 1004},
        {"Bus_Reset*P1", FALSE, 1004},
        {"End_Of_Packet*Protocol_Error", FALSE, 1005},
        {"Protocol_Error*End_Of_Packet", FALSE, 1005},
        {"P0+(P1*Protocol_Error)", FALSE, 1006},
        {"P1*Protocol_Error+P0", FALSE, 1006},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        CSeqEventExpr expr;
        Set(expr, c.text);
        // A value that no case expects, so a failing call can be shown to leave word untouched.
        DWORD word = 0xDEAD;
        int error = -1;
        EXPECT_EQ(CSeqTermBuilder::BuildCounterEvent(expr, word, error), c.result);
        EXPECT_EQ(c.result ? word : static_cast<DWORD>(error), c.word);
        if (!c.result) {
            EXPECT_EQ(word, 0xDEADu);
        }
    }

    // Raw codes. The lists with 132 and 180 are complete expressions, but capture nothing and a
    // timer are no events to count, and they give the same error as the broken ones.
    const std::vector<std::vector<BYTE>> malformed = {
        {255}, {164, 0, 255}, {0, 165, 255}, {0, 167, 255}, {0, 1, 255}, {132, 255}, {180, 255},
        std::vector<BYTE>(128, 0),
    };
    for (const std::vector<BYTE>& codes : malformed) {
        CSeqEventExpr expr;
        SetRaw(expr, codes);
        DWORD word = 0;
        int error = -1;
        EXPECT_FALSE(CSeqTermBuilder::BuildCounterEvent(expr, word, error)) << codes.size();
        EXPECT_EQ(error, CSeqTermBuilder::errMalformed);
    }
}

// Ticks of 16.66 ns: the value text read to the nearest double, times the
// unit's factor as a double, cut toward zero (the expected values were
// worked out so in IEEE double arithmetic).
TEST(SeqState, TimerTicks)
{
    struct SCase
    {
        const char* value;
        const char* unit;
        // 16.7 ns is 1.002 ticks and gives 1. Twelve FS bit times, 1 us at 12 Mbit/s, are 60.02
        // ticks and give 60, where 12.9 uncut would give 64. 71.5 sec still fits below 2^32; 100
        // sec, about 6.0e9 ticks, is held at the maximum. Negative or unreadable numbers and
        // unknown units give 0.
        DWORD ticks;
    };
    const SCase cases[] = {
        {"16.7", "ns", 1},
        {"16.66", "ns", 1},
        {"33.32", "ns", 2},
        {"49.98", "ns", 2},  // 2.9999999999999996
        {"999.9", "ns", 60},
        {"1000", "ns", 60},
        {"1", "us", 60},
        {"1.5", "us", 90},
        {" +1.5", "us", 90},
        {"0.1", "ms", 6002},
        {"2.5", "ms", 150060},
        {"50", "ms", 3001200},
        {"1e-3", "sec", 60024},
        {"0.3", "sec", 18007202},
        {"71", "sec", 4261704681u},
        {"71.5", "sec", 4291716686u},
        {"100", "HS Bit Time", 12},
        {"7", "HS Bit Time", 0},
        {"12.9", "FS Bit Time", 60},  // bit times are whole numbers
        {"3", "LS Bit Time", 120},
        {"100", "sec", 0xFFFFFFFFu},  // beyond the timer's 32 bits
        {"-5", "us", 0},
        {"abc", "ns", 0},
        {"1", "Sec", 0},  // units are compared exactly
        {"1", "", 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " " + c.unit);
        CSeqState state(0);
        state.SetTimer(1, c.value, c.unit);
        state.SetTimer(2, c.value, c.unit);
        EXPECT_EQ(state.GetTimerTicks(1), c.ticks);
        EXPECT_EQ(state.GetTimerTicks(2), c.ticks);
    }
    CSeqState state(0);
    state.SetTimer(2, "1", "ms");
    EXPECT_EQ(state.GetTimerTicks(1), 1u);  // the default 16.7 ns
    EXPECT_EQ(state.GetTimerTicks(2), 60024u);
}

} // namespace
