// How the custom-drawn slider derives its colours and places its parts.
#include "common/MorvenalSliderCtrl.h"

#include <gtest/gtest.h>

namespace {

using Slider = CMorvenalSliderCtrl;

TEST(SliderColors, LightenAndDarkenLeaveAChannelThatWouldLeaveTheRangeAsItIs)
{
    struct Case
    {
        COLORREF in;
        int n;
        COLORREF lighter, darker;
    };
    const Case cases[] = {
        {RGB(255, 255, 255), 51, RGB(255, 255, 255), RGB(204, 204, 204)},
        {RGB(0, 0, 0), 51, RGB(51, 51, 51), RGB(0, 0, 0)},
        {RGB(204, 205, 50), 51, RGB(255, 205, 101), RGB(153, 154, 50)},
        {RGB(51, 100, 150), 51, RGB(102, 151, 201), RGB(0, 49, 99)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Slider::LightenColor(c.in, c.n), c.lighter) << std::hex << c.in;
        EXPECT_EQ(Slider::DarkenColor(c.in, c.n), c.darker) << std::hex << c.in;
    }
}

TEST(SliderColors, ThumbShadesAndGroovesDeriveFromTheirColours)
{
    const auto white = Slider::DeriveColors(RGB(255, 255, 255), 0, 0, 0, 0);
    EXPECT_EQ(white.light1, RGB(255, 255, 255));
    EXPECT_EQ(white.light2, RGB(255, 255, 255));
    EXPECT_EQ(white.dark1, RGB(204, 204, 204));
    EXPECT_EQ(white.dark2, RGB(153, 153, 153));

    // Grey system colours: shadow 128, dark shadow 64, face 212/208/200.
    const auto d = Slider::DeriveColors(RGB(100, 150, 200), RGB(128, 128, 128), RGB(64, 64, 64),
                                        RGB(212, 208, 200), RGB(255, 255, 255));
    EXPECT_EQ(d.light1, RGB(151, 201, 251));
    EXPECT_EQ(d.light2, RGB(202, 252, 251));
    EXPECT_EQ(d.dark1, RGB(49, 99, 149));
    EXPECT_EQ(d.dark2, RGB(49, 48, 98));
    EXPECT_EQ(d.outerGroove, RGB(96, 96, 96));
    EXPECT_EQ(d.innerGroove, RGB(170, 168, 164));
    EXPECT_EQ(d.highlight, RGB(255, 255, 255));
    // Halfway truncates towards the first colour on odd differences.
    EXPECT_EQ(Slider::DeriveColors(0, RGB(11, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), 0).outerGroove, RGB(6, 0, 0));
}

TEST(SliderLayout, ThumbTravelsTheChannelFromMinimumToMaximum)
{
    const auto atMin = Slider::ComputeLayout(200, 34, wxSL_HORIZONTAL | wxSL_AUTOTICKS, 0, 10, 0);
    const auto atMax = Slider::ComputeLayout(200, 34, wxSL_HORIZONTAL | wxSL_AUTOTICKS, 0, 10, 10);
    const auto middle = Slider::ComputeLayout(200, 34, wxSL_HORIZONTAL | wxSL_AUTOTICKS, 0, 10, 5);
    const wxRect client(0, 0, 200, 34);
    for (const auto* layout : {&atMin, &atMax, &middle}) {
        EXPECT_TRUE(client.Contains(layout->thumb)) << layout->thumb.x;
        EXPECT_TRUE(client.Contains(layout->channel));
        // The channel lies across the thumb's body.
        EXPECT_GE(layout->channel.y, layout->thumb.y);
        EXPECT_LE(layout->channel.GetBottom(), layout->thumb.GetBottom());
    }
    EXPECT_EQ(atMin.thumb.x + atMin.thumb.width / 2, atMin.travelStart);
    EXPECT_EQ(atMax.thumb.x + atMax.thumb.width / 2, atMax.travelEnd);
    EXPECT_EQ(middle.thumb.x + middle.thumb.width / 2, (atMin.travelStart + atMin.travelEnd + 1) / 2);
    // Ticks on the far side by default, below the thumb.
    EXPECT_EQ(atMin.nearTicks, -1);
    EXPECT_GT(atMin.farTicks, atMin.thumb.GetBottom());
    EXPECT_LE(atMin.farTicks + 4, 34);
}

TEST(SliderLayout, TickSidesPlaceTheThumb)
{
    const auto top = Slider::ComputeLayout(200, 34, wxSL_TOP, 0, 10, 0);
    EXPECT_GE(top.nearTicks, 0);
    EXPECT_EQ(top.farTicks, -1);
    EXPECT_GT(top.thumb.y, top.nearTicks + 4);
    const auto both = Slider::ComputeLayout(200, 40, wxSL_BOTH, 0, 10, 0);
    EXPECT_GE(both.nearTicks, 0);
    EXPECT_GT(both.farTicks, both.thumb.GetBottom());
    EXPECT_LE(both.farTicks + 4, 40);
}

TEST(SliderLayout, ValuesAndPixelsConvertBothWaysWithoutDividingByZero)
{
    for (int v = -5; v <= 20; ++v)
        EXPECT_EQ(Slider::ValueFromPixel(7, 192, -5, 20, Slider::PixelFromValue(7, 192, -5, 20, v)), v);
    EXPECT_EQ(Slider::PixelFromValue(7, 192, 0, 100, 500), 192) << "clamped to the range";
    EXPECT_EQ(Slider::ValueFromPixel(7, 192, 0, 100, -40), 0);
    // An empty range or no room to travel.
    EXPECT_EQ(Slider::PixelFromValue(7, 192, 0, 0, 0), 7);
    EXPECT_EQ(Slider::ValueFromPixel(7, 192, 3, 3, 100), 3);
    EXPECT_EQ(Slider::ValueFromPixel(7, 7, 0, 10, 7), 0);
    const auto tiny = Slider::ComputeLayout(3, 3, 0, 0, 10, 5);
    EXPECT_EQ(tiny.travelStart, tiny.travelEnd);
}

} // namespace
