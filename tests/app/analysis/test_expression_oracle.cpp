// The expression list's arithmetic against an outside one: generated
// expressions over the nine variables, numbers, the four operators and
// parentheses are evaluated here and by /usr/bin/python3, whose "*" and "/"
// also group to the left.
#include "app/analysis/PAExpressionList.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The index here is also the slot passed to SetVariableValue, so the order must match the list's
// own slots. Nine entries are assumed by pick(9) and by the slot loop.
const char* const kOracleNames[] = {"P1Count", "P2Count", "P3Count", "P4Count",     "P1Time",
                                    "P2Time",  "P3Time",  "P4Time",  "TimeInterval"};

// Make and term call each other to build one expression. One seeded engine feeds both, so
// successive Make calls continue a single sequence.
class COracleExpressionMaker
{
public:
    explicit COracleExpressionMaker(unsigned seed) : m_random(seed) {}

    // Joins one to four terms without adding parentheses, so a result such as P1Time-3.7/P2Count
    // leaves precedence and grouping to the evaluators.
    std::string Make(int depth = 0)
    {
        std::string text = term(depth);
        const int more = pick(4);
        for (int i = 0; i < more; ++i)
            text += "+-*/"[pick(4)] + term(depth);
        return text;
    }

private:
    // Gives 0 to n - 1; n must be positive.
    int pick(int n) { return static_cast<int>(m_random() % static_cast<unsigned>(n)); }

    std::string term(int depth)
    {
        // Kinds 4 and 5 open a parenthesis. From depth 4 on they can't be drawn, which ends the
        // recursion.
        const int kind = pick(depth < 4 ? 6 : 4);
        if (kind < 2)
            return kOracleNames[pick(9)];
        // The whole part is at least 1, so no literal is 0, and the point makes Python read a
        // float.
        if (kind == 2)
            return std::to_string(1 + pick(999)) + "." + std::to_string(pick(100));
        if (kind == 3)
            return kOracleNames[pick(9)];
        return std::string("(") + (kind == 5 ? "-" : "") + Make(depth + 1) + ")";
    }

    std::mt19937 m_random;
};

TEST(ExpressionOracle, ValuesAgreeWithPythonWithinRounding)
{
    const std::string python = "/usr/bin/python3";
    if (::access(python.c_str(), X_OK) != 0)
        GTEST_SKIP() << "no " << python;

    CPAExpressionList list;
    std::mt19937 values(7);
    std::ostringstream input;
    // Magnitudes run from 1/997 to about 2006; slots 2, 5 and 8 are negative.
    for (int slot = 0; slot < 9; ++slot) {
        // Values away from 0, some negative, with many digits.
        const double value = (static_cast<double>(values() % 2000000) + 1.0) / 997.0 * (slot % 3 == 2 ? -1.0 : 1.0);
        list.SetVariableValue(slot, value);
        char text[64];
        // Seventeen significant digits bring back the identical double when Python reads the text.
        std::snprintf(text, sizeof text, "%.17g", value);
        input << kOracleNames[slot] << ' ' << text << '\n';
    }
    input << "--\n";

    COracleExpressionMaker maker(155);
    std::vector<std::string> expressions;
    for (int i = 0; i < 600; ++i) {
        expressions.push_back(maker.Make());
        input << expressions.back() << '\n';
    }
    const std::string inputPath = testing::TempDir() + "expression_oracle.txt";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Python opens it.
    std::ofstream(inputPath) << input.str();

    // Each expression yields one line, div0 included, which keeps the output in step with the
    // vector.
    const char* script = "import sys\n"
                         "lines = open(sys.argv[1]).read().split('\\n')\n"
                         "names = {}\n"
                         "i = 0\n"
                         "while lines[i] != '--':\n"
                         "    n, v = lines[i].split(' ')\n"
                         "    names[n] = float(v)\n"
                         "    i += 1\n"
                         "for e in lines[i + 1:]:\n"
                         "    if not e:\n"
                         "        continue\n"
                         "    try:\n"
                         "        print(repr(float(eval(e, {'__builtins__': {}}, names))))\n"
                         "    except ZeroDivisionError:\n"
                         "        print('div0')\n";
    std::string out;
    ASSERT_EQ(testsupport::RunProgram({python, "-c", script, inputPath}, out), 0);
    std::istringstream results(out);

    int compared = 0;
    for (const std::string& expression : expressions) {
        std::string expected;
        ASSERT_TRUE(std::getline(results, expected)) << expression;
        ASSERT_EQ(list.ValidateExpression(expression.c_str()), 1) << expression;
        // The list holds a single entry: the first pass adds it, later ones replace it at index 0.
        if (list.GetExpressionCount() == 0)
            ASSERT_TRUE(list.AddExpression("E", expression.c_str(), ""));
        else
            ASSERT_TRUE(list.ReplaceExpression("E", expression.c_str(), "", 0));
        ASSERT_GT(list.CheckExpression(list.GetExpressionText(0)), 0) << expression;
        CString error;
        const double value = list.Evaluate(0, &error);
        // A zero divisor skips the value comparison, but the expression must still have passed
        // validation and checking.
        if (expected == "div0")
            continue;
        const double want = std::stod(expected);
        EXPECT_EQ(error, "") << expression;
        // The bound is relative, about 2e-9 for a value of 2000. If one side is 0, the other must
        // be 0 too.
        EXPECT_LE(std::fabs(value - want), 1e-12 * std::fmax(std::fabs(value), std::fabs(want))) << expression;
        ++compared;
    }
    // Almost every expression divides by something other than 0.
    EXPECT_GT(compared, 550);
}

} // namespace
