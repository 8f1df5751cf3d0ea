// The wrap layout of the library's tool bars, on plain button records.
#include "common/ToolBarLayout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace toolbar_layout;

// Buttons from a pattern: B a 24 x 23 button, D a drop-down button (38 x 23),
// S a separator 8 wide, C a control's place (a separator with a command, 30
// wide), H a hidden button.
std::vector<TBBUTTON> bar(const std::string& pattern)
{
    std::vector<TBBUTTON> buttons;
    int id = 100;
    for (char c : pattern) {
        TBBUTTON b;
        b.fsState = TBSTATE_ENABLED;
        switch (c) {
        case 'S':
            b.fsStyle = TBSTYLE_SEP;
            b.iBitmap = 8;
            break;
        case 'C':
            b.fsStyle = TBSTYLE_SEP;
            b.iBitmap = 30;
            b.idCommand = id++;
            break;
        case 'D':
            b.fsStyle = TBSTYLE_DROPDOWN;
            b.idCommand = id++;
            break;
        case 'H':
            b.fsState |= TBSTATE_HIDDEN;
            b.idCommand = id++;
            break;
        default:
            b.idCommand = id++;
        }
        buttons.push_back(b);
    }
    return buttons;
}

CSize itemSize(const TBBUTTON& b)
{
    if (b.fsStyle & TBSTYLE_SEP)
        return CSize(b.iBitmap, 23);
    if (b.fsStyle & TBSTYLE_DROPDOWN)
        return CSize(38, 23);
    return CSize(24, 23);
}

const ButtonSizeFn sizeFn = [](const TBBUTTON& b, int) { return LayoutSize(b, itemSize(b)); };

std::set<int> wrapMarks(const std::vector<TBBUTTON>& buttons)
{
    std::set<int> marks;
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].fsState & TBSTATE_WRAP)
            marks.insert(static_cast<int>(i));
    return marks;
}

struct WrapCase
{
    const char* pattern;
    int width;
    int rows;
    std::set<int> marks;
};

class WrapToolBarCases : public testing::TestWithParam<WrapCase>
{
};

TEST_P(WrapToolBarCases, BreaksRowsAtTheRightButtons)
{
    const WrapCase& c = GetParam();
    std::vector<TBBUTTON> buttons = bar(c.pattern);
    EXPECT_EQ(WrapToolBar(buttons, c.width, sizeFn), c.rows);
    EXPECT_EQ(wrapMarks(buttons), c.marks);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, WrapToolBarCases,
    testing::Values(
        // Wide enough: one row, and old marks are cleared.
        WrapCase{"BBSBBSBB", 1000, 1, {}},
        // A row breaks after its last separator.
        WrapCase{"BBSBBSBB", 100, 3, {2, 5}},
        WrapCase{"BBSBBSBB", 60, 3, {2, 5}},
        // No separator in the row: after the button before the one that
        // does not fit.
        WrapCase{"BBSBBSBB", 40, 6, {0, 2, 3, 5, 6}},
        WrapCase{"BBSBBSBB", 0, 6, {0, 2, 3, 5, 6}},
        // A control's place is never a break, nor is a hidden button.
        WrapCase{"BBCBB", 60, 3, {1, 3}},
        WrapCase{"BHBB", 50, 2, {2}},
        // A lone button wider than the bar stays in its row.
        WrapCase{"D", 10, 1, {}}));

TEST(ToolBarLayout, WrappedSeparatorAddsItsWidthToTheHeight)
{
    std::vector<TBBUTTON> buttons = bar("BBSBBSBB");
    ASSERT_EQ(WrapToolBar(buttons, 100, sizeFn), 3);
    // Three rows of 23 and two separator bands of 8.
    EXPECT_EQ(CalcSize(buttons, sizeFn), CSize(48, 3 * 23 + 2 * 8));
}

TEST(ToolBarLayout, DropDownButtonEndingARowAddsNothingToItsWidth)
{
    std::vector<TBBUTTON> buttons = bar("BDB");
    ASSERT_EQ(WrapToolBar(buttons, 62, sizeFn), 2);
    ASSERT_EQ(wrapMarks(buttons), (std::set<int>{1}));
    // The first row holds 24 + 38 pixels of buttons but counts 24.
    EXPECT_EQ(CalcSize(buttons, sizeFn), CSize(24, 46));
}

TEST(ToolBarLayout, HiddenButtonsTakeNoRoom)
{
    const std::vector<TBBUTTON> buttons = bar("BHB");
    EXPECT_EQ(CalcSize(buttons, sizeFn), CSize(48, 23));
    const std::vector<CRect> rects = PlaceButtons(buttons, [](const TBBUTTON& b, int) { return itemSize(b); }, 48);
    EXPECT_TRUE(rects[1].IsRectEmpty());
    EXPECT_EQ(rects[2], CRect(24, 0, 48, 23));
}

TEST(ToolBarLayout, HorizontalSizingKeepsTheRowCountAtTheNarrowestWidth)
{
    // Five buttons in 100 pixels need two rows; the narrowest width with two
    // rows puts three in the first and two in the second.
    std::vector<TBBUTTON> buttons = bar("BBBBB");
    SizeToolBar(buttons, 100, false, sizeFn);
    EXPECT_EQ(wrapMarks(buttons), (std::set<int>{2}));
    EXPECT_EQ(CalcSize(buttons, sizeFn), CSize(72, 46));

    // Room for all: one row.
    SizeToolBar(buttons, 32767, false, sizeFn);
    EXPECT_TRUE(wrapMarks(buttons).empty());
}

TEST(ToolBarLayout, VerticalSizingFitsTheHeight)
{
    std::vector<TBBUTTON> buttons = bar("BBBBB");
    SizeToolBar(buttons, 50, true, sizeFn);
    EXPECT_LE(CalcSize(buttons, sizeFn).cy, 50);
    EXPECT_EQ(CalcSize(buttons, sizeFn), CSize(72, 46));

    // Taller than a column of all five: as narrow as one button.
    SizeToolBar(buttons, 500, true, sizeFn);
    EXPECT_EQ(CalcSize(buttons, sizeFn), CSize(24, 5 * 23));
}

TEST(ToolBarLayout, EveryButtonKeepsItsOwnSizeInPlace)
{
    std::vector<TBBUTTON> buttons = bar("BDSBB");
    ASSERT_EQ(WrapToolBar(buttons, 70, sizeFn), 2);
    const std::vector<CRect> rects = PlaceButtons(buttons, [](const TBBUTTON& b, int) { return itemSize(b); }, 70);
    EXPECT_EQ(rects[0], CRect(0, 0, 24, 23));
    EXPECT_EQ(rects[1], CRect(24, 0, 62, 23));  // the drop-down button is wider
    EXPECT_EQ(rects[2], CRect(0, 23, 70, 31));  // the band between the rows
    EXPECT_EQ(rects[3], CRect(0, 31, 24, 54));
    EXPECT_EQ(rects[4], CRect(24, 31, 48, 54));
}

// --- the bar's dynamic layout ------------------------------------------------------------------

LayoutContext context()
{
    LayoutContext c;
    c.barStyle = CBRS_ALIGN_TOP | CBRS_SIZE_DYNAMIC;
    c.insideMargins = CSize(14, 4);
    c.fixedSize = CSize(14, 4);
    return c;
}

TEST(ToolBarDynamicLayout, BarWithoutButtonsIsItsFixedSize)
{
    std::vector<TBBUTTON> none;
    LayoutContext c = context();
    EXPECT_EQ(CalcLayout(none, LM_HORZ, -1, c, sizeFn), CSize(14, 4));
    // Stretched, it takes the whole length.
    EXPECT_EQ(CalcLayout(none, LM_HORZ | LM_STRETCH, -1, c, sizeFn), CSize(32767, 4));
}

TEST(ToolBarDynamicLayout, LengthIsTheOutsideWidth)
{
    std::vector<TBBUTTON> buttons = bar("BBBBB");
    LayoutContext c = context();
    // 86 outside leaves 72 inside: three and two.
    EXPECT_EQ(CalcLayout(buttons, LM_HORZ | LM_COMMIT, 86, c, sizeFn), CSize(72 + 14, 46 + 4));
    EXPECT_EQ(wrapMarks(buttons), (std::set<int>{2}));
    // Docked horizontally: one row, whatever the length.
    EXPECT_EQ(CalcLayout(buttons, LM_HORZ | LM_HORZDOCK, 86, c, sizeFn), CSize(120 + 14, 23 + 4));
}

TEST(ToolBarDynamicLayout, FloatingBarRemembersItsWidth)
{
    std::vector<TBBUTTON> buttons = bar("BBBBB");
    LayoutContext c = context();
    c.floating = true;
    CalcLayout(buttons, LM_HORZ | LM_COMMIT, 86, c, sizeFn);
    EXPECT_EQ(c.mruWidth, 72);
    // Later layouts of the floating bar use it.
    EXPECT_EQ(CalcLayout(buttons, LM_HORZ, -1, c, sizeFn), CSize(72 + 14, 46 + 4));
    EXPECT_EQ(CalcLayout(buttons, LM_HORZ | LM_MRUWIDTH, 500, c, sizeFn), CSize(72 + 14, 46 + 4));
}

TEST(ToolBarDynamicLayout, FixedAndStaticBarsDoNotRewrap)
{
    std::vector<TBBUTTON> buttons = bar("BBBB");
    buttons[1].fsState |= TBSTATE_WRAP;
    LayoutContext c = context();
    c.barStyle = CBRS_ALIGN_TOP | CBRS_SIZE_FIXED;
    EXPECT_EQ(CalcLayout(buttons, LM_HORZ, 30, c, sizeFn), CSize(48 + 14, 46 + 4));
    EXPECT_EQ(wrapMarks(buttons), (std::set<int>{1}));

    // Neither fixed nor dynamic: one row when horizontal, whatever the length.
    c.barStyle = CBRS_ALIGN_TOP;
    EXPECT_EQ(CalcLayout(buttons, LM_HORZ, 30, c, sizeFn), CSize(96 + 14, 23 + 4));
}

} // namespace
