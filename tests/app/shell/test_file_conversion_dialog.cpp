// The "File Conversion" dialog, opened from the main frame's Tools menu: its
// controls, OK without a file type, the rewrite of a folder's files and the
// conversion of a RAM-image sample into a trace.
#include "app/shell/GuiApp.h"
#include "app/shell/MainFrame.h"
#include "app/tracedoc/FileConversionDlg.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/tracedoc/TxtViewerDoc.h"
#include "platform/MessageBox.h"
#include "support/ExampleTrace.h"
#include "support/FrameCommands.h"
#include "support/TempHome.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class FileConversionDialog : public testing::Test
{
protected:
    void SetUp() override
    {
        m_home = std::make_unique<testsupport::CTempHome>();
        m_app = COstrelvaWxApp::Get();
        ASSERT_TRUE(m_app->InitShell());
        m_frame = m_app->CreateMainFrame();
        ASSERT_NE(m_frame, nullptr);
        m_source = m_home->Root() / "samples";
        m_target = m_home->Root() / "converted";
        fs::create_directories(m_source);
        fs::create_directories(m_target);
    }
    void TearDown() override
    {
        wxWeakRef<CMainFrame> frame(m_frame);
        m_frame->Close(true);
        testsupport::PumpUntil([&] { return !frame; });
        m_app->ExitShell();
        m_home.reset();
    }

    // Chooses Tools > File Conversion and returns the dialog it opened.
    CFileConversionDlg* OpenFromMenu()
    {
        const int id = m_frame->GetMenuBar()->FindMenuItem("Tools", "File Conversion");
        EXPECT_NE(id, wxNOT_FOUND);
        wxCommandEvent choose(wxEVT_MENU, id);
        choose.SetEventObject(m_frame);
        m_frame->GetEventHandler()->ProcessEvent(choose);
        CFileConversionDlg* found = nullptr;
        for (wxWindow* window : m_frame->GetChildren())
            if (auto* dialog = dynamic_cast<CFileConversionDlg*>(window); dialog && !dialog->IsBeingDeleted())
                found = dialog;
        return found;
    }

    static void Click(wxWindow* dialog, int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(dialog->FindWindow(id));
        dialog->GetEventHandler()->ProcessEvent(click);
    }
    static void Type(wxWindow* dialog, int id, const fs::path& value)
    {
        static_cast<wxTextCtrl*>(dialog->FindWindow(id))->SetValue(wxString::FromUTF8(value.string()));
    }

    std::unique_ptr<testsupport::CTempHome> m_home;
    COstrelvaWxApp* m_app = nullptr;
    CMainFrame* m_frame = nullptr;
    fs::path m_source;
    fs::path m_target;
};

TEST_F(FileConversionDialog, OpensFromTheToolsMenuRewritesByTypeAndConvertsASample)
{
    std::ofstream(m_source / "capture.ecp", std::ios::binary) << "not a sample";
    CTxtViewerDoc sample;
    ASSERT_TRUE(sample.OnSaveDocument((m_source / "board.smp").string().c_str()));
    const std::string projectBytes = Bytes(m_source / "capture.ecp");
    platform::ScriptedMessageBoxes boxes;

    wxWeakRef<CFileConversionDlg> dialog(OpenFromMenu());
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return dialog->IsShownOnScreen(); }));
    EXPECT_EQ(dialog->GetTitle(), "File Conversion");
    auto* types = dynamic_cast<wxComboBox*>(dialog->FindWindow(CFileConversionDlg::IDC_FILE_TYPE));
    ASSERT_NE(types, nullptr);
    std::vector<wxString> entries;
    for (unsigned i = 0; i < types->GetCount(); ++i)
        entries.push_back(types->GetString(i));
    EXPECT_EQ(entries, (std::vector<wxString>{"ecp", "acp", "epp", "app", "atp", "smp"}));
    for (int id : {int(CFileConversionDlg::IDC_PATH), int(CFileConversionDlg::IDC_CONVERT), int(CFileConversionDlg::IDC_LOAD_IMAGE),
                   int(CFileConversionDlg::IDC_DUMP_PAGE), int(wxID_OK), int(wxID_CANCEL)})
        EXPECT_NE(dialog->FindWindow(id), nullptr) << id;

    // A conversion: the first sample of the source folder becomes a trace.
    Type(dialog, CFileConversionDlg::IDC_SOURCE_FOLDER, m_source);
    Type(dialog, CFileConversionDlg::IDC_TARGET_FOLDER, m_target);
    Click(dialog, CFileConversionDlg::IDC_CONVERT);
    EXPECT_EQ(dialog->GetStatusText(), "Converted into " + wxString::FromUTF8((m_target / "board.smp").string()));
    {
        CTransfersDoc trace;
        EXPECT_TRUE(trace.OnOpenDocument((m_target / "board.smp").string().c_str()));
        EXPECT_EQ(trace.GetStore().GetPageCount(), 1) << "the single list of the converted file is one page";
    }

    // An empty source folder converts nothing, and says so.
    Type(dialog, CFileConversionDlg::IDC_SOURCE_FOLDER, m_home->Root() / "nothing");
    Click(dialog, CFileConversionDlg::IDC_CONVERT);
    EXPECT_EQ(dialog->GetStatusText(), "No sample file (*.smp) in the source folder.");

    // OK without a file type does nothing and keeps the dialog.
    Type(dialog, CFileConversionDlg::IDC_PATH, m_source);
    Click(dialog, wxID_OK);
    testsupport::PumpFor(20);
    ASSERT_TRUE(dialog);

    // With "ecp" the file of that type is read and left unchanged, and the
    // dialog closes.
    types->SetSelection(0);
    Click(dialog, wxID_OK);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !dialog; }));
    EXPECT_EQ(Bytes(m_source / "capture.ecp"), projectBytes);
    // The file was not a sample: its header could not be read, which the
    // user is told, and it was not written.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Invalid file format.");
}

TEST_F(FileConversionDialog, TheMenuKeepsOneDialogOpen)
{
    wxWeakRef<CFileConversionDlg> first(OpenFromMenu());
    ASSERT_TRUE(first);
    wxWeakRef<CFileConversionDlg> second(OpenFromMenu());
    ASSERT_TRUE(second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !first; })) << "the earlier dialog closes";
    Click(second, wxID_CANCEL);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !second; }));
}

// Convert, clicked by the user, refuses a trace file (a sample file of the
// other kind) by its name and replaces a file in the target's place only
// when the user says so.
TEST_F(FileConversionDialog, ConvertRefusesATraceByNameAndAsksBeforeReplacingAFile)
{
    // The source folder's first "*.smp" is a trace; the target folder holds
    // a trace of the same name.
    ASSERT_FALSE(testsupport::CopyExampleTrace(m_source, "a.smp").empty());
    ASSERT_FALSE(testsupport::CopyExampleTrace(m_target, "a.smp").empty());
    const std::string sourceBytes = Bytes(m_source / "a.smp");
    const std::string targetBytes = Bytes(m_target / "a.smp");
    platform::ScriptedMessageBoxes boxes;

    wxWeakRef<CFileConversionDlg> dialog(OpenFromMenu());
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return dialog->IsShownOnScreen(); }));
    Type(dialog, CFileConversionDlg::IDC_SOURCE_FOLDER, m_source);
    Type(dialog, CFileConversionDlg::IDC_TARGET_FOLDER, m_target);
    wxWindow* convert = dialog->FindWindow(CFileConversionDlg::IDC_CONVERT);
    testsupport::ClickControl(convert);
    EXPECT_EQ(dialog->GetStatusText(), wxString::FromUTF8((m_source / "a.smp").string()) +
                                           " is not a RAM-image sample; nothing was converted.");
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(Bytes(m_source / "a.smp"), sourceBytes);
    EXPECT_EQ(Bytes(m_target / "a.smp"), targetBytes);

    // Also when Source and Target are one folder.
    Type(dialog, CFileConversionDlg::IDC_TARGET_FOLDER, m_source);
    testsupport::ClickControl(convert);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(Bytes(m_source / "a.smp"), sourceBytes);

    // A RAM-image sample whose name a trace of the target folder has: the
    // user is asked, and No keeps the trace.
    const fs::path samples = m_home->Root() / "board";
    fs::create_directories(samples);
    CTxtViewerDoc sample;
    ASSERT_TRUE(sample.OnSaveDocument((samples / "a.smp").string().c_str()));
    Type(dialog, CFileConversionDlg::IDC_SOURCE_FOLDER, samples);
    Type(dialog, CFileConversionDlg::IDC_TARGET_FOLDER, m_target);
    boxes.Answer(IDNO);
    testsupport::ClickControl(convert);
    ASSERT_EQ(boxes.Count(), 1u);
    const wxString targetName = wxString::FromUTF8((m_target / "a.smp").string());
    EXPECT_EQ(wxString::FromUTF8(boxes.Last().text.c_str()), targetName + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(dialog->GetStatusText(), targetName + " was kept; nothing was converted.");
    EXPECT_EQ(Bytes(m_target / "a.smp"), targetBytes);

    // Yes replaces it with the sample's trace.
    boxes.Answer(IDYES);
    testsupport::ClickControl(convert);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(dialog->GetStatusText(), "Converted into " + targetName);
    EXPECT_NE(Bytes(m_target / "a.smp"), targetBytes);
    {
        CTransfersDoc trace;
        EXPECT_TRUE(trace.OnOpenDocument((m_target / "a.smp").string().c_str()));
    }
    Click(dialog, wxID_CANCEL);
}

// The status line says the whole sentence however long the source's path:
// the words of the sentence are all there, every line fits the dialog, and
// the lines drawn on the screen reach to the end of the last one.
TEST_F(FileConversionDialog, TheStatusLineShowsTheWholeSentenceForALongPath)
{
    fs::path deep = m_home->Root();
    for (const char* folder : {"captures-of-the-bench-with-the-long-names", "week-47", "hub-and-keyboard-sessions"})
        deep /= folder;
    fs::create_directories(deep);
    ASSERT_FALSE(testsupport::CopyExampleTrace(deep, "junk.smp").empty());
    platform::ScriptedMessageBoxes boxes;

    wxWeakRef<CFileConversionDlg> dialog(OpenFromMenu());
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return dialog->IsShownOnScreen(); }));
    const wxSize before = dialog->GetSize();
    Type(dialog, CFileConversionDlg::IDC_SOURCE_FOLDER, deep);
    Type(dialog, CFileConversionDlg::IDC_TARGET_FOLDER, m_target);
    testsupport::ClickControl(dialog->FindWindow(CFileConversionDlg::IDC_CONVERT));
    const wxString sentence =
        wxString::FromUTF8((deep / "junk.smp").string()) + " is not a RAM-image sample; nothing was converted.";
    ASSERT_EQ(dialog->GetStatusText(), sentence);
    testsupport::PumpFor(300);

    // The status line: the static text below the buttons that shows it.
    wxStaticText* status = nullptr;
    for (wxWindow* child : dialog->GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child); text && !text->GetLabel().empty() &&
                                                             text->GetLabel().Contains("converted"))
            status = text;
    ASSERT_NE(status, nullptr);
    const wxString label = status->GetLabel();
    wxArrayString lines = wxSplit(label, '\n', 0);
    ASSERT_GE(lines.size(), 2u) << "wrapped: " << label;
    wxString joined = label;
    joined.Replace("\n", "");
    joined.Replace(" ", "");
    wxString said = sentence;
    said.Replace(" ", "");
    EXPECT_EQ(joined, said) << "nothing of the sentence is left out";

    // Every line fits the status line, which lies inside the dialog above
    // its buttons; the dialog grew in height to hold the lines.
    const wxRect place = status->GetRect();
    const wxSize client = dialog->GetClientSize();
    EXPECT_LE(place.GetRight(), client.x);
    for (const wxString& line : lines)
        EXPECT_LE(status->GetTextExtent(line).x, place.width) << line;
    EXPECT_LT(place.GetBottom(), dialog->FindWindow(wxID_OK)->GetRect().y);
    EXPECT_GE(dialog->GetSize().y, before.y);
    EXPECT_EQ(dialog->GetSize().x, before.x) << "the dialog keeps its width";

    // What the screen shows there: one band of ink per line, the last
    // ending where the last line's text ends.
    const wxImage shot = testsupport::CaptureScreen(wxRect(status->ClientToScreen(wxPoint(0, 0)), place.GetSize()));
    ASSERT_TRUE(shot.IsOk());
    const unsigned char* bg = shot.GetData();  // the top left corner: the background
    auto ink = [&](int x, int y) {
        return std::abs(shot.GetRed(x, y) - bg[0]) + std::abs(shot.GetGreen(x, y) - bg[1]) +
                   std::abs(shot.GetBlue(x, y) - bg[2]) >
               120;
    };
    std::vector<std::pair<int, int>> bands;  // first and last row of each band
    for (int y = 0; y < shot.GetHeight(); ++y) {
        bool any = false;
        for (int x = 0; x < shot.GetWidth() && !any; ++x)
            any = ink(x, y);
        if (any && (bands.empty() || bands.back().second < y - 1))
            bands.push_back({y, y});
        else if (any)
            bands.back().second = y;
    }
    ASSERT_EQ(bands.size(), lines.size()) << "lines drawn";
    int right = -1;
    for (int y = bands.back().first; y <= bands.back().second; ++y)
        for (int x = 0; x < shot.GetWidth(); ++x)
            if (ink(x, y))
                right = std::max(right, x);
    EXPECT_NEAR(right, status->GetTextExtent(lines.Last()).x, 4) << "the last line drawn to its end";
    EXPECT_EQ(boxes.Count(), 0u);
    Click(dialog, wxID_CANCEL);
}

} // namespace
