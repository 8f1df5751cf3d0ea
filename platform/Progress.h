// Progress of long operations, and the busy pump.
//
// Long operations run on the user-interface thread. They open a progress
// window through OpenProgress, move it along, poll IsCancelled between steps
// and call PumpBusy so that the display stays alive:
//
//   auto progress = platform::OpenProgress({"Saving Data ...", pages});
//   for (UINT i = 0; i < pages; ++i) {
//       writePage(i);
//       platform::PumpBusy();
//       progress->SetPos(i);
//       if (progress->IsCancelled())
//           return FALSE;
//   }
//
// The GUI installs a factory that shows a dialog with a bar, a message line
// and an optional Cancel button, and a pump that runs pending events but
// drops commands, mouse and key input and scroll events aimed outside the
// progress window. Without a GUI, progress is invisible, never cancelled, and the pump
// does nothing; so they are on any thread but the one that installed them
// (a worker's progress is shown by the thread that waits for it). Tests install ScriptedProgress and ScriptedBusyPump.
#pragma once

#include "platform/Types.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct ProgressOptions
{
    ProgressOptions() = default;
    ProgressOptions(std::string text_, UINT maximum_, bool cancelAllowed_ = true, std::string caption_ = {})
        : text(std::move(text_)), maximum(maximum_), cancelAllowed(cancelAllowed_), caption(std::move(caption_))
    {
    }

    std::string text;           // the message line
    UINT maximum = 100;         // full scale; 0: a window with the text only
    bool cancelAllowed = true;  // shows a Cancel button
    std::string caption;        // empty: the application's title
};

// One open progress window. Positions run from 0 to the maximum; a position
// above it wraps (pos modulo maximum + 1), so a bar driven past its end
// starts again from empty. Calls after Close are ignored. Destroying the
// object closes the window.
class IProgress
{
public:
    virtual ~IProgress() = default;
    virtual void SetRange(UINT maximum) = 0;
    virtual void SetPos(UINT pos) = 0;
    virtual void StepIt() = 0;  // SetPos(GetPos() + 1)
    virtual void SetText(const char* text) = 0;
    virtual bool IsCancelled() const = 0;
    virtual void Close() = 0;
    virtual UINT GetPos() const = 0;
    virtual UINT GetRange() const = 0;
};

// The position a bar shows for pos on a scale of maximum.
constexpr UINT WrapProgressPos(UINT pos, UINT maximum)
{
    if (maximum == 0)
        return 0;
    return maximum == static_cast<UINT>(-1) ? pos : pos % (maximum + 1);
}

// The text the message line shows after the user cancelled.
inline constexpr const char* kProgressCancelledText = "Operation canceled by user.";

using ProgressFactory = std::function<std::unique_ptr<IProgress>(const ProgressOptions&)>;

// Installs the factory of progress windows (empty: the invisible default) and
// returns the previous one (empty when it was the default).
ProgressFactory SetProgressFactory(ProgressFactory factory);

// Opens a progress window with the installed factory.
std::unique_ptr<IProgress> OpenProgress(const ProgressOptions& options);

// Progress that shows nothing and is never cancelled; the default, and a
// base for other implementations: it keeps range, position and text.
class InvisibleProgress : public IProgress
{
public:
    explicit InvisibleProgress(const ProgressOptions& options);
    void SetRange(UINT maximum) override;
    void SetPos(UINT pos) override;
    void StepIt() override;
    void SetText(const char* text) override;
    bool IsCancelled() const override { return false; }
    void Close() override { m_closed = true; }
    UINT GetPos() const override { return m_pos; }
    UINT GetRange() const override { return m_maximum; }

    const std::string& GetText() const { return m_text; }
    bool IsClosed() const { return m_closed; }

protected:
    UINT m_maximum;
    UINT m_pos = 0;
    std::string m_text;
    bool m_closed = false;
};

// --- busy pump ----------------------------------------------------------------

using BusyPump = std::function<void()>;

// Installs the busy pump (empty: none) and returns the previous one.
BusyPump SetBusyPump(BusyPump pump);

// Lets the user interface handle what is pending (repaints, the progress
// window's Cancel) during a long operation. Commands, mouse and key input
// and scrolling aimed elsewhere are dropped. Does nothing without a GUI. Calls nested in a
// running pump return at once.
void PumpBusy();

// --- scripted implementations for tests -----------------------------------------

// What one scripted progress window was told.
struct ProgressRecord
{
    ProgressOptions options;
    std::vector<UINT> positions;  // every position set, after wrapping
    std::vector<UINT> ranges;     // every SetRange
    std::vector<std::string> texts;
    bool cancelled = false;
    bool closed = false;
};

// Installs a factory of recorded progress windows for its lifetime (putting
// the previous factory back afterwards). With CancelAfter(n), each window
// opened reports cancelled once n positions have been set on it.
class ScriptedProgress
{
public:
    ScriptedProgress();
    ~ScriptedProgress();
    ScriptedProgress(const ScriptedProgress&) = delete;
    ScriptedProgress& operator=(const ScriptedProgress&) = delete;

    // 0: never cancel.
    void CancelAfter(size_t positions);

    size_t OpenCount() const;
    // A copy of the record of the window opened index-th (from 0).
    ProgressRecord Record(size_t index) const;
    std::vector<ProgressRecord> Records() const;

private:
    class Window;
    struct State
    {
        mutable std::mutex lock;
        std::vector<std::shared_ptr<ProgressRecord>> records;
        size_t cancelAfter = 0;
    };
    std::shared_ptr<State> m_state;
    ProgressFactory m_previous;
};

// Installs a busy pump that counts its calls and runs an optional action
// (for tests that act "while the operation pumps", e.g. cancel).
class ScriptedBusyPump
{
public:
    explicit ScriptedBusyPump(std::function<void()> action = {});
    ~ScriptedBusyPump();
    ScriptedBusyPump(const ScriptedBusyPump&) = delete;
    ScriptedBusyPump& operator=(const ScriptedBusyPump&) = delete;

    size_t Calls() const { return *m_calls; }

private:
    std::shared_ptr<size_t> m_calls;
    BusyPump m_previous;
};

} // namespace platform
