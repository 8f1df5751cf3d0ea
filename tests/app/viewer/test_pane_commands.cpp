// The pane's keys, zoom, count box and refresh menu, decided without a
// window.
#include "app/viewer/PaneCommands.h"

#include <gtest/gtest.h>

namespace {

using namespace panecommands;

SKeyState Key(EKey key, bool ctrl = false)
{
    SKeyState s;
    s.key = key;
    s.ctrl = ctrl;
    return s;
}

TEST(PaneKeys, WhatEachKeyDoes)
{
    struct Case
    {
        SKeyState state;
        EKeyAction action;
        bool handled;
    };
    SKeyState fullCtrlF4 = Key(kKeyF4, true);
    fullCtrlF4.fullScreen = true;
    SKeyState fullEscape = Key(kKeyEscape);
    fullEscape.fullScreen = true;
    fullEscape.editBoxShown = true;
    SKeyState editEscape = Key(kKeyEscape);
    editEscape.editBoxShown = true;
    SKeyState editEnter = Key(kKeyEnter);
    editEnter.editBoxShown = true;
    SKeyState editPage = Key(kKeyPageDown);
    editPage.editBoxShown = true;
    SKeyState f3 = Key(kKeyF3);
    f3.nextMatchEnabled = true;
    SKeyState programU = Key(kKeyU, true);
    programU.viewerKind = 101;
    SKeyState ownerU = programU;
    ownerU.ownerMode = 1;
    SKeyState programPlus = Key(kKeyPlus, true);
    programPlus.viewerKind = 101;
    const Case cases[] = {
        {fullCtrlF4, EKeyAction::Swallow, true},
        {Key(kKeyF4, true), EKeyAction::Swallow, true},
        {fullEscape, EKeyAction::LeaveFullScreen, true},
        {editEscape, EKeyAction::HideEditBox, false},
        {editEnter, EKeyAction::CommitEdit, false},
        {editPage, EKeyAction::PassOn, false},
        {Key(kKeyPageDown), EKeyAction::PageDown, true},
        {Key(kKeyHome), EKeyAction::Top, true},
        {Key(kKeyLeft), EKeyAction::LineLeft, true},
        {Key(kKeyR), EKeyAction::Swallow, true},
        {Key(kKeyR, true), EKeyAction::Search, true},
        {Key(kKeyF3), EKeyAction::PassOn, false},
        {f3, EKeyAction::NextMatch, false},
        {Key(kKeyU, true), EKeyAction::PassOn, false},
        {programU, EKeyAction::FullView, false},
        {ownerU, EKeyAction::PassOn, false},
        {Key(kKeyPlus, true), EKeyAction::PassOn, false},
        {programPlus, EKeyAction::ZoomIn, false},
    };
    int i = 0;
    for (const Case& c : cases) {
        const SKeyDecision d = DecideKey(c.state);
        EXPECT_EQ(d.action, c.action) << "case " << i;
        EXPECT_EQ(d.handled, c.handled) << "case " << i;
        ++i;
    }
    SKeyState up = Key(kKeyUp);
    EXPECT_TRUE(DecideKey(up).refreshFirst);
    EXPECT_TRUE(DecideKey(up).loadWaveForm);
    up.verticalScrollPosition = 4;
    EXPECT_FALSE(DecideKey(up).refreshFirst);
}

TEST(PaneZoom, StepsAndButtons)
{
    SZoom z = ZoomIn(-16);
    EXPECT_EQ(z.height, -18);
    EXPECT_FALSE(z.zoomInEnabled);
    // The keyboard keeps growing the font past the disabled button.
    EXPECT_EQ(ZoomIn(z.height).height, -20);
    z = ZoomOut(-3);
    EXPECT_EQ(z.height, -1);
    EXPECT_FALSE(z.zoomOutEnabled);
    z = ZoomOut(-12);
    EXPECT_EQ(z.height, -10);
    EXPECT_TRUE(z.zoomOutEnabled);
    EXPECT_TRUE(z.zoomInEnabled);
}

TEST(PaneCount, OutOfRangeTextsArePutBack)
{
    EXPECT_TRUE(CheckCount("").message);
    EXPECT_EQ(CheckCount("").value, 0);
    const SCount big = CheckCount("1500");
    EXPECT_TRUE(big.message);
    EXPECT_EQ(big.value, 999);
    EXPECT_EQ(*big.putBack, CString("999"));
    const SCount negative = CheckCount("-4");
    EXPECT_EQ(negative.value, 1);
    EXPECT_EQ(*negative.putBack, CString("1"));
    const SCount fine = CheckCount("42");
    EXPECT_FALSE(fine.message);
    EXPECT_EQ(fine.value, 42);
    EXPECT_FALSE(CheckCount("0").message);
}

TEST(PaneRefreshMenu, SpeedEntriesAndChecks)
{
    SRefreshState high;
    high.refreshMode = 100005;
    rowmenus::CMenuModel menu = RefreshMenu(high);
    EXPECT_EQ(menu.Find(kFullSpeedRefresh), nullptr);
    EXPECT_TRUE(menu.IsChecked(kHighSpeedRefresh));
    EXPECT_TRUE(menu.IsChecked(kManualRefresh));
    EXPECT_TRUE(menu.IsChecked(kRefreshAutoToggle));

    SRefreshState low;
    low.notHighSpeed = true;
    low.refreshMode = 100004;
    low.autoRefresh = true;
    low.autoGenerate = true;
    menu = RefreshMenu(low);
    EXPECT_EQ(menu.Find(kHighSpeedRefresh), nullptr);
    EXPECT_TRUE(menu.IsChecked(kLowSpeedRefresh));
    EXPECT_TRUE(menu.IsChecked(kAutoRefresh));
    EXPECT_EQ(menu.Find(kAutoGenerateSofs)->text, CString("Auto Generate KeepAlives"));
    EXPECT_TRUE(menu.IsChecked(kAutoGenerateSofs));
}

} // namespace
