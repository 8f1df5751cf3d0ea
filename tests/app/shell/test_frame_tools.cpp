// The main frame's device status, tools and bars as a user reaches them:
// the Utility menu's attach commands and the countdown bar's button, View >
// Toolbars, full screen and Escape, Capture Screen with a real drag and the
// file read back by an outside reader, the tools' programs, the View menu's
// switches, the service key of System Settings, the trace view's device and
// header drop-downs, the emulation state's lamp, print preview, and the bars
// and the hardware panel through maximize, restore and icon.
#include "app/controls/EmulationStateEvent.h"
#include "app/render/CellEditor.h"
#include "app/exerciser/NCXDialogs.h"
#include "app/model/DisplaySettings.h"
#include "app/render/TraceRowRenderer.h"
#include "app/hardware/HwInterface.h"
#include "app/hardware/HwStatusPanel.h"
#include "app/hardware/HwUsbPort.h"
#include "app/shell/AboutDlg.h"
#include "app/shell/DocManager.h"
#include "app/shell/DocumentTypes.h"
#include "app/shell/FilterAlertDlg.h"
#include "app/search/FilteringDlg.h"
#include "app/shell/FrameRules.h"
#include "app/controls/InPlaceEdits.h"
#include "common/XDropMenu.h"
#include "app/shell/MainFrame.h"
#include "app/shell/MainFrameBars.h"
#include "app/emulation/ui/NonStandardClockDlg.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ShellCommands.h"
#include "app/shell/SystemSettingsDlg.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/viewer/BookmarkDlgs.h"
#include "app/viewer/PrintSetupDlg.h"
#include "platform/MessageBox.h"
#include "support/ChildProcess.h"
#include "support/boardsim/SimUsbBus.h"
#include "support/boardsim/SimBoard.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <gtk/gtk.h>
#include <wx/aui/auibar.h>
#include <wx/button.h>
#include <wx/config.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/html/htmlwin.h>
#include <wx/prntbase.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

namespace {

namespace fs = std::filesystem;
using namespace mainframe;
using testsupport::ChooseMenu;
using testsupport::FindMenuPath;
using testsupport::PumpFor;
using testsupport::PumpUntil;

class FrameTools : public testsupport::CTraceShellTest
{
protected:
    CUSBSetting& Settings() { return m_app->GetApplication()->GetSettings(); }
    wxMenuBar* Bar() { return m_frame->GetMenuBar(); }
    wxString CountdownText()
    {
        wxAuiToolBar* bar = m_frame->GetCountdownBar();
        return bar ? bar->GetToolLabel(shellcmd::WxId(shellcmd::ID_FORCE_ATTACH)) : wxString("(no bar)");
    }
    bool Checked(const std::vector<wxString>& path)
    {
        m_frame->DoMenuUpdates(Bar()->GetMenu(Bar()->FindMenu(path[0])));
        wxMenuItem* item = FindMenuPath(Bar(), path);
        return item && item->IsChecked();
    }
    int PaneRow(EBar bar) { return m_frame->GetAuiManager().GetPane(m_frame->GetBar(bar)).dock_row; }
};

TEST_F(FrameTools, DetachAndAttachCountsDownOnItsBarAndAttachesOnZero)
{
    ASSERT_EQ(Settings().m_nBoardType, 3);
    ASSERT_TRUE(ChooseMenu(m_frame, {"Utility", "Detach And Attach "}));
    ASSERT_NE(m_frame->GetCountdownBar(), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return m_frame->GetCountdownBar()->IsShownOnScreen(); }));
    EXPECT_EQ(CountdownText(), " 5 ");
    EXPECT_TRUE(m_frame->GetAttachControl().IsDetached());
    EXPECT_TRUE(Checked({"Utility", "Detach And Attach "}));
    EXPECT_FALSE(ChooseMenu(m_frame, {"Utility", "Attach Device"})) << "disabled while the countdown runs";

    // The bar counts down once a second; the device is attached on "0".
    std::vector<wxString> seen{CountdownText()};
    EXPECT_TRUE(PumpUntil(
        [&] {
            if (CountdownText() != seen.back())
                seen.push_back(CountdownText());
            return !m_frame->GetAttachControl().IsCountdownActive();
        }));
    EXPECT_EQ(seen, (std::vector<wxString>{" 5 ", "4", "3", "2", "1", "0"}));
    EXPECT_FALSE(m_frame->GetAttachControl().IsDetached());
    EXPECT_TRUE(PumpUntil([&] { return !m_frame->GetCountdownBar()->IsShownOnScreen(); }));
    EXPECT_TRUE(Checked({"Utility", "Attach Device"}));
    EXPECT_FALSE(Checked({"Utility", "Detach And Attach "}));
}

TEST_F(FrameTools, ForceAttachOnTheCountdownBarAttachesAtOnceAndANewCountdownMakesANewBar)
{
    ASSERT_TRUE(ChooseMenu(m_frame, {"Utility", "Detach Device"}));
    EXPECT_TRUE(Checked({"Utility", "Detach Device"}));
    ASSERT_TRUE(ChooseMenu(m_frame, {"Utility", "Detach And Attach "}));
    ASSERT_TRUE(testsupport::ClickTool(m_frame->GetCountdownBar(), shellcmd::WxId(shellcmd::ID_FORCE_ATTACH)));
    EXPECT_EQ(m_frame->GetCountdownBar(), nullptr) << "the bar is destroyed";
    EXPECT_FALSE(m_frame->GetAttachControl().IsDetached());
    EXPECT_FALSE(m_frame->GetAttachControl().IsCountdownActive());
    PumpFor(1200);
    EXPECT_FALSE(m_frame->GetAttachControl().IsDetached()) << "no tick is left over";

    ASSERT_TRUE(ChooseMenu(m_frame, {"Utility", "Detach And Attach "}));
    ASSERT_NE(m_frame->GetCountdownBar(), nullptr);
    EXPECT_EQ(CountdownText(), " 5 ");
    ASSERT_TRUE(ChooseMenu(m_frame, {"Utility", "Detach And Attach "}));
}

// Without a board the two commands move the simulated device's state, and
// the status line says that is all they did.
TEST_F(FrameTools, AttachAndDetachInSimulationModeSayOnlyTheSimulatedDeviceMoved)
{
    ASSERT_TRUE(m_app->GetApplication()->GetAnalyzerHardware().IsSimulationMode());
    ASSERT_TRUE(ChooseMenu(m_frame, {"Utility", "Detach Device"}));
    EXPECT_TRUE(m_frame->GetAttachControl().IsDetached());
    PumpFor(100);
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(0),
              "Simulation Mode: no board is connected; the simulated device is detached.");
    ASSERT_TRUE(ChooseMenu(m_frame, {"Utility", "Attach Device"}));
    EXPECT_FALSE(m_frame->GetAttachControl().IsDetached());
    PumpFor(100);
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(0),
              "Simulation Mode: no board is connected; the simulated device is attached.");
}

TEST_F(FrameTools, ToolbarsToggleFromTheViewMenuAndReDockInTheirOrder)
{
    // Without a trace the viewer bars cannot be switched.
    EXPECT_FALSE(ChooseMenu(m_frame, {"View", "Toolbars", "Search"}));
    ASSERT_FALSE(m_frame->IsBarShown(AttachDetachBar));
    ASSERT_TRUE(ChooseMenu(m_frame, {"View", "Toolbars", "Attach / Detach"}));
    EXPECT_TRUE(m_frame->IsBarShown(AttachDetachBar));
    EXPECT_TRUE(Settings().m_bShowAttachDetachToolbar);
    EXPECT_TRUE(Checked({"View", "Toolbars", "Attach / Detach"}));
    // Docked on the Standard bar's row, to its right.
    wxAuiToolBar* standard = m_frame->GetBar(StandardBar);
    wxAuiToolBar* attach = m_frame->GetBar(AttachDetachBar);
    ASSERT_TRUE(PumpUntil([&] { return attach->IsShownOnScreen(); }));
    EXPECT_EQ(PaneRow(AttachDetachBar), PaneRow(StandardBar));
    EXPECT_EQ(attach->GetScreenPosition().y, standard->GetScreenPosition().y);
    EXPECT_GT(attach->GetScreenPosition().x, standard->GetScreenPosition().x);

    // With a trace: Filtering hidden, Search and Viewer View share a row.
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(m_frame->IsBarShown(FilteringBar));
    ASSERT_TRUE(ChooseMenu(m_frame, {"View", "Toolbars", "Filtering"}));
    EXPECT_FALSE(m_frame->IsBarShown(FilteringBar));
    EXPECT_FALSE(Settings().m_bShowFilteringToolbar);
    wxAuiToolBar* search = m_frame->GetBar(SearchBar);
    wxAuiToolBar* viewer = m_frame->GetBar(ViewerViewBar);
    PumpFor(200);
    EXPECT_EQ(PaneRow(SearchBar), PaneRow(ViewerViewBar));
    EXPECT_GT(PaneRow(SearchBar), PaneRow(StandardBar));
    EXPECT_EQ(search->GetScreenPosition().y, viewer->GetScreenPosition().y);
    EXPECT_GT(search->GetScreenPosition().y, standard->GetScreenPosition().y);
    // And back.
    ASSERT_TRUE(ChooseMenu(m_frame, {"View", "Toolbars", "Filtering"}));
    EXPECT_TRUE(m_frame->IsBarShown(FilteringBar));
    EXPECT_EQ(PaneRow(FilteringBar), PaneRow(SearchBar));
}

// Bars the user floated or dragged to rows of their own go back to their
// order with View > Toolbars > Sort Toolbars.
TEST_F(FrameTools, SortToolbarsDocksMovedBarsBackInTheirOrder)
{
    ASSERT_NE(Open(), nullptr);
    wxAuiManager& mgr = m_frame->GetAuiManager();
    wxAuiToolBar* standard = m_frame->GetBar(StandardBar);
    wxAuiToolBar* search = m_frame->GetBar(SearchBar);
    wxAuiToolBar* filtering = m_frame->GetBar(FilteringBar);
    wxAuiToolBar* viewer = m_frame->GetBar(ViewerViewBar);
    mgr.GetPane(filtering).Float().FloatingPosition(m_frame->ClientToScreen(wxPoint(300, 300)));
    mgr.GetPane(viewer).Top().Row(5).Position(0);
    mgr.GetPane(search).Top().Row(6).Position(0);
    mgr.Update();
    PumpFor(200);
    ASSERT_TRUE(mgr.GetPane(filtering).IsFloating());
    ASSERT_LT(viewer->GetScreenPosition().y, search->GetScreenPosition().y) << "the bars are out of order";

    ASSERT_TRUE(ChooseMenu(m_frame, {"View", "Toolbars", "Sort  Toolbars"}));
    ASSERT_TRUE(PumpUntil([&] { return filtering->IsShownOnScreen() && !mgr.GetPane(filtering).IsFloating(); }));
    PumpFor(200);
    EXPECT_EQ(PaneRow(SearchBar), PaneRow(FilteringBar));
    EXPECT_EQ(PaneRow(SearchBar), PaneRow(ViewerViewBar));
    EXPECT_GT(PaneRow(SearchBar), PaneRow(StandardBar));
    const int row = search->GetScreenPosition().y;
    EXPECT_GT(row, standard->GetScreenPosition().y);
    EXPECT_EQ(filtering->GetScreenPosition().y, row);
    EXPECT_EQ(viewer->GetScreenPosition().y, row);
    EXPECT_LT(search->GetScreenPosition().x, filtering->GetScreenPosition().x);
    EXPECT_LT(filtering->GetScreenPosition().x, viewer->GetScreenPosition().x);
}

// View > Toolbars shows and hides the VBus Droop Measurement and Data Report
// bars, each on a row of its own below the others, with their buttons
// greyed until the views that take them are there.
TEST_F(FrameTools, TheVBusDroopAndDataReportBarsComeFromViewToolbars)
{
    struct Case
    {
        const char* item;
        EBar bar;
        std::vector<wxString> tips;  // of the buttons, in order
    };
    const Case cases[] = {
        {"VBus Droop Measurement",
         VBusDroopBar,
         {"Zoom In", "Zoom Out", "Best Fit", "Cursor", "Grids", "Show/Hide Curve Information"}},
        {"Data Report",
         DataReportBar,
         {" Search Data Pattern (Ctrl+F)", "Search Data Forward  (F3)", "Search Data Backward  (F4)", "Go To (Ctrl+G)",
          "Data Report Statistics (Ctrl+T)", "Histogram (Ctrl+H)", "Zoom In (Ctrl++)", "Zoom Out (Ctrl+-)", "Zoom To",
          "Data Report Setting (Ctrl+E)", "Print (Ctrl+P)", "Print Preview"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        wxAuiToolBar* bar = m_frame->GetBar(c.bar);
        ASSERT_FALSE(m_frame->IsBarShown(c.bar));
        EXPECT_FALSE(Checked({"View", "Toolbars", c.item}));
        ASSERT_TRUE(ChooseMenu(m_frame, {"View", "Toolbars", c.item}));
        EXPECT_TRUE(m_frame->IsBarShown(c.bar));
        EXPECT_TRUE(Checked({"View", "Toolbars", c.item}));
        ASSERT_TRUE(PumpUntil([&] { return bar->IsShownOnScreen(); }));
        PumpFor(200);
        EXPECT_GT(PaneRow(c.bar), PaneRow(StandardBar));
        EXPECT_GT(bar->GetScreenPosition().y, m_frame->GetBar(StandardBar)->GetScreenPosition().y);
        std::vector<wxString> tips;
        for (size_t i = 0; i < bar->GetToolCount(); ++i) {
            wxAuiToolBarItem* tool = bar->FindToolByIndex(int(i));
            if (tool->GetKind() != wxITEM_NORMAL && tool->GetKind() != wxITEM_CHECK)
                continue;
            tips.push_back(tool->GetShortHelp());
            EXPECT_FALSE(bar->GetToolEnabled(tool->GetId())) << tool->GetShortHelp();
        }
        EXPECT_EQ(tips, c.tips);
        // Drawn: the bar on screen is not one plain colour.
        const wxImage shot = testsupport::CaptureScreen(bar->GetScreenRect());
        EXPECT_GT(testsupport::CountColours(shot).colours, 4u);
        ASSERT_TRUE(ChooseMenu(m_frame, {"View", "Toolbars", c.item}));
        EXPECT_FALSE(m_frame->IsBarShown(c.bar));
    }
}

TEST_F(FrameTools, FullScreenFromTheViewerBarAndBackWithEscape)
{
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(ChooseMenu(m_frame, {"View", "Toolbars", "Attach / Detach"}));
    ASSERT_TRUE(testsupport::ClickTool(m_frame->GetBar(ViewerViewBar), shellcmd::WxId(shellcmd::ID_FULL_SCREEN)));
    ASSERT_TRUE(m_frame->IsFullScreen());
    EXPECT_EQ(m_frame->GetMenuBar(), nullptr);
    for (EBar bar : {StandardBar, AttachDetachBar, SearchBar, ViewerViewBar, FilteringBar})
        EXPECT_FALSE(m_frame->IsBarShown(bar)) << bar;
    EXPECT_FALSE(m_frame->GetStatusBar()->IsShown());
    ASSERT_NE(m_frame->GetFullScreenBar(), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return m_frame->GetFullScreenBar()->IsShownOnScreen(); }));

    // Escape, with the focus in the trace.
    m_view->GetPane()->GetRowWindow()->SetFocus();
    PumpFor(100);
    wxUIActionSimulator sim;
    sim.Char(WXK_ESCAPE);
    EXPECT_TRUE(PumpUntil([&] { return !m_frame->IsFullScreen(); }));
    ASSERT_NE(m_frame->GetMenuBar(), nullptr);
    EXPECT_NE(m_frame->GetMenuBar()->FindMenu("Report"), wxNOT_FOUND);
    for (EBar bar : {StandardBar, AttachDetachBar, SearchBar, ViewerViewBar, FilteringBar})
        EXPECT_TRUE(m_frame->IsBarShown(bar)) << bar;
    EXPECT_TRUE(m_frame->GetStatusBar()->IsShown());
    EXPECT_EQ(m_frame->GetFullScreenBar(), nullptr);

    // Restore View on the full-screen bar leaves it too.
    ASSERT_TRUE(m_frame->ToggleFullScreen());
    ASSERT_TRUE(testsupport::ClickTool(m_frame->GetFullScreenBar(), shellcmd::WxId(shellcmd::ID_RESTORE_VIEW)));
    EXPECT_FALSE(m_frame->IsFullScreen());
    EXPECT_NE(m_frame->GetMenuBar(), nullptr);
}

// Escape leaves full screen whatever has the focus: after the status bar's
// Device menu was used its button holds the focus, and full screen hides it.
TEST_F(FrameTools, EscapeLeavesFullScreenAfterTheDeviceMenuWasUsed)
{
    ASSERT_NE(Open(), nullptr);
    CXDropMenuBtn* device = m_frame->GetDropMenuStatusBar()->GetButton();
    ASSERT_TRUE(PumpUntil([&] { return device->IsShownOnScreen(); }));
    const CRect arrow = device->GetArrowRect();
    bool opened = false;
    testsupport::UseDropDownMenu(device, wxPoint((arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2),
                                 [&](wxMenu* menu) {
                                     opened = menu != nullptr;
                                     return std::vector<int>{WXK_ESCAPE};
                                 });
    ASSERT_TRUE(opened);
    ASSERT_TRUE(testsupport::ClickTool(m_frame->GetBar(ViewerViewBar), shellcmd::WxId(shellcmd::ID_FULL_SCREEN)));
    ASSERT_TRUE(m_frame->IsFullScreen());
    PumpFor(200);
    EXPECT_FALSE(device->IsShownOnScreen());
    // The keys go to the window under the pointer.
    wxUIActionSimulator sim;
    sim.MouseMove(testsupport::ScreenCentre(m_frame));
    PumpFor(100);
    sim.Char(WXK_ESCAPE);
    EXPECT_TRUE(PumpUntil([&] { return !m_frame->IsFullScreen(); }));
    EXPECT_NE(m_frame->GetMenuBar(), nullptr);
}

// The status bar's "Device >>" button opens its menu from its caption as
// from its arrow.
TEST_F(FrameTools, TheDeviceButtonsCaptionAndArrowBothOpenItsMenu)
{
    CXDropMenuBtn* device = m_frame->GetDropMenuStatusBar()->GetButton();
    ASSERT_TRUE(PumpUntil([&] { return device->IsShownOnScreen(); }));
    wxWindow* caption = device->GetButton();
    ASSERT_NE(caption, nullptr);
    const CRect arrow = device->GetArrowRect();
    const std::pair<const char*, wxPoint> clicks[] = {
        {"caption", caption->GetPosition() + caption->GetSize() / 2},
        {"arrow", wxPoint((arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2)},
    };
    for (const auto& [where, point] : clicks) {
        wxMenu* shown = nullptr;
        testsupport::UseDropDownMenu(device, point, [&](wxMenu* menu) {
            shown = menu;
            return std::vector<int>{WXK_ESCAPE};
        });
        EXPECT_EQ(shown, m_frame->GetDeviceMenu()) << where;
        PumpFor(200);
    }
}

// Decodes a picture file with a netpbm program; width and height of the
// P6 image it prints, and whether it has more than one colour.
bool DecodeSize(const char* program, const std::string& path, int& width, int& height, bool& varied)
{
    const std::string tool = testsupport::FindProgram(program);
    std::string data;
    if (tool.empty() || testsupport::RunProgram({tool, path}, data) != 0)
        return false;
    std::istringstream header(data);
    std::string magic;
    int maxval = 0;
    header >> magic >> width >> height >> maxval;
    const size_t start = size_t(header.tellg()) + 1;
    if (magic != "P6" || data.size() < start + size_t(width) * size_t(height) * 3)
        return false;
    varied = false;
    for (size_t i = start + 3; i < data.size() && !varied; i += 3)
        varied = data.compare(i, 3, data, start, 3) != 0;
    return true;
}

TEST_F(FrameTools, CaptureScreenDragsARectangleAndSavesItAsPcxAndBmp)
{
    if (testsupport::FindProgram("pcxtoppm").empty() || testsupport::FindProgram("bmptopnm").empty())
        GTEST_SKIP() << "netpbm is not installed (scripts/ostrelva-dev deps)";
    ASSERT_NE(Open(), nullptr);
    const fs::path folder = m_home->Root() / "shots";
    fs::create_directories(folder);
    struct Case
    {
        const char* name;
        const char* reader;
        bool byMouse; // the menu opened and its item clicked with the mouse
    };
    for (const Case& c : {Case{"screen.PCX", "pcxtoppm", true}, Case{"screen.bmp", "bmptopnm", false}}) {
        SCOPED_TRACE(c.name);
        if (c.byMouse)
            ASSERT_TRUE(testsupport::ClickMenuPath(m_frame, {"Utility", "Capture Screen"}));
        else
            ASSERT_TRUE(ChooseMenu(m_frame, {"Utility", "Capture Screen"}));
        ASSERT_TRUE(PumpUntil([&] { return m_frame->IsCaptureMode(); }));
        PumpFor(200);
        // A drag from right to left over the frame: the rectangle is
        // normalized.
        const wxPoint from = m_frame->ClientToScreen(wxPoint(300, 260));
        const wxPoint to = m_frame->ClientToScreen(wxPoint(100, 160));
        wxUIActionSimulator sim;
        sim.MouseMove(from);
        PumpFor(50);
        sim.MouseDown();
        PumpFor(50);
        sim.MouseMove(wxPoint((from.x + to.x) / 2, (from.y + to.y) / 2));
        PumpFor(50);
        sim.MouseMove(to);
        PumpFor(50);
        testsupport::WhenFileChooserOpen(
            [&](GtkWidget* chooser) { testsupport::AcceptName(chooser, folder.string(), c.name); });
        sim.MouseUp();
        const fs::path file = folder / c.name;
        ASSERT_TRUE(PumpUntil([&] { return fs::exists(file) && fs::file_size(file) > 0; }));
        PumpFor(200);
        EXPECT_FALSE(m_frame->IsCaptureMode());
        int width = 0, height = 0;
        bool varied = false;
        ASSERT_TRUE(DecodeSize(c.reader, file.string(), width, height, varied));
        EXPECT_EQ(width, 200);
        EXPECT_EQ(height, 100);
        EXPECT_TRUE(varied) << "the frame's contents, not an empty picture";
    }
}

TEST_F(FrameTools, ARightClickCancelsTheCaptureAndWritesNothing)
{
    ASSERT_TRUE(ChooseMenu(m_frame, {"Utility", "Capture Screen"}));
    wxUIActionSimulator sim;
    sim.MouseMove(m_frame->ClientToScreen(wxPoint(200, 200)));
    PumpFor(50);
    sim.MouseDown();
    PumpFor(50);
    sim.MouseMove(m_frame->ClientToScreen(wxPoint(260, 240)));
    PumpFor(50);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    PumpFor(100);
    sim.MouseUp();
    PumpFor(200);
    EXPECT_FALSE(m_frame->IsCaptureMode());
    EXPECT_EQ(testsupport::NextFileChooser(), nullptr);
}

TEST_F(FrameTools, ToolsStartTheConfiguredProgramOrTheFirstFoundOnPath)
{
    std::vector<std::vector<std::string>> started;
    m_frame->SetLauncher([&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return true;
    });
    wxConfigBase::Get()->Write("/Tools/Calculator", "\"/opt/my calc/calc\" --mode sci");
    ASSERT_TRUE(ChooseMenu(m_frame, {"Tools", "Calculator"}));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (std::vector<std::string>{"/opt/my calc/calc", "--mode", "sci"}));

    // Nothing configured: the first paint program on PATH.
    const fs::path bin = m_home->Root() / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "kolourpaint") << "#!/bin/sh\n";
    fs::permissions(bin / "kolourpaint", fs::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", bin.string().c_str(), 1);
    ASSERT_TRUE(ChooseMenu(m_frame, {"Tools", "Paint Brush"}));
    // None at all: the user is told.
    platform::ScriptedMessageBoxes boxes;
    ASSERT_TRUE(ChooseMenu(m_frame, {"Tools", "Note Pad"}));
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[1], (std::vector<std::string>{(bin / "kolourpaint").string()}));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.find("No text editor was found"), std::string::npos) << boxes.Last().text;
}

// A configured tool that cannot start: the user hears that it could not
// be started and why, once, and not that it ended with an error.
TEST_F(FrameTools, AToolThatCannotStartSaysWhy)
{
    platform::ScriptedMessageBoxes boxes;
    struct Case
    {
        const char* setting;
        const char* text;
    };
    const Case cases[] = {
        {"/nonexistent/calc", "The calculator \"/nonexistent/calc\" could not be started (No such file or directory)."},
        {"no-such-calculator --mode sci",
         "The calculator \"no-such-calculator\" could not be started (no program of that name is in the folders of "
         "PATH)."},
    };
    for (const Case& c : cases) {
        boxes.Clear();
        wxConfigBase::Get()->Write("/Tools/Calculator", c.setting);
        ASSERT_TRUE(ChooseMenu(m_frame, {"Tools", "Calculator"}));
        PumpFor(500);
        ASSERT_EQ(boxes.Count(), 1u) << c.setting;
        EXPECT_EQ(boxes.Last().text, c.text);
    }
}

TEST_F(FrameTools, ViewSwitchesToggleTheirFlagsAndMarks)
{
    ASSERT_EQ(Settings().m_dwRunWord3, 1u);
    EXPECT_TRUE(Checked({"View", "Show Non-Standard Clock Alert"}));
    ASSERT_TRUE(ChooseMenu(m_frame, {"View", "Show Non-Standard Clock Alert"}));
    EXPECT_EQ(Settings().m_dwRunWord3, 0u);
    EXPECT_FALSE(Checked({"View", "Show Non-Standard Clock Alert"}));

    // A switch whose flag turns the message off starts checked.
    EXPECT_TRUE(Checked({"View", "Show ZUV Assignment Message"}));
    ASSERT_TRUE(ChooseMenu(m_frame, {"View", "Show ZUV Assignment Message"}));
    EXPECT_FALSE(Checked({"View", "Show ZUV Assignment Message"}));
    EXPECT_NE(Settings().GetDisplaySettings().m_bShowZuvAssignmentMessage, 0);

    ASSERT_TRUE(ChooseMenu(m_frame, {"View", "Show Hardware Panel"}));
    EXPECT_EQ(Settings().m_dwRunWord2, 0u);
    EXPECT_FALSE(Checked({"View", "Show Hardware Panel"}));
    EXPECT_FALSE(ChooseMenu(m_frame, {"View", "Show Timing Analyzer Link Message"}))
        << "no trace with a timing link is active";
    // The exerciser's keep-alive bar: its switch is kept; without a board no
    // bar shows, from the switch or from View > Toolbars.
    const wxString keepAlive = "Show Exerciser Continue Generating SOFs\\KeepAlives Toolbar";
    platform::ScriptedMessageBoxes boxes;
    EXPECT_TRUE(Checked({"View", keepAlive}));
    Settings().m_dwBoardStateWord = 1;
    ASSERT_TRUE(ChooseMenu(m_frame, {"View", keepAlive}));
    EXPECT_FALSE(Settings().m_bShowKeepAliveToolbar);
    EXPECT_FALSE(Checked({"View", keepAlive}));
    ASSERT_TRUE(ChooseMenu(m_frame, {"View", keepAlive}));
    ASSERT_TRUE(ChooseMenu(m_frame, {"View", "Toolbars", "Exerciser Continue Generating SOFs\\KeepAlives"}));
    EXPECT_FALSE(Checked({"View", "Toolbars", "Exerciser Continue Generating SOFs\\KeepAlives"}));
    EXPECT_EQ(boxes.Count(), 0u);
}

// The ZUV messages' switches of the View menu and the "Don't show this
// message again" of the messages are one setting, the one the trace pane
// reads: unticked, Show\Hide None Ctrl Transfers warns of nothing; ticked
// again it warns, and the warning's own box unticks the switch.
TEST_F(FrameTools, TheZuvSwitchesAreTheSettingTheirMessagesKeep)
{
    ASSERT_NE(Open(), nullptr);
    CTransfersDoc* doc = m_view->GetTraceDocument();
    const std::vector<wxString> assignment = {"View", "Show ZUV Assignment Message"};
    const std::vector<wxString> nonControl = {"Trace", "Show\\Hide None Ctrl Transfers"};
    // The warning is modal: a timer plays the user, who ticks "Don't show
    // this message again" when asked to and closes it.
    int warnings = 0;
    bool tickDontShow = false;
    wxDialog* answered = nullptr;
    wxTimer user;
    user.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        auto* warning = testsupport::ShownModal<CNCXAssignWarningDlg>();
        if (!warning || warning == answered)
            return;
        answered = warning;
        ++warnings;
        if (tickDontShow)
            testsupport::ClickControl(warning->FindWindow(CNCXAssignWarningDlg::IDC_DONT_SHOW));
        testsupport::ClickControl(warning->FindWindow(wxID_OK));
        if (warning->IsModal())
            warning->EndModal(wxID_OK);  // the click missed: the test fails below, not hangs
    });
    user.Start(50);
    auto switchNonControl = [&] {
        answered = nullptr;
        EXPECT_TRUE(ChooseMenu(m_frame, nonControl));
        PumpFor(200);
        // No endpoint is assigned: the view goes off again.
        EXPECT_FALSE(doc->GetShowNonControlTransfers());
    };

    EXPECT_TRUE(Checked(assignment));
    ASSERT_TRUE(ChooseMenu(m_frame, assignment));
    EXPECT_FALSE(Checked(assignment));
    switchNonControl();
    EXPECT_EQ(warnings, 0) << "switched off in the View menu";

    ASSERT_TRUE(ChooseMenu(m_frame, assignment));
    EXPECT_TRUE(Checked(assignment));
    tickDontShow = true;
    switchNonControl();
    EXPECT_EQ(warnings, 1) << "switched on again in the View menu";
    EXPECT_FALSE(Checked(assignment)) << "the warning's Don't show again is the switch";
    tickDontShow = false;
    switchNonControl();
    EXPECT_EQ(warnings, 1);
    user.Stop();

    // The save question after a capture keeps its switch in the same
    // settings, which its own Don't show again writes.
    const std::vector<wxString> saveConfirm = {"View", "Show NCX Save Confirm Message"};
    int& dontAskSave = Settings().GetDisplaySettings().m_bShowZuvSaveConfirm;
    EXPECT_TRUE(Checked(saveConfirm));
    ASSERT_TRUE(ChooseMenu(m_frame, saveConfirm));
    EXPECT_NE(dontAskSave, 0);
    ASSERT_TRUE(ChooseMenu(m_frame, saveConfirm));
    EXPECT_EQ(dontAskSave, 0);
    dontAskSave = 1;
    EXPECT_FALSE(Checked(saveConfirm));
    // Closing asks nothing: the view's changes are left unsaved.
    doc->Modify(false);
}

TEST_F(FrameTools, TheServiceKeyOpensSystemSettingsAndEscapeOrItsCloseBoxClosesIt)
{
    // Opens the dialog with the service key; once it shows (it is modal)
    // the user ends it with close. Whether it went.
    wxRect box;
    wxRect expected;
    auto round = [&](const std::function<void(CSystemSettingsDlg&)>& close) {
        bool closed = false;
        testsupport::Stepper user([&] {
            auto* dialog = testsupport::ShownModal<CSystemSettingsDlg>();
            if (!dialog)
                return false;
            PumpFor(200);
            EXPECT_EQ(dialog->GetTitle(), "System Settings");
            for (wxWindow* child : dialog->GetChildren())
                if (auto* group = dynamic_cast<wxStaticBox*>(child))
                    box = group->GetRect();
            expected = wxRect(dialog->ConvertDialogToPixels(wxPoint(129, 91)),
                              dialog->ConvertDialogToPixels(wxSize(90, 82)));
            close(*dialog);
            closed = PumpUntil([] { return !testsupport::ShownModal<CSystemSettingsDlg>(); });
            if (!closed)
                dialog->EndModal(wxID_CANCEL);  // the test fails below instead of hanging
            return true;
        });
        m_frame->Raise();
        m_frame->SetFocus();
        PumpFor(100);
        wxUIActionSimulator sim;
        sim.Char('S', wxMOD_CONTROL | wxMOD_ALT | wxMOD_SHIFT);
        EXPECT_TRUE(PumpUntil([&] { return user.Done(); }));
        PumpFor(200);
        return closed;
    };
    EXPECT_TRUE(round([](CSystemSettingsDlg& dialog) {
        // The keys go to the window under the pointer (no window manager
        // gives the dialog the focus here).
        wxUIActionSimulator sim;
        sim.MouseMove(testsupport::ScreenCentre(&dialog));
        PumpFor(100);
        sim.Char(WXK_ESCAPE);
    })) << "Escape";
    // The group box "Static" keeps its place in dialog units.
    EXPECT_EQ(box, expected);
    // It has no buttons: the window's close box ends it too.
    EXPECT_TRUE(round([](CSystemSettingsDlg& dialog) { dialog.Close(); })) << "the close box";
    for (wxWindow* w : wxTopLevelWindows)
        EXPECT_EQ(dynamic_cast<CSystemSettingsDlg*>(w), nullptr) << "closed";
}

// The screen point of the page's link whose target is href (none: -1, -1).
wxPoint LinkPoint(wxHtmlWindow* html, const wxString& href)
{
    std::function<const wxHtmlCell*(const wxHtmlCell*)> find = [&](const wxHtmlCell* cell) -> const wxHtmlCell* {
        for (; cell; cell = cell->GetNext()) {
            if (const wxHtmlLinkInfo* link = cell->GetLink(); link && link->GetHref() == href && !cell->GetFirstChild())
                return cell;
            if (const wxHtmlCell* inner = find(cell->GetFirstChild()))
                return inner;
        }
        return nullptr;
    };
    const wxHtmlCell* cell = find(html->GetInternalRepresentation());
    if (!cell)
        return wxPoint(-1, -1);
    const wxPoint pos = cell->GetAbsPos();
    return html->ClientToScreen(
        html->CalcScrolledPosition(wxPoint(pos.x + cell->GetWidth() / 2, pos.y + cell->GetHeight() / 2)));
}

TEST_F(FrameTools, AboutShowsEscapedTextsAndItsLinksOpenOutsideOrClose)
{
    std::vector<std::vector<std::string>> started;
    m_frame->SetLauncher([&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return true;
    });
    // The box is modal: a timer plays the user.
    int step = 0;
    wxString text;
    wxSize size;
    bool closed = false;
    wxTimer user;
    user.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        CAboutDlg* about = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<CAboutDlg*>(w); d && d->IsShownOnScreen())
                about = d;
        if (!about) {
            closed = step >= 2;
            return;
        }
        wxUIActionSimulator sim;
        if (step == 0) {
            text = about->GetHtml()->ToText();
            size = about->GetClientSize();
            sim.MouseMove(LinkPoint(about->GetHtml(), wxString("app:") + CAboutDlg::kDownloadPage));
            sim.MouseClick();
            step = 1;
        } else if (step == 1 && !started.empty()) {
            // The download page went outside; the box stays. Then OK.
            sim.MouseMove(LinkPoint(about->GetHtml(), "app:ok"));
            sim.MouseClick();
            step = 2;
        }
    });
    user.Start(200);
    ASSERT_TRUE(ChooseMenu(m_frame, {"Help", "About Ostrelva..."}));
    user.Stop();
    EXPECT_EQ(step, 2);
    EXPECT_TRUE(text.Contains("Product Name: ")) << text;
    EXPECT_TRUE(text.Contains(CUSBSetting::kVersionText)) << text;
    EXPECT_TRUE(text.Contains("support@tarvenel.example")) << text;
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", CAboutDlg::kDownloadPage}));

    // Texts are escaped, and a longer text makes the box taller.
    CAboutDlg dialog(m_frame, nullptr);
    dialog.SetInformation("<b>bold?</b> & \"quoted\"");
    dialog.SetPictureFolder("/nowhere");
    dialog.SetPictureFile("x.jpg");
    EXPECT_TRUE(dialog.BuildPage().Contains("&lt;b&gt;bold?&lt;/b&gt; &amp; &quot;quoted&quot;"));
    dialog.LoadPage();
    const int shortHeight = dialog.GetClientSize().y;
    EXPECT_TRUE(dialog.GetHtml()->ToText().Contains("<b>bold?</b>"));
    dialog.SetInformation("one\ntwo\nthree\nfour\nfive\nsix");
    dialog.LoadPage();
    EXPECT_GT(dialog.GetClientSize().y, shortHeight);
}

// A real click in the middle of a control.
void Click(wxWindow* control)
{
    wxUIActionSimulator sim;
    sim.MouseMove(testsupport::ScreenCentre(control));
    PumpFor(50);
    sim.MouseClick();
    PumpFor(150);
}

// The run engine that shows the alert comes with the projects; the dialog
// is shown here as the engine would, with its values filled in.
TEST_F(FrameTools, ClockAlertRelabelsBySpeedKeepsTheClockAndClearsTheAlertFlag)
{
    DWORD& flag = Settings().m_dwRunWord3;
    ASSERT_EQ(flag, 1u);
    CNonStandardClockDlg dialog(m_frame, &flag);
    dialog.m_nNonStandard = 1;
    dialog.m_nSpeed = 0;
    dialog.m_nClockIndex = 2;
    dialog.Show();
    ASSERT_TRUE(PumpUntil([&] { return dialog.IsShownOnScreen(); }));
    PumpFor(200);
    EXPECT_EQ(dialog.GetClockButton(3)->GetLabel(), "7.5 MHz");
    EXPECT_TRUE(dialog.GetClockButton(2)->GetValue());
    EXPECT_TRUE(dialog.GetClockButton(0)->IsEnabled());

    Click(dialog.GetSpeedButton(2));
    EXPECT_EQ(dialog.m_nSpeed, 2);
    const std::vector<wxString> low = {"125 KHz", "250 KHz", "500 KHz", "1   MHz", "External"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(dialog.GetClockButton(i)->GetLabel(), low[size_t(i)]) << i;
    EXPECT_TRUE(dialog.GetClockButton(2)->GetValue()) << "the chosen clock stays";

    Click(dialog.GetClockButton(1));
    EXPECT_EQ(dialog.m_nClockIndex, 1);
    Click(dialog.GetNonStandardBox());
    EXPECT_EQ(dialog.m_nNonStandard, 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(dialog.GetClockButton(i)->IsEnabled()) << i;
    EXPECT_EQ(dialog.m_nClockIndex, 1);

    Click(dialog.GetDoNotShowBox());
    EXPECT_EQ(flag, 0u) << "no further alert";
    Click(dialog.FindWindow(wxID_OK));
    EXPECT_TRUE(PumpUntil([&] { return !dialog.IsShown(); }));
    // The View menu's switch shows the alert again.
    EXPECT_FALSE(Checked({"View", "Show Non-Standard Clock Alert"}));
    ASSERT_TRUE(ChooseMenu(m_frame, {"View", "Show Non-Standard Clock Alert"}));
    EXPECT_EQ(flag, 1u);
}

// A view that counts the emulation-state events it gets.
class CountingView : public wxView
{
public:
    CountingView() { Bind(EVT_EMULATION_STATE, [this](wxCommandEvent&) { ++heard; }); }
    void OnDraw(wxDC*) override {}
    int heard = 0;
};

// A document with a counting view for each device-emulation template and
// for the device view's.
class EmulationViews
{
public:
    explicit EmulationViews(COstrelvaDocManager& docs)
    {
        for (size_t type : {ostrelva::TemplateDeviceEmulation, ostrelva::TemplateOtgDualRole,
                            ostrelva::TemplateAdvancedDeviceEmulation, ostrelva::TemplateDeviceView}) {
            auto* doc = new wxDocument;
            doc->SetDocumentTemplate(docs.GetTemplate(type));
            docs.AddDocument(doc);
            auto* view = new CountingView;
            view->SetDocument(doc);
            m_docs.push_back(doc);
            m_views.push_back(view);
        }
    }
    ~EmulationViews()
    {
        for (wxDocument* doc : m_docs) {
            doc->Modify(false);
            doc->DeleteAllViews();
        }
    }
    std::vector<int> Heard() const
    {
        std::vector<int> out;
        for (const CountingView* view : m_views)
            out.push_back(view->heard);
        return out;
    }

private:
    std::vector<wxDocument*> m_docs;
    std::vector<CountingView*> m_views;
};

// The trace's states on the viewer bars' buttons: a real click on the
// Filtering bar's Show/Hide Transfers hides the transfer level and the
// button then shows its other picture (struck through in red) on screen;
// a second click shows the first picture again. The Viewer View bar's
// Open/Close Interpret Data does the same with the view's decoded data.
TEST_F(FrameTools, TheViewerBarsButtonsShowTheTracesStates)
{
    CTransfersView* view = Open();
    ASSERT_NE(view, nullptr);
    CTraceViewerPane* pane = view->GetPane();
    ASSERT_NE(pane, nullptr);
    auto redOn = [&](EBar which, int command) {
        wxAuiToolBar* bar = m_frame->GetBar(which);
        const wxRect tool = bar->GetToolRect(shellcmd::WxId(command));
        const wxImage shot = testsupport::CaptureScreen(wxRect(bar->ClientToScreen(tool.GetPosition()), tool.GetSize()));
        int red = 0;
        for (int y = 0; y < shot.GetHeight(); ++y)
            for (int x = 0; x < shot.GetWidth(); ++x)
                red += shot.GetRed(x, y) > 0xB0 && shot.GetGreen(x, y) < 0x50 && shot.GetBlue(x, y) < 0x50;
        return red;
    };
    struct Case
    {
        EBar bar;
        int command;
        int first;  // the strip index at start
        int other;  // after one click
    } cases[] = {
        {FilteringBar, 33311, 3, 12},
        {ViewerViewBar, 33410, 9, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(PumpUntil([&] { return m_frame->GetBarButtonImage(c.bar, c.command) == c.first; }));
        EXPECT_EQ(redOn(c.bar, c.command), 0);
        ASSERT_TRUE(testsupport::ClickTool(m_frame->GetBar(c.bar), shellcmd::WxId(c.command)));
        EXPECT_TRUE(PumpUntil([&] { return m_frame->GetBarButtonImage(c.bar, c.command) == c.other; }));
        EXPECT_TRUE(PumpUntil([&] { return redOn(c.bar, c.command) > 5; })) << "the slash is drawn";
        ASSERT_TRUE(testsupport::ClickTool(m_frame->GetBar(c.bar), shellcmd::WxId(c.command)));
        EXPECT_TRUE(PumpUntil([&] { return m_frame->GetBarButtonImage(c.bar, c.command) == c.first; }));
        EXPECT_TRUE(PumpUntil([&] { return redOn(c.bar, c.command) == 0; }));
    }
    // An index beyond the strip or a command the bar lacks changes nothing.
    m_frame->SetFilteringBarButtonImage(33311, 40);
    m_frame->SetFilteringBarButtonImage(33295, 12);
    EXPECT_EQ(m_frame->GetBarButtonImage(FilteringBar, 33311), 3);
}

TEST_F(FrameTools, ActivateDeviceEmulationInSimulationTogglesItsMarkAndTheStatusText)
{
    wxMenu* menu = m_frame->GetDeviceMenu();
    ASSERT_NE(menu, nullptr);
    wxMenuItem* item = menu->FindItem(shellcmd::WxId(shellcmd::ID_DEVICE_ACTIVATE_EMULATION));
    ASSERT_TRUE(item && item->IsCheckable() && item->IsEnabled());
    ASSERT_TRUE(m_frame->IsDeviceInactive());
    // Chosen from the button's menu as the toolkit does: the mark toggles,
    // then the menu event reaches the button that showed the menu.
    wxWindow* button = m_frame->GetDropMenuStatusBar()->GetButton();
    auto choose = [&](bool check) {
        item->Check(check);
        wxCommandEvent event(wxEVT_MENU, item->GetId());
        event.SetInt(check ? 1 : 0);
        event.SetEventObject(menu);
        button->GetEventHandler()->ProcessEvent(event);
        PumpFor(100);
    };
    // The state icon at the right end of pane 1, read back from the screen:
    // green while the device is active, grey while it is not.
    wxStatusBar* status = m_frame->GetStatusBar();
    auto lamp = [&] {
        wxRect pane;
        EXPECT_TRUE(status->GetFieldRect(1, pane));
        const wxImage shot = testsupport::CaptureScreen(
            wxRect(status->ClientToScreen(wxPoint(pane.GetRight() - kDeviceStateIconRoom + 4, pane.y)),
                   wxSize(kDeviceStateIconRoom - 4, pane.height)));
        bool green = false, grey = false;
        for (int y = 0; y < shot.GetHeight(); ++y)
            for (int x = 0; x < shot.GetWidth(); ++x) {
                const int r = shot.GetRed(x, y), g = shot.GetGreen(x, y), b = shot.GetBlue(x, y);
                green = green || (g > 150 && r < 80 && b < 80);
                grey = grey || (r == 0x90 && g == 0x90 && b == 0x90);
            }
        return green == grey ? wxString("none") : green ? wxString("green") : wxString("grey");
    };
    // The screen shows the lamp's new colour once the status bar is drawn.
    auto lampBecomes = [&](const wxString& colour) { return PumpUntil([&] { return lamp() == colour; }); };
    // Open device-emulation and OTG dual-role windows hear of each change,
    // all three at once; the windows of other documents do not. (The
    // frame's status timer tells them the state again on its ticks, as many
    // as the machine's pace gives.)
    EmulationViews views(*m_app->GetDocManager());
    const auto heardMoreThan = [&](int before) {
        const std::vector<int> heard = views.Heard();
        return heard[0] > before && heard[1] == heard[0] && heard[2] == heard[0] && heard[3] == 0;
    };
    ASSERT_NE(m_frame->GetDeviceStateIcon(), nullptr);
    EXPECT_TRUE(lampBecomes("grey"));
    int heard = views.Heard()[0];
    choose(true);
    EXPECT_TRUE(heardMoreThan(heard)) << ::testing::PrintToString(views.Heard());
    EXPECT_FALSE(m_frame->IsDeviceInactive());
    EXPECT_TRUE(item->IsChecked());
    EXPECT_EQ(status->GetStatusText(1), "Tarvenel Device:   Active ");
    EXPECT_TRUE(lampBecomes("green")) << lamp();
    heard = views.Heard()[0];
    choose(false);
    EXPECT_TRUE(heardMoreThan(heard)) << ::testing::PrintToString(views.Heard());
    EXPECT_TRUE(m_frame->IsDeviceInactive());
    EXPECT_FALSE(item->IsChecked());
    EXPECT_EQ(status->GetStatusText(1), "Tarvenel Device:   Inactive ");
    EXPECT_TRUE(lampBecomes("grey")) << lamp();
}

// The Filtering bar's "Filter by Device Address": a real click opens the
// menu of the trace's devices below the button; the user takes a device's
// All Endpoints with the keyboard and the rows of that device go.
TEST_F(FrameTools, TheDeviceDropDownListsTheTracesDevicesAndItsEntriesReachThePane)
{
    ASSERT_NE(Open(), nullptr);
    CTraceViewerPane* pane = m_view->GetPane();
    auto addresses = [&] {
        std::string shown;
        for (const auto& row : pane->GetRows())
            for (int i = 0; row && i < row->GetCellCount(); ++i)
                if (row->GetCell(i)->GetCell().GetIdWord() == (CDisplayCell::PacketFieldFlag | 4))
                    shown += std::string(static_cast<const char*>(row->GetCell(i)->GetValueText())) + " ";
        return shown;
    };
    ASSERT_NE(addresses().find("03"), std::string::npos);
    wxAuiToolBar* bar = m_frame->GetBar(FilteringBar);
    const int button = shellcmd::WxId(33338);

    // Clicks the button; the keys are typed into the menu once it is open.
    // What the menu showed: its entries, and the items of the third entry's
    // sub-menu with their marks.
    struct SShown
    {
        std::vector<wxString> devices;
        std::vector<wxString> items;
        bool bitmap = false;
    };
    auto dropDown = [&](const std::vector<int>& keys) {
        SShown shown;
        const wxRect tool = bar->GetToolRect(button);
        testsupport::UseDropDownMenu(bar, tool.GetPosition() + tool.GetSize() / 2, [&](wxMenu* menu) {
            for (wxMenuItem* entry : menu ? menu->GetMenuItems() : wxMenuItemList()) {
                shown.devices.push_back(entry->GetItemLabelText());
                if (entry->GetItemLabelText() != "Device (003) Transactions")
                    continue;
                shown.bitmap = entry->GetBitmap().IsOk();
                for (wxMenuItem* item : entry->GetSubMenu()->GetMenuItems())
                    shown.items.push_back(item->IsSeparator() ? wxString("-")
                                                              : item->GetItemLabelText() +
                                                                    (item->IsChecked() ? " (checked)" : ""));
            }
            return keys;
        });
        return shown;
    };

    // Down to the second device, into its sub-menu, its first item.
    const SShown first = dropDown({WXK_DOWN, WXK_DOWN, WXK_RIGHT, WXK_RETURN});
    EXPECT_EQ(first.devices, (std::vector<wxString>{"Device (000) Transactions", "Device (003) Transactions",
                                                    "Device (007) Transactions"}));
    ASSERT_GE(first.items.size(), 4u) << "device 3 has several endpoints";
    EXPECT_EQ(first.items[0], "All Endpoints");
    EXPECT_EQ(first.items[1], "-");
    EXPECT_TRUE(first.items[2].StartsWith("Endpoint 0")) << first.items[2];
    EXPECT_FALSE(first.bitmap);
    EXPECT_EQ(m_frame->GetViewerPane(), pane);
    EXPECT_NE(pane->GetFilterSettings().IsDeviceFiltered(3, nullptr), 0u);
    EXPECT_EQ(addresses().find("03"), std::string::npos) << addresses();

    // Now checked, with the device's mark; taken again, the rows are back.
    const SShown second = dropDown({WXK_DOWN, WXK_DOWN, WXK_RIGHT, WXK_RETURN});
    ASSERT_FALSE(second.items.empty());
    EXPECT_EQ(second.items[0], "All Endpoints (checked)");
    EXPECT_TRUE(second.bitmap);
    EXPECT_NE(addresses().find("03"), std::string::npos) << "shown again";

    // With the pane gone, a command of the range is swallowed.
    const wxWeakRef<wxWindow> gone(pane);
    m_app->GetDocManager()->CloseDocuments(true);
    m_view = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return !gone; }));
    EXPECT_EQ(m_frame->GetViewerPane(), nullptr);
    wxCommandEvent late(wxEVT_MENU, shellcmd::WxId(framerules::kViewerPaneCommandLast));
    EXPECT_TRUE(m_frame->ProcessWindowEvent(late));
}

// The width of the left end of a menu entry, where its mark is drawn.
constexpr int kMarkStrip = 24;

// How many pixels of two pictures of one size differ.
int DifferingPixels(const wxImage& a, const wxImage& b)
{
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
        return -1;
    int differing = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            differing += a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                         a.GetBlue(x, y) != b.GetBlue(x, y);
    return differing;
}

// The device entries of the Filtering bar's device drop-down show their
// marks on screen: none while nothing is hidden, the mixed mark once one
// endpoint of a device is hidden, the tick once a whole device is.
TEST_F(FrameTools, TheDeviceDropDownDrawsTheMarksOfHiddenDevices)
{
    ASSERT_NE(Open(), nullptr);
    CTraceViewerPane* pane = m_view->GetPane();
    wxAuiToolBar* bar = m_frame->GetBar(FilteringBar);
    const wxRect tool = bar->GetToolRect(shellcmd::WxId(33338));
    // The left ends of the device entries as the open menu shows them;
    // then the keys.
    auto dropDown = [&](const std::vector<int>& keys, const char* name) {
        std::map<wxString, wxImage> marks;
        testsupport::UseDropDownMenu(bar, tool.GetPosition() + tool.GetSize() / 2, [&](wxMenu* menu) {
            PumpFor(300);
            for (wxMenuItem* entry : menu ? menu->GetMenuItems() : wxMenuItemList()) {
                GtkWidget* widget = entry->GetMenuItem();
                GtkAllocation box;
                gtk_widget_get_allocation(widget, &box);
                int x = 0, y = 0;
                gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
                marks[entry->GetItemLabelText()] =
                    testsupport::CaptureScreen(wxRect(x + box.x, y + box.y, kMarkStrip, box.height));
            }
            if (menu && std::getenv("OSTRELVA_TEST_CAPTURE_DIR")) {
                GdkWindow* popup = gtk_widget_get_window(gtk_widget_get_toplevel(menu->m_menu));
                int x = 0, y = 0;
                gdk_window_get_origin(popup, &x, &y);
                testsupport::CaptureScreen(wxRect(x, y, gdk_window_get_width(popup), gdk_window_get_height(popup)))
                    .SaveFile(wxString(std::getenv("OSTRELVA_TEST_CAPTURE_DIR")) + "/device-menu-" + name + ".png",
                              wxBITMAP_TYPE_PNG);
            }
            return keys;
        });
        return marks;
    };
    const wxString none = "Device (000) Transactions";
    const wxString some = "Device (003) Transactions";
    const wxString whole = "Device (007) Transactions";

    // Nothing hidden: the entries' left ends are alike. The user hides the
    // first endpoint of device 3 (down past All Endpoints).
    std::map<wxString, wxImage> marks = dropDown({WXK_DOWN, WXK_DOWN, WXK_RIGHT, WXK_DOWN, WXK_RETURN}, "clear");
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(DifferingPixels(marks[none], marks[some]), 0);
    EXPECT_EQ(DifferingPixels(marks[none], marks[whole]), 0);
    ASSERT_NE(pane->GetFilterSettings().IsEndpointFiltered(3, 0), 0u);
    ASSERT_EQ(pane->GetFilterSettings().IsDeviceFiltered(3, &m_view->GetTraceDocument()->GetInventory()), 0u);

    // Device 3 now shows its mixed mark. The user hides device 7 whole.
    marks = dropDown({WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RIGHT, WXK_RETURN}, "some");
    EXPECT_GT(DifferingPixels(marks[none], marks[some]), 20) << "no mark for a device partly hidden";
    EXPECT_EQ(DifferingPixels(marks[none], marks[whole]), 0);
    ASSERT_NE(pane->GetFilterSettings().IsDeviceFiltered(7, &m_view->GetTraceDocument()->GetInventory()), 0u);

    // Device 7 shows the tick, which is not the mixed mark.
    marks = dropDown({WXK_ESCAPE}, "whole");
    EXPECT_GT(DifferingPixels(marks[none], marks[whole]), 20) << "no mark for a device hidden whole";
    EXPECT_GT(DifferingPixels(marks[some], marks[whole]), 10);
}

// The Search bar's go-to button: a real click drops its menu below it, and
// each entry moves the view to what it names.
TEST_F(FrameTools, TheSearchBarsGoToMenuMovesTheViewToACursorOrAnObject)
{
    ASSERT_NE(Open(), nullptr);
    CTraceViewerPane* pane = m_view->GetPane();
    CViewerTransfers* rows = pane->GetRowWindow();
    CTraceEngine* engine = pane->GetTraceEngine();
    ASSERT_NE(engine, nullptr);
    const DWORD mask = static_cast<DWORD>(pane->GetVisibleLevels());
    auto row = [&](int number) {
        CTracePosition position;
        position.Reset();
        engine->PositionFromRowNumber(position, number, mask);
        return position;
    };
    auto onScreen = [&](const CTracePosition& position) {
        const int y = rows->GetCursorPoint(position).y;
        return y >= 0 && y < rows->GetClientSize().y;
    };
    // Each target lies out of sight while the view shows the one before:
    // the trigger at the end, X at the top, Y at the end again, and the
    // first packet, gone to by its number.
    const int total = engine->GetTotalRows(mask);
    ASSERT_GT(total, 80);
    const CTracePosition trigger = row(total - 1);
    const CTracePosition x = row(1);
    const CTracePosition y = row(total - 3);
    const int objectNumber = 0;
    const CTracePosition object = [&] {
        CTracePosition position;
        position.Reset();
        engine->PositionFromNumber(position, 1, objectNumber, mask);
        return position;
    }();
    for (const CTracePosition* position : {&trigger, &x, &y, &object})
        ASSERT_FALSE(position->IsNull());
    m_view->GetTraceDocument()->GetNavigator().SetTriggerCursor(trigger);
    pane->SetXCursor(x);
    pane->SetYCursor(y);

    // The Go To dialog of To Object Number: Transfer and the number, OK.
    bool answered = false;
    testsupport::Stepper goTo([&] {
        auto* dialog = dynamic_cast<CGoToDlg*>(wxWindow::FindWindowById(CGoToDlg::kDialogId));
        if (!dialog || !dialog->IsModal())
            return false;
        PumpFor(100);
        const int kind = dialog->GetKinds().FindString("Packet");
        if (kind != wxNOT_FOUND) {
            dialog->GetKinds().SetSelection(kind);
            testsupport::SendCommand(&dialog->GetKinds(), wxEVT_CHOICE, kind);
            dialog->GetNumber().SetValue(wxString::Format("%d", objectNumber));
            answered = true;
        }
        testsupport::SendCommand(dialog->FindWindow(wxID_OK), wxEVT_BUTTON);
        if (dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
        return true;
    });

    wxAuiToolBar* bar = m_frame->GetBar(SearchBar);
    const wxRect button = bar->GetToolRect(shellcmd::WxId(kGoToButton));
    ASSERT_FALSE(button.IsEmpty());
    struct Case
    {
        int entry;  // 1-based place in the menu
        const CTracePosition* target;
    };
    const Case cases[] = {{1, &trigger}, {2, &x}, {3, &y}, {4, &object}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        ASSERT_FALSE(onScreen(*c.target)) << "in sight before";
        std::vector<wxString> entries;
        std::vector<int> keys(size_t(c.entry), WXK_DOWN);
        keys.push_back(WXK_RETURN);
        testsupport::UseDropDownMenu(bar, button.GetPosition() + button.GetSize() / 2, [&](wxMenu* menu) {
            for (wxMenuItem* item : menu ? menu->GetMenuItems() : wxMenuItemList())
                entries.push_back(item->GetItemLabelText() + (item->IsEnabled() ? "" : " (disabled)"));
            return keys;
        });
        EXPECT_EQ(entries,
                  (std::vector<wxString>{"To Trigger Cursor", "To X- Cursor", "To Y- Cursor", "To Object Number"}));
        PumpFor(200);
        EXPECT_TRUE(onScreen(*c.target));
    }
    EXPECT_TRUE(goTo.Done());
    EXPECT_TRUE(answered);
}

// The Viewer View bar's "Show/Hide Headers" arrow: the three header modes
// with the pane's own marked; the one the user takes applies to the rows.
TEST_F(FrameTools, TheHeaderDropDownMarksThePanesModeAndSetsTheChosenOne)
{
    ASSERT_NE(Open(), nullptr);
    CTraceViewerPane* pane = m_view->GetPane();
    ASSERT_TRUE(pane->GetRows().front()->GetShowHeaders());
    wxAuiToolBar* bar = m_frame->GetBar(ViewerViewBar);
    ASSERT_TRUE(PumpUntil([&] { return bar->IsShownOnScreen(); }));
    // On the arrow at the button's right edge.
    auto dropDown = [&](const std::vector<int>& keys) {
        std::vector<wxString> shown;
        const wxRect tool = bar->GetToolRect(shellcmd::WxId(kHeadersButton));
        testsupport::UseDropDownMenu(bar, wxPoint(tool.GetRight() - 4, tool.y + tool.height / 2), [&](wxMenu* menu) {
            for (wxMenuItem* item : menu ? menu->GetMenuItems() : wxMenuItemList())
                shown.push_back(item->GetItemLabelText() + (item->IsChecked() ? " (marked)" : ""));
            return keys;
        });
        return shown;
    };
    EXPECT_EQ(dropDown({WXK_DOWN, WXK_DOWN, WXK_RETURN}),
              (std::vector<wxString>{"Show All Headers (marked)", "Hide All Headers", "Hide Repeated Headers"}));
    EXPECT_FALSE(pane->GetRows().front()->GetShowHeaders()) << "Hide All Headers was not applied";
    EXPECT_EQ(dropDown({WXK_ESCAPE}),
              (std::vector<wxString>{"Show All Headers", "Hide All Headers (marked)", "Hide Repeated Headers"}));
}

// The print preview opens a window of its own: the frame's bars stay as
// they were while it shows and after it closes.
TEST_F(FrameTools, PrintPreviewKeepsTheFramesBars)
{
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(ChooseMenu(m_frame, {"View", "Toolbars", "Attach / Detach"}));
    ASSERT_TRUE(ChooseMenu(m_frame, {"View", "Toolbars", "Search"}));
    auto shownBars = [&] {
        std::vector<EBar> shown;
        for (EBar bar : {StandardBar, AttachDetachBar, SearchBar, ViewerViewBar, FilteringBar, InrushBar})
            if (m_frame->IsBarShown(bar))
                shown.push_back(bar);
        return shown;
    };
    const std::vector<EBar> before = shownBars();
    ASSERT_EQ(before, (std::vector<EBar>{StandardBar, AttachDetachBar, ViewerViewBar, FilteringBar}));

    // The range dialog is answered with OK.
    testsupport::Stepper user([&] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* range = dynamic_cast<viewer::CPrintRangeDlg*>(w); range && range->IsModal()) {
                testsupport::SendCommand(range->FindWindow(wxID_OK), wxEVT_BUTTON);
                return true;
            }
        return false;
    });
    ASSERT_TRUE(ChooseMenu(m_frame, {"Trace", "Print Preview"}));
    wxPreviewFrame* preview = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* frame = dynamic_cast<wxPreviewFrame*>(w); frame && frame->IsShown())
                preview = frame;
        return preview != nullptr;
    }));
    EXPECT_EQ(shownBars(), before);
    EXPECT_NE(m_frame->GetMenuBar(), nullptr);
    const wxWeakRef<wxWindow> open(preview);
    preview->Close(true);
    ASSERT_TRUE(PumpUntil([&] { return !open; }));
    PumpFor(200);
    EXPECT_EQ(shownBars(), before);
}

// Called by the run engine and the hardware back-ends (later subsystems)
// before they program the board.
TEST_F(FrameTools, BeforeProgrammingTheSameTraceClosesUnemptiedAndAnUnwritablePathStops)
{
    ASSERT_NE(Open(), nullptr);
    const auto size = fs::file_size(m_trace);
    // The same file in other letter case, without its extension: closed
    // without a question, its bytes kept.
    fs::path other = m_trace;
    other.replace_extension();
    std::string shouted = other.string();
    shouted.replace(shouted.size() - 7, 7, "EXAMPLE");
    platform::ScriptedMessageBoxes boxes;
    EXPECT_TRUE(m_frame->CloseSampleFileBeforeProgramming(shouted.c_str()));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(PumpUntil([&] { return m_app->GetDocManager()->GetDocumentsVector().empty(); }));
    m_view = nullptr;
    EXPECT_EQ(fs::file_size(m_trace), size) << "the trace is not emptied";

    // A new file's folder is tested and nothing is left behind; a folder
    // that does not exist is asked about and Cancel stops.
    const fs::path fresh = m_home->Root() / "fresh";
    EXPECT_TRUE(m_frame->CloseSampleFileBeforeProgramming(fresh.string().c_str()));
    EXPECT_FALSE(fs::exists(fresh.string() + ".smp"));
    boxes.Answer(IDCANCEL);
    EXPECT_FALSE(m_frame->CloseSampleFileBeforeProgramming((m_home->Root() / "no/such/dir/run").string().c_str()));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.find("no/such/dir/run.smp"), std::string::npos) << boxes.Last().text;
}

// Plays the window manager's part (the test display has no window
// manager): the window's state property lists the given states.
void WindowManagerState(wxTopLevelWindow* window, const std::vector<const char*>& states)
{
    GdkWindow* gdkWindow = gtk_widget_get_window(window->GetHandle());
    std::vector<GdkAtom> atoms;
    for (const char* state : states)
        atoms.push_back(gdk_atom_intern(state, FALSE));
    gdk_property_change(gdkWindow, gdk_atom_intern_static_string("_NET_WM_STATE"),
                        gdk_atom_intern_static_string("ATOM"), 32, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(atoms.data()), int(atoms.size()));
    gdk_display_flush(gdk_window_get_display(gdkWindow));
}

// The user clicks the window manager's maximize or restore button: the
// state says maximized or not, and the window takes the new size.
void WindowManagerMaximize(wxTopLevelWindow* window, bool maximize, const wxRect& rect)
{
    if (maximize)
        WindowManagerState(window, {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
    else
        WindowManagerState(window, {});
    GdkWindow* gdkWindow = gtk_widget_get_window(window->GetHandle());
    gdk_window_move_resize(gdkWindow, rect.x, rect.y, rect.width, rect.height);
    gdk_display_flush(gdk_window_get_display(gdkWindow));
}

TEST_F(FrameTools, MaximizeAndRestorePutTheBarsBackInTheirOrder)
{
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(ChooseMenu(m_frame, {"View", "Toolbars", "Attach / Detach"}));
    wxAuiManager& mgr = m_frame->GetAuiManager();
    // The user has moved the Filtering bar to a row of its own and floated
    // the Attach-Detach bar.
    auto disorder = [&] {
        mgr.GetPane(m_frame->GetBar(FilteringBar)).Row(7).Position(0);
        mgr.GetPane(m_frame->GetBar(AttachDetachBar)).Float();
        mgr.Update();
        PumpFor(100);
        ASSERT_NE(PaneRow(FilteringBar), PaneRow(SearchBar));
    };
    auto inOrder = [&] {
        return mgr.GetPane(m_frame->GetBar(AttachDetachBar)).IsDocked() &&
               PaneRow(AttachDetachBar) == PaneRow(StandardBar) && PaneRow(FilteringBar) == PaneRow(SearchBar) &&
               PaneRow(ViewerViewBar) == PaneRow(SearchBar) && PaneRow(SearchBar) != PaneRow(StandardBar);
    };
    // The frame starts maximized: first a restore, then a maximize.
    const wxRect screen = m_frame->GetRect();
    disorder();
    WindowManagerMaximize(m_frame, false, wxRect(40, 40, 1000, 760));
    EXPECT_TRUE(PumpUntil([&] { return !m_frame->IsMaximized(); }));
    EXPECT_TRUE(PumpUntil(inOrder)) << "after restore";
    disorder();
    WindowManagerMaximize(m_frame, true, screen);
    EXPECT_TRUE(PumpUntil([&] { return m_frame->IsMaximized(); }));
    EXPECT_TRUE(PumpUntil(inOrder)) << "after maximize";
}

TEST_F(FrameTools, TheHardwarePanelGoesWithTheFrameThroughMaximizeRestoreAndIcon)
{
    // Without a board the analyzer runs in simulation and the panel has its
    // lines; the run engine pops it up when a run stops.
    CHwStatusPanel* panel = m_frame->GetHardwarePanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(Settings().m_dwRunWord2);
    m_frame->ShowHardwarePanel(TRUE);
    ASSERT_TRUE(PumpUntil([&] { return panel->IsShownOnScreen(); }));
    auto atCorner = [&] {
        const wxRect frame = m_frame->GetScreenRect();
        const wxRect shown = panel->GetScreenRect();
        return std::abs(shown.GetRight() - (frame.GetRight() - 15)) < 40 &&
               std::abs(shown.GetBottom() - (frame.GetBottom() - 20)) < 30;
    };
    // The panel's values are written in dark blue; the empty frame beneath
    // has none.
    auto bluePixels = [](const wxRect& rect) {
        const wxImage image = testsupport::CaptureScreen(rect);
        int n = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                n += image.GetRed(x, y) < 70 && image.GetGreen(x, y) < 70 && image.GetBlue(x, y) > 110 ? 1 : 0;
        return n;
    };
    const wxRect screen = m_frame->GetRect();
    const wxRect restored(40, 40, 1000, 760);
    auto restoreFromIcon = [&] {
        WindowManagerState(m_frame, {});
        EXPECT_TRUE(PumpUntil([&] { return !m_frame->IsIconized(); }));
        PumpFor(300);
    };

    // Restore from maximized: the panel is drawn at the smaller frame's
    // corner.
    WindowManagerMaximize(m_frame, false, restored);
    ASSERT_TRUE(PumpUntil([&] { return !m_frame->IsMaximized(); }));
    EXPECT_TRUE(PumpUntil(atCorner)) << "after restore";
    PumpFor(300);
    const wxRect place = panel->GetScreenRect();
    EXPECT_LT(place.GetRight(), restored.GetRight());
    EXPECT_GT(bluePixels(place), 10) << "the panel's lines at the corner";

    // Iconified, the frame takes the panel with it; restored from the icon
    // it comes back at the corner.
    WindowManagerState(m_frame, {"_NET_WM_STATE_HIDDEN"});
    ASSERT_TRUE(PumpUntil([&] { return m_frame->IsIconized(); }));
    EXPECT_TRUE(PumpUntil([&] { return !panel->IsShownOnScreen(); })) << "iconified";
    PumpFor(300);
    EXPECT_EQ(bluePixels(place), 0);
    restoreFromIcon();
    EXPECT_TRUE(panel->IsShownOnScreen()) << "back from the icon";
    EXPECT_TRUE(atCorner());
    EXPECT_GT(bluePixels(panel->GetScreenRect()), 10);

    // The run engine hides the panel while the frame is an icon: neither the
    // restore from the icon nor a maximize brings it back.
    WindowManagerState(m_frame, {"_NET_WM_STATE_HIDDEN"});
    ASSERT_TRUE(PumpUntil([&] { return m_frame->IsIconized(); }));
    m_frame->ShowHardwarePanel(FALSE);
    restoreFromIcon();
    EXPECT_FALSE(panel->IsShown());
    WindowManagerMaximize(m_frame, true, screen);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->IsMaximized(); }));
    PumpFor(300);
    EXPECT_FALSE(panel->IsShown()) << "after maximize";
    EXPECT_FALSE(panel->IsShownFlag());

    // Shown again and closed by its own button (a real click), the panel
    // stays closed through an icon and a restore.
    m_frame->ShowHardwarePanel(TRUE);
    ASSERT_TRUE(PumpUntil([&] { return panel->IsShownOnScreen() && atCorner(); }));
    auto* close = testsupport::FindChild<wxButton>(panel, CBalloonTipWnd::IDC_CLOSE);
    ASSERT_NE(close, nullptr);
    wxUIActionSimulator sim;
    const wxPoint at = testsupport::ScreenCentre(close);
    sim.MouseMove(at);
    PumpUntil([&] { return wxGetMousePosition() == at; });
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return !panel->IsShown(); }));
    WindowManagerState(m_frame, {"_NET_WM_STATE_HIDDEN"});
    ASSERT_TRUE(PumpUntil([&] { return m_frame->IsIconized(); }));
    restoreFromIcon();
    WindowManagerMaximize(m_frame, false, restored);
    ASSERT_TRUE(PumpUntil([&] { return !m_frame->IsMaximized(); }));
    PumpFor(300);
    EXPECT_FALSE(panel->IsShown()) << "closed by the user";
}

// The first modal dialog of a kind on screen.
template <typename Dialog>
Dialog* ShownModal()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<Dialog*>(w); dialog && dialog->IsModal() && dialog->IsShownOnScreen())
            return dialog;
    return nullptr;
}

TEST_F(FrameTools, FilterAlertsCloseByThemselvesAfterFourSeconds)
{
    // The view filter of an earlier session hides SOFs; the example trace
    // has them. The user leaves the note alone.
    Settings().GetViewFilter().SetHideSOFs(1);
    wxLongLong seenAt = 0;
    testsupport::Stepper watch([&] {
        if (ShownModal<CFilterAlertDlg>())
            seenAt = wxGetLocalTimeMillis();
        return seenAt != 0;
    });
    ASSERT_NE(Open(), nullptr);
    ASSERT_NE(seenAt, 0) << "no Filter Alert after a filtered trace opened";
    EXPECT_GE(wxGetLocalTimeMillis() - seenAt, 3500);
    EXPECT_LT(wxGetLocalTimeMillis() - seenAt, 6000);
    EXPECT_EQ(ShownModal<CFilterAlertDlg>(), nullptr);

    // View > Show Filtering Message turned off: no note at all.
    ASSERT_TRUE(ChooseMenu(m_frame, {"View", "Show Filtering Message"}));
    bool noted = false;
    testsupport::Stepper look([&] {
        if (auto* note = ShownModal<CFilterAlertDlg>()) {
            noted = true;
            note->Close();
        }
        return false;
    });
    ASSERT_NE(Open(CopyExample("second.smp")), nullptr);
    EXPECT_FALSE(noted);

    // The timing link's "No match found" alert (its caller, the trace's link
    // to a timing capture, comes later): the user ticks "Don't show this
    // message again" and leaves it; after four seconds it closes as by OK,
    // with the tick taken. Asked again while it is open, nothing happens.
    BOOL shown = TRUE;
    BOOL again = 7;
    bool ticked = false;
    seenAt = 0;
    testsupport::Stepper user([&] {
        auto* alert = ShownModal<CNoMatchAlertDlg>();
        if (!alert)
            return false;
        seenAt = wxGetLocalTimeMillis();
        auto* check = dynamic_cast<wxCheckBox*>(alert->FindWindow(CNoMatchAlertDlg::kDontShowId));
        wxUIActionSimulator sim;
        sim.MouseMove(testsupport::ScreenCentre(check, wxRect(0, 0, 12, check->GetSize().y)));
        sim.MouseClick();
        ticked = PumpUntil([&] { return check->GetValue(); });
        m_frame->ShowFilterAlertDialog(&again);
        return true;
    });
    m_frame->ShowFilterAlertDialog(&shown);
    ASSERT_NE(seenAt, 0);
    EXPECT_TRUE(ticked);
    EXPECT_GE(wxGetLocalTimeMillis() - seenAt, 3000);
    EXPECT_EQ(shown, FALSE) << "the tick was not taken";
    EXPECT_EQ(again, 7) << "a second alert was shown or answered";
    EXPECT_EQ(m_frame->GetFilterAlertDialog(), nullptr);
}

// A board of type 3 on a simulated USB bus, attached as the program's
// board for the length of a test; the program is back in simulation after.
class FrameToolsSimulatedBoard
{
public:
    explicit FrameToolsSimulatedBoard(COstrelvaApp& app) : m_app(app), m_scope(m_bus)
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
    ~FrameToolsSimulatedBoard()
    {
        m_app.GetAnalyzerHardware().SetSimulationMode(TRUE);
        m_app.GetUsbPort().Detach();
        m_app.GetHwInterface().SetKind(m_kind);
    }
    bool Attached() const { return m_attached; }
    boardsim::BoardCore& Core() { return m_board->Core(); }
    std::uint8_t Register(std::uint8_t group, std::uint32_t address) const
    {
        std::uint8_t value = 0;
        m_board->Core().Peek(group, address, &value, 1);
        return value;
    }

private:
    COstrelvaApp& m_app;
    boardsim::SimUsbBus m_bus;
    boardsim::UsbSimulatorScope m_scope;
    std::shared_ptr<boardsim::SimBoard> m_board;
    int m_kind = 0;
    bool m_attached = false;
};

TEST_F(FrameTools, TheKeepAliveBarStopsTheExercisersSofsAndGoes)
{
    platform::ScriptedMessageBoxes boxes;
    COstrelvaApp& app = *m_app->GetApplication();
    FrameToolsSimulatedBoard board(app);
    ASSERT_TRUE(board.Attached());
    const wxString toolbarEntry = "Exerciser Continue Generating SOFs\\KeepAlives";
    const wxString setting = "Show Exerciser Continue Generating SOFs\\KeepAlives Toolbar";
    auto stopEnabled = [&] {
        wxAuiToolBar* bar = m_frame->GetKeepAliveBar();
        bar->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
        return bar->GetToolEnabled(shellcmd::WxId(shellcmd::ID_STOP_KEEP_ALIVE));
    };

    // The exerciser generates SOFs (as a run leaves it) and its bar shows.
    ASSERT_TRUE(app.GetAnalyzerHardware().SetKeepAliveGeneration(TRUE));
    ASSERT_EQ(board.Register(11, 8) & 1, 1);
    m_frame->ShowKeepAliveToolBar(TRUE);
    wxAuiToolBar* bar = m_frame->GetKeepAliveBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return bar->IsShownOnScreen(); }));
    EXPECT_EQ(m_frame->GetAuiManager().GetPane(bar).caption, wxString(CMainFrame::kKeepAliveBarTitle));
    EXPECT_TRUE(m_frame->GetAuiManager().GetPane(bar).IsFloating());
    EXPECT_TRUE(Checked({"View", "Toolbars", toolbarEntry}));
    m_frame->ShowKeepAliveToolBar(TRUE);
    EXPECT_EQ(m_frame->GetKeepAliveBar(), bar) << "a second bar was made";
    EXPECT_TRUE(stopEnabled());

    // Its button: the board stops, the flag is cleared, the bar goes.
    ASSERT_TRUE(testsupport::ClickTool(bar, shellcmd::WxId(shellcmd::ID_STOP_KEEP_ALIVE)));
    EXPECT_EQ(board.Register(11, 8) & 1, 0);
    EXPECT_EQ(Settings().m_dwBoardStateWord, 0u);
    EXPECT_EQ(m_frame->GetKeepAliveBar(), nullptr);
    EXPECT_FALSE(Checked({"View", "Toolbars", toolbarEntry}));

    // View > Toolbars brings it back (with nothing to stop) and takes it
    // away again.
    ASSERT_TRUE(ChooseMenu(m_frame, {"View", "Toolbars", toolbarEntry}));
    ASSERT_NE(m_frame->GetKeepAliveBar(), nullptr);
    EXPECT_TRUE(Checked({"View", "Toolbars", toolbarEntry}));
    EXPECT_FALSE(stopEnabled());
    ASSERT_TRUE(ChooseMenu(m_frame, {"View", "Toolbars", toolbarEntry}));
    EXPECT_EQ(m_frame->GetKeepAliveBar(), nullptr);

    // The setting: off, no bar shows; on again while SOFs are generated,
    // the bar comes.
    ASSERT_TRUE(app.GetAnalyzerHardware().SetKeepAliveGeneration(TRUE));
    ASSERT_TRUE(ChooseMenu(m_frame, {"View", setting}));
    m_frame->ShowKeepAliveToolBar(TRUE);
    EXPECT_EQ(m_frame->GetKeepAliveBar(), nullptr);
    ASSERT_TRUE(ChooseMenu(m_frame, {"View", setting}));
    ASSERT_NE(m_frame->GetKeepAliveBar(), nullptr);

    // Stopping the generation elsewhere (programming the board) takes the
    // bar away too.
    app.GetAnalyzerHardware().SetKeepAliveGeneration(FALSE);
    EXPECT_EQ(m_frame->GetKeepAliveBar(), nullptr);
    EXPECT_EQ(boxes.Count(), 0u);
}


// Utility > Detach Device on a board that lost its configuration (its
// register test fails) and holds no mode: the run engine programs it for
// the analyzer speed before the device is detached. The test installation
// ships no bitstream files, so the programming ends in the hardware
// object's own message, and the detach still goes through.
TEST_F(FrameTools, DetachDeviceProgramsABoardThatLostItsConfiguration)
{
    platform::ScriptedMessageBoxes boxes;
    COstrelvaApp& app = *m_app->GetApplication();
    FrameToolsSimulatedBoard board(app);
    ASSERT_TRUE(board.Attached());
    // The board of the simulated bus: type 3, variant 0.
    Settings().m_nBoardType = 3;
    Settings().m_nBoardVariant = 0;
    app.GetSettings().SetLoadedHardwareMode(0);
    app.GetSettings().SetRequiredHardwareMode(0);
    board.Core().QueueReads(11, 2, std::vector<std::uint8_t>(12, 0x00));
    board.Core().ClearLog();
    ASSERT_TRUE(ChooseMenu(m_frame, {"Utility", "Detach Device"}));
    std::vector<std::string> texts;
    for (const auto& request : boxes.Requests())
        texts.push_back(request.text);
    EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                           [](const std::string& t) { return t.find("No BPF File Found") != std::string::npos; }),
              texts.end());
    EXPECT_EQ(std::find_if(texts.begin(), texts.end(),
                           [](const std::string& t) { return t.find("not available yet") != std::string::npos; }),
              texts.end());
    EXPECT_TRUE(m_frame->GetAttachControl().IsDetached());
    EXPECT_EQ(board.Register(10, 1) & 1, 1) << "the device is detached";
    // A board that answers its register test is left as it is.
    board.Core().ClearFaults();
    board.Core().QueueReads(11, 2, {0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5});
    const size_t before = boxes.Count();
    ASSERT_TRUE(ChooseMenu(m_frame, {"Utility", "Attach Device"}));
    EXPECT_EQ(boxes.Count(), before);
}

} // namespace
