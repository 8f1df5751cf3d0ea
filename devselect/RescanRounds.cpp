/*
 * Measures a rescan against its duration: Start takes the start time, RoundDone refreshes the
 * elapsed time, and WantsMore judges by that stored value, so it must be asked after RoundDone.
 */
#include "devselect/RescanRounds.h"

#include <algorithm>
#include <chrono>

namespace devselect {

CRescanRounds::CRescanRounds(Clock clock) : m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] {
            return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
        };
}

void CRescanRounds::Start()
{
    m_start = m_clock();
    m_elapsed = 0;
    m_stop = false;
}

int CRescanRounds::RoundDone()
{
    // Unsigned subtraction stays right when the millisecond counter wraps once: from 0xFFFFFF00 to
    // 0x00000100 gives 512.
    m_elapsed = m_clock() - m_start;
    // A zero duration would divide by zero; it counts as complete, and WantsMore is then false
    // after the first round.
    if (m_duration == 0)
        return 100;
    // The product is formed in 64 bits so that long scans cannot overflow it. 900 ms of 3000 gives
    // 30; a late round is capped at 100.
    return static_cast<int>(std::min<unsigned long long>(100, 100ULL * m_elapsed / m_duration));
}

bool CRescanRounds::WantsMore() const
{
    return !m_stop && m_elapsed < m_duration;
}

} // namespace devselect
