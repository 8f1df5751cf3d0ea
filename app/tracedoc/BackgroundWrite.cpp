#include "app/tracedoc/BackgroundWrite.h"

#include "platform/Exceptions.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

UINT CWriteProgress::Percent() const
{
    const ULONGLONG total = m_total.load();
    if (total == 0)
        return 0;
    const ULONGLONG done = std::min(m_done.load(), total);
    return static_cast<UINT>(done * 100 / total);
}

void CWriteProgress::CheckCancel() const
{
    if (IsCancelled())
        AfxThrowUserException();
}

CBackgroundWrite::CBackgroundWrite(const platform::ProgressOptions& options)
    : m_window(platform::OpenProgress(options))
{
    m_window->SetRange(100);
}

CBackgroundWrite::~CBackgroundWrite() = default;

BOOL CBackgroundWrite::Run(const platform::ProgressOptions& options, const Write& write)
{
    CBackgroundWrite writing(options);
    return writing.OnWorker(write);
}

BOOL CBackgroundWrite::OnWorker(const Write& step)
{
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    BOOL result = FALSE;
    std::exception_ptr failure;

    std::thread worker([&] {
        try {
            result = step(m_progress);
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> guard(lock);
        done = true;
        ended.notify_all();
    });

    // However the waiting ends (an event handler run by the pump may
    // throw), the worker is asked to stop and waited for before the
    // step's state goes out of scope.
    struct SJoin
    {
        std::thread& worker;
        CWriteProgress& progress;
        ~SJoin()
        {
            if (worker.joinable()) {
                progress.Cancel();
                worker.join();
            }
        }
    } join{worker, m_progress};
    // The window answers at once, then between waits until the worker has
    // ended.
    for (;;) {
        platform::PumpBusy();
        m_window->SetPos(m_progress.Percent());
        if (m_window->IsCancelled())
            m_progress.Cancel();
        std::unique_lock<std::mutex> guard(lock);
        if (ended.wait_for(guard, std::chrono::milliseconds(kPumpMilliseconds), [&] { return done; }))
            break;
    }
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
    return result;
}
