// The timed rescan of the Select Device lists: one scan per round, a round
// every 300 ms, until the scan duration has passed since the first round or
// the user pressed OK or Cancel. The dialogs drive it from a timer; the
// clock is a parameter so that the rounds can be counted without waiting.
#pragma once

#include "platform/Types.h"

#include <functional>

namespace devselect {

class CRescanRounds
{
public:
    static constexpr int kRoundMs = 300;
    using Clock = std::function<DWORD()>;  // milliseconds

    explicit CRescanRounds(Clock clock = {});

    void SetDuration(DWORD ms) { m_duration = ms; }
    DWORD GetDuration() const { return m_duration; }
    void Start();
    // After a round's scan: the progress position (0 to 100).
    int RoundDone();
    // Whether another round follows the one just done.
    bool WantsMore() const;
    void Stop() { m_stop = true; }
    bool Stopped() const { return m_stop; }

private:
    Clock m_clock;
    DWORD m_duration = 0;
    DWORD m_start = 0;
    DWORD m_elapsed = 0;
    bool m_stop = false;
};

} // namespace devselect
