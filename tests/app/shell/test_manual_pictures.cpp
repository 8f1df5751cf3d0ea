// The pictures of the user manual's windows: each window opened from the
// main frame the way a user opens it (menu commands, clicks on bars and
// tabs, the dialogs answered), on the example trace and without a board,
// then its picture checked and, for ./scripts/ostrelva-dev screenshots,
// saved (support/ManualPictures.h). The main frame has one size for all of
// them, so the pages look alike.
#include "app/analysis/MeterReadings.h"
#include "app/projects/ui/AnalAdvCapFormView.h"
#include "app/projects/ui/AnalAdvCapSheet.h"
#include "app/shell/MainFrame.h"
#include "app/shell/MainFrameBars.h"
#include "app/shell/MainFrameProjectSelect.h"
#include "app/analysis/ui/MeterDialogs.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ProjectSelectPane.h"
#include "app/shell/ShellCommands.h"
#include "app/shell/USBSetting.h"
#include "app/viewer/DataReportView.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/ManualPictures.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/docview.h>
#include <wx/uiaction.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ChooseMenu;
using testsupport::PumpFor;
using testsupport::PumpUntil;
using testsupport::SaveManualPicture;

class ManualPictures : public testsupport::CScriptedShellTest
{
protected:
    void SetUp() override
    {
        testsupport::CScriptedShellTest::SetUp();
        m_frame->SetSize(wxRect(0, 0, 1120, 760));
        ASSERT_TRUE(PumpUntil([&] { return m_frame->GetScreenRect().GetSize() == wxSize(1120, 760); }));
    }

    // Runs a command of the main frame's menus; true once a new document's
    // window stands on screen (the documents counted before the command).
    bool OpensDocument(const std::function<bool()>& command)
    {
        const size_t before = Documents().size();
        if (!command())
            return false;
        return PumpUntil(
            [&] {
                const std::vector<wxDocument*> documents = Documents();
                if (documents.size() <= before)
                    return false;
                wxView* view = documents.back()->GetFirstView();
                wxWindow* frame = view ? view->GetFrame() : nullptr;
                return frame && frame->IsShownOnScreen() && frame->GetClientSize().y > 150;
            },
            20000);
    }
    bool OpensDocument(const std::vector<wxString>& path)
    {
        return OpensDocument([&] { return ChooseMenu(m_frame, path); });
    }

    std::vector<wxDocument*> Documents() const
    {
        const wxDocVector documents = m_app->GetDocManager()->GetDocumentsVector();
        return std::vector<wxDocument*>(documents.begin(), documents.end());
    }

    template <class T>
    T* LastView() const
    {
        const std::vector<wxDocument*> documents = Documents();
        return documents.empty() ? nullptr : dynamic_cast<T*>(documents.back()->GetFirstView());
    }

    // The modal dialog a command or click opens, pictured and cancelled.
    void PictureOfDialog(const std::string& name, const std::function<void()>& open)
    {
        bool pictured = false;
        testsupport::WithModalDialog<wxDialog>(
            [&](wxDialog& dialog) {
                PumpUntil([&] { return dialog.IsShownOnScreen(); });
                SaveManualPicture(&dialog, name);
                pictured = true;
            },
            open);
        EXPECT_TRUE(pictured) << name << ": no dialog opened";
    }

    // A modal dialog answered with OK (a report's range or kind).
    void AnswerWithOk(const std::function<void()>& open)
    {
        bool answered = false;
        testsupport::WithModalDialog<wxDialog>(
            [&](wxDialog& dialog) {
                PumpUntil([&] { return dialog.IsShownOnScreen(); });
                if (auto* ok = wxDynamicCast(dialog.FindWindow(wxID_OK), wxButton)) {
                    testsupport::ClickControl(ok);
                    answered = PumpUntil([&] { return !dialog.IsModal(); }, 5000);
                }
            },
            open);
        EXPECT_TRUE(answered) << "the dialog was not answered with OK";
    }

    void PictureOfFrame(const std::string& name) { SaveManualPicture(m_frame, name); }

    bool Mode(const char* mode) { return ChooseMenu(m_frame, {"Configuration", mode}); }

    // Custom Mode with the project selection bar shown at the frame's left
    // and the pointer over it (the bar hides while the pointer stays away).
    CProjectSelectPane* ShownProjectBar()
    {
        wxUIActionSimulator().MouseMove(m_frame->GetScreenPosition() + wxPoint(60, 300));
        if (!Mode("Custom Mode"))
            return nullptr;
        CProjectSelectPane* pane = ProjectSelectPaneOf(*m_frame);
        if (!pane || !PumpUntil([&] { return pane->IsShownOnScreen() && pane->GetClientSize().y > 150; }))
            return nullptr;
        return pane;
    }

    std::string Simulation(const char* file) const
    {
        return (fs::path(m_app->GetApplication()->GetSettings().GetSimulationDir().str()) / file).string();
    }
};

TEST_F(ManualPictures, TheTraceWindow)
{
    ASSERT_NE(Open(), nullptr);
    PictureOfFrame("trace-window");
}

TEST_F(ManualPictures, TheMainWindowInCustomMode)
{
    ASSERT_NE(Open(), nullptr);
    ASSERT_NE(ShownProjectBar(), nullptr);
    PictureOfFrame("main-window");
}

TEST_F(ManualPictures, CaptureProjects)
{
    // Custom Mode: the project selection bar's Create Project, with the
    // functions it ticks at first.
    CProjectSelectPane* pane = ShownProjectBar();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(OpensDocument([&] {
        testsupport::ClickControl(pane->GetCreateButton());
        return true;
    }));
    PictureOfFrame("custom-project");
    ASSERT_TRUE(ChooseMenu(m_frame, {"Window", "Close All"}));

    ASSERT_TRUE(Mode("Easy Mode"));
    ASSERT_TRUE(OpensDocument({"File", "New", "Easy Data Capture Project"}));
    PictureOfFrame("easy-capture");
    ASSERT_TRUE(ChooseMenu(m_frame, {"Window", "Close All"}));

    ASSERT_TRUE(Mode("Advance Mode"));
    ASSERT_TRUE(OpensDocument({"File", "New", "Advanced Data Capture Project"}));
    PictureOfFrame("advanced-capture");
    auto* view = LastView<CAnalAdvCapFormView>();
    ASSERT_NE(view, nullptr);
    CAnalAdvCapSheet* sheet = view->GetSheet();
    ASSERT_NE(sheet, nullptr);
    for (const auto& [tab, name] : {std::pair<const char*, const char*>{"Sequencer", "sequencer-page"},
                                    {"Exerciser Program", "exerciser-program"}}) {
        size_t page = 0;
        while (page < sheet->GetPageCount() && sheet->GetPageText(page) != tab)
            ++page;
        ASSERT_LT(page, sheet->GetPageCount()) << tab;
        ASSERT_TRUE(testsupport::ClickBookTab(sheet, page)) << tab;
        ASSERT_TRUE(PumpUntil([&] { return sheet->GetSelection() == int(page); })) << tab;
        PictureOfFrame(name);
    }
}

TEST_F(ManualPictures, PerformanceAndEmulationProjects)
{
    ASSERT_TRUE(Mode("Advance Mode"));
    ASSERT_TRUE(OpensDocument({"File", "New", "Advanced Performance Analyzer Project"}));
    PictureOfFrame("performance-project");
    ASSERT_TRUE(ChooseMenu(m_frame, {"Window", "Close All"}));
    ASSERT_TRUE(OpensDocument({"File", "New", "Advanced Device Emulation"}));
    PictureOfFrame("advanced-emulation");
    ASSERT_TRUE(ChooseMenu(m_frame, {"Window", "Close All"}));
    ASSERT_TRUE(Mode("Easy Mode"));
    ASSERT_TRUE(OpensDocument({"File", "New", "Easy Device Emulation"}));
    PictureOfFrame("easy-emulation");
}

TEST_F(ManualPictures, DataBlocksAndTheDeviceSearch)
{
    ASSERT_TRUE(OpensDocument({"Setting", "Data Blocks"}));
    PictureOfFrame("data-blocks");
    ASSERT_TRUE(ChooseMenu(m_frame, {"Window", "Close All"}));
    ASSERT_TRUE(OpensDocument({"Utility", "View Scan Descriptors"}));
    PictureOfFrame("scan-descriptors");
}

TEST_F(ManualPictures, TheReportsOfATrace)
{
    ASSERT_NE(Open(), nullptr);
    AnswerWithOk([&] { ASSERT_TRUE(ChooseMenu(m_frame, {"Report", "Statistical Report"})); });
    ASSERT_TRUE(PumpUntil([&] { return m_view->IsReportPaneShown(); }, 20000));
    PictureOfFrame("statistical-report");

    ASSERT_TRUE(OpensDocument([&] {
        AnswerWithOk([&] { ASSERT_TRUE(ChooseMenu(m_frame, {"Report", "Data Report"})); });
        return true;
    }));
    PictureOfFrame("payload-report");
    ASSERT_TRUE(ChooseMenu(m_frame, {"Window", "Close All"}));

    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(OpensDocument([&] {
        AnswerWithOk([&] { ASSERT_TRUE(ChooseMenu(m_frame, {"Report", "Viewer Data Report..."})); });
        return true;
    }));
    // The report is built a moment after its window opens.
    auto* report = LastView<CDataReportView>();
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return report->IsBuildDone(); }, 20000));
    PictureOfFrame("viewer-data-report");
}

TEST_F(ManualPictures, TraceDialogs)
{
    ASSERT_NE(Open(), nullptr);
    PictureOfDialog("assignment-dialog", [&] {
        ASSERT_TRUE(testsupport::ClickTool(m_frame->GetBar(mainframe::ViewerViewBar), shellcmd::WxId(33495)));
    });
    PictureOfDialog("display-setting", [&] { ASSERT_TRUE(ChooseMenu(m_frame, {"Tools", "Display Setting..."})); });
    PictureOfDialog("compare-files", [&] { ASSERT_TRUE(ChooseMenu(m_frame, {"Tools", "Compare Files"})); });

    // Save As NRZI asks for its file in the file chooser with its own
    // choices below: pictured there, then cancelled.
    bool pictured = false;
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) {
        GdkRectangle frame{};
        gdk_window_get_frame_extents(gtk_widget_get_window(chooser), &frame);
        SaveManualPicture(testsupport::SettledPicture(wxRect(frame.x, frame.y, frame.width, frame.height)),
                          "save-as-nrzi");
        pictured = true;
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    });
    ASSERT_TRUE(ChooseMenu(m_frame, {"Trace", "Save As NRZI"}));
    EXPECT_TRUE(PumpUntil([&] { return pictured; }, 20000));
}

TEST_F(ManualPictures, MeasurementsAndTheTimingWindow)
{
    // The meter as it opens (a running meter's reading never stands still).
    ASSERT_TRUE(ChooseMenu(m_frame, {"Run", "Operating Current Measurement"}));
    CMeterDlg* meter = m_frame->GetMeter(meter::EKind::OperatingCurrent);
    ASSERT_NE(meter, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return meter->IsShownOnScreen() && meter->GetStartButton()->IsShownOnScreen(); }));
    // Its first step runs under a progress window.
    ASSERT_TRUE(PumpUntil([&] {
        for (wxWindow* window : wxTopLevelWindows)
            if (window != m_frame && window != meter && window->IsShownOnScreen())
                return false;
        return true;
    }, 20000));
    SaveManualPicture(meter, "operating-current");
    meter->Close();

    // The recorded curve and timing file of Simulation Mode, opened as
    // File > Open opens them.
    ASSERT_TRUE(OpensDocument([&] { return m_app->OpenDocumentFile(wxString::FromUTF8(Simulation("InrushDemo.irc"))); }));
    PictureOfFrame("inrush-curve");
    ASSERT_TRUE(ChooseMenu(m_frame, {"Window", "Close All"}));
    ASSERT_TRUE(OpensDocument([&] { return m_app->OpenDocumentFile(wxString::FromUTF8(Simulation("Timing1.tas"))); }));
    PictureOfFrame("timing-window");
}

} // namespace
