// Simulated Ethernet boards on the discovery protocol: a responder on UDP
// port 30655 that answers search requests for each board it holds (76-byte
// long replies, or 24-byte short ones for boards without an alias) and
// acknowledges set-address requests addressed to one of them, then calls
// the test's handler with the new address (which typically puts the
// address on the board's interface).
//
// It keeps every request it received, so that tests check what the
// computer sent. Test code: it shares nothing with the product's code.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace boardsim {

struct EthernetBoardSpec
{
    std::array<std::uint8_t, 6> mac{0x00, 0x0A, 0x1B, 0x00, 0x00, 0x01};
    std::uint16_t productId = 0x0210;
    bool busy = false;
    bool shortReply = false;  // an old board: no alias
    std::string alias = "Bench board";
    bool acknowledges = true;
};

class SimDiscovery
{
public:
    // The socket is made by the caller's thread, in its network namespace.
    SimDiscovery();
    ~SimDiscovery();
    bool Listening() const { return m_fd >= 0; }

    void AddBoard(const EthernetBoardSpec& board);
    // Called with the board's MAC and the address (network order) of each
    // set-address request it acknowledges.
    void OnAddress(std::function<void(const std::array<std::uint8_t, 6>&, std::uint32_t)> handler);
    // Before each reply the responder also sends these datagrams (crafted by
    // the test) to the requester.
    void SendFirst(std::vector<std::vector<std::uint8_t>> datagrams);

    std::vector<std::vector<std::uint8_t>> Requests() const;
    int SetAddressRequests() const;

    // The checksum of the protocol, written out again here.
    static std::uint16_t Sum(const std::uint8_t* bytes, int length);
    // A long (76-byte) or short (24-byte) reply of a board to a requester.
    static std::vector<std::uint8_t> Reply(const EthernetBoardSpec& board, std::uint32_t requester,
                                           std::uint16_t type);

private:
    void Loop();

    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<EthernetBoardSpec> m_boards;
    std::function<void(const std::array<std::uint8_t, 6>&, std::uint32_t)> m_onAddress;
    std::vector<std::vector<std::uint8_t>> m_first;
    std::vector<std::vector<std::uint8_t>> m_requests;
    int m_setAddress = 0;
};

} // namespace boardsim
