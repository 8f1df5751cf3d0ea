// The remote board server in a process of its own: this test program run
// again with --simulated-server, the server in front of that process's own
// device manager and a simulated USB board, so that the device manager of
// the test's process is the client's alone. The security code goes by the
// environment, never by the command line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace servertest {

constexpr const char* kServeOption = "--simulated-server";
// The MAC of the simulated board behind the server.
constexpr std::array<std::uint8_t, 6> kServedMac{0x00, 0x0A, 0x1B, 0x5E, 0x77, 0x01};

// The server side, run by main() for kServeOption: serves on 127.0.0.1 at a
// port the system chooses, which it writes as the first line of its output,
// until its input ends; then writes the protocol errors its board saw, one a
// line. Returns the exit status.
int Serve();

class ServerProcess
{
public:
    explicit ServerProcess(const std::string& code);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // 0 when the server did not start.
    std::uint16_t Port() const { return m_port; }
    // Ends the server; the protocol errors its board saw.
    std::vector<std::string> Finish();

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::uint16_t m_port = 0;
};

} // namespace servertest
