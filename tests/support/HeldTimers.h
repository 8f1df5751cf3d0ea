// A window's timers held for a test: while a CHeldTimers lives, the ticks
// of the timers it names never reach their owners on their own; the test
// fires them with Fire, each one when it wants it. A tick of the real
// timer in the middle of a test (a run's sampling, a poll, a flash) would
// otherwise change what the test is about to look at.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <vector>
#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/timer.h>

namespace testsupport {

class CHeldTimers : public wxEventFilter
{
public:
    CHeldTimers(std::initializer_list<const wxTimer*> timers) : m_timers(timers) { wxEvtHandler::AddFilter(this); }
    ~CHeldTimers() override { wxEvtHandler::RemoveFilter(this); }
    CHeldTimers(const CHeldTimers&) = delete;
    CHeldTimers& operator=(const CHeldTimers&) = delete;

    int FilterEvent(wxEvent& event) override
    {
        if (m_firing || event.GetEventType() != wxEVT_TIMER)
            return Event_Skip;
        const wxTimer* timer = &static_cast<wxTimerEvent&>(event).GetTimer();
        return std::find(m_timers.begin(), m_timers.end(), timer) != m_timers.end() ? Event_Ignore : Event_Skip;
    }

    // One tick of a held timer, delivered now.
    void Fire(wxTimer& timer)
    {
        m_firing = true;
        timer.Notify();
        m_firing = false;
    }

private:
    std::vector<const wxTimer*> m_timers;
    bool m_firing = false;
};

} // namespace testsupport
