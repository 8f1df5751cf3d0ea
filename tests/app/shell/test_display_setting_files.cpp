// Setting > "Sa&ve Display Setting As..." and "&Load Display Setting": the
// program's display records go into a file the user names in the file
// chooser and come back from it; and the timing display configuration
// ("TA.cfg") outlives a restart of the shell.
#include "app/analysis/TADocument.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "platform/MessageBox.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::ChooseMenu;
using testsupport::PumpUntil;

// Drives the Setting menu of a running shell and compares the application's live settings before
// and after. The tests keep references to those settings across a load, so they rely on a load
// filling the existing objects in place.
class DisplaySettingFiles : public testsupport::CTraceShellTest
{
protected:
    CUSBSetting& Settings() { return m_app->GetApplication()->GetSettings(); }

    // Each successful cast adds 1 and each failed one 0, so documents of other kinds don't count.
    int CountTraces() const
    {
        int n = 0;
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            n += dynamic_cast<CTransfersDoc*>(doc) != nullptr;
        return n;
    }
};

TEST_F(DisplaySettingFiles, SavedFromTheMenuAndLoadedBack)
{
    platform::ScriptedMessageBoxes boxes;
    CUSBSetting& settings = Settings();
    CTAViewerConfig& ta = settings.GetTAViewerConfig();
    // These values differ from the ones set after the save, so a load that restored nothing could
    // not pass the final checks.
    ta.SetDisplayedCount(5);
    ta.SetColour(7, 0x00FF00);
    ta.SetExpanded(2, 1);
    settings.GetDisplaySettings().m_nDataBytesPerRow = 16;
    settings.GetExrClasses().AddClass("Audio");
    settings.SetProtocolErrorMask(0x00001001);

    // Save As: the chooser offers "OstrelvaConfig"; the user names a file.
    const fs::path file = m_home->Root() / "mine.cfg";
    // The chooser's answer is arranged before the menu entry is chosen, because the command itself
    // brings the chooser up and would otherwise wait for a user.
    testsupport::WhenFileChooserOpen(
        [&](GtkWidget* chooser) { testsupport::AcceptName(chooser, m_home->Root().string(), "mine.cfg"); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"Setting", "Save Display Setting As..."}));
    // A file exists from the moment it is created, so the wait also asks for content before the
    // bytes are read.
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(file) && fs::file_size(file) > 0; }));
    EXPECT_EQ(boxes.Count(), 0u);
    // Its last word is the protocol-error mask as it stands.
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 4u);
    // The mask is stored low byte first: 0x00001001 becomes 01 10 00 00.
    EXPECT_EQ(std::vector<char>(bytes.end() - 4, bytes.end()), (std::vector<char>{0x01, 0x10, 0, 0}));

    // Everything changes again; a trace is open.
    ta.SetDisplayedCount(8);
    ta.SetColour(7, 0);
    ta.SetExpanded(2, 0);
    settings.GetDisplaySettings().m_nDataBytesPerRow = 8;
    settings.GetExrClasses().RemoveAll();
    settings.SetProtocolErrorMask(0);
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(CountTraces(), 1);

    // Load: the question about the open windows, OK; the chooser; the
    // trace closes and the file's settings are the program's.
    boxes.Answer(IDOK);
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, file.string()); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"Setting", "Load Display Setting"}));
    // The count was set to 8 above, so 5 can only have come from the file.
    ASSERT_TRUE(PumpUntil([&] { return ta.GetDisplayedCount() == 5; }));
    ASSERT_GE(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests().front().text, "Loading saved display setting file will close all opened display windows.");
    EXPECT_EQ(boxes.Requests().front().caption, "Notify");
    EXPECT_EQ(CountTraces(), 0);
    EXPECT_EQ(ta.GetColour(7), 0x00FF00u);
    EXPECT_EQ(ta.GetExpanded(2), 1u);
    EXPECT_EQ(settings.GetDisplaySettings().m_nDataBytesPerRow, 16);
    // The file was saved after a single AddClass, so one of the two classes is not the test's own.
    EXPECT_EQ(settings.GetExrClasses().GetCount(), 2);
    EXPECT_EQ(settings.GetProtocolErrorMask(), 0x00001001u);
}

TEST_F(DisplaySettingFiles, ADamagedFileChangesNothingAndIsNamed)
{
    platform::ScriptedMessageBoxes boxes;
    const fs::path file = m_home->Root() / "damaged.cfg";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // chooser names the file.
    std::ofstream(file, std::ios::binary) << "not a display setting file";
    Settings().GetTAViewerConfig().SetDisplayedCount(4);
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, file.string()); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"Setting", "Load Display Setting"}));
    // The message is the sign that the load was tried; checking the count earlier would prove
    // nothing.
    ASSERT_TRUE(PumpUntil([&] { return boxes.Count() > 0; }));
    EXPECT_NE(boxes.Last().text.find("could not be read"), std::string::npos) << boxes.Last().text;
    EXPECT_EQ(Settings().GetTAViewerConfig().GetDisplayedCount(), 4);
}

// Uses no fixture because it starts and ends the shell itself, twice. The temporary home spans
// both runs, so the second start finds what the first one wrote.
TEST(TimingConfigFile, AChangeSurvivesARestartOfTheShell)
{
    testsupport::CTempHome home;
    COstrelvaWxApp* app = COstrelvaWxApp::Get();
    ASSERT_NE(app, nullptr);
    ASSERT_TRUE(app->InitShell());
    CTAViewerConfig& ta = COstrelvaApp::Get()->GetSettings().GetTAViewerConfig();
    ta.SetDisplayedCount(3);
    ta.SetDisplayedEntry(0, 11);
    ta.SetColumnWidth(150);
    // The file is looked for only after the exit, and ta is not used past this point.
    app->ExitShell();
    EXPECT_TRUE(fs::exists(home.Cfg() / "TA.cfg"));

    ASSERT_TRUE(app->InitShell());
    // The settings are fetched anew, so the values checked are those of the second start.
    CTAViewerConfig& again = COstrelvaApp::Get()->GetSettings().GetTAViewerConfig();
    EXPECT_EQ(again.GetDisplayedCount(), 3);
    EXPECT_EQ(again.GetDisplayedEntry(0), 11);
    EXPECT_EQ(again.GetColumnWidth(), 150);
    app->ExitShell();
}

} // namespace
