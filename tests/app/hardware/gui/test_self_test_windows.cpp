// The Self Test dialog and the hardware status panel as a user meets them,
// in the program's shell over a simulated board: the dialog from Utility >
// Self Test with a real click on Start, its rows and icons read back from
// the screen and Escape to close; the panel's switch from View > Show
// Hardware Panel, and the panel as the run engine and the custom project
// pages (which come later) will show it, read back from the screen.
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwStatusPanel.h"
#include "app/hardware/SelfTestDlg.h"
#include "app/shell/GuiApp.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"

#include "../HwTestSupport.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

namespace {

namespace fs = std::filesystem;
using namespace hwtest;
using boardsim::CoreSpec;
using testsupport::PumpFor;
using testsupport::PumpUntil;
using testsupport::ScreenCentre;
using testsupport::Stepper;

// The program's shell in a home of its own, its installed data the
// source tree's resources with a "Tst Low Level" folder of the test's own,
// and its analyzer object on a simulated board.
class HardwareWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_home = std::make_unique<testsupport::CTempHome>();
        const fs::path resources = std::getenv("OSTRELVA_RESOURCES");
        const fs::path data = m_home->Root() / "installed";
        fs::create_directories(data / "SystemData" / "Tst Low Level");
        for (const fs::directory_entry& e : fs::directory_iterator(resources))
            if (e.path().filename() != "SystemData")
                fs::create_directory_symlink(e.path(), data / e.path().filename());
        for (const fs::directory_entry& e : fs::directory_iterator(resources / "SystemData"))
            fs::create_symlink(e.path(), data / "SystemData" / e.path().filename());
        std::ofstream(data / "SystemData" / "Tst Low Level" / "QELT30B3TST.bpf") << std::string(900, 't');
        m_home->set("OSTRELVA_DATA_DIR", data.string());
        fs::create_directories(m_home->DataHome());

        m_app = COstrelvaWxApp::Get();
        ASSERT_NE(m_app, nullptr);
        ASSERT_TRUE(m_app->InitShell());
        m_frame = m_app->CreateMainFrame();
        ASSERT_NE(m_frame, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return m_frame->IsShownOnScreen(); }));
    }

    void TearDown() override
    {
        if (COstrelvaApp* app = App()) {
            app->GetAnalyzerHardware().SetInterface(&app->GetHwInterface());
            app->GetAnalyzerHardware().SetSimulationMode(m_wasSimulation);
        }
        if (m_frame) {
            wxWeakRef<CMainFrame> ref(m_frame);
            m_frame->Close(true);
            EXPECT_TRUE(PumpUntil([&] { return !ref; }));
        }
        m_board.reset();
        if (m_app)
            m_app->ExitShell();
        m_home.reset();
    }

    COstrelvaApp* App() { return m_app ? m_app->GetApplication() : nullptr; }

    // A board of type 2, variant 2 behind the analyzer object.
    void Attach(const CoreSpec& core)
    {
        m_board = std::make_unique<HalBoard>(core);
        ASSERT_TRUE(m_board->Ready());
        m_board->Host().boardType = core.boardType;
        m_board->Host().boardVariant = core.boardVariant;
        CAnalyzerHardware& hw = App()->GetAnalyzerHardware();
        m_wasSimulation = hw.IsSimulationMode();
        hw.SetInterface(&m_board->Interface());
        hw.SetSimulationMode(FALSE);
        App()->GetSettings().m_nBoardType = core.boardType;
        App()->GetSettings().m_nBoardVariant = core.boardVariant;
    }

    static void Click(wxWindow* window)
    {
        wxUIActionSimulator sim;
        const wxPoint at = ScreenCentre(window);
        sim.MouseMove(at);
        PumpUntil([&] { return wxGetMousePosition() == at; });
        sim.MouseClick();
    }

    std::unique_ptr<testsupport::CTempHome> m_home;
    COstrelvaWxApp* m_app = nullptr;
    CMainFrame* m_frame = nullptr;
    std::unique_ptr<HalBoard> m_board;
    BOOL m_wasSimulation = TRUE;
};

CSelfTestDlg* ShownSelfTest()
{
    auto* dialog = dynamic_cast<CSelfTestDlg*>(wxWindow::FindWindowById(CSelfTestDlg::IDD));
    return dialog && dialog->IsModal() && dialog->IsShownOnScreen() ? dialog : nullptr;
}

// Pixels of a colour family in a picture.
int Count(const wxImage& image, bool (*match)(unsigned char r, unsigned char g, unsigned char b))
{
    int n = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            n += match(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) ? 1 : 0;
    return n;
}
bool Red(unsigned char r, unsigned char g, unsigned char b)
{
    return r > 170 && g < 90 && b < 90;
}
bool Green(unsigned char r, unsigned char g, unsigned char b)
{
    return g > 110 && r < 80 && b < 100;
}
bool Grey(unsigned char r, unsigned char g, unsigned char b)
{
    return r > 120 && r < 170 && r == g && g == b;
}
bool Orange(unsigned char r, unsigned char g, unsigned char b)
{
    return r > 220 && g > 40 && g < 110 && b < 60;
}

TEST_F(HardwareWindows, SelfTestFromTheUtilityMenuListsEachMemoryWithItsIcon)
{
    CoreSpec core;
    core.boardType = 2;
    core.boardVariant = 2;
    core.moduleCode = 3;
    Attach(core);
    m_board->Core().TieAddressLine(1, 5, false);

    const std::vector<std::string> names = {
        "Analyzer2 Packets RAM",      "Exerciser RAM",  "Inrush Current RAM", "Packet RAM",
        "Sequencer Event RAM",        "Timing Analyzer RAM", "Device Mode Exerciser RAM",
        "OnBoard Sampling RAM Bank1", "OnBoard Sampling RAM Bank2", "OnBoard Protocol Error RAM"};
    std::vector<std::string> rows;
    int failedRed = -1, passedGreen = -1, failedGreen = -1;
    bool busyWhileRunning = false;
    int phase = 0;
    CSelfTestDlg* dialog = nullptr;
    wxUIActionSimulator sim;
    int ticks = 0;
    Stepper user([&] {
        // A run that never ends fails the test instead of hanging it.
        if (++ticks > 400 && ShownSelfTest()) {
            ADD_FAILURE() << "phase " << phase << ", rows " << ShownSelfTest()->GetList()->GetItemCount();
            ShownSelfTest()->EndModal(wxID_CANCEL);
            return true;
        }
        switch (phase) {
        case 0:
            dialog = ShownSelfTest();
            if (!dialog)
                return false;
            EXPECT_EQ(dialog->GetTitle(), "Self Test");
            EXPECT_TRUE(App()->GetUsbPortHost().m_bSelfTestOpen);
            PumpFor(100);
            Click(dialog->GetStartButton());
            phase = 1;
            return false;
        case 1:
            if (dialog->IsTesting())
                busyWhileRunning = busyWhileRunning || App()->GetBusyCount() > 0;
            if (dialog->IsTesting() || dialog->GetStartButton()->GetLabel() != CSelfTestDlg::kStartText ||
                dialog->GetList()->GetItemCount() < static_cast<int>(names.size()))
                return false;
            PumpFor(200);
            {
                wxListCtrl* list = dialog->GetList();
                for (int i = 0; i < list->GetItemCount(); ++i)
                    rows.push_back(list->GetItemText(i).ToStdString());
                auto icon = [&](int row) {
                    wxRect r;
                    list->GetItemRect(row, r, wxLIST_RECT_ICON);
                    return testsupport::CaptureScreen(
                        wxRect(list->ClientToScreen(r.GetTopLeft()), r.GetSize()));
                };
                failedRed = Count(icon(3), Red);
                failedGreen = Count(icon(3), Green);
                // The list scrolled to its last row, which passed.
                passedGreen = Count(icon(list->GetItemCount() - 1), Green);
            }
            testsupport::SaveWindowCapture(dialog, "self-test-dialog.png");
            dialog->GetList()->SetFocus();
            PumpFor(100);
            sim.Char(WXK_ESCAPE);
            phase = 2;
            return false;
        default:
            return ShownSelfTest() == nullptr;
        }
    });
    ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"Utility", "Self Test"}));
    ASSERT_TRUE(PumpUntil([&] { return user.Done(); }));

    std::vector<std::string> expected;
    for (const std::string& n : names)
        expected.push_back("Testing " + n + (n == "Packet RAM" ? " Error" : " OK"));
    EXPECT_EQ(rows, expected);
    EXPECT_GT(failedRed, 20) << "the failed row shows the red icon";
    EXPECT_EQ(failedGreen, 0);
    EXPECT_GT(passedGreen, 20) << "a passed row shows the green icon";
    EXPECT_TRUE(busyWhileRunning);
    // The board took the test bitstream; the flags are back.
    EXPECT_EQ(m_board->Core().BoardBitstream(), std::vector<std::uint8_t>(900, 't'));
    EXPECT_FALSE(App()->GetUsbPortHost().m_bSelfTestOpen);
    EXPECT_EQ(App()->GetBusyCount(), 0);
}

// While the test runs the dialog says so in blue, the whole line drawn;
// closing it then waits for both threads.
TEST_F(HardwareWindows, WhileTheTestRunsTheWholeNoticeShowsAndClosingWaitsForBothThreads)
{
    CoreSpec core;
    core.boardType = 2;
    core.boardVariant = 2;
    core.moduleCode = 0;
    // The expansion memory never finishes its test.
    core.selfTest.pollsUntilDone = 1000000;
    Attach(core);
    const fs::path systemData = App()->GetSettings().GetInstallSystemDataDir().c_str();
    fs::create_directories(systemData / "UMem");
    std::ofstream(systemData / "UMem" / "umem.bpf") << std::string(300, 'u');
    m_board->Host().systemDataDir = App()->GetSettings().GetInstallSystemDataDir();
    m_board->Core().Poke(26, 1, {0x01});  // the expansion memory is ready
    m_board->Core().KeepLog(false);

    int phase = 0;
    CSelfTestDlg* dialog = nullptr;
    bool stillOpenAfterClose = false;
    int ticks = 0;
    wxString notice;
    int inkRight = -1, textRight = 0;
    Stepper user([&] {
        if (++ticks > 400 && ShownSelfTest()) {
            ADD_FAILURE() << "phase " << phase << ", rows " << ShownSelfTest()->GetList()->GetItemCount();
            ShownSelfTest()->EndModal(wxID_CANCEL);
            return true;
        }
        switch (phase) {
        case 0:
            dialog = ShownSelfTest();
            if (!dialog)
                return false;
            Click(dialog->GetStartButton());
            phase = 1;
            return false;
        case 1:
            // Polling the expansion memory: every other memory is listed.
            if (dialog->GetList()->GetItemCount() < 10)
                return false;
            EXPECT_TRUE(dialog->IsTesting());
            if (auto* label = testsupport::FindChild<wxStaticText>(dialog, CSelfTestDlg::IDC_LABEL);
                label && label->IsShownOnScreen()) {
                notice = label->GetLabel();
                testsupport::SaveWindowCapture(dialog, "self-test-running.png");
                // The blue ink of the text reaches the end of the line.
                const wxRect client(dialog->GetClientAreaOrigin() + dialog->GetScreenPosition(),
                                    dialog->GetClientSize());
                const wxRect line = label->GetScreenRect();
                textRight = line.x + label->GetTextExtent(notice).x;
                const wxImage shot = testsupport::CaptureScreen(
                    wxRect(line.x, line.y, client.GetRight() - line.x + 1, line.height));
                for (int x = 0; x < shot.GetWidth(); ++x)
                    for (int y = 0; y < shot.GetHeight(); ++y)
                        if (shot.GetBlue(x, y) > 150 && shot.GetRed(x, y) < 110 && shot.GetGreen(x, y) < 110)
                            inkRight = line.x + x;
            }
            dialog->Close();
            stillOpenAfterClose = ShownSelfTest() != nullptr;
            phase = 2;
            return false;
        default:
            return ShownSelfTest() == nullptr;
        }
    });
    ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"Utility", "Self Test"}));
    ASSERT_TRUE(PumpUntil([&] { return user.Done(); }));
    EXPECT_EQ(notice, "Please wait while testing memories. Press <Stop> to terminate.");
    EXPECT_GT(inkRight, textRight - 12) << "the notice is drawn to its end";
    EXPECT_TRUE(stillOpenAfterClose) << "the dialog waits for its threads";
    EXPECT_EQ(App()->GetBusyCount(), 0);
}

TEST_F(HardwareWindows, TheStatusPanelShowsTheBoardsLinesAtTheFramesCorner)
{
    CoreSpec core;
    core.boardType = 2;
    core.boardVariant = 2;
    Attach(core);
    // VBus missing (state 0), the capture not triggered.
    m_board->Core().Poke(10, 8, {0x00});
    m_board->Core().Poke(4, 136, {0x00});

    // View > Show Hardware Panel is the panel's switch: off, then on again.
    DWORD& flag = App()->GetSettings().m_dwRunWord2;
    ASSERT_EQ(flag, 1u);
    ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"View", "Show Hardware Panel"}));
    EXPECT_EQ(flag, 0u);
    CHwStatusPanel* panel = m_frame->GetHardwarePanel();
    ASSERT_NE(panel, nullptr);
    m_frame->ShowHardwarePanel(TRUE);
    PumpFor(200);
    EXPECT_FALSE(panel->IsShownOnScreen()) << "the switch is off";
    ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"View", "Show Hardware Panel"}));
    EXPECT_EQ(flag, 1u);

    // As the run engine will call it when a run stops.
    m_frame->ShowHardwarePanel(TRUE);
    ASSERT_TRUE(PumpUntil([&] { return panel->IsShownOnScreen(); }));
    PumpFor(300);
    const std::vector<balloon::SLine>& lines = panel->GetLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].title, "Status");
    EXPECT_EQ(lines[0].text, "Not Triggered");
    EXPECT_EQ(lines[0].icon, 864u);
    EXPECT_EQ(lines[1].title, "Speed");
    EXPECT_EQ(lines[1].text, "Unknown");
    EXPECT_EQ(lines[2].title, "VBUS");
    EXPECT_EQ(lines[2].text, "0 V");
    // Its pointer sits at the frame's lower right corner.
    const wxRect frame = m_frame->GetScreenRect();
    const wxRect shown = panel->GetScreenRect();
    EXPECT_NEAR(shown.GetRight(), frame.GetRight() - 15, 40);
    EXPECT_NEAR(shown.GetBottom(), frame.GetBottom() - 20, 30);
    const wxImage before = testsupport::CaptureScreen(shown);
    EXPECT_GT(Count(before, Grey), 10) << "the not-triggered icon";
    EXPECT_EQ(Count(before, Orange), 0);
    EXPECT_GT(testsupport::CountColours(before).colours, 4u) << "the lines are drawn";
    testsupport::SaveWindowCapture(panel, "hardware-status-panel.png");

    // Triggered, high speed, VBus fine: the next refresh shows it.
    m_board->Core().Poke(4, 136, {0x08});
    m_board->Core().Poke(10, 8, {0x78});
    m_board->Core().Poke(10, 1, {0x04});
    ASSERT_TRUE(PumpUntil([&] { return panel->GetLines()[0].text == "Triggered"; }));
    EXPECT_EQ(panel->GetLines()[0].icon, 872u);
    EXPECT_EQ(panel->GetLines()[1].text, "High");
    EXPECT_EQ(panel->GetLines()[2].text, "OK");
    PumpFor(300);
    const wxImage triggered = testsupport::CaptureScreen(panel->GetScreenRect());
    EXPECT_GT(Count(triggered, Orange), 10) << "the triggered icon";

    // No hardware answers: the panel hides, its lines kept.
    m_board->Core().StopAnswering(true);
    ASSERT_TRUE(PumpUntil([&] { return !panel->IsShown(); }));
    EXPECT_EQ(panel->GetList().GetCount(), 3);
    EXPECT_EQ(panel->GetList().GetValue(0), "Triggered");
    m_board->Core().StopAnswering(false);

    // A board of type 1 shows the status line alone; the switch off hides
    // the panel.
    App()->GetSettings().m_nBoardType = 1;
    m_board->Host().boardType = 1;
    m_board->Core().Edit([](CoreSpec& s) {
        s.boardType = 1;
        s.boardVariant = 2;
    });
    App()->GetSettings().m_nBoardVariant = 2;
    panel->HidePanel();
    panel->RemoveAllLines();
    panel->ShowPanel(m_frame);
    m_frame->ShowHardwarePanel(TRUE);
    ASSERT_TRUE(PumpUntil([&] { return panel->IsShownOnScreen(); }));
    EXPECT_EQ(panel->GetLines().size(), 1u);
    ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"View", "Show Hardware Panel"}));
    m_frame->ShowHardwarePanel(TRUE);
    EXPECT_TRUE(PumpUntil([&] { return !panel->IsShown(); }));
}

} // namespace
