// A long file write run on a worker thread while the calling thread, the
// user interface's, stays live.
//
// The caller hands over a write that touches nothing the user interface
// touches meanwhile (the caller keeps its windows from reading or changing
// what the write reads). While the worker writes, the calling thread shows
// a progress window, moves its bar by the bytes written and runs the busy
// pump (repaints, timers, posted events; commands and input aimed outside
// the progress window are dropped). The progress window's Cancel asks the
// write to stop at its next step. What the write throws is thrown again on
// the calling thread once the worker has ended.
//
//   CBackgroundWrite::Run({"Saving ...", 100}, [&](CWriteProgress& progress) {
//       progress.SetTotal(bytes);
//       for (...) { write a chunk; progress.Add(n); progress.CheckCancel(); }
//       return TRUE;
//   });
#pragma once

#include "platform/Progress.h"
#include "platform/Types.h"

#include <atomic>
#include <functional>

// What a background write reports, and the cancel it is asked for; shared
// by the worker and the waiting thread.
class CWriteProgress
{
public:
    // The bytes the write will write in all (the bar's full scale).
    void SetTotal(ULONGLONG bytes) { m_total.store(bytes); }
    // bytes more were written.
    void Add(ULONGLONG bytes) { m_done.fetch_add(bytes); }
    // The share written so far, 0 to 100.
    UINT Percent() const;
    // Asks the write to stop.
    void Cancel() { m_cancelled.store(true); }
    bool IsCancelled() const { return m_cancelled.load(); }
    // Throws CUserException once the write was asked to stop.
    void CheckCancel() const;

private:
    std::atomic<ULONGLONG> m_total{0};
    std::atomic<ULONGLONG> m_done{0};
    std::atomic<bool> m_cancelled{false};
};

class CBackgroundWrite
{
public:
    using Write = std::function<BOOL(CWriteProgress&)>;
    // How long the calling thread waits for the worker between two turns
    // of the busy pump.
    static constexpr int kPumpMilliseconds = 20;

    // Runs write on a worker thread and returns its result once it has
    // ended; meanwhile the calling thread shows progress (options, on a
    // scale of 100) and pumps. A cancel from the progress window is passed
    // on to the write; one that ends the write shows in the exception the
    // write throws (CUserException from CheckCancel).
    static BOOL Run(const platform::ProgressOptions& options, const Write& write);
};
