// The program's start on a clean account and the starts after it: the
// folders and files it makes, the recent-file list, a clean quit, and a
// later start that finds everything in place and changes nothing.
#include "app/shell/DocManager.h"
#include "app/shell/GuiApp.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "platform/MessageBox.h"
#include "platform/wx/Seams.h"
#include "support/FrameCommands.h"
#include "support/TempHome.h"
#include "support/UserDataFolder.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <map>
#include <unistd.h>
#include <wx/filehistory.h>
#include <wx/menu.h>
#include <wx/weakref.h>

namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Every file under a folder: its contents and time of last change.
using Snapshot = std::map<std::string, std::pair<std::string, fs::file_time_type>>;
Snapshot Take(const fs::path& root)
{
    Snapshot s;
    if (!fs::exists(root))
        return s;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).string();
        if (entry.is_directory())
            s[relative + "/"] = {};
        else
            s[relative] = {testsupport::ReadFile(entry.path()), entry.last_write_time()};
    }
    return s;
}

// Records the message boxes of start-up and answers each with its default
// button. Installed over the GUI's seams by each start; ending the shell
// takes it away again.
class CStartMessages : public platform::IMessageBoxHandler
{
public:
    int Show(const platform::MessageBoxRequest& request) override
    {
        m_requests.push_back(request);
        return platform::MessageBoxDefaultAnswer(request.type);
    }
    size_t Count() const { return m_requests.size(); }
    const platform::MessageBoxRequest& Last() const { return m_requests.back(); }

private:
    std::vector<platform::MessageBoxRequest> m_requests;
};

class StartupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A small installation: one shipped board file and one user file.
        m_install = m_home.Root() / "usr/share/ostrelva";
        WriteText(m_install / "SystemData/Inf/boards.inf", "boards");
        WriteText(m_install / "UserData/Read me.txt", "shipped");
        m_home.set("OSTRELVA_DATA_DIR", m_install.string());
        m_app = COstrelvaWxApp::Get();
        ASSERT_NE(m_app, nullptr);
    }

    void TearDown() override
    {
        // A test that stopped half-way leaves nothing running.
        m_app->ExitShell();
        if (&platform::GetMessageBoxHandler() == &boxes)
            platform::SetMessageBoxHandler(nullptr);
    }

    // Starts the shell as the program does and shows the main frame.
    CMainFrame* Start()
    {
        EXPECT_TRUE(InitShell());
        CMainFrame* frame = m_app->CreateMainFrame();
        EXPECT_TRUE(testsupport::PumpUntil([&] { return frame->IsShownOnScreen(); }));
        return frame;
    }

    // The shell's start, its message boxes going to boxes.
    bool InitShell()
    {
        platform::wx::InstallSeams();
        platform::SetMessageBoxHandler(&boxes);
        return m_app->InitShell();
    }

    // Closes the main frame as the user does, then ends the shell.
    void Quit(CMainFrame* frame)
    {
        wxWeakRef<CMainFrame> ref(frame);
        EXPECT_TRUE(frame->Close());
        EXPECT_TRUE(testsupport::PumpUntil([&] { return !ref; })) << "the main frame was not destroyed";
        m_app->ExitShell();
        EXPECT_EQ(COstrelvaApp::Get(), nullptr);
    }

    // The labels of the recent-file entries of the File menu.
    std::vector<wxString> RecentMenu(CMainFrame* frame)
    {
        std::vector<wxString> labels;
        wxMenuBar* bar = frame->GetMenuBar();
        for (int id = wxID_FILE1; id < wxID_FILE1 + COstrelvaDocManager::kRecentFiles; ++id) {
            if (wxMenuItem* item = bar->FindItem(id))
                labels.push_back(item->GetItemLabelText());
        }
        return labels;
    }

    testsupport::CTempHome m_home;
    CStartMessages boxes;
    fs::path m_install;
    COstrelvaWxApp* m_app = nullptr;
};

TEST_F(StartupTest, AFreshAccountGetsItsFoldersAndALaterStartChangesNothing)
{
    const fs::path user = m_home.UserRoot();
    const fs::path config = m_home.ConfigHome() / "ostrelva";
    const fs::path trace = m_home.Root() / "traces/bus.tas";
    WriteText(trace, "not opened yet");

    // First start on a clean account.
    CMainFrame* frame = Start();
    for (const char* folder : {"UserData", "SystemData/Cfg", "SystemData/Simulation", "SystemData/ScanDescriptor",
                               "SystemData/DeviceMode", "SystemData/EasyRun", "SystemData/LogFiles",
                               "SystemData/UDD Cfg"})
        EXPECT_TRUE(fs::is_directory(user / folder)) << folder;
    EXPECT_EQ(testsupport::ReadFile(user / "SystemData/Inf/boards.inf"), "boards");
    EXPECT_EQ(testsupport::ReadFile(user / "UserData/Read me.txt"), "shipped");
    EXPECT_TRUE(RecentMenu(frame).empty());
    // The user works with some files; some of them must not come back.
    COstrelvaDocManager* manager = m_app->GetDocManager();
    for (const char* name : {"/work/noextension", "/work/dev.ade", "/work/decode.asl"})
        manager->AddFileToHistory(name);
    manager->AddFileToHistory(wxString::FromUTF8(trace.string()));
    Quit(frame);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(fs::exists(m_home.Cfg() / "USBSetting.cfg"));
    EXPECT_EQ(fs::file_size(m_home.Cfg() / "ViewerFilter.cfg"), 8380u);
    EXPECT_TRUE(fs::exists(config / "ostrelva.conf"));
    // Starting registers no file type: that is asked for on its own.
    EXPECT_FALSE(fs::exists(m_home.DataHome() / "applications"));
    EXPECT_FALSE(fs::exists(m_home.DataHome() / "mime"));

    // Second start: the recent-file list shows only what can be reopened,
    // and choosing its entry sends the file to its opener.
    frame = Start();
    const std::vector<wxString> recent = RecentMenu(frame);
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_TRUE(recent[0].EndsWith("bus.tas")) << recent[0];
    wxCommandEvent choose(wxEVT_MENU, wxID_FILE1);
    choose.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(choose);
    ASSERT_EQ(boxes.Count(), 1u);
    // The file is no timing document: it is refused, named, with no
    // window left.
    EXPECT_EQ(boxes.Last().text.rfind("Failed to open document.\n\n" + trace.string() + "\n\nIt is damaged", 0), 0u)
        << boxes.Last().text;
    Quit(frame);

    // A later start finds everything in place and changes nothing.
    const Snapshot userBefore = Take(user);
    const Snapshot configBefore = Take(config);
    testsupport::PumpFor(20);  // a rewrite would show in the times
    frame = Start();
    Quit(frame);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(Take(user) == userBefore) << "the start changed the user's folders";
    EXPECT_TRUE(Take(config) == configBefore) << "the start changed the configuration";
}

// The File menu's recent files stand between the two separators above Exit,
// as the files' names, at every start and after every change.
TEST_F(StartupTest, TheRecentFilesStandInOnePlaceAsNamesAtEveryStart)
{
    // What follows the first separator of the File menu.
    auto fileMenuTail = [](CMainFrame* frame) {
        const std::vector<wxString> labels = testsupport::MenuLabels(frame->GetMenuBar(), {"File"});
        const auto separator = std::find(labels.begin(), labels.end(), wxString("-"));
        return separator == labels.end() ? std::vector<wxString>{} : std::vector<wxString>(separator + 1, labels.end());
    };
    using Labels = std::vector<wxString>;
    COstrelvaDocManager* manager = nullptr;

    CMainFrame* frame = Start();
    EXPECT_EQ(fileMenuTail(frame), (Labels{"-", "Exit"}));
    manager = m_app->GetDocManager();
    manager->AddFileToHistory("/work/captures/one.smp");
    manager->AddFileToHistory("/home/me/two & more.smp");
    EXPECT_EQ(fileMenuTail(frame), (Labels{"1 two & more.smp", "2 one.smp", "-", "Exit"}));
    Quit(frame);

    frame = Start();
    EXPECT_EQ(fileMenuTail(frame), (Labels{"1 two & more.smp", "2 one.smp", "-", "Exit"}));
    // The full path is the entry's help text.
    wxMenuItem* first = frame->GetMenuBar()->FindItem(wxID_FILE1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetHelp(), "/home/me/two & more.smp");
    manager = m_app->GetDocManager();
    manager->AddFileToHistory("/work/captures/one.smp");
    manager->AddFileToHistory("/tmp/three.smp");
    EXPECT_EQ(fileMenuTail(frame), (Labels{"1 three.smp", "2 one.smp", "3 two & more.smp", "-", "Exit"}));
    Quit(frame);

    frame = Start();
    EXPECT_EQ(fileMenuTail(frame), (Labels{"1 three.smp", "2 one.smp", "3 two & more.smp", "-", "Exit"}));
    manager = m_app->GetDocManager();
    manager->RemoveFileFromHistory(1);
    EXPECT_EQ(fileMenuTail(frame), (Labels{"1 three.smp", "2 two & more.smp", "-", "Exit"}));
    Quit(frame);
}

TEST_F(StartupTest, DamagedSettingsFilesGiveTheDefaultsOneMessageAndAreKept)
{
    WriteText(m_home.Cfg() / "USBSetting.cfg", "USB");
    WriteText(m_home.Cfg() / "ViewerFilter.cfg", std::string(100, '\x01'));
    CMainFrame* frame = Start();
    ASSERT_EQ(boxes.Count(), 1u);
    const std::string text = boxes.Last().text;
    EXPECT_NE(text.find("USBSetting.cfg (kept as USBSetting.cfg.bad)"), std::string::npos) << text;
    EXPECT_NE(text.find("ViewerFilter.cfg (kept as ViewerFilter.cfg.bad)"), std::string::npos) << text;
    EXPECT_EQ(COstrelvaApp::Get()->GetSettings().GetAnalyzerSpeed(), 1);
    EXPECT_EQ(COstrelvaApp::Get()->GetSettings().GetViewFilter().GetHideSOFs(), 0u);
    Quit(frame);
    EXPECT_EQ(testsupport::ReadFile(m_home.Cfg() / "USBSetting.cfg.bad"), "USB");
    EXPECT_EQ(testsupport::ReadFile(m_home.Cfg() / "ViewerFilter.cfg.bad"), std::string(100, '\x01'));
    // The defaults were saved in their place, and the next start is quiet.
    EXPECT_EQ(fs::file_size(m_home.Cfg() / "ViewerFilter.cfg"), 8380u);
    frame = Start();
    Quit(frame);
    EXPECT_EQ(boxes.Count(), 1u);
}

TEST_F(StartupTest, AMemberOfTheRestrictedGroupCannotStart)
{
    const struct group* own = getgrgid(getgid());
    ASSERT_NE(own, nullptr);
    WriteText(m_home.ConfigHome() / "ostrelva/ostrelva.conf",
              std::string("[Security]\nRestrictedGroup=") + own->gr_name + "\n");
    EXPECT_FALSE(InitShell());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "You don't have permission to run Ostrelva Suite by this account.");
    EXPECT_EQ(COstrelvaApp::Get(), nullptr);
    EXPECT_EQ(m_app->GetDocManager(), nullptr);
}

} // namespace

namespace {

std::string ScriptOf(const std::string& protocolName, bool broken = false)
{
    return "[ProductName = QELT]\nProtocolName = \"" + protocolName +
           "\"\nEnd\n[Decoding]\n{\n  Op = AddField(0, 8, \"Op\", \"op\", \"OP\");\n" +
           (broken ? "  Op = AddField(;\n" : "") + "}\nEnd\n";
}

std::vector<std::string> RegisteredFiles()
{
    std::vector<std::string> files;
    const CUDDScriptList& list = COstrelvaApp::Get()->GetSettings().GetUddScripts();
    for (int i = 0; i < list.GetCount(); ++i)
        files.push_back(fs::path(list.GetAt(i)->m_strScriptPath.c_str()).filename().string());
    return files;
}

} // namespace

// The script registry: the shipped examples are registered at the end of
// start-up (by file name; the first of one protocol name; none that fails
// to compile), the list is saved at exit and read at the next start, and a
// damaged file is kept beside, named in the one start-up message.
TEST_F(StartupTest, ShippedScriptsAreRegisteredSavedAtExitAndADamagedListIsKept)
{
    const fs::path scripts = m_install / "examples/UDD Scripts";
    WriteText(scripts / "b.asl", ScriptOf("Same"));
    WriteText(scripts / "a.asl", ScriptOf("Same"));
    WriteText(scripts / "c.asl", ScriptOf("Broken", true));
    WriteText(scripts / "d.asl", ScriptOf(""));
    const fs::path file = m_home.UserRoot() / "SystemData/UDD Cfg/UDDScripts.cfg";

    CMainFrame* frame = Start();
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(RegisteredFiles(), (std::vector<std::string>{"a.asl", "d.asl"}));
    // A script the user added meanwhile is kept at exit.
    CByteArray none;
    COstrelvaApp::Get()->GetSettings().GetUddScripts().Add("Mine", (m_home.Root() / "mine.asl").string().c_str(), 0,
                                                           none, none);
    Quit(frame);
    const std::string saved = testsupport::ReadFile(file);
    ASSERT_GE(saved.size(), 4u);
    EXPECT_EQ(saved.substr(0, 4), std::string("\x03\0\0\0", 4));
    EXPECT_NE(saved.find("Mine"), std::string::npos);
    EXPECT_FALSE(fs::exists(file.string() + ".part"));

    // The next start reads the list and registers only what it lacks: the
    // listed name still holds "Same", though its file is gone.
    fs::remove(scripts / "a.asl");
    frame = Start();
    EXPECT_EQ(RegisteredFiles(), (std::vector<std::string>{"a.asl", "d.asl", "mine.asl"}));
    Quit(frame);

    WriteText(file, std::string("\x05\0\0\0\x03", 5));
    frame = Start();
    ASSERT_EQ(boxes.Count(), 1u);
    const std::string text = boxes.Last().text;
    EXPECT_NE(text.find("UDDScripts.cfg (kept as UDDScripts.cfg.bad)"), std::string::npos) << text;
    EXPECT_EQ(RegisteredFiles(), (std::vector<std::string>{"b.asl", "d.asl"}));
    Quit(frame);
    EXPECT_EQ(testsupport::ReadFile(file.string() + ".bad"), std::string("\x05\0\0\0\x03", 5));
}
