#include "platform/Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Runs fn on another thread and returns its result.
template <typename F>
auto onOtherThread(F fn)
{
    decltype(fn()) result{};
    std::thread t([&] { result = fn(); });
    t.join();
    return result;
}

// Repeats action until done() holds; proves a release without relying on
// how long a thread takes to start waiting.
template <typename A, typename D>
void repeatUntil(A action, D done)
{
    while (!done()) {
        action();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

TEST(CEventTest, AutoResetReleasesOneWaitAndResets)
{
    CEvent event;  // auto-reset, not set
    EXPECT_FALSE(event.IsManualReset());
    EXPECT_FALSE(event.Lock(0));
    EXPECT_FALSE(event.Lock(10));  // times out

    event.SetEvent();
    event.SetEvent();  // setting twice still releases once
    EXPECT_TRUE(event.Lock(0));
    EXPECT_FALSE(event.Lock(0));

    CEvent initiallySet(TRUE);
    EXPECT_TRUE(initiallySet.Lock(0));
    EXPECT_FALSE(initiallySet.Lock(0));
}

TEST(CEventTest, ManualResetStaysSetUntilReset)
{
    CEvent event(FALSE, TRUE);
    EXPECT_TRUE(event.IsManualReset());
    EXPECT_FALSE(event.Lock(10));
    event.SetEvent();
    EXPECT_TRUE(event.Lock(0));
    EXPECT_TRUE(event.Lock(INFINITE));
    EXPECT_TRUE(onOtherThread([&] { return event.Lock(0); }));
    event.ResetEvent();
    EXPECT_FALSE(event.Lock(0));

    CEvent initiallySet(TRUE, TRUE);
    EXPECT_TRUE(initiallySet.Lock(0));
    EXPECT_TRUE(initiallySet.Lock(0));
}

TEST(CEventTest, SetWakesWaitersOnOtherThreads)
{
    for (BOOL manual : {FALSE, TRUE}) {
        SCOPED_TRACE(manual ? "manual" : "auto");
        CEvent event(FALSE, manual);
        std::atomic<int> released{0};
        std::vector<std::thread> waiters;
        const int count = manual ? 3 : 1;
        for (int i = 0; i < count; ++i)
            waiters.emplace_back([&] {
                if (event.Lock(INFINITE))
                    ++released;
            });
        event.SetEvent();
        for (auto& t : waiters)
            t.join();
        EXPECT_EQ(released, count);
        // A manual event stays set after releasing them all; an auto event
        // was reset by its one release.
        EXPECT_EQ(event.Lock(0), manual);
    }
}

TEST(CEventTest, AutoResetSetReleasesExactlyOneOfTwoWaiters)
{
    CEvent event;
    std::atomic<int> released{0};
    auto wait = [&] {
        if (event.Lock(INFINITE))
            ++released;
    };
    std::thread a(wait), b(wait);
    event.SetEvent();
    while (released < 1)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(released, 1);
    event.SetEvent();
    a.join();
    b.join();
    EXPECT_EQ(released, 2);
    EXPECT_FALSE(event.Lock(0));
}

TEST(CEventTest, PulseReleasesWaitersAndLeavesEventReset)
{
    // Nobody waiting: the pulse is lost.
    CEvent autoEvent;
    autoEvent.PulseEvent();
    EXPECT_FALSE(autoEvent.Lock(0));

    // Auto-reset: each pulse releases one waiting thread.
    std::atomic<int> released{0};
    std::thread a([&] { released += autoEvent.Lock(INFINITE); });
    std::thread b([&] { released += autoEvent.Lock(INFINITE); });
    repeatUntil([&] { autoEvent.PulseEvent(); }, [&] { return released == 2; });
    a.join();
    b.join();
    EXPECT_FALSE(autoEvent.Lock(0));

    // Manual-reset: a pulse releases every waiting thread, the event ends
    // reset.
    CEvent manualEvent(FALSE, TRUE);
    std::atomic<int> manualReleased{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] { manualReleased += manualEvent.Lock(INFINITE); });
    repeatUntil([&] { manualEvent.PulseEvent(); }, [&] { return manualReleased == 3; });
    for (auto& t : waiters)
        t.join();
    EXPECT_FALSE(manualEvent.Lock(0));
}

TEST(CEventTest, WaitForSingleObjectAnswersWaitCodes)
{
    CEvent event;
    EXPECT_EQ(WaitForSingleObject(&event, 5), WAIT_TIMEOUT);
    event.SetEvent();
    EXPECT_EQ(WaitForSingleObject(&event, 5), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(static_cast<CSyncObject*>(nullptr), 5), WAIT_FAILED);
}

TEST(CCriticalSectionTest, IsRecursiveAndExcludesOtherThreads)
{
    CCriticalSection cs;
    ASSERT_TRUE(cs.Lock());
    ASSERT_TRUE(cs.Lock());
    EXPECT_FALSE(onOtherThread([&] { return cs.Lock(0); }));
    EXPECT_FALSE(onOtherThread([&] { return cs.Lock(10); }));

    EXPECT_TRUE(cs.Unlock());
    // Still held once.
    EXPECT_FALSE(onOtherThread([&] { return cs.Lock(0); }));
    EXPECT_TRUE(cs.Unlock());
    EXPECT_FALSE(cs.Unlock());  // not held any more

    EXPECT_TRUE(onOtherThread([&] {
        const BOOL locked = cs.Lock(1000);
        return locked && cs.Unlock();
    }));
}

TEST(CCriticalSectionTest, UnlockByAnotherThreadFailsAndKeepsTheLock)
{
    CCriticalSection cs;
    ASSERT_TRUE(cs.Lock());
    EXPECT_FALSE(onOtherThread([&] { return cs.Unlock(); }));
    EXPECT_FALSE(onOtherThread([&] { return cs.Lock(0); }));
    EXPECT_TRUE(cs.Unlock());
}

TEST(CCriticalSectionTest, SerialisesIncrements)
{
    CCriticalSection cs;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                CSingleLock lock(&cs, TRUE);
                ++counter;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 40000);
}

TEST(CMutexTest, InitiallyOwnedByTheConstructingThread)
{
    CMutex owned(TRUE);
    EXPECT_TRUE(owned.Lock(0));  // recursive for the owner
    EXPECT_FALSE(onOtherThread([&] { return owned.Lock(0); }));
    EXPECT_TRUE(owned.Unlock());
    EXPECT_TRUE(owned.Unlock());
    EXPECT_TRUE(onOtherThread([&] { return owned.Lock(1000) && owned.Unlock(); }));

    // Destroyed while its creator still holds it: released, not leaked.
    auto held = std::make_unique<CMutex>(TRUE);
    held.reset();
}

TEST(CSingleLockTest, LocksUnlocksAndReleasesAtScopeEnd)
{
    CCriticalSection cs;
    {
        CSingleLock lock(&cs);
        EXPECT_FALSE(lock.IsLocked());
        EXPECT_TRUE(lock.Lock());
        EXPECT_TRUE(lock.IsLocked());
        EXPECT_TRUE(lock.Lock());  // already held: no second acquisition
        EXPECT_TRUE(lock.Unlock());
        EXPECT_FALSE(lock.IsLocked());
        EXPECT_TRUE(onOtherThread([&] { return cs.Lock(0) && cs.Unlock(); }));
        EXPECT_TRUE(lock.Lock());
    }
    // Released by the destructor.
    EXPECT_TRUE(onOtherThread([&] { return cs.Lock(0) && cs.Unlock(); }));

    // A lock that times out does not count as held.
    ASSERT_TRUE(cs.Lock());
    EXPECT_FALSE(onOtherThread([&] {
        CSingleLock lock(&cs);
        return lock.Lock(10) || lock.IsLocked();
    }));
    cs.Unlock();

    // Over an event: Lock waits for it, Unlock has nothing to release.
    CEvent event(TRUE, TRUE);
    CSingleLock eventLock(&event, TRUE);
    EXPECT_TRUE(eventLock.IsLocked());
    EXPECT_TRUE(eventLock.Unlock());
}
