/*
 * Builds a small network inside the test process and offers tools to use it: the process moves
 * into a namespace holding veth0, and a second namespace holds the peer veth1. Enter has to
 * succeed first, since it opens g_farFd, through which child processes and short-lived threads
 * reach the far side while the caller stays on its own. On that side a DHCP server can run and
 * frames can be recorded to a capture file, which Tshark then turns into lines of fields.
 */
#include "NetLab.h"

#include "support/ChildProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_ether.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace netlab {

namespace {

// Becomes true as the last act of Enter, so an early return leaves it false with g_reason telling
// why.
bool g_available = false;
std::string g_reason = "the network namespaces were not made";
// Holding this descriptor keeps the far namespace alive after the thread that made it has ended.
int g_farFd = -1;

// The path must exist already, as nothing is created. The text goes out in one write because the
// kernel takes an id map in a single write; a short write counts as failure.
bool WriteFile(const std::string& path, const std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// Runs a program, in the far namespace when farFd >= 0; its output discarded.
int Run(const std::vector<std::string>& args, int farFd)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // Setup failures become exit codes, 126 for the namespace and 127 for the exec, so callers
        // see them as nonzero like a failure of the program itself.
        if (farFd >= 0 && ::setns(farFd, CLONE_NEWNET) != 0)
            ::_exit(126);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by a signal has no exit code and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keeps the failed command in g_reason. Enter chains the calls with ||, so the first failure stops
// the rest and its text is kept.
bool Step(const std::vector<std::string>& args, int farFd)
{
    if (Run(args, farFd) == 0)
        return true;
    std::string line;
    for (const std::string& a : args)
        line += a + " ";
    g_reason = "the test network could not be set up (" + line + "failed)";
    return false;
}

} // namespace

void Enter()
{
    const bool root = ::geteuid() == 0;
    // Both ids are read before unshare: in a new user namespace without a map they would read as
    // the overflow id.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    // A user other than root needs a user namespace to gain the right to make a network one. The
    // kernel refuses CLONE_NEWUSER to a process with several threads, so this must run before any
    // are started.
    if (::unshare(root ? CLONE_NEWNET : (CLONE_NEWUSER | CLONE_NEWNET)) != 0) {
        g_reason = std::string("the kernel refuses a network namespace: ") + std::strerror(errno);
        return;
    }
    if (!root) {
        // Without this the kernel refuses the gid_map write of an unprivileged process, so it has
        // to come first.
        WriteFile("/proc/self/setgroups", "deny");
        // Each map reads inside id, outside id, count: for uid 1000, "0 1000 1" makes that user
        // root inside.
        if (!WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            g_reason = "the user namespace could not be mapped";
            return;
        }
    }
    // The far namespace: a thread moves into a new one and leaves it open.
    std::string failure;
    std::thread maker([&failure] {
        if (::unshare(CLONE_NEWNET) != 0) {
            failure = std::strerror(errno);
            return;
        }
        // The path must say thread-self, since /proc/self would name the main thread's namespace,
        // which is the near one.
        g_farFd = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        if (g_farFd < 0)
            failure = std::strerror(errno);
    });
    maker.join();
    if (g_farFd < 0) {
        g_reason = "the kernel refuses a second network namespace: " + failure;
        return;
    }
    // The descriptor closes on exec, so ip cannot inherit it and reaches it through this process's
    // entry in /proc.
    const std::string far = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(g_farFd);
    // veth1 gets its address after the move, because changing namespace drops an interface's
    // addresses and takes it down.
    if (!Step({"ip", "link", "set", "lo", "up"}, -1) ||
        !Step({"ip", "link", "add", "veth0", "type", "veth", "peer", "name", "veth1"}, -1) ||
        !Step({"ip", "link", "set", "veth1", "netns", far}, -1) ||
        !Step({"ip", "addr", "add", std::string(kNearAddress) + "/24", "dev", "veth0"}, -1) ||
        !Step({"ip", "link", "set", "veth0", "up"}, -1) || !Step({"ip", "link", "set", "lo", "up"}, g_farFd) ||
        !Step({"ip", "addr", "add", std::string(kFarAddress) + "/24", "dev", "veth1"}, g_farFd) ||
        !Step({"ip", "link", "set", "veth1", "up"}, g_farFd))
        return;
    // Wait until the link carries frames (duplicate address detection and
    // the carrier come up within a moment).
    for (int i = 0; i < 50; ++i) {
        std::ifstream state("/sys/class/net/veth0/operstate");
        std::string text;
        state >> text;
        if (text == "up")
            break;
        ::usleep(20000);
    }
    g_available = true;
}

bool Available()
{
    return g_available;
}

std::string Reason()
{
    return g_reason;
}

int RunFar(const std::vector<std::string>& args)
{
    return Run(args, g_farFd);
}

// setns moves just the calling thread, hence a thread of its own. The join makes the call
// synchronous, so fn may capture locals by reference; fn is skipped when the move fails.
void InFar(const std::function<void()>& fn)
{
    std::thread t([&fn] {
        if (::setns(g_farFd, CLONE_NEWNET) == 0)
            fn();
    });
    t.join();
}

DhcpServer::DhcpServer(std::vector<std::string> extra)
{
    char folder[] = "/tmp/ostrelva-dhcp-XXXXXX";
    if (!::mkdtemp(folder)) {
        m_failure = "no temporary folder";
        return;
    }
    m_folder = folder;
    const std::string program = testsupport::FindProgram("dnsmasq").empty() ? "/usr/sbin/dnsmasq" : "dnsmasq";
    if (::access("/usr/sbin/dnsmasq", X_OK) != 0 && testsupport::FindProgram("dnsmasq").empty()) {
        m_failure = "dnsmasq is not installed";
        return;
    }
    // In the foreground without changing user or group (--no-daemon): a
    // user namespace of a user other than root cannot change groups.
    std::vector<std::string> args = {program.c_str()[0] == '/' ? program : "/usr/sbin/dnsmasq",
                                     "--no-daemon",
                                     "--conf-file=/dev/null",
                                     "--port=0",
                                     "--interface=veth1",
                                     "--bind-interfaces",
                                     "--dhcp-authoritative",
                                     "--no-ping",
                                     "--dhcp-range=192.0.2.100,192.0.2.150,255.255.255.0,2m",
                                     "--dhcp-leasefile=" + m_folder + "/leases"};
    args.insert(args.end(), extra.begin(), extra.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setns(g_farFd, CLONE_NEWNET) != 0)
            ::_exit(126);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid < 0) {
        m_failure = "dnsmasq could not start";
        return;
    }
    m_pid = pid;
    // Ready once it holds the DHCP port (seen in its namespace's table of UDP
    // sockets); gone when it refused to start.
    for (int i = 0; i < 250; ++i) {
        int status;
        // This wait also reaps the child, so m_pid is cleared to keep the destructor from
        // signalling a number the system may reuse.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            m_pid = -1;
            m_failure = "dnsmasq ended at once (status " + std::to_string(WEXITSTATUS(status)) + ")";
            return;
        }
        // Port 67 appears in this table in hexadecimal, 4 * 16 + 3, thus 0043.
        std::ifstream udp("/proc/" + std::to_string(pid) + "/net/udp");
        std::string line;
        while (std::getline(udp, line))
            if (line.find(":0043 ") != std::string::npos)
                return;
        ::usleep(20000);
    }
    // Reached after 250 tries 20 ms apart, about five seconds.
    m_failure = "dnsmasq did not take the DHCP port";
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    m_pid = -1;
}

DhcpServer::~DhcpServer()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (!m_folder.empty())
        Run({"rm", "-rf", m_folder}, -1);
}

// Empty when the lease file cannot be opened.
std::vector<std::string> DhcpServer::Leases() const
{
    std::vector<std::string> lines;
    std::ifstream file(m_folder + "/leases");
    std::string line;
    while (std::getline(file, line))
        lines.push_back(line);
    return lines;
}

FrameRecorder::FrameRecorder(std::string path) : m_path(std::move(path))
{
    // A socket stays in the namespace where it was created, so m_fd keeps seeing far traffic after
    // this thread ends. The interface index must be looked up there too.
    InFar([this] {
        m_fd = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
        if (m_fd < 0)
            return;
        sockaddr_ll a{};
        a.sll_family = AF_PACKET;
        a.sll_protocol = htons(ETH_P_ALL);
        a.sll_ifindex = static_cast<int>(::if_nametoindex("veth1"));
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    });
    // Without a socket no thread starts, and Finish writes a capture with a heading and no frames.
    if (m_fd < 0)
        return;
    m_thread = std::thread([this] {
        std::vector<std::uint8_t> buffer(65536);
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            // The 50 ms limit lets the loop notice m_stop on a silent link, where recv alone would
            // block.
            if (::poll(&p, 1, 50) != 1)
                continue;
            const ssize_t n = ::recv(m_fd, buffer.data(), buffer.size(), 0);
            if (n > 0)
                m_frames.emplace_back(buffer.begin(), buffer.begin() + n);
        }
    });
}

FrameRecorder::~FrameRecorder()
{
    Finish();
}

void FrameRecorder::Finish()
{
    if (m_finished)
        return;
    // Lets a test call Finish early to read the file; the destructor's later call then does
    // nothing.
    m_finished = true;
    // Frames still in flight arrive within a moment.
    ::usleep(100000);
    m_stop = true;
    // m_frames has no lock, so it may be touched here only after the join.
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0) {
        // What the socket holds still is recorded too: on a loaded machine
        // the thread may have had no turn before it was stopped.
        std::vector<std::uint8_t> buffer(65536);
        for (;;) {
            const ssize_t n = ::recv(m_fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n <= 0)
                break;
            m_frames.emplace_back(buffer.begin(), buffer.begin() + n);
        }
        ::close(m_fd);
    }
    std::ofstream out(m_path, std::ios::binary);
    auto u32 = [&out](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    // The pcap heading, 24 bytes in the machine's own byte order, which readers detect from the
    // first number.
    u32(0xA1B2C3D4);
    u16(2);
    u16(4);
    u32(0);
    u32(0);
    u32(65535);
    u32(1);  // Ethernet
    std::uint32_t second = 1;
    for (const auto& frame : m_frames) {
        // Times are made up: the third frame is stamped 3 s, which keeps the order but not the
        // real spacing.
        u32(second++);
        u32(0);
        u32(static_cast<std::uint32_t>(frame.size()));
        u32(static_cast<std::uint32_t>(frame.size()));
        out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
    }
}

bool HaveTshark()
{
    return !testsupport::FindProgram("tshark").empty();
}

std::vector<std::string> Tshark(const std::string& file, const std::string& filter,
                                const std::vector<std::string>& fields)
{
    std::vector<std::string> args = {testsupport::FindProgram("tshark"), "-n", "-r", file, "-Y", filter,
                                      "-T", "fields", "-E", "separator=|"};
    // A missing tshark gives the same empty result as a filter matching nothing; HaveTshark tells
    // them apart.
    if (args[0].empty())
        return {};
    for (const std::string& f : fields) {
        args.push_back("-e");
        args.push_back(f);
    }
    std::string out;
    testsupport::RunProgram(args, out);
    std::vector<std::string> lines;
    std::stringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

} // namespace netlab
