#include "support/boardsim/SimRemoteBitbang.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace boardsim {

RemoteBitbangTap::RemoteBitbangTap(TapOptions options) : m_tap(options) {}

RemoteBitbangTap::~RemoteBitbangTap()
{
    Stop();
}

bool RemoteBitbangTap::Start()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0) {
        m_error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 1) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        m_error = std::string("listen on 127.0.0.1: ") + std::strerror(errno);
        ::close(m_listener);
        m_listener = -1;
        return false;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
    return true;
}

void RemoteBitbangTap::Stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0) {
        ::close(m_listener);
        m_listener = -1;
    }
}

std::vector<JtagScan> RemoteBitbangTap::Scans() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tap.Scans();
}

void RemoteBitbangTap::Serve()
{
    int peer = -1;
    while (!m_stop && peer < 0) {
        pollfd wait{m_listener, POLLIN, 0};
        if (::poll(&wait, 1, 100) > 0)
            peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (peer < 0)
        return;
    bool tck = false;
    char in[4096];
    std::string out;
    while (!m_stop) {
        pollfd wait{peer, POLLIN, 0};
        const int ready = ::poll(&wait, 1, 100);
        if (ready == 0)
            continue;
        const ssize_t got = ready > 0 ? ::recv(peer, in, sizeof in, 0) : -1;
        if (got <= 0)
            break;
        out.clear();
        bool quit = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (ssize_t i = 0; i < got && !quit; ++i) {
                const char c = in[i];
                if (c >= '0' && c <= '7') {
                    const int v = c - '0';
                    const bool rising = !tck && (v & 4) != 0;
                    tck = (v & 4) != 0;
                    if (rising)
                        m_tap.Clock((v & 2) != 0, (v & 1) != 0);
                } else if (c == 'R') {
                    out += m_tap.Tdo() ? '1' : '0';
                } else if (c == 'Q') {
                    quit = true;
                }
            }
        }
        if (!out.empty() && ::send(peer, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size()))
            break;
        if (quit)
            break;
    }
    ::close(peer);
}

} // namespace boardsim
