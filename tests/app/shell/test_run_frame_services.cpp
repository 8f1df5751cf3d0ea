// What a run shows on the main frame: the application's run engine reaches
// the frame's keep-alive bar and its run indicator (the hardware panel)
// through the services the frame installs in the application's run host,
// and nothing of the frame once it is gone.
#include "app/hardware/HwInterface.h"
#include "app/hardware/HwStatusPanel.h"
#include "app/hardware/HwUsbPort.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/RunEngine.h"
#include "app/sequencer/Sequencer.h"
#include "app/shell/MainFrame.h"
#include "app/emulation/ui/NonStandardClockDlg.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/RunHostOfApp.h"
#include "platform/MessageBox.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"
#include "support/boardsim/SimBoard.h"
#include "support/boardsim/SimUsbBus.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>

#include <gtest/gtest.h>

namespace {

using testsupport::PumpUntil;

class RunFrameServices : public testsupport::CTraceShellTest
{
};

// A board of type 3 on a simulated USB bus, attached as the program's
// board for the length of a test; the program is back in simulation after.
class AttachedBoard
{
public:
    explicit AttachedBoard(COstrelvaApp& app) : m_app(app), m_scope(m_bus)
    {
        boardsim::CoreSpec core;
        core.boardType = 3;
        m_board = std::make_shared<boardsim::SimBoard>(boardsim::DirectBoardSpec(), core);
        m_bus.Plug("1-1", m_board);
        m_kind = app.GetHwInterface().GetKind();
        app.GetHwInterface().SetKind(CHwInterface::KindUsb);
        app.GetUsbPort().SetPortIndex(0);
        m_attached = app.GetUsbPort().AttachFirstBoard() == 1;
        app.GetAnalyzerHardware().SetSimulationMode(FALSE);
    }
    ~AttachedBoard()
    {
        m_app.GetAnalyzerHardware().SetSimulationMode(TRUE);
        m_app.GetUsbPort().Detach();
        m_app.GetHwInterface().SetKind(m_kind);
    }
    bool Attached() const { return m_attached; }
    boardsim::BoardCore& Core() { return m_board->Core(); }

private:
    COstrelvaApp& m_app;
    boardsim::SimUsbBus m_bus;
    boardsim::UsbSimulatorScope m_scope;
    std::shared_ptr<boardsim::SimBoard> m_board;
    int m_kind = 0;
    bool m_attached = false;
};

TEST_F(RunFrameServices, ARunShowsTheKeepAliveBarAndItsStopHidesTheRunIndicator)
{
    platform::ScriptedMessageBoxes boxes;
    COstrelvaApp& app = *m_app->GetApplication();
    CRunHostOfApp& host = app.GetRunHost();
    ASSERT_TRUE(host.HasMainFrame());
    AttachedBoard board(app);
    ASSERT_TRUE(board.Attached());
    // The board holds the capture configuration already: the run programs
    // no bitstream (the test installation has none). No link warning, no
    // device emulation.
    app.GetSettings().m_nBoardType = 3;
    app.GetSettings().m_nBoardVariant = 0;
    app.GetSettings().SetRequiredHardwareMode(1);
    app.GetSettings().SetLoadedHardwareMode(1);
    app.SetLastBitstreamName("QELT30B4A.bpf");
    board.Core().Poke(10, 8, {0x00});
    board.Core().Poke(37, 0, {0x00});

    // A project whose sequencer starts the exerciser and that keeps the
    // SOFs going at its end shows the bar; without that the bar goes.
    CAnalPrjSettings settings;
    settings.m_bKeepAliveAtEnd = 1;
    settings.m_sequencer.GetState(1)->SetAction(CSeqState::StartExerciser, 1);
    CRunEngine& engine = app.GetRunEngine();
    engine.AttachSettings(&settings);
    ASSERT_TRUE(engine.Run());
    EXPECT_TRUE(PumpUntil([&] { return m_frame->IsKeepAliveBarShown(); }));
    settings.m_bKeepAliveAtEnd = 0;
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
    EXPECT_EQ(boxes.Count(), 0u);

    // Without the frame the host has none, and a run stops without it.
    CloseFrame();
    EXPECT_FALSE(host.HasMainFrame());
    EXPECT_FALSE(host.IsEmulationActive());
    EXPECT_FALSE(host.UpdateEmulationState());
    EXPECT_TRUE(engine.Stop());
}

TEST_F(RunFrameServices, TheEmulationsClockComesFromTheBoardAndTheAlertLetsTheUserChange)
{
    platform::ScriptedMessageBoxes boxes;
    COstrelvaApp& app = *m_app->GetApplication();
    AttachedBoard board(app);
    ASSERT_TRUE(board.Attached());
    app.GetSettings().m_nBoardType = 3;
    CRunHostOfApp& host = app.GetRunHost();

    // The emulation runs while bit 0 of its register is set; its clock is
    // what it stored (a range of 3 reads as high speed).
    app.GetAnalyzerHardware().SetStoredTriple(2, 3, 1);
    board.Core().Poke(37, 0, {0x01});
    int external = -1, choice = -1, speed = -1;
    ASSERT_TRUE(host.GetEmulationClock(external, choice, speed));
    EXPECT_EQ(external, 1);
    EXPECT_EQ(choice, 2);
    EXPECT_EQ(speed, 0);
    board.Core().Poke(37, 0, {0x00});
    EXPECT_FALSE(host.GetEmulationClock(external, choice, speed));

    // The alert shows the emulation's clock; the user picks low speed and
    // ticks "don't show again", which the View menu's switch shows.
    DWORD& alert = app.GetSettings().m_dwRunWord3;
    alert = 1;
    const bool answered = testsupport::WithModalDialog<CNonStandardClockDlg>(
        [&](CNonStandardClockDlg& dialog) {
            EXPECT_TRUE(dialog.GetSpeedButton(0)->GetValue());
            EXPECT_TRUE(dialog.GetClockButton(2)->GetValue());
            testsupport::ClickControl(dialog.GetSpeedButton(2));
            testsupport::ClickControl(dialog.GetDoNotShowBox());
            testsupport::ClickControl(dialog.FindWindow(wxID_OK));
        },
        [&] { host.AskNonStandardClock(external, choice, speed); });
    ASSERT_TRUE(answered);
    EXPECT_EQ(speed, 2);
    EXPECT_EQ(choice, 2);
    EXPECT_EQ(external, 1);
    EXPECT_EQ(alert, 0u);
    // Turned off: asked no more, the values stay.
    host.AskNonStandardClock(external, choice, speed);
    EXPECT_EQ(speed, 2);
    EXPECT_EQ(boxes.Count(), 0u);
}

} // namespace
