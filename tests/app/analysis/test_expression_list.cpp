// The performance analyzer's expression list: its variables, its stream
// inside the project files and its copy. The stream bytes are laid out
// field by field here.
#include "app/analysis/PAExpressionList.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"
#include "support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le32;
using testsupport::LoadBytes;
using testsupport::ShortString;
using testsupport::StoreBytes;

// A text in the archive's counted form: a length byte below 255, else 0xFF
// and a 16-bit length below 0xFFFE, else 0xFF, 0xFFFF and a 32-bit length.
Bytes CountedExpressionText(const char* text)
{
    const std::string s = text;
    // A length of exactly 255 already takes the 16-bit form, because a first byte of 0xFF
    // announces the longer forms. The longest stored form below has 200002 characters and needs
    // the 32-bit one.
    Bytes length;
    if (s.size() < 255)
        length = {static_cast<BYTE>(s.size())};
    else if (s.size() < 0xFFFE)
        length = Concat({Bytes{0xFF}, testsupport::Le16(static_cast<WORD>(s.size()))});
    else
        length = Concat({Bytes{0xFF, 0xFF, 0xFF}, Le32(static_cast<DWORD>(s.size()))});
    return Concat({length, Bytes(s.begin(), s.end())});
}

// One expression record: u32 format word, name, stored form, unit, u32
// enabled flag.
Bytes Record(const char* name, const char* stored, const char* unit, DWORD enabled, DWORD format = 1)
{
    // The stored form is the one text here that grows past a length byte, so it alone goes through
    // CountedExpressionText.
    return Concat({Le32(format), ShortString(name), CountedExpressionText(stored), ShortString(unit), Le32(enabled)});
}

// The stream of a list with two expressions: (P1Count+P2Count)*2 in ms,
// and a disabled P1Time/TimeInterval without unit.
Bytes TwoExpressions(DWORD listFormat = 1)
{
    // listFormat sets the list's own leading word; both records keep format word 1. A test can
    // then tell whether the list's word survives a load, a copy or a store.
    return Concat({Le32(listFormat), Le32(2), Record("Rate", "(P0+P1)*2", "ms", 1), Record("Share", "P4/P8", "", 0)});
}

TEST(ExpressionList, ANewListNamesNineVariablesAndHoldsNoExpression)
{
    CPAExpressionList list;
    EXPECT_EQ(list.GetVariableCount(), 9);
    const char* names[] = {"P1Count", "P2Count", "P3Count", "P4Count", "P1Time",
                           "P2Time",  "P3Time",  "P4Time",  "TimeInterval"};
    // The loop runs over all forty slots, not just the nine named ones. The test on slot < 9 also
    // keeps the index inside names.
    for (int slot = 0; slot < CPAExpressionList::kVariableSlots; ++slot) {
        EXPECT_EQ(list.GetVariableName(slot), slot < 9 ? names[slot] : "") << slot;
        // Slots without a name start enabled too, so the flag alone doesn't tell whether a slot is
        // in use.
        EXPECT_EQ(list.IsVariableEnabled(slot), 1u) << slot;
    }
    EXPECT_EQ(list.GetExpressionCount(), 0);
    // Even an empty list writes eight bytes: its format word, 1 for a new list, and a count of 0.
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { list.Serialize(ar); }), Concat({Le32(1), Le32(0)}));
}

TEST(ExpressionList, VariablesKeepTheirNamesValuesAndFlagsAndGiveThePreviousOnes)
{
    CPAExpressionList list;
    list.SetVariableName(0, "Setup_Count");
    EXPECT_EQ(list.GetVariableName(0), "Setup_Count");
    // The setter returns the value it replaces: 0.0 from a fresh slot, then the 1000000.0 just
    // stored.
    EXPECT_EQ(list.SetVariableValue(8, 1000000.0), 0.0);
    EXPECT_EQ(list.SetVariableValue(8, 2.5), 1000000.0);
    EXPECT_EQ(list.GetVariableValue(8), 2.5);
    // Slot 39 is the last valid one. It has no name, yet its flag can be set and read like the
    // others.
    EXPECT_EQ(list.SetVariableEnabled(39, 0), 1u);
    EXPECT_EQ(list.SetVariableEnabled(39, 1), 0u);
    // Slots outside the forty are ignored.
    for (int slot : {-1, 40}) {
        list.SetVariableName(slot, "x");
        EXPECT_EQ(list.GetVariableName(slot), "") << slot;
        EXPECT_EQ(list.SetVariableValue(slot, 3.0), 0.0) << slot;
        EXPECT_EQ(list.GetVariableValue(slot), 0.0) << slot;
        // An untouched valid slot would return 1 here, so the 0 shows that the slot was refused
        // rather than switched off.
        EXPECT_EQ(list.SetVariableEnabled(slot, 0), 0u) << slot;
    }
}

TEST(ExpressionList, TheStreamReadsBackWithNamesStoredFormsUnitsAndFlags)
{
    const Bytes stream = TwoExpressions();
    CPAExpressionList list;
    EXPECT_EQ(LoadBytes(stream, [&](CArchive& ar) { list.Serialize(ar); }), 0u);
    ASSERT_EQ(list.GetExpressionCount(), 2);
    const CPAExpression* rate = list.GetExpression(0);
    EXPECT_EQ(rate->GetName(), "Rate");
    EXPECT_EQ(rate->GetStoredForm(), "(P0+P1)*2");
    EXPECT_EQ(rate->GetUnit(), "ms");
    EXPECT_EQ(rate->IsEnabled(), 1u);
    EXPECT_EQ(list.GetExpression(1)->GetStoredForm(), "P4/P8");
    EXPECT_EQ(list.GetExpression(1)->IsEnabled(), 0u);
    // The variables are not part of the stream.
    EXPECT_EQ(list.GetVariableName(4), "P1Time");
    // Storing must give the loaded bytes back unchanged, including the record format words and the
    // flag of the disabled expression.
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { list.Serialize(ar); }), stream);

    // A second stream of fewer expressions leaves the count at its own.
    EXPECT_EQ(LoadBytes(Concat({Le32(1), Le32(1), Record("Only", "P8", "s", 1)}),
                        [&](CArchive& ar) { list.Serialize(ar); }),
              0u);
    // Loading replaces the list rather than appending to it: the count goes from 2 to 1, and slot
    // 0 holds the new record.
    EXPECT_EQ(list.GetExpressionCount(), 1);
    EXPECT_EQ(list.GetExpression(0)->GetName(), "Only");
}

TEST(ExpressionList, ACopyTakesVariablesAndExpressionsButNotTheFormatWord)
{
    CPAExpressionList source;
    // Format word 7 differs from the 1 of a new list, so the bytes stored below show which list
    // the word came from.
    LoadBytes(TwoExpressions(7), [&](CArchive& ar) { source.Serialize(ar); });
    source.SetVariableName(2, "Ack_Count");
    source.SetVariableValue(5, 12.5);
    source.SetVariableEnabled(9, 0);

    CPAExpressionList copy;
    copy = source;
    EXPECT_EQ(copy.GetVariableName(2), "Ack_Count");
    EXPECT_EQ(copy.GetVariableValue(5), 12.5);
    EXPECT_EQ(copy.IsVariableEnabled(9), 0u);
    // The copy writes its own format word 1 before the same two records, while the source still
    // writes the 7 it loaded.
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { copy.Serialize(ar); }), TwoExpressions(1));
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { source.Serialize(ar); }), TwoExpressions(7));
}

TEST(ExpressionList, ABadCountOrACutRecordIsRefusedAndTheCountStays)
{
    struct Case
    {
        const char* what;
        Bytes stream;
    };
    // Each stream is meant to fail at a different point. 0xFFFFFFFF reads as -1. An empty record
    // takes 4 + 1 + 1 + 1 + 4 = 11 bytes, so 33 * 11 zeros would hold 33 of them and only the
    // limit of 32 can refuse the count. Three records need at least 33 bytes, but the one given
    // has 14. The last record announces 200 characters and brings one.
    const Case cases[] = {
        {"negative count", Concat({Le32(1), Le32(0xFFFFFFFF)})},
        {"more than 32", Concat({Le32(1), Le32(33), Bytes(33 * 11, 0)})},
        {"more than the archive holds", Concat({Le32(1), Le32(3), Record("A", "P0", "", 1)})},
        {"a record cut short", Concat({Le32(1), Le32(1), Le32(1), ShortString("Name"), Bytes{200, 'P'}})},
    };
    for (const Case& c : cases) {
        CPAExpressionList list;
        // The list first holds two expressions, so a count changed by the failed load would show.
        // Only the count is checked afterwards, not the expressions' contents.
        LoadBytes(TwoExpressions(), [&](CArchive& ar) { list.Serialize(ar); });
        EXPECT_THROW(LoadBytes(c.stream, [&](CArchive& ar) { list.Serialize(ar); }), CArchiveException) << c.what;
        EXPECT_EQ(list.GetExpressionCount(), 2) << c.what;
    }
}

// --- checks, conversions, evaluation and editing -----------------------------------------

// A list whose counters 1 to 3 hold 8, 4 and 2, and whose counter 4 holds 0.
void SetExpressionListCounts(CPAExpressionList& list)
{
    list.SetVariableValue(0, 8.0);
    list.SetVariableValue(1, 4.0);
    list.SetVariableValue(2, 2.0);
    list.SetVariableValue(3, 0.0);
    // Slot 8 is TimeInterval. With 1000000 in it, TimeInterval/1000000 adds exactly 1 to a result.
    list.SetVariableValue(8, 1000000.0);
}

std::string NestedExpressionText(int depth, const char* inner)
{
    // Depth 2 around P0 gives ((P0)). Callers use kMaxNesting and kMaxNesting + 1 to stand on both
    // sides of the limit.
    return std::string(static_cast<size_t>(depth), '(') + inner + std::string(static_cast<size_t>(depth), ')');
}

std::vector<std::string> ExpressionMessages(const platform::ScriptedMessageBoxes& boxes)
{
    // The texts keep the order of the requests, so a test can match them against the order of its
    // calls.
    std::vector<std::string> texts;
    for (const platform::MessageBoxRequest& request : boxes.Requests())
        texts.push_back(request.text);
    return texts;
}

TEST(ExpressionList, BothChecksGiveTheCodeOfTheFirstFault)
{
    struct Case
    {
        std::string text;
        int editTime;
        int runTime;
    };
    // A result of 1 means the text passes; 0 and the negative codes are faults. The two checks
    // differ in four kinds of text. A leading operator and an empty text get other codes, and one
    // parenthesis too many passes the edit-time check but gives -10 at run time. P10 must not be
    // taken for P1Count or for a stored slot number.
    const Case cases[] = {
        {"p1count+P2COUNT", 1, 1},
        {"(P1Count+P2Count)*2.5", 1, 1},
        {"-P1Count", -2, 1},
        {"*P1Count", -4, 1},
        {"(-P1Count)", 1, 1},
        {"P1Count P2Count", -2, -2},
        {" P1Count", -6, -6},
        {".5", -6, -6},
        {"2.5.1", -2, -2},
        {"P1Count(", -1, -1},
        {"(P1Count", -7, -7},
        {"P1Count+", -8, -8},
        {"P1Count)", -3, -3},
        {"()", -2, -2},
        {"P1Count*-P2Count", -2, -2},
        {"P1Count+*P2Count", -4, -4},
        {"Foo+1", -6, -6},
        {"P10", -6, -6},
        {"", -9, 0},
        {NestedExpressionText(CPAExpressionList::kMaxNesting, "P1Count"), 1, 1},
        {NestedExpressionText(CPAExpressionList::kMaxNesting + 1, "P1Count"), 1, -10},
    };
    CPAExpressionList list;
    for (const Case& c : cases) {
        EXPECT_EQ(list.ValidateExpression(c.text.c_str()), c.editTime) << c.text;
        EXPECT_EQ(list.CheckExpression(c.text.c_str()), c.runTime) << c.text;
    }

    // The edit-time check takes the names it is given; the run-time check
    // only names of enabled variables.
    const CString names[] = {"Ack_Count", "Nak_Count"};
    EXPECT_EQ(list.ValidateExpression("Ack_Count/Nak_Count", names, 2), 1);
    // Names passed in replace the default ones instead of adding to them, so P3Count is unknown
    // here.
    EXPECT_EQ(list.ValidateExpression("Ack_Count/P3Count", names, 2), -6);
    // Slot 1 is P2Count. Disabling it changes only the run-time answer, so a text accepted while
    // editing can still be refused later.
    list.SetVariableEnabled(1, 0);
    EXPECT_EQ(list.ValidateExpression("P2Count"), 1);
    EXPECT_EQ(list.CheckExpression("P2Count"), -6);
}

TEST(ExpressionList, TextsAreStoredBySlotAndShownWithTheCurrentNames)
{
    platform::ScriptedMessageBoxes boxes;
    CPAExpressionList list;
    // Names match without regard to case, and the text read back has the variable's own spelling.
    // Slots count from 0, so P1Count is stored as P0 and TimeInterval as P8.
    ASSERT_TRUE(list.AddExpression("Sum", "p1count+P2COUNT", "n"));
    ASSERT_TRUE(list.AddExpression("Rate", "(P1Count+P2Count)*2", ""));
    ASSERT_TRUE(list.AddExpression("Share", "P1Time/TimeInterval", "%"));
    // AddExpression succeeds even with an unknown name, so its result doesn't say that the text is
    // valid; that is for ValidateExpression and CheckExpression.
    ASSERT_TRUE(list.AddExpression("Junk", "2*Nothing+P4Count", ""));
    EXPECT_EQ(list.GetExpression(0)->GetStoredForm(), "P0+P1");
    EXPECT_EQ(list.GetExpression(1)->GetStoredForm(), "(P0+P1)*2");
    EXPECT_EQ(list.GetExpression(2)->GetStoredForm(), "P4/P8");
    // A name that names no variable is left out of the stored form.
    EXPECT_EQ(list.GetExpression(3)->GetStoredForm(), "2*+P3");
    EXPECT_EQ(list.GetExpressionText(0), "P1Count+P2Count");

    // Only the variable is renamed. Both expressions that use it show the new name because their
    // stored form holds the slot P0, not the name.
    list.SetVariableName(0, "Setup_Count");
    EXPECT_EQ(list.GetExpressionText(0), "Setup_Count+P2Count");
    EXPECT_EQ(list.GetExpressionText(1), "(Setup_Count+P2Count)*2");
    EXPECT_EQ(list.GetExpressionName(2), "Share");
    EXPECT_EQ(list.GetExpressionUnit(2), "%");
    // Four expressions fill indexes 0 to 3. Reading index 4 gives an empty text and, unlike the
    // editing calls, raises no message box.
    EXPECT_EQ(list.GetExpressionText(4), "");
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(ExpressionList, ChainsOfProductsGroupToTheLeftAndDivisionByZeroGivesZero)
{
    // The values are chosen so that wrong grouping shows: 8/4/2 is (8/4)/2 = 1, where grouping to
    // the right would give 4. A zero divisor makes only that quotient 0 and the rest still counts,
    // so (8/0)+2 gives 2 together with the error text.
    struct Case
    {
        const char* text;
        double value;
        const char* error;
    };
    // Counters hold 8, 4, 2 and 0.
    const Case cases[] = {
        {"P1Count/P2Count/P3Count", 1.0, ""},
        {"P1Count/P2Count*P3Count", 4.0, ""},
        {"P1Count*P2Count/P3Count/P2Count", 4.0, ""},
        {"P1Count-P2Count-P3Count", 2.0, ""},
        {"P1Count-P2Count*P3Count+P3Count", 2.0, ""},
        {"(-P1Count)", -8.0, ""},
        {"-P1Count", -8.0, ""},
        {"-P1Count*P3Count", -16.0, ""},
        {"((P1Count))-(P2Count-(P3Count))", 6.0, ""},
        {"1.5*P3Count+TimeInterval/1000000", 4.0, ""},
        {"(P1Count/P4Count)+P3Count", 2.0, "Divided by zero."},
        {"P1Count/(P3Count-P3Count)*P2Count", 0.0, "Divided by zero."},
    };
    platform::ScriptedMessageBoxes boxes;
    CPAExpressionList list;
    SetExpressionListCounts(list);
    for (const Case& c : cases) {
        // Replace comes first so that the list never grows beyond one expression. In the first
        // round the list is empty, the replace fails with a message and the add fills slot 0;
        // later rounds overwrite it.
        ASSERT_TRUE(list.ReplaceExpression("E", c.text, "", 0) || list.AddExpression("E", c.text, "")) << c.text;
        // A fresh text for each case, so an error from the round before can't pass for this one's.
        CString error;
        EXPECT_DOUBLE_EQ(list.Evaluate(0, &error), c.value) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        // Evaluation leaves the stored form as it was.
        EXPECT_EQ(list.GetExpressionText(0), c.text);
    }
    // Without an error text the value is the same.
    EXPECT_EQ(list.Evaluate(0, nullptr), 0.0);
    // Index 1 is past the only expression; it gives 0 without a message box.
    EXPECT_EQ(list.Evaluate(1, nullptr), 0.0);
    // The one message came from the first replace on an empty list.
    EXPECT_EQ(ExpressionMessages(boxes), std::vector<std::string>{"Invalid Expression index!!!"});
}

// Stored forms read from a file that this program never writes: a slot
// outside the forty, an identifier without "P", or nesting deeper than the
// run-time check allows evaluate to 0 with an error text, and their text
// forms fail the run-time check.
TEST(ExpressionList, AStoredFormNamingNoSlotOrNestedTooDeepGivesZeroAndFailsTheCheck)
{
    const std::string deep = NestedExpressionText(CPAExpressionList::kMaxNesting + 1, "P0");
    // 100000 levels make a text of 200002 characters, far beyond the limit, where deep is just one
    // level past it.
    const std::string huge = NestedExpressionText(100000, "P0");
    struct Case
    {
        std::string stored;
        const char* error;
    };
    // P40 is the first slot past the forty. The twenty nines exceed 64 bits, so the number must
    // not wrap round to a valid slot.
    const Case cases[] = {
        {"P40+P0", "Unknown variable."},
        {"P0*P99999999999999999999", "Unknown variable."},
        {"X1+P0", "Unknown variable."},
        {"P+P0", "Unknown variable."},
        {deep, "Expression nested too deeply."},
        {huge, "Expression nested too deeply."},
    };
    for (const Case& c : cases) {
        // The record goes in through the stream because AddExpression would turn names into slots
        // and leave unknown ones out. Loading accepts it; the fault shows only on evaluation.
        const Bytes stream = Concat({Le32(1), Le32(1), Record("Bad", c.stored.c_str(), "", 1)});
        CPAExpressionList list;
        SetExpressionListCounts(list);
        ASSERT_EQ(LoadBytes(stream, [&](CArchive& ar) { list.Serialize(ar); }), 0u);
        CString error;
        // Slot 0 holds 8, so a partly evaluated P40+P0 would show as 8. Unlike a division by zero,
        // these faults make the whole result 0.
        EXPECT_EQ(list.Evaluate(0, &error), 0.0) << c.stored.substr(0, 40);
        EXPECT_EQ(error, c.error) << c.stored.substr(0, 40);
        // The fault codes may differ from case to case, so any result other than a pass, 0 or
        // below, is accepted.
        EXPECT_LE(list.CheckExpression(list.GetExpressionText(0)), 0) << c.stored.substr(0, 40);
    }
}

TEST(ExpressionList, EditingKeepsThirtyTwoSlotsAndMovesWholeExpressions)
{
    platform::ScriptedMessageBoxes boxes;
    CPAExpressionList list;
    for (int i = 0; i < CPAExpressionList::kMaxExpressions; ++i)
        ASSERT_TRUE(list.AddExpression(CString(std::to_string(i)), "P1Count", CString("u" + std::to_string(i))));
    // Adding and inserting both fail on a full list, with the same message, even though position 0
    // is valid.
    EXPECT_FALSE(list.AddExpression("33", "P2Count", "x"));
    EXPECT_FALSE(list.InsertExpression("33", "P2Count", "x", 0));
    EXPECT_EQ(ExpressionMessages(boxes),
              (std::vector<std::string>{"Unable to add Expression!!!", "Unable to add Expression!!!"}));
    EXPECT_EQ(list.GetExpressionCount(), 32);
    EXPECT_EQ(list.GetExpressionName(0), "0");
    EXPECT_EQ(list.GetExpressionName(31), "31");

    // Delete, then insert at 0: every expression moves one slot down with
    // its unit and flag; the inserted one keeps the flag its slot held.
    boxes.Clear();
    list.SetExpressionEnabled(0, 0);
    // Deleting the last expression frees the one slot that the insert needs.
    ASSERT_TRUE(list.DeleteExpression(31));
    ASSERT_TRUE(list.InsertExpression("first", "P4Count", "f", 0));
    EXPECT_EQ(list.GetExpressionCount(), 32);
    EXPECT_EQ(list.GetExpressionName(0), "first");
    EXPECT_EQ(list.GetExpressionUnit(0), "f");
    EXPECT_EQ(list.GetExpressionText(0), "P4Count");
    EXPECT_EQ(list.IsExpressionEnabled(0), 0u);
    for (int i = 1; i < 32; ++i) {
        EXPECT_EQ(list.GetExpressionName(i), std::to_string(i - 1)) << i;
        EXPECT_EQ(list.GetExpressionUnit(i), "u" + std::to_string(i - 1)) << i;
    }
    // The old expression 0 took its cleared flag along to slot 1. Slot 0 still reads 0 as well,
    // since the insert doesn't set the flag there; slot 2 shows that the others stayed enabled.
    EXPECT_EQ(list.IsExpressionEnabled(1), 0u);
    EXPECT_EQ(list.IsExpressionEnabled(2), 1u);

    // Deleting moves the following ones up.
    ASSERT_TRUE(list.DeleteExpression(0));
    EXPECT_EQ(list.GetExpressionName(0), "0");
    EXPECT_EQ(list.GetExpressionCount(), 31);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(ExpressionList, AnIndexOutsideTheListIsRefusedAndChangesNothing)
{
    platform::ScriptedMessageBoxes boxes;
    CPAExpressionList list;
    ASSERT_TRUE(list.AddExpression("A", "P1Count", "a"));
    ASSERT_TRUE(list.AddExpression("B", "P2Count", "b"));
    // The stored bytes cover names, stored forms, units, flags and the count, so one comparison at
    // the end finds any change.
    const Bytes before = StoreBytes([&](CArchive& ar) { list.Serialize(ar); });
    // With two expressions, 2 is the first index past the end. 31 would fit the capacity but is
    // unused, and 32 is past the capacity too.
    for (int index : {-1, 2, 31, 32, 1000}) {
        boxes.Clear();
        EXPECT_FALSE(list.ReplaceExpression("X", "P3Count", "x", index)) << index;
        // This call returns nothing, so its refusal shows only as the second of the three
        // messages.
        list.SetExpressionText("P3Count", index);
        EXPECT_FALSE(list.DeleteExpression(index)) << index;
        EXPECT_EQ(ExpressionMessages(boxes),
                  (std::vector<std::string>{"Invalid Expression index!!!", "Invalid Expression index!!!",
                                            "Invalid delete position!!!"}))
            << index;
    }
    // Position 2, equal to the count, is not among the refused ones; 3 would leave a gap after the
    // last expression.
    for (int position : {-1, 3}) {
        boxes.Clear();
        EXPECT_FALSE(list.InsertExpression("X", "P3Count", "x", position)) << position;
        EXPECT_EQ(ExpressionMessages(boxes), std::vector<std::string>{"Invalid Expression index!!!"}) << position;
    }
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { list.Serialize(ar); }), before);

    // Inside the list, replacing keeps the slot's flag.
    list.SetExpressionEnabled(1, 0);
    // The new name, text and unit arrive, but the flag stays 0 as set just before, while a newly
    // added expression such as A has 1.
    EXPECT_TRUE(list.ReplaceExpression("X", "P3Count", "x", 1));
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { list.Serialize(ar); }),
              Concat({Le32(1), Le32(2), Record("A", "P0", "a", 1), Record("X", "P2", "x", 0)}));
}

} // namespace
