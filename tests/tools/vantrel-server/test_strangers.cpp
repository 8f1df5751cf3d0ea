// The remote link against strangers: the server against clients that send
// garbage, cut frames short, announce huge frames, crawl, stay silent, guess
// codes, change or replay tagged frames, or come in crowds; the client
// against servers that stay silent, announce huge frames, never answer a
// call or answer with a wrong tag; the program's refusal of short codes.
#include "hal/HalTestSupport.h"

#include "LinkPeers.h"
#include "RunningServer.h"
#include "VantrelServer.h"
#include "hal/Vantrel.h"
#include "hal/ZEMDeviceManager.h"
#include "hal/ZEMRemoteDevice.h"
#include "hal/ZEMRemoteScanner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <future>
#include <mutex>
#include <thread>

using namespace haltest;
using servertest::Bytes;
using servertest::RawClient;
using servertest::ScriptedServer;

extern char** environ;

namespace {

const char* kStrangersCode = "bench code 7";
// What a stranger gets before anything is checked: the server's hello.
constexpr size_t kHelloFrame = 4 + 1 + remote::kNonceSize;

class Strangers : public ManagerFixture
{
protected:
    void SetUp() override
    {
        Plug("1-2", Fx2Board(true));
        ASSERT_EQ(Manager(ZEM_PORT_USB)->ScanDevices(), 1);
    }
    void TearDown() override { StopServer(); }

    void StartServer(int maxConnections, DWORD handshakeMs, DWORD failedLoginDelayMs = 20,
                     DWORD failedLoginDelayMaxMs = 80)
    {
        SVantrelServerOptions options;
        options.maxConnections = maxConnections;
        options.handshakeMs = handshakeMs;
        options.failedLoginDelayMs = failedLoginDelayMs;
        options.failedLoginDelayMaxMs = failedLoginDelayMaxMs;
        options.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(m_logMutex);
            m_log.push_back(line);
        };
        m_server.Start(kStrangersCode, options);
    }
    void StopServer()
    {
        m_server.Stop();
    }
    // The log lines that hold `text`.
    int Logged(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_logMutex);
        return static_cast<int>(std::count_if(m_log.begin(), m_log.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }
    std::vector<std::string> LogLines()
    {
        std::lock_guard<std::mutex> lock(m_logMutex);
        return m_log;
    }
    // A client with the right code still finds the board.
    void ExpectServed()
    {
        CZEMRemoteScanner scanner;
        ASSERT_EQ(scanner.Open("127.0.0.1", m_server->Port(), kStrangersCode, 0), 0u);
        EXPECT_EQ(scanner.Search(), 0u);
        EXPECT_EQ(scanner.GetCount(), 1);
        EXPECT_EQ(scanner.Close(), 0u);
    }

    servertest::RunningServer m_server;
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
};

// The bytes of a frame head announcing `length` bytes.
Bytes Head(DWORD length)
{
    Bytes head;
    remote::PutU32(head, length);
    return head;
}

TEST_F(Strangers, TheServerDropsEveryHostileClientAndStaysBounded)
{
    StartServer(32, 1000);
    struct Row
    {
        const char* name;
        std::function<void(RawClient&)> act;
        size_t answered;  // bytes the server sends after what act() read
        const char* logged;
    };
    const Row rows[] = {
        {"garbage", [](RawClient& c) { c.Send(Bytes(64, 0xA7)); }, kHelloFrame, nullptr},
        {"garbage of the answer's size",
         [](RawClient& c) { c.SendFrame(Bytes(remote::kMaxHandshakeBody, 0x5C)); }, kHelloFrame, nullptr},
        {"a call instead of the answer", [](RawClient& c) { c.SendFrame({remote::kCount}); }, kHelloFrame, nullptr},
        {"a frame cut short",
         [](RawClient& c) {
             Bytes cut = Head(remote::kMaxHandshakeBody);
             cut.resize(cut.size() + 10, remote::kAuth);
             c.Send(cut);
         },
         kHelloFrame, nullptr},
        {"a 16 MB frame announced",
         [](RawClient& c) {
             c.Send(Head(16 * 1024 * 1024));
             for (int i = 0; i < 64 && c.Send(Bytes(16384, 0x11)); ++i) {
             }
         },
         kHelloFrame, nullptr},
        {"a crawling answer",
         [](RawClient& c) {
             Bytes answer = Head(remote::kMaxHandshakeBody);
             answer.resize(answer.size() + remote::kMaxHandshakeBody, remote::kAuth);
             for (BYTE b : answer) {
                 if (!c.Send({b}))
                     break;
                 std::this_thread::sleep_for(std::chrono::milliseconds(60));
             }
         },
         kHelloFrame, nullptr},
        {"silence", [](RawClient&) {}, kHelloFrame, nullptr},
        {"a wrong code", [](RawClient& c) { EXPECT_FALSE(c.Login("bench code 8")); }, 0, "failed login from 127.0.1.8"},
        {"a call without its tag",
         [](RawClient& c) {
             ASSERT_TRUE(c.Login(kStrangersCode));
             c.SendFrame({remote::kCount});
         },
         0, "a frame failed its check"},
        {"a changed call",
         [](RawClient& c) {
             ASSERT_TRUE(c.Login(kStrangersCode));
             Bytes frame = c.Sealed({remote::kCount});
             frame[4] = remote::kConnected;
             c.Send(frame);
         },
         0, "a frame failed its check"},
        {"a replayed call",
         [](RawClient& c) {
             ASSERT_TRUE(c.Login(kStrangersCode));
             DWORD count = 0;
             ASSERT_TRUE(c.Call(remote::kCount, {}, count));
             EXPECT_EQ(count, 1u);
             c.Send(c.lastSent);
         },
         0, "a frame failed its check"},
        {"a call of another link",
         [this](RawClient& c) {
             RawClient other(m_server->Port(), "127.0.2.1");
             ASSERT_TRUE(other.Login(kStrangersCode));
             ASSERT_TRUE(c.Login(kStrangersCode));
             c.Send(other.Sealed({remote::kCount}));
         },
         0, "a frame failed its check"},
    };

    const long threadsBefore = servertest::StatusField("Threads");
    servertest::ResetPeakMemory();
    const long peakBefore = servertest::StatusField("VmHWM");
    // Each from an address of its own, as many strangers would come.
    std::vector<std::unique_ptr<RawClient>> clients;
    for (size_t i = 0; i < std::size(rows); ++i)
        clients.push_back(
            std::make_unique<RawClient>(m_server->Port(), ("127.0.1." + std::to_string(i + 1)).c_str()));
    // All at once: each row's wait is the same handshake deadline.
    std::vector<std::thread> acting;
    std::vector<Bytes> received(std::size(rows));
    std::vector<int> closed(std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        acting.emplace_back([&, i] {
            ASSERT_TRUE(clients[i]->Connected());
            rows[i].act(*clients[i]);
            bool gone = false;
            received[i] = clients[i]->ReadUntilClosed(5000, gone);
            closed[i] = gone;
        });
    }
    for (std::thread& t : acting)
        t.join();
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_TRUE(closed[i]);
        EXPECT_EQ(received[i].size(), rows[i].answered);
        if (rows[i].logged) {
            EXPECT_GE(Logged(rows[i].logged), 1);
        }
    }
    EXPECT_EQ(Logged("failed its check"), 4);
    // No more than the frames of a handshake were taken in; every session
    // and its thread are gone.
    EXPECT_LT(servertest::StatusField("VmHWM") - peakBefore, 8 * 1024);
    EXPECT_TRUE(servertest::Eventually([&] { return m_server->Sessions() == 0 && m_server->KeptThreads() == 0; }));
    EXPECT_TRUE(servertest::Eventually([&] { return servertest::StatusField("Threads") <= threadsBefore; }));
    ExpectServed();
}

TEST_F(Strangers, AWrongCodeIsRefusedAtOnceAndItsAddressWaitsEverLonger)
{
    // Waits longer than the handshake deadline: the refusal does not
    // wait for them, nor does the place the session held. The times are
    // seconds, so that a loaded machine's slow turns stay well inside them.
    StartServer(8, 3000, 2000, 4000);
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The wrong code is refused well within the deadline.
        const auto start = Clock::now();
        {
            CZEMRemoteScanner scanner;
            EXPECT_EQ(scanner.Open("127.0.0.1", m_server->Port(), "bench code 8", 0), ZEM_REMOTE_E_LOGIN);
        }
        // The server counts the wait from the failure, which it notes before
        // it answers: by now the wait has begun.
        const auto refused = Clock::now();
        EXPECT_LT(refused - start, std::chrono::milliseconds(1500));
        EXPECT_TRUE(servertest::Eventually([&] { return m_server->Sessions() == 0; })) << "its place is free";
        // During the wait the address is refused at once, the right code
        // too, without a session and without a log line.
        const int lines = static_cast<int>(LogLines().size());
        {
            CZEMRemoteScanner scanner;
            const auto asked = Clock::now();
            EXPECT_EQ(scanner.Open("127.0.0.1", m_server->Port(), kStrangersCode, 0), ZEM_REMOTE_E_LOGIN);
            EXPECT_LT(Clock::now() - asked, std::chrono::milliseconds(1500));
        }
        EXPECT_EQ(static_cast<int>(LogLines().size()), lines);
        // Another address is served meanwhile.
        RawClient other(m_server->Port(), "127.0.0.2");
        EXPECT_TRUE(other.Login(kStrangersCode));
        other.Close();
        // After the wait the address reaches the handshake again (the
        // server closes it when no answer comes within the deadline).
        const auto waited = refused + std::chrono::milliseconds(i == 0 ? 2000 : 4000) + std::chrono::milliseconds(50);
        std::this_thread::sleep_until(waited);
        if (i < 2) {
            RawClient again(m_server->Port(), "127.0.0.1");
            bool closed = false;
            EXPECT_EQ(again.ReadUntilClosed(6000, closed).size(), kHelloFrame);
        }
    }
    // Each failure of the peer doubles its wait, up to the bound.
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 3u);
    const char* waits[] = {"(1 in a row); its connections are refused for 2000 ms",
                           "(2 in a row); its connections are refused for 4000 ms",
                           "(3 in a row); its connections are refused for 4000 ms"};
    for (size_t i = 0; i < 3; ++i) {
        // "YYYY-MM-DD HH:MM:SS failed login from 127.0.0.1 ..."
        EXPECT_EQ(lines[i].find(" failed login from 127.0.0.1 (" + std::to_string(i + 1) + " in a row)"), 19u)
            << lines[i];
        EXPECT_NE(lines[i].find(waits[i]), std::string::npos) << lines[i];
    }
    // The right code is served after the wait, and the peer starts afresh.
    ExpectServed();
    CZEMRemoteScanner scanner;
    EXPECT_EQ(scanner.Open("127.0.0.1", m_server->Port(), "bench code 8", 0), ZEM_REMOTE_E_LOGIN);
    EXPECT_NE(LogLines().back().find("(1 in a row); its connections are refused for 2000 ms"), std::string::npos);
}

// One address attacks with many connections at once, reopened as the server
// closes them; a client with the code from another address must be served
// within the handshake deadline on every try, and everything the attack
// took is given back when it stops.
TEST_F(Strangers, OneAddressCannotShutOthersOut)
{
    struct Row
    {
        const char* name;
        // What one attacking connection does once connected.
        std::function<void(RawClient&)> act;
    };
    const Row rows[] = {
        {"silent connections", [](RawClient&) {}},
        {"wrong codes", [](RawClient& c) { c.Login("bench code 8"); }},
    };
    constexpr DWORD kHandshakeMs = 1000;
    constexpr int kPlaces = 8;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Failed logins wait longer than the handshake deadline.
        StartServer(kPlaces, kHandshakeMs, 1200, 2400);
        const long threadsBefore = servertest::StatusField("Threads");
        servertest::ResetPeakMemory();
        const long peakBefore = servertest::StatusField("VmHWM");
        std::atomic<bool> attacking{true};
        std::atomic<int> most{0};
        std::vector<std::thread> attackers;
        for (int a = 0; a < kPlaces; ++a) {
            attackers.emplace_back([&] {
                while (attacking) {
                    RawClient c(m_server->Port(), "127.0.0.1");
                    r.act(c);
                    bool closed = false;
                    // Held until the server lets go (or the attack ends).
                    while (attacking && !closed)
                        c.ReadUntilClosed(50, closed);
                    // Turned away at once: try again soon, not in a spin.
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            });
        }
        // The attack holds what it can before the client comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const auto start = std::chrono::steady_clock::now();
            RawClient client(m_server->Port(), "127.0.0.2");
            ASSERT_TRUE(client.Connected());
            EXPECT_TRUE(client.Login(kStrangersCode));
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kHandshakeMs));
            DWORD count = 0;
            EXPECT_TRUE(client.Call(remote::kCount, {}, count));
            EXPECT_EQ(count, 1u);
            most = std::max(most.load(), m_server->KeptThreads());
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        attacking = false;
        for (std::thread& t : attackers)
            t.join();
        // No more threads than places (and a session just ended, not yet
        // joined); the places, threads and memory come back.
        EXPECT_LE(most.load(), kPlaces + 2);
        EXPECT_TRUE(servertest::Eventually([&] { return m_server->Sessions() == 0 && m_server->KeptThreads() == 0; }));
        EXPECT_TRUE(servertest::Eventually([&] { return servertest::StatusField("Threads") <= threadsBefore; }));
        EXPECT_LT(servertest::StatusField("VmHWM") - peakBefore, 8 * 1024);
        RawClient after(m_server->Port(), "127.0.0.3");
        EXPECT_TRUE(after.Login(kStrangersCode));
        StopServer();
    }
}

TEST_F(Strangers, ConnectionsBeyondTheCapAreClosedAtOnce)
{
    // A long handshake deadline: the refusal does not wait for it.
    StartServer(4, 10000);
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<RawClient>(m_server->Port(), ("127.0.1." + std::to_string(i + 1)).c_str()));
        bool gone = true;
        EXPECT_EQ(held.back()->ReadUntilClosed(200, gone).size(), kHelloFrame);
        EXPECT_FALSE(gone);
    }
    EXPECT_EQ(m_server->Sessions(), 4);
    RawClient beyond(m_server->Port());
    bool gone = false;
    EXPECT_TRUE(beyond.ReadUntilClosed(2000, gone).empty());
    EXPECT_TRUE(gone);
    // The client's own scan sees no server; once a place is free it is served.
    CZEMRemoteScanner scanner;
    EXPECT_EQ(scanner.Open("127.0.0.1", m_server->Port(), kStrangersCode, 0), ZEM_REMOTE_E_NO_SERVER);
    held.pop_back();
    ASSERT_TRUE(servertest::Eventually([&] { return m_server->Sessions() == 3; }));
    ExpectServed();
}

TEST_F(Strangers, FinishedSessionsAreJoinedAsTheyEnd)
{
    StartServer(4, 2000);
    int most = 0;
    // Each connection taken by the server (a hello or a refusal) before it
    // goes.
    for (int i = 0; i < 300; ++i) {
        RawClient c(m_server->Port());
        EXPECT_TRUE(c.Answered(2000));
        c.Close();
        most = std::max(most, m_server->KeptThreads());
    }
    EXPECT_LE(most, 5);
    EXPECT_TRUE(servertest::Eventually([&] { return m_server->KeptThreads() == 0; }));
    ExpectServed();
}

// --- the client against hostile servers -------------------------------------------------

class HostileServers : public ::testing::Test
{
protected:
    void SetUp() override { CZEMRemoteLink::SetTimeouts(300, 300); }
    void TearDown() override { CZEMRemoteLink::SetTimeouts(10000, 60000); }

    // Runs fn on a thread of its own and gives its result, or `stuck` when
    // it is still waiting after 5 s; then the server lets go.
    template <typename Fn>
    static DWORD Within(ScriptedServer& server, Fn fn, DWORD stuck = 0xDEAD)
    {
        auto result = std::async(std::launch::async, fn);
        const bool done = result.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        server.Release();
        const DWORD value = result.get();
        return done ? value : stuck;
    }
};

TEST_F(HostileServers, ASilentOrRunawayServerCountsAsLost)
{
    struct Row
    {
        const char* name;
        ScriptedServer::Script script;
    };
    const Row rows[] = {
        {"accepts and says nothing", [](int, ScriptedServer& self) { self.Hold(); }},
        {"announces a 16 MB hello",
         [](int fd, ScriptedServer& self) {
             const Bytes head = Head(16 * 1024 * 1024);
             ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
             self.Hold();
         }},
        {"a hello too long",
         [](int fd, ScriptedServer& self) {
             remote::SendFrame(fd, Bytes(1 + remote::kNonceSize + 1, remote::kHello));
             self.Hold();
         }},
        {"never answers the proof",
         [](int fd, ScriptedServer& self) {
             Bytes hello = {remote::kHello};
             hello.resize(1 + remote::kNonceSize, 0x42);
             remote::SendFrame(fd, hello);
             self.Hold();
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        servertest::ResetPeakMemory();
        const long peakBefore = servertest::StatusField("VmHWM");
        {
            ScriptedServer server(r.script);
            CZEMRemoteDevice device;
            EXPECT_EQ(Within(server, [&] { return device.Initialize(nullptr, "127.0.0.1", server.Port(), 47, kStrangersCode); }),
                      ZEM_REMOTE_E_NO_OBJECT);
        }
        {
            ScriptedServer server(r.script);
            CZEMRemoteScanner scanner;
            EXPECT_EQ(Within(server, [&] { return scanner.Open("127.0.0.1", server.Port(), kStrangersCode, 0); }),
                      ZEM_REMOTE_E_NO_SERVER);
        }
        // Nothing was allocated for what was announced.
        EXPECT_LT(servertest::StatusField("VmHWM") - peakBefore, 8 * 1024);
    }
}

TEST_F(HostileServers, AnUnansweredOrForgedAnswerLosesTheServer)
{
    // The server proves the code and answers Initialize; then it leaves
    // AttachPort unanswered, or answers it with a tag of its own making.
    for (bool forged : {false, true}) {
        SCOPED_TRACE(forged ? "forged" : "unanswered");
        ScriptedServer server([forged](int fd, ScriptedServer& self) {
            remote::FrameSeal seal;
            if (!ScriptedServer::Handshake(fd, kStrangersCode, seal))
                return;
            if (ScriptedServer::NextCall(fd, seal) != remote::kInitialize)
                return;
            ScriptedServer::Answer(fd, seal, remote::kInitialize, 0);
            if (ScriptedServer::NextCall(fd, seal) != remote::kAttachPort)
                return;
            if (forged) {
                Bytes answer = {remote::kAttachPort, 0, 0, 0, 0};
                answer.resize(answer.size() + remote::kTagSize, 0x33);
                remote::SendFrame(fd, answer);
            }
            self.Hold();
        });
        CZEMRemoteDevice device;
        ASSERT_EQ(device.Initialize(nullptr, "127.0.0.1", server.Port(), 47, kStrangersCode), 0u);
        EXPECT_EQ(Within(server, [&] { return device.AttachPort(); }), ZEM_REMOTE_E_NO_OBJECT);
        EXPECT_EQ(device.IsAttached(), 0);
        BYTE buffer[4];
        DWORD done = 9;
        EXPECT_EQ(device.Read(buffer, 4, &done), ZEM_REMOTE_E_NO_OBJECT);
        EXPECT_EQ(done, 0u);
    }
}

TEST_F(HostileServers, AnAnswerThatKeepsMovingIsWaitedFor)
{
    // The answer to Initialize comes in pieces 60 ms apart: longer than the
    // answer time (300 ms) in all, never standing still that long, with
    // room left for a machine slow to wake either side.
    ScriptedServer server([](int fd, ScriptedServer& self) {
        remote::FrameSeal seal;
        if (!ScriptedServer::Handshake(fd, kStrangersCode, seal) || ScriptedServer::NextCall(fd, seal) != remote::kInitialize)
            return;
        Bytes answer = {remote::kInitialize, 0, 0, 0, 0};
        answer.resize(answer.size() + 200, 0x20);  // data the call does not use
        seal.Sign(answer);
        const Bytes frame = servertest::Framed(answer);
        for (size_t at = 0; at < frame.size(); at += 20) {
            const size_t n = std::min<size_t>(20, frame.size() - at);
            ::send(fd, frame.data() + at, n, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
        self.Hold();
    });
    CZEMRemoteDevice device;
    EXPECT_EQ(Within(server, [&] { return device.Initialize(nullptr, "127.0.0.1", server.Port(), 47, kStrangersCode); }), 0u);
}

// --- the program ---------------------------------------------------------------------------

// Runs the server program with the code in its environment: its exit
// status and everything it wrote.
int RunServer(const std::string& code, std::vector<std::string> args, std::string& output)
{
    args.insert(args.begin(), VANTREL_SERVER_PROGRAM);
    std::vector<std::string> variables = {"VANTREL_SERVER_CODE=" + code};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("VANTREL_SERVER_CODE=", 0) != 0)
            variables.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char buffer[4096];
    ssize_t n;
    while (spawned == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ServerProgram, ShortCodesAndBadOptionsAreRefusedAtStart)
{
    struct Row
    {
        const char* code;
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    // An address no socket can have: a code that passes reaches the listen.
    const Row rows[] = {
        {"seven77", {"--address", "256.0.0.1"}, 2, "the security code has 7 characters; it needs at least 8"},
        {"", {"--address", "256.0.0.1"}, 2, "no security code"},
        {"seven77", {"--code-min-length", "6", "--address", "256.0.0.1"}, 1, "cannot listen on 256.0.0.1"},
        {"a long enough code", {"--max-connections", "0"}, 2, "--max-connections 0 is not a valid value"},
        {"a long enough code", {"--ports", "3"}, 2, "--ports 3 is not a valid value"},
        {"a long enough code", {"--port"}, 2, "--port needs a value"},
        {"", {"--help"}, 0, "--max-connections N"},
        {"", {"--help"}, 0, "--code-min-length N"},
        {"a long enough code", {"--max-unproved", "0"}, 2, "--max-unproved 0 is not a valid value"},
        {"", {"--help"}, 0, "--max-unproved N"},
    };
    for (const Row& r : rows) {
        std::string output;
        SCOPED_TRACE(r.says);
        EXPECT_EQ(RunServer(r.code, r.args, output), r.status) << output;
        EXPECT_NE(output.find(r.says), std::string::npos) << output;
        if (r.code[0]) {
            EXPECT_EQ(output.find(r.code), std::string::npos) << output;
        }
    }
}

} // namespace
