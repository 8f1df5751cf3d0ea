// A trace whose records are all in its file is saved on a worker while the
// calling thread shows progress and pumps: the write runs elsewhere, a
// cancel from the progress window stops it (even while the new file is
// flushed) and leaves the old file and the document as they were, and what
// the worker throws reaches the caller.
#include "app/tracedoc/BackgroundWrite.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"
#include "platform/ReplaceFile.h"
#include "support/TraceFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

using namespace capture_test;
namespace fs = std::filesystem;

namespace {

// Runs until until() holds or a few seconds went by (so that a fault never
// hangs the test); true when it held.
bool BackgroundSaveWaitFor(const std::function<bool()>& until)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!until()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Whether the scripted progress window with text was cancelled.
bool BackgroundSaveCancelled(const platform::ScriptedProgress& progress, const char* text)
{
    for (const platform::ProgressRecord& record : progress.Records())
        if (record.options.text == text && record.cancelled)
            return true;
    return false;
}

TEST(BackgroundWrite, TheWriteRunsOnAWorkerWhileTheCallerPumpsAndTheProgressCancelStopsIt)
{
    platform::ScriptedProgress progress;
    progress.CancelAfter(2);
    std::atomic<bool> pumped{false};
    platform::ScriptedBusyPump pump([&] { pumped = true; });
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id writer;
    std::atomic<bool> pumpedWhileWriting{false};
    EXPECT_THROW(CBackgroundWrite::Run({"Writing ...", 100},
                                       [&](CWriteProgress& write) {
                                           writer = std::this_thread::get_id();
                                           write.SetTotal(1000);
                                           // Writes until the cancel arrives.
                                           BackgroundSaveWaitFor([&] {
                                               write.Add(1);
                                               pumpedWhileWriting = pumped.load();
                                               return write.IsCancelled();
                                           });
                                           write.CheckCancel();
                                           return TRUE;
                                       }),
                 CUserException);
    EXPECT_NE(writer, caller);
    EXPECT_TRUE(pumpedWhileWriting);
    ASSERT_EQ(progress.OpenCount(), 1u);
    const platform::ProgressRecord record = progress.Record(0);
    EXPECT_EQ(record.options.text, "Writing ...");
    EXPECT_TRUE(record.cancelled);
    EXPECT_TRUE(record.closed);
    // The bar follows the share written, never past its end.
    for (UINT pos : record.positions)
        EXPECT_LE(pos, 100u);
}

TEST(BackgroundWrite, TheWritesResultOrFailureReachesTheCaller)
{
    platform::ScriptedProgress progress;
    EXPECT_EQ(CBackgroundWrite::Run({"Writing ...", 100}, [](CWriteProgress&) { return TRUE; }), TRUE);
    EXPECT_EQ(CBackgroundWrite::Run({"Writing ...", 100}, [](CWriteProgress&) { return FALSE; }), FALSE);
    try {
        CBackgroundWrite::Run({"Writing ...", 100}, [](CWriteProgress&) -> BOOL {
            AfxThrowFileException(CFileException::diskFull, ENOSPC, "/somewhere/full.smp");
        });
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::diskFull);
        EXPECT_EQ(e.m_lOsError, ENOSPC);
    }
    // A progress window opened on the worker is not shown.
    CBackgroundWrite::Run({"Writing ...", 100}, [](CWriteProgress&) {
        platform::OpenProgress({"Inner ...", 10});
        return TRUE;
    });
    for (const platform::ProgressRecord& record : progress.Records())
        EXPECT_EQ(record.options.text, "Writing ...");
}

class BackgroundTraceSave : public ::testing::Test, public CTraceFiles
{
protected:
    void TearDown() override { platform::SetReplaceFault({}); }
    platform::ScriptedMessageBoxes m_boxes;
};

// The user cancels while the new file goes to the disk: the old file stays
// byte for byte, no ".part" is left, nothing is said, and the document is
// still modified and reads its trace from the old file; the next save
// goes through.
TEST_F(BackgroundTraceSave, ACancelWhileTheNewFileIsFlushedLeavesTheOldFileAndTheDocument)
{
    auto doc = FreshCapture(ScriptMixedSession, 150, "kept.smp");
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->OnSaveDocument(Path("kept.smp")));
    const std::vector<std::string> digests = Digests(*doc);
    const std::vector<BYTE> before = ReadAll(Path("kept.smp"));

    // The user presses Cancel once the worker flushes the new file.
    platform::ScriptedProgress progress;
    std::atomic<bool> flushedOnWorker{false};
    platform::ScriptedBusyPump pump([&] {
        if (flushedOnWorker)
            progress.CancelAfter(1);
    });
    const std::thread::id caller = std::this_thread::get_id();
    platform::SetReplaceFault([&](platform::ReplaceStep step, const std::string&) {
        if (step == platform::ReplaceStep::Sync) {
            flushedOnWorker = std::this_thread::get_id() != caller;
            BackgroundSaveWaitFor([&] { return BackgroundSaveCancelled(progress, CTransfersDoc::kTextSaving); });
        }
        return 0;
    });
    doc->m_strNote = "cancelled";
    doc->SetModifiedFlag(TRUE);
    EXPECT_FALSE(doc->OnSaveDocument(Path("kept.smp")));
    platform::SetReplaceFault({});

    EXPECT_TRUE(flushedOnWorker);
    EXPECT_TRUE(BackgroundSaveCancelled(progress, CTransfersDoc::kTextSaving));
    EXPECT_EQ(ReadAll(Path("kept.smp")), before);
    EXPECT_FALSE(fs::exists(Dir() / "kept.smp.part"));
    EXPECT_EQ(m_boxes.Count(), 0u) << m_boxes.Last().text;
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->IsLoadComplete());
    EXPECT_FALSE(doc->IsWritingInBackground());
    EXPECT_EQ(std::string(doc->GetSampleFile()->GetFilePath()), std::string(Path("kept.smp")));
    EXPECT_EQ(Digests(*doc), digests);

    flushedOnWorker = false;
    progress.CancelAfter(0);
    ASSERT_TRUE(doc->OnSaveDocument(Path("kept.smp"))) << (m_boxes.Count() ? m_boxes.Last().text : "");
    doc->OnCloseDocument();
    CTransfersDoc reopened(&m_host);
    ASSERT_TRUE(reopened.OnOpenDocument(Path("kept.smp")));
    EXPECT_EQ(reopened.m_strNote, CString("cancelled"));
    EXPECT_EQ(Digests(reopened), digests);
}

// While the worker writes, the document says it is busy, so that its views
// and windows leave it alone; a capture whose pages are still on the board
// is saved on the calling thread as before.
TEST_F(BackgroundTraceSave, OnlyATraceWhoseRecordsAreInItsFileIsSavedOnAWorker)
{
    auto doc = FreshCapture(ScriptMixedSession, 150, "busy.smp");
    ASSERT_TRUE(doc);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<bool> onWorker;
    std::vector<bool> busyMeanwhile;
    CTransfersDoc* observed = doc.get();
    platform::SetReplaceFault([&](platform::ReplaceStep step, const std::string&) {
        if (step == platform::ReplaceStep::Sync) {
            onWorker.push_back(std::this_thread::get_id() != caller);
            busyMeanwhile.push_back(observed->IsWritingInBackground() && !observed->IsLoadComplete());
        }
        return 0;
    });
    ASSERT_TRUE(doc->OnSaveDocument(Path("busy.smp")));  // pages from the board
    doc->m_strNote = "again";
    ASSERT_TRUE(doc->OnSaveDocument(Path("busy.smp")));  // pages in the file
    platform::SetReplaceFault({});
    EXPECT_EQ(onWorker, (std::vector<bool>{false, true}));
    EXPECT_EQ(busyMeanwhile, (std::vector<bool>{false, true}));
    EXPECT_FALSE(doc->IsWritingInBackground());
    EXPECT_TRUE(doc->IsLoadComplete());
}

// While the worker flushes the new file and once it has closed it for the
// rename, the calling thread answers events that read the trace's pages
// (a run's next step, a view): they read the whole trace as before, and the
// saved file holds it too.
TEST_F(BackgroundTraceSave, PagesReadByTheCallerWhileTheWorkerFlushesAndRenamesAreWhole)
{
    auto doc = FreshCapture(ScriptMixedSession, 150, "read.smp");
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->OnSaveDocument(Path("read.smp")));
    const std::vector<std::string> digests = Digests(*doc);
    ASSERT_GT(digests.size(), 2u);

    // The worker waits at each of its steps until the pump, on the calling
    // thread, has read every page once.
    std::atomic<int> workerWaitsAt{-1};
    std::atomic<bool> readMeanwhile{false};
    std::vector<int> stepsRead;
    std::vector<std::vector<std::string>> readDigests;
    platform::ScriptedBusyPump pump([&] {
        const int step = workerWaitsAt.load();
        if (step < 0 || readMeanwhile)
            return;
        stepsRead.push_back(step);
        readDigests.push_back(Digests(*doc));
        readMeanwhile = true;
    });
    const std::thread::id caller = std::this_thread::get_id();
    platform::SetReplaceFault([&](platform::ReplaceStep step, const std::string&) {
        if (std::this_thread::get_id() == caller)
            return 0;
        readMeanwhile = false;
        workerWaitsAt = static_cast<int>(step);
        BackgroundSaveWaitFor([&] { return readMeanwhile.load(); });
        workerWaitsAt = -1;
        return 0;
    });
    doc->m_strNote = "read meanwhile";
    doc->SetModifiedFlag(TRUE);
    EXPECT_TRUE(doc->OnSaveDocument(Path("read.smp"))) << (m_boxes.Count() ? m_boxes.Last().text : "");
    platform::SetReplaceFault({});

    EXPECT_EQ(stepsRead, (std::vector<int>{static_cast<int>(platform::ReplaceStep::Sync),
                                           static_cast<int>(platform::ReplaceStep::Rename)}));
    for (const std::vector<std::string>& read : readDigests)
        EXPECT_EQ(read, digests);
    EXPECT_EQ(m_boxes.Count(), 0u) << m_boxes.Last().text;
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Digests(*doc), digests);
    doc->OnCloseDocument();
    CTransfersDoc reopened(&m_host);
    ASSERT_TRUE(reopened.OnOpenDocument(Path("read.smp")));
    EXPECT_EQ(reopened.m_strNote, CString("read meanwhile"));
    EXPECT_EQ(Digests(reopened), digests);
}

} // namespace
