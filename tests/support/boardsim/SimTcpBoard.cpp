#include "support/boardsim/SimTcpBoard.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

namespace boardsim {

namespace {

std::string Hex(std::uint8_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

} // namespace

SimTcpBoard::SimTcpBoard(std::shared_ptr<SimBoard> board, const char* address, std::uint16_t port)
    : m_board(std::move(board))
{
    m_board->Edit([](BoardSpec& spec) { spec.ethernet = true; });
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = ::inet_addr(address);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 4) != 0) {
        ::close(m_listen);
        m_listen = -1;
        return;
    }
    socklen_t length = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &length);
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { Loop(); });
}

SimTcpBoard::~SimTcpBoard()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    CloseConnection();
    if (m_listen >= 0)
        ::close(m_listen);
}

int SimTcpBoard::Connections() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections;
}

bool SimTcpBoard::AwaitConnections(int count) const
{
    for (int i = 0; i < 400 && Connections() < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Connections() >= count;
}

int SimTcpBoard::Acknowledgements() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_acks;
}

bool SimTcpBoard::AwaitingAcknowledgement() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_awaitingAck;
}

std::vector<std::string> SimTcpBoard::Errors() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_errors;
}

void SimTcpBoard::DropConnection()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_drop = true;
    }
    // Returns once the connection is closed.
    for (int i = 0; i < 400; ++i) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_drop)
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void SimTcpBoard::CloseConnection()
{
    if (m_conn >= 0)
        ::close(m_conn);
    m_conn = -1;
    m_input.clear();
    m_open = false;
    m_openData = 0;
    m_sentInBuffer = 0;
    m_awaitingAck = false;
}

void SimTcpBoard::Loop()
{
    std::vector<std::uint8_t> chunk(65536);
    while (!m_stop) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {-1, POLLIN, 0}};
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_drop) {
                m_drop = false;
                CloseConnection();
            }
            fds[1].fd = m_conn;
        }
        // A short wait: replies the test queued on the board go out soon.
        if (::poll(fds, 2, 5) < 0 && errno != EINTR)
            break;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (fds[0].revents & POLLIN) {
            const int conn = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (conn >= 0) {
                CloseConnection();
                m_conn = conn;
                const int on = 1;
                ::setsockopt(m_conn, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                ++m_connections;
                m_board->OnOpened();
                continue;
            }
        }
        if (m_conn >= 0 && fds[1].fd == m_conn && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::recv(m_conn, chunk.data(), chunk.size(), 0);
            if (n <= 0) {
                CloseConnection();
                continue;
            }
            m_input.insert(m_input.end(), chunk.begin(), chunk.begin() + n);
            TakeInput();
        }
        if (m_conn >= 0)
            SendReplies();
    }
}

void SimTcpBoard::TakeInput()
{
    const std::size_t packetSize = static_cast<std::size_t>(m_board->Spec().CommandPacketSize());
    std::size_t at = 0;
    for (;;) {
        const std::size_t left = m_input.size() - at;
        if (left < 2)
            break;
        const std::uint8_t op = m_input[at];
        const std::uint8_t flag = m_input[at + 1];
        if (m_awaitingAck) {
            m_awaitingAck = false;
            m_sentInBuffer = 0;
            if (op == 0 && flag == 0) {
                ++m_acks;
                at += 2;
                continue;
            }
            m_errors.push_back("packet of " + Hex(op) + " while an acknowledgement is due");
        } else if (!m_open && op == 0 && flag == 0) {
            m_errors.push_back("acknowledgement without a full buffer");
            at += 2;
            continue;
        }
        std::size_t length = std::min(left, packetSize);
        if (flag == 0 || flag == 1) {
            length = packetSize;
        } else if (flag == 2) {
            if (const auto size = m_board->CommandDataSize(op))
                length = 2 + (*size > m_openData ? *size - m_openData : 0);
        }
        if (left < length)
            break;
        m_board->Out(kDataOut, m_input.data() + at, static_cast<int>(length));
        m_open = flag == 0 || flag == 1;
        m_openData = m_open ? m_openData + length - 2 : 0;
        at += length;
    }
    m_input.erase(m_input.begin(), m_input.begin() + static_cast<long>(at));
}

void SimTcpBoard::SendReplies()
{
    if (m_awaitingAck)
        return;
    const BoardSpec spec = m_board->Spec();
    const std::size_t buffer = static_cast<std::size_t>(spec.ReplyBufferSize());
    std::vector<std::uint8_t> bytes(buffer);
    while (!m_awaitingAck) {
        int done = 0;
        const int want = static_cast<int>(buffer - m_sentInBuffer);
        const int ended = m_board->RepliesEnded();
        if (m_board->In(spec.DataIn(), bytes.data(), want, &done) != quasko::TransferStatus::Ok || done == 0)
            return;
        if (!SendAll(bytes.data(), static_cast<std::size_t>(done)))
            return;
        m_sentInBuffer += static_cast<std::size_t>(done);
        if (m_sentInBuffer == buffer)
            m_awaitingAck = true;
        else if (m_board->RepliesEnded() != ended)
            m_sentInBuffer = 0;  // the next reply counts its buffers afresh
    }
}

bool SimTcpBoard::SendAll(const std::uint8_t* bytes, std::size_t length)
{
    while (length > 0) {
        const ssize_t n = ::send(m_conn, bytes, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            CloseConnection();
            return false;
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace boardsim
