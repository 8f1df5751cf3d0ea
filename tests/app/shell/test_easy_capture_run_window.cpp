// An easy capture project run the user's way: Configuration > Easy Mode,
// Alt+F1 (File > New > Easy Data Capture Project), the output file typed
// into its field, a click on Run. Without a board the run shows the
// demonstration trace and the simulation notice.
#include "app/exerciser/AnalCapDoc.h"
#include "app/exerciser/EasyCaptureRun.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/projects/RunEngine.h"
#include "app/shell/AnalCapFormView.h"
#include "app/shell/EasyRunHost.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/WaitPopupDlg.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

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

class EasyCaptureRunWindow : public testsupport::CTraceShellTest
{
protected:
    void SetUp() override
    {
        testsupport::CTraceShellTest::SetUp();
        boxes = std::make_unique<platform::ScriptedMessageBoxes>();
    }
    void TearDown() override
    {
        boxes->SetFallbackAnswer(IDNO);
        CloseFrame();
        boxes.reset();
        testsupport::CTraceShellTest::TearDown();
    }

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

    void TypeInto(wxTextCtrl* field, const std::string& text)
    {
        ClickControl(field);
        PumpUntil([&] { return wxWindow::FindFocus() == field; }, 2000);
        field->SelectAll();
        wxUIActionSimulator sim;
        sim.Text(text.c_str());
        PumpFor(200);
    }

    CTransfersDoc* TraceOf(const fs::path& path)
    {
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (auto* trace = dynamic_cast<CTransfersDoc*>(doc))
                if (doc->GetFilename() == wxString::FromUTF8(path.string()))
                    return trace;
        return nullptr;
    }

    std::unique_ptr<platform::ScriptedMessageBoxes> boxes;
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
    TypeInto(field, output.string());
    ASSERT_EQ(view->GetProject()->GetSettings().m_strSampleOutput, CString(output.string()));

    auto* run = dynamic_cast<wxButton*>(view->GetPanel()->FindWindow(CAnalCapFormPanel::ID_RUN));
    ASSERT_NE(run, nullptr);
    ClickControl(run);
    CEasyRunHostOfView* host = view->GetRunHost();
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return host->GetNotice() && host->GetNotice()->IsShownOnScreen(); }, 8000))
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
    EXPECT_TRUE(PumpUntil([&] { return host->GetNotice() == nullptr; }, 4000));
}

} // namespace
