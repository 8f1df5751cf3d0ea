// The picture of the Device Selection Dialog for the user manual
// (support/ManualPictures.h): the program started without a board
// remembered shows it, on a system of simulated USB and parallel ports; it
// is pictured, then "Hardware Not Installed [Simulation Mode]" is clicked
// and OK, as a user without a board does.
#include "app/shell/GuiApp.h"
#include "devselect/DeviceSelection.h"
#include "devselect/DeviceSelectionDlg.h"
#include "hal/ZEMDeviceManager.h"
#include "hal/ZEMMessages.h"
#include "platform/MessageBox.h"
#include "platform/wx/Seams.h"

#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/ManualPictures.h"
#include "support/TempHome.h"
#include "support/boardsim/SimParallelPort.h"
#include "support/boardsim/SimUsbBus.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/radiobut.h>

namespace {

using devselect::CDeviceSelection;
using devselect::CDeviceSelectionDlg;

CDeviceSelectionDlg* ShownSelectionForPicture()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<CDeviceSelectionDlg*>(window); dialog && dialog->IsShownOnScreen())
            return dialog;
    return nullptr;
}

TEST(ManualPictures, TheDeviceSelectionDialogAtStart)
{
    testsupport::CTempHome home;
    boardsim::SimUsbBus bus;
    boardsim::UsbSimulatorScope usbScope(bus);
    boardsim::SimParallelPort ports;
    boardsim::PortSimulatorScope portScope(ports);
    COstrelvaWxApp* app = COstrelvaWxApp::Get();
    platform::wx::InstallSeams();
    platform::ScriptedMessageBoxes boxes;
    CZEMMessageTable::KillInstance();

    int step = 0;
    testsupport::Stepper stepper([&] {
        CDeviceSelectionDlg* dialog = ShownSelectionForPicture();
        if (!dialog)
            return false;
        if (step == 0) {
            testsupport::SaveManualPicture(dialog, "device-selection");
            testsupport::ClickControl(dialog->GetRadio(CDeviceSelection::kSimulationRadio));
            step = 1;
            return false;
        }
        if (!dialog->GetRadio(CDeviceSelection::kSimulationRadio)->GetValue())
            return false;
        testsupport::ClickControl(testsupport::FindChild<wxButton>(dialog, wxID_OK));
        step = 2;
        return true;
    });
    app->SetStartWithoutBoard(false);
    EXPECT_TRUE(app->InitShell());
    EXPECT_EQ(step, 2);
    app->ExitShell();
    app->SetStartWithoutBoard(true);
    CZEMDeviceManager::KillInstance();
    CZEMMessageTable::KillInstance();
}

} // namespace
