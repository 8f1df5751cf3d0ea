/*
 * Hands calls to a chosen thread through a per-thread state that holds a poster and a queue. The
 * thread itself owns that state; a target keeps only a weak pointer, so a call posted after the
 * thread's end is dropped. Post gives the call to the poster when there is one, otherwise to the
 * queue, which the owning thread empties with RunPostedCalls.
 */
#include "platform/ThreadCalls.h"

#include <deque>
#include <mutex>

namespace platform {

struct ThreadCallTarget::State
{
    std::mutex mutex;
    CallPoster poster;
    std::deque<PostedCall> queue;
};

namespace {

std::shared_ptr<ThreadCallTarget::State>& CurrentState()
{
    thread_local std::shared_ptr<ThreadCallTarget::State> state = std::make_shared<ThreadCallTarget::State>();
    return state;
}

} // namespace

CallPoster SetThreadCallPoster(CallPoster poster)
{
    auto& state = CurrentState();
    std::lock_guard<std::mutex> lock(state->mutex);
    CallPoster previous = std::move(state->poster);
    state->poster = std::move(poster);
    return previous;
}

int RunPostedCalls()
{
    auto& state = CurrentState();
    int run = 0;
    for (;;) {
        PostedCall call;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (state->queue.empty())
                return run;
            call = std::move(state->queue.front());
            state->queue.pop_front();
        }
        // Runs with the mutex released, because the call may itself post to this thread. A call
        // queued that way is run by this same loop.
        if (call)
            call();
        ++run;
    }
}

ThreadCallTarget ThreadCallTarget::Current()
{
    ThreadCallTarget target(CurrentState());
    target.m_thread = std::this_thread::get_id();
    return target;
}

void ThreadCallTarget::Post(PostedCall call) const
{
    const std::shared_ptr<State> state = m_state.lock();
    if (!state)
        return;
    CallPoster poster;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (!state->poster) {
            state->queue.push_back(std::move(call));
            return;
        }
        // The poster is copied under the lock and called after it, so it may run code that posts
        // again.
        poster = state->poster;
    }
    poster(std::move(call));
}

bool ThreadCallTarget::IsCurrentThread() const
{
    return m_thread == std::this_thread::get_id();
}

} // namespace platform
