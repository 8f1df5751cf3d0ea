// The OTG dual-role device-emulation window opened as a user opens it (Run
// and the Standard bar's New Project menu, the status bar's Device menu,
// the project bar) on a board of type 2: its three pages with the host
// traffic last, the device's OTG section reached by clicks in the tree,
// and the session buttons on the simulated board: their captions from the
// board's OTG status, and a click writing the session command and clearing
// it a quarter of a second later, the window answering meanwhile.
#include "app/descriptors/USBDescriptors.h"
#include "app/descriptors/USBDev.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/DevEmCommandRules.h"
#include "app/emulation/DevEmFormRules.h"
#include "app/emulation/DevEmTree.h"
#include "app/emulation/ui/AnalAdvDevModePage.h"
#include "app/emulation/ui/AnalAdvDevModePanes.h"
#include "app/emulation/ui/AnalAdvDevModeSheet.h"
#include "app/emulation/ui/AnalAdvOTGDualRoleExrFormView.h"
#include "app/emulation/ui/DevEmTrafficPage.h"
#include "app/exerciser/ui/ExrProgramPane.h"
#include "app/capture/TransferList.h"
#include "app/controls/CommandIds.h"
#include "app/controls/EmulationStateEvent.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/shell/DocumentTypes.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ShellCommands.h"
#include "platform/MessageBox.h"
#include "app/shell/CaptureBoardFixture.h"
#include "support/FrameCommands.h"
#include "support/TempFolder.h"
#include "support/TraceShellFixture.h"
#include "../../../exerciser/board/DevEmFixture.h"
#include "EmulationWindowSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <wx/aui/auibar.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ChooseMenu;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;

using OtgEmulationBoard = devemguitest::CEmulationBoard;

class OtgEmulationWindow : public testsupport::CTraceShellTest
{
protected:
    void SetUp() override
    {
        testsupport::CTraceShellTest::SetUp();
        boxes = std::make_unique<platform::ScriptedMessageBoxes>();
        devemform::SettingChanged(1) = 0;
        App().GetSettings().m_nBoardType = 2;
    }
    void TearDown() override
    {
        boxes->SetFallbackAnswer(IDNO);
        CloseFrame();
        boxes.reset();
        testsupport::CTraceShellTest::TearDown();
    }
    COstrelvaApp& App() { return *m_app->GetApplication(); }
    CAnalAdvOTGDualRoleExrFormView* Window()
    {
        CAnalAdvOTGDualRoleExrFormView* view = nullptr;
        PumpUntil([&] {
            view = dynamic_cast<CAnalAdvOTGDualRoleExrFormView*>(m_frame->FindTemplateView(ostrelva::TemplateOtgDualRole));
            return view && view->GetSheet() && view->GetSheet()->IsShownOnScreen() &&
                   view->GetPanel()->GetActivateButton()->IsShownOnScreen();
        });
        PumpFor(200);
        return view;
    }
    std::string AllBoxes() const
    {
        std::string all;
        for (const auto& request : boxes->Requests())
            all += "[" + request.text + "] ";
        return all;
    }
    wxButton* Session(CAnalAdvOTGDualRoleExrFormView* view, int id) { return view->GetPanel()->GetButton(id); }
    bool NextTick(CAnalAdvOTGDualRoleExrFormView* view) { return devemguitest::NextTick(view); }

    std::unique_ptr<platform::ScriptedMessageBoxes> boxes;
};

TEST_F(OtgEmulationWindow, OpensFromTheRunMenuWithTheTrafficPageAndTheOtgSection)
{
    ASSERT_TRUE(ChooseMenu(m_frame, {"Run", "Advanced OTG Dual-Role Device Project"}));
    CAnalAdvOTGDualRoleExrFormView* view = Window();
    ASSERT_NE(view, nullptr) << AllBoxes();
    EXPECT_EQ(view->GetSheet()->GetPageKinds(),
              (std::vector<devemform::EPage>{devemform::PageDeviceStructure, devemform::PageClassRequests,
                                             devemform::PageTraffic}));
    EXPECT_EQ(view->GetFrame()->GetLabel(), "Advanced OTG Dual-Role Device");
    EXPECT_TRUE(PumpUntil([&] {
        return devemguitest::TabDrawsImage(m_frame, view->GetFrame(), CAnalAdvDevModeFormView::kOtgIcon);
    })) << "the window's tab draws its icon";
    EXPECT_TRUE(fs::exists(fs::path(App().GetSettings().GetDeviceModeDir().str()) /
                           "Advance OTG Dual-Role Device.aoe"));
    // Without an OTG device running, both session buttons are off.
    wxButton* first = Session(view, CAnalAdvDevModeFormPanel::ID_REQUEST_BUS);
    ASSERT_TRUE(first->IsShownOnScreen());
    EXPECT_FALSE(first->IsEnabled());
    EXPECT_FALSE(view->GetPanel()->GetLoopCounter()->IsShownOnScreen());

    // The device's OTG section: a real click on the device in the tree.
    auto* page = dynamic_cast<CAnalAdvDevModePage*>(view->GetSheet()->GetPageOf(devemform::PageDeviceStructure));
    ASSERT_NE(page, nullptr);
    wxTreeCtrl* tree = page->GetTreeCtrl();
    wxTreeItemIdValue cookie;
    const wxTreeItemId device = tree->GetFirstChild(tree->GetRootItem(), cookie);
    ASSERT_TRUE(device.IsOk());
    wxRect row;
    ASSERT_TRUE(tree->GetBoundingRect(device, row, true));
    testsupport::ClickAtScreen(tree->ClientToScreen(wxPoint(row.x + row.width / 2, row.y + row.height / 2)));
    auto* pane = dynamic_cast<CAnalAdvDevModeDevicePane*>(page->GetPane(devemtree::kDevice));
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return pane->IsShownOnScreen(); }));
    wxWindow* hnp = pane->GetOtgControl(CAnalAdvDevModeDevicePane::ID_HNP);
    ASSERT_TRUE(PumpUntil([&] { return hnp->IsShownOnScreen(); }));
    CUSBDev* dev = view->GetEmulationDoc()->GetFirstDevice();
    const DWORD before = dev->GetOTGDescriptor()->GetAttributes();
    ClickControl(hnp);
    EXPECT_TRUE(PumpUntil([&] { return dev->GetOTGDescriptor()->GetAttributes() == (before ^ 2u); }));
    EXPECT_TRUE(view->GetDocument()->IsModified());

    // The traffic page: the loop counter is shown with it.
    CAnalAdvDevModeSheet* sheet = view->GetSheet();
    ASSERT_TRUE(testsupport::ClickBookTab(sheet, static_cast<size_t>(sheet->FindPage(view->GetTrafficPage()))));
    EXPECT_TRUE(PumpUntil([&] { return view->GetPanel()->GetLoopCounter()->IsShownOnScreen(); }));
    EXPECT_EQ(boxes->Count(), 0u) << AllBoxes();
}

TEST_F(OtgEmulationWindow, TheStandardBarsNewProjectMenuAsksForTheDefaultDevice)
{
    wxAuiToolBar* standard = m_frame->GetBar(mainframe::StandardBar);
    ASSERT_TRUE(PumpUntil([&] { return standard->IsShownOnScreen(); }));
    const wxRect tool = standard->GetToolRect(shellcmd::WxId(shellcmd::ID_NEW_PROJECT));
    boxes->Answer(IDOK);
    // The last entry of the menu.
    testsupport::UseDropDownMenu(standard, wxPoint(tool.GetRight() - 4, tool.y + tool.height / 2), [](wxMenu* menu) {
        std::vector<int> keys;
        if (menu)
            for (wxMenuItem* item : menu->GetMenuItems())
                if (!item->IsSeparator() && item->IsEnabled())
                    keys.push_back(WXK_DOWN);
        keys.push_back(WXK_RETURN);
        return keys;
    });
    CAnalAdvOTGDualRoleExrFormView* view = Window();
    ASSERT_NE(view, nullptr) << AllBoxes();
    ASSERT_EQ(boxes->Count(), 1u) << AllBoxes();
    EXPECT_EQ(boxes->Last().text, devemform::kDefaultDeviceQuestion);
    EXPECT_TRUE(view->GetDocument()->IsModified());
}

TEST_F(OtgEmulationWindow, ABoardOfTypeZeroHasNoOtgWindow)
{
    App().GetSettings().m_nBoardType = 0;
    EXPECT_FALSE(ChooseMenu(m_frame, {"Run", "Advanced OTG Dual-Role Device Project"})) << "the entry is off";
    // The status bar's Device menu entry: refused with a word.
    wxCommandEvent chosen(wxEVT_MENU, shellcmd::WxId(shellcmd::ID_DEVICE_OPEN_OTG));
    m_frame->GetEventHandler()->ProcessEvent(chosen);
    ASSERT_EQ(boxes->Count(), 1u) << AllBoxes();
    EXPECT_EQ(boxes->Last().text, CMainFrame::kOtgNeedsBoard);
    EXPECT_EQ(m_frame->FindTemplateView(ostrelva::TemplateOtgDualRole), nullptr);
}

TEST_F(OtgEmulationWindow, SessionButtonsFollowTheBoardAndPulseTheirCommand)
{
    ASSERT_TRUE(ChooseMenu(m_frame, {"Run", "Advanced OTG Dual-Role Device Project"}));
    CAnalAdvOTGDualRoleExrFormView* view = Window();
    ASSERT_NE(view, nullptr) << AllBoxes();

    // The board emulates the OTG device, as a B-device without a session.
    OtgEmulationBoard board(App());
    board.Core().Poke(37, 0, {1});
    board.Core().Poke(39, 0, {0x04});
    App().GetSettings().m_dwEmulationWord = 1;
    ASSERT_TRUE(NextTick(view));
    wxButton* first = Session(view, CAnalAdvDevModeFormPanel::ID_REQUEST_BUS);
    wxButton* second = Session(view, CAnalAdvDevModeFormPanel::ID_DROP_BUS);
    EXPECT_EQ(first->GetLabel(), "Request Session");
    EXPECT_EQ(second->GetLabel(), "Terminate Host");
    ASSERT_TRUE(first->IsEnabled());
    ASSERT_TRUE(second->IsEnabled());

    // Request Session: 2, then 0 once the pulse is over (held on a timer:
    // the window goes on answering meanwhile).
    board.Core().ClearLog();
    ClickControl(first);
    ASSERT_TRUE(PumpUntil([&] { return !board.LogLines("write (39, 18)").empty(); }));
    EXPECT_EQ(board.LogLines("write (39, 18)")[0], "write (39, 18) 02");
    ASSERT_TRUE(PumpUntil([&] { return !view->IsPulseRunning() && board.LogLines("write (39, 18)").size() >= 2; }));
    EXPECT_EQ(board.LogLines("write (39, 18)"), (std::vector<std::string>{"write (39, 18) 02", "write (39, 18) 00"}));

    // Terminate Host: 1 and 4, then 0 for each.
    board.Core().ClearLog();
    ASSERT_TRUE(PumpUntil([&] { return second->IsEnabled(); }));
    ClickControl(second);
    ASSERT_TRUE(PumpUntil([&] { return !view->IsPulseRunning() && board.LogLines("write (39, 18)").size() >= 4; }));
    EXPECT_EQ(board.LogLines("write (39, 18)"), (std::vector<std::string>{"write (39, 18) 01", "write (39, 18) 04",
                                                               "write (39, 18) 00", "write (39, 18) 00"}));

    // As A-device with a session running: Start is off, Drop on.
    board.Core().Poke(39, 0, {0x01});
    ASSERT_TRUE(NextTick(view));
    EXPECT_EQ(first->GetLabel(), "Start Session");
    EXPECT_EQ(second->GetLabel(), "Drop Session");
    EXPECT_FALSE(first->IsEnabled());
    EXPECT_TRUE(second->IsEnabled());
    // Device emulation running instead: the activate button is off with
    // its label.
    App().GetSettings().m_dwEmulationWord = 0;
    ASSERT_TRUE(NextTick(view));
    EXPECT_FALSE(view->GetPanel()->GetActivateButton()->IsEnabled());
    EXPECT_EQ(view->GetPanel()->GetStatusLabel()->GetLabel(), devemcmds::kDevEmActiveLabel);
    EXPECT_FALSE(first->IsEnabled());
    EXPECT_EQ(boxes->Count(), 0u) << AllBoxes();
}

// Alt+F11 asks before the default device (Cancel keeps the project as it
// was); the status bar's Device >> Open OTG Dual-Role Device Dialog finds
// the same window.
TEST_F(OtgEmulationWindow, AltF11AndTheDeviceMenuReachTheSameWindow)
{
    boxes->Answer(IDCANCEL);
    m_frame->Raise();
    m_frame->SetFocus();
    PumpFor(150);
    wxUIActionSimulator sim;
    sim.Char(WXK_F11, wxMOD_ALT);
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == 1; })) << AllBoxes();
    EXPECT_EQ(boxes->Last().text, devemform::kDefaultDeviceQuestion);
    CAnalAdvOTGDualRoleExrFormView* view = Window();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetFrame()->GetLabel(), "Advanced OTG Dual-Role Device");
    EXPECT_FALSE(view->GetDocument()->IsModified()) << "Cancel keeps the project";

    devemguitest::ChooseDeviceMenuEntry(m_frame, shellcmd::ID_DEVICE_OPEN_OTG);
    EXPECT_EQ(Window(), view);
    EXPECT_EQ(boxes->Count(), 1u) << AllBoxes();
}

// An ".aoe" given to the program opens the OTG window, which imports it
// (its traffic kept at the device's speed, its title the file's name).
TEST_F(OtgEmulationWindow, AnAoeFileGivenToTheProgramIsImported)
{
    testsupport::TempFolder folder;
    const std::string path = folder.Path("Dual Role.aoe");
    {
        CAnalAdvOTGDualRoleExrDoc source;
        source.ResetToDefaultDevice();
        source.GetFirstDevice()->GetDeviceDescriptor()->SetVendorId(0x5432);
        source.GetSettings().SetExerciserSpeed(1);
        source.GetSettings().m_transfers.AddNew();
        ASSERT_TRUE(source.SaveFile(path.c_str()));
    }
    ASSERT_TRUE(m_app->OpenDocumentFile(wxString::FromUTF8(path)));
    CAnalAdvOTGDualRoleExrFormView* view = Window();
    ASSERT_NE(view, nullptr) << AllBoxes();
    EXPECT_EQ(view->GetEmulationDoc()->GetFirstDevice()->GetDeviceDescriptor()->GetVendorId(), 0x5432);
    EXPECT_EQ(view->GetEmulationDoc()->GetEmulationTitle(), "Dual Role");
    // The frame's title marks the modified project.
    EXPECT_EQ(view->GetFrame()->GetLabel(), "Dual Role*");
    EXPECT_TRUE(view->GetDocument()->IsModified());
    // The traffic page shows the imported program.
    CAnalAdvDevModeSheet* sheet = view->GetSheet();
    ASSERT_TRUE(testsupport::ClickBookTab(sheet, static_cast<size_t>(sheet->FindPage(view->GetTrafficPage()))));
    ASSERT_TRUE(PumpUntil([&] { return view->GetTrafficPage()->GetProgramPane()->IsShownOnScreen(); }));
    EXPECT_EQ(view->GetTrafficPage()->GetProgramPane()->GetProgramList()->GetCount(), 1);
    EXPECT_EQ(boxes->Count(), 0u) << AllBoxes();
}

// The status bar's Device >> Activate OTG Dual-Role Device on a board
// switches the emulated device on and off (bit 0 of (37, 0)).
TEST_F(OtgEmulationWindow, TheDeviceMenuSwitchesTheOtgDeviceOnTheBoard)
{
    OtgEmulationBoard board(App());
    App().GetSettings().m_dwEmulationWord = 1;
    wxMenu* menu = m_frame->GetDeviceMenu();
    ASSERT_NE(menu, nullptr);
    wxMenuItem* item = menu->FindItem(shellcmd::WxId(shellcmd::ID_DEVICE_ACTIVATE_OTG));
    ASSERT_NE(item, nullptr);
    // The status tick offers the entry for the OTG device.
    ASSERT_TRUE(PumpUntil([&] { return item->IsEnabled(); })) << "the entry follows the board";
    devemguitest::ChooseDeviceMenuEntry(m_frame, shellcmd::ID_DEVICE_ACTIVATE_OTG);
    ASSERT_TRUE(PumpUntil([&] { return (board.Register(37, 0) & 1) == 1; }));
    EXPECT_TRUE(PumpUntil([&] { return item->IsChecked(); }));
    devemguitest::ChooseDeviceMenuEntry(m_frame, shellcmd::ID_DEVICE_ACTIVATE_OTG);
    EXPECT_TRUE(PumpUntil([&] { return (board.Register(37, 0) & 1) == 0; }));
    EXPECT_EQ(boxes->Count(), 0u) << AllBoxes();
}

// The window with the program's board: the bitstreams the run engine
// programs it with are installed; the project's host program holds one
// request.
class OtgEmulationOnBoard : public OtgEmulationWindow
{
protected:
    void SetUp() override
    {
        m_install = std::make_unique<boardrun::CInstalledDataCopy>();
        OtgEmulationWindow::SetUp();
        boardrun::InstallBitstreams(App());
    }
    void TearDown() override
    {
        OtgEmulationWindow::TearDown();
        m_install.reset();
    }
    CAnalAdvOTGDualRoleExrFormView* OpenWithRequest(bool unmatched)
    {
        if (!ChooseMenu(m_frame, {"Run", "Advanced OTG Dual-Role Device Project"}))
            return nullptr;
        CAnalAdvOTGDualRoleExrFormView* view = Window();
        if (!view)
            return nullptr;
        CAnalPrjSettings& settings = view->GetEmulationDoc()->GetSettings();
        settings.SetExerciserSpeed(1);
        devemguitest::AppendSetupRequest(settings, "8006000100001200", unmatched);
        view->RefreshPages();
        view->GetDocument()->Modify(true);
        return view;
    }

    std::unique_ptr<boardrun::CInstalledDataCopy> m_install;
};

// An unmatched loop marker in the host program: the traffic page comes to
// the front and the board is not written.
TEST_F(OtgEmulationOnBoard, AnUnmatchedLoopMarkerShowsTheTrafficAndLeavesTheBoardAlone)
{
    CAnalAdvOTGDualRoleExrFormView* view = OpenWithRequest(true);
    ASSERT_NE(view, nullptr) << AllBoxes();
    OtgEmulationBoard board(App());
    board.Core().ClearLog();
    ClickControl(view->GetPanel()->GetActivateButton());
    PumpFor(150);
    ASSERT_EQ(boxes->Count(), 1u) << AllBoxes();
    EXPECT_EQ(board.LogLines("write"), std::vector<std::string>{});
    EXPECT_EQ(board.Register(37, 0) & 1, 0);
    EXPECT_EQ(view->GetPanel()->GetActivateButton()->GetLabel(), devemform::kActivateCaption);
    EXPECT_TRUE(view->IsTrafficPageActive());
    EXPECT_TRUE(PumpUntil([&] { return view->GetPanel()->GetLoopCounter()->IsShownOnScreen(); }));
}

// Activate Device writes what the OTG compiler writes, switches the device
// on, keeps the project as the current setting and tells the status bar.
TEST_F(OtgEmulationOnBoard, ActivateWritesWhatTheOtgCompilerWrites)
{
    CAnalAdvOTGDualRoleExrFormView* view = OpenWithRequest(false);
    ASSERT_NE(view, nullptr) << AllBoxes();
    const std::vector<std::string> golden =
        devemguitest::GoldenAccesses<COTGDevEmCompiler>(view->GetEmulationDoc());
    ASSERT_GT(golden.size(), 20u);

    OtgEmulationBoard board(App());
    board.Core().ClearLog();
    ClickControl(view->GetPanel()->GetActivateButton());
    ASSERT_EQ(boxes->Count(), 0u) << AllBoxes();
    EXPECT_EQ(view->GetPanel()->GetActivateButton()->GetLabel(), devemform::kDeactivateCaption);
    EXPECT_EQ(board.Register(37, 0) & 1, 1);
    EXPECT_EQ(App().GetSettings().m_dwEmulationWord, 1u);
    devemguitest::ExpectCompilersAccessesInOrder(board.Core().LogText(), golden);
    EXPECT_FALSE(view->GetDocument()->IsModified());
    CAnalAdvOTGDualRoleExrDoc kept;
    ASSERT_TRUE(kept.LoadFile((fs::path(App().GetSettings().GetDeviceModeDir().str()) /
                               "Advance OTG Dual-Role Device.aoe").string().c_str()));
    EXPECT_EQ(kept.GetSettings().m_transfers.GetCount(), 1);
}

// The traffic page's loop options: Number enables the counter, whose value
// outside 2 to 255 becomes 2 when it is left; Infinite stores 0 and
// disables it.
TEST_F(OtgEmulationWindow, TheLoopOptionsOfTheTrafficPage)
{
    ASSERT_TRUE(ChooseMenu(m_frame, {"Run", "Advanced OTG Dual-Role Device Project"}));
    CAnalAdvOTGDualRoleExrFormView* view = Window();
    ASSERT_NE(view, nullptr) << AllBoxes();
    CAnalAdvDevModeSheet* sheet = view->GetSheet();
    ASSERT_TRUE(testsupport::ClickBookTab(sheet, static_cast<size_t>(sheet->FindPage(view->GetTrafficPage()))));
    CAnalAdvDevModeFormPanel* panel = view->GetPanel();
    wxWindow* number = panel->FindWindow(commandids::WxId(CAnalAdvDevModeFormPanel::ID_LOOP_NUMBER));
    wxWindow* infinite = panel->FindWindow(commandids::WxId(CAnalAdvDevModeFormPanel::ID_LOOP_INFINITE));
    ASSERT_TRUE(number && infinite);
    ASSERT_TRUE(PumpUntil([&] { return number->IsShownOnScreen(); }));
    CAnalPrjSettings& settings = view->GetEmulationDoc()->GetSettings();
    wxTextCtrl* counter = panel->GetLoopCounter();

    ClickControl(infinite);
    ASSERT_TRUE(PumpUntil([&] { return settings.m_dwLoopCounter == 0; }));
    EXPECT_FALSE(counter->IsEnabled());
    EXPECT_TRUE(view->GetDocument()->IsModified());

    ClickControl(number);
    ASSERT_TRUE(PumpUntil([&] { return counter->IsEnabled(); }));
    ClickControl(counter);
    ASSERT_TRUE(PumpUntil([&] { return counter->HasFocus(); }));
    counter->SelectAll();
    wxUIActionSimulator sim;
    sim.Text("300");
    ASSERT_TRUE(PumpUntil([&] { return counter->GetValue() == "300"; }));
    EXPECT_EQ(settings.m_dwLoopCounter, 300u);
    // The focus leaves by a click on the first page's tab.
    ASSERT_TRUE(testsupport::ClickBookTab(sheet, 0));
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == 1; })) << AllBoxes();
    EXPECT_EQ(boxes->Last().text, "Please enter value between 2 to 255 for Host Loop Counter");
    EXPECT_EQ(counter->GetValue(), "2");
    EXPECT_EQ(settings.m_dwLoopCounter, 2u);
}

} // namespace
