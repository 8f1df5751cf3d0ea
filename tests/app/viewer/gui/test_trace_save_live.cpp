// File > Save of an opened capture runs while the program stays live: the
// progress window shows, a posted event and a timer are answered and the
// trace's rows stay on screen while the file is written; a close of the
// program meanwhile waits for the save and then ends the program; the file
// reads back as the trace it was.
#include "app/shell/MainFrame.h"
#include "app/shell/ProgressDlg.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/TransfersView.h"
#include "platform/ReplaceFile.h"
#include "support/FrameCommands.h"
#include "support/RealInput.h"
#include "support/TraceFiles.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <wx/timer.h>

namespace {

class TraceSaveLive : public testsupport::CTraceShellTest
{
protected:
    void TearDown() override
    {
        platform::SetReplaceFault({});
        CTraceShellTest::TearDown();
    }

    // A capture of a few hundred thousand records in many pages, saved as
    // the program saves it after a run; its pages' digests.
    std::vector<std::string> WriteLargeCapture(const std::filesystem::path& path)
    {
        capture_test::CTraceFiles files;
        auto fresh = files.FreshCapture(
            [](capture_test::CCaptureBuilder& b) { capture_test::ScriptTraffic(b, 300000, 11); }, 4000, "large.smp");
        if (!fresh || !fresh->OnSaveDocument(files.Path("large.smp")))
            return {};
        std::vector<std::string> digests = capture_test::CTraceFiles::Digests(*fresh);
        fresh->OnCloseDocument();
        std::filesystem::copy_file(files.Dir() / "large.smp", path);
        return digests;
    }

    // The top rows of the trace as the screen shows them (above where the
    // progress window stands).
    static wxRect SaveLiveRowsStrip(wxWindow* rows)
    {
        return wxRect(rows->ClientToScreen(wxPoint(0, 0)), wxSize(rows->GetClientSize().x, 60));
    }
};

TEST_F(TraceSaveLive, FileSaveOfAnOpenedCaptureKeepsTheProgramAnsweringAndAQuitWaitsForIt)
{
    const std::filesystem::path path = m_home->Root() / "large.smp";
    const std::vector<std::string> digests = WriteLargeCapture(path);
    ASSERT_FALSE(digests.empty());
    ASSERT_GT(std::filesystem::file_size(path), 2u << 20) << "a capture of some size";
    CTransfersView* view = Open(path);
    ASSERT_NE(view, nullptr);
    CTransfersDoc* doc = view->GetTraceDocument();
    ASSERT_NE(doc, nullptr);
    doc->m_strNote = "saved while live";
    wxWindow* rows = view->GetPane()->GetRowWindow();
    const wxRect strip = SaveLiveRowsStrip(rows);
    const wxImage before = testsupport::CaptureScreen(strip);
    ASSERT_GT(testsupport::CountColours(before).colours, 2u) << "rows drawn before the save";

    // While the trace is written: a timer counts its ticks and, once the
    // rows were asked to paint again, reads them from the screen.
    std::atomic<bool> refreshed{false};
    std::atomic<int> ticksWhileSaving{0};
    std::atomic<int> readsAfterRefresh{0};
    wxImage during;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!doc->IsWritingInBackground())
            return;
        ++ticksWhileSaving;
        if (refreshed) {
            during = testsupport::CaptureScreen(strip);
            ++readsAfterRefresh;
        }
    });
    timer.Start(10);

    // The new file is flushed only once the program has answered an event
    // posted to it meanwhile and its timer has ticked a few times after (a
    // few seconds at most, so that a program that does not answer fails the
    // test instead of hanging it). The posted event finds the progress
    // window on screen, has the rows painted again, and the window manager
    // asks the program to close.
    std::atomic<bool> answered{false};
    bool busyWhenAnswered = false;
    bool progressShown = false;
    std::atomic<bool> closeAsked{false};
    std::atomic<bool> closeSeen{false};
    bool closeSeenWhileSaving = false;
    auto onClose = [&](wxCloseEvent& event) {
        event.Skip();
        closeSeenWhileSaving = doc->IsWritingInBackground();
        closeSeen = true;
    };
    m_frame->Bind(wxEVT_CLOSE_WINDOW, onClose);
    const std::thread::id windowThread = std::this_thread::get_id();
    platform::SetReplaceFault([&](platform::ReplaceStep step, const std::string&) {
        // Only the trace's file, flushed on the worker, waits.
        if (step != platform::ReplaceStep::Sync || std::this_thread::get_id() == windowThread)
            return 0;
        wxTheApp->CallAfter([&] {
            busyWhenAnswered = doc->IsWritingInBackground();
            wxWindow* progress = wxWindow::FindWindowByName(CProgressDlg::kWindowName);
            progressShown = progress && progress->IsShownOnScreen();
            rows->Refresh();
            refreshed = true;
            closeAsked = testsupport::CloseAsWindowManager(m_frame);
            answered = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::kEventLimitMs);
        while ((!answered || readsAfterRefresh < 3 || (closeAsked && !closeSeen)) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return 0;
    });

    const bool chosen = testsupport::ChooseMenu(m_frame, {"File", "Save"});
    platform::SetReplaceFault({});
    timer.Stop();
    if (m_frame)
        m_frame->Unbind(wxEVT_CLOSE_WINDOW, onClose);
    ASSERT_TRUE(chosen);

    EXPECT_TRUE(answered) << "the posted event was not answered while the file was written";
    EXPECT_TRUE(busyWhenAnswered);
    EXPECT_TRUE(progressShown);
    EXPECT_GE(readsAfterRefresh.load(), 3);
    EXPECT_GT(ticksWhileSaving.load(), 3);
    ASSERT_TRUE(during.IsOk());
    ASSERT_EQ(during.GetSize(), before.GetSize());
    EXPECT_TRUE(std::equal(before.GetData(), before.GetData() + before.GetWidth() * before.GetHeight() * 3,
                           during.GetData()))
        << "the rows were not shown as before while the file was written";
    ASSERT_TRUE(closeAsked);
    EXPECT_TRUE(closeSeen);
    EXPECT_TRUE(closeSeenWhileSaving);
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".part"));

    // The close that came during the save ends the program once it is done.
    wxWeakRef<CMainFrame> frame(m_frame);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !frame; }));
    if (!frame)
        m_frame = nullptr;

    CTransfersDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path.string().c_str()));
    EXPECT_EQ(reopened.m_strNote, CString("saved while live"));
    EXPECT_EQ(capture_test::CTraceFiles::Digests(reopened), digests);
    reopened.OnCloseDocument();
}

} // namespace
