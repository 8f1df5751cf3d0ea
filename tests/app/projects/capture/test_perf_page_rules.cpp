// The performance pages' rules without a window: the event-expression
// dialog's list and building, the counter and timer lists with the
// variables they name, the chart's scale, the expressions check list, the
// easy page's items and the Expressions page's clipboard record.
#include "app/projects/capture/AnalAdvPASettings.h"
#include "app/projects/capture/AnalPASettings.h"
#include "app/projects/capture/PerfPageRules.h"

#include <gtest/gtest.h>

namespace {

using namespace perfpage;

// Drives the perfpage and expspage functions with settings and lists built in memory. Event names
// pass from the pattern names into the entry lists, from a chosen entry into a condition, and from
// there into the variable names that expressions use. The later tests follow those expressions
// into the check list, the clipboard record and the printed pages. The fixed names M0 to M7 made
// here let the lists be compared as literal text.
CSeqEventExpr::PatternNames PerfRulesNames()
{
    CSeqEventExpr::PatternNames names;
    for (int i = 0; i < 8; ++i)
        names[static_cast<size_t>(i)].Format("M%d", i);
    return names;
}

// Takes the texts in list order, so that one comparison covers both the wording and the order.
std::vector<CString> PerfRulesTexts(const std::vector<SEventEntry>& entries)
{
    std::vector<CString> texts;
    for (const SEventEntry& entry : entries)
        texts.push_back(entry.text);
    return texts;
}

TEST(PerfPageRules, EventDialogOffersThePatternsAndSixBusEvents)
{
    const auto entries = EventDialogEntries(PerfRulesNames());
    EXPECT_EQ(PerfRulesTexts(entries),
              (std::vector<CString>{"M0", "M1", "M2", "M3", "M4", "M5", "M6", "M7", "Bus_Idle", "Resume", "Bus_Reset",
                                    "Keep_Alive", "Suspend", "Chirp"}));
    EXPECT_EQ(entries[0].value, 0);
    EXPECT_EQ(entries[7].value, 7);
    // Bus_Idle has position 1 in that table, giving 64 + 1 = 65, and Keep_Alive position 5, giving
    // 69. The counter and timer lists use other values, 76 for Keep_Alive, so a value from one
    // list must not be looked up in the other.
    EXPECT_EQ(entries[8].value, 65) << "64 plus the position in the bus-event table";
    EXPECT_EQ(entries[11].value, 69);
}

// The dialog's text built step by step: each row one user action and the
// text it leaves.
TEST(PerfPageRules, EventDialogBuildsAnOrOfWholeNames)
{
    struct SStep
    {
        char action;  // 'e' double click on event, '+' the OR button, '<' "<--"
        const char* event;
        const char* after;
        bool changed;
    };
    // The rows depend on each other, since the text is carried from one to the next; inserting or
    // moving a row changes what the following rows must expect.
    const SStep steps[] = {
        {'+', nullptr, "", false},           // "+" waits for an operand
        {'e', "Bus_Idle", "Bus_Idle", true},
        {'e', "Resume", "Bus_Idle", false},  // a second event needs "+" first
        {'+', nullptr, "Bus_Idle+", true},
        {'+', nullptr, "Bus_Idle+", false},
        {'e', "Resume", "Bus_Idle+Resume", true},
        {'<', nullptr, "Bus_Idle+", true},
        {'<', nullptr, "Bus_Idle", true},
        {'<', nullptr, "", true},
        {'<', nullptr, "", true},
    };
    CString text;
    for (const SStep& step : steps) {
        // RemoveLastToken returns the new text and no flag, so the '<' rows expect true even where
        // the text was already empty.
        bool changed = true;
        if (step.action == 'e')
            changed = AppendEvent(text, step.event);
        else if (step.action == '+')
            changed = AppendOr(text);
        else
            text = RemoveLastToken(text);
        EXPECT_EQ(text, step.after) << step.action;
        EXPECT_EQ(changed, step.changed) << step.action << " to " << step.after;
    }
    // Text that is empty or ends in an operator still lacks an operand, so the dialog may not
    // accept it. This holds for "*" as well, though the OR button appends just "+".
    EXPECT_FALSE(CanAcceptEventText(""));
    EXPECT_FALSE(CanAcceptEventText("Bus_Idle+"));
    EXPECT_FALSE(CanAcceptEventText("Bus_Idle*"));
    EXPECT_TRUE(CanAcceptEventText("Bus_Idle+Resume"));
}

TEST(PerfPageRules, BackspaceTakesAnOperatorAloneAndANameWhole)
{
    // A run of letters, digits or a decimal point goes in one step: "12.5" becomes empty and
    // "x*Timer1" becomes "x*". A bracket or operator goes alone, so "(P1Count)" loses just its
    // closing bracket.
    const std::pair<const char*, const char*> cases[] = {
        {"A+B", "A+"},   {"A+", "A"},         {"(A", "("},     {"(P1Count)", "(P1Count"},
        {"12.5", ""},    {"x*Timer1", "x*"},  {"a/b-", "a/b"}, {"", ""},
    };
    for (const auto& [before, after] : cases)
        EXPECT_EQ(RemoveLastToken(before), after) << before;
}

TEST(PerfPageRules, CounterListsEndInProtocolErrorAndTheExpressionEntry)
{
    const auto counters = EventListEntries(PerfRulesNames(), true);
    const auto timers = EventListEntries(PerfRulesNames(), false);
    std::vector<int> values;
    for (const SEventEntry& entry : counters)
        values.push_back(entry.value);
    // The values do not rise steadily: 71 follows 79, so the order is part of what is checked. The
    // expression entry carries a marker in place of an event code.
    EXPECT_EQ(values, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 66, 68, 70, 76, 79, 71, 128, kExpressionMarker}));
    EXPECT_EQ(counters[11].text, "Keep_Alive");
    EXPECT_EQ(counters.back().text, kTextExpressionEntry);
    // The timer list is one entry shorter because a protocol error can be counted but not chosen
    // for a timer. The expression entry is last in both, so it has a different index in each.
    ASSERT_EQ(timers.size(), counters.size() - 1);
    for (const SEventEntry& entry : timers)
        EXPECT_NE(entry.text, "Protocol_Error");
    EXPECT_EQ(timers.back().text, kTextExpressionEntry);
}

TEST(PerfPageRules, AConditionShowsItsEventOrTheExpressionEntry)
{
    const auto entries = EventListEntries(PerfRulesNames(), true);
    CSeqEventExpr keepAlive;
    keepAlive.SetSingleEvent(76);
    // Code 76 stands at index 11, after the eight patterns and three bus events.
    EXPECT_EQ(CurrentEntry(keepAlive, entries).index, 11);
    EXPECT_FALSE(CurrentEntry(keepAlive, entries).expression);
    CSeqEventExpr either;
    ASSERT_TRUE(either.Parse("M1+Resume", PerfRulesNames()));
    // A condition of more than one event matches no single entry, so the last entry stands for it.
    EXPECT_TRUE(CurrentEntry(either, entries).expression);
    EXPECT_EQ(CurrentEntry(either, entries).index, static_cast<int>(entries.size()) - 1);
    CSeqEventExpr unknown;
    // A single code that the list does not hold is no expression either. The index is then -1,
    // which a caller must not use to reach into the list.
    unknown.SetSingleEvent(130);
    EXPECT_EQ(CurrentEntry(unknown, entries).index, -1);
}

// A counter's choice renames its variable, and an expression written with
// the old name follows it.
TEST(PerfPageRules, ChoicesRenameTheVariablesInEveryExpression)
{
    CAnalAdvPASettings settings;
    CPAExpressionList& list = settings.m_expressions;
    ASSERT_TRUE(list.AddExpression("rate", "P1Count/P1Time", "Hz"));

    ApplyChoice(settings, true, 0, "Keep_Alive", false);
    // A single event is stored as its code followed by the end code, so the rest of the condition
    // is not read.
    EXPECT_EQ(settings.m_counterConditions[0].GetCode(0), 76);
    EXPECT_EQ(settings.m_counterConditions[0].GetCode(1), CSeqEventExpr::codeEnd);
    EXPECT_EQ(list.GetVariableName(0), "Keep_Alive_Count");
    EXPECT_EQ(list.GetExpressionText(0), "Keep_Alive_Count/P1Time");

    // The name is taken from the settings, because an expression is parsed against the pattern
    // names these settings hold, not against M0 to M7.
    const CString pattern = PatternNamesOf(settings)[1];
    ApplyChoice(settings, false, 0, pattern + "+Resume", true);
    EXPECT_EQ(settings.m_timerConditions[0].GetCode(1), CSeqEventExpr::codeOr);
    // Variables 0 to 3 belong to the counters and 4 to 7 to the timers, so timer 0 is variable 4.
    // An expression has no single event to name it, so the variable gets the numbered name Timer1.
    EXPECT_EQ(list.GetVariableName(4), "Timer1");
    EXPECT_EQ(list.GetExpressionText(0), "Keep_Alive_Count/Timer1");

    // The last argument decides, not the text: "Chirp" is a single event, but passed as an
    // expression it gives Counter4 and not Chirp_Count.
    ApplyChoice(settings, true, 3, "Chirp", true);
    EXPECT_EQ(list.GetVariableName(3), "Counter4");
    EXPECT_EQ(VariableName(false, 2, "Resume", false), "Resume_Time");
    // Timer 2 comes after the four counters: 4 + 2 = 6.
    EXPECT_EQ(VariableSlot(false, 2), 6);
}

TEST(PerfPageRules, ScaleModesAndTheManualValue)
{
    struct SCase
    {
        DWORD mode;
        WORD before;
        WORD value;
        bool field;
    };
    // Mode 1 keeps the earlier 250, modes 0 and 2 set it to zero, and mode 3 starts at 100 and
    // opens the field for typing.
    const SCase cases[] = {{0, 250, 0, false}, {1, 250, 250, false}, {2, 250, 0, false}, {3, 250, 100, true}};
    for (const SCase& c : cases) {
        const SScale scale = ChooseScaleMode(c.mode, c.before);
        EXPECT_EQ(scale.mode, c.mode);
        EXPECT_EQ(scale.value, c.value) << c.mode;
        EXPECT_EQ(scale.fieldEnabled, c.field) << c.mode;
    }
    EXPECT_EQ(ScaleValueFromNumber(250.9), std::optional<WORD>(250));
    // The fraction is cut first, then the low 16 bits are kept: 65537 is 0x10001 and leaves 1. A
    // result of zero is refused, which covers 65536 as well as 0.7.
    EXPECT_EQ(ScaleValueFromNumber(65537), std::optional<WORD>(1)) << "the low 16 bits";
    EXPECT_EQ(ScaleValueFromNumber(0), std::nullopt);
    EXPECT_EQ(ScaleValueFromNumber(65536), std::nullopt) << "low 16 bits zero";
    EXPECT_EQ(ScaleValueFromNumber(0.7), std::nullopt);
}

// Lines only for texts valid at edit time; greyed when a variable they use
// is off; checks written back, an unlisted expression ends up disabled.
TEST(PerfPageRules, ExpressionLinesAndTheirChecks)
{
    CPAExpressionList list;
    ASSERT_TRUE(list.AddExpression("sum", "P1Count+P2Count", ""));
    ASSERT_TRUE(list.AddExpression("", "P1Time*2", "s"));
    // The list accepts a faulty expression, so it takes up index 2 although it gets no line.
    ASSERT_TRUE(list.AddExpression("bad", "P1Count+", ""));
    ASSERT_TRUE(list.AddExpression("off", "P3Count", ""));
    // Variable 2 is P3Count, which just the expression "off" uses.
    list.SetVariableEnabled(2, 0);
    list.SetExpressionEnabled(1, 0);

    const auto lines = ExpressionLines(list);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "sum: P1Count+P2Count");
    EXPECT_EQ(lines[1].text, "P1Time*2");
    EXPECT_EQ(lines[2].text, "off: P3Count");
    // The third line belongs to expression 3, because the faulty one was skipped. Checks must be
    // written back by this index and not by the line number.
    EXPECT_EQ(lines[2].index, 3);
    EXPECT_TRUE(lines[0].enabled && lines[0].checked);
    EXPECT_TRUE(lines[1].enabled);
    EXPECT_FALSE(lines[1].checked);
    EXPECT_FALSE(lines[2].enabled) << "uses a variable that is off";

    // The pairs are expression index and check. Expression 3 is stored as enabled even though its
    // line is greyed.
    TakeExpressionChecks(list, {{0, false}, {1, true}, {3, true}});
    EXPECT_EQ(list.IsExpressionEnabled(0), 0u);
    EXPECT_EQ(list.IsExpressionEnabled(1), 1u);
    EXPECT_EQ(list.IsExpressionEnabled(2), 0u) << "no line: disabled";
    EXPECT_EQ(list.IsExpressionEnabled(3), 1u);
}

TEST(PerfPageRules, EasyPageOneItemAtATimeWithItsFormula)
{
    CAnalPASettings settings;
    settings.m_nCategory = 1;
    // The selection holds item numbers, not rows: item 2 of this category is row 0, "In
    // Transaction".
    settings.m_selectedItems = {2};
    SEasyPage page = EasyPageFromSettings(settings);
    EXPECT_EQ(page.rows, (std::vector<CString>{"In Transaction", "Out Transaction", "Setup Transactions",
                                               "Ping Transactions"}));
    EXPECT_EQ(page.checked, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(page.enabled, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(page.formula, "Time Of In Transactions\r\n");

    // Clearing the one check frees the other rows again; while an item is chosen, just its own row
    // stays enabled.
    page = EasyItemsChanged(settings, {false, false, false, false}, 0);
    EXPECT_TRUE(settings.m_selectedItems.empty());
    EXPECT_EQ(page.enabled, (std::vector<bool>{true, true, true, true}));
    page = EasyItemsChanged(settings, {false, false, true, false}, 2);
    // Row 2, "Setup Transactions", is item 0, so the row has to be translated before it is stored.
    EXPECT_EQ(settings.m_selectedItems, (std::vector<DWORD>{0}));
    EXPECT_EQ(page.enabled, (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(page.formula, "Time Of Setup Transactions\r\n");

    EXPECT_FALSE(ChooseEasyKind(settings, 1)) << "the current kind keeps the selection";
    EXPECT_EQ(settings.m_selectedItems.size(), 1u);
    // Item numbers have a meaning only within their category, so a real change of kind must drop
    // the selection.
    EXPECT_TRUE(ChooseEasyKind(settings, 2));
    EXPECT_TRUE(settings.m_selectedItems.empty());
    EXPECT_EQ(EasyPageFromSettings(settings).rows.size(), 5u);
}

// The record worked out by hand: tag, size 2 + 3 + 17 = 22, lengths,
// bytes, reserved word.
TEST(PerfPageRules, ExpressionClipboardRecordToTheByte)
{
    // The size counts the whole block, tag and size word included: 1 + 4 + 4 + 2 + 4 + 3 + 4 = 22.
    // Numbers are stored low byte first.
    const std::vector<BYTE> golden{10, 22, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 3, 0, 0, 0, 'A', '+', 'B', 0, 0, 0, 0};
    EXPECT_EQ(expspage::EncodeRecord("ab", "A+B"), golden);
    CString name, text;
    ASSERT_EQ(expspage::DecodeRecord(golden, name, text), expspage::ERecord::ok);
    EXPECT_EQ(name, "ab");
    EXPECT_EQ(text, "A+B");
    // With both texts empty 17 bytes remain, the smallest whole record. The reserved word holds
    // nines here to show that its content is not checked on reading.
    const std::vector<BYTE> empty{10, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 9};
    ASSERT_EQ(expspage::DecodeRecord(empty, name, text), expspage::ERecord::ok);
    EXPECT_EQ(name, "");
    EXPECT_EQ(text, "");
}

TEST(PerfPageRules, ARecordWhoseSizesDoNotFitIsRefused)
{
    const std::vector<BYTE> golden = expspage::EncodeRecord("ab", "A+B");
    // Damages one byte of a good record. The offsets are 0 for the tag, 1 for the size, 5 for the
    // name length, 9 for the name, 11 for the text length, 15 for the text and 18 for the reserved
    // word. They hold just for a two-letter name.
    auto with = [&](size_t at, BYTE value) {
        std::vector<BYTE> block = golden;
        block[at] = value;
        return block;
    };
    // Setting byte 8 to 0x80 turns the name length 2 into 0x80000002. Read as a signed number it
    // would be negative and could slip past a check against the block size.
    const std::vector<std::vector<BYTE>> damaged{
        {10},
        {10, 22, 0, 0},
        std::vector<BYTE>(golden.begin(), golden.end() - 1),  // reserved word cut short
        with(5, 0xFF),                                        // name runs past the block
        with(8, 0x80),                                        // a name length near 2^32
        with(11, 200),                                        // text runs past the block
        with(1, 21),                                          // total disagrees with the lengths
    };
    for (const auto& block : damaged) {
        // The name is filled beforehand to show that a refused record leaves the caller's value
        // alone.
        CString name = "kept", text = "kept";
        EXPECT_EQ(expspage::DecodeRecord(block, name, text), expspage::ERecord::damaged) << block.size();
        EXPECT_EQ(name, "kept");
    }
    CString name, text;
    EXPECT_EQ(expspage::DecodeRecord(with(0, 11), name, text), expspage::ERecord::otherTag);
    // An empty block has no tag to recognise, so it counts as another kind of data and not as a
    // damaged record.
    EXPECT_EQ(expspage::DecodeRecord({}, name, text), expspage::ERecord::otherTag);
}

TEST(PerfPageRules, ExpressionTextColourAndPrintedPages)
{
    CPAExpressionList list;
    EXPECT_EQ(expspage::TextColour(list, "P1Count+P2Count"), expspage::kColourValid);
    EXPECT_EQ(expspage::TextColour(list, "P1Count+"), expspage::kColourInvalid);
    // The syntax is fine here, but no variable has this name, so the text is invalid too.
    EXPECT_EQ(expspage::TextColour(list, "Nothing"), expspage::kColourInvalid);
    // Grid rows are the expressions and the header.
    EXPECT_EQ(expspage::PrintedPageCount(54 + 1), 2);
    // One page has room for 53 expressions besides the header, and the 54th starts a second page.
    // A grid with just the header still prints one page.
    EXPECT_EQ(expspage::PrintedPageCount(53 + 1), 1);
    EXPECT_EQ(expspage::PrintedPageCount(1), 1);
}

} // namespace
