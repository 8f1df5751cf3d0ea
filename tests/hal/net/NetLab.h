// The network of the Ethernet tests, made by the test program itself: it
// moves into network namespaces of its own (a user namespace too when it is
// not root), so that nothing reaches the machine's network. The near
// namespace (the program's) holds veth0 at 192.0.2.1/24; the far one holds
// veth1 at 192.0.2.2/24 with what the tests put there: dnsmasq as DHCP
// server, the simulated boards, a recorder of the frames on veth1.
//
// Where the kernel refuses namespaces, Available() is false and Reason()
// says why; the tests then skip with that reason.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace netlab {

constexpr const char* kNearAddress = "192.0.2.1";
constexpr const char* kFarAddress = "192.0.2.2";

// Called by main() while the program has a single thread.
void Enter();
bool Available();
std::string Reason();

// Runs a program in the far namespace; its exit status (-1 when it could
// not run).
int RunFar(const std::vector<std::string>& args);
// Runs fn on a thread in the far namespace and waits for it: sockets it
// makes live there.
void InFar(const std::function<void()>& fn);

// dnsmasq serving 192.0.2.100 to 192.0.2.150 on veth1.
class DhcpServer
{
public:
    // extra: further dnsmasq options.
    explicit DhcpServer(std::vector<std::string> extra = {});
    ~DhcpServer();
    bool Running() const { return m_pid > 0; }
    std::string Failure() const { return m_failure; }
    // The leases file's lines.
    std::vector<std::string> Leases() const;

private:
    int m_pid = -1;
    std::string m_folder;
    std::string m_failure;
};

// Records every frame seen on veth1 into a pcap file.
class FrameRecorder
{
public:
    explicit FrameRecorder(std::string path);
    ~FrameRecorder();
    // Stops and writes the file.
    void Finish();
    std::string Path() const { return m_path; }

private:
    std::string m_path;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::vector<std::vector<std::uint8_t>> m_frames;
    bool m_finished = false;
};

// tshark's fields of the frames of a capture that match a display filter,
// one line a frame, fields separated by '|'. Empty when tshark is missing.
std::vector<std::string> Tshark(const std::string& file, const std::string& filter,
                                const std::vector<std::string>& fields);
bool HaveTshark();

} // namespace netlab
