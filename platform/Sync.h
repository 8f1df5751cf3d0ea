// Synchronisation objects: critical sections, mutexes and events, with the
// lock object that holds one of them for a scope.
//
//   CCriticalSection m_lock;
//   ...
//   CSingleLock guard(&m_lock, TRUE);   // released when guard goes
//
//   CEvent m_replyReady;                // auto-reset, initially not set
//   if (!m_replyReady.Lock(3000)) ...   // timed out
//
// Critical sections and mutexes are recursive: the owning thread may lock
// again and must unlock as often. Unlock by a thread that does not own the
// lock fails (FALSE) and changes nothing. A time-out is in milliseconds;
// INFINITE waits without limit and 0 only tests.
//
// Events: an auto-reset event releases one waiter per SetEvent and is reset
// by that release; a manual-reset event stays set, releasing every waiter,
// until ResetEvent. PulseEvent releases the threads waiting at that moment
// (one of them for an auto-reset event) and leaves the event reset.
#pragma once

#include "platform/Object.h"
#include "platform/Types.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class CSyncObject : public CObject
{
public:
    // TRUE when the object was acquired (locked, or the event was set)
    // within the time-out.
    virtual BOOL Lock(DWORD timeout = INFINITE) = 0;
    virtual BOOL Unlock() = 0;

protected:
    CSyncObject() = default;
};

namespace platform {

// A recursive lock that knows its owning thread. Destroying it while held
// is harmless.
class RecursiveLock
{
public:
    RecursiveLock() = default;
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    BOOL Lock(DWORD timeout);
    BOOL Unlock();
    bool IsHeldByCaller() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    std::thread::id m_owner;
    unsigned m_count = 0;
};

} // namespace platform

class CCriticalSection : public CSyncObject
{
public:
    CCriticalSection() = default;

    BOOL Lock() { return m_lock.Lock(INFINITE); }
    BOOL Lock(DWORD timeout) override { return m_lock.Lock(timeout); }
    BOOL Unlock() override { return m_lock.Unlock(); }

private:
    platform::RecursiveLock m_lock;
};

// An unnamed mutex of the process. When initiallyOwn is TRUE the
// constructing thread holds it from the start.
class CMutex : public CSyncObject
{
public:
    explicit CMutex(BOOL initiallyOwn = FALSE);

    BOOL Lock(DWORD timeout = INFINITE) override { return m_lock.Lock(timeout); }
    BOOL Unlock() override { return m_lock.Unlock(); }

private:
    platform::RecursiveLock m_lock;
};

class CEvent : public CSyncObject
{
public:
    explicit CEvent(BOOL initiallySet = FALSE, BOOL manualReset = FALSE);

    BOOL SetEvent();
    BOOL ResetEvent();
    BOOL PulseEvent();

    // Waits until the event is set; an auto-reset event is reset by the
    // release.
    BOOL Lock(DWORD timeout = INFINITE) override;
    // Events have nothing to release.
    BOOL Unlock() override { return TRUE; }

    BOOL IsManualReset() const { return m_manual; }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    const bool m_manual;
    bool m_set;
    unsigned m_waiters = 0;
    unsigned m_pulses = 0;           // auto-reset: releases owed by PulseEvent
    std::uint64_t m_generation = 0;  // manual-reset: counts PulseEvent calls
};

// Holds a synchronisation object and releases it when it goes out of scope.
class CSingleLock
{
public:
    explicit CSingleLock(CSyncObject* object, BOOL initialLock = FALSE);
    ~CSingleLock() { Unlock(); }
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;

    // Acquires the object; TRUE at once when this lock holds it already.
    BOOL Lock(DWORD timeout = INFINITE);
    // Releases the object when this lock holds it.
    BOOL Unlock();
    BOOL IsLocked() const { return m_acquired; }

private:
    CSyncObject* m_object;
    BOOL m_acquired = FALSE;
};

// Acquires the object within the time-out: WAIT_OBJECT_0, WAIT_TIMEOUT, or
// WAIT_FAILED for a null object.
DWORD WaitForSingleObject(CSyncObject* object, DWORD timeout);
