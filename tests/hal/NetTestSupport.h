// Shared pieces of the Ethernet and remote tests: the IP helper's adapter
// list made of one given adapter, and a TCP listener on the loopback
// address whose accepted connection the test drives itself.
#pragma once

#include "hal/ZemIpHlpApi.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace haltest {

inline DWORD Ip(const char* dotted)
{
    return ::inet_addr(dotted);
}

// The IP helper sees exactly this adapter while the object lives.
class OneAdapter
{
public:
    OneAdapter(const char* address, const char* mask, std::vector<DWORD> more = {}, std::vector<DWORD> moreMasks = {})
    {
        SZemAdapter a;
        a.name = "test0";
        a.index = 0;
        a.macLength = 6;
        const BYTE mac[6] = {0x02, 0x00, 0x5E, 0x10, 0x20, 0x30};
        std::memcpy(a.mac, mac, 6);
        a.addresses.push_back(Ip(address));
        a.masks.push_back(Ip(mask));
        for (size_t i = 0; i < more.size(); ++i) {
            a.addresses.push_back(more[i]);
            a.masks.push_back(moreMasks[i]);
        }
        CZemIpHlpApi::SetAdapterSource([a](std::vector<SZemAdapter>& out) {
            out = {a};
            return true;
        });
        CZemIpHlpApi::KillInstance();
        CZemIpHlpApi::GetInstance()->Initialize();
    }
    ~OneAdapter()
    {
        CZemIpHlpApi::KillInstance();
        CZemIpHlpApi::SetAdapterSource(nullptr);
    }
};

// A TCP listener on 127.0.0.1 at a port the system chose.
class LoopbackListener
{
public:
    LoopbackListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(m_fd, 4), 0);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    ~LoopbackListener()
    {
        CloseConnection();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    WORD Port() const { return m_port; }
    // Takes the next connection (waits up to 2 s): true when one came.
    bool Accept()
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) != 1)
            return false;
        CloseConnection();
        m_conn = ::accept(m_fd, nullptr, nullptr);
        return m_conn >= 0;
    }
    void Send(const std::vector<BYTE>& bytes)
    {
        ASSERT_EQ(::send(m_conn, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // What arrived within `ms` milliseconds.
    std::vector<BYTE> Received(int ms = 200)
    {
        std::vector<BYTE> all;
        BYTE buffer[4096];
        for (;;) {
            pollfd p{m_conn, POLLIN, 0};
            if (::poll(&p, 1, ms) != 1)
                break;
            const ssize_t n = ::recv(m_conn, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            all.insert(all.end(), buffer, buffer + n);
        }
        return all;
    }
    void CloseConnection()
    {
        if (m_conn >= 0)
            ::close(m_conn);
        m_conn = -1;
    }
    // Stops listening: a connect is then refused.
    void Stop()
    {
        ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    int m_conn = -1;
    WORD m_port = 0;
};

// The number of open file descriptors of this process.
inline int OpenDescriptors()
{
    int count = 0;
    for (int fd = 0; fd < 4096; ++fd)
        if (::fcntl(fd, F_GETFD) != -1)
            ++count;
    return count;
}

} // namespace haltest
