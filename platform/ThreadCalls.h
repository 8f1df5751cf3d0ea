// Calls run on a chosen thread. Code that learns something on another
// thread (a USB board removed, seen on the USB library's event thread) hands
// a call to the thread that owns the object concerned.
//
// A thread that runs an event loop installs how calls reach it (the GUI
// program: its wx application's CallAfter on the main thread). A call posted
// to a thread without a poster waits in that thread's queue until the
// thread runs RunPostedCalls.
//
//   platform::ThreadCallTarget owner = platform::ThreadCallTarget::Current();
//   ... on another thread:
//   owner.Post([state] { state->Deliver(); });
#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace platform {

using PostedCall = std::function<void()>;
using CallPoster = std::function<void(PostedCall)>;

// Installs how calls reach the calling thread (empty: its queue). Returns
// the poster installed before.
CallPoster SetThreadCallPoster(CallPoster poster);

// Runs the calls queued for the calling thread, in order; the number run.
int RunPostedCalls();

class ThreadCallTarget
{
public:
    // The calling thread.
    static ThreadCallTarget Current();

    // Hands the call to the thread (its poster, or its queue). Nothing when
    // the thread has ended.
    void Post(PostedCall call) const;
    bool IsCurrentThread() const;

    struct State;

private:
    explicit ThreadCallTarget(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    std::weak_ptr<State> m_state;
    std::thread::id m_thread;
};

} // namespace platform
