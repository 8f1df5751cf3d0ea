// The program's start as a user meets it without a board remembered: the
// Device Selection Dialog shows, the user clicks a port radio and OK, and
// the program goes on in simulation, or with the simulated USB board chosen
// in the Select Device list, or ends with Cancel.
#include "app/shell/GuiApp.h"
#include "app/shell/OstrelvaApp.h"
#include "devselect/DeviceSelectionDlg.h"
#include "devselect/SelectDeviceDlg.h"
#include "hal/ZEMDeviceManager.h"
#include "hal/ZEMMessages.h"
#include "platform/MessageBox.h"
#include "platform/wx/Seams.h"

#include "support/DialogTestSupport.h"
#include "support/TempHome.h"
#include "support/WxTestSupport.h"
#include "support/boardsim/SimBoard.h"
#include "support/boardsim/SimParallelPort.h"
#include "support/boardsim/SimUsbBus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/uiaction.h>

namespace {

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

void ClickAt(const wxPoint& at)
{
    wxUIActionSimulator sim;
    sim.MouseMove(at);
    PumpUntil([&] { return wxGetMousePosition() == at; }, 2000);
    sim.MouseClick();
}

void Click(wxWindow* window)
{
    ClickAt(testsupport::ScreenCentre(window));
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
            Click(dialog->GetRadio(CDeviceSelection::kSimulationRadio));
            stage = 1;
            return false;
        }
        if (!dialog->GetRadio(CDeviceSelection::kSimulationRadio)->GetValue())
            return false;
        Click(testsupport::FindChild<wxButton>(dialog, wxID_OK));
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
    Stepper stepper([&] {
        if (stage == 0) {
            auto* dialog = ShownTopLevel<CDeviceSelectionDlg>();
            if (!dialog)
                return false;
            Click(dialog->GetRadio(CDeviceSelection::kUsbRadio));
            if (!PumpUntil([&] { return dialog->GetRadio(CDeviceSelection::kUsbRadio)->GetValue(); }, 3000))
                return false;
            Click(testsupport::FindChild<wxButton>(dialog, wxID_OK));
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
            EXPECT_EQ(rows->GetItemText(0), "000000000000");
            wxRect rect;
            rows->GetItemRect(0, rect);
            ClickAt(rows->ClientToScreen(wxPoint(rect.x + 40, rect.y + rect.height / 2)));
            stage = 2;
            return false;
        }
        auto* ok = testsupport::FindChild<wxButton>(list, wxID_OK);
        if (!ok->IsEnabled())
            return false;
        testsupport::SaveWindowCapture(list, "startup-select-device.png");
        Click(ok);
        stage = 3;
        return true;
    });
    ASSERT_TRUE(Start());
    EXPECT_EQ(stage, 3);
    COstrelvaApp* app = m_app->GetApplication();
    EXPECT_FALSE(app->GetAnalyzerHardware().IsSimulationMode());
    EXPECT_EQ(app->GetPortType(), 0x02);
    EXPECT_EQ(app->GetHwInterface().GetKind(), CHwInterface::KindUsb);
    EXPECT_EQ(app->GetSettings().GetBoardProductId(), 528);
    EXPECT_EQ(m_boxes->Count(), 0u);
}

TEST_F(StartupChoice, CancelEndsTheStart)
{
    bool cancelled = false;
    Stepper stepper([&] {
        auto* dialog = ShownTopLevel<CDeviceSelectionDlg>();
        if (!dialog)
            return false;
        Click(testsupport::FindChild<wxButton>(dialog, wxID_CANCEL));
        cancelled = true;
        return true;
    });
    EXPECT_FALSE(Start());
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(std::filesystem::exists(m_home.Cfg() / "Port.cfg"));
}

} // namespace
