// The main frame as a user meets it: commands chosen from the menu bar by
// their labels and toolbar buttons clicked, and then what the user has:
// the menus' items, the bars on screen, the window shown, the file
// written.
#include "app/projects/AnalAdvCapDoc.h"
#include "app/projects/capture/CustomPrjDoc.h"
#include "app/reports/DataReportRangeDlg.h"
#include "app/search/ReportRangeDlg.h"
#include "app/shell/CacheMemoryDlg.h"
#include "app/shell/CompareFilesDlg.h"
#include "app/shell/FilterAlertDlg.h"
#include "app/shell/HelpTopics.h"
#include "app/shell/MainFrame.h"
#include "app/shell/MainFrameBars.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ProjectConversion.h"
#include "app/shell/ShellCommands.h"
#include "app/viewer/TracePaneFiltering.h"
#include "app/viewer/TraceViewerPane.h"
#include "common/MorvenalProgressCtrl.h"
#include "common/MorvenalHtmlHelp.h"
#include "common/MorvenalSliderCtrl.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FileSizeLimit.h"
#include "support/FrameCommands.h"
#include "support/StoredStatistics.h"
#include "support/TraceShellFixture.h"
#include "support/UserDataFolder.h"
#include "GtkSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <wx/aui/auibar.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/config.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>
#include <wx/html/helpfrm.h>
#include <wx/treectrl.h>

namespace {

namespace fs = std::filesystem;
using namespace mainframe;
using testsupport::ChooseMenu;
using testsupport::MenuLabels;
using testsupport::MenuTitles;

class FrameAsUser : public testsupport::CTraceShellTest
{
protected:
    CUSBSetting& Settings() { return m_app->GetApplication()->GetSettings(); }
    wxMenuBar* Bar() { return m_frame->GetMenuBar(); }

    // Opens a trace from File's recent-file list, as a user reopens a
    // trace of an earlier session; the trace's view once its rows are
    // shown.
    CTransfersView* OpenRecent(const fs::path& file)
    {
        const wxString name = wxString::FromUTF8(file.string());
        m_app->GetDocManager()->AddFileToHistory(name);
        wxMenuItem* entry = Bar()->FindItem(wxID_FILE1);
        if (!entry || !ChooseMenu(m_frame, {"File", entry->GetItemLabelText()}))
            return nullptr;
        CTransfersView* view = nullptr;
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (dynamic_cast<CTransfersDoc*>(doc) && doc->GetFilename() == name)
                view = dynamic_cast<CTransfersView*>(doc->GetFirstView());
        if (view && view->GetPane())
            testsupport::PumpUntil([&] { return view->GetPane()->GetRowWindow()->IsShownOnScreen(); });
        return view;
    }

    // Closes a trace as its tab's close button does.
    void CloseTrace(CTransfersView* view)
    {
        wxWeakRef<wxWindow> child(view->GetFrame());
        ASSERT_TRUE(child);
        child->Close();
        EXPECT_TRUE(testsupport::PumpUntil([&] { return !child; }));
        testsupport::PumpFor(100);
    }

    static long Count(const std::vector<wxString>& labels, const wxString& label)
    {
        return std::count(labels.begin(), labels.end(), label);
    }
};

TEST_F(FrameAsUser, TwoTracesOpenedFromTheMenusLeaveTheModeEntriesOnceAndBringTheViewerMenuAndBars)
{
    ASSERT_EQ(Settings().m_nOperatingMode, modes::Advanced);
    EXPECT_EQ(Bar()->FindMenu("Report"), wxNOT_FOUND);
    for (EBar bar : {SearchBar, ViewerViewBar, FilteringBar})
        EXPECT_FALSE(m_frame->IsBarShown(bar)) << bar;

    // The first trace named on the command line, the second reopened from
    // the recent-file list.
    CTransfersView* first = Open();
    ASSERT_NE(first, nullptr);
    CTransfersView* other = OpenRecent(CopyExample("second.smp"));
    ASSERT_NE(other, nullptr);

    // Each mode entry once in Run and in File > New.
    const std::vector<wxString> run = MenuLabels(Bar(), {"Run"});
    const std::vector<wxString> fileNew = MenuLabels(Bar(), {"File", "New"});
    for (const char* label : {"Advanced Data Capture Project", "Advanced Performance Analyzer Project",
                                  "Advanced Device Emulation"}) {
        EXPECT_EQ(Count(run, label), 1) << label;
        EXPECT_EQ(Count(fileNew, label), 1) << label;
    }
    // Every menu of the bar has a key of its own (Alt and the letter).
    std::set<wxChar> keys;
    for (size_t i = 0; i < Bar()->GetMenuCount(); ++i) {
        const wxString label = Bar()->GetMenuLabel(i);
        const int amp = label.Find('&');
        ASSERT_NE(amp, wxNOT_FOUND) << label;
        EXPECT_TRUE(keys.insert(wxTolower(label[size_t(amp) + 1])).second) << label << " shares its key";
    }
    // The Report menu once, before Configuration; the trace views' bars on
    // screen.
    const std::vector<wxString> titles = MenuTitles(Bar());
    EXPECT_EQ(Count(titles, "Report"), 1);
    EXPECT_EQ(Bar()->FindMenu("Configuration"), Bar()->FindMenu("Report") + 1);
    EXPECT_EQ(MenuLabels(Bar(), {"Report"}), (std::vector<wxString>{"Statistical Report", "Data Report", "Viewer Data Report..."}));
    for (EBar bar : {SearchBar, ViewerViewBar, FilteringBar})
        EXPECT_TRUE(testsupport::PumpUntil([&] { return m_frame->GetBar(bar)->IsShownOnScreen(); })) << bar;

    // A Filtering bar button reaches the active trace: idle time shown,
    // then hidden again.
    CTraceViewerPane* pane = other->GetPane();
    const bool idleHidden = pane->GetFilterSettings().IsFieldHidden(viewer::kIdleTimeField);
    ASSERT_TRUE(testsupport::ClickTool(m_frame->GetBar(FilteringBar), shellcmd::WxId(33512)));
    EXPECT_NE(pane->GetFilterSettings().IsFieldHidden(viewer::kIdleTimeField), idleHidden);

    // One trace closed: menu and bars stay; the last closed: both go.
    CloseTrace(first);
    EXPECT_NE(Bar()->FindMenu("Report"), wxNOT_FOUND);
    EXPECT_TRUE(m_frame->IsBarShown(FilteringBar));
    CloseTrace(other);
    EXPECT_EQ(Bar()->FindMenu("Report"), wxNOT_FOUND);
    for (EBar bar : {SearchBar, ViewerViewBar, FilteringBar})
        EXPECT_FALSE(m_frame->IsBarShown(bar)) << bar;
    EXPECT_EQ(Count(MenuLabels(Bar(), {"Run"}), "Advanced Data Capture Project"), 1);

    // A trace opened again brings them back.
    ASSERT_NE(Open(), nullptr);
    EXPECT_NE(Bar()->FindMenu("Report"), wxNOT_FOUND);
    EXPECT_TRUE(m_frame->IsBarShown(SearchBar));
}

TEST_F(FrameAsUser, BarFlagsAreKeptBetweenRunsAndTheViewerBarsFollowThem)
{
    // The user hides the Standard bar; a stored Attach-Detach flag and a
    // hidden Search bar come from the configuration of an earlier run.
    ASSERT_TRUE(ChooseMenu(m_frame, {"View", "Toolbars", "Main Toolbar"}));
    EXPECT_FALSE(m_frame->IsBarShown(StandardBar));
    CloseFrame();
    m_app->ExitShell();
    ASSERT_TRUE(m_app->InitShell());
    wxConfigBase::Get()->Write("/Toolbars/Attach-Detach", true);
    wxConfigBase::Get()->Write("/Toolbars/Search", false);
    m_frame = m_app->CreateMainFrame();
    EXPECT_FALSE(m_frame->IsBarShown(StandardBar));
    EXPECT_TRUE(m_frame->IsBarShown(AttachDetachBar));
    EXPECT_EQ(Bar()->FindItem(shellcmd::WxId(shellcmd::ID_VIEW_MAIN_TOOLBAR))->IsChecked(), false);

    ASSERT_NE(Open(), nullptr);
    EXPECT_FALSE(m_frame->IsBarShown(SearchBar));
    EXPECT_TRUE(m_frame->IsBarShown(ViewerViewBar));
    EXPECT_TRUE(m_frame->IsBarShown(FilteringBar));
}

TEST_F(FrameAsUser, ReportCommandsReachTheTraceAndTheMessageLineFollowsTheActiveTrace)
{
    EXPECT_TRUE(m_frame->IsMaximized()) << "the main window opens maximised";
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(), "Ready");
    ASSERT_NE(Open(), nullptr);
    testsupport::PumpFor(100);
    EXPECT_TRUE(m_frame->GetStatusBar()->GetStatusText().Contains("packet(s)"))
        << m_frame->GetStatusBar()->GetStatusText();

    platform::ScriptedMessageBoxes boxes;
    // Statistical Report asks for the report's range (cancelled here).
    bool rangeAsked = false;
    testsupport::Stepper stepper([&] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* range = dynamic_cast<CReportRangeDlg*>(window); range && range->IsModal()) {
                rangeAsked = true;
                range->EndModal(wxID_CANCEL);
                return true;
            }
        return false;
    });
    ASSERT_TRUE(ChooseMenu(m_frame, {"Report", "Statistical Report"}));
    testsupport::PumpUntil([&] { return stepper.Done(); });
    EXPECT_TRUE(rangeAsked);
    EXPECT_EQ(boxes.Count(), 0u);
    {
        SCOPED_TRACE("Data Report");
        // Data Report asks what the payload report takes (cancelled here).
        bool selectionAsked = false;
        testsupport::Stepper selection([&] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* range = dynamic_cast<CDataReportRangeDlg*>(window); range && range->IsModal()) {
                    selectionAsked = true;
                    range->EndModal(wxID_CANCEL);
                    return true;
                }
            return false;
        });
        ASSERT_TRUE(ChooseMenu(m_frame, {"Report", "Data Report"}));
        testsupport::PumpUntil([&] { return selection.Done(); });
        EXPECT_TRUE(selectionAsked);
        EXPECT_EQ(boxes.Count(), 0u);
    }

    // The trace closed: its counts leave the message line with it.
    CloseTrace(m_view);
    m_view = nullptr;
    EXPECT_TRUE(testsupport::PumpUntil([&] { return m_frame->GetStatusBar()->GetStatusText() == "Ready"; }))
        << m_frame->GetStatusBar()->GetStatusText();
}

TEST_F(FrameAsUser, ClosingTheWindowWhileATraceIsSavedWaitsForTheSave)
{
    ASSERT_NE(Open(), nullptr);
    // The user closes the main window while File > Save writes the trace
    // (the window answers while the trace is written).
    wxWeakRef<CMainFrame> frame(m_frame);
    size_t closeRequests = 0;
    int busyWhileSaving = 0;
    bool openWhileSaving = true;
    {
        platform::ScriptedBusyPump pump([&] {
            if (frame && closeRequests++ == 0) {
                // Meanwhile the program is busy: File > Open waits.
                busyWhileSaving = m_app->GetApplication()->GetBusyCount();
                frame->DoMenuUpdates();
                openWhileSaving = Bar()->FindItem(shellcmd::WxId(shellcmd::ID_FILE_OPEN))->IsEnabled();
                frame->Close();
            }
        });
        ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Save"}));
    }
    ASSERT_GE(closeRequests, 1u) << "the save did not pump";
    EXPECT_EQ(busyWhileSaving, 1);
    EXPECT_FALSE(openWhileSaving);
    EXPECT_EQ(m_app->GetApplication()->GetBusyCount(), 0);
    ASSERT_TRUE(frame) << "the window closed during the save";
    EXPECT_TRUE(fs::exists(m_trace));
    EXPECT_FALSE(fs::exists(m_trace.string() + ".part"));
    // Once the trace is written, the close asked for meanwhile goes through.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !frame; }));
    if (!frame)
        m_frame = nullptr;
    CTransfersDoc saved;
    EXPECT_TRUE(saved.OnOpenDocument(m_trace.c_str()));
}

// File > Save As writes a trace whose statistics cover every page, also
// when the file it was opened from stored statistics of none (as older
// saves wrote them): opened again, there is nothing left to count.
TEST_F(FrameAsUser, ATraceSavedAsAnotherFileStoresStatisticsOfEveryPage)
{
    setenv("GSETTINGS_BACKEND", "memory", 1);
    {
        CTransfersDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(m_trace.c_str()));
        doc.GetStatistics().RemoveAll();
        doc.GetStatistics().Reset(doc.GetStore().GetPageCount());
        ASSERT_TRUE(doc.OnSaveDocument(m_trace.c_str()));
    }
    ASSERT_FALSE(testsupport::ReadStoredStatistics(m_trace.c_str()).whole);
    ASSERT_NE(Open(), nullptr);

    const fs::path folder = m_home->Root() / "saved";
    fs::create_directories(folder);
    testsupport::WhenFileChooserOpen(
        [&](GtkWidget* chooser) { testsupport::AcceptName(chooser, folder.string(), "whole.smp"); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Save As..."}));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return fs::exists(folder / "whole.smp"); }));
    testsupport::PumpFor(200);
    // The trace is now the saved file's; closed, the file is read as the
    // next open reads it.
    ASSERT_EQ(m_view->GetTraceDocument()->GetFilename(), wxString::FromUTF8((folder / "whole.smp").string()));
    CloseTrace(m_view);
    m_view = nullptr;

    const testsupport::SStoredStatistics stored = testsupport::ReadStoredStatistics((folder / "whole.smp").c_str());
    EXPECT_GT(stored.pages, 1);
    EXPECT_TRUE(stored.whole) << stored.counted << " of " << stored.pages << " pages counted";
    EXPECT_TRUE(stored.bytes == testsupport::CountedStatistics((folder / "whole.smp").c_str()));
    // Opened from the shell, the saved trace has nothing to count.
    CTransfersView* view = Open(folder / "whole.smp");
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->GetTraceDocument()->IsModified());
}

// The modal dialog of a class on screen now; nullptr.
template <class Dialog>
Dialog* ModalDialog()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<Dialog*>(w); dialog && dialog->IsModal())
            return dialog;
    return nullptr;
}

TEST_F(FrameAsUser, CompareFilesComparesATraceOpenInTheViewerAndBrowsesFromTheLastFolder)
{
    setenv("GSETTINGS_BACKEND", "memory", 1);
    ASSERT_NE(Open(), nullptr);
    const fs::path copy = CopyExample("copy.smp");
    // The last prompt was answered in the traces' folder with "Sample File"
    // chosen (the fourth entry of Compare's list).
    const std::string folder = m_home->Root().string();
    Settings().SetLastDir((folder + "/").c_str());
    Settings().m_dwFileDialogFilterIndex = 4;
    const fs::path other = m_home->Root() / "elsewhere";
    fs::create_directories(other);
    const fs::path moved = other / "moved.smp";
    fs::copy_file(m_trace, moved);

    std::vector<std::string> openedIn;
    std::vector<std::string> filterShown;
    auto answer = [&](const fs::path& file) {
        testsupport::WhenFileChooserOpen([&, file](GtkWidget* chooser) {
            if (gchar* current = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser))) {
                openedIn.push_back(current);
                g_free(current);
            }
            GtkFileFilter* filter = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(chooser));
            filterShown.push_back(filter && gtk_file_filter_get_name(filter) ? gtk_file_filter_get_name(filter) : "");
            testsupport::AcceptFile(chooser, file.string());
        });
    };
    platform::ScriptedMessageBoxes boxes;
    std::vector<std::string> said;
    testsupport::Stepper user([&] {
        auto* dialog = ModalDialog<CCompareFilesDlg>();
        if (!dialog)
            return false;
        auto press = [&](int id) { testsupport::SendCommand(dialog->FindWindow(id), wxEVT_BUTTON); };
        // The open trace against a copy; then the same trace against the
        // copy in another folder, chosen from there.
        answer(m_trace);
        press(CCompareFilesDlg::kBrowseFirst);
        answer(copy);
        press(CCompareFilesDlg::kBrowseSecond);
        press(CCompareFilesDlg::kCompare);
        said.push_back(boxes.Count() ? boxes.Last().text : "");
        answer(moved);
        press(CCompareFilesDlg::kBrowseSecond);
        press(CCompareFilesDlg::kCompare);
        said.push_back(boxes.Count() ? boxes.Last().text : "");
        press(wxID_OK);
        return true;
    });
    ASSERT_TRUE(ChooseMenu(m_frame, {"Tools", "Compare Files"}));
    ASSERT_TRUE(user.Done());
    EXPECT_EQ(said, (std::vector<std::string>{"Files are identical", "Files are identical"}));
    // Each prompt opened where the one before was answered, with the entry
    // chosen last.
    EXPECT_EQ(openedIn, (std::vector<std::string>{folder, folder, folder}));
    EXPECT_EQ(filterShown, (std::vector<std::string>(3, "Sample File (*.smp)")));
    EXPECT_EQ(Settings().GetLastDir(), CString((other.string() + "/").c_str()));
}

TEST_F(FrameAsUser, FileOpenTakesATraceTheShownFileTypeHides)
{
    setenv("GSETTINGS_BACKEND", "memory", 1);
    // The chooser opens on its first file type (projects). The trace is
    // selected in it all the same, as a file dropped on the chooser is: the
    // chooser then shows every file and no file type.
    Settings().SetLastDir((m_home->Root().string() + "/").c_str());
    Settings().m_dwFileDialogFilterIndex = 1;
    std::string typeAtAccept = "?";
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) {
        testsupport::AcceptFile(chooser, m_trace.string());
        g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkWidget* widget, gint, gpointer seen) {
                             GtkFileFilter* filter = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(widget));
                             *static_cast<std::string*>(seen) =
                                 filter && gtk_file_filter_get_name(filter) ? gtk_file_filter_get_name(filter) : "";
                         }),
                         &typeAtAccept);
    });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Open..."}));
    EXPECT_EQ(typeAtAccept, "") << "the chooser dropped its file type";
    const wxString name = wxString::FromUTF8(m_trace.string());
    wxDocument* opened = nullptr;
    for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
        if (doc->GetFilename() == name)
            opened = doc;
    EXPECT_NE(opened, nullptr) << "the trace opened";
    // The next prompt opens on the file type this one opened with.
    EXPECT_EQ(Settings().m_dwFileDialogFilterIndex, 1u);
}

TEST_F(FrameAsUser, AFilteredTraceOpensWithTheFilterAlertUntilTheUserTicksItOff)
{
    // The view filter of an earlier session hides SOFs; the example trace
    // has them.
    Settings().GetViewFilter().SetHideSOFs(1);
    std::set<wxWindow*> seen;
    testsupport::Stepper user([&] {
        auto* alert = ModalDialog<CFilterAlertDlg>();
        if (alert && seen.insert(alert).second) {
            // "Don't show this message again", then OK.
            auto* check = dynamic_cast<wxCheckBox*>(alert->FindWindow(CFilterAlertDlg::IDC_DONT_SHOW));
            check->SetValue(true);
            testsupport::SendCommand(check, wxEVT_CHECKBOX, 1);
            testsupport::SendCommand(alert->FindWindow(wxID_OK), wxEVT_BUTTON);
        }
        return false;
    });
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(seen.size(), 1u) << "no Filter Alert after a filtered trace opened";
    EXPECT_FALSE(m_app->GetApplication()->m_bShowFilterAlert);
    ASSERT_NE(Open(CopyExample("second.smp")), nullptr);
    EXPECT_EQ(seen.size(), 1u) << "the notice came back after the user turned it off";
}

TEST_F(FrameAsUser, TheStandardBarsArrowsShowTheirMenus)
{
    platform::ScriptedMessageBoxes boxes;
    wxAuiToolBar* standard = m_frame->GetBar(StandardBar);
    // The arrow of a drop-down button: the menu below it; the user takes its
    // first entry with the keyboard.
    auto dropDown = [&](int command) {
        std::vector<wxString> labels;
        const wxRect tool = standard->GetToolRect(shellcmd::WxId(command));
        testsupport::UseDropDownMenu(
            standard, wxPoint(tool.GetRight() - 4, tool.y + tool.height / 2), [&](wxMenu* shown) {
                for (wxMenuItem* item : shown ? shown->GetMenuItems() : wxMenuItemList())
                    labels.push_back(item->GetItemLabelText() + (item->IsEnabled() ? "" : " (greyed)"));
                // A menu whose first entry is greyed is closed with Escape.
                if (labels.empty() || labels[0].EndsWith("(greyed)"))
                    return std::vector<int>{WXK_ESCAPE};
                return std::vector<int>{WXK_DOWN, WXK_RETURN};
            });
        return labels;
    };
    ASSERT_TRUE(testsupport::PumpUntil([&] { return standard->IsShownOnScreen(); }));
    EXPECT_EQ(dropDown(shellcmd::ID_NEW_PROJECT),
              (std::vector<wxString>{"Analyzer/Host Exerciser Project", "Advanced Device Emulation",
                                     "Easy Device Emulation", "Advanced OTG Dual-Role Device Project"}));
    // The first entry makes a custom project from the project bar's ticks.
    wxDocument* made = nullptr;
    testsupport::PumpUntil([&] {
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (dynamic_cast<CCustomPrjDoc*>(doc))
                made = doc;
        return made != nullptr;
    });
    ASSERT_NE(made, nullptr) << "the first entry was not chosen";
    EXPECT_EQ(boxes.Count(), 0u);
    made->Modify(false);
    m_app->GetDocManager()->CloseDocument(made, true);
    testsupport::PumpFor(200);
    // No custom project is open: nothing to make the default.
    EXPECT_EQ(dropDown(shellcmd::ID_RUN_DEFAULT_PROJECT), (std::vector<wxString>{"Set As Default Project (greyed)"}));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(FrameAsUser, FoldersAndTextFilesShowThroughTheDesktopOrSayWhyNot)
{
    platform::ScriptedMessageBoxes boxes;
    std::vector<std::vector<std::string>> launched;
    bool starts = true;
    m_frame->SetLauncher([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return starts;
    });
    // Open User Data Folder: the desktop's opener gets the folder.
    const std::string folder = m_app->GetApplication()->GetUserDataDir().str();
    ASSERT_TRUE(testsupport::ClickTool(m_frame->GetBar(StandardBar), shellcmd::WxId(shellcmd::ID_OPEN_USER_DATA)));
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", folder}));
    EXPECT_EQ(boxes.Count(), 0u);
    // Without a program to show it, the user hears of it.
    starts = false;
    ASSERT_TRUE(testsupport::ClickTool(m_frame->GetBar(StandardBar), shellcmd::WxId(shellcmd::ID_OPEN_USER_DATA)));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.find(folder), std::string::npos) << boxes.Last().text;

    // A text file from the recent-file list, with an editor that fails:
    // its failure is told too, once the program has ended.
    m_frame->SetLauncher(nullptr);
    wxConfigBase::Get()->Write("/Tools/TextEditor", "/bin/false");
    const fs::path notes = m_home->Root() / "notes.txt";
    std::ofstream(notes) << "hello";
    m_app->GetDocManager()->AddFileToHistory(wxString::FromUTF8(notes.string()));
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", Bar()->FindItem(wxID_FILE1)->GetItemLabelText()}));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return boxes.Count() == 2; })) << "the failed editor went unnoticed";
    EXPECT_NE(boxes.Last().text.find("/bin/false"), std::string::npos) << boxes.Last().text;
    EXPECT_NE(boxes.Last().text.find(notes.string()), std::string::npos) << boxes.Last().text;
}

// A custom project of the capture kind, stored at an analyzer speed.
fs::path WriteProjectAtSpeed(const fs::path& path, const SProjectEnvironment& environment, BYTE speed)
{
    CCustomPrjDoc doc(environment);
    CCustomPrjTemplateInfo& info = doc.GetData().GetTemplateInfo();
    info.AddComponentIds({0, 1, 2, 3, 4, 5});
    info.AddComponentStates({2, 1, 2, 2, 2, 1});
    doc.GetData().GetSettings()->SetAnalyzerSpeed(speed);
    EXPECT_TRUE(doc.OnSaveDocument(path.c_str()));
    return path;
}

TEST_F(FrameAsUser, AProjectOfAnotherSpeedAsksBeforeItOpens)
{
    // A board whose speed the user chooses, now at full/low speed.
    Settings().m_nBoardType = 0;
    Settings().SetAnalyzerSpeed(1);
    const fs::path custom = WriteProjectAtSpeed(m_home->UserRoot() / "high.cpr", Settings().GetProjectEnvironment(), 0);
    Settings().m_strLastCustomProject = custom.string().c_str();
    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Custom Mode"}));
    wxAuiToolBar* standard = m_frame->GetBar(StandardBar);
    const int lastSaved = shellcmd::WxId(shellcmd::ID_LAST_CUSTOM_PROJECT);
    auto opened = [&](const fs::path& path) {
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (doc->GetFilename() == wxString::FromUTF8(path.string()))
                return true;
        return false;
    };

    platform::ScriptedMessageBoxes boxes;
    // Cancel: the speed stays and nothing opens.
    boxes.Answer(IDCANCEL);
    ASSERT_TRUE(testsupport::ClickTool(standard, lastSaved));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "High Speed project!\nChange speed and open the project.");
    EXPECT_EQ(Settings().GetAnalyzerSpeed(), 1);
    EXPECT_FALSE(opened(custom));
    // OK: the program goes to high speed and the project opens.
    boxes.Answer(IDOK);
    ASSERT_TRUE(testsupport::ClickTool(standard, lastSaved));
    ASSERT_EQ(boxes.Count(), 2u) << boxes.Last().text;
    EXPECT_EQ(boxes.Last().text, "High Speed project!\nChange speed and open the project.");
    EXPECT_EQ(Settings().GetAnalyzerSpeed(), 0);
    EXPECT_TRUE(opened(custom));

    // A file that is no project is refused before its speed is asked about.
    m_app->GetDocManager()->CloseDocuments(true);
    std::ofstream(custom, std::ios::trunc) << 0;
    ASSERT_TRUE(testsupport::ClickTool(standard, lastSaved));
    ASSERT_EQ(boxes.Count(), 3u);
    EXPECT_EQ(boxes.Last().text, "Failed to open document.\n\n" + custom.string() + "\n\nIt is not a custom project.");
    EXPECT_FALSE(opened(custom));

    // The last advanced capture project, stored in automatic speed mode:
    // the refusal alone, nothing opened.
    const fs::path automatic = m_home->UserRoot() / "auto.acp";
    {
        CAnalAdvCapDoc project(Settings().GetProjectEnvironment());
        project.GetSettings().SetAnalyzerSpeed(3);
        ASSERT_TRUE(project.OnSaveDocument(automatic.c_str()));
    }
    Settings().m_strLastAdvancedCapture = automatic.string().c_str();
    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Advance Mode"}));
    ASSERT_TRUE(ChooseMenu(m_frame, {"Run", "Advanced Data Capture Project"}));
    ASSERT_EQ(boxes.Count(), 4u);
    EXPECT_EQ(boxes.Last().text, projectconversion::kAutoSpeedRefusal);
    EXPECT_EQ(Settings().GetAnalyzerSpeed(), 0);
    EXPECT_FALSE(opened(automatic));

    // A board that chooses its own speed opens the project without a word
    // about speed.
    Settings().m_nBoardType = 2;
    ASSERT_TRUE(ChooseMenu(m_frame, {"Run", "Advanced Data Capture Project"}));
    EXPECT_EQ(boxes.Count(), 4u) << boxes.Last().text;
    EXPECT_TRUE(opened(automatic));
}

TEST_F(FrameAsUser, CheckForUpdatesSaysThatTheProgramDoesNotLookItself)
{
    platform::ScriptedMessageBoxes boxes;
    ASSERT_TRUE(ChooseMenu(m_frame, {"Help", "Check for updates ..."}));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, CMainFrame::kNoUpdateCheck);
}

// Keeps the help requests instead of showing the book.
class RecordingHelp : public IHtmlHelpViewer
{
public:
    RecordingHelp() { GetApplicationHelp().SetHelpViewer(this); }
    ~RecordingHelp() override { GetApplicationHelp().SetHelpViewer(nullptr); }
    bool Perform(const HtmlHelpRequest& request) override
    {
        if (request.command == HH_HELP_CONTEXT)
            topics.push_back(request.data);
        return true;
    }
    std::vector<DWORD> topics;
};

TEST_F(FrameAsUser, F1ShowsTheTopicOfWhereTheUserIsAndTheHelpModeThatOfWhatIsChosen)
{
    RecordingHelp help;
    wxUIActionSimulator sim;

    // F1 in the Cache Memory dialog just opened, before the user has
    // given any of its controls the focus: the dialog's own topic.
    int step = 0;
    testsupport::Stepper user([&] {
        auto* dialog = ModalDialog<CCacheMemoryDlg>();
        if (!dialog || !dialog->IsShownOnScreen())
            return false;
        if (step++ == 0) {
            sim.MouseMove(dialog->GetScreenPosition() + wxPoint(20, 10));
            testsupport::PumpFor(50);
            sim.Char(WXK_F1);
            return false;
        }
        if (help.topics.empty() && step < 40)
            return false;
        testsupport::SendCommand(dialog->FindWindow(wxID_CANCEL), wxEVT_BUTTON);
        return true;
    });
    ASSERT_TRUE(ChooseMenu(m_frame, {"Setting", "Cache Memory"}));
    EXPECT_EQ(help.topics, (std::vector<DWORD>{0x20091}));

    // F1 in the main window: the default topic.
    m_frame->SetFocus();
    testsupport::PumpFor(100);
    sim.Char(WXK_F1);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return help.topics.size() == 2; }));
    EXPECT_EQ(help.topics.back(), 0x20068u);

    // Shift+F1, then Setting > Data Blocks: that command's topic, and the
    // data blocks do not open.
    sim.Char(WXK_F1, wxMOD_SHIFT);
    testsupport::PumpFor(100);
    const size_t documents = m_app->GetDocManager()->GetDocumentsVector().size();
    ASSERT_TRUE(ChooseMenu(m_frame, {"Setting", "Data Blocks"}));
    ASSERT_EQ(help.topics.size(), 3u);
    EXPECT_EQ(help.topics.back(), 0x2003Eu);
    EXPECT_EQ(m_app->GetDocManager()->GetDocumentsVector().size(), documents);

    // Shift+F1, then a click on the toolbar's Help button: its topic, the
    // contents.
    sim.Char(WXK_F1, wxMOD_SHIFT);
    testsupport::PumpFor(100);
    ASSERT_TRUE(testsupport::ClickTool(m_frame->GetBar(StandardBar), shellcmd::WxId(shellcmd::ID_CONTEXT_HELP)));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return help.topics.size() == 4; }));
    EXPECT_EQ(help.topics.back(), 0x20068u);
}

// Tools > Display Setting, OK, on a disk that takes no more: the user is
// told that the settings could not be saved, naming the file.
TEST_F(FrameAsUser, DisplaySettingsThatCannotBeSavedAreToldOf)
{
    platform::ScriptedMessageBoxes boxes;
    const fs::path file = Settings().GetDisplaySettingsPath().c_str();
    std::unique_ptr<testsupport::CFileSizeLimit> full;
    testsupport::Stepper user([&] {
        auto* dialog = ModalDialog<wxDialog>();
        if (!dialog || !dialog->IsShownOnScreen() || dialog->GetTitle() != "Display Setting")
            return false;
        full = std::make_unique<testsupport::CFileSizeLimit>(16);
        testsupport::ClickControl(dialog->FindWindow(wxID_OK));
        return true;
    });
    ASSERT_TRUE(ChooseMenu(m_frame, {"Tools", "Display Setting..."}));
    full.reset();
    ASSERT_TRUE(user.Done());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.find("could not be saved"), std::string::npos) << boxes.Last().text;
    EXPECT_NE(boxes.Last().text.find(file.string()), std::string::npos) << boxes.Last().text;
}

// A trace that cannot be saved (File > Save on a full disk) says why and
// that its changes are kept, in one message.
TEST_F(FrameAsUser, AFailedTraceSaveSaysWhyAndThatTheChangesAreKeptInOneMessage)
{
    CTransfersView* view = Open();
    ASSERT_NE(view, nullptr);
    view->GetDocument()->Modify(true);
    const std::string before = testsupport::ReadFile(m_trace);
    platform::ScriptedMessageBoxes boxes;
    {
        testsupport::CFileSizeLimit full(4096);
        ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Save"}));
    }
    ASSERT_EQ(boxes.Count(), 1u);
    const std::string text = boxes.Last().text;
    EXPECT_NE(text.find("Its changes are kept"), std::string::npos) << text;
    EXPECT_NE(text.find("Disk full"), std::string::npos) << "the reason: " << text;
    EXPECT_TRUE(view->GetDocument()->IsModified());
    EXPECT_EQ(testsupport::ReadFile(m_trace), before);
    // Closed without the question whether to save.
    view->GetDocument()->Modify(false);
}

// A trace's tab shows the file's whole path, also once the trace has
// changes (marked) and once it is saved.
TEST_F(FrameAsUser, ATracesTabShowsItsPathWhenModifiedAndSaved)
{
    CTransfersView* view = Open();
    ASSERT_NE(view, nullptr);
    wxAuiNotebook* tabs = m_frame->GetNotebook();
    auto tab = [&] { return tabs->GetPageText(tabs->GetPageIndex(view->GetFrame())); };
    const wxString path = wxString::FromUTF8(m_trace.string());
    EXPECT_EQ(tab(), path);
    view->GetDocument()->Modify(true);
    EXPECT_EQ(tab(), path + "*");
    platform::ScriptedMessageBoxes boxes;
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Save"}));
    EXPECT_EQ(boxes.Count(), 0u) << (boxes.Count() ? boxes.Last().text : "");
    EXPECT_FALSE(view->GetDocument()->IsModified());
    EXPECT_EQ(tab(), path);
}

// The rightmost column of a line of text drawn in a rectangle of the screen:
// the last one with a pixel much darker than the rectangle's first column
// (the background); -1 when none.
int RightmostTextColumn(const wxImage& picture)
{
    auto brightness = [&](int x, int y) {
        return picture.GetRed(x, y) + picture.GetGreen(x, y) + picture.GetBlue(x, y);
    };
    const int background = brightness(0, picture.GetHeight() / 2);
    for (int x = picture.GetWidth() - 1; x >= 0; --x)
        for (int y = 0; y < picture.GetHeight(); ++y)
            if (brightness(x, y) < background - 150)
                return x;
    return -1;
}

// Setting > Cache Memory, chosen as soon as the program shows: the
// counts line is drawn whole as the dialog opens and again with the slider
// taken to its end (a real click and key), long with the numbers of the
// whole memory. Under a window manager whose frame sizes the toolkit learns
// only after the dialog shows, the dialog came out a frame's width narrower
// than its contents and the line lost its last word (the text wraps within
// the label).
TEST_F(FrameAsUser, TheCacheMemoryCountsLineGrowsWithItsNumbers)
{
    wxUIActionSimulator sim;
    int step = 0;
    struct Drawn
    {
        wxString counts;
        int bestWidth = 0;
        int drawnTo = -1;
    };
    std::vector<Drawn> lines;
    auto look = [&](CCacheMemoryDlg* dialog) {
        wxWindow* label = dialog->FindWindow(CCacheMemoryDlg::IDC_COUNTS);
        Drawn line{label->GetLabel(), label->GetBestSize().x};
        const wxRect rect(label->GetScreenPosition(), wxSize(line.bestWidth, label->GetSize().y));
        testsupport::PumpFor(100);
        line.drawnTo = RightmostTextColumn(testsupport::CaptureScreen(rect));
        lines.push_back(line);
    };
    testsupport::Stepper user([&] {
        auto* dialog = ModalDialog<CCacheMemoryDlg>();
        if (!dialog || !dialog->IsShownOnScreen())
            return false;
        // A window manager may have put it under the main window: the user
        // brings it up.
        if (step == 0)
            dialog->Raise();
        if (++step < 8)
            return false;
        if (step == 8) {
            look(dialog);
            testsupport::ClickControl(dialog->GetSlider());
            sim.Char(WXK_END);
            return false;
        }
        if (step < 16)
            return false;
        testsupport::SaveWindowCapture(dialog, "cache-memory-counts");
        look(dialog);
        testsupport::ClickControl(dialog->FindWindow(wxID_CANCEL));
        return true;
    });
    ASSERT_TRUE(ChooseMenu(m_frame, {"Setting", "Cache Memory"}));
    ASSERT_TRUE(user.Done());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_GT(lines[1].counts.length(), 60u) << lines[1].counts;
    EXPECT_NE(lines[1].counts, lines[0].counts);
    for (const Drawn& line : lines) {
        EXPECT_TRUE(line.counts.EndsWith("transfers")) << line.counts;
        // The last letter is drawn where the whole line's text ends.
        EXPECT_GE(line.drawnTo, line.bestWidth - 6) << line.counts << " (width " << line.bestWidth << ")";
    }
}

wxHtmlHelpFrame* HelpWindowOnScreen()
{
    for (wxWindow* top : wxTopLevelWindows)
        if (auto* frame = dynamic_cast<wxHtmlHelpFrame*>(top); frame && frame->IsShownOnScreen())
            return frame;
    return nullptr;
}

// The first tree of a window's children (the help window's contents).
wxTreeCtrl* FindTree(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren()) {
        if (auto* tree = dynamic_cast<wxTreeCtrl*>(child); tree && tree->IsShownOnScreen())
            return tree;
        if (wxTreeCtrl* tree = FindTree(child))
            return tree;
    }
    return nullptr;
}

// A topic of the contents other than the one chosen, shown whole on screen
// (a book of many pages scrolls the chosen one into view, and the topic
// above it may be cut at the top).
wxTreeItemId OtherTopic(wxTreeCtrl* tree)
{
    std::vector<wxTreeItemId> items;
    std::function<void(const wxTreeItemId&)> walk = [&](const wxTreeItemId& item) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
             child = tree->GetNextChild(item, cookie)) {
            items.push_back(child);
            if (tree->IsExpanded(child))
                walk(child);
        }
    };
    walk(tree->GetRootItem());
    const wxRect client(tree->GetClientSize());
    for (const wxTreeItemId& item : items) {
        wxRect rect;
        if (item != tree->GetSelection() && tree->IsVisible(item) && tree->GetBoundingRect(item, rect, true) &&
            client.Contains(rect))
            return item;
    }
    return {};
}

// The main frame opens maximised; the user restores it under a window
// manager, which gives a frame mapped maximised the least size it allows:
// the frame keeps its bars and a documents area, drawn. (Without a least
// size of its own it was the menu bar alone.) Runs under a window manager
// (CTest's shell_tests_window_manager).
TEST_F(FrameAsUser, TheMaximisedFrameRestoredKeepsADocumentsArea)
{
    if (!testsupport::WindowManagerKeepsStack())
        GTEST_SKIP() << "no window manager";
    // The maximised frame as the manager made it: as high as the screen's
    // free area, its documents area drawn (the same colour twice, a moment
    // apart).
    const wxRect screen = wxGetClientDisplayRect();
    wxWindow* documents = m_frame->GetClientWindow();
    ASSERT_TRUE(testsupport::PumpUntil([&] {
        return m_frame->IsMaximized() && m_frame->GetSize().y >= screen.height - 40 && documents->IsShownOnScreen();
    }));
    const wxSize maximised = m_frame->GetSize();
    // The colour of the empty documents area, in the middle of a band
    // across it.
    const auto areaColour = [&] {
        const wxRect area = documents->GetScreenRect();
        const wxImage band = testsupport::CaptureScreen(wxRect(area.x + 10, area.y + area.height / 2, area.width - 20, 4));
        return band.IsOk() ? wxColour(band.GetRed(band.GetWidth() / 2, 1), band.GetGreen(band.GetWidth() / 2, 1),
                                      band.GetBlue(band.GetWidth() / 2, 1))
                           : wxColour();
    };
    wxColour shown;
    ASSERT_TRUE(testsupport::PumpUntil([&] {
        const wxColour before = areaColour();
        testsupport::PumpFor(200);
        shown = areaColour();
        return shown.IsOk() && shown == before;
    }));
    m_frame->Maximize(false);
    ASSERT_TRUE(testsupport::PumpUntil([&] {
        return !m_frame->IsMaximized() && m_frame->GetSize() != maximised && documents->IsShownOnScreen();
    }));
    EXPECT_GE(m_frame->GetSize().x, CMainFrame::kMinFrameWidth);
    EXPECT_GE(m_frame->GetSize().y, CMainFrame::kMinFrameHeight);
    EXPECT_GE(documents->GetSize().y, 200) << "the documents area is gone";
    // The area is drawn where it now stands, as it was in the maximised
    // frame.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return areaColour() == shown; })) << "the documents area is not drawn";
}

// F1 (a real key) in the Cache Memory dialog opens the help window over it,
// as a child of the dialog. The user reads on in the help window (a real
// click on another topic of its contents), then closes the dialog with a
// real Escape (after a click into it) or a real click on Cancel while the
// help is still open; the help window stands above its dialog. (The
// toolkit's own help window held the program in a loop of its own, with an
// input grab, until the help was closed: the key's handler did not return.)
TEST_F(FrameAsUser, HelpOverADialogLeavesTheDialogUsable)
{
    // A bare display gives no window the keys on a click: the test runs
    // under a window manager (CTest's shell_tests_window_manager).
    if (!testsupport::WindowManagerKeepsStack() ||
        !testsupport::PumpUntil([&] { return testsupport::StackIndex(m_frame) >= 0; }))
        GTEST_SKIP() << "no window manager";
    wxUIActionSimulator sim;
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        bool above = false;
        bool topicChosen = false;
        bool closed = false;
        wxWeakRef<wxHtmlHelpFrame> help;
        const bool ran = testsupport::WithModalDialog<CCacheMemoryDlg>(
            [&](CCacheMemoryDlg& dialog) {
                // A window manager may have put it under the main window:
                // the user brings it up and clicks into it. The keys go
                // where the manager puts the focus, once it has taken the
                // click: the user types when the dialog is active.
                dialog.Raise();
                ASSERT_TRUE(testsupport::PumpUntil(
                    [&] { return testsupport::StackIndex(&dialog) > testsupport::StackIndex(m_frame); }));
                const wxPoint inside = dialog.ClientToScreen(wxPoint(dialog.GetClientSize().x / 2, 4));
                const auto clickInto = [&] {
                    testsupport::ClickAtScreen(inside);
                    return testsupport::PumpUntil([&] { return dialog.IsActive(); });
                };
                ASSERT_TRUE(clickInto()) << "the dialog did not become active";
                sim.Char(WXK_F1);
                ASSERT_TRUE(testsupport::PumpUntil([&] { return (help = HelpWindowOnScreen()) != nullptr; }));
                above = testsupport::PumpUntil(
                    [&] { return help && testsupport::StackIndex(help) > testsupport::StackIndex(&dialog); });
                // The user moves the help window aside (the manager
                // places it when it will) and picks another topic.
                help->SetSize(0, 0, 560, 360);
                testsupport::PumpUntil([&] {
                    const wxPoint origin = help->ClientToScreen(wxPoint(0, 0));
                    const wxSize size = help->GetClientSize();
                    return origin.x < 100 && origin.y < 100 && size.x <= 560 && size.x > 480 && size.y <= 360 &&
                           size.y > 280;
                });
                if (wxTreeCtrl* contents = FindTree(help)) {
                    const wxTreeItemId topic = OtherTopic(contents);
                    wxRect rect;
                    if (topic.IsOk() && contents->GetBoundingRect(topic, rect, true)) {
                        testsupport::ClickAtScreen(testsupport::ScreenCentre(contents, rect));
                        topicChosen = testsupport::PumpUntil([&] { return contents->GetSelection() == topic; });
                    }
                }
                if (escape) {
                    EXPECT_TRUE(clickInto()) << "the dialog did not become active again";
                    sim.Char(WXK_ESCAPE);
                } else {
                    testsupport::ClickControl(dialog.FindWindow(wxID_CANCEL));
                }
                closed = testsupport::PumpUntil([] { return !testsupport::ShownModal<CCacheMemoryDlg>(); });
            },
            [&] { ASSERT_TRUE(ChooseMenu(m_frame, {"Setting", "Cache Memory"})); });
        ASSERT_TRUE(ran);
        EXPECT_TRUE(help) << "no help window";
        EXPECT_TRUE(above) << "the help window is not above its dialog";
        EXPECT_TRUE(topicChosen) << "the help window's contents took no click";
        EXPECT_TRUE(closed) << "the dialog did not close";
        if (help)
            help->Close();
        testsupport::PumpUntil([&] { return !help; });
    }
}

TEST(ContextHelpIds, RewritesByBoardAndActiveViewAndTheWindowsOwnIds)
{
    using namespace contexthelp;
    struct Case
    {
        DWORD data;
        int board;
        EView view;
        DWORD shown;
    };
    const Case cases[] = {
        // The toolbar itself: its own topic on boards that choose their
        // speed themselves, another on fixed-speed boards.
        {0x1E800, 0, EView::None, 0x181ED},
        {0x1E800, 1, EView::PayloadReportView, 0x181ED},
        {0x1E800, 2, EView::None, 0x1E800},
        // A command while a script generator or payload report is active.
        {0x10000 + 33220, 3, EView::ScriptGeneratorDocument, 0x1831D},
        {0x10000 + 33220, 3, EView::PayloadReportView, 0x18190},
        {0x10000 + 33220, 3, EView::Other, 0x10000 + 33220},
        // A window's request takes the active view's own topic.
        {0x20000 + 1000, 3, EView::OtgDualRoleForm, 0x20605},
        {0x20000 + 1000, 3, EView::AdvancedDeviceModeForm, 0x20604},
        {0x20000 + 1000, 3, EView::StatisticalReportForm, 0x181C4},
        {0x20000 + 1000, 3, EView::Other, 0x20000 + 1000},
        {0, 3, EView::None, 0},
        // Last of all.
        {0x103EA, 3, EView::Other, 0x18383},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RewriteHelpId(c.data, c.board, c.view), c.shown) << std::hex << c.data << " " << c.board;
}

TEST_F(FrameAsUser, ALongRowLoadShowsTheStatusBarsProgressUntilItEnds)
{
    // The trace pane's reporter of a load of more than 5000 rows (a large
    // trace's window) through the application's progress control.
    CMorvenalProgressCtrl* bar = m_frame->GetProgress();
    ASSERT_EQ(m_app->GetApplication()->GetProgressCtrl(), bar);
    EXPECT_FALSE(bar->IsShown());
    CAppLoadingProgress loading;
    {
        CRowLoadingScope scope(&loading, 5002);
        EXPECT_TRUE(bar->IsShown());
        EXPECT_EQ(bar->GetText(), CString(CTraceViewerPane::kLoadingText));
        EXPECT_EQ(bar->GetStepCount(), 5002);
        EXPECT_EQ(bar->GetStep(), 1);
        scope.Step();
        EXPECT_EQ(bar->GetStep(), 2);
        EXPECT_TRUE(m_app->GetApplication()->m_bLongOperation);
    }
    EXPECT_FALSE(bar->IsShown());
    EXPECT_FALSE(m_app->GetApplication()->m_bLongOperation);
}

TEST_F(FrameAsUser, TheRunEngineEnablesTheStartButtonsOfTheActiveWindow)
{
    // A measurement dialog's start buttons (their caller, the run engine,
    // comes with the projects).
    auto* dialog = new wxDialog(m_frame, wxID_ANY, "Measurement");
    for (int id : {1001, 1002, 1003})
        new wxButton(dialog, id, "Start", wxPoint(10, 10 + 40 * (id - 1001)));
    dialog->Show();
    dialog->FindWindow(1002)->SetFocus();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return wxGetTopLevelParent(wxWindow::FindFocus()) == dialog; }));
    m_app->GetApplication()->EnableRunButtons(FALSE);
    for (int id : {1001, 1002, 1003})
        EXPECT_FALSE(dialog->FindWindow(id)->IsEnabled()) << id;
    m_app->GetApplication()->EnableRunButtons(TRUE);
    for (int id : {1001, 1002, 1003})
        EXPECT_TRUE(dialog->FindWindow(id)->IsEnabled()) << id;
    testsupport::DestroyAndWait(dialog);
}

} // namespace
