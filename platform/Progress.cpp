/*
 * Lets long work report progress and run a busy pump without knowing whether a user interface
 * exists. A factory and a pump are installed at run time, and OpenProgress and PumpBusy use them
 * only on the thread that installed them. Without a usable factory the caller gets an
 * InvisibleProgress, so it need not test for null. ScriptedProgress and ScriptedBusyPump install
 * recording versions and put the previous ones back when destroyed.
 */
#include "platform/Progress.h"

#include <stdexcept>
#include <thread>

namespace platform {
namespace {

struct Seams
{
    std::mutex lock;
    ProgressFactory factory;
    BusyPump pump;
    // The threads that installed them (the user interface's): progress
    // opened and pumps asked for on any other thread, a worker's, are
    // invisible and do nothing.
    std::thread::id factoryThread;
    std::thread::id pumpThread;
};

Seams& seams()
{
    static Seams s;
    return s;
}

// Nesting guard of PumpBusy (the user-interface thread's own).
thread_local bool t_pumping = false;

} // namespace

ProgressFactory SetProgressFactory(ProgressFactory factory)
{
    Seams& s = seams();
    std::lock_guard<std::mutex> guard(s.lock);
    // The swap leaves the previous factory in the parameter, so the caller gets it back and can
    // restore it later. The calling thread becomes the one served, also when an old factory is
    // restored.
    std::swap(s.factory, factory);
    s.factoryThread = std::this_thread::get_id();
    return factory;
}

std::unique_ptr<IProgress> OpenProgress(const ProgressOptions& options)
{
    // Only the copy is made under the lock. The factory runs after its release, since one that
    // calls OpenProgress or SetProgressFactory would otherwise lock the same mutex twice.
    ProgressFactory factory;
    {
        Seams& s = seams();
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.factoryThread == std::this_thread::get_id())
            factory = s.factory;
    }
    if (factory)
        if (auto progress = factory(options))
            return progress;
    return std::make_unique<InvisibleProgress>(options);
}

InvisibleProgress::InvisibleProgress(const ProgressOptions& options)
    : m_maximum(options.maximum), m_text(options.text)
{
}

void InvisibleProgress::SetRange(UINT maximum)
{
    if (!m_closed)
        m_maximum = maximum;
}

void InvisibleProgress::SetPos(UINT pos)
{
    if (!m_closed)
        m_pos = WrapProgressPos(pos, m_maximum);
}

void InvisibleProgress::StepIt()
{
    // SetPos is virtual, so a step on a ScriptedProgress window goes through its override and is
    // recorded too.
    SetPos(m_pos + 1);
}

void InvisibleProgress::SetText(const char* text)
{
    if (!m_closed)
        m_text = text ? text : "";
}

BusyPump SetBusyPump(BusyPump pump)
{
    Seams& s = seams();
    std::lock_guard<std::mutex> guard(s.lock);
    std::swap(s.pump, pump);
    s.pumpThread = std::this_thread::get_id();
    return pump;
}

void PumpBusy()
{
    if (t_pumping)
        return;
    BusyPump pump;
    {
        Seams& s = seams();
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.pumpThread == std::this_thread::get_id())
            pump = s.pump;
    }
    if (!pump)
        return;
    t_pumping = true;
    // The flag has to be cleared on an exception too, or every later PumpBusy on this thread would
    // return at once.
    try {
        pump();
    } catch (...) {
        t_pumping = false;
        throw;
    }
    t_pumping = false;
}

// --- ScriptedProgress ----------------------------------------------------------

class ScriptedProgress::Window : public InvisibleProgress
{
public:
    Window(const ProgressOptions& options, std::shared_ptr<State> state, std::shared_ptr<ProgressRecord> record)
        : InvisibleProgress(options), m_state(std::move(state)), m_record(std::move(record))
    {
    }
    // The base destructor could no longer reach this class's Close, and the record of a window
    // left open would not be marked closed.
    ~Window() override { Close(); }

    void SetRange(UINT maximum) override
    {
        if (m_closed)
            return;
        InvisibleProgress::SetRange(maximum);
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_record->ranges.push_back(maximum);
    }
    void SetPos(UINT pos) override
    {
        if (m_closed)
            return;
        InvisibleProgress::SetPos(pos);
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_record->positions.push_back(m_pos);
        // After CancelAfter(3) the third recorded position cancels the window. Each window has its
        // own count, and 0 means no cancelling.
        if (m_state->cancelAfter != 0 && m_record->positions.size() >= m_state->cancelAfter)
            m_record->cancelled = true;
    }
    void SetText(const char* text) override
    {
        if (m_closed)
            return;
        InvisibleProgress::SetText(text);
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_record->texts.push_back(m_text);
    }
    bool IsCancelled() const override
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        return m_record->cancelled;
    }
    void Close() override
    {
        if (m_closed)
            return;
        InvisibleProgress::Close();
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_record->closed = true;
    }

private:
    std::shared_ptr<State> m_state;
    std::shared_ptr<ProgressRecord> m_record;
};

ScriptedProgress::ScriptedProgress() : m_state(std::make_shared<State>())
{
    // The factory and its windows share the state and do not point at this object, so a window
    // still open when it is destroyed can go on recording.
    std::shared_ptr<State> state = m_state;
    m_previous = SetProgressFactory([state](const ProgressOptions& options) -> std::unique_ptr<IProgress> {
        auto record = std::make_shared<ProgressRecord>();
        record->options = options;
        {
            std::lock_guard<std::mutex> guard(state->lock);
            state->records.push_back(record);
        }
        return std::make_unique<Window>(options, state, record);
    });
}

ScriptedProgress::~ScriptedProgress()
{
    // Restoring makes the thread that runs this destructor the one served, so it has to be the
    // installing thread. Nested instances have to end in reverse order, or a factory already
    // replaced comes back.
    SetProgressFactory(std::move(m_previous));
}

void ScriptedProgress::CancelAfter(size_t positions)
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->cancelAfter = positions;
}

size_t ScriptedProgress::OpenCount() const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->records.size();
}

ProgressRecord ScriptedProgress::Record(size_t index) const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    if (index >= m_state->records.size())
        throw std::out_of_range("no progress window " + std::to_string(index) + " was opened");
    return *m_state->records[index];
}

std::vector<ProgressRecord> ScriptedProgress::Records() const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    std::vector<ProgressRecord> out;
    out.reserve(m_state->records.size());
    for (const auto& r : m_state->records)
        out.push_back(*r);
    return out;
}

// --- ScriptedBusyPump ------------------------------------------------------------

ScriptedBusyPump::ScriptedBusyPump(std::function<void()> action) : m_calls(std::make_shared<size_t>(0))
{
    std::shared_ptr<size_t> calls = m_calls;
    m_previous = SetBusyPump([calls, action = std::move(action)] {
        // Counting comes first, so a call counts even when action is empty or throws. A PumpBusy
        // made from within action returns before it gets here and is not counted.
        ++*calls;
        if (action)
            action();
    });
}

ScriptedBusyPump::~ScriptedBusyPump()
{
    SetBusyPump(std::move(m_previous));
}

} // namespace platform
