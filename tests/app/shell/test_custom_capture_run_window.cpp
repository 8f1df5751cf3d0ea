// A custom project's capture run the way a user starts it: the project
// opened by File > Open, its Run button clicked; without a board the
// demonstration trace opens as the run's sample file with its notice.
#include "GtkSupport.h"
#include "app/exerciser/CustomCaptureRun.h"
#include "app/exerciser/CustomPrjDoc.h"
#include "app/shell/CustomPrjFormView.h"
#include "app/shell/CustomPrjRun.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/WaitPopupDlg.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <wx/button.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ChooseMenu;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;

class CustomCaptureRunWindow : public testsupport::CTraceShellTest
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

    // A capture project whose template selects the components, writing its
    // captures to output.
    fs::path WriteProject(const char* name, const std::vector<BYTE>& selected, const fs::path& output)
    {
        const fs::path file = m_home->Root() / name;
        CCustomPrjDoc doc;
        CCustomPrjTemplateInfo& info = doc.GetData().GetTemplateInfo();
        info.SetName("Capture and Trigger");
        const std::vector<BYTE> ids{0, 1, 2, 3, 4, 5};
        std::vector<BYTE> states;
        for (BYTE id : ids)
            states.push_back(std::find(selected.begin(), selected.end(), id) != selected.end() ? 1 : 2);
        info.AddComponentIds(ids);
        info.AddComponentStates(states);
        doc.GetData().GetSettings()->m_strSampleOutput = output.string().c_str();
        EXPECT_TRUE(doc.OnSaveDocument(file.c_str()));
        return file;
    }

    // File > Open with the chooser answered with the file.
    CCustomPrjFormView* OpenWithFileOpen(const fs::path& file)
    {
        testsupport::WhenFileChooserOpen(
            [file](GtkWidget* chooser) { testsupport::AcceptFile(chooser, file.string()); });
        EXPECT_TRUE(ChooseMenu(m_frame, {"File", "Open..."}));
        CCustomPrjFormView* view = nullptr;
        PumpUntil([&] {
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                if (auto* project = dynamic_cast<CCustomPrjDoc*>(doc))
                    view = dynamic_cast<CCustomPrjFormView*>(project->GetFirstView());
            return view && view->GetPanel() && view->GetPanel()->IsShownOnScreen() &&
                   view->GetPanel()->GetClientSize().y > 100;
        });
        PumpFor(300);
        return view;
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

// Simulation: for the advanced and the easy capture component alike, Run
// opens the demonstration trace as the run's sample file and shows the
// notice, which goes by itself.
TEST_F(CustomCaptureRunWindow, RunInSimulationOpensTheDemonstrationWithItsNotice)
{
    ASSERT_TRUE(App().GetAnalyzerHardware().IsSimulationMode());
    const std::pair<const char*, std::vector<BYTE>> cases[] = {{"advanced", {0, 5}}, {"easy", {1, 5}}};
    for (const auto& [name, components] : cases) {
        SCOPED_TRACE(name);
        const fs::path output = m_home->Root() / (std::string(name) + ".smp");
        const fs::path file = WriteProject((std::string(name) + ".cpr").c_str(), components, output);
        CCustomPrjFormView* view = OpenWithFileOpen(file);
        ASSERT_NE(view, nullptr);
        auto* host = dynamic_cast<CCustomPrjRunOfView*>(view->GetRun());
        ASSERT_NE(host, nullptr) << "the program's run is installed";

        ClickControl(view->GetPanel()->GetRunButton());
        ASSERT_TRUE(PumpUntil([&] { return host->GetNotice() && host->GetNotice()->IsShownOnScreen(); }, 8000))
            << "no simulation notice";
        for (const auto& request : boxes->Requests())
            ADD_FAILURE() << "shown: " << request.text;
        CTransfersDoc* trace = TraceOf(output);
        ASSERT_NE(trace, nullptr) << "the demonstration trace is the run's file";
        EXPECT_GT(trace->GetStore().GetPageCount(), 0);
        EXPECT_TRUE(fs::exists(output));
        ASSERT_NE(host->GetCaptureRun(), nullptr);
        EXPECT_EQ(host->GetCaptureRun()->GetState(), easyrun::State::Idle);
        EXPECT_EQ(view->GetPanel()->GetRunButton()->GetLabel(), "&Run");
        EXPECT_FALSE(view->GetPanel()->GetAbortButton()->IsEnabled());
        EXPECT_EQ(App().GetBusyCount(), 0);
        EXPECT_TRUE(PumpUntil([&] { return host->GetNotice() == nullptr; }, 4000));

        // Close the trace and the project before the next case.
        trace->GetDocumentManager()->CloseDocument(trace, true);
        view->GetDocument()->GetDocumentManager()->CloseDocument(view->GetDocument(), true);
        PumpFor(200);
        boxes->Clear();
    }
}

} // namespace
