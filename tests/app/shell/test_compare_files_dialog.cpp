// The Compare Files dialog under a display: reached from the Tools menu,
// its status line, its messages and what it draws; and context help opening
// the shipped help book.
#include "app/shell/CompareFilesDlg.h"
#include "app/shell/HelpTopics.h"
#include "common/MorvenalHtmlHelp.h"
#include "platform/MessageBox.h"
#include "support/TempFolder.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <wx/html/helpfrm.h>
#include <wx/textctrl.h>

namespace {

// The dialog with its file chooser answered by the test.
class ScriptedCompareDlg : public CCompareFilesDlg
{
public:
    using CCompareFilesDlg::CCompareFilesDlg;
    std::vector<std::string> choices;  // "" stands for Cancel

protected:
    bool ChooseFile(CString& path) override
    {
        if (choices.empty() || choices.front().empty()) {
            if (!choices.empty())
                choices.erase(choices.begin());
            return false;
        }
        path = choices.front().c_str();
        choices.erase(choices.begin());
        return true;
    }
};

class CompareFilesDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.IsOk());
        m_dialog = new ScriptedCompareDlg(nullptr);
    }
    void TearDown() override { testsupport::DestroyAndWait(m_dialog); }
    std::string Write(const std::string& name, const std::string& bytes) const { return m_folder.Write(name, bytes); }
    void Type(int id, const std::string& text)
    {
        static_cast<wxTextCtrl*>(m_dialog->FindWindow(id))->SetValue(wxString::FromUTF8(text));
    }

    testsupport::TempFolder m_folder;
    ScriptedCompareDlg* m_dialog = nullptr;
};

TEST_F(CompareFilesDialogTest, StatusLineFollowsBrowsingAndTyping)
{
    EXPECT_EQ(m_dialog->GetTitle(), "Comapre Files");
    EXPECT_EQ(m_dialog->GetStatusText(), "Status : Select The First File and Second File.");

    // Cancel changes nothing; a chosen path keeps its case.
    m_dialog->choices = {"", "/data/Trace.SMP", "/data/b.smp"};
    m_dialog->Browse(true);
    EXPECT_EQ(m_dialog->GetFirstPath(), "");
    EXPECT_EQ(m_dialog->GetStatusText(), "Status : Select The First File and Second File.");
    m_dialog->Browse(true);
    EXPECT_EQ(m_dialog->GetFirstPath(), "/data/Trace.SMP");
    EXPECT_EQ(m_dialog->GetStatusText(), "Status : First File Selected, Select The Second File.");
    m_dialog->Browse(false);
    EXPECT_EQ(m_dialog->GetStatusText(), "Status : First File and second File Selected .");

    Type(CCompareFilesDlg::kFirstPath, "");
    EXPECT_EQ(m_dialog->GetStatusText(), "Status : Select The Files.");
    Type(CCompareFilesDlg::kFirstPath, "/data/c.smp");
    EXPECT_EQ(m_dialog->GetStatusText(), "Status : First File and second File Selected .");
}

TEST_F(CompareFilesDialogTest, CompareTellsIdenticalDifferentAndMissingFiles)
{
    platform::ScriptedMessageBoxes boxes;
    m_dialog->Compare();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Select files that you wish to compare");
    Type(CCompareFilesDlg::kSecondPath, Write("b.dat", "block"));
    m_dialog->Compare();
    EXPECT_EQ(boxes.Last().text, "Select first file that you wish to compare");

    Type(CCompareFilesDlg::kFirstPath, Write("a.dat", "block"));
    m_dialog->Compare();
    EXPECT_EQ(boxes.Last().text, "Files are identical");
    EXPECT_EQ(m_dialog->GetStatusText(), "Status : Done.");

    Type(CCompareFilesDlg::kFirstPath, Write("c.dat", "blocks"));
    m_dialog->Compare();
    EXPECT_EQ(boxes.Last().text, "Files are not identical");

    // The same missing path twice is an error, not "identical".
    const std::string missing = m_folder.Path("gone.dat");
    Type(CCompareFilesDlg::kFirstPath, missing);
    Type(CCompareFilesDlg::kSecondPath, missing);
    m_dialog->Compare();
    EXPECT_NE(boxes.Last().text, "Files are identical");
    EXPECT_NE(boxes.Last().text.find("gone.dat"), std::string::npos) << boxes.Last().text;
    EXPECT_EQ(boxes.Last().icon(), MB_ICONEXCLAMATION);
    EXPECT_EQ(m_dialog->GetStatusText(), "Status : Failed.");
    EXPECT_EQ(boxes.Count(), 5u);
}

TEST_F(CompareFilesDialogTest, DialogDrawsItsFieldsAndButtons)
{
    m_dialog->Show();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return m_dialog->IsShownOnScreen(); }));
    testsupport::PumpFor(300);
    const wxImage image = testsupport::CaptureScreen(m_dialog->GetScreenRect());
    if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
        image.SaveFile(wxString::FromUTF8(dir) + "/compare-files.png", wxBITMAP_TYPE_PNG);
    EXPECT_GE(testsupport::CountColours(image).colours, 3u);
    for (int id : {CCompareFilesDlg::kFirstPath, CCompareFilesDlg::kSecondPath, CCompareFilesDlg::kBrowseFirst,
                   CCompareFilesDlg::kBrowseSecond, CCompareFilesDlg::kCompare, CCompareFilesDlg::kStatus,
                   int(wxID_OK)}) {
        wxWindow* control = m_dialog->FindWindow(id);
        ASSERT_NE(control, nullptr) << id;
        EXPECT_TRUE(control->IsShownOnScreen()) << id;
        EXPECT_TRUE(m_dialog->GetClientRect().Contains(
            m_dialog->ScreenToClient(control->GetScreenRect().GetBottomRight())))
            << id << " is cut off";
    }
}

TEST(ApplicationHelp, ContextHelpOpensTheTopicOfTheCommandInTheShippedBook)
{
    GetApplicationHelp().MorvenalHtmlHelpContext(nullptr, 33181, HH_HELP_CONTEXT);
    wxHtmlHelpFrame* frame = nullptr;
    EXPECT_TRUE(testsupport::PumpUntil([&] {
        for (wxWindow* top : wxTopLevelWindows)
            if ((frame = dynamic_cast<wxHtmlHelpFrame*>(top)) != nullptr)
                return frame->IsShown() && frame->GetTitle().Contains("Capturing the screen");
        return false;
    })) << (frame ? frame->GetTitle() : wxString("no help window"));
    ReleaseApplicationHelp();
    EXPECT_TRUE(testsupport::PumpUntil([] {
        for (wxWindow* top : wxTopLevelWindows)
            if (dynamic_cast<wxHtmlHelpFrame*>(top) && !top->IsBeingDeleted())
                return false;
        return true;
    }));
}

} // namespace
