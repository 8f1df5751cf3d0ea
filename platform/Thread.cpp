/*
 * Runs a function or an overridable message loop on a std::thread, tracking creation, suspension,
 * posted messages and the end under one mutex and one condition variable. CreateThread starts
 * ThreadMain and waits until it has recorded its id; ThreadMain stays at a gate while suspended,
 * then runs the procedure or InitInstance and Run, and End publishes the exit code. The condition
 * variable serves several kinds of waiter at once, which is why a change wakes them all.
 */
#include "platform/Thread.h"

#include <chrono>
#include <system_error>

#include <unistd.h>

IMPLEMENT_DYNAMIC(CWinThread, CObject)

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID param)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(param)
{
}

CWinThread::~CWinThread()
{
    if (!m_thread.joinable())
        return;
    if (m_thread.get_id() == std::this_thread::get_id()) {
        // The thread is deleting its own object as it ends.
        m_thread.detach();
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // This flag stops only a thread still suspended; one already resumed runs to its end, so
        // the join lasts until its procedure returns or its loop gets WM_QUIT.
        m_abandoned = true;
    }
    m_cond.notify_all();
    m_thread.join();
}

BOOL CWinThread::CreateThread(DWORD createFlags, UINT /*stackSize*/)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // m_created is set only after a successful start, so a failed start can be tried again but an
    // object runs one thread at most.
    if (m_created)
        return FALSE;
    m_suspended = (createFlags & CREATE_SUSPENDED) != 0;
    m_running = true;
    m_exitCode = STILL_ACTIVE;
    try {
        m_thread = std::thread(&CWinThread::ThreadMain, this);
    } catch (const std::system_error&) {
        m_running = false;
        m_exitCode = 0;
        return FALSE;
    }
    m_created = true;
    // The thread cannot end before this lock is released, so the object of
    // an auto-delete thread lives at least until then.
    m_cond.wait(lock, [this] { return m_started; });
    return TRUE;
}

// The results act as the previous suspend count, which is 0 or 1 here: a second call returns 0,
// and 0xFFFFFFFF means no thread was created.
DWORD CWinThread::ResumeThread()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_created)
        return 0xFFFFFFFFu;
    if (!m_suspended)
        return 0;
    m_suspended = false;
    m_cond.notify_all();
    return 1;
}

int CWinThread::GetThreadPriority() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_priority;
}

BOOL CWinThread::SetThreadPriority(int priority)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_priority = priority;
    return TRUE;
}

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_running)
        return FALSE;
    m_queue.push_back({message, wParam, lParam});
    m_cond.notify_all();
    return TRUE;
}

BOOL CWinThread::IsRunning() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_running;
}

BOOL CWinThread::GetExitCode(DWORD* exitCode) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!exitCode || !m_created)
        return FALSE;
    *exitCode = m_running ? STILL_ACTIVE : m_exitCode;
    return TRUE;
}

DWORD CWinThread::WaitForEnd(DWORD timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A running thread waiting for its own end would never wake, so it is refused. The object must
    // outlive the wait, because a woken waiter locks m_mutex again.
    if (!m_created || (m_running && m_thread.get_id() == std::this_thread::get_id()))
        return WAIT_FAILED;
    auto ended = [this] { return !m_running; };
    if (timeout == INFINITE) {
        m_cond.wait(lock, ended);
        return WAIT_OBJECT_0;
    }
    return m_cond.wait_for(lock, std::chrono::milliseconds(timeout), ended) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL CWinThread::InitInstance()
{
    return TRUE;
}

int CWinThread::Run()
{
    while (PumpMessage()) {
    }
    return ExitInstance();
}

int CWinThread::ExitInstance()
{
    return m_nQuitCode;
}

void CWinThread::OnThreadMessage(UINT, WPARAM, LPARAM)
{
}

BOOL CWinThread::PumpMessage()
{
    PostedMessage msg;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cond.wait(lock, [this] { return !m_queue.empty(); });
        // Taken out under the lock but handled after its release, so OnThreadMessage may itself
        // post messages.
        msg = m_queue.front();
        m_queue.pop_front();
    }
    if (msg.message == WM_QUIT) {
        m_nQuitCode = static_cast<int>(msg.wParam);
        return FALSE;
    }
    OnThreadMessage(msg.message, msg.wParam, msg.lParam);
    return TRUE;
}

void CWinThread::Delete()
{
    // When End calls this on the ending thread itself, the destructor detaches instead of joining;
    // nothing may touch the object afterwards.
    if (m_bAutoDelete)
        delete this;
}

void CWinThread::ThreadMain(CWinThread* self)
{
    {
        std::unique_lock<std::mutex> lock(self->m_mutex);
        self->m_nThreadID = static_cast<DWORD>(::gettid());
        self->m_started = true;
        self->m_cond.notify_all();
        self->m_cond.wait(lock, [self] { return !self->m_suspended || self->m_abandoned; });
        // Both flags are needed: a thread resumed before the destructor ran must still do its
        // work, while one never resumed leaves without calling the procedure.
        if (self->m_abandoned && self->m_suspended)
            return;  // the destructor is waiting for us
    }

    DWORD exitCode;
    if (self->m_pfnThreadProc)
        exitCode = self->m_pfnThreadProc(self->m_pThreadParams);
    else if (!self->InitInstance())
        exitCode = static_cast<DWORD>(self->ExitInstance());
    else
        exitCode = static_cast<DWORD>(self->Run());
    self->End(exitCode);
}

void CWinThread::End(DWORD exitCode)
{
    // Read before the end is published: from then on an owner may delete a
    // non-auto-delete object (its destructor joins this thread first).
    const bool autoDelete = m_bAutoDelete != FALSE;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_exitCode = exitCode;
        m_running = false;
        // Cleared in the same locked step as m_running, so no message can be queued after the end.
        m_queue.clear();
        m_cond.notify_all();
    }
    if (autoDelete)
        Delete();
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID param, int priority, UINT stackSize,
                           DWORD createFlags)
{
    if (!pfnThreadProc)
        return nullptr;
    auto* thread = new CWinThread(pfnThreadProc, param);
    // Starting suspended keeps the procedure from finishing, and an auto-delete object from
    // vanishing, before the priority is set. After ResumeThread such an object may be gone at any
    // moment.
    if (!thread->CreateThread(createFlags | CREATE_SUSPENDED, stackSize)) {
        delete thread;
        return nullptr;
    }
    thread->SetThreadPriority(priority);
    if (!(createFlags & CREATE_SUSPENDED))
        thread->ResumeThread();
    return thread;
}

CWinThread* AfxBeginThread(CRuntimeClass* threadClass, int priority, UINT stackSize, DWORD createFlags)
{
    // The check makes the static_cast below valid, as another class could yield an object that is
    // not a CWinThread.
    if (!threadClass || !threadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread)))
        return nullptr;
    CObject* object = threadClass->CreateObject();
    if (!object)
        return nullptr;
    auto* thread = static_cast<CWinThread*>(object);
    if (!thread->CreateThread(createFlags | CREATE_SUSPENDED, stackSize)) {
        delete thread;
        return nullptr;
    }
    thread->SetThreadPriority(priority);
    if (!(createFlags & CREATE_SUSPENDED))
        thread->ResumeThread();
    return thread;
}

DWORD WaitForSingleObject(CWinThread* thread, DWORD timeout)
{
    return thread ? thread->WaitForEnd(timeout) : WAIT_FAILED;
}

DWORD GetCurrentThreadId()
{
    // The same kernel id that ThreadMain stores in m_nThreadID, so the two can be compared.
    return static_cast<DWORD>(::gettid());
}

void Sleep(DWORD milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
