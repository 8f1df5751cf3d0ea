// The sequencer as text: expressions to text and back, the state text with
// its marker bytes to the byte, and the ranges the editor finds rules by.
#include "app/sequencer/SeqStateText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The index is the event code: "C" sits at 2, so code 2 prints as C and code 34 is the miss of C
// (34 - 32).
const CSeqEventExpr::PatternNames kLetters = {"A", "B", "C", "D", "E", "F", "G", "H"};

// Lists the codes up to and including the 255 that ends them, so a test compares the end mark too.
// GetCodeCount leaves the end mark out, hence the <=; the bound of 128 keeps a full expression
// (127 codes plus 255) inside the buffer.
std::vector<int> SeqTextCodes(const CSeqEventExpr& expr)
{
    std::vector<int> codes;
    for (int i = 0; i <= expr.GetCodeCount() && i < 128; ++i)
        codes.push_back(expr.GetCode(i));
    return codes;
}

// ---------------------------------------------------------------------------
// Expression text

TEST(SeqExprText, ToStringRunsTheNamesTogether)
{
    struct
    {
        // The 255 belongs to the row. In {255, 1, 255} the text stops at the first 255, so the 1
        // behind it prints nothing.
        std::vector<BYTE> codes;
        const char* text;
    } cases[] = {
        {{2, 167, 70, 255}, "C+Bus_Reset"},
        {{164, 0, 167, 1, 165, 169, 128, 255}, "(A+B)*Protocol_Error"},
        {{166, 7, 255}, "!H"},
        {{130, 255}, "Any_USB_Event"},
        {{131, 255}, "Any_USB_Packet"},
        {{180, 181, 182, 183, 184, 255}, "Timer1_ElapsedTimer2_ElapsedCounter1_ZeroCounter2_ZeroTimeout"},
        {{65, 66, 68, 70, 75, 76, 79, 71, 67, 72, 78, 93, 255},
         "End_Of_PacketBus_IdleResumeBus_ResetDisconnectKeep_AliveSuspendChirpSessionSRPConnectHNP"},
        // SeqTextCodes without a name add nothing.
        {{32, 39, 64, 69, 80, 100, 129, 132, 168, 170, 200, 255}, ""},
        {{255, 1, 255}, ""},
    };
    for (const auto& c : cases) {
        CSeqEventExpr expr;
        expr.SetCodes(c.codes.data(), static_cast<int>(c.codes.size()));
        EXPECT_EQ(expr.ToString(kLetters), c.text) << c.text;
    }
}

// The codes are checked for refused texts as well, so a row also fixes what a failed parse leaves
// in the expression.
struct SParseCase
{
    const char* text;
    BOOL result;
    std::vector<int> codes;
};

// A refused text leaves codes behind in two ways. An unknown name stops the reading, and what came
// before it stays: "Data_In*Bus_Idle+Nope" keeps 3, 169, 66, 167. Bad structure shows in the
// result with its codes stored in full: ")(" keeps 165, 164 although its first code is already
// wrong.
TEST(SeqExprText, ParseReadsWellFormedExpressions)
{
    // Longer names than the single letters, with digits and an underscore, so that case and spaces
    // within a text have something to act on: "in0+OUT1" must find numbers 0 and 1.
    const CSeqEventExpr::PatternNames names = {"In0", "Out1", "Setup", "Data_In", "Ack", "Nak", "Stall", "Sof"};
    const SParseCase cases[] = {
        {"Every_Packet", TRUE, {131, 255}},
        {"any_usb_packet", TRUE, {131, 255}},
        {"bus_reset", TRUE, {70, 255}},
        {"PROTOCOL_ERROR", TRUE, {128, 255}},
        {"hnp", TRUE, {93, 255}},
        {"in0+OUT1", TRUE, {0, 167, 1, 255}},
        {"(Setup+Ack)*Protocol_Error", TRUE, {164, 2, 167, 4, 165, 169, 128, 255}},
        {"!Sof", TRUE, {166, 7, 255}},
        {"!(Nak+Stall)", TRUE, {166, 164, 5, 167, 6, 165, 255}},
        {"  Ack", TRUE, {4, 255}},
        {"Ack+ Nak", TRUE, {4, 167, 5, 255}},
        {"Ack+(Nak)", TRUE, {4, 167, 164, 5, 165, 255}},
        // A name takes the spaces after it: "Ack " names nothing.
        {"Ack + Nak", FALSE, {255}},
        {"Ack +Nak", FALSE, {255}},
        {"Ack ", FALSE, {255}},
        {"Data_In*Bus_Idle+Nope", FALSE, {3, 169, 66, 167, 255}},
        // The refusals.
        {"Ack+", FALSE, {4, 167, 255}},
        {"(Ack", FALSE, {164, 4, 255}},
        {"Ack)", FALSE, {4, 165, 255}},
        {")(", FALSE, {165, 164, 255}},
        {"!!Ack", FALSE, {166, 166, 4, 255}},
        {"+Ack", FALSE, {167, 4, 255}},
        {"Ack+*Nak", FALSE, {4, 167, 169, 5, 255}},
        {"!", FALSE, {166, 255}},
        {"()", FALSE, {164, 165, 255}},
        {"(Ack)Nak", FALSE, {164, 4, 165, 5, 255}},
        {"", FALSE, {255}},
        {"   ", FALSE, {255}},
        {"Any_USB_Event", FALSE, {255}},
        {"Timeout", FALSE, {255}},
        {"Every_Event", FALSE, {255}},
        // A line feed ends a name; where an item would start it names
        // nothing.
        {"Ack\n", FALSE, {4, 255}},
        {"Ack+\nNak", FALSE, {4, 167, 255}},
    };
    for (const SParseCase& c : cases) {
        CSeqEventExpr expr;
        EXPECT_EQ(expr.Parse(c.text, names), c.result) << c.text;
        EXPECT_EQ(SeqTextCodes(expr), c.codes) << c.text;
        // The cursor is back at the start after a refusal as well as after a success.
        EXPECT_EQ(expr.GetCursor(), 0u);
    }
}

// The timer, counter and timeout events (180 to 184) are names to Parse only with the third
// argument TRUE; the same text without it is refused.
TEST(SeqExprText, ParseTakesUnitEventsOnlyWhenAsked)
{
    CSeqEventExpr expr;
    EXPECT_FALSE(expr.Parse("timer2_elapsed", kLetters));
    // The same object is parsed again after a refusal, so the codes checked next must come from
    // this call alone.
    EXPECT_TRUE(expr.Parse("timer2_elapsed", kLetters, TRUE));
    EXPECT_EQ(SeqTextCodes(expr), (std::vector<int>{181, 255}));
    EXPECT_TRUE(expr.Parse("A+Counter1_Zero", kLetters, TRUE));
    EXPECT_EQ(SeqTextCodes(expr), (std::vector<int>{0, 167, 182, 255}));
}

// An expression holds 127 codes and its 255, which then sits at index 127. Longer texts must be
// refused with the end mark still at that index.
TEST(SeqExprText, ParseNeverWritesMoreThan127Codes)
{
    // One character makes one code here, so the text is 127 characters long and still fits the 128
    // characters looked at.
    std::string longest;  // 64 names and 63 plus signs: 127 codes
    for (int i = 0; i < 64; ++i)
        longest += i ? "+B" : "B";
    CSeqEventExpr expr;
    EXPECT_TRUE(expr.Parse(longest.c_str(), kLetters));
    EXPECT_EQ(expr.GetCodeCount(), 127);
    EXPECT_EQ(expr.FindEnd(), 127);

    // One more code, and texts longer than the 128 characters looked at.
    for (const std::string& text : {longest + "+", longest + "+C", longest + "+C+D+E+F", std::string(200, '(')}) {
        // A fresh expression for each text, so that the end at 127 comes from this parse and not
        // from the one before.
        CSeqEventExpr tooLong;
        EXPECT_FALSE(tooLong.Parse(text.c_str(), kLetters)) << text.size();
        EXPECT_EQ(tooLong.FindEnd(), 127) << text.size();
    }
    // A name cut by the 128-character window names nothing.
    std::string cutName(120, ' ');
    // 120 spaces and the nine characters of Bus_Reset make 129, so the window ends after
    // "Bus_Rese", which is no name.
    cutName += "Bus_Reset";
    EXPECT_FALSE(expr.Parse(cutName.c_str(), kLetters));
    // The expression held 127 codes from the first parse; the refusal has to move the end back to
    // the front.
    EXPECT_EQ(expr.FindEnd(), 0);
}

// The texts use the spellings ToString prints. "Every_Packet" would not come back the same: it
// parses to 131, which prints as "Any_USB_Packet".
TEST(SeqExprText, ParsedTextPrintsBackTheSame)
{
    for (const char* text : {"C+Bus_Reset", "(A+B)*Protocol_Error", "!(H+G)*Suspend", "Any_USB_Packet"}) {
        CSeqEventExpr expr;
        ASSERT_TRUE(expr.Parse(text, kLetters)) << text;
        EXPECT_EQ(expr.ToString(kLetters), text);
    }
}

// ---------------------------------------------------------------------------
// State texts

// Renders as the editor page does: pattern names, "!" before a pattern
// that must not match, "..." for a capture of every event (or of nothing)
// and "Every_Packet" for a capture of every packet.
class CPageRenderer : public ISeqExprRenderer
{
public:
    // The renderer keeps its own table of names, moved in from the argument.
    explicit CPageRenderer(CSeqEventExpr::PatternNames names) : m_names(std::move(names)) {}

    CString RenderCondition(const CSeqEventExpr& expr) const override { return render(expr, false); }
    CString RenderCapture(const CSeqEventExpr& expr) const override
    {
        // The first code alone decides: a capture starting with 130 or 132 shows as dots, whatever
        // follows it. "A+Every_Packet" starts with 0 and is rendered code by code.
        if (expr.GetCode(0) == 130 || expr.GetCode(0) == 132)
            return "...";
        return render(expr, true);
    }

private:
    // Joins the names code by code until 255, or until 128 codes are read. The capture flag
    // changes just two codes: 131 becomes "Every_Packet" instead of "Any_USB_Packet", and 130 adds
    // nothing. Misses (32 to 39) are written here because ToString has no name for them: 34 gives
    // "!" and the name at 2.
    CString render(const CSeqEventExpr& expr, bool capture) const
    {
        CString text;
        for (int i = 0; i < 128 && expr.GetCode(i) != 255; ++i) {
            const BYTE code = expr.GetCode(i);
            if (code <= 7)
                text += m_names[code];
            else if (code >= 32 && code <= 39)
                text += "!" + m_names[code - 32];
            else if (code == 131)
                text += capture ? "Every_Packet" : "Any_USB_Packet";
            else if (code == 130)
                text += capture ? "" : "Any_USB_Event";
            else if (code >= 64 && code <= 100) {
                // Some numbers in this range have no name; the null is skipped and the code leaves
                // no trace in the text.
                if (const char* name = CSeqEventExpr::FindBusEventName(code - 64))
                    text += name;
            } else {
                // Operators, brackets and the remaining events take their text from ToString,
                // through an expression of this one code: 167 gives "+".
                CSeqEventExpr one;
                one.SetSingleEvent(code);
                text += one.ToString(m_names);
            }
        }
        return text;
    }

    CSeqEventExpr::PatternNames m_names;
};

// A renderer that names code 130 "Any_USB_Event" everywhere.
class CPlainRenderer : public ISeqExprRenderer
{
public:
    CString RenderCondition(const CSeqEventExpr& expr) const override { return expr.ToString(kLetters); }
    CString RenderCapture(const CSeqEventExpr& expr) const override { return expr.ToString(kLetters); }
};

// The byte values of a text, so that a mismatch shows where.
std::string Bytes(const CString& text)
{
    return text.str();
}

// One state is shown in three ways: with two renderers, then collapsed. The state itself is not
// changed, so the differences come from the renderer and the expanded flag.
TEST(SeqStateText, DefaultTriggerStateToTheByte)
{
    CSequencer sequencer;
    CSeqStateText text(sequencer.GetState(1));
    CPlainRenderer plain;
    // The text object works through this pointer, so the renderer has to live as long as texts are
    // asked for.
    text.SetRenderer(&plain);
    ASSERT_TRUE(text.IsExpanded());
    EXPECT_EQ(Bytes(text.GetText()), "\x20\x51\x20"
                                     "State1 { "
                                     "\x20\xBC\x20"
                                     "\n\tSet_Trigger "
                                     "\n     While Capturing All USB Events Matching \"Any_USB_Event\" {\n"
                                     "        If \"Any_USB_Event\" Occurs \"...\" Then GOTO \"State1\"  \n"
                                     "        Otherwise Continue With This State }\r\n"
                                     "}   \n");

    // The editor's own rendering shows the capture of every event as
    // "Every_Event" in the At form.
    CPageRenderer page(kLetters);
    // Changing the renderer is enough, as the next GetText builds the text with it. The page
    // renderer returns "..." for the capture, and this turns "Matching" into the "At" form.
    text.SetRenderer(&page);
    EXPECT_EQ(Bytes(text.GetText()), "\x20\x51\x20"
                                     "State1 { "
                                     "\x20\xBC\x20"
                                     "\n\tSet_Trigger "
                                     "\n     While Capturing All USB Events At \"Every_Event\" {\n"
                                     "        If \"Any_USB_Event\" Occurs \"...\" Then GOTO \"State1\"  \n"
                                     "        Otherwise Continue With This State }\r\n"
                                     "}   \n");

    // A collapsed state is a single line with a different byte between its leading spaces, and it
    // contains no rules.
    text.ToggleExpanded();
    EXPECT_EQ(Bytes(text.GetText()), "\x20\xC5\x20"
                                     "State1 {}   \n");
}

// Covers the parts a default state does not show: several actions with their values, a counter
// condition, and three rules with different actions and targets.
TEST(SeqStateText, FullStateToTheByte)
{
    CSeqState state(12);
    state.SetAction(CSeqState::ExternalBits, 1);
    // Shown as eight binary digits with the highest bit first: 0x05 gives "00000101".
    state.SetExternalBitsValue(0x05);
    state.SetAction(CSeqState::SetTimer1, 1);
    // Timers and counters are numbered from 1, as in the names Set_Timer1 and Set_Counter2.
    state.SetTimer(1, "2.5", "us");
    state.SetAction(CSeqState::SetCounter2, 1);
    state.SetCounterText(2, "300");
    state.GetCounterCondition(2).Parse("(B+C)*Protocol_Error", kLetters);
    state.SetAction(CSeqState::EnableTimer2, 1);
    state.GetCaptureCondition().Parse("A+Every_Packet", kLetters);
    state.GetIfStatement().GetCondition().SetSingleEvent(34);  // not pattern C
    state.GetIfStatement().SetTagEvent(1);
    state.GetIfStatement().SetDiscard(1);
    state.GetIfStatement().SetNextState(3);
    CSeqStatement* first = state.AddStatement();
    first->GetCondition().SetTimeout();
    first->SetDiscard(1);
    first->SetNextState(0);
    // No next state is set for this rule, so its text must show the state's own number, "State12".
    CSeqStatement* second = state.AddStatement();
    second->GetCondition().SetAnyEvent();
    second->SetTagEvent(1);
    second->SetDiscard(1);

    CSeqStateText text(&state);
    CPageRenderer page(kLetters);
    text.SetRenderer(&page);
    // The action texts differ in one byte: the If rule has a space after "Discard", the Else If
    // rules have none.
    EXPECT_EQ(Bytes(text.GetText()),
              "\x20\x51\x20"
              "State12 { "
              "\x20\xBC\x20"
              "\n\tExternal_Bits : \"00000101\" & Set_Timer1 To : \"2.5\" \"us\" & Set_Counter2 To : \"300\" Count : "
              "\"(B+C)*Protocol_Error\" & Enable_Timer2 "
              "\n     While Capturing All USB Events Matching \"A+Every_Packet\" {\n"
              "        If \"!C\" Occurs \"Tag_Event Discard \" Then GOTO \"State3\"  \n"
              "        Else If \"Timeout\" Occurs \"Discard\" Then GOTO \"State0\"  \n"
              "        Else If \"Any_USB_Event\" Occurs \"Tag_Event Discard\" Then GOTO \"State12\"  \n"
              "        Otherwise Continue With This State }\r\n"
              "}   \n");
}

TEST(SeqStateText, CapturingNothingAndAllActionsAndNoRenderer)
{
    // Timer, counter and external bits values are left alone, so the expected text also fixes
    // their defaults: 16.7 ns, 0 and eight zero bits.
    CSeqState state(2);
    for (int a = 0; a < CSeqState::ActionCount; ++a)
        state.SetAction(static_cast<CSeqState::Action>(a), 1);
    // With code 132 the capture line changes to "Stop Capturing All USB Events" and quotes no
    // condition.
    state.GetCaptureCondition().SetCode132();
    CSeqStateText text(&state);
    // All eleven actions set: no marker before them. Without a renderer
    // conditions show as Any_USB_Event and counter conditions as "...".
    EXPECT_EQ(Bytes(text.GetText()),
              "\x20\x51\x20"
              "State2 { "
              "\n\tSet_Trigger & Start_Exerciser & External_Bits : \"00000000\" & Set_Timer1 To : \"16.7\" \"ns\" "
              "& Set_Timer2 To : \"16.7\" \"ns\" & Set_Counter1 To : \"0\" Count : \"...\" & Set_Counter2 To : "
              "\"0\" Count : \"...\" & Enable_Timer1 & Enable_Timer2 & Enable_Counter1 & Enable_Counter2 "
              "\n     Stop Capturing All USB Events {\n"
              "        If \"Any_USB_Event\" Occurs \"...\" Then GOTO \"State2\"  \n"
              "        Otherwise Continue With This State }\r\n"
              "}   \n");

    // The state is changed behind the text object, which must show the new capture on the next
    // call, still without a renderer.
    state.GetCaptureCondition().SetMnemonic(1);
    EXPECT_EQ(text.GetCaptureText(), "Every_Packet");
}

TEST(SeqStateText, RuleTextsMapTheRenderingsOfEveryEvent)
{
    // The If rule shows an empty rendering as Any_USB_Event, the Else If
    // rule shows it empty; both show "..." as Any_USB_Event and
    // Every_Packet as Any_USB_Packet.
    class CFixedRenderer : public ISeqExprRenderer
    {
    public:
        // Set anew for each row after the renderer was handed over; the texts must ask the
        // renderer again on each call.
        CString text;
        CString RenderCondition(const CSeqEventExpr&) const override { return text; }
        CString RenderCapture(const CSeqEventExpr&) const override { return text; }
    } fixed;
    CSeqState state(0);
    // The rule is added before the text object is built, so that GetElseIfText(0) has a rule to
    // show.
    state.AddStatement();
    CSeqStateText text(&state);
    text.SetRenderer(&fixed);
    const struct
    {
        const char* rendered;
        const char* ifText;
        const char* elseIfText;
        const char* capture;
    } cases[] = {
        {"...", "Any_USB_Event", "Any_USB_Event", "Every_Event"},
        {"", "Any_USB_Event", "", ""},
        {"Every_Packet", "Any_USB_Packet", "Any_USB_Packet", "Every_Packet"},
        {"A+B", "A+B", "A+B", "A+B"},
    };
    for (const auto& c : cases) {
        fixed.text = c.rendered;
        EXPECT_EQ(text.GetIfText().GetConditionText(), c.ifText) << c.rendered;
        EXPECT_EQ(text.GetElseIfText(0)->GetConditionText(), c.elseIfText) << c.rendered;
        EXPECT_EQ(text.GetCaptureText(), c.capture) << c.rendered;
    }
}

// Names match whatever their case. HasAction also ignores spaces around the name, while SetAction
// does not, and a name it doesn't know changes nothing.
TEST(SeqStateText, ActionsByName)
{
    CSeqState state(0);
    CSeqStateText text(&state);
    EXPECT_FALSE(text.HasAction(" set_trigger "));
    text.SetAction("set_trigger");
    EXPECT_TRUE(text.HasAction(" set_trigger "));
    text.SetAction("ENABLE_COUNTER2");
    EXPECT_EQ(state.GetAction(CSeqState::EnableCounter2), 1u);
    text.SetAction("Tag_Event");  // a rule action: nothing
    text.SetAction(" Start_Exerciser");  // not trimmed: nothing
    EXPECT_EQ(state.GetAction(CSeqState::StartExerciser), 0u);
    EXPECT_FALSE(text.HasAction("Tag_Event"));
    text.ClearAction("Set_Trigger");
    EXPECT_FALSE(text.HasAction("Set_Trigger"));
    // Clearing one action must leave the others as they were.
    EXPECT_EQ(state.GetAction(CSeqState::EnableCounter2), 1u);

    // Checks the name table against the enum: the name of each action, given back to SetAction,
    // has to set that same action.
    for (int a = 0; a < CSeqState::ActionCount; ++a) {
        const auto action = static_cast<CSeqState::Action>(a);
        text.SetAction(CSeqStateText::GetActionName(action));
        EXPECT_EQ(state.GetAction(action), 1u) << CSeqStateText::GetActionName(action);
    }
}

// Rules and their texts are two lists that must stay in step: the text at index i has to point at
// the state's statement i after each addition and removal.
TEST(SeqStateText, ElseIfRulesAreAddedAndRemovedWithTheirTexts)
{
    CSeqState state(4);
    // The target 1 marks this rule; those added later point at the state itself, 4. That tells
    // below which rule was removed.
    state.AddStatement()->SetNextState(1);
    CSeqStateText text(&state);
    CPageRenderer page(kLetters);
    text.SetRenderer(&page);
    ASSERT_EQ(text.GetElseIfCount(), 1);

    // Starts at 1 because one rule exists already; nine more make the ten a state can hold.
    for (int i = 1; i < 10; ++i) {
        CSeqElseIfRuleText* added = text.AddElseIf();
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->GetStatement(), state.GetStatement(i));
        EXPECT_EQ(added->GetText(), "        Else If \"Any_USB_Event\" Occurs \"...\" Then GOTO \"State4\" ");
    }
    // The eleventh rule is refused with null, and the state's own count must not move either.
    EXPECT_EQ(text.AddElseIf(), nullptr);
    EXPECT_EQ(state.GetStatementCount(), 10);

    // With ten rules the valid indexes are 0 to 9, so 10 is the first one past the end.
    EXPECT_FALSE(text.RemoveElseIf(10));
    EXPECT_FALSE(text.RemoveElseIf(-1));
    EXPECT_TRUE(text.RemoveElseIf(0));
    EXPECT_EQ(text.GetElseIfCount(), 9);
    EXPECT_EQ(state.GetStatementCount(), 9);
    // After the removal of rule 0 the later ones move down by one in both lists.
    EXPECT_EQ(text.GetElseIfText(0)->GetStatement(), state.GetStatement(0));
    EXPECT_EQ(state.GetStatement(0)->GetNextState(), 4) << "the rule going to state 1 is gone";
    EXPECT_EQ(text.GetElseIfText(9), nullptr);

    // Fetched after the removal, as the indexes have shifted by then.
    CSeqElseIfRuleText* rule = text.GetElseIfText(2);
    rule->SetAction("tag_event");
    rule->SetDiscard(1);
    EXPECT_EQ(rule->GetActionsText(), "Tag_Event Discard");
    rule->ClearAction("TAG_EVENT");
    EXPECT_EQ(rule->GetActionsText(), "Discard");
    EXPECT_EQ(rule->GetDiscard(), 1u);

    CSeqIfRuleText& ifText = text.GetIfText();
    CSeqEventExpr codes;
    codes.Parse("!(A+B)", kLetters);
    ifText.SetConditionCodes(codes);
    EXPECT_EQ(ifText.GetConditionText(), "!(A+B)");
    // Set on the statement and read through the text: both work on the same rule.
    ifText.GetStatement()->SetTagEvent(1);
    EXPECT_EQ(ifText.GetTag(), 1u);
    // The If rule's text ends in a space after "Tag_Event", as in the full state above.
    EXPECT_EQ(ifText.GetActionsText(), "Tag_Event ");
    EXPECT_EQ(ifText.GetTargetText(), "State4");
}

// ---------------------------------------------------------------------------
// Layout: the ranges the editor finds rules by

// A sequencer of random states, rules, actions and expressions.
std::unique_ptr<CSequencer> RandomSequencer(std::mt19937& random)
{
    // Gives 0 to n - 1; n must be above zero, since it is the divisor.
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* const expressions[] = {"A", "B+C", "(A+Bus_Reset)*Protocol_Error", "!H", "Every_Packet",
                                       "Suspend+Resume+Keep_Alive"};
    auto sequencer = std::make_unique<CSequencer>();
    sequencer->RemoveAllStates();
    const int states = 1 + pick(8);
    for (int s = 0; s < states; ++s) {
        // The factor of 1 to 3 leaves gaps between the numbers, at most 7 * 3 = 21. It can also
        // hit one number twice: state 1 with factor 2 and state 2 with factor 1 both ask for 2.
        // When no state comes back, AddState supplies one.
        CSeqState* state = sequencer->AddStateNumbered(s * (1 + pick(3)));
        if (!state)
            state = sequencer->AddState();
        for (int a = 0; a < CSeqState::ActionCount; ++a)
            state->SetAction(static_cast<CSeqState::Action>(a), pick(3) == 0);
        state->SetExternalBitsValue(static_cast<BYTE>(pick(256)));
        state->SetCounterText(1 + pick(2), CString(std::to_string(pick(262144))));
        state->SetTimer(1 + pick(2), CString(std::to_string(pick(1000))), pick(2) ? "ms" : "HS Bit Time");
        // A third each: capture nothing, an expression, or the default capture. This brings up the
        // three wordings of the capture line, which differ in length and so shift the rules behind
        // it.
        switch (pick(3)) {
        case 0: state->GetCaptureCondition().SetCode132(); break;
        case 1: state->GetCaptureCondition().Parse(expressions[pick(6)], kLetters); break;
        default: break;
        }
        state->GetIfStatement().GetCondition().Parse(expressions[pick(6)], kLetters);
        state->GetIfStatement().SetTagEvent(pick(2));
        state->GetIfStatement().SetNextState(static_cast<BYTE>(pick(32)));
        // 0 to 10 rules. Ten is the most a state takes, so the AddStatement below needs no check
        // for null.
        const int rules = pick(11);
        for (int r = 0; r < rules; ++r) {
            CSeqStatement* rule = state->AddStatement();
            if (pick(4) == 0)
                rule->GetCondition().SetSingleEvent(static_cast<BYTE>(180 + pick(5)));
            else
                rule->GetCondition().Parse(expressions[pick(6)], kLetters);
            rule->SetTagEvent(pick(2));
            rule->SetDiscard(pick(2));
            rule->SetNextState(static_cast<BYTE>(pick(32)));
        }
    }
    return sequencer;
}

// Rebuilds the expected ranges from the printed lines and compares them with those Layout set, for
// random states that are partly collapsed. A wrong length anywhere in a state would shift the
// ranges after it.
TEST(SeqStateText, LayoutRangesFollowTheLinesOfTheText)
{
    // The fixed seed makes a failing round come back on the next run.
    std::mt19937 random(55);
    CPageRenderer page(kLetters);
    for (int round = 0; round < 150; ++round) {
        auto sequencer = RandomSequencer(random);
        std::vector<std::unique_ptr<CSeqStateText>> texts;
        for (int i = 0; i < sequencer->GetStateCount(); ++i) {
            texts.push_back(std::make_unique<CSeqStateText>(sequencer->GetState(i)));
            texts.back()->SetRenderer(&page);
            if (random() % 5 == 0)
                texts.back()->ToggleExpanded();
        }
        // The states one after another, as the editor lays them out.
        std::string whole;
        int offset = 0;
        for (auto& text : texts) {
            const std::string block = text->GetText().str();
            const int start = offset;
            // Layout returns the offset behind the state, which is where the next state starts.
            offset = text->Layout(start);
            ASSERT_EQ(text->GetStart(), start);
            ASSERT_EQ(offset, start + static_cast<int>(block.size()));
            whole += block;

            // The ranges expected from the text itself: each If and Else If
            // range starts one past its line's first character (the I of
            // If, the first space of an Else If line) and is as long as the
            // line (the Else If line with its eight spaces).
            std::vector<std::pair<int, int>> elseIfs;
            size_t lineStart = 0;
            while (lineStart < block.size()) {
                // A line feed is found each time, because a state's text ends in one, expanded or
                // collapsed.
                size_t lineEnd = block.find('\n', lineStart);
                const std::string line = block.substr(lineStart, lineEnd - lineStart);
                // rfind at position 0 is a test for the start of the line, so quoted text further
                // on cannot match.
                if (line.rfind("        If \"", 0) == 0) {
                    ASSERT_TRUE(text->IsExpanded());
                    const int first = start + static_cast<int>(lineStart) + 8;
                    // The line ends in two spaces and the rule's text keeps one of them. For the
                    // rule If "A" Occurs "..." Then GOTO "State1" the line has 48 characters and
                    // the length is 48 - 8 - 1 = 39. With the line at 100, first is 108 and the
                    // range runs from 109 to 148.
                    const int length = static_cast<int>(line.size()) - 8 - 1;  // without " " before the line feed
                    EXPECT_EQ(text->GetIfText().GetStart(), first + 1);
                    EXPECT_EQ(text->GetIfText().GetEnd(), first + 1 + length);
                    EXPECT_EQ(text->GetIfText().GetText().str(), line.substr(8, static_cast<size_t>(length)));
                } else if (line.rfind("        Else If \"", 0) == 0) {
                    // Unlike the If rule, the eight spaces count as part of the rule, so nothing
                    // is added to the line start.
                    const int first = start + static_cast<int>(lineStart);
                    const int length = static_cast<int>(line.size()) - 1;
                    elseIfs.emplace_back(first + 1, first + 1 + length);
                }
                lineStart = lineEnd + 1;
            }
            // A collapsed state prints no rule lines, though its rules are still counted.
            ASSERT_EQ(static_cast<int>(elseIfs.size()), text->IsExpanded() ? text->GetElseIfCount() : 0);
            // Three offsets beyond either end are tried too, where no rule may be found.
            for (int o = start - 3; o <= offset + 3; ++o) {
                int expected = -1;
                // Both ends belong to the range. An Else If line of 60 characters at 200 gives 201
                // to 260, the offset of its line feed. A next one at 261 starts its range at 262,
                // so 261 finds no rule.
                for (size_t k = 0; k < elseIfs.size() && expected < 0; ++k)
                    if (elseIfs[k].first <= o && o <= elseIfs[k].second)
                        expected = static_cast<int>(k);
                ASSERT_EQ(text->FindElseIfAt(o), expected) << "round " << round << " offset " << o;
            }
        }
        ASSERT_EQ(offset, static_cast<int>(whole.size()));
    }
}

} // namespace
