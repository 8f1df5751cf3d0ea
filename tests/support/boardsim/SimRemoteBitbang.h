// A TAP model (SimJtag.h) behind a remote_bitbang listener on 127.0.0.1, for
// outside JTAG players: each byte '0' to '7' sets TCK, TMS and TDI (bits 2,
// 1, 0), a rising TCK clocks the TAP; 'R' answers TDO as '0' or '1'; 'Q' or
// the end of the connection ends the session. Other bytes (blink, resets)
// change nothing.
#pragma once

#include "support/boardsim/SimJtag.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace boardsim {

class RemoteBitbangTap
{
public:
    explicit RemoteBitbangTap(TapOptions options = {});
    ~RemoteBitbangTap();
    RemoteBitbangTap(const RemoteBitbangTap&) = delete;
    RemoteBitbangTap& operator=(const RemoteBitbangTap&) = delete;

    // Listens on an ephemeral port of 127.0.0.1 and serves one connection on
    // a thread of its own. False, with the reason in Error(), when it cannot.
    bool Start();
    int Port() const { return m_port; }
    const std::string& Error() const { return m_error; }
    // Ends the session and waits for the thread.
    void Stop();
    // The scans the TAP saw so far.
    std::vector<JtagScan> Scans() const;

private:
    void Serve();

    TapModel m_tap;
    mutable std::mutex m_mutex;
    int m_listener = -1;
    int m_port = 0;
    std::string m_error;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace boardsim
