// Picture sizes in hundredths of a millimetre and pixels at 96 per inch.
#include "app/controls/PanoramaBitmap.h"

#include <gtest/gtest.h>

TEST(PictureSize, HimetricConvertsAt96PixelsPerInchRoundingToTheNearest)
{
    EXPECT_EQ(HimetricToPixels(2540), 96);
    EXPECT_EQ(HimetricToPixels(1270), 48);
    EXPECT_EQ(HimetricToPixels(0), 0);
    EXPECT_EQ(HimetricToPixels(13), 0);   // 0.49 pixels
    EXPECT_EQ(HimetricToPixels(14), 1);   // 0.53 pixels
    EXPECT_EQ(MulDiv(-5, 1, 2), -3);      // halves away from zero
    EXPECT_EQ(MulDiv(5, 1, 2), 3);
    EXPECT_EQ(MulDiv(7, 1, 0), -1);
    EXPECT_EQ(MulDiv(1 << 30, 4, 1), -1);  // beyond an int
    EXPECT_EQ(MulDiv(1 << 30, 4, 8), 1 << 29);  // the product may exceed one
    for (int pixels : {1, 17, 96, 641, 1920})
        EXPECT_EQ(HimetricToPixels(PixelsToHimetric(pixels)), pixels) << pixels;
}
