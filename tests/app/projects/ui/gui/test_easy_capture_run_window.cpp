// An easy capture project run the user's way: Configuration > Easy Mode,
// Alt+F1 (File > New > Easy Data Capture Project), the output file typed
// into its field, a click on Run. Without a board the run shows the
// demonstration trace and the simulation notice.
#include "app/analysis/TADocument.h"
#include "app/analysis/TAExtractor.h"
#include "app/analysis/TANavigation.h"
#include "app/analysis/ui/TAView.h"
#include "app/projects/capture/AnalCapDoc.h"
#include "app/projects/capture/EasyCaptureRun.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/projects/RunEngine.h"
#include "app/projects/ui/SettingPage.h"
#include "app/projects/ui/AnalCapFormView.h"
#include "app/projects/ui/AnalCapSheet.h"
#include "app/projects/ui/EasyRunHost.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/controls/WaitPopupDlg.h"
#include "app/emulation/ui/NonStandardClockDlg.h"
#include "app/hardware/CaptureWarningDlg.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/TraceLevels.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/TransfersView.h"
#include "app/viewer/ViewerTransfers.h"
#include "app/model/USBPacket.h"
#include "app/render/TraceRowRenderer.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FileSizeLimit.h"
#include "support/FrameCommands.h"
#include "support/TraceFiles.h"
#include "support/TraceShellFixture.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwInterface.h"
#include "platform/Paths.h"
#include "platform/ReplaceFile.h"
#include "support/BoardMemory.h"
#include "support/CaptureSessions.h"
#include "support/ScriptedTraceFile.h"
#include "support/TempFolder.h"
#include "support/TimingBusScript.h"
#include "support/TimingSimulationFile.h"
#include "support/TestHosts.h"
#include "app/hardware/HwTestSupport.h"
#include "app/shell/CaptureBoardFixture.h"
#include "app/projects/ui/gui/TimingRunWindows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/aui/tabmdi.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ChooseMenu;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;

size_t darkPixels(const wxImage& image)
{
    size_t dark = 0;
    const unsigned char* p = image.GetData();
    const size_t n = static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight());
    for (size_t i = 0; i < n; ++i, p += 3)
        dark += (p[0] + p[1] + p[2]) < 3 * 90;
    return dark;
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class EasyCaptureRunWindow : public testsupport::CScriptedShellTest
{
protected:
    COstrelvaApp& App() { return *m_app->GetApplication(); }

    // Easy Mode, Alt+F1, and the new project's window once it is drawn.
    CAnalCapFormView* NewProject()
    {
        if (!ChooseMenu(m_frame, {"Configuration", "Easy Mode"}))
            return nullptr;
        m_frame->Raise();
        m_frame->SetFocus();
        PumpFor(150);
        wxUIActionSimulator sim;
        sim.Char(WXK_F1, wxMOD_ALT);
        CAnalCapFormView* view = nullptr;
        PumpUntil([&] {
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                if (dynamic_cast<CAnalCapDoc*>(doc))
                    view = dynamic_cast<CAnalCapFormView*>(doc->GetFirstView());
            return view && view->GetPanel() && view->GetPanel()->IsShownOnScreen() &&
                   view->GetPanel()->GetClientSize().y > 100;
        });
        PumpFor(300);
        return view;
    }

    static wxTextCtrl* FieldOf(CAnalCapFormView* view, int id)
    {
        return dynamic_cast<wxTextCtrl*>(view->GetPanel()->FindWindow(id));
    }

    // The timing window on a file, once it is on screen.
    CTAView* TimingViewOf(const fs::path& path) { return timingrun::TimingViewOf(*m_app->GetDocManager(), path); }

    // Pixels of the timing window's D+ colour across the diagram.
    size_t DPlusPixels(CTAView* view)
    {
        return timingrun::DPlusPixels(view, App().GetSettings().GetTAViewerConfig().GetColour(33));
    }

    CTransfersDoc* TraceOf(const fs::path& path)
    {
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (auto* trace = dynamic_cast<CTransfersDoc*>(doc))
                if (doc->GetFilename() == wxString::FromUTF8(path.string()))
                    return trace;
        return nullptr;
    }

    // A run in simulation shows its notice over the rows a little after the
    // trace opens (its timer starts as the trace opens), for a while: once
    // the run is over, the test waits until the last run's notice came and
    // went (no notice timer running, no notice shown).
    static void WaitForTheSimulationNotice(CAnalCapFormView* view)
    {
        CEasyRunHostOfView* host = view->GetRunHost();
        ASSERT_NE(host, nullptr);
        ASSERT_NE(host->GetTimer(easyrun::TimerSimulationNotice), nullptr) << "no simulation notice";
        ASSERT_TRUE(PumpUntil(
            [&] {
                const wxTimer* timer = host->GetTimer(easyrun::TimerSimulationNotice);
                return !timer->IsRunning() && host->GetNotice() == nullptr;
            },
            30000))
            << "the notice stays";
    }

    // What a trace's row window shows once its file is written (a fresh
    // capture is saved as its window opens) and its picture has settled:
    // two reads of the screen a quarter of a second apart agree.
    static wxImage RowsOnScreen(CTransfersDoc* trace)
    {
        auto* view = trace ? dynamic_cast<CTransfersView*>(trace->GetFirstView()) : nullptr;
        CViewerTransfers* rows = view && view->GetPane() ? view->GetPane()->GetRowWindow() : nullptr;
        if (!rows)
            return wxImage();
        PumpUntil([&] { return !trace->IsWritingInBackground() && !trace->IsModified(); }, 60000);
        wxImage last;
        auto taken = std::chrono::steady_clock::now() - std::chrono::seconds(1);
        PumpUntil(
            [&] {
                if (std::chrono::steady_clock::now() - taken < std::chrono::milliseconds(250))
                    return false;
                taken = std::chrono::steady_clock::now();
                wxImage now = testsupport::CaptureScreen(rows->GetScreenRect());
                const bool settled = last.IsOk() && now.IsOk() && last.GetSize() == now.GetSize() &&
                                     std::memcmp(last.GetData(), now.GetData(),
                                                 static_cast<size_t>(now.GetWidth()) * now.GetHeight() * 3) == 0;
                last = now;
                return settled;
            },
            60000);
        return last;
    }

    // The rows a fresh capture's window shows are those File > Open of the
    // same file shows: a copy of the saved file is opened through the
    // chooser and both row windows are compared band by band (a band is a
    // row's height; the left margin, where the cursor marks stand, is left
    // out). Returns the bands that differ, empty when none.
    std::string RowsDifferFromTheFileOpened(CTransfersDoc* trace, const fs::path& copy, const char* name)
    {
        const wxImage fresh = RowsOnScreen(trace);
        if (!fresh.IsOk())
            return "the fresh capture has no row window";
        testsupport::SaveImageCapture(fresh, (std::string(name) + "-fresh.png").c_str());
        fs::copy_file(fs::path(trace->GetFilename().utf8_string()), copy, fs::copy_options::overwrite_existing);
        testsupport::WhenFileChooserOpen([&](GtkWidget* c) { testsupport::AcceptFile(c, copy.string()); });
        if (!ChooseMenu(m_frame, {"File", "Open..."}))
            return "no File > Open";
        CTransfersDoc* opened = nullptr;
        if (!PumpUntil([&] { return (opened = TraceOf(copy)) != nullptr; }, 30000))
            return "File > Open did not open " + copy.string();
        const wxImage reopened = RowsOnScreen(opened);
        if (!reopened.IsOk())
            return "the opened file has no row window";
        testsupport::SaveImageCapture(reopened, (std::string(name) + "-opened.png").c_str());
        return testsupport::BandsThatDiffer(fresh, reopened, 20, 32);
    }
};

// Simulation: Run opens the next demonstration trace as the run's sample
// file and shows the notice for a while; the temporary project holds the
// translated sequence.
TEST_F(EasyCaptureRunWindow, RunInSimulationShowsTheDemonstrationAndTheNotice)
{
    ASSERT_TRUE(App().GetAnalyzerHardware().IsSimulationMode());
    CAnalCapFormView* view = NewProject();
    ASSERT_NE(view, nullptr);
    const fs::path output = m_home->Root() / "capture.smp";
    auto* field = dynamic_cast<wxTextCtrl*>(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_PROTOCOL_FILE));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(testsupport::TypeIntoField(field, output.string()));
    ASSERT_EQ(view->GetProject()->GetSettings().m_strSampleOutput, CString(output.string()));

    auto* run = dynamic_cast<wxButton*>(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_RUN));
    ASSERT_NE(run, nullptr);
    ClickControl(run);
    CEasyRunHostOfView* host = view->GetRunHost();
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return host->GetNotice() && host->GetNotice()->IsShownOnScreen(); }))
        << "no simulation notice";
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;

    // The notice is drawn: its text shows on the pale box.
    PumpFor(100);
    CWaitPopupDlg* notice = host->GetNotice();
    ASSERT_NE(notice, nullptr);
    const wxImage drawn = testsupport::CaptureScreen(notice->GetScreenRect());
    EXPECT_GT(darkPixels(drawn), 200u) << "the notice's text is not drawn";
    testsupport::SaveWindowCapture(notice, "easy-run-simulation-notice.png");

    // The demonstration trace is open as the run's file.
    CTransfersDoc* trace = TraceOf(output);
    ASSERT_NE(trace, nullptr);
    EXPECT_GT(trace->GetStore().GetPageCount(), 0);
    EXPECT_TRUE(fs::exists(output));
    EXPECT_EQ(view->GetRun()->GetState(), easyrun::State::Idle);
    EXPECT_EQ(run->GetLabel(), "&Run");
    EXPECT_FALSE(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_ABORT)->IsEnabled());
    EXPECT_EQ(App().GetBusyCount(), 0);

    // "CD&TTemp.acp" holds the translated project.
    std::string folder = App().GetUserSystemDataDir().str();
    if (folder.back() != '/')
        folder += '/';
    CAnalAdvCapDoc temp;
    ASSERT_TRUE(temp.OnOpenDocument((folder + CRunEngine::kTempProjectName).c_str()));
    EXPECT_GT(temp.GetSettings().m_sequencer.GetStateCount(), 0);
    EXPECT_EQ(temp.GetSettings().m_strSampleOutput, CString(output.string()));

    // The notice goes by itself.
    EXPECT_TRUE(PumpUntil([&] { return host->GetNotice() == nullptr; }));
}

// The first screen of a fresh capture is its rows, as File > Open of the
// same file shows them: after a Run, and after the last Run of an Auto Run
// of two (each capture's file is written as its window opens, and the
// window shows its last picture while it is written).
TEST_F(EasyCaptureRunWindow, AFreshCaptureShowsTheRowsFileOpenShows)
{
    ASSERT_TRUE(App().GetAnalyzerHardware().IsSimulationMode());
    CAnalCapFormView* view = NewProject();
    ASSERT_NE(view, nullptr);
    const fs::path output = m_home->Root() / "fresh.smp";
    ASSERT_TRUE(testsupport::TypeIntoField(FieldOf(view, CAnalCapFormPanel::ID_PROTOCOL_FILE), output.string()));
    ClickControl(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_RUN));
    CTransfersDoc* trace = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (trace = TraceOf(output)) != nullptr; }, 30000)) << "no trace window";
    ASSERT_TRUE(PumpUntil([&] { return view->GetRun()->GetState() == easyrun::State::Idle; }, 30000));
    WaitForTheSimulationNotice(view);
    EXPECT_EQ(RowsDifferFromTheFileOpened(trace, m_home->Root() / "fresh-opened.smp", "easy-run-fresh"), "");
}

TEST_F(EasyCaptureRunWindow, TheLastCaptureOfAnAutoRunShowsTheRowsFileOpenShows)
{
    ASSERT_TRUE(App().GetAnalyzerHardware().IsSimulationMode());
    CAnalCapFormView* view = NewProject();
    ASSERT_NE(view, nullptr);
    const CAnalCapSettings& settings = view->GetProject()->GetSettings();
    const fs::path series = m_home->Root() / "series.smp";
    ASSERT_TRUE(testsupport::TypeIntoField(FieldOf(view, CAnalCapFormPanel::ID_PROTOCOL_FILE), series.string()));
    ClickControl(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_AUTO_RUN));
    ASSERT_TRUE(PumpUntil([&] { return settings.m_bAutoRun != 0; }, 10000));
    ASSERT_TRUE(testsupport::TypeIntoField(FieldOf(view, CAnalCapFormPanel::ID_AUTO_RUN_COUNT), "2"));
    ClickControl(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_RUN));
    const fs::path last = m_home->Root() / "series2.smp";
    CTransfersDoc* lastTrace = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
            lastTrace = TraceOf(last);
            return lastTrace && view->GetRun()->GetState() == easyrun::State::Idle;
        },
        60000))
        << "state " << static_cast<int>(view->GetRun()->GetState());
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;
    WaitForTheSimulationNotice(view);
    EXPECT_EQ(RowsDifferFromTheFileOpened(lastTrace, m_home->Root() / "series-opened.smp", "easy-auto-run-last"), "");
}

// Simulation with both analyzers: Run opens the demonstration trace and
// stores the demonstration timing document as the run's timing file.
TEST_F(EasyCaptureRunWindow, RunInSimulationWithTheTimingAnalyzerWritesTheDemoTimingFile)
{
    ASSERT_TRUE(App().GetAnalyzerHardware().IsSimulationMode());
    CAnalCapFormView* view = NewProject();
    ASSERT_NE(view, nullptr);
    ClickControl(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_BOTH));
    PumpFor(100);
    const fs::path output = m_home->Root() / "both.smp";
    const fs::path timing = m_home->Root() / "both.tas";
    ASSERT_TRUE(testsupport::TypeIntoField(FieldOf(view, CAnalCapFormPanel::ID_PROTOCOL_FILE), output.string()));
    ASSERT_TRUE(testsupport::TypeIntoField(FieldOf(view, CAnalCapFormPanel::ID_TIMING_FILE), timing.string()));
    const CAnalCapSettings& settings = view->GetProject()->GetSettings();
    ASSERT_NE(settings.m_bTimingAnalyzer, 0u);
    ASSERT_NE(settings.m_bProtocolAnalyzer, 0u);
    ASSERT_EQ(settings.m_strTimingOutput, CString(timing.string()));

    ClickControl(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_RUN));
    CEasyRunHostOfView* host = view->GetRunHost();
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return host->GetNotice() != nullptr; })) << "no simulation notice";
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;
    EXPECT_NE(TraceOf(output), nullptr);
    std::string folder = App().GetSettings().GetSimulationDir().str();
    if (folder.back() != '/')
        folder += '/';
    const std::string demo = readAll(folder + "Timing1.tas");
    ASSERT_GT(demo.size(), 100u);
    EXPECT_TRUE(readAll(timing.string()) == demo) << "the timing file is not the demonstration's";
    // The timing file opens in its window, tiled with the trace's: the
    // demonstration's D+ line is drawn.
    CTAView* timingView = TimingViewOf(timing);
    ASSERT_NE(timingView, nullptr) << "the timing file was not opened";
    EXPECT_GT(DPlusPixels(timingView), 50u);
    CTransfersDoc* trace = TraceOf(output);
    ASSERT_NE(trace, nullptr);
    const wxRect timingRect = timingView->GetFrame()->GetScreenRect();
    wxRect traceRect = trace->GetFirstView()->GetFrame()->GetScreenRect();
    traceRect.Deflate(2);
    EXPECT_FALSE(timingRect.Intersects(traceRect)) << "the two windows are not tiled";
    EXPECT_TRUE(PumpUntil([&] { return host->GetNotice() == nullptr; }));
}

// "..." beside the output file: the chosen name is kept as it is (a folder
// named with capitals), and Run writes that very file.
TEST_F(EasyCaptureRunWindow, AnOutputFileChosenWithTheButtonIsKeptAsChosen)
{
    ASSERT_TRUE(App().GetAnalyzerHardware().IsSimulationMode());
    const fs::path folder = m_home->Root() / "UserData";
    fs::create_directories(folder);
    const fs::path output = folder / "NewRun.smp";
    std::ofstream(output) << "old";
    CAnalCapFormView* view = NewProject();
    ASSERT_NE(view, nullptr);
    const CAnalCapSettings& settings = view->GetProject()->GetSettings();
    const CString before = settings.m_strSampleOutput;
    testsupport::WhenFileChooserOpen(
        [&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, output.string()); });
    ClickControl(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_PROTOCOL_BROWSE));
    ASSERT_TRUE(PumpUntil([&] { return settings.m_strSampleOutput != before; })) << "nothing chosen";
    EXPECT_EQ(settings.m_strSampleOutput, CString(output.string()));
    auto* field = dynamic_cast<wxTextCtrl*>(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_PROTOCOL_FILE));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetValue().utf8_string(), output.string());

    ClickControl(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_RUN));
    ASSERT_TRUE(PumpUntil([&] { return TraceOf(output) != nullptr; })) << "the run opened no trace";
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;
    EXPECT_GT(fs::file_size(output), 100u) << "the chosen file was not written";
    EXPECT_TRUE(PumpUntil([&] { return view->GetRun()->GetState() == easyrun::State::Idle; }));
}

// After a run in simulation, File > Save of the new project opens its
// chooser in the folder the user chose last (the run file's, picked with
// "..."), not in the folder of the demonstration the run showed.
TEST_F(EasyCaptureRunWindow, AfterARunFileSaveStartsInTheFolderChosenLast)
{
    ASSERT_TRUE(App().GetAnalyzerHardware().IsSimulationMode());
    const fs::path folder = m_home->Root() / "Runs";
    fs::create_directories(folder);
    const fs::path output = folder / "first.smp";
    std::ofstream(output) << "old";
    CAnalCapFormView* view = NewProject();
    ASSERT_NE(view, nullptr);
    const CAnalCapSettings& settings = view->GetProject()->GetSettings();
    testsupport::WhenFileChooserOpen(
        [&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, output.string()); });
    ClickControl(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_PROTOCOL_BROWSE));
    ASSERT_TRUE(PumpUntil([&] { return settings.m_strSampleOutput == CString(output.string()); }));

    ClickControl(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_RUN));
    ASSERT_TRUE(PumpUntil([&] { return TraceOf(output) != nullptr; })) << "the run opened no trace";
    ASSERT_TRUE(PumpUntil([&] { return view->GetRun()->GetState() == easyrun::State::Idle; }));
    ASSERT_TRUE(PumpUntil([&] { return view->GetRunHost()->GetNotice() == nullptr; }));
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;

    // Back to the project by its tab, then File > Save: the folder the
    // chooser shows when it opens.
    auto saveStartsIn = [&] {
        EXPECT_TRUE(testsupport::ClickNotebookTab(m_frame->GetNotebook(), view->GetFrame()));
        EXPECT_TRUE(
            PumpUntil([&] { return m_app->GetDocManager()->GetCurrentDocument() == view->GetDocument(); }));
        std::string startedIn;
        testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) {
            gchar* current = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
            startedIn = current ? current : "(none)";
            g_free(current);
            gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
        });
        EXPECT_TRUE(ChooseMenu(m_frame, {"File", "Save"}));
        const bool chooserSeen = PumpUntil([&] { return !startedIn.empty(); });
        for (const auto& request : boxes->Requests())
            ADD_FAILURE() << "shown: " << request.text;
        EXPECT_TRUE(chooserSeen) << "no chooser";
        return startedIn;
    };
    EXPECT_EQ(saveStartsIn(), folder.string());

    // A second run into a file typed into the field (no chooser): File >
    // Save still starts in the folder chosen last.
    const fs::path typed = m_home->Root() / "Typed" / "second.smp";
    fs::create_directories(typed.parent_path());
    ASSERT_TRUE(testsupport::TypeIntoField(FieldOf(view, CAnalCapFormPanel::ID_PROTOCOL_FILE), typed.string()));
    ClickControl(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_RUN));
    ASSERT_TRUE(PumpUntil([&] { return TraceOf(typed) != nullptr; })) << "the second run opened no trace";
    ASSERT_TRUE(PumpUntil([&] { return view->GetRun()->GetState() == easyrun::State::Idle; }));
    ASSERT_TRUE(PumpUntil([&] { return view->GetRunHost()->GetNotice() == nullptr; }));
    EXPECT_EQ(saveStartsIn(), folder.string());
    EXPECT_TRUE(view->GetDocument()->GetFilename().empty()) << "cancelled: the project has no file yet";
}

// Auto Run of two captures of a name without an extension in a folder with
// a dot in its name: the numbers go after the file name, and both files of
// the series are written.
TEST_F(EasyCaptureRunWindow, AutoRunNumbersTheFileNameNotTheFolder)
{
    ASSERT_TRUE(App().GetAnalyzerHardware().IsSimulationMode());
    const fs::path folder = m_home->Root() / ".local" / "caps";
    fs::create_directories(folder);
    CAnalCapFormView* view = NewProject();
    ASSERT_NE(view, nullptr);
    const CAnalCapSettings& settings = view->GetProject()->GetSettings();
    ASSERT_TRUE(testsupport::TypeIntoField(FieldOf(view, CAnalCapFormPanel::ID_PROTOCOL_FILE), (folder / "capture").string()));
    ClickControl(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_AUTO_RUN));
    ASSERT_TRUE(PumpUntil([&] { return settings.m_bAutoRun != 0; }));
    ASSERT_TRUE(testsupport::TypeIntoField(FieldOf(view, CAnalCapFormPanel::ID_AUTO_RUN_COUNT), "2"));

    ClickControl(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_RUN));
    const fs::path first = folder / "capture1.";
    const fs::path second = folder / "capture2.";
    const bool written = PumpUntil(
        [&] {
            return fs::exists(first) && fs::exists(second) && view->GetRun()->GetState() == easyrun::State::Idle;
        });
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;
    EXPECT_TRUE(written) << "state " << static_cast<int>(view->GetRun()->GetState());
    EXPECT_GT(fs::file_size(first), 100u);
    EXPECT_GT(fs::file_size(second), 100u);
    EXPECT_FALSE(fs::exists(m_home->Root() / "1.local")) << "a number went into the folder's name";
    EXPECT_NE(TraceOf(second), nullptr);
}

// A demonstration that cannot be stored as the run's file (the disk is
// full: the run's folder takes the file, the demonstration's bytes do not
// fit) ends the run with a message, leaves no demonstration open to be
// saved over its shipped file, and the next Run asks nothing about it.
TEST_F(EasyCaptureRunWindow, ADemonstrationThatCannotBeSavedEndsTheRun)
{
    ASSERT_TRUE(App().GetAnalyzerHardware().IsSimulationMode());
    const fs::path output = m_home->Root() / "full" / "run.smp";
    fs::create_directories(output.parent_path());
    CAnalCapFormView* view = NewProject();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(testsupport::TypeIntoField(FieldOf(view, CAnalCapFormPanel::ID_PROTOCOL_FILE), output.string()));
    std::string simulation = App().GetSettings().GetSimulationDir().str();
    auto demonstrationsOpen = [&] {
        int open = 0;
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (dynamic_cast<CTransfersDoc*>(doc) &&
                doc->GetFilename().utf8_string().rfind(simulation, 0) == 0)
                ++open;
        return open;
    };

    // The disk holds the run's project, not half a demonstration.
    std::uintmax_t smallest = 0;
    for (const auto& entry : fs::directory_iterator(simulation))
        if (entry.path().extension() == ".smp" && (smallest == 0 || entry.file_size() < smallest))
            smallest = entry.file_size();
    ASSERT_GT(smallest, 4096u);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const size_t before = boxes->Count();
        {
            testsupport::CFileSizeLimit full(smallest / 2);
            ClickControl(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_RUN));
            ASSERT_TRUE(PumpUntil([&] { return boxes->Count() > before; })) << "the failure was not told";
            EXPECT_TRUE(PumpUntil([&] { return view->GetRun()->GetState() == easyrun::State::Idle; }));
        }
        EXPECT_NE(boxes->Last().text.find(output.string()), std::string::npos) << boxes->Last().text;
        PumpFor(300);
        EXPECT_EQ(demonstrationsOpen(), 0) << "a demonstration stays open";
        EXPECT_EQ(dynamic_cast<wxButton*>(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_RUN))->GetLabel(),
                  "&Run");
        EXPECT_EQ(App().GetBusyCount(), 0);
    }
    for (const auto& request : boxes->Requests())
        EXPECT_EQ(request.text.find("save changes"), std::string::npos) << request.text;
    EXPECT_EQ(TraceOf(output), nullptr) << "no trace open as the run's file";
}

// The ticks of a series' next-run timer: held back until the test's save
// has begun (the timer ticks again a moment later), then let through and
// counted while the trace is written.
class CSeriesNextRunTicks : public wxEventFilter
{
public:
    explicit CSeriesNextRunTicks(wxEvtHandler* runHost) : m_runHost(runHost) { wxEvtHandler::AddFilter(this); }
    ~CSeriesNextRunTicks() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() != wxEVT_TIMER || event.GetId() != easyrun::TimerNextRun ||
            static_cast<wxTimerEvent&>(event).GetTimer().GetOwner() != m_runHost)
            return Event_Skip;
        if (!saveBegun)
            return Event_Processed;
        if (trace && static_cast<CTransfersDoc*>(trace.get())->IsWritingInBackground())
            ++whileSaving;
        return Event_Skip;
    }

    std::atomic<bool> saveBegun{false};
    std::atomic<int> whileSaving{0};
    wxWeakRef<wxDocument> trace;

private:
    wxEvtHandler* m_runHost;
};

// File > Save of the series' first capture while the series waits for its
// next run: the next run's timer is answered while the file is written,
// and the series must not close the trace under its save. It waits for the
// save, then closes the trace and writes its second file; the saved file
// holds the capture.
TEST_F(EasyCaptureRunWindow, AnAutoRunWaitsForTheSaveOfItsCapture)
{
    ASSERT_TRUE(App().GetAnalyzerHardware().IsSimulationMode());
    const fs::path folder = m_home->Root() / "caps";
    fs::create_directories(folder);
    CAnalCapFormView* view = NewProject();
    ASSERT_NE(view, nullptr);
    const CAnalCapSettings& settings = view->GetProject()->GetSettings();
    ASSERT_TRUE(testsupport::TypeIntoField(FieldOf(view, CAnalCapFormPanel::ID_PROTOCOL_FILE), (folder / "capture.smp").string()));
    ClickControl(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_AUTO_RUN));
    ASSERT_TRUE(PumpUntil([&] { return settings.m_bAutoRun != 0; }));
    ASSERT_TRUE(testsupport::TypeIntoField(FieldOf(view, CAnalCapFormPanel::ID_AUTO_RUN_COUNT), "2"));
    CSeriesNextRunTicks ticks(view->GetRunHost());

    ClickControl(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_RUN));
    const fs::path first = folder / "capture1.smp";
    const fs::path second = folder / "capture2.smp";
    ASSERT_TRUE(PumpUntil(
        [&] { return view->GetRun()->GetState() == easyrun::State::BetweenRuns && TraceOf(first) != nullptr; }));
    CTransfersDoc* trace = TraceOf(first);
    const std::vector<std::string> digests = capture_test::CTraceFiles::Digests(*trace);
    ASSERT_FALSE(digests.empty());
    ticks.trace = trace;

    // The written file is flushed once the next run's timer has ticked
    // twice during the save, or once the trace is gone (a few seconds at
    // most, so that a program that does not answer fails instead of hanging).
    std::atomic<bool> traceAlive{true};
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!ticks.trace)
            traceAlive = false;
    });
    watch.Start(10);
    const std::thread::id windowThread = std::this_thread::get_id();
    platform::SetReplaceFault([&](platform::ReplaceStep step, const std::string&) {
        if (step != platform::ReplaceStep::Sync || std::this_thread::get_id() == windowThread)
            return 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::kEventLimitMs);
        while (ticks.whileSaving < 2 && traceAlive && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return 0;
    });
    ticks.saveBegun = true;
    const bool chosen = ChooseMenu(m_frame, {"File", "Save"});
    platform::SetReplaceFault({});
    watch.Stop();
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(traceAlive) << "the next run closed the trace while its file was written";
    EXPECT_GE(ticks.whileSaving.load(), 2) << "the next run's timer did not tick during the save";
    EXPECT_FALSE(fs::exists(first.string() + ".part"));

    // Once saved, the series goes on: the trace is closed and the second
    // capture written.
    const bool done = PumpUntil(
        [&] { return view->GetRun()->GetState() == easyrun::State::Idle && TraceOf(second) != nullptr; });
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;
    EXPECT_TRUE(done) << "state " << static_cast<int>(view->GetRun()->GetState());
    EXPECT_EQ(TraceOf(first), nullptr) << "the series left its first trace open";
    CTransfersDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(first.string().c_str()));
    EXPECT_EQ(capture_test::CTraceFiles::Digests(reopened), digests);
    reopened.OnCloseDocument();
}

} // namespace

// --- on a simulated board ---------------------------------------------------------------

namespace {

using boardrun::CaptureBoard;
using boardrun::sameTraceText;
using boardrun::traceText;

// The program's installed files are a copy of the test's own, with every
// bitstream a board of type 3 asks for among them.
class EasyCaptureRunOnBoard : public EasyCaptureRunWindow
{
protected:
    void SetUp() override
    {
        m_install = std::make_unique<testsupport::TempFolder>();
        fs::copy(platform::InstalledDataDir(), m_install->Root(), fs::copy_options::recursive);
        const char* old = std::getenv("OSTRELVA_DATA_DIR");
        m_oldDataDir = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("OSTRELVA_DATA_DIR", m_install->Root().c_str(), 1);
        EasyCaptureRunWindow::SetUp();
    }
    // Every bitstream the board may ask for (once it is attached: its
    // revision is in the names).
    void InstallBitstreams() { boardrun::InstallBitstreams(App()); }
    void TearDown() override
    {
        EasyCaptureRunWindow::TearDown();
        if (m_oldDataDir)
            setenv("OSTRELVA_DATA_DIR", m_oldDataDir->c_str(), 1);
        else
            unsetenv("OSTRELVA_DATA_DIR");
        m_install.reset();
    }

    std::unique_ptr<testsupport::TempFolder> m_install;
    std::optional<std::string> m_oldDataDir;
};

// Run on the board: the project translated into "CD&TTemp.acp", the board
// programmed and started, polled until its capture ends, the capture
// uploaded into the sample file and opened as a trace window that shows
// the scripted capture's items and draws its rows.
TEST_F(EasyCaptureRunOnBoard, RunOpensTheBoardsCaptureAsATraceWindow)
{
    // What a correct decoder reads of the scripted capture: the same capture
    // saved as a trace (before the board is the program's).
    const fs::path reference = m_home->Root() / "reference.smp";
    testsupport::CTraceHost host;
    host.hardware.SetSimulationMode(TRUE);
    host.quiet = true;
    ASSERT_FALSE(capture_test::WriteScriptedTrace(reference, capture_test::ScriptExampleSession, 400, &host).empty());
    CTransfersDoc expected(&host);
    ASSERT_TRUE(expected.OnOpenDocument(reference.c_str()));
    const std::string expectedText = traceText(expected, (m_home->Root() / "reference.txt").string());
    expected.OnCloseDocument();

    COstrelvaApp& app = App();
    CaptureBoard board(app, capture_test::ScriptExampleSession, 0);
    ASSERT_TRUE(board.Ready());
    InstallBitstreams();
    CAnalCapFormView* view = NewProject();
    ASSERT_NE(view, nullptr);
    CAnalCapSettings& settings = view->GetProject()->GetSettings();
    settings.m_bWholeMemory = TRUE;
    settings.m_dwSampleCount = static_cast<DWORD>(board.RecordCount());
    settings.m_dwPreTrigger = 0;
    const fs::path output = m_home->Root() / "board.smp";
    ASSERT_TRUE(testsupport::TypeIntoField(FieldOf(view, CAnalCapFormPanel::ID_PROTOCOL_FILE), output.string()));

    auto* run = dynamic_cast<wxButton*>(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_RUN));
    ClickControl(run);
    CTransfersDoc* trace = nullptr;
    const bool opened = PumpUntil([&] { return (trace = TraceOf(output)) != nullptr; });
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;
    ASSERT_TRUE(opened) << "no trace window; run state " << static_cast<int>(view->GetRun()->GetState());
    EXPECT_EQ(view->GetRun()->GetState(), easyrun::State::Idle);
    EXPECT_EQ(run->GetLabel(), "&Run");
    EXPECT_EQ(app.GetBusyCount(), 0);
    EXPECT_TRUE(fs::exists(output)) << "the sample file is kept";
    EXPECT_FALSE(trace->IsModified()) << "the capture is saved whole";
    EXPECT_TRUE(trace->HasTALink()) << "the run's identifier is in the trace";

    // The trace holds what a correct decoder reads of the scripted capture.
    const std::string extracted = traceText(*trace, (m_home->Root() / "board.txt").string());
    EXPECT_GT(extracted.size(), 1000u);
    EXPECT_EQ(sameTraceText(extracted, expectedText), "");
    EXPECT_FALSE(trace->GetNavigator().GetTriggerCursor()->IsNull());
    // The trigger is where the script put it.
    EXPECT_TRUE(app.GetRunEngine().m_bTriggered);
    EXPECT_EQ(static_cast<LONGLONG>(app.GetRunEngine().m_nTriggerAddress), board.TriggerRecord());

    // The window draws the rows File > Open of the same file draws.
    EXPECT_EQ(RowsDifferFromTheFileOpened(trace, m_home->Root() / "board-opened.smp", "easy-run-board"), "");

    // "CD&TTemp.acp" holds the translated project.
    std::string folder = app.GetUserSystemDataDir().str();
    if (folder.back() != '/')
        folder += '/';
    CAnalAdvCapDoc temp;
    ASSERT_TRUE(temp.OnOpenDocument((folder + CRunEngine::kTempProjectName).c_str()));
    EXPECT_GT(temp.GetSettings().m_sequencer.GetStateCount(), 0);
}

// The whole save of a fresh capture waits until its window can draw, and
// is done before anything closes the trace or uses the board again: the
// file then holds every page without the board.
TEST_F(EasyCaptureRunOnBoard, TheCapturesSaveWaitsForItsWindowButNotForTheBoard)
{
    const fs::path reference = m_home->Root() / "reference.smp";
    testsupport::CTraceHost host;
    host.hardware.SetSimulationMode(TRUE);
    host.quiet = true;
    ASSERT_FALSE(capture_test::WriteScriptedTrace(reference, capture_test::ScriptExampleSession, 400, &host).empty());
    CTransfersDoc expected(&host);
    ASSERT_TRUE(expected.OnOpenDocument(reference.c_str()));
    const std::string expectedText = traceText(expected, (m_home->Root() / "reference.txt").string());
    expected.OnCloseDocument();

    COstrelvaApp& app = App();
    CaptureBoard board(app, capture_test::ScriptExampleSession, 0);
    ASSERT_TRUE(board.Ready());
    InstallBitstreams();
    CAnalCapFormView* view = NewProject();
    ASSERT_NE(view, nullptr);
    CAnalCapSettings& settings = view->GetProject()->GetSettings();
    settings.m_bWholeMemory = TRUE;
    settings.m_dwSampleCount = static_cast<DWORD>(board.RecordCount());
    settings.m_dwPreTrigger = 0;
    const fs::path output = m_home->Root() / "board.smp";
    ASSERT_TRUE(testsupport::TypeIntoField(FieldOf(view, CAnalCapFormPanel::ID_PROTOCOL_FILE), output.string()));
    ClickControl(dynamic_cast<wxButton*>(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_RUN)));
    ASSERT_TRUE(PumpUntil([&] { return TraceOf(output) != nullptr; }));
    ASSERT_TRUE(PumpUntil([&] { return !TraceOf(output)->IsModified(); })) << "never saved";

    // The capture extracted again, as the flow does after a run, and opened
    // by the run's host: the save has not run yet when the window opens.
    CEasyRunHostOfView* runHost = view->GetRunHost();
    ASSERT_NE(runHost, nullptr);
    runHost->CloseTemplateDocuments(false);
    ASSERT_EQ(TraceOf(output), nullptr);
    ASSERT_TRUE(runHost->ExtractSample());
    ASSERT_TRUE(runHost->OpenCaptureDocument(output.c_str(), true));
    CTransfersDoc* trace = TraceOf(output);
    ASSERT_NE(trace, nullptr);
    EXPECT_TRUE(trace->IsModified()) << "the save ran before the window could draw";

    // Closing the run's traces (as the next Run does first) saves it before.
    runHost->CloseTemplateDocuments(false);
    EXPECT_EQ(TraceOf(output), nullptr);
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;
    CTransfersDoc kept(&host);
    ASSERT_TRUE(kept.OnOpenDocument(output.c_str())) << "the capture was not kept";
    EXPECT_TRUE(kept.IsTraceSaved()) << "the file still needs the board";
    EXPECT_EQ(sameTraceText(traceText(kept, (m_home->Root() / "kept.txt").string()), expectedText), "");
    kept.OnCloseDocument();
}

// The engine's dialogs met on Run: a board whose link reports a low VBus
// (code 1) shows the capture warning, whose ticked box keeps it away from
// the next Run; with a device emulation running on the board on another
// clock than the project's, the Non-Standard Clock Alert comes too.
TEST_F(EasyCaptureRunOnBoard, RunShowsTheCaptureWarningAndTheClockAlert)
{
    COstrelvaApp& app = App();
    CaptureBoard board(app, capture_test::ScriptExampleSession, 0);
    ASSERT_TRUE(board.Ready());
    InstallBitstreams();
    board.SetLinkState(1);
    board.SetEmulationActive(true);
    app.GetAnalyzerHardware().SetStoredTriple(2, 3, 1);
    app.GetSettings().m_dwRunWord3 = 1;
    app.GetRunHost().SetCaptureWarningFlag(TRUE);
    CAnalCapFormView* view = NewProject();
    ASSERT_NE(view, nullptr);
    CAnalCapSettings& settings = view->GetProject()->GetSettings();
    settings.m_bWholeMemory = TRUE;
    settings.m_dwSampleCount = static_cast<DWORD>(board.RecordCount());
    const fs::path output = m_home->Root() / "warned.smp";
    ASSERT_TRUE(testsupport::TypeIntoField(FieldOf(view, CAnalCapFormPanel::ID_PROTOCOL_FILE), output.string()));
    auto* run = dynamic_cast<wxButton*>(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_RUN));

    bool warned = false;
    const bool alerted = testsupport::WithModalDialog<CNonStandardClockDlg>(
        [&](CNonStandardClockDlg& dialog) {
            // The emulation's clock: external, choice 2, high speed.
            EXPECT_TRUE(dialog.GetSpeedButton(0)->GetValue());
            EXPECT_TRUE(dialog.GetClockButton(2)->GetValue());
            ClickControl(dialog.GetDoNotShowBox());
            ClickControl(dialog.FindWindow(wxID_OK));
        },
        [&] {
            warned = testsupport::WithModalDialog<CCaptureWarningDlg>(
                [&](CCaptureWarningDlg& dialog) {
                    testsupport::SaveWindowCapture(&dialog, "easy-run-capture-warning.png");
                    ClickControl(dialog.FindWindow(CCaptureWarningDlg::IDC_DONT_SHOW));
                    ClickControl(dialog.FindWindow(wxID_OK));
                },
                [&] { ClickControl(run); });
        });
    EXPECT_TRUE(warned) << "no capture warning";
    EXPECT_TRUE(alerted) << "no clock alert";
    EXPECT_TRUE(PumpUntil([&] { return TraceOf(output) != nullptr; })) << "the capture went on";
    EXPECT_FALSE(app.GetRunHost().GetCaptureWarningFlag());
    EXPECT_EQ(app.GetSettings().m_dwRunWord3, 0u);

    // The next Run shows neither. The warning would come while the click is
    // handled: once the button's click has been handled, it did not come.
    // The new trace's window lies over the project's: back to its tab first.
    ASSERT_TRUE(PumpUntil([&] { return view->GetRun()->GetState() == easyrun::State::Idle; }));
    auto* projectWindow = dynamic_cast<wxAuiMDIChildFrame*>(view->GetFrame());
    ASSERT_NE(projectWindow, nullptr);
    projectWindow->Activate();
    // Until the page is laid out again and the button is where it is seen.
    wxPoint last;
    ASSERT_TRUE(PumpUntil(
        [&] {
            const wxPoint centre = testsupport::ScreenCentre(run);
            const bool settled = centre == last && wxFindWindowAtPoint(centre) == run;
            last = centre;
            return settled;
        }));
    bool again = false;
    int clicks = 0;
    auto countClick = [&clicks](wxCommandEvent& event) {
        ++clicks;
        event.Skip();
    };
    run->Bind(wxEVT_BUTTON, countClick);
    {
        testsupport::Stepper watch([&] {
            if (auto* dialog = testsupport::ShownModal<CCaptureWarningDlg>()) {
                again = true;
                dialog->EndModal(wxID_CANCEL);
            }
            return false;
        });
        ClickControl(run);
        EXPECT_TRUE(PumpUntil([&] { return clicks > 0; })) << "the second Run was not clicked";
    }
    run->Unbind(wxEVT_BUTTON, countClick);
    EXPECT_FALSE(again) << "the warning came again";
    PumpUntil([&] { return view->GetRun()->GetState() == easyrun::State::Idle; });
}

// Both analyzers on the board: the capture's trace opens, the timing
// analyzer's window is read from the board's timing memory and written as
// the run's timing file, which names the trace's run and trigger item.
TEST_F(EasyCaptureRunOnBoard, RunWithTheTimingAnalyzerWritesTheBoardsTimingFile)
{
    COstrelvaApp& app = App();
    CaptureBoard board(app, capture_test::ScriptExampleSession, 0);
    ASSERT_TRUE(board.Ready());
    InstallBitstreams();
    // The timing analyzer stopped at once (triggered, bit 1 of (33, 8)),
    // its trigger at record 100 and its next record at 1100; its memory
    // (select 34) holds a distinct word at every record.
    auto le32 = [](DWORD v) {
        return std::vector<std::uint8_t>{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                                         std::uint8_t(v >> 24)};
    };
    boardsim::BoardCore& core = board.Board().Core();
    core.Poke(33, 0, le32(100));
    core.Poke(33, 4, le32(1100));
    core.Poke(33, 8, {0x02});
    std::vector<std::uint8_t> memory(2000 * 4);
    for (size_t i = 0; i < memory.size(); ++i)
        memory[i] = static_cast<std::uint8_t>(i * 7 + i / 4);
    core.SetMemory(34, 0, memory);

    CAnalCapFormView* view = NewProject();
    ASSERT_NE(view, nullptr);
    ClickControl(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_BOTH));
    PumpFor(100);
    CAnalCapSettings& settings = view->GetProject()->GetSettings();
    settings.m_bWholeMemory = TRUE;
    settings.m_dwSampleCount = static_cast<DWORD>(board.RecordCount());
    settings.m_dwPreTrigger = 0;
    const fs::path output = m_home->Root() / "board.smp";
    const fs::path timing = m_home->Root() / "board.tas";
    ASSERT_TRUE(testsupport::TypeIntoField(FieldOf(view, CAnalCapFormPanel::ID_PROTOCOL_FILE), output.string()));
    ASSERT_TRUE(testsupport::TypeIntoField(FieldOf(view, CAnalCapFormPanel::ID_TIMING_FILE), timing.string()));
    ASSERT_NE(settings.m_bTimingAnalyzer, 0u);
    board.Board().Core().ClearLog();

    ClickControl(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_RUN));
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(timing) && view->GetRun()->GetState() == easyrun::State::Idle; }))
        << "no timing file; run state " << static_cast<int>(view->GetRun()->GetState());
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;
    CTransfersDoc* trace = TraceOf(output);
    ASSERT_NE(trace, nullptr);
    ASSERT_TRUE(trace->HasTALink());

    bool timingRead = false;
    for (const std::string& line : board.Board().Core().LogText())
        timingRead = timingRead || line.rfind("read (34,", 0) == 0;
    EXPECT_TRUE(timingRead) << "the timing memory was not read from the board";

    CTADoc written;
    {
        CFile file;
        ASSERT_TRUE(file.Open(timing.c_str(), CFile::modeRead));
        CArchive ar(&file, CArchive::load);
        written.Serialize(ar);
    }
    // The window: records 101 to 1099 of the timing memory.
    EXPECT_GT(written.GetExtractedData().GetSampleCount(), 900 * 8);
    ASSERT_TRUE(written.IsLinked());
    SRunIdentifier link;
    trace->GetTALinkId(link);
    BYTE expected[16] = {};
    std::memcpy(expected, &link.data1, 4);
    std::memcpy(expected + 4, &link.data2, 2);
    std::memcpy(expected + 6, &link.data3, 2);
    std::memcpy(expected + 8, link.data4, 8);
    BYTE id[16] = {};
    written.GetLinkId(id);
    EXPECT_EQ(std::memcmp(id, expected, 16), 0) << "the timing file names another run";
    EXPECT_EQ(written.GetTriggerItemCode(), trace->GetTriggerItemCode());
    EXPECT_NE(written.GetTriggerItemCode(), 0);
    // The run's timing file is open in its window, with the same link.
    CTAView* timingView = TimingViewOf(timing);
    ASSERT_NE(timingView, nullptr) << "the timing file was not opened";
    EXPECT_TRUE(timingView->GetRecord().IsLinked());
    EXPECT_EQ(timingView->GetRecord().GetExtractedData().GetSampleCount(), written.GetExtractedData().GetSampleCount());
    EXPECT_GT(DPlusPixels(timingView), 20u);
}


// A slow answer on the bus: the board's timing memory holds an IN token and
// a DATA1 whose SYNC starts 300 samples after the token's end of packet.
// Run from the project, the timing window's Errors rows name InterPacket
// over the idle between.
TEST_F(EasyCaptureRunOnBoard, ASlowAnswerInTheTimingMemoryShowsAsInterPacketInTheErrorsRows)
{
    COstrelvaApp& app = App();
    CaptureBoard board(app, capture_test::ScriptExampleSession, 0);
    ASSERT_TRUE(board.Ready());
    InstallBitstreams();
    // Every signal row shown, the three Errors rows among them.
    CTAViewerConfig& ta = app.GetSettings().GetTAViewerConfig();
    for (int i = 0; i < 12; ++i)
        ta.SetDisplayedEntry(i, i);
    ta.SetDisplayedCount(12);
    capture_test::CTimingBusScript bus;
    bus.Hold(1, 0, 3000, 8);
    const int eop = bus.Packet(capture_test::CTimingBusScript::Token(9, 5, 1));
    bus.Idle(19);
    const int data1 = bus.Position();
    bus.Packet(capture_test::CTimingBusScript::DataPacket(11, {0x12, 0x34}));
    bus.Hold(1, 0, 3000, 8);
    ASSERT_EQ(data1 - (eop + 30), 300);
    const std::vector<BYTE> records = bus.Records();
    auto le32 = [](DWORD v) {
        return std::vector<std::uint8_t>{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                                         std::uint8_t(v >> 24)};
    };
    // Stopped triggered at the first record, full speed at the end.
    boardsim::BoardCore& core = board.Board().Core();
    core.Poke(33, 0, le32(0));
    core.Poke(33, 4, le32(static_cast<DWORD>(records.size() / 4) | 0x40000000u));
    core.Poke(33, 8, {0x02});
    core.Poke(33, 48, {0x00, 0x80});
    core.SetMemory(34, 0, std::vector<std::uint8_t>(records.begin(), records.end()));

    CAnalCapFormView* view = NewProject();
    ASSERT_NE(view, nullptr);
    ClickControl(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_BOTH));
    PumpFor(100);
    CAnalCapSettings& settings = view->GetProject()->GetSettings();
    settings.m_bWholeMemory = TRUE;
    settings.m_dwSampleCount = static_cast<DWORD>(board.RecordCount());
    settings.m_dwPreTrigger = 0;
    const fs::path output = m_home->Root() / "slow.smp";
    const fs::path timing = m_home->Root() / "slow.tas";
    ASSERT_TRUE(testsupport::TypeIntoField(FieldOf(view, CAnalCapFormPanel::ID_PROTOCOL_FILE), output.string()));
    ASSERT_TRUE(testsupport::TypeIntoField(FieldOf(view, CAnalCapFormPanel::ID_TIMING_FILE), timing.string()));
    ClickControl(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_RUN));
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(timing) && view->GetRun()->GetState() == easyrun::State::Idle; }))
        << "no timing file; run state " << static_cast<int>(view->GetRun()->GetState());
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;

    CTAView* timingView = TimingViewOf(timing);
    ASSERT_NE(timingView, nullptr) << "the timing file was not opened";
    CTADoc& doc = timingView->GetRecord();
    const CTAExtractedData& data = doc.GetExtractedData();
    ASSERT_EQ(data.GetErrorCount(8), 1);
    const int errorStart = data.GetErrorList(8)->At(0)->GetStart();
    const int errorEnd = data.GetErrorList(8)->At(0)->GetEnd();
    EXPECT_EQ(errorEnd - errorStart + 1, 300);
    const int middle = data.SampleToDisplay(errorStart);
    // The displayed Errors row that names it.
    CTASampleDisplayer& displayer = timingView->GetDisplayer();
    int errorsRow = -1;
    for (int signal : {CTASampleDisplayer::SignalErrors1, CTASampleDisplayer::SignalErrors2,
                       CTASampleDisplayer::SignalErrors3})
        if (errorsRow < 0 && doc.GetSignalText(signal, middle) == CString("InterPacket"))
            errorsRow = displayer.FindDisplayed(signal);
    ASSERT_GE(errorsRow, 0) << "no displayed Errors row names InterPacket";
    // The window's drawing flags start an error segment there.
    EXPECT_NE(doc.GetEdgeFlags(CTASampleDisplayer::SignalErrors1 + 0, middle) |
                  doc.GetEdgeFlags(CTASampleDisplayer::SignalErrors2, middle) |
                  doc.GetEdgeFlags(CTASampleDisplayer::SignalErrors3, middle),
              0);
}

// The start-of-frame packets of the demonstration timing memory, as ticks
// of the trace's 60 MHz clock from the first one: a full-speed capture of
// the same packets at the same times, its trigger on the first.
std::vector<LONGLONG> g_linkedSofTicks;

void scriptLinkedSofs(capture_test::CCaptureBuilder& b)
{
    b.SetPort(1);
    const LONGLONG start = b.Now() + 6000;
    for (size_t k = 0; k < g_linkedSofTicks.size(); ++k) {
        b.AdvanceTo(start + g_linkedSofTicks[k]);
        if (k == 0)
            b.MarkTrigger();
        b.Sof(0x2A7 + static_cast<int>(k), capture_test::kFull);
    }
    b.Finish();
}

// A run of both analyzers gives a linked trace and timing window; a click
// on a packet row of the trace moves the timing window's X cursor to that
// packet, and a click on a packet in the timing window moves the trace's X
// cursor to its packet. A window of another run does not move.
TEST_F(EasyCaptureRunOnBoard, ClicksInTheLinkedTraceAndTimingWindowsMoveEachOthersXCursor)
{
    // The timing capture the board will hold, read as the run will read it.
    const capture_test::SDemoTimingMemory demo = capture_test::MakeDemoTimingMemory();
    CTADoc local;
    {
        STAMemory memory;
        memory.records = demo.records.data();
        memory.count = static_cast<int>(demo.records.size() / 4);
        memory.trigger = demo.trigger;
        memory.finalSampling = 1;
        memory.calibration = demo.calibration;
        CTAExtractor::Extract(memory, local.GetExtractedData(), local.GetReportData());
    }
    const CTAExtractedData& data = local.GetExtractedData();
    struct SSof
    {
        int start, end;
    };
    std::vector<SSof> sofs;
    for (int i = 0; i < data.GetEventCount(); ++i)
        if (data.GetEvent(i)->GetCode() == CTAEvent::kPacket + 5)
            sofs.push_back({data.GetEventStart(i), data.GetEvent(i)->GetEnd()});
    ASSERT_EQ(sofs.size(), 6u);
    const int reference = tanav::LinkReference(data, 0x105);
    ASSERT_EQ(reference, sofs[0].start);
    g_linkedSofTicks.clear();
    for (const SSof& sof : sofs)
        g_linkedSofTicks.push_back(
            std::llround(data.GetTimeBetween(reference, sof.start) * data.GetTimeScale() * 60e6));
    ASSERT_GT(g_linkedSofTicks[1], 60);

    COstrelvaApp& app = App();
    CaptureBoard board(app, scriptLinkedSofs, 0);
    ASSERT_TRUE(board.Ready());
    InstallBitstreams();
    auto le32 = [](DWORD v) {
        return std::vector<std::uint8_t>{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                                         std::uint8_t(v >> 24)};
    };
    // The timing chip stopped triggered at the demonstration's trigger,
    // full speed at the end (bits 30 and 31 of the write address).
    boardsim::BoardCore& core = board.Board().Core();
    core.Poke(33, 0, le32(static_cast<DWORD>(demo.trigger)));
    core.Poke(33, 4, le32(static_cast<DWORD>(demo.records.size() / 4) | 0x40000000u));
    core.Poke(33, 8, {0x02});
    core.Poke(33, 48, {static_cast<std::uint8_t>(demo.calibration), static_cast<std::uint8_t>(demo.calibration >> 8)});
    core.SetMemory(34, 0, std::vector<std::uint8_t>(demo.records.begin(), demo.records.end()));

    // Another run's timing window, with a link of its own.
    const fs::path other = m_home->Root() / "other.tas";
    {
        CTADoc doc;
        STAMemory memory;
        memory.records = demo.records.data();
        memory.count = static_cast<int>(demo.records.size() / 4);
        memory.trigger = demo.trigger;
        memory.finalSampling = 1;
        memory.calibration = demo.calibration;
        CTAExtractor::Extract(memory, doc.GetExtractedData(), doc.GetReportData());
        doc.SetTriggerItemCode(0x105);
        const BYTE link[16] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
        doc.SetLink(link);
        CFile file;
        ASSERT_TRUE(file.Open(other.c_str(), CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&file, CArchive::store);
        doc.Serialize(ar);
    }
    ASSERT_TRUE(m_app->OpenDocumentFile(wxString::FromUTF8(other.string())));
    CTAView* otherView = TimingViewOf(other);
    ASSERT_NE(otherView, nullptr);
    const int otherX = otherView->GetXCursor();

    CAnalCapFormView* view = NewProject();
    ASSERT_NE(view, nullptr);
    ClickControl(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_BOTH));
    PumpFor(100);
    CAnalCapSettings& settings = view->GetProject()->GetSettings();
    settings.m_bWholeMemory = TRUE;
    settings.m_dwSampleCount = static_cast<DWORD>(board.RecordCount());
    settings.m_dwPreTrigger = 50;
    const fs::path output = m_home->Root() / "linked.smp";
    const fs::path timing = m_home->Root() / "linked.tas";
    ASSERT_TRUE(testsupport::TypeIntoField(FieldOf(view, CAnalCapFormPanel::ID_PROTOCOL_FILE), output.string()));
    ASSERT_TRUE(testsupport::TypeIntoField(FieldOf(view, CAnalCapFormPanel::ID_TIMING_FILE), timing.string()));
    ClickControl(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_RUN));
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(timing) && view->GetRun()->GetState() == easyrun::State::Idle; }))
        << "no timing file; run state " << static_cast<int>(view->GetRun()->GetState());
    for (const auto& request : boxes->Requests())
        ADD_FAILURE() << "shown: " << request.text;
    CTransfersDoc* trace = TraceOf(output);
    ASSERT_NE(trace, nullptr);
    ASSERT_EQ(trace->GetTriggerItemCode(), 0x105);
    CTAView* timingView = TimingViewOf(timing);
    ASSERT_NE(timingView, nullptr);
    ASSERT_TRUE(timingView->GetRecord().IsLinked());
    ASSERT_EQ(timingView->GetRecord().GetTriggerItemCode(), 0x105);
    const CTAExtractedData& shown = timingView->GetRecord().GetExtractedData();
    ASSERT_EQ(shown.GetSampleCount(), data.GetSampleCount());

    // The trace window in front, its rows at the packet level (Trace >
    // Hide Transaction Level hides every level above the packets).
    auto* traceView = dynamic_cast<CTransfersView*>(trace->GetFirstView());
    ASSERT_NE(traceView, nullptr);
    CTraceViewerPane* pane = traceView->GetPane();
    // A window comes to the front as its tab does when clicked.
    auto toFront = [](wxView* shown) {
        if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(shown->GetFrame()))
            child->Activate();
        PumpFor(300);
    };
    toFront(traceView);
    if (pane->GetVisibleLevels() != tracelevels::kPackets) {
        ASSERT_TRUE(ChooseMenu(m_frame, {"Trace", "Hide Transaction Level"}));
        PumpUntil([&] { return pane->GetVisibleLevels() == tracelevels::kPackets; });
    }
    ASSERT_EQ(pane->GetVisibleLevels(), tracelevels::kPackets);
    CViewerTransfers* rows = pane->GetRowWindow();
    ASSERT_TRUE(PumpUntil([&] { return rows->IsShownOnScreen() && !pane->GetRows().empty(); }));
    PumpFor(300);

    // The trace row of the fourth SOF, clicked (the trace holds the six
    // SOFs alone, in time order: packet k is SOF k).
    auto sofRow = [&](int k) -> CTraceRowRenderer* {
        for (const auto& row : pane->GetRows()) {
            const CUSBPacket* packet = row ? pane->GetPacket(row->GetPage(), row->GetRecordIndex(), 0) : nullptr;
            if (packet && packet->IsPacket() && packet->GetPid() == 5 && row->GetPage() == 0 &&
                row->GetRecordIndex() == k)
                return row.get();
        }
        return nullptr;
    };
    ASSERT_NE(sofRow(5), nullptr) << "the six SOFs are not rows on screen";
    CTraceRowRenderer* fourth = sofRow(3);
    const CRect rect = fourth->GetRect();
    wxUIActionSimulator sim;
    sim.MouseMove(rows->ClientToScreen(wxPoint(rect.left + rect.Width() / 3, (rect.top + rect.bottom) / 2)));
    PumpFor(60);
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] {
        const int x = timingView->GetXCursor();
        return x >= shown.SampleToDisplay(sofs[3].start) && x <= shown.SampleToDisplay(sofs[3].end);
    })) << "the timing window's X cursor is at " << timingView->GetXCursor();
    EXPECT_EQ(rows->GetXCursor()->GetPacketIndex(), fourth->GetRecordIndex());
    EXPECT_EQ(otherView->GetXCursor(), otherX) << "another run's window moved";

    // A click in the timing window on the second SOF: the trace's X cursor
    // goes to its row.
    toFront(timingView);
    const int target = shown.SampleToDisplay((sofs[1].start + sofs[1].end) / 2);
    ASSERT_TRUE(timingView->MakeSampleVisible(target));
    PumpFor(300);
    const int perColumn = timingView->GetDisplayer().GetSamplesPerColumn();
    const int column = target / perColumn - timingView->GetScrollPosition(wxHORIZONTAL) + timingView->GetFirstDataColumn();
    const int dplus = timingView->GetFirstDataRow() +
                      timingView->GetDisplayer().FindDisplayed(CTASampleDisplayer::SignalDPlus) -
                      timingView->GetScrollPosition(wxVERTICAL);
    CRect cell;
    timingView->GetDrawingTable().GetCellRect(cell, dplus, column);
    sim.MouseMove(timingView->GetDiagram()->ClientToScreen(wxPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2)));
    PumpFor(60);
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return timingView->GetXCursor() == target / perColumn * perColumn; }));
    CTraceRowRenderer* second = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        second = sofRow(1);
        const CTracePosition* x = rows->GetXCursor();
        return second && x && x->GetPage() == second->GetPage() && x->GetPacketIndex() == second->GetRecordIndex();
    })) << "the trace's X cursor is on packet " << rows->GetXCursor()->GetPacketIndex() << " of page "
        << rows->GetXCursor()->GetPage() << ", the second SOF's row " << (second ? second->GetRecordIndex() : -9)
        << " of page " << (second ? second->GetPage() : -9);
    EXPECT_EQ(otherView->GetXCursor(), otherX) << "another run's window moved";
}


// "High Speed Test Mode" clicked on the Settings tab sets the test-mode bit
// (12) of the hardware object's run-control word at once, and the run
// writes that word to the board (register group 15, bit 4 of address 1).
TEST_F(EasyCaptureRunOnBoard, TheTestModeClickedOnTheSettingsPageIsWrittenAtRunStart)
{
    COstrelvaApp& app = App();
    CaptureBoard board(app, capture_test::ScriptExampleSession, 0);
    ASSERT_TRUE(board.Ready());
    InstallBitstreams();
    CAnalCapFormView* view = NewProject();
    ASSERT_NE(view, nullptr);
    CAnalCapSheet* sheet = view->GetSheet();
    auto* page = dynamic_cast<CAnalSettingPage*>(sheet->GetPageWindow(capsheet::PageSettings));
    ASSERT_NE(page, nullptr);
    // The Settings tab, clicked where the notebook has it.
    const auto& kinds = sheet->GetPageKinds();
    const int index = static_cast<int>(std::find(kinds.begin(), kinds.end(), capsheet::PageSettings) - kinds.begin());
    bool clicked = false;
    for (int y = 2; y < 60 && !clicked; y += 3)
        for (int x = 2; x < sheet->GetSize().x && !clicked; x += 4)
            if (sheet->HitTest(wxPoint(x, y)) == index) {
                testsupport::ClickAtScreen(sheet->ClientToScreen(wxPoint(x + 12, y + 4)));
                clicked = true;
            }
    ASSERT_TRUE(PumpUntil([&] { return sheet->GetActivePageKind() == capsheet::PageSettings; }));
    // Each control scrolled into the page's view before its click.
    auto clickInPage = [&](int id) {
        wxWindow* control = page->FindWindow(id);
        int ppuX = 0;
        int ppuY = 0;
        page->GetScrollPixelsPerUnit(&ppuX, &ppuY);
        const wxPoint at = page->CalcUnscrolledPosition(page->ScreenToClient(control->GetScreenPosition()));
        page->Scroll(0, ppuY > 0 ? std::max(0, at.y - 10) / ppuY : 0);
        PumpFor(200);
        ClickControl(control);
        PumpFor(200);
    };
    CAnalCapSettings& settings = view->GetProject()->GetSettings();
    CAnalyzerHardware& hardware = app.GetAnalyzerHardware();
    ASSERT_TRUE(page->FindWindow(CAnalSettingPage::ID_HIGH_SPEED)->IsEnabled());
    clickInPage(CAnalSettingPage::ID_HIGH_SPEED);
    ASSERT_EQ(settings.GetAnalyzerSpeed(), 0);
    ASSERT_TRUE(page->FindWindow(CAnalSettingPage::ID_TEST_MODE)->IsEnabled());
    hardware.SetRunBits(0x1000, 0);
    clickInPage(CAnalSettingPage::ID_TEST_MODE);
    ASSERT_EQ(settings.m_bHighSpeedTestMode, 1u);
    EXPECT_EQ(hardware.GetRunControlWord() & 0x1000, 0x1000u) << "the hardware object's word follows the click";

    settings.m_bWholeMemory = TRUE;
    settings.m_dwSampleCount = static_cast<DWORD>(board.RecordCount());
    settings.m_dwPreTrigger = 0;
    ASSERT_TRUE(testsupport::TypeIntoField(FieldOf(view, CAnalCapFormPanel::ID_PROTOCOL_FILE), (m_home->Root() / "test-mode.smp").string()));
    boardsim::BoardCore& core = board.Board().Core();
    core.ClearLog();
    // The byte of the run-control word at (15, 1) as the board last took it.
    auto writtenByte1 = [&core]() -> int {
        int byte = -1;
        for (const boardsim::BoardCore::Access& access : core.Log()) {
            if (access.op != boardsim::BoardCore::Op::Write || access.group != 15)
                continue;
            if (access.address <= 1 && access.address + access.data.size() > 1)
                byte = access.data[1 - access.address];
        }
        return byte;
    };
    ClickControl(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_RUN));
    ASSERT_TRUE(PumpUntil([&] { return writtenByte1() >= 0; })) << "no run-control word written";
    EXPECT_EQ(writtenByte1() & 0x10, 0x10) << "bit 12 of the run-control word";
    PumpUntil([&] { return view->GetRun()->GetState() == easyrun::State::Idle; });
}

} // namespace
