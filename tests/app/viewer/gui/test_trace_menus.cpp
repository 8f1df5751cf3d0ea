// The trace commands on the main frame's menus: the Trace menu comes with
// an active trace view and goes with it, its items follow the update rules,
// and its commands run: File Information writes the header text beside the
// sample file, the go-to commands show the cursor's item, Save As RAM
// Format stays off for a trace read from a file.
#include "app/hld/EndpointAssignment.h"
#include "app/shell/ShellCommands.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/viewer/CellInsertDlg.h"
#include "app/viewer/TracePrintout.h"
#include "app/viewer/TraceViewMenus.h"
#include "fileinfo/HdrHeaderFileInfo.h"
#include "platform/MessageBox.h"
#include "support/FileChooser.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/SystemPrintDialog.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <wx/menu.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/print.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/toplevel.h>

namespace {

namespace fs = std::filesystem;

// The Trace menu's item of a command, chosen with real clicks on the menu
// bar and the item.
bool ClickTraceItem(wxFrame* frame, int command)
{
    wxMenuItem* item = frame->GetMenuBar()->FindItem(viewer::MenuIdOfCommand(command));
    if (!item)
        return false;
    return testsupport::ClickMenuPath(frame, {viewer::CTraceViewMenus::kMenuTitle, item->GetItemLabelText()});
}

class TraceMenusTest : public testsupport::CTraceShellTest
{
protected:
    TraceMenusTest() : CTraceShellTest("run1.smp") {}

    // The item of a command in the main frame's menu bar; nullptr.
    wxMenuItem* Item(int command) const
    {
        return m_frame->GetMenuBar()->FindItem(viewer::MenuIdOfCommand(command));
    }
    // The Trace menu's item of a command, chosen with real clicks.
    bool ChooseTraceItem(int command) const { return ClickTraceItem(m_frame, command); }
};

// Prints from the Trace menu as the user does: Print (a real click), the
// range dialog's OK (all samples), then the system's print dialog answered
// with the file printer, the output file and the pages (all when pages is
// empty), and its Print button (or, given print, what print does). False
// when a dialog did not come or a question was asked.
bool PrintThroughTheSystemDialog(wxFrame* frame, const std::filesystem::path& file, const std::string& pages,
                                 const std::function<void()>& print = {},
                                 const std::function<void(viewer::CPrintRangeDlg&)>& chooseRange = {})
{
    auto takeRange = [&] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<viewer::CPrintRangeDlg*>(window); dialog && dialog->IsModal()) {
                if (chooseRange)
                    chooseRange(*dialog);
                testsupport::SendCommand(dialog->FindWindow(wxID_OK), wxEVT_BUTTON);
                return true;
            }
        return false;
    };
    auto command = [&] {
        if (print) {
            print();
            return;
        }
        ASSERT_TRUE(ClickTraceItem(frame, 57607));
    };
    return testsupport::PrintToFileThroughSystemDialog(command, file, pages, takeRange);
}

} // namespace

TEST_F(TraceMenusTest, TheTraceMenuComesWithTheTraceAndItsItemsFollowTheRules)
{
    wxMenuBar* bar = m_frame->GetMenuBar();
    EXPECT_EQ(bar->FindMenu(viewer::CTraceViewMenus::kMenuTitle), wxNOT_FOUND);
    ASSERT_NE(Open(), nullptr);
    const int at = bar->FindMenu(viewer::CTraceViewMenus::kMenuTitle);
    ASSERT_NE(at, wxNOT_FOUND);
    EXPECT_LT(at, bar->FindMenu("&Help"));

    for (int command : {57607, 57609, 33604, 33690, 33609, 33448, 33449, 33450, 33294})
        EXPECT_NE(Item(command), nullptr) << command;
    EXPECT_EQ(Item(33448)->GetItemLabelText(), "To X- Cursor");
    EXPECT_EQ(Item(57607)->GetId(), wxID_PRINT);

    viewer::CTraceViewMenus* menus = m_view->GetMenus();
    ASSERT_NE(menus, nullptr);
    const viewer::STraceViewState state = menus->GatherState();
    EXPECT_TRUE(state.xCursorSet);  // the cursors start on the first packet
    EXPECT_FALSE(state.canSaveRamFormat);
    EXPECT_TRUE(state.hasNrziExporter) << "the program registers its NRZI exporter";
    // The idle update asks the view: a trace from a file has no RAM image.
    m_frame->SetFocus();
    wxUpdateUIEvent ram(viewer::MenuIdOfCommand(33690));
    ram.SetEventObject(m_frame);
    m_frame->ProcessWindowEvent(ram);
    EXPECT_TRUE(ram.GetSetEnabled());
    EXPECT_FALSE(ram.GetEnabled());
    EXPECT_FALSE(menus->Execute(33690));
    wxUpdateUIEvent print(wxID_PRINT);
    print.SetEventObject(m_frame);
    m_frame->ProcessWindowEvent(print);
    EXPECT_TRUE(print.GetEnabled());

    // The menu leaves with the trace.
    m_view->GetDocument()->GetDocumentManager()->CloseDocuments(true);
    testsupport::PumpFor(200);
    m_view = nullptr;
    EXPECT_EQ(bar->FindMenu(viewer::CTraceViewMenus::kMenuTitle), wxNOT_FOUND);
}

// File Information chosen from the Trace menu opens the written text in the
// desktop's viewer (xdg-open, found on PATH). A viewer that starts but ends
// with an error (a desktop without a text viewer: "x-terminal-emulator: not
// found") is told to the user with the written file's path.
TEST_F(TraceMenusTest, FileInformationTellsTheFileWhenTheDesktopViewerFails)
{
    const fs::path bin = m_home->Root() / "bin";
    fs::create_directories(bin);
    const fs::path viewer = bin / "xdg-open";
    {
        std::ofstream script(viewer);
        script << "#!/bin/sh\n"
                  "printf '%s\\n' \"$1\" >> \"$0.shown\"\n"
                  "if [ -e \"$0.fail\" ]; then echo 'x-terminal-emulator: not found' >&2; exit 3; fi\n";
    }
    fs::permissions(viewer, fs::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    // The program's own launcher, not a test's.
    const auto launcher = garnice::SetDocumentLauncher(nullptr);
    platform::ScriptedMessageBoxes boxes;
    const fs::path text = m_home->Root() / "run1HeaderInfo.txt";
    auto shown = [&] {
        std::ifstream in(bin / "xdg-open.shown");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    };

    ASSERT_NE(Open(), nullptr);
    // A viewer that shows the file: nothing is said.
    ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"Trace", "File Information"}));
    EXPECT_TRUE(fs::exists(text));
    EXPECT_TRUE(testsupport::PumpUntil([&] { return shown().size() == 1; }));
    EXPECT_EQ(shown(), std::vector<std::string>{text.string()}) << "the path as one argument";
    testsupport::PumpFor(200);
    EXPECT_EQ(boxes.Count(), 0u);

    // A viewer that ends with an error: the user is told where the file is.
    std::ofstream(bin / "xdg-open.fail") << "";
    fs::remove(text);
    ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"Trace", "File Information"}));
    EXPECT_TRUE(fs::exists(text));
    EXPECT_TRUE(testsupport::PumpUntil([&] { return boxes.Count() == 1; }));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.find(text.string()), std::string::npos) << boxes.Last().text;
    EXPECT_NE(boxes.Last().text.find("ended with an error (exit status 3)"), std::string::npos) << boxes.Last().text;
    EXPECT_EQ(shown().size(), 2u);

    garnice::SetDocumentLauncher(launcher);
    setenv("PATH", oldPath.c_str(), 1);
}

TEST_F(TraceMenusTest, FileInformationAndGoToRunFromTheMenu)
{
    ASSERT_NE(Open(), nullptr);
    std::vector<CString> opened;
    const auto launcher = garnice::SetDocumentLauncher([&](const CString& path) {
        opened.push_back(path);
        return true;
    });
    platform::ScriptedMessageBoxes boxes;

    // File Information through the menu's command event.
    wxCommandEvent info(wxEVT_MENU, viewer::MenuIdOfCommand(33609));
    info.SetEventObject(m_frame);
    m_frame->ProcessWindowEvent(info);
    const fs::path text = m_home->Root() / "run1HeaderInfo.txt";
    EXPECT_TRUE(fs::exists(text));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(std::string(opened[0].c_str()), text.string());

    // Without a viewer to show it, the file is written all the same and the
    // user is told where it is.
    fs::remove(text);
    garnice::SetDocumentLauncher([](const CString&) { return false; });
    m_frame->ProcessWindowEvent(info);
    EXPECT_TRUE(fs::exists(text));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.find(text.string()), std::string::npos) << boxes.Last().text;
    EXPECT_NE(boxes.Last().text.find("no viewer could be started"), std::string::npos) << boxes.Last().text;
    boxes.Clear();

    // Go to the X cursor: its item is shown; an unset Y cursor is not
    // offered.
    CTraceViewerPane* pane = m_view->GetPane();
    CTracePosition y;
    y.Reset();
    y.SetLevelMask(pane->GetVisibleLevels());
    pane->SetYCursor(y);
    EXPECT_TRUE(m_view->GetMenus()->Execute(33448));
    EXPECT_FALSE(m_view->GetMenus()->Execute(33449));
    EXPECT_EQ(boxes.Count(), 0u);
    garnice::SetDocumentLauncher(launcher);

    // Export To Text: the save-as dialog in its text mode; the user names
    // the file and keeps "All"; the whole trace goes into it.
    testsupport::WhenFileChooserOpen(
        [&](GtkWidget* chooser) { testsupport::AcceptName(chooser, m_home->Root().string(), "chosen"); });
    EXPECT_TRUE(m_view->GetMenus()->Execute(1003));
    const fs::path exported = m_home->Root() / "chosen.txt";
    ASSERT_TRUE(fs::exists(exported));
    EXPECT_GT(fs::file_size(exported), 1000u);
    EXPECT_EQ(boxes.Count(), 0u);
}

// Trace > Print Preview, the range dialog answered (all samples; then with
// "Fit To Page" ticked): the preview window shows the range's pages, the
// first as it prints (the framed header, the rows, the framed footer).
// Fitted, a screen pixel prints at half its size: fewer pages.
TEST_F(TraceMenusTest, ThePrintPreviewShowsEveryPageOfTheChosenRange)
{
    ASSERT_NE(Open(), nullptr);
    auto open = [&](bool fit, int& pages) {
        pages = 0;
        const bool answered = testsupport::WithModalDialog<viewer::CPrintRangeDlg>(
            [&](viewer::CPrintRangeDlg& dialog) {
                auto* box = dynamic_cast<wxCheckBox*>(dialog.FindWindow(viewer::CPrintRangeDlg::IDC_FIT_TO_PAGE));
                ASSERT_NE(box, nullptr);
                if (box->GetValue() != fit)
                    testsupport::ClickControl(box);
                EXPECT_EQ(box->GetValue(), fit);
                testsupport::ClickControl(dialog.FindWindow(wxID_OK));
            },
            [&] { ASSERT_TRUE(ChooseTraceItem(57609)); });
        EXPECT_TRUE(answered);
        wxPreviewFrame* preview = testsupport::ShownPreviewFrame();
        if (!preview)
            return;
        for (wxWindow* child : preview->GetChildren())
            if (auto* bar = dynamic_cast<wxPreviewControlBar*>(child); bar && bar->GetPrintPreview())
                pages = bar->GetPrintPreview()->GetMaxPage();
        const testsupport::CRenderedPage page = testsupport::ReadPreviewPage(preview);
        EXPECT_GT(page.DarkShare(0, 0.05), 0) << "the header";
        EXPECT_GT(page.DarkShare(0.05, 0.9), 0.003) << "the rows";
        EXPECT_GT(page.DarkShare(0.95, 1), 0) << "the footer";
        EXPECT_TRUE(testsupport::ClosePreview(preview));
    };
    int actual = 0;
    open(false, actual);
    int fitted = 0;
    open(true, fitted);
    EXPECT_GT(actual, 1);
    EXPECT_GT(fitted, 0);
    EXPECT_LT(fitted, actual);
}

TEST_F(TraceMenusTest, ViewerConfigOpensTheCellInsertDialogOverTheViewerSettings)
{
    const int id = shellcmd::WxId(shellcmd::ID_VIEWER_CONFIG);
    ASSERT_NE(m_frame->GetMenuBar()->FindItem(id), nullptr);
    wxString title;
    testsupport::Stepper stepper([&] {
        viewer::CCellInsertDlg* dialog = nullptr;
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* found = dynamic_cast<viewer::CCellInsertDlg*>(window))
                dialog = found;
        if (!dialog || !dialog->IsModal())
            return false;
        title = dialog->GetTitle();
        dialog->EndModal(wxID_CANCEL);
        return true;
    });
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(m_frame);
    m_frame->ProcessWindowEvent(command);
    EXPECT_TRUE(stepper.Done());
    EXPECT_EQ(title, "Cell Insert");
}

TEST_F(TraceMenusTest, PrintingInTheNonControlViewPrintsTheViewsTransfers)
{
    ASSERT_NE(Open(), nullptr);
    CTransfersDoc* doc = m_view->GetTraceDocument();
    // Trace > Print through the system's print dialog, all samples.
    auto print = [&](const std::string& name) {
        const fs::path pdf = m_home->Root() / name;
        EXPECT_TRUE(PrintThroughTheSystemDialog(m_frame, pdf, ""));
        return testsupport::ReadPrintedPages(pdf).Text();
    };
    const std::string whole = print("whole.pdf");

    // The user marks every device with data endpoints for the view (as the
    // assignment dialog does) and switches the view on from the Trace menu.
    hldassign::CEndpointAssignment model;
    model.GetConfig().CopyFrom(doc->GetEndpointConfig());
    model.Collect(&doc->GetInventory());
    for (int d = 0; d < model.GetDeviceCount(); ++d)
        if (model.HasDataEndpoints(d)) {
            model.EndpointRows(d);
            model.SetZuvMark(d, true);
        }
    doc->GetEndpointConfig().CopyFrom(model.GetConfig());
    platform::ScriptedMessageBoxes boxes;
    std::vector<wxString> asked;
    {
        testsupport::Stepper stepper([&] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) {
                    asked.push_back(dialog->GetTitle());
                    dialog->EndModal(wxID_OK);
                }
            return false;
        });
        wxCommandEvent command(wxEVT_MENU, viewer::MenuIdOfCommand(33646));
        command.SetEventObject(m_frame);
        m_frame->ProcessWindowEvent(command);
        testsupport::PumpFor(200);
    }
    // The marked devices are complete: nothing is asked.
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(boxes.Requests().empty());
    ASSERT_TRUE(doc->GetEngine().IsZuvViewActive());
    const std::string view = print("view.pdf");
    // The view assembles the device's transactions into its transfers;
    // the whole trace has none of them.
    EXPECT_NE(view.find("Bulk Transfer"), std::string::npos);
    EXPECT_EQ(whole.find("Bulk Transfer"), std::string::npos);
    EXPECT_NE(view.find("Get Descriptor"), std::string::npos) << "the control transfers print as before";
    // Closing asks nothing: the change is left unsaved.
    doc->Modify(false);
}


TEST_F(TraceMenusTest, TheSystemPrintDialogsPageRangesPrintThePagesTheyName)
{
    ASSERT_NE(Open(), nullptr);
    const std::filesystem::path all = m_home->Root() / "all.pdf";
    ASSERT_TRUE(PrintThroughTheSystemDialog(m_frame, all, ""));
    const testsupport::SPrintedPages whole = testsupport::ReadPrintedPages(all);
    const int pages = whole.pages;
    ASSERT_GE(pages, 4);
    // Each page: the framed header, the rows drawn plain (outlines and
    // black text, no cell colours), the framed footer.
    for (int page = 1; page < pages; ++page) {
        SCOPED_TRACE(page);
        EXPECT_GT(whole.Page(page).DarkShare(0, 0.05), 0) << "the header";
        EXPECT_GT(whole.Page(page).DarkShare(0.05, 0.9), 0.003) << "the rows";
        EXPECT_GT(whole.Page(page).DarkShare(0.95, 1), 0) << "the footer";
        EXPECT_EQ(whole.Page(page).ColouredPixels(), 0);
    }

    // Pages 2 to 4: those pages, numbered 1 to 3 in their footers.
    const std::filesystem::path some = m_home->Root() / "some.pdf";
    ASSERT_TRUE(PrintThroughTheSystemDialog(m_frame, some, "2-4"));
    ASSERT_EQ(testsupport::pdfPages(some), 3);
    for (int page = 2; page <= 4; ++page) {
        const std::string printed = testsupport::pdfText(some, page - 1, page - 1);
        const std::string expected = testsupport::pdfText(all, page, page);
        EXPECT_NE(printed.find("Page " + std::to_string(page - 1)), std::string::npos) << printed;
        EXPECT_EQ(printed.substr(0, printed.rfind("Page ")), expected.substr(0, expected.rfind("Page "))) << page;
    }
    // The last two pages, and a range past the end gives what exists.
    const std::filesystem::path tail = m_home->Root() / "tail.pdf";
    ASSERT_TRUE(PrintThroughTheSystemDialog(m_frame, tail, std::to_string(pages - 1) + "-" + std::to_string(pages + 3)));
    ASSERT_EQ(testsupport::pdfPages(tail), 2);
    const std::string last = testsupport::pdfText(tail, 2, 2);
    const std::string expected = testsupport::pdfText(all, pages, pages);
    EXPECT_EQ(last.substr(0, last.rfind("Page ")), expected.substr(0, expected.rfind("Page ")));
}

TEST_F(TraceMenusTest, ThePreviewsPrintButtonPrintsThePagesTheSystemDialogNames)
{
    ASSERT_NE(Open(), nullptr);
    wxPreviewFrame* preview = nullptr;
    const std::filesystem::path some = m_home->Root() / "some.pdf";
    // Print Preview from the Trace menu, then the preview's Print button.
    ASSERT_TRUE(PrintThroughTheSystemDialog(m_frame, some, "2-3", [&] {
        wxCommandEvent command(wxEVT_MENU, viewer::MenuIdOfCommand(57609));
        command.SetEventObject(m_frame);
        m_frame->ProcessWindowEvent(command);
        testsupport::PumpUntil([&] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* found = dynamic_cast<wxPreviewFrame*>(window); found && found->IsShownOnScreen())
                    preview = found;
            return preview != nullptr;
        });
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(testsupport::ClickPreviewPrint(preview));
    }));
    EXPECT_EQ(testsupport::ReadPrintedPages(some).pages, 2);
    const std::string first = testsupport::pdfText(some.string(), 1, 1);
    EXPECT_NE(first.find("Page 1"), std::string::npos) << first;
    if (preview)
        EXPECT_TRUE(testsupport::ClosePreview(preview));
}

// Trace > Print with a range "From" packet number to packet number: the
// numbers are those the trace shows its packets by, from 0. The rows are
// told by their start times: packet 0 at 000.013 400 13, then every
// 125 microseconds an SOF (packets 10, 11, 12).
TEST_F(TraceMenusTest, ANumberRangePrintsThePacketsTheTraceShowsByThoseNumbers)
{
    ASSERT_NE(Open(), nullptr);
    auto packets = [](int from, int to) {
        return [from, to](viewer::CPrintRangeDlg& dialog) {
            auto* numbers = dynamic_cast<wxRadioButton*>(dialog.FindWindow(viewer::CPrintRangeDlg::IDC_NUMBER_RANGE));
            ASSERT_NE(numbers, nullptr);
            numbers->SetValue(true);
            testsupport::SendCommand(numbers, wxEVT_RADIOBUTTON);
            for (int id : {viewer::CPrintRangeDlg::IDC_FROM_KIND, viewer::CPrintRangeDlg::IDC_TO_KIND}) {
                auto* kind = dynamic_cast<wxChoice*>(dialog.FindWindow(id));
                ASSERT_NE(kind, nullptr);
                ASSERT_TRUE(kind->SetStringSelection("Packet"));
                testsupport::SendCommand(kind, wxEVT_CHOICE);
            }
            dynamic_cast<wxSpinCtrl*>(dialog.FindWindow(viewer::CPrintRangeDlg::IDC_FROM_NUMBER))->SetValue(from);
            dynamic_cast<wxSpinCtrl*>(dialog.FindWindow(viewer::CPrintRangeDlg::IDC_TO_NUMBER))->SetValue(to);
        };
    };
    const std::string packet0 = "000.013 400 13";
    const std::string packet10 = "000.013 525 23";
    const std::string packet11 = "000.013 650 33";
    const std::string packet12 = "000.013 775 43";

    // The text printed of packets from to to, through the menu; none asked.
    auto printed = [&](const char* name, int from, int to) {
        platform::ScriptedMessageBoxes boxes;
        const std::filesystem::path file = m_home->Root() / name;
        EXPECT_TRUE(PrintThroughTheSystemDialog(m_frame, file, "", {}, packets(from, to))) << from << " to " << to;
        EXPECT_TRUE(boxes.Requests().empty()) << boxes.Last().text;
        return testsupport::pdfText(file.string());
    };
    const std::string firstText = printed("first.pdf", 0, 0);
    EXPECT_NE(firstText.find(packet0), std::string::npos) << firstText;
    EXPECT_EQ(firstText.find(packet10), std::string::npos) << firstText;

    const std::string someText = printed("some.pdf", 10, 11);
    EXPECT_NE(someText.find(packet10), std::string::npos) << someText;
    EXPECT_NE(someText.find(packet11), std::string::npos) << someText;
    EXPECT_EQ(someText.find(packet12), std::string::npos) << someText;
    EXPECT_EQ(someText.find(packet0), std::string::npos) << someText;
}
