// What a run shows on the main frame: the application's run engine reaches
// the frame's keep-alive bar and its run indicator (the hardware panel)
// through the services the frame installs in the application's run host,
// and nothing of the frame once it is gone.
#include "app/hardware/HwStatusPanel.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/RunEngine.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/RunHostOfApp.h"
#include "platform/MessageBox.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

namespace {

using testsupport::PumpUntil;

class RunFrameServices : public testsupport::CTraceShellTest
{
};

TEST_F(RunFrameServices, ARunShowsTheKeepAliveBarAndItsStopHidesTheRunIndicator)
{
    platform::ScriptedMessageBoxes boxes;
    COstrelvaApp& app = *m_app->GetApplication();
    ASSERT_TRUE(app.GetAnalyzerHardware().IsSimulationMode());
    CRunHostOfApp& host = app.GetRunHost();
    ASSERT_TRUE(host.HasMainFrame());
    CAnalPrjSettings settings;
    CRunEngine& engine = app.GetRunEngine();
    engine.AttachSettings(&settings);
    app.GetSettings().SetRequiredHardwareMode(1);

    // A run whose exerciser goes on generating SOFs at its end shows the
    // bar; one that does not removes it.
    host.SetKeepAliveAtEnd(TRUE);
    ASSERT_TRUE(engine.Run());
    EXPECT_TRUE(PumpUntil([&] { return m_frame->IsKeepAliveBarShown(); }));
    host.SetKeepAliveAtEnd(FALSE);
    ASSERT_TRUE(engine.Run());
    EXPECT_TRUE(PumpUntil([&] { return !m_frame->IsKeepAliveBarShown(); }));

    // Stop hides the run indicator.
    CHwStatusPanel* panel = m_frame->GetHardwarePanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(app.GetSettings().m_dwRunWord2);
    m_frame->ShowHardwarePanel(TRUE);
    ASSERT_TRUE(PumpUntil([&] { return panel->IsShownOnScreen(); }));
    EXPECT_TRUE(engine.Stop());
    EXPECT_TRUE(PumpUntil([&] { return !panel->IsShownOnScreen(); }));

    // The emulation state is the frame's: no emulated device is active.
    EXPECT_FALSE(host.IsEmulationActive());
    engine.AttachSettings(nullptr);

    // Without the frame the host has none, and a run stops without it.
    CloseFrame();
    EXPECT_FALSE(host.HasMainFrame());
    EXPECT_FALSE(host.IsEmulationActive());
    EXPECT_FALSE(host.UpdateEmulationState());
    EXPECT_TRUE(engine.Stop());
    EXPECT_EQ(boxes.Count(), 0u);
}

} // namespace
