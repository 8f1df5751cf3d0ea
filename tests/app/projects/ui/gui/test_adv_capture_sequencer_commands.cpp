// The advanced capture window's Edit, Print and Export commands on its
// Sequencer tab, and its Timing Analyzer tab, as the user reaches them:
// Advance Mode, Alt+F9, a real click on the tab, Ctrl+C and Edit > Paste,
// File > Print to a PDF file, File > Export; on the Timing Analyzer tab
// real clicks on the analyzer choice.
#include "app/projects/AnalAdvCapDoc.h"
#include "app/sequencer/AnalSeqPage.h"
#include "app/sequencer/AnalTAPage.h"
#include "app/sequencer/SeqTextCtrl.h"
#include "app/projects/ui/AnalAdvCapFormView.h"
#include "app/projects/ui/AnalAdvCapSheet.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "platform/Clipboard.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/SystemPrintDialog.h"
#include "support/TempFolder.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace {

using testsupport::ChooseMenu;
using testsupport::PumpFor;
using testsupport::PumpUntil;

// Drives the advanced capture window with simulated keys, clicks and menu choices, then checks the
// project's settings, the screen, the clipboard and the written files. Each test starts with
// OpenNewProject and moves to its page with ClickTab. The Sequencer test then depends on order:
// the click sets the current state, copy takes it, and paste adds the state that the printed and
// exported text must show.
class AdvCaptureCommands : public testsupport::CScriptedShellTest
{
protected:
    // Advance Mode, then Alt+F9; the new project's view once on screen.
    CAnalAdvCapFormView* OpenNewProject()
    {
        if (!ChooseMenu(m_frame, {"Configuration", "Advance Mode"}))
            return nullptr;
        // The simulated key goes to whichever window holds the focus, so the frame is raised and
        // focused, and given time to settle, before Alt+F9 is sent.
        m_frame->Raise();
        m_frame->SetFocus();
        PumpFor(150);
        wxUIActionSimulator sim;
        sim.Char(WXK_F9, wxMOD_ALT);
        CAnalAdvCapFormView* view = nullptr;
        // The view is looked up afresh on every pass because the document appears some time after
        // the key. The result of the wait is not tested here; a null view tells the caller that no
        // project window was found.
        PumpUntil([&] {
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                if (auto* project = dynamic_cast<CAnalAdvCapDoc*>(doc))
                    view = dynamic_cast<CAnalAdvCapFormView*>(project->GetFirstView());
            // Being shown is not enough: a client height above 100 pixels means the panel has been
            // laid out, so positions taken from it can be clicked.
            return view && view->GetPanel() && view->GetPanel()->IsShownOnScreen() &&
                   view->GetPanel()->GetClientSize().y > 100;
        });
        PumpFor(300);
        return view;
    }

    // A real click on the sheet's tab of a page kind.
    bool ClickTab(CAnalAdvCapSheet* sheet, advcapsheet::EPage kind)
    {
        // The notebook index is not the page kind, since kinds can be absent from the sheet; it
        // has to be looked up through the page window.
        const int index = sheet->FindPage(sheet->GetPageWindow(kind));
        if (index < 0)
            return false;
        // The tab row lies above the pages: the first point there that the
        // notebook finds on the tab.
        const int rowBottom = sheet->GetPage(0)->GetPosition().y;
        // The max keeps at least the row y = 4 in the search when the first page reports its top
        // at 0. With a top of 30, rows 4, 8 and so on up to 28 are tried.
        for (int y = 4; y < std::max(rowBottom, 8); y += 4)
            for (int x = 4; x < sheet->GetClientSize().x; x += 6)
                if (sheet->HitTest(wxPoint(x, y)) == index) {
                    // The first hit lies near the tab's upper left edge, so the click goes 10
                    // pixels right and 4 down, further inside the tab.
                    testsupport::ClickAtScreen(sheet->ClientToScreen(wxPoint(x + 10, y + 4)));
                    PumpFor(300);
                    return sheet->GetSelection() == index;
                }
        return false;
    }

    // Sends the key to the focused control, so a caller must first click where it should go; the
    // pump afterwards lets its handler run.
    void Key(int key, int modifiers = wxMOD_NONE)
    {
        wxUIActionSimulator sim;
        sim.Char(key, modifiers);
        PumpFor(200);
    }
};

// Counts the dark blue pixels where the first occurrence of the name is drawn, in a box one text
// line high and four wide. A result of 0 means that the name is missing from the text or is not
// drawn in that colour.
int NamePixels(CSeqTextCtrl* editor, const char* name)
{
    const int at = editor->GetModelText().Find(name);
    if (at < 0)
        return 0;
    // The count is read from the screen, so the line must be scrolled into view and repainted
    // before its position is taken.
    editor->EnsureVisible(editor->LineFromPosition(editor->ToPosition(at)));
    editor->Refresh();
    PumpFor(200);
    const wxPoint p = editor->ClientToScreen(editor->PointOfOffset(at));
    const int line = editor->TextHeight(0);
    const wxImage image = testsupport::CaptureScreen(wxRect(p, wxSize(line * 4, line)));
    const unsigned char* px = image.GetData();
    int count = 0;
    // Each channel may differ by 30 from (0, 0, 128), which admits smoothed glyph edges: (20, 10,
    // 150) counts, while (0, 0, 160) is off by 32 in blue and does not.
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, px += 3)
        if (std::abs(px[0] - 0) <= 30 && std::abs(px[1] - 0) <= 30 && std::abs(px[2] - 128) <= 30)
            ++count;
    return count;
}

} // namespace

TEST_F(AdvCaptureCommands, SequencerTabCopiesPastesPrintsAndExports)
{
    CAnalAdvCapFormView* view = OpenNewProject();
    ASSERT_NE(view, nullptr) << "Alt+F9 opened no advanced capture window";
    CAnalAdvCapSheet* sheet = view->GetSheet();
    ASSERT_TRUE(ClickTab(sheet, advcapsheet::PageSequencer));
    auto* page = dynamic_cast<CAnalSeqPage*>(sheet->GetPageWindow(advcapsheet::PageSequencer));
    ASSERT_NE(page, nullptr);
    CSeqTextCtrl* editor = page->GetEditor();
    ASSERT_TRUE(PumpUntil([&] { return editor->IsShownOnScreen() && editor->GetLength() > 0; }));
    // A reference to the project's own sequencer, so the later state counts show what the paste
    // did to the project and not just to the text.
    CSequencer& sequencer = view->GetProject()->GetSettings().m_sequencer;
    ASSERT_EQ(sequencer.GetStateCount(), 2);

    // State1 (it sets the trigger) under the caret, copied with Ctrl+C.
    const int otherwise = editor->GetModelText().Find("Otherwise", editor->GetModelText().Find("State1 {"));
    // The search for "Otherwise" begins at "State1 {", so one belonging to State0 cannot be
    // picked.
    ASSERT_GT(otherwise, 0);
    // Two characters into the word and half a line down, so the click lands within the text and
    // not on its border.
    const wxPoint at = editor->ClientToScreen(editor->PointOfOffset(otherwise + 2) + wxPoint(2, editor->TextHeight(0) / 2));
    testsupport::ClickAtScreen(at);
    PumpFor(200);
    ASSERT_EQ(page->GetLogic().GetCurrentState(), 1);
    Key('c', wxMOD_CONTROL);
    ASSERT_TRUE(platform::GetClipboard().HasFormat("Sequencer Page"));
    // The baseline for the same count after the paste: blue pixels found then must come from the
    // new state.
    EXPECT_EQ(NamePixels(editor, "State2"), 0);

    // Edit > Paste: State2 with State1's actions, drawn.
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Paste"}));
    PumpFor(200);
    // The copy of state 1 is appended and renumbered: two states become three, and the new one
    // carries number 2 but keeps the trigger action.
    ASSERT_EQ(sequencer.GetStateCount(), 3);
    EXPECT_EQ(sequencer.GetState(2)->GetNumber(), 2);
    EXPECT_NE(sequencer.GetState(2)->GetAction(CSeqState::SetTrigger), 0u);
    EXPECT_GT(NamePixels(editor, "State2"), 20);
    EXPECT_TRUE(view->GetProject()->IsModified());
    testsupport::SaveWindowCapture(view->GetPanel(), "adv-capture-sequencer-pasted.png");

    // File > Print, through the system's print dialog: the text on a PDF
    // page, from its top down.
    testsupport::TempFolder folder;
    const std::string pdf = folder.Path("sequencer.pdf");
    // A failed ASSERT inside the lambda leaves only the lambda; the outer one ends the test if
    // printing fails.
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog(
        [&] { ASSERT_TRUE(testsupport::ClickMenuPath(m_frame, {"File", "Print..."})); }, pdf));
    const testsupport::SPrintedPages pages = testsupport::ReadPrintedPages(pdf);
    ASSERT_EQ(pages.pages, 1);
    EXPECT_GT(pages.Page(1).DarkShare(0, 0.3), 0.002);
    const std::string printed = pages.Text();
    EXPECT_NE(printed.find("Ostrelva Software - Sequencer"), std::string::npos) << printed;
    EXPECT_NE(printed.find("State2 {"), std::string::npos) << printed;

    // File > Export: the text file chosen.
    testsupport::WhenFileChooserOpen(
        [&](GtkWidget* chooser) { testsupport::AcceptName(chooser, folder.Root(), "sequencer.txt"); });
    // The chooser's answer is registered before the command is chosen, because the command is what
    // opens the chooser.
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Export..."}));
    const std::string path = folder.Path("sequencer.txt");
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(path); }));
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // With a start position of 0, rfind can match only at the beginning, so this is a prefix test;
    // the binary read keeps the "\r\n" as written.
    EXPECT_EQ(bytes.str().rfind("Tarvenel  -  Ostrelva Software  Text File For Sequencer. : \r\n", 0), 0u);
    EXPECT_NE(bytes.str().find("  State2 {"), std::string::npos);
}

TEST_F(AdvCaptureCommands, TimingAnalyzerTabChoosesTheAnalyzers)
{
    CAnalAdvCapFormView* view = OpenNewProject();
    ASSERT_NE(view, nullptr);
    CAnalAdvCapSheet* sheet = view->GetSheet();
    ASSERT_TRUE(sheet->HasPage(advcapsheet::PageTimingAnalyzer));
    ASSERT_TRUE(ClickTab(sheet, advcapsheet::PageTimingAnalyzer));
    auto* page = dynamic_cast<CAnalTAPage*>(sheet->GetPageWindow(advcapsheet::PageTimingAnalyzer));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(sheet->GetPageText(static_cast<size_t>(sheet->FindPage(page))), "Timing Analyzer");
    // Held by reference, so the waits below see the changes the page's controls make.
    CAnalPrjSettings& settings = view->GetProject()->GetSettings();
    auto* output = view->GetPanel()->FindWindow(CAnalAdvCapFormPanel::ID_OUTPUT_FILE);
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(output->IsEnabled());
    // Two output fields are involved: the window's own for the protocol analyzer, and the page's
    // for the timing analyzer. A new project starts with only the first enabled.
    EXPECT_FALSE(page->GetControl(CAnalTAPage::idOutputFile)->IsEnabled());

    testsupport::ClickControl(page->GetControl(CAnalTAPage::idTiming));
    // Only this flag is waited for; the checks that follow expect the rest of the click's effects
    // to be in place by then.
    ASSERT_TRUE(PumpUntil([&] { return settings.m_bTimingAnalyzer == 1; }));
    EXPECT_EQ(settings.m_bProtocolAnalyzer, 0u);
    EXPECT_FALSE(output->IsEnabled());  // the window's protocol analyzer output
    EXPECT_TRUE(page->GetControl(CAnalTAPage::idOutputFile)->IsEnabled());
    testsupport::ClickControl(page->GetControl(CAnalTAPage::idPatternTrigger));
    ASSERT_TRUE(PumpUntil([&] { return settings.m_dwTimingOption == 1; }));
    EXPECT_TRUE(page->GetControl(CAnalTAPage::idFullDPlus)->IsEnabled());

    testsupport::ClickControl(page->GetControl(CAnalTAPage::idProtocol));
    ASSERT_TRUE(PumpUntil([&] { return settings.m_bProtocolAnalyzer == 1; }));
    EXPECT_EQ(settings.m_bTimingAnalyzer, 0u);
    // Going back to the protocol analyzer must disable the pattern controls too, although the
    // pattern trigger was chosen just before; the id is printed to name the control that fails.
    for (int id : {CAnalTAPage::idOutputFile, CAnalTAPage::idBrowse, CAnalTAPage::idFullDPlus, CAnalTAPage::idRcv,
                   CAnalTAPage::idHighDPlus, CAnalTAPage::idHighDMinus, CAnalTAPage::idPatternTrigger})
        EXPECT_FALSE(page->GetControl(id)->IsEnabled()) << id;
    EXPECT_TRUE(output->IsEnabled());
    EXPECT_TRUE(view->GetProject()->IsModified());
    testsupport::SaveWindowCapture(view->GetPanel(), "adv-capture-timing-analyzer.png");
}
