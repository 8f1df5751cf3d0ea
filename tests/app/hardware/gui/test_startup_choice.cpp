// The program's start as a user meets it without a board remembered: the
// Device Selection Dialog shows, the user clicks a port radio and OK, and
// the program goes on in simulation, or with the simulated USB board chosen
// in the Select Device list, or ends with Cancel. A board the program
// cannot drive is named and the user goes on in simulation; what the
// program then reads without a board, and the frame's status timer around
// the reconnection of the board attached at start-up.
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/AttachDlg.h"
#include "app/hardware/HwPortSelector.h"
#include "app/hardware/HwStatusPanel.h"
#include "app/hardware/HwUsbPort.h"
#include "app/shell/GuiApp.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "devselect/DeviceSelectionDlg.h"
#include "devselect/SelectDeviceDlg.h"
#include "hal/ZEMDeviceManager.h"
#include "hal/ZEMMessages.h"
#include "platform/MessageBox.h"
#include "platform/wx/Seams.h"

#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/TempHome.h"
#include "support/WxTestSupport.h"
#include "support/boardsim/SimBoard.h"
#include "support/boardsim/SimParallelPort.h"
#include "support/boardsim/SimUsbBus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

namespace {

namespace fs = std::filesystem;
using devselect::CDeviceSelection;
using devselect::CDeviceSelectionDlg;
using testsupport::PumpUntil;
using testsupport::Stepper;

template <class T>
T* ShownTopLevel()
{
    for (wxWindow* w : wxTopLevelWindows) {
        if (auto* t = dynamic_cast<T*>(w); t && t->IsShownOnScreen())
            return t;
    }
    return nullptr;
}

void StartupChoiceClickAt(const wxPoint& at)
{
    wxUIActionSimulator sim;
    sim.MouseMove(at);
    PumpUntil([&] { return wxGetMousePosition() == at; });
    sim.MouseClick();
}

void StartupChoiceClick(wxWindow* window)
{
    StartupChoiceClickAt(testsupport::ScreenCentre(window));
}

class StartupChoice : public testing::Test
{
protected:
    StartupChoice() : m_usbScope(m_bus), m_portScope(m_ports)
    {
        m_app = COstrelvaWxApp::Get();
        platform::wx::InstallSeams();
        m_boxes = std::make_unique<platform::ScriptedMessageBoxes>();
        CZEMMessageTable::KillInstance();
    }
    ~StartupChoice() override
    {
        m_app->ExitShell();
        m_boxes.reset();
        m_app->SetStartWithoutBoard(true);
        CZEMDeviceManager::KillInstance();
        CZEMMessageTable::KillInstance();
    }
    // Starts the shell as the program does, the steps answering the windows.
    bool Start()
    {
        m_app->SetStartWithoutBoard(false);
        return m_app->InitShell();
    }
    // Starts the shell with the user clicking the USB radio and OK in the
    // Device Selection Dialog, then the one row of the Select Device list,
    // which must read row, and OK. The stage reached: 3 when OK was clicked.
    bool StartWithUsbRow(const wxString& row, int& stage)
    {
        stage = 0;
        Stepper stepper([&] {
            if (stage == 0) {
                auto* dialog = ShownTopLevel<CDeviceSelectionDlg>();
                if (!dialog)
                    return false;
                StartupChoiceClick(dialog->GetRadio(CDeviceSelection::kUsbRadio));
                if (!PumpUntil([&] { return dialog->GetRadio(CDeviceSelection::kUsbRadio)->GetValue(); }))
                    return false;
                StartupChoiceClick(testsupport::FindChild<wxButton>(dialog, wxID_OK));
                stage = 1;
                return false;
            }
            auto* list = ShownTopLevel<devselect::CSelectDeviceDlg>();
            if (!list || list->IsScanning() || list->GetList()->GetItemCount() != 1)
                return false;
            wxListCtrl* rows = list->GetList();
            // The row is clicked until it shows selected (a scan round that
            // refills the list may come between).
            if (stage == 1 || !rows->GetItemState(0, wxLIST_STATE_SELECTED)) {
                EXPECT_EQ(rows->GetItemText(0), row);
                wxRect rect;
                rows->GetItemRect(0, rect);
                StartupChoiceClickAt(rows->ClientToScreen(wxPoint(rect.x + 40, rect.y + rect.height / 2)));
                stage = 2;
                return false;
            }
            auto* ok = testsupport::FindChild<wxButton>(list, wxID_OK);
            if (!ok->IsEnabled())
                return false;
            testsupport::SaveWindowCapture(list, "startup-select-device.png");
            StartupChoiceClick(ok);
            stage = 3;
            return true;
        });
        return Start();
    }

    testsupport::CTempHome m_home;
    boardsim::SimUsbBus m_bus;
    boardsim::UsbSimulatorScope m_usbScope;
    boardsim::SimParallelPort m_ports;
    boardsim::PortSimulatorScope m_portScope;
    COstrelvaWxApp* m_app = nullptr;
    std::unique_ptr<platform::ScriptedMessageBoxes> m_boxes;
};

TEST_F(StartupChoice, WithoutABoardTheUserChoosesSimulation)
{
    int stage = 0;
    wxImage shot;
    Stepper stepper([&] {
        auto* dialog = ShownTopLevel<CDeviceSelectionDlg>();
        if (!dialog)
            return false;
        if (stage == 0) {
            EXPECT_EQ(dialog->GetTitle(), "Device Selection Dialog");
            // A fresh start: "All Ports" checked; the kinds of this system
            // shown and enabled; the remote devices shown, not enabled.
            EXPECT_TRUE(dialog->GetRadio(CDeviceSelection::kAllPortsRadio)->GetValue());
            EXPECT_EQ(dialog->GetRadio(CDeviceSelection::kAllPortsRadio)->GetLabel(),
                      "All Ports  LPT / USB / Ethernet ");
            for (int r : {1, 2, 3, 4})
                EXPECT_TRUE(dialog->GetRadio(r)->IsShown() && dialog->GetRadio(r)->IsEnabled()) << r;
            EXPECT_TRUE(dialog->GetRadio(CDeviceSelection::kRemoteRadio)->IsShown());
            EXPECT_FALSE(dialog->GetRadio(CDeviceSelection::kRemoteRadio)->IsEnabled());
            EXPECT_FALSE(dialog->GetRadio(CDeviceSelection::kNwmRadio)->IsShown());
            EXPECT_TRUE(dialog->GetLink()->GetURL().StartsWith("file://"));
            EXPECT_TRUE(dialog->GetLink()->GetURL().EndsWith("README.md"));
            dialog->Refresh();
            PumpUntil([&] {
                shot = testsupport::CaptureScreen(dialog->GetScreenRect());
                return shot.IsOk() && testsupport::CountColours(shot).colours > 2;
            });
            testsupport::SaveWindowCapture(dialog, "device-selection.png");
            StartupChoiceClick(dialog->GetRadio(CDeviceSelection::kSimulationRadio));
            stage = 1;
            return false;
        }
        if (!dialog->GetRadio(CDeviceSelection::kSimulationRadio)->GetValue())
            return false;
        StartupChoiceClick(testsupport::FindChild<wxButton>(dialog, wxID_OK));
        stage = 2;
        return true;
    });
    ASSERT_TRUE(Start());
    EXPECT_EQ(stage, 2);
    ASSERT_TRUE(shot.IsOk());
    EXPECT_GT(testsupport::CountColours(shot).colours, 2u);
    COstrelvaApp* app = m_app->GetApplication();
    EXPECT_TRUE(app->GetAnalyzerHardware().IsSimulationMode());
    EXPECT_EQ(app->GetPortType(), 0x01);
    EXPECT_EQ(m_boxes->Count(), 0u);
    EXPECT_TRUE(std::filesystem::exists(m_home.Cfg() / "Port.cfg"));
}

TEST_F(StartupChoice, TheSimulatedUsbBoardIsChosenInTheListAndAttached)
{
    boardsim::CoreSpec core;
    core.boardType = 1;
    m_bus.Plug("1-1", std::make_shared<boardsim::SimBoard>(boardsim::DirectBoardSpec(), core));
    int stage = 0;
    ASSERT_TRUE(StartWithUsbRow("000000000000", stage));
    EXPECT_EQ(stage, 3);
    COstrelvaApp* app = m_app->GetApplication();
    EXPECT_FALSE(app->GetAnalyzerHardware().IsSimulationMode());
    EXPECT_EQ(app->GetPortType(), 0x02);
    EXPECT_EQ(app->GetHwInterface().GetKind(), CHwInterface::KindUsb);
    EXPECT_EQ(app->GetSettings().GetBoardProductId(), 528);
    EXPECT_EQ(m_boxes->Count(), 0u);
}

// A board whose product the program drives only without a network
// identity: named in a message, let go, and the user goes on in
// simulation.
TEST_F(StartupChoice, ABoardTheProgramCannotDriveIsNamedAndTheUserGoesOnInSimulation)
{
    boardsim::BoardSpec spec;
    spec.productId = 0x0210;
    spec.mac = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
    m_bus.Plug("1-1", std::make_shared<boardsim::SimBoard>(spec));
    m_boxes->Answer(IDOK);
    m_boxes->Answer(IDOK);
    int stage = 0;
    ASSERT_TRUE(StartWithUsbRow("000A1B2C3D4E", stage));
    EXPECT_EQ(stage, 3);
    const std::vector<platform::MessageBoxRequest> boxes = m_boxes->Requests();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text,
              "The board \"Ostrelva\" (product 0210, device 000A1B2C3D4E) is not one this program can drive.");
    EXPECT_EQ(boxes[1].text, CHwPortSelector::kNoHardwareText);
    COstrelvaApp* app = m_app->GetApplication();
    EXPECT_TRUE(app->GetAnalyzerHardware().IsSimulationMode());
    EXPECT_EQ(app->GetHalPort().GetCommandLayer(), nullptr);
    // The board is free again: the device manager holds no layer of it.
    EXPECT_EQ(CZEMDeviceManager::GetInstance()->GetMAL(0), nullptr);
}

// Without a board the memory images read the recorded files the program
// ships, from the user's simulation folder, wherever the program was
// started from.
TEST_F(StartupChoice, InSimulationTheImagesReadTheShippedRecordings)
{
    Stepper stepper([&] {
        auto* dialog = ShownTopLevel<CDeviceSelectionDlg>();
        if (!dialog)
            return false;
        if (!dialog->GetRadio(CDeviceSelection::kSimulationRadio)->GetValue()) {
            StartupChoiceClick(dialog->GetRadio(CDeviceSelection::kSimulationRadio));
            return false;
        }
        StartupChoiceClick(testsupport::FindChild<wxButton>(dialog, wxID_OK));
        return true;
    });
    // Started from a folder without recordings.
    struct WorkingFolder
    {
        fs::path before = fs::current_path();
        explicit WorkingFolder(const fs::path& folder) { fs::current_path(folder); }
        ~WorkingFolder() { fs::current_path(before); }
    } working(m_home.Root());
    ASSERT_TRUE(Start());
    CAnalyzerHardware& hw = m_app->GetApplication()->GetAnalyzerHardware();
    ASSERT_TRUE(hw.IsSimulationMode());
    const fs::path shipped = fs::path(std::getenv("OSTRELVA_RESOURCES")) / "SystemData" / "Simulation";
    auto bytes = [](const fs::path& path, size_t skip) {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return std::vector<char>(all.begin() + static_cast<long>(std::min(skip, all.size())), all.end());
    };

    CInrushRam& inrush = hw.GetInrush();
    EXPECT_TRUE(inrush.ReadCapture(0, 100));
    const std::vector<char> inrushFile = bytes(shipped / "RAMInrush1.ram", 4);
    ASSERT_GT(inrush.GetUsedBytes(), 0);
    EXPECT_EQ(std::vector<char>(inrush.GetBuffer(), inrush.GetBuffer() + inrush.GetUsedBytes()),
              std::vector<char>(inrushFile.begin(), inrushFile.begin() + inrush.GetUsedBytes()));

    // The sampling image reads the demo samples in turn, counted by the
    // program.
    CSamplingRam& samples = hw.GetSampling();
    EXPECT_EQ(samples.GetDemoNumber(), 1);
    EXPECT_TRUE(samples.ReadCapture(0, 16));
    EXPECT_GT(samples.GetUsedBytes(), 0);
    EXPECT_TRUE(samples.ReadCapture(0, 16));
    EXPECT_EQ(samples.GetDemoNumber(), 3);
    EXPECT_EQ(m_boxes->Count(), 0u) << m_boxes->Last().text;
}

// The board attached at start-up is unplugged and plugged in again beside
// another: the next command that reaches the board (Utility > Detach
// Device) reconnects it, asking which board to take. The frame's status
// timer stands still while the board is away and runs again once it is
// back.
TEST_F(StartupChoice, AReconnectionStopsTheFramesStatusTimerAndStartsItAgain)
{
    boardsim::CoreSpec core;
    core.boardType = 2;
    auto first = std::make_shared<boardsim::SimBoard>(boardsim::DirectBoardSpec(), core);
    m_bus.Plug("1-1", first);
    int stage = 0;
    ASSERT_TRUE(StartWithUsbRow("000000000000", stage));
    COstrelvaApp* app = m_app->GetApplication();
    ASSERT_EQ(app->GetSettings().m_nBoardType, 2);
    CMainFrame* frame = m_app->CreateMainFrame();
    struct FrameEnd
    {
        CMainFrame* frame;
        ~FrameEnd()
        {
            wxWeakRef<CMainFrame> ref(frame);
            frame->Close(true);
            PumpUntil([&] { return !ref; });
        }
    } end{frame};
    ASSERT_TRUE(PumpUntil([&] { return frame->IsShownOnScreen(); }));
    EXPECT_TRUE(frame->IsStatusTimerRunning());
    // The status panel reads the board by itself; it keeps out of the way.
    frame->GetHardwarePanel()->HidePanel();

    boardsim::CoreSpec other = core;
    for (size_t i = 0; i < other.eeprom.size(); ++i)
        other.eeprom[i] = static_cast<std::uint8_t>(0x40 + i);
    m_bus.Plug("1-2", std::make_shared<boardsim::SimBoard>(boardsim::DirectBoardSpec(), other));
    m_bus.Unplug("1-1");
    ASSERT_TRUE(PumpUntil([&] { return !app->GetUsbPort().IsDeviceOpen(); }));
    m_bus.Plug("1-1", first);

    bool stoppedWhileAsked = false;
    bool asked = false;
    Stepper user([&] {
        CAttachDlg* dialog = testsupport::ShownModal<CAttachDlg>();
        if (!dialog)
            return false;
        asked = true;
        stoppedWhileAsked = !frame->IsStatusTimerRunning();
        StartupChoiceClick(testsupport::FindChild<wxButton>(dialog, wxID_OK));
        return true;
    });
    ASSERT_TRUE(testsupport::ChooseMenu(frame, {"Utility", "Detach Device"}));
    ASSERT_TRUE(PumpUntil([&] { return user.Done(); }));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(stoppedWhileAsked);
    EXPECT_TRUE(app->GetUsbPort().IsDeviceOpen());
    EXPECT_TRUE(frame->IsStatusTimerRunning());
}

TEST_F(StartupChoice, CancelEndsTheStart)
{
    bool cancelled = false;
    Stepper stepper([&] {
        auto* dialog = ShownTopLevel<CDeviceSelectionDlg>();
        if (!dialog)
            return false;
        StartupChoiceClick(testsupport::FindChild<wxButton>(dialog, wxID_CANCEL));
        cancelled = true;
        return true;
    });
    EXPECT_FALSE(Start());
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(std::filesystem::exists(m_home.Cfg() / "Port.cfg"));
}

} // namespace
