// Peers of the remote link that the tests script byte by byte: a client
// that speaks the link itself (or breaks it on purpose), and a server on
// loopback that runs a script on the one connection it accepts.
#pragma once

#include "hal/ZEMRemoteLink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace servertest {

using Bytes = std::vector<BYTE>;

inline Bytes Framed(const Bytes& body)
{
    Bytes frame;
    remote::PutU32(frame, static_cast<DWORD>(body.size()));
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

// A client of the server at 127.0.0.1:port that sends what the test says.
class RawClient
{
public:
    // from: the loopback address it connects from (another computer, as
    // the server sees it).
    explicit RawClient(WORD port, const char* from = nullptr)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (from) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = ::inet_addr(from);
            ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RawClient() { Close(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return m_fd >= 0; }
    // Sends bytes; false once the server has gone.
    bool Send(const Bytes& bytes)
    {
        return m_fd >= 0 && ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    bool SendFrame(const Bytes& body) { return Send(Framed(body)); }
    // What the server sends until it closes the connection or `ms` pass;
    // `closed` tells which.
    Bytes ReadUntilClosed(int ms, bool& closed)
    {
        Bytes all;
        closed = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        BYTE buffer[4096];
        while (m_fd >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            pollfd p{m_fd, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) != 1)
                break;
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                closed = true;
                break;
            }
            all.insert(all.end(), buffer, buffer + n);
        }
        return all;
    }
    // Waits (at most `ms`) until the server has sent something or closed
    // the connection: whether it did.
    bool Answered(int ms)
    {
        pollfd p{m_fd, POLLIN, 0};
        return m_fd >= 0 && ::poll(&p, 1, ms) == 1;
    }
    // The handshake with this code: true when the server proved it.
    bool Login(const CString& code)
    {
        Bytes hello;
        if (!remote::ReceiveFrame(m_fd, hello, remote::kMaxHandshakeBody, remote::After(5000)) ||
            hello.size() != 1 + remote::kNonceSize)
            return false;
        const Bytes serverNonce(hello.begin() + 1, hello.end());
        const Bytes clientNonce = remote::RandomNonce();
        Bytes auth = {remote::kAuth};
        auth.insert(auth.end(), clientNonce.begin(), clientNonce.end());
        const Bytes proof = remote::Proof(code, "vantrel client", serverNonce, clientNonce);
        auth.insert(auth.end(), proof.begin(), proof.end());
        Bytes answer;
        if (!SendFrame(auth) || !remote::ReceiveFrame(m_fd, answer, remote::kMaxHandshakeBody, remote::After(5000)) ||
            answer.size() != 1 + remote::kProofSize)
            return false;
        seal = remote::FrameSeal(code, serverNonce, clientNonce, true);
        return true;
    }
    // A tagged frame of this body, as it went on the wire.
    Bytes Sealed(Bytes body)
    {
        seal.Sign(body);
        return Framed(body);
    }
    // A tagged call and its checked answer; false when the server closed
    // the link or the answer failed its check.
    bool Call(BYTE call, const Bytes& args, DWORD& result, Bytes* data = nullptr)
    {
        Bytes body = {call};
        body.insert(body.end(), args.begin(), args.end());
        lastSent = Sealed(body);
        Bytes answer;
        if (!Send(lastSent) || !remote::ReceiveSealed(m_fd, seal, answer, remote::After(5000)) || answer[0] != call)
            return false;
        remote::Reader reader(answer, 1);
        if (!reader.U32(result))
            return false;
        if (data)
            *data = reader.Rest();
        return true;
    }
    // Goes without a word.
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    remote::FrameSeal seal;
    Bytes lastSent;

private:
    int m_fd = -1;
};

// A server on 127.0.0.1 that accepts one connection and runs a script on it
// in a thread of its own; the connection is closed when the script returns,
// and the script's waits end when the test releases it.
class ScriptedServer
{
public:
    using Script = std::function<void(int fd, ScriptedServer& self)>;

    explicit ScriptedServer(Script script)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listen, 4);
        socklen_t length = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &length);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this, script] {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 10000) != 1)
                return;
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            script(fd, *this);
            ::close(fd);
        });
    }
    ~ScriptedServer()
    {
        Release();
        m_thread.join();
        ::close(m_listen);
    }
    WORD Port() const { return m_port; }
    // Lets the script's waits end.
    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
    }
    // Within a script: waits until the test releases it (at most 10 s).
    void Hold()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait_for(lock, std::chrono::seconds(10), [this] { return m_released; });
    }

    // Within a script: the server's side of the handshake with this code;
    // true when the client proved it.
    static bool Handshake(int fd, const CString& code, remote::FrameSeal& seal)
    {
        const Bytes nonce = remote::RandomNonce();
        Bytes hello = {remote::kHello};
        hello.insert(hello.end(), nonce.begin(), nonce.end());
        Bytes auth;
        if (!remote::SendFrame(fd, hello) ||
            !remote::ReceiveFrame(fd, auth, remote::kMaxHandshakeBody, remote::After(5000)) ||
            auth.size() != remote::kMaxHandshakeBody)
            return false;
        const Bytes clientNonce(auth.begin() + 1, auth.begin() + 1 + remote::kNonceSize);
        Bytes answer = {remote::kAuth};
        const Bytes proof = remote::Proof(code, "vantrel server", clientNonce, nonce);
        answer.insert(answer.end(), proof.begin(), proof.end());
        seal = remote::FrameSeal(code, nonce, clientNonce, false);
        return remote::SendFrame(fd, answer);
    }
    // Within a script: the next call's byte (0 when the link ended).
    static BYTE NextCall(int fd, remote::FrameSeal& seal)
    {
        Bytes body;
        return remote::ReceiveSealed(fd, seal, body, remote::After(5000)) ? body[0] : 0;
    }
    static void Answer(int fd, remote::FrameSeal& seal, BYTE call, DWORD result)
    {
        Bytes answer = {call};
        remote::PutU32(answer, result);
        remote::SendSealed(fd, seal, answer);
    }

private:
    int m_listen = -1;
    WORD m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
};

// A field of /proc/self/status ("Threads", "VmHWM"), as a number.
inline long StatusField(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, name.size() + 1, name + ":") == 0)
            return std::stol(line.substr(name.size() + 1));
    return -1;
}

// Forgets the process's peak of resident memory, so that VmHWM tells the
// peak from now on.
inline void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Waits (at most 5 s) until the condition holds; whether it did.
template <typename Condition>
bool Eventually(Condition condition)
{
    for (int i = 0; i < 500; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

} // namespace servertest
