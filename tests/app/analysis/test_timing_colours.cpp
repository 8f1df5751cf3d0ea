// The Signals Color dialog's table and previews without a window: one shape
// for every colour but the 33rd (Data and Packets share the 37th), a
// control of the background or a label opens nothing, and the previews'
// geometry stays inside its control.
#include "app/analysis/TAColours.h"
#include "app/analysis/TADocument.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

TEST(TimingColours, EachColourButThe33rdHasItsShapeAndDataSharesWithPackets)
{
    std::map<int, int> perColour;
    std::set<int> ids;
    for (const tacolour::SShape& shape : tacolour::Shapes()) {
        ++perColour[shape.colour];
        EXPECT_TRUE(ids.insert(shape.id).second) << shape.id;
        EXPECT_GE(shape.colour, 1);
        EXPECT_LE(shape.colour, CTAViewerConfig::kColours);
    }
    for (int colour = 1; colour <= CTAViewerConfig::kColours; ++colour)
        EXPECT_EQ(perColour[colour], colour == 33 ? 0 : colour == 37 ? 2 : 1) << colour;
    EXPECT_EQ(tacolour::FindShape(1005)->colour, tacolour::FindShape(1010)->colour);
    // The background frame, the hint and the buttons are no shapes.
    for (int id : {2860, 2861, 1833, 1, 2})
        EXPECT_EQ(tacolour::FindShape(id), nullptr) << id;
    // Every shape stands under one group label.
    std::set<int> grouped;
    for (const tacolour::SGroup& group : tacolour::Groups())
        for (int id : group.ids)
            EXPECT_TRUE(grouped.insert(id).second) << id;
    EXPECT_EQ(grouped, ids);
    EXPECT_EQ(tacolour::FindShape(2859)->name, std::string("UnKnown"));
    EXPECT_EQ(tacolour::FindShape(1011)->colour, 1);
}

TEST(TimingColours, PreviewsStayInsideTheirControl)
{
    const auto wave = tacolour::SquareWave(60, 16);
    ASSERT_GE(wave.size(), 4u);
    EXPECT_EQ(wave.front(), (tacolour::SPoint{0, 13}));
    EXPECT_EQ(wave.back().x, 59);
    int highs = 0;
    for (const tacolour::SPoint& p : wave) {
        EXPECT_GE(p.x, 0);
        EXPECT_LT(p.x, 60);
        EXPECT_TRUE(p.y == 2 || p.y == 13) << p.y;
        highs += p.y == 2;
    }
    EXPECT_GT(highs, 0);
    // Half a period is the height less 2.
    EXPECT_EQ(wave[1].x, 14);
    EXPECT_TRUE(tacolour::SquareWave(0, 16).empty());

    const auto band = tacolour::Band(0, 80, 16);
    ASSERT_EQ(band.size(), 7u);
    EXPECT_EQ(band[0], (tacolour::SPoint{0, 8}));
    EXPECT_EQ(band[1], (tacolour::SPoint{5, 14}));
    EXPECT_EQ(band[3], (tacolour::SPoint{80, 8}));
    EXPECT_EQ(band.front(), band.back());
}

} // namespace
