/*
 * Builds timed locks and events from a standard mutex and condition variable. The internal mutex
 * is held only to read or change the state, and waiting gives it up; ownership of a lock lives in
 * the count and owner, not in that mutex. The scope guard and the wait function go through the
 * virtual Lock and Unlock, so they serve either kind.
 */
#include "platform/Sync.h"

#include <chrono>

namespace platform {

BOOL RecursiveLock::Lock(DWORD timeout)
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_mutex);
    // The owner must be recognised before waiting, or a thread locking twice would wait for
    // itself.
    if (m_count > 0 && m_owner == self) {
        ++m_count;
        return TRUE;
    }
    auto isFree = [this] { return m_count == 0; };
    if (timeout == INFINITE)
        m_cond.wait(lock, isFree);
    else if (!m_cond.wait_for(lock, std::chrono::milliseconds(timeout), isFree))
        return FALSE;
    m_owner = self;
    m_count = 1;
    return TRUE;
}

BOOL RecursiveLock::Unlock()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_count == 0 || m_owner != std::this_thread::get_id())
        return FALSE;
    if (--m_count == 0) {
        m_owner = std::thread::id();
        // Notified under the mutex: the next owner may destroy the lock
        // as soon as it has it.
        m_cond.notify_one();
    }
    return TRUE;
}

bool RecursiveLock::IsHeldByCaller() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_count > 0 && m_owner == std::this_thread::get_id();
}

} // namespace platform

CMutex::CMutex(BOOL initiallyOwn)
{
    if (initiallyOwn)
        m_lock.Lock(INFINITE);
}

CEvent::CEvent(BOOL initiallySet, BOOL manualReset) : m_manual(manualReset != FALSE), m_set(initiallySet != FALSE)
{
}

BOOL CEvent::SetEvent()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_set = true;
    if (m_manual)
        m_cond.notify_all();
    else
        m_cond.notify_one();
    return TRUE;
}

BOOL CEvent::ResetEvent()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_set = false;
    return TRUE;
}

BOOL CEvent::PulseEvent()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_set = false;
    if (m_manual) {
        ++m_generation;
        m_cond.notify_all();
    } else if (m_waiters > m_pulses) {
        // Raised only while fewer releases are owed than threads wait: two waiters and three quick
        // pulses leave two owed, and a pulse with nobody waiting is lost.
        ++m_pulses;
        m_cond.notify_one();
    }
    return TRUE;
}

BOOL CEvent::Lock(DWORD timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_set) {
        if (!m_manual)
            m_set = false;
        return TRUE;
    }
    if (timeout == 0)
        return FALSE;

    // A waiter on a manual-reset event leaves when the count differs from the one it saw on entry:
    // a pulse from 4 to 5 frees it although m_set is false, while a later arrival starts from 5
    // and waits.
    const std::uint64_t generation = m_generation;
    auto released = [&] {
        return m_set || (m_manual ? m_generation != generation : m_pulses > 0);
    };
    ++m_waiters;
    bool ok;
    if (timeout == INFINITE) {
        m_cond.wait(lock, released);
        ok = true;
    } else {
        ok = m_cond.wait_for(lock, std::chrono::milliseconds(timeout), released);
    }
    --m_waiters;
    if (!ok)
        return FALSE;
    if (!m_manual) {
        // A pulse owed to the waiters is taken before the set state.
        if (m_pulses > 0)
            --m_pulses;
        else
            m_set = false;
    }
    return TRUE;
}

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock) : m_object(object)
{
    if (initialLock)
        Lock();
}

BOOL CSingleLock::Lock(DWORD timeout)
{
    if (m_acquired)
        return TRUE;
    if (!m_object)
        return FALSE;
    m_acquired = m_object->Lock(timeout);
    return m_acquired;
}

BOOL CSingleLock::Unlock()
{
    if (m_acquired && m_object)
        m_acquired = !m_object->Unlock();
    return !m_acquired;
}

DWORD WaitForSingleObject(CSyncObject* object, DWORD timeout)
{
    if (!object)
        return WAIT_FAILED;
    // Success has the side effects of Lock: the caller now holds a mutex, or has reset an
    // auto-reset event.
    return object->Lock(timeout) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}
