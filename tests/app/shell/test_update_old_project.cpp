// Opening an older project as the user does: File > Open (Ctrl+O) picks an
// ".ecp" or ".acp" file, the Updating Old Project dialog asks, and its
// answer decides what is written and what stays: a custom project beside
// the old file, laid out byte for byte, the old file kept or removed, or
// nothing at all.
#include "app/projects/capture/AnalCapDoc.h"
#include "app/projects/capture/AnalAdvPADoc.h"
#include "app/projects/capture/AnalPADoc.h"
#include "app/projects/capture/CustomPrjDoc.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ProjectFiles.h"
#include "app/shell/UpdateOldProjectDlg.h"
#include "platform/MessageBox.h"
#include "support/ArchiveBytes.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/uiaction.h>

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le16;
using testsupport::Le32;

Bytes ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes Header(const std::string& type, const std::string& version)
{
    Bytes b(208, 0);
    const std::string family = "USB";
    std::copy(family.begin(), family.end(), b.begin());
    std::copy(type.begin(), type.end(), b.begin() + 64);
    std::copy(version.begin(), version.end(), b.begin() + 128);
    return b;
}

// The custom project of a converted capture project: header, record and
// template versions, source 0, empty name, kind 0, the six states and ids,
// launch mode and selected kind 0, then the settings stream.
Bytes ConvertedCaptureProject(const Bytes& states, const Bytes& settingsStream)
{
    return Concat({Header("Custom_Project", "0"), Le32(0), Le16(0), Le32(0), Bytes{0}, Le32(0), Le32(6), states,
                   Le32(6), Bytes{0, 1, 2, 3, 4, 5}, Le32(0), Le32(0), settingsStream});
}

// Pixels of a radio button's indicator (its left square), as drawn.
wxImage Indicator(wxWindow* radio)
{
    const wxRect rect = radio->GetScreenRect();
    return testsupport::CaptureScreen(wxRect(rect.x, rect.y, std::min(rect.height, rect.width), rect.height));
}

bool UpdateOldProjectSameImage(const wxImage& a, const wxImage& b)
{
    return a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

class UpdateOldProject : public testsupport::CTraceShellTest
{
protected:
    CUSBSetting& Settings() { return m_app->GetApplication()->GetSettings(); }

    // An easy capture project saved by its document, with the timing
    // analyzer selected.
    fs::path WriteEasyProject(const std::string& name)
    {
        CAnalCapDoc doc(Settings().GetProjectEnvironment());
        doc.GetSettings().m_dwSampleCount = 4321;
        doc.GetSettings().m_bTimingAnalyzer = 1;
        const fs::path path = m_home->Root() / name;
        EXPECT_TRUE(doc.OnSaveDocument(path.string().c_str()));
        return path;
    }

    // File > Open of the file, with the dialog answered by `answer` once it
    // is on screen; whether the dialog came.
    bool OpenAndAnswer(const fs::path& file, const std::function<void(CUpdateOldProjectDlg&)>& answer)
    {
        testsupport::WhenFileChooserOpen(
            [file](GtkWidget* chooser) { testsupport::AcceptFile(chooser, file.string()); });
        return testsupport::WithModalDialog<CUpdateOldProjectDlg>(
            answer, [&] { ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"File", "Open..."})); });
    }
};

// OK without touching the choice keeps the old project and writes the
// custom project beside it; the dialog is drawn with "hold" chosen.
TEST_F(UpdateOldProject, OkAsShownWritesTheCustomProjectAndKeepsTheOldOne)
{
    const fs::path old = WriteEasyProject("Kept.ecp");
    const Bytes oldBytes = ReadFile(old);
    platform::ScriptedMessageBoxes boxes;
    bool holdShown = false;
    bool looksChosen = false;
    ASSERT_TRUE(OpenAndAnswer(old, [&](CUpdateOldProjectDlg& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Updating Old Project");
        holdShown = dialog.HoldButton()->GetValue() && !dialog.RemoveButton()->GetValue();
        testsupport::SaveWindowCapture(&dialog, "update-old-project.png");
        // The chosen radio looks other than the one not chosen.
        testsupport::PumpFor(200);
        looksChosen = !UpdateOldProjectSameImage(Indicator(dialog.HoldButton()), Indicator(dialog.RemoveButton()));
        testsupport::ClickControl(dialog.FindWindow(wxID_OK));
    }));
    EXPECT_TRUE(holdShown);
    EXPECT_TRUE(looksChosen);
    const fs::path written = m_home->Root() / "Kept.cpr";
    ASSERT_TRUE(fs::exists(written));
    // Capture advanced off, easy on, exercisers as the old project had them,
    // the timing analyzer as it was selected, the note on.
    const Bytes settingsStream(oldBytes.begin() + 208, oldBytes.end());
    EXPECT_EQ(ReadFile(written), ConvertedCaptureProject({0, 1, 0, 1, 1, 1}, settingsStream));
    EXPECT_EQ(ReadFile(old), oldBytes) << "the old project stays as it was";
    EXPECT_EQ(Settings().m_strLastCustomProject, CString(written.string().c_str()));
    // The custom project then opens in its window, without a word.
    EXPECT_EQ(boxes.Count(), 0u) << (boxes.Count() ? boxes.Last().text : "");
    EXPECT_TRUE(testsupport::PumpUntil([&] {
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (auto* custom = dynamic_cast<CCustomPrjDoc*>(doc); custom && custom->GetPathName() == CString(written.string().c_str()))
                return true;
        return false;
    }));

    // The custom project reads back with the old project's settings.
    CCustomPrjDoc read;
    ASSERT_TRUE(read.OnOpenDocument(written.string().c_str()));
    auto* settings = dynamic_cast<CAnalCapSettings*>(read.GetData().GetSettings());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->m_dwSampleCount, 4321u);
    EXPECT_TRUE(read.GetData().GetTemplateInfo().IsComponentEnabled(4));
}

// The second radio clicked, then OK, removes the old file once the custom
// project is written.
TEST_F(UpdateOldProject, RemoveThenOkTakesTheOldFileAway)
{
    const fs::path old = WriteEasyProject("Gone.ecp");
    const Bytes oldBytes = ReadFile(old);
    platform::ScriptedMessageBoxes boxes;
    bool redrawn = false;
    ASSERT_TRUE(OpenAndAnswer(old, [&](CUpdateOldProjectDlg& dialog) {
        testsupport::PumpFor(200);
        const wxImage holdBefore = Indicator(dialog.HoldButton());
        const wxImage removeBefore = Indicator(dialog.RemoveButton());
        testsupport::ClickControl(dialog.RemoveButton());
        testsupport::PumpUntil([&] { return dialog.RemoveButton()->GetValue(); });
        // The pointer leaves the radio, which is drawn without its hover look.
        wxUIActionSimulator().MouseMove(dialog.ClientToScreen(wxPoint(dialog.GetClientSize().x - 2, 2)));
        testsupport::PumpFor(300);
        redrawn = !UpdateOldProjectSameImage(Indicator(dialog.HoldButton()), holdBefore) &&
                  !UpdateOldProjectSameImage(Indicator(dialog.RemoveButton()), removeBefore);
        testsupport::ClickControl(dialog.FindWindow(wxID_OK));
    }));
    EXPECT_TRUE(redrawn) << "both radios are drawn anew with the other choice";
    EXPECT_FALSE(fs::exists(old));
    const fs::path written = m_home->Root() / "Gone.cpr";
    EXPECT_EQ(ReadFile(written),
              ConvertedCaptureProject({0, 1, 0, 1, 1, 1}, Bytes(oldBytes.begin() + 208, oldBytes.end())));
}

// Cancel stops the conversion: nothing is written and nothing is removed.
TEST_F(UpdateOldProject, CancelWritesNothing)
{
    const fs::path old = WriteEasyProject("Stay.ecp");
    const Bytes oldBytes = ReadFile(old);
    platform::ScriptedMessageBoxes boxes;
    ASSERT_TRUE(OpenAndAnswer(old, [&](CUpdateOldProjectDlg& dialog) {
        testsupport::ClickControl(dialog.RemoveButton());
        testsupport::ClickControl(dialog.FindWindow(wxID_CANCEL));
    }));
    EXPECT_FALSE(fs::exists(m_home->Root() / "Stay.cpr"));
    EXPECT_EQ(ReadFile(old), oldBytes);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(Settings().m_strLastCustomProject.IsEmpty());
}

// An advanced capture project gives the settings every project shares to
// the custom project's easy capture settings.
TEST_F(UpdateOldProject, AnAdvancedCaptureProjectConvertsItsCommonSettings)
{
    CAnalAdvCapDoc advanced(Settings().GetProjectEnvironment());
    advanced.GetSettings().m_dwSampleCount = 2048;
    advanced.GetSettings().m_dwPreTrigger = 19;
    const fs::path old = m_home->Root() / "Adv.acp";
    ASSERT_TRUE(advanced.OnSaveDocument(old.string().c_str()));
    platform::ScriptedMessageBoxes boxes;
    ASSERT_TRUE(OpenAndAnswer(old, [&](CUpdateOldProjectDlg& dialog) {
        testsupport::ClickControl(dialog.FindWindow(wxID_OK));
    }));
    CCustomPrjDoc read;
    ASSERT_TRUE(read.OnOpenDocument((m_home->Root() / "Adv.cpr").string().c_str()));
    const CCustomPrjTemplateInfo& info = read.GetData().GetTemplateInfo();
    EXPECT_EQ(info.GetComponentStates(), (std::vector<BYTE>{1, 0, 1, 0, 2, 1}));
    EXPECT_TRUE(info.IsComponentEnabled(0));
    EXPECT_FALSE(info.IsComponentEnabled(4));
    auto* settings = dynamic_cast<CAnalCapSettings*>(read.GetData().GetSettings());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->m_dwSampleCount, 2048u);
    EXPECT_EQ(settings->m_dwPreTrigger, 19u);
    EXPECT_TRUE(fs::exists(old));
}

// Performance projects are converted too: the easy one into a custom
// project of the performance kind holding easy performance settings, the
// advanced one with component 6 chosen and advanced settings.
TEST_F(UpdateOldProject, PerformanceProjectsBecomePerformanceCustomProjects)
{
    const SProjectEnvironment environment = Settings().GetProjectEnvironment();
    CAnalPADoc easy(environment);
    easy.GetSettings().m_dwSampleCount = 1234;
    easy.GetSettings().m_nCategory = 2;
    easy.GetSettings().m_selectedItems = {1};
    const fs::path easyPath = m_home->Root() / "PerfEasy.epp";
    ASSERT_TRUE(easy.OnSaveDocument(easyPath.string().c_str()));
    CAnalAdvPADoc advanced(environment);
    advanced.GetSettings().m_dwSampleCount = 4321;
    advanced.GetSettings().m_nManualScale = 77;
    const fs::path advancedPath = m_home->Root() / "PerfAdvanced.app";
    ASSERT_TRUE(advanced.OnSaveDocument(advancedPath.string().c_str()));

    platform::ScriptedMessageBoxes boxes;
    for (const fs::path& old : {easyPath, advancedPath}) {
        ASSERT_TRUE(OpenAndAnswer(old, [&](CUpdateOldProjectDlg& dialog) {
            testsupport::ClickControl(dialog.FindWindow(wxID_OK));
        })) << old;
    }
    for (const platform::MessageBoxRequest& request : boxes.Requests())
        EXPECT_NE(request.text, projectconversion::kPerformanceNotYet);

    CCustomPrjDoc readEasy(environment, MakePerformanceSettingsMaker(environment));
    ASSERT_TRUE(readEasy.OnOpenDocument((m_home->Root() / "PerfEasy.cpr").string().c_str()));
    EXPECT_EQ(readEasy.GetData().GetTemplateInfo().GetProjectKind(), 1u);
    auto* easySettings = dynamic_cast<CAnalPASettings*>(readEasy.GetData().GetSettings());
    ASSERT_NE(easySettings, nullptr);
    EXPECT_EQ(easySettings->m_dwSampleCount, 1234u);
    EXPECT_EQ(easySettings->m_nCategory, 2);
    EXPECT_EQ(easySettings->m_selectedItems, std::vector<DWORD>{1});

    CCustomPrjDoc readAdvanced(environment, MakePerformanceSettingsMaker(environment));
    ASSERT_TRUE(readAdvanced.OnOpenDocument((m_home->Root() / "PerfAdvanced.cpr").string().c_str()));
    auto* advancedSettings = dynamic_cast<CAnalAdvPASettings*>(readAdvanced.GetData().GetSettings());
    ASSERT_NE(advancedSettings, nullptr);
    EXPECT_EQ(advancedSettings->m_dwSampleCount, 4321u);
    EXPECT_EQ(advancedSettings->m_nManualScale, 77);
}

} // namespace
