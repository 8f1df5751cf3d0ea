// The easy device-emulation window opened as a user opens it (the Run menu,
// Alt+F3, the Standard bar's New Project menu, the status bar's Device
// menu), its buttons clicked: the emulated device switched on the simulated
// board as the compiler switches it, the state followed on each status
// tick, a script and a scan file imported, the project exported and kept
// as the current setting when the window closes, a script's error log kept.
#include "app/descriptors/ui/USBDeviceViewDoc.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/DevEmFormRules.h"
#include "app/emulation/ui/AnalAdvDevModeFormView.h"
#include "app/emulation/ui/AnalAdvDevModePage.h"
#include "app/emulation/ui/AnalAdvDevModeSettingPage.h"
#include "app/emulation/ui/AnalAdvDevModeSheet.h"
#include "app/emulation/ui/ImportFromDeviceDlg.h"
#include "app/controls/EmulationStateEvent.h"
#include "app/controls/InPlaceEdits.h"
#include "common/XDropMenu.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/shell/DocumentTypes.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OperatingModes.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ShellCommands.h"
#include "platform/MessageBox.h"
#include "app/shell/CaptureBoardFixture.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/TempFolder.h"
#include "support/TraceShellFixture.h"
#include "../../../exerciser/board/DevEmFixture.h"
#include "EmulationWindowSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ChooseMenu;
using testsupport::ClickAtScreen;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;

using EasyEmulationBoard = devemguitest::CEmulationBoard;

class EasyEmulationWindow : public testsupport::CTraceShellTest
{
protected:
    void SetUp() override
    {
        testsupport::CTraceShellTest::SetUp();
        boxes = std::make_unique<platform::ScriptedMessageBoxes>();
        devemform::SettingChanged(0) = 0;
    }
    void TearDown() override
    {
        boxes->SetFallbackAnswer(IDNO);
        CloseFrame();
        boxes.reset();
        testsupport::CTraceShellTest::TearDown();
    }
    COstrelvaApp& App() { return *m_app->GetApplication(); }
    fs::path CurrentSetting() { return fs::path(App().GetSettings().GetDeviceModeDir().str()) / "Device Emulation.adm"; }

    // The window once its sheet is on screen.
    CAnalAdvDevModeFormView* Window()
    {
        CAnalAdvDevModeFormView* view = nullptr;
        PumpUntil([&] {
            view = dynamic_cast<CAnalAdvDevModeFormView*>(m_frame->FindTemplateView(ostrelva::TemplateDeviceEmulation));
            return view && view->GetSheet() && view->GetSheet()->IsShownOnScreen() &&
                   view->GetPanel()->GetActivateButton()->IsShownOnScreen();
        });
        PumpFor(200);
        return view;
    }
    // What every message box said, for a failure's message.
    std::string AllBoxes() const
    {
        std::string all;
        for (const auto& request : boxes->Requests())
            all += "[" + request.text + "] ";
        return all;
    }
    // Configuration > Easy Mode, then Run > Easy Device Emulation.
    bool OpenFromRunMenu()
    {
        if (m_frame->GetOperatingMode() != modes::Easy && !ChooseMenu(m_frame, {"Configuration", "Easy Mode"}))
            return false;
        return ChooseMenu(m_frame, {"Run", "Easy Device Emulation"});
    }
    wxButton* Button(CAnalAdvDevModeFormView* view, int id) { return view->GetPanel()->GetButton(id); }
    // The Settings page brought to the front by a click on its tab.
    CAnalAdvDevModeSettingPage* ShowSettingsPage(CAnalAdvDevModeFormView* view)
    {
        CAnalAdvDevModeSheet* sheet = view->GetSheet();
        auto* page = dynamic_cast<CAnalAdvDevModeSettingPage*>(sheet->GetPageOf(devemform::PageSettings));
        if (!page)
            return nullptr;
        const int index = sheet->FindPage(page);
        EXPECT_TRUE(testsupport::ClickBookTab(sheet, static_cast<size_t>(index)));
        EXPECT_TRUE(PumpUntil([&] { return page->GetNonStandardBox()->IsShownOnScreen(); }));
        PumpFor(100);
        return page;
    }
    wxString Caption(CAnalAdvDevModeFormView* view)
    {
        return view->GetPanel()->GetActivateButton()->GetLabel();
    }
    // Blue pixels of the status label on screen (the label is drawn in
    // blue while it carries a message).
    int BlueOnScreen(CAnalAdvDevModeFormView* view)
    {
        wxStaticText* label = view->GetPanel()->GetStatusLabel();
        if (!label->IsShownOnScreen())
            return 0;
        const wxImage shot = testsupport::CaptureScreen(wxRect(label->GetScreenPosition(), label->GetSize()));
        int blue = 0;
        for (int y = 0; y < shot.GetHeight(); ++y)
            for (int x = 0; x < shot.GetWidth(); ++x)
                blue += shot.GetBlue(x, y) > 180 && shot.GetRed(x, y) < 90 && shot.GetGreen(x, y) < 90;
        return blue;
    }
    // Waits for the next status tick to reach the window.
    bool NextTick(CAnalAdvDevModeFormView* view) { return devemguitest::NextTick(view); }
    void ChooseDeviceMenu(int command) { devemguitest::ChooseDeviceMenuEntry(m_frame, command); }
    void ClickButton(CAnalAdvDevModeFormView* view, int id) { ClickControl(Button(view, id)); }
    // A real click on a button that opens the file chooser; the user's
    // answer is given once the click went in (a wait for the chooser from
    // before the click would hold the click back).
    void ClickForChooser(CAnalAdvDevModeFormView* view, int id, std::function<void(GtkWidget*)> user)
    {
        wxTimer later;
        later.Bind(wxEVT_TIMER, [user](wxTimerEvent&) { testsupport::WhenFileChooserOpen(user); });
        later.StartOnce(300);
        ClickButton(view, id);
        PumpFor(100);
    }

    std::unique_ptr<platform::ScriptedMessageBoxes> boxes;
};

TEST_F(EasyEmulationWindow, OpensFromTheMenusTheKeyAndTheBarsAndComesToTheFront)
{
    ASSERT_FALSE(fs::exists(CurrentSetting()));
    // Run > Easy Device Emulation: a new project, written as the current
    // setting.
    ASSERT_TRUE(OpenFromRunMenu());
    CAnalAdvDevModeFormView* view = Window();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(fs::exists(CurrentSetting()));
    EXPECT_EQ(view->GetSheet()->GetPageKinds(),
              (std::vector<devemform::EPage>{devemform::PageDeviceStructure, devemform::PageClassRequests,
                                             devemform::PageSettings}));
    EXPECT_EQ(Caption(view), devemform::kActivateCaption);
    EXPECT_EQ(view->GetFrame()->GetLabel(), "Easy Device Emulation");
    EXPECT_TRUE(PumpUntil([&] {
        return devemguitest::TabDrawsImage(m_frame, view->GetFrame(), CAnalAdvDevModeFormView::kEasyIcon);
    })) << "the window's tab draws its icon";
    EXPECT_FALSE(view->GetDocument()->IsModified());
    EXPECT_EQ(BlueOnScreen(view), 0);
    EXPECT_EQ(boxes->Count(), 0u) << AllBoxes();

    // The Device menu's Open Device Emulation Dialog finds the same window.
    ChooseDeviceMenu(shellcmd::ID_DEVICE_OPEN_EMULATION);
    EXPECT_EQ(Window(), view);

    // Alt+F3 in Easy mode: the same window, its Default Device step asks
    // first; Cancel keeps the project.
    view->GetEmulationDoc()->GetSettings().m_nClockChoice = 3;
    boxes->Answer(IDCANCEL);
    m_frame->Raise();
    m_frame->SetFocus();
    PumpFor(150);
    wxUIActionSimulator sim;
    sim.Char(WXK_F3, wxMOD_ALT);
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == 1; }));
    EXPECT_EQ(boxes->Last().text, devemform::kDefaultDeviceQuestion);
    EXPECT_EQ(view->GetEmulationDoc()->GetSettings().m_nClockChoice, 3);
    // OK: the default device, its clock choice with it.
    boxes->Answer(IDOK);
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "New", "Easy Device Emulation"}));
    EXPECT_EQ(boxes->Count(), 2u) << AllBoxes();
    EXPECT_EQ(view->GetEmulationDoc()->GetSettings().m_nClockChoice, 0);
    EXPECT_TRUE(view->GetDocument()->IsModified());
    EXPECT_EQ(Window(), view);
}

TEST_F(EasyEmulationWindow, TheStandardBarsNewProjectMenuOpensIt)
{
    wxAuiToolBar* standard = m_frame->GetBar(mainframe::StandardBar);
    ASSERT_TRUE(PumpUntil([&] { return standard->IsShownOnScreen(); }));
    const wxRect tool = standard->GetToolRect(shellcmd::WxId(shellcmd::ID_NEW_PROJECT));
    boxes->Answer(IDOK);
    testsupport::UseDropDownMenu(standard, wxPoint(tool.GetRight() - 4, tool.y + tool.height / 2), [](wxMenu*) {
        return std::vector<int>{WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RETURN};
    });
    CAnalAdvDevModeFormView* view = Window();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(boxes->Count(), 1u) << AllBoxes();
    EXPECT_EQ(boxes->Last().text, devemform::kDefaultDeviceQuestion);
}

TEST_F(EasyEmulationWindow, WithoutABoardActivateShowsTheStateInTheStatusPane)
{
    ASSERT_TRUE(OpenFromRunMenu());
    CAnalAdvDevModeFormView* view = Window();
    ASSERT_NE(view, nullptr);
    ClickControl(view->GetPanel()->GetActivateButton());
    EXPECT_EQ(Caption(view), devemform::kDeactivateCaption);
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(1), "Tarvenel Device:   Active ");
    EXPECT_FALSE(m_frame->IsDeviceInactive());
    // The next tick keeps it; a changed clock asks for a new activation.
    ASSERT_TRUE(NextTick(view));
    EXPECT_EQ(Caption(view), devemform::kDeactivateCaption);
    EXPECT_EQ(BlueOnScreen(view), 0);
    CAnalAdvDevModeSettingPage* page = ShowSettingsPage(view);
    ASSERT_NE(page, nullptr);
    ClickControl(page->GetNonStandardBox());
    EXPECT_EQ(view->GetEmulationDoc()->GetSettings().m_bExternalClock, 1u);
    ASSERT_TRUE(NextTick(view));
    EXPECT_EQ(view->GetPanel()->GetStatusLabel()->GetLabel(), devemform::kChangedLabel);
    EXPECT_TRUE(PumpUntil([&] { return BlueOnScreen(view) > 20; })) << "the label is drawn in blue";
    // Deactivate.
    ClickControl(view->GetPanel()->GetActivateButton());
    EXPECT_EQ(Caption(view), devemform::kActivateCaption);
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(1), "Tarvenel Device:   Inactive ");
    EXPECT_TRUE(m_frame->IsDeviceInactive());
    EXPECT_EQ(boxes->Count(), 0u) << AllBoxes();
}

// The window with the program's board: the bitstreams the run engine
// programs it with are installed.
class EasyEmulationOnBoard : public EasyEmulationWindow
{
protected:
    void SetUp() override
    {
        m_install = std::make_unique<boardrun::CInstalledDataCopy>();
        EasyEmulationWindow::SetUp();
        boardrun::InstallBitstreams(App());
    }
    void TearDown() override
    {
        EasyEmulationWindow::TearDown();
        m_install.reset();
    }

    std::unique_ptr<boardrun::CInstalledDataCopy> m_install;
};

TEST_F(EasyEmulationOnBoard, ActivateWritesWhatTheCompilerWritesAndFollowsTheBoard)
{
    ASSERT_TRUE(OpenFromRunMenu());
    CAnalAdvDevModeFormView* view = Window();
    ASSERT_NE(view, nullptr);

    // The project (the default device, kept as the current setting when the
    // window opened) compiled and switched on by the compiler alone, on a
    // board of its own.
    std::vector<std::string> golden;
    {
        CAnalAdvDevModeDoc saved;
        ASSERT_TRUE(saved.LoadFile(CurrentSetting().string().c_str()));
        hwtest::HalBoard other(boardsim::CoreSpec{});
        ASSERT_TRUE(other.Ready());
        other.Core().Poke(37, 0, {0});
        devemtest::AnalyzerHost analyzerHost;
        devemtest::Program program;
        CAnalyzerHardware hardware;
        hardware.SetInterface(&other.Interface());
        hardware.SetHost(&analyzerHost, &other.Clock());
        hardware.SetSimulationMode(FALSE);
        other.Core().ClearLog();
        CDevEmCompiler compiler(hardware, program);
        compiler.SetSource(&saved);
        ASSERT_TRUE(compiler.Compile(TRUE));
        ASSERT_TRUE(compiler.ActivateDevice(TRUE));
        golden = other.Core().LogText();
    }
    ASSERT_GT(golden.size(), 20u);

    // The window's click on the program's board writes the same.
    EasyEmulationBoard board(App());
    ASSERT_TRUE(NextTick(view));
    EXPECT_EQ(Caption(view), devemform::kActivateCaption);
    board.Core().ClearLog();
    ClickControl(view->GetPanel()->GetActivateButton());
    ASSERT_EQ(boxes->Count(), 0u) << AllBoxes();
    EXPECT_EQ(Caption(view), devemform::kDeactivateCaption);
    EXPECT_EQ(board.Register(37, 0) & 1, 1);
    EXPECT_EQ(board.Register(15, 1) & 8, 8);
    const std::vector<std::string> log = board.Core().LogText();
    EXPECT_NE(std::search(log.begin(), log.end(), golden.begin(), golden.end()), log.end())
        << "the window's board accesses hold the compiler's " << golden.size() << " in order";

    // The board says the device is on: the next tick keeps the caption.
    ASSERT_TRUE(NextTick(view));
    EXPECT_EQ(Caption(view), devemform::kDeactivateCaption);
    EXPECT_EQ(BlueOnScreen(view), 0);
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(1), "Tarvenel Device:   Active ");

    // The Device menu's Activate Device Emulation switches the board off;
    // the window follows on the next tick. The command comes as the menu
    // sends it: keys typed into the drop-down at this point reach a window
    // the toolkit has not shown yet (a fatal warning under the test's
    // settings); the drop-down itself is used by the test above.
    {
        wxCommandEvent chosen(wxEVT_MENU, shellcmd::WxId(shellcmd::ID_DEVICE_ACTIVATE_EMULATION));
        chosen.SetEventObject(m_frame);
        m_frame->GetEventHandler()->ProcessEvent(chosen);
        PumpFor(200);
    }
    EXPECT_EQ(board.Register(37, 0) & 1, 0);
    EXPECT_EQ(board.Register(15, 1) & 8, 0);
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(1), "Tarvenel Device:   Inactive ");
    ASSERT_TRUE(NextTick(view));
    EXPECT_EQ(Caption(view), devemform::kActivateCaption);
    EXPECT_EQ(boxes->Count(), 0u) << AllBoxes();
}

// Closing the program switches the emulated device off on the board.
TEST_F(EasyEmulationOnBoard, ClosingTheProgramSwitchesTheDeviceOff)
{
    EasyEmulationBoard board(App());
    board.Core().Poke(37, 0, {1});
    board.Core().Poke(15, 1, {8});
    CloseFrame();
    EXPECT_EQ(board.Register(37, 0) & 1, 0);
    EXPECT_EQ(board.Register(15, 1) & 8, 0);
}

TEST_F(EasyEmulationOnBoard, ARefusedDeviceStaysOffAndSavesNothing)
{
    EasyEmulationBoard board(App());
    ASSERT_TRUE(OpenFromRunMenu());
    CAnalAdvDevModeFormView* view = Window();
    ASSERT_NE(view, nullptr);
    const auto before = fs::last_write_time(CurrentSetting());
    // A string the board cannot hold.
    view->GetEmulationDoc()->GetStrings()[1]->m_strText = CString(std::string(200, 'x'));
    view->GetEmulationDoc()->GetStrings()[1]->m_bDefined = TRUE;
    view->GetDocument()->Modify(true);
    ClickControl(view->GetPanel()->GetActivateButton());
    ASSERT_EQ(boxes->Count(), 1u) << AllBoxes();
    EXPECT_NE(boxes->Last().text.find("String 2"), std::string::npos) << boxes->Last().text;
    EXPECT_EQ(Caption(view), devemform::kActivateCaption);
    EXPECT_EQ(board.Register(37, 0) & 1, 0);
    EXPECT_EQ(fs::last_write_time(CurrentSetting()), before);
    EXPECT_TRUE(view->GetDocument()->IsModified());
}

// The Device Structure page's Compile writes the device into the board
// as the compiler alone does, without switching it on; a device the board
// cannot hold is named to the user.
TEST_F(EasyEmulationOnBoard, TheStructurePagesCompileWritesTheDeviceIntoTheBoard)
{
    ASSERT_TRUE(OpenFromRunMenu());
    CAnalAdvDevModeFormView* view = Window();
    ASSERT_NE(view, nullptr);
    auto* page = dynamic_cast<CAnalAdvDevModePage*>(view->GetSheet()->GetPageOf(devemform::PageDeviceStructure));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return page->GetButton(CAnalAdvDevModePage::ID_COMPILE)->IsShownOnScreen(); }));

    std::vector<std::string> golden;
    {
        hwtest::HalBoard other(boardsim::CoreSpec{});
        ASSERT_TRUE(other.Ready());
        other.Core().Poke(37, 0, {0});
        devemtest::AnalyzerHost analyzerHost;
        devemtest::Program program;
        CAnalyzerHardware hardware;
        hardware.SetInterface(&other.Interface());
        hardware.SetHost(&analyzerHost, &other.Clock());
        hardware.SetSimulationMode(FALSE);
        other.Core().ClearLog();
        CDevEmCompiler compiler(hardware, program);
        compiler.SetSource(view->GetEmulationDoc());
        ASSERT_TRUE(compiler.Compile(FALSE));
        golden = other.Core().LogText();
    }
    ASSERT_GT(golden.size(), 20u);

    // The same on the program's board, by the page's button.
    EasyEmulationBoard board(App());
    board.Core().ClearLog();
    ClickControl(page->GetButton(CAnalAdvDevModePage::ID_COMPILE));
    PumpFor(200);
    EXPECT_EQ(boxes->Count(), 0u) << AllBoxes();
    const std::vector<std::string> log = board.Core().LogText();
    EXPECT_NE(std::search(log.begin(), log.end(), golden.begin(), golden.end()), log.end())
        << "the board accesses hold the compiler's " << golden.size() << " in order";
    EXPECT_EQ(board.Register(37, 0) & 1, 0) << "Compile switched the device on";

    // A string the board cannot hold: the compiler's refusal is shown.
    view->GetEmulationDoc()->GetStrings()[1]->m_strText = CString(std::string(200, 'x'));
    view->GetEmulationDoc()->GetStrings()[1]->m_bDefined = TRUE;
    ClickControl(page->GetButton(CAnalAdvDevModePage::ID_COMPILE));
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == 1; })) << AllBoxes();
    EXPECT_NE(boxes->Last().text.find("String 2"), std::string::npos) << boxes->Last().text;
    EXPECT_EQ(board.Register(37, 0) & 1, 0);
}

TEST_F(EasyEmulationWindow, ImportsTheExampleScriptAndADeviceOfAScan)
{
    ASSERT_TRUE(OpenFromRunMenu());
    CAnalAdvDevModeFormView* view = Window();
    ASSERT_NE(view, nullptr);
    const char* resources = std::getenv("OSTRELVA_RESOURCES");
    const std::string script =
        std::string(resources ? resources : "resources") + "/examples/Device Emulation Script.txt";
    ClickForChooser(view, CAnalAdvDevModeFormPanel::ID_IMPORT,
                    [&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, script); });
    ASSERT_TRUE(PumpUntil([&] { return view->GetEmulationDoc()->GetEmulationTitle() == "Example Bulk Device"; }));
    CUSBDev* device = view->GetEmulationDoc()->GetFirstDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetDeviceDescriptor()->GetVendorId(), 0x1D50);
    EXPECT_EQ(device->GetDeviceDescriptor()->GetProductId(), 0x6018);
    EXPECT_TRUE(view->GetDocument()->IsModified());
    EXPECT_EQ(view->GetFrame()->GetLabel(), "Example Bulk Device");

    // A scan of two devices: the user checks the second row, which unchecks
    // the first, and imports it.
    testsupport::TempFolder folder;
    const std::string scanPath = folder.Path("two.sdv");
    {
        CUSBDeviceViewDoc scan;
        auto hub = std::make_unique<CUSBHubDev>(1, 1);
        hub->SetDeviceAddress(2);
        hub->GetDeviceDescriptor()->SetFieldValue(4, 9);
        auto mouse = std::make_unique<CUSBDev>(1, 2);
        mouse->SetDeviceAddress(3);
        mouse->GetDeviceDescriptor()->SetVendorId(0x46d);
        mouse->GetDeviceDescriptor()->SetProductId(0xc077);
        hub->SetPortDevice(0, std::move(mouse));
        scan.GetScanner().SetPortDevice(0, std::move(hub));
        ASSERT_TRUE(scan.OnSaveDocument(scanPath.c_str()));
    }
    bool rowsSeen = false;
    const bool ran = testsupport::WithModalDialog<CImportFromDeviceDlg>([&](CImportFromDeviceDlg& dialog) {
        wxCheckListBox* list = dialog.GetList();
        rowsSeen = list->GetCount() == 2 && list->IsChecked(0) && !list->IsChecked(1);
        // A real click on the second row's check box.
        int rowY = -1;
        for (int y = 1; y < list->GetClientSize().y && rowY < 0; ++y)
            if (list->HitTest(wxPoint(40, y)) == 1)
                rowY = y + 4;
        ClickAtScreen(list->ClientToScreen(wxPoint(12, rowY)));
        PumpUntil([&] { return list->IsChecked(1); });
        rowsSeen = rowsSeen && list->IsChecked(1) && !list->IsChecked(0);
        ClickControl(dialog.FindWindow(wxID_OK));
    }, [&] {
        ClickForChooser(view, CAnalAdvDevModeFormPanel::ID_IMPORT,
                        [&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, scanPath); });
    });
    EXPECT_TRUE(ran);
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == 1; }));
    EXPECT_TRUE(rowsSeen);
    EXPECT_EQ(boxes->Last().text, devemform::kScanImportNote);
    device = view->GetEmulationDoc()->GetFirstDevice();
    EXPECT_EQ(device->GetDeviceDescriptor()->GetVendorId(), 0x46d);
    EXPECT_EQ(device->GetDeviceSpeed(), 2);
    EXPECT_EQ(view->GetEmulationDoc()->GetEmulationTitle(), "two");
}

// A script that does not compile, imported and its log asked for: the log
// goes into the user's log folder, not the run's temporary one, the message
// of a viewer that could not start names it, and it is still there when
// the program has ended.
TEST_F(EasyEmulationWindow, AScriptsErrorLogOutlivesTheProgram)
{
    ASSERT_TRUE(OpenFromRunMenu());
    CAnalAdvDevModeFormView* view = Window();
    ASSERT_NE(view, nullptr);
    testsupport::TempFolder folder;
    const std::string script = folder.Write("broken.txt", "project\ndevices { device { speed 12 } }\n");
    std::vector<std::string> started;
    m_frame->SetLauncher([&](const std::vector<std::string>& argv) {
        started = argv;
        return false;
    });
    boxes->Answer(IDYES);
    ClickForChooser(view, CAnalAdvDevModeFormPanel::ID_IMPORT,
                    [&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, script); });
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == 2; })) << AllBoxes();
    EXPECT_EQ(boxes->Requests()[0].caption, "Compile Error");
    ASSERT_FALSE(started.empty());
    const std::string log = started.back();
    EXPECT_EQ(fs::path(log), fs::path(App().GetSettings().GetLogDir().str()) / "broken_Errors.txt");
    EXPECT_NE(log.rfind(App().GetTempDir().str(), 0), 0u) << "in the run's temporary folder: " << log;
    EXPECT_NE(boxes->Last().text.find(log), std::string::npos) << boxes->Last().text;
    CloseFrame();
    EXPECT_TRUE(fs::exists(log)) << log;
}

TEST_F(EasyEmulationWindow, ExportAndCloseWithYesKeepTheProject)
{
    ASSERT_TRUE(OpenFromRunMenu());
    CAnalAdvDevModeFormView* view = Window();
    ASSERT_NE(view, nullptr);
    CAnalAdvDevModeSettingPage* page = ShowSettingsPage(view);
    ASSERT_NE(page, nullptr);
    ClickControl(page->GetNonStandardBox());
    ASSERT_TRUE(view->GetDocument()->IsModified());

    // Export to a name without an extension: ".adm" is added.
    testsupport::TempFolder folder;
    ClickForChooser(view, CAnalAdvDevModeFormPanel::ID_EXPORT,
                    [&](GtkWidget* chooser) { testsupport::AcceptName(chooser, folder.Root(), "Copy"); });
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(folder.Path("Copy.adm")); }));
    CAnalAdvDevModeDoc exported;
    ASSERT_TRUE(exported.LoadFile(folder.Path("Copy.adm").c_str()));
    EXPECT_EQ(exported.GetSettings().m_bExternalClock, 1u);

    // Close: Cancel keeps the window; Yes keeps the project as the current
    // setting and the window goes.
    boxes->Answer(IDCANCEL);
    ClickButton(view, CAnalAdvDevModeFormPanel::ID_CLOSE);
    ASSERT_EQ(boxes->Count(), 1u) << AllBoxes();
    EXPECT_EQ(boxes->Last().caption, "Save");
    EXPECT_NE(m_frame->FindTemplateView(ostrelva::TemplateDeviceEmulation), nullptr);
    boxes->Answer(IDYES);
    ClickButton(view, CAnalAdvDevModeFormPanel::ID_CLOSE);
    ASSERT_TRUE(PumpUntil([&] { return !m_frame->FindTemplateView(ostrelva::TemplateDeviceEmulation); }));
    EXPECT_EQ(boxes->Count(), 2u) << AllBoxes();
    CAnalAdvDevModeDoc kept;
    ASSERT_TRUE(kept.LoadFile(CurrentSetting().string().c_str()));
    EXPECT_EQ(kept.GetSettings().m_bExternalClock, 1u);
    EXPECT_EQ(devemform::SettingChanged(0), 1u);

    // The next window reads it.
    ASSERT_TRUE(OpenFromRunMenu());
    view = Window();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetEmulationDoc()->GetSettings().m_bExternalClock, 1u);
    EXPECT_TRUE(page = dynamic_cast<CAnalAdvDevModeSettingPage*>(view->GetSheet()->GetPageOf(devemform::PageSettings)));
    EXPECT_TRUE(page->GetNonStandardBox()->GetValue());
    // Unchanged: closing asks nothing.
    ClickButton(view, CAnalAdvDevModeFormPanel::ID_CLOSE);
    ASSERT_TRUE(PumpUntil([&] { return !m_frame->FindTemplateView(ostrelva::TemplateDeviceEmulation); }));
    EXPECT_EQ(boxes->Count(), 2u) << AllBoxes();
}

TEST_F(EasyEmulationWindow, AnAdmFileGivenToTheProgramIsImported)
{
    testsupport::TempFolder folder;
    const std::string path = folder.Path("Keyboard.adm");
    {
        CAnalAdvDevModeDoc source;
        source.ResetToDefaultDevice();
        source.GetFirstDevice()->GetDeviceDescriptor()->SetVendorId(0x4321);
        ASSERT_TRUE(source.SaveFile(path.c_str()));
    }
    ASSERT_TRUE(m_app->OpenDocumentFile(wxString::FromUTF8(path)));
    CAnalAdvDevModeFormView* view = Window();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetEmulationDoc()->GetFirstDevice()->GetDeviceDescriptor()->GetVendorId(), 0x4321);
    EXPECT_EQ(view->GetEmulationDoc()->GetEmulationTitle(), "Keyboard");
    EXPECT_TRUE(view->GetDocument()->IsModified());
    // A file that is not a project is named.
    const std::string bad = folder.Write("Bad.adm", "no project");
    m_app->OpenDocumentFile(wxString::FromUTF8(bad));
    ASSERT_EQ(boxes->Count(), 1u) << AllBoxes();
    EXPECT_NE(boxes->Last().text.find(bad), std::string::npos);
    EXPECT_EQ(view->GetEmulationDoc()->GetFirstDevice()->GetDeviceDescriptor()->GetVendorId(), 0x4321);
}

} // namespace
