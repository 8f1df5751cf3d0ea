// ReleaseAllComponents in a program a user works in: a second later the
// main window closes as the user's own close would (open documents asked
// about), instead of the program leaving its loop under the user's feet.
#include "app/shell/AutomationService.h"
#include "app/shell/GuiApp.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <wx/weakref.h>

namespace {

class AutomationQuitOfAWorkingProgram : public testsupport::CTraceShellTest
{
};

TEST_F(AutomationQuitOfAWorkingProgram, TheMainWindowClosesAsTheUsersCloseWould)
{
    COstrelvaApp& app = *m_app->GetApplication();
    ASSERT_FALSE(app.m_bAutomationStart);
    CAutomationService service(app);
    wxWeakRef<CMainFrame> frame(m_frame);
    app.QuitAfter(50);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !frame; }));
    m_frame = nullptr;
}

} // namespace
