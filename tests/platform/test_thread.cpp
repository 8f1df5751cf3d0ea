/*
 * Starts, suspends, messages, waits for and deletes CWinThread objects, using small thread classes
 * that record what happened to them. A thread runs either a worker function or its class's
 * InitInstance, Run and ExitInstance, and the value it ends with becomes the exit code that the
 * tests read after waiting. Ownership decides the shape of a test: with m_bAutoDelete cleared the
 * test waits and deletes the object itself, otherwise the object may vanish at any moment and
 * outside state such as an event is looked at instead. Results kept in plain fields are read after
 * WaitForEnd has reported the end.
 */
#include "platform/Sync.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <tuple>
#include <vector>

namespace {

// State shared between a test and recordingWorker. The done event is manual-reset, so it stays set
// once the worker has reported.
struct WorkerState
{
    std::atomic<bool> ran{false};
    std::atomic<DWORD> threadId{0};
    CEvent done{FALSE, TRUE};
};

UINT recordingWorker(LPVOID param)
{
    auto* state = static_cast<WorkerState*>(param);
    state->threadId = GetCurrentThreadId();
    state->ran = true;
    // The event comes after the other fields are stored, so whoever it wakes finds them filled.
    // The return value below is the thread's exit code.
    state->done.SetEvent();
    return 1234;
}

// A message-loop thread that keeps what reaches it. The owner deletes it.
class CRecordingUiThread : public CWinThread
{
    DECLARE_DYNCREATE(CRecordingUiThread)
public:
    // Cleared in the constructor, so that the object outlives its thread and the test can read the
    // recorded fields before deleting it.
    CRecordingUiThread() { m_bAutoDelete = FALSE; }

    BOOL InitInstance() override
    {
        ++initCalls;
        // Runs on the thread itself, where a wait for its own end could not succeed; the answer is
        // kept for the test to check.
        selfWait = WaitForEnd(0);
        return TRUE;
    }
    int ExitInstance() override
    {
        ++exitCalls;
        return CWinThread::ExitInstance();
    }
    void OnThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        std::lock_guard<std::mutex> guard(lock);
        received.emplace_back(message, wParam, lParam);
        // Once one message arrives on another thread the flag stays false, so a single check at
        // the end covers the whole run.
        onOwnThread = onOwnThread && GetCurrentThreadId() == m_nThreadID;
    }

    std::mutex lock;
    std::vector<std::tuple<UINT, WPARAM, LPARAM>> received;
    bool onOwnThread = true;
    int initCalls = 0;
    int exitCalls = 0;
    DWORD selfWait = 0;
};
IMPLEMENT_DYNCREATE(CRecordingUiThread, CWinThread)

// A thread whose start-up fails: the thread ends with ExitInstance's code.
class CFailingInitThread : public CWinThread
{
    DECLARE_DYNCREATE(CFailingInitThread)
public:
    CFailingInitThread() { m_bAutoDelete = FALSE; }
    // FALSE keeps Run from being called, so the exit code is the 42 from ExitInstance and not
    // Run's 0.
    BOOL InitInstance() override { return FALSE; }
    int Run() override
    {
        runCalled = true;
        return 0;
    }
    int ExitInstance() override { return 42; }

    bool runCalled = false;
};
IMPLEMENT_DYNCREATE(CFailingInitThread, CWinThread)

// A worker loop that polls a stop request, as the self-test threads do.
class CStoppableThread : public CWinThread
{
    DECLARE_DYNCREATE(CStoppableThread)
public:
    CStoppableThread() { m_bAutoDelete = FALSE; }
    int Run() override
    {
        started.SetEvent();
        while (!stop)
            Sleep(1);
        return 7;
    }

    std::atomic<bool> stop{false};
    CEvent started{FALSE, TRUE};
};
IMPLEMENT_DYNCREATE(CStoppableThread, CWinThread)

// Left to delete itself; tells when its destructor ran.
CEvent g_autoDeleted(FALSE, TRUE);

class CSelfDeletingThread : public CWinThread
{
    DECLARE_DYNCREATE(CSelfDeletingThread)
public:
    ~CSelfDeletingThread() override { g_autoDeleted.SetEvent(); }
    BOOL InitInstance() override { return FALSE; }
};
IMPLEMENT_DYNCREATE(CSelfDeletingThread, CWinThread)

class CNotAThread : public CObject
{
    // The class can be created by name, so a refusal to start it has to come from its base class.
    DECLARE_DYNCREATE(CNotAThread)
};
IMPLEMENT_DYNCREATE(CNotAThread, CObject)

} // namespace

TEST(CWinThreadTest, WorkerFunctionRunsOnItsOwnThread)
{
    WorkerState state;
    CWinThread* thread = AfxBeginThread(recordingWorker, &state);
    ASSERT_NE(thread, nullptr);
    // The object deletes itself when the worker ends; only the state is
    // looked at.
    ASSERT_TRUE(state.done.Lock(5000));
    EXPECT_TRUE(state.ran);
    EXPECT_NE(state.threadId.load(), 0u);
    EXPECT_NE(state.threadId.load(), GetCurrentThreadId());
}

TEST(CWinThreadTest, SuspendedWorkerWithoutAutoDeleteIsWaitedForAndDeletedByItsOwner)
{
    WorkerState state;
    // Starting suspended gives the test time to clear m_bAutoDelete; a running worker could end
    // and delete the object first.
    CWinThread* thread = AfxBeginThread(recordingWorker, &state, THREAD_PRIORITY_HIGHEST, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    thread->m_bAutoDelete = FALSE;
    EXPECT_EQ(thread->GetThreadPriority(), THREAD_PRIORITY_HIGHEST);
    EXPECT_NE(thread->m_nThreadID, 0u);

    DWORD code = 0;
    EXPECT_TRUE(thread->IsRunning());
    EXPECT_TRUE(thread->GetExitCode(&code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(thread->WaitForEnd(10), WAIT_TIMEOUT);
    EXPECT_FALSE(state.ran);

    // ResumeThread answers the suspend count from before the call: 1 for the held thread, 0 once
    // it has ended, and 0xFFFFFFFF for an object that was never started.
    EXPECT_EQ(thread->ResumeThread(), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(thread->ResumeThread(), 0u);
    EXPECT_TRUE(state.ran);
    EXPECT_EQ(state.threadId.load(), thread->m_nThreadID);
    EXPECT_FALSE(thread->IsRunning());
    EXPECT_TRUE(thread->GetExitCode(&code));
    EXPECT_EQ(code, 1234u);
    delete thread;
}

TEST(CWinThreadTest, DeletingANeverResumedThreadDoesNotRunIt)
{
    WorkerState state;
    CWinThread* thread = AfxBeginThread(recordingWorker, &state, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    delete thread;
    EXPECT_FALSE(state.ran);
}

TEST(CWinThreadTest, ThreadObjectNotStartedAnswersFailure)
{
    CWinThread thread(recordingWorker, nullptr);
    DWORD code = 0;
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.GetExitCode(&code));
    EXPECT_EQ(thread.WaitForEnd(0), WAIT_FAILED);
    EXPECT_EQ(thread.ResumeThread(), 0xFFFFFFFFu);
    EXPECT_FALSE(thread.PostThreadMessage(WM_USER, 0, 0));
}

TEST(CWinThreadTest, PostedMessagesReachTheLoopInOrderAndQuitEndsIt)
{
    CWinThread* base = AfxBeginThread(RUNTIME_CLASS(CRecordingUiThread));
    ASSERT_NE(base, nullptr);
    auto* thread = dynamic_cast<CRecordingUiThread*>(base);
    ASSERT_NE(thread, nullptr);
    EXPECT_FALSE(thread->m_bAutoDelete);

    // The posts may come before the thread has reached its loop, and the expected list requires
    // that none of them is lost.
    EXPECT_TRUE(thread->PostThreadMessage(WM_USER + 1, 10, -1));
    EXPECT_TRUE(thread->PostThreadMessage(WM_USER + 2, 20, -2));
    EXPECT_TRUE(thread->PostThreadMessage(WM_APP, 30, -3));
    // The quit message is queued last, so the three before it are delivered first. It ends the
    // loop and does not reach OnThreadMessage itself.
    EXPECT_TRUE(thread->PostThreadMessage(WM_QUIT, 5, 0));
    ASSERT_EQ(thread->WaitForEnd(5000), WAIT_OBJECT_0);

    DWORD code = 0;
    EXPECT_TRUE(thread->GetExitCode(&code));
    EXPECT_EQ(code, 5u);  // the quit message's wParam, through ExitInstance
    EXPECT_EQ(thread->initCalls, 1);
    EXPECT_EQ(thread->exitCalls, 1);
    EXPECT_EQ(thread->selfWait, WAIT_FAILED);  // a thread cannot wait for itself
    const std::vector<std::tuple<UINT, WPARAM, LPARAM>> expected = {
        {WM_USER + 1, 10, -1}, {WM_USER + 2, 20, -2}, {WM_APP, 30, -3}};
    EXPECT_EQ(thread->received, expected);
    EXPECT_TRUE(thread->onOwnThread);
    EXPECT_FALSE(thread->PostThreadMessage(WM_USER, 0, 0));  // ended
    delete thread;
}

TEST(CWinThreadTest, FailedInitInstanceEndsWithExitInstanceWithoutRun)
{
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(CFailingInitThread));
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(thread->WaitForEnd(5000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(thread->GetExitCode(&code));
    EXPECT_EQ(code, 42u);
    EXPECT_FALSE(static_cast<CFailingInitThread*>(thread)->runCalled);
    delete thread;
}

TEST(CWinThreadTest, OwnerStopsAPollingThreadAndReadsItsExitCode)
{
    auto* thread = static_cast<CStoppableThread*>(AfxBeginThread(RUNTIME_CLASS(CStoppableThread)));
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(thread->started.Lock(5000));
    DWORD code = 0;
    EXPECT_TRUE(thread->GetExitCode(&code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(thread->WaitForEnd(10), WAIT_TIMEOUT);

    thread->stop = true;
    EXPECT_EQ(thread->WaitForEnd(), WAIT_OBJECT_0);
    EXPECT_TRUE(thread->GetExitCode(&code));
    EXPECT_EQ(code, 7u);
    delete thread;
}

TEST(CWinThreadTest, AutoDeleteThreadDeletesItsObjectWhenItEnds)
{
    // The event is global and manual-reset, so a set left by an earlier run in the same process
    // would make the wait pass too early.
    g_autoDeleted.ResetEvent();
    // The returned pointer is compared with null and not kept, since the object may already be
    // deleted.
    ASSERT_NE(AfxBeginThread(RUNTIME_CLASS(CSelfDeletingThread)), nullptr);
    EXPECT_TRUE(g_autoDeleted.Lock(5000));
}

TEST(CWinThreadTest, BeginThreadRefusesWhatCannotRun)
{
    EXPECT_EQ(AfxBeginThread(static_cast<AFX_THREADPROC>(nullptr), nullptr), nullptr);
    EXPECT_EQ(AfxBeginThread(static_cast<CRuntimeClass*>(nullptr)), nullptr);
    // Not derived from CWinThread, or not creatable by name.
    EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CNotAThread)), nullptr);
    EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CWinThread)), nullptr);
}
