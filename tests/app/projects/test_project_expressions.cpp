// The project settings' expressions after a run: the measured values go
// into the variables, and the k-th enabled expression that passes the
// run-time check gives the k-th value, unit, error text and name.
#include "app/projects/AnalPrjSettings.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ProjectExpressions, EnabledValidExpressionsAreEvaluatedInListOrder)
{
    platform::ScriptedMessageBoxes boxes;
    CAnalPrjSettings settings;
    settings.m_dwTimeInterval = 2000;
    CPAExpressionList& list = settings.m_expressions;
    ASSERT_TRUE(list.AddExpression("Counts", "P1Count+P2Count+P3Count+P4Count", "n"));
    ASSERT_TRUE(list.AddExpression("Off", "P1Count", "x"));
    list.SetExpressionEnabled(1, 0);
    ASSERT_TRUE(list.AddExpression("Broken", "P1Count*", "y"));
    ASSERT_TRUE(list.AddExpression("Times", "P1Time-P2Time-P3Time-P4Time", "us"));
    ASSERT_TRUE(list.AddExpression("Per interval", "P1Count/TimeInterval", "1/us"));
    ASSERT_TRUE(list.AddExpression("Zero", "P1Time/(P4Count-4)", "z"));

    std::vector<CString> names;
    settings.GetEnabledExpressionNames(names);
    EXPECT_EQ(names, (std::vector<CString>{"Counts", "Times", "Per interval", "Zero"}));

    std::vector<double> values;
    std::vector<CString> units;
    std::vector<CString> errors;
    settings.EvaluateExpressions({1.0, 2.0, 3.0, 4.0}, {100.0, 10.0, 20.0, 30.0}, values, units, errors);
    EXPECT_EQ(values, (std::vector<double>{10.0, 40.0, 0.0005, 0.0}));
    EXPECT_EQ(units, (std::vector<CString>{"n", "us", "1/us", "z"}));
    EXPECT_EQ(errors, (std::vector<CString>{"", "", "", "Divided by zero."}));
    for (int slot = 0; slot < 9; ++slot)
        EXPECT_EQ(list.GetVariableValue(slot), (std::vector<double>{1, 2, 3, 4, 100, 10, 20, 30, 2000})[slot]) << slot;
    EXPECT_EQ(boxes.Count(), 0u);
}

} // namespace
