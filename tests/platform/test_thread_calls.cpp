/*
 * Checks that a call posted from one thread runs on the thread that owns the target. Posted calls
 * wait in the owner's queue until it runs RunPostedCalls, or go straight to a poster if the owner
 * has set one; calls to an ended thread are dropped.
 */
#include "platform/ThreadCalls.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

namespace {

TEST(ThreadCalls, CallsReachTheOwningThreadByItsPosterOrItsQueue)
{
    const platform::ThreadCallTarget owner = platform::ThreadCallTarget::Current();
    EXPECT_TRUE(owner.IsCurrentThread());
    std::vector<int> ran;

    // Without a poster the calls wait for the thread to run them, in order.
    std::thread([&] {
        EXPECT_FALSE(owner.IsCurrentThread());
        owner.Post([&] { ran.push_back(1); });
        owner.Post([&] { ran.push_back(2); });
    }).join();
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(platform::RunPostedCalls(), 2);
    EXPECT_EQ(ran, std::vector<int>({1, 2}));

    // With one, they go to it.
    std::vector<platform::PostedCall> loop;
    // The poster bypasses the queue, so RunPostedCalls finds 0 calls below. The previous poster is
    // kept and put back at the end, because this one refers to the local loop vector and must not
    // outlive the test.
    const platform::CallPoster previous =
        platform::SetThreadCallPoster([&](platform::PostedCall call) { loop.push_back(std::move(call)); });
    std::thread([&] { owner.Post([&] { ran.push_back(3); }); }).join();
    ASSERT_EQ(loop.size(), 1u);
    EXPECT_EQ(platform::RunPostedCalls(), 0);
    loop.front()();
    EXPECT_EQ(ran, std::vector<int>({1, 2, 3}));
    platform::SetThreadCallPoster(previous);
}

TEST(ThreadCalls, ACallToAnEndedThreadIsDropped)
{
    std::optional<platform::ThreadCallTarget> ended;
    std::thread([&] { ended.emplace(platform::ThreadCallTarget::Current()); }).join();
    bool ran = false;
    ended->Post([&] { ran = true; });
    EXPECT_EQ(platform::RunPostedCalls(), 0);
    EXPECT_FALSE(ran);
}

} // namespace
