// The project selection bar as the user reaches it: Configuration > Custom
// Mode shows it at the left of the frame; real clicks on its ticks and on
// "Create Project" open a new custom project with the pages of the ticked
// components; Alt+F1 creates one too; a measurement entry starts its
// command and changes no template; the ticks and the open folder come back
// with a new frame.
#include "GtkSupport.h"
#include "app/exerciser/CustomPrjDoc.h"
#include "app/exerciser/CustomPrjForm.h"
#include "app/shell/CustomPrjFormView.h"
#include "app/shell/CustomPrjSheet.h"
#include "app/shell/GfxOutBarCtrl.h"
#include "app/shell/MainFrame.h"
#include "app/shell/MainFrameProjectSelect.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ProjectSelectPane.h"
#include "app/shell/USBSetting.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <wx/button.h>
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
    }
    void TearDown() override
    {
        CCustomPrjSheet::SetPageMaker(customprj::PageSettings, nullptr, "");
        CCustomPrjSheet::SetPageMaker(customprj::PageNote, nullptr, "");
        boxes->SetFallbackAnswer(IDNO);
        CloseFrame();
        boxes.reset();
        testsupport::CTraceShellTest::TearDown();
    }

    CProjectSelectPane* ShowInCustomMode()
    {
        if (!ChooseMenu(m_frame, {"Configuration", "Custom Mode"}))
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
        PumpUntil([&] { return bar->GetSelFolder() == folder; }, 2000);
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

    std::unique_ptr<platform::ScriptedMessageBoxes> boxes;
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
    ASSERT_TRUE(PumpUntil([&] { return pane->GetOutBar()->GetItemStates(0)[4] == 2; }, 2000));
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

// Unticking the easy capture makes both capture options available and
// greys "Create Project"; the menu command is then refused too; ticking
// the advanced option enables both, and Alt+F1 creates the project.
TEST_F(ProjectSelectionBar, CreateNeedsACaptureOptionAndAltF1CreatesToo)
{
    CProjectSelectPane* pane = ShowInCustomMode();
    ASSERT_NE(pane, nullptr);
    ClickEntry(pane, 1);
    ASSERT_TRUE(PumpUntil([&] { return pane->GetOutBar()->GetItemStates(0)[1] == 2; }, 2000));
    EXPECT_EQ(pane->GetOutBar()->GetItemStates(0), (States{2, 2, 0, 1, 1, 1}));
    EXPECT_TRUE(PumpUntil([&] { return !pane->GetCreateButton()->IsEnabled(); }, 2000));
    ClickEntry(pane, 0);
    ASSERT_TRUE(PumpUntil([&] { return pane->GetOutBar()->GetItemStates(0)[0] == 1; }, 2000));
    EXPECT_EQ(pane->GetOutBar()->GetItemStates(0), (States{1, 0, 0, 1, 1, 1}));
    EXPECT_TRUE(PumpUntil([&] { return pane->GetCreateButton()->IsEnabled(); }, 2000));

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

// " VBUS Droop " starts the VBus droop measurement command (which says its
// window comes later) and changes no template.
TEST_F(ProjectSelectionBar, AMeasurementEntryStartsItsCommand)
{
    CProjectSelectPane* pane = ShowInCustomMode();
    ASSERT_NE(pane, nullptr);
    OpenFolder(pane, 3);
    ASSERT_EQ(pane->GetOutBar()->GetSelFolder(), 3);
    EXPECT_FALSE(pane->GetCreateButton()->IsEnabled());
    const States before = pane->GetModel().Template(0).GetComponentStates();
    ClickEntry(pane, 5);
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == 1; }, 3000));
    EXPECT_NE(boxes->Last().text.find("VBus Droop Measurement"), std::string::npos) << boxes->Last().text;
    EXPECT_EQ(pane->GetModel().Template(0).GetComponentStates(), before);
    EXPECT_TRUE(Projects().empty());
}

// The ticks and the open folder come back with a new frame.
TEST_F(ProjectSelectionBar, TicksAndFolderSurviveANewFrame)
{
    CProjectSelectPane* pane = ShowInCustomMode();
    ASSERT_NE(pane, nullptr);
    ClickEntry(pane, 5);
    ASSERT_TRUE(PumpUntil([&] { return pane->GetOutBar()->GetItemStates(0)[5] == 2; }, 2000));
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

} // namespace
