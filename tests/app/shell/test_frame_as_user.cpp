// The main frame as a user meets it: commands chosen from the menu bar by
// their labels and toolbar buttons clicked, and then what the user has:
// the menus' items, the bars on screen, the window shown, the file
// written.
#include "app/shell/MainFrame.h"
#include "app/shell/MainFrameBars.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ShellCommands.h"
#include "app/viewer/TracePaneFiltering.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <wx/aui/auibar.h>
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

} // namespace
