// The settings, note, packet and exerciser program pages in a custom
// project's window, as the user reaches them: File > Open of a .cpr written
// here, real clicks on the tabs, the settings page's controls as the
// template's components leave them, a typed note saved with File > Save and
// opened again, File > Print and File > Export from the window, and the
// program page's transfer button adding a CONTROL transfer, taken back by
// Edit > Undo, File > Import Program From .SMP File and File > Print
// Preview on that page; the window's tab shows the document's title.
#include "app/shell/GtkSupport.h"
#include "app/projects/capture/CustomPrjDoc.h"
#include "app/exerciser/ExrEditHistory.h"
#include "app/projects/ui/NotePage.h"
#include "app/projects/ui/SettingPage.h"
#include "app/projects/capture/SettingPageRules.h"
#include "app/model/USBTransfer.h"
#include "app/projects/ui/CustomPrjFormView.h"
#include "app/projects/ui/CustomPrjSheet.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/projects/ui/PacketsPage.h"
#include "app/exerciser/ui/AnalExrSplitsPage.h"
#include "app/exerciser/ui/ExrProgramPane.h"
#include "common/XMorvenalEdit.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/SystemPrintDialog.h"
#include "support/ScriptedTraceFile.h"
#include "support/TempFolder.h"
#include "support/TestHosts.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>
#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/print.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace {

namespace fs = std::filesystem;
using namespace customprj;
using testsupport::ChooseMenu;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;

std::string CustomPagesReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class CustomProjectPages : public testsupport::CScriptedShellTest
{
protected:
    // A project file of the kind whose template selects the components.
    fs::path WriteProject(const char* name, const std::vector<BYTE>& selected, DWORD kind = 0)
    {
        const fs::path file = m_home->Root() / name;
        CCustomPrjDoc doc;
        CCustomPrjTemplateInfo& info = doc.GetData().GetTemplateInfo();
        info.SetName("Pages");
        info.SetProjectKind(kind);
        const std::vector<BYTE> ids{0, 1, 2, 3, 4, 5, 6, 7};
        std::vector<BYTE> states;
        for (BYTE id : ids)
            states.push_back(std::find(selected.begin(), selected.end(), id) != selected.end() ? 1 : 2);
        info.AddComponentIds(ids);
        info.AddComponentStates(states);
        CAnalPrjSettings* settings = doc.GetData().GetSettings();
        settings->m_dwProjectWord = 0;
        // The second port on and the loop counted: what the enabled
        // controls show is the settings'.
        settings->m_bSecondPort = 1;
        settings->m_dwLoopCounter = 5;
        EXPECT_TRUE(doc.OnSaveDocument(file.c_str()));
        return file;
    }

    std::vector<CCustomPrjDoc*> Projects() const
    {
        std::vector<CCustomPrjDoc*> found;
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (auto* project = dynamic_cast<CCustomPrjDoc*>(doc))
                found.push_back(project);
        return found;
    }

    CCustomPrjFormView* OpenWithFileOpen(const fs::path& file)
    {
        testsupport::WhenFileChooserOpen([file](GtkWidget* chooser) { testsupport::AcceptFile(chooser, file.string()); });
        EXPECT_TRUE(ChooseMenu(m_frame, {"File", "Open..."}));
        CCustomPrjFormView* view = nullptr;
        PumpUntil([&] {
            const auto projects = Projects();
            view = projects.size() == 1 ? dynamic_cast<CCustomPrjFormView*>(projects[0]->GetFirstView()) : nullptr;
            return view && view->GetPanel() && view->GetPanel()->IsShownOnScreen() &&
                   view->GetPanel()->GetClientSize().y > 100;
        });
        PumpFor(300);
        return view;
    }

    // The project's window closed as its close button does.
    bool CloseProject(CCustomPrjFormView* view)
    {
        if (!view || !view->GetFrame())
            return false;
        view->GetFrame()->Close();
        return PumpUntil([&] { return Projects().empty(); });
    }

    // A real click on the sheet's tab of a page kind.
    bool ClickTab(CCustomPrjSheet* sheet, EPage kind)
    {
        const int index = sheet->FindPage(sheet->GetPageWindow(kind));
        if (index < 0)
            return false;
        const int rowBottom = sheet->GetPage(0)->GetPosition().y;
        for (int y = 4; y < std::max(rowBottom, 8); y += 4)
            for (int x = 4; x < sheet->GetClientSize().x; x += 6)
                if (sheet->HitTest(wxPoint(x, y)) == index) {
                    testsupport::ClickAtScreen(sheet->ClientToScreen(wxPoint(x + 10, y + 4)));
                    return PumpUntil([&] { return sheet->GetSelection() == index; });
                }
        return false;
    }

    std::vector<wxString> Tabs(CCustomPrjSheet* sheet)
    {
        std::vector<wxString> tabs;
        for (size_t i = 0; i < sheet->GetPageCount(); ++i)
            tabs.push_back(sheet->GetPageText(i));
        return tabs;
    }

    template <class T>
    T* PageOf(CCustomPrjFormView* view, EPage kind)
    {
        return dynamic_cast<T*>(view->GetSheet()->GetPageWindow(kind));
    }
};

// Per template: the tabs in the sheet's order, and on the Settings tab the
// exerciser, second-port, external trigger and output-trigger controls as
// its components leave them. Showing the pages marks nothing.
TEST_F(CustomProjectPages, EachTemplateGetsItsPagesAndItsSettingsControls)
{
    const struct
    {
        const char* name;
        std::vector<BYTE> components;
        std::vector<wxString> tabs;
        bool exerciser;
        bool capture;
        bool outputTrigger;
    } cases[] = {
        {"advanced.cpr",
         {0, 2, 5},
         {"Packet", "Sequencer", "Exerciser Program", "Settings", "Project Note"},
         true,
         true,
         false},
        {"easy.cpr", {1, 5}, {"Data Capture and Trigger", "Settings", "Project Note"}, false, true, true},
        {"timing.cpr", {4}, {"Timing Analyzer", "Settings"}, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCustomPrjFormView* view = OpenWithFileOpen(WriteProject(c.name, c.components));
        ASSERT_NE(view, nullptr) << (boxes->Count() ? boxes->Last().text : "no window");
        CCustomPrjSheet* sheet = view->GetSheet();
        EXPECT_EQ(Tabs(sheet), c.tabs);
        auto* page = PageOf<CAnalSettingPage>(view, PageSettings);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(ClickTab(sheet, PageSettings));
        auto control = [&](int id) { return page->FindWindow(id); };
        EXPECT_EQ(control(CAnalSettingPage::ID_LOOP_INFINITE)->IsEnabled(), c.exerciser);
        EXPECT_EQ(control(CAnalSettingPage::ID_LOOP_FIELD)->IsEnabled(), c.exerciser);
        EXPECT_EQ(control(CAnalSettingPage::ID_KEEP_ALIVE)->IsEnabled(), c.exerciser);
        EXPECT_EQ(control(CAnalSettingPage::ID_SECOND_PORT)->IsEnabled(), c.capture);
        EXPECT_EQ(control(CAnalSettingPage::ID_STORE)->IsEnabled(), c.capture);
        EXPECT_EQ(control(CAnalSettingPage::ID_OUTPUT_TRIGGER)->IsShown(), c.outputTrigger);
        EXPECT_EQ(control(CAnalSettingPage::ID_OUTPUT_TRIGGER)->IsEnabled(), c.capture);
        if (!c.capture) {
            EXPECT_FALSE(control(CAnalSettingPage::ID_BIT0)->IsEnabled());
        }
        EXPECT_FALSE(view->GetProject()->IsModified());
        testsupport::SaveWindowCapture(view->GetPanel(), (std::string("custom-settings-") + c.name + ".png").c_str());
        ASSERT_TRUE(CloseProject(view));
    }
}

// A note typed into the Project Note tab is saved with File > Save and is
// there again when the file is opened again, with its time.
TEST_F(CustomProjectPages, ATypedNoteIsSavedAndOpenedAgain)
{
    const fs::path file = WriteProject("note.cpr", {1, 5});
    CCustomPrjFormView* view = OpenWithFileOpen(file);
    ASSERT_NE(view, nullptr);
    auto* note = PageOf<CAnalNotePage>(view, PageNote);
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(ClickTab(view->GetSheet(), PageNote));
    ClickControl(note->GetNoteEdit());
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == note->GetNoteEdit(); }));
    const time_t before = CTime::GetCurrentTime().GetTime();
    wxUIActionSimulator sim;
    sim.Text("bench 7");
    CAnalPrjSettings* settings = view->GetProject()->GetData().GetSettings();
    ASSERT_TRUE(PumpUntil([&] { return settings->m_strProjectName == "bench 7"; }))
        << settings->m_strProjectName.str();
    EXPECT_TRUE(view->GetProject()->IsModified());
    const time_t stamped = settings->m_creationTime.GetTime();
    EXPECT_GE(stamped, before);

    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Save"}));
    ASSERT_TRUE(PumpUntil([&] { return !view->GetProject()->IsModified(); }));
    ASSERT_TRUE(CloseProject(view));

    view = OpenWithFileOpen(file);
    ASSERT_NE(view, nullptr);
    note = PageOf<CAnalNotePage>(view, PageNote);
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(ClickTab(view->GetSheet(), PageNote));
    EXPECT_EQ(note->GetNoteEdit()->GetValue(), "bench 7");
    EXPECT_EQ(view->GetProject()->GetData().GetSettings()->m_creationTime.GetTime(), stamped);
    EXPECT_FALSE(view->GetProject()->IsModified());
}

// File > Export writes the active page: the settings as their text file,
// the packet patterns as theirs; File > Print on the Settings tab prints
// the page's text through the system's print dialog.
// Edit > Copy is off on the settings and on for the note.
TEST_F(CustomProjectPages, PrintExportAndEditGoToTheActivePage)
{
    CCustomPrjFormView* view = OpenWithFileOpen(WriteProject("commands.cpr", {0, 5}));
    ASSERT_NE(view, nullptr);
    CCustomPrjSheet* sheet = view->GetSheet();
    ASSERT_TRUE(ClickTab(sheet, PageSettings));
    EXPECT_FALSE(ChooseMenu(m_frame, {"Edit", "Copy"}));

    testsupport::TempFolder folder;
    testsupport::WhenFileChooserOpen(
        [&](GtkWidget* chooser) { testsupport::AcceptName(chooser, folder.Root(), "settings.txt"); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Export..."}));
    const std::string settingsFile = folder.Path("settings.txt");
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(settingsFile) && fs::file_size(settingsFile) > 0; }));
    const std::string settingsText = CustomPagesReadAll(settingsFile);
    EXPECT_EQ(settingsText.rfind("Tarvenel  -  Ostrelva Software  Text File For Exerciser Settings : \r\n", 0), 0u)
        << settingsText;
    EXPECT_NE(settingsText.find("\tLoop Counter : 5\r"), std::string::npos) << settingsText;
    EXPECT_NE(settingsText.find("Second Port Enabled And Store ="), std::string::npos) << settingsText;

    const std::string pdf = folder.Path("settings.pdf");
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog(
        [&] { ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Print..."})); }, pdf));
    EXPECT_EQ(testsupport::ReadPrintedPages(pdf).pages, 1);
    const std::string printed = testsupport::pdfText(pdf);
    EXPECT_NE(printed.find("Loop Counter : 5"), std::string::npos) << printed;

    ASSERT_TRUE(ClickTab(sheet, PagePacket));
    testsupport::WhenFileChooserOpen(
        [&](GtkWidget* chooser) { testsupport::AcceptName(chooser, folder.Root(), "packets.txt"); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Export..."}));
    const std::string packetsFile = folder.Path("packets.txt");
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(packetsFile) && fs::file_size(packetsFile) > 0; }));

    ASSERT_TRUE(ClickTab(sheet, PageNote));
    auto* note = PageOf<CAnalNotePage>(view, PageNote);
    note->GetNoteEdit()->ChangeValue("copied words");
    note->GetNoteEdit()->SetFocus();
    note->GetNoteEdit()->SetSelection(0, 6);
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Cut"}));
    ASSERT_TRUE(PumpUntil([&] { return note->GetNoteEdit()->GetValue() == " words"; }))
        << note->GetNoteEdit()->GetValue();
    EXPECT_TRUE(view->GetProject()->IsModified());
}

// File > Print on every tab of a custom project's window: a tab whose page
// prints gives it through the system's print dialog (the PDF read back,
// its pages drawn on and written); on the others, the easy capture's "Data
// Capture and Trigger" and an exerciser program without transfers among
// them, the entry is greyed and Ctrl+P opens no print dialog.
class CustomProjectPrint : public CustomProjectPages
{
protected:
    void PrintEveryTab(const char* name, const std::vector<BYTE>& components)
    {
        const struct
        {
            EPage kind;
            bool prints;
        } pages[] = {
            {PageEasyCapture, false}, {PagePacket, true}, {PageSequencer, true},
            {PageUsb2ExerciserProgram, false}, {PageSettings, true}, {PageNote, true},
        };
        testsupport::TempFolder folder;
        CCustomPrjFormView* view = OpenWithFileOpen(WriteProject(name, components));
        ASSERT_NE(view, nullptr);
        CCustomPrjSheet* sheet = view->GetSheet();
        size_t tried = 0;
        for (const auto& page : pages) {
            if (!sheet->GetPageWindow(page.kind))
                continue;
            ++tried;
            ASSERT_TRUE(ClickTab(sheet, page.kind));
            const std::string tab(sheet->GetPageText(sheet->GetSelection()).utf8_str());
            SCOPED_TRACE(tab);
            if (page.prints) {
                const std::string pdf = folder.Path("page-" + std::to_string(page.kind) + ".pdf");
                ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog(
                    [&] { ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Print..."})) << "greyed"; }, pdf));
                const testsupport::SPrintedPages printed = testsupport::ReadPrintedPages(pdf);
                EXPECT_GE(printed.pages, 1);
                EXPECT_NE(printed.Text().find_first_not_of(" \t\r\n\f"), std::string::npos) << "no text printed";
                continue;
            }
            wxMenuItem* item = testsupport::FindMenuPath(m_frame->GetMenuBar(), {"File", "Print..."});
            ASSERT_NE(item, nullptr) << "the window has File > Print";
            EXPECT_FALSE(ChooseMenu(m_frame, {"File", "Print..."})) << "File > Print is not greyed";
            EXPECT_FALSE(item->IsEnabled());
            EXPECT_TRUE(testsupport::NoSystemPrintDialogComes([&] {
                view->GetPanel()->SetFocus();
                PumpFor(100);
                wxUIActionSimulator().Char('P', wxMOD_CONTROL);
            }));
        }
        EXPECT_EQ(tried, sheet->GetPageCount()) << "every tab tried";
        view->GetProject()->Modify(false);
        ASSERT_TRUE(CloseProject(view));
    }
};

TEST_F(CustomProjectPrint, TheEasyCaptureTabGreysFilePrintAndTheOthersPrint)
{
    PrintEveryTab("easy-print.cpr", {1, 5});
}

TEST_F(CustomProjectPrint, TheAdvancedCaptureTabsPrintAndTheEmptyProgramGreysFilePrint)
{
    PrintEveryTab("advanced-print.cpr", {0, 2, 5});
}

// The Exerciser Program tab of a template with the advanced exerciser: the
// transfer button's popup adds a CONTROL transfer to the project's program;
// the window's Undo, Redo and Full Screen reach the editor.
TEST_F(CustomProjectPages, TheProgramPageAddsAControlTransfer)
{
    CCustomPrjFormView* view = OpenWithFileOpen(WriteProject("program.cpr", {0, 2}));
    ASSERT_NE(view, nullptr);
    CCustomPrjSheet* sheet = view->GetSheet();
    auto* page = PageOf<CAnalExrSplitsPage>(view, PageUsb2ExerciserProgram);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(ClickTab(sheet, PageUsb2ExerciserProgram));
    CExrProgramPane* pane = page->GetPane();
    ASSERT_TRUE(PumpUntil([&] { return pane->GetCanvas()->IsShownOnScreen(); }));
    CCustomPrjDoc* doc = view->GetProject();
    CAnalPrjSettings* settings = doc->GetData().GetSettings();
    EXPECT_EQ(pane->GetProgramList(), &settings->m_transfers) << "the editor edits the project's program";
    EXPECT_FALSE(doc->IsModified());

    wxWindow* button = pane->GetControl(CExrProgramPane::IdTransferPopup);
    ASSERT_NE(button, nullptr);
    const wxRect r = button->GetRect();
    testsupport::UseDropDownMenu(pane, wxPoint(r.x + r.width / 2, r.y + r.height / 2),
                                 [](wxMenu*) { return std::vector<int>{WXK_DOWN, WXK_RETURN}; });
    ASSERT_TRUE(PumpUntil([&] { return settings->m_transfers.GetCount() == 1; }));
    EXPECT_EQ(settings->m_transfers.GetAt(0)->GetType(), 0) << "CONTROL";
    EXPECT_TRUE(doc->IsModified());
    testsupport::SaveWindowCapture(view->GetPanel(), "custom-program-page.png");

    // Edit > Undo takes the transfer back out, Edit > Redo puts it in again;
    // View > Full Screen shows the editor alone and a second time gives it
    // back to the page.
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Undo"}));
    ASSERT_TRUE(PumpUntil([&] { return settings->m_transfers.GetCount() == 0; }));
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Redo"}));
    ASSERT_TRUE(PumpUntil([&] { return settings->m_transfers.GetCount() == 1; }));
    EXPECT_EQ(settings->m_transfers.GetAt(0)->GetType(), 0);
    ASSERT_TRUE(ChooseMenu(m_frame, {"View", "Full Screen"}));
    EXPECT_TRUE(PumpUntil([&] { return pane->IsFullScreen(); }));
    ASSERT_TRUE(ChooseMenu(m_frame, {"View", "Full Screen"}));
    EXPECT_TRUE(PumpUntil([&] { return !pane->IsFullScreen(); }));
}

// File > Import Program From .SMP File of the custom window, taken by the
// active Exerciser Program tab: the item is off on another tab; on the
// program tab the file chooser opens and the recording becomes the program.
TEST_F(CustomProjectPages, TheProgramPageImportsASampleFileFromTheFileMenu)
{
    CCustomPrjFormView* view = OpenWithFileOpen(WriteProject("import.cpr", {0, 2}));
    ASSERT_NE(view, nullptr);
    CCustomPrjSheet* sheet = view->GetSheet();
    auto* page = PageOf<CAnalExrSplitsPage>(view, PageUsb2ExerciserProgram);
    ASSERT_NE(page, nullptr);
    CCustomPrjDoc* doc = view->GetProject();
    CAnalPrjSettings* settings = doc->GetData().GetSettings();
    settings->SetExerciserSpeed(1);

    // A full-speed recording: INs answered by NAK, OUTs with their data.
    testsupport::CTraceHost host;
    host.hardware.SetSimulationMode(TRUE);
    host.quiet = true;
    const fs::path sample = m_home->Root() / "bulk.smp";
    ASSERT_FALSE(capture_test::WriteScriptedTrace(sample, [](capture_test::CCaptureBuilder& b) {
        using namespace capture_test;
        for (int i = 0; i < 10; ++i) {
            b.Sof(200 + i, kFull);
            b.Transaction(kIn, 3, 1, kNak, kFull);
            b.Transaction(kOut, 3, 2, kData0, {1, 2, 3, 4}, kAck, kFull);
        }
        b.Finish();
    }, 4000, &host).empty());

    // Not on the Settings tab: the item is there but off.
    ASSERT_TRUE(ClickTab(sheet, PageSettings));
    PumpFor(200);
    EXPECT_FALSE(ChooseMenu(m_frame, {"File", "Import Program From .SMP File"})) << "off on the Settings tab";

    ASSERT_TRUE(ClickTab(sheet, PageUsb2ExerciserProgram));
    CExrProgramPane* pane = page->GetPane();
    ASSERT_TRUE(PumpUntil([&] { return pane->GetCanvas()->IsShownOnScreen(); }));
    boxes->SetFallbackAnswer(IDOK);
    bool chooserOpened = false;
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) {
        chooserOpened = true;
        testsupport::AcceptFile(chooser, sample.string());
    });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Import Program From .SMP File"}));
    ASSERT_TRUE(PumpUntil([&] { return settings->m_transfers.GetCount() == 30 && !pane->GetRows().empty(); }))
        << settings->m_transfers.GetCount() << " " << (boxes->Count() ? boxes->Last().text : std::string("no message"));
    EXPECT_TRUE(chooserOpened);
    const CUSBTransfer* in = settings->m_transfers.GetAt(1);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->GetSplitAt(0)->GetTransactionAt(0)->GetPacketCount(), 3) << "IN, DATA0 from the device, ACK";
    const CUSBTransfer* out = settings->m_transfers.GetAt(2);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetSplitAt(0)->GetTransactionAt(0)->GetPacketCount(), 3) << "OUT, DATA0, ACK";
    EXPECT_FALSE(pane->GetCanvas()->GetEditHistory()->CanUndo()) << "an import cannot be undone";
    EXPECT_TRUE(doc->IsModified());
    testsupport::SaveWindowCapture(view->GetPanel(), "custom-program-imported.png");
}

// File > Print Preview of the custom window: greyed on the Settings tab,
// on the Exerciser Program tab (once the program holds a transfer) it
// shows the program's pages in a preview window; it marks nothing.
TEST_F(CustomProjectPages, PrintPreviewShowsTheProgramPageOnly)
{
    CCustomPrjFormView* view = OpenWithFileOpen(WriteProject("preview.cpr", {0, 2}));
    ASSERT_NE(view, nullptr);
    CCustomPrjSheet* sheet = view->GetSheet();
    auto* page = PageOf<CAnalExrSplitsPage>(view, PageUsb2ExerciserProgram);
    ASSERT_NE(page, nullptr);
    CAnalPrjSettings* settings = view->GetProject()->GetData().GetSettings();
    ASSERT_TRUE(ClickTab(sheet, PageUsb2ExerciserProgram));
    CExrProgramPane* pane = page->GetPane();
    ASSERT_TRUE(PumpUntil([&] { return pane->GetCanvas()->IsShownOnScreen(); }));
    wxWindow* button = pane->GetControl(CExrProgramPane::IdTransferPopup);
    ASSERT_NE(button, nullptr);
    const wxRect r = button->GetRect();
    testsupport::UseDropDownMenu(pane, wxPoint(r.x + r.width / 2, r.y + r.height / 2),
                                 [](wxMenu*) { return std::vector<int>{WXK_DOWN, WXK_RETURN}; });
    ASSERT_TRUE(PumpUntil([&] { return settings->m_transfers.GetCount() == 1; }));
    view->GetProject()->Modify(false);

    ASSERT_TRUE(ClickTab(sheet, PageSettings));
    PumpFor(200);
    wxMenuItem* item = testsupport::FindMenuPath(m_frame->GetMenuBar(), {"File", "Print Preview"});
    ASSERT_NE(item, nullptr) << "the custom window has File > Print Preview";
    EXPECT_FALSE(ChooseMenu(m_frame, {"File", "Print Preview"})) << "greyed on the Settings tab";

    ASSERT_TRUE(ClickTab(sheet, PageUsb2ExerciserProgram));
    PumpFor(200);
    ASSERT_TRUE(testsupport::ClickMenuPath(m_frame, {"File", "Print Preview"}));
    wxPreviewFrame* preview = testsupport::ShownPreviewFrame();
    ASSERT_NE(preview, nullptr) << (boxes->Count() ? boxes->Last().text : std::string("no preview"));
    // The program's page: the header at its top, the transfer's rows below.
    const testsupport::CRenderedPage shown = testsupport::ReadPreviewPage(preview);
    EXPECT_GT(shown.DarkShare(0, 0.015), 0) << "the header";
    EXPECT_GT(shown.DarkShare(0.015, 0.1), 0.002) << "the transfer";
    EXPECT_EQ(shown.DarkShare(0.1, 0.95), 0) << "one transfer only";
    EXPECT_TRUE(testsupport::ClosePreview(preview));
    EXPECT_FALSE(view->GetProject()->IsModified());
}

// The custom window's tab shows the document's title: its full path once
// opened from a file, as the advanced project's tab does.
TEST_F(CustomProjectPages, TheTabShowsTheDocumentsTitle)
{
    const fs::path file = WriteProject("titled.cpr", {0});
    CCustomPrjFormView* view = OpenWithFileOpen(file);
    ASSERT_NE(view, nullptr);
    wxAuiNotebook* tabs = m_frame->GetNotebook();
    const wxString title = view->GetProject()->GetTitle();
    EXPECT_EQ(title, wxString::FromUTF8(file.string()));
    EXPECT_EQ(tabs->GetPageText(static_cast<size_t>(tabs->GetPageIndex(view->GetFrame()))), title);
}

} // namespace
