// A long file write run on a worker thread while the calling thread, the
// user interface's, stays live.
//
// The caller hands over a write that touches nothing the user interface
// may touch meanwhile: while the worker runs, the calling thread answers
// events that can reach any window and any document, so the write works on
// objects of its own (a file it alone writes, a descriptor of its own onto
// what it reads). A write in several steps runs the work that needs shared
// state on the calling thread between worker steps, under one progress
// window. While the worker writes, the calling thread shows
// a progress window, moves its bar by the bytes written and runs the busy
// pump (repaints, timers, posted events; commands and input aimed outside
// the progress window are dropped). The progress window's Cancel asks the
// write to stop at its next step. What the write throws is thrown again on
// the calling thread once the worker has ended.
//
//   CBackgroundWrite writing({"Saving ...", 100});
//   writing.Progress().SetTotal(bytes);
//   writing.OnWorker([&](CWriteProgress& progress) {
//       for (...) { write a chunk; progress.Add(n); progress.CheckCancel(); }
//       return TRUE;
//   });
//   ... work on shared state, on this thread ...
//   writing.OnWorker(...);
#pragma once

#include "platform/Progress.h"
#include "platform/Types.h"

#include <atomic>
#include <functional>
#include <memory>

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

    // Opens the progress window (options, on a scale of 100); it stays
    // open, its bar and Cancel kept, across the steps until this ends.
    explicit CBackgroundWrite(const platform::ProgressOptions& options);
    ~CBackgroundWrite();
    CBackgroundWrite(const CBackgroundWrite&) = delete;
    CBackgroundWrite& operator=(const CBackgroundWrite&) = delete;

    // Runs step on a worker thread and returns its result once it has
    // ended; meanwhile the calling thread moves the bar and pumps. A cancel
    // from the progress window is passed on to the step; one that ends the
    // step shows in the exception it throws (CUserException from
    // CheckCancel), which is thrown again here. Between two steps the
    // caller may do work of its own that must not run beside a worker.
    BOOL OnWorker(const Write& step);
    CWriteProgress& Progress() { return m_progress; }

    // One step under a progress window of its own.
    static BOOL Run(const platform::ProgressOptions& options, const Write& write);

private:
    CWriteProgress m_progress;
    std::unique_ptr<platform::IProgress> m_window;
};
