// The project settings' analyzer speed follows the program's settings and
// the kind of board, as the creator hands them in.
#include "app/projects/AnalPrjSettings.h"

#include <gtest/gtest.h>

namespace {

TEST(AnalPrjSettings, AnalyzerSpeedFromTheBoardAndTheSettings)
{
    {
        // Nothing handed in: a program that has not met its board, whose
        // board type chooses its speed itself.
        CAnalPrjSettings s;
        EXPECT_EQ(s.GetAnalyzerSpeed(), 3);
        EXPECT_EQ(s.m_bExternalClock, 0u);
        EXPECT_EQ(s.m_nClockChoice, 0);
        EXPECT_EQ(s.m_nBusSpeedCode, 1);
    }
    struct Case
    {
        BOOL fixedSpeedBoard;
        int speed, expected;
    };
    const Case cases[] = {{TRUE, 0, 0}, {TRUE, 1, 1}, {FALSE, 0, 3}, {FALSE, 1, 3}};
    for (const Case& c : cases) {
        CAnalPrjSettings s(c.speed, c.fixedSpeedBoard);
        EXPECT_EQ(s.GetAnalyzerSpeed(), c.expected) << c.fixedSpeedBoard << " " << c.speed;
        EXPECT_EQ(s.SetAnalyzerSpeed(2), 2);
        EXPECT_EQ(s.GetAnalyzerSpeed(), 2);
    }
}

} // namespace
