// Opening a trace whose pages must be looked through first, from the shell
// as File Open does: the program's progress window shows the work with its
// text, and the trace window opens when it is done.
#include "app/shell/ProgressDlg.h"
#include "support/TraceFiles.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>
#include <wx/stattext.h>

namespace {

class ProgressOnOpen : public testsupport::CTraceShellTest
{
};

TEST_F(ProgressOnOpen, ASavedCaptureOpensUnderTheProgressWindow)
{
    // A capture of many pages, saved as the program saves it after a run.
    const std::filesystem::path path = m_home->Root() / "built.smp";
    {
        capture_test::CTraceFiles files;
        auto fresh = files.FreshCapture([](capture_test::CCaptureBuilder& b) { capture_test::ScriptTraffic(b, 40000, 5); },
                                        4000, "built.smp");
        ASSERT_TRUE(fresh);
        ASSERT_TRUE(fresh->OnSaveDocument(files.Path("built.smp")));
        fresh->OnCloseDocument();
        std::filesystem::copy_file(files.Dir() / "built.smp", path);
    }

    // The texts of the progress windows that showed.
    std::vector<wxString> shown;
    auto onShow = [&](wxShowEvent& event) {
        event.Skip();
        auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (!event.IsShown() || !window || window->GetName() != CProgressDlg::kWindowName)
            return;
        if (auto* text = dynamic_cast<wxStaticText*>(window->FindWindow(CProgressDlg::kTextId)))
            shown.push_back(text->GetLabel());
    };
    wxTheApp->Bind(wxEVT_SHOW, onShow);
    CTransfersView* view = Open(path);
    wxTheApp->Unbind(wxEVT_SHOW, onShow);
    ASSERT_NE(view, nullptr);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Updating Sample File ..."), shown.end())
        << shown.size() << " progress windows";
    EXPECT_EQ(wxWindow::FindWindowByName(CProgressDlg::kWindowName), nullptr) << "closed when done";
}

} // namespace
