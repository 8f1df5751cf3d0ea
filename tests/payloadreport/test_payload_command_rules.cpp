// The payload view's commands as data: the keys and what they run, the
// enable and check rules, the bar's order and texts, and the zoom steps
// (their ends included).
#include "payloadreport/PayLoadCommandRules.h"
#include "payloadreport/TallyraPrint.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <wx/defs.h>

using namespace payloadcmd;

TEST(PayLoadCommandKeys, CtrlKeysRunTheirCommandsAndAreSwallowedWithoutCtrl)
{
    struct SKeyCase
    {
        int key;
        bool ctrl;
        int command;
        bool swallow;
    };
    const SKeyCase cases[] = {
        {'C', true, CopyContinuous, true}, {'E', true, SettingDialog, true}, {'F', true, SearchPattern, true},
        {'G', true, GoToMenu, true},       {'H', true, Histogram, true},     {'I', true, TextPanel, true},
        {'R', true, ContinuousView, true}, {'S', true, SaveAsText, true},    {'T', true, Statistics, true},
        {WXK_NUMPAD_ADD, true, ZoomIn, true}, {'+', true, ZoomIn, true},     {'-', true, ZoomOut, true},
        {WXK_NUMPAD_SUBTRACT, true, ZoomOut, true},
        // Without Ctrl the same keys do nothing, and go no further.
        {'H', false, 0, true}, {'T', false, 0, true}, {'-', false, 0, true}, {WXK_F8, false, 0, true},
        // Others pass on.
        {'Q', true, 0, false}, {WXK_DOWN, false, 0, false}, {WXK_PAGEDOWN, true, 0, false},
    };
    for (const SKeyCase& c : cases) {
        const SKeyAction action = KeyAction(c.key, c.ctrl, false, false);
        EXPECT_EQ(action.command, c.command) << c.key << " ctrl " << c.ctrl;
        EXPECT_EQ(action.swallow, c.swallow) << c.key << " ctrl " << c.ctrl;
    }
}

TEST(PayLoadCommandKeys, F3AndF4RunOnlyWhileAllowedAndPassOn)
{
    EXPECT_EQ(KeyAction(WXK_F3, false, true, false).command, SearchNext);
    EXPECT_EQ(KeyAction(WXK_F3, false, false, true).command, 0);
    EXPECT_EQ(KeyAction(WXK_F4, false, false, true).command, SearchPrevious);
    EXPECT_EQ(KeyAction(WXK_F4, false, true, false).command, 0);
    EXPECT_FALSE(KeyAction(WXK_F3, false, true, true).swallow);
    EXPECT_FALSE(KeyAction(WXK_F4, false, true, true).swallow);
}

// The frame's menu labels lose the accelerators the view takes for its own
// commands, and keep every other.
TEST(PayLoadCommandKeys, FrameMenuLabelsLoseOnlyTheKeysTheViewTakes)
{
    const struct
    {
        const char* label;
        const char* bare;  // nullptr: left alone
    } cases[] = {
        {"&Save\tCtrl+S", "&Save"},
        {"&Copy\tctrl+c", "&Copy"},
        {"Zoom\tCtrl++", "Zoom"},
        {"&Open...\tCtrl+O", nullptr},
        {"Save &As...", nullptr},
        {"Save All\tCtrl+Shift+S", nullptr},
        {"Find\tAlt+F", nullptr},
        {"Print\tCtrl+P", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> bare = LabelWithoutTakenKey(c.label);
        if (c.bare) {
            ASSERT_TRUE(bare.has_value()) << c.label;
            EXPECT_EQ(*bare, c.bare);
        } else {
            EXPECT_FALSE(bare.has_value()) << c.label;
        }
    }
}

TEST(PayLoadCommandRules, EnableAndCheckFollowTheViewsState)
{
    SViewState state;
    state.logicalWidth = 1280;
    state.desktopWidth = 1280;
    EXPECT_FALSE(Enabled(SearchNext, state));
    EXPECT_FALSE(Enabled(SearchPrevious, state));
    EXPECT_FALSE(Enabled(CopyContinuous, state)) << "nothing to copy";
    EXPECT_TRUE(Enabled(SearchPattern, state));
    EXPECT_TRUE(Enabled(Statistics, state));
    state.nextAllowed = true;
    state.hasSelection = true;
    EXPECT_TRUE(Enabled(SearchNext, state));
    EXPECT_TRUE(Enabled(CopyFormatted, state));

    // The text panel: greyed in the ASCII format, checked while shown.
    state.textPanel = true;
    EXPECT_TRUE(Enabled(TextPanel, state));
    EXPECT_EQ(Checked(TextPanel, state), true);
    state.format = 2;
    EXPECT_FALSE(Enabled(TextPanel, state));
    // The format's radio mark.
    EXPECT_EQ(Checked(AsciiFormat, state), true);
    EXPECT_EQ(Checked(HexFormat, state), false);
    state.statisticsShown = true;
    EXPECT_EQ(Checked(Statistics, state), true);
    EXPECT_FALSE(Checked(ZoomIn, state).has_value());
    EXPECT_FALSE(Enabled(12345, state)) << "not a command of the view";
}

TEST(PayLoadCommandRules, TheBarsButtonsInOrderWithTheirTips)
{
    const std::vector<int> bar(BarCommands().begin(), BarCommands().end());
    EXPECT_EQ(bar, (std::vector<int>{4519, 4520, 4521, 4522, 0, 32819, 32820, 0, 32805, 32806, 32807, 0, 4528, 0,
                                     32803, 32804}));
    EXPECT_STREQ(Find(4519)->tip, " Search Data Pattern (Ctrl+F)");
    EXPECT_STREQ(Find(32807)->status, "Zoom data report display to specific size");
    EXPECT_TRUE(IsBarCommand(32819));
    EXPECT_FALSE(IsBarCommand(0)) << "a separator is no command: the window asking would be disabled";
    // Commands of the view's own menus never come from the frame: the
    // program's Stop shares the Y-cursor's number.
    EXPECT_FALSE(IsBarCommand(GoToYCursor));
    EXPECT_FALSE(IsBarCommand(Zoom120));
}

TEST(PayLoadZoom, StepsStopBeforeAWidthOfZeroAndAtFiveDesktops)
{
    // Zoom In from 1280 goes down to 80 and stops there.
    int width = 1280, steps = 0;
    while (const std::optional<int> next = ZoomInWidth(width))
        width = *next, ++steps;
    EXPECT_EQ(width, 80);
    EXPECT_EQ(steps, 12);
    // From 1200 it stops at 100: one step more would leave no width.
    width = 1200;
    while (const std::optional<int> next = ZoomInWidth(width))
        width = *next;
    EXPECT_EQ(width, 100);
    // Zoom Out from 1280 stops at 6380 (6480 would pass 5 x 1280).
    width = 1280;
    while (const std::optional<int> next = ZoomOutWidth(width, 1280))
        width = *next;
    EXPECT_EQ(width, 6380);

    struct SPercent
    {
        int command;
        int width;
    };
    const SPercent percents[] = {{Zoom25, 5120}, {Zoom50, 2560}, {Zoom70, 1828}, {Zoom80, 1600}, {Zoom100, 1280},
                                 {ZoomActualSize, 1280}, {Zoom120, 1066}, {Zoom140, 914}, {Zoom150, 853}};
    for (const SPercent& p : percents)
        EXPECT_EQ(ZoomMenuWidth(p.command, 1280), p.width) << p.command;
    EXPECT_FALSE(ZoomMenuWidth(ZoomFitWidth, 1280).has_value());
}

TEST(PayLoadPrintLayout, BandsOfRowsOverPagesSideBySide)
{
    struct SPrintCase
    {
        int pageWidth, pageHeight, rowHeight, dataWidth, rows;
        int rowsPerPage, across, down;
    };
    const SPrintCase cases[] = {
        // 100 units of header and footer: (1100 - 100) / 20 rows a page.
        {800, 1100, 20, 700, 120, 50, 1, 3},
        // Data one and a half pages wide: two pages a band.
        {800, 1100, 20, 1180, 100, 50, 2, 2},
        // Exactly a page wide with its 20-unit margin.
        {800, 1100, 20, 780, 50, 50, 1, 1},
        {800, 1100, 20, 781, 51, 50, 2, 2},
        // No rows, no pages; a page too low still takes a row.
        {800, 1100, 20, 700, 0, 50, 1, 0},
        {800, 110, 20, 700, 3, 1, 1, 3},
    };
    for (const SPrintCase& c : cases) {
        const payloadprint::SLayout layout =
            payloadprint::Layout(c.pageWidth, c.pageHeight, c.rowHeight, c.dataWidth, c.rows);
        EXPECT_EQ(layout.rowsPerPage, c.rowsPerPage) << c.dataWidth << " " << c.rows;
        EXPECT_EQ(layout.across, c.across) << c.dataWidth << " " << c.rows;
        EXPECT_EQ(layout.down, c.down) << c.dataWidth << " " << c.rows;
        EXPECT_EQ(layout.pages, c.across * c.down);
    }
    // Page 3 of two a band: the second band's right page.
    EXPECT_EQ(payloadprint::PageOf(3, 2).band, 1);
    EXPECT_EQ(payloadprint::PageOf(3, 2).column, 1);
    EXPECT_EQ(payloadprint::PageOf(4, 1).band, 4);
    EXPECT_EQ(payloadprint::PageText(0), "Page 0");
}

// A printed sub-header strip reaches to the data's end or the page's edge,
// and its caption is centred in the page's share of it (right of the
// painter's left edge), wherever a wider screen centred it.
TEST(PayLoadPrintLayout, HeaderStripsCentreTheirCaptionOnThePage)
{
    struct SStripCase
    {
        int dataEnd, pageWidth, painterLeft;
        int content, centre;
    };
    const SStripCase cases[] = {
        {600, 800, 80, 800, 720},    // data narrower than the page
        {1500, 800, 80, 1500, 720},  // two pages a band: centred on the first
        {600, 800, -20, 800, 800},   // a painter left of the page
        {600, 800, 900, 800, 0},     // a painter past the page
    };
    for (const SStripCase& c : cases) {
        const payloadprint::SStrips strips = payloadprint::PrintStrips(c.dataEnd, c.pageWidth, c.painterLeft);
        EXPECT_EQ(strips.content, c.content) << c.dataEnd << " " << c.painterLeft;
        EXPECT_EQ(strips.centre, c.centre) << c.dataEnd << " " << c.painterLeft;
    }
}
