/*
 * Checks that AfxGetApp follows the newest living CWinApp and falls back as objects go, and that
 * nested wait cursors report to the handler just when the display has to change.
 */
#include "platform/App.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(WinApp, NewestObjectIsCurrentUntilItGoes)
{
    CWinApp* before = AfxGetApp();
    {
        CWinApp outer("outer");
        EXPECT_EQ(&outer, AfxGetApp());
        {
            CWinApp inner("inner");
            EXPECT_EQ(&inner, AfxGetApp());
            EXPECT_STREQ("inner", inner.m_strAppName);
        }
        EXPECT_EQ(&outer, AfxGetApp());
    }
    EXPECT_EQ(before, AfxGetApp());
}

TEST(WinApp, WaitCursorNestsAndShowsOnlyOnTheOuterChange)
{
    std::vector<bool> shown;
    platform::WaitCursorHandler previous = platform::SetWaitCursorHandler([&](bool busy) { shown.push_back(busy); });
    {
        CWinApp app;
        app.BeginWaitCursor();
        app.BeginWaitCursor();
        app.EndWaitCursor();
        EXPECT_EQ(1, app.GetWaitCursorCount());
        app.DoWaitCursor(0);  // shown again, still on
        app.EndWaitCursor();
        app.EndWaitCursor();  // one end too many changes nothing
        EXPECT_EQ(0, app.GetWaitCursorCount());
        app.BeginWaitCursor();
    }  // an object that goes while busy takes its cursor with it
    platform::SetWaitCursorHandler(std::move(previous));
    // In order: the first begin, the repeat by DoWaitCursor(0), the end that brings the count to
    // 0, the last begin, and the destructor's end. The nested begin, its end and the surplus end
    // report nothing.
    EXPECT_EQ((std::vector<bool>{true, true, false, true, false}), shown);
}

} // namespace
