// How the tool tip breaks its text into lines and keeps itself on screen.
#include "common/MorvenalToolTip.h"

#include <gtest/gtest.h>

namespace {

using Tip = CMorvenalToolTip;

TEST(ToolTipLayout, LineCountFollowsTheRoomRightOfTheSpot)
{
    struct Case
    {
        int width, height, length, available;
        int lines, lineWidth, pitch;
    };
    const Case cases[] = {
        {250, 13, 30, 100, 3, 83, 15},  // 2.5 times the room: 3 lines, 15 pixels apart
        {99, 13, 30, 100, 1, 99, 15},   // fits
        {200, 13, 30, 100, 3, 66, 15},  // exactly twice the room still takes a third line
        {250, 17, 30, 100, 3, 83, 19},  // a taller font spaces the lines by its height
        {250, 13, 30, 0, 1, 250, 15},   // no room at all: one line, no division by zero
        {250, 13, 30, -40, 1, 250, 15},
        {900, 13, 4, 10, 4, 225, 15},   // never more lines than characters
        {900, 13, 0, 10, 1, 900, 15},
    };
    for (const Case& c : cases) {
        const Tip::TipLayout layout = Tip::ComputeLayout(c.width, c.height, c.length, c.available);
        EXPECT_EQ(layout.lines, c.lines) << c.width << " in " << c.available;
        EXPECT_EQ(layout.lineWidth, c.lineWidth) << c.width << " in " << c.available;
        EXPECT_EQ(layout.linePitch, c.pitch);
    }
}

TEST(ToolTipLayout, TextIsCutIntoEqualPiecesAndTheLastKeepsTheRest)
{
    EXPECT_EQ(Tip::SplitLines("abcdefghi", 3), (std::vector<CString>{"abc", "def", "ghi"}));
    EXPECT_EQ(Tip::SplitLines("abcdefghijk", 3), (std::vector<CString>{"abc", "def", "ghijk"}));
    EXPECT_EQ(Tip::SplitLines("ab", 5), (std::vector<CString>{"a", "b"}));
    EXPECT_EQ(Tip::SplitLines("abc", 0), (std::vector<CString>{"abc"}));
    EXPECT_EQ(Tip::SplitLines("", 1), (std::vector<CString>{""}));
}

TEST(ToolTipLayout, TipIsMovedBackOntoTheScreen)
{
    const wxRect screen(0, 0, 1024, 768);
    EXPECT_EQ(Tip::KeepOnScreen(wxRect(100, 100, 80, 20), screen), wxRect(100, 100, 80, 20));
    EXPECT_EQ(Tip::KeepOnScreen(wxRect(1000, 760, 80, 20), screen), wxRect(944, 748, 80, 20));
    EXPECT_EQ(Tip::KeepOnScreen(wxRect(-5, -3, 80, 20), screen), wxRect(0, 0, 80, 20));
    EXPECT_EQ(Tip::KeepOnScreen(wxRect(10, 10, 2000, 20), screen).x, 0) << "wider than the screen: left edge";
}

} // namespace
