// The project settings' analyzer speed follows the program's settings and
// the kind of board.
#include "app/projects/AnalPrjSettings.h"
#include "app/shell/OstrelvaApp.h"

#include <gtest/gtest.h>

namespace {

TEST(AnalPrjSettings, AnalyzerSpeedFromTheBoardAndTheSettings)
{
    {
        // No application object: the settings' defaults, a board type that
        // chooses its speed itself.
        CAnalPrjSettings s;
        EXPECT_EQ(s.GetAnalyzerSpeed(), 3);
        EXPECT_EQ(s.m_bExternalClock, 0u);
        EXPECT_EQ(s.m_nClockChoice, 0);
        EXPECT_EQ(s.m_nBusSpeedCode, 1);
    }
    struct Case
    {
        int boardType, speed, expected;
    };
    const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {2, 0, 3}, {3, 1, 3}};
    for (const Case& c : cases) {
        COstrelvaApp app;
        app.GetSettings().m_nBoardType = c.boardType;
        app.GetSettings().SetAnalyzerSpeed(c.speed);
        CAnalPrjSettings s;
        EXPECT_EQ(s.GetAnalyzerSpeed(), c.expected) << c.boardType << " " << c.speed;
        EXPECT_EQ(s.SetAnalyzerSpeed(2), 2);
        EXPECT_EQ(s.GetAnalyzerSpeed(), 2);
    }
}

} // namespace
