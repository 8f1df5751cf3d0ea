// The advanced capture project's window as the user reaches it:
// Configuration > Advance Mode, then Alt+F9 (File > New > Advanced Data
// Capture Project); its notebook with the Sequencer page drawn; the pages in
// their order with the remembered one active; Run > Advanced Data Capture
// Project bringing the last project back.
#include "app/projects/AnalAdvCapDoc.h"
#include "app/projects/RunEngine.h"
#include "app/sequencer/AnalSeqPage.h"
#include "app/sequencer/ProjectPageCommands.h"
#include "app/sequencer/SeqTextCtrl.h"
#include "app/projects/ui/AnalAdvCapFormView.h"
#include "app/projects/ui/AnalAdvCapSheet.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ChooseMenu;
using testsupport::PumpFor;
using testsupport::PumpUntil;

class AdvCaptureWindow : public testsupport::CScriptedShellTest
{
protected:
    COstrelvaApp& App() { return *m_app->GetApplication(); }

    std::vector<CAnalAdvCapDoc*> Projects() const
    {
        std::vector<CAnalAdvCapDoc*> found;
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (auto* project = dynamic_cast<CAnalAdvCapDoc*>(doc))
                found.push_back(project);
        return found;
    }

    // The view of the one advanced project open, once its form is on screen.
    CAnalAdvCapFormView* OpenView()
    {
        CAnalAdvCapFormView* view = nullptr;
        PumpUntil([&] {
            const auto projects = Projects();
            view = projects.size() == 1 ? dynamic_cast<CAnalAdvCapFormView*>(projects[0]->GetFirstView()) : nullptr;
            return view && view->GetPanel() && view->GetPanel()->IsShownOnScreen() &&
                   view->GetPanel()->GetClientSize().y > 100;
        });
        PumpFor(300);
        return view;
    }

    // Alt+F9 typed while the main frame has the focus.
    void PressAltF9()
    {
        m_frame->Raise();
        m_frame->SetFocus();
        PumpFor(150);
        wxUIActionSimulator sim;
        sim.Char(WXK_F9, wxMOD_ALT);
        PumpFor(300);
    }

    template <class T>
    T* Control(CAnalAdvCapFormView* view, int id)
    {
        return dynamic_cast<T*>(view->GetPanel()->FindWindow(id));
    }
};

// Advance Mode, Alt+F9: a new project's window prepared for the board (mode
// 2, the run engine holding the project's settings), its controls showing
// the new project; the notebook's "Sequencer" tab shows the project's
// sequencer as text, drawn on screen.
TEST_F(AdvCaptureWindow, AltF9OpensANewProjectWithItsSequencerPage)
{
    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Advance Mode"}));
    PressAltF9();
    CAnalAdvCapFormView* view = OpenView();
    ASSERT_NE(view, nullptr) << "Alt+F9 opened no advanced capture window";
    CAnalAdvCapDoc* doc = view->GetProject();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(doc->GetPathName().IsEmpty());
    EXPECT_EQ(App().GetSettings().GetRequiredHardwareMode(), 2u);
    EXPECT_EQ(App().GetRunEngine().GetSettings(), &doc->GetSettings());
    EXPECT_EQ(Control<wxRadioButton>(view, CAnalAdvCapFormPanel::ID_ENTIRE_MEMORY)->GetLabel(),
              "E&ntire Memory (33554432 Samples)");
    EXPECT_EQ(Control<wxTextCtrl>(view, CAnalAdvCapFormPanel::ID_SAMPLES)->GetValue(), "1000");
    EXPECT_EQ(Control<wxTextCtrl>(view, CAnalAdvCapFormPanel::ID_AUTO_RUN_COUNT)->GetValue(), "20");
    EXPECT_FALSE(Control<wxTextCtrl>(view, CAnalAdvCapFormPanel::ID_AUTO_RUN_COUNT)->IsEnabled());

    CAnalAdvCapSheet* sheet = view->GetSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->HasPage(advcapsheet::PageSequencer));
    auto* page = dynamic_cast<CAnalSeqPage*>(sheet->GetPageWindow(advcapsheet::PageSequencer));
    ASSERT_NE(page, nullptr);
    const int at = sheet->FindPage(page);
    EXPECT_EQ(sheet->GetPageText(static_cast<size_t>(at)), "Sequencer");
    ASSERT_TRUE(sheet->ShowPage(advcapsheet::PageSequencer));
    ASSERT_TRUE(PumpUntil([&] { return page->IsShownOnScreen() && page->GetEditor()->GetLength() > 0; }));
    EXPECT_NE(page->GetEditor()->GetText().Find("State0"), wxNOT_FOUND) << page->GetEditor()->GetText();
    testsupport::SaveWindowCapture(view->GetPanel(), "adv-capture-window.png");

    // The page is drawn: its text and buttons, more than a blank panel; the
    // sheet lies above the run controls.
    const wxImage drawn = testsupport::CaptureScreen(page->GetEditor()->GetScreenRect());
    ASSERT_TRUE(drawn.IsOk());
    EXPECT_GE(testsupport::CountColours(drawn).colours, 3u);
    EXPECT_LT(testsupport::CountColours(drawn).dominantShare, 0.99);
    auto* run = Control<wxButton>(view, CAnalAdvCapFormPanel::ID_RUN);
    ASSERT_NE(run, nullptr);
    EXPECT_LT(sheet->GetScreenRect().GetBottom(), run->GetScreenRect().GetTop());
    EXPECT_FALSE(doc->IsModified());
}

// The pages the program has go in their order, an empty kind is left out,
// and the page the project remembers is made active; the page the user
// picks is remembered; Run > Advanced Data Capture Project opens the last
// project.
TEST_F(AdvCaptureWindow, TheSheetOrdersItsPagesAndRemembersTheActiveOne)
{
    auto page = [](const char* name) {
        return [name](wxWindow* parent, CAnalAdvCapDoc*, CAnalPrjSettings*) -> wxWindow* {
            return new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name);
        };
    };
    // The makers the program has for these kinds are put back after.
    struct SKept
    {
        advcapsheet::EPage kind;
        CAnalAdvCapSheet::PageMaker maker;
        wxString title;
    };
    std::vector<SKept> kept;
    for (advcapsheet::EPage kind : {advcapsheet::PageNote, advcapsheet::PagePackets, advcapsheet::PageSettings})
        kept.push_back({kind, CAnalAdvCapSheet::GetPageMaker(kind), CAnalAdvCapSheet::GetPageTitle(kind)});
    CAnalAdvCapSheet::SetPageMaker(advcapsheet::PageNote, page("note"), "Project Note");
    CAnalAdvCapSheet::SetPageMaker(advcapsheet::PagePackets, page("packets"), "Packet");
    CAnalAdvCapSheet::SetPageMaker(advcapsheet::PageSettings, nullptr, "Settings");
    struct SReset
    {
        std::vector<SKept> kept;
        ~SReset()
        {
            for (const SKept& k : kept)
                CAnalAdvCapSheet::SetPageMaker(k.kind, k.maker, k.title);
        }
    } reset{kept};

    const fs::path file = m_home->Root() / "pages.acp";
    {
        CAnalAdvCapDoc saved;
        saved.GetSettings().m_dwProjectWord = advcapsheet::PageNote;
        ASSERT_TRUE(saved.OnSaveDocument(file.c_str()));
    }
    App().GetSettings().m_strLastAdvancedCapture = file.string();
    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Advance Mode"}));
    ASSERT_TRUE(ChooseMenu(m_frame, {"Run", "Advanced Data Capture Project"}));
    CAnalAdvCapFormView* view = OpenView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetProject()->GetPathName(), CString(file.string()));
    CAnalAdvCapSheet* sheet = view->GetSheet();
    ASSERT_NE(sheet, nullptr);
    const std::vector<advcapsheet::EPage> kinds = sheet->GetPageKinds();
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(kinds.front(), advcapsheet::PagePackets);
    EXPECT_EQ(kinds[1], advcapsheet::PageSequencer);
    EXPECT_EQ(kinds.back(), advcapsheet::PageNote);
    EXPECT_FALSE(sheet->HasPage(advcapsheet::PageSettings));
    EXPECT_EQ(sheet->GetPageText(0), "Packet");
    EXPECT_EQ(sheet->GetPageText(1), "Sequencer");
    EXPECT_EQ(sheet->GetPageText(kinds.size() - 1), "Project Note");
    EXPECT_EQ(sheet->GetActivePageKind(), advcapsheet::PageNote);

    // The user picks the packets page: the project remembers it.
    sheet->SetSelection(0);
    PumpFor(100);
    EXPECT_EQ(view->GetProject()->GetSettings().m_dwProjectWord, static_cast<DWORD>(advcapsheet::PagePackets));

    // A new update of the view makes a new sheet; the earlier one goes.
    wxWeakRef<wxWindow> first(sheet);
    view->GetProject()->UpdateAllViews();
    PumpFor(200);
    EXPECT_FALSE(first) << "the earlier sheet is destroyed";
    ASSERT_NE(view->GetSheet(), nullptr);
    EXPECT_TRUE(view->GetSheet()->IsShownOnScreen());
    EXPECT_EQ(view->GetSheet()->GetActivePageKind(), advcapsheet::PagePackets);
}

// A page of the tests' own that does Copy, Cut and Export, counting them.
class CCommandPage : public wxPanel, public IProjectPageCommands
{
public:
    explicit CCommandPage(wxWindow* parent) : wxPanel(parent) {}
    bool CanDoPageCommand(pagecmd::ECommand command) const override
    {
        return command == pagecmd::Copy || command == pagecmd::Cut || command == pagecmd::Export;
    }
    void DoPageCommand(pagecmd::ECommand command) override { done.push_back(command); }
    bool ExportPageText(const CString& path) override
    {
        std::ofstream(path.str()) << "page text\n";
        return true;
    }
    std::vector<pagecmd::ECommand> done;
};

// The page commands come into the menus with the window and go with it;
// each is enabled only while the active page does it, and reaches that
// page; Import Program without the exerciser program page says where to
// go.
TEST_F(AdvCaptureWindow, TheMenusCommandsGoToTheActivePage)
{
    const CAnalAdvCapSheet::PageMaker keptMaker = CAnalAdvCapSheet::GetPageMaker(advcapsheet::PageNote);
    const wxString keptTitle = CAnalAdvCapSheet::GetPageTitle(advcapsheet::PageNote);
    CCommandPage* note = nullptr;
    CAnalAdvCapSheet::SetPageMaker(
        advcapsheet::PageNote,
        [&note](wxWindow* parent, CAnalAdvCapDoc*, CAnalPrjSettings*) -> wxWindow* {
            return note = new CCommandPage(parent);
        },
        "Project Note");
    struct SReset
    {
        CAnalAdvCapSheet::PageMaker maker;
        wxString title;
        ~SReset() { CAnalAdvCapSheet::SetPageMaker(advcapsheet::PageNote, maker, title); }
    } reset{keptMaker, keptTitle};

    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Advance Mode"}));
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "New", "Advanced Data Capture Project"}));
    CAnalAdvCapFormView* view = OpenView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(note, nullptr);
    CAnalAdvCapSheet* sheet = view->GetSheet();
    ASSERT_TRUE(sheet->ShowPage(advcapsheet::PageSequencer));
    PumpFor(100);

    // The Sequencer page has no history, preview or full screen of these.
    for (const std::vector<wxString>& path : std::vector<std::vector<wxString>>{
             {"Edit", "Undo"}, {"Edit", "Redo"}, {"File", "Print Preview"}, {"View", "Full Screen"}})
        EXPECT_FALSE(ChooseMenu(m_frame, path)) << path[0] << " > " << path[1] << " is enabled";
    // Import Program without the exerciser program page in the sheet.
    const CAnalAdvCapSheet::PageMaker keptProgram = CAnalAdvCapSheet::GetPageMaker(advcapsheet::PageExerciserProgram);
    CAnalAdvCapSheet::SetPageMaker(advcapsheet::PageExerciserProgram, nullptr,
                                   CAnalAdvCapSheet::GetPageTitle(advcapsheet::PageExerciserProgram));
    view->OnUpdate(nullptr, nullptr);
    CAnalAdvCapSheet::SetPageMaker(advcapsheet::PageExerciserProgram, keptProgram,
                                   CAnalAdvCapSheet::GetPageTitle(advcapsheet::PageExerciserProgram));
    sheet = view->GetSheet();
    ASSERT_FALSE(sheet->HasPage(advcapsheet::PageExerciserProgram));
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Import Program From .SMP File"}));
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == 1; }));
    EXPECT_EQ(boxes->Last().text, "You must switch to Exerciser program definition page");

    // The page that does them: Copy and Cut reach it, Cut marks the project.
    ASSERT_TRUE(sheet->ShowPage(advcapsheet::PageNote));
    PumpFor(100);
    EXPECT_FALSE(ChooseMenu(m_frame, {"Edit", "Paste"}));
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Copy"}));
    EXPECT_FALSE(view->GetProject()->IsModified());
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Cut"}));
    EXPECT_EQ(note->done, (std::vector<pagecmd::ECommand>{pagecmd::Copy, pagecmd::Cut}));
    EXPECT_TRUE(view->GetProject()->IsModified());

    // Export asks for a text file and the page writes itself there.
    const fs::path file = m_home->Root() / "page.txt";
    testsupport::WhenFileChooserOpen(
        [&](GtkWidget* chooser) { testsupport::AcceptName(chooser, m_home->Root().string(), "page.txt"); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Export..."}));
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(file); }));

    // The window goes, and its commands with it.
    view->GetProject()->Modify(false);
    view->GetProject()->GetDocumentManager()->CloseDocument(view->GetProject(), true);
    PumpFor(200);
    EXPECT_EQ(testsupport::FindMenuPath(m_frame->GetMenuBar(), {"File", "Import Program From .SMP File"}), nullptr);
    EXPECT_EQ(testsupport::FindMenuPath(m_frame->GetMenuBar(), {"Edit", "Undo"}), nullptr);
}

// The run controls as the user works them: Auto Run brings its count field
// on; a count out of range keeps the focus in it; one in range is taken; a
// click on the pre-trigger bar moves the share and its caption.
TEST_F(AdvCaptureWindow, TheRunControlsTakeWhatTheUserEnters)
{
    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Advance Mode"}));
    PressAltF9();
    CAnalAdvCapFormView* view = OpenView();
    ASSERT_NE(view, nullptr);
    CAnalAdvCapDoc* doc = view->GetProject();
    auto* autoRun = Control<wxWindow>(view, CAnalAdvCapFormPanel::ID_AUTO_RUN);
    auto* count = Control<wxTextCtrl>(view, CAnalAdvCapFormPanel::ID_AUTO_RUN_COUNT);
    auto* output = Control<wxTextCtrl>(view, CAnalAdvCapFormPanel::ID_OUTPUT_FILE);
    ASSERT_TRUE(autoRun && count && output);
    EXPECT_FALSE(count->IsEnabled());
    testsupport::ClickControl(autoRun);
    ASSERT_TRUE(PumpUntil([&] { return count->IsEnabled(); }));
    EXPECT_EQ(doc->GetSettings().m_bAutoRun, 1u);
    EXPECT_TRUE(doc->IsModified());
    doc->Modify(false);

    ASSERT_TRUE(testsupport::TypeIntoField(count, "0"));
    testsupport::ClickControl(output);
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == count; })) << "0 is refused";
    EXPECT_EQ(doc->GetSettings().m_nAutoRunCount, 20u);
    EXPECT_FALSE(doc->IsModified());
    ASSERT_TRUE(testsupport::TypeIntoField(count, "7"));
    testsupport::ClickControl(output);
    PumpFor(300);
    EXPECT_EQ(doc->GetSettings().m_nAutoRunCount, 7u);
    EXPECT_TRUE(doc->IsModified());

    auto* bar = Control<wxWindow>(view, CAnalAdvCapFormPanel::ID_PRE_TRIGGER);
    auto* caption = Control<wxWindow>(view, CAnalAdvCapFormPanel::ID_PRE_TRIGGER_LABEL);
    ASSERT_TRUE(bar && caption);
    const wxRect barRect = bar->GetScreenRect();
    testsupport::ClickAtScreen(wxPoint(barRect.GetRight() - 6, barRect.y + barRect.height / 2));
    ASSERT_TRUE(PumpUntil([&] { return doc->GetSettings().m_dwPreTrigger > 50; }));
    EXPECT_EQ(caption->GetLabel(), wxString::Format("Pre-Tri&gger ( %u %% )",
                                                    static_cast<unsigned>(doc->GetSettings().m_dwPreTrigger)));
    testsupport::SaveWindowCapture(view->GetPanel(), "adv-capture-run-controls.png");
}

// A window that gets the focus while no run is under way offers Run: the
// Run button left reading "&Stop" reads "&Run" again once the user clicks
// the window's tab after working in a trace.
TEST_F(AdvCaptureWindow, ActivatedIdleTheRunButtonReadsRun)
{
    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Advance Mode"}));
    PressAltF9();
    CAnalAdvCapFormView* view = OpenView();
    ASSERT_NE(view, nullptr);
    wxButton* run = view->GetPanel()->GetRunButton();
    run->SetLabel("&Stop");
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->GetActiveChild() == m_view->GetFrame(); }));
    EXPECT_EQ(run->GetLabel(), "&Stop");
    EXPECT_EQ(App().GetBusyCount(), 0);

    ASSERT_TRUE(testsupport::ClickNotebookTab(m_frame->GetNotebook(), view->GetFrame()));
    ASSERT_TRUE(PumpUntil([&] { return m_frame->GetActiveChild() == view->GetFrame(); }));
    EXPECT_TRUE(PumpUntil([&] { return run->GetLabel() == "&Run"; })) << run->GetLabel();

    // While the application is busy (a run under way), activation leaves
    // the caption alone.
    run->SetLabel("&Stop");
    App().BeginBusy();
    ASSERT_TRUE(testsupport::ClickNotebookTab(m_frame->GetNotebook(), m_view->GetFrame()));
    ASSERT_TRUE(PumpUntil([&] { return m_frame->GetActiveChild() == m_view->GetFrame(); }));
    ASSERT_TRUE(testsupport::ClickNotebookTab(m_frame->GetNotebook(), view->GetFrame()));
    ASSERT_TRUE(PumpUntil([&] { return m_frame->GetActiveChild() == view->GetFrame(); }));
    PumpFor(100);
    EXPECT_EQ(run->GetLabel(), "&Stop");
    App().EndBusy();
    run->SetLabel("&Run");
}

} // namespace
