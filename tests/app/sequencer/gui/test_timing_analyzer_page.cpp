// The Timing Analyzer page in a project sheet, driven with real clicks and
// keys: "Protocol Analyzer" turns the output file and the patterns off and
// the project view's protocol analyzer controls on, a typed pattern is
// padded when left, and the settings are printed and exported.
#include "app/sequencer/AnalTAPage.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/SystemPrintDialog.h"
#include "support/TempFolder.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <fstream>
#include <sstream>

using namespace tapage;

namespace {

// The project window's view with its three protocol analyzer controls.
struct ProjectView : wxPanel, IProtocolAnalyzerControls
{
    std::array<wxTextCtrl*, 3> controls{};
    explicit ProjectView(wxWindow* parent) : wxPanel(parent)
    {
        for (size_t i = 0; i < controls.size(); ++i)
            controls[i] = new wxTextCtrl(this, wxID_ANY, "", wxPoint(10, 10 + 40 * static_cast<int>(i)));
    }
    void EnableProtocolAnalyzerControls(bool enable) override
    {
        for (wxTextCtrl* control : controls)
            control->Enable(enable);
    }
    bool AllEnabled(bool enabled) const
    {
        for (wxTextCtrl* control : controls)
            if (control->IsEnabled() != enabled)
                return false;
        return true;
    }
};

struct TASheet
{
    DWORD timing = 1;
    DWORD protocol = 0;
    DWORD option = 1;
    std::array<CString, 3> full{"XXXXXXXX", "XXXXXXXX", "XXXXXXXX"};
    std::array<CString, 2> high{"XXXX", "XXXX"};
    CString output = "/data/run.tas";
    DWORD externalClock = 1;
    BYTE speed = 3;
    int modified = 0;
    wxFrame* frame = nullptr;
    wxNotebook* sheet = nullptr;
    ProjectView* view = nullptr;
    CAnalTAPage* page = nullptr;

    TASheet()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Advanced Capture Project", wxPoint(20, 20), wxSize(900, 700));
        sheet = new wxNotebook(frame, wxID_ANY);
        view = new ProjectView(sheet);
        sheet->AddPage(view, "Data Capture");
        STAPageSettings settings;
        settings.fields = {&timing, &protocol, &option, &full, &high, &output, &externalClock};
        settings.analyzerSpeed = [this] { return speed; };
        settings.setModified = [this] { ++modified; };
        settings.advancedView = view;
        page = AddTimingAnalyzerPage(sheet, settings);
        // File > Print prints the page's settings, as the project window's
        // File > Print does while the page is in front.
        auto* bar = new wxMenuBar;
        auto* file = new wxMenu;
        file->Append(wxID_PRINT, "&Print...\tCtrl+P");
        bar->Append(file, "&File");
        frame->SetMenuBar(bar);
        frame->Bind(wxEVT_MENU, [this](wxCommandEvent&) { page->PrintSettings(); }, wxID_PRINT);
        frame->Show();
        frame->Raise();
        testsupport::PumpUntil([&] { return frame->IsShownOnScreen(); });
        sheet->SetSelection(1);
        testsupport::PumpUntil([&] { return page->IsShownOnScreen(); });
        testsupport::PumpFor(200);
        page->GetControl(CAnalTAPage::idTiming)->SetFocus();
        testsupport::PumpUntil([&] { return wxWindow::FindFocus() == page->GetControl(CAnalTAPage::idTiming); });
    }
    ~TASheet() { testsupport::DestroyAndWait(frame); }

    void Click(int id)
    {
        wxWindow* control = page->GetControl(id);
        wxUIActionSimulator sim;
        sim.MouseMove(control->GetScreenPosition() + wxPoint(8, control->GetSize().y / 2));
        testsupport::PumpFor(50);
        sim.MouseClick();
        testsupport::PumpFor(200);
    }
    bool Enabled(int id) const { return page->GetControl(id)->IsEnabled(); }
};

} // namespace

TEST(TimingAnalyzerPage, ProtocolAnalyzerTurnsTheTimingControlsOff)
{
    TASheet s;
    EXPECT_EQ(s.externalClock, 0u);  // the timing analyzer records
    EXPECT_TRUE(static_cast<wxRadioButton*>(s.page->GetControl(CAnalTAPage::idTiming))->GetValue());
    EXPECT_TRUE(s.view->AllEnabled(false));
    for (int id : {CAnalTAPage::idOutputFile, CAnalTAPage::idBrowse, CAnalTAPage::idFullDPlus, CAnalTAPage::idRcv,
                   CAnalTAPage::idHighDMinus, CAnalTAPage::idPatternTrigger})
        EXPECT_TRUE(s.Enabled(id)) << id;
    EXPECT_EQ(static_cast<wxRadioButton*>(s.page->GetControl(CAnalTAPage::idDefinedTrigger))->GetLabel(),
              "Trigger On Protocol Analyzer Pattern");

    s.Click(CAnalTAPage::idProtocol);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return s.protocol == 1; }));
    EXPECT_EQ(s.timing, 0u);
    EXPECT_EQ(s.option, 0u);
    for (int id : {CAnalTAPage::idOutputFile, CAnalTAPage::idBrowse, CAnalTAPage::idFullDPlus,
                   CAnalTAPage::idFullDMinus, CAnalTAPage::idRcv, CAnalTAPage::idHighDPlus, CAnalTAPage::idHighDMinus,
                   CAnalTAPage::idFullDPlusLabel, CAnalTAPage::idPatternTrigger, CAnalTAPage::idFullGroup})
        EXPECT_FALSE(s.Enabled(id)) << id;
    EXPECT_TRUE(static_cast<wxRadioButton*>(s.page->GetControl(CAnalTAPage::idDefinedTrigger))->GetValue());
    EXPECT_TRUE(s.view->AllEnabled(true));
    EXPECT_GT(s.modified, 0);

    // Both again: the output file comes back; the patterns wait for their
    // trigger.
    s.Click(CAnalTAPage::idBoth);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return s.timing == 1; }));
    EXPECT_TRUE(s.Enabled(CAnalTAPage::idOutputFile));
    EXPECT_FALSE(s.Enabled(CAnalTAPage::idFullDPlus));
    s.Click(CAnalTAPage::idPatternTrigger);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return s.option == 1; }));
    EXPECT_TRUE(s.Enabled(CAnalTAPage::idFullDPlus));
    EXPECT_TRUE(s.Enabled(CAnalTAPage::idHighDPlus));
}

TEST(TimingAnalyzerPage, ATypedPatternIsPaddedWhenTheFieldIsLeft)
{
    TASheet s;
    struct
    {
        int id;
        const char* typed;
        const char* kept;
        CString* field;
    } cases[] = {
        {CAnalTAPage::idFullDPlus, "1", "XXXXXXX1", &s.full[0]},
        {CAnalTAPage::idHighDPlus, "0x", "XX0X", &s.high[0]},
    };
    for (const auto& c : cases) {
        auto* edit = static_cast<wxTextCtrl*>(s.page->GetControl(c.id));
        edit->SetFocus();
        ASSERT_TRUE(testsupport::PumpUntil([&] { return wxWindow::FindFocus() == edit; }));
        edit->SelectAll();
        wxUIActionSimulator sim;
        sim.Text(c.typed);
        ASSERT_TRUE(testsupport::PumpUntil([&] { return *c.field == c.typed; })) << c.typed;
        // Tab leaves the field.
        sim.Char(WXK_TAB);
        ASSERT_TRUE(testsupport::PumpUntil([&] { return *c.field == c.kept; })) << c.field->c_str();
        EXPECT_EQ(edit->GetValue(), c.kept);
    }
}

TEST(TimingAnalyzerPage, TheSettingsArePrintedAndExported)
{
    testsupport::TempFolder folder;
    TASheet s;
    const std::string pdf = folder.Path("timing.pdf");
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog(
        [&] { ASSERT_TRUE(testsupport::ClickMenuPath(s.frame, {"File", "Print..."})); }, pdf));
    const testsupport::SPrintedPages printed = testsupport::ReadPrintedPages(pdf);
    ASSERT_EQ(printed.pages, 1);
    EXPECT_GT(printed.Page(1).DarkShare(0, 0.4), 0.002) << "the settings' lines";
    const std::string text = printed.Text();
    for (const char* line : {"Timing Analyzer Setting Page", "Protocol Analyzer: Disable", "Timing Analyzer: Enable",
                             "High Speed D- Pattern: XXXX", "Full Speed RCV Pattern: XXXXXXXX", "/data/run.tas"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // The output file's label stands below the last pattern.
    EXPECT_LT(text.find("High Speed D- Pattern"), text.find("Timing Analyzer Output File"));

    const std::string path = folder.Path("timing.txt");
    s.page->WriteSettingsText(path.c_str());
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str().rfind("Tarvenel  -  Ostrelva Software  Text File For Timing Analyzer Setting : \n", 0), 0u);
    EXPECT_NE(bytes.str().find("Tigger: Uses Below Pattern For Trigger:\n\t Full Speed D+ Pattern: XXXXXXXX\n"),
              std::string::npos);
    EXPECT_NE(bytes.str().find("Timing Analyzer Output File: /data/run.tas\n"), std::string::npos);

    // A file that cannot be written is the caller's file exception.
    EXPECT_THROW(s.page->WriteSettingsText(folder.Path("missing/timing.txt").c_str()), CFileException);
}

TEST(TimingAnalyzerPage, TheOutputFileChosenKeepsItsName)
{
    testsupport::TempFolder folder;
    const std::string path = folder.Write("Capture-Run1.TAS", "");
    TASheet s;
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, path); });
    // The button's command (a simulated click's release under xvfb reaches
    // the chooser that the click opens and closes it).
    wxCommandEvent press(wxEVT_BUTTON, CAnalTAPage::idBrowse);
    s.page->GetControl(CAnalTAPage::idBrowse)->ProcessWindowEvent(press);
    // File names differ by case: the name is kept as chosen.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return s.output == path.c_str(); })) << s.output.c_str();
    EXPECT_EQ(static_cast<wxTextCtrl*>(s.page->GetControl(CAnalTAPage::idOutputFile))->GetValue(), path);
    EXPECT_GT(s.modified, 0);
}
