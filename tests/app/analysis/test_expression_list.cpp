// The performance analyzer's expression list: its variables, its stream
// inside the project files and its copy. The stream bytes are laid out
// field by field here.
#include "app/analysis/PAExpressionList.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le32;
using testsupport::LoadBytes;
using testsupport::ShortString;
using testsupport::StoreBytes;

// One expression record: u32 format word, name, stored form, unit, u32
// enabled flag.
Bytes Record(const char* name, const char* stored, const char* unit, DWORD enabled, DWORD format = 1)
{
    return Concat({Le32(format), ShortString(name), ShortString(stored), ShortString(unit), Le32(enabled)});
}

// The stream of a list with two expressions: (P1Count+P2Count)*2 in ms,
// and a disabled P1Time/TimeInterval without unit.
Bytes TwoExpressions(DWORD listFormat = 1)
{
    return Concat({Le32(listFormat), Le32(2), Record("Rate", "(P0+P1)*2", "ms", 1), Record("Share", "P4/P8", "", 0)});
}

TEST(ExpressionList, ANewListNamesNineVariablesAndHoldsNoExpression)
{
    CPAExpressionList list;
    EXPECT_EQ(list.GetVariableCount(), 9);
    const char* names[] = {"P1Count", "P2Count", "P3Count", "P4Count", "P1Time",
                           "P2Time",  "P3Time",  "P4Time",  "TimeInterval"};
    for (int slot = 0; slot < CPAExpressionList::kVariableSlots; ++slot) {
        EXPECT_EQ(list.GetVariableName(slot), slot < 9 ? names[slot] : "") << slot;
        EXPECT_EQ(list.IsVariableEnabled(slot), 1u) << slot;
    }
    EXPECT_EQ(list.GetExpressionCount(), 0);
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { list.Serialize(ar); }), Concat({Le32(1), Le32(0)}));
}

TEST(ExpressionList, VariablesKeepTheirNamesValuesAndFlagsAndGiveThePreviousOnes)
{
    CPAExpressionList list;
    list.SetVariableName(0, "Setup_Count");
    EXPECT_EQ(list.GetVariableName(0), "Setup_Count");
    EXPECT_EQ(list.SetVariableValue(8, 1000000.0), 0.0);
    EXPECT_EQ(list.SetVariableValue(8, 2.5), 1000000.0);
    EXPECT_EQ(list.GetVariableValue(8), 2.5);
    EXPECT_EQ(list.SetVariableEnabled(39, 0), 1u);
    EXPECT_EQ(list.SetVariableEnabled(39, 1), 0u);
    // Slots outside the forty are ignored.
    for (int slot : {-1, 40}) {
        list.SetVariableName(slot, "x");
        EXPECT_EQ(list.GetVariableName(slot), "") << slot;
        EXPECT_EQ(list.SetVariableValue(slot, 3.0), 0.0) << slot;
        EXPECT_EQ(list.GetVariableValue(slot), 0.0) << slot;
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
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { list.Serialize(ar); }), stream);

    // A second stream of fewer expressions leaves the count at its own.
    EXPECT_EQ(LoadBytes(Concat({Le32(1), Le32(1), Record("Only", "P8", "s", 1)}),
                        [&](CArchive& ar) { list.Serialize(ar); }),
              0u);
    EXPECT_EQ(list.GetExpressionCount(), 1);
    EXPECT_EQ(list.GetExpression(0)->GetName(), "Only");
}

TEST(ExpressionList, ACopyTakesVariablesAndExpressionsButNotTheFormatWord)
{
    CPAExpressionList source;
    LoadBytes(TwoExpressions(7), [&](CArchive& ar) { source.Serialize(ar); });
    source.SetVariableName(2, "Ack_Count");
    source.SetVariableValue(5, 12.5);
    source.SetVariableEnabled(9, 0);

    CPAExpressionList copy;
    copy = source;
    EXPECT_EQ(copy.GetVariableName(2), "Ack_Count");
    EXPECT_EQ(copy.GetVariableValue(5), 12.5);
    EXPECT_EQ(copy.IsVariableEnabled(9), 0u);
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
    const Case cases[] = {
        {"negative count", Concat({Le32(1), Le32(0xFFFFFFFF)})},
        {"more than 32", Concat({Le32(1), Le32(33), Bytes(33 * 11, 0)})},
        {"more than the archive holds", Concat({Le32(1), Le32(3), Record("A", "P0", "", 1)})},
        {"a record cut short", Concat({Le32(1), Le32(1), Le32(1), ShortString("Name"), Bytes{200, 'P'}})},
    };
    for (const Case& c : cases) {
        CPAExpressionList list;
        LoadBytes(TwoExpressions(), [&](CArchive& ar) { list.Serialize(ar); });
        EXPECT_THROW(LoadBytes(c.stream, [&](CArchive& ar) { list.Serialize(ar); }), CArchiveException) << c.what;
        EXPECT_EQ(list.GetExpressionCount(), 2) << c.what;
    }
}

} // namespace
