/*
 * Answers discovery requests over UDP from a thread of its own, standing in for a set of Ethernet
 * boards. The constructor binds the socket and starts Loop, which records each datagram, prepares
 * the replies under the mutex, then runs the address handler and sends with the mutex released.
 * The other methods change or copy the shared state under that same mutex, so tests may call them
 * while the loop runs.
 */
#include "support/boardsim/SimDiscovery.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace boardsim {

namespace {

// Protocol words are little-endian: F0 E7 reads as 0xE7F0.
std::uint16_t Word(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void Put(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

} // namespace

SimDiscovery::SimDiscovery()
{
    m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(30655);
    // When the port cannot be bound, no thread starts and Listening() is false.
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    // Started last, so the loop finds the socket and every member ready.
    m_thread = std::thread([this] { Loop(); });
}

SimDiscovery::~SimDiscovery()
{
    // The loop sees the flag after its poll of at most 50 ms. Joining before the close keeps it
    // from using a closed descriptor.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
}

void SimDiscovery::AddBoard(const EthernetBoardSpec& board)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_boards.push_back(board);
}

void SimDiscovery::OnAddress(std::function<void(const std::array<std::uint8_t, 6>&, std::uint32_t)> handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onAddress = std::move(handler);
}

// The datagrams stay set and go out again for each request with a valid header, until another call
// replaces them.
void SimDiscovery::SendFirst(std::vector<std::vector<std::uint8_t>> datagrams)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_first = std::move(datagrams);
}

std::vector<std::vector<std::uint8_t>> SimDiscovery::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

int SimDiscovery::SetAddressRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_setAddress;
}

// Adds little-endian words and folds the carries back in; an odd last byte is left out. The second
// fold catches a carry made by the first: 0x1FFFF becomes 0x10000, then 0x0001 after the cast.
std::uint16_t SimDiscovery::Sum(const std::uint8_t* bytes, int length)
{
    std::uint32_t total = 0;
    for (int i = 0; i + 1 < length; i += 2)
        total += Word(bytes + i);
    std::uint32_t folded = (total >> 16) + (total & 0xFFFF);
    folded += folded >> 16;
    return static_cast<std::uint16_t>(folded);
}

std::vector<std::uint8_t> SimDiscovery::Reply(const EthernetBoardSpec& board, std::uint32_t requester,
                                              std::uint16_t type)
{
    std::vector<std::uint8_t> r(board.shortReply ? 24 : 76, 0);
    Put(&r[0], board.productId);
    Put(&r[2], 0x2408);
    Put(&r[4], type);
    Put(&r[6], board.shortReply ? 0 : 1);
    std::memcpy(&r[12], &requester, 4);
    std::memcpy(&r[16], board.mac.data(), 6);
    if (board.shortReply) {
        // The checksum covers all the bytes before it, so it is filled in last.
        Put(&r[22], Sum(r.data(), 22));
    } else {
        // An alias is cut at 20 bytes; a shorter one is followed by the zeros already there.
        std::memcpy(&r[22], board.alias.data(), std::min<size_t>(board.alias.size(), 20));
        Put(&r[74], Sum(r.data(), 74));
    }
    return r;
}

void SimDiscovery::Loop()
{
    while (!m_stop) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 50) != 1)
            continue;
        std::uint8_t request[256];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(m_fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n <= 0)
            continue;
        std::vector<std::vector<std::uint8_t>> out;
        std::function<void(const std::array<std::uint8_t, 6>&, std::uint32_t)> onAddress;
        std::array<std::uint8_t, 6> addressed{};
        std::uint32_t newAddress = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Recorded before any check, so Requests() also shows malformed datagrams.
            m_requests.emplace_back(request, request + n);
            if (n != 24 || Word(request) != 0xE7F0 || Word(request + 2) != 0xA5C3)
                continue;
            std::uint32_t adapter;
            std::memcpy(&adapter, request + 8, 4);
            out = m_first;
            // A search is answered whatever its checksum, while a set-address request must carry
            // the right one.
            if (Word(request + 4) == 1) {
                for (const EthernetBoardSpec& b : m_boards)
                    out.push_back(Reply(b, adapter, b.busy ? 0x0302 : 0x0002));
            } else if (Word(request + 4) == 3 && Sum(request, 22) == Word(request + 22)) {
                // Counts requests with a good checksum, even if no board has the MAC or the board
                // does not acknowledge.
                ++m_setAddress;
                for (const EthernetBoardSpec& b : m_boards) {
                    if (std::memcmp(b.mac.data(), request + 16, 6) != 0 || !b.acknowledges)
                        continue;
                    out.push_back(Reply(b, adapter, 4));
                    std::memcpy(addressed.data(), request + 16, 6);
                    std::memcpy(&newAddress, request + 12, 4);
                    onAddress = m_onAddress;
                }
            }
        }
        // Runs without the lock, so the handler may call this object's methods, and before the
        // replies go out, so its work is done when the acknowledgement arrives.
        if (onAddress)
            onAddress(addressed, newAddress);
        sockaddr_in to = from;
        // Replies go to this fixed port at the sender's address, whatever port the request came
        // from.
        to.sin_port = htons(30654);
        for (const auto& d : out)
            ::sendto(m_fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
}

} // namespace boardsim
