// The Settings and Project Note pages of a project window as the user
// reaches them: Configuration > Easy Mode, Alt+F1 (File > New > Easy Data
// Capture Project), the tabs clicked; typing into the note; Edit > Copy,
// Cut and Paste; File > Export into a file chooser; File > Print's dialog
// and the printouts read back from a PDF; the second port's Enable; the
// data-block file's "..." and its editor button; the note's context menu.
#include "app/reports/DBsDoc.h"
#include "app/shell/GtkSupport.h"
#include "app/projects/capture/AnalCapDoc.h"
#include "app/projects/ui/NotePage.h"
#include "app/projects/capture/NotePageRules.h"
#include "app/projects/ui/SettingPage.h"
#include "app/projects/capture/SettingPageRules.h"
#include "app/model/DataBlockList.h"
#include "app/projects/ui/AnalCapDlg.h"
#include "app/projects/ui/AnalCapFormView.h"
#include "app/projects/ui/AnalCapSheet.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "common/XMorvenalEdit.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/SystemPrintDialog.h"
#include "support/TempFolder.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <wx/checkbox.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ChooseMenu;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file's text without its "Created On" line, which holds the time of
// the export.
std::string WithoutCreatedOn(std::string text)
{
    const size_t at = text.find("Created On : ");
    if (at == std::string::npos)
        return text;
    const size_t end = text.find_first_of("\r\n", at);
    text.erase(at, end - at);
    return text;
}

void WriteBlocks(const std::string& path)
{
    CDataBlockList blocks;
    blocks.AddEmpty(2);
    blocks.GetAt(0)->SetName("Setup");
    blocks.GetAt(0)->InsertBits("10100101", 8, 0);
    blocks.GetAt(1)->SetName("Bulk Out");
    blocks.GetAt(1)->InsertBits("11110000", 8, 0);
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    blocks.SerializeFile(ar);
    ar.Close();
}

class ProjectPagesWindow : public testsupport::CScriptedShellTest
{
protected:
    std::vector<CAnalCapDoc*> Projects() const
    {
        std::vector<CAnalCapDoc*> found;
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (auto* project = dynamic_cast<CAnalCapDoc*>(doc))
                found.push_back(project);
        return found;
    }

    // Easy Mode, then Alt+F1 with the main frame's focus: the new project's
    // view once its sheet is on screen.
    CAnalCapFormView* NewEasyProject()
    {
        if (!ChooseMenu(m_frame, {"Configuration", "Easy Mode"}))
            return nullptr;
        m_frame->Raise();
        m_frame->SetFocus();
        PumpFor(150);
        wxUIActionSimulator sim;
        sim.Char(WXK_F1, wxMOD_ALT);
        CAnalCapFormView* view = nullptr;
        PumpUntil([&] {
            const auto projects = Projects();
            view = projects.size() == 1 ? dynamic_cast<CAnalCapFormView*>(projects[0]->GetFirstView()) : nullptr;
            return view && view->GetSheet() && view->GetSheet()->IsShownOnScreen() &&
                   view->GetSheet()->GetPageCount() > 0;
        });
        PumpFor(300);
        return view;
    }

    // A real click on the tab of a page, found where the notebook says it is.
    bool ClickTab(CAnalCapSheet* sheet, capsheet::EPage kind)
    {
        const auto& kinds = sheet->GetPageKinds();
        const auto at = std::find(kinds.begin(), kinds.end(), kind);
        if (at == kinds.end())
            return false;
        const int index = static_cast<int>(at - kinds.begin());
        const wxSize size = sheet->GetSize();
        for (int y = 2; y < std::min(size.y, 60); y += 3)
            for (int x = 2; x < size.x; x += 4) {
                long flags = 0;
                if (sheet->HitTest(wxPoint(x, y), &flags) == index) {
                    testsupport::ClickAtScreen(sheet->ClientToScreen(wxPoint(x + 12, y + 4)));
                    return PumpUntil([&] { return sheet->GetActivePageKind() == kind; });
                }
            }
        return false;
    }

    // The settings page scrolls until the control is in its view, as the
    // user scrolls it.
    void Reveal(wxScrolledWindow* page, wxWindow* control)
    {
        int ppuX = 0;
        int ppuY = 0;
        page->GetScrollPixelsPerUnit(&ppuX, &ppuY);
        const wxPoint inPage = page->CalcUnscrolledPosition(
            page->ScreenToClient(control->GetScreenPosition()));
        page->Scroll(0, ppuY > 0 ? std::max(0, inPage.y - 10) / ppuY : 0);
        PumpFor(250);
        const wxRect shown = page->GetScreenRect();
        EXPECT_TRUE(shown.Contains(control->GetScreenRect().GetTopLeft()) &&
                    shown.Contains(control->GetScreenRect().GetBottomRight()))
            << "the control is not in the page's view";
    }

    // File > Export... named in the chooser, into a "notes" folder of the
    // home: the file's path once it is there.
    fs::path ExportNote(const std::string& name)
    {
        const fs::path folder = m_home->Root() / "notes";
        fs::create_directories(folder);
        const fs::path file = folder / name;
        testsupport::WhenFileChooserOpen(
            [folder, name](GtkWidget* chooser) { testsupport::AcceptName(chooser, folder.string(), name); });
        EXPECT_TRUE(ChooseMenu(m_frame, {"File", "Export..."}));
        PumpUntil([&] { return fs::exists(file); });
        return file;
    }

    template <class T>
    T* PageOf(CAnalCapFormView* view, capsheet::EPage kind)
    {
        return dynamic_cast<T*>(view->GetSheet()->GetPageWindow(kind));
    }
};

// The note: its tab clicked, keys typed, the project marked and the note
// stamped, the date and time shown again on the next visit; Edit > Cut and
// Paste; File > Export written byte for byte.
TEST_F(ProjectPagesWindow, TheNoteTakesKeysTheEditCommandsAndExport)
{
    CAnalCapFormView* view = NewEasyProject();
    ASSERT_NE(view, nullptr);
    CAnalCapDoc* doc = view->GetProject();
    CAnalCapSheet* sheet = view->GetSheet();
    EXPECT_EQ(sheet->GetPageText(sheet->GetPageCount() - 1), "Project Note");
    auto* note = PageOf<CAnalNotePage>(view, capsheet::PageNote);
    ASSERT_NE(note, nullptr);
    doc->GetSettings().m_creationTime = CTime(2024, 5, 6, 7, 8, 9);
    ASSERT_TRUE(ClickTab(sheet, capsheet::PageNote));
    EXPECT_EQ(note->GetDateEdit()->GetValue(), "May 06, 2024");
    EXPECT_EQ(note->GetTimeEdit()->GetValue(), "07:08:09");
    EXPECT_FALSE(doc->IsModified()) << "showing the page marks nothing";

    ClickControl(note->GetNoteEdit());
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == note->GetNoteEdit(); }));
    const time_t before = CTime::GetCurrentTime().GetTime();
    wxUIActionSimulator sim;
    sim.Char('a');
    ASSERT_TRUE(PumpUntil([&] { return doc->IsModified(); })) << "one key marks the project";
    sim.Text("bc def");
    ASSERT_TRUE(PumpUntil([&] { return doc->GetSettings().m_strProjectName == "abc def"; }))
        << doc->GetSettings().m_strProjectName.str();
    EXPECT_GE(doc->GetSettings().m_creationTime.GetTime(), before);
    EXPECT_EQ(note->GetDateEdit()->GetValue(), "May 06, 2024") << "the shown time waits for the next visit";
    ASSERT_TRUE(ClickTab(sheet, capsheet::PageSettings));
    ASSERT_TRUE(ClickTab(sheet, capsheet::PageNote));
    EXPECT_EQ(note->GetDateEdit()->GetValue(), wxString(notepage::DateText(doc->GetSettings().m_creationTime).c_str()));

    // Edit > Cut takes the selection away, Edit > Paste puts it back; Copy
    // leaves the note.
    note->GetNoteEdit()->SetFocus();
    note->GetNoteEdit()->SetSelection(0, 3);
    doc->Modify(false);
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Copy"}));
    PumpFor(200);
    EXPECT_EQ(note->GetNoteEdit()->GetValue(), "abc def");
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Cut"}));
    ASSERT_TRUE(PumpUntil([&] { return doc->GetSettings().m_strProjectName == " def"; }));
    EXPECT_TRUE(doc->IsModified());
    note->GetNoteEdit()->SetInsertionPointEnd();
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Paste"}));
    ASSERT_TRUE(PumpUntil([&] { return doc->GetSettings().m_strProjectName == " defabc"; }))
        << doc->GetSettings().m_strProjectName.str();

    // File > Export: the note's text file.
    const fs::path file = ExportNote("note.txt");
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(WithoutCreatedOn(ReadAll(file)),
              WithoutCreatedOn(notepage::NoteFileText(" defabc", CTime::GetCurrentTime()).str()));
}

// The note is kept in the program's 8-bit text: accents pasted with Edit >
// Paste are stored as single bytes and exported so, not as UTF-8.
TEST_F(ProjectPagesWindow, TheNoteKeepsPastedAccentsAsEightBitText)
{
    CAnalCapFormView* view = NewEasyProject();
    ASSERT_NE(view, nullptr);
    CAnalCapDoc* doc = view->GetProject();
    auto* note = PageOf<CAnalNotePage>(view, capsheet::PageNote);
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(ClickTab(view->GetSheet(), capsheet::PageNote));
    ClickControl(note->GetNoteEdit());
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == note->GetNoteEdit(); }));
    {
        wxClipboardLocker locker;
        ASSERT_FALSE(!locker);
        wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8("Grüße – 5 µs")));
    }
    const std::string eightBit = "Gr\xFC\xDF" "e \x96 5 \xB5s";
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Paste"}));
    ASSERT_TRUE(PumpUntil([&] { return doc->GetSettings().m_strProjectName.str() == eightBit; }))
        << doc->GetSettings().m_strProjectName.str();

    const fs::path file = ExportNote("accents.txt");
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(WithoutCreatedOn(ReadAll(file)),
              WithoutCreatedOn(notepage::NoteFileText(eightBit.c_str(), CTime::GetCurrentTime()).str()));
}

// File > Print on the note, through the system's print dialog: a long
// note's lines wrap and go on to a second page.
TEST_F(ProjectPagesWindow, TheNotePrintsWrappedOnAsManyPagesAsItTakes)
{
    CAnalCapFormView* view = NewEasyProject();
    ASSERT_NE(view, nullptr);
    auto* note = PageOf<CAnalNotePage>(view, capsheet::PageNote);
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(ClickTab(view->GetSheet(), capsheet::PageNote));
    std::string text = "first " + std::string(200, 'w') + " last of the long line\n";
    for (int i = 1; i <= 80; ++i)
        text += "line " + std::to_string(i) + "\n";
    text += "the very end";
    note->GetNoteEdit()->ChangeValue(text);

    testsupport::TempFolder out;
    const std::string pdf = out.Path("note.pdf");
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog(
        [&] { ASSERT_TRUE(testsupport::ClickMenuPath(m_frame, {"File", "Print..."})); }, pdf));
    const testsupport::SPrintedPages printed = testsupport::ReadPrintedPages(pdf);
    EXPECT_GE(printed.pages, 2);
    const std::string first = testsupport::pdfText(pdf, 1, 1);
    EXPECT_NE(first.find("Notes on Ostrelva Suite"), std::string::npos) << first;
    EXPECT_NE(first.find("Date :"), std::string::npos);
    EXPECT_NE(first.find("last of the long line"), std::string::npos) << "the long line wraps onto the page";
    EXPECT_NE(first.find("line 1\n"), std::string::npos);
    const std::string all = testsupport::pdfText(pdf);
    EXPECT_NE(all.find("line 80"), std::string::npos);
    EXPECT_NE(all.find("the very end"), std::string::npos) << "nothing is lost past the first page";
}

// File > Print on the capture window as the user has it: on the Project
// Note tab the note prints itself through the system's print dialog, once,
// into the PDF file chosen there with the file printer; no dialog is left
// open and the main window keeps its title. Print Preview is not offered
// on the note (only the exerciser page shows its pages).
TEST_F(ProjectPagesWindow, FilePrintOfTheNoteWritesTheFileChosenInThePrintDialog)
{
    CAnalCapFormView* view = NewEasyProject();
    ASSERT_NE(view, nullptr);
    auto* note = PageOf<CAnalNotePage>(view, capsheet::PageNote);
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(ClickTab(view->GetSheet(), capsheet::PageNote));
    note->GetNoteEdit()->ChangeValue("measured on the second hub\nport 4 only");
    EXPECT_FALSE(ChooseMenu(m_frame, {"File", "Print Preview"}));

    const wxString title = m_frame->GetTitle();
    const fs::path pdf = m_home->Root() / "note.pdf";
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog(
        [&] { ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Print..."})); }, pdf));
    const testsupport::SPrintedPages pages = testsupport::ReadPrintedPages(pdf);
    ASSERT_EQ(pages.pages, 1);
    // The heading and the note's lines at the top of the page, nothing
    // below them.
    EXPECT_GT(pages.Page(1).DarkShare(0, 0.25), 0.001);
    EXPECT_EQ(pages.Page(1).DarkShare(0.4, 1), 0);
    const std::string printed = pages.Text();
    EXPECT_NE(printed.find("Notes on Ostrelva Suite"), std::string::npos) << printed;
    EXPECT_NE(printed.find("measured on the second hub"), std::string::npos) << printed;
    EXPECT_NE(printed.find("port 4 only"), std::string::npos) << printed;
    EXPECT_FALSE(testsupport::SystemPrintDialogShown(false)) << "a print dialog was left open";
    EXPECT_EQ(m_frame->GetTitle(), title);
}

// The settings: showing the page marks nothing; Enable of the second port
// tells the board and the window lowers its sample count; "..." takes a
// data-block file that the trigger page then offers; the editor button
// asks the data-block editor; Export and Print.
TEST_F(ProjectPagesWindow, TheSettingsPageReachesTheBoardTheWindowAndItsFiles)
{
    CAnalCapFormView* view = NewEasyProject();
    ASSERT_NE(view, nullptr);
    CAnalCapDoc* doc = view->GetProject();
    CAnalCapSettings& settings = doc->GetSettings();
    CAnalCapSheet* sheet = view->GetSheet();
    auto* page = PageOf<CAnalSettingPage>(view, capsheet::PageSettings);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(ClickTab(sheet, capsheet::PageNote));
    ASSERT_TRUE(ClickTab(sheet, capsheet::PageSettings));
    EXPECT_FALSE(doc->IsModified()) << "showing the page marks nothing";

    // Second port: the board learns it, and the window's sample count
    // follows the memory then left.
    auto& hardware = COstrelvaApp::Get()->GetAnalyzerHardware();
    settings.m_dwSampleCount = 0xFFFFFFF0u;
    auto* enable = dynamic_cast<wxCheckBox*>(page->FindWindow(CAnalSettingPage::ID_SECOND_PORT));
    ASSERT_NE(enable, nullptr);
    Reveal(page, enable);
    ClickControl(enable);
    ASSERT_TRUE(PumpUntil([&] { return settings.m_bSecondPort == 1; }));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_LT(settings.m_dwSampleCount, 0xFFFFFFF0u);
    EXPECT_EQ(static_cast<int>(settings.m_dwSampleCount), hardware.GetKeptSampleMemorySize());
    auto* samples = view->GetPanel()->ControlText(CAnalCapFormPanel::ID_SAMPLES);
    ASSERT_NE(samples, nullptr);
    EXPECT_EQ(samples->GetValue(), wxString::Format("%u", static_cast<unsigned>(settings.m_dwSampleCount)))
        << "the window heard of the memory change";

    // "...": the chosen file becomes the project's data blocks, and the
    // trigger page's pattern box offers them.
    testsupport::TempFolder folder;
    const std::string blocks = folder.Path("Blocks.dat");
    WriteBlocks(blocks);
    auto* browse = dynamic_cast<wxButton*>(page->FindWindow(CAnalSettingPage::ID_DATA_BLOCK_BROWSE));
    ASSERT_NE(browse, nullptr);
    Reveal(page, browse);
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, blocks); });
    ClickControl(browse);
    ASSERT_TRUE(PumpUntil([&] { return settings.m_strDataBlockFile == blocks.c_str(); }))
        << settings.m_strDataBlockFile.str();
    EXPECT_EQ(settings.m_dataBlocks.GetBlockName(1), "Bulk Out");
    auto* trigger = PageOf<CAnalCapDlg>(view, capsheet::PageTrigger);
    ASSERT_NE(trigger, nullptr);
    auto* box = dynamic_cast<CXMorvenalComboBox*>(trigger->FindWindow(capturepage::idPatternBox));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetCount(), 2u) << "the trigger page reloaded its data blocks";

    // The editor button opens the file in the data blocks editor; the
    // project's tab brings the project back.
    auto* open = dynamic_cast<wxBitmapButton*>(page->FindWindow(CAnalSettingPage::ID_DATA_BLOCK_OPEN));
    ASSERT_NE(open, nullptr);
    const size_t told = boxes->Count();
    Reveal(page, open);
    ClickControl(open);
    CDBsDoc* editor = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (auto* blocksDoc = dynamic_cast<CDBsDoc*>(doc); blocksDoc && blocksDoc->GetFilename() == wxString::FromUTF8(blocks))
                editor = blocksDoc;
        return editor != nullptr;
    })) << "no editor on " << blocks;
    EXPECT_EQ(boxes->Count(), told) << boxes->Last().text;
    ASSERT_TRUE(testsupport::ClickNotebookTab(m_frame->GetNotebook(), view->GetFrame()));
    ASSERT_TRUE(
        PumpUntil([&] { return m_app->GetDocManager()->GetCurrentDocument() == view->GetDocument(); }));

    // File > Export writes the settings' text file.
    const fs::path file = m_home->Root() / "settings.txt";
    testsupport::WhenFileChooserOpen(
        [&](GtkWidget* chooser) { testsupport::AcceptName(chooser, m_home->Root().string(), "settings.txt"); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Export..."}));
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(file); }));
    const std::string written = ReadAll(file);
    EXPECT_EQ(WithoutCreatedOn(written),
              WithoutCreatedOn(settingpage::SettingsText(settings, CTime::GetCurrentTime()).str()));
    EXPECT_NE(written.find("Second Port Enabled And Store =  "), std::string::npos);

    // File > Print, through the system's print dialog: the page names the
    // settings.
    const std::string pdf = folder.Path("settings.pdf");
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog(
        [&] { ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Print..."})); }, pdf));
    EXPECT_EQ(testsupport::ReadPrintedPages(pdf).pages, 1);
    const std::string text = testsupport::pdfText(pdf);
    for (const char* expected : {"Exerciser Settings", "Ostrelva Exerciser", "Loop Counter : Infinite",
                                 "Second Port Enabled And Store", "External Trigger Bit 0 : Masked",
                                 "Data Block File :"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

} // namespace

namespace {

// A right click in the note opens its menu; Select All chosen by its key
// selects the whole note.
TEST_F(ProjectPagesWindow, TheNotesContextMenu)
{
    CAnalCapFormView* view = NewEasyProject();
    ASSERT_NE(view, nullptr);
    auto* note = PageOf<CAnalNotePage>(view, capsheet::PageNote);
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(ClickTab(view->GetSheet(), capsheet::PageNote));
    note->GetNoteEdit()->ChangeValue("some words of a note");
    note->GetNoteEdit()->SetInsertionPoint(0);
    std::vector<wxString> labels;
    const wxPoint inNote = note->ScreenToClient(note->GetNoteEdit()->GetScreenRect().GetPosition() + wxPoint(30, 20));
    testsupport::UseDropDownMenu(
        note, inNote,
        [&](wxMenu* menu) -> std::vector<int> {
            if (!menu)
                return {};
            for (wxMenuItem* item : menu->GetMenuItems())
                labels.push_back(item->GetItemLabel());
            return {'s'};
        },
        wxMOUSE_BTN_RIGHT);
    EXPECT_EQ(labels, (std::vector<wxString>{"&Undo", "&Cut", "C&opy", "&Paste", "&Select All"}));
    long from = 0;
    long to = 0;
    note->GetNoteEdit()->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, note->GetNoteEdit()->GetLastPosition());
}

} // namespace
