/*
 * Keeps one process-wide pause handler behind a mutex and sleeps when none is installed.
 */
#include "hal/HalTypes.h"

#include "platform/Thread.h"

#include <mutex>

namespace vantrel {

namespace {
std::mutex g_mutex;
PauseHandler g_handler;
} // namespace

PauseHandler SetPauseHandler(PauseHandler handler)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    PauseHandler previous = std::move(g_handler);
    g_handler = std::move(handler);
    return previous;
}

void Pause(DWORD milliseconds)
{
    PauseHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // The copy lets the handler run without the lock, so it may itself call SetPauseHandler or
        // Pause without a deadlock. A pause already under way can still run a handler that has
        // just been replaced.
        handler = g_handler;
    }
    if (handler)
        handler(milliseconds);
    else
        ::Sleep(milliseconds);
}

} // namespace vantrel
