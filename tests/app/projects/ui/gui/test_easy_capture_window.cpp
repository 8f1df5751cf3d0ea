// The easy capture project's window as the user reaches it: Configuration >
// Easy Mode, then Alt+F1 (File > New > Easy Data Capture Project); real
// clicks and typing in its controls, the sample count's refusal; File >
// Save into a file chooser; Run > Easy Data Capture Project bringing the
// saved project back; the close question; and what the window draws.
#include "app/shell/GtkSupport.h"
#include "app/projects/capture/AnalCapDoc.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/projects/RunEngine.h"
#include "app/projects/ui/AnalCapFormView.h"
#include "app/projects/ui/AnalCapSheet.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/TempFolder.h"
#include "support/TraceShellFixture.h"
#include "support/boardsim/SimBoard.h"
#include "support/boardsim/SimUsbBus.h"
#include "app/hardware/HwInterface.h"
#include "platform/Paths.h"

#include "app/model/DisplaySettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ChooseMenu;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;

// Pixels darker than a greyed text.
size_t DarkPixels(const wxImage& image)
{
    size_t dark = 0;
    const unsigned char* p = image.GetData();
    const size_t n = static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight());
    for (size_t i = 0; i < n; ++i, p += 3)
        dark += (p[0] + p[1] + p[2]) < 3 * 90;
    return dark;
}

class EasyCaptureWindow : public testsupport::CTraceShellTest
{
protected:
    void SetUp() override
    {
        testsupport::CTraceShellTest::SetUp();
        boxes = std::make_unique<platform::ScriptedMessageBoxes>();
    }
    void TearDown() override
    {
        // A window left open by a failed step goes without its question;
        // the answers go before the shell puts its own message boxes back.
        boxes->SetFallbackAnswer(IDNO);
        CloseFrame();
        boxes.reset();
        testsupport::CTraceShellTest::TearDown();
    }

    COstrelvaApp& App() { return *m_app->GetApplication(); }

    std::vector<CAnalCapDoc*> Projects() const
    {
        std::vector<CAnalCapDoc*> found;
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (auto* project = dynamic_cast<CAnalCapDoc*>(doc))
                found.push_back(project);
        return found;
    }

    // The view of the one easy project open, once its form is on screen.
    CAnalCapFormView* OpenView()
    {
        CAnalCapFormView* view = nullptr;
        PumpUntil([&] {
            const auto projects = Projects();
            view = projects.size() == 1 ? dynamic_cast<CAnalCapFormView*>(projects[0]->GetFirstView()) : nullptr;
            return view && view->GetPanel() && view->GetPanel()->IsShownOnScreen() &&
                   view->GetPanel()->GetClientSize().y > 100;
        });
        PumpFor(300);
        return view;
    }

    // Alt+F1 typed while the main frame has the focus.
    void PressAltF1(wxWindow* focus = nullptr)
    {
        m_frame->Raise();
        if (focus)
            focus->SetFocus();
        else
            m_frame->SetFocus();
        PumpFor(150);
        wxUIActionSimulator sim;
        sim.Char(WXK_F1, wxMOD_ALT);
        PumpFor(300);
    }

    template <class T>
    T* Control(CAnalCapFormView* view, int id)
    {
        return dynamic_cast<T*>(view->GetPanel()->FindWindow(id));
    }

    std::unique_ptr<platform::ScriptedMessageBoxes> boxes;
};

// Easy Mode, Alt+F1: a new project's window, prepared for the board (here
// the simulation), its controls showing the new project's settings; the
// sample count refused and taken without marking the project; a click on
// Run Exerciser marks it; File > Save writes the file the program then
// remembers; a second Alt+F1 with the focus in the form still reaches the
// main frame.
TEST_F(EasyCaptureWindow, AltF1OpensANewProjectThatFileSaveWrites)
{
    // The program editor's expand options as the display settings hold
    // them: the first, third and fifth on.
    CDisplaySettings& display = App().GetSettings().GetDisplaySettings();
    display.m_bDecodingRowsExpanded = 1;
    display.m_bSplitRowsExpanded = 0;
    display.m_bTransactionRowsExpanded = 1;
    display.m_bPayloadRowsExpanded = 0;
    display.m_bTransferRowsExpanded = 1;
    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Easy Mode"}));
    PressAltF1();
    CAnalCapFormView* view = OpenView();
    ASSERT_NE(view, nullptr) << "Alt+F1 opened no easy capture window";
    CAnalCapDoc* doc = view->GetProject();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(doc->GetPathName().IsEmpty());
    EXPECT_TRUE(doc->GetFilename().empty()) << "a new project has no file before its first save";

    // Prepared for the board: mode 1 required, the run engine holds the
    // project's settings, and the memory is the simulation's.
    EXPECT_EQ(App().GetSettings().GetRequiredHardwareMode(), 1u);
    EXPECT_EQ(App().GetRunEngine().GetSettings(), &doc->GetSettings());
    ASSERT_NE(view->GetSheet(), nullptr);
    auto* entire = Control<wxRadioButton>(view, CAnalCapFormPanel::ID_ENTIRE_MEMORY);
    ASSERT_NE(entire, nullptr);
    EXPECT_EQ(entire->GetLabel(), "E&ntire Memory (33554432 Samples)");
    auto* samples = Control<wxTextCtrl>(view, CAnalCapFormPanel::ID_SAMPLES);
    auto* protocol = Control<wxTextCtrl>(view, CAnalCapFormPanel::ID_PROTOCOL_FILE);
    auto* timing = Control<wxTextCtrl>(view, CAnalCapFormPanel::ID_TIMING_FILE);
    ASSERT_TRUE(samples && protocol && timing);
    EXPECT_EQ(samples->GetValue(), "1000");
    EXPECT_EQ(protocol->GetValue(), wxString::FromUTF8(doc->GetSettings().m_strSampleOutput.c_str()));
    EXPECT_TRUE(protocol->IsEnabled());
    EXPECT_FALSE(timing->IsEnabled());
    EXPECT_FALSE(Control<wxButton>(view, CAnalCapFormPanel::ID_ABORT)->IsEnabled());
    EXPECT_EQ(Control<wxWindow>(view, CAnalCapFormPanel::ID_PRE_TRIGGER_LABEL)->GetLabel(), "Pre-Tri&gger ( 50 % )");

    // 9 is refused with the message, the focus goes back; 4096 is taken.
    // Neither marks the project.
    ASSERT_TRUE(testsupport::TypeIntoField(samples, "9"));
    ClickControl(protocol);
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == 1; }));
    EXPECT_EQ(boxes->Last().text, "Please enter an integer between 10 and 33554432");
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == samples; }));
    EXPECT_EQ(doc->GetSettings().m_dwSampleCount, 1000u);
    ASSERT_TRUE(testsupport::TypeIntoField(samples, "4096"));
    ClickControl(protocol);
    PumpFor(300);
    EXPECT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(doc->GetSettings().m_dwSampleCount, 4096u);
    EXPECT_FALSE(doc->IsModified()) << "the sample count does not mark the project";

    // The timing analyzer: its output field comes on, the protocol one off.
    ClickControl(Control<wxWindow>(view, CAnalCapFormPanel::ID_TIMING));
    EXPECT_TRUE(PumpUntil([&] { return timing->IsEnabled() && !protocol->IsEnabled(); }));
    EXPECT_EQ(doc->GetSettings().m_bTimingAnalyzer, 1u);
    EXPECT_EQ(doc->GetSettings().m_bProtocolAnalyzer, 0u);
    EXPECT_TRUE(doc->IsModified());
    ClickControl(Control<wxWindow>(view, CAnalCapFormPanel::ID_BOTH));
    EXPECT_TRUE(PumpUntil([&] { return timing->IsEnabled() && protocol->IsEnabled(); }));
    ClickControl(Control<wxWindow>(view, CAnalCapFormPanel::ID_RUN_EXERCISER));
    EXPECT_TRUE(PumpUntil([&] { return doc->GetSettings().m_bRunExerciser == 1; }));

    // File > Save: a new project asks for its name.
    const fs::path folder = m_home->Root() / "projects";
    fs::create_directories(folder);
    const fs::path file = folder / "capture.ecp";
    testsupport::WhenFileChooserOpen(
        [&](GtkWidget* chooser) { testsupport::AcceptName(chooser, folder.string(), "capture.ecp"); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Save"}));
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(file); })) << (boxes->Count() ? boxes->Last().text : "");
    PumpFor(200);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(App().GetSettings().m_strLastEasyCapture.str(), file.string());
    {
        CAnalCapDoc read;
        ASSERT_TRUE(read.OnOpenDocument(file.c_str()));
        EXPECT_EQ(read.GetSettings().m_dwSampleCount, 4096u);
        EXPECT_EQ(read.GetSettings().m_bRunExerciser, 1u);
        EXPECT_EQ(read.GetSettings().m_bTimingAnalyzer, 1u);
        EXPECT_EQ(read.GetSettings().m_bProtocolAnalyzer, 1u);
        // The exerciser program's view options come from those options.
        EXPECT_EQ(read.GetSettings().m_exrProgram.GetViewOptions(), 0x20 | 0x40 | 0x08);
    }

    // The main frame's key with the focus inside the form: another project.
    PressAltF1(samples);
    EXPECT_TRUE(PumpUntil([&] { return Projects().size() == 2; }));
}

// A project saved before: closed, Run > Easy Data Capture Project brings it
// back from its file; a change asks on close, and No leaves the file.
TEST_F(EasyCaptureWindow, RunBringsTheLastProjectBackAndAChangeAsksOnClose)
{
    const fs::path file = m_home->Root() / "last.ecp";
    {
        CAnalCapDoc saved;
        saved.GetSettings().m_dwSampleCount = 2048;
        saved.GetSettings().m_dwPreTrigger = 30;
        saved.GetSettings().m_bAutoRun = 1;
        saved.GetSettings().m_nAutoRunCount = 7;
        ASSERT_TRUE(saved.OnSaveDocument(file.c_str()));
    }
    App().GetSettings().m_strLastEasyCapture = file.string();
    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Easy Mode"}));
    ASSERT_TRUE(ChooseMenu(m_frame, {"Run", "Easy Data Capture Project"}));
    CAnalCapFormView* view = OpenView();
    ASSERT_NE(view, nullptr);
    CAnalCapDoc* doc = view->GetProject();
    EXPECT_EQ(doc->GetPathName().str(), file.string());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Control<wxTextCtrl>(view, CAnalCapFormPanel::ID_SAMPLES)->GetValue(), "2048");
    EXPECT_EQ(Control<wxTextCtrl>(view, CAnalCapFormPanel::ID_AUTO_RUN_COUNT)->GetValue(), "7");
    EXPECT_TRUE(Control<wxCheckBox>(view, CAnalCapFormPanel::ID_AUTO_RUN)->GetValue());
    EXPECT_EQ(Control<wxWindow>(view, CAnalCapFormPanel::ID_PRE_TRIGGER_LABEL)->GetLabel(), "Pre-Tri&gger ( 30 % )");

    // The auto-run count: 0 is not kept (and marks nothing); the field
    // holds six digits, so a seventh is not taken; 999999 is kept.
    auto* count = Control<wxTextCtrl>(view, CAnalCapFormPanel::ID_AUTO_RUN_COUNT);
    auto* protocol = Control<wxTextCtrl>(view, CAnalCapFormPanel::ID_PROTOCOL_FILE);
    ASSERT_TRUE(testsupport::TypeIntoField(count, "0"));
    ClickControl(protocol);
    PumpFor(300);
    EXPECT_EQ(doc->GetSettings().m_nAutoRunCount, 7u);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == count; })) << "the focus goes back";
    ASSERT_TRUE(testsupport::TypeIntoField(count, "1000000", "100000"));
    EXPECT_EQ(count->GetValue(), "100000");
    ASSERT_TRUE(testsupport::TypeIntoField(count, "999999"));
    ClickControl(protocol);
    EXPECT_TRUE(PumpUntil([&] { return doc->GetSettings().m_nAutoRunCount == 999999u; }));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(boxes->Count(), 0u);

    // Closing asks; No closes without writing.
    const auto before = fs::last_write_time(file);
    const auto size = fs::file_size(file);
    boxes->Answer(IDNO);
    wxWeakRef<wxWindow> frame(view->GetFrame());
    ASSERT_TRUE(frame);
    frame->Close();
    ASSERT_TRUE(PumpUntil([&] { return !frame; }));
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Last().text, "Save changes to " + file.string() + "?");
    EXPECT_EQ(fs::last_write_time(file), before);
    EXPECT_EQ(fs::file_size(file), size);
    EXPECT_TRUE(Projects().empty());
    EXPECT_EQ(App().GetRunEngine().GetSettings(), nullptr) << "the run engine keeps no settings of a closed project";

    // Run > Easy Data Capture Project again: the file as it was.
    ASSERT_TRUE(ChooseMenu(m_frame, {"Run", "Easy Data Capture Project"}));
    view = OpenView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetProject()->GetSettings().m_nAutoRunCount, 7u);
}

// What the window draws: its run controls on screen, read back. A second
// update of the view makes a new sheet and destroys the earlier one.
TEST_F(EasyCaptureWindow, TheWindowIsDrawnAndAnUpdateReplacesTheSheet)
{
    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Easy Mode"}));
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "New", "Easy Data Capture Project"}));
    CAnalCapFormView* view = OpenView();
    ASSERT_NE(view, nullptr);
    testsupport::SaveWindowCapture(view->GetPanel(), "easy-capture-window.png");

    // The Run button (enabled) and the Abort button (disabled) are drawn
    // with their texts, and not alike.
    auto* run = Control<wxButton>(view, CAnalCapFormPanel::ID_RUN);
    auto* abort = Control<wxButton>(view, CAnalCapFormPanel::ID_ABORT);
    ASSERT_TRUE(run && abort);
    const wxImage runImage = testsupport::CaptureScreen(run->GetScreenRect());
    const wxImage abortImage = testsupport::CaptureScreen(abort->GetScreenRect());
    ASSERT_TRUE(runImage.IsOk() && abortImage.IsOk());
    EXPECT_GE(testsupport::CountColours(runImage).colours, 3u);
    EXPECT_LT(testsupport::CountColours(runImage).dominantShare, 0.97);
    // An enabled button's text is dark, a disabled one's greyed.
    EXPECT_GT(DarkPixels(runImage), 10u);
    EXPECT_LT(DarkPixels(abortImage), DarkPixels(runImage) / 2);
    // The whole form is more than a blank panel; the sheet lies above the
    // run controls and takes the window's width.
    const wxImage form = testsupport::CaptureScreen(view->GetPanel()->GetScreenRect());
    EXPECT_GE(testsupport::CountColours(form).colours, 8u);
    const wxRect sheet = view->GetSheet()->GetScreenRect();
    EXPECT_LT(sheet.GetBottom(), run->GetScreenRect().GetTop());
    EXPECT_GT(sheet.width, view->GetPanel()->GetClientSize().x / 2);

    // A click on the pre-trigger bar right of its thumb moves the share up:
    // the caption and the project follow, and the project is modified.
    CAnalCapDoc* doc = view->GetProject();
    auto* bar = Control<wxWindow>(view, CAnalCapFormPanel::ID_PRE_TRIGGER);
    auto* caption = Control<wxWindow>(view, CAnalCapFormPanel::ID_PRE_TRIGGER_LABEL);
    ASSERT_TRUE(bar && caption);
    const wxRect barRect = bar->GetScreenRect();
    testsupport::ClickAtScreen(wxPoint(barRect.GetRight() - 6, barRect.y + barRect.height / 2));
    ASSERT_TRUE(PumpUntil([&] { return doc->GetSettings().m_dwPreTrigger > 50; }));
    const DWORD share = doc->GetSettings().m_dwPreTrigger;
    EXPECT_LE(share, 99u);
    EXPECT_EQ(caption->GetLabel(), wxString::Format("Pre-Tri&gger ( %u %% )", static_cast<unsigned>(share)));
    EXPECT_TRUE(doc->IsModified());
    doc->Modify(false);

    wxWeakRef<wxWindow> first(view->GetSheet());
    view->GetProject()->UpdateAllViews();
    PumpFor(200);
    EXPECT_FALSE(first) << "the earlier sheet is destroyed";
    ASSERT_NE(view->GetSheet(), nullptr);
    EXPECT_TRUE(view->GetSheet()->IsShownOnScreen());
    EXPECT_FALSE(view->GetProject()->IsModified());
}

// A project made in a frame as wide as the screen, then the frame narrowed:
// the form is laid out anew to the narrower width as a project made there
// is, its Run and Abort buttons inside the window without sideways
// scrolling.
TEST_F(EasyCaptureWindow, NarrowingTheFrameLaysTheFormOutAnew)
{
    const wxRect screen = wxGetClientDisplayRect();
    m_frame->SetSize(screen);
    PumpUntil([&] { return m_frame->GetSize() == screen.GetSize(); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Easy Mode"}));
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "New", "Easy Data Capture Project"}));
    CAnalCapFormView* view = OpenView();
    ASSERT_NE(view, nullptr);
    wxWindow* panel = view->GetPanel();
    const int wideWidth = panel->GetClientSize().x;

    // Narrower by about a docked bar's width, still room enough for the form.
    m_frame->SetSize(wxRect(screen.GetPosition(), wxSize(screen.width - 150, screen.height)));
    ASSERT_TRUE(PumpUntil([&] { return panel->GetClientSize().x < wideWidth; }));
    PumpFor(300);
    auto* run = Control<wxButton>(view, CAnalCapFormPanel::ID_RUN);
    auto* abort = Control<wxButton>(view, CAnalCapFormPanel::ID_ABORT);
    ASSERT_TRUE(run && abort);
    const wxRect shown = panel->GetScreenRect();
    EXPECT_LE(panel->GetVirtualSize().x, panel->GetClientSize().x) << "the form kept its wider layout";
    EXPECT_LE(run->GetScreenRect().GetRight(), shown.GetRight());
    EXPECT_LE(abort->GetScreenRect().GetRight(), shown.GetRight());
}

// The sheet puts the pages the program has in their order, makes the
// remembered one active, and remembers the page the user picks; Copy, Cut
// and Paste wait for the note page.
TEST_F(EasyCaptureWindow, TheSheetOrdersItsPagesAndRemembersTheActiveOne)
{
    auto page = [](const char* name) {
        return [name](wxWindow* parent, CAnalCapDoc*, CAnalPrjSettings*) -> wxWindow* {
            return new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name);
        };
    };
    // The program's own makers come back after the test.
    struct SKept
    {
        capsheet::EPage kind;
        CAnalCapSheet::PageMaker maker;
        wxString title;
    };
    std::vector<SKept> kept;
    for (capsheet::EPage kind : {capsheet::PageNote, capsheet::PageSettings})
        kept.push_back({kind, CAnalCapSheet::GetPageMaker(kind), CAnalCapSheet::GetPageTitle(kind)});
    CAnalCapSheet::SetPageMaker(capsheet::PageNote, page("note"), "Note");
    CAnalCapSheet::SetPageMaker(capsheet::PageSettings, page("settings"), "Settings");
    struct SReset
    {
        std::vector<SKept> kept;
        ~SReset()
        {
            for (const SKept& k : kept)
                CAnalCapSheet::SetPageMaker(k.kind, k.maker, k.title);
        }
    } reset{kept};

    const fs::path file = m_home->Root() / "pages.ecp";
    {
        CAnalCapDoc saved;
        saved.GetSettings().m_dwProjectWord = capsheet::PageNote;
        ASSERT_TRUE(saved.OnSaveDocument(file.c_str()));
    }
    App().GetSettings().m_strLastEasyCapture = file.string();
    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Easy Mode"}));
    ASSERT_TRUE(ChooseMenu(m_frame, {"Run", "Easy Data Capture Project"}));
    CAnalCapFormView* view = OpenView();
    ASSERT_NE(view, nullptr);
    CAnalCapSheet* sheet = view->GetSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetPageKinds(), (std::vector<capsheet::EPage>{capsheet::PageTrigger,
                                                                    capsheet::PageExerciserProgram,
                                                                    capsheet::PageSettings, capsheet::PageNote}));
    EXPECT_EQ(sheet->GetPageText(0), "Data Capture and Trigger");
    EXPECT_EQ(sheet->GetPageText(1), "Exerciser Program");
    EXPECT_EQ(sheet->GetPageText(2), "Settings");
    EXPECT_EQ(sheet->GetActivePageKind(), capsheet::PageNote);
    EXPECT_TRUE(ChooseMenu(m_frame, {"Edit", "Copy"})) << "the note page is active";

    // The user picks the settings page: the project remembers it, and the
    // edit commands are off.
    sheet->SetSelection(2);
    PumpFor(100);
    EXPECT_EQ(view->GetProject()->GetSettings().m_dwProjectWord, static_cast<DWORD>(capsheet::PageSettings));
    EXPECT_FALSE(ChooseMenu(m_frame, {"Edit", "Copy"}));
    EXPECT_FALSE(ChooseMenu(m_frame, {"Edit", "Paste"}));

    // The main frame's keys reach it while the focus is inside a page.
    auto* field = new wxTextCtrl(sheet->GetPageWindow(capsheet::PageSettings), wxID_ANY, "", wxPoint(10, 10),
                                 wxSize(120, -1));
    PumpFor(100);
    PressAltF1(field);
    EXPECT_TRUE(PumpUntil([&] { return Projects().size() == 2; }));
}

// A board of type 3 on a simulated USB bus, attached as the program's
// board for the length of a test; the program is back in simulation after.
class SimulatedBoard
{
public:
    explicit SimulatedBoard(COstrelvaApp& app) : m_app(app), m_scope(m_bus)
    {
        boardsim::CoreSpec core;
        core.boardType = 3;
        m_board = std::make_shared<boardsim::SimBoard>(boardsim::DirectBoardSpec(), core);
        m_bus.Plug("1-1", m_board);
        m_kind = app.GetHwInterface().GetKind();
        app.GetHwInterface().SetKind(CHwInterface::KindUsb);
        app.GetUsbPort().SetPortIndex(0);
        m_attached = app.GetUsbPort().AttachFirstBoard() == 1;
        app.GetAnalyzerHardware().SetSimulationMode(FALSE);
    }
    ~SimulatedBoard()
    {
        m_app.GetAnalyzerHardware().SetSimulationMode(TRUE);
        m_app.GetUsbPort().Detach();
        m_app.GetHwInterface().SetKind(m_kind);
    }
    bool Attached() const { return m_attached; }
    boardsim::BoardCore& Core() { return m_board->Core(); }

private:
    COstrelvaApp& m_app;
    boardsim::SimUsbBus m_bus;
    boardsim::UsbSimulatorScope m_scope;
    std::shared_ptr<boardsim::SimBoard> m_board;
    int m_kind = 0;
    bool m_attached = false;
};

// The program's installed files are a copy of the test's own, so that the
// board's bitstream files can be put among them.
class EasyCaptureOnBoard : public EasyCaptureWindow
{
protected:
    void SetUp() override
    {
        m_install = std::make_unique<testsupport::TempFolder>();
        fs::copy(platform::InstalledDataDir(), m_install->Root(), fs::copy_options::recursive);
        const char* old = std::getenv("OSTRELVA_DATA_DIR");
        m_oldDataDir = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("OSTRELVA_DATA_DIR", m_install->Root().c_str(), 1);
        EasyCaptureWindow::SetUp();
    }
    void TearDown() override
    {
        EasyCaptureWindow::TearDown();
        if (m_oldDataDir)
            setenv("OSTRELVA_DATA_DIR", m_oldDataDir->c_str(), 1);
        else
            unsetenv("OSTRELVA_DATA_DIR");
        m_install.reset();
    }

    // Every bitstream a board may ask for, each with bytes of its own.
    void InstallBitstreams()
    {
        const fs::path folder = App().GetSettings().GetInstallSystemDataDir().str();
        fs::create_directories(folder);
        for (int speed : {0, 1})
            for (int mode : {0, 1, 2}) {
                const CString name = CRunEngine::BitstreamName(3, 0, 0, App().GetHardwareRevision(), speed, mode);
                if (name.IsEmpty())
                    continue;
                std::ofstream(folder / name.str(), std::ios::binary) << std::string(600, 'b') << name.str();
                m_bitstreams[name.str()] = std::string(600, 'b') + name.str();
            }
    }

    std::unique_ptr<testsupport::TempFolder> m_install;
    std::optional<std::string> m_oldDataDir;
    std::map<std::string, std::string> m_bitstreams;
};

// Opening a project on a board: mode 1 is required, the board is programmed
// with the bitstream of the project's speed for that mode, and the memory
// is read with the project's second-port choice (a second port halves the
// memory to its own). The memory-size message reloads the texts.
TEST_F(EasyCaptureOnBoard, OpeningPreparesTheBoardForTheProject)
{
    COstrelvaApp& app = App();
    SimulatedBoard board(app);
    ASSERT_TRUE(board.Attached());
    app.GetSettings().m_nBoardType = 3;
    app.GetSettings().m_nBoardVariant = 0;
    app.GetSettings().SetLoadedHardwareMode(0);
    app.GetSettings().SetRequiredHardwareMode(0);
    InstallBitstreams();
    ASSERT_FALSE(m_bitstreams.empty());

    const fs::path file = m_home->Root() / "second.ecp";
    BYTE speed = 0;
    {
        CAnalCapDoc saved(app.GetSettings().GetProjectEnvironment());
        saved.GetSettings().m_bSecondPort = 1;
        speed = saved.GetSettings().GetAnalyzerSpeed();
        ASSERT_TRUE(saved.OnSaveDocument(file.c_str()));
    }
    app.GetSettings().m_strLastEasyCapture = file.string();
    const int loadsBefore = board.Core().BitstreamLoads();
    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Easy Mode"}));
    ASSERT_TRUE(ChooseMenu(m_frame, {"Run", "Easy Data Capture Project"}));
    CAnalCapFormView* view = OpenView();
    ASSERT_NE(view, nullptr);
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;

    EXPECT_EQ(app.GetSettings().GetRequiredHardwareMode(), 1u);
    EXPECT_EQ(app.GetSettings().GetLoadedHardwareMode(), 1u);
    EXPECT_EQ(board.Core().BitstreamLoads(), loadsBefore + 1);
    const CString expected = CRunEngine::BitstreamName(3, 0, 0, app.GetHardwareRevision(), speed, 1);
    ASSERT_TRUE(m_bitstreams.count(expected.str())) << expected.str();
    const std::vector<std::uint8_t> loaded = board.Core().BoardBitstream();
    EXPECT_EQ(std::string(loaded.begin(), loaded.end()), m_bitstreams[expected.str()]);
    EXPECT_EQ(app.GetRunEngine().GetSettings(), &view->GetProject()->GetSettings());
    EXPECT_TRUE(app.GetAnalyzerHardware().IsPort2Mode());
    auto* entire = Control<wxRadioButton>(view, CAnalCapFormPanel::ID_ENTIRE_MEMORY);
    EXPECT_EQ(entire->GetLabel(), "E&ntire Memory (131072 Samples)");
    EXPECT_EQ(view->GetForm()->GetMemorySize(), 0x20000u);

    // The board's memory changes (the second port off): the message reloads
    // the text and the sample count.
    app.GetAnalyzerHardware().SetPort2Mode(FALSE);
    ASSERT_GT(app.GetAnalyzerHardware().GetSampleMemorySize(0), 0x20000);
    const int size = app.GetAnalyzerHardware().GetKeptSampleMemorySize();
    view->GetProject()->GetSettings().m_dwSampleCount = 5000;
    wxCommandEvent changed(wxEVT_MENU, ID_ANALCAP_MEMORY_SIZE_CHANGED);
    view->GetPanel()->GetEventHandler()->ProcessEvent(changed);
    EXPECT_EQ(entire->GetLabel(), wxString::Format("E&ntire Memory (%d Samples)", size));
    EXPECT_EQ(Control<wxTextCtrl>(view, CAnalCapFormPanel::ID_SAMPLES)->GetValue(), "5000");
    EXPECT_FALSE(view->GetProject()->IsModified());
}

} // namespace
