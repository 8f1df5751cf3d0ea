// The application shell under a display: start-up, the main frame drawing,
// and a clean close.
#include "app/shell/MainFrame.h"
#include "app/analysis/TADocument.h"
#include "app/render/DisplaySettingDlg.h"
#include "app/shell/DocManager.h"
#include "app/shell/GuiApp.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ShellCommands.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/Archive.h"
#include "platform/Clipboard.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "support/ProcessSeams.h"
#include "support/TempHome.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/statusbr.h>
#include <wx/weakref.h>

namespace {

namespace fs = std::filesystem;

// Each run gets its own configuration folder, so the user's is untouched
// and what the shell writes can be checked.
class ShellTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_home = std::make_unique<testsupport::CTempHome>();
        m_app = COstrelvaWxApp::Get();
        ASSERT_NE(m_app, nullptr);
        ASSERT_TRUE(m_app->InitShell());
        // The application object is current while the shell runs.
        ASSERT_NE(COstrelvaApp::Get(), nullptr);
        EXPECT_EQ(COstrelvaApp::Get(), m_app->GetApplication());
    }

    void TearDown() override
    {
        if (m_app)
            m_app->ExitShell();
        m_home.reset();
    }

    // Closes the frame and waits until it is gone.
    void CloseFrame(CMainFrame* frame)
    {
        wxWeakRef<CMainFrame> ref(frame);
        EXPECT_TRUE(frame->Close());
        EXPECT_TRUE(testsupport::PumpUntil([&] { return !ref; })) << "the main frame was not destroyed";
    }

    std::unique_ptr<testsupport::CTempHome> m_home;
    COstrelvaWxApp* m_app = nullptr;
};

TEST_F(ShellTest, MainFrameDrawsItsWindowAndClosesCleanly)
{
    CMainFrame* frame = m_app->CreateMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(m_app->GetTopWindow(), frame);
    EXPECT_EQ(frame->GetTitle(), "Ostrelva");
    EXPECT_EQ(frame->GetDocumentManager(), static_cast<wxDocManager*>(m_app->GetDocManager()));

    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    std::vector<wxString> menus;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i)
        menus.push_back(bar->GetMenuLabelText(i));
    EXPECT_EQ(menus, (std::vector<wxString>{"File", "Edit", "View", "Run", "Configuration", "Setting", "Tools",
                                            "Utility", "Window", "Help"}));
    EXPECT_NE(bar->FindItem(shellcmd::WxId(shellcmd::ID_FILE_OPEN)), nullptr);
    EXPECT_NE(bar->FindItem(wxID_EXIT), nullptr);
    EXPECT_NE(bar->FindItem(wxID_ABOUT), nullptr);
    ASSERT_NE(frame->GetStatusBar(), nullptr);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(), "Ready");

    ASSERT_TRUE(testsupport::PumpUntil([&] { return frame->IsShownOnScreen(); }));
    testsupport::PumpFor(500);  // let it map and paint

    const wxRect rect = frame->GetScreenRect();
    ASSERT_GT(rect.width, 100);
    ASSERT_GT(rect.height, 100);
    const wxImage image = testsupport::CaptureScreen(rect);
    ASSERT_TRUE(image.IsOk());
    if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
        image.SaveFile(wxString::FromUTF8(dir) + "/main-frame.png", wxBITMAP_TYPE_PNG);
    const auto census = testsupport::CountColours(image);
    // A drawn frame has menu and status texts on its background: several
    // colours, and a fair number of pixels off the background.
    EXPECT_GE(census.colours, 3u) << "the captured frame is blank";
    EXPECT_LT(census.dominantShare, 0.999) << "the captured frame is almost one colour";

    // The menu bar (above the client area) and the status bar each show text.
    const int clientTop = frame->ClientToScreen(wxPoint(0, 0)).y - rect.y;
    ASSERT_GT(clientTop, 0);
    EXPECT_GE(testsupport::CountColours(image.GetSubImage(wxRect(0, 0, rect.width, clientTop))).colours, 3u)
        << "the menu bar is blank";
    wxRect status = frame->GetStatusBar()->GetScreenRect();
    status.Offset(-rect.x, -rect.y);
    ASSERT_TRUE(wxRect(0, 0, rect.width, rect.height).Contains(status));
    EXPECT_GE(testsupport::CountColours(image.GetSubImage(status)).colours, 3u) << "the status bar is blank";

    CloseFrame(frame);
    EXPECT_EQ(m_app->GetMainFrame(), nullptr);
}

TEST_F(ShellTest, ToolsDisplaySettingEditsTheViewerSettingsAndSavesThemOnOk)
{
    CMainFrame* frame = m_app->CreateMainFrame();
    ASSERT_NE(frame, nullptr);
    const int id = frame->GetMenuBar()->FindMenuItem("Tools", "Display Setting...");
    ASSERT_NE(id, wxNOT_FOUND);
    CUSBSetting& settings = COstrelvaApp::Get()->GetSettings();
    const std::string path = settings.GetDisplaySettingsPath().str();
    ASSERT_EQ(settings.GetDisplaySettings().m_nDurationUnit, 0);

    // The dialog opens on the application's settings; duration in bits, OK.
    bool seen = false;
    testsupport::Stepper stepper([&] {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<CDisplaySettingDlg*>(w);
            if (!dialog || !dialog->IsModal())
                continue;
            seen = true;
            dynamic_cast<wxRadioButton*>(dialog->FindWindow(CDisplaySettingDlg::IDC_UNIT_BIT))->SetValue(true);
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            ok.SetEventObject(dialog->FindWindow(wxID_OK));
            dialog->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
            return true;
        }
        return false;
    });
    wxCommandEvent menu(wxEVT_MENU, id);
    frame->GetEventHandler()->ProcessEvent(menu);
    EXPECT_TRUE(seen);
    EXPECT_EQ(settings.GetDisplaySettings().m_nDurationUnit, 1);
    CDisplaySettings saved;
    ASSERT_TRUE(saved.LoadFromFile(path.c_str())) << path;
    EXPECT_EQ(saved.m_nDurationUnit, 1);
    CloseFrame(frame);
}

TEST_F(ShellTest, ShellInstallsTheGuiSeamsAndExitPutsTheDefaultsBack)
{
    EXPECT_EQ(dynamic_cast<platform::ConsoleMessageBoxes*>(&platform::GetMessageBoxHandler()), nullptr);
    EXPECT_EQ(dynamic_cast<platform::InProcessClipboard*>(&platform::GetClipboard()), nullptr);
    EXPECT_EQ(platform::GetApplicationTitle(), "Ostrelva");

    m_app->ExitShell();
    EXPECT_NE(dynamic_cast<platform::ConsoleMessageBoxes*>(&platform::GetMessageBoxHandler()), nullptr);
    EXPECT_NE(dynamic_cast<platform::InProcessClipboard*>(&platform::GetClipboard()), nullptr);
    EXPECT_EQ(m_app->GetDocManager(), nullptr);
    // The settings (recent files) went to the user's configuration folder.
    EXPECT_TRUE(fs::exists(m_home->ConfigHome() / "ostrelva/ostrelva.conf"));
}

TEST_F(ShellTest, FilesGoToTheirOpenerByExtensionAndRefusalsSaySo)
{
    // Each case: the file, whether its message says the kind cannot be
    // opened yet (else it is an unknown type), and a text the message holds.
    const struct
    {
        const char* file;
        bool knownKind;
        const char* says;
    } cases[] = {
        // Upper case AOE is not the device-emulation command's: no template
        // opens it.
        {"/nonexistent/device.AOE", false, "Unknown file type"},
        {"/nonexistent/notes.txt", false, "Unknown file type"},
        {"/nonexistent/noextension", false, "Unknown file type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        platform::ScriptedMessageBoxes boxes;
        EXPECT_FALSE(m_app->OpenDocumentFile(c.file));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().caption, "Ostrelva");
        EXPECT_NE(boxes.Last().text.find(c.file), std::string::npos);
        EXPECT_NE(boxes.Last().text.find(c.says), std::string::npos) << boxes.Last().text;
        EXPECT_EQ(boxes.Last().icon(), c.knownKind ? MB_ICONINFORMATION : MB_ICONEXCLAMATION);
    }
    // Nothing was opened, and nothing entered the recent-file list.
    EXPECT_EQ(m_app->GetDocManager()->GetDocuments().GetCount(), 0u);
    EXPECT_EQ(m_app->GetDocManager()->GetHistoryFilesCount(), 0u);
}

TEST_F(ShellTest, TheRecentFileListKeepsTenEntriesAndEachOneOpens)
{
    COstrelvaDocManager* manager = m_app->GetDocManager();
    const fs::path folder = m_home->Root() / "traces";
    fs::create_directories(folder);
    for (int i = 1; i <= 12; ++i) {
        // Each one an empty timing document.
        const fs::path file = folder / ("t" + std::to_string(i) + ".tas");
        CTADoc empty;
        CFile out;
        ASSERT_TRUE(out.Open(file.string().c_str(), CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&out, CArchive::store);
        empty.Serialize(ar);
        ar.Close();
        out.Close();
        manager->AddFileToHistory(wxString::FromUTF8(file.string()));
    }
    ASSERT_EQ(manager->GetHistoryFilesCount(), 10u);
    CMainFrame* frame = m_app->CreateMainFrame();
    // The tenth entry (the oldest kept, t3.tas) goes to its opener too.
    platform::ScriptedMessageBoxes boxes;
    wxCommandEvent choose(wxEVT_MENU, wxID_FILE1 + 9);
    choose.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(choose);
    EXPECT_EQ(boxes.Count(), 0u);
    ASSERT_EQ(manager->GetDocuments().GetCount(), 1u);
    EXPECT_TRUE(manager->GetDocumentsVector()[0]->GetFilename().EndsWith("t3.tas"));
    CloseFrame(frame);
}

TEST_F(ShellTest, TheNineteenTemplatesAreRegisteredInTableOrder)
{
    COstrelvaDocManager* manager = m_app->GetDocManager();
    ASSERT_EQ(manager->GetTemplates().GetCount(), 19u);
    const auto& types = ostrelva::DocumentTypes();
    for (size_t i = 0; i < types.size(); ++i) {
        SCOPED_TRACE(types[i].documentClass);
        COstrelvaDocTemplate* t = manager->GetTemplate(i);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(manager->GetTemplates().Item(i)->GetData(), t);
        EXPECT_EQ(t->GetDocumentName(), types[i].documentClass);
        // Only templates with a filter are offered by the Open dialog.
        EXPECT_EQ(t->IsVisible(), *types[i].filterName != 0);
    }
    // The trace template carries the trace document; its view comes later.
    EXPECT_EQ(manager->GetTemplate(ostrelva::TemplateTrace)->GetDocClassInfo(), wxCLASSINFO(CTransfersDoc));
    EXPECT_EQ(manager->FindTemplateForPath("/x/a.smp"), manager->GetTemplate(ostrelva::TemplateTrace));
    EXPECT_EQ(manager->FindTemplateForPath("/x/a.ecp"), manager->GetTemplate(ostrelva::TemplateEasyCapture));
    EXPECT_EQ(manager->FindTemplateForPath("/x/a.atp"), nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    return testsupport::RunGuiTests<COstrelvaWxApp>(argc, argv, testsupport::ResetProcessSeams);
}
