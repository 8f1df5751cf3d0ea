// The project selection bar as the user reaches it: Configuration > Custom
// Mode shows it at the left of the frame; real clicks on its ticks and on
// "Create Project" open a new custom project with the pages of the ticked
// components; Alt+F1 creates one too; a measurement entry starts its
// command and changes no template; the ticks and the open folder come back
// with a new frame and across a restart of the program through its settings
// file. Unpinned, the bar floats without caption and hides when the mouse
// leaves it or a click lands outside; the pin docks it, the close button
// hides it.
#include "GtkSupport.h"
#include "app/emulation/DevEmFormRules.h"
#include "app/emulation/ui/AnalAdvAdvDevModeFormView.h"
#include "app/emulation/ui/AnalAdvDevModeFormView.h"
#include "app/emulation/ui/AnalAdvOTGDualRoleExrFormView.h"
#include "app/emulation/ui/AnalAdvDevModeSheet.h"
#include "app/projects/capture/CustomPrjDoc.h"
#include "app/projects/capture/CustomPrjForm.h"
#include "app/projects/ui/CustomPrjFormView.h"
#include "app/projects/ui/CustomPrjSheet.h"
#include "app/controls/GfxOutBarCtrl.h"
#include "app/shell/CurveCaptureDialogs.h"
#include "app/shell/MainFrame.h"
#include "app/shell/MainFrameBars.h"
#include "app/shell/MainFrameProjectSelect.h"
#include "app/shell/OperatingModes.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ProjectSelectBar.h"
#include "app/shell/ProjectSelectPane.h"
#include "app/shell/ShellCommands.h"
#include "app/shell/USBSetting.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include <wx/aui/auibar.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

namespace {

using testsupport::ChooseMenu;
using testsupport::ClickAtScreen;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;
using States = std::vector<BYTE>;

class ProjectSelectionBar : public testsupport::CTraceShellTest
{
protected:
    void SetUp() override
    {
        testsupport::CTraceShellTest::SetUp();
        boxes = std::make_unique<platform::ScriptedMessageBoxes>();
        // The program's settings and note page makers, which a test may
        // replace with pages of its own, given back afterwards.
        for (customprj::EPage kind : {customprj::PageSettings, customprj::PageNote})
            kept.push_back({kind, CCustomPrjSheet::GetPageMaker(kind), CCustomPrjSheet::GetPageTitle(kind)});
    }
    void TearDown() override
    {
        for (const SKeptMaker& maker : kept)
            CCustomPrjSheet::SetPageMaker(maker.kind, maker.maker, maker.title);
        boxes->SetFallbackAnswer(IDNO);
        CloseFrame();
        boxes.reset();
        testsupport::CTraceShellTest::TearDown();
    }

    // Configuration > Custom Mode, chosen as the toolkit does or with real
    // clicks on the menu bar and the menu.
    CProjectSelectPane* ShowInCustomMode(bool clicked = false)
    {
        if (!(clicked ? testsupport::ClickMenuPath(m_frame, {"Configuration", "Custom Mode"})
                      : ChooseMenu(m_frame, {"Configuration", "Custom Mode"})))
            return nullptr;
        CProjectSelectPane* pane = ProjectSelectPaneOf(*m_frame);
        if (!pane || !PumpUntil([&] { return pane->IsShownOnScreen() && pane->GetOutBar()->GetClientSize().y > 150; }))
            return nullptr;
        PumpFor(300);
        return pane;
    }

    void ClickEntry(CProjectSelectPane* pane, int entry)
    {
        CGfxOutBarCtrl* bar = pane->GetOutBar();
        ClickAtScreen(testsupport::ScreenCentre(bar, bar->GetItemRect(entry)));
    }

    void OpenFolder(CProjectSelectPane* pane, int folder)
    {
        CGfxOutBarCtrl* bar = pane->GetOutBar();
        ClickAtScreen(testsupport::ScreenCentre(bar, bar->GetFolderRect(folder)));
        PumpUntil([&] { return bar->GetSelFolder() == folder; });
    }

    std::vector<CCustomPrjDoc*> Projects() const
    {
        std::vector<CCustomPrjDoc*> found;
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (auto* project = dynamic_cast<CCustomPrjDoc*>(doc))
                found.push_back(project);
        return found;
    }

    // The sheet of the n-th new project once its window is drawn.
    CCustomPrjSheet* WaitForProject(size_t count)
    {
        CCustomPrjSheet* sheet = nullptr;
        PumpUntil([&] {
            const auto projects = Projects();
            if (projects.size() != count)
                return false;
            auto* view = dynamic_cast<CCustomPrjFormView*>(projects.back()->GetFirstView());
            sheet = view ? view->GetSheet() : nullptr;
            return sheet && sheet->IsShownOnScreen();
        });
        PumpFor(200);
        return sheet;
    }

    // The part of the folder bar where an entry's tick box is drawn.
    wxImage TickBox(CProjectSelectPane* pane, int entry)
    {
        CGfxOutBarCtrl* bar = pane->GetOutBar();
        const wxRect item = bar->GetItemRect(entry);
        const wxPoint at = bar->ClientToScreen(wxPoint(item.x + 4, item.y + 3));
        return testsupport::CaptureScreen(wxRect(at, wxSize(20, 20)));
    }

    CUSBSetting& Settings() { return m_app->GetApplication()->GetSettings(); }

    CProjectSelectBar* Bar() { return m_frame->GetProjectBar().GetPaneBar(); }

    // Real pointer moves from `from` to `to` in `steps` equal steps.
    static void MoveMouse(const wxPoint& from, const wxPoint& to, int steps)
    {
        wxUIActionSimulator sim;
        for (int i = 1; i <= steps; ++i) {
            sim.MouseMove(from + (to - from) * i / steps);
            PumpFor(15);
        }
        PumpFor(100);
    }

    // A point of the documents area well away from the bar.
    wxPoint InDocuments()
    {
        const wxRect client = m_frame->GetClientWindow()->GetScreenRect();
        return wxPoint(client.GetRight() - 60, client.y + client.height / 2);
    }

    // The bar shown again by the Standard bar's New Project button.
    bool ShowByNewProjectButton()
    {
        auto* standard = m_frame->GetBar(mainframe::StandardBar);
        const wxRect tool = standard ? standard->GetToolRect(shellcmd::WxId(shellcmd::ID_NEW_PROJECT)) : wxRect();
        if (tool.IsEmpty())
            return false;
        // The button's left part (the right one drops its menu).
        ClickAtScreen(standard->ClientToScreen(wxPoint(tool.x + 8, tool.y + tool.height / 2)));
        return PumpUntil([&] { return Bar()->IsBarShown() && Bar()->GetOuterWindow()->IsShownOnScreen(); });
    }

    std::unique_ptr<platform::ScriptedMessageBoxes> boxes;
    struct SKeptMaker
    {
        customprj::EPage kind;
        CCustomPrjSheet::PageMaker maker;
        wxString title;
    };
    std::vector<SKeptMaker> kept;
};

bool SameImage(const wxImage& a, const wxImage& b)
{
    return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

// Custom Mode shows the bar at the frame's left; the ticks are drawn; real
// clicks untick the timing analyzer and press "Create Project": a new
// custom project opens with the pages of easy capture, easy exerciser and
// note, and its template holds those components only.
TEST_F(ProjectSelectionBar, CustomModeShowsTheBarAndTicksMakeANewProject)
{
    // Pages that come with later work: plain pages of the test's own.
    const CCustomPrjSheet::PageMaker plain = [](CCustomPrjSheet* sheet, const SCustomPageContext&) -> wxWindow* {
        return new wxPanel(sheet);
    };
    CCustomPrjSheet::SetPageMaker(customprj::PageSettings, plain, "Settings");
    CCustomPrjSheet::SetPageMaker(customprj::PageNote, plain, "Note");
    CProjectSelectPane* pane = ShowInCustomMode();
    ASSERT_NE(pane, nullptr);
    const wxRect client = m_frame->GetClientWindow()->GetScreenRect();
    const wxRect bar = pane->GetScreenRect();
    EXPECT_LT(bar.GetRight(), client.x + client.width / 2) << "at the left";
    EXPECT_LE(bar.x, m_frame->GetScreenRect().x + 40);
    EXPECT_GT(testsupport::CountColours(testsupport::CaptureScreen(bar)).colours, 4u) << "something drawn";
    testsupport::SaveWindowCapture(pane, "project_selection_bar.png");

    // Built-in ticks: easy capture (1) ticked, advanced (0) greyed, timing (4) ticked.
    EXPECT_EQ(pane->GetOutBar()->GetItemStates(0), (States{0, 1, 0, 1, 1, 1}));
    const wxImage ticked = TickBox(pane, 4);
    EXPECT_FALSE(SameImage(ticked, TickBox(pane, 0))) << "ticked and greyed look different";
    ClickEntry(pane, 4);
    ASSERT_TRUE(PumpUntil([&] { return pane->GetOutBar()->GetItemStates(0)[4] == 2; }));
    PumpFor(200);
    EXPECT_FALSE(SameImage(ticked, TickBox(pane, 4))) << "the unticked box is drawn anew";
    EXPECT_TRUE(pane->GetCreateButton()->IsEnabled());

    ClickControl(pane->GetCreateButton());
    CCustomPrjSheet* sheet = WaitForProject(1);
    ASSERT_NE(sheet, nullptr) << (boxes->Count() ? boxes->Last().text : "no window");
    const CCustomPrjTemplateInfo& made = Projects()[0]->GetData().GetTemplateInfo();
    EXPECT_EQ(made.GetComponentStates(), (States{0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(made.GetComponentIds(), (States{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(made.GetProjectKind(), 0u);
    std::vector<wxString> tabs;
    for (size_t i = 0; i < sheet->GetPageCount(); ++i)
        tabs.push_back(sheet->GetPageText(i));
    EXPECT_EQ(tabs, (std::vector<wxString>{"Data Capture and Trigger", "Exerciser Program", "Settings", "Note"}));
    EXPECT_EQ(boxes->Count(), 0u) << boxes->Last().text;
    // The pane's templates went to the settings with the open folder.
    ASSERT_EQ(Settings().GetProjectSelectionRecords().size(), 4u);
    EXPECT_EQ(Settings().GetProjectSelectionRecords()[0]->GetComponentStates(), (States{0, 1, 0, 1, 2, 1}));
}

// The Performance Analyzer folder by a real click: unticking the easy
// option makes the advanced one available, ticking it greys the easy one,
// and "Create Project" opens a custom project with the advanced
// performance pages.
TEST_F(ProjectSelectionBar, ThePerformanceFolderMakesAnAdvancedPerformanceProject)
{
    CProjectSelectPane* pane = ShowInCustomMode();
    ASSERT_NE(pane, nullptr);
    OpenFolder(pane, 1);
    ASSERT_EQ(pane->GetOutBar()->GetSelFolder(), 1);
    PumpFor(300);
    EXPECT_EQ(pane->GetOutBar()->GetItemStates(1), (States{0, 1, 0, 1, 1}));
    ClickEntry(pane, 1);
    ASSERT_TRUE(PumpUntil([&] { return pane->GetOutBar()->GetItemStates(1) == States{2, 2, 0, 1, 1}; }))
        << ::testing::PrintToString(pane->GetOutBar()->GetItemStates(1));
    ClickEntry(pane, 0);
    ASSERT_TRUE(PumpUntil([&] { return pane->GetOutBar()->GetItemStates(1) == States{1, 0, 0, 1, 1}; }))
        << ::testing::PrintToString(pane->GetOutBar()->GetItemStates(1));

    ClickControl(pane->GetCreateButton());
    CCustomPrjSheet* sheet = WaitForProject(1);
    ASSERT_NE(sheet, nullptr) << (boxes->Count() ? boxes->Last().text : "no window");
    const CCustomPrjTemplateInfo& made = Projects()[0]->GetData().GetTemplateInfo();
    EXPECT_EQ(made.GetProjectKind(), 1u);
    EXPECT_EQ(made.GetComponentIds(), (States{6, 7, 2, 3, 5}));
    EXPECT_EQ(made.GetComponentStates(), (States{1, 0, 0, 1, 1}));
    EXPECT_TRUE(made.IsComponentEnabled(customprj::CompAdvancedPerformance));
    std::vector<wxString> tabs;
    for (size_t i = 0; i < sheet->GetPageCount(); ++i)
        tabs.push_back(sheet->GetPageText(i));
    EXPECT_NE(std::find_if(tabs.begin(), tabs.end(), [](const wxString& t) { return t.Contains("Performance"); }),
              tabs.end())
        << ::testing::PrintToString(tabs);
}

// Unticking the easy capture makes both capture options available and
// greys "Create Project"; the menu command is then refused too; ticking
// the advanced option enables both, and Alt+F1 creates the project.
TEST_F(ProjectSelectionBar, CreateNeedsACaptureOptionAndAltF1CreatesToo)
{
    CProjectSelectPane* pane = ShowInCustomMode();
    ASSERT_NE(pane, nullptr);
    ClickEntry(pane, 1);
    ASSERT_TRUE(PumpUntil([&] { return pane->GetOutBar()->GetItemStates(0)[1] == 2; }));
    EXPECT_EQ(pane->GetOutBar()->GetItemStates(0), (States{2, 2, 0, 1, 1, 1}));
    EXPECT_TRUE(PumpUntil([&] { return !pane->GetCreateButton()->IsEnabled(); }));
    ClickEntry(pane, 0);
    ASSERT_TRUE(PumpUntil([&] { return pane->GetOutBar()->GetItemStates(0)[0] == 1; }));
    EXPECT_EQ(pane->GetOutBar()->GetItemStates(0), (States{1, 0, 0, 1, 1, 1}));
    EXPECT_TRUE(PumpUntil([&] { return pane->GetCreateButton()->IsEnabled(); }));

    m_frame->Raise();
    m_frame->SetFocus();
    PumpFor(150);
    wxUIActionSimulator sim;
    sim.Char(WXK_F1, wxMOD_ALT);
    ASSERT_NE(WaitForProject(1), nullptr) << (boxes->Count() ? boxes->Last().text : "no window");
    EXPECT_TRUE(Projects()[0]->GetData().GetTemplateInfo().IsComponentEnabled(0));
    EXPECT_FALSE(Projects()[0]->GetData().GetTemplateInfo().IsComponentEnabled(1));

    // Busy: nothing can be created.
    m_app->GetApplication()->BeginBusy();
    pane->UpdateCreateButton();
    EXPECT_FALSE(pane->GetCreateButton()->IsEnabled());
    m_app->GetApplication()->EndBusy();
}

// " VBUS Droop " starts the VBus droop measurement command (its window
// opens) and changes no template.
TEST_F(ProjectSelectionBar, AMeasurementEntryStartsItsCommand)
{
    CProjectSelectPane* pane = ShowInCustomMode();
    ASSERT_NE(pane, nullptr);
    OpenFolder(pane, 3);
    ASSERT_EQ(pane->GetOutBar()->GetSelFolder(), 3);
    EXPECT_FALSE(pane->GetCreateButton()->IsEnabled());
    const States before = pane->GetModel().Template(0).GetComponentStates();
    wxString title;
    EXPECT_TRUE(testsupport::WithModalDialog<CVBusDroopDlg>([&](CVBusDroopDlg& dlg) { title = dlg.GetTitle(); },
                                                            [&] { ClickEntry(pane, 5); }));
    EXPECT_EQ(title, "VBus Droop Measurement");
    EXPECT_EQ(boxes->Count(), 0u);
    EXPECT_EQ(pane->GetModel().Template(0).GetComponentStates(), before);
    EXPECT_TRUE(Projects().empty());
}

// " Easy Device Emulation" opens the easy device-emulation window, which
// asks before it loads the default device.
TEST_F(ProjectSelectionBar, TheEasyDeviceEmulationEntryOpensItsWindow)
{
    CProjectSelectPane* pane = ShowInCustomMode();
    ASSERT_NE(pane, nullptr);
    OpenFolder(pane, 2);
    ASSERT_EQ(pane->GetOutBar()->GetSelFolder(), 2);
    boxes->Answer(IDOK);
    ClickEntry(pane, 0);
    CAnalAdvDevModeFormView* view = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        view = dynamic_cast<CAnalAdvDevModeFormView*>(m_frame->FindTemplateView(ostrelva::TemplateDeviceEmulation));
        return view && view->GetSheet() && view->GetSheet()->IsShownOnScreen();
    }));
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Last().text, devemform::kDefaultDeviceQuestion);
    EXPECT_EQ(m_frame->GetOperatingMode(), modes::Custom);
    EXPECT_TRUE(Projects().empty());
}

// " Advance Device Emulation" opens the advanced window, which asks before
// it loads the default device; " Advance OTG Exerciser" the OTG dual-role
// window (on a board of type 2) as it is.
TEST_F(ProjectSelectionBar, TheAdvancedDeviceEmulationEntryOpensItsWindow)
{
    CProjectSelectPane* pane = ShowInCustomMode();
    ASSERT_NE(pane, nullptr);
    OpenFolder(pane, 2);
    ASSERT_EQ(pane->GetOutBar()->GetSelFolder(), 2);
    boxes->Answer(IDOK);
    ClickEntry(pane, 1);
    ASSERT_TRUE(PumpUntil([&] {
        auto* view = dynamic_cast<CAnalAdvAdvDevModeFormView*>(
            m_frame->FindTemplateView(ostrelva::TemplateAdvancedDeviceEmulation));
        return view && view->GetSheet() && view->GetSheet()->IsShownOnScreen();
    }));
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Last().text, devemform::kDefaultDeviceQuestion);

    EXPECT_TRUE(Projects().empty());
}

TEST_F(ProjectSelectionBar, TheOtgExerciserEntryOpensItsWindow)
{
    Settings().m_nBoardType = 2;
    CProjectSelectPane* pane = ShowInCustomMode();
    ASSERT_NE(pane, nullptr);
    OpenFolder(pane, 2);
    ASSERT_EQ(pane->GetOutBar()->GetSelFolder(), 2);
    ClickEntry(pane, 2);
    ASSERT_TRUE(PumpUntil([&] {
        auto* view = dynamic_cast<CAnalAdvOTGDualRoleExrFormView*>(
            m_frame->FindTemplateView(ostrelva::TemplateOtgDualRole));
        return view && view->GetSheet() && view->GetSheet()->IsShownOnScreen();
    }));
    EXPECT_EQ(boxes->Count(), 0u) << "the entry shows the window as it is";
    EXPECT_TRUE(Projects().empty());
}

// The ticks and the open folder come back with a new frame.
TEST_F(ProjectSelectionBar, TicksAndFolderSurviveANewFrame)
{
    CProjectSelectPane* pane = ShowInCustomMode();
    ASSERT_NE(pane, nullptr);
    ClickEntry(pane, 5);
    ASSERT_TRUE(PumpUntil([&] { return pane->GetOutBar()->GetItemStates(0)[5] == 2; }));
    OpenFolder(pane, 1);
    CloseFrame();
    m_frame = m_app->CreateMainFrame();
    ASSERT_NE(m_frame, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->IsShownOnScreen(); }));
    pane = ProjectSelectPaneOf(*m_frame);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetOutBar()->GetItemStates(0), (States{0, 1, 0, 1, 1, 2}));
    EXPECT_EQ(pane->GetOutBar()->GetSelFolder(), 1);
}

// Unpinned, the bar floats without caption over the top left of the
// documents area; the mouse wandering outside it hides it, unless it comes
// back inside first; the New Project button shows it again.
TEST_F(ProjectSelectionBar, UnpinnedTheBarFloatsAndHidesWhenTheMouseStaysAway)
{
    CProjectSelectPane* pane = ShowInCustomMode();
    ASSERT_NE(pane, nullptr);
    CProjectSelectBar* bar = Bar();
    ASSERT_TRUE(bar->IsFloating());
    wxFrame* floating = bar->GetFloatingFrame();
    ASSERT_NE(floating, nullptr);
    EXPECT_TRUE(floating->IsShownOnScreen());
    EXPECT_FALSE(bar->IsPinned());
    EXPECT_TRUE(bar->IsHookInstalled());
    const wxRect client = m_frame->GetClientWindow()->GetScreenRect();
    const wxRect outer = floating->GetScreenRect();
    EXPECT_EQ(outer.GetTopLeft(), client.GetTopLeft());
    EXPECT_EQ(outer.height, client.height);
    // No caption: the frame's top rows are its own thin border, and the
    // bar's buttons sit right below it.
    EXPECT_EQ(floating->GetClientSize(), outer.GetSize());
    // A loaded desktop may show the frame a moment before it is painted.
    const wxRect topRows(outer.x + 20, outer.y, outer.width - 40, 2);
    EXPECT_TRUE(PumpUntil([&] { return testsupport::CountColours(testsupport::CaptureScreen(topRows)).colours == 1u; }))
        << testsupport::CountColours(testsupport::CaptureScreen(topRows)).colours << " colours";
    EXPECT_LT(bar->GetCloseButton()->GetScreenRect().y - outer.y, 12);
    const wxImage shown = testsupport::CaptureScreen(outer);
    EXPECT_GT(testsupport::CountColours(shown).colours, 4u);
    testsupport::SaveWindowCapture(floating, "project_selection_bar_floating.png");

    // Out and back in before the count is up: the bar stays.
    const wxPoint inside = testsupport::ScreenCentre(pane);
    const wxPoint away = InDocuments();
    MoveMouse(away, inside, 4);
    MoveMouse(inside, away, 12);
    EXPECT_TRUE(bar->IsBarShown());
    EXPECT_GT(bar->GetRule().GetOutsideCount(), 0);
    MoveMouse(away, inside, 3);
    EXPECT_EQ(bar->GetRule().GetOutsideCount(), 0);
    MoveMouse(inside, away, 12);
    EXPECT_TRUE(bar->IsBarShown());
    EXPECT_TRUE(floating->IsShownOnScreen());
    // A smaller frame: the floating bar keeps to the documents area's height.
    // Under a window manager the frame opened maximised, and the manager
    // keeps a maximised frame's size (it may make it maximised only after
    // the test looked): the user restores it. On a bare display it is made
    // 120 pixels lower.
    if (testsupport::WindowManagerKeepsStack()) {
        ASSERT_TRUE(PumpUntil([&] { return m_frame->IsMaximized(); }));
        m_frame->Maximize(false);
        ASSERT_TRUE(PumpUntil([&] { return !m_frame->IsMaximized(); }));
    } else {
        m_frame->SetSize(m_frame->GetSize() - wxSize(0, 120));
    }
    EXPECT_TRUE(PumpUntil([&] {
        return floating->GetSize().y == m_frame->GetClientWindow()->GetSize().y && floating->GetSize().y < outer.height;
    })) << floating->GetSize().y << " " << m_frame->GetClientWindow()->GetSize().y << " " << outer.height;
    // Staying away hides it; the documents area shows where it was. (The
    // pointer wanders in the smaller frame's documents area: each move is
    // one pointer event the rule counts.)
    const wxPoint awayNow = InDocuments();
    MoveMouse(awayNow, awayNow + wxPoint(-80, 60), 25);
    ASSERT_TRUE(PumpUntil([&] { return !floating->IsShownOnScreen(); }));
    EXPECT_FALSE(bar->IsBarShown());
    EXPECT_FALSE(m_frame->GetProjectBar().IsShown());
    EXPECT_FALSE(bar->IsHookInstalled());
    PumpFor(200);
    EXPECT_FALSE(SameImage(shown, testsupport::CaptureScreen(outer)));

    ASSERT_TRUE(ShowByNewProjectButton());
    EXPECT_TRUE(bar->IsFloating());
    EXPECT_TRUE(bar->IsHookInstalled());
    EXPECT_EQ(boxes->Count(), 0u) << boxes->Last().text;
}

// A click on the floating frame's own border keeps the bar (the click goes
// nowhere); a click in the documents area hides it at once.
TEST_F(ProjectSelectionBar, AClickOutsideHidesTheBarButOneOnItsBorderDoesNot)
{
    CProjectSelectPane* pane = ShowInCustomMode();
    ASSERT_NE(pane, nullptr);
    CProjectSelectBar* bar = Bar();
    wxFrame* floating = bar->GetFloatingFrame();
    ASSERT_NE(floating, nullptr);
    const wxRect outer = floating->GetScreenRect();
    int borderPresses = 0;
    floating->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent& event) {
        ++borderPresses;
        event.Skip();
    });
    ClickAtScreen(wxPoint(outer.GetRight() - 1, outer.y + outer.height / 2));
    EXPECT_TRUE(bar->IsBarShown());
    EXPECT_TRUE(floating->IsShownOnScreen());
    EXPECT_EQ(borderPresses, 0) << "the press on the border is swallowed";

    // One click away, no wandering first.
    ClickAtScreen(InDocuments());
    ASSERT_TRUE(PumpUntil([&] { return !floating->IsShownOnScreen(); }));
    EXPECT_FALSE(bar->IsBarShown());
    EXPECT_FALSE(bar->IsHookInstalled());
}

// The pin docks the bar at the frame's left, where neither clicks nor
// wandering outside hide it; unpinned again it floats where it stood; the
// close button hides it and the New Project button brings it back unpinned.
TEST_F(ProjectSelectionBar, ThePinDocksTheBarAndTheCloseButtonHidesIt)
{
    CProjectSelectPane* pane = ShowInCustomMode(true);
    ASSERT_NE(pane, nullptr);
    CProjectSelectBar* bar = Bar();
    wxFrame* floating = bar->GetFloatingFrame();
    ASSERT_NE(floating, nullptr);
    // The pin as drawn, with the pointer away from it.
    auto pinLook = [&] {
        wxUIActionSimulator().MouseMove(InDocuments());
        PumpFor(200);
        // Its image in the middle (the frame around it shows focus).
        return testsupport::CaptureScreen(
            wxRect(testsupport::ScreenCentre(bar->GetPinButton()) - wxPoint(8, 8), wxSize(16, 16)));
    };
    const wxImage unpinnedLook = pinLook();

    ClickControl(bar->GetPinButton());
    ASSERT_TRUE(PumpUntil([&] { return bar->IsPinned() && !floating->IsShown() && bar->IsShownOnScreen(); }));
    PumpFor(300);
    EXPECT_FALSE(bar->IsFloating());
    EXPECT_EQ(bar->GetParent(), m_frame);
    const wxRect docked = bar->GetScreenRect();
    const wxRect client = m_frame->GetClientWindow()->GetScreenRect();
    EXPECT_LE(docked.x, m_frame->GetScreenRect().x + 8) << "at the frame's left edge";
    EXPECT_LE(docked.GetRight(), client.x) << "beside the documents, not over them";
    EXPECT_GE(client.width, 200);
    EXPECT_FALSE(SameImage(unpinnedLook, pinLook())) << "the pin is drawn pinned";
    testsupport::SaveWindowCapture(m_frame, "project_selection_bar_docked.png");

    // Pinned, the bar stays whatever the mouse does.
    MoveMouse(testsupport::ScreenCentre(pane), InDocuments(), 30);
    ClickAtScreen(InDocuments());
    EXPECT_TRUE(bar->IsBarShown());
    EXPECT_TRUE(bar->IsShownOnScreen());

    // Unpinned again: floating where the docked bar stood.
    ClickControl(bar->GetPinButton());
    ASSERT_TRUE(PumpUntil([&] { return !bar->IsPinned() && floating->IsShownOnScreen(); }));
    PumpFor(200);
    EXPECT_TRUE(bar->IsFloating());
    EXPECT_EQ(floating->GetScreenPosition(), m_frame->GetClientWindow()->GetScreenPosition());
    EXPECT_LE(std::abs(floating->GetScreenPosition().x - docked.x), CProjectSelectBar::kFloatBorder);
    EXPECT_TRUE(SameImage(unpinnedLook, pinLook()));

    // Close: hidden, no filter; the New Project button shows it, unpinned.
    ClickControl(bar->GetCloseButton());
    ASSERT_TRUE(PumpUntil([&] { return !floating->IsShownOnScreen(); }));
    EXPECT_FALSE(bar->IsBarShown());
    EXPECT_FALSE(bar->IsHookInstalled());
    ASSERT_TRUE(ShowByNewProjectButton());
    EXPECT_FALSE(bar->IsPinned());
    EXPECT_TRUE(bar->IsFloating());
    EXPECT_EQ(boxes->Count(), 0u) << boxes->Last().text;
}

// A project made while the bar floats, the bar closed and shown again, then
// pinned: the docked bar takes room from the documents area, and the
// project window narrows with it, its form laid out anew to the narrower
// width with Run and Abort inside the area, and a real click on Run reaches
// it.
TEST_F(ProjectSelectionBar, PinningTheBarNarrowsAProjectMadeWhileItFloated)
{
    // The frame as large as a maximised one, also on a display without a
    // window manager to maximise it: the project is made at the screen's
    // width, and the docked bar leaves room enough for its form.
    const wxRect screen = wxGetClientDisplayRect();
    if (m_frame->GetSize() != screen.GetSize()) {
        m_frame->SetSize(screen);
        PumpUntil([&] { return m_frame->GetSize() == screen.GetSize(); });
    }
    CProjectSelectPane* pane = ShowInCustomMode();
    ASSERT_NE(pane, nullptr);
    CProjectSelectBar* bar = Bar();
    ASSERT_FALSE(bar->IsPinned());
    ClickControl(pane->GetCreateButton());
    ASSERT_NE(WaitForProject(1), nullptr) << (boxes->Count() ? boxes->Last().text : "no window");
    auto* view = dynamic_cast<CCustomPrjFormView*>(Projects()[0]->GetFirstView());
    ASSERT_NE(view, nullptr);
    CCustomPrjFormPanel* panel = view->GetPanel();
    wxWindow* client = m_frame->GetClientWindow();
    const int wideWidth = panel->GetScreenRect().width;

    // The pointer leaves the bar and stays away: it hides.
    if (bar->IsBarShown()) {
        const wxPoint away = InDocuments();
        MoveMouse(testsupport::ScreenCentre(pane), away, 12);
        MoveMouse(away, away + wxPoint(-80, 60), 25);
        ASSERT_TRUE(PumpUntil([&] { return !bar->GetOuterWindow()->IsShownOnScreen(); }));
    }
    ASSERT_TRUE(ShowByNewProjectButton());
    ClickControl(bar->GetPinButton());
    ASSERT_TRUE(PumpUntil([&] { return bar->IsPinned() && bar->IsShownOnScreen(); }));
    const wxRect area = client->GetScreenRect();
    // The project window within the documents area once the dock settled.
    PumpUntil([&] { return panel->GetScreenRect().GetRight() <= client->GetScreenRect().GetRight(); });
    PumpFor(200);
    const wxRect shown = panel->GetScreenRect();
    EXPECT_LE(shown.GetRight(), area.GetRight()) << "the window reaches past the documents area";
    EXPECT_LT(shown.width, wideWidth) << "the window kept its width";
    wxButton* run = panel->GetRunButton();
    ASSERT_NE(run, nullptr);
    // The form follows the narrower width, as a project made after pinning
    // has it: Run and Abort inside the area, no sideways scrolling.
    EXPECT_LE(panel->GetVirtualSize().x, panel->GetClientSize().x) << "the form kept its wider layout";
    EXPECT_LE(run->GetScreenRect().GetRight(), area.GetRight());
    EXPECT_LE(panel->GetAbortButton()->GetScreenRect().GetRight(), area.GetRight());
    bool pressed = false;
    run->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) {
        pressed = true;
        event.Skip(false);
    });
    ClickControl(run);
    EXPECT_TRUE(PumpUntil([&] { return pressed; })) << "the click on Run did not reach it";
}

// The bar is wide enough for its longest entries and folder titles, and
// the tool entries show their images.
TEST_F(ProjectSelectionBar, TheLongestEntriesFitAndToolsShowTheirImages)
{
    CProjectSelectPane* pane = ShowInCustomMode();
    ASSERT_NE(pane, nullptr);
    CGfxOutBarCtrl* outbar = pane->GetOutBar();
    EXPECT_TRUE(Bar()->GetScreenRect().Contains(pane->GetScreenRect()));
    for (int folder = 0; folder < CProjectSelectModel::kFolderCount; ++folder) {
        SCOPED_TRACE(folder);
        OpenFolder(pane, folder);
        ASSERT_EQ(outbar->GetSelFolder(), folder);
        const wxRect header = outbar->GetFolderRect(folder);
        wxWindowDC measure(outbar);
        measure.SetFont(outbar->GetFont());
        EXPECT_LE(measure.GetTextExtent(wxString::FromUTF8(CProjectSelectModel::FolderTitle(folder))).x,
                  header.width);
        for (int entry = 0; entry < outbar->GetItemCount(folder); ++entry) {
            const wxString text = wxString::FromUTF8(outbar->GetItemText(folder, entry));
            const wxRect row = outbar->GetItemRect(entry);
            EXPECT_LE(CGfxOutBarCtrl::kTextIndent + measure.GetTextExtent(text).x, row.width) << text;
            if (folder >= 2) {
                // The image's square before the text holds a drawing.
                const wxPoint at = outbar->ClientToScreen(wxPoint(row.x + 6, row.y + 5));
                EXPECT_GE(testsupport::CountColours(testsupport::CaptureScreen(wxRect(at, wxSize(16, 16)))).colours,
                          2u)
                    << text;
            }
        }
    }
    testsupport::SaveWindowCapture(pane, "project_selection_bar_tools.png");
}

// A saved template with both options of each pair ticked: when the bar is
// shown only the first of each pair is ticked and its partner is drawn
// greyed, and a project made from it would hold one of each pair.
TEST_F(ProjectSelectionBar, APairTickedTwiceInTheSettingsShowsOneOfIt)
{
    CloseFrame();
    auto saved = std::make_unique<CCustomPrjTemplateInfo>(CProjectSelectModel().Template(0));
    saved->GetComponentStates() = {1, 1, 1, 1, 1, 1};
    Settings().ClearProjectSelectionRecords();
    Settings().GetProjectSelectionRecords().push_back(std::move(saved));
    m_frame = m_app->CreateMainFrame();
    ASSERT_NE(m_frame, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->IsShownOnScreen(); }));
    CProjectSelectPane* pane = ShowInCustomMode();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetOutBar()->GetItemStates(0), (States{1, 0, 1, 0, 1, 1}));
    EXPECT_FALSE(SameImage(TickBox(pane, 0), TickBox(pane, 1))) << "the partner is greyed";
    EXPECT_TRUE(SameImage(TickBox(pane, 0), TickBox(pane, 2)));
    EXPECT_TRUE(SameImage(TickBox(pane, 1), TickBox(pane, 3)));
    EXPECT_EQ(pane->GetModel().MakeProjectTemplate().GetComponentStates(), (States{1, 0, 1, 0, 1, 1}));
}

// The ticks and the open folder survive a restart of the program: the
// settings file is written when it ends, a new settings object reads it,
// and the new frame's bar shows them.
TEST_F(ProjectSelectionBar, TicksSurviveARestartThroughTheSettingsFile)
{
    CProjectSelectPane* pane = ShowInCustomMode();
    ASSERT_NE(pane, nullptr);
    // The note unticked, the advanced exerciser in place of the easy one.
    ClickEntry(pane, 5);
    ClickEntry(pane, 3);
    ClickEntry(pane, 2);
    ASSERT_TRUE(PumpUntil([&] { return pane->GetOutBar()->GetItemStates(0) == States{0, 1, 1, 0, 1, 2}; }));
    OpenFolder(pane, 1);
    CloseFrame();
    const std::filesystem::path file = std::string(Settings().GetCfgDir()) + CUSBSetting::kSettingsFile;
    m_app->ExitShell();
    ASSERT_TRUE(std::filesystem::exists(file)) << file;

    // The file as a new settings object reads it.
    CUSBSetting reader;
    ASSERT_TRUE(reader.LoadFromFile(file.string().c_str()));
    ASSERT_EQ(reader.GetProjectSelectionRecords().size(), 4u);
    EXPECT_EQ(reader.GetProjectSelectionRecords()[0]->GetComponentStates(), (States{0, 1, 1, 0, 1, 2}));

    // The program started again, in Custom mode.
    ASSERT_TRUE(m_app->InitShell());
    Settings().m_nOperatingMode = modes::Custom;
    m_frame = m_app->CreateMainFrame();
    ASSERT_NE(m_frame, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->IsShownOnScreen(); }));
    pane = ProjectSelectPaneOf(*m_frame);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetOutBar()->GetItemStates(0), (States{0, 1, 1, 0, 1, 2}));
    EXPECT_EQ(pane->GetOutBar()->GetSelFolder(), 1);
    // Started in Custom mode, the frame shows the bar floating at the top
    // left of the documents area once it is laid out.
    wxWindow* client = m_frame->GetClientWindow();
    EXPECT_TRUE(PumpUntil([&] {
        return Bar()->IsFloating() && Bar()->GetFloatingFrame()->IsShownOnScreen() &&
               Bar()->GetFloatingFrame()->GetScreenPosition() == client->GetScreenPosition() &&
               Bar()->GetFloatingFrame()->GetSize().y == client->GetSize().y;
    }));
}

} // namespace
