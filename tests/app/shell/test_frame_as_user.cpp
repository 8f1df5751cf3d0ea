// The main frame as a user meets it: commands chosen from the menu bar by
// their labels and toolbar buttons clicked, and then what the user has:
// the menus' items, the bars on screen, the window shown, the file
// written.
#include "app/shell/CompareFilesDlg.h"
#include "app/shell/FilterAlertDlg.h"
#include "app/shell/MainFrame.h"
#include "app/shell/MainFrameBars.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ShellCommands.h"
#include "app/viewer/TracePaneFiltering.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <wx/aui/auibar.h>
#include <wx/checkbox.h>
#include <wx/config.h>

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
    // The Report menu once, before Configuration; the trace views' bars on
    // screen.
    const std::vector<wxString> titles = MenuTitles(Bar());
    EXPECT_EQ(Count(titles, "Report"), 1);
    EXPECT_EQ(Bar()->FindMenu("Configuration"), Bar()->FindMenu("Report") + 1);
    EXPECT_EQ(MenuLabels(Bar(), {"Report"}), (std::vector<wxString>{"Statistical Report", "Data Report"}));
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

TEST_F(FrameAsUser, ReportCommandsSayTheyAreNotThereYetAndTheMessageLineFollowsTheActiveTrace)
{
    EXPECT_TRUE(m_frame->IsMaximized()) << "the main window opens maximised";
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(), "Ready");
    ASSERT_NE(Open(), nullptr);
    testsupport::PumpFor(100);
    EXPECT_TRUE(m_frame->GetStatusBar()->GetStatusText().Contains("packet(s)"))
        << m_frame->GetStatusBar()->GetStatusText();

    platform::ScriptedMessageBoxes boxes;
    for (const char* command : {"Statistical Report", "Data Report"}) {
        SCOPED_TRACE(command);
        const size_t before = boxes.Count();
        ASSERT_TRUE(ChooseMenu(m_frame, {"Report", command}));
        ASSERT_EQ(boxes.Count(), before + 1);
        EXPECT_NE(boxes.Last().text.find("not available yet"), std::string::npos) << boxes.Last().text;
        EXPECT_NE(boxes.Last().text.find(command), std::string::npos) << boxes.Last().text;
    }

    // The trace closed: its counts leave the message line with it.
    CloseTrace(m_view);
    m_view = nullptr;
    EXPECT_TRUE(testsupport::PumpUntil([&] { return m_frame->GetStatusBar()->GetStatusText() == "Ready"; }))
        << m_frame->GetStatusBar()->GetStatusText();
}

TEST_F(FrameAsUser, ClosingTheWindowWhileATraceIsSavedIsIgnored)
{
    ASSERT_NE(Open(), nullptr);
    // The user closes the main window while File > Save writes the trace
    // (the save pumps the event loop).
    wxWeakRef<CMainFrame> frame(m_frame);
    size_t closeRequests = 0;
    {
        platform::ScriptedBusyPump pump([&] {
            if (frame && closeRequests++ == 0)
                frame->Close();
        });
        ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Save"}));
    }
    ASSERT_GE(closeRequests, 1u) << "the save did not pump";
    testsupport::PumpFor(100);
    ASSERT_TRUE(frame) << "the window closed during the save";
    EXPECT_TRUE(fs::exists(m_trace));
    // Afterwards the close goes through.
    CloseFrame();
    EXPECT_FALSE(frame);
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

} // namespace
