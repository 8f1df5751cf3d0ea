// Threads: CWinThread and AfxBeginThread.
//
// A thread runs either a worker function,
//
//   UINT Receive(LPVOID param);
//   CWinThread* t = AfxBeginThread(Receive, this);
//
// or an object of a class derived from CWinThread and declared with
// DECLARE_DYNCREATE, created by its run-time class:
//
//   CWinThread* t = AfxBeginThread(RUNTIME_CLASS(CSelfTestEngine));
//
// A class thread calls InitInstance; when that returns FALSE the thread ends
// with the result of ExitInstance, otherwise with the result of Run. The
// default Run is a message loop: it hands every message posted with
// PostThreadMessage to OnThreadMessage, in order, until WM_QUIT arrives, and
// then returns ExitInstance, which by default answers the quit message's
// wParam. A worker thread ends with its function's result.
//
// Ownership:
// - With m_bAutoDelete TRUE (the default) the thread deletes its object when
//   it ends. The pointer AfxBeginThread returns may then dangle at any
//   moment; use it only while the thread is known to run, or not at all.
// - With m_bAutoDelete FALSE the owner deletes the object, after the thread
//   has ended (WaitForEnd, or IsRunning/GetExitCode answering so). To turn
//   automatic deletion off for a worker function, create the thread with
//   CREATE_SUSPENDED, clear m_bAutoDelete, then ResumeThread; a derived
//   class clears it in its constructor.
// - Deleting the object of a thread that still runs waits for the thread to
//   end (and a thread created suspended and never resumed ends without
//   running). The derived part of the object is already gone by then, so a
//   class thread must have ended before its object is deleted.
//
// Priorities are kept but not applied: ordinary Linux threads cannot be
// raised without privileges. The stack size is the system default.
#pragma once

#include "platform/Object.h"
#include "platform/Types.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

using AFX_THREADPROC = UINT (*)(LPVOID);

class CWinThread : public CObject
{
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();
    // A worker thread that will run pfnThreadProc(param).
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID param);
    ~CWinThread() override;

    // Starts the thread, suspended when the flags hold CREATE_SUSPENDED.
    // Returns once the thread exists (m_nThreadID is set). FALSE when the
    // thread was already created or cannot be started.
    BOOL CreateThread(DWORD createFlags = 0, UINT stackSize = 0);
    // Lets a thread created suspended run. Returns the previous suspend
    // count (1, or 0 when it was not suspended); 0xFFFFFFFF before
    // CreateThread.
    DWORD ResumeThread();

    int GetThreadPriority() const;
    BOOL SetThreadPriority(int priority);

    // Queues a message for the thread's message loop. FALSE before the
    // thread is created and after it has ended.
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // TRUE from CreateThread until the thread has ended.
    BOOL IsRunning() const;
    // STILL_ACTIVE while the thread runs, then its exit code. FALSE before
    // CreateThread.
    BOOL GetExitCode(DWORD* exitCode) const;
    // Waits for the thread to end: WAIT_OBJECT_0 or WAIT_TIMEOUT;
    // WAIT_FAILED before CreateThread or when called by the thread itself.
    DWORD WaitForEnd(DWORD timeout = INFINITE);

    // --- overridables, called on the thread -------------------------------
    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();
    // One posted message other than WM_QUIT.
    virtual void OnThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Waits for the next posted message and hands it to OnThreadMessage.
    // FALSE when it was WM_QUIT.
    virtual BOOL PumpMessage();
    // Called when the thread ends: deletes the object when m_bAutoDelete is
    // set.
    virtual void Delete();

    BOOL m_bAutoDelete = TRUE;
    DWORD m_nThreadID = 0;
    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;

protected:
    // The wParam of the WM_QUIT that ended the message loop.
    int m_nQuitCode = 0;

private:
    struct PostedMessage
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    static void ThreadMain(CWinThread* self);
    void End(DWORD exitCode);

    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    std::thread m_thread;
    std::deque<PostedMessage> m_queue;
    bool m_created = false;
    bool m_started = false;    // the thread has set its id
    bool m_suspended = false;
    bool m_abandoned = false;  // deleted before it was resumed
    bool m_running = false;
    DWORD m_exitCode = STILL_ACTIVE;
    int m_priority = THREAD_PRIORITY_NORMAL;
};

// Starts a worker thread. Returns nullptr when pfn is null or the thread
// cannot be started.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD createFlags = 0);
// Creates an object of the class (which must derive from CWinThread and be
// creatable by name) and starts its thread. Returns nullptr, deleting the
// object, when any of that fails.
CWinThread* AfxBeginThread(CRuntimeClass* threadClass, int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                           DWORD createFlags = 0);

// Waits for the thread to end; WAIT_FAILED for a null thread.
DWORD WaitForSingleObject(CWinThread* thread, DWORD timeout);

// The system's id of the calling thread.
DWORD GetCurrentThreadId();
// Suspends the calling thread for the given milliseconds.
void Sleep(DWORD milliseconds);
