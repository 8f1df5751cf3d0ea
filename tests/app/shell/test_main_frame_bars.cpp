// The main frame's bars, modes, opening by kind and small windows under a
// display.
#include "app/controls/BalloonTip.h"
#include "app/projects/capture/AnalPADoc.h"
#include "app/shell/CacheMemoryDlg.h"
#include "app/shell/DocManager.h"
#include "app/shell/FilterAlertDlg.h"
#include "app/shell/GuiApp.h"
#include "app/controls/InPlaceEdits.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OpenByKind.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ProjectSelectBar.h"
#include "app/shell/ShellCommands.h"
#include "app/tracedoc/TransfersDoc.h"
#include "common/MorvenalProgressCtrl.h"
#include "common/MorvenalSliderCtrl.h"
#include "common/XDropMenu.h"
#include "platform/MessageBox.h"
#include "support/FrameCommands.h"
#include "support/TempHome.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <wx/aui/auibar.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/weakref.h>

namespace {

namespace fs = std::filesystem;
using namespace mainframe;

// Starts the shell in a temporary home for each test and checks the main frame as a user meets it:
// bars, menus, modes, opened files, messages. A test writes Settings() first and then calls
// Frame(), which builds the frame from them. Command(), Labels() and FileNewLabels() use m_frame,
// so they come after Frame(). Messages are caught by a ScriptedMessageBoxes in the test, and a
// modal dialog is answered by a Stepper set up beforehand. The two cell editor tests use a plain
// wxFrame of their own instead.
class FrameTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_home = std::make_unique<testsupport::CTempHome>();
        m_app = COstrelvaWxApp::Get();
        ASSERT_NE(m_app, nullptr);
        ASSERT_TRUE(m_app->InitShell());
    }
    void TearDown() override
    {
        // Stays null in tests that never call Frame().
        if (m_frame) {
            // The weak reference turns null when the window is really destroyed. wxWidgets deletes
            // a closed top-level window later, from the event loop, so the loop is pumped until
            // then; otherwise ExitShell() would take the shell down under a living frame.
            // Close(true) tells the close handlers that they cannot veto.
            wxWeakRef<CMainFrame> ref(m_frame);
            m_frame->Close(true);
            testsupport::PumpUntil([&] { return !ref; });
        }
        m_app->ExitShell();
        // Comes after ExitShell(), which still writes the settings into this home's configuration
        // folder.
        m_home.reset();
    }
    CUSBSetting& Settings() { return m_app->GetApplication()->GetSettings(); }
    CMainFrame* Frame()
    {
        // The pointer is kept so that TearDown() closes the frame; a test that made its frame
        // straight from m_app would leave it open.
        m_frame = m_app->CreateMainFrame();
        return m_frame;
    }
    void Command(int command)
    {
        // The event goes straight to the frame's handler and not through a menu item, so a command
        // works here whether or not a menu offers it. ProcessEvent() returns after the handlers
        // have run, so the results can be checked on the next line.
        wxCommandEvent event(wxEVT_MENU, shellcmd::WxId(command));
        event.SetEventObject(m_frame);
        m_frame->GetEventHandler()->ProcessEvent(event);
    }
    // The labels of a menu of the menu bar, without mnemonics.
    std::vector<wxString> Labels(const wxString& title)
    {
        wxMenuBar* bar = m_frame->GetMenuBar();
        // An unknown title gives an empty list, not a failure, so a test that indexes the result
        // checks its size first or compares the whole list.
        const int index = bar->FindMenu(title);
        std::vector<wxString> labels;
        if (index == wxNOT_FOUND)
            return labels;
        for (wxMenuItem* item : bar->GetMenu(index)->GetMenuItems())
            labels.push_back(item->IsSeparator() ? wxString("-") : item->GetItemLabelText());
        return labels;
    }
    std::vector<wxString> FileNewLabels()
    {
        // Relies on the first item of File being a submenu. Mode changes rebuild that submenu, so
        // the labels are read afresh at each call and no menu pointer is kept.
        wxMenu* file = m_frame->GetMenuBar()->GetMenu(m_frame->GetMenuBar()->FindMenu("File"));
        std::vector<wxString> labels;
        for (wxMenuItem* item : file->FindItemByPosition(0)->GetSubMenu()->GetMenuItems())
            labels.push_back(item->GetItemLabelText());
        return labels;
    }

    std::unique_ptr<testsupport::CTempHome> m_home;
    COstrelvaWxApp* m_app = nullptr;
    CMainFrame* m_frame = nullptr;
};

TEST_F(FrameTest, BarsAndStatusPanesAtStartFollowTheBoardAndTheSettings)
{
    // A board whose speed the user chooses, without emulation.
    Settings().m_nBoardType = 1;
    // Board and speed are set before Frame(), since the combo and the status panes checked below
    // are filled from them while the frame is made. Speed 1 is the one shown as "Full/Low Speed",
    // speed 0 as "High Speed".
    Settings().SetAnalyzerSpeed(1);
    Settings().m_bShowAttachDetachToolbar = TRUE;
    CMainFrame* frame = Frame();
    for (const SToolBarSpec& spec : ToolBars()) {
        SCOPED_TRACE(spec.caption);
        ASSERT_NE(frame->GetBar(spec.bar), nullptr);
        // Two bars are expected at the start: the Standard bar, and the attach/detach bar because
        // its setting was switched on above. A bar added to ToolBars() that shows by default fails
        // here.
        EXPECT_EQ(frame->IsBarShown(spec.bar), spec.bar == StandardBar || spec.bar == AttachDetachBar);
    }
    EXPECT_FALSE(frame->GetProjectBar().IsShown());
    // The Viewer View bar never carries the buttons it leaves out.
    for (int unused : UnusedViewerViewButtons())
        EXPECT_EQ(frame->GetBar(ViewerViewBar)->FindTool(shellcmd::WxId(unused)), nullptr) << unused;

    ASSERT_NE(frame->GetSpeedCombo(), nullptr);
    EXPECT_EQ(frame->GetSpeedCombo()->GetStringSelection(), "Full/Low Speed");
    frame->FillSpeedCombo(0);
    EXPECT_EQ(frame->GetSpeedCombo()->GetStringSelection(), "High Speed");
    // 3 is neither of the two speeds, so the combo must show no selection instead of keeping "High
    // Speed" from the call before.
    frame->FillSpeedCombo(3);
    EXPECT_EQ(frame->GetSpeedCombo()->GetSelection(), wxNOT_FOUND);

    CDropMenuStatusBar* status = frame->GetDropMenuStatusBar();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetFieldsCount(), 5);
    EXPECT_EQ(status->GetStatusText(1), "Device Emulation: N/A");
    EXPECT_EQ(status->GetStatusText(2), "------");
    // Without emulation the device pane keeps its "------" text but is folded to width 0, and its
    // button is hidden with it. The emulation board in the next test gives the same pane at least
    // 65 pixels.
    EXPECT_EQ(status->GetPaneWidth(2), 0);
    EXPECT_EQ(status->GetStatusText(3), "Simulation Mode");
    EXPECT_FALSE(status->GetButton()->IsShown());
    EXPECT_FALSE(frame->GetProgress()->IsShown());

    // View > Toolbars > Main Toolbar hides and shows the Standard bar.
    Command(shellcmd::ID_VIEW_MAIN_TOOLBAR);
    // The command toggles the bar and its stored setting together; a second one must bring the bar
    // back.
    EXPECT_FALSE(frame->IsBarShown(StandardBar));
    EXPECT_FALSE(Settings().m_bShowStandardToolbar);
    Command(shellcmd::ID_VIEW_MAIN_TOOLBAR);
    EXPECT_TRUE(frame->IsBarShown(StandardBar));
}

TEST_F(FrameTest, AnEmulationBoardShowsTheDeviceButtonAndNoSpeedCombo)
{
    Settings().m_nBoardType = 2;
    CMainFrame* frame = Frame();
    // The combo is not made at all on this board, so code that uses GetSpeedCombo() has to allow
    // for null.
    EXPECT_EQ(frame->GetSpeedCombo(), nullptr);
    CDropMenuStatusBar* status = frame->GetDropMenuStatusBar();
    EXPECT_EQ(status->GetStatusText(1), "Tarvenel B_Device:   Inactive");
    EXPECT_GE(status->GetPaneWidth(2), 65);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return frame->IsShownOnScreen(); }));
    EXPECT_TRUE(status->GetButton()->IsShown());
    // The device menu: four items around a separator; in simulation the
    // Activate items are enabled.
    wxMenu* menu = frame->GetDeviceMenu();
    ASSERT_NE(menu, nullptr);
    // Five entries are the four items and the separator at position 2, which leaves two items on
    // either side; position 4 is the last of the Activate items.
    ASSERT_EQ(menu->GetMenuItemCount(), 5u);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), "Open OTG Dual-Role Device Dialog");
    EXPECT_TRUE(menu->FindItemByPosition(2)->IsSeparator());
    EXPECT_TRUE(menu->FindItemByPosition(4)->IsEnabled());

    // The drawn status bar shows its texts.
    testsupport::PumpFor(300);
    const wxImage image = testsupport::CaptureScreen(status->GetScreenRect());
    ASSERT_TRUE(image.IsOk());
    if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
        image.SaveFile(wxString::FromUTF8(dir) + "/status-bar.png", wxBITMAP_TYPE_PNG);
    // A bar that painted nothing would be a single colour. Text on its background, with smoothed
    // edges, brings in at least three.
    EXPECT_GE(testsupport::CountColours(image).colours, 3u);
}

TEST_F(FrameTest, ModeCommandsRebuildTheRunAndNewMenusAndTheSideBar)
{
    // Set before Frame() so that the first menus are already those of Easy mode; the later changes
    // go through the mode commands.
    Settings().m_nOperatingMode = modes::Easy;
    CMainFrame* frame = Frame();
    std::vector<wxString> run = Labels("Run");
    ASSERT_GE(run.size(), 3u);
    EXPECT_EQ(run[0], "Easy Data Capture Project");
    EXPECT_EQ(FileNewLabels().front(), "Easy Data Capture Project");
    EXPECT_EQ(frame->GetBar(StandardBar)->FindTool(shellcmd::WxId(shellcmd::ID_LAST_CUSTOM_PROJECT)), nullptr);

    Command(shellcmd::ID_ADVANCE_MODE);
    EXPECT_EQ(Settings().m_nOperatingMode, modes::Advanced);
    // Read again because the command rebuilt the menu; the labels taken before it describe Easy
    // mode.
    run = Labels("Run");
    EXPECT_EQ(std::vector<wxString>(run.begin(), run.begin() + 5),
              (std::vector<wxString>{"Advanced Data Capture Project", "Advanced Performance Analyzer Project",
                                     "Advanced Device Emulation", "Advanced OTG Dual-Role Device Project",
                                     "Default Analyzer/Host Exerciser Project"}));
    EXPECT_FALSE(frame->GetProjectBar().IsShown());

    // Advanced -> Easy -> Custom: the side bar and the last-project button.
    Command(shellcmd::ID_CUSTOM_MODE);
    EXPECT_EQ(Settings().m_nOperatingMode, modes::Custom);
    // The project side bar and the last-project button belong to Custom mode: both were absent in
    // the modes checked before this one.
    EXPECT_TRUE(frame->GetProjectBar().IsShown());
    EXPECT_NE(frame->GetBar(StandardBar)->FindTool(shellcmd::WxId(shellcmd::ID_LAST_CUSTOM_PROJECT)), nullptr);
    run = Labels("Run");
    EXPECT_EQ(run[0], "Advanced Device Emulation");
    EXPECT_EQ(run[1], "Easy Device Emulation");
    EXPECT_EQ(run[2], "Advanced OTG Dual-Role Device Project");
    EXPECT_EQ(run[4], "Inrush Current Measurement");
    EXPECT_EQ(FileNewLabels(),
              (std::vector<wxString>{"Advanced Device Emulation", "Easy Device Emulation", "Data Blocks", "Script"}));
}

TEST_F(FrameTest, FilesOpenByKindTextGoesToAProgramAsOneArgument)
{
    CMainFrame* frame = Frame();
    std::vector<std::vector<std::string>> launched;
    // Stands in for starting a real program: the arguments are recorded and true reports a
    // successful start. It captures the local list by reference and stays in use until another
    // launcher is set further down.
    frame->SetLauncher([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return true;
    });
    // The name holds spaces and a $(...) on purpose. A command line passed through a shell would
    // split it and run the substitution; as one element of the argument list it must arrive
    // unchanged.
    const std::string text = (m_home->Root() / "my notes $(date).txt").string();
    std::ofstream(text) << "hello";
    // Through the program's own open (command line, recent files).
    EXPECT_FALSE(m_app->OpenDocumentFile(wxString::FromUTF8(text)));
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", text}));

    // A configured editor takes the place of xdg-open, the program used while the key is missing.
    // The extension is given in capitals here and must still be taken as text. The last argument,
    // 1, stands for an accepted dialog; 0 further down is a cancelled one.
    wxConfigBase::Get()->Write(openbykind::kTextEditorKey, "/usr/bin/mousepad");
    frame->OpenDocumentByExtension(text, "TXT", 1);
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[1], (std::vector<std::string>{"/usr/bin/mousepad", text}));

    // Collects the messages from here to the end of the test, so the expected count runs on: 1 for
    // the unknown type, 2 for the missing project, 3 for the program that cannot be started.
    platform::ScriptedMessageBoxes boxes;
    // "smpx" merely begins like the trace extension "smp"; the whole extension has to match, so
    // this is an unknown type.
    EXPECT_EQ(frame->OpenDocumentByExtension("/x/a.smpx", "smpx", 1), nullptr);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Unknown file type");
    EXPECT_EQ(boxes.Last().caption, "Error");
    EXPECT_EQ(boxes.Last().icon(), MB_ICONSTOP);

    // An older project that is not there: refused with the system's reason.
    EXPECT_EQ(frame->OpenDocumentByExtension("/x/a.ecp", "ecp", 1), nullptr);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().text, "Failed to open document.\n\n/x/a.ecp\n\nIt cannot be read: No such file or directory.");
    // No program to show it: the user hears of it.
    wxConfigBase::Get()->DeleteEntry(openbykind::kTextEditorKey);
    // Replaces the recording launcher, which is why launched still holds two entries at the end.
    // Returning false plays a program that would not start.
    frame->SetLauncher([](const std::vector<std::string>&) { return false; });
    frame->OpenDocumentByExtension(text, "txt", 1);
    ASSERT_EQ(boxes.Count(), 3u);
    EXPECT_NE(boxes.Last().text.find(text), std::string::npos);
    // A cancelled dialog: nothing at all.
    EXPECT_EQ(frame->OpenDocumentByExtension("/x/a.txt", "txt", 0), nullptr);
    EXPECT_EQ(boxes.Count(), 3u);
    EXPECT_EQ(launched.size(), 2u);
}

TEST_F(FrameTest, TheReportMenuComesBeforeConfigurationWhileATraceIsOpen)
{
    CMainFrame* frame = Frame();
    frame->UpdateModeMenus();
    EXPECT_EQ(frame->GetMenuBar()->FindMenu("Report"), wxNOT_FOUND);
    // Registered by hand, with no template and no view, so the test owns it and has to free it at
    // the end.
    auto* trace = new CTransfersDoc;
    m_app->GetDocManager()->AddDocument(trace);
    frame->UpdateModeMenus();
    // The second call on an unchanged state must not insert the menu again; the count of "Report"
    // titles below has to stay at 1.
    frame->UpdateModeMenus();
    wxMenuBar* bar = frame->GetMenuBar();
    const int report = bar->FindMenu("Report");
    ASSERT_NE(report, wxNOT_FOUND);
    EXPECT_EQ(bar->FindMenu("Configuration"), report + 1);
    int reports = 0;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        reports += bar->GetMenuLabelText(i) == "Report";
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(Labels("Report"), (std::vector<wxString>{"Statistical Report", "Data Report", "Viewer Data Report..."}));
    // The trace view's own insertion shows its toolbars; the last trace's
    // view going takes menu and toolbars away.
    frame->InsertViewerMenu();
    EXPECT_TRUE(frame->IsBarShown(SearchBar));
    EXPECT_TRUE(frame->IsBarShown(FilteringBar));
    // Takes the menu away although the trace document is still in the manager's list: the removal
    // follows the view, not the document.
    frame->RemoveViewerMenu();
    EXPECT_EQ(bar->FindMenu("Report"), wxNOT_FOUND);
    EXPECT_FALSE(frame->IsBarShown(ViewerViewBar));
    // Taken off the list before it is deleted, so that the manager holds no pointer to a freed
    // document when TearDown() closes the frame.
    m_app->GetDocManager()->RemoveDocument(trace);
    delete trace;
}

TEST_F(FrameTest, TheRunKeepsItsTemporaryFilesApartAndRemovesWhatEndedRunsLeft)
{
    const fs::path temp = m_home->UserRoot() / "Temp";
    // The leftovers are laid out before Frame(), because the clean-up happens while the frame is
    // made. The folder looks like a run's own, with a ".lock" file that no process holds, which
    // marks the run as ended.
    fs::create_directories(temp / "run-1-ended");
    std::ofstream(temp / "run-1-ended" / ".lock") << "";
    std::ofstream(temp / "run-1-ended" / "~$old.smp") << "x";
    std::ofstream(temp / "keep.txt") << "not ours";
    CMainFrame* frame = Frame();
    EXPECT_FALSE(fs::exists(temp / "run-1-ended"));
    // A file lying directly in the Temp folder belongs to no run and must survive the clean-up.
    EXPECT_TRUE(fs::exists(temp / "keep.txt"));
    ASSERT_TRUE(frame->GetTempSession().IsOpen());
    EXPECT_EQ(Settings().GetTempDir().str(), frame->GetTempSession().Folder());
    EXPECT_EQ(fs::path(frame->GetTempSession().Folder()).parent_path().parent_path(), temp);
}

// The board operations of the hardware interface show their text on the
// status bar's progress control while they last.
TEST_F(FrameTest, BoardProgrammingShowsItsProgressOnTheStatusBar)
{
    CMainFrame* frame = Frame();
    // Called through the interface the hardware code uses, so the whole way from the application
    // to the frame's progress control is covered.
    IHwHost& host = *m_app->GetApplication();
    CMorvenalProgressCtrl* progress = frame->GetProgress();
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(progress->IsShown());
    host.ShowProgress("Please wait while programming Hardware ...");
    EXPECT_TRUE(progress->IsShown());
    ASSERT_NE(progress->m_pText, nullptr);
    EXPECT_EQ(progress->m_pText->GetLabel(), "Please wait while programming Hardware ...");
    host.HideProgress();
    EXPECT_FALSE(progress->IsShown());
}

TEST_F(FrameTest, CacheMemoryStoresTheSizeTheSliderShows)
{
    Frame();
    // Two separate values: 64 is the size the running pools were made with, 60 the size stored for
    // the next start. The slider opens on the second, so two steps right give 60 + 2 = 62, and the
    // 64 must not move.
    Settings().m_nCacheSizeAtStart = 64;
    Settings().m_nCacheSizeNextStart = 60;
    // The dialog is gone once ChooseMenu() returns, so the stepper copies out what it showed. If
    // shown is still -1, the dialog never came up.
    int shown = -1;
    CString positionText;
    CString countsText;
    // Has to exist before the menu is chosen, since that call does not return until the modal
    // dialog ends. The function is called repeatedly: false means the dialog is not there yet,
    // true ends the stepping.
    testsupport::Stepper stepper([&] {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<CCacheMemoryDlg*>(w);
            // A dialog that exists but has not entered its modal loop is passed over and met again
            // at a later step, when OK can end it.
            if (!dialog || !dialog->IsModal())
                continue;
            CMorvenalSliderCtrl* slider = dialog->GetSlider();
            // Two steps right with the keyboard.
            for (int i = 0; i < 2; ++i) {
                wxKeyEvent key(wxEVT_KEY_DOWN);
                key.m_keyCode = WXK_RIGHT;
                key.SetEventObject(slider);
                slider->GetEventHandler()->ProcessEvent(key);
            }
            shown = slider->GetPos();
            positionText = dialog->GetPositionText();
            countsText = dialog->GetCountsText();
            EXPECT_EQ(dialog->GetSelectedSize(), shown) << "the chosen size lags behind the thumb";
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            ok.SetEventObject(dialog->FindWindow(wxID_OK));
            dialog->GetEventHandler()->ProcessEvent(ok);
            return true;
        }
        return false;
    });
    platform::ScriptedMessageBoxes boxes;
    ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"Setting", "Cache Memory"}));
    ASSERT_EQ(shown, 62);
    // Compares the first 18 characters, up to and including the two spaces after "of"; the total
    // that follows is left open.
    EXPECT_EQ(positionText.Left(18), " 62 M Byte(s) of  ");
    // The counts the pools would get from the size shown.
    CCacheBlockCalculator pools;
    pools.UseItemPools();
    // The expected text is worked out independently from the size 62, so a dialog that still
    // showed the counts for 60 or 61 would fail.
    EXPECT_EQ(countsText, cachememory::CountsText(62, pools.CountsFor(62), pools.GetPoolNames()));
    EXPECT_EQ(Settings().m_nCacheSizeNextStart, 62);
    EXPECT_EQ(Settings().m_nCacheSizeAtStart, 64) << "the pools change at the next start only";
    // The one message is the restart notice shown after OK, which is why the collector is set up
    // before the menu is chosen.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, CMainFrame::kCacheRestart);
}

TEST_F(FrameTest, BalloonTipHangsFromItsPointer)
{
    CMainFrame* frame = Frame();
    auto* empty = new CBalloonTipWnd;
    ASSERT_TRUE(empty->Create(frame));
    empty->ShowAt(400, 300);
    // With no lines the balloon falls back to its smallest size. The height of 40 is the fixed
    // part that is also added to the text below: two lines make 2 * lineHeight + 40.
    EXPECT_EQ(empty->GetGeometry().width, 60);
    EXPECT_EQ(empty->GetGeometry().height, 40);
    empty->Destroy();

    auto* balloon = new CBalloonTipWnd;
    ASSERT_TRUE(balloon->Create(frame));
    balloon->AddLine("Status", 0x800000, "Connected", 0x000080, 0);
    balloon->AddLine("Speed", 0x800000, "High Speed", 0x008000, 0);
    balloon->SetLine(2, "x", 0, "y", 0, 0);  // beyond the last line: ignored
    EXPECT_EQ(balloon->GetLines().size(), 2u);
    balloon->ShowAt(700, 500);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return balloon->IsShownOnScreen(); }));
    testsupport::PumpFor(300);
    const wxRect rect = balloon->GetScreenRect();
    // The point given to ShowAt() is the balloon's lower right corner. wxRect's GetRight() and
    // GetBottom() name the last pixel inside, hence the + 1 to reach 700 and 500.
    EXPECT_EQ(rect.GetRight() + 1, 700);
    EXPECT_EQ(rect.GetBottom() + 1, 500);
    EXPECT_EQ(rect.height, balloon->GetGeometry().lineHeight * 2 + 40);
    // The close button sits in the top right corner.
    const wxWindow* close = balloon->FindWindow(CBalloonTipWnd::IDC_CLOSE);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetPosition(), wxPoint(balloon->GetGeometry().width - 18, 3));
    EXPECT_LE(close->GetSize().x, 20);
    // A second ShowAt while visible moves nothing.
    balloon->ShowAt(100, 100);
    EXPECT_EQ(balloon->GetScreenRect(), rect);
    const wxImage image = testsupport::CaptureScreen(wxRect(rect.x, rect.y, rect.width, rect.height - 20));
    if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
        image.SaveFile(wxString::FromUTF8(dir) + "/balloon.png", wxBITMAP_TYPE_PNG);
    EXPECT_GE(testsupport::CountColours(image).colours, 3u) << "the balloon drew no text";
    balloon->Hide();
    EXPECT_FALSE(balloon->IsShownFlag());
    balloon->Destroy();
}

TEST_F(FrameTest, GridEditorStartsByItsFirstKeyAndReportsHowItEnded)
{
    auto* top = new wxFrame(nullptr, wxID_ANY, "grid", wxDefaultPosition, wxSize(400, 200));
    auto* grid = new wxPanel(top);
    top->Show();
    std::vector<CCellEditEvent> ends;
    grid->Bind(EVT_GRID_END_LABEL_EDIT, [&](CCellEditEvent& e) { ends.push_back(e); });
    const int hex = 2;
    // Started by typing '7': the key replaces the old "1F" instead of being added to it, and the
    // arrow keys will leave the cell. 3 and 4 are the row and column that the end event must carry
    // back.
    auto* typed = new CGridInPlaceEdit(grid, wxRect(10, 10, 60, 22), 0, 500, 3, 4, "1F", '7', hex, 8);
    EXPECT_EQ(typed->GetValue(), "7");
    EXPECT_TRUE(typed->ExitOnArrows());
    wxKeyEvent escape(wxEVT_CHAR);
    escape.m_keyCode = WXK_ESCAPE;
    typed->GetEventHandler()->ProcessEvent(escape);
    ASSERT_EQ(ends.size(), 1u);
    // Escape hands back the text from before the edit, not the "7" typed. The last key, 27, lets
    // the grid tell this end from the others.
    EXPECT_EQ(ends[0].m_strText, "1F");
    EXPECT_EQ(ends[0].m_nLastKey, 27);
    EXPECT_EQ(ends[0].m_nRow, 3);
    EXPECT_EQ(ends[0].m_nColumn, 4);

    // Started by a click: the text stays, Left moves the caret, Ctrl+Left ends.
    auto* clicked = new CGridInPlaceEdit(grid, wxRect(10, 40, 60, 22), 0, 501, 1, 1, "1F", 1, hex, 8);
    EXPECT_EQ(clicked->GetValue(), "1F");
    EXPECT_FALSE(clicked->ExitOnArrows());
    wxKeyEvent left(wxEVT_KEY_DOWN);
    left.m_keyCode = WXK_LEFT;
    clicked->GetEventHandler()->ProcessEvent(left);
    // Still the one event from the first editor: Left alone did not end this edit. The same key
    // event is then sent again with Ctrl set.
    EXPECT_EQ(ends.size(), 1u);
    left.m_controlDown = true;
    clicked->GetEventHandler()->ProcessEvent(left);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[1].m_nLastKey, WXK_LEFT);
    EXPECT_EQ(ends[1].m_strText, "1F");
    testsupport::PumpFor(100);
    top->Destroy();
    testsupport::PumpFor(50);
}

} // namespace

namespace {

TEST_F(FrameTest, ReopeningTheLastProjectWalksTheModesAndSaysWhatIsMissing)
{
    Settings().m_nOperatingMode = modes::Custom;
    // An empty name means there is no last project to reopen, so the command has to create one.
    Settings().m_strLastEasyPerformance = "";
    Frame();
    platform::ScriptedMessageBoxes boxes;
    // Custom -> Advanced -> Easy, then, with no last file, a new easy
    // performance project.
    Command(shellcmd::ID_RUN_EASY_PERFORMANCE);
    EXPECT_EQ(Settings().m_nOperatingMode, modes::Easy);
    // How many messages the mode changes show is left open here; what counts is that none of them
    // refuses the kind of file.
    for (const platform::MessageBoxRequest& request : boxes.Requests())
        EXPECT_EQ(request.text.find("cannot open this kind of file yet"), std::string::npos) << request.text;
    size_t easyProjects = 0;
    for (wxDocument* doc : m_frame->GetDocumentManager()->GetDocumentsVector())
        easyProjects += dynamic_cast<CAnalPADoc*>(doc) ? 1 : 0;
    EXPECT_EQ(easyProjects, 1u);
    EXPECT_FALSE(m_frame->GetProjectBar().IsShown());

    // The last saved custom project: Easy -> Custom, which warns that the
    // open easy performance project closes, then its message.
    const size_t before = boxes.Count();
    Command(shellcmd::ID_LAST_CUSTOM_PROJECT);
    EXPECT_EQ(Settings().m_nOperatingMode, modes::Custom);
    ASSERT_EQ(boxes.Count(), before + 2);
    EXPECT_EQ(boxes.Requests()[before].text, "Switching mode will close any open projects!");
    EXPECT_EQ(boxes.Last().text, "No last saved .cpr file.");
}

TEST_F(FrameTest, TheSpeedComboSetsTheAnalyzerSpeed)
{
    Settings().m_nBoardType = 0;
    Settings().SetAnalyzerSpeed(1);
    CMainFrame* frame = Frame();
    wxChoice* combo = frame->GetSpeedCombo();
    ASSERT_NE(combo, nullptr);
    // SetSelection() changes the display without sending an event, so the choice is sent by hand.
    // The entries run opposite to the speed values: entry 0 is full/low speed, value 1, and entry
    // 1 is high speed, value 0. Choosing entry 1 therefore takes the speed from 1 to 0.
    combo->SetSelection(1);
    wxCommandEvent choose(wxEVT_CHOICE, combo->GetId());
    choose.SetEventObject(combo);
    choose.SetInt(1);
    combo->GetEventHandler()->ProcessEvent(choose);
    EXPECT_EQ(Settings().GetAnalyzerSpeed(), 0);
}

// Configuration's speed entries on a board whose speed the user chooses:
// the open projects are closed first, and a project the user keeps open
// keeps the speed as it was; the combo follows. Boards that choose their
// speed themselves have no such entries.
TEST_F(FrameTest, TheSpeedEntriesChangeTheSpeedOnceTheProjectsAreClosed)
{
    Settings().m_nBoardType = 1;
    Settings().SetAnalyzerSpeed(1);
    Settings().m_nOperatingMode = modes::Advanced;
    CMainFrame* frame = Frame();
    int closes = 0;
    bool keepOpen = false;
    // Takes the place of closing the projects: it counts the requests, and FALSE plays a user who
    // keeps a project open. keepOpen is captured by reference, so the test can change the answer
    // later.
    m_app->GetApplication()->SetCloseProjectsHandler([&] {
        ++closes;
        return keepOpen ? FALSE : TRUE;
    });
    wxMenuBar* bar = frame->GetMenuBar();
    auto marked = [&](const wxString& label) {
        // Check marks are brought up to date when a menu is about to open, so that update is run
        // by hand before the mark is read. A missing item reads as unmarked, the same as an
        // unchecked one.
        frame->DoMenuUpdates(bar->GetMenu(bar->FindMenu("Configuration")));
        wxMenuItem* item = testsupport::FindMenuPath(bar, {"Configuration", label});
        return item && item->IsChecked();
    };
    // The menu writes this speed with a backslash, "Full\Low Speed", while the combo has a slash;
    // the lookups have to use the spelling of the control they address.
    EXPECT_EQ(Labels("Configuration"), (std::vector<wxString>{"Easy Mode", "Advance Mode", "Custom Mode", "-",
                                                              "Full\\Low Speed", "High Speed"}));
    EXPECT_TRUE(marked("Full\\Low Speed"));
    EXPECT_FALSE(marked("High Speed"));
    EXPECT_TRUE(marked("Advance Mode"));
    EXPECT_FALSE(marked("Easy Mode"));

    ASSERT_TRUE(testsupport::ChooseMenu(frame, {"Configuration", "High Speed"}));
    EXPECT_EQ(Settings().GetAnalyzerSpeed(), 0);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(frame->GetSpeedCombo()->GetStringSelection(), "High Speed");
    EXPECT_TRUE(marked("High Speed"));
    // The speed it has already: nothing is closed.
    ASSERT_TRUE(testsupport::ChooseMenu(frame, {"Configuration", "High Speed"}));
    EXPECT_EQ(closes, 1);

    // A project the user keeps open keeps the speed, from the menu and
    // from the combo alike.
    keepOpen = true;
    // The item is there and can be chosen, so ChooseMenu() succeeds; it is the refused closing
    // that leaves the speed at 0.
    ASSERT_TRUE(testsupport::ChooseMenu(frame, {"Configuration", "Full\\Low Speed"}));
    EXPECT_EQ(Settings().GetAnalyzerSpeed(), 0);
    wxChoice* combo = frame->GetSpeedCombo();
    auto chooseInCombo = [&](int selection) {
        combo->SetSelection(selection);
        wxCommandEvent choose(wxEVT_CHOICE, combo->GetId());
        choose.SetEventObject(combo);
        choose.SetInt(selection);
        combo->GetEventHandler()->ProcessEvent(choose);
    };
    // Entry 0 already shows in the combo when the closing is refused, so the frame has to set the
    // combo back itself to match the unchanged speed 0.
    chooseInCombo(0);
    EXPECT_EQ(Settings().GetAnalyzerSpeed(), 0);
    EXPECT_EQ(combo->GetStringSelection(), "High Speed") << "the combo goes back to the speed in use";
    keepOpen = false;
    chooseInCombo(0);
    EXPECT_EQ(Settings().GetAnalyzerSpeed(), 1);
    EXPECT_TRUE(marked("Full\\Low Speed"));
}

TEST_F(FrameTest, BoardsThatChooseTheirSpeedHaveNoSpeedEntries)
{
    Settings().m_nBoardType = 3;
    Frame();
    // The separator goes together with the two speed entries, so the menu ends after the modes
    // with no stray line.
    EXPECT_EQ(Labels("Configuration"), (std::vector<wxString>{"Easy Mode", "Advance Mode", "Custom Mode"}));
}

// The OTG project is offered on emulation boards only. (The meters' and
// the captures' commands open their windows: test_meter_windows.cpp,
// test_curve_capture_windows.cpp.)
TEST_F(FrameTest, RunMeasurementCommandsSayWhatComesLater)
{
    Settings().m_nBoardType = 1;
    CMainFrame* frame = Frame();
    platform::ScriptedMessageBoxes boxes;
    // False means the entry could not be chosen on this board. The checks after it make sure that
    // the attempt neither showed a message nor created a document.
    EXPECT_FALSE(testsupport::ChooseMenu(frame, {"Run", "Advanced OTG Dual-Role Device Project"}));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(frame->GetDocumentManager()->GetDocumentsVector().empty());
}

TEST_F(FrameTest, TheProjectBarIsShownOnceWithOneFilter)
{
    CMainFrame* frame = Frame();
    CProjectPaneHolder& holder = frame->GetProjectBar();
    CProjectSelectBar* bar = holder.GetPaneBar();
    ASSERT_NE(bar, nullptr);
    // The filter comes with showing the bar, not with creating it, and goes when the bar is
    // hidden.
    EXPECT_FALSE(bar->IsHookInstalled());
    {
        // Shown twice, hidden, shown again: one filter at a time and no
        // complaint about a second one.
        platform::ScriptedMessageBoxes quiet;
        holder.Show(true);
        // The holder has to notice that the bar is already shown: passing the call on to
        // InstallHook() would bring up the message provoked further down.
        holder.Show(true);
        EXPECT_TRUE(holder.IsShown());
        EXPECT_TRUE(bar->IsHookInstalled());
        holder.Show(false);
        EXPECT_FALSE(holder.IsShown());
        EXPECT_FALSE(bar->IsHookInstalled());
        holder.Show(true);
        EXPECT_TRUE(bar->IsHookInstalled());
        EXPECT_EQ(quiet.Count(), 0u) << quiet.Last().text;
        // Asked directly for a second filter, the bar refuses with a message.
        bar->InstallHook();
        ASSERT_EQ(quiet.Count(), 1u);
        EXPECT_EQ(quiet.Last().text, CProjectSelectBar::kHookError);
        // The refused second request leaves the first filter working.
        EXPECT_TRUE(bar->IsHookInstalled());
        holder.Show(false);
    }

    // A bar that cannot be made says so, and the frame goes on.
    platform::ScriptedMessageBoxes boxes;
    CProjectPaneHolder orphan;
    wxAuiManager manager;
    // With no parent window the bar cannot be created. The holder answers -1 and one message, and
    // the test carrying on shows that the failure is not fatal.
    EXPECT_EQ(orphan.Create(nullptr, manager, 132, 139, 1020), -1);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, CProjectPaneHolder::kCreateFailed);
}

TEST_F(FrameTest, TheListCellEditorReportsItsTextOrNothingAfterEscape)
{
    auto* top = new wxFrame(nullptr, wxID_ANY, "list", wxDefaultPosition, wxSize(400, 200));
    auto* owner = new wxPanel(top);
    // A plain panel plays the list. The editor is its child and has the id 701, but the end event
    // must reach the list's parent under the list's id, 700.
    auto* list = new wxPanel(owner, 700);
    top->Show();
    std::vector<CCellEditEvent> ends;
    owner->Bind(EVT_LIST_END_LABEL_EDIT, [&](CCellEditEvent& e) { ends.push_back(e); });
    for (const int key : {WXK_RETURN, WXK_ESCAPE}) {
        auto* edit = new CCellEdit(list, 701, wxRect(5, 5, 80, 22), 2, 3, "old");
        // ChangeValue() sets the text without a text event, so the key sent next is the one thing
        // that ends the edit.
        edit->ChangeValue("new");
        wxKeyEvent press(wxEVT_KEY_DOWN);
        press.m_keyCode = key;
        edit->GetEventHandler()->ProcessEvent(press);
        testsupport::PumpFor(50);
    }
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0].GetId(), 700);
    EXPECT_EQ(ends[0].m_nRow, 2);
    EXPECT_EQ(ends[0].m_nColumn, 3);
    EXPECT_TRUE(ends[0].m_bHasText);
    EXPECT_EQ(ends[0].m_strText, "new");
    // The flag tells a cancelled edit from one that ended with an empty text, as m_strText is ""
    // in both.
    EXPECT_FALSE(ends[1].m_bHasText);
    EXPECT_EQ(ends[1].m_strText, "");
    top->Destroy();
    testsupport::PumpFor(50);
}

} // namespace

namespace {

TEST_F(FrameTest, TheFilterAlertsCheckBoxTurnsTheNoticeOffAndOnAgain)
{
    CMainFrame* frame = Frame();
    COstrelvaApp* app = m_app->GetApplication();
    CFilterAlertDlg dialog(frame);
    auto* check = dynamic_cast<wxCheckBox*>(dialog.FindWindow(CFilterAlertDlg::IDC_DONT_SHOW));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->GetLabelText(), "Don't show this message again");
    // Ticked means do not show, so the application's flag is the opposite of the box: FALSE after
    // the first round, TRUE after the second.
    for (const bool ticked : {true, false}) {
        // SetValue() sends no event, so the click is sent by hand for the dialog to store the
        // choice.
        check->SetValue(ticked);
        wxCommandEvent click(wxEVT_CHECKBOX, CFilterAlertDlg::IDC_DONT_SHOW);
        click.SetEventObject(check);
        click.SetInt(ticked);
        check->GetEventHandler()->ProcessEvent(click);
        EXPECT_EQ(app->m_bShowFilterAlert, ticked ? FALSE : TRUE);
    }
    // Turned off, the frame shows no notice at all.
    app->m_bShowFilterAlert = FALSE;
    frame->ShowFilterAlert();
    // The test's own dialog is in this list too and is passed over by its address; another visible
    // notice would have come from the frame.
    for (wxWindow* w : wxTopLevelWindows)
        EXPECT_EQ(dynamic_cast<CFilterAlertDlg*>(w) != nullptr && w != &dialog && w->IsShown(), false);
}

} // namespace
