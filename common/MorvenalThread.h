// CMorvenalThread: a thread with a stop request that its own work loop
// polls. Creatable by class name; the owner deletes the object after the
// thread has ended (automatic deletion is off).
//
//   owner:  thread->Stop(TRUE); thread->WaitForEnd(); delete thread;
//   thread: while (!IsStoped()) { ...one step of work... }
#pragma once

#include "platform/Thread.h"

#include <atomic>

class CMorvenalThread : public CWinThread
{
    DECLARE_DYNCREATE(CMorvenalThread)
protected:
    CMorvenalThread();

public:
    ~CMorvenalThread() override;

    // TRUE: the thread runs its message loop unless a derived class
    // overrides Run or InitInstance.
    BOOL InitInstance() override;
    int ExitInstance() override;

    // Sets the stop request; the thread sees it on its next poll.
    void Stop(BOOL stop) { m_bStop.store(stop); }
    BOOL IsStoped() const { return m_bStop.load(); }

private:
    // Written by the owner's thread, read by the worker's.
    std::atomic<BOOL> m_bStop{FALSE};
};
