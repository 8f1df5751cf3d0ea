#include "hal/ZEMUsbDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(CommandLock, ATimeOutOfZeroOnlyTriesAndTheEndlessOneWaitsForTheUnlock)
{
    CZEMUsbDevice port;  // the lock is the base's, the same on every transport
    EXPECT_EQ(port.IsLocked(), 0u);
    EXPECT_EQ(port.Lock(0), 0u);
    EXPECT_EQ(port.IsLocked(), ZEM_E_LOCK_TIMEOUT);
    EXPECT_EQ(port.Lock(0), ZEM_E_LOCK_TIMEOUT);
    EXPECT_EQ(port.Lock(20), ZEM_E_LOCK_TIMEOUT);

    // A waiter without limit sleeps until another thread unlocks.
    std::atomic<bool> acquired{false};
    std::thread waiter([&] {
        EXPECT_EQ(port.Lock(INFINITE), 0u);
        acquired = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(acquired);
    EXPECT_EQ(port.UnLock(), 0u);
    waiter.join();
    EXPECT_TRUE(acquired);
    EXPECT_EQ(port.IsLocked(), ZEM_E_LOCK_TIMEOUT);

    // A timed waiter gets the lock as soon as it is given back.
    std::thread holder([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        port.UnLock();
    });
    EXPECT_EQ(port.Lock(60000), 0u);
    holder.join();
    port.UnLock();
    EXPECT_EQ(port.IsLocked(), 0u);
}

} // namespace
