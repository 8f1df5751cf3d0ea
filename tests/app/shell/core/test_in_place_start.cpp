// How an in-place grid edit starts from the key that opened it.
#include "app/controls/InPlaceEdits.h"

#include <gtest/gtest.h>

namespace {

TEST(InPlaceStart, TheFirstKeyDecidesTheStartingText)
{
    const int hex = 2;
    const struct
    {
        int first;
        const char* text;
        bool exitsOnArrows;
    } cases[] = {
        {inplace::kLeftButton, "1F", false},
        {inplace::kEnter, "1F", true},
        {inplace::kBackspace, "1", true},
        {inplace::kTab, "1F", true},
        {' ', "1F", true},
        {'7', "7", true},
        {'a', "a", true},
        // The hexadecimal filter refuses G: the text stays.
        {'G', "1F", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(inplace::StartText("1F", c.first, hex), c.text);
        EXPECT_EQ(inplace::ExitsOnArrows(c.first), c.exitsOnArrows);
    }
    EXPECT_EQ(inplace::StartOf(' '), inplace::EStart::SelectAll);
    EXPECT_EQ(inplace::StartOf(40), inplace::EStart::SelectAll);
    EXPECT_EQ(inplace::StartOf('x'), inplace::EStart::ReplaceWithChar);
}

} // namespace
