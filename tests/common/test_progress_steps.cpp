// The step arithmetic of the progress bar with text.
#include "common/MorvenalProgressCtrl.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// The positions a run of increments gives, as the bar counts them.
std::vector<int> Positions(int min, int max, int steps, int increments)
{
    std::vector<int> positions;
    int step = 0;
    for (int i = 0; i < increments; ++i) {
        step = CMorvenalProgressCtrl::NextStep(step, steps);
        positions.push_back(CMorvenalProgressCtrl::StepPosition(min, max, step, steps));
    }
    return positions;
}

TEST(ProgressSteps, SevenStepsOverTwentyTruncateAndStartAgainAfterTheLast)
{
    EXPECT_EQ(Positions(0, 20, 7, 9), (std::vector<int>{2, 5, 8, 11, 14, 17, 20, 0, 2}));
}

TEST(ProgressSteps, NoStepsCountsAsOneStepThatAlternatesFullAndEmpty)
{
    for (int steps : {0, -3, 1})
        EXPECT_EQ(Positions(0, 20, steps, 4), (std::vector<int>{20, 0, 20, 0})) << steps;
}

TEST(ProgressSteps, RangesAwayFromZeroAndWideRanges)
{
    EXPECT_EQ(Positions(10, 30, 4, 5), (std::vector<int>{15, 20, 25, 30, 10}));
    // (max - min) x step would overflow 32 bits.
    EXPECT_EQ(CMorvenalProgressCtrl::StepPosition(0, 2000000000, 3, 4), 1500000000);
}

TEST(ProgressSteps, FilledWidthFollowsThePositionWithinTheRange)
{
    struct Case
    {
        int min, max, pos, width, filled;
    };
    const Case cases[] = {
        {0, 20, 0, 200, 0},   {0, 20, 10, 200, 100}, {0, 20, 20, 200, 200},
        {0, 20, 25, 200, 200},  // beyond the range: full, not beyond the bar
        {0, 20, -5, 200, 0},   {5, 5, 5, 200, 0},      // an empty range fills nothing
        {0, 20, 7, 0, 0},      {-10, 10, 0, 100, 50},  {0, INT_MAX, INT_MAX, 100, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMorvenalProgressCtrl::FilledWidth(c.min, c.max, c.pos, c.width), c.filled)
            << c.min << ".." << c.max << " at " << c.pos;
}

} // namespace
