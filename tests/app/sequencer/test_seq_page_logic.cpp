// The sequencer page's decisions without a window: the item under a caret,
// the choice lists, the keys an item takes, an item's text back into the
// sequencer with its error codes, and the page commands with their limits
// and questions.
#include "app/sequencer/SeqPageLogic.h"
#include "app/sequencer/SeqTextColouring.h"
#include "app/sequencer/StateIndexDlg.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace seqpage;

namespace {

// The State Index dialog answered from a list; records what it proposed.
struct ScriptedIndex : IPageUi
{
    // Taken from the front, one for each question, so the list must be in the order the questions
    // come.
    std::vector<int> answers;
    // Filled before the answer is looked at, so a cancelled question leaves its proposal here too.
    std::vector<int> proposed;
    int AskStateIndex(int proposal) override
    {
        proposed.push_back(proposal);
        // Running out of answers stands for Cancel: AddState gets -1 and adds nothing.
        if (answers.empty())
            return -1;
        // The value is copied out first, because erasing the front element shifts the rest down
        // over it.
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
};

// A page over a sequencer of its own: the default one (State0 goes to
// State1 on pattern 0, State1 sets the trigger) unless changed.
struct Page
{
    // Declared before `logic` because members are built in this order and the page logic is handed
    // the sequencer in its constructor.
    CSequencer sequencer;
    // Raised by the callback given to the page logic. An accepted edit adds one and a refused edit
    // adds nothing, which is how the tests tell that a refusal touched nothing.
    int changes = 0;
    CSeqPageLogic logic;
    // The layout as of the last Relayout(). Offsets into it are stale after an edit, so tests lay
    // out again before they search it.
    CString text;

    // The callback captures `this`, so a Page has to stay where it was built; a copy would count
    // its changes in the first one. Board type 2 has the timers and counters, type 1 has not.
    explicit Page(int boardType = 2) : logic(sequencer, boardType, [this] { ++changes; })
    {
        // The position in this list is the event's code: Name1 is code 0, Name2 is 1 and Name3 is
        // 2, which the condition tests rely on.
        logic.SetPatternNames({"Name1", "Name2", "Name3", "Name4", "Name5", "Name6", "Name7", "Name8"});
        Relayout();
    }
    void Relayout() { text = logic.LayoutText(); }
    // Puts the caret `delta` characters after the n-th occurrence of the
    // needle in the text of the state at index `state`.
    const SCaret& CaretAt(int state, const char* needle, int delta = 0, int occurrence = 0)
    {
        Relayout();
        const CSeqStateText* st = logic.GetStateText(state);
        // Each search starts one past the previous hit, so starting one before the state makes the
        // first search begin exactly at its first character.
        int at = st->GetStart() - 1;
        for (int i = 0; i <= occurrence; ++i) {
            at = text.Find(needle, at + 1);
            EXPECT_GE(at, 0) << needle << " in\n" << text.c_str();
        }
        // Find runs on to the end of the whole text, so a needle that this state lacks could be
        // found in a later one. This check catches that.
        EXPECT_LT(at, st->GetEnd()) << needle;
        // The delta moves the caret into the item: for the needle "State0" with its quotes, 1
        // steps over the opening quote. It is also used to go past a whole needle, to the place
        // right behind it.
        return logic.SetCaret(text, at + delta);
    }
    CString Item() const
    {
        // The caret's range is half open and counts from the start of `text`, so it holds only
        // while `text` is the layout the caret was set with.
        const SCaret& c = logic.GetCaret();
        return text.Mid(c.start, c.end - c.start);
    }
};

// One string shows both the entries and their order, and searching it for "|HNP|" or the like
// finds a whole entry rather than a part of one.
std::string Join(const std::vector<CString>& list)
{
    std::string out;
    for (const CString& entry : list)
        out += std::string(out.empty() ? "" : "|") + entry.c_str();
    return out;
}

// The lists compared with this have no closing 255, although the arrays handed to SetCodes in the
// rendering test end with one.
std::vector<int> Codes(const CSeqEventExpr& expr)
{
    std::vector<int> codes;
    for (int i = 0; i < expr.GetCodeCount(); ++i)
        codes.push_back(expr.GetCode(i));
    return codes;
}

} // namespace

// ---------------------------------------------------------------------------
// Regions

TEST(SeqPageRegions, EachItemOfAStateIsFoundFromTheCaretLine)
{
    Page page;
    CSeqState* one = page.sequencer.GetState(1);
    one->SetAction(CSeqState::SetTimer1, 1);
    one->SetAction(CSeqState::SetCounter2, 1);
    one->SetAction(CSeqState::ExternalBits, 1);
    page.logic.Rebuild();
    page.logic.SetCurrentState(1);
    // The rule goes to the current state, so State1 has to be selected first. It brings a second
    // Any_USB_Event and a second quoted State1 into that state's text, hence occurrence 1 in the
    // last rows below.
    page.logic.AddElseIf();

    struct
    {
        int state;
        const char* needle;
        int delta;
        // Counted from 0 within the state's text, for needles that stand there more than once.
        int occurrence;
        Region region;
        // Which timer or counter the line belongs to: 1 for Timer1's value and unit, 2 for
        // Counter2's value and condition. Items with no such owner give 0, and so do the Set_
        // keywords themselves.
        int unit;
        // Null where the range is not checked. Behind the "{" the range is the state's name, not
        // the brace, so the action place still reports State0.
        const char* item;
    } cases[] = {
        {0, "State0", 2, 0, Region::StateName, 0, "State0"},
        {0, "{", 1, 0, Region::StateActions, 0, "State0"},
        {0, "While", 2, 0, Region::WhileWords, 0, nullptr},
        {0, "Every_Event", 3, 0, Region::CaptureCondition, 0, "Every_Event"},
        {0, "Name1", 0, 0, Region::IfCondition, 0, "Name1"},
        {0, "\"...\"", 2, 0, Region::IfActions, 0, "..."},
        {0, "State1\"", 2, 0, Region::IfTarget, 0, "State1"},
        {0, "Otherwise", 3, 0, Region::None, 0, nullptr},
        {1, "External_Bits", 2, 0, Region::ActionKeyword, 0, "External_Bits"},
        {1, "00000000", 3, 0, Region::ExternalBits, 0, "00000000"},
        {1, "Set_Timer1", 0, 0, Region::ActionKeyword, 0, "Set_Timer1"},
        {1, "16.7", 1, 0, Region::TimerValue, 1, "16.7"},
        {1, "\"ns\"", 1, 0, Region::TimerUnit, 1, "ns"},
        {1, "Set_Counter2", 4, 0, Region::ActionKeyword, 0, "Set_Counter2"},
        {1, "\"0\"", 1, 0, Region::CounterValue, 2, "0"},
        {1, "Count : \"", 9, 0, Region::CounterCondition, 2, nullptr},
        {1, "Else If", 2, 0, Region::ElseIfWords, 0, nullptr},
        {1, "Any_USB_Event", 4, 1, Region::ElseIfCondition, 0, "Any_USB_Event"},
        {1, "\"State1\"", 3, 1, Region::ElseIfTarget, 0, "State1"},
    };
    for (const auto& c : cases) {
        const SCaret& caret = page.CaretAt(c.state, c.needle, c.delta, c.occurrence);
        EXPECT_EQ(caret.region, c.region) << c.needle;
        EXPECT_EQ(caret.unit, c.unit) << c.needle;
        // Placing the caret also selects the state it falls in, so commands that work on the
        // current state follow the caret.
        EXPECT_EQ(page.logic.GetCurrentState(), c.state) << c.needle;
        if (c.item) {
            EXPECT_EQ(page.Item(), c.item) << c.needle;
        }
    }
    // The Else If line finds its rule; the If line has none.
    page.CaretAt(1, "Else If", 2);
    EXPECT_EQ(page.logic.GetElseIfIndex(), 0);
    page.CaretAt(1, "If \"", 0);
    EXPECT_EQ(page.logic.GetElseIfIndex(), -1);
    EXPECT_STREQ(RegionHint(Region::IfTarget), "If \"Event\" [Discard] Then Goto Target_State");
    EXPECT_STREQ(RegionHint(Region::ElseIfWords), "Else If \"Event\" [Discard] Then Goto Target_State");
}

// Offsets beyond the text are accepted: the state found is the last one, index 1 here, but the
// caret gets no region, so there is no item to edit.
TEST(SeqPageRegions, AnOffsetPastEveryStateBelongsToTheLast)
{
    Page page;
    EXPECT_EQ(page.logic.FindStateAt(page.text.GetLength() + 50), 1);
    EXPECT_EQ(page.logic.FindStateAt(0), 0);
    page.logic.SetCaret(page.text, page.text.GetLength() + 10);
    EXPECT_EQ(page.logic.GetCaret().region, Region::None);
}

// ---------------------------------------------------------------------------
// Choices

TEST(SeqPageChoices, EachRegionOffersItsEntries)
{
    Page page;
    page.CaretAt(0, "Name1");
    // The first flag lets the timer and counter events in; with false they are gone from the same
    // list further down.
    const auto condition = page.logic.Choices(true, false, 0);
    // An assertion that ends the test, since the next line steps eight entries into the list.
    ASSERT_GE(condition.size(), 8u);
    EXPECT_EQ(Join({condition.begin(), condition.begin() + 8}),
              "Any_USB_Event|Any_USB_Packet|Timer1_Elapsed|Timer2_Elapsed|Counter1_Zero|Counter2_Zero|Timeout|Name1");
    EXPECT_EQ(Join(page.logic.Choices(false, false, 0)).find("Timer1"), std::string::npos);
    EXPECT_EQ(Join(condition).find("End_Of_Packet"), std::string::npos);
    EXPECT_NE(Join(condition).find("|HNP|Protocol_Error|!|("), std::string::npos);
    EXPECT_EQ(Join(page.logic.Choices(false, true, 0)), "+|*");
    // With 2 as the last argument a closing parenthesis joins the operators; with 0 there is none
    // to offer.
    EXPECT_EQ(Join(page.logic.Choices(false, true, 2)), "+|*|)");

    page.CaretAt(0, "Every_Event", 2);
    // 31 is the length of the expected start: 11 for Every_Event, 12 for Every_Packet, 5 for Name1
    // and three separators.
    EXPECT_EQ(Join(page.logic.Choices(true, false, 0)).substr(0, 31), "Every_Event|Every_Packet|Name1|");

    page.CaretAt(0, "State1\"", 1);
    EXPECT_EQ(Join(page.logic.Choices(true, false, 0)), "State0|State1");
    // Both names have six characters and the width comes out two larger, at 8.
    EXPECT_EQ(page.logic.ChoiceWidth(page.logic.Choices(true, false, 0), false), 8);

    page.CaretAt(0, "\"...\"", 1);
    EXPECT_EQ(Join(page.logic.Choices(true, false, 0)), "Tag_Event|Discard");
    // Only the rule changes here, neither the text nor the caret, so the different list that
    // follows shows that Choices reads the sequencer and not the layout.
    page.sequencer.GetState(0)->GetIfStatement().SetTagEvent(1);
    EXPECT_EQ(Join(page.logic.Choices(true, false, 0)), "<Delete>");

    page.CaretAt(0, "{", 1);
    EXPECT_EQ(Join(page.logic.Choices(true, false, 0)),
              "Set_Trigger|Start_Exerciser|External_Bits|Set_Timer1|Set_Counter1|Set_Timer2|Set_Counter2|"
              "Enable_Timer1|Enable_Counter1|Enable_Timer2|Enable_Counter2");
    // A unit that has one of its actions offers none of them; Start_Exerciser
    // is for State0 alone.
    page.sequencer.GetState(1)->SetAction(CSeqState::SetTimer1, 1);
    page.CaretAt(1, "{", 1);
    // Setting Timer1 uses up the whole of unit 1: Set_Counter1, Enable_Timer1 and Enable_Counter1
    // go as well as Set_Timer1. Set_Trigger is absent because State1 has that action from the
    // start.
    EXPECT_EQ(Join(page.logic.Choices(true, false, 0)),
              "External_Bits|Set_Timer2|Set_Counter2|Enable_Timer2|Enable_Counter2");
    // A collapsed state offers nothing.
    page.logic.GetStateText(1)->ToggleExpanded();
    // The needle is eight characters long, so the caret is right behind the brace, the same place
    // that offered actions while the state was open.
    page.CaretAt(1, "State1 {", 8);
    EXPECT_TRUE(page.logic.Choices(true, false, 0).empty());
}

TEST(SeqPageChoices, ABoardOfTypeOneOffersNoUnitsAndNoOtgEvents)
{
    Page page(1);
    page.CaretAt(0, "Name1");
    const std::string condition = Join(page.logic.Choices(true, false, 0));
    // Searched as parts of the joined list, so "Session" rules out each entry that contains the
    // word.
    for (const char* absent : {"Timer1_Elapsed", "Counter2_Zero", "Timeout", "Session", "SRP", "HNP"})
        EXPECT_EQ(condition.find(absent), std::string::npos) << absent;
    // Proves that the list has entries at all; an empty one would pass the checks above.
    EXPECT_NE(condition.find("Bus_Reset"), std::string::npos);
    page.CaretAt(0, "{", 1);
    EXPECT_EQ(Join(page.logic.Choices(true, false, 0)), "Set_Trigger|Start_Exerciser|External_Bits");

    // Set directly in the sequencer, since the page does not offer the action on this board. The
    // line is laid out all the same and its condition can be edited.
    page.sequencer.GetState(1)->SetAction(CSeqState::SetCounter1, 1);
    // "Count : " and the quote make nine characters, which puts the caret just inside the opening
    // quote.
    page.CaretAt(1, "Count : \"", 9);
    // A counter's condition offers less than a rule's: no Any_USB_Event, no Any_USB_Packet and no
    // "!".
    EXPECT_EQ(Join(page.logic.Choices(true, false, 0)),
              "Name1|Name2|Name3|Name4|Name5|Name6|Name7|Name8|Resume|Bus_Reset|Disconnect|Keep_Alive|"
              "Suspend|Chirp|Connect|Protocol_Error|(");
}

// ---------------------------------------------------------------------------
// Keys

TEST(SeqPageKeys, EachItemTakesItsOwnKeys)
{
    // The code is that of the key, not of the character, so Shift decides what is typed: '1' with
    // Shift is "!".
    auto key = [](int code, bool shift = false, bool keypad = false) { return SKey{code, shift, keypad}; };
    struct
    {
        Region region;
        const char* item;
        // Offset within the item. It decides the editing keys: Back at 0 and Delete at the end are
        // refused, as they would take the quotes around the item.
        int caret;
        // Matters for timer values alone. A value in bit times takes no decimal point, while one
        // in ns or us takes a single one.
        const char* unit;
        SKey key;
        // Two limits depend on length: external bits stop at eight digits, and a timer value at
        // three decimals. For "1.234" a further 5 is refused behind the point (caret 5) but
        // accepted before it (caret 1).
        bool accepted;
    } cases[] = {
        {Region::ExternalBits, "0101", 4, "", key('1'), true},
        {Region::ExternalBits, "0101", 4, "", key('1', false, true), true},
        {Region::ExternalBits, "0101", 4, "", key('2'), false},
        {Region::ExternalBits, "01010101", 8, "", key('0'), false},
        {Region::ExternalBits, "", 0, "", key(SKey::Back), false},
        {Region::ExternalBits, "", 0, "", key(SKey::Delete), false},
        {Region::CounterValue, "12", 2, "", key('7'), true},
        {Region::CounterValue, "12", 2, "", key('.'), false},
        {Region::CounterValue, "12", 2, "", key('A'), false},
        {Region::CounterValue, "12", 0, "", key(SKey::Back), false},
        {Region::CounterValue, "12", 2, "", key(SKey::Delete), false},
        {Region::CounterValue, "12", 2, "", key(SKey::Back), true},
        {Region::TimerValue, "16", 2, "ns", key('.'), true},
        {Region::TimerValue, "16", 2, "ns", key('.', false, true), true},
        {Region::TimerValue, "16.7", 4, "ns", key('.'), false},
        {Region::TimerValue, "16", 2, "HS Bit Time", key('.'), false},
        {Region::TimerValue, "1.234", 5, "us", key('5'), false},
        {Region::TimerValue, "1.23", 4, "us", key('5'), true},
        {Region::TimerValue, "1.234", 1, "us", key('5'), true},
        {Region::IfCondition, "Nam", 3, "", key('E'), true},
        {Region::IfCondition, "Nam", 3, "", key('1', true), true},   // "!"
        {Region::IfCondition, "Nam", 3, "", key('-', true), true},   // "_"
        {Region::IfCondition, "Nam", 3, "", key('2', true), false},  // "@"
        {Region::IfCondition, "Nam", 3, "", key('0', false, true), false},
        {Region::IfCondition, "Nam", 3, "", key('+', false, true), true},
        {Region::IfCondition, "Nam", 0, "", key(SKey::Back), false},  // the quote stays
        {Region::IfCondition, "Nam", 3, "", key(SKey::Delete), false},
        {Region::IfActions, "...", 1, "", key('A'), false},
        {Region::StateName, "State0", 1, "", key('A'), false},
    };
    for (const auto& c : cases) {
        const STyping typing{c.region, c.item, c.caret, c.unit};
        // BOOL is an integer type, so it is turned into a bool before it is compared with the
        // expected one.
        EXPECT_EQ(AcceptKey(typing, c.key) != FALSE, c.accepted)
            << static_cast<int>(c.region) << " '" << c.item << "' key " << c.key.code;
    }
    EXPECT_EQ(TermCharacter(key('9', true)), "(");
    EXPECT_EQ(TermCharacter(key('A')), "a");
}

TEST(SeqPageKeys, ATimerTwoValueTakesItsPointByTimerTwosOwnUnit)
{
    Page page;
    CSeqState* one = page.sequencer.GetState(1);
    one->SetAction(CSeqState::SetTimer1, 1);
    one->SetAction(CSeqState::SetTimer2, 1);
    // Both timers hold the text "20", so nothing but the caret's line can tell which unit applies.
    one->SetTimer(1, "20", "HS Bit Time");
    one->SetTimer(2, "20", "us");
    page.CaretAt(1, "\"20\"", 1, 1);
    ASSERT_EQ(page.logic.GetCaret().region, Region::TimerValue);
    ASSERT_EQ(page.logic.GetCaret().unit, 2);
    // The 2 is the caret's offset in the item, behind "20". The unit is not passed in: TypingFor
    // takes it from the timer the caret is on.
    const STyping typing = page.logic.TypingFor(page.Item(), 2);
    EXPECT_EQ(typing.timerUnit, "us");
    EXPECT_TRUE(AcceptKey(typing, SKey{'.', false, false}));
    page.CaretAt(1, "\"20\"", 1, 0);
    // Same text and same offset, now on Timer1's line: its unit is bit times, so the point is
    // refused.
    EXPECT_FALSE(AcceptKey(page.logic.TypingFor(page.Item(), 2), SKey{'.', false, false}));
}

// ---------------------------------------------------------------------------
// Applying an item

TEST(SeqPageApply, ValuesAreCheckedAgainstTheirRanges)
{
    struct
    {
        const char* needle;
        int delta;
        const char* text;
        // Out of range gives 1002 for a counter and 1003 for a timer, while an empty field gives 0
        // for both and for the external bits. The value of twenty nines does not fit into 64 bits
        // and must still be refused as too large, not wrapped round into the range.
        int error;  // -1: accepted
    } cases[] = {
        {"\"0\"", 1, "300000", 1002},
        {"\"0\"", 1, "262143", -1},
        {"\"0\"", 1, "99999999999999999999", 1002},
        {"\"0\"", 1, "", 0},
        {"16.7", 1, "16.6", 1003},
        {"16.7", 1, "16.7", -1},
        {"16.7", 1, "", 0},
        {"00000000", 1, "101", -1},
        {"00000000", 1, "", 0},
    };
    for (const auto& c : cases) {
        // A new page for each case, so the change count below belongs to one edit.
        Page page;
        CSeqState* one = page.sequencer.GetState(1);
        one->SetAction(CSeqState::SetTimer1, 1);
        one->SetAction(CSeqState::SetCounter1, 1);
        one->SetAction(CSeqState::ExternalBits, 1);
        page.CaretAt(1, c.needle, c.delta);
        const BOOL ok = page.logic.ApplyFieldText(c.text);
        EXPECT_EQ(ok != FALSE, c.error < 0) << c.needle << " " << c.text;
        // The code is read after a refusal only; after success the test makes no demand on it.
        if (c.error >= 0) {
            EXPECT_EQ(page.logic.GetError(), c.error) << c.text;
        }
        EXPECT_EQ(page.changes, ok ? 1 : 0);
    }
    Page page;
    page.sequencer.GetState(1)->SetAction(CSeqState::ExternalBits, 1);
    page.CaretAt(1, "00000000", 1);
    ASSERT_TRUE(page.logic.ApplyFieldText(" 101 "));
    // The spaces around the text are dropped and the digits are read as binary: 101 is 4 + 1 = 5.
    EXPECT_EQ(page.sequencer.GetState(1)->GetExternalBitsValue(), 5);
    EXPECT_EQ(ErrorMessage(1002), "Initial value must be between : 0 - 262143");
    // A code with no message of its own falls back to the general text.
    EXPECT_EQ(ErrorMessage(77), "Error found in your Expression \n \nPlease check your Expression's syntax or semantic");
}

TEST(SeqPageApply, TimerValuesAreJudgedInNanosecondsInEveryUnit)
{
    struct
    {
        const char* value;
        const char* unit;
        // Both ends belong to the range. 71500 ms is exactly the upper end of 71.5 s and passes,
        // while 71500001 us is one microsecond more and fails. An empty value or an unknown unit
        // is out of range too.
        bool inRange;
    } cases[] = {
        {"16.6", "ns", false},       {"16.7", "ns", true},       {"16.66", "ns", false},       {"71.5", "sec", true},
        {"72", "sec", false},        {"71500", "ms", true},      {"71500001", "us", false},
        {"7", "HS Bit Time", false},  // 14.6 ns
        {"8", "HS Bit Time", true},   // 16.67 ns, one tick of the board
        {"1", "FS Bit Time", true},   // 83 ns
        {"858000000", "FS Bit Time", true},  // 71.5 s
        {"858000001", "FS Bit Time", false},
        {"107250000", "LS Bit Time", true},  // 71.5 s
        {"107250001", "LS Bit Time", false},
        {"", "ns", false},           {"12", "days", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimerValueInRange(c.value, c.unit) != FALSE, c.inRange) << c.value << " " << c.unit;

    // A new unit checks the value again.
    Page page;
    CSeqState* one = page.sequencer.GetState(1);
    one->SetAction(CSeqState::SetTimer1, 1);
    // In range as milliseconds but not as seconds, where the limit is 71.5.
    one->SetTimer(1, "72", "ms");
    page.CaretAt(1, "\"ms\"", 1);
    ASSERT_EQ(page.logic.GetCaret().region, Region::TimerUnit);
    // The number is kept and not converted: 72 ms as 0.072 sec would be in range, but 72 sec is
    // not. The refusal leaves the old unit in place.
    EXPECT_FALSE(page.logic.ApplyFieldText("sec"));
    EXPECT_EQ(page.logic.GetError(), 1003);
    EXPECT_EQ(one->GetTimerUnitText(1), "ms");
    EXPECT_TRUE(page.logic.ApplyFieldText("HS Bit Time"));  // 150 ns
    EXPECT_EQ(one->GetTimerUnitText(1), "HS Bit Time");
}

TEST(SeqPageApply, ConditionsConvertOrAreRefusedWithTheirCodes)
{
    struct
    {
        const char* text;
        // A name negated with "!" is one code, 32 above the plain one: Name3 is 2 and !Name3 is
        // 34. Operators and parentheses take a code each in the order written, so Name1+Name2
        // becomes 0, 167, 1.
        std::vector<int> codes;  // empty: refused
        // 1001 is for a timer or counter event combined with another term, 1008 for a negated one,
        // and 0 for text that does not parse. Letter case and outer spaces make no difference.
        int error;
    } cases[] = {
        {"Timer1_Elapsed+Name1", {}, 1001},
        {"Name1*counter2_zero", {}, 1001},
        {"!Timer1_Elapsed", {}, 1008},
        {"timeout", {184}, 0},
        {"Timer2_Elapsed", {181}, 0},
        {"!Name3", {34}, 0},
        {" name2 ", {1}, 0},
        {"bus_reset", {70}, 0},
        {"Any_USB_Packet", {131}, 0},
        {"...", {130}, 0},
        {"Name1+Name2", {0, 167, 1}, 0},
        {"(Name1+Name2)*Protocol_Error", {164, 0, 167, 1, 165, 169, 128}, 0},
        {"Nonsense", {}, 0},
        {"Name1+", {}, 0},
        {"!!Name1", {}, 0},
    };
    for (const auto& c : cases) {
        Page page;
        // Set beforehand so that the check at the end of the loop can see whether the rule's
        // actions were cleared or kept.
        page.sequencer.GetState(0)->GetIfStatement().SetTagEvent(1);
        page.CaretAt(0, "Name1");
        const BOOL ok = page.logic.ApplyFieldText(c.text);
        EXPECT_EQ(ok != FALSE, !c.codes.empty()) << c.text;
        const CSeqStatement& rule = page.sequencer.GetState(0)->GetIfStatement();
        if (ok) {
            EXPECT_EQ(Codes(rule.GetCondition()), c.codes) << c.text;
        } else {
            EXPECT_EQ(page.logic.GetError(), c.error) << c.text;
            // Code 0 is Name1, the condition the default rule starts with.
            EXPECT_EQ(Codes(rule.GetCondition()), std::vector<int>{0}) << c.text;  // unchanged
        }
        // A unit event clears the rule's actions.
        const bool unitEvent = ok && c.codes.size() == 1 && c.codes[0] >= 180;
        EXPECT_EQ(rule.GetTagEvent(), unitEvent ? 0u : 1u) << c.text;
    }
    // A capture condition takes no unit event; Every_Packet is 131.
    Page page;
    page.CaretAt(0, "Every_Event", 1);
    // The same word is accepted as a rule's condition, where it becomes 184.
    EXPECT_FALSE(page.logic.ApplyFieldText("Timeout"));
    EXPECT_EQ(page.logic.GetError(), 0);
    EXPECT_TRUE(page.logic.ApplyFieldText("every_packet"));
    EXPECT_EQ(Codes(page.sequencer.GetState(0)->GetCaptureCondition()), std::vector<int>{131});
}

TEST(SeqPageApply, CounterConditionsCountOneEvent)
{
    struct
    {
        const char* text;
        // A single event passes. Two terms are refused with a code that depends on how they are
        // joined and what they are, and an unfinished expression gives 0.
        int error;  // -1 accepted
    } cases[] = {
        {"Name1", -1},
        {"Bus_Reset", -1},
        {"Name1*Name2", 1004},
        {"Bus_Reset*Protocol_Error", 1005},
        {"Resume+Bus_Reset", 1007},
        {"Name1+", 0},
    };
    for (const auto& c : cases) {
        Page page;
        page.sequencer.GetState(1)->SetAction(CSeqState::SetCounter1, 1);
        page.CaretAt(1, "Count : \"", 9);
        // Ends the test if the caret missed the condition, since a refusal in another region would
        // look like the one expected.
        ASSERT_EQ(page.logic.GetCaret().region, Region::CounterCondition);
        EXPECT_EQ(page.logic.ApplyFieldText(c.text) != FALSE, c.error < 0) << c.text;
        if (c.error >= 0) {
            EXPECT_EQ(page.logic.GetError(), c.error) << c.text;
        }
    }
}

TEST(SeqPageApply, TargetsActionsAndCaptureWords)
{
    Page page;
    // No answers are needed, because states added without a gap in their numbers raise no
    // question.
    ScriptedIndex ui;
    for (int i = 0; i < 4; ++i)
        page.logic.AddState(ui);  // State2 to State5
    // AddState selects the state it adds, so State0 has to be chosen again before it is given the
    // Else If rule.
    page.logic.SetCurrentState(0);
    page.logic.AddElseIf();
    page.CaretAt(0, "\"State0\"", 1);  // the Else If rule's target
    ASSERT_EQ(page.logic.GetCaret().region, Region::ElseIfTarget);
    EXPECT_EQ(Join(page.logic.Choices(true, false, 0)), "State0|State1|State2|State3|State4|State5");
    EXPECT_TRUE(page.logic.ApplyFieldText("State5"));
    // Statement 0 is the first Else If rule; the If rule is kept apart and reached through
    // GetIfStatement().
    EXPECT_EQ(page.sequencer.GetState(0)->GetStatement(0)->GetNextState(), 5);
    // A state that does not exist and an unfinished name are both refused, and the target set
    // before stays.
    EXPECT_FALSE(page.logic.ApplyFieldText("State9"));
    EXPECT_FALSE(page.logic.ApplyFieldText("Stat"));
    EXPECT_EQ(page.sequencer.GetState(0)->GetStatement(0)->GetNextState(), 5);

    page.CaretAt(0, "\"...\"", 1);
    EXPECT_TRUE(page.logic.ApplyFieldText("Discard"));
    EXPECT_EQ(page.sequencer.GetState(0)->GetIfStatement().GetDiscard(), 1u);
    // CaretAt lays the text out again, so the "..." of a rule without actions has given way to the
    // word Discard.
    page.CaretAt(0, "Discard", 1);
    EXPECT_TRUE(page.logic.DeleteField());
    EXPECT_EQ(page.sequencer.GetState(0)->GetIfStatement().GetDiscard(), 0u);

    page.CaretAt(0, "{", 1);
    EXPECT_TRUE(page.logic.ApplyFieldText("External_Bits"));
    EXPECT_TRUE(page.sequencer.GetState(0)->GetAction(CSeqState::ExternalBits));

    // While turns into Stop and back.
    page.CaretAt(0, "While", 1);
    // On these words applying is a switch, not an entry: empty text turns While into Stop here and
    // Stop into While below, whereas an empty value field is an error.
    ASSERT_TRUE(page.logic.ApplyFieldText(""));
    page.Relayout();
    EXPECT_NE(page.text.Find(" Stop Capturing All USB Events {"), -1);
    page.CaretAt(0, "Stop", 1);
    ASSERT_TRUE(page.logic.ApplyFieldText(""));
    page.Relayout();
    EXPECT_EQ(page.text.Find(" Stop Capturing"), -1);
}

// ---------------------------------------------------------------------------
// Rendering

TEST(SeqPageRender, CodesBecomeTheirNames)
{
    Page page;
    struct
    {
        // Closed by 255, which is included in the length passed to SetCodes.
        std::vector<BYTE> codes;
        const char* condition;
        // The capture line differs from a condition in the general codes: 130 alone shows as "..."
        // and is left out inside an expression, so 0, 167, 130 reads "Name1+". Code 131 is
        // Every_Packet here and Any_USB_Packet in a condition. Codes 99 and 200 print nothing in
        // either.
        const char* capture;
    } cases[] = {
        {{255}, "...", "..."},
        {{130, 255}, "Any_USB_Event", "..."},
        {{132, 255}, "", "..."},
        {{131, 255}, "Any_USB_Packet", "Every_Packet"},
        {{166, 2, 167, 34, 255}, "!Name3+!Name3", "!Name3+!Name3"},
        {{164, 70, 169, 128, 165, 255}, "(Bus_Reset*Protocol_Error)", "(Bus_Reset*Protocol_Error)"},
        {{0, 167, 130, 255}, "Name1+Any_USB_Event", "Name1+"},
        {{180, 184, 99, 200, 255}, "Timer1_ElapsedTimeout", "Timer1_ElapsedTimeout"},
    };
    for (const auto& c : cases) {
        CSeqEventExpr expr;
        expr.SetCodes(c.codes.data(), static_cast<int>(c.codes.size()));
        EXPECT_EQ(page.logic.RenderCondition(expr), c.condition);
        EXPECT_EQ(page.logic.RenderCapture(expr), c.capture);
    }
}

// ---------------------------------------------------------------------------
// Commands

TEST(SeqPageCommands, AddStateTakesTheNextNumberOrAsksAcrossAGap)
{
    Page page;
    ScriptedIndex ui;
    EXPECT_EQ(page.logic.AddState(ui), 2);
    EXPECT_TRUE(ui.proposed.empty());
    ASSERT_EQ(page.logic.AddState(ui), 3);  // State3
    page.logic.SetCurrentState(2);
    page.logic.GetStateText(2);
    {
        // Answers the delete question with Yes. The block ends its life before another set of
        // boxes is created below.
        platform::ScriptedMessageBoxes boxes{IDYES};
        page.CaretAt(2, "State2", 1);
        ASSERT_TRUE(page.logic.Delete());
    }
    // States 0, 1 and 3: the dialog proposes 2; 1 is in use, nothing added.
    ui.answers = {1};
    platform::ScriptedMessageBoxes boxes;
    EXPECT_EQ(page.logic.AddState(ui), -1);
    // The proposal is the lowest free number, not the one after the highest.
    EXPECT_EQ(ui.proposed, std::vector<int>{2});
    // A number already in use is turned down silently, without a message box.
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(page.sequencer.GetStateCount(), 3);
    // Cancel adds nothing; 2 goes in at the end.
    EXPECT_EQ(page.logic.AddState(ui), -1);
    // The new state goes to the end of the list, so from here on index and number differ: State2
    // sits at index 3, behind State3.
    ui.answers = {2};
    EXPECT_EQ(page.logic.AddState(ui), 3);
    EXPECT_EQ(page.logic.GetStateText(3)->GetStateName(), "State2");
    EXPECT_EQ(page.logic.GetCurrentState(), 3);

    // The numbers 0 to 3 are complete again, so the loop runs without questions. With no answers
    // left, a question would return -1 and stop the test.
    while (page.sequencer.GetStateCount() < 32)
        ASSERT_GE(page.logic.AddState(ui), 0);
    const int before = page.changes;
    EXPECT_EQ(page.logic.AddState(ui), -1);
    EXPECT_EQ(boxes.Last().text, "Maximum number of available states is 32 ");
    EXPECT_EQ(boxes.Last().caption, "Over Flow");
    EXPECT_EQ(page.sequencer.GetStateCount(), 32);
    EXPECT_EQ(page.changes, before);
}

TEST(SeqPageCommands, AnEleventhElseIfIsRefused)
{
    Page page;
    platform::ScriptedMessageBoxes boxes;
    // A new page starts with State0 current, so the rules land there without a selection.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(page.logic.AddElseIf());
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_FALSE(page.logic.AddElseIf());
    EXPECT_EQ(boxes.Last().text, "You cannot have more than 10 Else If statements per state");
    EXPECT_EQ(boxes.Last().caption, "Else If Over Flow Alert ");
    EXPECT_EQ(page.sequencer.GetState(0)->GetStatementCount(), 10);
    // A new rule stays in its own state.
    EXPECT_EQ(page.sequencer.GetState(0)->GetStatement(9)->GetNextState(), 0);
}

TEST(SeqPageCommands, DeleteKeepsState0AndLinkedStates)
{
    struct
    {
        const char* setup;
        int state;  // index whose name the caret is on
        // 0 where the page refuses with a message and asks nothing, so no answer is set up.
        int answer;
        const char* message;  // "" none
        bool deleted;
    } cases[] = {
        {"", 0, 0, "You cannot delete State0", false},
        {"", 1, 0, "You cannot delete linked states", false},               // State0's If rule goes there
        {"self", 1, IDYES, "You are about to delete State1\n\n Are you sure?", true},  // only its own rule
        {"self", 1, IDNO, "You are about to delete State1\n\n Are you sure?", false},
        {"elseif", 1, 0, "You cannot delete linked states", false},         // another's Else If rule
    };
    for (const auto& c : cases) {
        Page page;
        CSeqState* zero = page.sequencer.GetState(0);
        // Both named setups start here: State0's rule is turned away from State1, which leaves
        // State1 linked by nobody but itself. "elseif" then adds a link from State0 again, this
        // time through an Else If rule.
        if (std::string(c.setup) != "") {
            zero->GetIfStatement().SetNextState(0);
            page.logic.SetCurrentState(1);
            page.logic.AddElseIf();  // State1 to itself
        }
        if (std::string(c.setup) == "elseif") {
            page.logic.SetCurrentState(0);
            page.logic.AddElseIf();
            zero->GetStatement(0)->SetNextState(1);
        }
        platform::ScriptedMessageBoxes boxes;
        if (c.answer)
            boxes.Answer(c.answer);
        page.CaretAt(c.state, c.state ? "State1" : "State0", 2);
        EXPECT_EQ(page.logic.Delete() != FALSE, c.deleted) << c.message;
        // Exactly one box in each case, either the refusal or the question, never one after the
        // other.
        ASSERT_EQ(boxes.Count(), 1u) << c.message;
        EXPECT_EQ(boxes.Last().text, c.message);
        EXPECT_EQ(boxes.Last().caption, "Delete Alert");
        EXPECT_EQ(page.sequencer.GetStateCount(), c.deleted ? 1 : 2) << c.message;
        // The page keeps a text object for each state, and this list must shrink together with the
        // sequencer's.
        EXPECT_EQ(page.logic.GetStateTextCount(), page.sequencer.GetStateCount());
    }
}

TEST(SeqPageCommands, DeletingTheLastStateMakesTheNewLastCurrent)
{
    Page page;
    ScriptedIndex ui;
    page.logic.AddState(ui);
    page.logic.AddState(ui);  // State0 to State3; State0 goes to State1
    platform::ScriptedMessageBoxes boxes{IDYES};
    page.CaretAt(3, "State3", 1);
    ASSERT_TRUE(page.logic.Delete());
    // Index 3 no longer exists, so the selection falls back to 2, and the caret is put on that
    // state's name without being set by the test.
    EXPECT_EQ(page.logic.GetCurrentState(), 2);
    EXPECT_EQ(page.logic.GetCaret().region, Region::StateName);
    // The old layout still contains State3; only a new one can show that it is gone.
    page.Relayout();
    EXPECT_EQ(page.text.Find("State3"), -1);
}

TEST(SeqPageCommands, DeleteAllAsksFirstAndLeavesState0)
{
    Page page;
    ScriptedIndex ui;
    page.logic.AddState(ui);
    // Drops the change counted for the added state, so that the counts below are those of
    // DeleteAll.
    page.changes = 0;
    {
        platform::ScriptedMessageBoxes boxes{IDNO};
        EXPECT_FALSE(page.logic.DeleteAll());
        EXPECT_EQ(boxes.Last().text, "You are about to delete all states\n\n Are you sure?");
        // The mask keeps the button bits and removes others, such as the icon.
        EXPECT_EQ(boxes.Last().type & MB_TYPEMASK, MB_YESNO);
        EXPECT_EQ(page.sequencer.GetStateCount(), 3);
        EXPECT_EQ(page.changes, 0);
    }
    platform::ScriptedMessageBoxes boxes{IDYES};
    EXPECT_TRUE(page.logic.DeleteAll());
    ASSERT_EQ(page.sequencer.GetStateCount(), 1);
    EXPECT_EQ(page.sequencer.GetState(0)->GetNumber(), 0);
    EXPECT_EQ(page.logic.GetStateTextCount(), 1);
    EXPECT_EQ(page.logic.GetCurrentState(), 0);
    // Two states are removed but the change is reported once.
    EXPECT_EQ(page.changes, 1);
}

TEST(SeqPageCommands, ARuleGoingToAMissingStateIsNamed)
{
    Page page;
    EXPECT_EQ(page.logic.FindMissingTarget(), "");
    // Set directly in the sequencer, because the page itself refuses a target that does not exist.
    page.sequencer.GetState(1)->GetIfStatement().SetNextState(7);
    EXPECT_NE(page.logic.FindMissingTarget().Find("The If rule of State1 goes to State7"), -1);
    // Mends the first rule, so that the next message can only come from the Else If rule.
    page.sequencer.GetState(1)->GetIfStatement().SetNextState(1);
    page.logic.SetCurrentState(0);
    page.logic.AddElseIf();
    page.logic.AddElseIf();
    // Statement 1 is named "Else If rule 2", as the message counts from 1.
    page.sequencer.GetState(0)->GetStatement(1)->SetNextState(9);
    EXPECT_NE(page.logic.FindMissingTarget().Find("Else If rule 2 of State0 goes to State9"), -1);
}

TEST(StateIndexText, OkTakesTheLeadingNumberFrom0To31)
{
    struct
    {
        const char* text;
        bool accepted;
        // Text behind the number is ignored, so "7x" gives 7, and text with no number gives 0 and
        // is accepted. A number too large for an int is refused rather than cut down into the
        // range.
        int index;
    } cases[] = {
        {"31", true, 31}, {"0", true, 0},   {"32", false, 0},        {"-1", false, 0},
        {"7x", true, 7},  {"abc", true, 0}, {"99999999999", false, 0}, {" 12", true, 12},
    };
    for (const auto& c : cases) {
        // A value no case expects, so an index left unwritten shows up.
        int index = -5;
        EXPECT_EQ(CStateIndexDlg::Accepts(c.text, index), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ(index, c.index) << c.text;
        }
    }
}

// ---------------------------------------------------------------------------
// Colouring and the characters shown

TEST(SeqPageColouring, EachWordTakesTheStyleOfItsList)
{
    Page page;
    page.sequencer.GetState(1)->SetAction(CSeqState::SetTimer1, 1);
    page.Relayout();
    const std::vector<BYTE> styles = ColourStyles(page.text, page.logic.StateNames());
    // One style for each character; the loop below uses text offsets as indexes into this list.
    ASSERT_EQ(styles.size(), static_cast<size_t>(page.text.GetLength()));
    struct
    {
        const char* needle;
        int delta;
        Style style;
    } cases[] = {
        {"Q State0", 0, StyleMarker},     {"State0 {", 0, StyleStateName}, {"\xBC", 0, StyleMarker},
        {"While", 0, StyleKeyword},       {"Capturing", 0, StyleRuleWord}, {"All USB", 0, StylePlain},
        {"\"Every_Event\"", 0, StyleString}, {"Every_Event", 0, StyleString}, {"If \"", 0, StyleRuleWord},
        {"Otherwise", 0, StyleRuleWord},  {"Set_Timer1", 0, StyleKeyword}, {"\"16.7\"", 1, StyleString},
        {"GOTO", 0, StylePlain},
    };
    for (const auto& c : cases) {
        const int at = page.text.Find(c.needle);
        ASSERT_GE(at, 0) << c.needle;
        EXPECT_EQ(styles[static_cast<size_t>(at + c.delta)], c.style) << c.needle;
    }
    // "Q" is a marker only where a state's first line starts.
    EXPECT_FALSE(IsMarkerAt(CString("If \"Q\" "), 4));
    EXPECT_EQ(StyleLook(StyleKeyword).blue, 250);  // 0xFA0109 is red 9, green 1, blue 250
    EXPECT_EQ(StyleLook(StyleKeyword).red, 9);
}

TEST(SeqPageColouring, AnyBytesSurviveTheWayToTheScreenAndBack)
{
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(83);
    for (int round = 0; round < 200; ++round) {
        CString text;
        const int length = static_cast<int>(random() % 200);
        for (int i = 0; i < length; ++i) {
            // Weighted towards characters the colouring treats specially, such as quotes, line
            // ends and the markers. The last entry covers 1 to 255 and so leaves out the zero
            // byte.
            const char pick[] = {'Q', ' ', '\n', '"', 'a', '1', '\'', static_cast<char>(0xC5), static_cast<char>(0xBC),
                                 static_cast<char>(random() % 255 + 1)};
            text += pick[random() % sizeof(pick)];
        }
        EXPECT_EQ(FromDisplay(ToDisplay(text)), text);
        EXPECT_EQ(ColourStyles(text, {"State0"}).size(), static_cast<size_t>(text.GetLength()));
        // Runs from one before the text to at most one past it, so offsets outside are tried as
        // well. The range returned must still lie within the text, even an empty one.
        for (int offset = -1; offset <= text.GetLength() + 1; offset += 7) {
            const SCaret caret = ClassifyCaret(text, offset);
            EXPECT_LE(0, caret.start);
            EXPECT_LE(caret.start, caret.end);
            EXPECT_LE(caret.end, text.GetLength());
        }
    }
    // Cut-short characters come back as bytes.
    EXPECT_EQ(FromDisplay(std::string("ab\xE2")).GetLength(), 3);
    // An oversized condition is refused, not parsed.
    Page page;
    page.CaretAt(0, "Name1");
    EXPECT_FALSE(page.logic.ApplyFieldText(CString(std::string(5000, '(').c_str()) + "Name1"));
    EXPECT_FALSE(page.logic.ApplyFieldText(CString(std::string(3000, 'x').c_str())));
}
