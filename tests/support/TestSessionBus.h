// A session bus of a test's own: a dbus-daemon listening on a socket in a
// temporary folder (never the machine's bus), stopped with the object, and
// clients run as child processes with a deadline while the test serves its
// automation objects from its own loop.
//
//   testsupport::CTestSessionBus bus;                 // ASSERT_TRUE(bus.IsRunning()) << bus.Error();
//   automation::CAutomationBus server(host);          // server.Start(bus.Address(), error)
//   auto r = testsupport::RunClient({gdbus, "call", "--address", bus.Address(), ...}, &server);
#pragma once

#include "app/automation/AutomationBus.h"
#include "support/TempFolder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

using namespace std::chrono_literals;

// A started child with its output pipes (stdin from /dev/null).
struct SChildProcess
{
    pid_t pid = -1;
    int out = -1;
    int err = -1;
};

// Starts args (args[0] a full path) with the environment plus extraEnv
// ("NAME=value"; a NAME already set is replaced). With errorToNull its
// error output goes to /dev/null (err stays -1).
inline SChildProcess SpawnChild(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
                                bool errorToNull = false)
{
    SChildProcess child;
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return child;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return child;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    if (errorToNull)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& extra : extraEnv)
            replaced = replaced || entry.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0;
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> argv, envp;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (spawned != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        return child;
    }
    child.pid = pid;
    child.out = outPipe[0];
    child.err = errPipe[0];
    if (errorToNull) {
        ::close(errPipe[0]);
        child.err = -1;
    }
    return child;
}

// Ends a child: SIGTERM, then SIGKILL when it is still there after grace.
inline void StopChild(pid_t pid, std::chrono::milliseconds grace = 2000ms)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + grace;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return;
        }
        ::poll(nullptr, 0, 10);
    }
}

class CTestSessionBus
{
public:
    struct SOptions
    {
        // Any user may connect (the folder and socket open to all).
        bool openToEveryone = false;
        // A folder of service files the bus starts programs from.
        std::string serviceDir;
        // The environment of the bus and of the programs it starts, beside
        // the test's own ("NAME=value").
        std::vector<std::string> environment;
        // The error output of the bus and of the programs it starts is kept
        // for ErrorOutput() (else it goes to /dev/null).
        bool keepErrors = false;
    };

    CTestSessionBus() : CTestSessionBus(SOptions{}) {}
    explicit CTestSessionBus(const SOptions& options)
    {
        if (!m_folder.IsOk()) {
            m_error = "no temporary folder";
            return;
        }
        const std::string socket = m_folder.Path("bus");
        const std::string config = m_folder.Path("bus.conf");
        {
            std::ofstream out(config);
            out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig>\n  <type>session</type>\n"
                << "  <listen>unix:path=" << socket << "</listen>\n"
                << "  <auth>EXTERNAL</auth>\n";
            if (!options.serviceDir.empty())
                out << "  <servicedir>" << options.serviceDir << "</servicedir>\n";
            out << "  <policy context=\"default\">\n"
                   "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                   "    <allow eavesdrop=\"true\"/>\n"
                   "    <allow own=\"*\"/>\n";
            if (options.openToEveryone)
                out << "    <allow user=\"*\"/>\n";
            out << "  </policy>\n</busconfig>\n";
        }
        m_address = "unix:path=" + socket;
        // Programs the bus starts find it as their session bus.
        std::vector<std::string> environment = options.environment;
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + m_address);
        const SChildProcess daemon = SpawnChild(
            {"/usr/bin/dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile", "--print-address=1"},
            environment, !options.keepErrors);
        if (daemon.pid <= 0) {
            m_error = "dbus-daemon could not be started";
            return;
        }
        m_pid = daemon.pid;
        // It prints its address once it listens.
        std::string printed;
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (printed.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
            pollfd fd{daemon.out, POLLIN, 0};
            if (::poll(&fd, 1, 100) > 0) {
                char buffer[512];
                const ssize_t n = ::read(daemon.out, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                printed.append(buffer, static_cast<size_t>(n));
            }
        }
        // The output stays open while the bus runs: the programs it starts
        // write to it.
        m_output = daemon.out;
        m_errors = daemon.err;
        if (m_errors >= 0)
            ::fcntl(m_errors, F_SETFL, ::fcntl(m_errors, F_GETFL) | O_NONBLOCK);
        if (printed.find('\n') == std::string::npos) {
            m_error = "dbus-daemon did not start listening";
            return;
        }
        if (options.openToEveryone) {
            ::chmod(m_folder.Root().c_str(), 0755);
            ::chmod(socket.c_str(), 0777);
        }
        m_running = true;
    }
    ~CTestSessionBus()
    {
        StopChild(m_pid);
        if (m_output >= 0)
            ::close(m_output);
        if (m_errors >= 0)
            ::close(m_errors);
    }
    CTestSessionBus(const CTestSessionBus&) = delete;
    CTestSessionBus& operator=(const CTestSessionBus&) = delete;

    bool IsRunning() const { return m_running; }
    const std::string& Error() const { return m_error; }
    const std::string& Address() const { return m_address; }
    const TempFolder& Folder() const { return m_folder; }

    // What the bus and the programs it started wrote on their error output
    // so far (with keepErrors).
    const std::string& ErrorOutput()
    {
        char buffer[4096];
        ssize_t n;
        while (m_errors >= 0 && (n = ::read(m_errors, buffer, sizeof buffer)) > 0)
            m_errorText.append(buffer, static_cast<size_t>(n));
        return m_errorText;
    }

private:
    TempFolder m_folder;
    std::string m_address;
    std::string m_error;
    std::string m_errorText;
    pid_t m_pid = -1;
    int m_output = -1;
    int m_errors = -1;
    bool m_running = false;
};

struct SClientResult
{
    // The exit status; -1 when killed or not started.
    int exitCode = -1;
    bool timedOut = false;
    std::string out;
    std::string err;
};

// Handles what waits on the server's connection.
inline void ServeWaiting(automation::CAutomationBus* server)
{
    if (server)
        while (server->Process()) {
        }
}

// Serves the server's messages until done() holds (true) or the time is
// up (false).
inline bool ServeUntil(automation::CAutomationBus* server, const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = 10s)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        ServeWaiting(server);
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > until)
            return false;
        const automation::SPollData data = server->GetPollData();
        pollfd fd{data.fd, data.events, 0};
        ::poll(&fd, data.fd >= 0 ? 1 : 0, 20);
    }
}

// Runs a client to its end, serving the server's messages meanwhile; a
// client still running at the deadline is killed (timedOut).
inline SClientResult RunClient(const std::vector<std::string>& args, automation::CAutomationBus* server,
                               std::chrono::milliseconds timeout = 30s, const std::vector<std::string>& extraEnv = {})
{
    SClientResult result;
    const SChildProcess child = SpawnChild(args, extraEnv);
    if (child.pid <= 0) {
        result.err = "could not start " + args[0];
        return result;
    }
    const auto until = std::chrono::steady_clock::now() + timeout;
    int fds[2] = {child.out, child.err};
    std::string* texts[2] = {&result.out, &result.err};
    for (;;) {
        ServeWaiting(server);
        int status = 0;
        if (fds[0] < 0 && fds[1] < 0 && ::waitpid(child.pid, &status, WNOHANG) == child.pid) {
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return result;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now > until) {
            ::kill(child.pid, SIGKILL);
            ::waitpid(child.pid, &status, 0);
            for (int& fd : fds)
                if (fd >= 0)
                    ::close(fd);
            result.timedOut = true;
            return result;
        }
        std::vector<pollfd> watched;
        for (int fd : fds)
            if (fd >= 0)
                watched.push_back({fd, POLLIN, 0});
        if (server && server->GetPollData().fd >= 0) {
            const automation::SPollData data = server->GetPollData();
            watched.push_back({data.fd, data.events, 0});
        }
        int wait = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count()) + 1;
        if (fds[0] < 0 && fds[1] < 0)
            wait = std::min(wait, 10);  // only the exit is awaited
        else
            wait = std::min(wait, 100);
        ::poll(watched.data(), watched.size(), wait);
        for (int i = 0; i < 2; ++i) {
            if (fds[i] < 0)
                continue;
            pollfd probe{fds[i], POLLIN, 0};
            if (::poll(&probe, 1, 0) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i], buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<size_t>(n));
            } else {
                ::close(fds[i]);
                fds[i] = -1;
            }
        }
    }
}

} // namespace testsupport
